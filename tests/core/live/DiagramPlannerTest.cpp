/*
 * Checks diagram planning against a store filled with known points: a test fills steps, describes
 * the view in PassInputs, calls the planner and looks at the plan and at DiagramCounters.
 * planFirstDiagram works out depth, skip and thinning and leaves them in the counters;
 * planSecondDiagram takes its skip and thinning from there, so a first pass, or counters set by
 * hand, comes before it. Expected numbers follow from fillStep, where point i has time i times the
 * given interval, potential i mV and current i µA.
 */
#include "core/live/DiagramPlanner.h"

#include "core/device/LiveDataStore.h"
#include "core/live/LiveStoreFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>

namespace ovalis::live {
namespace {

    using test::fillStep;

    // Gives the common starting point of the tests: channel 1 ticked, base units (volts, seconds)
    // and no request action, so the channel counts as idle. Tests that need a running channel set
    // RequestAction to 2 themselves, since that brings the smaller depth and with it a skip.
    PassInputs inputsFor(std::string cycle, std::string step, bool allSteps, bool allCycles)
    {
        PassInputs inputs;
        inputs.View.CycleText = std::move(cycle);
        inputs.View.StepText = std::move(step);
        inputs.View.AllSteps = allSteps;
        inputs.View.AllCycles = allCycles;
        inputs.ChannelTicked[1] = true;
        inputs.Units = liveUnits(settings::DisplayUnits{0, 0, 2, 2, 0, 4});
        return inputs;
    }

    TEST(DiagramPlanner, DepthSkipAndThinningFollowTheViewAndTheRunState)
    {
        struct Case
        {
            const char *name;
            std::int32_t channelCount;
            std::int32_t action;
            bool allCycles;
            int cycles;
            int points;
            std::int32_t depth, total, skip, decimation;
        };

        // The depth is 800000 for an idle channel; for a running one it is 32000 on a single
        // channel and 8000 on several. Skip is what exceeds the depth: 50000 - 32000 = 18000.
        // Thinning is the total divided by 20000 on one channel or 5000 on several, rounded down:
        // 50000 / 20000 gives 2, 70000 / 5000 gives 14, and 200000 / 5000 would give 40 but stops
        // at 20.
        const Case cases[] = {
                {"single channel running, all cycles", 1, 2, true, 50, 1000, 32000, 50000, 18000,
                        2},
                {"same data idle", 1, 0, true, 50, 1000, 800000, 50000, 0, 2},
                {"one step of 70000 on a multichannel", 8, 2, false, 1, 70000, 8000, 70000, 0, 14},
                {"thinning capped at 20", 8, 0, false, 1, 200000, 800000, 200000, 0, 20},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            device::LiveDataStore store;
            for (int cycle = 1; cycle <= c.cycles; ++cycle)
                fillStep(store, 1, cycle, 1, c.points, 0.01);
            PassInputs inputs = inputsFor("1", "1", false, c.allCycles);
            inputs.ChannelCount = c.channelCount;
            inputs.RequestAction[1] = c.action;
            DiagramCounters counters;
            const DiagramPlan plan = planFirstDiagram(store, inputs, counters);
            // The step of 70000 exceeds its depth of 8000 and still has no skip, as the next
            // expectations show, so a skip can't be derived from depth and total alone: that case
            // plans a single step, while the one with a skip plans all cycles.
            EXPECT_EQ(counters.DiagramDepth, c.depth);
            EXPECT_EQ(counters.ViewPointTotal[1], c.total);
            EXPECT_EQ(counters.DiagramSkipCount[1], c.skip);
            EXPECT_EQ(counters.DiagramDecimation, c.decimation);
            // The counter covers the points passed over by skip and thinning too, so it equals the
            // total and not the curve's size.
            EXPECT_EQ(counters.DiagramPointCounter[1], c.total);
            // Points counted past the skip, every (d + 1)-th index of each step.
            const std::int32_t stride = c.decimation + 1;
            // The index restarts in each cycle while the skip runs over the whole sequence. In the
            // first case the stride is 3, a cycle yields 333 points, and cycles 1 to 18 fall
            // within the skip of 18000, which leaves 32 * 333 = 10656 points.
            std::int32_t expected = 0;
            for (int cycle = 1; cycle <= (c.allCycles ? c.cycles : 1); ++cycle)
                for (int i = stride; i <= c.points; i += stride)
                    if ((cycle - 1) * c.points + i > c.skip)
                        ++expected;
            EXPECT_EQ(static_cast<std::int32_t>(plan.Curves[1].size()), expected);
            ASSERT_TRUE(plan.Caption.has_value());
            EXPECT_EQ(*plan.Caption, diagramCaption(c.decimation));
        }
        EXPECT_EQ(diagramCaption(0), "Диаграмма измерения");
        EXPECT_EQ(diagramCaption(2), "Диаграмма измерения, прореживание точек через: 2");
    }

