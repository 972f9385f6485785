/*
 * Checks the shared record of what the instrument is to run: a single technique, a program of
 * steps or a plan of rows. Plain JobState values are used to test the rules that derive presence
 * and counts. JobSelection wraps such a state, changes it through update() and hands out copies
 * through state(), and the reset cases refill it before each kind of reset to see what survives.
 * The last case runs an editing thread against a reading one to show that an update becomes
 * visible as a whole.
 */
#include "core/techniques/JobSelection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace ovalis::techniques;

namespace {

// Puts a non-zero value in every field the reset cases look at, so a cleared field can be told
// from one that was left alone.
JobState filledJob()
{
    JobState job;
    job.SelectedModeKind = 4;
    job.ProgrammerMode = 1;
    job.SchedulerMode = 1;
    job.ProgrammerCycles = 12;
    job.ProgrammerSkip = 2;
    job.EditedStep = 3;
    job.CopySourceStep = 4;
    // fill() also covers slot 0, which belongs to the single mode; the steps use slots 1 to
    // ProgrammerSteps.
    job.JobMemoryPercent.fill(5.0);
    job.JobDuration.fill(60.0);
    for (int n = 1; n <= ProgrammerSteps; ++n)
        job.StepModeKinds[n] = 1;
    for (int row = 1; row <= PlanRowCount; ++row)
        job.PlanTable[row] = {1, 2, "/home/u/plan.vpf", 3, 1, 100.0, 2.5};
    return job;
}

} // namespace

