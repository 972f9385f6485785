#pragma once

#include "core/data/OpenDataStore.h"
#include "core/processing/tools/ArithmeticEdits.h"
#include "core/processing/tools/EditPass.h"
#include "core/processing/tools/ProcessingScope.h"
#include "core/processing/tools/ToolControl.h"
#include "core/processing/tools/ToolFrame.h"
#include "core/processing/tools/TypedInput.h"
#include "core/processing/tools/UndoStore.h"
#include "core/processing/views/AcDiagram.h"
#include "core/processing/views/ProcessingUnits.h"

#include <QString>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QWidget;

namespace ovalis::ui {

/// A tab's point-range group: its "Все данные" box, its first and last edits, and every label,
/// edit and stepper the box disables.
struct RangeGroupControls
{
    QCheckBox *AllData = nullptr;
    QLineEdit *First = nullptr;
    QLineEdit *Last = nullptr;
    std::vector<QWidget *> Controls;
};

/// What a tool tab of the processing window asks of the window: the open data and the fit, a
/// redraw, messages, typed-number conversion, the tool runners, the undo and range-group
/// registration, the active step and the shown diagram types and units. A tab builds and owns
/// every control of its page and reaches the rest of the window only through this.
class ToolHost
{
public:
    /// What a long run hands back to the window: applied on the window's thread once the
    /// computation has ended, in one step, so the open data change only there.
    using ToolApply = std::function<void()>;

    ToolHost() = default;
    ToolHost(const ToolHost &) = delete;
    ToolHost &operator=(const ToolHost &) = delete;
    virtual ~ToolHost() = default;

    // The open data and what the approximation fitted.

    /// The open data the tools work on.
    virtual data::OpenDataStore &openData() = 0;
    virtual processing::tools::FitState &fit() = 0;

    // Drawing.

    /// Asks for a pass: the next tick of the poll draws. A tool that wrote the open data says
    /// so, and the pass computes the points again.
    virtual void requestRedraw(data::RedrawCause cause) = 0;
    /// Runs a pass at once, as the next tick would.
    virtual void redrawNow(data::RedrawCause cause) = 0;
    /// Draws a tool's trial curve over the DC diagram in the result colour until the next pass.
    virtual void drawToolPreview(const std::vector<double> &x, const std::vector<double> &y) = 0;
    /// Colours the diagram types named (the type buttons' names) red, the others black.
    virtual void markDiagramTypes(const std::vector<std::string_view> &red) = 0;
    /// Brings the panels in line with the display mode and the tool panel.
    virtual void arrangePanels() = 0;

    // Messages and the status bar.

    /// A failure or a refusal for the message window.
    virtual void showMessage(const QString &text) = 0;
    /// A further line of the message window, after `showMessage`.
    virtual void appendMessage(const QString &text) = 0;
    /// A line of the analysis log, the list on the "Анализ" tab.
    virtual void appendAnalysisLog(const QString &text) = 0;
    virtual void ShowProcessingStatus(const QString &text) = 0;
    /// Paints the status bar now, before a run keeps the event loop away.
    virtual void repaintStatusBar() = 0;

    // Typed numbers.

    /// The typed number of `edit`, converted tolerantly and written back in normal form; none,
    /// after the message window has said why, when the text is no number. Tools convert every
    /// typed value before anything else, so a refused text changes nothing.
    virtual std::optional<double> convertTypedNumber(QLineEdit *edit) = 0;
    /// The same for a count, rounded (halves to even) and clamped to min..max.
    virtual std::optional<int> convertTypedCount(QLineEdit *edit, int min, int max) = 0;
    /// A stepper beside a count edit: +1 up to `max` or -1 down to `min` (`StepTypedCount`);
    /// false, after the message window has said why, when the edit holds no number.
    virtual bool stepTypedCount(
            QLineEdit *edit, int delta, int min, int max, processing::tools::StepLimits limits) = 0;

    bool stepTypedCount(QLineEdit *edit, int delta, int min, int max)
    {
        return stepTypedCount(edit, delta, min, max, processing::tools::StepLimits::Ahead);
    }

    bool stepTypedCount(QLineEdit *edit, int delta)
    {
        return stepTypedCount(edit, delta, 1, processing::tools::RangeStepperMax);
    }

    // The tool runners.

    /// The execute pattern of a short tool: `execute` disabled, "Идет расчет" shown at once, the
    /// run, "Расчет закончен", a redraw. A run that throws leaves nothing disabled, puts the status
    /// back and tells the message window; false then. Refused (false) while another tool runs.
    /// An editing tab converts its typed values first, then inside `run` takes the snapshot
    /// (`takeUndoSnapshot`) and walks its scope.
    virtual bool runTool(QPushButton *execute, const std::function<void()> &run) = 0;
    /// A long run in the execute pattern: `compute` works on a worker thread over what it reads
    /// (copies, or the open data in place: while it runs nothing on this thread writes them, as
    /// the input is held and the redraw pass waits) and returns its apply step. Meanwhile the
    /// window stays alive: its progress texts reach status-bar panel 2, `stop` (may be null) asks
    /// it to end, and every other input of the program is held back, so nothing changes the open
    /// data or starts another tool.
    virtual bool runLongTool(QPushButton *execute, QPushButton *stop,
            std::function<ToolApply(const processing::tools::ToolControl &)> compute) = 0;
    /// The execute pattern of an editing tab: the snapshot and the tab's "Отменить", the pass
    /// over the scope computed on a worker thread over the open data as they are, the edited
    /// steps written back in one step, then `applied`; an error that ended the pass, or the
    /// steps it left unchanged, told in the message window.
    virtual void runEditTool(QPushButton *run, processing::tools::UndoTab tab,
            const processing::tools::EditPass &pass, processing::tools::ProcessingScope scope,
            const std::function<void()> &applied) = 0;

