/*
 * Runs the analyses of the tab for one step or a whole scope and keeps the computing apart from
 * the storing. ComputeAnalysis fixes the point range against the active step and passes the
 * visited steps to ComputeStepAnalysis, which reads a const store and returns a new spectrum or
 * impedance in an AnalysedStep. ApplyAnalysis later hands these to ApplyStepAnalysis, which moves
 * them into the store, and then replaces the caller's fit results. One FitResults and one log are
 * shared by the steps of a run, so the fit keeps what later steps wrote over earlier ones.
 */
#include "core/processing/tools/AnalysisRun.h"

#include "core/common/NumericHelpers.h"
#include "core/data/StepWalk.h"
#include "core/processing/tools/FiniteResult.h"
#include "core/processing/tools/StatisticalAnalysis.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ovalis::processing::tools {

namespace {

    // With "Все" this is the last point before it is lowered to the step's count: 1000 points give
    // the range 1..1000.
    constexpr int WholeStepLast = 800000;

    int roundClamped(double v, int low, int high)
    {
        // std::clamp would pass a NaN through, and casting it to int is undefined, so it is
        // answered first.
        if (std::isnan(v))
            return low;
        // The clamp comes before the cast, so infinities and huge numbers stay inside int. In the
        // default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
        return static_cast<int>(std::clamp(std::nearbyint(v), double(low), double(high)));
    }

    /// The step at the given numbers, or none when a number is out of range.
    const data::StepRecord *stepAt(const data::OpenDataStore &store, int block, int cycle, int step)
    {
        // The numbers are checked before the store is indexed. The neighbour-block impedance
        // relies on this when it asks for block + 1 from the last block.
        if (block < 1 || block > data::OpenDataStore::MaxBlocks || !data::isCycle(cycle)
                || !data::isStep(step))
            return nullptr;
        return &store.block(block).step(cycle, step);
    }

    bool analysesEOrI(AnalysisMethod method)
    {
        switch (method) {
        case AnalysisMethod::AmplitudeSpectrum:
        case AnalysisMethod::PowerSpectralDensity:
        case AnalysisMethod::WaveletPsd:
        case AnalysisMethod::AutoCorrelation:
        case AnalysisMethod::Distribution:
        case AnalysisMethod::StructureFunction:
        case AnalysisMethod::VariancePerPeriod:
            return true;
        default:
            return false;
        }
    }

    /// The methods whose S is the length of the segments a spectrum is taken over.
    bool analysesSegments(AnalysisMethod method)
    {
        // The methods left to the default also run with an S lowered to the point count, but no
        // note on the cut is logged for them.
        switch (method) {
        case AnalysisMethod::AmplitudeSpectrum:
        case AnalysisMethod::PowerSpectralDensity:
        case AnalysisMethod::HardwareCrossPsd:
        case AnalysisMethod::WaveletPsd:
        case AnalysisMethod::HardwareCrossPsdSliding:
        case AnalysisMethod::ImpedanceOneBlock:
        case AnalysisMethod::ImpedanceNeighbourBlocks:
            return true;
        default:
            return false;
        }
    }

    void append(std::vector<std::string> &memo, const std::vector<std::string> &notes)
    {
        memo.insert(memo.end(), notes.begin(), notes.end());
    }

} // namespace

// ComputeStepAnalysis uses this answer to choose which optional of the AnalysedStep it fills, so a
// method that fills the impedance record has to be listed here.
bool AnalysisWritesImpedance(AnalysisMethod method)
{
    return method == AnalysisMethod::ImpedanceOneBlock
            || method == AnalysisMethod::ImpedanceNeighbourBlocks;
}

// VariancePerPeriod falls to the default and leaves 5, as the spectra and impedances do.
int AnalysisMethodCode(AnalysisMethod method)
{
    switch (method) {
    case AnalysisMethod::AutoCorrelation:
    case AnalysisMethod::CrossCorrelation:
    case AnalysisMethod::Distribution:
    case AnalysisMethod::StructureFunction:
        return 7;
    default:
        return 5;
    }
}

