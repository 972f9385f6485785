/*
 * Carries what the device side leaves in the shared state over to the main window, once per tick
 * of Timer2. Timer2Timer takes one signal after another and hands each to the method that shows
 * it. Finished runs and scheduler blocks are summarised in the message window and saved
 * automatically; blocks that could not be saved wait in m_unsavedBlocks for a later save that
 * works. A lost link takes the same road through summariseAndSave. A memory that was read is noted
 * as saved only when no block of its channel is waiting any more.
 */
#include "core/common/NumericHelpers.h"
#include "core/control/Autosave.h"
#include "core/control/ChannelMemory.h"
#include "core/control/ChannelTableRules.h"
#include "core/device/Analyser.h"
#include "core/device/FraMessages.h"
#include "core/device/LiveDataStore.h"
#include "core/device/ReadMemoryRecord.h"
#include "core/device/SchedulerBlocks.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "ui/main/MainFormWidgets.h"
#include "ui/main/TFreport.h"
#include "ui/main/TMainForm.h"
#include "ui/shell/DeviceConfigView.h"
#include "ui/shell/EditorWindow.h"
#include "ui/shell/LiveWindow.h"
#include "ui/shell/PlanWindow.h"
#include "ui/shell/ProgrammerWindow.h"
#include "ui/shell/ServiceWindow.h"
#include "ui/shell/TMessageForm.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/StatusBar.h"
#include "ui/widgets/TColorBox.h"

#include <QApplication>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    using Signals = device::UiSignals;

    /// Runs one step of the poll; a failure inside is swallowed, as the next tick retries.
    template <typename Step> void guarded(Step step)
    {
        // Only exceptions derived from std::exception are held back. The steps of a pass are
        // guarded one by one, so a failure in one of them does not keep the later ones from
        // running.
        try {
            step();
        } catch (const std::exception &) { }
    }

} // namespace

