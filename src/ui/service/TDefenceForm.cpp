#include "service/TDefenceForm.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TDefenceForm::TDefenceForm(QWidget *parent)
    : ProgramWindow(u"DefenceForm"_s, u"Защитные функции"_s, parent)
{ }

} // namespace ovalis::ui
