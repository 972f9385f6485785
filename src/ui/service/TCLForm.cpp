#include "service/TCLForm.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TCLForm::TCLForm(QWidget *parent)
    : ProgramWindow(u"CLForm"_s, u"Калибровки"_s, parent),
      ComboBox2(namedChild<QComboBox>(this, u"ComboBox2"_s)),
      ComboBox7(namedChild<QComboBox>(this, u"ComboBox7"_s))
{ }

} // namespace ovalis::ui
