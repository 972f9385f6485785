/*
 * Holds what the device thread and the windows exchange: request slots, finished-channel signals,
 * statuses, readings and memory reads. ChannelRequests, UiSignals and SharedState each lock their
 * own mutex for a single call and return copies, so no caller keeps a reference into data that
 * another thread may change. Two calls in a row are not one step, so a check followed by a change
 * of a slot goes through postIf or setIf. The mutexes are not recursive: a method that calls
 * another locking method of its own class must not hold the lock. Single flags and pointers are
 * atomics outside the locks.
 */
#include "core/device/SharedState.h"

#include "core/common/NumericHelpers.h"
#include "core/device/DataRecord.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace ovalis::device {

ChannelRequest ChannelRequests::get(int ch) const
{
    std::lock_guard lock(m_mutex);
    return m_slots[ch];
}

void ChannelRequests::set(int ch, ChannelRequest request)
{
    std::lock_guard lock(m_mutex);
    m_slots[ch] = request;
}

void ChannelRequests::post(int ch, std::int32_t action)
{
    set(ch, ChannelRequest{action, 0});
}

// Compares and writes under one lock, so no other change can fall between. With expected {0, 1}
// and action 2, a slot still at {0, 1} becomes {2, 0} and the call returns true; a slot already at
// {3, 0} stays as it is and the call returns false.
bool ChannelRequests::postIf(int ch, ChannelRequest expected, std::int32_t action)
{
    std::lock_guard lock(m_mutex);
    if (!(m_slots[ch] == expected))
        return false;
    m_slots[ch] = ChannelRequest{action, 0};
    return true;
}

bool ChannelRequests::setIf(int ch, ChannelRequest expected, ChannelRequest replacement)
{
    std::lock_guard lock(m_mutex);
    if (!(m_slots[ch] == expected))
        return false;
    m_slots[ch] = replacement;
    return true;
}

// The code kept in followUp decides how the device thread polls afterwards: a code above 0 with
// Taken 1 gets the full status, Stop with Taken 1 the short one.
void ChannelRequests::take(int ch, std::int32_t followUp)
{
    set(ch, ChannelRequest{followUp, 1});
}

void ChannelRequests::resetAll(ChannelRequest value)
{
    std::lock_guard lock(m_mutex);
    for (auto &slot : m_slots)
        slot = value;
}

void StatusRing::append(double potential, double current)
{
    // Counting up first leaves entry 0 unused. The 100th pair makes Count 100, entries 11 to 100
    // move to 1 to 90, and the next pair goes to 91; index 100 is thus the highest written.
    ++Count;
    Potential[static_cast<std::size_t>(Count)] = potential;
    Current[static_cast<std::size_t>(Count)] = current;
    if (Count > 99) {
        std::copy(Potential.begin() + 11, Potential.begin() + 101, Potential.begin() + 1);
        std::copy(Current.begin() + 11, Current.begin() + 101, Current.begin() + 1);
        Count = 90;
    }
}

void UiSignals::postFinishedChannel(int ch)
{
    std::lock_guard lock(m_mutex);
    m_finished.push_back(ch);
}

std::optional<int> UiSignals::takeFinishedChannel()
{
    std::lock_guard lock(m_mutex);
    if (m_finished.empty())
        return std::nullopt;
    int ch = m_finished.front();
    m_finished.pop_front();
    return ch;
}

bool UiSignals::hasFinishedChannel() const
{
    std::lock_guard lock(m_mutex);
    return !m_finished.empty();
}

void UiSignals::setDownloadEnd(int ch, DownloadEnd end)
{
    std::lock_guard lock(m_mutex);
    m_downloadEnds[ch] = end;
}

std::optional<DownloadEnd> UiSignals::takeDownloadEnd(int ch)
{
    std::lock_guard lock(m_mutex);
    // The exchange empties the slot, so a second take gets std::nullopt and an end is never
    // matched with a later run.
    return std::exchange(m_downloadEnds[ch], std::nullopt);
}

