#pragma once

#include "core/device/DeviceEventLog.h"
#include "core/device/ReadMemoryRecord.h"
#include "core/instrument/PerChannel.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ovalis::device {

/// Request codes of a ChannelRequest slot.
namespace Action {
    constexpr std::int32_t Stop = 0;
    constexpr std::int32_t Monitor = 1;
    constexpr std::int32_t StartWork = 2;
    constexpr std::int32_t LoadData = 3;
    constexpr std::int32_t Pause = 4;
    constexpr std::int32_t NextStep = 5;
    constexpr std::int32_t MeasureOcp = 9;
    constexpr std::int32_t ReverseSweep = 10;
    constexpr std::int32_t SetValue = 11;
    constexpr std::int32_t FinishCycle = 12;
} // namespace Action

/// A window's request to the device thread for one channel, and whether the thread took it.
struct ChannelRequest
{
    std::int32_t Action = 0;
    std::int32_t Taken = 1;

    friend bool operator==(const ChannelRequest &, const ChannelRequest &) = default;
};

/// The eight request slots. A slot's pair always changes as one unit, so the device thread
/// never sees an action with the taken flag of another.
class ChannelRequests
{
public:
    ChannelRequest get(int ch) const;
    void set(int ch, ChannelRequest request);
    /// A window posts a request: Action := code, Taken := 0.
    void post(int ch, std::int32_t action);
    /// Posts only when the slot still equals `expected`; false when it changed meanwhile.
    bool postIf(int ch, ChannelRequest expected, std::int32_t action);
    /// Replaces the slot by `replacement` only while it still equals `expected`, so a window can
    /// withdraw a request the device thread has not taken; false when it changed meanwhile.
    bool setIf(int ch, ChannelRequest expected, ChannelRequest replacement);
    /// The device thread takes a request: Taken := 1, Action := the code the slot keeps.
    void take(int ch, std::int32_t followUp);
    void resetAll(ChannelRequest value);

private:
    mutable std::mutex m_mutex;
    instrument::PerChannel<ChannelRequest> m_slots;
};

/// The decoded full status of one channel.
struct ChannelStatus
{
    std::int32_t RunningModeKind = 0;
    std::int32_t PhysicalCycle = 0;
    std::int32_t StepNumber = 0;
    std::int32_t CurrentRangeNumber = 0;
    std::int32_t PotentialRangeNumber = 0;
    std::int32_t StatusBit0 = 0;
    std::int32_t StatusBit1 = 0;
    std::int32_t StatusBit2 = 0;
    std::uint8_t StatusAutoRange = 0;
    double Potential = 0.0; ///< V
    double Current = 0.0; ///< A
    double Charge = 0.0; ///< C
    double MemoryUsedPercent = 0.0;
    double Time = 0.0; ///< s
    std::int32_t ChargeDecade = 0;
    std::int32_t ProgramCycle = 0;
    std::int32_t WritePointer = 0; ///< bytes of the channel's data memory written so far
    /// The work state this status reported; ChannelWorkState holds the latest of any status.
    std::uint8_t WorkState = 0;
};

/// The result of the readings command for the selected channel.
struct LiveReadings
{
    std::int64_t RawPotentialWord = 0;
    std::int64_t RawCurrentWord = 0;
    double Potential = 0.0; ///< V
    double Current = 0.0; ///< A
};

/// Potential and current of the successive full-status polls of one channel, 1-based.
struct StatusRing
{
    static constexpr int Size = 110;
    std::array<double, Size + 1> Potential{};
    std::array<double, Size + 1> Current{};
    std::int32_t Count = 0;

    /// Appends one pair; past 99 entries the last 90 move to the front.
    void append(double potential, double current);
};

/// Bytes read of a channel's data memory, kept so that a reconnection can read them again and
/// tell whether the memory still holds the run that was being read.
struct MemoryRead
{
    std::uint8_t Command = 0; ///< the stream request or the download block; 0 = nothing read
    std::int32_t Address = 0;
    std::int32_t Count = 0; ///< the bytes the command asked for
    std::vector<std::uint8_t> Bytes; ///< the bytes taken in from Address, at most Count
};

/// The instrument on which this program started a run that it has not yet read to its end: the
/// next connection of that instrument loads the run when it finds it over.
struct StartedRun
{
    std::int32_t ChassisTypeCode = 0;
    std::optional<std::int32_t> SerialNumber; ///< as the connection read it, when it could

    friend bool operator==(const StartedRun &, const StartedRun &) = default;
};

/// How the download that read a channel's run or load ended, for the summary that follows it.
struct DownloadEnd
{
    enum class Kind : std::uint8_t {
        Whole, ///< read to the data's end
        Empty, ///< the memory held no data
        CutShort, ///< stopped before the data's end: the rest is still in the instrument
    };

