#pragma once

#include "AnalyserModel.h"
#include "Instrument.h"
#include "core/common/AtomicFile.h"
#include "core/device/Analyser.h"
#include "core/device/DeviceCommands.h"
#include "core/device/LiveDataStore.h"
#include "core/device/SchedulerBlocks.h"
#include "core/device/TDataThread.h"
#include "core/techniques/JobSelection.h"
#include "support/TempFolder.h"
#include "support/WaitUntil.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ovalis::test {

/// The lines of a mode file of `kind`: control kind, ranges 1 and `currentRange`, `rate` points
/// a second, every other header line 0, then `block` from line 31 and zeros to line 113.
inline std::vector<std::string> modeLines(
        int kind, int control, int currentRange, double rate, const std::vector<std::string> &block)
{
    std::vector<std::string> lines{std::to_string(kind), std::to_string(control), "1", "0",
            std::to_string(currentRange), "0", std::to_string(rate)};
    while (lines.size() < 30)
        lines.push_back("0");
    lines.insert(lines.end(), block.begin(), block.end());
    while (lines.size() < 113)
        lines.push_back("0");
    return lines;
}

/// A stationary mode: `volts` for `seconds` at `rate` points a second, current range 2.
inline std::vector<std::string> stationaryMode(double volts, double seconds, double rate = 100)
{
    return modeLines(1, 1, 2, rate, {std::to_string(volts), std::to_string(seconds), "0"});
}

/// A cyclic sweep from `start` between `min` and `max` at `rate` V/s, `cycles` cycles.
inline std::vector<std::string> cyclicSweepMode(
        double start, double max, double min, double rate, int cycles, double pointsPerSecond = 100)
{
    return modeLines(4, 1, 2, pointsPerSecond,
            {std::to_string(start), std::to_string(max), std::to_string(min), std::to_string(rate),
                    std::to_string(cycles), "0", "0", "0", "0"});
}

/// An impedance mode at `volts` from `from` to `to` Hz over `count` frequencies.
inline std::vector<std::string> impedanceMode(
        double volts, double from, double to, int count, double pointsPerSecond = 50)
{
    return modeLines(8, 1, 3, pointsPerSecond,
            {std::to_string(volts), std::to_string(from), std::to_string(to), std::to_string(count),
                    "0.01", "0", "0", "0", "0", "0", "0", "0"});
}

/// A one-channel instrument of serial number `serial`.
inline sim::InstrumentSetup instrumentWithSerial(std::int32_t serial)
{
    sim::InstrumentSetup setup = sim::InstrumentSetup::oneChannel();
    setup.SerialNumber = serial;
    return setup;
}

/// Stops a test or benchmark whose set-up did not work.
inline void require(bool done, const std::string &what)
{
    if (!done)
        throw std::runtime_error("set-up failed: " + what);
}

/// The device thread and everything it works with, connected to a simulated instrument as the
/// connection leaves them: link up, polling on, constants read, channels present, switched on
/// and idle, request slots (0, taken). The instrument runs jobs on its calibrated converters.
/// The instrument is the last member; the thread is stopped before any member goes.
class ThreadRig
{
public:
    explicit ThreadRig(sim::InstrumentSetup setup = sim::InstrumentSetup::oneChannel())
        : boards(setup.BoardTypes),
          instrument(setup)
    {
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        instrument.calibrate();
        analyserModel.install(instrument.simulator());
        const bool eight = instrument.channelCount() == 8;
        config.ChassisTypeCode = setup.ChassisTypeCode;
        config.BaudMultiplier = 8;
        config.ChannelCount = instrument.channelCount();
        config.InstrumentFamily = eight ? 1 : 2;
        config.CurrentRangeCount = 9;
        config.PotentialRangeCount = eight ? 3 : 4;
        config.SchedulerOption = 1;
        config.MinRegistrationPeriod = 1.0;
        for (int n = 1; n <= config.PotentialRangeCount; ++n)
            config.potentialRange(n).AcAmplitudeMax = 1.0;
        for (int n = 1; n <= config.CurrentRangeCount; ++n) {
            config.currentRange(n).FullScale = std::pow(10.0, -2 - n);
            config.currentRange(n).Resolution = std::pow(10.0, -7 - n);
        }
        // The analyser's correction as the model catalogue sets it for the one-channel model.
        config.ImpedanceScaleFactor = 1.0;
        analyser.AnalyserVariant = 2;

        std::filesystem::create_directories(folder / "CfgFiles");
        writeFile("Def.txt", {"2", "-2", "0.1", "-0.1"});
        state.setBaseFolder(folder.string());
        link.OpenPort(1);
        state.LinkUp = 1;
        state.ConnectionReady = 1;
        state.PollingEnabled = 1;
        state.ActiveChannel = 1;
        for (int ch = 1; ch <= instrument.channelCount(); ++ch) {
            const std::uint8_t board = boards[static_cast<std::size_t>(ch - 1)];
            state.ChannelBoardType[ch] = board;
            state.ChannelEnabled[ch] = 1;
            state.ChannelWorkState[ch] = board == 0 ? 0 : 1;
        }
        if (eight) {
            for (int ch = 1; ch <= 8; ++ch)
                readInSetUp([&] { return commands.ReadChannelConstants(ch); },
                        "constants of channel " + std::to_string(ch));
        } else {
            readInSetUp([&] { return commands.ReadDeviceConstants(); }, "constants");
        }
        config.SerialNumber = constants.SerialNumberWord;
        config.SerialText = instrument::serialText(
                config.ChassisTypeCode, state.ChannelBoardType[1].load(), config.SerialNumber);
        state.Requests.resetAll({device::Action::Stop, 1});
        instrument.clearServed();
        // What the set-up logged is no test's business.
        (void)state.Log.drain();
    }

