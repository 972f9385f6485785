/*
 * Lays out the controls of an equivalent circuit and writes the circuit's computed response into
 * the active step. The execute button and the arrows both end in SimulateEquivalentCircuit, which
 * gathers the controls as typed, has them converted, and runs the model under the host's undo
 * before asking for a redraw. An arrow first changes one parameter field, so the field's text is
 * the only place a parameter is kept between runs. The tab is no QObject, so its connections hang
 * on the page.
 */
#include "ui/processing/EquivalentCircuitsTab.h"

#include "core/data/OpenDataStore.h"
#include "ui/processing/ToolHost.h"
#include "ui/widgets/FormControls.h"

#include <array>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

using processing::tools::ArrowDirection;

// The widgets belong to the page, while the handlers capture this. The tab must therefore exist
// for as long as the page's buttons can be clicked.
EquivalentCircuitsTab::EquivalentCircuitsTab(ToolHost &host, QWidget *page) : m_host(host)
{
    caption(page, u"Сгенерировать в"_s, 8, 9, 100);
    ComboBox32 = placedWidget<QComboBox>(page, u"ComboBox32"_s, QRect(110, 6, 70, 22));
    // controls() passes on the position of the chosen item, not its text, so the order of the
    // items here and in ComboBox33 is part of what the simulation receives.
    ComboBox32->addItems({u"X(F)"_s, u"Re(F)"_s});
    ComboBox32->setCurrentIndex(1);
    caption(page, u"схему"_s, 188, 9, 40);
    ComboBox33 = placedWidget<QComboBox>(page, u"ComboBox33"_s, QRect(230, 6, 230, 22));
    ComboBox33->addItems({u"R1"_s, u"R1 || C1"_s, u"(R1 || C1) - R2"_s, u"((R1 - W1) || C1) - R2"_s,
            u"(R1||Cp1) - (R2||Cp2)) - R3"_s});
    ComboBox33->setCurrentIndex(0);
    BitBtn87 =
            placedControl<QPushButton>(page, u"BitBtn87"_s, u"Выполнить"_s, QRect(470, 5, 100, 24));
    CircuitsUndo = placedControl<QPushButton>(
            page, u"CircuitsUndo"_s, u"Отменить"_s, QRect(576, 5, 100, 24));
    // The key must be the one SimulateEquivalentCircuit gives to regenerateWithUndo, or this
    // button would not belong to the change made there.
    host.registerUndoButton(processing::tools::UndoTab::EquivalentCircuits, CircuitsUndo);
    Label140 = placedControl<QLabel>(page, u"Label140"_s, u"---"_s, QRect(686, 9, 420, 17));

    const QStringList ohms = resistanceUnits();
    const QStringList farads = capacitanceUnits();
    // Shortens the calls below; empty names stand for controls an element does not have.
    auto element = [page](const QString &text, const QString &edit, const QString &value,
                           const QString &unit, const QStringList &units, int index,
                           const QString &up, const QString &down, int left, int top) {
        return placeSimulationElement(
                page, {text, edit, value, unit, units, index, up, down, left, top});
    };
    const SimulationElement r1 = element(u"R1"_s, u"Edit52"_s, u"52"_s, u"ComboBox36"_s, ohms, 0,
            u"SpeedButton32"_s, u"SpeedButton33"_s, 8, 38);
    const SimulationElement r2 = element(u"R2"_s, u"Edit54"_s, u"54"_s, u"ComboBox37"_s, ohms, 0,
            u"SpeedButton52"_s, u"SpeedButton53"_s, 208, 38);
    const SimulationElement r3 = element(u"R3"_s, u"Edit67"_s, u"67"_s, u"ComboBox49"_s, ohms, 0,
            u"SpeedButton62"_s, u"SpeedButton63"_s, 408, 38);
    const SimulationElement c1 = element(u"C1"_s, u"Edit53"_s, u"53"_s, u"ComboBox38"_s, farads, 2,
            u"SpeedButton54"_s, u"SpeedButton55"_s, 8, 66);
    const SimulationElement c2 = element(u"C2"_s, u"Edit55"_s, u"55"_s, u"ComboBox39"_s, farads, 2,
            u"SpeedButton56"_s, u"SpeedButton57"_s, 208, 66);
    // W1 has neither a unit nor arrows, and P1 and P2 have arrows but no unit. Their missing
    // controls are not copied into fields below, and controls() reads no unit for them.
    const SimulationElement w1 = element(u"W1"_s, u"Edit51"_s, u"51"_s, {}, {}, 0, {}, {}, 408, 66);
    const SimulationElement p1 = element(
            u"P1"_s, u"Edit65"_s, u"1"_s, {}, {}, 0, u"SpeedButton58"_s, u"SpeedButton59"_s, 8, 94);
    const SimulationElement p2 = element(u"P2"_s, u"Edit66"_s, u"1"_s, {}, {}, 0,
            u"SpeedButton60"_s, u"SpeedButton61"_s, 208, 94);
    // The fields have to be set before the arrow table below is built, because it copies their
    // pointer values.
    Edit52 = r1.edit;
    Edit54 = r2.edit;
    Edit67 = r3.edit;
    Edit53 = c1.edit;
    Edit55 = c2.edit;
    Edit51 = w1.edit;
    Edit65 = p1.edit;
    Edit66 = p2.edit;
    ComboBox36 = r1.unit;
    ComboBox37 = r2.unit;
    ComboBox49 = r3.unit;
    ComboBox38 = c1.unit;
    ComboBox39 = c2.unit;
    SpeedButton32 = r1.multiply;
    SpeedButton33 = r1.divide;
    SpeedButton52 = r2.multiply;
    SpeedButton53 = r2.divide;
    SpeedButton62 = r3.multiply;
    SpeedButton63 = r3.divide;
    SpeedButton54 = c1.multiply;
    SpeedButton55 = c1.divide;
    SpeedButton56 = c2.multiply;
    SpeedButton57 = c2.divide;
    SpeedButton58 = p1.multiply;
    SpeedButton59 = p1.divide;
    SpeedButton60 = p2.multiply;
    SpeedButton61 = p2.divide;

    CheckBox81 = placedControl<QCheckBox>(
            page, u"CheckBox81"_s, u"Считать в log"_s, QRect(8, 126, 120, 20));
    CheckBox83 =
            placedControl<QCheckBox>(page, u"CheckBox83"_s, u"Сдвиг на"_s, QRect(140, 126, 80, 20));
    Edit68 = placedWidget<QLineEdit>(page, u"Edit68"_s, QRect(222, 124, 50, 22));
    Edit68->setText(u"68"_s);
    caption(page, u"порядков"_s, 278, 128, 70);
    caption(page, u"Множитель стрелок подгонки парам-в R1, R2, C1"_s, 8, 157, 300);
    // This factor is not part of controls(): arrow() hands its text straight to applyArrow, so the
    // execute button never looks at it.
    Edit61 = placedWidget<QLineEdit>(page, u"Edit61"_s, QRect(310, 154, 60, 22));
    Edit61->setText(u"1.05"_s);

    QObject::connect(BitBtn87, &QPushButton::clicked, page, [this] { BitBtn87Click(); });
    // Two rows for each of seven fields: R1, R2, C1, C2, P1, P2 and R3. A new arrow needs its row
    // here, or its clicks do nothing.
    const std::array<std::tuple<QPushButton *, QLineEdit *, ArrowDirection>, 14> arrows{{
            {SpeedButton32, Edit52, ArrowDirection::Multiply},
            {SpeedButton33, Edit52, ArrowDirection::Divide},
            {SpeedButton52, Edit54, ArrowDirection::Multiply},
            {SpeedButton53, Edit54, ArrowDirection::Divide},
            {SpeedButton54, Edit53, ArrowDirection::Multiply},
            {SpeedButton55, Edit53, ArrowDirection::Divide},
            {SpeedButton56, Edit55, ArrowDirection::Multiply},
            {SpeedButton57, Edit55, ArrowDirection::Divide},
            {SpeedButton58, Edit65, ArrowDirection::Multiply},
            {SpeedButton59, Edit65, ArrowDirection::Divide},
            {SpeedButton60, Edit66, ArrowDirection::Multiply},
            {SpeedButton61, Edit66, ArrowDirection::Divide},
            {SpeedButton62, Edit67, ArrowDirection::Multiply},
            {SpeedButton63, Edit67, ArrowDirection::Divide},
    }};
    // The table is local to the constructor and the loop names refer into it, so the handler
    // copies the pointer and the direction into captures of its own.
    for (const auto &[button, edit, direction] : arrows)
        QObject::connect(button, &QPushButton::clicked, page,
                [this, field = edit, way = direction] { arrow(field, way); });
}