    Kind Ending = Kind::Whole;
    std::int32_t BytesRead = 0; ///< counted from the memory's start
    std::optional<std::int32_t> DataBytes; ///< the data's end, where the instrument reported it

    friend bool operator==(const DownloadEnd &, const DownloadEnd &) = default;
};

/// A value set during a run, in base units.
struct SetValueRequest
{
    double Value = 0.0;
    std::uint8_t Kind = 0; ///< 0 potential, 1 current
};

/// The flags that the link and the device thread raise for the main window's poll. The poll takes
/// a flag with `take` (read and clear in one step), so a flag raised again meanwhile is kept.
struct UiSignals
{
    std::atomic<std::uint8_t> RedrawRequested{0};
    std::atomic<std::uint8_t> PlanRowSelect{0};
    std::atomic<std::uint8_t> EndBeep{0};
    std::atomic<std::uint8_t> ReadingsChanged{0};
    std::atomic<std::uint8_t> ControlsOff{0};
    instrument::PerChannel<std::atomic<std::uint8_t>> ChannelChanged;
    std::atomic<std::uint8_t> LinkLost{0};
    std::atomic<std::int32_t> LogLineCount{0};
    std::atomic<std::int32_t> DataRateChanged{0};
    instrument::PerChannel<std::atomic<std::int32_t>> NameArrived;
    std::atomic<std::uint8_t> ImpedanceProgress{0};
    std::atomic<std::uint8_t> FraMessagesArrived{0};
    std::atomic<std::uint8_t> LiveValuesChanged{0};
    std::atomic<std::uint8_t> SummaryChannel{0};
    std::atomic<std::uint8_t> PlanGridRepaint{0};
    std::atomic<std::uint8_t> MainsPickupChannel{0};
    /// 1 when a channel found idle holds data in its memory that the program has not read.
    instrument::PerChannel<std::atomic<std::uint8_t>> UnreadMemoryFound;

    template <typename T> static T take(std::atomic<T> &flag) { return flag.exchange(T{}); }

    /// Finished channels wait in order, each once: every finished run gets its summary and
    /// autosave even when a second channel finishes before the poll took the first.
    void postFinishedChannel(int ch);
    std::optional<int> takeFinishedChannel();
    bool hasFinishedChannel() const;
    /// How channel ch's last download ended, set before the channel is posted finished and taken
    /// with it, so that a run cut off without a download never finds an earlier one's end.
    void setDownloadEnd(int ch, DownloadEnd end);
    std::optional<DownloadEnd> takeDownloadEnd(int ch);

    void setLastStepEndText(int ch, std::string text);
    std::string lastStepEndText(int ch) const;

    /// Clears every flag and text, as the main window's start-up does.
    void reset();

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_finished;
    instrument::PerChannel<std::optional<DownloadEnd>> m_downloadEnds;
    instrument::PerChannel<std::string> m_lastStepEndText;
};

/// Link flags, per-channel state, request slots, signals, the event log and the live values that
/// the device thread and the windows share. One instance, owned by the program's composition
/// root; every member is safe to use from both threads.
class SharedState
{
public:
    SharedState() : Log(Signals.LogLineCount) { }

    SharedState(const SharedState &) = delete;
    SharedState &operator=(const SharedState &) = delete;

    std::atomic<std::uint8_t> LinkUp{0};
    std::atomic<std::uint8_t> ConnectionReady{0};
    std::atomic<std::uint8_t> PollingEnabled{0};
    std::atomic<std::int32_t> Reconnecting{0};
    std::atomic<std::uint8_t> ActiveChannel{1};
    std::atomic<std::uint8_t> ActiveCellOn{0};
    std::atomic<std::int32_t> ServiceLock{0}; ///< not 0 while a service window drives a channel

    instrument::PerChannel<std::atomic<std::uint8_t>> ChannelBoardType;
    instrument::PerChannel<std::atomic<std::uint8_t>> ChannelEnabled;
    instrument::PerChannel<std::atomic<std::uint8_t>> ChannelWorkState;
    instrument::PerChannel<std::atomic<std::uint8_t>> ChannelOverheat;

    ChannelRequests Requests;
    UiSignals Signals;
    DeviceEventLog Log;

