#pragma once

#include "InstrumentRig.h"
#include "ServiceModel.h"
#include "core/catalogue/CatalogueFixture.h"
#include "core/service/ChannelSelfTest.h"
#include "core/service/ServicePort.h"

#include <functional>
#include <string>
#include <vector>

namespace ovalis::test {

/// The program's link connected to a simulated one-channel instrument whose measuring side
/// answers the service configurations, with the capability record of its catalogue entry.
class ServiceRig
{
public:
    explicit ServiceRig(sim::ServiceModel model = {})
    {
        rig.instrument.setServiceModel(model);
        RecordingSink sink(rig.config);
        catalogue::ModelCatalogue models(rig.config, rig.state, sink);
        models.FillModelCapabilities(*catalogue::entryForChassis(25, 2));
        rig.state.PollingEnabled = 1;
    }

    /// The whole self-test of channel 1; the report's lines.
    std::vector<std::string> selfTest(
            bool accessCode = false, const std::function<void(std::size_t)> &afterLine = {})
    {
        std::vector<std::string> lines;
        service::ChannelSelfTest test(port, rig.constants, ',', [&](const std::string &line) {
            lines.push_back(line);
            if (afterLine)
                afterLine(lines.size());
        });
        test.run(1, accessCode, "сервисного центра");
        return lines;
    }

    test::InstrumentRig rig{sim::InstrumentSetup::oneChannel(25)};
    service::ServicePort port{rig.link, rig.retries, rig.config};
};

} // namespace ovalis::test
