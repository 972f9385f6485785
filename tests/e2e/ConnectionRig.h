#pragma once

#include "QuietModelWindows.h"
#include "ThreadRig.h"
#include "core/catalogue/ModelCatalogue.h"
#include "core/control/InstrumentConnection.h"
#include "core/device/Analyser.h"
#include "core/device/Link.h"
#include "core/device/LiveDataStore.h"
#include "core/device/SchedulerBlocks.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"
#include "core/techniques/JobSelection.h"
#include "support/ConnectAgain.h"
#include "support/TempFolder.h"
#include "support/WaitUntil.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ovalis::test {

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

/// The program's core as the main window holds it, with the connection over it, in a program
/// folder of its own or in `folder`, which a program started anew finds as it was left.
struct CoreProgram
{
    CoreProgram() : CoreProgram(std::nullopt) { }

    explicit CoreProgram(std::optional<std::filesystem::path> folder)
    {
        if (!folder) {
            m_own.emplace("e2e-program");
            folder = m_own->path();
        }
        std::filesystem::create_directories(*folder / "CfgFiles");
        // As the main window's start-up leaves it: every channel switched on.
        state.resetForStartup();
        state.setBaseFolder(folder->string());
    }

    ~CoreProgram() { disconnect(); }

    /// Disconnects between two passes of the device thread, as a user's click comes between
    /// commands: a command cut in half would leave the instrument waiting for the rest of its
    /// frame, and the next connection's first bytes would go to it.
    void disconnect()
    {
        state.PollingEnabled = 0;
        {
            std::lock_guard pass(link.ThreadPassMutex);
        }
        connection.DisconnectInstrument();
    }

    CoreProgram(const CoreProgram &) = delete;
    CoreProgram &operator=(const CoreProgram &) = delete;

    std::filesystem::path folder() const { return state.baseFolder(); }

    /// Connects port `port` as the user does, again after an attempt that did not come up, for a
    /// test whose subject is not the connection itself; true once the link is up. Each attempt
    /// that failed is printed with what it saw.
    bool connectInstrument(std::int32_t port = 1)
    {
        const ConnectionOutcome outcome = connectAgainAsAUserDoes([&] { return connectOnce(port); },
                [] {
                    std::this_thread::sleep_for(
                            std::chrono::milliseconds(BetweenConnectionAttemptsMs));
                });
        return outcome.connected;
    }

    /// One connection of port `port`: nothing when the link came up, else what the connection
    /// told the windows and logged on the way.
    std::optional<std::string> connectOnce(std::int32_t port)
    {
        const std::size_t status = windows.Status.size();
        const std::size_t messages = windows.Messages.size();
        collectLog();
        const std::size_t logged = log.size();
        connection.ConnectInstrument(port, 8);
        if (state.LinkUp.load() == 1)
            return std::nullopt;
        return seenSince(status, messages, logged);
    }

    /// Connects port 1 as the main window does, again as the user does after an attempt that did
    /// not come up, the device thread running; true once connected.
    bool connect()
    {
        if (!connectInstrument(1))
            return false;
        startDeviceThread();
        return true;
    }

    /// Connects port 1 as the main window does, once, for a test whose subject is the connection:
    /// its first attempt counts, and one that does not come up is printed with what it saw.
    bool connectAtFirstAttempt()
    {
        if (const std::optional<std::string> seen = connectOnce(1)) {
            std::cerr << "the first connection did not come up; saw: " << *seen << std::endl;
            return false;
        }
        startDeviceThread();
        return true;
    }

    /// What the main window does once the link is up: the live store emptied before the device
    /// thread fills it, the runs found taken up, the thread started.
    void startDeviceThread()
    {
        for (int ch = 1; ch <= std::min(config.ChannelCount, instrument::MaxChannels); ++ch)
            store.ClearChannelData(ch, state);
        connection.TakeUpRunningChannels(false);
        connection.StartDeviceThread();
        state.ConnectionReady = 1;
    }

    /// Starts a stationary run of `seconds` on channel ch; true once the instrument took it.
    bool startRun(int ch, double seconds)
    {
        const std::vector<std::string> lines = stationaryMode(0.1, seconds);
        std::string text;
        for (const std::string &line : lines)
            text += line + "\r\n";
        require(common::writeFileAtomically(
                        folder() / "CfgFiles" / "Def.txt", "2\r\n-2\r\n0.1\r\n-0.1\r\n")
                        .ok(),
                "Def.txt");
        require(common::writeFileAtomically(folder() / "CfgFiles" / "Stationary.txt", text).ok(),
                "Stationary.txt");
        jobs.update([](techniques::JobState &job) {
            job.SelectedModeKind = 1;
            job.ProgrammerMode = 0;
            job.SchedulerMode = 0;
        });
        state.Requests.post(ch, device::Action::StartWork);
        return waitFor([&] { return state.ChannelWorkState[ch].load() == 2; });
    }

    /// Waits for the next channel whose run or load was read and returns it.
    std::optional<int> waitFinished()
    {
        std::optional<int> finished;
        waitFor([&] {
            finished = state.Signals.takeFinishedChannel();
            return finished.has_value();
        });
        return finished;
    }

    /// Waits up to `ms` for `done`, collecting the log meanwhile; one that gives up prints
    /// what it saw.
    bool waitFor(const std::function<bool()> &done, int ms = WaitBoundMs)
    {
        if (waitUntil(done, ms, [this] { collectLog(); }))
            return true;
        std::cerr << "Gave up waiting after " << ms << " ms: " << seen() << std::endl;
        return false;
    }

    void collectLog()
    {
        for (const device::LogLine &line : state.Log.drain())
            log.push_back(line.Text + "|" + std::to_string(line.ShowInMemo));
    }

    /// What the connection told the windows and logged: the message of a check that failed.
    std::string seen() { return seenSince(0, 0, 0); }

    /// What the connection told the windows and logged after the first `status` status lines,
    /// `messages` messages and `logged` log lines.
    std::string seenSince(std::size_t status, std::size_t messages, std::size_t logged)
    {
        collectLog();
        std::string text = "LinkUp " + std::to_string(state.LinkUp.load()) + "; status lines:";
        for (std::size_t k = status; k < windows.Status.size(); ++k)
            text += "\n  " + windows.Status[k];
        text += "\nmessages:";
        for (std::size_t k = messages; k < windows.Messages.size(); ++k)
            text += "\n  " + windows.Messages[k];
        text += "\nlog:";
        for (std::size_t k = logged; k < log.size(); ++k)
            text += "\n  " + log[k];
        return text;
    }

    std::optional<TempFolder> m_own;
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
    std::vector<std::string> log;
};

} // namespace ovalis::test
