#include "ui/main/TMainForm.h"

#include "core/catalogue/CapabilityText.h"
#include "core/catalogue/ModelCatalogue.h"
#include "core/common/NumericHelpers.h"
#include "core/data/OpenDataStore.h"
#include "core/device/Analyser.h"
#include "core/device/Link.h"
#include "core/device/LiveDataStore.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"
#include "core/instrument/ProtectiveLimits.h"
#include "core/settings/ColourPalette.h"
#include "ui/data/TNavigatorForm.h"
#include "ui/data/TNavigatorPop.h"
#include "ui/live/Tdiagramform.h"
#include "ui/main/MainFormWidgets.h"
#include "ui/main/ProgramWindows.h"
#include "ui/main/TAboutForm.h"
#include "ui/main/TAboutProg.h"
#include "ui/main/TFreport.h"
#include "ui/main/THelpForm.h"
#include "ui/main/TMessageForm.h"
#include "ui/main/TSetupForm.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/service/TCLForm.h"
#include "ui/service/TServiceForm.h"
#include "ui/techniques/TPROGForm.h"
#include "ui/techniques/TPlanForm.h"
#include "ui/techniques/TWorkForm.h"
#include "ui/widgets/ChartTitle.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/ProgramWindow.h"
#include "ui/widgets/StatusBar.h"
#include "ui/widgets/TColorBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QShowEvent>

#include <functional>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    using mainform::button;
    using mainform::clickable;
    using mainform::fromUtf8;
    using mainform::label;

    QTimer *timer(QObject *parent, const QString &name, int intervalMs)
    {
        auto *widget = new QTimer(parent);
        widget->setObjectName(name);
        widget->setInterval(intervalMs);
        return widget;
    }

    QPlainTextEdit *memo(QWidget *parent, const QString &name, const QString &hint, QRect geometry)
    {
        auto *widget = namedChild<QPlainTextEdit>(parent, name);
        widget->setReadOnly(true);
        widget->setToolTip(hint);
        widget->setGeometry(geometry);
        widget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        return widget;
    }

    using mainform::TableTop;

} // namespace

TMainForm::TMainForm(CoreObjects core, ProgramWindows &windows, QWidget *parent)
    : QMainWindow(parent),
      Catalogue(core.Config, core.State, *this),
      VirtualModels(Catalogue),
      m_core(core),
      m_windows(windows)
{
    setObjectName(u"MainForm"_s);
    setWindowTitle(u"Ovalis"_s);
    resize(699, 640);
    // The window's fixed geometry is laid out for small captions.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    auto *central = new QWidget(this);
    setCentralWidget(central);
    buildHeader(central);
    buildChannelTable(central);
    buildRunPanels(central);
    buildOscillogramLabels();

    Memo1 = memo(central, u"Memo1"_s, u"Наиболее важная текущая информация"_s,
            QRect(248, 462, 437, 113));
    Memo1->setFont(QFont(u"Tahoma"_s, 8));

    StatusBar1 = new StatusBar({470, 95, 150}, this);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar1->setFixedHeight(19);
    setStatusBar(StatusBar1);

    Panel8 = namedChild<QFrame>(central, u"Panel8"_s);
    Panel8->setFrameShape(QFrame::Panel);
    Panel8->setFrameShadow(QFrame::Raised);
    Panel8->setAutoFillBackground(true);
    Panel8->setGeometry(0, 0, 320, 220);
    // Label39 is the current oscillogram's mode mark; this caption has no name of its own.
    label(Panel8, u"Panel8Caption"_s, u"Запуск программы"_s, QRect(8, 6, 300, 18));
    Memo2 = memo(Panel8, u"Memo2"_s, u"Идет процесс запуска программы."_s, QRect(8, 28, 304, 184));
    Panel8->hide();

    buildTimers();
    buildMenu();
    buildWorkType(central);
    buildHelpTexts();
    buildScanPanel(central);
    m_connection = std::make_unique<control::InstrumentConnection>(
            device::DeviceThreadParts{core.Link, core.State, core.Config, core.Constants,
                    core.Analyser, core.Live, core.Blocks, core.Jobs},
            Catalogue, *this);
}

