#pragma once

#include "core/data/OpenDataStore.h"
#include "core/processing/views/ProcessingUnits.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ovalis::processing {

/// The caption while a pass runs.
inline constexpr const char *RedrawingCaption = "Диаграмма обработки, идет перерисовка";

/// The status text when the calculated parameters force "Все данные по времени с нуля".
inline constexpr const char *TimeFromZeroForcedStatus =
        "Расчетные параметры отображаются только если все данные по времени отображены с нуля";

/// The block of the selection when it is one of the open blocks, else null.
const data::DataBlock *selectedBlock(
        const data::OpenDataStore &store, const data::DataSelection &selection);

/// The step of the selection when block, cycle and step address an open step, else null: a
/// number of 0 or beyond the store never addresses a step.
const data::StepRecord *selectedStep(
        const data::OpenDataStore &store, const data::DataSelection &selection);

/// DC points of every shown step of the open blocks: what the thinning is judged by.
std::int64_t shownDcPointTotal(const data::OpenDataStore &store);

/// Every k-th point of the steps other than the active one: total div 20000, within 1..10.
int thinningStep(std::int64_t shownTotal);

/// "Диаграмма обработки", with the thinning step when it is above 1.
std::string processingCaption(int thinning);

/// Pass housekeeping before the grids are filled: the active points start at 1.
void raiseActivePoints(data::DataSelection &selection);

/// When the active step is not shown (or the selection addresses none), the first shown step
/// with DC points becomes active; with none the selection stays. True when it moved.
bool moveSelectionToShownStep(const data::OpenDataStore &store, data::DataSelection &selection);

/// The DC chart's series count once the pass has made room for every tree node: one more than
/// the nodes when it has fewer series than nodes, else as it is.
int requiredSeriesCount(int currentCount, int treeNodeCount);

/// What decides whether the pass forces "Все данные по времени с нуля".
struct TimeFromZeroInputs
{
    bool CheckBox54 = false; ///< "Ручная обработка"
    bool Panel3Visible = false; ///< the special-parameter settings
    bool RadioButton3 = false; ///< "Все данные по времени с нуля" already selected
    bool CheckBox53 = false; ///< "Показать на диаграмме"
};

/// True when the calculated parameters are to be shown over data that do not start at zero.
bool mustForceTimeFromZero(const TimeFromZeroInputs &inputs);

enum class ChartAxis { Horizontal, Vertical };

/// An axis's range controls: "Автоматическая" and the typed "Максимум" and "Минимум".
struct AxisRangeInput
{
    bool Automatic = true; ///< CheckBox17 or CheckBox18
    std::string MaximumText; ///< Edit3 or Edit5
    std::string MinimumText; ///< Edit4 or Edit6
};

/// The edit whose text is no number.
enum class AxisEdit { None, Maximum, Minimum };

/// What the axis is set to. A maximum below the minimum is refused as the chart refuses it: the
/// axis keeps the temporary maximum and the new minimum, and Message says why. A text that is
/// no number leaves the axis automatic, names the edit and gives the conversion message.
struct AxisRangeOutcome
{
    bool Manual = false;
    double Minimum = 0.0;
    double Maximum = 0.0;
    std::string Message;
    AxisEdit BadEdit = AxisEdit::None;
};

AxisRangeOutcome manualAxisRange(
        const AxisRangeInput &input, ChartAxis axis, double currentMinimum, char separator);

/// The text an automatic axis writes back into its "Максимум" or "Минимум" edit.
std::string axisRangeText(double value, char separator);

/// The charge of the active block in coulombs: each cycle's trapezoid charge of its steps plus
/// their settling charges, weighted by the physical cycles since the previous recorded cycle.
double activeBlockCharge(const data::DataBlock &block);

/// The total charge read-out and its unit (Label154, Label155).
struct ChargeReadout
{
    std::string Value;
    std::string Unit;
};

ChargeReadout chargeReadout(double totalCoulombs, const ProcessingUnits &units, char separator);

/// The hint a pass slower than 500 ms leaves in the status bar.
std::optional<std::string> slowPassHint(std::int64_t elapsedMs);

} // namespace ovalis::processing
