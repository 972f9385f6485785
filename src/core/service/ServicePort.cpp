/*
 * Takes the port from the device thread for a service check, runs the check's commands and hands
 * the port back. acquire() and release() share one held flag, so repeating either does nothing;
 * the commands themselves do not test it.
 */
#include "core/service/ServicePort.h"

#include "core/service/ServiceChecks.h"

namespace ovalis::service {

void ServicePort::acquire()
{
    if (m_held)
        return;
    // Set before the port is taken, because the message pump running during that wait could lead
    // to a second call.
    m_held = true;
    m_state.ServiceLock = 1;
    m_pollingBefore = m_state.PollingEnabled.load();
    m_link.takePortFromThread();
}

void ServicePort::release()
{
    if (!m_held)
        return;
    m_held = false;
    m_state.ServiceLock = 0;
    // With the link down the saved polling state is not written back.
    if (linkUp())
        m_state.PollingEnabled = m_pollingBefore;
}

void ServicePort::select(int channel)
{
    (void)m_retries.SelectChannelWithRetry(channel);
}

void ServicePort::send(const device::ChannelConfigFrame &frame)
{
    (void)m_retries.SendChannelConfigWithRetry(frame);
}

void ServicePort::setUp(int channel, const device::ChannelConfigFrame &frame, int selectPauseMs)
{
    select(channel);
    device::Link::Pause(selectPauseMs);
    send(frame);
    device::Link::Pause(5);
}

device::LiveReadings ServicePort::readReadings()
{
    (void)m_retries.ReadReadingsWithRetry();
    return m_state.liveReadings();
}

void ServicePort::readStatus(int channel)
{
    (void)m_retries.ReadChannelStatusWithRetry(channel);
}

void ServicePort::sendIdle(int channel)
{
    if (!linkUp())
        return;
    select(channel);
    device::Link::Pause(7);
    send(idleFrame(m_config.CurrentRangeCount));
    device::Link::Pause(7);
    readStatus(channel);
}

} // namespace ovalis::service
