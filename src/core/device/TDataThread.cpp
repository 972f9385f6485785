/*
 * Runs the device thread, which turns each channel's request slot into instrument commands and
 * status polls for as long as the link is up and no stop is asked. Execute repeats ServeChannels,
 * which holds the link's pass mutex while serveChannel handles the channels one after another. A
 * started run is followed by full-status polls that stream its data; when the channel reports
 * idle, the rest is downloaded and the slot falls back to Stop, which gets short polls. Results
 * reach the windows through SharedState, its signals and the log. Failed status reads lead to
 * reconnections, and after the last attempt to the LinkLost signal.
 */
#include "core/device/TDataThread.h"

#include "core/device/Analyser.h"
#include "core/device/IdleMemory.h"
#include "core/device/LiveDataStore.h"
#include "core/techniques/JobSelection.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <pthread.h>

namespace ovalis::device {

namespace {

    std::string channelText(int ch)
    {
        return std::to_string(ch);
    }

    /// Marks the channel's data as being downloaded for as long as it lives; a mark within
    /// another leaves it marked.
    class DownloadMark
    {
    public:
        DownloadMark(SharedState &state, int ch)
            : m_flag(state.Downloading[ch]),
              m_before(m_flag.exchange(1))
        { }

        // Puts back the earlier value rather than 0. At a run's end pollFullStatus marks first (0
        // kept) and download marks again (1 kept), so the inner mark leaves 1 and only the outer
        // one clears it. It also runs when an exception leaves the download.
        ~DownloadMark() { m_flag = m_before; }

        DownloadMark(const DownloadMark &) = delete;
        DownloadMark &operator=(const DownloadMark &) = delete;