    std::atomic<double> OcpValue{0.0};
    /// 1 when the last open-circuit measurement could not be made; OcpValue is then unchanged.
    /// Written by the device thread before it releases the request slot.
    std::atomic<std::uint8_t> OcpFailed{0};
    instrument::PerChannel<std::atomic<std::int32_t>> DataReadPointer;
    /// The bytes of channel ch's memory that this program read to their end before this
    /// connection, as the memory was found at it (the same write pointer, the same first and last
    /// blocks); 0 when none. They count as read only while the memory holds exactly that much.
    instrument::PerChannel<std::atomic<std::int32_t>> MemoryReadBefore;
    /// The channel memories read to their end and saved, kept in the program folder across
    /// connections.
    ReadMemoryRecord ReadMemories;
    /// The bytes of channel ch's memory that this connection read but could not save: until a
    /// save or an erasure, that run is only in the instrument, and a start asks first. 0 when none.
    instrument::PerChannel<std::atomic<std::int32_t>> ReadNotSaved;
    std::atomic<std::uint8_t> NewDataDecoded{0};
    std::atomic<std::int32_t> DataRateLevel{0};
    instrument::PerChannel<std::atomic<double>> MainsPickup;
    std::atomic<std::uint8_t> AcMode{0};
    instrument::PerChannel<std::atomic<std::uint8_t>> AutosaveDone;
    /// 1 when the link was lost for good during the channel's run: the channel table shows it
    /// without a link until the next connection.
    instrument::PerChannel<std::atomic<std::uint8_t>> LinkCutOff;
    /// 1 while the device thread reads the channel's recorded data for a run that ended or a
    /// load, whatever its request slot says by then: until it is done, part of the run is only
    /// in the instrument, and a reconnection meanwhile checks that the memory still holds it.
    instrument::PerChannel<std::atomic<std::uint8_t>> Downloading;
    /// 1 while the memory of channel ch, idle at the connection, waits to be looked at because
    /// its status could not be read then: the device thread looks once it reads the status.
    instrument::PerChannel<std::atomic<std::uint8_t>> MemoryLookDue;
    /// The regional decimal mark, handed over by the windows once at start-up; the device
    /// thread writes the numbers of its log lines with it.
    std::atomic<char> DecimalSeparator{'.'};

    ChannelStatus channelStatus(int ch) const;
    void setChannelStatus(int ch, const ChannelStatus &status);
    /// Bytes of channel ch's data memory written past what this connection read of it, or an
    /// earlier one read to its end: 0 when every byte was read; std::nullopt while no full
    /// status of the channel was read.
    std::optional<std::int32_t> unreadBytes(int ch) const;
    /// The run this program started on channel ch and has not read to its end, if any. It
    /// outlives the connection: the run may end while the program does not see it.
    std::optional<StartedRun> startedRun(int ch) const;
    void setStartedRun(int ch, std::optional<StartedRun> run);
    StatusRing statusRing(int ch) const;
    void appendStatusPoint(int ch, double potential, double current);
    void clearStatusRing(int ch);
    LiveReadings liveReadings() const;
    void setLiveReadings(const LiveReadings &readings);
    SetValueRequest setValueRequest() const;
    /// `x` as every window writes numbers, with DecimalSeparator as its decimal mark.
    std::string numberText(double x) const;
    void setSetValueRequest(const SetValueRequest &request);
    std::string experimentComment() const;
    void setExperimentComment(std::string text);
    MemoryRead lastMemoryRead(int ch) const;
    /// The last read from the start of channel ch's memory in this connection, with the reads
    /// that followed it as far as the run header reaches (RunHeaderBytes).
    MemoryRead firstMemoryRead(int ch) const;
    /// The read is channel ch's last; one from the memory's start is also kept as its first,
    /// and one that continues a first read shorter than the run header lengthens it.
    void setLastMemoryRead(int ch, MemoryRead read);
    /// Forgets every channel's first and last memory reads, what was found read before, what
    /// was held as read and what was read but not saved, as a new connection starts.
    void clearMemoryReads();
    std::string baseFolder() const;
    /// BaseFolder := the current folder.
    void InitBaseFolder();
    void setBaseFolder(std::string folder);

    /// The main window's start-up reset: requests (0, taken), link flags down, channel 1 active,
    /// every channel switched on, absent and not working, read pointers, data-rate level and
    /// view flags at 0, signals and log cleared.
    void resetForStartup();

private:
    mutable std::mutex m_mutex;
    instrument::PerChannel<ChannelStatus> m_status;
    instrument::PerChannel<StatusRing> m_rings;
    LiveReadings m_readings;
    SetValueRequest m_setValue;
    std::string m_comment;
    std::string m_baseFolder;
    instrument::PerChannel<MemoryRead> m_memoryReads;
    instrument::PerChannel<MemoryRead> m_firstMemoryReads;
    instrument::PerChannel<std::optional<StartedRun>> m_startedRuns;
};

} // namespace ovalis::device