    // The list position picks the depth, halving it or nearly so from one item to the next, and
    // the channel count picks the list. Actions 1 and 2 both use the lists; action 0 ignores the
    // position and gives 800000.
    TEST(DiagramPlanner, DepthListByChannelCount)
    {
        const std::int32_t single[] = {32000, 16000, 8000, 4000, 2000};
        const std::int32_t multi[] = {8000, 4000, 2000, 1000, 500};
        for (int item = 0; item < 5; ++item) {
            EXPECT_EQ(drawingDepth(2, item, 1), single[item]);
            EXPECT_EQ(drawingDepth(1, item, 8), multi[item]);
            EXPECT_EQ(drawingDepth(0, item, 8), 800000);
        }
        // Thinning starts exactly at the threshold, 20000 points for one channel and 5000 for
        // several; one point less leaves the curve whole.
        EXPECT_EQ(decimationFor(19999, 1), 0);
        EXPECT_EQ(decimationFor(20000, 1), 1);
        EXPECT_EQ(decimationFor(4999, 8), 0);
        EXPECT_EQ(decimationFor(5000, 8), 1);
        EXPECT_EQ(skipCount(100, 10, 200), 0);
    }

    TEST(DiagramPlanner, StepsLieOnOneTimeAxisAndShortStepsAreNotPlotted)
    {
        device::LiveDataStore store;
        fillStep(store, 1, 1, 1, 3, 1.0); // t = 1, 2, 3
        fillStep(store, 1, 1, 2, 2, 1.0); // t = 1, 2: not plotted, moves the axis by 2
        fillStep(store, 1, 1, 3, 4, 0.5); // t = 0.5 .. 2
        // All steps are requested with step 1 selected. The curve then runs through the whole
        // cycle, whereas the markers stay with the selected step.
        PassInputs inputs = inputsFor("1", "1", true, false);
        DiagramCounters counters;
        const DiagramPlan plan = planFirstDiagram(store, inputs, counters);
        const std::vector<double> x = plan.Curves[1].X;
        // Three points of step 1 and four of step 3. The two-point step adds none, but its
        // duration still counts, so dropping it from the time sum as well would pull step 3 back
        // by 2 s.
        ASSERT_EQ(x.size(), 7U);
        EXPECT_DOUBLE_EQ(x[0], 1.0);
        EXPECT_DOUBLE_EQ(x[2], 3.0);
        EXPECT_DOUBLE_EQ(x[3], 5.5); // 3 + 2 + 0.5
        EXPECT_DOUBLE_EQ(x[6], 7.0);
        EXPECT_EQ(plan.Markers[1].size(), 3U); // the selected step only
        ASSERT_TRUE(plan.LeftTitle.has_value());
        EXPECT_EQ(*plan.LeftTitle, "Потенциал, В");
        EXPECT_EQ(*plan.BottomTitle, "Время, с.");
    }

