#include "core/device/Link.h"

#include <algorithm>
#include <chrono>

namespace ovalis::device {

namespace {

    constexpr int MaxWaitTurns = 100000;
    /// The longest single look-away while a reply comes in, so the message pump keeps running.
    constexpr std::int64_t MaxLineWaitUs = 5000;

} // namespace

std::string Link::portPath(std::int32_t comNumber)
{
    auto ports = portList();
    if (comNumber < 1 || static_cast<std::size_t>(comNumber) > ports.size())
        return {};
    return ports[static_cast<std::size_t>(comNumber - 1)];
}

void Link::OpenPort(std::int32_t comNumber)
{
    PortOpen.store(1);
    ComNumber = comNumber;
    SelectionConfirmed.store(false);
    for (std::atomic<std::uint8_t> &board : BoardSeen)
        board.store(0);
    std::string path = portPath(comNumber);
    int baud = m_config.BaudMultiplier * 115200;
    if (path.empty()) {
        m_port.close();
        m_state.Log.AddLogLine("Порт COM" + std::to_string(comNumber) + " не найден", 1);
    } else if (!m_port.open(path, baud)) {
        m_state.Log.AddLogLine("Не удалось открыть порт COM" + std::to_string(comNumber) + " ("
                        + path + "): " + m_port.lastError(),
                1);
    }
    m_port.purgeInput();
    ReplyTimeout.store(300);
    ReplyTimedOut = 0;
    m_port.purgeInput();
    Pause(100);
}

void Link::ClosePort()
{
    m_port.close();
}

void Link::SendByte(std::uint8_t byte)
{
    m_port.writeByte(byte);
    ++SentByteCount;
}

std::int32_t Link::WaitAndRead(std::int32_t n)
{
    ReceiveBuffer.fill(0);
    ReplyTimedOut = 1;
    const auto start = std::chrono::steady_clock::now();
    const bool pumpHere = m_pump && std::this_thread::get_id() == m_pumpThread;
    int lastCount = 0;
    bool reached = false;
    for (int turn = 0; turn < MaxWaitTurns && m_state.LinkUp.load() == 1; ++turn) {
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
        // The queue is looked at once more when the time is up: on a loaded machine the thread
        // may wake long after a reply that came in time, and that reply is no time-out.
        const bool due = elapsed.count() >= static_cast<std::int64_t>(ReplyTimeout.load());
        if (pumpHere && !due)
            m_pump();
        int count = m_port.queuedCount();
        const bool arrived = count > lastCount;
        lastCount = count;
        if (count >= n) {
            reached = true;
            break;
        }
        if (due)
            break;
        if (count == 0) {
            m_port.waitReadable(1);
            continue;
        }
        // Part of the reply is queued, so the port stays readable and would not pace the loop.
        // While bytes come, the rest cannot come sooner than the line carries it: look again
        // then, rather than a whole millisecond later. A reply that stalls is looked at every
        // millisecond.
        if (arrived && lineMicroseconds(n - count) > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(
                    std::min<std::int64_t>(lineMicroseconds(n - count), MaxLineWaitUs)));
        else
            Pause(1);
    }
    if (reached && m_state.LinkUp.load() == 1) {
        ReplyTimedOut = 0;
        std::array<std::uint8_t, ReceiveBufferSize> bytes{};
        int got = m_port.read(bytes.data(), std::min(lastCount, ReceiveBufferSize));
        for (int i = 0; i < got; ++i)
            ReceiveBuffer[static_cast<std::size_t>(i)] = bytes[static_cast<std::size_t>(i)];
    } else {
        ReplyTimedOut = 1;
    }
    ReceivedCount = lastCount;
    return lastCount;
}

std::int64_t Link::lineMicroseconds(std::int32_t bytes) const
{
    const std::int64_t baud = std::int64_t{m_config.BaudMultiplier} * 115200;
    // Ten bits a byte: start, eight data bits, stop.
    return baud > 0 && bytes > 0 ? std::int64_t{bytes} * 10 * 1'000'000 / baud : 0;
}

void Link::SendConfirm()
{
    if (m_state.LinkUp.load() != 1)
        return;
    SendByte(19);
    Pause(6);
    SendByte(199);
    Pause(6);
    SendByte(218);
    Pause(1);
}

std::int32_t Link::ReadAck()
{
    ReplyTimeout.store(2600);
    if (m_state.LinkUp.load() != 1)
        return 0;
    WaitAndRead(4);
    bool good = ReplyTimedOut == 0 && ReceiveBuffer[0] == 1 && ReceiveBuffer[1] == 2
            && ReceiveBuffer[2] == 3 && ReceiveBuffer[3] == 6;
    return good ? 0 : 1;
}

void Link::SendFrame(std::int32_t n)
{
    if (m_state.LinkUp.load() == 1 && n > 0 && n <= FrameBufferSize) {
        unsigned sum = 0;
        for (std::int32_t i = 0; i < n; ++i) {
            SendByte(FrameBuffer[static_cast<std::size_t>(i)]);
            sum += FrameBuffer[static_cast<std::size_t>(i)];
        }
        SendByte(static_cast<std::uint8_t>(sum & 0xFFu));
    }
    Pause(5);
}

std::int32_t Link::ReadFrame(std::int32_t n)
{
    // The checksum goes to FrameBuffer[n], so a reply can carry at most 999 data bytes.
    if (n < 0 || n >= FrameBufferSize)
        return 1;
    ReplyTimeout.store(n <= 10 ? 100 : (n <= 50 ? 200 : 300));
    WaitAndRead(n + 1);
    unsigned sum = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        auto byte = static_cast<std::uint8_t>(ReceiveBuffer[static_cast<std::size_t>(i)]);
        FrameBuffer[static_cast<std::size_t>(i)] = byte;
        sum += byte;
    }
    auto checksum = static_cast<std::uint8_t>(ReceiveBuffer[static_cast<std::size_t>(n)]);
    FrameBuffer[static_cast<std::size_t>(n)] = checksum;
    std::int32_t result = ((sum & 0xFFu) != checksum || ReplyTimedOut != 0 || sum == 0) ? 1 : 0;
    m_port.purgeInput();
    return result;
}

void Link::Pause(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Link::purgeInput()
{
    m_port.purgeInput();
}

void Link::drainInput(int quietMs)
{
    constexpr int MaxWaits = 100;
    for (int wait = 0; wait < MaxWaits; ++wait) {
        m_port.purgeInput();
        Pause(quietMs);
        if (m_port.queuedCount() == 0)
            return;
    }
    m_port.purgeInput();
}

void Link::pumpMessages()
{
    if (m_pump && std::this_thread::get_id() == m_pumpThread)
        m_pump();
}

void Link::takePortFromThread()
{
    m_state.PollingEnabled = 0;
    while (!ThreadPassMutex.try_lock()) {
        pumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ThreadPassMutex.unlock();
}

void Link::setMessagePump(std::function<void()> pump)
{
    m_pump = std::move(pump);
    m_pumpThread = std::this_thread::get_id();
}

} // namespace ovalis::device