void UiSignals::setLastStepEndText(int ch, std::string text)
{
    std::lock_guard lock(m_mutex);
    m_lastStepEndText[ch] = std::move(text);
}

std::string UiSignals::lastStepEndText(int ch) const
{
    std::lock_guard lock(m_mutex);
    return m_lastStepEndText[ch];
}

void UiSignals::reset()
{
    for (auto *flag : {&RedrawRequested, &PlanRowSelect, &EndBeep, &ReadingsChanged, &ControlsOff,
                 &LinkLost, &ImpedanceProgress, &FraMessagesArrived, &LiveValuesChanged,
                 &SummaryChannel, &PlanGridRepaint, &MainsPickupChannel})
        flag->store(0);
    // Kept apart from the list above, whose pointers must all share one type: this flag is 32 bits
    // wide. LogLineCount is not cleared here; resetForStartup clears the log itself.
    DataRateChanged.store(0);
    for (auto &flag : ChannelChanged)
        flag.store(0);
    for (auto &flag : NameArrived)
        flag.store(0);
    for (auto &flag : UnreadMemoryFound)
        flag.store(0);
    std::lock_guard lock(m_mutex);
    m_finished.clear();
    for (auto &end : m_downloadEnds)
        end.reset();
    for (auto &text : m_lastStepEndText)
        text.clear();
}

ChannelStatus SharedState::channelStatus(int ch) const
{
    std::lock_guard lock(m_mutex);
    return m_status[ch];
}

std::optional<std::int32_t> SharedState::unreadBytes(int ch) const
{
    const ChannelStatus status = channelStatus(ch);
    // Every full status reports a work state of at least 1.
    if (status.WorkState == 0)
        return std::nullopt;
    // What was read before counts only on an exact match. With 5000 bytes read before and a read
    // pointer of 0, a write pointer of 5000 gives 0 unread, while 5200 gives 5200, since the
    // memory has changed. A read pointer past the write pointer also gives 0.
    const std::int32_t before = MemoryReadBefore[ch].load();
    const std::int32_t read = std::max(
            DataReadPointer[ch].load(), before == status.WritePointer ? before : std::int32_t{0});
    return std::max(0, status.WritePointer - read);
}

std::optional<StartedRun> SharedState::startedRun(int ch) const
{
    std::lock_guard lock(m_mutex);
    return m_startedRuns[ch];
}

void SharedState::setStartedRun(int ch, std::optional<StartedRun> run)
{
    std::lock_guard lock(m_mutex);
    m_startedRuns[ch] = std::move(run);
}

void SharedState::setChannelStatus(int ch, const ChannelStatus &status)
{
    std::lock_guard lock(m_mutex);
    m_status[ch] = status;
}

StatusRing SharedState::statusRing(int ch) const
{
    std::lock_guard lock(m_mutex);
    return m_rings[ch];
}

void SharedState::appendStatusPoint(int ch, double potential, double current)
{
    std::lock_guard lock(m_mutex);
    m_rings[ch].append(potential, current);
}

void SharedState::clearStatusRing(int ch)
{
    std::lock_guard lock(m_mutex);
    m_rings[ch] = StatusRing{};
}

LiveReadings SharedState::liveReadings() const
{
    std::lock_guard lock(m_mutex);
    return m_readings;
}

void SharedState::setLiveReadings(const LiveReadings &readings)
{
    std::lock_guard lock(m_mutex);
    m_readings = readings;
}

SetValueRequest SharedState::setValueRequest() const
{
    std::lock_guard lock(m_mutex);
    return m_setValue;
}

void SharedState::setSetValueRequest(const SetValueRequest &request)
{
    std::lock_guard lock(m_mutex);
    m_setValue = request;
}

std::string SharedState::experimentComment() const
{
    std::lock_guard lock(m_mutex);
    return m_comment;
}

