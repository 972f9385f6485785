#pragma once

#include "core/instrument/DeviceConstants.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace ovalis::techniques {

constexpr int ProgrammerSteps = 10;
constexpr int PlanRowCount = 50;
/// Rows of the plan that a scheduler job uploads.
constexpr int UploadedPlanRows = 20;
constexpr int MaxRecordedCycles = 100;

/// One row of the scheduler plan.
struct PlanRow
{
    std::uint8_t Filled = 0; ///< 0 = empty row
    std::uint8_t Kind = 0; ///< 1 a single-mode file, 2 a programmer file
    std::string FileName; ///< full path; its last four characters are the extension
    std::int32_t Cycles = 0;
    std::int32_t Skip = 0;
    double Duration = 0.0; ///< s
    double MemoryPercent = 0.0;

    friend bool operator==(const PlanRow &, const PlanRow &) = default;
};

/// The job the user has chosen for the next start: the work type, the single technique, the
/// programmer's steps and cycles, their forecasts and the scheduler plan. Steps and plan rows
/// are numbered from 1 and checked on every access.
struct JobState
{
    std::uint8_t SelectedModeKind = 0; ///< ModeKind of the single mode, 0 = none
    /// 1 while the single technique the editor shows is not the one its file holds: its last
    /// Apply was refused, or a work file was opened and not applied. No start runs then, since
    /// it would run values the user was told were refused, or an older file the user does not
    /// see.
    std::uint8_t SingleModeUnapplied = 0;
    std::uint8_t ProgrammerMode = 0; ///< 1: the work type is the programmer
    std::uint8_t SchedulerMode = 0; ///< 1: the work type is the scheduler
    instrument::RangeTable<std::uint8_t, ProgrammerSteps> StepModeKinds; ///< 0 = empty step
    std::int32_t ProgrammerCycles = 0; ///< 0 = no program applied
    std::int32_t ProgrammerSkip = 0;
    /// Index 0: the single mode or the program's total; 1..10: the programmer's steps.
    std::array<double, ProgrammerSteps + 1> JobMemoryPercent{};
    std::array<double, ProgrammerSteps + 1> JobDuration{}; ///< s, indexed as JobMemoryPercent
    std::uint8_t EditedStep = 0;
    std::uint8_t CopySourceStep = 0;
    instrument::RangeTable<PlanRow, PlanRowCount> PlanTable;

    friend bool operator==(const JobState &, const JobState &) = default;
};

/// Whether the run buttons offer a start: a single technique chosen outside the programmer, a
/// programmer step, or a filled plan row in the scheduler. Any of the three will do, so a
/// technique chosen before switching to an empty scheduler still offers the start, which
/// ProgramCount then refuses.
bool WorkProgramPresent(const JobState &job);

/// What the start command counts for the work type: filled plan rows for the scheduler, the
/// sum of the step kinds times the applied cycles for the programmer, 1 or 0 for a single
/// mode (0 while the shown technique is unapplied). A start needs a count above 0.
std::int64_t ProgramCount(const JobState &job);

/// The cycles a programmer run records: cycles / (skip + 1), truncated, at most 100; a negative
/// skip counts as 0.
std::int32_t RecordedCycles(std::int32_t cycles, std::int32_t skip);

/// The job selection shared by the windows, which choose the job, and the device thread, which
/// starts it and notes its upload progress. Readers take a consistent copy; writers change it
/// under the same lock, so the thread never starts a job that is half edited. The plan row each
/// channel runs is reported by the record decoder in device::SchedulerBlocks::PlanRowRunning.
class JobSelection
{
public:
    JobState state() const;
    /// Runs `change` on the job under the lock.
    void update(const std::function<void(JobState &)> &change);

    /// The program's start-up: every job field empty; plan rows keep their cycles and skips.
    void resetForStartup();
    /// After connecting: no single technique, no programmer steps and cycles, single-mode work.
    void resetAfterConnection();
    /// The programmer's reset after a connection attempt or disconnection: programmer work type
    /// with empty steps, their forecasts and no cycles applied.
    void ResetProgrammer();

    /// Plan row being uploaded (0 = none) and its step 0..10, written by the device thread.
    std::atomic<std::uint8_t> PlanUploadRow{0};
    std::atomic<std::uint8_t> PlanUploadStep{0};

private:
    mutable std::mutex m_mutex;
    JobState m_job;
};

} // namespace ovalis::techniques