void TMainForm::buildHeader(QWidget *central)
{
    BitBtn54 = button(central, u"BitBtn54"_s, u"Подключить"_s, QRect(8, 4, 100, 27));
    BitBtn47 = button(central, u"BitBtn47"_s, u"Отключить"_s, QRect(8, 4, 100, 27));
    BitBtn47->hide();
    Label6 = clickable(
            central, u"Label6"_s, u"Прибор"_s, QRect(284, 10, 44, 18), [this] { Label7Click(); });
    // Up to the window's right edge and over two lines: a long model description stays whole.
    Label7 = clickable(central, u"Label7"_s, u"не подключен"_s, QRect(330, 2, 365, 34),
            [this] { Label7Click(); });
    Label7->setWordWrap(true);
    Label7->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ComboBox5 = namedChild<QComboBox>(central, u"ComboBox5"_s);
    ComboBox5->setGeometry(78, 37, 108, 22);
    BitBtn24 = button(central, u"BitBtn24"_s, u"Н"_s, QRect(8, 98, 27, 27));
    connect(BitBtn24, &QPushButton::clicked, this, &TMainForm::BitBtn24Click);

    buildReadouts(central);
    buildViewButtons(central);
    // The quick lists act on the user's choice only.
    connect(ComboBox8, &QComboBox::activated, this, &TMainForm::ComboBox8Click);
    connect(ComboBox6, &QComboBox::activated, this, &TMainForm::ComboBox6Click);
}

void TMainForm::buildChannelTable(QWidget *central)
{
    StringGrid1 = namedChild<QTableWidget>(central, u"StringGrid1"_s);
    StringGrid1->setColumnCount(instrument::MaxChannels + 1);
    StringGrid1->setRowCount(18);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    // 17 px rows and 74 px columns, each with its one-pixel grid line.
    StringGrid1->verticalHeader()->setDefaultSectionSize(mainform::RowPitch);
    StringGrid1->verticalHeader()->setMinimumSectionSize(1);
    StringGrid1->horizontalHeader()->setMinimumSectionSize(0);
    for (int column = 0; column <= instrument::MaxChannels; ++column)
        StringGrid1->setColumnWidth(column, mainform::ColumnPitch);
    StringGrid1->setGeometry(0, TableTop, 699, 325);
    StringGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setItemDelegate(new mainform::ChannelCellDelegate(*this, StringGrid1));
    // The table shows all its rows and columns; it never scrolls.
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        QString n = QString::number(ch);
        CheckBox[ch] = namedChild<QCheckBox>(central, u"CheckBox"_s + n);
        CheckBox[ch]->setText(u"Включен"_s);
        CheckBox[ch]->setGeometry(mainform::controlLeft(ch), 166, 64, 17);
        connect(CheckBox[ch], &QCheckBox::toggled, this, [this, ch] { CheckBoxClick(ch); });
        RadioButton[ch] = namedChild<QRadioButton>(central, u"RadioButton"_s + n);
        RadioButton[ch]->setText(u"Активный"_s);
        RadioButton[ch]->setAutoExclusive(false);
        RadioButton[ch]->setGeometry(mainform::controlLeft(ch), 184, 64, 17);
        // A radio button's handler runs when it becomes ticked, by a click or from code.
        connect(RadioButton[ch], &QRadioButton::toggled, this, [this, ch](bool ticked) {
            if (ticked)
                RadioButtonClick(ch);
        });
        ColorBox[ch] = namedChild<TColorBox>(central, u"ColorBox"_s + n);
        ColorBox[ch]->setGeometry(mainform::controlLeft(ch), 202, 64, 17);
        ColorBox[ch]->setToolTip(u"Задать цвет канала "_s + n);
        connect(ColorBox[ch], &QComboBox::activated, this, &TMainForm::ColorBoxChange);
    }

    Panel10 = namedChild<QFrame>(central, u"Panel10"_s);
    Panel10->setGeometry(0, TableTop, 153, 18);
    Panel10->hide();

    // In the single-channel view the oscillograms stand right of the one channel column shown
    // and cover the others; the panel is opaque so no hidden column shows through.
    Panel4 = namedChild<QFrame>(central, u"Panel4"_s);
    Panel4->setGeometry(
            mainform::ColumnPitch * 2 + 1, TableTop, 699 - mainform::ColumnPitch * 2 - 3, 330);
    Panel4->setAutoFillBackground(true);
    Chart1 = namedChild<QCustomPlot>(Panel4, u"Chart1"_s);
    Chart1->setGeometry(0, 24, 270, 276);
    Chart2 = namedChild<QCustomPlot>(Panel4, u"Chart2"_s);
    Chart2->setGeometry(271, 24, 270, 276);
    Shape1 = namedChild<QFrame>(Chart2, u"Shape1"_s);
    Shape1->setGeometry(0, 138, 11, 1);
    Shape1->setStyleSheet(u"background-color: rgb(255, 158, 0); border: 1px solid red;"_s);
    for (std::size_t k = 0; k < CurrentRangeLabels.size(); ++k) {
        QString name = u"Label5"_s + QString::number(k + 1);
        CurrentRangeLabels[k] =
                label(Chart2, name, QString(), QRect(14, 2 + 12 * static_cast<int>(k), 60, 13));
        CurrentRangeLabels[k]->hide();
    }
}

