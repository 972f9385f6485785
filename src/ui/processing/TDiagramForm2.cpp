#include "ui/processing/TDiagramForm2.h"

#include "core/settings/ColourPalette.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TDiagramForm2::TDiagramForm2(CoreObjects core, ProgramShell &shell, QWidget *parent)
    : ProgramWindow(u"DiagramForm2"_s, QString(), parent),
      ColorBox1(namedChild<TColorBox>(this, u"ColorBox1"_s)),
      ColorBox2(namedChild<TColorBox>(this, u"ColorBox2"_s)),
      ColorBox3(namedChild<TColorBox>(this, u"ColorBox3"_s)),
      ColorBox4(namedChild<TColorBox>(this, u"ColorBox4"_s)),
      ColorBox5(namedChild<TColorBox>(this, u"ColorBox5"_s)),
      ComboBoxEx3(namedChild<QComboBox>(this, u"ComboBoxEx3"_s)),
      ComboBoxEx4(namedChild<QComboBox>(this, u"ComboBoxEx4"_s)),
      ComboBoxEx5(namedChild<QComboBox>(this, u"ComboBoxEx5"_s)),
      m_core(core),
      m_shell(shell)
{ }

void TDiagramForm2::fillColourBoxes()
{
    for (TColorBox *box : {ColorBox1, ColorBox2, ColorBox3, ColorBox4, ColorBox5})
        FillColourPalette(*box);
    ColorBox1->hide();
    // A white work area with light grey grid lines until the window state gives the user's.
    ColorBox2->setCurrentIndex(settings::FirstStartColour::White);
    ColorBox3->setCurrentIndex(settings::FirstStartColour::LightGrey);
}

void TDiagramForm2::resetForStartup()
{
    ProcessingDisplayMode = 0;
    ComboBoxEx5->setCurrentIndex(0);
}

void TDiagramForm2::applyDeviceConfig(const instrument::DeviceConfig &)
{
    for (QComboBox *axisWidth : {ComboBoxEx3, ComboBoxEx4}) {
        axisWidth->clear();
        for (int width = 1; width <= 9; ++width)
            axisWidth->addItem(QString::number(width));
        axisWidth->setToolTip(u"Задает толщину осей"_s);
        axisWidth->setCurrentIndex(4);
    }
}

} // namespace ovalis::ui
