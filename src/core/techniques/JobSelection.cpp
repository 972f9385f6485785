/*
 * Holds the chosen job behind one mutex and works out from it whether, and how much, there is to
 * run. Readers take a copy through state(), while update() and the resets change the job in place
 * under the lock. The free functions take no lock themselves, so they belong on such a copy or
 * inside an update() callback. The upload position is kept apart in two atomics that the mutex
 * does not cover.
 */
#include "core/techniques/JobSelection.h"

#include <algorithm>

namespace ovalis::techniques {

namespace {

    // Expects the caller to hold the lock. Counting starts at 1 because index 0 of the forecasts
    // belongs to the single mode or the program's total.
    void clearSteps(JobState &job)
    {
        for (int n = 1; n <= ProgrammerSteps; ++n) {
            job.StepModeKinds[n] = 0;
            job.JobMemoryPercent[static_cast<std::size_t>(n)] = 0.0;
            job.JobDuration[static_cast<std::size_t>(n)] = 0.0;
        }
    }

    int filledRows(const JobState &job)
    {
        int filled = 0;
        for (int row = 1; row <= PlanRowCount; ++row)
            if (job.PlanTable[row].Filled != 0)
                ++filled;
        return filled;
    }

    // This adds up kind numbers, not steps: two steps of kinds 3 and 5 give 8. A sum of 0 means
    // that every step is empty.
    int stepKindSum(const JobState &job)
    {
        int sum = 0;
        for (int n = 1; n <= ProgrammerSteps; ++n)
            sum += job.StepModeKinds[n];
        return sum;
    }

} // namespace

bool WorkProgramPresent(const JobState &job)
{
    return (job.ProgrammerMode == 0 && job.SelectedModeKind > 0)
            || (job.ProgrammerMode == 1 && stepKindSum(job) > 0)
            || (job.SchedulerMode == 1 && filledRows(job) > 0);
}

std::int64_t ProgramCount(const JobState &job)
{
    // The scheduler is tested first, so it decides the count even when ProgrammerMode is also 1.
    if (job.SchedulerMode == 1)
        return filledRows(job);
    // Widening before the multiplication keeps a large cycle count from overflowing; a step sum of
    // 8 with 10 cycles gives 80, and no applied cycles give 0.
    if (job.ProgrammerMode == 1)
        return std::int64_t{stepKindSum(job)} * job.ProgrammerCycles;
    return job.SelectedModeKind > 0 && job.SingleModeUnapplied == 0 ? 1 : 0;
}

std::int32_t RecordedCycles(std::int32_t cycles, std::int32_t skip)
{
    // 10 cycles with a skip of 3 record 10 / 4 = 2, and 250 with a skip of 1 give 125, held to
    // 100. The sum is 64-bit so that the largest skip plus 1 cannot overflow.
    std::int64_t recorded = std::int64_t{cycles} / (std::int64_t{std::max(skip, 0)} + 1);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(recorded, 0, MaxRecordedCycles));
}

JobState JobSelection::state() const
{
    // The returned copy is made before the lock is released, so it never mixes two edits.
    std::lock_guard lock(m_mutex);
    return m_job;
}

void JobSelection::update(const std::function<void(JobState &)> &change)
{
    std::lock_guard lock(m_mutex);
    // The callback runs with the mutex held and std::mutex is not recursive, so it must not call
    // back into this object's locking methods.
    change(m_job);
}

void JobSelection::resetForStartup()
{
    {
        std::lock_guard lock(m_mutex);
        // The fields are cleared one by one because assigning an empty PlanRow would also wipe
        // Cycles and Skip.
        for (int row = 1; row <= PlanRowCount; ++row) {
            PlanRow &plan = m_job.PlanTable[row];
            plan.Filled = 0;
            plan.Kind = 0;
            plan.FileName.clear();
            plan.Duration = 0.0;
            plan.MemoryPercent = 0.0;
        }
        m_job.SchedulerMode = 0;
        m_job.ProgrammerMode = 0;
        m_job.SelectedModeKind = 0;
        m_job.SingleModeUnapplied = 0;
        m_job.EditedStep = 0;
        m_job.CopySourceStep = 0;
        m_job.JobMemoryPercent[0] = 0.0;
        m_job.JobDuration[0] = 0.0;
        clearSteps(m_job);
    }
    // These are stored after the lock is released, so a reader may briefly see the emptied job
    // with the old upload position.
    PlanUploadRow = 0;
    PlanUploadStep = 0;
}

void JobSelection::resetAfterConnection()
{
    std::lock_guard lock(m_mutex);
    // Only the kinds are cleared here; clearSteps would drop the steps' forecasts as well.
    for (int n = 1; n <= ProgrammerSteps; ++n)
        m_job.StepModeKinds[n] = 0;
    m_job.ProgrammerCycles = 0;
    m_job.ProgrammerMode = 0;
    m_job.SelectedModeKind = 0;
    m_job.SingleModeUnapplied = 0;
}

void JobSelection::ResetProgrammer()
{
    std::lock_guard lock(m_mutex);
    m_job.ProgrammerMode = 1;
    m_job.SelectedModeKind = 0;
    m_job.SingleModeUnapplied = 0;
    clearSteps(m_job);
    m_job.ProgrammerCycles = 0;
}

} // namespace ovalis::techniques
