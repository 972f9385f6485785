#pragma once

#include "core/data/OpenDataStore.h"
#include "core/processing/numerics/FitResults.h"
#include "core/processing/tools/FrequencyAnalysis.h"
#include "core/processing/tools/ProcessingScope.h"
#include "core/processing/tools/ToolControl.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovalis::processing::tools {

/// The methods of the analysis tab, in the order of its list.
enum class AnalysisMethod {
    AmplitudeSpectrum, ///< RadioButton84
    PowerSpectralDensity, ///< RadioButton124
    HardwareCrossPsd, ///< RadioButton145
    WaveletPsd, ///< RadioButton146
    HardwareCrossPsdSliding, ///< RadioButton147
    ImpedanceOneBlock, ///< RadioButton110
    ImpedanceNeighbourBlocks, ///< RadioButton103
    AutoCorrelation, ///< RadioButton91
    CrossCorrelation, ///< RadioButton131
    Distribution, ///< RadioButton89
    StructureFunction, ///< RadioButton102
    VariancePerPeriod, ///< RadioButton148
};

/// True for the impedance methods, which write each step's AC arrays over the impedance it
/// held; the others write only their result into its X(F) data.
bool AnalysisWritesImpedance(AnalysisMethod method);

/// The method code the analysis leaves in FitResults::Method: 5 spectral, 7 statistical.
int AnalysisMethodCode(AnalysisMethod method);

/// The shown DC diagram type as far as the analysis cares: the methods of E or I analyse E when
/// "E(t)" is shown, I when "I(t)" is shown, and nothing otherwise.
enum class AnalysedSignal { Potential, Current, Other };

/// The analysis tab's controls, typed numbers already converted.
struct AnalysisSettings
{
    AnalysisMethod Method = AnalysisMethod::AmplitudeSpectrum;
    double FirstPoint = 1.0; ///< Edit22
    double LastPoint = 800000.0; ///< Edit23
    bool AllPoints = false; ///< CheckBox59 "Все"
    double SegmentLength = 2.0; ///< Edit27 "Период, точек"
    AnalysedSignal Signal = AnalysedSignal::Potential;
    SpectralSettings Spectral; ///< CheckBox79, CheckBox80, threads
    char DecimalSeparator = ','; ///< the regional mark numbers are written with
};

/// A point range 1-based, first <= last.
struct AnalysisRange
{
    int First = 1;
    int Last = 1;
};

/// The range of a step of `dcCount` points: the typed first and last rounded (1 and 800000 with
/// "Все"), each raised to 1 and then lowered to the count, swapped when reversed.
AnalysisRange AnalysisRangeFor(const AnalysisSettings &settings, int dcCount);

/// The periods S a run takes ("Период, точек"); its arrows stay within them.
constexpr int AnalysisSegmentMin = 2;
constexpr int AnalysisSegmentMax = 20000;

/// S as typed: rounded, 2..20000.
int AnalysisSegmentTyped(const AnalysisSettings &settings);

/// S of a step: as typed, lowered to the step's point count when that is smaller. A spectrum
/// written with S so lowered says so in the log with both numbers.
int AnalysisSegmentFor(const AnalysisSettings &settings, int dcCount);

/// What AnalyseStep did to the tab.
struct StepAnalysis
{
    bool HadPoints = false; ///< the step was analysed (enables "Диаграмма")
    bool XfTypeEnabled = false; ///< the method writes X(F) data
    bool Stopped = false;
};

/// The impedance the analysis computed for a step's AC arrays, used from index 1.
struct ImpedanceArrays
{
    std::vector<double> F, Re, Im;
    std::int32_t Count = 0;
};

/// One step's analysis computed without touching the open data.
struct AnalysedStep
{
    int Block = 0, Cycle = 0, Step = 0;
    StepAnalysis Analysis;
    std::optional<data::SpectrumEntry> Spectrum; ///< the new X(F) entry
    std::optional<ImpedanceArrays> Impedance; ///< the new AC arrays
};

/// AnalyseStep reading the open data only; `fit` takes the method code, the fit-valid flag,
/// the distribution's variance and the last detrending line as AnalyseStep leaves them.
AnalysedStep ComputeStepAnalysis(const data::OpenDataStore &store, FitResults &fit,
        const AnalysisSettings &settings, int block, int cycle, int step,
        std::vector<std::string> &memo, const ToolControl &control = {});

/// Writes a computed step's result into the open data; a result holding a value that is no
/// finite number, of a step whose data are all finite (an overflow), is not written: false.
bool ApplyStepAnalysis(data::OpenDataStore &store, AnalysedStep &computed);

/// Analyses one step with its own range and S and writes its result (X(F) data, or AC data for
/// the impedance methods); appends its log lines to `memo`. Returns at once for indices out of
/// range or a step without DC points.
StepAnalysis AnalyseStep(data::OpenDataStore &store, FitResults &fit,
        const AnalysisSettings &settings, int block, int cycle, int step,
        std::vector<std::string> &memo, const ToolControl &control = {});

/// What the run leaves in the tab.
struct AnalysisRunResult
{
    std::vector<std::string> Memo2; ///< the log; the run starts it empty
    int FirstPointText = 0; ///< Edit22 after the run
    int LastPointText = 0; ///< Edit23 after the run
    bool DiagramEnabled = false; ///< BitBtn69 "Диаграмма" enabled by a step with points
    bool XfTypeEnabled = false; ///< RadioButton21 "X (F)" enabled by a result in X(F)
    bool Stopped = false;
    /// Why the diagram may not show the result: it went into steps that are hidden (empty when
    /// every step with a result is shown); for the message window.
    std::string Note;
};

/// A whole run computed without touching the open data, to be applied in one step.
struct AnalysisComputation
{
    AnalysisRunResult Run;
    std::vector<AnalysedStep> Steps; ///< the steps that received a result
    FitResults Fit; ///< the fit results after the run
};

/// The run of "Выполнить": the range check against the active step, then the analysis of every
/// step `forEachStep` visits (the tab's scope, block outermost), then the fit-valid flag set
/// so the overlay drops any drawn fit. Stops between steps when the user stops it. Reads the
/// open data only, so it may run on a worker thread while nothing changes them.
AnalysisComputation ComputeAnalysis(const data::OpenDataStore &store, const FitResults &fit,
        AnalysisSettings settings, const ScopeWalk &forEachStep, const ToolControl &control = {});

/// Writes a computed run into the open data and the fit results.
AnalysisRunResult ApplyAnalysis(
        data::OpenDataStore &store, FitResults &fit, AnalysisComputation &&computation);

/// ComputeAnalysis and ApplyAnalysis in one call.
AnalysisRunResult RunAnalysis(data::OpenDataStore &store, FitResults &fit,
        AnalysisSettings settings, const ScopeWalk &forEachStep, const ToolControl &control = {});

/// What "Диаграмма" selects for a method.
enum class AnalysisDiagram { XOfF, ImOfRe, DisplayModeOnly };

AnalysisDiagram AnalysisDiagramFor(AnalysisMethod method);

} // namespace ovalis::processing::tools
