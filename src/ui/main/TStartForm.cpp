#include "main/TStartForm.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TStartForm::TStartForm(QWidget *parent)
    : ProgramWindow(u"StartForm"_s, u"Запуск эксперимента"_s, parent)
{ }

} // namespace ovalis::ui