    // A plan made in a spent plan's storage holds the points of its own view and nothing of
    // the spent one's, for either diagram.
    TEST(DiagramPlanner, PlansInASpentPlansStorageHoldOnlyTheirOwnPoints)
    {
        device::LiveDataStore store;
        fillStep(store, 1, 1, 1, 40, 1.0);
        fillStep(store, 2, 1, 1, 30, 0.5);
        // The wide view fills two channels and is running; the narrow one draws channel 1 alone,
        // with another diagram type. Anything left over from the wide plan would therefore show up
        // in channel 2, in the values or in the latest point.
        PassInputs wide = inputsFor("1", "1", false, false);
        wide.ChannelTicked[2] = true;
        wide.RequestAction[1] = 2;
        PassInputs narrow = inputsFor("1", "1", false, false);
        narrow.View.Type = DiagramType::CurrentTime;
        // Compares the plans field by field over all channels, not just the ticked ones, because
        // leftovers would sit in the channels the narrow view doesn't draw.
        const auto same = [](const DiagramPlan &a, const DiagramPlan &b) {
            for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
                SCOPED_TRACE(ch);
                EXPECT_EQ(a.Curves[ch].X, b.Curves[ch].X);
                EXPECT_EQ(a.Curves[ch].Y, b.Curves[ch].Y);
                EXPECT_EQ(a.Markers[ch].X, b.Markers[ch].X);
                EXPECT_EQ(a.Markers[ch].Y, b.Markers[ch].Y);
                EXPECT_EQ(a.Thinning[ch], b.Thinning[ch]);
                EXPECT_EQ(a.SameAsFirst[ch], b.SameAsFirst[ch]);
            }
            EXPECT_EQ(a.Latest, b.Latest);
            EXPECT_EQ(a.LeftTitle, b.LeftTitle);
            EXPECT_EQ(a.BottomTitle, b.BottomTitle);
            EXPECT_EQ(a.MemoLines, b.MemoLines);
            EXPECT_EQ(a.Caption, b.Caption);
        };
        DiagramCounters counters;
        DiagramPlan spent = planFirstDiagram(store, wide, counters);
        // Without points in channel 2 the spent plan would have nothing to leave behind and the
        // comparison would prove nothing.
        ASSERT_GT(spent.Curves[2].size(), 0U);
        // Made without a spent plan, so it serves as the reference for the reused storage.
        const DiagramPlan fresh = planFirstDiagram(store, narrow, counters);
        same(planFirstDiagram(store, narrow, counters, std::move(spent)), fresh);
        // The storage was moved away above, so the plan is filled again before it is handed over a
        // second time. This pass also sets the counters that both second-diagram plans start from.
        spent = planFirstDiagram(store, wide, counters);
        const DiagramPlan second = planSecondDiagram(store, narrow, counters);
        same(planSecondDiagram(store, narrow, counters, nullptr, std::move(spent)), second);
    }

    TEST(DiagramPlanner, ThinningLeavesOutTheFirstPointOfEveryStep)
    {
        device::LiveDataStore store;
        fillStep(store, 1, 1, 1, 6, 1.0);
        PassInputs inputs = inputsFor("1", "1", false, false);
        DiagramCounters counters;
        // Set by hand in place of a first pass. A decimation of 1 means a stride of 2, and
        // counting starts at the stride and not at point 1, so six points give 2, 4 and 6.
        counters.DiagramDecimation = 1;
        counters.DiagramSkipCount[1] = 0;
        const DiagramPlan plan = planSecondDiagram(store, inputs, counters);
        EXPECT_EQ(plan.Curves[1].X, (std::vector<double>{2.0, 4.0, 6.0}));
        EXPECT_EQ(plan.Markers[1].X, (std::vector<double>{2.0, 4.0, 6.0}));
    }

    // Charge at point i is the sum of current times the time to the next point. The last point has
    // no next one, so n points give n - 1 values.
    TEST(DiagramPlanner, ChargeRunsOverTheStepWithoutItsLastPoint)
    {
        device::LiveDataStore store;
        // t = 1, 2, 4; I = 1, 2, 3 mA.
        {
            auto channel = store.channel(1);
            device::StepData *step = channel->step(1, 1);
            step->setDcPointCount(3);
            step->setDcPoint(1, {0.1F, 1e-3F, 1.0F});
            step->setDcPoint(2, {0.2F, 2e-3F, 2.0F});
            step->setDcPoint(3, {0.3F, 3e-3F, 4.0F});
            channel->setCycleUsed(1);
            channel->CurrentCycle = 1;
        }
        PassInputs inputs = inputsFor("1", "1", false, false);
        inputs.View.Type = DiagramType::ChargePotential;
        // Turns coulombs into the displayed unit: 1e-3 A over 1 s is 1e-3 C, shown as 1.0.
        inputs.Units.Charge = 1e3; // мКл
        inputs.RequestAction[1] = 2;
        DiagramCounters counters;
        const DiagramPlan plan = planFirstDiagram(store, inputs, counters);
        ASSERT_EQ(plan.Curves[1].size(), 2U);
        EXPECT_NEAR(plan.Curves[1].Y[0], 1.0, 1e-6); // (2 - 1) * 1 mA
        EXPECT_NEAR(plan.Curves[1].Y[1], 5.0, 1e-6); // + (4 - 2) * 2 mA
        EXPECT_NEAR(plan.Curves[1].X[1], 0.2, 1e-6);
        ASSERT_TRUE(plan.Latest.has_value());
        EXPECT_NEAR(plan.Latest->second, 5.0, 1e-6);
        // Here the counter follows the charge values, two of them, and not the three stored
        // points.
        EXPECT_EQ(counters.DiagramPointCounter[1], 2);

        // A step of a single point has no interval at all, so its charge curve is empty.
        fillStep(store, 1, 1, 2, 1);
        inputs.View.StepText = "2";
        EXPECT_EQ(planFirstDiagram(store, inputs, counters).Curves[1].size(), 0U);
    }

