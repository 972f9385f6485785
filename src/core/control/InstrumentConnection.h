#pragma once

#include "core/control/FoundChannelsRecord.h"
#include "core/device/DeviceCommands.h"
#include "core/device/DeviceThreadParts.h"
#include "core/device/Retries.h"
#include "core/device/TDataThread.h"
#include "core/instrument/PerChannel.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ovalis::catalogue {
class ModelCatalogue;
}

namespace ovalis::control {

/// What the connection sequence tells the windows; the windows implement it.
class ConnectionObserver
{
public:
    virtual ~ConnectionObserver() = default;
    /// A line for the status bar, with toMemo 1 also for the message memo.
    virtual void statusMessage(const std::string &text, int toMemo) = 0;
    /// A text the user must close.
    virtual void messageWindow(const std::string &text) = 0;
    /// The scan panel's list of instruments found, with the attempt markers while they run.
    virtual void scanList(const std::vector<std::string> &lines) = 0;
    /// A channel the search found absent: its column and controls go off.
    virtual void channelAbsent(int channel) = 0;
};

/// One instrument the scan found.
struct FoundDevice
{
    std::int32_t Port = 0; ///< number in the port list, from 1
    std::uint8_t Found = 0;
    std::int32_t BaudMultiplier = 8;
    std::string DisplayName;
};

/// Finds, recognises, connects and disconnects the instrument on the user-interface thread
/// before the device thread runs, and starts and stops that thread.
class InstrumentConnection
{
public:
    static constexpr int MaxPorts = 100;

    InstrumentConnection(const device::DeviceThreadParts &parts, catalogue::ModelCatalogue &models,
            ConnectionObserver &observer);
    ~InstrumentConnection();

    InstrumentConnection(const InstrumentConnection &) = delete;
    InstrumentConnection &operator=(const InstrumentConnection &) = delete;

    /// Tries ports 1..100 of the port list at multipliers 8, then 4; returns the number found.
    /// Ports that cannot be opened, or vanish, are skipped.
    int ScanPorts();
    /// Identify with a preamble of zeros; the error count of the reply, 0 = answered.
    std::int32_t PingInstrument();
    /// Reads what the recognised chassis type needs; 2 when the firmware is refused, else 0.
    int RecogniseInstrument(int toMemo);
    /// Connects to the `index`th instrument found (0-based).
    void ConnectChosenInstrument(int index);
    /// Steps up to the range limits: open, identify, recognise, search channels, load the model,
    /// read the constants. LinkUp tells whether it worked.
    void ConnectInstrument(std::int32_t port, std::int32_t baudMultiplier);
    /// Probes each channel, twice before it is taken as absent. A channel taken as absent that
    /// an earlier connection of the same instrument found, also before a restart, is named in the
    /// memo at each connection it stays away; its tick, if it had one, is kept and given back
    /// when a later connection finds it. So is the start-up's tick of a channel not yet found
    /// that the program's first connection misses. What was found and kept is recorded per
    /// instrument, by its serial number, in FoundChannelsRecord.
    void SearchChannels();
    /// Request slots idle, channels still working taken up, polling allowed. The memory of each
    /// idle channel is looked at: a run this program started on this instrument and lost sight
    /// of is taken up as one that has just ended, so that it is loaded and saved; any other
    /// data not read raise UnreadMemoryFound. A channel whose status cannot be read, even after
    /// a reconnection, is named in the memo and left for the device thread to look at.
    void TakeUpRunningChannels(bool serviceWindowShown);
    /// The device thread; it ends at once when the link is down.
    void StartDeviceThread();
    /// Link down, thread stopped and joined, port closed.
    void DisconnectInstrument();
    /// The scan's cancel: the loop stops at its next test.
    void CancelScan();

    const std::vector<FoundDevice> &FoundDeviceTable() const { return m_found; }

    /// iR-compensation limit per (potential range, current range), 1-based.
    std::array<std::array<double, 11>, 11> RangeLimitTable{};

    bool threadRunning() const { return m_thread && m_thread->running(); }

private:
    /// An instrument by its type and serial number, which an instrument whose serial number was
    /// not read lacks.
    using InstrumentId = std::pair<std::int32_t, std::optional<std::int32_t>>;

    bool portOpens(std::int32_t port) const;
    bool tryPort(std::int32_t port, std::int32_t multiplier, std::string_view name);
    /// Nothing of an earlier instrument's constants may stand for the next one's: the record
    /// and the option markers it carries start empty, and the serial number unknown, until this
    /// instrument answers.
    void forgetConstants();
    /// SerialNumber and SerialText from what the constants replies of this connection gave.
    void recordSerialNumber();
    void readConstantsOfChannels();
    void fillRangeLimits();
    std::int32_t retryOnce(std::int32_t errors, const std::function<std::int32_t()> &read);
    /// Zeros that complete a frame the instrument may still wait for, its answer dropped.
    void clearLine();
    void takeAsAbsent(int n, bool ticked, KnownChannels &known);
    /// What this program knows of the connected instrument's channels: at its first connection
    /// since the program started, what the record on disk holds of it.
    KnownChannels &knownChannels();
    /// Writes what this connection learnt into the record; false when the record does not hold
    /// it, which the memo is told once.
    bool recordKnownChannels(const KnownChannels &known);
    void lookAtIdleMemory(int ch);

    device::DeviceThreadParts m_parts;
    device::DeviceCommands m_commands;
    device::LinkRetries m_retries;
    catalogue::ModelCatalogue &m_models;
    ConnectionObserver &m_observer;
    std::vector<FoundDevice> m_found;
    std::vector<std::string> m_list;
    std::unique_ptr<device::TDataThread> m_thread;

    std::map<InstrumentId, KnownChannels> m_known;
    /// The ticks are still the start-up's, from the settings or all on: no connection has searched
    /// the channels yet.
    bool m_startupTicks = true;
    bool m_recordDamageTold = false;
    bool m_recordFailureTold = false;
    bool m_recordUnreadableTold = false;
};

} // namespace ovalis::control
