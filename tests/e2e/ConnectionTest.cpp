#include "Instrument.h"
#include "QuietModelWindows.h"
#include "core/catalogue/ModelCatalogue.h"
#include "core/catalogue/ModelLoadSink.h"
#include "core/control/InstrumentConnection.h"
#include "core/device/Analyser.h"
#include "core/device/Link.h"
#include "core/device/LiveDataStore.h"
#include "core/device/SchedulerBlocks.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"
#include "core/techniques/JobSelection.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace ovalis;

namespace {

/// Stands in for the windows: records what the connection tells them.
class RecordingWindows : public control::ConnectionObserver, public test::QuietModelWindows
{
public:
    void statusMessage(const std::string &text, int toMemo) override
    {
        if (toMemo == 1)
            Memo.push_back(text);
    }

    void messageWindow(const std::string &text) override { Messages.push_back(text); }

    void scanList(const std::vector<std::string> &lines) override { List = lines; }

    void channelAbsent(int channel) override { Absent.push_back(channel); }

    std::vector<std::string> Memo;
    std::vector<std::string> Messages;
    std::vector<std::string> List;
    std::vector<int> Absent;
};

/// The program's core as the main window holds it, with the connection over it.
struct Program
{
    device::SharedState state;
    instrument::DeviceConfig config;
    instrument::DeviceConstants constants;
    device::Link link{state, config};
    device::Analyser analyser{link};
    device::LiveDataStore store;
    device::SchedulerBlocks blocks;
    techniques::JobSelection jobs;
    RecordingWindows windows;
    catalogue::ModelCatalogue models{config, state, windows};
    control::InstrumentConnection connection{
            {link, state, config, constants, analyser, store, blocks, jobs}, models, windows};

    ~Program() { connection.DisconnectInstrument(); }
};

} // namespace

TEST(Connection, ScanFindsEveryInstrumentAndSkipsWhatIsNoSerialPort)
{
    sim::Instrument one(sim::InstrumentSetup::oneChannel());
    sim::Instrument eight(sim::InstrumentSetup::eightChannel({16, 16, 0, 16, 16, 16, 16, 16}));
    const test::TempFolder folder("not-a-port");
    const auto notSerial = folder / "not-a-port";
    std::ofstream(notSerial) << "text";
    std::string ports = one.simulator().stablePath() + ":" + notSerial.string() + ":"
            + eight.simulator().stablePath();
    ::setenv("OVALIS_PORTS", ports.c_str(), 1);
    {
        Program program;
        ASSERT_EQ(program.connection.ScanPorts(), 2);
        const auto &found = program.connection.FoundDeviceTable();
        EXPECT_EQ(found[0].Port, 1);
        EXPECT_EQ(found[0].BaudMultiplier, 8);
        EXPECT_EQ(found[1].Port, 3);
        ASSERT_EQ(program.windows.List.size(), 2u);
        EXPECT_EQ(program.windows.List[0].rfind(
                          "Одноканальный потенциостат-гальваностат Maple, SN ", 0),
                0u);
        EXPECT_EQ(program.windows.List[1].rfind(
                          "Многоканальный потенциостат-гальваностат Linden, SN ", 0),
                0u);
        EXPECT_EQ(program.windows.Memo.back(), "Обнаружено приборов: 2");

        program.connection.ConnectChosenInstrument(1);
        ASSERT_EQ(program.state.LinkUp.load(), 1);
        EXPECT_EQ(program.config.ChannelCount, 8);
        EXPECT_EQ(program.state.ChannelBoardType[3].load(), 0);
        EXPECT_EQ(program.state.ChannelBoardType[4].load(), 16);
        EXPECT_EQ(program.windows.Absent, std::vector<int>{3});
        program.connection.TakeUpRunningChannels(false);
        EXPECT_EQ(program.state.PollingEnabled.load(), 1);
        program.connection.StartDeviceThread();
        EXPECT_TRUE(program.connection.threadRunning());
        program.connection.DisconnectInstrument();
        EXPECT_FALSE(program.connection.threadRunning());
        EXPECT_EQ(program.state.LinkUp.load(), 0);
        EXPECT_EQ(program.link.PortOpen.load(), 0);
    }
    ::unsetenv("OVALIS_PORTS");
}

TEST(Connection, NoInstrumentIsReported)
{
    const test::TempFolder folder("not-a-port");
    const auto notSerial = folder / "not-a-port";
    std::ofstream(notSerial) << "text";
    ::setenv("OVALIS_PORTS", notSerial.c_str(), 1);
    {
        Program program;
        EXPECT_EQ(program.connection.ScanPorts(), 0);
        EXPECT_EQ(program.state.LinkUp.load(), 0);
        ASSERT_EQ(program.windows.Messages.size(), 1u);
        EXPECT_EQ(program.windows.Messages[0],
                "Не обнаружено ни одного прибора, проверьте правильность подключения и "
                "попробуйте снова");
    }
    ::unsetenv("OVALIS_PORTS");
}
