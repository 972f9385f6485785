#pragma once

#include "core/instrument/PerChannel.h"
#include "core/live/LiveUnits.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovalis::device {
class ChannelData;
class LiveDataStore;
} // namespace ovalis::device

namespace ovalis::live {

/// What a live diagram plots, in the order of its type buttons.
enum class DiagramType {
    PotentialTime, ///< "U (t)"
    CurrentTime, ///< "I (t)"
    ChargeTime, ///< "Q (t)"
    PowerTime, ///< "P (t)"
    CurrentPotential, ///< "I (U)"
    PotentialCurrent, ///< "U (I)"
    ChargePotential, ///< "Q(E)"
};

/// One diagram's choice of what to show, as its controls hold it.
struct DiagramView
{
    std::string CycleText; ///< the cycle field, as typed
    std::string StepText; ///< the step field, as typed
    bool AllSteps = false; ///< "Все шаги"
    bool AllCycles = false; ///< "Все циклы"
    DiagramType Type = DiagramType::PotentialTime;

    friend bool operator==(const DiagramView &, const DiagramView &) = default;
};

/// A recorded cycle 1..100 and step 1..10 of a channel.
struct StepPlace
{
    int Cycle = 0;
    int Step = 0;

    friend bool operator==(const StepPlace &, const StepPlace &) = default;
};

/// The numbers typed into a diagram's fields: raw (as typed) and the place drawn (cycle raised
/// to 1, step clamped to 1..10). Empty when a field holds no number, so nothing is drawn.
struct SelectedPlace
{
    int RawCycle = 0;
    int RawStep = 0;
    StepPlace Place;
};

std::optional<SelectedPlace> selectedPlace(const DiagramView &view);

/// The steps of a view in drawing order: the selected step alone, steps 1..10 of the selected
/// cycle ("Все шаги"), the selected step of cycles 1..currentCycle ("Все циклы"), or every step
/// of those cycles (both).
std::vector<StepPlace> viewSteps(
        StepPlace selected, bool allSteps, bool allCycles, std::int32_t currentCycle);

/// Points preceding the selected step that a view draws: 800000 while nothing is running or
/// pending on the channel, else by the depth list's item ("5х".."1х") and the channel count.
std::int32_t drawingDepth(std::int32_t requestAction, int depthItem, std::int32_t channelCount);

/// Leading points of a view that the curves skip; the selected step is never skipped.
std::int32_t skipCount(std::int32_t viewTotal, std::int32_t selectedCount, std::int32_t depth);

/// Only every (d + 1)-th point of a step is plotted: d = total div 20000 on a single-channel
/// instrument, div 5000 on a multichannel one, at most 20.
std::int32_t decimationFor(std::int32_t viewTotal, std::int32_t channelCount);

/// "Диаграмма измерения", with the thinning when there is any.
std::string diagramCaption(std::int32_t decimation);

/// The counters a live redraw keeps between calls.
struct DiagramCounters
{
    std::int32_t DiagramDepth = 100;
    instrument::PerChannel<std::int32_t> DiagramSkipCount{};
    instrument::PerChannel<std::int32_t> DiagramPointCounter{};
    instrument::PerChannel<std::int32_t> ViewPointTotal{};
    std::int32_t DiagramDecimation = 0;
};

/// The points of one series in display units, in the order they are drawn.
struct SeriesPoints
{
    std::vector<double> X;
    std::vector<double> Y;

    void add(double x, double y)
    {
        X.push_back(x);
        Y.push_back(y);
    }

    std::size_t size() const { return X.size(); }
};

/// Everything one diagram pass draws: the curve and the markers of each channel, the latest
/// point of the working active channel, the axis titles (kept as they were when nothing was
/// plotted), and for diagram 1 the end-information lines and the window caption.
struct DiagramPlan
{
    instrument::PerChannel<SeriesPoints> Curves;
    instrument::PerChannel<SeriesPoints> Markers;
    std::optional<std::pair<double, double>> Latest;
    std::optional<std::string> LeftTitle;
    std::optional<std::string> BottomTitle;
    std::vector<std::string> MemoLines;
    std::optional<std::string> Caption;
    /// The thinning each drawn channel was plotted with; empty for a channel not drawn.
    instrument::PerChannel<std::optional<std::int32_t>> Thinning;
    /// Channels whose curve and markers are those of diagram 1's plan of the same redraw (left
    /// empty here), as both diagrams show them alike.
    instrument::PerChannel<bool> SameAsFirst{};
};

/// What a diagram pass reads besides the live store.
struct PassInputs
{
    DiagramView View;
    instrument::PerChannel<bool> ChannelTicked{}; ///< "Канал 1".."Канал 8"
    instrument::PerChannel<std::int32_t> RequestAction{}; ///< the action of each request slot
    int DepthItem = 0; ///< item of "Глубина прорисовки"
    std::int32_t ChannelCount = 1; ///< of the instrument
    int ActiveChannel = 1;
    LiveUnits Units;
};

/// Diagram 1: per drawn channel sets the depth, the view's total, the skip count, the point
/// counter and the decimation, then plots the view on one running time axis. Each channel is
/// read under its lock and only the points drawn are taken.
/// `spent` is a plan no longer drawn: the new plan fills its point storage, so that a redraw
/// writes into memory it holds already instead of memory the system maps anew page by page.
DiagramPlan planFirstDiagram(device::LiveDataStore &store, const PassInputs &inputs,
        DiagramCounters &counters, DiagramPlan spent = {});

/// Diagram 1's pass of the same redraw, which diagram 2 can take its channels from.
struct FirstPass
{
    const PassInputs &Inputs;
    const DiagramPlan &Plan;
};

/// Diagram 2: its own view, with the skip counts and the decimation the last diagram 1 pass
/// left; neither memo lines nor caption. A channel that `first` plotted from the same view in
/// the same units and with the same thinning is not plotted again: it is marked SameAsFirst,
/// and only what the pass leaves besides the points (counters, latest point, titles) is
/// taken. `spent` as for diagram 1.
DiagramPlan planSecondDiagram(device::LiveDataStore &store, const PassInputs &inputs,
        DiagramCounters &counters, const FirstPass *first = nullptr, DiagramPlan spent = {});

/// The axis titles of a diagram type: left (Y) and bottom (X).
std::pair<std::string, std::string> diagramTitles(DiagramType type, const LiveUnits &units);

} // namespace ovalis::live
