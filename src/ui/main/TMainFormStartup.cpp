#include "core/common/NumericHelpers.h"
#include "core/control/RunControls.h"
#include "core/data/OpenDataStore.h"
#include "core/device/Link.h"
#include "core/device/LiveDataStore.h"
#include "core/device/SchedulerBlocks.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"
#include "core/instrument/ProtectiveLimits.h"
#include "ui/main/MainFormWidgets.h"
#include "ui/main/TAboutProg.h"
#include "ui/main/TMainForm.h"
#include "ui/shell/EditorWindow.h"
#include "ui/shell/LiveWindow.h"
#include "ui/shell/THelpForm.h"
#include "ui/widgets/CautiousQuestion.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/TColorBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStringList>
#include <QTimer>

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first showing starts the program; a restore from the task bar resets nothing.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        FormShow();
    }
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (!m_closed
            && !(closeDespiteUnfinishedWork() && saveBlocksBeforeClosing()
                    && saveEditedDataBeforeClosing())) {
        event->ignore();
        return;
    }
    if (!m_closed) {
        m_closed = true;
        FormClose();
    }
    event->accept();
}

void TMainForm::wait(std::int32_t ms)
{
    common::DelayMs(ms, [] { QCoreApplication::processEvents(); });
}

bool TMainForm::startupWait(std::int32_t ms)
{
    wait(ms);
    // The user may close the program while the start-up waits; the rest is then not done.
    return !m_closed;
}

void TMainForm::FormShow()
{
    device::SharedState &state = m_core.State;
    resetSchedulerPlan();
    if (m_peers.ResetForStartup)
        m_peers.ResetForStartup();

    Shape1->resize(Shape1->width(), 0);
    Setup.AutoUnits = 0;
    OscillogramMode = 0;
    StartupComplete = 0;
    move(0, 0);
    Panel10->move(Panel10->x(), 0); // the table's first row
    BitBtn47->move(BitBtn54->x(), BitBtn47->y());

    // Link flags, signals, the event log, the data-rate level, the channel states and the
    // request slots (0, taken) all go back to their start-up values at once.
    state.resetForStartup();
    m_core.OpenData.Selection.ProcessingRedrawRequest = 0;
    m_core.Link.PortOpen.store(0);
    WindowArrangement = 0;
    RangeLabelsShown = 1;
    ActivityDotCount = 0;
    m_core.Live.FraMessages.clear();
    ComboBox6->move(2, ComboBox6->y());
    ComboBox8->move(2, ComboBox8->y());

    resetLiveStore();

    setMinimumWidth(699);
    Panel4->move(Panel4->x(), 129);
    StringGrid1->move(StringGrid1->x(), Panel4->y());
    StringGrid1->scrollToTop();
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        CheckBox[ch]->move(CheckBox[ch]->x(), mainform::CheckBoxTop);
        RadioButton[ch]->move(RadioButton[ch]->x(), mainform::RadioButtonTop);
        ColorBox[ch]->move(ColorBox[ch]->x(), mainform::ColorBoxTop);
    }

    resetJobSelection();
    ProcessingView = 0;
    FullMainView = 1;
    FirstConnectionPending = 1;
    SingleChannelView = 1;

    ProgramFolder = std::filesystem::current_path();
    state.InitBaseFolder();

    DisableChannelControls();
    BitBtn54->setFocus();
    Timer3->start();
    ComboBox5->setFocus();
}

void TMainForm::startupProgress(const QString &line)
{
    Memo2->appendPlainText(line);
    Memo2->repaint();
}

void TMainForm::Timer3Timer()
{
    runDeferredStartup();
}

void TMainForm::runDeferredStartup()
{
    prepareOtherWindows();
    Timer3->stop();
    m_core.Config.BaudMultiplier = 8;
    showStartupPanel();

    struct Step
    {
        std::int32_t pauseMs; ///< lets the panel paint first; 0: none
        QString progress; ///< the panel's line for the step; empty: none
        void (TMainForm::*run)(); ///< nullptr: the line alone
    };

    const Step steps[] = {
            {20, u"Создаю таблицу..."_s, &TMainForm::captionChannelTable},
            {20, u"Обнуляю данные обработки..."_s, &TMainForm::clearProcessingData},
            {20, u"Обнуляю данные регистрации..."_s, nullptr},
            {20, u"Настраиваю диаграммы..."_s, &TMainForm::resetOscillograms},
            {20, QString(), &TMainForm::resetEditorValueTable},
            {20, u"Заполняю формы..."_s, &TMainForm::fillWindowsForModel},
            {20, u"Считываю файл настроек..."_s, &TMainForm::readSettingsFiles},
            {0, u"Загрузка программы завершена"_s, nullptr},
            {250, QString(), &TMainForm::hideStartupPanel},
            {0, QString(), &TMainForm::restoreWindowState},
            {20, u"Загружаю параметры виртуального прибора..."_s,
                    &TMainForm::loadStartupVirtualModel},
            {0, QString(), &TMainForm::finishStartup},
    };
    for (const Step &step : steps) {
        // A program closed during a pause does none of the later steps.
        if (step.pauseMs > 0 && !startupWait(step.pauseMs))
            return;
        if (!step.progress.isEmpty())
            startupProgress(step.progress);
        if (step.run)
            (this->*step.run)();
    }
}

