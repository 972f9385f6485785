#pragma once

#include "core/instrument/DeviceConstants.h"
#include "core/service/SelfTest.h"
#include "core/service/ServicePort.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace ovalis::service {

/// The automatic check of one channel against the instrument's internal equivalents: runs the
/// checks of planSelfTest one by one, writes the report line by line and ends with the verdict.
/// A window drives it check by check (start, runNextCheck until false, finish) so that it stays
/// responsive between checks; `run` does the whole test at once. The port must be held.
class ChannelSelfTest
{
public:
    using LineSink = std::function<void(const std::string &)>;

    ChannelSelfTest(ServicePort &port, const instrument::DeviceConstants &constants, char separator,
            LineSink sink);

    /// Selects the channel and plans the checks; false, with nothing sent, when the link is
    /// down.
    bool start(int channel);
    /// Runs the next check and writes its lines; false when none is left or the link has been
    /// lost (the check that lost it is not reported).
    bool runNextCheck();
    /// Ends the test: the idle configuration twice, the total, the verdict and with the access
    /// code the estimates. After a lost link only the lost-link line is written: readings that
    /// never arrived give no verdict.
    void finish(bool accessCode, const std::string &serviceContact);
    /// The whole test, with the port taken from the device thread for its duration.
    void run(int channel, bool accessCode, const std::string &serviceContact);

    int errorCount() const { return m_report.errorCount(); }

    bool linkLost() const { return m_linkLost; }

    std::size_t checkCount() const { return m_plan.size(); }

private:
    void write(const std::vector<std::string> &lines);

    ServicePort &m_port;
    const instrument::DeviceConstants &m_constants;
    LineSink m_sink;
    char m_separator;
    SelfTestReport m_report;
    std::vector<SelfTestCheck> m_plan;
    std::size_t m_next = 0;
    int m_channel = 1;
    bool m_linkLost = false;
};

} // namespace ovalis::service
