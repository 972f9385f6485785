/*
 * Works through a plan of channel configurations, one per call, and passes the report lines to the
 * sink as they arise. The start selects the channel and builds the plan, each check sends a frame
 * and reports its readings, and the finish returns the channel to idle and writes the closing
 * lines. A lost link is remembered in m_linkLost, which ends the checks and replaces the verdict.
 */
#include "core/service/ChannelSelfTest.h"

#include "core/service/ServiceChecks.h"

#include <mutex>

namespace ovalis::service {

ChannelSelfTest::ChannelSelfTest(ServicePort &port, const instrument::DeviceConstants &constants,
        char separator, LineSink sink)
    : m_port(port),
      m_constants(constants),
      m_sink(std::move(sink)),
      m_separator(separator),
      m_report(port.config(), separator)
{ }

void ChannelSelfTest::write(const std::vector<std::string> &lines)
{
    for (const std::string &line : lines)
        m_sink(line);
}

bool ChannelSelfTest::start(int channel)
{
    // Cleared before the link test, so after a refused start the plan is empty and linkLost() is
    // false, whatever the previous run left.
    m_report = SelfTestReport(m_port.config(), m_separator);
    m_plan.clear();
    m_next = 0;
    m_linkLost = false;
    m_channel = channel;
    if (!m_port.linkUp())
        return false;
    m_plan = planSelfTest(m_port.config());
    m_port.select(channel);
    device::Link::Pause(10);
    return true;
}

bool ChannelSelfTest::runNextCheck()
{
    if (m_linkLost || m_next >= m_plan.size())
        return false;
    if (!m_port.linkUp()) {
        m_linkLost = true;
        return false;
    }
    const SelfTestCheck &check = m_plan[m_next++];
    m_port.send(check.Frame);
    device::Link::Pause(10);
    // This reading is discarded; the next one is reported.
    m_port.readReadings();
    device::LiveReadings readings = m_port.readReadings();
    // Tested before reporting, so readings from a broken exchange never reach the error count.
    if (!m_port.linkUp()) {
        m_linkLost = true;
        return false;
    }
    write(m_report.addCheck(check, readings.Potential, readings.Current));
    // The last check is reported and still returns false: with three checks, the third call ends
    // the caller's loop.
    return m_next < m_plan.size();
}

void ChannelSelfTest::finish(bool accessCode, const std::string &serviceContact)
{
    if (!m_linkLost && m_port.linkUp()) {
        const device::ChannelConfigFrame idle = idleFrame(m_port.config().CurrentRangeCount);
        m_port.send(idle);
        device::Link::Pause(25);
        m_port.send(idle);
    }
    // Sending the idle frames can itself lose the link, hence the second test.
    if (m_linkLost || !m_port.linkUp()) {
        m_sink(SelfTestReport::LostLinkLine);
        return;
    }
    instrument::ChannelConstants constants;
    {
        // The constants are copied under the mutex and formatted after it is released, so the sink
        // never runs with the link locked.
        std::lock_guard lock(m_port.link().CommandMutex);
        constants = m_constants.Channel[m_channel];
    }
    write(m_report.closingLines(accessCode, constants, serviceContact));
}

void ChannelSelfTest::run(int channel, bool accessCode, const std::string &serviceContact)
{
    m_port.acquire();
    if (start(channel)) {
        while (runNextCheck()) { }
        finish(accessCode, serviceContact);
    }
    m_port.release();
}

} // namespace ovalis::service
