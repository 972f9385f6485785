#pragma once

#include "core/device/DeviceCommands.h"
#include "core/device/Link.h"
#include "core/device/Retries.h"
#include "core/instrument/DeviceConfig.h"

#include <cstdint>

namespace ovalis::service {

/// The service window's use of the port: it takes the port from the device thread for a check
/// and gives it back afterwards, and runs the check's commands through the retry wrappers.
/// User-interface thread only.
class ServicePort
{
public:
    ServicePort(device::Link &link, device::LinkRetries &retries,
            const instrument::DeviceConfig &config)
        : m_link(link),
          m_state(link.state()),
          m_retries(retries),
          m_config(config)
    { }

    ServicePort(const ServicePort &) = delete;
    ServicePort &operator=(const ServicePort &) = delete;

    ~ServicePort() { release(); }

    /// ServiceLock := 1 and the device thread leaves the port: a pass under way is finished
    /// first (the wait runs the message pump).
    void acquire();
    /// ServiceLock := 0, and PollingEnabled is given back as it was when the port was taken
    /// (while the link is up), so the device thread is never left without polling. Does nothing
    /// when the port is not held.
    void release();

    bool held() const { return m_held; }

    bool linkUp() const { return m_state.LinkUp.load() == 1; }

    /// Selects the channel, waits `selectPauseMs`, sends `frame` and waits 5 ms.
    void setUp(int channel, const device::ChannelConfigFrame &frame, int selectPauseMs);
    /// The readings command; its result is in LiveReadings.
    device::LiveReadings readReadings();
    void readStatus(int channel);
    /// The instrument's part of ending a check: the idle configuration with the cell off, then
    /// the channel's status.
    void sendIdle(int channel);
    void select(int channel);
    void send(const device::ChannelConfigFrame &frame);

    device::Link &link() { return m_link; }

    const instrument::DeviceConfig &config() const { return m_config; }

private:
    device::Link &m_link;
    device::SharedState &m_state;
    device::LinkRetries &m_retries;
    const instrument::DeviceConfig &m_config;
    bool m_held = false;
    std::uint8_t m_pollingBefore = 0;
};

} // namespace ovalis::service
