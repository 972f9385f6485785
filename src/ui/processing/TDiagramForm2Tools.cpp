/*
 * Gives the tool tabs of the diagram form their common services: reading typed fields, running a
 * tool, keeping undo in step with changes to the store, and reading or setting the form's choices.
 * A run goes through runTool, or through runLongTool, which computes while events are pumped and
 * applies the result afterwards inside the same runTool call. Functions that change data hand over
 * the first-run memory, take a snapshot and then refresh the undo buttons. The Busy flag of
 * m_toolRun ties these together: while it is set, new runs and undo are refused. Undo buttons and
 * range groups must be registered before the loops here reach them.
 */
#include "core/data/OpenDataStore.h"
#include "core/processing/tools/ToolRunner.h"
#include "core/processing/tools/TypedInput.h"
#include "ui/processing/AnalysisTab.h"
#include "ui/processing/ApproximationTab.h"
#include "ui/processing/EquivalentCircuitsTab.h"
#include "ui/processing/IntegrationTab.h"
#include "ui/processing/PointDeletionTab.h"
#include "ui/processing/ShiftTab.h"
#include "ui/processing/SmoothingTab.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/processing/ToolTabControls.h"
#include "ui/shell/ProgramShell.h"
#include "ui/widgets/ChartSeries.h"
#include "ui/widgets/FormControls.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    using processing::tools::UndoTab;

    // Reads the bytes as UTF-8, the encoding QString::fromStdString assumes, so letters outside
    // ASCII survive the step from the core's texts to the widgets.
    QString fromUtf8(const std::string &text)
    {
        return QString::fromStdString(text);
    }

    // While a long run is in progress every user input of the program is dropped but what goes
    // to the stop button: a navigator read, an import or another tool would change the data the
    // run's result is about to replace.
    class InputHold : public QObject
    {
    public:
        // The filter sits on the application object, so it sees events meant for other objects
        // before they do. It works for exactly as long as this object lives, which is why the
        // caller keeps it in a narrow scope.
        explicit InputHold(QWidget *allowed) : m_allowed(allowed)
        {
            QCoreApplication::instance()->installEventFilter(this);
        }

        InputHold(const InputHold &) = delete;
        InputHold &operator=(const InputHold &) = delete;

        ~InputHold() override { QCoreApplication::instance()->removeEventFilter(this); }

    protected:
        // Returning true swallows the event, returning false lets it go on to its target. Types
        // that are not listed, such as paint and timer events, fall to the default and pass, so
        // windows keep repainting during the run.
        bool eventFilter(QObject *target, QEvent *event) override
        {
            switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Shortcut:
            case QEvent::ShortcutOverride:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
                return !isAllowed(target);
            // Swallowing is not enough here: a close event starts out accepted, and Qt closes the
            // window unless the event comes back ignored.
            case QEvent::Close:
                // A window closed mid-run would take the components the result goes to.
                event->ignore();
                return true;
            default:
                return false;
            }
        }

    private:
        bool isAllowed(QObject *target) const
        {
            auto *widget = qobject_cast<QWidget *>(target);
            return m_allowed != nullptr && widget != nullptr
                    && (widget == m_allowed || m_allowed->isAncestorOf(widget));
        }

        QWidget *m_allowed;
    };

} // namespace

void TDiagramForm2::showMessage(const QString &text)
{
    m_shell.ShowMessageWindow(text);
}

// An empty result means the reader refused the text and the user has already been told why, so
// callers just stop. On failure the field keeps what was typed.
std::optional<double> TDiagramForm2::convertTypedNumber(QLineEdit *edit)
{
    const auto typed = processing::tools::ReadTypedNumber(
            edit->text().toStdString(), regionalDecimalSeparator());
    if (!typed) {
        showMessage(fromUtf8(typed.message()));
        return std::nullopt;
    }
    // The field takes the text that belongs to the value returned, so what the user sees and what
    // the tool works with agree.
    edit->setText(fromUtf8(typed->Text));
    return typed->Value;
}

// Works as convertTypedNumber does, but the limits go to the reader with the text, so a refusal
// arrives as the same kind of message and empty result.
std::optional<int> TDiagramForm2::convertTypedCount(QLineEdit *edit, int min, int max)
{
    const auto typed = processing::tools::ReadTypedCount(
            edit->text().toStdString(), min, max, regionalDecimalSeparator());
    if (!typed) {
        showMessage(fromUtf8(typed.message()));
        return std::nullopt;
    }
    edit->setText(fromUtf8(typed->Text));
    return static_cast<int>(typed->Value);
}

