/*
 * Turns clicks on the run buttons into requests for the instrument, and saves finished runs to
 * disk. A typical handler switches the controls off, clears the plan-row flag of the active
 * channel, reads the channel's present state and posts a request only if that state allows it.
 * Starting takes two stages, an offer and a confirmation, which share the remembered consent to
 * erase unread memory. The autosave half writes a run or a scheduler block, remembers partly saved
 * runs per channel, and keeps the folder label in line with the folder in use.
 */
#include "core/common/AtomicFile.h"
#include "core/common/NumericHelpers.h"
#include "core/control/Autosave.h"
#include "core/control/ChannelCommands.h"
#include "core/control/ChannelMemory.h"
#include "core/control/ChannelTableRules.h"
#include "core/control/RunControls.h"
#include "core/device/DeviceEventLog.h"
#include "core/device/FraMessages.h"
#include "core/device/LiveDataStore.h"
#include "core/device/ReadMemoryRecord.h"
#include "core/device/SchedulerBlocks.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/techniques/JobSelection.h"
#include "ui/main/MainFormWidgets.h"
#include "ui/main/TFreport.h"
#include "ui/main/TMainForm.h"
#include "ui/main/TStartForm.h"
#include "ui/main/TStopForm.h"
#include "ui/shell/DeviceConfigView.h"
#include "ui/shell/EditorWindow.h"
#include "ui/shell/LiveWindow.h"
#include "ui/shell/PlanWindow.h"
#include "ui/shell/ProgrammerWindow.h"
#include "ui/shell/ServiceWindow.h"
#include "ui/widgets/CautiousQuestion.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/TColorBox.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    bool presentAndEnabled(const control::ChannelView &c)
    {
        return c.present() && c.Enabled == 1;
    }

    /// Whether `command` may be written for channel ch now, as both windows judge it.
    bool allowed(const device::SharedState &state, int ch, control::ChannelCommand command)
    {
        return control::commandAllowed(command, control::readChannelView(state, ch),
                state.LinkUp.load() == 1, state.ConnectionReady.load() == 1);
    }

} // namespace

// Returns 0 when no valid channel is active. Callers must test for 0 before they index a
// per-channel array or post a request.
int TMainForm::presentActiveChannel() const
{
    int a = m_core.State.ActiveChannel.load();
    return instrument::isChannel(a) ? a : 0;
}

void TMainForm::clearAnalyserMessages()
{
    BitBtn18->hide();
    m_core.Live.FraMessages.clear();
    m_peers.AnalyserMessages->clear();
}

// Only offers the start: it checks the program, the link, the channel and its memory, then opens
// the confirmation window. The Start command itself is posted by startConfirmed.
void TMainForm::BitBtn11Click()
{
    device::SharedState &state = m_core.State;
    int a = presentActiveChannel();
    clearAnalyserMessages();
    if (a != 0)
        m_core.Blocks.PlanRowRunning[a].store(0);
    m_peers.Service->window().close();
    m_peers.Calibration->window().close();
    DisableChannelControls();
    techniques::JobState job = m_core.Jobs.state();
    if (techniques::ProgramCount(job) <= 0 || state.LinkUp.load() != 1) {
        ShowMessageWindow(u"Невозможно запустить работу, тк не выбрана рабочая программа"_s);
        return;
    }
    // The order matters: mayOfferStart may put a question to the user, so it comes last and is
    // skipped when the start is impossible anyway.
    if (a == 0 || !allowed(state, a, control::ChannelCommand::Start) || !mayOfferStart(a))
        return;
    OscillogramMode = 0;
    BitBtn56Click();

    bool several = m_core.Config.ChannelCount > 1;
    QString what = job.SchedulerMode == 1 ? u"Запустить планировщик"_s : u"Запустить работу"_s;
    m_peers.Start->askToStart(a, fromUtf8(m_run.experimentName(a)).left(24),
            several ? what + u" в канале "_s + QString::number(a) + u" ?"_s : what + u" ?"_s);
}

// Forgets any earlier consent first, so that each new offer asks about unread memory afresh. A
// consent given here stays stored for startConfirmed.
bool TMainForm::mayOfferStart(int ch)
{
    if (!instrument::isChannel(ch))
        return false;
    m_erasureAgreed[ch] = -1;
    return mayEraseMemory(ch);
}

