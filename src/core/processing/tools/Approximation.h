#pragma once

#include "core/data/OpenDataStore.h"
#include "core/processing/numerics/CurveFitting.h"
#include "core/processing/tools/ProcessingScope.h"
#include "core/processing/tools/ToolControl.h"
#include "core/processing/tools/ToolFrame.h"
#include "core/processing/views/AcDiagram.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ovalis::processing::tools {

/// The approximation tab's method buttons.
enum class ApproximationMethod : std::uint8_t {
    Line, ///< `RadioButton87` "Прямая y=ax+b в любых выбранных координатах диаграммы"
    Polynomial, ///< `RadioButton63` "Полином МНК"
    Chebyshev, ///< `RadioButton82` "Полином Чебышева"
    Circle, ///< `RadioButton88` "Окружность (только в координатах Im(Re))"
};

/// The message of a degree not below the number of points (message window and status bar).
constexpr std::string_view DegreeTooHighMessage =
        "Степень полинома должна быть меньше количества обрабатываемых точек данных";
/// The message of a fit whose equations have no single solution; nothing of it is written.
constexpr std::string_view SingularFitMessage =
        "Аппроксимация невозможна: точки не определяют кривую выбранного вида";

/// What the run reads of the window: the tab's controls with their typed numbers already
/// converted (`TypedStrToFloat`), the diagram and the selection.
struct ApproximationSettings
{
    ApproximationMethod Method = ApproximationMethod::Line;
    double FirstPoint = 1.0; ///< `Edit12`
    double LastPoint = AllDataLast; ///< `Edit13`
    bool AllData = false; ///< `CheckBox57`
    double Degree = 0.0; ///< `Edit19`
    bool Normalise = false; ///< `CheckBox60`
    DcDiagramType DcType = DcDiagramType::Et;
    AcDiagramType AcType = AcDiagramType::ReF;
    DisplayMode Mode = DisplayMode::Dc;
    bool Verbose = false; ///< `VerboseLog` = 1
    ProcessingScope Scope = ProcessingScope::AllBlocks; ///< `GroupBox3`
    StepAddress Active; ///< read once when the run starts
    char Separator = ','; ///< the regional decimal separator of the numbers written
};

/// What a run produces, computed without touching the open data and applied in one step.
struct ApproximationResult
{
    std::vector<std::string> Memo; ///< `Memo1`, whole
    int First = 0; ///< written back into `Edit12`
    int Last = 0; ///< written back into `Edit13`
    int Degree = 0; ///< written back into `Edit19`
    std::optional<std::string> Message; ///< for the message window (and status-bar panel 2)
    bool SelectPlainShift = false; ///< `RadioButton61` takes the selection from `RadioButton81`
    bool SelectPlainSmoothing = false; ///< `RadioButton53` takes it from `RadioButton83`
    bool EnableXf = false; ///< enable `RadioButton21` "X (F)"
    bool Stopped = false; ///< the run was stopped; nothing is applied

    FitState Fit; ///< the fit state after the run, fitted ranges included
    std::vector<std::pair<StepAddress, data::SpectrumEntry>> Coefficients;
    std::vector<std::pair<StepAddress, std::vector<double>>> ChebyshevCurves;
};

/// The approximation run ("Выполнить", `BitBtn46Click`) over the open data, which it only
/// reads: the straight line or the circle of the active step, then the scope loop that fits
/// polynomials. `fit` is the window's fit state before the run. May run on a worker thread
/// while nothing changes the store; a stop ends it between steps.
/// The orthogonal-polynomial fits work in `workspace` when given, which the caller keeps from run
/// to run.
ApproximationResult ComputeApproximation(const data::OpenDataStore &store, const FitState &fit,
        const ApproximationSettings &settings, const ToolControl &control = {},
        ChebyshevWorkspace *workspace = nullptr);

/// Applies a finished run that was not stopped: the fit state with each step's fitted range,
/// the coefficients in X(F), the Chebyshev curves, and the redraw request.
void ApplyApproximation(data::OpenDataStore &store, FitState &fit, ApproximationResult &&result);

/// The per-step routine of the scope loop (`FitPolynomialOverScope`), for a caller that runs it
/// itself: fits the step by the settings' polynomial method and writes into `result`.
void FitPolynomialOverScope(const data::OpenDataStore &store, StepAddress step, int degree,
        const ApproximationSettings &settings, ApproximationResult &result,
        ChebyshevWorkspace *workspace = nullptr);

/// What `UpdateApproximationControls` reads besides the method and the display mode.
struct ApproximationControlsInput
{
    ApproximationMethod Method = ApproximationMethod::Line;
    DisplayMode Mode = DisplayMode::Dc;
    bool ShowOnDiagram = false; ///< `CheckBox53`
    bool ToolsVisible = false; ///< `PageControl2` visible
    bool ManualProcessing = false; ///< `CheckBox54`
    bool ApproximationTabActive = false;
};

/// The diagram-type buttons drawn in red (by component name) and the deletion tab's DC/AC
/// choice: `RadioButton64` enabled and selected outside mode "AC", `RadioButton65` in it.
struct ApproximationControlsView
{
    std::vector<std::string_view> RedTypes;
    bool DcDeletionEnabled = true;
    bool AcDeletionEnabled = false;
};

ApproximationControlsView UpdateApproximationControls(const ApproximationControlsInput &input);

/// `Edit12KeyUp`, `Edit13KeyUp`: true when the typed text asks for a redraw (a number, and none
/// of "0", "", "  ", ".", "," and "-"). The caller clears the fit-valid flag in any case.
bool rangeKeyUpRedraws(std::string_view text);

} // namespace ovalis::processing::tools