TEST(JobSelection, WorkTypeDecidesWhetherThereIsAProgram)
{
    struct Case
    {
        const char *name;
        std::uint8_t programmer, scheduler, selected;
        std::uint8_t step5Kind;
        std::int32_t cycles;
        bool planRow;
        bool present;
        std::int64_t count;
    };

    // The mode flags decide which data counts. A selected technique is ignored under the
    // programmer but still makes a program present under the scheduler, while programmed steps
    // mean nothing to the scheduler. Presence and count are separate answers: steps with zero
    // cycles are present with a count of 0. The programmer's 12 comes from kind 3 in one step
    // times 4 cycles.
    const Case cases[] = {
            {"single mode without a technique", 0, 0, 0, 3, 4, true, false, 0},
            {"single mode with one", 0, 0, 8, 0, 0, false, true, 1},
            {"programmer without steps", 1, 0, 8, 0, 4, true, false, 0},
            {"programmer with steps", 1, 0, 0, 3, 4, false, true, 12},
            {"programmer never applied", 1, 0, 0, 3, 0, false, true, 0},
            {"scheduler with an empty plan", 0, 1, 0, 3, 4, false, false, 0},
            {"technique left from single mode", 0, 1, 8, 0, 0, false, true, 0},
            {"scheduler with a row", 0, 1, 0, 0, 0, true, true, 1},
            {"scheduler wins over the programmer", 1, 1, 0, 3, 4, true, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        JobState job;
        job.ProgrammerMode = c.programmer;
        job.SchedulerMode = c.scheduler;
        job.SelectedModeKind = c.selected;
        job.StepModeKinds[5] = c.step5Kind;
        job.ProgrammerCycles = c.cycles;
        // Row 50 stands alone in the plan, so the search for a filled row may not stop at the
        // first empty one.
        job.PlanTable[50].Filled = c.planRow ? 1 : 0;
        EXPECT_EQ(WorkProgramPresent(job), c.present);
        EXPECT_EQ(ProgramCount(job), c.count);
    }

    JobState large;
    large.ProgrammerMode = 1;
    for (int n = 1; n <= ProgrammerSteps; ++n)
        large.StepModeKinds[n] = 10;
    // Two billion fits the 32-bit cycle field, but the product of 200 billion does not, so the
    // multiplication has to be done in 64 bits.
    large.ProgrammerCycles = 2'000'000'000;
    EXPECT_EQ(ProgramCount(large), 200'000'000'000) << "the count does not overflow";
}

TEST(JobSelection, RecordedCyclesAreCyclesOverSkipPlusOneAtMostAHundred)
{
    // The division drops the remainder: 7 cycles with a skip of 2 give 7 / 3 = 2. A skip of -1
    // would make the divisor zero, yet the result is all 5 cycles. Negative cycle counts give 0.
    // The last entry has the largest skip whose increment still fits an int.
    const std::tuple<int, int, int> cases[] = {{10, 0, 10}, {10, 1, 5}, {7, 2, 2}, {1000, 0, 100},
            {5, -1, 5}, {0, 0, 0}, {-3, 0, 0}, {2'147'483'647, 2'147'483'646, 1}};
    for (auto [cycles, skip, recorded] : cases) {
        SCOPED_TRACE(std::to_string(cycles) + " / " + std::to_string(skip));
        EXPECT_EQ(RecordedCycles(cycles, skip), recorded);
    }
}

TEST(JobSelection, StepsAndPlanRowsAreCheckedOnEveryAccess)
{
    JobState job;
    // Steps are numbered from 1, so index 0 is rejected just like the one past the end.
    EXPECT_THROW(job.StepModeKinds[0] = 1, std::out_of_range);
    EXPECT_THROW(job.StepModeKinds[ProgrammerSteps + 1] = 1, std::out_of_range);
    EXPECT_THROW((void)job.PlanTable[PlanRowCount + 1], std::out_of_range);
    // The rejected writes must not have changed anything before throwing.
    EXPECT_EQ(job, JobState{});
}

TEST(JobSelection, ResetsClearWhatEachMomentClears)
{
    JobSelection selection;
    selection.update([](JobState &job) { job = filledJob(); });
    // The upload position lives beside the job state and not in it, so it is set and read
    // separately from update() and state().
    selection.PlanUploadRow = 3;
    selection.PlanUploadStep = 2;
    selection.resetForStartup();
    JobState job = selection.state();
    EXPECT_EQ(job.SchedulerMode, 0);
    EXPECT_EQ(job.ProgrammerMode, 0);
    EXPECT_EQ(job.SelectedModeKind, 0);
    EXPECT_EQ(job.EditedStep, 0);
    EXPECT_EQ(job.CopySourceStep, 0);
    EXPECT_EQ(job.JobMemoryPercent, (std::array<double, ProgrammerSteps + 1>{}));
    EXPECT_EQ(job.JobDuration, (std::array<double, ProgrammerSteps + 1>{}));
    EXPECT_EQ(job.StepModeKinds, (JobState{}.StepModeKinds));
    // Only the fourth and fifth fields of the plan row, 3 and 1, keep the values given by
    // filledJob().
    EXPECT_EQ(job.PlanTable[7], (PlanRow{0, 0, "", 3, 1, 0.0, 0.0})) << "cycles and skip stay";
    EXPECT_EQ(job.ProgrammerCycles, 12);
    EXPECT_EQ(selection.PlanUploadRow.load(), 0);
    EXPECT_EQ(selection.PlanUploadStep.load(), 0);

    // The job is filled again because the previous reset left zeros, which would hide what this
    // one clears. After a connection the scheduler flag and the forecasts survive, but the
    // programmer's cycles do not, the reverse of the startup reset.
    selection.update([](JobState &j) { j = filledJob(); });
    selection.resetAfterConnection();
    job = selection.state();
    EXPECT_EQ(job.StepModeKinds, (JobState{}.StepModeKinds));
    EXPECT_EQ(job.ProgrammerCycles, 0);
    EXPECT_EQ(job.ProgrammerMode, 0);
    EXPECT_EQ(job.SelectedModeKind, 0);
    EXPECT_EQ(job.SchedulerMode, 1);
    EXPECT_EQ(job.JobDuration[4], 60.0);

    selection.update([](JobState &j) { j = filledJob(); });
    // Clears the programmer's contents while leaving its mode switched on. Forecast slots from 1
    // upward go to zero, and slot 0 is kept.
    selection.ResetProgrammer();
    job = selection.state();
    EXPECT_EQ(job.ProgrammerMode, 1);
    EXPECT_EQ(job.SelectedModeKind, 0);
    EXPECT_EQ(job.StepModeKinds, (JobState{}.StepModeKinds));
    EXPECT_EQ(job.ProgrammerCycles, 0);
    EXPECT_EQ(job.JobMemoryPercent[0], 5.0) << "the single mode's forecast stays";
    EXPECT_EQ(job.JobMemoryPercent[10], 0.0);
    EXPECT_EQ(job.JobDuration[1], 0.0);
}

TEST(JobSelection, TheDeviceThreadNeverSeesAHalfEditedJob)
{
    // The programmer applies kinds and cycles together; every copy shows them matching.
    JobSelection selection;
    std::atomic<bool> done = false;
    // Declared after the selection and the flag, so it is destroyed first. Its destructor joins
    // the thread, and the lambda's references stay valid even if an assertion below leaves the
    // test early.
    std::jthread editor([&] {
        // The end value must stay below 255, or the 8-bit counter would wrap and the loop would
        // never finish.
        for (std::uint8_t kind = 1; kind <= 200; ++kind)
            selection.update([kind](JobState &job) {
                for (int n = 1; n <= ProgrammerSteps; ++n)
                    job.StepModeKinds[n] = kind;
                job.ProgrammerCycles = kind;
            });
        done = true;
    });
    while (!done) {
        // Takes one copy and compares within it. Calling state() for each step could mix two
        // updates and fail without any tearing. The first copy may predate every update, and it
        // matches too because kinds and cycles both start at zero.
        JobState job = selection.state();
        for (int n = 1; n <= ProgrammerSteps; ++n)
            ASSERT_EQ(job.StepModeKinds[n], job.ProgrammerCycles);
    }
}