// Backs the buttons that move a count up or down by delta. The result is written to the field
// alone; a caller that needs the number reads it back with convertTypedCount.
bool TDiagramForm2::stepTypedCount(
        QLineEdit *edit, int delta, int min, int max, processing::tools::StepLimits limits)
{
    const auto stepped = processing::tools::StepTypedCount(
            edit->text().toStdString(), delta, min, max, regionalDecimalSeparator(), limits);
    if (!stepped) {
        showMessage(fromUtf8(stepped.message()));
        return false;
    }
    edit->setText(fromUtf8(*stepped));
    return true;
}

// Returns true only when the run succeeded and a data redraw was requested. False covers both a
// run refused because another is in progress, which is silent, and a failed one, whose message is
// shown here.
bool TDiagramForm2::runTool(QPushButton *execute, const std::function<void()> &run)
{
    if (m_toolRun.Busy)
        return false;
    // The present text of panel 2 goes into the run state first, so StatusText has a sensible
    // value for executeTool to start from. It is read back both inside the run and after it.
    m_toolRun.StatusText = StatusBar1->panelText(2).toStdString();
    execute->setEnabled(false);
    const Status outcome = processing::tools::executeTool(m_toolRun, [&] {
        // repaint draws at once. A plain update would wait for the event loop, which a run that
        // blocks this thread does not reach until it ends.
        ShowProcessingStatus(fromUtf8(m_toolRun.StatusText));
        StatusBar1->repaint();
        run();
    });
    execute->setEnabled(true);
    // This part is reached after success and failure alike, so the button, the status text and the
    // undo buttons are brought up to date before the outcome is looked at.
    ShowProcessingStatus(fromUtf8(m_toolRun.StatusText));
    StatusBar1->repaint();
    updateUndoButtons();
    if (!outcome) {
        showMessage(fromUtf8(outcome.message()));
        return false;
    }
    requestRedraw(data::RedrawCause::Data);
    return true;
}

// compute does the long work and returns a function that puts the result in place; the two are
// kept apart so that the form is changed after the computation has ended. stop may be null, and
// the run then has no button to end it early.
bool TDiagramForm2::runLongTool(QPushButton *execute, QPushButton *stop,
        std::function<ToolApply(const processing::tools::ToolControl &)> compute)
{
    // Checked here as well as in runTool, because the lines below would otherwise clear
    // m_stopPressed and change the stop button of the run already in progress.
    if (m_toolRun.Busy)
        return false;
    // The earlier state is remembered because the button may have been enabled for its own
    // reasons; the end of the run puts back that state instead of simply disabling it.
    const bool stopWasEnabled = stop != nullptr && stop->isEnabled();
    m_stopPressed = false;
    QMetaObject::Connection stopConnection;
    if (stop != nullptr) {
        stop->setEnabled(true);
        stopConnection =
                connect(stop, &QPushButton::clicked, this, [this] { m_stopPressed = true; });
    }
    const bool done = runTool(execute, [&] {
        // Declared outside the inner block so that it outlives the InputHold: the hold ends first,
        // and the result is applied after that.
        ToolApply apply;
        {
            InputHold hold(stop);
            using Runner = processing::tools::ToolRunner<ToolApply>;
            // compute is moved from, so this lambda can run just once for each call of
            // runLongTool.
            apply = processing::tools::runWhilePumping<ToolApply>(
                    std::move(compute), [this](Runner &runner) {
                        // A click on stop is delivered inside processEvents and sets
                        // m_stopPressed, so testing the flag right after it passes the request on
                        // in the same round.
                        QCoreApplication::processEvents();
                        if (m_stopPressed)
                            runner.requestStop();
                        if (auto status = runner.takeStatus())
                            ShowProcessingStatus(fromUtf8(*status));
                    });
        }
        // An empty function means there is nothing to put in place, and calling an empty
        // std::function would throw.
        if (apply)
            apply();
    });
    // Without the disconnect each run would leave one more connection on the button.
    if (stop != nullptr) {
        disconnect(stopConnection);
        stop->setEnabled(stopWasEnabled);
    }
    // Closed while the tool ran: what the close left to the run's end goes now.
    if (!isVisible())
        releaseIdleMemory();
    return done;
}