// One pass of the poll. Timer2 rests from the first lines to the last, so a step that runs its own
// event loop does not start a second pass through this timer. Its interval counts from the end of
// a pass. A return added in the middle would leave Timer2 stopped and end the polling.
void TMainForm::Timer2Timer()
{
    device::SharedState &state = m_core.State;
    device::UiSignals &signal = state.Signals;
    Timer2->stop();
    Timer5->start();
    m_peers.Plan->repaintGrid();
    // While the service window is shown, neither the channel table nor the run buttons are
    // refreshed.
    if (!serviceWindowShown())
        guarded([this] {
            RefreshChannelTable();
            if (Panel6->isVisible())
                holdChannelsWhileListed();
            else
                UpdateRunButtons();
        });
    // The cycles of the channels are added up only to learn whether there are data at all. Saving
    // is switched on here and not off again, so a later sum of 0 changes nothing.
    std::int64_t cycles = 0;
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
        cycles += m_core.Live.currentCycle(ch);
    if (cycles > 0) {
        BitBtn23->setEnabled(true);
        m_peers.Live->setSaveEnabled(true);
    }
    // The take stands first in the condition, so it is made on each pass, whether the link is up
    // or not.
    if (Signals::take(signal.LiveValuesChanged) == 1 && state.LinkUp.load() == 1)
        guarded([this] { UpdateLiveValues(); });
    // The signal carries the channel number itself, and 0 means that there is nothing to show.
    if (int n = Signals::take(signal.MainsPickupChannel); n > 0)
        guarded([this, n] { showMainsPickup(n); });
    if (Signals::take(signal.PlanGridRepaint) == 1)
        m_peers.Plan->repaintGrid();
    if (signal.FraMessagesArrived.load() > 0)
        guarded([this, &signal] {
            listAnalyserMessages();
            // Lowered only after the listing, so a listing that throws is tried again on the next
            // pass.
            signal.FraMessagesArrived.store(0);
        });
    if (signal.LogLineCount.load() > 0)
        guarded([this, &state] {
            for (const device::LogLine &line : state.Log.drain())
                ShowStatusMessage(fromUtf8(line.Text), line.ShowInMemo);
        });
    if (Signals::take(signal.LinkLost) == 1)
        guarded([this] {
            // The runs are summarised and saved before the disconnect, while the read pointers and
            // load states they rely on are still as the lost link left them.
            saveRunsCutOffByLostLink();
            DisconnectInstrument();
        });
    if (int row = Signals::take(signal.PlanRowSelect); row > 0)
        guarded([this, row] { m_peers.Plan->moveToRunningRow(row); });
    // The channel count of the model is capped at MaxChannels, so the index stays inside the
    // signal array whatever the configuration says.
    for (int ch = 1; ch <= std::min(m_core.Config.ChannelCount, instrument::MaxChannels); ++ch)
        if (Signals::take(signal.NameArrived[ch]) > 0)
            guarded([this, ch] { showExperimentName(ch); });
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
        if (Signals::take(signal.ChannelChanged[ch]) > 0)
            guarded([this, ch] { FillChannelColumn(ch, ch); });
    if (Signals::take(signal.ReadingsChanged) == 1)
        guarded([this, &state] {
            int a = state.ActiveChannel.load();
            // Without a valid active channel a default status is used, so the test below needs no
            // case of its own.
            device::ChannelStatus s =
                    instrument::isChannel(a) ? state.channelStatus(a) : device::ChannelStatus{};
            if (s.CurrentRangeNumber > 0 && s.PotentialRangeNumber > 0) {
                UpdateOscillograms();
            } else {
                // Without both ranges there is no scale to draw on: the curves go, the readouts
                // fall to 0 and the marks are hidden.
                clearOscillogramCurves();
                Chart1->replot();
                Chart2->replot();
                mainform::showDigits(Label10, u"0"_s);
                mainform::showDigits(Label11, u"0"_s);
                for (QWidget *mark : {Label38, Label40, Label41})
                    mark->hide();
            }
        });
    if (Signals::take(signal.ImpedanceProgress) == 1)
        guarded([this] {
            ShowImpedanceProgress();
            m_peers.Calibration->showAnalyserGain(m_core.Analyser.status().Gain);
        });
    if (Signals::take(signal.RedrawRequested) == 1) {
        LiveWindow &live = *m_peers.Live;
        // A redraw waits for the end of the start-up and is left out while the navigator is open.
        if (StartupComplete == 1 && !m_peers.Navigator->isVisible()) {
            try {
                live.RedrawDiagram();
            } catch (const std::exception &) {
                // A redraw that throws has not come to its own end, so the busy state is cleared
                // here.
                live.clearRedrawBusy();
            }
        }
    }
    if (Signals::take(signal.EndBeep) == 1 && Setup.Units.EndSound == 1)
        QApplication::beep();
    // Runs after the signals above, so a lost link handled in this pass has already saved its runs
    // and set AutosaveDone where that worked; such channels are then passed over.
    pollFinishedRuns();
    guarded([this] { reportUnreadMemories(); });
    if (Signals::take(signal.ControlsOff) == 1)
        guarded([this] { DisableChannelControls(); });
    if (Signals::take(signal.DataRateChanged) > 0) {
        int level = state.DataRateLevel.load();
        // The level is drawn as a row of signs: level 3 adds \">>>\" to the text, level 0 empties
        // the panel.
        StatusBar1->setPanelText(2, level == 0 ? QString() : u"Загрузка "_s + QString(level, u'>'));
    }
    // Worked out afresh on each pass, so polling comes back without a further call once the link
    // is up, the calibration and service windows are closed and ServiceLock is 0.
    bool mayPoll = state.LinkUp.load() == 1 && !m_peers.Calibration->window().isVisible()
            && !m_peers.Service->window().isVisible() && state.ServiceLock.load() == 0;
    state.PollingEnabled.store(mayPoll ? 1 : 0);
    Timer5->stop();
    Timer2->start();
}

// Empties two queues in turn, first the finished scheduler blocks, then the finished channels.
// Entries with an invalid channel number are dropped.
void TMainForm::pollFinishedRuns()
{
    device::SharedState &state = m_core.State;
    // Finished scheduler blocks are saved before the channel's end is acted on. A block whose
    // autosave fails is kept: its copy is the only one, the live store already holds the next.
    bool blockSaved = false;
    while (std::optional<device::FinishedSchedulerBlock> block = m_core.Blocks.take()) {
        int ch = block->Channel;
        if (!instrument::isChannel(ch))
            continue;
        showRunSummary(ch);
        if (AutoSaveChannel(ch, &*block)) {
            blockSaved = true;
            continue;
        }
        ShowStatusMessage(u"Автоматически сохранить файл не удалось!"_s, 1);
        ShowStatusMessage(u"Данные блока плана "_s
                        + QString::fromStdString(block->SchedulerBlockName) + u" канала "_s
                        + QString::number(ch)
                        + u" сохраняются в памяти программы; они будут записаны при следующем "
                          u"автосохранении или после выбора папки автосохранения"_s,
                1);
        // Added at the end, so the list keeps the order in which the blocks finished. The block is
        // moved, hence the messages above have to use its name first.
        m_unsavedBlocks.push_back(std::move(*block));
    }
    // A save that worked shows the folder takes files again.
    if (blockSaved)
        saveUnsavedBlocks();
    while (std::optional<int> finished = state.Signals.takeFinishedChannel()) {
        int f = *finished;
        if (!instrument::isChannel(f))
            continue;
        // Fetched before the check of AutosaveDone, so it is taken even for a channel that is then
        // passed over.
        const std::optional<device::DownloadEnd> download = state.Signals.takeDownloadEnd(f);
        // A run already saved, or a memory already reported as holding nothing, is not handled a
        // second time.
        if (state.AutosaveDone[f].load() != 0)
            continue;
        summariseAndSave(f, download);
    }
}

