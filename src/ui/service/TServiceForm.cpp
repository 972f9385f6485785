#include "service/TServiceForm.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TServiceForm::TServiceForm(QWidget *parent)
    : ProgramWindow(u"ServiceForm"_s, u"Обслуживание прибора"_s, parent),
      ComboBox1(namedChild<QComboBox>(this, u"ComboBox1"_s)),
      ComboBox2(namedChild<QComboBox>(this, u"ComboBox2"_s)),
      ComboBox5(namedChild<QComboBox>(this, u"ComboBox5"_s))
{ }

} // namespace ovalis::ui