    void runEditTool(QPushButton *run, processing::tools::UndoTab tab,
            const processing::tools::EditPass &pass, processing::tools::ProcessingScope scope)
    {
        runEditTool(run, tab, pass, scope, {});
    }

    /// True while a tool runs.
    virtual bool toolRunning() const = 0;

    // Undo and the point-range groups.

    /// A tab's "Отменить": wired to the window's undo and kept enabled as the snapshot allows.
    virtual void registerUndoButton(processing::tools::UndoTab tab, QPushButton *button) = 0;
    /// Takes the snapshot of the open data and enables the tab's "Отменить".
    virtual void takeUndoSnapshot(processing::tools::UndoTab tab) = 0;
    /// Takes the snapshot for `tab`, then runs `change`; a change that leaves every step as it
    /// was, refused or not, leaves the snapshot and the "Отменить" buttons as they were before.
    virtual void changeWithUndo(
            processing::tools::UndoTab tab, const std::function<void()> &change) = 0;
    /// changeWithUndo for a model written into the active step: the writes of `tab` into the same
    /// step in a row, with no other snapshot or undo between them, are one change, so
    /// "Отменить" brings back what the step held before the first of them.
    virtual void regenerateWithUndo(
            processing::tools::UndoTab tab, const std::function<void()> &change) = 0;
    /// Brings the "Отменить" buttons in line with the snapshot.
    virtual void updateUndoButtons() = 0;
    virtual void registerRangeGroup(
            processing::tools::RangeGroup group, RangeGroupControls controls) = 0;
    /// Brings the registered range groups in line with their "Все данные" boxes.
    virtual void ApplyAllDataRanges() = 0;

    // The active step, the shown diagram and the units.

    /// The active block, cycle and step, read once when a run starts.
    virtual processing::tools::StepAddress activeStep() const = 0;
    /// The shown DC type, impedance type and display mode, as a tool reads them when it runs.
    virtual processing::tools::DcDiagramType shownDcType() const = 0;
    virtual processing::AcDiagramType shownAcType() const = 0;
    virtual processing::tools::DisplayMode displayMode() const = 0;
    /// E under "E(t)", I under "I(t)", else neither: what the fitted-curve tools change.
    virtual processing::tools::FittedQuantity shownFittedQuantity() const = 0;
    /// Selects a DC type, an impedance type or a display mode as the user would.
    virtual void showDcType(processing::tools::DcDiagramType type) = 0;
    virtual void showAcType(processing::AcDiagramType type) = 0;
    virtual void showDisplayMode(processing::tools::DisplayMode mode) = 0;
    /// Offers "X (F)" among the impedance types once a tool has written X(F) data.
    virtual void enableXfType() = 0;
    /// "Показать на диаграмме" of the special parameter: a tool's trial is drawn too.
    virtual bool showsResultOnDiagram() const = 0;
    /// The tool panel: shown at all, and whose page is in front.
    virtual bool toolPanelShown() const = 0;
    virtual bool isFrontToolPage(const QWidget *page) const = 0;
    /// "Ручная обработка".
    virtual bool manualProcessing() const = 0;
    /// Calls `changed` (while `context` lives) when another tool page comes to the front or
    /// manual processing is switched.
    virtual void watchToolPanel(QObject *context, std::function<void()> changed) = 0;

    /// The factors and names of the five unit lists as they stand.
    virtual processing::ProcessingUnits units() const = 0;
    /// The item a unit list shows.
    virtual int unitItem(processing::UnitBox box) const = 0;
    /// `label` shows the name of a unit list's item now and whenever it changes.
    virtual void followUnit(processing::UnitBox box, QLabel *label) = 0;
    /// A unit list of a tool asks for what a new current unit asks: the special parameter's
    /// edits rescaled and a redraw.
    virtual void currentUnitChosen() = 0;

    // What one tab does to another on the user's behalf.

    /// The approximation's polynomial choices of the shift and smoothing tabs, as the fit
    /// stands (`fit().Choices`); `plainShift` and `plainSmoothing` first select the plain
    /// method of those tabs.
    virtual void showFittedPolynomialChoices(bool plainShift, bool plainSmoothing) = 0;
    /// Which of those choices the user has checked, into `fit().Choices`.
    virtual void takeFittedPolynomialChoices() = 0;
    /// The point deletion's DC and AC choices, as the display mode allows them.
    virtual void allowPointDeletionKinds(bool dc, bool ac) = 0;
    /// A key released in a range edit of the Tafel tab: the integration tab's own answer.
    virtual void integrationRangeKeyUp(bool first) = 0;
    /// Closes the tool panel (the tabs' "X").
    virtual void closeToolPanel() = 0;
};

} // namespace ovalis::ui
