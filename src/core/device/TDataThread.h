#pragma once

#include "core/device/DataTransfer.h"
#include "core/device/DeviceCommands.h"
#include "core/device/DeviceThreadParts.h"
#include "core/device/JobUpload.h"
#include "core/device/RecordDecoder.h"
#include "core/device/Retries.h"
#include "core/device/WorkProgramTransmission.h"
#include "core/instrument/PerChannel.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace ovalis::device {

/// The device thread: while the link is up it passes over the channels again and again, acts on
/// the request each window posted in a channel's slot, polls the channels, starts jobs, streams
/// the data of working channels and downloads finished runs. It is the only user of the port
/// while PollingEnabled is 1 (see Link::takePortFromThread) and talks to the windows only
/// through SharedState, the live store and the scheduler blocks.
///
/// The connection creates it and calls `start`; the disconnection and the shut-down clear
/// LinkUp (and Link::ReplyTimeout, so that a reply wait under way ends) and call `stop`, which
/// returns once the thread has ended, before the port is closed. The destructor stops it too.
class TDataThread
{
public:
    explicit TDataThread(const DeviceThreadParts &parts);
    ~TDataThread();

    TDataThread(const TDataThread &) = delete;
    TDataThread &operator=(const TDataThread &) = delete;

    /// Starts the passes; a second call does nothing while the thread runs.
    void start();
    /// Asks the thread to end after the command under way and waits until it has ended. Every
    /// pause of the thread ends at once; a download or start under way stops at its next step.
    void stop();

    /// True from `start` until the thread has left its loop.
    bool running() const { return m_running.load(); }

    /// Passes completed since the start; a test waits on it for the thread to have served.
    std::uint64_t passCount() const { return m_passes.load(); }

    /// One pass over the channels, as the thread runs it.
    void ServeChannels();

    /// The data-rate level 1..6 shown while `pending` bytes wait in the instruments' memories.
    static std::int32_t dataRateLevel(std::int64_t pending);

private:
    void Execute(std::stop_token stop);
    void serveChannel(int ch);

    // The branches of a channel's turn, in the order they are tried.
    void measureOcp(int ch);
    void changeRunningWork(int ch, std::int32_t action);
    void loadData(int ch);
    void startMonitoring(int ch);
    void stopMonitoring(int ch);
    void forceStop(int ch);
    void pollFullStatus(int ch);
    void pollShortStatus(int ch);

    /// The full status read with two reconnections between three tries; the error count of the
    /// last try. `line` is the text of the first try's log line; `askAnalyser` asks the
    /// analyser's progress after the first try.
    std::int32_t readStatusWithRetries(int ch, const std::string &line, bool askAnalyser);
    void streamStep(int ch);
    /// Downloads channel ch up to `dataEnd`, pauses `pauseMs` and reports the outcome.
    void download(int ch, std::optional<std::int32_t> dataEnd, int pauseMs);
    /// Connects (or releases) the channel's external cell, with its log line.
    void switchExternalCell(int ch, bool connect);
    /// After a reconnection, the first full status of an idle channel whose memory holds data
    /// the program has not read raises UnreadMemoryFound. A look the connection could not make
    /// (MemoryLookDue) is made at the channel's first full status, as the connection makes it.
    void lookAtMemoryAfterReconnection(int ch);
    void signalActiveChannelReadings();
    bool linkUp() const;
    void log(std::string text, std::uint8_t showInMemo);

    DeviceThreadParts m_parts;
    ThreadPauses m_pauses;
    DeviceCommands m_commands;
    LinkRetries m_retries;
    WorkProgramTransmission m_transmission;
    RecordDecoder m_decoder;
    DataTransfer m_transfer;
    JobUpload m_upload;
    /// The reconnection count at which each channel's memory was last looked at.
    instrument::PerChannel<std::uint32_t> m_memoryLookedAt;
    std::atomic<bool> m_running{false};
    std::atomic<std::uint64_t> m_passes{0};
    std::jthread m_thread;
};

} // namespace ovalis::device
