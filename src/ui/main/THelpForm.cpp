/*
 * Gives the base window its name and title, nothing more.
 */
#include "main/THelpForm.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

THelpForm::THelpForm(QWidget *parent)
    : ProgramWindow(u"HelpForm"_s, u"Ovalis - Окно подсказок"_s, parent)
{ }

} // namespace ovalis::ui
