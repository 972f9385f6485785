/*
 * Looks at an idle channel whose memory may hold a run started before the link was lost, and
 * checks the outcome case by case. lookAtIdleMemory combines the channel's status, the remembered
 * run and the instrument's type code and serial number. It returns a line to report or nothing,
 * and leaves its decision in the shared state: the request slot, the enabled flag, the remembered
 * run and the unread-memory signal.
 */
#include "core/device/IdleMemory.h"

#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace ovalis;
namespace Action = device::Action;
using device::ChannelRequest;
using device::StartedRun;

TEST(IdleMemory, ARunIsTakenUpOnlyFromAKnownStatusOfTheInstrumentThatStartedIt)
{
    struct Case
    {
        const char *name;
        std::optional<std::int32_t> writePointer; ///< std::nullopt: no status read
        std::optional<StartedRun> run;
        std::optional<std::string> line;
        bool takenUp;
        bool runKept;
        bool named;
    };

    // The report counts records as well as bytes: 1000 bytes make 200 records, 5 bytes to a
    // record.
    const std::string takenUp = "Канал 2: работа, запущенная до потери связи с прибором, "
                                "закончилась в приборе; ее данные загружаются и будут сохранены "
                                "автоматически (записей: 200, 1000 байт)";
    const std::string empty =
            "Канал 2: данных работы, запущенной до потери связи с прибором, в памяти прибора нет";
    const StartedRun here{25, 7};
    const Case cases[] = {
            {"started here, data not read", 1000, here, takenUp, true, true, false},
            {"started here, nothing written", 0, here, empty, false, false, false},
            // A status not read tells nothing: the run stays remembered for a later look.
            {"started here, status not read", std::nullopt, here, std::nullopt, false, true, false},
            {"another instrument's run", 1000, StartedRun{25, 8}, std::nullopt, false, true, true},
            {"a serial number never read", 1000, StartedRun{25, std::nullopt}, std::nullopt, false,
                    true, true},
            {"no run of this program", 1000, std::nullopt, std::nullopt, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        device::SharedState state;
        instrument::DeviceConfig config;
        config.ChassisTypeCode = 25;
        config.SerialNumber = 7;
        // The slots start at Stop, so a StartWork found in slot 2 afterwards can only come from
        // the look itself.
        state.Requests.resetAll({Action::Stop, 1});
        if (c.writePointer) {
            device::ChannelStatus status;
            status.WorkState = 1;
            status.WritePointer = *c.writePointer;
            state.setChannelStatus(2, status);
        }
        state.setStartedRun(2, c.run);

        EXPECT_EQ(device::lookAtIdleMemory(state, config, 2), c.line);
        const ChannelRequest slot{c.takenUp ? Action::StartWork : Action::Stop, 1};
        EXPECT_EQ(state.Requests.get(2), slot);
        EXPECT_EQ(state.ChannelEnabled[2].load(), c.takenUp ? 1 : 0);
        EXPECT_EQ(state.startedRun(2).has_value(), c.runKept);
        // The signal is raised for 1000 bytes that cannot be tied to a run of this instrument, and
        // stays 0 when the run is taken up, the memory is empty or the status is unknown.
        EXPECT_EQ(state.Signals.UnreadMemoryFound[2].load(), c.named ? 1 : 0);
    }
}