    ~ThreadRig()
    {
        state.LinkUp = 0;
        link.ReplyTimeout = 0;
        if (thread)
            thread->stop();
        thread.reset();
        ::unsetenv("OVALIS_PORTS");
    }

    /// Asks `exchange` of the set-up until it succeeds, five times at most: a reply that a busy
    /// machine delays past its deadline fails it, which no test looks at. A late reply has the
    /// longest reply wait to come and is thrown away before the next try.
    void readInSetUp(const std::function<int()> &exchange, const std::string &what)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (exchange() == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            link.purgeInput();
        }
        std::string lines;
        for (const auto &line : state.Log.drain())
            lines += "\n  " + line.Text;
        require(false, what + ", five times; log:" + lines);
    }

    ThreadRig(const ThreadRig &) = delete;
    ThreadRig &operator=(const ThreadRig &) = delete;

    sim::Simulator &sim() { return instrument.simulator(); }

    /// Writes "CfgFiles/<name>" with `lines`; returns its path.
    std::filesystem::path writeFile(const std::string &name, const std::vector<std::string> &lines)
    {
        std::string text;
        for (const auto &line : lines)
            text += line + "\r\n";
        auto path = folder / "CfgFiles" / name;
        require(common::writeFileAtomically(path, text).ok(), "file " + path.string());
        return path;
    }

    /// Chooses the single technique `kind` with its mode file.
    void selectSingleMode(int kind, const std::string &file, const std::vector<std::string> &lines)
    {
        writeFile(file, lines);
        jobs.update([kind](techniques::JobState &job) {
            job.SelectedModeKind = static_cast<std::uint8_t>(kind);
            job.ProgrammerMode = 0;
            job.SchedulerMode = 0;
        });
    }

    void startThread()
    {
        thread.emplace(device::DeviceThreadParts{
                link, state, config, constants, analyser, store, blocks, jobs});
        thread->start();
        require(waitFor([this] { return thread->passCount() >= 1; }), "a first pass");
    }

    /// Waits up to `ms` for `done`, collecting the log meanwhile; one that gives up prints what
    /// it saw.
    bool waitFor(const std::function<bool()> &done, int ms = WaitBoundMs)
    {
        if (waitUntil(done, ms, [this] { collectLog(); }))
            return true;
        std::cerr << "Gave up waiting after " << ms << " ms: " << seen() << std::endl;
        return false;
    }

    /// Waits until the thread has completed `count` more passes; false after `ms`, and at once
    /// when the thread has ended (the link went down), as no pass comes then. Either prints what
    /// it saw.
    bool waitPasses(std::uint64_t count, int ms = WaitBoundMs)
    {
        const std::uint64_t target = thread->passCount() + count;
        if (!waitFor([&] { return thread->passCount() >= target || !thread->running(); }, ms))
            return false;
        if (thread->passCount() >= target)
            return true;
        std::cerr << "The thread ended before " << count << " more passes: " << seen() << std::endl;
        return false;
    }

    /// What the thread, the link and the channels are doing, the last lines they logged and the
    /// last commands the instrument served: the message of a wait that gave up.
    std::string seen()
    {
        collectLog();
        std::string text = "passes " + std::to_string(thread ? thread->passCount() : 0)
                + (thread && thread->running() ? ", thread running" : ", thread ended")
                + ", LinkUp " + std::to_string(state.LinkUp.load()) + ", ConnectionReady "
                + std::to_string(state.ConnectionReady.load()) + ", PollingEnabled "
                + std::to_string(state.PollingEnabled.load()) + ", Reconnecting "
                + std::to_string(state.Reconnecting.load()) + ", LinkLost "
                + std::to_string(state.Signals.LinkLost.load())
                + (instrument.simulator().vanished() ? ", port gone" : ", port there");
        for (int ch = 1; ch <= instrument.channelCount(); ++ch) {
            const device::ChannelRequest request = state.Requests.get(ch);
            text += "\n  channel " + std::to_string(ch) + ": work state "
                    + std::to_string(state.ChannelWorkState[ch].load()) + ", request "
                    + std::to_string(request.Action) + " taken " + std::to_string(request.Taken)
                    + ", read " + std::to_string(state.DataReadPointer[ch].load()) + " of "
                    + std::to_string(state.channelStatus(ch).WritePointer) + ", downloading "
                    + std::to_string(state.Downloading[ch].load());
        }
        const std::vector<int> served = servedCommands();
        const std::size_t shownCommands = std::min<std::size_t>(served.size(), 80);
        text += "\n  commands served: " + std::to_string(served.size()) + ", the last:";
        for (std::size_t k = served.size() - shownCommands; k < served.size(); ++k)
            text += " " + std::to_string(served[k]);
        const std::size_t shownLines = std::min<std::size_t>(log.size(), 40);
        text += "\n  log: " + std::to_string(log.size()) + " lines, the last:";
        for (std::size_t k = log.size() - shownLines; k < log.size(); ++k)
            text += "\n    " + log[k];
        return text;
    }

    /// Pulls the adapter between two passes of the thread, so that no reconnection that began
    /// before the cut ends after it; returns where the log stood at the cut.
    std::size_t vanishBetweenPasses()
    {
        std::lock_guard pass(link.ThreadPassMutex);
        collectLog();
        instrument.simulator().vanish();
        return log.size();
    }

    /// Posts `action` on channel ch and waits until the thread has taken it.
    bool post(int ch, std::int32_t action, int ms = WaitBoundMs)
    {
        state.Requests.post(ch, action);
        return waitFor([&] { return state.Requests.get(ch).Taken == 1; }, ms);
    }

    /// Starts the thread and a long stationary run of `volts` on channel 1; true once it works.
    bool startStationaryRun(double volts, double seconds)
    {
        selectSingleMode(1, "Stationary.txt", stationaryMode(volts, seconds));
        startThread();
        return post(1, device::Action::StartWork) && waitWorking(1);
    }

    /// Waits until channel ch works as the windows see it: reported working and streamed.
    bool waitWorking(int ch, int ms = WaitBoundMs)
    {
        return waitFor(
                [&] {
                    return state.ChannelWorkState[ch].load() == 2
                            && state.DataReadPointer[ch].load() > 0;
                },
                ms);
    }

    /// Waits for the next finished channel and returns it.
    std::optional<int> waitFinished(int ms = WaitBoundMs)
    {
        std::optional<int> finished;
        waitFor(
                [&] {
                    finished = state.Signals.takeFinishedChannel();
                    return finished.has_value();
                },
                ms);
        return finished;
    }

    void collectLog()
    {
        for (auto &line : state.Log.drain())
            log.push_back(line.Text + "|" + std::to_string(line.ShowInMemo));
    }

    bool logged(const std::string &line)
    {
        collectLog();
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    /// How often `line` was logged, from the line numbered `since` on.
    std::size_t countLogged(const std::string &line, std::size_t since = 0)
    {
        collectLog();
        return static_cast<std::size_t>(
                std::count(log.begin() + static_cast<std::ptrdiff_t>(std::min(since, log.size())),
                        log.end(), line));
    }

    /// The commands the instrument served, in order.
    std::vector<int> servedCommands()
    {
        std::vector<int> out;
        for (const auto &served : instrument.served())
            out.push_back(served.command);
        return out;
    }

    /// The commands from the first `first` on, `count` of them.
    std::vector<int> servedFrom(int first, std::size_t count)
    {
        auto all = servedCommands();
        auto at = std::find(all.begin(), all.end(), first);
        std::vector<int> out(at, all.end());
        out.resize(std::min(out.size(), count));
        return out;
    }

    std::vector<std::uint8_t> boards;
    TempFolder m_folder{"e2e-thread"};
    std::filesystem::path folder = m_folder.path();
    device::SharedState state;
    instrument::DeviceConfig config;
    instrument::DeviceConstants constants;
    device::Link link{state, config};
    device::DeviceCommands commands{link, state, config, constants};
    device::Analyser analyser{link};
    device::LiveDataStore store;
    device::SchedulerBlocks blocks;
    techniques::JobSelection jobs;
    std::optional<device::TDataThread> thread;
    std::vector<std::string> log;
    sim::AnalyserModel analyserModel;
    sim::Instrument instrument;
};

} // namespace ovalis::test
