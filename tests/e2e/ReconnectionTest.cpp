#include "InstrumentRig.h"
#include "ReconnectionLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

using namespace ovalis;
using namespace std::chrono;
using sim::InstrumentSetup;
using sim::SimChannel;
using test::InstrumentRig;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

namespace {

const std::string GiveUpLine =
        "Связь с прибором потеряна! Проверьте соединение и переподключитесь|1";

/// The texts by which the two twins of the reconnection differ.
struct Twin
{
    const char *name;
    std::function<std::int32_t(device::LinkRetries &)> reconnect;
    std::string attemptLine;
    std::string successLine;
    std::string lossLine;
    std::size_t flushBytes;
};

const Twin UserInterface{"user-interface thread", [](auto &r) { return r.Reconnect(); },
        "!!! Восстановление связи с прибором, попытка ", "Связь с прибором восстановлена|1",
        "Связь с прибором потеряна|1", 14};
const Twin DeviceThread{"device thread", [](auto &r) { return r.ReconnectFromThread(); },
        "! Восстановление связи с прибором, попытка ", " ! Связь с прибором восстановлена|1",
        " ! Связь с прибором потеряна|1", 13};

/// The lines of attempts `first`..`last` that found no instrument.
Lines failedAttempts(const Twin &twin, int first, int last)
{
    Lines lines;
    for (int attempt = first; attempt <= last; ++attempt) {
        lines.push_back("Обнуление внешнего буфера|0");
        lines.push_back("Обнуление буфера|0");
        lines.push_back(twin.attemptLine + std::to_string(attempt) + "|1");
    }
    return lines;
}

Lines operator+(Lines a, const Lines &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(Reconnection, SucceedsAtTheAttemptThatIdentifies)
{
    for (auto [twin, attempts] : {std::pair{&UserInterface, 2}, std::pair{&DeviceThread, 3}}) {
        SCOPED_TRACE(twin->name);
        InstrumentRig rig(InstrumentSetup::oneChannel());
        rig.takeReceived();
        rig.sim().injectFault(sim::Fault::Silence, 0, attempts - 1);
        EXPECT_EQ(twin->reconnect(rig.retries), 1);
        const Lines lines = failedAttempts(*twin, 1, attempts - 1)
                + Lines{twin->attemptLine + std::to_string(attempts) + "|1", twin->successLine};
        EXPECT_EQ(rig.takeLog(), lines);
        // Each failed identification is followed by its own zero and then the flush.
        Bytes expected;
        for (int i = 1; i < attempts; ++i) {
            expected.insert(expected.end(), {1, 123, 0});
            expected.insert(expected.end(), twin->flushBytes, 0);
        }
        // Then the constants, for the serial number of the instrument that answered.
        expected.insert(expected.end(), {1, 123, 8, 123});
        EXPECT_EQ(rig.takeReceived(), expected);
        EXPECT_EQ(rig.state.Reconnecting.load(), 0);
        EXPECT_EQ(rig.state.Signals.ControlsOff.load(), 1);
        EXPECT_EQ(rig.state.Signals.LinkLost.load(), 0);
        EXPECT_EQ(rig.state.LinkUp.load(), 1);
        EXPECT_EQ(rig.state.ConnectionReady.load(), 1);
    }
}

TEST(Reconnection, AWrapperThatCannotReconnectGivesTheLinkUp)
{
    InstrumentRig rig(InstrumentSetup::oneChannel());
    rig.sim().injectFault(sim::Fault::Silence, 0, 1000);
    EXPECT_EQ(rig.retries.retryReadShortStatus(1), 1);

    Lines expected{"Получение краткой информации, ошибок: 1|0"};
    for (int retry = 0; retry < 3; ++retry) {
        expected = expected
                + Lines{"Получение краткой информации, повторная попытка " + std::to_string(retry)
                        + "|0"}
                + failedAttempts(DeviceThread, 1, 10) + Lines{DeviceThread.lossLine};
    }
    expected.push_back(GiveUpLine);
    EXPECT_EQ(rig.takeLog(), expected);
    EXPECT_EQ(rig.state.LinkUp.load(), 0);
    EXPECT_EQ(rig.state.Signals.LinkLost.load(), 1);
    EXPECT_EQ(rig.state.ConnectionReady.load(), 0);
    EXPECT_EQ(rig.state.Reconnecting.load(), 1);

    rig.takeReceived();
    EXPECT_EQ(rig.commands.ForceStop(), 0);
    EXPECT_EQ(rig.takeReceived(), Bytes{});
}

TEST(Reconnection, APortThatVanishesAndComesBack)
{
    InstrumentRig rig(InstrumentSetup::oneChannel());
    rig.instrument.update(1, [](SimChannel &c) { c.WorkState = 5; });
    rig.sim().vanish();
    // The adapter is plugged in again once a reconnection attempt has found no port, however
    // long the machine takes to get there.
    Lines lines;
    std::jthread replug([&rig, &lines](std::stop_token stop) {
        bool attempted = false;
        while (!attempted && !stop.stop_requested()) {
            for (auto &line : rig.takeLog()) {
                attempted = attempted || line.starts_with(DeviceThread.attemptLine);
                lines.push_back(std::move(line));
            }
            std::this_thread::sleep_for(milliseconds(5));
        }
        rig.sim().reappear();
    });
    EXPECT_EQ(rig.retries.retryReadShortStatus(1), 0);
    replug.request_stop();
    replug.join();
    EXPECT_EQ(rig.state.ChannelWorkState[1].load(), 5);
    EXPECT_EQ(rig.state.LinkUp.load(), 1);

    // The port's own complaints when it cannot be opened come between the lines of the retry.
    lines = lines + rig.takeLog();
    std::erase_if(lines, [](const std::string &line) {
        return line.starts_with("Не удалось открыть порт") || line.starts_with("Порт COM");
    });
    auto attempts = std::count_if(lines.begin(), lines.end(),
            [](const std::string &line) { return line.starts_with(DeviceThread.attemptLine); });
    ASSERT_GE(attempts, 2);
    const Lines expected = Lines{"Получение краткой информации, ошибок: 1|0",
                                   "Получение краткой информации, повторная попытка 0|0"}
            + failedAttempts(DeviceThread, 1, static_cast<int>(attempts) - 1)
            + Lines{DeviceThread.attemptLine + std::to_string(attempts) + "|1",
                    DeviceThread.successLine};
    EXPECT_EQ(lines, expected);
}

/// The lines of a reconnection that found `answered` at the port in its attempt `attempt`.
Lines lostToAnother(const std::string &answered, int attempt = 1)
{
    return {DeviceThread.attemptLine + std::to_string(attempt) + "|1",
            "Связь с прибором потеряна: по адресу порта отвечает другой прибор (" + answered
                    + ")|1",
            DeviceThread.lossLine};
}

/// The adapter goes, and its path comes back leading to `other`.
void replaceBy(InstrumentRig &rig, sim::Instrument &other)
{
    rig.sim().vanish();
    std::filesystem::create_symlink(other.simulator().portPath(), rig.sim().stablePath());
}

TEST(Reconnection, AnotherInstrumentAtThePortLosesTheLinkForGood)
{
    struct Case
    {
        const char *name;
        InstrumentSetup other;
        std::string answered;
        std::vector<std::uint8_t> asked; ///< the commands the other instrument was sent
    };

    InstrumentSetup sameModel = InstrumentSetup::oneChannel(25);
    sameModel.SerialNumber = 8;
    // Asked twice: another instrument is the verdict only on an answer that holds.
    const std::vector<Case> cases{
            {"another model", InstrumentSetup::oneChannel(26), "тип шасси 26, подключен SN 25-0-7",
                    {1, 1}},
            {"another instrument of the model", sameModel, "SN 25-0-8, подключен SN 25-0-7",
                    {1, 8, 1, 8}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InstrumentSetup connected = InstrumentSetup::oneChannel(25);
        connected.SerialNumber = 7;
        InstrumentRig rig(connected);
        sim::Instrument other(c.other);
        replaceBy(rig, other);
        rig.takeLog();
        EXPECT_EQ(rig.retries.retryReadShortStatus(1), 1);
        // Nothing but who it is was asked of it, once more to be sure; no further attempt, no
        // further retry. An attempt whose reply came too late on a loaded machine asked it too.
        const auto asked = other.simulator().commands();
        ASSERT_GE(asked.size(), c.asked.size());
        EXPECT_TRUE(std::equal(c.asked.rbegin(), c.asked.rend(), asked.rbegin()));
        EXPECT_TRUE(
                std::all_of(asked.begin(), asked.end(), [](auto b) { return b == 1 || b == 8; }));
        EXPECT_EQ(test::withoutFailedAttempts(rig.takeLog()),
                Lines({"Получение краткой информации, ошибок: 1|0",
                        "Получение краткой информации, повторная попытка 0|0"})
                        + lostToAnother(c.answered));
        EXPECT_EQ(rig.state.LinkUp.load(), 0);
        EXPECT_EQ(rig.state.Signals.LinkLost.load(), 1);
        EXPECT_EQ(rig.state.ConnectionReady.load(), 0);
        EXPECT_EQ(rig.state.Reconnecting.load(), 1);
    }
}

TEST(Reconnection, ARunGoesOnOnlyFromAMemoryThatHoldsWhatWasRead)
{
    // A channel's run has been read up to byte 900, as far as its last status reported; its
    // last stream request took the bytes up to there, as many as one request takes.
    auto reading = [](InstrumentRig &rig, int ch) {
        rig.instrument.appendData(ch, std::vector<std::uint8_t>(1200, 7));
        for (int c : {1, ch})
            rig.state.ChannelBoardType[c] = rig.instrument.channel(c).BoardType;
        rig.state.Requests.set(ch, {device::Action::StartWork, 1});
        device::ChannelStatus status;
        status.WritePointer = 900;
        rig.state.setChannelStatus(ch, status);
        rig.state.DataReadPointer[ch] = 900;
        const std::int32_t count = rig.config.ChannelCount > 1 ? 220 : 450;
        rig.state.setLastMemoryRead(ch,
                {device::DeviceCommands::PendingDataCommand, 900 - count, count,
                        Bytes(static_cast<std::size_t>(count), 7)});
        rig.config.SerialText = instrument::serialText(rig.config.ChassisTypeCode,
                rig.state.ChannelBoardType[1].load(), rig.config.SerialNumber);
        // The operation to be repeated acts on this channel.
        if (rig.config.ChannelCount > 1) {
            ASSERT_EQ(rig.commands.SelectChannel(ch), 0);
        }
    };

    struct Case
    {
        const char *name;
        std::function<void(sim::Instrument &, int)> meanwhile;
        std::string finding; ///< empty: the link is restored
    };

    const std::vector<Case> cases{
            {"its memory goes on", [](sim::Instrument &, int) {}, ""},
            {"restarted", [](sim::Instrument &i, int) { i.restart(); },
                    "записано 0 байт из 900 прочитанных"},
            // A longer run of its own: as many bytes as were read and more, but not those.
            {"another run of the same serial number",
                    [](sim::Instrument &i, int ch) {
                        i.restart();
                        i.appendData(ch, Bytes(1500, 9));
                    },
                    "по адресу {} записаны другие данные"},
    };
    for (const auto &setup : {InstrumentSetup::oneChannel(25), InstrumentSetup::eightChannel()}) {
        const int ch = setup.ChassisTypeCode == 8 ? 3 : 1;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", channel " + std::to_string(ch));
            InstrumentRig rig(setup);
            reading(rig, ch);
            c.meanwhile(rig.instrument, ch);
            rig.takeLog();
            const bool restored = c.finding.empty();
            EXPECT_EQ(rig.retries.ReconnectFromThread(), restored ? 1 : 0);
            EXPECT_EQ(rig.state.LinkUp.load(), restored ? 1 : 0);
            // The status it was asked for is stored nowhere: the thread reads its own.
            EXPECT_EQ(rig.state.channelStatus(ch).WritePointer, 900);
            if (restored) {
                // The selection's reply may come late on a loaded machine; the selection holds.
                EXPECT_TRUE(test::waitUntil([&] { return rig.instrument.selectedChannel() == ch; }))
                        << "channel " << rig.instrument.selectedChannel() << " selected; "
                        << rig.seen();
                continue;
            }
            std::string finding = c.finding;
            if (auto at = finding.find("{}"); at != std::string::npos)
                finding.replace(at, 2, std::to_string(rig.state.lastMemoryRead(ch).Address));
            EXPECT_EQ(test::withoutFailedAttempts(rig.takeLog()),
                    lostToAnother("SN " + rig.config.SerialText + ", в памяти канала "
                            + std::to_string(ch) + " " + finding));
            EXPECT_EQ(rig.state.Signals.LinkLost.load(), 1);
        }
    }
}

TEST(Reconnection, AnAnswerThatDoesNotHoldIsAFailedAttemptNotAnotherInstrument)
{
    // The reply to the operation that failed comes after the program stopped waiting, and so
    // during the reconnection's identification: a status frame, or an acknowledgement, which is
    // a well-formed frame of three bytes too (type code 1).
    struct Case
    {
        const char *name;
        int lateMs;
        std::function<std::int32_t(device::LinkRetries &)> operation;
        std::string errorLine;
        std::string retryLine;
    };

    const std::vector<Case> cases{
            {"a late status", 250, [](auto &r) { return r.retryReadShortStatus(1); },
                    "Получение краткой информации, ошибок: 1|0",
                    "Получение краткой информации, повторная попытка 0|0"},
            {"a late acknowledgement", 2750, [](auto &r) { return r.retryClearWorkProgram(); },
                    "Обнуление рабочей программы, ошибок 1|0",
                    "Обнуление рабочей программы, повторная попытка 0|0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InstrumentRig rig(InstrumentSetup::oneChannel(25));
        rig.sim().injectFault(sim::Fault::Late, c.lateMs);
        EXPECT_EQ(c.operation(rig.retries), 0);
        EXPECT_EQ(rig.state.LinkUp.load(), 1);
        EXPECT_EQ(rig.state.Signals.LinkLost.load(), 0);
        // The odd answer did not hold when asked again: the first attempt failed, the next one
        // found the instrument.
        EXPECT_EQ(rig.takeLog(),
                (Lines{c.errorLine, c.retryLine, DeviceThread.attemptLine + "1|1",
                        DeviceThread.attemptLine + "2|1", DeviceThread.successLine}));
    }
}

TEST(Reconnection, TheEightChannelChassisRefreshesEveryChannelTwice)
{
    InstrumentRig rig(InstrumentSetup::eightChannel());
    rig.instrument.update(3, [](SimChannel &c) { c.WorkState = 5; });
    rig.instrument.clearServed();
    rig.sim().injectFault(sim::Fault::Silence);
    // The repeat after the refresh reads its own reply, not the refresh's.
    EXPECT_EQ(rig.retries.retryReadShortStatus(3), 0);
    EXPECT_EQ(rig.state.ChannelWorkState[3].load(), 5);
    EXPECT_EQ(test::withoutFailedAttempts(rig.takeLog()),
            (Lines{"Получение краткой информации, ошибок: 1|0",
                    "Получение краткой информации, повторная попытка 0|0", "Обновление каналов|1",
                    DeviceThread.attemptLine + "1|1", DeviceThread.successLine}));

    std::vector<int> refreshed;
    for (const auto &served : rig.instrument.served()) {
        if (served.command == 50)
            refreshed.push_back(served.channel);
    }
    EXPECT_EQ(refreshed, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(Reconnection, EndsSoonAfterTheLinkIsDropped)
{
    InstrumentRig rig(InstrumentSetup::oneChannel());
    rig.sim().injectFault(sim::Fault::Silence, 0, 1000);
    steady_clock::time_point droppedAt;
    bool underWay = false;
    std::jthread disconnect([&rig, &droppedAt, &underWay] {
        // Once the first attempt has asked who answers.
        underWay = test::waitUntil([&rig] { return rig.sim().received().size() >= 2; });
        droppedAt = steady_clock::now();
        rig.state.LinkUp = 0;
    });
    EXPECT_EQ(rig.retries.Reconnect(), 0);
    const auto endedAt = steady_clock::now();
    disconnect.join();
    ASSERT_TRUE(underWay) << rig.seen();
    // Ten attempts take several seconds; a dropped link ends the one under way and starts no
    // other, however late the drop comes on a loaded machine.
    EXPECT_LT(endedAt - droppedAt, milliseconds(1500));
    Lines lines = rig.takeLog();
    const auto attempts = std::count_if(lines.begin(), lines.end(),
            [](const std::string &line) { return line.starts_with(UserInterface.attemptLine); });
    EXPECT_LT(attempts, 10);
    // Only a disconnection takes the link down under a reconnection: the user asked for it, so
    // nothing is reported lost.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), UserInterface.lossLine), 0);
    EXPECT_EQ(rig.state.Signals.LinkLost.load(), 0);
    EXPECT_EQ(rig.state.Reconnecting.load(), 0);
}
