#pragma once

#include "core/common/Result.h"
#include "core/device/Link.h"
#include "core/device/SharedState.h"
#include "core/device/WorkProgramImage.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ovalis::device {

/// The scheduler row whose steps are being loaded: the row number being uploaded and the row's
/// cycle count, skip count and file as the scheduler's plan holds them.
struct SchedulerHeader
{
    std::int32_t PlanUploadRow = 0; ///< 1..20
    std::int32_t Cycles = 1;
    std::int32_t Skip = 0;
    std::string FileName; ///< the row's mode or programmer file, full path, UTF-8
};

inline constexpr std::size_t PlanNameSize = 24;

/// The row's file name as the instrument shows it: the last 24 characters of the name without
/// its folder and its four-character extension, right-aligned in blanks, every character the
/// instrument cannot show (Cyrillic letters and blanks among them) sent as a blank.
std::array<std::uint8_t, PlanNameSize> PlanNameField(std::string_view fileName);

/// Loads work programs into the selected channel. Runs on the thread that holds the port, with
/// Link::CommandMutex held for the whole exchange.
class WorkProgramTransmission
{
public:
    static constexpr std::uint8_t LoadCommand = 11;
    static constexpr std::uint8_t SchedulerLoadCommand = 60;

    WorkProgramTransmission(Link &link, SharedState &state, const instrument::DeviceConfig &config,
            const instrument::DeviceConstants &constants)
        : m_link(link),
          m_state(state),
          m_config(config),
          m_constants(constants)
    { }

    WorkProgramTransmission(const WorkProgramTransmission &) = delete;
    WorkProgramTransmission &operator=(const WorkProgramTransmission &) = delete;

    /// Builds the work program of `modeFile` as step `step` and loads it: with command 11, or,
    /// for a scheduler plan, with command 60 and the row's header. The result is the error count:
    /// 0 when the instrument acknowledged (and while the link is down, when nothing is done), 1
    /// when the acknowledgement did not come or was wrong. A build that is refused sends nothing
    /// and gives the message to show.
    Result<std::int32_t> SendWorkProgram(const std::filesystem::path &modeFile, std::uint8_t step,
            const std::optional<SchedulerHeader> &scheduler = std::nullopt);

private:
    std::int32_t load(const WorkProgramImage &image);
    std::int32_t loadScheduled(
            const WorkProgramImage &image, std::uint8_t step, const SchedulerHeader &scheduler);
    /// A byte to the instrument, unless the link went down meanwhile.
    void send(std::uint8_t byte);
    /// `bytes` through FrameBuffer, then their checksum.
    void sendFrame(std::span<const std::uint8_t> bytes);
    void log(std::string text);

    Link &m_link;
    SharedState &m_state;
    const instrument::DeviceConfig &m_config;
    const instrument::DeviceConstants &m_constants;
};

} // namespace ovalis::device
