#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ovalis::instrument {
struct DeviceConfig;
}

namespace ovalis::device {

class DeviceCommands;
class SharedState;
struct DeviceThreadParts;

/// How much of a channel's memory `bytes` is, as the user is told: its data records and bytes.
std::string memoryAmountText(std::int32_t bytes);

/// Whether channel ch holds a run this program started on the instrument now connected and has
/// not read to its end.
bool runLostSightOf(const SharedState &state, const instrument::DeviceConfig &config, int ch);

/// Looks at the memory of channel ch, found idle, from its full status just read: a run this
/// program started on the instrument now connected and lost sight of is taken up as one that
/// has just ended, so that the device thread loads and saves it; any other data not read raise
/// UnreadMemoryFound. Returns the line the memo shows of what was found, if any; nothing is
/// concluded while the channel's status is not known.
std::optional<std::string> lookAtIdleMemory(
        SharedState &state, const instrument::DeviceConfig &config, int ch);

/// lookAtIdleMemory on the instrument connected: a memory that this program read to its end
/// before, on this instrument and channel, is first recognised by its last block read again, so
/// that it is not named as data not read.
std::optional<std::string> lookAtIdleMemory(
        const DeviceThreadParts &parts, DeviceCommands &commands, int ch);

} // namespace ovalis::device
