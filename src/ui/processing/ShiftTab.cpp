/*
 * Builds the controls of one tool tab and turns a press on its run button into an edit of the open
 * data. The press handler reads the chosen radio button and the four typed texts, has ReadShift
 * check them, writes the accepted texts back and hands a ShiftPass with the selected scope to the
 * host. The host also supplies the units, the messages and the undo registration; the tab keeps a
 * reference to it, so the host must outlive the tab.
 */
#include "ui/processing/ShiftTab.h"

#include "core/data/OpenDataStore.h"
#include "core/processing/tools/ArithmeticEdits.h"
#include "ui/processing/ToolHost.h"
#include "ui/widgets/FormControls.h"

#include <tuple>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace tools = processing::tools;

// The lambdas connected here capture this while the page is their context object, so the tab has
// to exist as long as its buttons can be clicked.
ShiftTab::ShiftTab(ToolHost &host, QWidget *page) : m_host(host)
{
    std::tie(BitBtn43, BitBtn59) = buildPanelButtons(host, page, u"BitBtn43", u"BitBtn59");
    QWidget *area = choiceArea(page, 500);
    RadioButton61 = tabRadio(area, u"RadioButton61", u"Добавить к току значение"_s, 8, 8, 250);
    Edit17 = tabEdit(area, u"Edit17", u"0"_s, 262, 7, 90);
    Edit17->setToolTip(u"Для вычитания задайте отрицательное значение"_s);
    Label78 = tabLabel(area, u"Label78", QString(), 358, 8, 50);
    RadioButton62 =
            tabRadio(area, u"RadioButton62", u"Добавить к потенциалу значение"_s, 8, 32, 250);
    Edit18 = tabEdit(area, u"Edit18", u"0"_s, 262, 31, 90);
    Label79 = tabLabel(area, u"Label79", QString(), 358, 32, 50);
    RadioButton81 = tabRadio(
            area, u"RadioButton81", u"Вычесть расчитанный в аппроксимации полином"_s, 8, 56, 420);
    RadioButton81->setEnabled(false);
    RadioButton85 = tabRadio(area, u"RadioButton85",
            u"Вычесть результат сглаживания скользящим средним степени"_s, 8, 80, 400);
    Edit20 = tabEdit(area, u"Edit20", u"10"_s, 412, 79, 56);
    SpeedButton30 = tabButton(area, u"SpeedButton30", u"▲"_s, 470, 79, 20, 11);
    // The two arrows share the height of the edit beside them: the upper one covers 79 to 90, the
    // lower one starts at 90.
    SpeedButton31 = tabButton(area, u"SpeedButton31", u"▼"_s, 470, 90, 20, 11);
    RadioButton113 =
            tabRadio(area, u"RadioButton113", u"Вычесть из AC данных индуктивность"_s, 8, 104, 300);
    Edit43 = tabEdit(area, u"Edit43", u"0"_s, 312, 103, 90);
    Label124 = tabLabel(area, u"Label124", u"мкГн"_s, 408, 104, 50);
    RadioButton61->setChecked(true);
    BitBtn49 = tabButton(area, u"BitBtn49", u"Выполнить"_s, 8, 136, 110);
    BitBtn64 = tabButton(area, u"BitBtn64", u"Отменить"_s, 124, 136, 110);
    std::tie(GroupBox6, Scope) = buildScopeGroup(page, u"GroupBox6", tools::ScopeTab::Shift);
    // BitBtn64 gets no click handler here; the host is given the button under this tab's undo key.
    host.registerUndoButton(tools::UndoTab::Shift, BitBtn64);
    QObject::connect(BitBtn49, &QPushButton::clicked, page, [this] { BitBtn49Click(); });
    QObject::connect(SpeedButton30, &QPushButton::clicked, page, [this] { SpeedButton30Click(); });
    QObject::connect(SpeedButton31, &QPushButton::clicked, page, [this] { SpeedButton31Click(); });
    host.followUnit(processing::UnitBox::Current, Label78);
    host.followUnit(processing::UnitBox::Potential, Label79);
}

void ShiftTab::BitBtn49Click()
{
    tools::ShiftInput input;
    // The buttons share one parent, so Qt keeps at most one checked and the order of the tests
    // does not matter. With none of the four tested buttons checked the choice falls to
    // AddCurrent.
    input.Choice = RadioButton62->isChecked() ? tools::ShiftChoice::AddPotential
            : RadioButton81->isChecked()      ? tools::ShiftChoice::SubtractFit
            : RadioButton85->isChecked()      ? tools::ShiftChoice::SubtractMovingAverage
            : RadioButton113->isChecked()     ? tools::ShiftChoice::SubtractInductance
                                              : tools::ShiftChoice::AddCurrent;
    input.Edit17 = editText(Edit17);
    input.Edit18 = editText(Edit18);
    input.Edit20 = editText(Edit20);
    input.Edit43 = editText(Edit43);
    input.CurrentUnit = m_host.unitItem(processing::UnitBox::Current);
    input.PotentialUnit = m_host.unitItem(processing::UnitBox::Potential);
    // A refused text ends the handler here, before a field is rewritten or the data is touched.
    const Result<tools::ShiftRun> run = tools::ReadShift(input, regionalDecimalSeparator());
    if (!run) {
        m_host.showMessage(fromUtf8(run.message()));
        return;
    }
    setEditText(Edit17, run->Edit17);
    setEditText(Edit18, run->Edit18);
    setEditText(Edit20, run->Edit20);
    setEditText(Edit43, run->Edit43);
    data::OpenDataStore &store = m_host.openData();
    // The curve source is put together at the press, so it draws on the fit results, ranges and
    // spectra as they are now.
    const tools::FittedCurveSource fitted{m_host.fit().Results, m_host.fit().Ranges, store.Spectra,
            store.ChebyshevCurves, m_host.shownFittedQuantity()};
    m_host.runEditTool(
            BitBtn49, tools::UndoTab::Shift, tools::ShiftPass(*run, fitted), selectedScope(Scope));
}

void ShiftTab::SpeedButton30Click()
{
    // The field starts at 10, so a first press asks for 11; 2 and 100 are the limits passed along.
    m_host.stepTypedCount(Edit20, +1, 2, 100);
}

void ShiftTab::SpeedButton31Click()
{
    m_host.stepTypedCount(Edit20, -1, 2, 100);
}

} // namespace ovalis::ui
