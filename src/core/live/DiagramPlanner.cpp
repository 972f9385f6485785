/*
 * Turns the recorded steps of the ticked channels into curves, markers, titles and captions in
 * display units for two live diagrams. Both planners go through passOverChannels, which parses the
 * chosen place, gives each ticked channel a private plan and its own copy of the counters, plots
 * the channels side by side and joins the results in channel order. planFirstDiagram derives
 * depth, skip count and thinning from the size of the view. planSecondDiagram computes none of
 * these and uses what the counters hold, so it belongs after diagram 1 with the same counters
 * object.
 */
#include "core/live/DiagramPlanner.h"

#include "core/common/NumericHelpers.h"
#include "core/common/Parallel.h"
#include "core/device/LiveDataStore.h"
#include "core/device/SharedState.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>
#include <vector>

namespace ovalis::live {

namespace {

    // The recorded count as it stands, 0 for a step that is not there. It feeds the totals and
    // skip counts, while plotting goes by filledPoints.
    std::int32_t pointCount(const device::ChannelData &data, StepPlace place)
    {
        const device::StepData *step = data.findStep(place.Cycle, place.Step);
        return step ? step->DcPointCount : 0;
    }

    /// Points that really exist: the count never reaches past the series.
    std::int32_t filledPoints(const device::StepData &step)
    {
        const auto stored = static_cast<std::int32_t>(
                std::min({step.Series.E.size(), step.Series.I.size(), step.Series.t.size()}));
        return std::clamp(step.DcPointCount, 0, stored);
    }

    bool isCharge(DiagramType type)
    {
        return type == DiagramType::ChargeTime || type == DiagramType::ChargePotential;
    }

    /// Plots the steps of one channel's view into a plan, as one diagram's curve plotter does.
    class StepPlotter
    {
    public:
        /// Without `collect` the points are left out (another plan holds them) and only what
        /// the pass leaves besides them is made.
        StepPlotter(const device::ChannelData &data, int ch, const PassInputs &inputs,
                const SelectedPlace &selected, DiagramCounters &counters, DiagramPlan &plan,
                bool collect)
            : m_data(data),
              m_ch(ch),
              m_inputs(inputs),
              m_selected(selected),
              m_counters(counters),
              m_plan(plan),
              m_collect(collect)
        { }

        /// The whole view on one running time axis: a step of more than 2 points is plotted,
        /// and every step's last time moves the following ones.
        void plotView(const std::vector<StepPlace> &steps)
        {
            // Kept in the unit of the recorded times; the display factor is applied after it is
            // added to a point's time.
            double offset = 0.0;
            for (const StepPlace place : steps) {
                const device::StepData *step = m_data.findStep(place.Cycle, place.Step);
                const std::int32_t n = step ? filledPoints(*step) : 0;
                // The two thresholds differ on purpose of the axis: with steps ending at 10, 5 and
                // 20 where the second has just 2 points, the second is not drawn, yet the third
                // still starts at 15.
                if (n > 2)
                    plot(place.Cycle, offset, place.Step);
                if (n >= 2)
                    offset += static_cast<double>(step->Series.t[static_cast<std::size_t>(n - 1)]);
            }
        }

        /// Whether a step was plotted, which sets the latest point anew.
        bool plotted() const { return m_plotted; }