// CrossCorrelation and VariancePerPeriod fill an X(F) entry too, yet they answer DisplayModeOnly
// and not XOfF.
AnalysisDiagram AnalysisDiagramFor(AnalysisMethod method)
{
    if (AnalysisWritesImpedance(method))
        return AnalysisDiagram::ImOfRe;
    if (method == AnalysisMethod::CrossCorrelation || method == AnalysisMethod::VariancePerPeriod)
        return AnalysisDiagram::DisplayModeOnly;
    return AnalysisDiagram::XOfF;
}

// Typed 700 and 20 on a step of 500 points become 500 and 20, and the swap gives {20, 500}.
AnalysisRange AnalysisRangeFor(const AnalysisSettings &settings, int dcCount)
{
    // The limit is at least 800000, so a typed number above the step's count survives the rounding
    // and is lowered to the count below.
    const int high = std::max(dcCount, WholeStepLast);
    int first = settings.AllPoints ? 1 : roundClamped(settings.FirstPoint, 0, high);
    int last = settings.AllPoints ? WholeStepLast : roundClamped(settings.LastPoint, 0, high);
    // Raising to 1 comes before lowering to the count, so a step without points gives {0, 0}; in
    // the other order it would claim point 1.
    first = std::min(std::max(first, 1), dcCount);
    last = std::min(std::max(last, 1), dcCount);
    if (first > last)
        std::swap(first, last);
    return {first, last};
}

int AnalysisSegmentTyped(const AnalysisSettings &settings)
{
    return roundClamped(settings.SegmentLength, AnalysisSegmentMin, AnalysisSegmentMax);
}

// A typed 1000 on a step of 300 points gives 300. A count of 0 keeps the typed value, and a step
// of one point gives 1, which is below AnalysisSegmentMin.
int AnalysisSegmentFor(const AnalysisSettings &settings, int dcCount)
{
    const int S = AnalysisSegmentTyped(settings);
    return dcCount > 0 && dcCount < S ? dcCount : S;
}