void TMainForm::prepareOtherWindows()
{
    // Every window exists before the start-up reads their state, however late the first paint.
    if (m_peers.BuildOtherWindows)
        m_peers.BuildOtherWindows();
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
        FillColourPalette(*ColorBox[ch]);
    // Filling put the palette's first entry, black, on every box; they show the run settings'
    // colours again, the first-start ones until the window state gives the user's choices.
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
        ColorBox[ch]->setCurrentIndex(m_run.colourIndex(ch));
    if (m_peers.PrepareForStartup)
        m_peers.PrepareForStartup();
}

void TMainForm::showStartupPanel()
{
    Panel8->move((centralWidget()->width() - Panel8->width()) / 2,
            (centralWidget()->height() - Panel8->height()) / 2);
    Panel8->raise();
    Panel8->show();
    Panel8->repaint();
}

void TMainForm::captionChannelTable()
{
    const QString captions[] = {u"Канал"_s, u"Состояние"_s, u"Управление"_s, u"Выбор акт."_s,
            u"Цвет"_s, u"Шаг"_s, u"Цикл пр/физ"_s, u"Потенциал"_s, u"Ток"_s, u"Заряд"_s,
            u"Мощность"_s, u"Время"_s, u"Память"_s, u"Тип работы"_s, u"Частота"_s,
            u"Re, Oм"_s, // the O is Latin, as the table has always shown it
            u"Im, Ом"_s, u"Название"_s};
    for (int row = 0; row < 18; ++row)
        StringGrid1->setItem(row, 0, new QTableWidgetItem(captions[row]));
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
        StringGrid1->setItem(0, ch, new QTableWidgetItem(QString(11, u' ') + QString::number(ch)));
}

void TMainForm::clearProcessingData()
{
    for (int block = 1; block <= data::OpenDataStore::MaxBlocks; ++block)
        m_core.OpenData.ClearDataBlock(block);
    resetProgrammerSteps();
    m_peers.Live->resetPointCounters();
}

void TMainForm::resetOscillograms()
{
    Chart1->xAxis->setRangeUpper(100);
    Chart2->xAxis->setRangeUpper(100);
    Chart1->replot();
    Chart2->replot();
    ShowStatusMessage(u"Прибор не подключен"_s, 0);
}

void TMainForm::resetEditorValueTable()
{
    m_peers.Editor->resetValueTable();
}

void TMainForm::fillWindowsForModel()
{
    ApplyDeviceConfig();
    for (QWidget *widget : QApplication::allWidgets())
        widget->setToolTipDuration(30000);
}

void TMainForm::readSettingsFiles()
{
    LoadSetupFile();
    writeDefaultProtectiveLimits();
    ArrangeMainLayout();
}

void TMainForm::hideStartupPanel()
{
    Panel8->hide();
    Panel8->repaint();
    Timer1->start();
}

void TMainForm::restoreWindowState()
{
    LoadFormsState();
    m_core.State.Signals.RedrawRequested.store(0);
    Timer2->start();
}

void TMainForm::loadStartupVirtualModel()
{
    VirtualModels.LoadStartupVirtualModel();
}

void TMainForm::finishStartup()
{
    StartupComplete = 1;
    m_core.State.Signals.RedrawRequested.store(0);
    m_core.OpenData.Selection.ProcessingRedrawRequest = 0;
    StringGrid1->viewport()->update();

    THelpForm &help = *m_peers.Help;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        help.move(screen->availableGeometry().width() - help.frameGeometry().width(), 30);
    help.show();

    resetDeviceConstants();

    // A press of "Подключить" during the start-up connects now, from the event loop, as a press
    // made after it would.
    if (std::exchange(m_connectAfterStartup, false))
        QTimer::singleShot(0, this, [this] {
            if (!m_closed)
                BitBtn54Click();
        });
}