    private:
        void plot(int cycle, double offset, int stepNumber)
        {
            // Set before the early returns below, so a step that yields no points still counts as
            // plotted and clears the latest point of the step before it.
            m_plotted = true;
            m_plan.Latest.reset();
            cycle = std::min(cycle, m_data.CurrentCycle);
            if (!m_data.CycleUsed(cycle))
                return;
            const DiagramType type = m_inputs.View.Type;
            auto [left, bottom] = diagramTitles(type, m_inputs.Units);
            m_plan.LeftTitle = std::move(left);
            m_plan.BottomTitle = std::move(bottom);

            const device::StepData *step = m_data.findStep(cycle, stepNumber);
            if (!step)
                return;
            const std::int32_t n = filledPoints(*step);
            const bool charge = isCharge(type);
            // A charge term needs the time of the following point, so a step of n points gives n -
            // 1 charge values.
            const std::int32_t last = charge ? n - 1 : n;
            if (last < 1)
                return;
            // A thinning of 0 gives stride 1, which keeps all points; a thinning of 4 keeps
            // indices 5, 10, 15 and so on within the step.
            const std::int64_t stride = m_counters.DiagramDecimation + 1;
            const std::int64_t skip = m_counters.DiagramSkipCount[m_ch];
            std::int32_t &counter = m_counters.DiagramPointCounter[m_ch];
            // Points of the view's earlier steps on this channel. The counter runs on from step to
            // step, which lets one skip count span the whole view; thinned-out points are counted
            // too.
            const std::int64_t before = counter;
            counter = static_cast<std::int32_t>(before + last);
            // Compares with the numbers as typed, not with the clamped place: a typed step 0 draws
            // step 1, but without markers.
            const bool selected = cycle == m_selected.RawCycle && stepNumber == m_selected.RawStep;
            const int active = m_inputs.ActiveChannel;
            const bool working =
                    m_ch == active && m_inputs.RequestAction[active] == device::Action::StartWork;

            const LiveUnits &u = m_inputs.Units;
            const auto &E = step->Series.E;
            const auto &I = step->Series.I;
            const auto &t = step->Series.t;
            // Indices here run from 1 to last, so that "i % stride" and "before + i" count points;
            // the shift to the vector's base happens in this one place.
            auto at = [](const std::vector<float> &v, std::int64_t i) {
                return static_cast<double>(v[static_cast<std::size_t>(i - 1)]);
            };
            SeriesPoints &curve = m_plan.Curves[m_ch];
            SeriesPoints &markers = m_plan.Markers[m_ch];

            if (charge) {
                // Without collecting, the sum is needed just for the latest point, which the
                // charge types set for the selected step alone.
                if (!m_collect && !(working && selected))
                    return;
                // The charge restarts in every step and has no value at the last point.
                double q = 0.0;
                // Sums all points even when few are drawn, because each value builds on the
                // previous ones. The current at the start of an interval holds for its whole
                // length: times 0, 1, 3 with currents 2, 4 at the first two points give charges 2
                // and then 2 + 2 * 4 = 10.
                for (std::int64_t i = 1; i <= last; ++i) {
                    q += (at(t, i + 1) - at(t, i)) * at(I, i);
                    if (!m_collect && i < last)
                        continue;
                    const double x = type == DiagramType::ChargeTime ? (at(t, i) + offset) * u.Time
                                                                     : at(E, i) * u.Potential;
                    const double y = q * u.Charge;
                    // Thinning goes by the index within the step, while the skip count below goes
                    // by the index within the view.
                    const bool taken = i % stride == 0;
                    if (taken && before + i > skip && m_collect)
                        curve.add(x, y);
                    // Markers ignore the skip count, so the selected step is marked from its
                    // beginning even where the curve leaves points out.
                    if (taken && selected && m_collect)
                        markers.add(x, y);
                    // Independent of the thinning: the latest point is the last charge value even
                    // when its index is no multiple of the stride.
                    if (working && selected && i == last)
                        m_plan.Latest = {x, y};
                }
                return;
            }

            auto point = [&](std::int64_t i) -> std::pair<double, double> {
                switch (type) {
                case DiagramType::PotentialTime:
                    return {(at(t, i) + offset) * u.Time, at(E, i) * u.Potential};
                case DiagramType::CurrentTime:
                    return {(at(t, i) + offset) * u.Time, at(I, i) * u.Current};
                case DiagramType::PowerTime:
                    return {(at(t, i) + offset) * u.Time, at(E, i) * at(I, i) * u.Current};
                case DiagramType::CurrentPotential:
                    return {at(E, i) * u.Potential, at(I, i) * u.Current};
                case DiagramType::PotentialCurrent:
                    return {at(I, i) * u.Current, at(E, i) * u.Potential};
                // The charge types have returned above; they are listed to keep the switch
                // complete.
                case DiagramType::ChargeTime:
                case DiagramType::ChargePotential:
                    break;
                }
                return {0.0, 0.0};
            };
            // Here the last point alone is enough, since these types compute a point without the
            // ones before it. The counter has already been advanced, so it ends as it would after
            // a full plot.
            if (!m_collect) {
                if (working)
                    m_plan.Latest = point(last);
                return;
            }
            // Only the points drawn are visited: every stride-th index past the skipped ones,
            // and for the selected step every stride-th index for its markers too.
            std::int64_t first = std::max<std::int64_t>(1, skip - before + 1);
            // Rounds up to a multiple of the stride, giving the same points as the tests in the
            // charge loop. With skip 27, 10 points before and stride 4, the first index past the
            // skip is 18 and the first one drawn is 20.
            first = (first + stride - 1) / stride * stride;
            // The selected step starts at its first stride multiple for the sake of the markers;
            // the curve still waits for "first" inside the loop.
            const std::int64_t start = selected ? stride : first;
            if (start <= last) {
                // Counts the indices visited: start 4, stride 4 and last 10 give 6 / 4 + 1 = 2,
                // namely 4 and 8. For a selected step this is an upper bound for the curve.
                const auto more = static_cast<std::size_t>((last - start) / stride + 1);
                curve.X.reserve(curve.X.size() + more);
                curve.Y.reserve(curve.Y.size() + more);
                if (selected) {
                    markers.X.reserve(markers.X.size() + more);
                    markers.Y.reserve(markers.Y.size() + more);
                }
            }
            for (std::int64_t i = start; i <= last; i += stride) {
                const auto [x, y] = point(i);
                if (i >= first)
                    curve.add(x, y);
                if (selected)
                    markers.add(x, y);
            }
            // Any step of the working channel sets this, so the last one plotted decides, unlike
            // the charge types, which want the selected step.
            if (working)
                m_plan.Latest = point(last);
        }