// The tab's enum value is the index into m_undoButtons. The state is set at once, since a snapshot
// may exist before the tab registers its button.
void TDiagramForm2::registerUndoButton(UndoTab tab, QPushButton *button)
{
    m_undoButtons[static_cast<std::size_t>(tab)] = button;
    connect(button, &QPushButton::clicked, this, &TDiagramForm2::UndoClick);
    button->setEnabled(m_undo.isEnabled(tab, m_store));
}

// For tabs that change the data themselves after this call. changeWithUndo and regenerateWithUndo
// instead wrap the change and also see its end.
void TDiagramForm2::takeUndoSnapshot(UndoTab tab)
{
    m_firstRunMemory.handOver(m_store, m_undo, m_editMemory);
    m_undo.TakeUndoSnapshot(m_store);
    // A tab that takes the snapshot itself edits in place, with no copies.
    m_editMemory.releasePrepared();
    m_undo.enable(tab);
    updateUndoButtons();
}

void TDiagramForm2::changeWithUndo(UndoTab tab, const std::function<void()> &change)
{
    m_firstRunMemory.handOver(m_store, m_undo, m_editMemory);
    changeAfterSnapshot(m_undo.BeginRun(m_store, tab), change);
}

// The undo chain is keyed by tab and active step rather than by tab alone. The step is read before
// the change runs, so a selection moved by the change does not alter the key.
void TDiagramForm2::regenerateWithUndo(UndoTab tab, const std::function<void()> &change)
{
    m_firstRunMemory.handOver(m_store, m_undo, m_editMemory);
    changeAfterSnapshot(
            m_undo.BeginRun(m_store, processing::tools::UndoChain{tab, activeStep()}), change);
}

void TDiagramForm2::changeAfterSnapshot(
        std::optional<processing::tools::UndoStore> before, const std::function<void()> &change)
{
    // The guard also runs when change() throws, so each BeginRun gets its EndRun and the snapshot
    // in `before` is handed back.
    const auto ends = qScopeGuard([&] {
        m_undo.EndRun(m_store, std::move(before));
        // Copies made ready for steps outside the run's scope would be held until the next load.
        m_editMemory.releasePrepared();
        updateUndoButtons();
    });
    // BeginRun may have altered what can be undone, so the buttons are refreshed before the change
    // as well as after it.
    updateUndoButtons();
    change();
}

// One slot serves every registered button and does not ask which was pressed: m_undo holds what to
// restore, and updateUndoButtons decides which buttons can be clicked.
void TDiagramForm2::UndoClick()
{
    if (m_toolRun.Busy)
        return;
    m_undo.RestoreUndoSnapshot(m_store);
    updateUndoButtons();
    requestRedraw(data::RedrawCause::Data);
}

void TDiagramForm2::updateUndoButtons()
{
    // Entries of tabs that registered no button are null and are passed over.
    for (std::size_t i = 0; i < m_undoButtons.size(); ++i)
        if (QPushButton *button = m_undoButtons[i])
            button->setEnabled(
                    !m_toolRun.Busy && m_undo.isEnabled(static_cast<UndoTab>(i), m_store));
}

void TDiagramForm2::registerRangeGroup(
        processing::tools::RangeGroup group, RangeGroupControls controls)
{
    m_rangeGroups[static_cast<std::size_t>(group)] = std::move(controls);
}

// Copies the fields of each group out, lets the core work out the texts and enabled states, then
// writes them back. Groups are matched by index, so groups[i] and m_rangeGroups[i] must mean the
// same group.
void TDiagramForm2::ApplyAllDataRanges()
{
    processing::tools::PointRangeGroups groups;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const RangeGroupControls &controls = m_rangeGroups[i];
        // A group that was not registered has null controls. Its entry still goes to the core with
        // default values, and the second loop skips it in the same way.
        if (controls.AllData == nullptr)
            continue;
        groups[i].AllData = controls.AllData->isChecked();
        groups[i].FirstText = controls.First->text().toStdString();
        groups[i].LastText = controls.Last->text().toStdString();
    }
    processing::tools::ApplyAllDataRanges(groups);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const RangeGroupControls &controls = m_rangeGroups[i];
        if (controls.AllData == nullptr)
            continue;
        controls.First->setText(fromUtf8(groups[i].FirstText));
        controls.Last->setText(fromUtf8(groups[i].LastText));
        for (QWidget *control : controls.Controls)
            control->setEnabled(groups[i].ControlsEnabled);
    }
}