void TMainForm::buildTimers()
{
    Timer1 = timer(this, u"Timer1"_s, 830);
    Timer2 = timer(this, u"Timer2"_s, 633);
    Timer3 = timer(this, u"Timer3"_s, 250);
    Timer4 = timer(this, u"Timer4"_s, 2000);
    Timer5 = timer(this, u"Timer5"_s, 5000);
    Timer6 = timer(this, u"Timer6"_s, 2000);
    Timer7 = timer(this, u"Timer7"_s, 3500);
    Timer8 = timer(this, u"Timer8"_s, 4000);
    Timer9 = timer(this, u"Timer9"_s, 4000);
    Timer10 = timer(this, u"Timer10"_s, 3000);
    Timer11 = timer(this, u"Timer11"_s, 72);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TMainForm::Timer2Timer);
    connect(Timer3, &QTimer::timeout, this, &TMainForm::Timer3Timer);
    connect(Timer4, &QTimer::timeout, this, &TMainForm::Timer4Timer);
    connect(Timer5, &QTimer::timeout, this, &TMainForm::Timer5Timer);
    connect(Timer6, &QTimer::timeout, this, &TMainForm::Timer6Timer);
    connect(Timer7, &QTimer::timeout, this, &TMainForm::Timer7Timer);
    connect(Timer8, &QTimer::timeout, this, &TMainForm::Timer8Timer);
    connect(Timer9, &QTimer::timeout, this, &TMainForm::Timer9Timer);
    connect(Timer10, &QTimer::timeout, this, &TMainForm::Timer10Timer);
    connect(Timer11, &QTimer::timeout, this, &TMainForm::Timer11Timer);
    // Running from program start: the splash and help closers, the help throttle and the
    // scheduler grid's repaint.
    for (QTimer *running : {Timer7, Timer9, Timer10, Timer11})
        running->start();
}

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

    Shape1->resize(Shape1->width(), 0);
    Setup.AutoUnits = 0;
    OscillogramMode = 0;

    StartupComplete = 0;
    move(0, 0);
    Panel10->move(Panel10->x(), 129);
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
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        CheckBox[ch]->move(CheckBox[ch]->x(), 166);
        RadioButton[ch]->move(RadioButton[ch]->x(), 184);
        ColorBox[ch]->move(ColorBox[ch]->x(), 202);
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
    // The other windows' part of the first showing; they may be built only after this frame.
    m_windows.mainWindowShown();
}

void TMainForm::dropAnalyserMessages()
{
    BitBtn18->hide();
    m_core.Live.FraMessages.clear();
}

void TMainForm::startupProgress(const QString &line)
{
    Memo2->appendPlainText(line);
    Memo2->repaint();
}