        // The plotter borrows its references and lives within one channel's pass, while the handle
        // that locks this data is held.
        const device::ChannelData &m_data;
        int m_ch;
        const PassInputs &m_inputs;
        const SelectedPlace &m_selected;
        DiagramCounters &m_counters;
        DiagramPlan &m_plan;
        bool m_collect;
        bool m_plotted = false;
    };

} // namespace

std::optional<SelectedPlace> selectedPlace(const DiagramView &view)
{
    SelectedPlace result;
    // Either kind of conversion failure ends in an empty result, which callers take as nothing to
    // draw.
    try {
        result.RawCycle = common::CleanStrToInt(view.CycleText);
        result.RawStep = common::CleanStrToInt(view.StepText);
    } catch (const common::ConversionError &) {
        return std::nullopt;
    } catch (const std::out_of_range &) {
        return std::nullopt;
    }
    // The cycle gets no upper bound here, since the number recorded differs between channels; the
    // step's range is fixed and can be clamped at once.
    result.Place.Cycle = std::max(result.RawCycle, 1);
    result.Place.Step = std::clamp(result.RawStep, 1, device::MaxSteps);
    return result;
}

std::vector<StepPlace> viewSteps(
        StepPlace selected, bool allSteps, bool allCycles, std::int32_t currentCycle)
{
    std::vector<StepPlace> steps;
    const int firstCycle = allCycles ? 1 : selected.Cycle;
    const int lastCycle =
            allCycles ? std::min(currentCycle, device::MaxRecordedCycles) : selected.Cycle;
    // The order matters to plotView, where time offsets and skipped points accumulate along it.
    // Places are listed without checking that they were recorded, so users must test what findStep
    // returns. With "allCycles" and a current cycle of 0 the list is empty.
    for (int cycle = firstCycle; cycle <= lastCycle; ++cycle) {
        if (allSteps)
            for (int step = 1; step <= device::MaxSteps; ++step)
                steps.push_back({cycle, step});
        else
            steps.push_back({cycle, selected.Step});
    }
    return steps;
}

std::int32_t drawingDepth(std::int32_t requestAction, int depthItem, std::int32_t channelCount)
{
    if (requestAction == 0)
        return 800000;
    static constexpr std::array<std::int32_t, 5> SingleChannel{32000, 16000, 8000, 4000, 2000};
    static constexpr std::array<std::int32_t, 5> MultiChannel{8000, 4000, 2000, 1000, 500};
    // An item outside the list, such as -1 for no choice, takes the nearest end: -1 gives 32000 on
    // one channel, 7 gives 2000.
    const auto item = static_cast<std::size_t>(std::clamp(depthItem, 0, 4));
    return channelCount <= 1 ? SingleChannel[item] : MultiChannel[item];
}

std::int32_t skipCount(std::int32_t viewTotal, std::int32_t selectedCount, std::int32_t depth)
{
    // The larger of selected step and depth stays at the end of the view. A total of 50000 with
    // depth 8000 skips 42000 when the selected step has 3000 points, and 38000 when it has 12000.
    // A view that fits skips none.
    return std::max(0, viewTotal - std::max(selectedCount, depth));
}

std::int32_t decimationFor(std::int32_t viewTotal, std::int32_t channelCount)
{
    // Whole division, so smaller views are not thinned at all: 90000 points give 4 on a single
    // channel and 18 on several. The cap keeps at least every 21st point.
    return std::clamp(viewTotal / (channelCount <= 1 ? 20000 : 5000), 0, 20);
}

std::string diagramCaption(std::int32_t decimation)
{
    if (decimation == 0)
        return "Диаграмма измерения";
    return "Диаграмма измерения, прореживание точек через: " + std::to_string(decimation);
}

// The pair is left title first, then bottom, which is the reverse of impedanceTitles.
std::pair<std::string, std::string> diagramTitles(DiagramType type, const LiveUnits &units)
{
    const std::string potential = "Потенциал, " + units.PotentialCaption;
    const std::string current = "Ток, " + units.CurrentCaption;
    const std::string time = "Время, " + units.TimeCaption;
    const std::string charge = "Заряд, " + units.ChargeCaption;
    switch (type) {
    case DiagramType::PotentialTime:
        return {potential, time};
    case DiagramType::CurrentTime:
        return {current, time};
    case DiagramType::ChargeTime:
        return {charge, time};
    case DiagramType::PowerTime:
        return {"Мощность, " + units.PowerCaption, time};
    case DiagramType::CurrentPotential:
        return {current, potential};
    case DiagramType::PotentialCurrent:
        return {potential, current};
    case DiagramType::ChargePotential:
        return {charge, potential};
    }
    return {potential, time};
}

namespace {