// Finds the record, narrows the range and S to its points, lets the method fill either `entry` or
// `impedance`, and moves the filled one into the result. Both optionals stay empty when the method
// wrote nothing.
AnalysedStep ComputeStepAnalysis(const data::OpenDataStore &store, FitResults &fit,
        const AnalysisSettings &settings, int block, int cycle, int step,
        std::vector<std::string> &memo, const ToolControl &control)
{
    AnalysedStep computed;
    computed.Block = block;
    computed.Cycle = cycle;
    computed.Step = step;
    StepAnalysis &result = computed.Analysis;
    const data::StepRecord *record = stepAt(store, block, cycle, step);
    // The count, never more than the arrays carry, bounds every index the methods read.
    const int points = record == nullptr ? 0 : DcPoints(*record);
    // Leaves before the fit and the log are touched, so an empty step in the scope changes
    // neither.
    if (points <= 0)
        return computed;
    const AnalysisRange range = AnalysisRangeFor(settings, points);
    int S = AnalysisSegmentFor(settings, points);
    const int first = range.First;
    const int last = range.Last;
    const AnalysisMethod method = settings.Method;
    const int typed = AnalysisSegmentTyped(settings);
    std::string segmentCut;
    // With 1000 typed and 300 points, the range 1..300 runs with S = 300 and gets the note. The
    // range 1..100 is shorter than 300, so S goes back to 1000 and no note is made.
    if (analysesSegments(method) && S < typed) {
        // A range shorter than the step holds no segment of the step's length either, and the
        // spectrum refuses it whichever of the two it is given: given the length typed, its
        // note names the number the user wrote.
        if (last - first + 1 < S)
            S = typed;
        else
            segmentCut = "Длина отрезка " + std::to_string(typed) + " больше числа точек шага ("
                    + std::to_string(S) + "): взята длина " + std::to_string(S);
    }
    // ComputeAnalysis raises the flag again after its last step; AnalyseStep, called for a single
    // step, does not.
    fit.FitValid = 0;
    fit.Method = AnalysisMethodCode(method);

    const std::vector<double> &t = record->T;
    // For AnalysedSignal::Other this falls to E, but the methods that take x are skipped below in
    // that case.
    const std::vector<double> &x =
            settings.Signal == AnalysedSignal::Current ? record->I : record->E;
    const SpectralSettings &spectral = settings.Spectral;
    data::SpectrumEntry entry;
    data::StepRecord impedance;
    SpectralOutcome outcome;
    bool skipped = false;
    if (analysesEOrI(method) && settings.Signal == AnalysedSignal::Other) {
        skipped = true;
        outcome.Notes.emplace_back(
                "Показана не диаграмма E(t) или I(t): анализировать нечего, шаг пропущен");
    } else {
        switch (method) {
        case AnalysisMethod::AmplitudeSpectrum:
            outcome = AmplitudeSpectrum(x, t, S, first, last, spectral, entry, control);
            break;
        case AnalysisMethod::PowerSpectralDensity:
            outcome = PowerSpectralDensity(x, t, S, first, last, spectral, fit, entry, control);
            break;
        case AnalysisMethod::HardwareCrossPsd:
        case AnalysisMethod::HardwareCrossPsdSliding:
            outcome = CrossCorrelationPsd(record->E, record->I, t, S, first, last,
                    method == AnalysisMethod::HardwareCrossPsdSliding, spectral, fit, entry,
                    control);
            break;
        case AnalysisMethod::WaveletPsd:
            outcome = WaveletSpectrumOverSegments(x, t, S, first, last, spectral, entry, control);
            break;
        case AnalysisMethod::ImpedanceOneBlock:
            outcome = ImpedanceSpectrum(
                    record->E, record->I, t, S, first, last, spectral, impedance, control);
            break;
        case AnalysisMethod::ImpedanceNeighbourBlocks: {
            const data::StepRecord *next = stepAt(store, block + 1, cycle, step);
            // The neighbour's E is passed with this step's T and range, so it must hold at least
            // `last` points. A block number past the last one gives null and is skipped the same
            // way.
            if (next == nullptr || DcPoints(*next) < last) {
                skipped = true;
                outcome.Notes.emplace_back("Нет шага " + std::to_string(step) + " цикла "
                        + std::to_string(cycle) + " в блоке " + std::to_string(block + 1) + " с "
                        + std::to_string(last) + " точками: шаг пропущен");
            } else {
                outcome = ImpedanceSpectrum(
                        record->E, next->E, t, S, first, last, spectral, impedance, control);
            }
            break;
        }
        case AnalysisMethod::VariancePerPeriod:
            outcome = VariancePerPeriod(x, t, S, first, last, spectral, entry, control);
            break;
        case AnalysisMethod::AutoCorrelation: {
            // The statistical methods hand back Written and Notes alone, so outcome.Stopped keeps
            // its initial value. ComputeAnalysis asks the control itself once the step is done.
            const StatisticsOutcome s = tools::AutoCorrelation(x, t, S, first, last, entry);
            outcome.Written = s.Written;
            outcome.Notes = s.Notes;
            break;
        }
        case AnalysisMethod::CrossCorrelation: {
            const StatisticsOutcome s =
                    tools::CrossCorrelation(record->E, record->I, t, S, first, last, entry);
            outcome.Written = s.Written;
            outcome.Notes = s.Notes;
            break;
        }
        case AnalysisMethod::StructureFunction: {
            const StatisticsOutcome s = tools::StructureFunction(
                    x, t, S, first, last, entry, settings.Spectral.Threads);
            outcome.Written = s.Written;
            outcome.Notes = s.Notes;
            break;
        }
        case AnalysisMethod::Distribution: {
            const StatisticsOutcome s = ValueDistribution(x, S, first, last, fit, entry);
            outcome.Written = s.Written;
            outcome.Notes = s.Notes;
            // The distribution's variance travels in fit.RSquared. The log gets it and its root,
            // 0.04 and 0.2 for example, ahead of the method's own notes.
            const double variance = fit.RSquared;
            memo.push_back("Ср.кв. отклонение "
                    + common::FloatToText(
                            common::RoundSignificant5(variance), settings.DecimalSeparator)
                    + " В2");
            memo.push_back("Ср.кв. отклонение "
                    + common::FloatToText(common::RoundSignificant5(std::sqrt(variance)),
                            settings.DecimalSeparator)
                    + " В");
            break;
        }
        }
    }
    // The note on the cut goes before the method's own notes. A skipped step used no segment, so
    // it gets none.
    if (!skipped && !segmentCut.empty())
        outcome.Notes.insert(outcome.Notes.begin(), segmentCut);
    // At most one of the two optionals is filled. Both empty means nothing to store, and
    // ComputeAnalysis then drops the step from its list.
    if (outcome.Written && !AnalysisWritesImpedance(method))
        computed.Spectrum = std::move(entry);
    if (outcome.Written && AnalysisWritesImpedance(method))
        computed.Impedance = ImpedanceArrays{std::move(impedance.F), std::move(impedance.Re),
                std::move(impedance.Im), impedance.AcCount};
    append(memo, outcome.Notes);
    result.Stopped = outcome.Stopped;
    // Follows from the method alone, so it is set for a step that was skipped or wrote nothing as
    // well.
    result.XfTypeEnabled = !AnalysisWritesImpedance(method);
    result.HadPoints = true;
    memo.emplace_back();
    return computed;
}