void TMainForm::Timer3Timer()
{
    // Every window exists before the start-up reads their state, however late the first paint.
    m_windows.buildOtherWindows();
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
        FillColourPalette(*ColorBox[ch]);
    TDiagramForm2 &processing = *m_windows.DiagramForm2;
    Tdiagramform &live = *m_windows.diagramform;
    for (TColorBox *box : {m_windows.NavigatorForm->ColorBox1, m_windows.NavigatorPop->ColorBox1,
                 processing.ColorBox1, processing.ColorBox2, processing.ColorBox3,
                 processing.ColorBox4, processing.ColorBox5, live.ColorBox1, live.ColorBox2,
                 live.ColorBox3, live.ColorBox4})
        FillColourPalette(*box);
    processing.ColorBox1->hide();
    // The palette's first entry, black, on every box would draw black on black and every
    // channel alike; the window state read next replaces these with the user's choices.
    namespace first = settings::FirstStartColour;
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
        ColorBox[ch]->setCurrentIndex(first::Channels[static_cast<std::size_t>(ch - 1)]);
    for (TColorBox *background : {live.ColorBox2, processing.ColorBox2})
        background->setCurrentIndex(first::White);
    for (TColorBox *grid : {live.ColorBox3, processing.ColorBox3})
        grid->setCurrentIndex(first::LightGrey);

    TFreport &analyserMessages = *m_windows.Freport;
    analyserMessages.move(x() + (width() - analyserMessages.width()) / 2, y() + 200);
    live.ComboBoxEx1->setCurrentIndex(0);
    m_windows.AboutProg->show();

    Timer3->stop();
    m_core.Config.BaudMultiplier = 8;
    QPalette templateName = m_windows.PROGForm->Edit101->palette();
    templateName.setColor(QPalette::Base, QColor(166, 202, 240));
    m_windows.PROGForm->Edit101->setPalette(templateName);

    Panel8->move((centralWidget()->width() - Panel8->width()) / 2,
            (centralWidget()->height() - Panel8->height()) / 2);
    Panel8->raise();
    Panel8->show();
    Panel8->repaint();
    if (!startupWait(20))
        return;
    startupProgress(u"Создаю таблицу..."_s);

    const QString captions[] = {u"Канал"_s, u"Состояние"_s, u"Управление"_s, u"Выбор акт."_s,
            u"Цвет"_s, u"Шаг"_s, u"Цикл пр/физ"_s, u"Потенциал"_s, u"Ток"_s, u"Заряд"_s,
            u"Мощность"_s, u"Время"_s, u"Память"_s, u"Тип работы"_s, u"Частота"_s,
            u"Re, Oм"_s, // the O is Latin, as the table has always shown it
            u"Im, Ом"_s, u"Название"_s};
    for (int row = 0; row < 18; ++row)
        StringGrid1->setItem(row, 0, new QTableWidgetItem(captions[row]));
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
        StringGrid1->setItem(0, ch, new QTableWidgetItem(QString(11, u' ') + QString::number(ch)));

    if (!startupWait(20))
        return;
    startupProgress(u"Обнуляю данные обработки..."_s);
    for (int block = 1; block <= data::OpenDataStore::MaxBlocks; ++block)
        m_core.OpenData.ClearDataBlock(block);
    resetProgrammerSteps();
    for (std::int32_t &counter : live.DiagramPointCounter)
        counter = 0;

    if (!startupWait(20))
        return;
    startupProgress(u"Обнуляю данные регистрации..."_s);
    if (!startupWait(20))
        return;
    startupProgress(u"Настраиваю диаграммы..."_s);
    Chart1->xAxis->setRangeUpper(100);
    Chart2->xAxis->setRangeUpper(100);
    Chart1->replot();
    Chart2->replot();
    ShowStatusMessage(u"Прибор не подключен"_s, 0);
    if (!startupWait(20))
        return;

    QTableWidget &values = *m_windows.WorkForm->StringGrid1;
    for (int row = 1; row <= 30; ++row)
        for (int column = 0; column <= 1; ++column)
            values.setItem(row, column, new QTableWidgetItem(u"0"_s));

    if (!startupWait(20))
        return;
    startupProgress(u"Заполняю формы..."_s);
    ApplyDeviceConfig();
    for (QWidget *widget : QApplication::allWidgets())
        widget->setToolTipDuration(30000);

    if (!startupWait(20))
        return;
    startupProgress(u"Считываю файл настроек..."_s);
    LoadSetupFile();
    writeDefaultProtectiveLimits();
    ArrangeMainLayout();

    startupProgress(u"Загрузка программы завершена"_s);
    if (!startupWait(250))
        return;
    Panel8->hide();
    Panel8->repaint();
    Timer1->start();

    LoadFormsState();
    m_core.State.Signals.RedrawRequested.store(0);
    Timer2->start();

    if (!startupWait(20))
        return;
    startupProgress(u"Загружаю параметры виртуального прибора..."_s);
    VirtualModels.LoadStartupVirtualModel();

    StartupComplete = 1;
    m_core.State.Signals.RedrawRequested.store(0);
    m_core.OpenData.Selection.ProcessingRedrawRequest = 0;
    StringGrid1->viewport()->update();

    THelpForm &help = *m_windows.HelpForm;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        help.move(screen->availableGeometry().width() - help.frameGeometry().width(), 30);
    help.show();

    resetDeviceConstants();

    QScreen *screen = QGuiApplication::primaryScreen();
    if (screen != nullptr && screen->geometry().height() < 800) {
        FullMainView = 0;
        ArrangeMainLayout();
    }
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
    m_core.State.Log.AddLogLine(written
                    ? "Записан файл защитных ограничений по умолчанию: " + file.string()
                    : written.message(),
            written ? 0 : 1);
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

std::filesystem::path TMainForm::setupFilePath() const
{
    return settings::setupFilePath(ProgramFolder);
}

void TMainForm::LoadSetupFile()
{
    // A program folder without the file is a new installation: it gets the standard units.
    std::error_code error;
    if (!std::filesystem::exists(setupFilePath(), error) && !error) {
        std::filesystem::create_directories(setupFilePath().parent_path(), error);
        (void)settings::WriteSetupFile(setupFilePath(), settings::InitialSetupLines);
    }
    auto lines = settings::ReadSetupFile(setupFilePath());
    if (lines) {
        Setup.apply(*lines);
    } else {
        // The program goes on in the units the settings window offers before any choice.
        Setup.apply(settings::InitialSetupLines);
        QString report = fromUtf8(lines.message())
                + u". Установлены стандартные единицы измерения; выберите их в окне «Настройки» и "
                  u"нажмите «Применить»"_s;
        ShowStatusMessage(report, 1);
        ShowMessageWindow(report);
    }
    if (StartupComplete == 1) {
        m_core.State.Signals.RedrawRequested.store(1);
        // Units chosen in any window show in the readouts at once.
        UpdateLiveValues();
    }
    bool automatic = Setup.AutoUnits != 0;
    for (QLabel *mark :
            {Label46, Label47, m_windows.diagramform->Label47, m_windows.diagramform->Label23})
        mark->setVisible(automatic);
}

void TMainForm::chooseQuickUnit(QComboBox *list, QLabel *caption, std::size_t line)
{
    auto stored = settings::ReadSetupFile(setupFilePath());
    settings::SetupLines lines = stored ? *stored : Setup.lines();
    lines[line] = list->currentIndex();
    Status written = settings::WriteSetupFile(setupFilePath(), lines);
    if (!written) {
        ShowMessageWindow(fromUtf8(written.message()));
    } else {
        caption->setText(list->currentText());
        wait(1);
        LoadSetupFile();
    }
    list->hide();
}

void TMainForm::ComboBox8Click()
{
    chooseQuickUnit(ComboBox8, Label12, settings::SetupLine::PotentialUnit);
}

void TMainForm::ComboBox6Click()
{
    chooseQuickUnit(ComboBox6, Label13, settings::SetupLine::CurrentUnit);
}

void TMainForm::openQuickUnitList(QComboBox *list)
{
    if (Setup.AutoUnits == 1) {
        m_windows.SetupForm->show();
        return;
    }
    Timer8->stop();
    Timer8->start();
    list->show();
    list->raise();
    list->showPopup();
}

void TMainForm::Label12Click()
{
    openQuickUnitList(ComboBox8);
}

void TMainForm::Label13Click()
{
    openQuickUnitList(ComboBox6);
}

void TMainForm::Timer8Timer()
{
    ComboBox8->hidePopup();
    ComboBox6->hidePopup();
    wait(1);
    ComboBox8->hide();
    ComboBox6->hide();
}

void TMainForm::BitBtn24Click()
{
    TSetupForm &setup = *m_windows.SetupForm;
    setup.show();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        setup.move(area.left() + (area.width() - setup.frameGeometry().width()) / 2,
                area.top() + (area.height() - setup.frameGeometry().height()) / 2);
    }
}