void TMainForm::startConfirmed(int a, const QString &confirmed)
{
    device::SharedState &state = m_core.State;
    // Tested again: the channel may have changed while the window was open, and again after
    // the question, which waits for the user.
    if (!instrument::isChannel(a) || !allowed(state, a, control::ChannelCommand::Start))
        return;
    // Asks nothing if the write pointer still has the value agreed to at the offer. Consent given
    // at 4096 holds while the pointer is 4096; at 5000 the question appears again. The result is
    // kept before the consent is reset, because mayEraseMemory reads it, and the reset makes each
    // consent good for one start.
    const bool mayErase = mayEraseMemory(a);
    m_erasureAgreed[a] = -1;
    if (!mayErase || !allowed(state, a, control::ChannelCommand::Start))
        return;
    // Set before the command is posted, so that the comment is already in place when the request
    // is served.
    state.setExperimentComment(confirmed.toStdString());
    // The run keeps the name as confirmed; the instrument keeps only what it can store.
    m_run.ExperimentNames[a] = confirmed.toStdString();
    showExperimentNameCell(a);
    (void)control::postChannelCommand(state, a, control::ChannelCommand::Start);
}

// Returns true when there is nothing to ask, when consent for the present write pointer is on
// record, or when the user agrees now. The channel number is used as an index unchecked, so
// callers must validate it.
bool TMainForm::mayEraseMemory(int ch)
{
    const device::SharedState &state = m_core.State;
    const std::optional<std::string> question = control::erasureQuestion(state, ch);
    if (!question)
        return true;
    // Taken before the question opens, so consent covers just the data present at that moment. If
    // the pointer moves while the box waits, the next call sees a different value and asks again.
    const std::int32_t writePointer = state.channelStatus(ch).WritePointer;
    if (m_erasureAgreed[ch] == writePointer)
        return true;
    CautiousQuestion box(this, QMessageBox::Warning, u"UnreadMemoryQuestion"_s, fromUtf8(*question),
            {u"Запустить"_s, u"StartAndErase"_s}, QMessageBox::DestructiveRole,
            {u"Отмена"_s, u"KeepMemory"_s});
    box.exec();
    if (!box.acted())
        return false;
    m_erasureAgreed[ch] = writePointer;
    return true;
}

void TMainForm::BitBtn15Click()
{
    device::SharedState &state = m_core.State;
    int a = presentActiveChannel();
    DisableChannelControls();
    if (a == 0)
        return;
    m_core.Blocks.PlanRowRunning[a].store(0);
    control::ChannelView c = control::readChannelView(state, a);
    if (presentAndEnabled(c) && c.Action > 0 && state.ConnectionReady.load() == 1)
        state.Requests.post(a, device::Action::Stop);
}

void TMainForm::BitBtn6Click()
{
    int a = presentActiveChannel();
    if (a != 0)
        m_core.Blocks.PlanRowRunning[a].store(0);
    TStopForm &stop = *m_peers.Stop;
    // Nothing is stopped by the click itself. The window gets this callback, which reads the
    // channels when it is invoked, so the stops follow their state at that time and not at the
    // click.
    stop.StopAll = [this] {
        DisableChannelControls();
        device::SharedState &state = m_core.State;
        for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
            control::ChannelView c = control::readChannelView(state, ch);
            if (presentAndEnabled(c) && c.Action > 0)
                state.Requests.post(ch, device::Action::Stop);
        }
    };
    stop.show();
    stop.raise();
}

// Prepares a channel to be read from the beginning: read pointer, stored run data and cycle
// counter go back together. Call it before posting LoadData, or the reset could hit data already
// arriving.
void TMainForm::resetChannelForLoad(int ch)
{
    m_core.State.DataReadPointer[ch].store(0);
    m_core.Live.clearRunData(ch);
    m_core.Live.channel(ch)->CurrentCycle = 0;
}

void TMainForm::BitBtn12Click()
{
    device::SharedState &state = m_core.State;
    int a = presentActiveChannel();
    clearAnalyserMessages();
    DisableChannelControls();
    if (a == 0)
        return;
    m_core.Blocks.PlanRowRunning[a].store(0);
    // Judged here, where the store is cleared: a load over a download spoils the run read.
    if (!allowed(state, a, control::ChannelCommand::Load))
        return;
    resetChannelForLoad(a);
    state.Requests.post(a, device::Action::LoadData);
}

void TMainForm::BitBtn7Click()
{
    device::SharedState &state = m_core.State;
    DisableChannelControls();
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        // Each channel is judged separately, and a refused one keeps the data it has.
        if (!allowed(state, ch, control::ChannelCommand::Load))
            continue;
        resetChannelForLoad(ch);
        state.Requests.post(ch, device::Action::LoadData);
    }
}