    /// One channel's share of a pass, made apart from the others.
    struct ChannelPass
    {
        int Channel = 0;
        // Stays false for a channel without a recorded cycle; the join then takes back its storage
        // and nothing else.
        bool Drawn = false;
        // Tells an empty latest point that a plotted step left from one that was never touched.
        bool Plotted = false;
        // A full copy, so that parallel passes never write to the caller's counters.
        DiagramCounters Counters;
        DiagramPlan Plan;
    };

    /// Runs `pass(ch, data, selected, steps, plan, counters)` for each drawn channel, under the
    /// channel's lock: a ticked channel that holds a recorded cycle, then plots it, or only
    /// counts it where `sameAsFirst(ch, counters)` says diagram 1's plan holds its points.
    /// Nothing is drawn when a field holds no number.
    /// A channel's pass reads only its own data, the inputs and the counters it came with, so
    /// the channels are planned side by side, each locked on its own, and then joined in
    /// channel order, as one pass after another leaves the plan and the counters.
    template <typename Pass, typename SameAsFirst>
    DiagramPlan passOverChannels(device::LiveDataStore &store, const PassInputs &inputs,
            DiagramCounters &counters, DiagramPlan spent, Pass pass, SameAsFirst sameAsFirst)
    {
        // Only the spent plan's storage is taken: every field of the new one starts empty.
        DiagramPlan plan;
        for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
            for (auto [from, to] : {std::pair{&spent.Curves[ch], &plan.Curves[ch]},
                         std::pair{&spent.Markers[ch], &plan.Markers[ch]}}) {
                // Clearing a vector drops its points but keeps its capacity, which is what makes
                // the spent plan worth passing in.
                to->X.swap(from->X);
                to->Y.swap(from->Y);
                to->X.clear();
                to->Y.clear();
            }
        }
        const std::optional<SelectedPlace> selected = selectedPlace(inputs.View);
        // The returned plan has no points but still carries the storage, and the counters are left
        // as they were.
        if (!selected)
            return plan;
        std::vector<ChannelPass> parts;
        for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
            if (!inputs.ChannelTicked[ch])
                continue;
            // The reference is good for this iteration only, as the next emplace_back may move the
            // parts. The parallel loop starts once the vector has its final size.
            ChannelPass &part = parts.emplace_back();
            part.Channel = ch;
            part.Counters = counters;
            part.Plan.Curves[ch] = std::move(plan.Curves[ch]);
            part.Plan.Markers[ch] = std::move(plan.Markers[ch]);
        }
        common::ParallelFor(static_cast<int>(parts.size()), 0, [&](int k) {
            ChannelPass &part = parts[static_cast<std::size_t>(k)];
            const int ch = part.Channel;
            // The handle lives to the end of the lambda, so "data" stays locked through counting
            // and plotting.
            auto channel = store.channel(ch);
            const device::ChannelData &data = *channel;
            if (data.CurrentCycle < 1)
                return;
            part.Drawn = true;
            const std::vector<StepPlace> steps = viewSteps(selected->Place, inputs.View.AllSteps,
                    inputs.View.AllCycles, data.CurrentCycle);
            // Must run before the plotter and before sameAsFirst: for diagram 1 it sets the skip
            // count and the thinning that both stages below rely on.
            pass(ch, data, *selected, steps, part.Plan, part.Counters);
            // The counter measures the position within this view, so a value left from the
            // previous redraw would shift the skipped range.
            part.Counters.DiagramPointCounter[ch] = 0;
            part.Plan.Thinning[ch] = part.Counters.DiagramDecimation;
            part.Plan.SameAsFirst[ch] = sameAsFirst(ch, part.Counters);
            StepPlotter plotter(data, ch, inputs, *selected, part.Counters, part.Plan,
                    !part.Plan.SameAsFirst[ch]);
            plotter.plotView(steps);
            part.Plotted = plotter.plotted();
        });
        for (ChannelPass &part : parts) {
            const int ch = part.Channel;
            // Done for undrawn channels too, so their storage survives to the next redraw.
            plan.Curves[ch] = std::move(part.Plan.Curves[ch]);
            plan.Markers[ch] = std::move(part.Plan.Markers[ch]);
            if (!part.Drawn)
                continue;
            const DiagramCounters &own = part.Counters;
            // Depth and thinning are single values, so the last drawn channel's remain, as do its
            // caption and titles. The per-channel slots cannot collide.
            counters.DiagramDepth = own.DiagramDepth;
            counters.DiagramDecimation = own.DiagramDecimation;
            counters.DiagramSkipCount[ch] = own.DiagramSkipCount[ch];
            counters.DiagramPointCounter[ch] = own.DiagramPointCounter[ch];
            counters.ViewPointTotal[ch] = own.ViewPointTotal[ch];
            for (std::string &line : part.Plan.MemoLines)
                plan.MemoLines.push_back(std::move(line));
            if (part.Plan.Caption)
                plan.Caption = std::move(part.Plan.Caption);
            if (part.Plan.LeftTitle)
                plan.LeftTitle = std::move(part.Plan.LeftTitle);
            if (part.Plan.BottomTitle)
                plan.BottomTitle = std::move(part.Plan.BottomTitle);
            // Taken even when empty, because a plotted step clears whatever latest point came
            // before it.
            if (part.Plotted)
                plan.Latest = part.Plan.Latest;
            plan.Thinning[ch] = part.Plan.Thinning[ch];
            plan.SameAsFirst[ch] = part.Plan.SameAsFirst[ch];
        }
        return plan;
    }

} // namespace