// Returns true when there is nothing to write, so a false counts as a refused result. The indices
// are used unchecked, which holds because a result exists only for a step that stepAt accepted.
// The arrays are moved out, so a computed step can be applied once.
bool ApplyStepAnalysis(data::OpenDataStore &store, AnalysedStep &computed)
{
    if (!computed.Spectrum && !computed.Impedance)
        return true;
    const data::StepRecord &input =
            std::as_const(store).block(computed.Block).step(computed.Cycle, computed.Step);
    const std::vector<double> none;
    const bool finiteInput = !AddsNonFinite(none, input.T) && !AddsNonFinite(none, input.E)
            && !AddsNonFinite(none, input.I);
    const bool finiteResult = (!computed.Spectrum || !AddsNonFinite(none, computed.Spectrum->X))
            && (!computed.Impedance
                    || (!AddsNonFinite(none, computed.Impedance->Re)
                            && !AddsNonFinite(none, computed.Impedance->Im)));
    if (finiteInput && !finiteResult)
        return false;
    if (computed.Spectrum)
        store.Spectra.entry(computed.Block, computed.Cycle, computed.Step) =
                std::move(*computed.Spectrum);
    // The arrays and their count are replaced together, because AcCount tells how many points of
    // F, Re and Im are in use.
    if (computed.Impedance) {
        data::StepRecord &target = store.block(computed.Block).step(computed.Cycle, computed.Step);
        target.F = std::move(computed.Impedance->F);
        target.Re = std::move(computed.Impedance->Re);
        target.Im = std::move(computed.Impedance->Im);
        target.AcCount = computed.Impedance->Count;
    }
    return true;
}

// The returned StepAnalysis describes the computing alone; it does not show whether
// ApplyStepAnalysis refused the result.
StepAnalysis AnalyseStep(data::OpenDataStore &store, FitResults &fit,
        const AnalysisSettings &settings, int block, int cycle, int step,
        std::vector<std::string> &memo, const ToolControl &control)
{
    AnalysedStep computed =
            ComputeStepAnalysis(store, fit, settings, block, cycle, step, memo, control);
    ApplyStepAnalysis(store, computed);
    return computed.Analysis;
}