processing::tools::StepAddress TDiagramForm2::activeStep() const
{
    const data::DataSelection &s = m_store.Selection;
    return {s.ActiveBlock, s.ActiveCycle, s.ActiveStep};
}

processing::tools::DcDiagramType TDiagramForm2::shownDcType() const
{
    return dcSettings(processing::processingUnits(unitChoice())).Type;
}

// Whether RadioButton21 is enabled counts too, so the type shown can differ from the button that
// is checked; selectedAcType gives the bare choice.
processing::AcDiagramType TDiagramForm2::shownAcType() const
{
    return processing::shownAcType(selectedAcType(), RadioButton21->isEnabled());
}

// The one table that pairs buttons with types. showDcType and markDiagramTypes both walk it, so a
// new type needs just one more row here and room in DcTypeButtons.
TDiagramForm2::DcTypeButtons TDiagramForm2::dcTypeButtons() const
{
    using processing::tools::DcDiagramType;
    return {{
            {RadioButton1, DcDiagramType::Et},
            {RadioButton2, DcDiagramType::It},
            {RadioButton7, DcDiagramType::Qt},
            {RadioButton8, DcDiagramType::Pt},
            {RadioButton9, DcDiagramType::EI},
            {RadioButton10, DcDiagramType::IE},
            {RadioButton11, DcDiagramType::QE},
            {RadioButton12, DcDiagramType::PE},
            {RadioButton111, DcDiagramType::ELogI},
    }};
}

TDiagramForm2::AcTypeButtons TDiagramForm2::acTypeButtons() const
{
    using processing::AcDiagramType;
    return {{
            {RadioButton13, AcDiagramType::ReF},
            {RadioButton14, AcDiagramType::ImF},
            {RadioButton15, AcDiagramType::ModulusF},
            {RadioButton16, AcDiagramType::PhaseF},
            {RadioButton17, AcDiagramType::ImRe},
            {RadioButton18, AcDiagramType::ReIm},
            {RadioButton21, AcDiagramType::XF},
    }};
}

processing::AcDiagramType TDiagramForm2::selectedAcType() const
{
    using processing::AcDiagramType;
    // The answer when none of the buttons is checked.
    AcDiagramType selected = AcDiagramType::ImRe;
    for (const auto &[button, type] : acTypeButtons())
        if (button->isChecked())
            selected = type;
    return selected;
}

// Dc is the fallback: it is returned when neither RadioButton33 nor RadioButton34 is checked,
// without looking at RadioButton32.
processing::tools::DisplayMode TDiagramForm2::displayMode() const
{
    using processing::tools::DisplayMode;
    if (RadioButton33->isChecked())
        return DisplayMode::Ac;
    if (RadioButton34->isChecked())
        return DisplayMode::AcDc;
    return DisplayMode::Dc;
}

void TDiagramForm2::showDcType(processing::tools::DcDiagramType type)
{
    for (const auto &[button, shown] : dcTypeButtons())
        if (shown == type)
            button->setChecked(true);
}

void TDiagramForm2::showAcType(processing::AcDiagramType type)
{
    for (const auto &[button, shown] : acTypeButtons())
        if (shown == type)
            button->setChecked(true);
}

void TDiagramForm2::showDisplayMode(processing::tools::DisplayMode mode)
{
    using processing::tools::DisplayMode;
    switch (mode) {
    case DisplayMode::Dc:
        RadioButton32->setChecked(true);
        break;
    case DisplayMode::Ac:
        RadioButton33->setChecked(true);
        break;
    case DisplayMode::AcDc:
        RadioButton34->setChecked(true);
        break;
    }
}

void TDiagramForm2::enableXfType()
{
    RadioButton21->setEnabled(true);
}

bool TDiagramForm2::showsResultOnDiagram() const
{
    return CheckBox53->isChecked();
}

bool TDiagramForm2::toolPanelShown() const
{
    return PageControl2->isVisible();
}

bool TDiagramForm2::isFrontToolPage(const QWidget *page) const
{
    return PageControl2->currentWidget() == page;
}

bool TDiagramForm2::manualProcessing() const
{
    return CheckBox54->isChecked();
}

// The connections belong to context and end when it is destroyed, so a tab that passes itself
// cannot be called back after its end.
void TDiagramForm2::watchToolPanel(QObject *context, std::function<void()> changed)
{
    connect(PageControl2, &QTabWidget::currentChanged, context, [changed] { changed(); });
    connect(CheckBox54, &QCheckBox::toggled, context, [changed] { changed(); });
}

