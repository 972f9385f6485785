/*
 * Gives the rest of the program its handles on the measurement window: switching between the DC
 * diagrams and the impedance chart, enabling buttons, and showing readouts. The view switches set
 * the widgets and AcMode, then raise RedrawRequested instead of drawing themselves; the next
 * redraw reads the same radio buttons and mode. Most of the others simply pass a value on to a
 * control. setPeers has to come before the first redraw, which uses the main window through
 * m_peers.
 */
#include "core/control/ChannelTableRules.h"
#include "core/device/SharedState.h"
#include "core/settings/ColourPalette.h"
#include "ui/live/Tdiagramform.h"
#include "ui/widgets/ChartTitle.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/FormControls.h"
#include "ui/widgets/TPopupform.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

// Stores the links as given. RedrawDiagram dereferences the main window among them without a test
// for null.
void Tdiagramform::setPeers(LiveWindowPeers peers)
{
    m_peers = peers;
}

void Tdiagramform::fillColourBoxes()
{
    for (TColorBox *box : {ColorBox1, ColorBox2, ColorBox3, ColorBox4})
        FillColourPalette(*box);
    // Filling selects the palette's first entry, black, which would draw black on black; the
    // window state read next replaces these with the user's choices.
    ColorBox2->setCurrentIndex(settings::FirstStartColour::White);
    ColorBox3->setCurrentIndex(settings::FirstStartColour::LightGrey);
}

// RedrawBusy must be 0 here, or RedrawDiagram would return at its guard.
void Tdiagramform::resetForStartup()
{
    RedrawBusy = 0;
    DiagramDepth = 100;
}

void Tdiagramform::prepareForStartup()
{
    // Item 0 is a line width of 1.
    ComboBoxEx1->setCurrentIndex(0);
}

void Tdiagramform::resetPointCounters()
{
    for (std::int32_t &counter : DiagramPointCounter)
        counter = 0;
}

// Shows the impedance chart in place of both DC charts. The redraw later leaves this choice alone,
// because it does not switch charts while AcMode is 1.
void Tdiagramform::showImpedanceView()
{
    Panel7->show();
    Chart3->show();
    BitBtn12->hide();
    Chart1->hide();
    Chart2->hide();
    // Stored before the request below, so a redraw started by the request already finds the new
    // mode.
    m_core.State.AcMode.store(1);
    // No redraw is requested while one is running.
    if (RedrawBusy == 0)
        m_core.State.Signals.RedrawRequested.store(1);
}

// Returns to whichever DC chart the radio buttons name; with neither checked, the charts stay as
// they are.
void Tdiagramform::showDcView()
{
    Panel7->hide();
    BitBtn12->show();
    if (RadioButton11->isChecked()) {
        Chart1->show();
        Chart2->hide();
        Chart3->hide();
    }
    if (RadioButton12->isChecked()) {
        Chart2->show();
        Chart1->hide();
        Chart3->hide();
    }
    m_core.State.AcMode.store(0);
    if (RedrawBusy == 0)
        m_core.State.Signals.RedrawRequested.store(1);
}

// Unlike showDcView, goes to diagram 1 whatever was selected before.
void Tdiagramform::showFirstDcDiagram(bool impedanceButton)
{
    Panel7->hide();
    BitBtn12->setVisible(impedanceButton);
    Chart1->show();
    Chart2->hide();
    Chart3->hide();
    // Without this the next redraw could follow RadioButton12 and bring Chart2 back.
    RadioButton11->setChecked(true);
    m_core.State.AcMode.store(0);
    if (RedrawBusy == 0)
        m_core.State.Signals.RedrawRequested.store(1);
}

// An empty first line stands for no mark, used when the DC and AC charts need not be told apart.
void Tdiagramform::setImpedanceTitles(bool impedance)
{
    setFirstTitleLine(*Chart1, impedance ? u"DC"_s : QString());
    setFirstTitleLine(*Chart3, impedance ? u"AC"_s : QString());
    setFirstTitleLine(*Chart4, impedance ? u"DC"_s : QString());
}

