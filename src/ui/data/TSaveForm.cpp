#include "data/TSaveForm.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TSaveForm::TSaveForm(QWidget *parent)
    : ProgramWindow(u"SaveForm"_s, u"Настройка сохранения данных"_s, parent)
{ }

} // namespace ovalis::ui