// Texts are handed over unconverted, which leaves the judgement of a bad number to
// ReadCircuitControls. Edit68 is passed along even when CheckBox83 is off, together with the state
// of that box.
processing::tools::CircuitControls EquivalentCircuitsTab::controls() const
{
    processing::tools::CircuitControls c;
    c.Edit52 = Edit52->text().toStdString();
    c.Edit54 = Edit54->text().toStdString();
    c.Edit67 = Edit67->text().toStdString();
    c.Edit53 = Edit53->text().toStdString();
    c.Edit55 = Edit55->text().toStdString();
    c.Edit51 = Edit51->text().toStdString();
    c.Edit65 = Edit65->text().toStdString();
    c.Edit66 = Edit66->text().toStdString();
    c.Edit68 = Edit68->text().toStdString();
    c.ComboBox36 = ComboBox36->currentIndex();
    c.ComboBox37 = ComboBox37->currentIndex();
    c.ComboBox49 = ComboBox49->currentIndex();
    c.ComboBox38 = ComboBox38->currentIndex();
    c.ComboBox39 = ComboBox39->currentIndex();
    c.ComboBox32 = ComboBox32->currentIndex();
    c.ComboBox33 = ComboBox33->currentIndex();
    c.CheckBox81 = CheckBox81->isChecked();
    c.CheckBox83 = CheckBox83->isChecked();
    return c;
}

