/*
 * Plays the instrument's end of a serial line on the master side of a pseudo-terminal. One serving
 * thread reads a command byte, looks up its handler and runs it with an Exchange, whose reads and
 * replies come back through nextByte and send. Other threads arm cuts, freezes, faults and hooks
 * under m_mutex, and the serving thread consumes them as commands arrive and replies leave. The
 * mutex is released before a handler, a hook or a wait, so these may call the methods that lock
 * it. The serving thread must be joined before another thread closes or replaces the terminal.
 */
#include "Simulator.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace ovalis::sim {

namespace {

    constexpr int ReadTimeoutMs = 500;

    /// One byte of 8N1 on the line: a start bit, eight data bits and a stop bit.
    std::chrono::steady_clock::duration byteTime(int baud)
    {
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(10.0 / baud));
    }

} // namespace

std::optional<std::uint8_t> Exchange::readByte()
{
    return m_sim.nextByte(ReadTimeoutMs);
}

bool Exchange::readKey()
{
    auto b = readByte();
    return b && *b == 123;
}

bool Exchange::readConfirm()
{
    // Stops at the first wrong byte and leaves the rest unread: after 19, 5, 218 the 218 is still
    // waiting, and serve takes it as a command once the handler returns.
    for (int expected : {19, 199, 218}) {
        auto b = readByte();
        if (!b || *b != expected)
            return false;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> Exchange::readFrame(int n)
{
    std::vector<std::uint8_t> data;
    unsigned sum = 0;
    for (int i = 0; i < n; ++i) {
        auto b = readByte();
        if (!b)
            return std::nullopt;
        data.push_back(*b);
        sum += *b;
    }
    auto checksum = readByte();
    // The checksum is the low byte of the sum: data bytes 200 and 100 add up to 300, so 44 must
    // follow.
    if (!checksum || *checksum != static_cast<std::uint8_t>(sum & 0xFFu))
        return std::nullopt;
    return data;
}

void Exchange::sendAck()
{
    // Not marked as a frame, so a WrongChecksum fault leaves these bytes unchanged, though it
    // still counts as one of the faulty replies.
    m_sim.send({1, 2, 3, 6}, false);
}

void Exchange::sendFrame(const std::vector<std::uint8_t> &data)
{
    unsigned sum = 0;
    for (auto b : data)
        sum += b;
    std::vector<std::uint8_t> bytes = data;
    bytes.push_back(static_cast<std::uint8_t>(sum & 0xFFu));
    m_sim.send(std::move(bytes), true);
}

void Exchange::sendRaw(const std::vector<std::uint8_t> &bytes)
{
    m_sim.send(bytes, false);
}

Simulator::Simulator()
{
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/ovalis-sim-XXXXXX";
    if (::mkdtemp(dir) == nullptr)
        throw std::runtime_error("no folder for the port link");
    m_linkDir = dir;
    m_linkPath = m_linkDir + "/port";
    openTerminal();
    // Started last, because serve uses m_master without taking the lock.
    m_thread = std::jthread([this](std::stop_token stop) { serve(stop); });
}

void Simulator::openTerminal()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    char name[128] = {};
    if (::ptsname_r(m_master, name, sizeof name) != 0)
        throw std::runtime_error("no pseudo-terminal name");
    m_slavePath = name;
    // Holding the slave open keeps the terminal alive while the program closes and reopens it,
    // and makes it raw before the program opens it, so nothing is echoed back.
    m_keepAlive = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_keepAlive < 0)
        throw std::runtime_error("pseudo-terminal slave did not open");
    termios tio{};
    ::tcgetattr(m_keepAlive, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(m_keepAlive, TCSANOW, &tio);
    pointLinkAtTerminal();
}

void Simulator::pointLinkAtTerminal()
{
    // Renamed into place, so the program never finds the link missing or half made.
    std::string fresh = m_linkPath + ".new";
    ::unlink(fresh.c_str());
    // symlink does not replace an existing path but rename does, in one step; hence the second
    // name.
    if (::symlink(m_slavePath.c_str(), fresh.c_str()) != 0
            || ::rename(fresh.c_str(), m_linkPath.c_str()) != 0)
        throw std::runtime_error("the port link was not made");
}

Simulator::~Simulator()
{
    // waitWhileFrozen does not look at the stop token, so a frozen thread has to be released first
    // or the join below would never return.
    m_frozen.store(false);
    m_thread.request_stop();
    if (m_thread.joinable())
        m_thread.join();
    if (m_keepAlive >= 0)
        ::close(m_keepAlive);
    if (m_master >= 0)
        ::close(m_master);
    ::unlink(m_linkPath.c_str());
    ::rmdir(m_linkDir.c_str());
}

void Simulator::onCommand(std::uint8_t command, Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handlers[command] = std::move(handler);
}

void Simulator::injectFault(Fault fault, int parameter, int count)
{
    std::lock_guard lock(m_mutex);
    m_fault = fault;
    m_faultParameter = parameter;
    m_faultCount = count;
}

void Simulator::vanish()
{
    // Thawed first for the same reason as in the destructor. This joins the serving thread and so
    // cannot run on it; a cut, which falls on that thread, calls dropTerminal directly.
    m_frozen.store(false);
    m_vanished.store(true);
    m_thread.request_stop();
    if (m_thread.joinable())
        m_thread.join();
    dropTerminal();
}

void Simulator::dropTerminal()
{
    m_vanished.store(true);
    // An unplugged adapter takes its device node with it. A link left pointing at the closed
    // terminal would lead to whatever terminal the system hands out next under that number.
    ::unlink(m_linkPath.c_str());
    std::lock_guard lock(m_mutex);
    if (m_keepAlive >= 0)
        ::close(m_keepAlive);
    if (m_master >= 0)
        ::close(m_master);
    // With -1 here the destructor closes nothing twice. A handler still running after a cut meets
    // it too: poll ignores a negative descriptor, so its reads time out, and its writes fail and
    // are dropped.
    m_keepAlive = -1;
    m_master = -1;
}

void Simulator::reappear()
{
    if (!m_vanished.load())
        return;
    // After a cut the serving thread ends by itself; it must be gone before the new terminal
    // takes the places it used.
    m_thread.request_stop();
    if (m_thread.joinable())
        m_thread.join();
    {
        std::lock_guard lock(m_mutex);
        openTerminal();
    }
    // Cleared before the thread starts, since serve leaves its loop as soon as it sees the flag
    // set.
    m_vanished.store(false);
    m_thread = std::jthread([this](std::stop_token stop) { serve(stop); });
}

void Simulator::cutAt(std::uint8_t command, CutAt when)
{
    std::lock_guard lock(m_mutex);
    m_cut = std::pair{command, when};
}

void Simulator::freezeAt(std::uint8_t command)
{
    std::lock_guard lock(m_mutex);
    m_freezeAt = command;
}

void Simulator::freeze()
{
    m_frozen.store(true);
}

void Simulator::thaw()
{
    m_frozen.store(false);
}

void Simulator::atArrival(std::uint8_t command, std::function<void()> hook)
{
    std::lock_guard lock(m_mutex);
    m_atArrival = std::pair{command, std::move(hook)};
}

void Simulator::sendStaleBytesAtClearing(int durationMs)
{
    std::lock_guard lock(m_mutex);
    m_staleBytesMs = std::max(durationMs, 0);
}

void Simulator::sendStaleBytes(const std::stop_token &stop)
{
    int durationMs = 0;
    {
        std::lock_guard lock(m_mutex);
        // Taken and reset in one step under the lock, so a host that flushes with several zero
        // bytes sets off a single burst.
        durationMs = std::exchange(m_staleBytesMs, 0);
    }
    if (durationMs == 0)
        return;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(durationMs);
    const std::uint8_t stale = 0x55;
    while (Clock::now() < end && !stop.stop_requested()) {
        // Written directly and not through send, so stale bytes use up no armed fault, cut or
        // freeze and are not paced.
        writeAll(&stale, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool Simulator::cutFallsAt(std::uint8_t command, CutAt when)
{
    std::lock_guard lock(m_mutex);
    if (!m_cut || *m_cut != std::pair{command, when})
        return false;
    // Disarmed on the match, so the same command is served normally after reappear.
    m_cut.reset();
    return true;
}

std::vector<std::uint8_t> Simulator::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::vector<std::chrono::steady_clock::time_point> Simulator::receivedAt() const
{
    std::lock_guard lock(m_mutex);
    return m_receivedAt;
}

std::vector<std::uint8_t> Simulator::commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

void Simulator::clearReceived()
{
    std::lock_guard lock(m_mutex);
    m_received.clear();
    m_receivedAt.clear();
    m_commands.clear();
}

// Polls the log every 2 ms. A command is logged before its handler runs, so true does not mean
// that its reply has been sent. The count starts again at clearReceived.
bool Simulator::waitForCommands(std::size_t count, int timeoutMs) const
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(m_mutex);
            if (m_commands.size() >= count)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

std::optional<std::uint8_t> Simulator::nextByte(int timeoutMs)
{
    pollfd pfd{m_master, POLLIN, 0};
    // A timeout, a poll error and a hang-up with no data left all end as no byte; callers cannot
    // tell them apart.
    if (::poll(&pfd, 1, timeoutMs) <= 0 || (pfd.revents & POLLIN) == 0)
        return std::nullopt;
    std::uint8_t b = 0;
    ssize_t n = ::read(m_master, &b, 1);
    if (n != 1)
        return std::nullopt;
    if (int baud = m_baud.load(); baud > 0) {
        // Bytes the program wrote at once would have come one after another on the line.
        auto now = std::chrono::steady_clock::now();
        // Each byte is booked one byte time after the later of now and the previous byte's end. At
        // 10000 baud, ten bytes read at once end about 10 ms after the first was read, and
        // writePaced starts no reply before that.
        m_lastByteArrivedAt = std::max(now, m_lastByteArrivedAt) + byteTime(baud);
    }
    std::lock_guard lock(m_mutex);
    m_received.push_back(b);
    m_receivedAt.push_back(std::chrono::steady_clock::now());
    return b;
}

void Simulator::send(std::vector<std::uint8_t> bytes, bool isFrame)
{
    // The order matters: a cut comes first and returns, so a reply lost to it uses up neither a
    // freeze nor a fault. All three are looked at for each send, so a handler that replies in two
    // parts passes here twice.
    if (cutFallsAt(m_serving, CutAt::BeforeReply)) {
        dropTerminal();
        return;
    }
    bool freeze = false;
    {
        std::lock_guard lock(m_mutex);
        // An empty optional equals no command byte, so nothing freezes while none is armed.
        freeze = m_freezeAt == m_serving;
        if (freeze)
            m_freezeAt.reset();
    }
    if (freeze) {
        m_frozen.store(true);
        // Waits with the mutex released, so a test can still read the logs or arm a fault while
        // the instrument is frozen. Faults are read afterwards, so one injected during the freeze
        // applies to this reply.
        waitWhileFrozen();
    }
    Fault fault = Fault::None;
    int parameter = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_faultCount > 0) {
            fault = m_fault;
            parameter = m_faultParameter;
            --m_faultCount;
        }
    }
    switch (fault) {
    case Fault::None:
        break;
    case Fault::Silence:
        return;
    case Fault::WrongChecksum:
        // The checksum is the last byte of a frame; the cast wraps 255 to 0. Other replies pass
        // unchanged.
        if (isFrame && !bytes.empty())
            bytes.back() = static_cast<std::uint8_t>(bytes.back() + 1);
        break;
    case Fault::AllZero:
        std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
        break;
    case Fault::Late:
        std::this_thread::sleep_for(std::chrono::milliseconds(parameter));
        break;
    case Fault::ExtraBytes:
        bytes.insert(bytes.end(), static_cast<std::size_t>(parameter), std::uint8_t{0x55});
        break;
    case Fault::LostBytes:
        // The comparison keeps the unsigned subtraction from wrapping: losing 10 bytes of a 4-byte
        // acknowledgement leaves an empty reply.
        bytes.resize(bytes.size() > static_cast<std::size_t>(parameter)
                        ? bytes.size() - static_cast<std::size_t>(parameter)
                        : 0);
        break;
    }
    if (int baud = m_baud.load(); baud > 0)
        writePaced(bytes, baud);
    else
        writeAll(bytes.data(), bytes.size());
}

void Simulator::writeAll(const std::uint8_t *bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        // write may accept only part of the buffer, so the loop goes on from what was taken. A
        // signal interruption is retried; on another failure the rest is dropped silently.
        ssize_t n = ::write(m_master, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

void Simulator::writePaced(const std::vector<std::uint8_t> &bytes, int baud)
{
    using Clock = std::chrono::steady_clock;
    const Clock::duration perByte = byteTime(baud);
    // Byte k is handed over when its transmission would end: never early. A sleep overshoots by
    // some tens of microseconds, so the bytes that fell due meanwhile go together.
    const Clock::time_point start = std::max({Clock::now(), m_sendLineFreeAt, m_lastByteArrivedAt});
    std::size_t done = 0;
    while (done < bytes.size()) {
        const Clock::duration elapsed = Clock::now() - start;
        // The bytes whose time has passed: at 1 ms a byte, 3.4 ms after the start gives 3, so with
        // one already sent two go out together. Before the start the elapsed time is negative and
        // must not be cast to an unsigned count.
        const auto due = elapsed.count() < 0 ? 0 : static_cast<std::size_t>(elapsed / perByte);
        if (due <= done) {
            std::this_thread::sleep_until(start + perByte * static_cast<Clock::rep>(done + 1));
            continue;
        }
        const std::size_t count = std::min(due, bytes.size()) - done;
        writeAll(bytes.data() + done, count);
        done += count;
    }
    // Taken from the schedule and not from the clock, so sleep overshoot does not add up over
    // replies sent back to back.
    m_sendLineFreeAt = start + perByte * static_cast<Clock::rep>(bytes.size());
}

void Simulator::setBaudRate(int baud)
{
    // 0 turns pacing off, and a negative rate counts as 0, so byteTime is never called with a rate
    // of zero or less.
    m_baud.store(std::max(baud, 0));
}

void Simulator::waitWhileFrozen() const
{
    while (m_frozen.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void Simulator::serve(std::stop_token stop)
{
    while (!stop.stop_requested() && !m_vanished.load()) {
        waitWhileFrozen();
        // The short timeout bounds how long an idle thread takes to notice a stop request.
        auto b = nextByte(20);
        if (b && *b == 0)
            sendStaleBytes(stop);
        if (!b || *b == 0)
            continue;
        // Checked before the command is logged: a command lost this way shows in received() but
        // not in commands().
        if (cutFallsAt(*b, CutAt::BeforeCarryingOut)) {
            dropTerminal();
            return;
        }
        // Copied out under the lock, so onCommand may replace the handler while this one is
        // running.
        Handler handler;
        std::function<void()> arrival;
        {
            std::lock_guard lock(m_mutex);
            m_commands.push_back(*b);
            auto it = m_handlers.find(*b);
            if (it != m_handlers.end())
                handler = it->second;
            if (m_atArrival && m_atArrival->first == *b) {
                arrival = std::move(m_atArrival->second);
                m_atArrival.reset();
            }
        }
        if (arrival)
            arrival();
        // Set before the handler runs, because send compares it with the armed cut and freeze.
        m_serving = *b;
        // A command without a handler is logged and gets no reply; non-zero bytes that follow it
        // are then read as commands themselves.
        if (handler) {
            Exchange exchange(*this, *b);
            handler(exchange);
        }
    }
}

} // namespace ovalis::sim