    // The latest point belongs to the active channel, but each channel plotted afterwards resets
    // it. With channels 1 and 2 ticked and 1 active, channel 2 comes last and the plan ends
    // without one; with channel 1 alone it stays, at t = 5.
    TEST(DiagramPlanner, LatestPointIsClearedByTheNextChannelsPlot)
    {
        device::LiveDataStore store;
        fillStep(store, 1, 1, 1, 5);
        fillStep(store, 2, 1, 1, 3);
        PassInputs inputs = inputsFor("1", "1", false, false);
        inputs.ChannelTicked[2] = true;
        inputs.ActiveChannel = 1;
        inputs.RequestAction[1] = 2;
        DiagramCounters counters;
        EXPECT_FALSE(planFirstDiagram(store, inputs, counters).Latest.has_value());
        inputs.ChannelTicked[2] = false;
        const DiagramPlan alone = planFirstDiagram(store, inputs, counters);
        ASSERT_TRUE(alone.Latest.has_value());
        EXPECT_DOUBLE_EQ(alone.Latest->first, 5.0);
    }

    // The channels are planned side by side; the plan and the counters are those of one
    // channel after another: each channel thinned by its own total, the pass-wide counters and
    // the caption of the last channel drawn, the memo lines in channel order.
    TEST(DiagramPlanner, ChannelsJoinInChannelOrder)
    {
        device::LiveDataStore store;
        fillStep(store, 1, 1, 1, 70000, 0.01);
        fillStep(store, 2, 1, 1, 40000, 0.01); // not ticked
        fillStep(store, 3, 1, 1, 20000, 0.01);
        fillStep(store, 5, 1, 1, 12000, 0.01);
        PassInputs inputs = inputsFor("1", "1", false, false);
        // More than one channel, so thinning goes by 5000 points: 70000 gives 14, 20000 gives 4
        // and 12000 gives 2. The curves then hold 70000 / 15 = 4666, 20000 / 5 = 4000 and 12000 /
        // 3 = 4000 points.
        inputs.ChannelCount = 8;
        for (const int ch : {3, 4, 5}) // channel 4 holds no cycle
            inputs.ChannelTicked[ch] = true;
        DiagramCounters counters;
        const DiagramPlan plan = planFirstDiagram(store, inputs, counters);

        struct Drawn
        {
            int ch;
            std::int32_t points, thinning;
        };

        const Drawn drawn[] = {{1, 70000, 14}, {3, 20000, 4}, {5, 12000, 2}};
        ASSERT_EQ(plan.MemoLines.size(), 3U);
        for (std::size_t k = 0; k < 3; ++k) {
            const auto [ch, points, thinning] = drawn[k];
            SCOPED_TRACE(ch);
            // A search from the end that may start at position 0 and no later, so 0 means that the
            // line begins with this text.
            EXPECT_EQ(plan.MemoLines[k].rfind("Канал " + std::to_string(ch) + ": ", 0), 0U);
            EXPECT_EQ(plan.Thinning[ch], thinning);
            EXPECT_EQ(counters.ViewPointTotal[ch], points);
            EXPECT_EQ(plan.Curves[ch].size(), static_cast<std::size_t>(points / (thinning + 1)));
        }
        // Channel 2 has points but no tick, channel 4 a tick but no points. Both have to end with
        // no thinning value and a zero total, not with numbers taken from a neighbour.
        for (const int ch : {2, 4}) {
            EXPECT_FALSE(plan.Thinning[ch].has_value());
            EXPECT_EQ(counters.ViewPointTotal[ch], 0);
            EXPECT_EQ(plan.Curves[ch].size(), 0U);
        }
        // The pass-wide value is that of channel 5, the last one drawn, although channel 1 was
        // thinned by 14.
        EXPECT_EQ(counters.DiagramDecimation, 2);
        EXPECT_EQ(plan.Caption, diagramCaption(2));
    }

