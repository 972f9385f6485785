/*
 * Takes the main window through finding, connecting and leaving an instrument. BitBtn54Click scans
 * the ports behind the panel made by buildScanPanel; one hit connects at once, several wait for a
 * choice, and both ways lead to ConnectChosenInstrument. That asks m_connection to connect, reads
 * LinkUp from the shared state to learn the outcome, and goes on to finishConnection or
 * showConnectionFailed. On success the channel data is cleared and the forms are filled before the
 * device thread starts, and ConnectionReady is raised after that. BitBtn54 and BitBtn47 take turns
 * on screen as the sign of the two states.
 */
#include "core/control/Autosave.h"
#include "core/control/ChannelMemory.h"
#include "core/control/InstrumentConnection.h"
#include "core/device/Link.h"
#include "core/device/LiveDataStore.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/techniques/JobSelection.h"
#include "ui/main/MainFormWidgets.h"
#include "ui/main/TAboutForm.h"
#include "ui/main/TMainForm.h"
#include "ui/shell/DeviceConfigView.h"
#include "ui/shell/EditorWindow.h"
#include "ui/shell/LiveWindow.h"
#include "ui/shell/PlanWindow.h"
#include "ui/shell/ProgrammerWindow.h"
#include "ui/shell/ServiceWindow.h"
#include "ui/widgets/TColorBox.h"

#include <QAction>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

// The panel starts hidden in the top left corner; BitBtn54Click centres it before showing it, so
// the position given here does not matter. Apart from BitBtn5 and BitBtn9, the buttons wired below
// must already exist, since connect needs a live sender.
void TMainForm::buildScanPanel(QWidget *central)
{
    Panel6 = namedChild<QFrame>(central, u"Panel6"_s);
    Panel6->setFrameShape(QFrame::Panel);
    Panel6->setFrameShadow(QFrame::Raised);
    Panel6->setAutoFillBackground(true);
    Panel6->setGeometry(0, 0, 420, 190);
    namedLabel(Panel6, u"Panel6Caption"_s, u"Найденные приборы"_s, QRect(8, 4, 300, 16));
    ListBox1 = namedChild<QListWidget>(Panel6, u"ListBox1"_s);
    ListBox1->setGeometry(8, 22, 404, 124);
    BitBtn5 = namedButton(Panel6, u"BitBtn5"_s, u"Подключить"_s, QRect(8, 154, 120, 28));
    BitBtn9 = namedButton(Panel6, u"BitBtn9"_s, u"Отмена"_s, QRect(292, 154, 120, 28));
    Panel6->hide();
    connect(BitBtn54, &QPushButton::clicked, this, &TMainForm::BitBtn54Click);
    connect(BitBtn47, &QPushButton::clicked, this, &TMainForm::BitBtn47Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TMainForm::ConnectChosenInstrument);
    // A double click takes the same path as BitBtn5. Qt drops the signal's item argument for a
    // slot with fewer parameters, and the handler reads the current row instead.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TMainForm::ConnectChosenInstrument);
    connect(BitBtn9, &QPushButton::clicked, this, &TMainForm::BitBtn9Click);
    connect(BitBtn53, &QPushButton::clicked, this, &TMainForm::BitBtn53Click);
    connect(BitBtn11, &QPushButton::clicked, this, &TMainForm::BitBtn11Click);
    connect(BitBtn15, &QPushButton::clicked, this, &TMainForm::BitBtn15Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TMainForm::BitBtn6Click);
    connect(BitBtn12, &QPushButton::clicked, this, &TMainForm::BitBtn12Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TMainForm::BitBtn7Click);
    connect(BitBtn43, &QPushButton::clicked, this, &TMainForm::BitBtn43Click);
    connect(BitBtn14, &QPushButton::clicked, this, &TMainForm::BitBtn14Click);
    connect(BitBtn13, &QPushButton::clicked, this, &TMainForm::BitBtn13Click);
    connect(BitBtn19, &QPushButton::clicked, this, &TMainForm::BitBtn19Click);
    connect(BitBtn42, &QPushButton::clicked, this, &TMainForm::BitBtn42Click);
    connect(BitBtn20, &QPushButton::clicked, this, &TMainForm::BitBtn20Click);
}

void TMainForm::statusMessage(const std::string &text, int toMemo)
{
    ShowStatusMessage(fromUtf8(text), toMemo);
}

void TMainForm::messageWindow(const std::string &text)
{
    ShowMessageWindow(fromUtf8(text));
}

