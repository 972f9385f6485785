#include "core/processing/tools/ToolFrame.h"

#include "core/common/NumericHelpers.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ovalis::processing::tools {
namespace {

    TEST(ToolFrame, AllDataBoxesSetTheWholeStepAndLockTheirRange)
    {
        PointRangeGroups groups{};
        groups[0] = {true, "5", "7", true};
        groups[1] = {false, "50", "20", false};
        groups[2] = {true, "", "", true};
        groups[3] = {false, "1", "800000", false};
        ApplyAllDataRanges(groups);
        const PointRangeGroup expected[] = {
                {true, "1", "800000", false},
                {false, "50", "20", true},
                {true, "1", "800000", false},
                {false, "1", "800000", true},
        };
        for (std::size_t k = 0; k < groups.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(groups[k].FirstText, expected[k].FirstText);
            EXPECT_EQ(groups[k].LastText, expected[k].LastText);
            EXPECT_EQ(groups[k].ControlsEnabled, expected[k].ControlsEnabled);
        }
    }

    TEST(ToolFrame, SteppersRoundStepAndStopAtTheirBounds)
    {
        struct Case
        {
            const char *text;
            int delta;
            int range;
            int degree;
        };

        const Case cases[] = {
                {"10", 1, 11, 11},
                {"10", -1, 9, 9},
                {"2,5", 1, 3, 3}, // 2.5 rounds to the even 2
                {"3.5", -1, 3, 3}, // 3.5 rounds to 4
                {"1", -1, 1, 0},
                {"0", -1, 1, 0},
                {"820000", 1, 820000, 50},
                {"50", 1, 51, 50},
                {"", 1, 1, 1},
                {"-7", 1, -6, -6},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(stepPointRange(c.text, c.delta, ','), c.range);
            EXPECT_EQ(stepDegree(c.text, c.delta, ','), c.degree);
        }
        EXPECT_THROW(stepPointRange("1-2", 1, ','), common::ConversionError);
    }

    TEST(ToolFrame, TypedValuesAreDividedByTheirUnitFactor)
    {
        EXPECT_DOUBLE_EQ(2.0 / resistanceUnitFactor(5), 0.002); // "мОм"
        EXPECT_DOUBLE_EQ(2.0 / resistanceUnitFactor(3), 2000.0); // "КОм"
        EXPECT_DOUBLE_EQ(5.0 / currentUnitFactor(2), 5e-6);
        EXPECT_DOUBLE_EQ(5.0 / potentialUnitFactor(1), 5e-3);
        EXPECT_EQ(currentUnitFactor(9), 1.0);
    }

    TEST(ToolFrame, StaleFitEventsClearTheFlagAndSomeTakeTheFittedPolynomialAway)
    {
        const std::pair<FitEvent, bool> events[] = {
                {FitEvent::RangeEdited, false},
                {FitEvent::AllDataToggled, false},
                {FitEvent::PointsDeleted, false},
                {FitEvent::DiagramTypeClicked, true},
                {FitEvent::HiddenTypeClicked, false},
                {FitEvent::DisplayModeClicked, true},
                {FitEvent::WindowShown, false},
                {FitEvent::AnalysisRun, false},
        };
        for (const auto &[event, disables] : events) {
            SCOPED_TRACE(static_cast<int>(event));
            FitState state;
            state.Results.FitValid = 1;
            state.Choices = {true, true, "a", true, false, "b"};
            state.apply(event);
            EXPECT_EQ(state.Results.FitValid, 0);
            EXPECT_EQ(state.Choices.SubtractEnabled, !disables);
            EXPECT_EQ(state.Choices.SubtractSelected, !disables);
            EXPECT_EQ(state.Choices.SmoothEnabled, !disables);
            EXPECT_EQ(state.Choices.SubtractCaption, "a");
        }
    }

    TEST(ToolFrame, AFailingRunLeavesNothingBusyAndSaysWhatFailed)
    {
        ToolRunState state{false, "Скопировано"};
        Status ok = executeTool(state, [&] { EXPECT_TRUE(state.Busy); });
        EXPECT_TRUE(ok.ok());
        EXPECT_FALSE(state.Busy);
        EXPECT_EQ(state.StatusText, "Расчет закончен");

        state.StatusText = "Скопировано";
        Status failed = executeTool(state, [] { throw std::runtime_error("нет памяти"); });
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.message(), "Ошибка расчета: нет памяти");
        EXPECT_FALSE(state.Busy);
        EXPECT_EQ(state.StatusText, "Скопировано");
    }

} // namespace
} // namespace ovalis::processing::tools
