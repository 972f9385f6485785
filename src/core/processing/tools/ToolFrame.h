#pragma once

#include "core/common/Result.h"
#include "core/processing/numerics/FitResults.h"
#include "core/processing/views/DiagramTypes.h"

#include <array>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace ovalis::processing::tools {

/// The diagram types a tool runs under are the window's own.
using processing::DcDiagramType;
using processing::DisplayMode;

/// Status-bar panel 2 while a tool runs and once it has ended.
constexpr std::string_view RunningStatus = "Идет расчет";
constexpr std::string_view FinishedStatus = "Расчет закончен";

/// The last point of a range whose "Все данные" box is ticked; every user clamps it.
constexpr int AllDataLast = 800000;
/// The largest point number the range steppers reach (`StepTypedCount` from 1 to it).
constexpr int RangeStepperMax = 820000;

/// A point-range group of a tab: its "Все данные" box, its two edits, and whether its labels,
/// edits and steppers are enabled.
struct PointRangeGroup
{
    bool AllData = false;
    std::string FirstText;
    std::string LastText;
    bool ControlsEnabled = true;
};

/// The four range groups in their order: deletion (`CheckBox58`), approximation (`CheckBox57`),
/// analysis (`CheckBox59`), integration (`CheckBox64`).
enum class RangeGroup : std::uint8_t { PointDeletion, Approximation, Analysis, Integration };

using PointRangeGroups = std::array<PointRangeGroup, 4>;

/// A ticked box disables its group and sets the edits to "1" and "800000"; an unticked one
/// enables the group and keeps the texts.
void ApplyAllDataRanges(PointRangeGroups &groups);

/// The highest degree of the polynomial and Chebyshev fits.
constexpr int MaxFitDegree = 50;

/// What makes a drawn fit stale. Each event clears the fit-valid flag; the diagram-type and
/// display-mode clicks (but the hidden "C|| (F)" and "R|| (F)") also disable and untick the
/// shift and smoothing tabs' choices of the fitted polynomial.
enum class FitEvent : std::uint8_t {
    RangeEdited, ///< a range stepper or range edit of the approximation or deletion tab
    AllDataToggled, ///< `CheckBox57Click`, `CheckBox58Click`
    PointsDeleted,
    DiagramTypeClicked, ///< a DC or AC type but the hidden ones
    HiddenTypeClicked, ///< "C|| (F)", "R|| (F)"
    DisplayModeClicked,
    WindowShown, ///< `FormShow`
    AnalysisRun,
};

/// The shift tab's `RadioButton81` ("subtract the fitted polynomial") and the smoothing tab's
/// `RadioButton83` ("smooth by the fitted polynomial"): what a fit enables and staleness takes
/// away.
struct FittedPolynomialChoices
{
    bool SubtractEnabled = false; ///< `RadioButton81`
    bool SubtractSelected = false;
    std::string SubtractCaption;
    bool SmoothEnabled = false; ///< `RadioButton83`
    bool SmoothSelected = false;
    std::string SmoothCaption;

    void disable() { SubtractEnabled = SubtractSelected = SmoothEnabled = SmoothSelected = false; }
};

/// The state the processing window keeps of the last fit, beside the open data.
struct FitState
{
    FitResults Results;
    FitRanges Ranges;
    FittedPolynomialChoices Choices;

    /// Applies what the event does to the flag and the two choices.
    void apply(FitEvent event);
};

/// Status-bar panel 2 and the busy state of the processing window during a tool run: while busy
/// nothing may change the open data or start another tool.
struct ToolRunState
{
    bool Busy = false;
    std::string StatusText;
};

/// Runs a tool in the execute pattern: the tool's typed numbers have been converted by the
/// caller (a conversion error is reported before this), then busy with "Идет расчет", the run,
/// and "Расчет закончен". When the run throws, the guard ends the busy state, puts the status
/// back as it was and returns the failure's text for the message window; nothing is left half
/// disabled.
template <typename Run> Status executeTool(ToolRunState &state, Run &&run)
{
    const std::string before = state.StatusText;
    state.Busy = true;
    state.StatusText = std::string(RunningStatus);
    try {
        run();
    } catch (const std::exception &e) {
        state.Busy = false;
        state.StatusText = before;
        return Error{std::string("Ошибка расчета: ") + e.what()};
    } catch (...) {
        state.Busy = false;
        state.StatusText = before;
        return Error{"Ошибка расчета"};
    }
    state.Busy = false;
    state.StatusText = std::string(FinishedStatus);
    return {};
}

} // namespace ovalis::processing::tools