void TMainForm::ColorBoxChange()
{
    m_core.State.Signals.RedrawRequested.store(1);
}

void TMainForm::ShowStatusMessage(const QString &text, int toMemo)
{
    StatusBar1->setPanelText(0, text);
    if (toMemo == 1)
        Memo1->appendPlainText(text);
    const device::SharedState &state = m_core.State;
    if (state.LinkUp.load() == 1) {
        QString indicator = state.Reconnecting.load() == 1 ? u"Ошибка"_s : u"Подключен"_s;
        ActivityDotCount = ActivityDotCount + 1 > 5 ? 0 : ActivityDotCount + 1;
        StatusBar1->setPanelText(1, indicator + u" "_s + QString(ActivityDotCount + 1, u'.'));
    } else {
        StatusBar1->setPanelText(1, u"Не подключен"_s);
    }
}

void TMainForm::ShowMessageWindow(const QString &text)
{
    m_windows.MessageForm->Memo1->clear();
    AppendMessageWindow(text);
}

void TMainForm::AppendMessageWindow(const QString &text)
{
    TMessageForm &window = *m_windows.MessageForm;
    QString lines = text;
    lines.replace(u"\r\n"_s, u"\n"_s);
    window.Memo1->appendPlainText(lines);
    centreOnPrimaryScreen(window);
    window.show();
    window.raise();
    window.activateWindow();
}