void TMainForm::writeDefaultProtectiveLimits()
{
    // A new installation can start a run at once: without limits of its own the instrument's
    // protection is out of reach, as the protective-limits window's "Отключить" leaves it.
    std::filesystem::path file = instrument::protectiveLimitsPath(m_core.State.baseFolder());
    std::error_code error;
    if (std::filesystem::exists(file, error) || error)
        return;
    Status written = instrument::writeProtectiveLimits(file, instrument::ProtectionOffLimits);
    // Shown now, in the order of the start-up's steps: through the device log it would reach
    // the status line at the first poll, over whatever a later step showed there.
    ShowStatusMessage(
            fromUtf8(written ? "Записан файл защитных ограничений по умолчанию: " + file.string()
                             : written.message()),
            written ? 0 : 1);
}

QString TMainForm::unfinishedWorkText() const
{
    const device::SharedState &state = m_core.State;
    instrument::PerChannel<control::ChannelView> channels{};
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
        channels[ch] = control::readChannelView(state, ch);
    const control::UnfinishedWork work =
            control::WorkCutShortByClosing(channels, control::readLinkView(state));
    auto numbers = [](const std::vector<int> &list) {
        QStringList texts;
        for (int ch : list)
            texts << QString::number(ch);
        return texts.join(u", "_s);
    };
    QStringList paragraphs;
    if (work.Working.size() == 1)
        paragraphs << u"На канале %1 идет эксперимент. Закрытие программы его не остановит: он "
                      u"продолжится в приборе, а его данные можно будет загрузить кнопкой \"⇩\" "
                      u"после следующего подключения."_s.arg(numbers(work.Working));
    else if (!work.Working.empty())
        paragraphs << u"На каналах %1 идут эксперименты. Закрытие программы их не остановит: они "
                      u"продолжатся в приборе, а их данные можно будет загрузить кнопкой \"⇩\" "
                      u"после следующего подключения."_s.arg(numbers(work.Working));
    if (!work.Downloading.empty())
        paragraphs << (work.Downloading.size() == 1 ? u"С канала %1 загружаются данные."_s
                                                    : u"С каналов %1 загружаются данные."_s)
                                .arg(numbers(work.Downloading))
                        + u" Закрытие программы прервет загрузку: данные останутся в приборе, "
                          u"и их можно будет загрузить кнопкой \"⇩\" после следующего "
                          u"подключения."_s;
    if (work.Reconnecting)
        paragraphs << u"Идет восстановление связи с прибором. Закрытие программы прервет его."_s;
    return paragraphs.join(u"\n\n"_s);
}

bool TMainForm::closeDespiteUnfinishedWork()
{
    // The runs go on while the question waits: its text follows them, and an answer counts
    // only for what the question said when it was given.
    QString work = unfinishedWorkText();
    while (!work.isEmpty()) {
        QString shown = work;
        CautiousQuestion question(this, QMessageBox::Question, u"ChannelsWorkQuestion"_s, shown,
                {u"Закрыть"_s, u"CloseWhileWorking"_s}, QMessageBox::AcceptRole,
                {u"Не закрывать"_s, u"KeepOpen"_s});
        // Judged again after each poll, which acts on the runs' ends and the link's loss. A
        // question whose runs have all ended stays until it is answered: a program that closed
        // by itself under the user's hand would look as if it had failed.
        connect(Timer2, &QTimer::timeout, &question, [this, &question, &shown] {
            const QString now = unfinishedWorkText();
            if (now == shown)
                return;
            shown = now;
            question.setText(now.isEmpty() ? u"Эксперименты завершены, закрытие программы "
                                             u"ничего не прервет. Закрыть программу?"_s
                                           : now);
        });
        question.exec();
        if (!question.acted())
            return false;
        work = unfinishedWorkText();
        if (work == shown)
            return true;
    }
    return true;
}

