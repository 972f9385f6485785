#include "Instrument.h"
#include "QuietModelWindows.h"
#include "core/catalogue/ModelCatalogue.h"
#include "core/catalogue/ModelLoadSink.h"
#include "core/control/InstrumentConnection.h"
#include "core/device/Analyser.h"
#include "core/device/DeviceCommands.h"
#include "core/device/Link.h"
#include "core/device/LiveDataStore.h"
#include "core/device/Retries.h"
#include "core/device/SchedulerBlocks.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"
#include "core/techniques/JobSelection.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace ovalis;

namespace {

/// Stands in for the windows: records what the connection tells them.
class RecordingWindows : public control::ConnectionObserver, public test::QuietModelWindows
{
public:
    void statusMessage(const std::string &text, int toMemo) override
    {
        Status.push_back(text);
        if (toMemo == 1)
            Memo.push_back(text);
    }

    void messageWindow(const std::string &text) override { Messages.push_back(text); }

    void scanList(const std::vector<std::string> &lines) override { List = lines; }

    void channelAbsent(int channel) override { Absent.push_back(channel); }

    std::vector<std::string> Status; ///< every status line, also those kept from the memo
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

    /// What the connection told the windows and logged: the message of a connection that failed.
    std::string seen()
    {
        std::string text = "LinkUp " + std::to_string(state.LinkUp.load()) + "; status lines:";
        for (const std::string &line : windows.Status)
            text += "\n  " + line;
        text += "\nmessages:";
        for (const std::string &line : windows.Messages)
            text += "\n  " + line;
        text += "\nlog:";
        for (const device::LogLine &line : state.Log.drain())
            text += "\n  " + line.Text + "|" + std::to_string(line.ShowInMemo);
        return text;
    }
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
        ASSERT_EQ(program.state.LinkUp.load(), 1) << program.seen();
        EXPECT_EQ(program.config.ChannelCount, 8);
        EXPECT_EQ(program.state.ChannelBoardType[3].load(), 0);
        EXPECT_EQ(program.state.ChannelBoardType[4].load(), 16);
        EXPECT_EQ(program.windows.Absent, std::vector<int>{3}) << program.seen();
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

namespace {

/// Connects to port `port` as the user does, again when the instrument did not answer: a reply
/// that a busy machine delays past the connection's deadline fails it, which is not what the
/// test looks at. A late reply is given the longest reply wait to come before the next try.
void connectAgainWhenUnanswered(Program &program, std::int32_t port)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        program.connection.ConnectInstrument(port, 8);
        if (program.state.LinkUp.load() == 1)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
}

} // namespace

TEST(Connection, OnlyASerialNumberReadAtThisConnectionIsRecordedAndCompared)
{
    // Instrument A is connected and let go; then instrument B of the same model, whose
    // constants replies are all lost while it is connected.
    struct Case
    {
        const char *name;
        sim::InstrumentSetup setup;
        std::string serialTextOfA;
        std::string serialTextOfB;
    };

    const std::vector<Case> cases{
            {"one channel", sim::InstrumentSetup::oneChannel(), "25-2-7", "25-2-?"},
            {"eight channels", sim::InstrumentSetup::eightChannel(), "8-16-7", "8-16-?"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::InstrumentSetup setupA = c.setup;
        setupA.SerialNumber = 7;
        sim::InstrumentSetup setupB = c.setup;
        setupB.SerialNumber = 8;
        sim::Instrument a(setupA);
        sim::Instrument b(setupB);
        const std::string ports = a.simulator().stablePath() + ":" + b.simulator().stablePath();
        ::setenv("OVALIS_PORTS", ports.c_str(), 1);
        {
            Program program;
            connectAgainWhenUnanswered(program, 1);
            ASSERT_EQ(program.state.LinkUp.load(), 1) << program.seen();
            EXPECT_EQ(program.config.SerialText, c.serialTextOfA) << program.seen();
            EXPECT_EQ(program.config.SchedulerOption, 1);
            program.connection.DisconnectInstrument();

            b.withholdConstants(1000);
            connectAgainWhenUnanswered(program, 2);
            b.withholdConstants(0);
            ASSERT_EQ(program.state.LinkUp.load(), 1) << program.seen();
            // Neither A's number nor a number never read stands for B's.
            EXPECT_EQ(program.config.SerialText, c.serialTextOfB) << program.seen();
            EXPECT_EQ(program.config.SerialNumber, std::nullopt);
            EXPECT_EQ(program.config.DisplayName.substr(
                              program.config.DisplayName.size() - c.serialTextOfB.size()),
                    c.serialTextOfB);
            EXPECT_EQ(program.constants.Channel[1].CurrentAdcGain[1], 0);
            EXPECT_EQ(program.config.SchedulerOption, 0); // A's constants carried the marker

            // B itself comes back after a failure: its type code decides, the link is restored.
            program.state.ConnectionReady = 1;
            device::DeviceCommands commands{
                    program.link, program.state, program.config, program.constants};
            device::LinkRetries retries{program.link, program.state, program.config, commands};
            b.simulator().injectFault(sim::Fault::Silence);
            EXPECT_EQ(retries.retryReadShortStatus(1), 0);
            EXPECT_EQ(program.state.LinkUp.load(), 1);
            EXPECT_EQ(program.state.Signals.LinkLost.load(), 0);
        }
        ::unsetenv("OVALIS_PORTS");
    }
}
