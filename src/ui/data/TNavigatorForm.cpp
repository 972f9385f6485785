#include "data/TNavigatorForm.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TNavigatorForm::TNavigatorForm(QWidget *parent)
    : ProgramWindow(u"NavigatorForm"_s, u"Навигатор"_s, parent),
      ColorBox1(namedChild<TColorBox>(this, u"ColorBox1"_s))
{ }

} // namespace ovalis::ui
