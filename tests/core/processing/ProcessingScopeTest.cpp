/*
 * Checks which steps the processing tools visit for each of the five scope options, and the
 * captions that offer those options on the tabs. forEachInScope generates addresses from the
 * option and the active step alone and hands them to a visitor in block, cycle, step order. It
 * does not look at the open data, so the visitor has to skip addresses without points. scopeWalk
 * wraps the same walk for tools that take three numbers.
 */
#include "core/processing/tools/ProcessingScope.h"

#include "core/data/OpenDataStore.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace ovalis::processing::tools {
namespace {

    using Steps = std::vector<StepAddress>;

    // Compares block first, then cycle, then step. It is strict, so using it on neighbours also
    // rules out a step visited twice.
    bool before(const StepAddress &a, const StepAddress &b)
    {
        return std::tie(a.Block, a.Cycle, a.Step) < std::tie(b.Block, b.Cycle, b.Step);
    }

    TEST(ProcessingScope, EachOptionWalksItsRowInBlockCycleStepOrder)
    {
        const StepAddress active{2, 3, 4};

        struct Case
        {
            int option;
            std::size_t visits;
            StepAddress first, last;
        };

        // The full range is 100 blocks of 100 cycles of 10 steps, 100 000 visits in all. Option 5
        // holds block and step fixed and runs over the 100 cycles.
        const Case cases[] = {
                {1, 100000, {1, 1, 1}, {100, 100, 10}},
                {2, 1000, {2, 1, 1}, {2, 100, 10}},
                {3, 10, {2, 3, 1}, {2, 3, 10}},
                {4, 1, {2, 3, 4}, {2, 3, 4}},
                {5, 100, {2, 1, 4}, {2, 100, 4}},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.option);
            Steps seen;
            // This visitor returns nothing, which lets the walk run to its end, and a completed
            // walk returns true.
            EXPECT_TRUE(
                    forEachInScope(c.option, active, [&](StepAddress s) { seen.push_back(s); }));
            ASSERT_EQ(seen.size(), c.visits);
            EXPECT_EQ(seen.front(), c.first);
            EXPECT_EQ(seen.back(), c.last);
            for (std::size_t i = 1; i < seen.size(); ++i)
                ASSERT_TRUE(before(seen[i - 1], seen[i])) << i;
            // The tools that take a ScopeWalk see the same steps in the same order.
            Steps walked;
            scopeWalk(static_cast<ProcessingScope>(c.option), active)([&](int b, int cy, int s) {
                walked.push_back({b, cy, s});
            });
            EXPECT_EQ(walked, seen);
        }
        // Numbers on either side of 1 to 5 visit nothing.
        for (int option : {0, 6}) {
            int visits = 0;
            forEachInScope(option, active, [&](StepAddress) { ++visits; });
            EXPECT_EQ(visits, 0) << option;
        }
    }

    TEST(ProcessingScope, OnAStoreWithGapsEachOptionReachesTheStepsOfItsRow)
    {
        data::OpenDataStore store;
        for (int b = 1; b <= 3; ++b)
            ASSERT_TRUE(store.appendBlock(data::DataBlock{}));
        // The list is in walking order with block 2 left empty, so each expected list below is a
        // part of it in the same order.
        const Steps filled{{1, 1, 1}, {1, 3, 2}, {1, 3, 7}, {1, 5, 2}, {3, 2, 5}};
        for (const StepAddress &a : filled)
            store.block(a.Block).step(a.Cycle, a.Step).appendDcPoint(0.0, 1.0, 2.0);

        const StepAddress active{1, 3, 2};
        const std::vector<std::pair<ProcessingScope, Steps>> cases = {
                {ProcessingScope::AllBlocks, filled},
                {ProcessingScope::ActiveBlock, {{1, 1, 1}, {1, 3, 2}, {1, 3, 7}, {1, 5, 2}}},
                {ProcessingScope::ActiveCycle, {{1, 3, 2}, {1, 3, 7}}},
                {ProcessingScope::ActiveStep, {{1, 3, 2}}},
                {ProcessingScope::ActiveStepAllCycles, {{1, 3, 2}, {1, 5, 2}}},
        };
        for (const auto &[option, expected] : cases) {
            SCOPED_TRACE(static_cast<int>(option));
            Steps withData;
            // AllBlocks goes on to block 100 although three blocks are open. Reads beyond them
            // through this const reference must therefore give steps with a DcCount of 0.
            const data::OpenDataStore &view = store;
            forEachInScope(option, active, [&](StepAddress s) {
                if (view.block(s.Block).step(s.Cycle, s.Step).DcCount > 0)
                    withData.push_back(s);
            });
            EXPECT_EQ(withData, expected);
        }
    }

    TEST(ProcessingScope, AVisitorThatReturnsFalseEndsTheWalk)
    {
        int visits = 0;
        // The visitor returns true for visits 1 to 24 and false on the 25th, which is still
        // counted. The false result tells the caller that the walk was cut short.
        EXPECT_FALSE(forEachInScope(
                ProcessingScope::AllBlocks, {}, [&](StepAddress) { return ++visits < 25; }));
        EXPECT_EQ(visits, 25);
    }

    TEST(ProcessingScope, TabsNameTheirGroupsAndOptionThreeReadsByTab)
    {
        EXPECT_EQ(scopeGroup(ScopeTab::Approximation).GroupBox, "GroupBox3");
        EXPECT_EQ(scopeGroup(ScopeTab::Approximation).Options[0], "RadioButton92");
        EXPECT_EQ(scopeGroup(ScopeTab::Transformations).Options[4], "RadioButton118");
        EXPECT_EQ(scopeGroup(ScopeTab::Smoothing).Initial, ProcessingScope::ActiveStep);
        EXPECT_EQ(scopeGroup(ScopeTab::PointDeletion).Initial, ProcessingScope::ActiveStep);
        EXPECT_EQ(scopeGroup(ScopeTab::Analysis).Initial, ProcessingScope::AllBlocks);

        // The two wordings of option 3 differ by tab only; the walk takes no tab and visits the
        // ten steps of the active cycle either way.
        const std::string_view cycleFirst = "Активный цикл во всех шагах активного блока";
        const std::string_view stepsFirst = "Все шаги в активном цикле активного блока";
        const std::pair<ScopeTab, std::string_view> option3[] = {
                {ScopeTab::MultiplyDivide, cycleFirst},
                {ScopeTab::Smoothing, cycleFirst},
                {ScopeTab::Approximation, stepsFirst},
                {ScopeTab::PointDeletion, stepsFirst},
                {ScopeTab::OhmicDrop, stepsFirst},
                {ScopeTab::Shift, stepsFirst},
                {ScopeTab::Analysis, stepsFirst},
                {ScopeTab::Transformations, stepsFirst},
        };
        for (const auto &[tab, caption] : option3) {
            EXPECT_EQ(scopeCaption(tab, 3), caption);
            EXPECT_EQ(scopeCaption(tab, 1), "Все открытые блоки данных");
            // The hint about fitting a single step belongs to three of the eight tabs.
            EXPECT_EQ(hasSingleStepFitHint(tab),
                    tab == ScopeTab::Smoothing || tab == ScopeTab::Approximation
                            || tab == ScopeTab::Shift);
        }
        // Option 0 has no caption, just as it has no steps.
        EXPECT_TRUE(scopeCaption(ScopeTab::Shift, 0).empty());
    }

} // namespace
} // namespace ovalis::processing::tools