AnalysisComputation ComputeAnalysis(const data::OpenDataStore &store, const FitResults &fit,
        AnalysisSettings settings, const ScopeWalk &forEachStep, const ToolControl &control)
{
    AnalysisComputation computation;
    // The steps work on this copy; the caller's fit results change in ApplyAnalysis.
    computation.Fit = fit;
    AnalysisRunResult &run = computation.Run;
    const data::DataSelection &active = store.Selection;
    const data::StepRecord *activeStep =
            stepAt(store, active.ActiveBlock, active.ActiveCycle, active.ActiveStep);
    // A missing or empty active step gives {0, 0}, which a step with points then reads as {1, 1}
    // unless "Все" is set.
    const AnalysisRange range =
            AnalysisRangeFor(settings, activeStep == nullptr ? 0 : DcPoints(*activeStep));
    run.FirstPointText = range.First;
    run.LastPointText = range.Last;
    // Each step reads the edits back, so it starts from the range as written there.
    settings.FirstPoint = range.First;
    // With 1..900 typed and 500 points in the active step, a step of 800 points is analysed over
    // 1..500. With "Все" these fields are ignored and the step's own count decides.
    settings.LastPoint = range.Last;

    forEachStep([&](int block, int cycle, int step) {
        // The callback has no return value to end the walk with, so after a stop the remaining
        // visits return at once.
        if (run.Stopped)
            return;
        const data::StepRecord *record = stepAt(store, block, cycle, step);
        if (record != nullptr && DcPoints(*record) > 0)
            run.Memo2.push_back("Идет Анализ Bl:" + std::to_string(block)
                    + ", Cy:" + std::to_string(cycle) + ", St: " + std::to_string(step));
        AnalysedStep one = ComputeStepAnalysis(
                store, computation.Fit, settings, block, cycle, step, run.Memo2, control);
        run.DiagramEnabled = run.DiagramEnabled || one.Analysis.HadPoints;
        run.XfTypeEnabled = run.XfTypeEnabled || one.Analysis.XfTypeEnabled;
        // The stop may come from the method or from the control. The step it came in still keeps a
        // result it has written, since the test below does not look at the flag.
        run.Stopped = one.Analysis.Stopped || control.stopped();
        if (one.Spectrum || one.Impedance)
            computation.Steps.push_back(std::move(one));
    });
    // Replaces the 0 left by the analysed steps; it is set after a stop and for an empty scope
    // too.
    computation.Fit.FitValid = 1;
    run.Memo2.emplace_back("Расчет закончен");
    return computation;
}

// Steps are stored one by one, so a refused one does not undo the others. A refused step counts in
// `left` and not in `hidden`. The results of a stopped run are stored as well.
AnalysisRunResult ApplyAnalysis(
        data::OpenDataStore &store, FitResults &fit, AnalysisComputation &&computation)
{
    int left = 0;
    int hidden = 0;
    for (AnalysedStep &one : computation.Steps) {
        if (!ApplyStepAnalysis(store, one))
            ++left;
        else if (store.block(one.Block).step(one.Cycle, one.Step).Shown != 1)
            ++hidden;
    }
    fit = std::move(computation.Fit);
    if (left > 0)
        computation.Run.Memo2.push_back(NonFiniteStepsNote(left));
    if (hidden > 0)
        computation.Run.Note = "Результат записан в скрытые шаги (" + std::to_string(hidden)
                + "): он будет нарисован, когда шаг будет показан";
    // A member of a parameter is not moved implicitly on return, so the move is spelled out.
    return std::move(computation.Run);
}

// The computation is an argument of ApplyAnalysis, so the whole run is computed before the first
// result is written.
AnalysisRunResult RunAnalysis(data::OpenDataStore &store, FitResults &fit,
        AnalysisSettings settings, const ScopeWalk &forEachStep, const ToolControl &control)
{
    return ApplyAnalysis(
            store, fit, ComputeAnalysis(store, fit, std::move(settings), forEachStep, control));
}

} // namespace ovalis::processing::tools