void EquivalentCircuitsTab::SimulateEquivalentCircuit()
{
    // The same separator serves to read the fields and to run the simulation, so both follow one
    // number format.
    const char separator = regionalDecimalSeparator();
    // Every typed value is converted before anything changes, so a bad one leaves the button
    // enabled and the data as it was.
    const Result<processing::tools::CircuitSettings> settings =
            processing::tools::ReadCircuitControls(controls(), separator);
    if (!settings) {
        m_host.showMessage(fromUtf8(settings.message()));
        return;
    }
    // The previous resonance is cleared before the run, so it cannot stand beside a new model
    // while that is computed.
    Label140->setText(u"---"_s);
    BitBtn87->setEnabled(false);
    data::OpenDataStore &store = m_host.openData();
    const data::DataSelection &selection = store.Selection;
    // Declared outside the lambda, which fills it by reference. It is read straight after
    // regenerateWithUndo, so that call has to run the lambda before it returns.
    processing::tools::SimulationOutcome outcome;
    // The arrows regenerate the model over what it wrote: one change from the first write.
    m_host.regenerateWithUndo(processing::tools::UndoTab::EquivalentCircuits, [&] {
        outcome = processing::tools::SimulateEquivalentCircuit(store, selection.ActiveBlock,
                selection.ActiveCycle, selection.ActiveStep, *settings, separator);
    });
    Label140->setText(fromUtf8(outcome.Label140));
    // A refusal does not end the method: the button is enabled again and the redraw requested
    // either way.
    if (!outcome.Refusal.empty())
        m_host.showMessage(fromUtf8(outcome.Refusal));
    // Skipped points go to the analysis log instead of a message, so repeated arrow clicks are not
    // interrupted by them.
    if (outcome.SkippedPoints > 0)
        m_host.appendAnalysisLog(
                fromUtf8(processing::tools::SkippedPointsNote(outcome.SkippedPoints)));
    // Every path that disabled the button above passes here; the early return for bad input comes
    // before it was disabled.
    BitBtn87->setEnabled(true);
    m_host.requestRedraw(data::RedrawCause::Data);
}

void EquivalentCircuitsTab::arrow(QLineEdit *edit, ArrowDirection direction)
{
    // The model is regenerated only when applyArrow reports true; otherwise the data stay as they
    // were. The run then reads all the controls again, so edits typed in other fields since the
    // last run take effect too.
    if (applyArrow(m_host, Edit61->text(), edit, direction))
        SimulateEquivalentCircuit();
}

} // namespace ovalis::ui
