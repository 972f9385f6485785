#pragma once

#include "core/common/Result.h"
#include "core/device/DeviceCommands.h"
#include "core/device/Link.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"
#include "core/service/ConstantsBlock.h"

#include <cstdint>
#include <vector>

namespace ovalis::service {

/// Reading and writing the instrument's constants block for the calibration window, on the
/// calling thread, which must hold the port (the device thread kept off it). It keeps its own
/// copy of the last block read, so that a write sends back the bytes it does not set as the
/// instrument gave them.
class CalibrationSession
{
public:
    CalibrationSession(device::Link &link, device::DeviceCommands &commands,
            instrument::DeviceConfig &config, instrument::DeviceConstants &constants)
        : m_link(link),
          m_commands(commands),
          m_config(config),
          m_constants(constants)
    { }

    BlockForm form() const { return blockFormFor(m_config); }

    const instrument::DeviceConfig &config() const { return m_config; }

    const instrument::DeviceConstants &constants() const { return m_constants; }

    device::DeviceCommands &commands() { return m_commands; }

    bool linkUp() const { return m_link.state().LinkUp.load() == 1; }

    /// Selects channel ch on a multichannel instrument; 0 at once on the others.
    [[nodiscard]] std::int32_t selectChannel(int ch);
    /// Reads the constants of channel ch (the instrument's one block in the 500-byte form) and,
    /// when the read succeeded or the link is down, shows them in `values`. A failed read
    /// changes neither the constants nor `values`. Returns the read's error count.
    [[nodiscard]] std::int32_t read(int ch, CalibrationValues &values);
    /// Builds the whole block from `values` and sends it to channel ch (selected by the
    /// caller). Nothing is sent when the block cannot be built, or when no block of that channel
    /// was read since the link came up: the message says why. Otherwise the acknowledgement's
    /// error count (0 while the link is down, when nothing is sent).
    Result<std::int32_t> write(int ch, const CalibrationValues &values);
    /// True once a block of channel ch was read.
    bool hasRead(int ch) const;

private:
    device::Link &m_link;
    device::DeviceCommands &m_commands;
    instrument::DeviceConfig &m_config;
    instrument::DeviceConstants &m_constants;
    std::vector<std::uint8_t> m_lastRead;
    int m_lastReadChannel = 0;
};

} // namespace ovalis::service
