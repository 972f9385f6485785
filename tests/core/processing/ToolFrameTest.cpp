/*
 * Exercises three pieces of state handling on hand-filled values, with no window involved:
 * ApplyAllDataRanges on the range groups, FitState::apply for each event, and executeTool around a
 * callable. The tests give the fields recognisable values, make the call and compare the fields
 * afterwards, so a field that must stay untouched is checked as closely as one that must change.
 */
#include "core/processing/tools/ToolFrame.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ovalis::processing::tools {
namespace {

    TEST(ToolFrame, AllDataBoxesSetTheWholeStepAndLockTheirRange)
    {
        PointRangeGroups groups{};
        groups[0] = {true, "5", "7", true};
        // The first member decides the outcome. Here it is false, so the texts stay as typed, even
        // with 50 above 20, and the controls are enabled again.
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
            // A new state for each event: apply changes it in place, and one event's result would
            // hide the next one's.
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
        // The callable checks Busy itself, because the flag is cleared again by the time
        // executeTool returns.
        Status ok = executeTool(state, [&] { EXPECT_TRUE(state.Busy); });
        EXPECT_TRUE(ok.ok());
        EXPECT_FALSE(state.Busy);
        EXPECT_EQ(state.StatusText, "Расчет закончен");

        // A text other than the success message, so that the last check can tell a status left
        // alone from one written by the failed run.
        state.StatusText = "Скопировано";
        Status failed = executeTool(state, [] { throw std::runtime_error("нет памяти"); });
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.message(), "Ошибка расчета: нет памяти");
        EXPECT_FALSE(state.Busy);
        EXPECT_EQ(state.StatusText, "Скопировано");
    }

} // namespace
} // namespace ovalis::processing::tools
