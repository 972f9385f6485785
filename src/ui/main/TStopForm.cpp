#include "main/TStopForm.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TStopForm::TStopForm(QWidget *parent)
    : ProgramWindow(u"StopForm"_s, u"Остановка работы всех каналов"_s, parent)
{ }

} // namespace ovalis::ui
