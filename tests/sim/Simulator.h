#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ovalis::sim {

/// A fault the simulator puts into its next replies.
enum class Fault {
    None,
    Silence, ///< no reply at all
    WrongChecksum, ///< the frame's checksum byte is off by one
    AllZero, ///< every byte of the frame, checksum included, is 0
    Late, ///< the reply comes after `parameter` ms
    ExtraBytes, ///< `parameter` bytes 0x55 follow the reply
    LostBytes, ///< the last `parameter` bytes of the reply are never sent
};

/// Where a cut of the port falls in the exchange of one command.
enum class CutAt {
    BeforeCarryingOut, ///< the command is lost on its way: the instrument never acts on it
    BeforeReply, ///< the instrument has acted on it, and its reply is lost on the way back
};

class Simulator;

/// One command in progress, seen from the instrument's side: what the instrument reads after
/// the command byte and what it answers. Reads time out after 500 ms of silence.
class Exchange
{
public:
    Exchange(Simulator &sim, std::uint8_t command) : m_sim(sim), m_command(command) { }

    std::uint8_t command() const { return m_command; }

    std::optional<std::uint8_t> readByte();
    /// The key byte 123; false when another byte or nothing came.
    bool readKey();
    /// The confirmation sequence 19 199 218.
    bool readConfirm();
    /// n data bytes and their checksum; empty when short or when the checksum is wrong.
    std::optional<std::vector<std::uint8_t>> readFrame(int n);
    /// The acknowledgement 01 02 03 06.
    void sendAck();
    /// Data bytes followed by their checksum.
    void sendFrame(const std::vector<std::uint8_t> &data);
    /// Bytes as they stand, without a checksum.
    void sendRaw(const std::vector<std::uint8_t> &bytes);

private:
    Simulator &m_sim;
    std::uint8_t m_command;
};

/// The instrument's side of the serial link on a pseudo-terminal. The program opens
/// `portPath()` as it would a serial port. Commands are served by handlers registered per
/// command byte; zero bytes between commands are the host's flush and are skipped.
class Simulator
{
public:
    using Handler = std::function<void(Exchange &)>;

    Simulator();
    ~Simulator();
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    /// The terminal the program opens; a new one after `reappear`.
    const std::string &portPath() const { return m_slavePath; }

    /// A path that always leads to the current terminal, also after `reappear`.
    const std::string &stablePath() const { return m_linkPath; }

    /// Serves command `command` with `handler`; replaces an earlier handler of that command.
    void onCommand(std::uint8_t command, Handler handler);
    /// Applies `fault` to the next `count` replies.
    void injectFault(Fault fault, int parameter = 0, int count = 1);
    /// Closes the terminal and removes `stablePath`: the port disappears as an unplugged USB
    /// adapter does.
    void vanish();
    /// After `vanish` (or a cut): a new terminal, reached through `stablePath`, served by the same
    /// handlers.
    void reappear();
    /// The port vanishes, as `vanish` makes it, when `command` next arrives: `when` says whether
    /// the instrument carries the command out first. A test then brings it back with `reappear`.
    void cutAt(std::uint8_t command, CutAt when);

    /// The instrument stops as a stopped process does when `command` next arrives: it carries
    /// the command out, then neither replies nor reads until `thaw`, while the program's bytes
    /// wait in the terminal. `thaw` sends the reply it owed and serves what waited.
    void freezeAt(std::uint8_t command);
    /// The instrument stops at once, between two commands, as `freezeAt` leaves it.
    void freeze();
    void thaw();

    /// `hook` runs once, on the serving thread, when `command` next arrives and before the
    /// instrument reads the rest of it: what a test does in it happens while the program is
    /// still sending that command, as a disconnection that cuts the command's frame.
    void atArrival(std::uint8_t command, std::function<void()> hook);

    /// From the next zero byte between commands (the host clearing the line), the instrument
    /// sends a stale byte 0x55 about every millisecond for `durationMs`, as the rest of a long
    /// reply that a disconnection cut; it reads nothing meanwhile and serves what waited after.
    void sendStaleBytesAtClearing(int durationMs);

    /// True from the freeze until `thaw`.
    bool frozen() const { return m_frozen.load(); }

    /// True from a `vanish` or a cut until `reappear`.
    bool vanished() const { return m_vanished.load(); }

    /// Every byte received so far, in order.
    std::vector<std::uint8_t> received() const;
    /// When each byte of `received` arrived.
    std::vector<std::chrono::steady_clock::time_point> receivedAt() const;
    /// The command bytes served so far (known or not), in order.
    std::vector<std::uint8_t> commands() const;
    void clearReceived();
    /// Waits until `count` commands have arrived; false after `timeoutMs`.
    bool waitForCommands(std::size_t count, int timeoutMs) const;
    /// Holds what the instrument sends to the rate of a serial line of `baud` bits a second (8N1,
    /// ten bits a byte): each byte reaches the program only once its transmission would have
    /// ended, and a reply starts only after the request's last byte would have arrived. 0, the
    /// default, sends at the terminal's own speed.
    void setBaudRate(int baud);

private:
    friend class Exchange;

    std::optional<std::uint8_t> nextByte(int timeoutMs);
    void send(std::vector<std::uint8_t> bytes, bool isFrame);
    void writeAll(const std::uint8_t *bytes, std::size_t count);
    void writePaced(const std::vector<std::uint8_t> &bytes, int baud);
    void serve(std::stop_token stop);
    void openTerminal();
    /// Closes the terminal and removes `stablePath`; on the serving thread (a cut) the serving
    /// ends with it.
    void dropTerminal();
    /// True, and the cut disarmed, when the armed cut falls at `when` of `command`.
    bool cutFallsAt(std::uint8_t command, CutAt when);
    void pointLinkAtTerminal();
    /// Holds the serving thread while the instrument is frozen; `thaw`, `vanish` and the end
    /// release it.
    void waitWhileFrozen() const;
    /// Sends the stale bytes `sendStaleBytesAtClearing` armed, once.
    void sendStaleBytes(const std::stop_token &stop);

    int m_master = -1;
    int m_keepAlive = -1;
    std::string m_slavePath;
    std::string m_linkDir;
    std::string m_linkPath;
    mutable std::mutex m_mutex;
    std::map<std::uint8_t, Handler> m_handlers;
    std::vector<std::uint8_t> m_received;
    std::vector<std::chrono::steady_clock::time_point> m_receivedAt;
    std::vector<std::uint8_t> m_commands;
    Fault m_fault = Fault::None;
    int m_faultParameter = 0;
    int m_faultCount = 0;
    std::optional<std::pair<std::uint8_t, CutAt>> m_cut;
    std::atomic<bool> m_vanished{false};
    std::optional<std::uint8_t> m_freezeAt;
    std::optional<std::pair<std::uint8_t, std::function<void()>>> m_atArrival;
    std::atomic<bool> m_frozen{false};
    int m_staleBytesMs = 0; ///< armed by `sendStaleBytesAtClearing`
    std::uint8_t m_serving = 0; ///< the command being served, for the serving thread only
    std::atomic<int> m_baud{0};
    // The line's clock in each direction, used by the serving thread only.
    std::chrono::steady_clock::time_point m_sendLineFreeAt{};
    std::chrono::steady_clock::time_point m_lastByteArrivedAt{};
    std::jthread m_thread;
};

} // namespace ovalis::sim