DiagramPlan planFirstDiagram(device::LiveDataStore &store, const PassInputs &inputs,
        DiagramCounters &counters, DiagramPlan spent)
{
    return passOverChannels(
            store, inputs, counters, std::move(spent),
            [&inputs](int ch, const device::ChannelData &data, const SelectedPlace &selected,
                    const std::vector<StepPlace> &steps, DiagramPlan &plan, DiagramCounters &own) {
                const StepPlace place = selected.Place;
                const device::StepData *chosen = data.findStep(place.Cycle, place.Step);
                // A step that was not recorded still gets its line, with an empty text and cycle
                // 0.
                plan.MemoLines.push_back("Канал " + std::to_string(ch) + ": "
                        + (chosen ? chosen->StepEndText : std::string()) + ", фактический цикл "
                        + std::to_string(chosen ? chosen->PhysicalCycleNumber : 0));
                own.DiagramDepth = drawingDepth(
                        inputs.RequestAction[ch], inputs.DepthItem, inputs.ChannelCount);
                // Summed in 64 bits and cut to the 32-bit maximum below, so a huge view cannot
                // wrap to a negative total.
                std::int64_t total = 0;
                for (const StepPlace step : steps)
                    total += pointCount(data, step);
                own.ViewPointTotal[ch] = static_cast<std::int32_t>(
                        std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
                // Needs the total and the depth set just above.
                own.DiagramSkipCount[ch] = skipCount(
                        own.ViewPointTotal[ch], pointCount(data, place), own.DiagramDepth);
                own.DiagramDecimation = decimationFor(own.ViewPointTotal[ch], inputs.ChannelCount);
                plan.Caption = diagramCaption(own.DiagramDecimation);
            },
            [](int, const DiagramCounters &) { return false; });
}

DiagramPlan planSecondDiagram(device::LiveDataStore &store, const PassInputs &inputs,
        DiagramCounters &counters, const FirstPass *first, DiagramPlan spent)
{
    // Diagram 2 keeps the skip counts and the thinning of the last diagram 1 pass, so a
    // channel's points are diagram 1's where that pass plotted it with the same thinning.
    const bool sameView =
            first && first->Inputs.View == inputs.View && first->Inputs.Units == inputs.Units;
    return passOverChannels(
            store, inputs, counters, std::move(spent),
            [](int, const device::ChannelData &, const SelectedPlace &,
                    const std::vector<StepPlace> &, DiagramPlan &, DiagramCounters &) {},
            [&](int ch, const DiagramCounters &own) {
                // The counters hold the thinning of diagram 1's last drawn channel. If channel 1
                // was thinned by 6 and channel 2 by 2, both are now drawn with 2: channel 2 can be
                // shared, channel 1 is plotted anew. A channel that diagram 1 did not draw has an
                // empty thinning, which equals no number.
                return sameView && first->Plan.Thinning[ch] == own.DiagramDecimation
                        && !first->Plan.SameAsFirst[ch];
            });
}

} // namespace ovalis::live
