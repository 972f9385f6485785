#include "live/Tdiagramform.h"

#include "widgets/CustomPlot.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

Tdiagramform::Tdiagramform(QWidget *parent)
    : ProgramWindow(u"diagramform"_s, u"Диаграмма измерения"_s, parent),
      ColorBox1(namedChild<TColorBox>(this, u"ColorBox1"_s)),
      ColorBox2(namedChild<TColorBox>(this, u"ColorBox2"_s)),
      ColorBox3(namedChild<TColorBox>(this, u"ColorBox3"_s)),
      ColorBox4(namedChild<TColorBox>(this, u"ColorBox4"_s)),
      ComboBoxEx1(namedChild<QComboBox>(this, u"ComboBoxEx1"_s)),
      Panel7(namedChild<QFrame>(this, u"Panel7"_s)),
      BitBtn12(namedChild<QPushButton>(this, u"BitBtn12"_s)),
      Chart1(namedChild<QCustomPlot>(this, u"Chart1"_s)),
      Chart2(namedChild<QCustomPlot>(this, u"Chart2"_s)),
      Chart3(namedChild<QCustomPlot>(this, u"Chart3"_s)),
      Chart4(namedChild<QCustomPlot>(this, u"Chart4"_s)),
      RadioButton11(namedChild<QRadioButton>(this, u"RadioButton11"_s)),
      RadioButton12(namedChild<QRadioButton>(this, u"RadioButton12"_s)),
      Label47(namedChild<QLabel>(this, u"Label47"_s)),
      Label23(namedChild<QLabel>(this, u"Label23"_s))
{
    BitBtn12->setText(u"AC"_s);
    RadioButton11->setText(u"Обычная диаграмма"_s);
    RadioButton12->setText(u"Гистограмма отчета"_s);
    Label47->setText(u"a"_s);
    Label23->setText(u"a"_s);
}

} // namespace ovalis::ui