void TMainForm::BitBtn43Click()
{
    device::SharedState &state = m_core.State;
    int a = presentActiveChannel();
    clearAnalyserMessages();
    DisableChannelControls();
    if (a != 0) {
        m_core.Blocks.PlanRowRunning[a].store(0);
        // The oscillogram mode changes only if the command was accepted; the diagram below is
        // shown either way.
        if (control::postChannelCommand(state, a, control::ChannelCommand::Monitor)) {
            OscillogramMode = 1;
            BitBtn56Click();
        }
    }
    m_peers.Live->showFirstDcDiagram(true);
}

namespace {

    /// Posts `action` for the active channel when it is present, switched on and its slot holds
    /// an action `accepted` allows.
    template <typename Accept>
    void postOnTheFly(device::SharedState &state, int a, std::int32_t action, Accept accepted)
    {
        if (a == 0)
            return;
        // One reading serves both the enabled test and the action test, so they judge the same
        // view of the channel.
        control::ChannelView c = control::readChannelView(state, a);
        if (presentAndEnabled(c) && accepted(c.Action) && state.ConnectionReady.load() == 1)
            state.Requests.post(a, action);
    }

} // namespace

// Pause, like the next-step request, needs the channel's action to be exactly 2, while reversing
// the sweep and finishing the cycle accept any action above 0.
void TMainForm::BitBtn14Click()
{
    DisableChannelControls();
    postOnTheFly(m_core.State, presentActiveChannel(), device::Action::Pause,
            [](std::int32_t action) { return action == 2; });
}

void TMainForm::BitBtn13Click()
{
    DisableChannelControls();
    postOnTheFly(m_core.State, presentActiveChannel(), device::Action::NextStep,
            [](std::int32_t action) { return action == 2; });
}

void TMainForm::BitBtn19Click()
{
    DisableChannelControls();
    postOnTheFly(m_core.State, presentActiveChannel(), device::Action::ReverseSweep,
            [](std::int32_t action) { return action > 0; });
}

void TMainForm::BitBtn20Click()
{
    DisableChannelControls();
    postOnTheFly(m_core.State, presentActiveChannel(), device::Action::FinishCycle,
            [](std::int32_t action) { return action > 0; });
}

void TMainForm::BitBtn42Click()
{
    device::SharedState &state = m_core.State;
    int a = presentActiveChannel();
    double value = 0.0;
    const QString typed = Edit12->text();
    bool number = true;
    try {
        // The text is read with the regional decimal separator; a failed conversion arrives as an
        // exception and becomes a flag, so that the refusal is handled in one place.
        value = common::TypedStrToFloat(typed.toStdString(), regionalDecimalSeparator());
    } catch (const common::ConversionError &) {
        number = false;
    }
    if (!number) {
        // Nothing goes to a running cell from a text that holds no number, and the field gets
        // back the value last sent.
        ShowMessageWindow(u"Значение «"_s + typed
                + u"» не является числом. Введите число и нажмите кнопку снова"_s);
        m_typedFields.restoreRefused();
        return;
    }
    m_typedFields.acceptAll();
    DisableChannelControls();
    if (a == 0)
        return;
    std::uint8_t kind = state.channelStatus(a).StatusBit0 == 1 ? 1 : 0;
    using settings::UnitKind;
    // Converts from the unit chosen for display by dividing: with a factor of 1000, a typed 250 is
    // sent as 0.25. The status bit decides whether the potential or the current unit applies.
    value /= kind == 0 ? control::UnitFactor(UnitKind::Potential, Setup.Units.PotentialUnit)
                       : control::UnitFactor(UnitKind::Current, Setup.Units.CurrentUnit);
    control::ChannelView c = control::readChannelView(state, a);
    if (!presentAndEnabled(c) || c.Action <= 0 || state.ConnectionReady.load() != 1)
        return;
    // The value goes in before the request is posted; in the reverse order the request could be
    // served with the previous value.
    state.setSetValueRequest({value, kind});
    state.Requests.post(a, device::Action::SetValue);
}