void TMainForm::ShowDeviceConfig()
{
    instrument::DeviceConfig &config = m_core.Config;
    device::SharedState &state = m_core.State;
    Tdiagramform &live = *m_windows.diagramform;
    // The model loader has applied the service access code before it asks for the text.

    bool linkUp = state.LinkUp.load() == 1;
    if (linkUp) {
        bool impedance = config.ImpedanceModulePresent != 0;
        const QString captions[] = {u"Частота, Гц"_s, u"Re, Ом"_s, u"Im, Ом"_s};
        for (int row = 14; row <= 16; ++row)
            StringGrid1->setItem(
                    row, 0, new QTableWidgetItem(impedance ? captions[row - 14] : QString()));
        setFirstTitleLine(*live.Chart1, impedance ? u"DC"_s : QString());
        setFirstTitleLine(*live.Chart3, impedance ? u"AC"_s : QString());
        setFirstTitleLine(*live.Chart4, impedance ? u"DC"_s : QString());
    }
    QStringList text;
    for (const std::string &line :
            catalogue::CapabilityText(config, linkUp, regionalDecimalSeparator()))
        text.append(fromUtf8(line));
    m_windows.AboutForm->Memo1->setPlainText(text.join(u'\n'));

    resetStepSummaries();

    live.Panel7->hide();
    live.BitBtn12->setVisible(config.ImpedanceModulePresent == 1);
    live.Chart1->show();
    live.Chart2->hide();
    live.Chart3->hide();
    live.RadioButton11->setChecked(true);
    state.AcMode.store(0);
    if (live.RedrawBusy == 0)
        state.Signals.RedrawRequested.store(1);

    // Filling the list from code changes no job selection: its handler runs on user choices.
    ComboBox5->clear();
    ComboBox5->addItems({u"Единичные режимы"_s, u"Программатор"_s});
    bool scheduler = config.SchedulerOption == 1;
    if (scheduler)
        ComboBox5->addItem(u"Планировщик"_s);
    ComboBox5->setMaxVisibleItems(ComboBox5->count());
    BitBtn19->setGeometry(
            BitBtn19->x(), scheduler ? 42 : 24, BitBtn19->width(), scheduler ? 21 : 25);
    BitBtn42->setGeometry(
            BitBtn42->x(), scheduler ? 64 : 56, BitBtn42->width(), scheduler ? 21 : 25);
    BitBtn20->setVisible(scheduler);
    ComboBox5->setCurrentIndex(0);
}

