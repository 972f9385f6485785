#include "data/TNavigatorPop.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TNavigatorPop::TNavigatorPop(QWidget *parent)
    : ProgramWindow(u"NavigatorPop"_s, u"NavigatorPop"_s, parent),
      ColorBox1(namedChild<TColorBox>(this, u"ColorBox1"_s))
{ }

} // namespace ovalis::ui
