#include "ui/processing/TDiagramForm2.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TDiagramForm2::TDiagramForm2(QWidget *parent)
    : ProgramWindow(u"DiagramForm2"_s, QString(), parent),
      ColorBox1(namedChild<TColorBox>(this, u"ColorBox1"_s)),
      ColorBox2(namedChild<TColorBox>(this, u"ColorBox2"_s)),
      ColorBox3(namedChild<TColorBox>(this, u"ColorBox3"_s)),
      ColorBox4(namedChild<TColorBox>(this, u"ColorBox4"_s)),
      ColorBox5(namedChild<TColorBox>(this, u"ColorBox5"_s)),
      ComboBoxEx3(namedChild<QComboBox>(this, u"ComboBoxEx3"_s)),
      ComboBoxEx4(namedChild<QComboBox>(this, u"ComboBoxEx4"_s)),
      ComboBoxEx5(namedChild<QComboBox>(this, u"ComboBoxEx5"_s))
{ }

} // namespace ovalis::ui