// Tells once per signal that a channel's memory holds data not yet read, both in the status
// messages and in the message window.
void TMainForm::reportUnreadMemories()
{
    device::SharedState &state = m_core.State;
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        if (Signals::take(state.Signals.UnreadMemoryFound[ch]) == 0)
            continue;
        // Loaded meanwhile, or its status not known: nothing to tell.
        const std::int32_t unread = state.unreadBytes(ch).value_or(0);
        if (unread <= 0)
            continue;
        const QString text = fromUtf8(control::unreadMemoryText(ch, unread));
        ShowStatusMessage(text, 1);
        continueMessageWindow(text);
    }
}

// Closes one run: summary, automatic save, then the flags that other parts go by. Without a
// download the run is treated as cut off by a lost link.
void TMainForm::summariseAndSave(int ch, std::optional<device::DownloadEnd> download)
{
    using Ending = device::DownloadEnd::Kind;
    // A memory that held nothing gives no file: an empty one would only replace a run's.
    if (download
            && (download->Ending == Ending::Empty
                    || (download->Ending == Ending::CutShort && download->BytesRead == 0))) {
        const QString text = download->Ending == Ending::Empty
                ? fromUtf8(control::emptyMemoryText(ch))
                : fromUtf8(control::downloadCutShortText(
                        ch, m_core.Config.ChannelCount, *download, regionalDecimalSeparator()));
        ShowStatusMessage(text, 1);
        continueMessageWindow(text);
        // Counts as done although no file was written, otherwise the next finish signal of the
        // channel would report the empty memory again.
        m_core.State.AutosaveDone[ch].store(1);
        return;
    }
    // Stays false if the summary or the save throws, so an exception is handled like a save that
    // failed.
    bool saved = false;
    try {
        showRunSummary(ch, download);
        saved = AutoSaveChannel(ch, nullptr, download && download->Ending == Ending::Whole,
                download ? download->DataBytes : std::nullopt);
    } catch (const std::exception &) {
        saved = false;
    }
    // On success ReadNotSaved becomes 0. On failure it is at least 1, even when the read pointer
    // is 0, because 0 would read as saved. AutosaveDone is left alone then, so a further finish
    // signal can try again.
    if (saved) {
        m_core.State.ReadNotSaved[ch].store(0);
        m_core.State.AutosaveDone[ch].store(1);
        // The memory read for this run is remembered once its blocks are saved as well.
        m_core.State.ReadMemories.markSaved(ch);
        // Must follow markSaved: it ends in rememberSavedMemories, which records the memory just
        // marked.
        saveUnsavedBlocks();
    } else {
        // Until it is saved, the run counts as not loaded for every start that erases it.
        m_core.State.ReadNotSaved[ch].store(
                std::max(std::int32_t{1}, m_core.State.DataReadPointer[ch].load()));
        ShowStatusMessage(u"Автоматически сохранить файл не удалось!"_s, 1);
        ShowStatusMessage(fromUtf8(control::readNotSavedText(ch, m_core.Config.ChannelCount)), 1);
    }
}

// Tries the waiting blocks from the oldest on and stops at the first failure. With blocks A, B and
// C, where A is saved and B fails, the list holds B and C afterwards.
void TMainForm::saveUnsavedBlocks()
{
    // Saving a block may take a while; blocks that finish meanwhile are queued in the core.
    std::size_t pending = m_unsavedBlocks.size();
    // The count taken at the start bounds the loop, so blocks added during a save are left for a
    // later call. The check for an empty list covers one that became shorter meanwhile.
    while (pending-- > 0 && !m_unsavedBlocks.empty()) {
        device::FinishedSchedulerBlock block = std::move(m_unsavedBlocks.front());
        m_unsavedBlocks.pop_front();
        if (!AutoSaveChannel(block.Channel, &block)) {
            // Back to the front, so the order is kept and the block is the first to be tried next
            // time.
            m_unsavedBlocks.push_front(std::move(block));
            break;
        }
    }
    // Also called after a failure, since channels without a waiting block can still be recorded.
    rememberSavedMemories();
}

