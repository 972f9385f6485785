#pragma once

#include "core/device/SerialPort.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/PerChannel.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace ovalis::device {

/// The one road to the instrument: the port, the shared frame buffer and the framing primitives.
/// The port has one user at a time: the device thread while PollingEnabled is 1, otherwise the
/// window that drives it; each command holds CommandMutex for its whole exchange.
class Link
{
public:
    static constexpr int FrameBufferSize = 1000;
    static constexpr int ReceiveBufferSize = 1001;
    static constexpr std::uint8_t KeyByte = 123;

    Link(SharedState &state, const instrument::DeviceConfig &config)
        : m_state(state),
          m_config(config)
    { }

    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;

    /// Opens port number `comNumber` of the port list. A port that cannot be opened is logged;
    /// every later wait then times out.
    void OpenPort(std::int32_t comNumber);
    /// Closes the handle; PortOpen is left to the caller, as the connection sequence owns it.
    void ClosePort();
    /// Queues one byte; not gated by LinkUp, every caller tests it first.
    void SendByte(std::uint8_t byte);
    /// Waits until at least n bytes are queued, ReplyTimeout has passed or LinkUp drops; returns
    /// the queue count seen last. Never stores more than ReceiveBufferSize bytes.
    std::int32_t WaitAndRead(std::int32_t n);
    void SendConfirm();
    /// 0 when the acknowledgement 01 02 03 06 arrived, 1 when not; 0 at once while LinkUp is 0.
    [[nodiscard]] std::int32_t ReadAck();
    /// Sends FrameBuffer[0..n-1] and their checksum.
    void SendFrame(std::int32_t n);
    /// Receives n data bytes and their checksum into FrameBuffer[0..n]; 0 good, 1 bad.
    [[nodiscard]] std::int32_t ReadFrame(std::int32_t n);
    /// The fixed pause between the pieces of a command.
    static void Pause(int ms);
    /// Discards whatever waits in the input queue.
    void purgeInput();
    /// Drops what comes in until nothing has come for `quietMs` (at most a hundred such waits):
    /// the rest of a reply the instrument still sends to an earlier request.
    void drainInput(int quietMs);
    /// Runs the message pump when called on the thread that installed it; elsewhere nothing.
    void pumpMessages();

    /// The pump that keeps the windows alive during waits; it runs only on the thread that
    /// installed it (the user-interface thread), never on the device thread.
    void setMessagePump(std::function<void()> pump);
    /// The path that port number n stands for, or empty when there is none.
    static std::string portPath(std::int32_t comNumber);
    /// The window's side of taking the port from the device thread: PollingEnabled := 0, then
    /// waits, running the message pump, until a pass of the thread that is under way has ended.
    /// The thread touches the port again only in a pass that finds PollingEnabled at 1.
    void takePortFromThread();

    SharedState &state() { return m_state; }

    const instrument::DeviceConfig &config() const { return m_config; }

    std::array<std::uint8_t, FrameBufferSize> FrameBuffer{};
    std::array<std::int32_t, ReceiveBufferSize> ReceiveBuffer{};
    std::atomic<std::int32_t> ReplyTimeout{300}; ///< ms; the disconnection sets 0 to end a wait
    std::int32_t ReplyTimedOut = 0;
    std::int32_t ReceivedCount = 0;
    std::atomic<std::uint8_t> PortOpen{0};
    /// Bytes handed to the port so far, by either thread: whether a side used the port shows
    /// here at once, before the instrument has read them.
    std::atomic<std::uint64_t> SentByteCount{0};
    std::int32_t ComNumber = 0;
    std::recursive_mutex CommandMutex;
    /// Held by the device thread through each pass over the channels; the pass reads
    /// PollingEnabled only once it holds it.
    std::mutex ThreadPassMutex;
    /// The channel the last selection command chose on a multichannel chassis, 0 before the
    /// first; a reconnection selects it again, as the instrument has forgotten it.
    std::atomic<std::int32_t> SelectedChannel{0};
    /// The chassis acknowledged the selection of SelectedChannel and the port has not been
    /// reopened since; without it a command that reads a channel's data selects the channel
    /// first, lest it read another channel's.
    std::atomic<bool> SelectionConfirmed{false};
    /// The board type of channel ch (1..8) in the last short status taken since the port was
    /// opened, 0 before one: what the connection knows of the instrument's boards.
    instrument::PerChannel<std::atomic<std::uint8_t>> BoardSeen;

private:
    /// How long `bytes` take on the line at the configured baud rate; 0 when it is not known.
    std::int64_t lineMicroseconds(std::int32_t bytes) const;

    SharedState &m_state;
    const instrument::DeviceConfig &m_config;
    SerialPort m_port;
    std::function<void()> m_pump;
    std::thread::id m_pumpThread;
};

} // namespace ovalis::device