    private:
        // Must stay declared before m_before, whose initialiser exchanges the flag through this
        // reference.
        std::atomic<std::uint8_t> &m_flag;
        std::uint8_t m_before;
    };

} // namespace

// The tests run from the largest limit down and each limit belongs to the lower level: 200 bytes
// give 1, 201 give 2, 4500 give 3 and 70001 give 6.
std::int32_t TDataThread::dataRateLevel(std::int64_t pending)
{
    if (pending > 70000)
        return 6;
    if (pending > 18000)
        return 5;
    if (pending > 4500)
        return 4;
    if (pending > 440)
        return 3;
    if (pending > 200)
        return 2;
    return 1;
}

TDataThread::TDataThread(const DeviceThreadParts &parts)
    : m_parts(parts),
      m_commands(parts.link, parts.state, parts.config, parts.constants),
      m_retries(parts.link, parts.state, parts.config, m_commands),
      m_transmission(parts.link, parts.state, parts.config, parts.constants),
      m_decoder(parts.store, parts.state, parts.config, parts.constants, parts.analyser,
              parts.blocks),
      m_transfer(parts, m_commands, m_retries, m_decoder, m_pauses),
      m_upload(parts, m_commands, m_retries, m_transmission, m_pauses)
{ }

TDataThread::~TDataThread()
{
    // The thread uses the members of this object, so it has to be joined before they are
    // destroyed.
    stop();
}

void TDataThread::start()
{
    if (m_running.load())
        return;
    // A thread whose loop ended by itself because the link fell is still joinable, and is joined
    // before a new one takes its place.
    if (m_thread.joinable())
        m_thread.join();
    // Set before the thread exists: if its loop ends at once, the false it writes is not
    // overwritten by a late true here.
    m_running = true;
    m_thread = std::jthread([this](std::stop_token token) { Execute(std::move(token)); });
}

// Blocks until the step under way gives up. It must not be called on the device thread, which
// would wait for itself, nor with ThreadPassMutex held, because the thread may be waiting for that
// lock.
void TDataThread::stop()
{
    if (!m_thread.joinable())
        return;
    m_thread.request_stop();
    m_thread.join();
}

void TDataThread::Execute(std::stop_token stop)
{
    // Named, so that a profiler or the benchmark finds it among the program's threads.
    pthread_setname_np(pthread_self(), "ovalis-device");
    // Both get the token before the first pass, so that a stop can reach the pauses and retries
    // inside a pass and not just the loop condition.
    m_pauses.setToken(stop);
    m_retries.setStopToken(stop);
    while (linkUp() && !stop.stop_requested()) {
        ServeChannels();
        ++m_passes;
    }
    m_running = false;
}

bool TDataThread::linkUp() const
{
    return m_parts.state.LinkUp.load() == 1;
}

void TDataThread::log(std::string text, std::uint8_t showInMemo)
{
    m_parts.state.Log.PostLog(std::move(text), showInMemo);
}

void TDataThread::ServeChannels()
{
    const instrument::DeviceConfig &config = m_parts.config;
    SharedState &state = m_parts.state;
    // The per-channel arrays reach only to MaxChannels, whatever count the configuration gives.
    const int channels = std::min(config.ChannelCount, instrument::MaxChannels);
    {
        // A window that takes the port waits for this lock, so it never meets a pass under way.
        std::lock_guard pass(m_parts.link.ThreadPassMutex);
        if (state.PollingEnabled.load() == 1) {
            for (int ch = 1; ch <= channels && linkUp() && !m_pauses.stopRequested(); ++ch) {
                // Caught for each channel, so a failure in one leaves the others served. An
                // exception that left Execute would end the whole program.
                try {
                    serveChannel(ch);
                } catch (const std::exception &error) {
                    log("Ошибка обслуживания канала " + channelText(ch) + ": " + error.what(), 1);
                }
            }
        }
    }
    // The pauses lie outside the locked block, which gives a waiting window the chance to take the
    // port between passes.
    if (!m_pauses.pause(config.InstrumentFamily == 1 ? 9 : 4))
        return;
    // A work state above 1 means work is running. For instrument family 1 the pauses between
    // passes add up to 18 ms then, and to 209 ms when every channel is idle.
    bool busy = false;
    for (int ch = 1; ch <= channels; ++ch)
        busy = busy || state.ChannelWorkState[ch].load() > 1;
    (void)m_pauses.pause(busy ? 9 : 200);
}

// Handles requests first and polls last. The helpers read the slot and the work state afresh at
// each test, because an earlier step may have changed both. Once acted is set, no start, forced
// stop or poll follows in this pass. loadData does not set it: it leaves the slot at {0, 1}, so an
// enabled channel gets its short poll in the same pass.
void TDataThread::serveChannel(int ch)
{
    SharedState &state = m_parts.state;
    bool acted = false;
    auto slotIs = [&](std::int32_t action, std::int32_t taken) {
        return state.Requests.get(ch) == ChannelRequest{action, taken};
    };
    auto present = [&] { return state.ChannelBoardType[ch].load() > 0; };
    auto enabled = [&] { return state.ChannelEnabled[ch].load() == 1; };
    auto workState = [&] { return state.ChannelWorkState[ch].load(); };
    auto busy = [&] { return workState() > 1; };
    // Starting something needs a present, idle, cool and enabled channel not yet served.
    auto ready = [&] {
        return present() && workState() == 1 && state.ChannelOverheat[ch].load() == 0 && enabled()
                && !acted;
    };

    if (slotIs(Action::MeasureOcp, 0) && ready()) {
        measureOcp(ch);
        acted = true;
    }
    // changeRunningWork leaves the slot at {StartWork, 1}, so the remaining actions of the list
    // match only if a window posts one meanwhile.
    for (std::int32_t action : {Action::ReverseSweep, Action::FinishCycle, Action::SetValue,
                 Action::Pause, Action::NextStep}) {
        if (present() && enabled() && busy() && slotIs(action, 0)) {
            changeRunningWork(ch, action);
            acted = true;
        }
    }
    if (present() && enabled() && workState() > 0 && slotIs(Action::LoadData, 0))
        loadData(ch);
    if (slotIs(Action::Monitor, 0) && ready()) {
        startMonitoring(ch);
        acted = true;
    }
    if (slotIs(Action::Stop, 0) && ready()) {
        stopMonitoring(ch);
        acted = true;
    }
    if (slotIs(Action::StartWork, 0) && ready()) {
        const techniques::JobState job = m_parts.jobs.state();
        if (job.SchedulerMode == 0
                && (job.ProgrammerMode == 1
                        || (job.SelectedModeKind > 0 && job.ProgrammerMode == 0)))
            m_upload.StartJob(ch);
        else if (job.SchedulerMode == 1)
            m_upload.StartSchedulerJob(ch);
    }
    // An untaken Stop has two meanings, told apart by the work state: at 1 it ends monitoring
    // above, from 2 up it breaks off running work here.
    if (slotIs(Action::Stop, 0) && present() && workState() >= 2
            && state.ChannelOverheat[ch].load() == 0 && enabled() && !acted)
        forceStop(ch);
    const ChannelRequest slot = state.Requests.get(ch);
    if (slot.Action > 0 && slot.Taken == 1 && present() && enabled() && !acted) {
        pollFullStatus(ch);
        acted = true;
    }
    // A run that ended in the full poll has just turned its slot into {0, 1}; acted keeps it from
    // being polled twice in one pass.
    if (slotIs(Action::Stop, 1) && present() && enabled() && !acted)
        pollShortStatus(ch);
}

void TDataThread::switchExternalCell(int ch, bool connect)
{
    log((connect ? "Переключаю на внешнюю ячейку канал " : "Переключаю на внутреннюю ячейку канал ")
                    + channelText(ch),
            0);
    (void)m_retries.retrySelectChannel(ch);
    (void)m_retries.retrySendChannelConfig(
            ChannelConfigFrame::cellSwitching(m_parts.config.CurrentRangeCount, connect));
}

void TDataThread::measureOcp(int ch)
{
    SharedState &state = m_parts.state;
    // The slot reads {9, 1} during the measurement. OcpValue or OcpFailed is written before the
    // slot goes to Stop, so a window that waits for that change finds the result in place.
    state.Requests.take(ch, Action::MeasureOcp);
    log("Проверяю потенциал РЦ, канал " + channelText(ch), 1);
    switchExternalCell(ch, true);
    log("Измеряю потенциал " + channelText(ch), 0);
    // A reading that never came, or a stop during the measurement, is no potential: the editor
    // is told so instead of being given a zero.
    const bool measured = m_pauses.pause(20) && m_commands.ReadReadings() == 0;
    if (measured) {
        const double ocp = state.liveReadings().Potential;
        state.OcpValue = ocp;
        // Only the log line is rounded, to four decimals: 0.123456 becomes 1235 / 10000 = 0.1235.
        // OcpValue keeps the full reading.
        log("Потенциал РЦ, канал " + channelText(ch) + ": "
                        + state.numberText(std::nearbyint(ocp * 1e4) / 1e4) + " В",
                1);
    } else {
        state.OcpFailed = 1;
        log("Потенциал РЦ, канал " + channelText(ch) + " не измерен", 1);
    }
    switchExternalCell(ch, false);
    state.Requests.take(ch, Action::Stop);
    (void)m_pauses.pause(6);
}

void TDataThread::changeRunningWork(int ch, std::int32_t action)
{
    const std::string channel = channelText(ch);
    switch (action) {
    case Action::ReverseSweep:
        log("Реверс развертки, канал " + channel, 1);
        (void)m_retries.retrySelectChannel(ch);
        (void)m_commands.ReverseSweep();
        break;
    case Action::FinishCycle:
        log("Останавливаю работу этим циклом, канал " + channel, 1);
        (void)m_retries.retrySelectChannel(ch);
        (void)m_commands.StopAtCycleEnd();
        break;
    case Action::SetValue: {
        // The value is fetched when the request is served, not when it was posted, so the latest
        // one set by then is sent.
        const SetValueRequest request = m_parts.state.setValueRequest();
        log("Задаю значение " + m_parts.state.numberText(request.Value) + ", канал " + channel, 1);
        (void)m_retries.retrySelectChannel(ch);
        (void)m_commands.SetValueOnTheFly(request.Kind, request.Value);
        break;
    }
    case Action::Pause:
        log("Пауза, канал " + channel, 1);
        (void)m_retries.retrySelectChannel(ch);
        (void)m_retries.retryPauseWork(ch);
        break;
    default:
        log("Следующий, канал " + channel, 1);
        (void)m_retries.retrySelectChannel(ch);
        (void)m_retries.retryNextStep(ch);
        break;
    }
    // Whatever the action, the slot returns to a taken StartWork, so the following passes go on
    // polling the run in full and notice its end.
    m_parts.state.Requests.take(ch, Action::StartWork);
}

void TDataThread::loadData(int ch)
{
    SharedState &state = m_parts.state;
    log("Загрузка данных из  прибора, канал " + channelText(ch), 1);
    (void)m_retries.retrySelectChannel(ch);
    if (m_parts.config.ChannelCount > 1 && state.ChannelBoardType[1].load() == 1) {
        // The stored data and the read pointer are reset together, because the pointer tells how
        // much of the memory has been read into the store.
        m_parts.store.ClearChannelData(ch, state);
        state.DataReadPointer[ch] = 0;
    }
    // The download ends at the data's end as the instrument reports it now; without a status
    // it reads on to the end marker.
    const std::optional<std::int32_t> end = m_commands.ReadChannelStatus(ch) == 0
            ? std::optional<std::int32_t>(state.channelStatus(ch).WritePointer)
            : std::nullopt;
    download(ch, end, 0);
    // Released only after the download. If that throws, the slot still holds the untaken LoadData
    // and a later pass tries again.
    state.Requests.take(ch, Action::Stop);
}

void TDataThread::download(int ch, std::optional<std::int32_t> dataEnd, int pauseMs)
{
    // A load's slot stays asked until after the download; a run's end is marked by the caller
    // before its slot lets the run go.
    const DownloadMark downloading(m_parts.state, ch);
    // A count above 0 means failure. The started run is then kept, so that a later connection can
    // still load it.
    const std::int32_t failed = m_transfer.DownloadChannelData(ch, dataEnd);
    (void)m_pauses.pause(pauseMs);
    if (failed > 0)
        log("Не удалось загрузить данные из прибора, попробуйте переподключиться и загрузить "
            "заново",
                1);
    else {
        // Only a run started on the instrument read is over: one that another instrument left
        // at this port is still loaded at that instrument's return.
        const instrument::DeviceConfig &config = m_parts.config;
        // An empty startedRun equals no instrument. A missing serial number matches only another
        // missing one, so the chassis type alone never stands in for a known number.
        if (m_parts.state.startedRun(ch) == StartedRun{config.ChassisTypeCode, config.SerialNumber})
            m_parts.state.setStartedRun(ch, std::nullopt);
    }
    log("Автоматическое сохранение данных, канал " + channelText(ch), 0);
}

void TDataThread::startMonitoring(int ch)
{
    SharedState &state = m_parts.state;
    state.Requests.take(ch, Action::Monitor);
    log("Запускаю мониторинг, канал " + channelText(ch), 1);
    switchExternalCell(ch, true);
    // Both rings start empty, so points from before this monitoring do not mix with the new ones.
    state.clearStatusRing(ch);
    m_parts.store.channel(ch)->PointRing.Count = 0;
}

void TDataThread::stopMonitoring(int ch)
{
    m_parts.state.Requests.take(ch, Action::Stop);
    log("Останавливаю мониторинг, канал " + channelText(ch), 1);
    switchExternalCell(ch, false);
}

// The thread posts LoadData to itself. At {3, 0} the slot matches neither poll at the end of
// serveChannel, so nothing more is asked of the channel in this pass.
void TDataThread::forceStop(int ch)
{
    log("Останавливаю работу канал " + channelText(ch), 1);
    (void)m_retries.retrySelectChannel(ch);
    (void)m_retries.retryForceStop();
    (void)m_pauses.pause(10);
    // The next pass downloads what the run recorded.
    m_parts.state.Requests.set(ch, ChannelRequest{Action::LoadData, 0});
}

// Reads up to three times, with a reconnection before the second and third attempt, and returns
// the error count of the last read. Counts of 2, 1 and 0 therefore return 0 and raise no signal.
// The analyser's answer does not enter the count.
std::int32_t TDataThread::readStatusWithRetries(int ch, const std::string &line, bool askAnalyser)
{
    const std::string channel = channelText(ch);
    std::int32_t e = m_commands.ReadChannelStatus(ch);
    if (askAnalyser)
        (void)m_parts.analyser.ReadImpedanceInfo();
    log(line + channel + " ,ошибок: " + std::to_string(e), 0);
    for (const char *again : {"Обновление всей информации повторно, канал ",
                 "Обновление всей информации третий раз, канал "}) {
        if (e == 0 || m_pauses.stopRequested())
            break;
        (void)m_retries.ReconnectFromThread();
        e = m_commands.ReadChannelStatus(ch);
        log(again + channel + " ,ошибок: " + std::to_string(e), 0);
    }
    // A stop or a link already down also ends the attempts with errors, but is not reported as a
    // lost connection.
    if (e > 0 && !m_pauses.stopRequested() && linkUp()) {
        log("Соединение с прибором потеряно, отключаю прибор", 1);
        m_parts.state.Signals.LinkLost = 1;
    }
    return e;
}

// Whether the channel is the active one is left to the caller: pollShortStatus checks it,
// pollFullStatus calls this for every channel it polls.
void TDataThread::signalActiveChannelReadings()
{
    SharedState &state = m_parts.state;
    if (state.AcMode.load() == 0)
        state.Signals.ReadingsChanged = 1;
    else
        state.Signals.ImpedanceProgress = 1;
    state.Signals.LiveValuesChanged = 1;
}

void TDataThread::pollFullStatus(int ch)
{
    SharedState &state = m_parts.state;
    const std::string channel = channelText(ch);
    const std::int32_t e = readStatusWithRetries(ch, "Обновление всей информации, канал ", false);
    if (linkUp() && e == 0) {
        const ChannelStatus status = state.channelStatus(ch);
        // Idle with a taken StartWork means that a run has just ended. Monitoring is idle too, but
        // its slot holds {1, 1} and does not match.
        if (state.ChannelWorkState[ch].load() == 1
                && state.Requests.get(ch) == ChannelRequest{Action::StartWork, 1}) {
            // Marked before the slot lets the run go, so the run never looks over before its
            // data are read.
            const DownloadMark downloading(state, ch);
            log("Мониторинг, канал " + channel, 0);
            state.Requests.take(ch, Action::Stop);
            log("Работу закончил, канал " + channel, 1);
            log("Загружаю данные из прибора, канал " + channel, 0);
            // The end comes from the same status that reported the channel idle, so it covers what
            // the run wrote up to its end.
            download(ch, status.WritePointer, 10);
        }
        state.appendStatusPoint(ch, status.Potential, status.Current);
        // The slot is read again, because the branch above may have turned it into Stop, and a
        // finished run must not be streamed.
        if (state.Requests.get(ch).Action == Action::StartWork
                && state.ChannelWorkState[ch].load() == 2)
            streamStep(ch);
    }
    state.Signals.ChannelChanged[ch] = 1;
    // After a failed read this is the status of an earlier poll, which is still the one stored.
    if (state.channelStatus(ch).RunningModeKind == 8) {
        std::int32_t info = m_parts.analyser.ReadImpedanceInfo();
        log("Информация об импедансе, Частота "
                        + state.numberText(m_parts.analyser.readings().Frequency) + ", ошибок "
                        + std::to_string(info),
                0);
        if (info == 0)
            state.Signals.ChannelChanged[ch] = 1;
        else
            (void)m_retries.ReconnectFromThread();
        std::int32_t samples = m_parts.analyser.FetchSineSamples();
        log("Синусоида, ошибок " + std::to_string(samples), 0);
        if (samples != 0)
            (void)m_retries.ReconnectFromThread();
        (void)m_pauses.pause(130);
    }
    signalActiveChannelReadings();
}

void TDataThread::pollShortStatus(int ch)
{
    SharedState &state = m_parts.state;
    log("Обновление информации, канал " + channelText(ch), 0);
    std::int32_t e = m_retries.retryReadShortStatus(ch);
    if (state.ChannelWorkState[ch].load() == 1) {
        // The idle channel's analyser is asked too; its answer is not used.
        const bool askAnalyser =
                m_parts.config.InstrumentFamily == 2 && m_parts.config.ImpedanceModulePresent == 1;
        // The full status replaces the short one's error count. It also brings the write pointer
        // that the look at the memory below depends on.
        e = readStatusWithRetries(
                ch, "Обновление всей информации дополнительно к статусу, канал ", askAnalyser);
    }
    if (linkUp() && e == 0 && state.ChannelWorkState[ch].load() == 1)
        lookAtMemoryAfterReconnection(ch);
    if (linkUp() && e == 0 && ch == state.ActiveChannel.load())
        signalActiveChannelReadings();
}

void TDataThread::lookAtMemoryAfterReconnection(int ch)
{
    // The connection looked at every memory; a reconnection may have lasted while a run ended.
    const std::uint32_t reconnections = m_retries.reconnections();
    std::uint32_t &lookedAt = m_memoryLookedAt[ch];
    // A look the connection could not make, for want of the status, is made now.
    if (m_parts.state.MemoryLookDue[ch].exchange(0) == 1) {
        lookedAt = reconnections;
        if (std::optional<std::string> line = lookAtIdleMemory(m_parts, m_commands, ch))
            log(std::move(*line), 1);
        return;
    }
    // One look for each change of the reconnection count. With the count at 2 and 1 noted here,
    // the memory is looked at once and 2 is noted; later polls return until the count reaches 3.
    if (lookedAt == reconnections)
        return;
    lookedAt = reconnections;
    if (m_parts.state.unreadBytes(ch).value_or(0) > 0)
        m_parts.state.Signals.UnreadMemoryFound[ch] = 1;
}

void TDataThread::streamStep(int ch)
{
    SharedState &state = m_parts.state;
    const instrument::DeviceConfig &config = m_parts.config;
    bool flowing = m_transfer.StreamPendingData(ch);
    std::int64_t pending = 0;
    for (int c = 1; c <= std::min(config.ChannelCount, instrument::MaxChannels); ++c) {
        const ChannelRequest slot = state.Requests.get(c);
        // Only channels in a taken, non-Stop request add to the sum. With 200 bytes outstanding on
        // one and 300 on another, pending is 500 and the level 3.
        if (slot.Action > 0 && slot.Taken == 1 && state.ChannelBoardType[c].load() > 0
                && state.ChannelEnabled[c].load() == 1)
            pending += std::llabs(std::int64_t{state.channelStatus(c).WritePointer}
                    - state.DataReadPointer[c].load());
    }
    state.DataRateLevel = dataRateLevel(pending);
    state.Signals.DataRateChanged = 1;
    // A single-channel instrument with fewer than 170 bytes waiting is given 200 ms to gather
    // more; otherwise the wait is 20 ms.
    if (!m_pauses.pause(pending < 170 && config.ChannelCount == 1 ? 200 : 20))
        return;
    // A request that failed has already cost a reconnection; the pass moves on rather than
    // repeat it at once.
    for (int turn = 0; turn < 8 && flowing; ++turn) {
        if (state.channelStatus(ch).WritePointer - state.DataReadPointer[ch].load() > 1000)
            flowing = m_transfer.StreamPendingData(ch);
    }
}

} // namespace ovalis::device