void TMainForm::rememberSavedMemories()
{
    device::SharedState &state = m_core.State;
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        // A block of the channel not saved yet, or not taken by the poll yet, may belong to its
        // saved run. Only that channel waits: another's run saved meanwhile is remembered now,
        // since nothing calls again if the block's own save then fails.
        if (m_core.Blocks.waitingFor(ch) > 0
                || std::any_of(m_unsavedBlocks.begin(), m_unsavedBlocks.end(),
                        [ch](const device::FinishedSchedulerBlock &b) { return b.Channel == ch; }))
            continue;
        // A failure is reported and the loop goes on, so one channel does not hold up the others.
        const Status written = state.ReadMemories.rememberSaved(state.baseFolder(), ch);
        if (!written)
            ShowStatusMessage(
                    fromUtf8(device::memoryReadNotRememberedText(ch, written.message())), 1);
    }
}

// Order matters here: the lost work and the cut loads are gathered first, then the runs are marked
// and saved, and only then are the channels marked as without link and their columns redrawn.
void TMainForm::saveRunsCutOffByLostLink()
{
    device::SharedState &state = m_core.State;
    // Collected before the marking below, but reported after the summaries.
    const auto lost = control::WorkLostSightOf(state, m_core.Config.ChannelCount);
    // A load of a run that had ended is summarised as the load cut short, not as the run.
    std::array<std::optional<device::DownloadEnd>, instrument::MaxChannels + 1> loads{};
    for (int ch = 1; ch <= std::min(m_core.Config.ChannelCount, instrument::MaxChannels); ++ch)
        loads[static_cast<std::size_t>(ch)] = control::LoadCutByLostLink(state, ch);
    for (int ch : control::MarkRunsCutOffByLostLink(state, m_core.Live, m_core.Config.ChannelCount))
        summariseAndSave(ch, loads[static_cast<std::size_t>(ch)]);
    reportWorkLostSightOf(lost);
    control::MarkChannelsWithoutLink(state, m_core.Config.ChannelCount);
    for (int ch = 1; ch <= std::min(m_core.Config.ChannelCount, instrument::MaxChannels); ++ch)
        FillChannelColumn(ch, ch);
    RefreshChannelTable();
}

// Writes the closing report of a run: how it ended, its name, start, cycles, points and memory
// use. The first line depends on the download: none means a lost link, a cut-short one names what
// was read, and otherwise the run is reported as complete.
void TMainForm::showRunSummary(int s, const std::optional<device::DownloadEnd> &download)
{
    continueMessageWindow(QString(140, u'-'));
    bool several = m_core.Config.ChannelCount > 1;
    // Also true without a download, as the amount read is only a lower limit in that case too.
    const bool cut = !download || download->Ending == device::DownloadEnd::Kind::CutShort;
    if (!download)
        AppendMessageWindow(fromUtf8(control::linkLostRunText(
                s, m_core.Config.ChannelCount, m_core.State.DataReadPointer[s].load())));
    else if (cut)
        AppendMessageWindow(fromUtf8(control::downloadCutShortText(
                s, m_core.Config.ChannelCount, *download, regionalDecimalSeparator())));
    else
        AppendMessageWindow(several ? u"Канал "_s + QString::number(s)
                                + u", работа и загрузка экспериментальных данных завершены."_s
                                    : u"Работа и загрузка экспериментальных данных завершены"_s);
    AppendMessageWindow(u"Название эксперимента: "_s + fromUtf8(m_run.experimentName(s)));
    device::ExperimentInfo info = m_core.Live.experimentInfo(s);
    // A header not read, or read in part, holds zero bytes: they are left out, not drawn.
    auto chars = [&info](std::size_t from, std::size_t count) {
        QString text;
        // Only printable ASCII is kept, from the space to the tilde.
        for (std::size_t k = from; k < from + count; ++k)
            if (info[k] >= ' ' && info[k] <= '~')
                text += QLatin1Char(info[k]);
        return text;
    };
    AppendMessageWindow(
            u"Дата запуска эксперимента: "_s + chars(24, 10) + u", время: "_s + chars(34, 8));
    AppendMessageWindow(u"Проведено циклов: "_s + QString::number(m_core.Live.currentCycle(s)));
    std::int64_t dc = 0;
    std::int64_t ac = 0;
    // The points are added up over the steps in 64 bits, separately for DC and AC.
    m_core.Live.channel(s)->forEachStep([&](const device::StepData &step) {
        dc += step.DcPointCount;
        ac += step.AcPointCount;
    });
    AppendMessageWindow(u"Зарегистрировано точек данных DC: "_s + QString::number(dc) + u", AC: "_s
            + QString::number(ac));
    // A download cut short read a part of the run: the memory the run takes is its whole,
    // and where the instrument did not say how large that is, what was read is its least.
    const bool known = download && download->DataBytes;
    const std::int32_t usedBytes =
            known ? *download->DataBytes : m_core.State.DataReadPointer[s].load();
    // The share is worked out in hundredths of a percent, with 4100000 bytes as the whole. 1002000
    // bytes give 2443.9, shown as 24.44% after rounding. As a lower limit it is rounded down to
    // 24.43%, so that \"at least\" stays true.
    const double hundredths = usedBytes / 4100000.0 * 10000.0;
    const double used =
            (cut && !known ? std::floor(hundredths) : std::nearbyint(hundredths)) / 100.0;
    AppendMessageWindow(u"Использовано памяти прибора: "_s
            + (cut && !known ? u"не менее "_s : QString())
            + fromUtf8(common::FloatToText(used, regionalDecimalSeparator())) + u"%"_s);
    AppendMessageWindow(fromUtf8(m_core.State.Signals.lastStepEndText(s)));
}