void TMainForm::ApplyDeviceConfig()
{
    const instrument::DeviceConfig &config = m_core.Config;
    TDiagramForm2 &processing = *m_windows.DiagramForm2;
    for (QComboBox *axisWidth : {processing.ComboBoxEx3, processing.ComboBoxEx4}) {
        axisWidth->clear();
        for (int width = 1; width <= 9; ++width)
            axisWidth->addItem(QString::number(width));
        axisWidth->setToolTip(u"Задает толщину осей"_s);
        axisWidth->setCurrentIndex(4);
    }

    Label7->setText(fromUtf8(config.DisplayName));

    TWorkForm &editor = *m_windows.WorkForm;
    QLineEdit *const entries[] = {editor.Edit101, editor.Edit102, editor.Edit103, editor.Edit104,
            editor.Edit105, editor.Edit106, editor.Edit107, editor.Edit108, editor.Edit38,
            editor.Edit39};
    int top = 66;
    for (std::size_t kind = 1; kind <= std::size(entries); ++kind) {
        QLineEdit *entry = entries[kind - 1];
        bool offered = config.TechniqueAvailable[kind] == 1;
        int height = offered ? 15 : 0;
        entry->setGeometry(entry->x(), top, entry->width(), height);
        entry->setVisible(offered);
        top += height;
    }

    auto fill = [](QComboBox *list, const QStringList &labels, bool selectFirst) {
        list->clear();
        list->addItems(labels);
        list->setMaxVisibleItems(std::max<int>(1, static_cast<int>(labels.size())));
        list->setCurrentIndex(selectFirst && !labels.isEmpty() ? 0 : -1);
    };
    QStringList potentialLabels;
    for (int n = 1;
            n <= std::min(config.PotentialRangeCount, instrument::DeviceConfig::MaxPotentialRanges);
            ++n)
        potentialLabels.append(fromUtf8(config.potentialRange(n).Label));
    QStringList currentLabels;
    for (int n = 1;
            n <= std::min(config.CurrentRangeCount, instrument::DeviceConfig::MaxCurrentRanges);
            ++n)
        currentLabels.append(fromUtf8(config.currentRange(n).Label));
    QStringList resistorLabels;
    for (int n = 1; n <= std::min(config.ReferenceResistorCount,
                            instrument::DeviceConfig::MaxReferenceResistors);
            ++n)
        resistorLabels.append(fromUtf8(config.referenceResistor(n).Label));

    fill(editor.ComboBox1, potentialLabels, false);
    fill(editor.ComboBox2, currentLabels, false);
    fill(editor.ComboBox5, currentLabels, false);
    bool floorSelectable = config.AutoRangeFloorSelectable == 1;
    editor.ComboBox5->setVisible(floorSelectable);
    editor.Label6->setVisible(floorSelectable);

    TServiceForm &service = *m_windows.ServiceForm;
    fill(service.ComboBox1, potentialLabels, true);
    fill(service.ComboBox2, currentLabels, true);
    fill(service.ComboBox5, resistorLabels, true);

    if (config.AmplifierModeSelectable != 0) {
        editor.ComboBox4->setEnabled(true);
    } else {
        editor.ComboBox4->setCurrentIndex(0);
        editor.ComboBox4->setEnabled(false);
    }

    for (QWidget *panel : {static_cast<QWidget *>(editor.Panel3),
                 static_cast<QWidget *>(editor.Panel4), static_cast<QWidget *>(editor.Chart1)})
        panel->resize(panel->width(), 32);
    editor.LayoutEditorPanels();

    int impedanceRanges = config.ImpedanceRangeCount;
    if (impedanceRanges > 0) {
        QStringList shunts;
        for (int n = 1;
                n <= std::min(impedanceRanges + 1, instrument::DeviceConfig::MaxCurrentRanges);
                ++n) {
            const instrument::CurrentRangeSpec &range = config.currentRange(n);
            shunts.append(fromUtf8(range.Label) + u" "_s + fromUtf8(range.ImpedanceLabel));
        }
        TCLForm &calibration = *m_windows.CLForm;
        fill(calibration.ComboBox2, shunts, true);
        fill(calibration.ComboBox7, potentialLabels, true);
    }
}