void SharedState::setExperimentComment(std::string text)
{
    std::lock_guard lock(m_mutex);
    m_comment = std::move(text);
}

std::string SharedState::baseFolder() const
{
    std::lock_guard lock(m_mutex);
    return m_baseFolder;
}

void SharedState::InitBaseFolder()
{
    // The lock is taken inside setBaseFolder. current_path throws when the current folder cannot
    // be determined, and the old folder then stays.
    setBaseFolder(std::filesystem::current_path().string());
}

void SharedState::setBaseFolder(std::string folder)
{
    std::lock_guard lock(m_mutex);
    m_baseFolder = std::move(folder);
}

MemoryRead SharedState::lastMemoryRead(int ch) const
{
    std::lock_guard lock(m_mutex);
    return m_memoryReads[ch];
}

MemoryRead SharedState::firstMemoryRead(int ch) const
{
    std::lock_guard lock(m_mutex);
    return m_firstMemoryReads[ch];
}

void SharedState::setLastMemoryRead(int ch, MemoryRead read)
{
    std::lock_guard lock(m_mutex);
    MemoryRead &first = m_firstMemoryReads[ch];
    // The length is taken before anything changes, because only a read starting exactly there
    // continues the first one. With 6 bytes held, a read at address 6 is appended; one at 10 would
    // leave a gap and becomes only the last read.
    const auto held = static_cast<std::int32_t>(first.Bytes.size());
    if (read.Address == 0) {
        first = read;
    } else if (first.Command != 0 && held < RunHeaderBytes && read.Address == held) {
        // A stream read can be as short as a few bytes of the run's name: the first read grows
        // with the reads that follow it until it holds the whole header, the start date and time
        // that tell one run from another of the same name and length.
        const auto taken = std::min<std::size_t>(
                read.Bytes.size(), static_cast<std::size_t>(RunHeaderBytes - held));
        first.Bytes.insert(first.Bytes.end(), read.Bytes.begin(),
                read.Bytes.begin() + static_cast<std::ptrdiff_t>(taken));
        // Keeps Count from falling below the bytes held, as MemoryRead requires.
        first.Count = std::max(first.Count, static_cast<std::int32_t>(first.Bytes.size()));
    }
    // Moved last, because the steps above still copy from read.Bytes.
    m_memoryReads[ch] = std::move(read);
}

// DataReadPointer is not touched here, so until MemoryReadBefore is set again unreadBytes counts
// from that pointer alone.
void SharedState::clearMemoryReads()
{
    std::lock_guard lock(m_mutex);
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        m_memoryReads[ch] = MemoryRead{};
        m_firstMemoryReads[ch] = MemoryRead{};
        MemoryReadBefore[ch].store(0);
        // The connection reads every memory anew from its start.
        ReadNotSaved[ch].store(0);
    }
    ReadMemories.newConnection();
}

// The steps share no common lock, so a thread working meanwhile could see a mix of old and new
// values. Channel statuses, status rings, started runs, the comment and the base folder keep their
// values.
void SharedState::resetForStartup()
{
    Requests.resetAll(ChannelRequest{0, 1});
    LinkUp.store(0);
    ConnectionReady.store(0);
    PollingEnabled.store(0);
    Reconnecting.store(0);
    ActiveChannel.store(1);
    ActiveCellOn.store(0);
    ServiceLock.store(0);
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        ChannelEnabled[ch].store(1);
        ChannelWorkState[ch].store(0);
        ChannelBoardType[ch].store(0);
        DataReadPointer[ch].store(0);
        Downloading[ch].store(0);
        MemoryLookDue[ch].store(0);
    }
    NewDataDecoded.store(0);
    DataRateLevel.store(0);
    AcMode.store(0);
    clearMemoryReads();
    Signals.reset();
    Log.clear();
}

std::string SharedState::numberText(double x) const
{
    return common::FloatToText(x, DecimalSeparator.load());
}

} // namespace ovalis::device