// The list is replaced as a whole, so row k of ListBox1 is lines[k]. ConnectChosenInstrument hands
// that row number on as the choice, so the lines must not be sorted or filtered here.
void TMainForm::scanList(const std::vector<std::string> &lines)
{
    ListBox1->clear();
    for (const std::string &line : lines)
        ListBox1->addItem(fromUtf8(line));
    // repaint draws at once instead of leaving it to the event loop, which may get no turn while a
    // scan holds the GUI thread.
    ListBox1->repaint();
}

void TMainForm::channelAbsent(int channel)
{
    // The table's columns and the control arrays share the 1-based channel number. A cell that was
    // never set has no item, hence the null test; setItem gives the new item to the table, which
    // then owns it.
    QTableWidgetItem *state = StringGrid1->item(1, channel);
    if (state == nullptr)
        StringGrid1->setItem(1, channel, new QTableWidgetItem(u"Отсутствует"_s));
    else
        state->setText(u"Отсутствует"_s);
    CheckBox[channel]->setChecked(false);
    RadioButton[channel]->setChecked(false);
    for (QWidget *control : {static_cast<QWidget *>(CheckBox[channel]),
                 static_cast<QWidget *>(RadioButton[channel]),
                 static_cast<QWidget *>(ColorBox[channel])})
        control->setEnabled(false);
}

// Once the scan starts, BitBtn54 and BitBtn52 stay disabled while the panel is open. They come
// back in ConnectChosenInstrument, in BitBtn9Click, or right here when nothing was found.
void TMainForm::BitBtn54Click()
{
    // The start-up's later steps set up the virtual model, the constants and the windows' state,
    // which would lie over a connected instrument's: the press is kept until they are done.
    if (StartupComplete != 1) {
        m_connectAfterStartup = true;
        BitBtn54->setEnabled(false);
        BitBtn52->setEnabled(false);
        return;
    }
    // A run the last connection finished is saved from what it read before this connection
    // clears the instrument's serial number, the memory reads and the live store.
    pollFinishedRuns();
    BitBtn54->setEnabled(false);
    BitBtn52->setEnabled(false);
    DisableChannelControls();
    closeJobEditors();

    Memo1->clear();
    Panel6->move((centralWidget()->width() - Panel6->width()) / 2,
            (centralWidget()->height() - Panel6->height()) / 2);
    // The list and its button stay off during the scan, so nothing can be chosen from a
    // half-filled list.
    ListBox1->setEnabled(false);
    BitBtn5->setEnabled(false);
    Panel6->raise();
    Panel6->show();
    // ScanPorts is called straight from this handler, so the panel is painted now; show alone
    // would leave the drawing to the event loop.
    Panel6->repaint();
    int found = m_connection->ScanPorts();
    if (found > 0) {
        BitBtn5->setEnabled(true);
        ListBox1->setEnabled(true);
        // With a single hit there is nothing to choose. Row 0 is made current first because
        // ConnectChosenInstrument takes the row from the list, not from an argument.
        if (found == 1) {
            Panel6->hide();
            ListBox1->setCurrentRow(0);
            ConnectChosenInstrument();
        } else {
            holdChannelsWhileListed();
        }
    } else {
        Panel6->hide();
        BitBtn54->setEnabled(true);
        BitBtn52->setEnabled(true);
    }

    // Runs whether the scan found something or not. Steps count from 1, so the loop includes
    // ProgrammerSteps and leaves element 0 alone.
    m_core.Jobs.update([](techniques::JobState &job) {
        for (int step = 1; step <= techniques::ProgrammerSteps; ++step)
            job.StepModeKinds[step] = 0;
        job.ProgrammerCycles = 0;
        job.ProgrammerMode = 0;
        job.SelectedModeKind = 0;
    });
    Label26->setText(u"Не задана"_s);
    setTextColour(Label26, Qt::black);
    // The live store is emptied before the device thread fills it, never under it.
    m_peers.Live->resetPointCounters();
    m_peers.Programmer->ResetProgrammer();
}

void TMainForm::holdChannelsWhileListed()
{
    // The scan leaves the channels of the instruments it probed in the shared state: none of
    // them is connected, so nothing may act on a channel until one is chosen.
    DisableChannelControls();
    // Goes up to MaxChannels because no instrument has been chosen yet whose channel count could
    // bound the loop.
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        CheckBox[ch]->setEnabled(false);
        RadioButton[ch]->setEnabled(false);
    }
    BitBtn50->setEnabled(false);
    BitBtn51->setEnabled(false);
    Panel6->raise();
}

// Gives back the two buttons BitBtn54Click switched off; without that the user could not start
// another scan.
void TMainForm::BitBtn9Click()
{
    m_connection->CancelScan();
    Panel6->hide();
    BitBtn54->setEnabled(true);
    BitBtn52->setEnabled(true);
}