void Tdiagramform::setAutomaticUnitMarks(bool visible)
{
    Label47->setVisible(visible);
    Label23->setVisible(visible);
}

void Tdiagramform::setChannelChoiceVisible(bool visible)
{
    CheckBox27->setVisible(visible);
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
        CheckBox[ch]->setVisible(visible);
    SpeedButton13->setVisible(visible);
    SpeedButton14->setVisible(visible);
}

void Tdiagramform::showActiveChannelOnly()
{
    CheckBox27->setChecked(true);
}

// The channel counts from 1 and is not checked here. An absent channel is unticked as well as
// disabled, so passInputs does not report it as chosen.
void Tdiagramform::setChannelPresent(int channel, bool present)
{
    CheckBox[channel]->setChecked(present);
    CheckBox[channel]->setEnabled(present);
}

void Tdiagramform::setRunControlEnabled(control::RunControl which, bool enabled)
{
    switch (which) {
    case control::RunControl::Start:
        BitBtn28->setEnabled(enabled);
        break;
    case control::RunControl::Stop:
        BitBtn29->setEnabled(enabled);
        break;
    case control::RunControl::Monitor:
        BitBtn31->setEnabled(enabled);
        break;
    default:
        // The other run controls have no twin here.
        break;
    }
}

void Tdiagramform::setSaveEnabled(bool enabled)
{
    BitBtn32->setEnabled(enabled);
}

// Column 1 takes the values and column 0 the captions. SummaryCaptions must have at least as many
// entries as Summary, since both are indexed by the same row.
void Tdiagramform::showColumnTexts(const control::ColumnTexts &texts)
{
    for (int row = 0; row < static_cast<int>(texts.Summary.size()); ++row) {
        auto k = static_cast<std::size_t>(row);
        setTableCell(StringGrid2, row, 1, fromUtf8(texts.Summary[k]));
        if (texts.SummaryCaptions[k])
            setTableCell(StringGrid2, row, 0, fromUtf8(*texts.SummaryCaptions[k]));
    }
    // A missing value leaves the last reading on show, while the units are written on every call.
    if (texts.PotentialValue)
        Label19->setText(fromUtf8(*texts.PotentialValue));
    Label17->setText(fromUtf8(texts.PotentialUnit));
    if (texts.CurrentValue)
        Label20->setText(fromUtf8(*texts.CurrentValue));
    Label18->setText(fromUtf8(texts.CurrentUnit));
}

// Both units come before both values in the parameter list, and all four are strings, so a swapped
// argument compiles unnoticed.
void Tdiagramform::mirrorReadouts(const QString &potentialUnit, const QString &currentUnit,
        const QString &potential, const QString &current)
{
    Label17->setText(potentialUnit);
    Label18->setText(currentUnit);
    Label19->setText(potential);
    Label20->setText(current);
}

// Keeps the cycle and step fields of both diagrams on the running measurement, as far as the two
// boxes ask for it.
void Tdiagramform::followRun(std::int32_t cycle, std::int32_t step)
{
    // A cycle outside 1 to 100, such as 0 or 101, leaves the step fields untouched too. The step
    // itself is not checked.
    if (cycle < 1 || cycle > 100)
        return;
    if (CheckBox31->isChecked()) {
        Edit1->setText(QString::number(cycle));
        Edit3->setText(QString::number(cycle));
    }
    if (CheckBox32->isChecked()) {
        Edit2->setText(QString::number(step));
        Edit4->setText(QString::number(step));
    }
}

// Reads the brush of the axis rectangle, not the chart background that ApplyViewSettings sets.
// Without a brush the result is an invalid QColor, which a caller can tell from a real colour.
QColor Tdiagramform::diagramBackground() const
{
    const QBrush diagram = Chart1->axisRect()->backgroundBrush();
    return diagram.style() == Qt::NoBrush ? QColor() : diagram.color();
}

} // namespace ovalis::ui