// Saves the channel's live run when block is null, otherwise the given block. With whole false
// only a part is saved, and the record of it lets a later whole save recognise the same run.
bool TMainForm::AutoSaveChannel(int channel, const device::FinishedSchedulerBlock *block,
        bool whole, std::optional<std::int32_t> dataBytes)
{
    data::ChannelSaveRequest request = control::autosaveRequest(m_run, channel, ProgramFolder);
    if (block != nullptr) {
        request.SchedulerBlockName = block->SchedulerBlockName;
        request.SchedulerBlockSaving = block->SchedulerBlockSaving;
    }
    std::optional<control::PartlySavedRun> &part = m_partlySaved[channel];
    const bool partOfThisRun = block == nullptr && part
            && control::sameRun(*part, m_core.Live, channel, m_core.Config);
    control::RunToSave known;
    // Points into m_partlySaved, so the record must stay unchanged until the save has returned; it
    // is updated only afterwards.
    known.WholeOf = partOfThisRun && whole ? &*part : nullptr;
    known.Part = block == nullptr && !whole;
    known.SavedWholeBefore = block == nullptr && dataBytes
            && device::memoryRememberedAsSaved(m_core.State, m_core.Config, channel, *dataBytes);
    control::AutosaveOutcome outcome = control::AutoSaveChannel(channel, request, ProgramFolder,
            m_core.Live, block != nullptr ? block->Data.get() : nullptr, m_core.Config,
            m_core.State.Log, known);
    // A save that names no data file leaves the record alone. Otherwise a whole save clears it and
    // a partial one replaces it. Blocks never touch it.
    if (block == nullptr && !outcome.DataFile.empty())
        part = whole ? std::nullopt
                     : control::partlySavedRun(outcome, m_core.Live, channel, m_core.Config);
    if (control::keepAutosaveFallback(m_run, outcome))
        showAutosaveFolder();
    for (const std::string &line : outcome.MessageWindowLines)
        if (!line.empty())
            AppendMessageWindow(fromUtf8(line));
    // The save's own status lines come first, so that what follows them tells how it ended.
    for (const device::LogLine &line : m_core.State.Log.drain())
        ShowStatusMessage(fromUtf8(line.Text), line.ShowInMemo);
    // A file that was not written is already in the log; a broken counter is not.
    if (outcome.Code == control::AutosaveCode::NumberFailed)
        ShowStatusMessage(fromUtf8(outcome.Failure), 1);
    if (!outcome.OneFileLine.empty())
        ShowStatusMessage(fromUtf8(outcome.OneFileLine), 1);
    // A block stays in the program's memory until both files take it, so that its experiment's
    // folder gets it too; a run in either file is on disk.
    return block != nullptr ? outcome.Code == control::AutosaveCode::Saved : outcome.OnDisk;
}

void TMainForm::BitBtn53Click()
{
    QString folder = fromUtf8(m_run.AutosaveFolder);
    // The dialog opens in WorkFiles when the stored folder is empty or no longer exists.
    // Cancelling returns an empty path and changes nothing.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QString::fromStdString((ProgramFolder / "WorkFiles").string()) + u"/"_s;
    QString chosen = QFileDialog::getExistingDirectory(this, u"Выберите папку"_s, folder);
    if (chosen.isEmpty())
        return;
    setAutosaveFolder(chosen);
}

void TMainForm::setAutosaveFolder(const QString &folder)
{
    // A folder that takes no file would fail every autosave of the runs to come.
    if (!common::canWriteInto(folder.toStdString())) {
        ShowMessageWindow(u"В папку "_s + folder
                + u" записать файлы нельзя. Папка автосохранения остается прежней: "_s
                + fromUtf8(m_run.AutosaveFolder));
        return;
    }
    m_run.AutosaveFolder = folder.toStdString();
    // The origin must be set before the label is refreshed, since it picks the colour. Blocks
    // still waiting are then saved, now that a writable folder is known.
    m_run.AutosaveFolderFrom = settings::AutosaveFolderOrigin::Confirmed;
    showAutosaveFolder();
    saveUnsavedBlocks();
}

void TMainForm::showAutosaveFolder()
{
    using settings::AutosaveFolderOrigin;
    Label5->setText(fromUtf8(m_run.AutosaveFolder));
    Label5->setToolTip(Label5->text());
    // The colour tells where the folder came from: the default palette for unchecked, blue for
    // confirmed, red for a fallback. Resetting the palette also removes a colour left by an
    // earlier state.
    switch (m_run.AutosaveFolderFrom) {
    case AutosaveFolderOrigin::Unchecked:
        Label5->setPalette(QPalette());
        break;
    case AutosaveFolderOrigin::Confirmed:
        setTextColour(Label5, Qt::blue);
        break;
    case AutosaveFolderOrigin::FellBack:
        setTextColour(Label5, Qt::red);
        break;
    }
}

} // namespace ovalis::ui