void TMainForm::Timer4Timer()
{
    Timer4->stop();
    Timer1->start();
    m_windows.diagramform->RedrawBusy = 0;
}

void TMainForm::Timer5Timer()
{
    Timer5->stop();
    Timer2->start();
}

void TMainForm::Timer6Timer()
{
    BitBtn6->setEnabled(true);
    Timer6->stop();
}

void TMainForm::Timer7Timer()
{
    Timer7->stop();
    if (!m_windows.complete())
        return; // nothing to close before the other windows are built
    m_windows.AboutProg->close();
    m_windows.HelpForm->close();
}

void TMainForm::Timer10Timer()
{
    Timer10->stop();
    if (!m_windows.complete())
        return;
    m_windows.HelpForm->close();
    m_windows.AboutProg->close();
}

void TMainForm::Timer11Timer()
{
    // The flag is taken before the repaint, so a failed repaint never leaves it raised.
    if (device::UiSignals::take(m_core.State.Signals.PlanGridRepaint) == 1 && m_windows.complete())
        m_windows.PlanForm->StringGrid1->viewport()->update();
}

void TMainForm::Label7Click()
{
    VirtualModels.CycleVirtualInstrument();
}

void TMainForm::setInstrumentCaptionHint(std::string_view hint)
{
    Label7->setToolTip(QString::fromUtf8(hint.data(), static_cast<qsizetype>(hint.size())));
}

void TMainForm::setInstrumentCaptionColour(catalogue::CaptionColour colour)
{
    QPalette palette = Label7->palette();
    palette.setColor(QPalette::WindowText,
            colour == catalogue::CaptionColour::Blue ? QColor(Qt::blue) : QColor(Qt::black));
    Label7->setPalette(palette);
}

void TMainForm::setMinChronoStepCaption(double milliseconds)
{
    m_windows.WorkForm->Label76->setText(
            fromUtf8(common::FloatToText(milliseconds, regionalDecimalSeparator())) + u" мс"_s);
}

void TMainForm::setCurrentRangeIndicators(const catalogue::RangeIndicatorTexts &texts)
{
    for (std::size_t k = 0; k < CurrentRangeLabels.size(); ++k)
        CurrentRangeLabels[k]->setText(fromUtf8(texts[k]));
}

void TMainForm::setAnalyserVariant(std::int32_t variant)
{
    m_core.Analyser.AnalyserVariant.store(variant);
}

void TMainForm::closeJobEditors()
{
    m_windows.WorkForm->close();
    m_windows.PROGForm->close();
}

void TMainForm::showCapabilitiesWindow()
{
    TAboutForm &capabilities = *m_windows.AboutForm;
    centreOnPrimaryScreen(capabilities);
    capabilities.show();
}

std::string TMainForm::servicePasswordText() const
{
    return m_windows.SetupForm->Edit1->text().toStdString();
}

std::int32_t TMainForm::instrumentSerialNumber() const
{
    return m_core.Constants.SerialNumberWord;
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

void TMainForm::resetStepSummaries()
{
    // The step's technique and the three values after it in the record stay.
    for (int ch = 1; ch <= std::min(m_core.Config.ChannelCount, instrument::MaxChannels); ++ch) {
        m_core.Live.channel(ch)->forEachStep([](device::StepData &step) {
            const device::StepSummary &old = step.Summary;
            device::StepSummary kept;
            kept.Technique = old.Technique;
            kept.WorkTime = old.WorkTime;
            kept.StationaryPotential = old.StationaryPotential;
            kept.StationaryCurrent = old.StationaryCurrent;
            step.Summary = kept;
        });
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

void TMainForm::LoadFormsState() { }

void TMainForm::SaveFormsState() { }

} // namespace ovalis::ui
