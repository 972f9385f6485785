#include "techniques/TPROGForm.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TPROGForm::TPROGForm(QWidget *parent)
    : ProgramWindow(u"PROGForm"_s, u"Программатор"_s, parent),
      Edit101(namedChild<QLineEdit>(this, u"Edit101"_s))
{ }

} // namespace ovalis::ui