bool TMainForm::saveBlocksBeforeClosing()
{
    // Blocks the poll has not taken yet are saved as well.
    while (std::optional<device::FinishedSchedulerBlock> block = m_core.Blocks.take())
        m_unsavedBlocks.push_back(std::move(*block));
    for (;;) {
        saveUnsavedBlocks();
        if (m_unsavedBlocks.empty())
            return true;
        QMessageBox question(QMessageBox::Warning, windowTitle(),
                u"Данные блоков плана, которые не удалось автоматически сохранить (%1), хранятся "
                u"только в памяти программы и при закрытии будут потеряны. Выберите папку, в "
                u"которую их можно записать."_s.arg(m_unsavedBlocks.size()),
                QMessageBox::NoButton, this);
        question.setObjectName(u"UnsavedBlocksQuestion"_s);
        QPushButton *choose = question.addButton(u"Выбрать папку"_s, QMessageBox::AcceptRole);
        choose->setObjectName(u"ChooseFolder"_s);
        QPushButton *drop =
                question.addButton(u"Закрыть без сохранения"_s, QMessageBox::DestructiveRole);
        drop->setObjectName(u"CloseWithoutSaving"_s);
        QPushButton *stay = question.addButton(u"Не закрывать"_s, QMessageBox::RejectRole);
        stay->setObjectName(u"KeepOpen"_s);
        question.setDefaultButton(choose);
        question.setEscapeButton(stay);
        question.exec();
        if (question.clickedButton() == drop)
            return true;
        if (question.clickedButton() != choose)
            return false;
        // The choice saves the kept blocks when the folder takes files; else the question
        // comes again.
        BitBtn53Click();
    }
}

bool TMainForm::saveEditedDataBeforeClosing()
{
    if (!m_core.OpenData.hasUnsavedEdits())
        return true;
    QMessageBox question(QMessageBox::Question, windowTitle(),
            u"Открытые данные изменены после открытия или сохранения. Сохранить их перед "
            u"закрытием программы?"_s,
            QMessageBox::NoButton, this);
    question.setObjectName(u"EditedDataQuestion"_s);
    QPushButton *save = question.addButton(u"Сохранить"_s, QMessageBox::AcceptRole);
    save->setObjectName(u"SaveEditedData"_s);
    QPushButton *drop = question.addButton(u"Не сохранять"_s, QMessageBox::DestructiveRole);
    drop->setObjectName(u"DropEditedData"_s);
    QPushButton *cancel = question.addButton(u"Отмена"_s, QMessageBox::RejectRole);
    cancel->setObjectName(u"CancelClosing"_s);
    question.setDefaultButton(save);
    question.setEscapeButton(cancel);
    question.exec();
    if (question.clickedButton() == drop)
        return true;
    if (question.clickedButton() != save)
        return false;
    // A save dialog cancelled or a file that could not be written keeps the program open.
    return m_peers.SaveOpenData && m_peers.SaveOpenData();
}

void TMainForm::FormClose()
{
    m_core.State.LinkUp.store(0);
    m_core.State.PollingEnabled.store(0);
    wait(100);
    // The device thread is joined before the windows and the core go.
    m_connection->DisconnectInstrument();
    SaveFormsState();
    wait(100);
}

void TMainForm::Timer7Timer()
{
    Timer7->stop();
    if (!othersBuilt())
        return; // nothing to close before the other windows are built
    m_peers.AboutProg->close();
    m_peers.Help->close();
}

void TMainForm::Timer10Timer()
{
    Timer10->stop();
    if (!othersBuilt())
        return;
    m_peers.Help->close();
    m_peers.AboutProg->close();
}

void TMainForm::resetLiveStore()
{
    device::LiveDataStore &live = m_core.Live;
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        live.clearRunData(ch);
        device::LiveDataStore::Channel channel = live.channel(ch);
        channel->CurrentCycle = 0;
        if (ch <= m_core.Config.ChannelCount)
            channel->forEachStep([](device::StepData &step) { step.Summary = {}; });
    }
}

void TMainForm::resetDeviceConstants()
{
    // Raw-value conversions must work before any instrument has been read.
    std::lock_guard lock(m_core.Link.CommandMutex);
    for (instrument::ChannelConstants &channel : m_core.Constants.Channel) {
        for (int range = 1; range <= instrument::ChannelConstants::PotentialRanges; ++range) {
            channel.PotentialAdcOffset[range] = 1;
            channel.PotentialAdcGain[range] = 1;
            channel.PotentialDacOffset[range] = 1;
            channel.PotentialDacGain[range] = 1;
        }
        for (int range = 1; range <= instrument::ChannelConstants::CurrentRanges; ++range) {
            channel.CurrentAdcGain[range] = 1;
            channel.CurrentDacGain[range] = 1;
        }
        channel.CurrentAdcOffset = 1;
        channel.CurrentDacOffset = 1;
    }
}

// Operations of the main window whose own parts are built apart. Each is already called where
// the start-up and shut-down order needs it, and does nothing yet.

/// The scheduler plan, its running rows and block saving, emptied at the first showing.
void TMainForm::resetSchedulerPlan() { }

/// The job selection and the single-mode totals, emptied at the first showing.
void TMainForm::resetJobSelection() { }

/// The programmer steps' kinds, memory shares and durations, emptied by the deferred start-up.
void TMainForm::resetProgrammerSteps() { }

} // namespace ovalis::ui