// Reached from BitBtn5, from a double click, and directly from BitBtn54Click for a single hit.
// With no current row it returns and leaves the panel open, so the user can still pick one.
void TMainForm::ConnectChosenInstrument()
{
    int row = ListBox1->currentRow();
    if (row < 0 || ListBox1->count() == 0)
        return;
    BitBtn5->setEnabled(false);
    // The list may have stood open since BitBtn54Click polled, and a run could have finished in
    // the meantime.
    pollFinishedRuns();
    device::SharedState &state = m_core.State;
    // The table took the ticks of the channels it shows as absent before any connection; the
    // connection keeps those of the channels it misses, which until then are the settings'.
    if (FirstConnectionPending == 1)
        for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
            state.ChannelEnabled[ch].store(SavedChannelEnabled[static_cast<std::size_t>(ch - 1)]);
    // The outcome is read from LinkUp in the shared state, where 1 means connected.
    m_connection->ConnectChosenInstrument(row);
    const bool connected = state.LinkUp.load() == 1;
    if (connected) {
        // Emptied while the device thread does not run yet.
        for (int ch = 1; ch <= std::min(m_core.Config.ChannelCount, instrument::MaxChannels); ++ch)
            m_core.Live.ClearChannelData(ch, state);
        finishConnection();
    } else {
        showConnectionFailed();
    }
    Panel6->hide();
    closeJobEditors();
    BitBtn54->setEnabled(true);
    BitBtn52->setEnabled(true);
    if (connected) {
        ShowStatusMessage(u"Подключен "_s + fromUtf8(m_core.Config.DisplayName), 1);
        // Raised only after finishConnection has filled the forms and started the device thread;
        // DisconnectInstrument lowers it again.
        state.ConnectionReady.store(1);
    }
}

// Uses the connection object's DisconnectInstrument, not the form's own method of that name, so no
// "disconnected" notice follows the reason in the memo and the job selection is not touched here.
void TMainForm::showConnectionFailed()
{
    // The connection has said why in the memo. It leaves nothing behind that looks connected: no
    // device thread, "Подключить" to try again at once, the channel controls off.
    m_connection->DisconnectInstrument();
    DisableChannelControls();
    BitBtn51->setEnabled(false);
    BitBtn50->setEnabled(false);
    BitBtn47->hide();
    BitBtn54->show();
}

// Moves the form into its connected state. The saved ticks and the saved active channel are merged
// in once, on the first connection; later connections work with what the shared state holds.
void TMainForm::finishConnection()
{
    device::SharedState &state = m_core.State;
    const instrument::DeviceConfig &config = m_core.Config;
    bool linkUp = state.LinkUp.load() == 1;
    // Limited to MaxChannels, the bound of the channel loops, in case the configuration reports
    // more.
    int channels = std::min(config.ChannelCount, instrument::MaxChannels);
    if (linkUp) {
        if (FirstConnectionPending == 1) {
            FirstConnectionPending = 0;
            // A found channel keeps the tick the connection gave back, which the settings did not
            // hold while the channel was away.
            for (int ch = 1; ch <= channels; ++ch) {
                // The last rule wins: start from the saved tick, raise it to 1 if the shared state
                // has the channel on, force it to 0 if there is no board. Saved 0 with state 1 and
                // a board gives 1; saved 1 without a board gives 0. SavedChannelEnabled counts
                // from 0, so channel 1 uses element 0.
                std::uint8_t tick = SavedChannelEnabled[static_cast<std::size_t>(ch - 1)];
                if (state.ChannelEnabled[ch].load() == 1)
                    tick = 1;
                if (state.ChannelBoardType[ch].load() == 0)
                    tick = 0;
                state.ChannelEnabled[ch].store(tick);
            }
            // A one-channel instrument ignores the saved choice. A saved channel that is out of
            // range or has no board becomes 0, which means none is active. isChannel has to be
            // tested first because it guards the array index after it.
            int active = channels == 1 ? 1 : SavedActiveChannel;
            if (!instrument::isChannel(active) || state.ChannelBoardType[active].load() == 0)
                active = 0;
            state.ActiveChannel.store(static_cast<std::uint8_t>(active));
            if (active != 0)
                RadioButton[active]->setChecked(true);
        }
        ApplyDeviceConfig();
        ShowStatusMessage(u"Filling forms"_s, 0);
        if (channels > 1) {
            BitBtn51->setEnabled(true);
            BitBtn50->setEnabled(true);
        }
        m_connection->TakeUpRunningChannels(serviceWindowShown());
    }
    // Runs to MaxChannels rather than channels, so the windows are also told about channel numbers
    // beyond this instrument's count.
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        bool present = state.ChannelBoardType[ch].load() > 0;
        m_peers.Calibration->setChannelPresent(ch, present);
        m_peers.Service->setChannelPresent(ch, present);
        m_peers.Live->setChannelPresent(ch, present);
    }
    EnableServiceMenus();
    if (channels > 1) {
        SingleChannelView = 0;
        RefreshChannelTable();
    } else {
        // A single channel leaves nothing to tick or pick, so it is forced on and active. The
        // values are stored before RefreshChannelTable so that the refresh finds them in place.
        state.ChannelEnabled[1].store(1);
        SingleChannelView = 1;
        state.ActiveChannel.store(1);
        RefreshChannelTable();
    }
    BitBtn48->setEnabled(channels != 1);
    BitBtn49->setEnabled(channels != 1);
    BitBtn54->setEnabled(true);
    BitBtn52->setEnabled(true);
    BitBtn54->hide();
    BitBtn47->show();
    // Kept last: from here on another thread works beside this one, so the shared state and the
    // forms are set up beforehand.
    m_connection->StartDeviceThread();
}

