#pragma once

#include "core/common/Result.h"
#include "core/device/DeviceThreadParts.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ovalis::device {

class DeviceCommands;
class LinkRetries;
class WorkProgramTransmission;

/// One step of a programmer file as a scheduler row uploads it: the step's kind and the 100
/// lines of its mode file, the first of which the step file replaces by the kind.
struct ProgrammerFileStep
{
    std::int32_t ModeKind = 0;
    std::vector<std::string> Lines; ///< UTF-8, 100 lines
};

/// A programmer file as a scheduler row reads it: cycles, skip count and the ten steps.
struct ProgrammerFileJob
{
    std::int32_t Cycles = 0;
    std::int32_t Skip = 0;
    std::array<ProgrammerFileStep, 10> Steps;
};

/// Reads a programmer file as the scheduler upload needs it; a file that cannot be read or is
/// short or malformed is refused with a message naming the file and the line.
Result<ProgrammerFileJob> ReadProgrammerFileJob(const std::filesystem::path &file);

/// Writes the mode file of step 1..10 of `job` as the upload sends it: its kind on line 1, then
/// lines 2 to 100 of the step.
Status WriteProgrammerStepFile(const std::filesystem::path &file, const ProgrammerFileStep &step);

/// Writes the mode file of an empty step: 120 lines, each the integer 0.
Status WriteEmptyJobFile(const std::filesystem::path &file);

/// Prepares a channel and starts the job the user selected, on the device thread: a single
/// technique, a programmer program or a scheduler plan. The job's files are checked before the
/// instrument is touched, so a missing or bad file leaves the channel's previous data in the
/// instrument. A start that cannot be completed (a bad file, a link that is lost or that does not
/// take a command) is abandoned with one log line and leaves the slot idle, (0, 1); a start the
/// instrument acknowledged, or whose status shows it carried out, leaves it working, (2, 1), even
/// when the link is closed just after. A start whose outcome stays unknown has lost the link; its
/// log line says that the run may be in the instrument, and the slot is left idle as well. Every
/// start that reaches the instrument is kept as the channel's started run (SharedState) until
/// its data are read to their end.
class JobUpload
{
public:
    JobUpload(const DeviceThreadParts &parts, DeviceCommands &commands, LinkRetries &retries,
            WorkProgramTransmission &transmission, ThreadPauses &pauses)
        : m_parts(parts),
          m_commands(commands),
          m_retries(retries),
          m_transmission(transmission),
          m_pauses(pauses)
    { }

    JobUpload(const JobUpload &) = delete;
    JobUpload &operator=(const JobUpload &) = delete;

    /// A single technique or a programmer program; true when the run was started.
    bool StartJob(int ch);
    /// The scheduler plan; true when the run was started.
    bool StartSchedulerJob(int ch);

private:
    class Abandon;

    /// The common preparation: the channel's live data, selection, erasure of the data memory
    /// and the work program, the protective limits and the experiment name.
    void prepare(int ch);
    /// Sends one work program through the retry wrapper.
    void sendProgram(const std::function<Result<std::int32_t>()> &send);
    void startWork(int ch, std::int32_t cycles, std::int32_t skip, std::uint8_t schedulerMode,
            const std::string &line);
    /// Ends the start when the link went or a command was not taken.
    void checkLink(std::int32_t errors);
    /// Refuses the start when the work program of `file` cannot be built.
    void checkBuild(const std::filesystem::path &file, std::uint8_t step) const;
    void checkProtection() const;
    void abandon(int ch, const std::string &why);
    void log(std::string text, std::uint8_t showInMemo);
    void showUploadStep(std::uint8_t row, std::uint8_t step);
    std::filesystem::path programFolder() const;

    DeviceThreadParts m_parts;
    DeviceCommands &m_commands;
    LinkRetries &m_retries;
    WorkProgramTransmission &m_transmission;
    ThreadPauses &m_pauses;
};

} // namespace ovalis::device