QComboBox *TDiagramForm2::unitBox(processing::UnitBox box) const
{
    switch (box) {
    case processing::UnitBox::Current:
        return ComboBox15;
    case processing::UnitBox::Potential:
        return ComboBox16;
    case processing::UnitBox::Charge:
        return ComboBox17;
    case processing::UnitBox::Time:
        return ComboBox18;
    case processing::UnitBox::Impedance:
        break;
    }
    // Impedance leaves the switch by break and lands here, which also gives the function a return
    // value on every path.
    return ComboBox21;
}

int TDiagramForm2::unitItem(processing::UnitBox box) const
{
    return unitBox(box)->currentIndex();
}

// The text is copied once first, because the signal reports just later changes. The label is the
// receiver, so the connection goes with it.
void TDiagramForm2::followUnit(processing::UnitBox box, QLabel *label)
{
    QComboBox *list = unitBox(box);
    label->setText(list->currentText());
    connect(list, &QComboBox::currentTextChanged, label, &QLabel::setText);
}

void TDiagramForm2::drawToolPreview(const std::vector<double> &x, const std::vector<double> &y)
{
    // Without a series at this place there is nothing to draw on, and the preview is dropped
    // silently.
    QCPCurve *series = orderedSeries(*Chart1, 2);
    if (series == nullptr)
        return;
    setSeriesPoints(*series, x, y);
    setSeriesColour(*series, ColorBox5->selectedColor());
    Chart1->replot();
}

// Colours are reset first, so marks from an earlier call do not stay. The entries of red are
// compared with the buttons' object names, and a name that matches no button has no effect.
void TDiagramForm2::markDiagramTypes(const std::vector<std::string_view> &red)
{
    ResetDiagramTypeColours();
    auto mark = [&red](QRadioButton *type) {
        if (std::ranges::find(red, type->objectName().toStdString()) != red.end())
            setTextColour(type, QColor(255, 0, 0));
    };
    for (const auto &[type, dc] : dcTypeButtons())
        mark(type);
    for (const auto &[type, ac] : acTypeButtons())
        mark(type);
}

void TDiagramForm2::appendAnalysisLog(const QString &text)
{
    m_analysisTab->Memo2->appendPlainText(text);
}

// The plain choices are checked first and the fitted ones written after them, so the state kept in
// Fit.Choices is applied last. takeFittedPolynomialChoices goes the other way, but reads back just
// the two selected flags.
void TDiagramForm2::showFittedPolynomialChoices(bool plainShift, bool plainSmoothing)
{
    if (plainShift)
        m_shiftTab->RadioButton61->setChecked(true);
    if (plainSmoothing)
        m_smoothingTab->RadioButton53->setChecked(true);
    const processing::tools::FittedPolynomialChoices &choices = Fit.Choices;
    showFittedChoice(m_shiftTab->RadioButton81, choices.SubtractEnabled, choices.SubtractSelected,
            choices.SubtractCaption);
    showFittedChoice(m_smoothingTab->RadioButton83, choices.SmoothEnabled, choices.SmoothSelected,
            choices.SmoothCaption);
}

void TDiagramForm2::takeFittedPolynomialChoices()
{
    Fit.Choices.SubtractSelected = m_shiftTab->RadioButton81->isChecked();
    Fit.Choices.SmoothSelected = m_smoothingTab->RadioButton83->isChecked();
}

// One kind is checked in every case, and ac wins: with both allowed RadioButton65 is checked, and
// with neither allowed RadioButton64 is checked although disabled.
void TDiagramForm2::allowPointDeletionKinds(bool dc, bool ac)
{
    QRadioButton *dcChoice = m_pointDeletionTab->RadioButton64;
    QRadioButton *acChoice = m_pointDeletionTab->RadioButton65;
    dcChoice->setEnabled(dc);
    acChoice->setEnabled(ac);
    (ac ? acChoice : dcChoice)->setChecked(true);
}

void TDiagramForm2::integrationRangeKeyUp(bool first)
{
    if (first)
        m_integrationTab->Edit28KeyUp();
    else
        m_integrationTab->Edit29KeyUp();
}

void TDiagramForm2::UpdateApproximationControls()
{
    m_approximationTab->UpdateApproximationControls();
}

} // namespace ovalis::ui