    // The skip is stored per channel and isn't worked out again for the second view. The first
    // pass leaves 50000 - 32000 = 18000, and the 5000 points of step 2 all lie below it, so the
    // second curve is empty.
    TEST(DiagramPlanner, SecondDiagramUsesTheFirstDiagramsSkipCount)
    {
        device::LiveDataStore store;
        for (int cycle = 1; cycle <= 50; ++cycle)
            fillStep(store, 1, cycle, 1, 1000, 0.01);
        fillStep(store, 1, 1, 2, 5000, 0.01);
        PassInputs first = inputsFor("1", "1", false, true);
        first.RequestAction[1] = 2;
        DiagramCounters counters;
        planFirstDiagram(store, first, counters);
        ASSERT_EQ(counters.DiagramSkipCount[1], 18000);
        PassInputs second = inputsFor("1", "2", false, false);
        second.RequestAction[1] = 2;
        const DiagramPlan plan = planSecondDiagram(store, second, counters);
        EXPECT_EQ(plan.Curves[1].size(), 0U);
        // Markers ignore the skip and follow the thinning alone: a stride of 3 over 5000 points
        // gives 1666.
        EXPECT_EQ(plan.Markers[1].size(), 5000U / 3U);
        // Memo lines and the caption come from the first diagram's pass; the second leaves both
        // unset.
        EXPECT_TRUE(plan.MemoLines.empty());
        EXPECT_FALSE(plan.Caption.has_value());
    }