// Closes the link first, then returns the form to its unconnected look. The job reset is narrower
// than the one in BitBtn54Click: the step kinds and ProgrammerCycles are left as they are.
void TMainForm::DisconnectInstrument()
{
    m_connection->DisconnectInstrument();
    Label7->setText(u"не подключен"_s);
    Label7->setToolTip(u"Прибор не подключен"_s);
    Timer6->stop();
    DisableChannelControls();
    N12->setEnabled(false);
    N22->setEnabled(false);
    BitBtn51->setEnabled(false);
    BitBtn50->setEnabled(false);
    BitBtn47->hide();
    BitBtn54->show();
    m_peers.About->setText(u"\nПодключен прибор:\nНе подключен"_s);
    ShowStatusMessage(u"Прибор отключен от компьютера"_s, 1);
    device::SharedState &state = m_core.State;
    // The level is stored before the flag that announces it, so a reader that sees the flag finds
    // the new value.
    state.DataRateLevel.store(0);
    state.Signals.DataRateChanged.store(1);
    state.ConnectionReady.store(0);
    setTextColour(Label7, Qt::black);
    setTextColour(Label26, Qt::black);
    m_core.Jobs.update([](techniques::JobState &job) {
        job.SelectedModeKind = 0;
        job.ProgrammerMode = 0;
    });
    Label26->setText(u"Не задана"_s);
    mainform::showDigits(Label10, u"0"_s);
    mainform::showDigits(Label11, u"0"_s);
    for (QWidget *mark : {Label38, Label40, Label41, Label42})
        mark->hide();
}

void TMainForm::BitBtn47Click()
{
    BitBtn54->setEnabled(false);
    BitBtn52->setEnabled(false);
    DisableChannelControls();
    closeJobEditors();
    // Collected before DisconnectInstrument, which changes the shared state this is read from. The
    // messages wait until after it, so they follow the disconnect notice.
    const std::vector<int> notBegun =
            control::LoadsNotBegun(m_core.State, m_core.Config.ChannelCount);
    DisconnectInstrument();
    for (int ch : notBegun) {
        const QString text = fromUtf8(control::loadNotBegunText(ch, m_core.Config.ChannelCount));
        ShowStatusMessage(text, 1);
        continueMessageWindow(text);
    }
    // Both buttons stay disabled through this pause, although DisconnectInstrument has already put
    // BitBtn54 back on screen.
    wait(50);
    BitBtn54->setEnabled(true);
    BitBtn52->setEnabled(true);
    m_peers.Programmer->ResetProgrammer();
}

// An empty list reports nothing. Work other than Run gets the text about an interrupted load, so a
// new LostWork value would need a branch of its own.
void TMainForm::reportWorkLostSightOf(const std::vector<control::ChannelLostSight> &lost)
{
    for (const control::ChannelLostSight &c : lost) {
        const QString ch = QString::number(c.Channel);
        const QString text = c.Work == control::LostWork::Run
                ? u"Связь с прибором потеряна во время работы канала %1: прибор может продолжать "
                  u"работу, и ее данные останутся в приборе; после следующего подключения их "
                  u"можно будет загрузить кнопкой \"⇩\""_s.arg(ch)
                : u"Связь с прибором потеряна во время загрузки данных канала %1: данные "
                  u"остались в приборе; после следующего подключения их можно будет загрузить "
                  u"кнопкой \"⇩\""_s.arg(ch);
        ShowStatusMessage(text, 1);
        continueMessageWindow(text);
    }
}

} // namespace ovalis::ui