void TMainForm::showExperimentName(int c)
{
    device::ExperimentInfo info = m_core.Live.experimentInfo(c);
    // The new name is stored first, because the message below reads it back from m_run.
    m_run.ExperimentNames[c] = control::keptExperimentName(m_run.experimentName(c), info);
    showExperimentNameCell(c);
    const QString name = fromUtf8(m_run.experimentName(c));
    ShowStatusMessage(m_core.Config.ChannelCount > 1
                    ? u"Загружаются данные с канала "_s + QString::number(c) + u", эксперимент: "_s
                            + name
                    : u"Загружаются данные с прибора, эксперимент: "_s + name,
            1);
}

void TMainForm::showMainsPickup(int n)
{
    if (!instrument::isChannel(n))
        return;
    double v = m_core.State.MainsPickup[n].load();
    auto percent = static_cast<long long>(std::nearbyint(v * 100.0));
    bool linkUp = m_core.State.LinkUp.load() == 1;
    if (v > 0.2 && linkUp)
        ShowStatusMessage(u"В канале "_s + QString::number(n) + u" > "_s + QString::number(percent)
                        + u"% наводок сети 220В 50Гц, необходимо экранирование!"_s,
                1);
    if (v > 0.5 && linkUp)
        ShowMessageWindow(u"В канале "_s + QString::number(n)
                + u" обнаружены сильные наводки сети 220В 50Гц, обязательно необходимо "
                  u"экранировать исследуемый объект! Помехи и наводки сильно искажают результаты "
                  u"эксперимента! Процент наводок "_s
                + QString::number(percent));
    // The bar is as high as the same fraction of the chart and centred in it: 0.3 of a chart of
    // 200 pixels gives a height of 60 and a top at (200 - 60) / 2 + 1 = 71.
    int height = std::max(0, static_cast<int>(std::nearbyint(Chart2->height() * v)));
    Shape1->resize(Shape1->width(), height);
    Shape1->move(Shape1->x(), std::max(0, (Chart2->height() - Shape1->height()) / 2 + 1));
}

// Appends the messages that arrived since the last call. Numbers start at 1, so a batch beginning
// with 1 opens a new list.
void TMainForm::listAnalyserMessages()
{
    device::FraMessages &messages = m_core.Live.FraMessages;
    TFreport &window = *m_peers.AnalyserMessages;
    BitBtn18->show();
    device::FraMessages::Unshown fresh = messages.takeUnshown();
    if (fresh.FirstNumber == 1) {
        window.startList();
    }
    // The last message of the batch before is fetched, so repeats are recognised across two calls:
    // after \"A\", a batch of \"A\", \"A\", \"B\" adds only \"B\".
    std::string previous = fresh.FirstNumber > 1 ? messages.message(fresh.FirstNumber - 1) : "";
    for (std::size_t k = 0; k < fresh.Messages.size(); ++k) {
        // The very first message is listed without the comparison, since previous is an empty text
        // then and an empty message would count as a repeat.
        const std::string &text = fresh.Messages[k];
        // Repeats of the message before are listed once.
        if ((fresh.FirstNumber == 1 && k == 0) || text != previous)
            window.appendMessage(fromUtf8(text));
        previous = text;
    }
}

} // namespace ovalis::ui