    // Diagram 2 taking channels from diagram 1's plan draws what a pass of its own would: the
    // points of every channel, the latest point, the titles and the counters.
    TEST(DiagramPlanner, SecondDiagramTakesAlikeChannelsFromTheFirstAndDrawsTheSame)
    {
        device::LiveDataStore store;
        // The second diagram thins every channel by the pass-wide value, here the 2 left by
        // channel 3. Channel 1 was thinned by 6 in the first diagram, so its points differ and it
        // can't be taken over even when the views are equal.
        fillStep(store, 1, 1, 1, 30000, 0.01); // thinned by 6 alone
        fillStep(store, 2, 1, 1, 12000, 0.01); // thinned by 2 alone
        fillStep(store, 2, 1, 2, 400, 0.01);
        fillStep(store, 3, 1, 1, 10000, 0.01); // thinned by 2 alone

        struct Case
        {
            const char *name;
            DiagramType firstType, secondType;
            std::string secondStep;
            bool allSteps, milliamperes;
            std::vector<int> shared; ///< diagram 1 thinned channel 1 by 6, the others by 2
            bool latest; ///< of channel 3, the active one, drawn last
        };
        using enum DiagramType;
        // A change of type, step or units rules out sharing for every channel. The last case
        // changes just the current unit, which a curve of potential over time doesn't show, and
        // still nothing is shared. In the case of step 2, channel 3 has no such step, so the
        // active channel draws nothing and there is no latest point.
        const std::vector<Case> cases{
                {"same view", PotentialTime, PotentialTime, "1", false, false, {2, 3}, true},
                {"all steps", CurrentTime, CurrentTime, "1", true, false, {2, 3}, true},
                {"charge", ChargeTime, ChargeTime, "1", false, false, {2, 3}, true},
                {"another type", PotentialTime, CurrentPotential, "1", false, false, {}, true},
                {"another step", PotentialTime, PotentialTime, "2", false, false, {}, false},
                {"other units", PotentialTime, PotentialTime, "1", false, true, {}, true},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            PassInputs first = inputsFor("1", "1", c.allSteps, false);
            first.View.Type = c.firstType;
            first.ChannelCount = 8;
            first.ActiveChannel = 3;
            first.RequestAction[3] = 2;
            for (int ch = 1; ch <= 3; ++ch)
                first.ChannelTicked[ch] = true;
            PassInputs second = first;
            second.View.Type = c.secondType;
            second.View.StepText = c.secondStep;
            if (c.milliamperes)
                second.Units = liveUnits(settings::DisplayUnits{0, 1, 2, 2, 0, 4});

            DiagramCounters counters;
            const DiagramPlan one = planFirstDiagram(store, first, counters);
            // Copied before either second pass runs, so that both start from the state the first
            // diagram left and their counters can be compared afterwards.
            DiagramCounters alone = counters;
            const DiagramPlan own = planSecondDiagram(store, second, alone);
            // Ties the first plan to the inputs it was made from; the second pass needs both to
            // tell which channels are alike.
            const FirstPass pass{first, one};
            const DiagramPlan taken = planSecondDiagram(store, second, counters, &pass);

            std::vector<int> shared;
            for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
                SCOPED_TRACE(ch);
                const bool same = taken.SameAsFirst[ch];
                if (same)
                    shared.push_back(ch);
                // For a channel marked as the same, the points have to be read from the first
                // plan. Reading them from the second plan regardless of the mark would miss the
                // shared curves.
                const DiagramPlan &holder = same ? one : taken;
                EXPECT_EQ(holder.Curves[ch].X, own.Curves[ch].X);
                EXPECT_EQ(holder.Curves[ch].Y, own.Curves[ch].Y);
                EXPECT_EQ(holder.Markers[ch].X, own.Markers[ch].X);
                EXPECT_EQ(holder.Markers[ch].Y, own.Markers[ch].Y);
                // Sharing a channel mustn't skip its bookkeeping: the point counter has to end as
                // if the channel had been drawn.
                EXPECT_EQ(counters.DiagramPointCounter[ch], alone.DiagramPointCounter[ch]);
            }
            EXPECT_EQ(shared, c.shared);
            EXPECT_EQ(taken.Latest, own.Latest);
            EXPECT_EQ(taken.Latest.has_value(), c.latest);
            EXPECT_EQ(taken.LeftTitle, own.LeftTitle);
            EXPECT_EQ(taken.BottomTitle, own.BottomTitle);
        }
    }

    TEST(DiagramPlanner, FieldsThatAreNoNumbersOrOutOfRangeDrawNothing)
    {
        device::LiveDataStore store;
        fillStep(store, 1, 1, 1, 10);

        struct Case
        {
            const char *cycle;
            const char *step;
            std::size_t points;
        };

        // Text that is empty or not a number draws nothing, and so do cycles 101 and 999 and the
        // unfilled step 99. Zero is different: for cycle and step alike it lands on the first one,
        // so all 10 points appear.
        const Case cases[] = {{"", "1", 0}, {"1", "шаг", 0}, {"101", "1", 0}, {"999", "1", 0},
                {"0", "1", 10}, {"1", "0", 10}, {"1", "99", 0}};
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.cycle) + "/" + c.step);
            DiagramCounters counters;
            const DiagramPlan plan =
                    planFirstDiagram(store, inputsFor(c.cycle, c.step, false, false), counters);
            EXPECT_EQ(plan.Curves[1].size(), c.points);
        }
    }

    TEST(DiagramPlanner, MemoLineAndUnitsOfEveryType)
    {
        device::LiveDataStore store;
        fillStep(store, 1, 1, 1, 4, 1.0);
        {
            auto channel = store.channel(1);
            channel->step(1, 1)->StepEndText = "Завершено";
            channel->step(1, 1)->PhysicalCycleNumber = 7;
        }
        PassInputs inputs = inputsFor("1", "1", false, false);
        inputs.Units = liveUnits(settings::DisplayUnits{1, 1, 3, 2, 0, 4});

        struct Case
        {
            DiagramType type;
            const char *left;
            const char *bottom;
            double x, y; // of point 4
        };

        // Point 4 is 4 s, 4 mV and 4 µA, so it shows as 4000 ms, 4.0 mV and 4e-3 mA. Power is
        // multiplied in volts and amperes first and then scaled: 4e-3 * 4e-6 * 1e3 = 1.6e-5 mW.
        // The last two types draw the same pair with the axes exchanged.
        const Case cases[] = {
                {DiagramType::PotentialTime, "Потенциал, мВ", "Время, мс.", 4000.0, 4.0},
                {DiagramType::CurrentTime, "Ток, мА", "Время, мс.", 4000.0, 4e-3},
                {DiagramType::PowerTime, "Мощность, мВт", "Время, мс.", 4000.0, 4e-3 * 4e-6 * 1e3},
                {DiagramType::CurrentPotential, "Ток, мА", "Потенциал, мВ", 4.0, 4e-3},
                {DiagramType::PotentialCurrent, "Потенциал, мВ", "Ток, мА", 4e-3, 4.0},
        };
        for (const Case &c : cases) {
            inputs.View.Type = c.type;
            DiagramCounters counters;
            const DiagramPlan plan = planFirstDiagram(store, inputs, counters);
            EXPECT_EQ(*plan.LeftTitle, c.left);
            EXPECT_EQ(*plan.BottomTitle, c.bottom);
            // The tolerance is relative because the values run from 4000 down to 1.6e-5; a fixed
            // one wide enough for the first would accept nearly anything for the last.
            EXPECT_NEAR(plan.Curves[1].X.back(), c.x, std::abs(c.x) * 1e-6);
            EXPECT_NEAR(plan.Curves[1].Y.back(), c.y, std::abs(c.y) * 1e-6);
            EXPECT_EQ(plan.MemoLines,
                    std::vector<std::string>{"Канал 1: Завершено, фактический цикл 7"});
        }
        // Positions outside the unit lists, 9 and -1 here, don't fail: the potential factor falls
        // back to 1.0, and the captions for potential and power stay empty. A time position of 0
        // means hours, hence 1/3600.
        const LiveUnits odd = liveUnits(settings::DisplayUnits{9, -1, 0, 5, 0, 3});
        EXPECT_EQ(odd.Potential, 1.0);
        EXPECT_EQ(odd.PotentialCaption, "");
        EXPECT_EQ(odd.PowerCaption, "");
        EXPECT_DOUBLE_EQ(odd.Time, 1.0 / 3600.0);
        EXPECT_EQ(odd.ChargeCaption, "нКл");
        EXPECT_EQ(odd.ImpedanceCaption, "KОм");
    }

} // namespace
} // namespace ovalis::live

namespace ovalis::live {
namespace {

    // The device thread appends points while the diagrams are planned (below the thinning
    // threshold): each plan sees a whole
    // step (a count never ahead of its points) and the writer never waits for a drawing.
    TEST(DiagramPlanner, PlansWhileTheDeviceThreadAppends)
    {
        device::LiveDataStore store;
        test::fillStep(store, 1, 1, 1, 3);
        std::atomic<bool> done{false};
        std::thread writer([&] {
            // Ends at 19000, below the 20000 at which a single channel starts to be thinned, so
            // the curve's size equals the number of points stored and can be compared directly.
            for (int n = 4; n <= 19000; ++n) {
                // The handle lives for one pass of the loop and spans both calls below. The count
                // is raised before its point is stored, so a plan that got in between them would
                // count a point that isn't there yet; keep the two calls under one handle.
                auto channel = store.channel(1);
                device::StepData *step = channel->step(1, 1);
                step->setDcPointCount(n);
                step->setDcPoint(
                        n, {0.001F * static_cast<float>(n), 1e-6F, 0.01F * static_cast<float>(n)});
            }
            done = true;
        });
        PassInputs inputs;
        inputs.View = {"1", "1", false, false, DiagramType::PotentialTime};
        inputs.ChannelTicked[1] = true;
        DiagramCounters counters;
        std::size_t previous = 0;
        while (!done) {
            const DiagramPlan plan = planFirstDiagram(store, inputs, counters);
            const std::size_t points = plan.Curves[1].size();
            // Points are only appended, so a later plan can't have fewer. A fatal assertion here
            // would leave the test with the thread still joinable, and its destructor would end
            // the whole program.
            EXPECT_GE(points, previous);
            previous = points;
        }
        // The loop may stop with its last plan made before the final points, or without any plan.
        // The exact count is therefore checked after the join, once all the writes are done.
        writer.join();
        EXPECT_EQ(planFirstDiagram(store, inputs, counters).Curves[1].size(), 19000U);
    }

} // namespace
} // namespace ovalis::live
