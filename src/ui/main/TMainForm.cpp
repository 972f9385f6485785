/*
 * Builds the main window and ties the user's actions, the timers and the setup file to the other
 * windows and the device state. The constructor makes the controls, timers and menu, then the
 * instrument connection; the other windows arrive later through setPeers(). A unit picked in a
 * quick list is written to the setup file and takes effect through LoadSetupFile(), which reads it
 * back. Several methods only raise or take flags in the shared signals, so that a redraw happens
 * on a later timer tick and not inside the caller.
 */
#include "ui/main/TMainForm.h"

#include "core/catalogue/ModelCatalogue.h"
#include "core/device/Analyser.h"
#include "core/device/Link.h"
#include "core/device/LiveDataStore.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"
#include "ui/main/MainFormWidgets.h"
#include "ui/main/TStartForm.h"
#include "ui/shell/LiveWindow.h"
#include "ui/shell/PlanWindow.h"
#include "ui/shell/ServiceWindow.h"
#include "ui/shell/TMessageForm.h"
#include "ui/shell/TSetupForm.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/ProgramWindow.h"
#include "ui/widgets/StatusBar.h"
#include "ui/widgets/TColorBox.h"
#include "ui/widgets/WindowFront.h"

#include <QScreen>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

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

TMainForm::TMainForm(CoreObjects core, QWidget *parent)
    : QMainWindow(parent),
      Catalogue(core.Config, core.State, *this),
      VirtualModels(Catalogue),
      m_core(core)
{
    setObjectName(u"MainForm"_s);
    setWindowTitle(u"Ovalis"_s);
    for (std::int32_t &agreed : m_erasureAgreed)
        agreed = -1;
    resize(699, 640);
    // The window's fixed geometry is laid out for small captions.
    QFont small = font();
    // Set before the controls are built, since buildChannelTable() derives its condensed font from
    // the central widget's font.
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

    // Siblings stack in creation order, so this panel, made after the header, table and run
    // panels, covers them when it is shown.
    Panel8 = namedChild<QFrame>(central, u"Panel8"_s);
    Panel8->setFrameShape(QFrame::Panel);
    Panel8->setFrameShadow(QFrame::Raised);
    Panel8->setAutoFillBackground(true);
    Panel8->setGeometry(0, 0, 320, 220);
    // Label39 is the current oscillogram's mode mark; this caption has no name of its own.
    namedLabel(Panel8, u"Panel8Caption"_s, u"Запуск программы"_s, QRect(8, 6, 300, 18));
    Memo2 = memo(Panel8, u"Memo2"_s, u"Идет процесс запуска программы."_s, QRect(8, 28, 304, 184));
    Panel8->hide();

    buildTimers();
    buildMenu();
    buildWorkType(central);
    buildHelpTexts();
    buildScanPanel(central);
    // Made after all the build steps because it is handed this window, whose controls must exist
    // before anything is reported to it.
    m_connection = std::make_unique<control::InstrumentConnection>(
            device::DeviceThreadParts{core.Link, core.State, core.Config, core.Constants,
                    core.Analyser, core.Live, core.Blocks, core.Jobs},
            Catalogue, *this);
}

// A name still being typed in the table is committed as the table goes, which is after this
// window's own members are gone: the commit must not reach them.
TMainForm::~TMainForm()
{
    StringGrid1->disconnect(this);
}

// Has to run before the methods that reach another window: they use m_peers without a null test.
// Start alone may be null here. The callback given to it captures this window, so it must not be
// called once the main window is gone.
void TMainForm::setPeers(MainWindowPeers peers)
{
    m_peers = std::move(peers);
    if (m_peers.Start != nullptr)
        m_peers.Start->Start = [this](int ch, const QString &name) { startConfirmed(ch, name); };
}

void TMainForm::buildHeader(QWidget *central)
{
    BitBtn54 = namedButton(central, u"BitBtn54"_s, u"Подключить"_s, QRect(8, 4, 100, 27));
    // Takes the same rectangle as BitBtn54, so only one of the two should be visible at a time;
    // the window starts with this one hidden.
    BitBtn47 = namedButton(central, u"BitBtn47"_s, u"Отключить"_s, QRect(8, 4, 100, 27));
    BitBtn47->hide();
    Label6 = namedClickLabel(
            central, u"Label6"_s, u"Прибор"_s, QRect(284, 10, 44, 18), [this] { Label7Click(); });
    // Up to the window's right edge and over two lines: a long model description stays whole.
    Label7 = namedClickLabel(central, u"Label7"_s, u"не подключен"_s, QRect(330, 2, 365, 34),
            [this] { Label7Click(); });
    Label7->setWordWrap(true);
    Label7->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ComboBox5 = namedChild<QComboBox>(central, u"ComboBox5"_s);
    ComboBox5->setGeometry(78, 37, 108, 22);
    BitBtn24 = namedButton(central, u"BitBtn24"_s, u"Н"_s, QRect(8, 98, 27, 27));
    connect(BitBtn24, &QPushButton::clicked, this, &TMainForm::BitBtn24Click);

    // These two calls come before the connections below, which need ComboBox8 and ComboBox6 to
    // exist.
    buildReadouts(central);
    buildViewButtons(central);
    // The quick lists act on the user's choice only.
    connect(ComboBox8, &QComboBox::activated, this, &TMainForm::ComboBox8Click);
    connect(ComboBox6, &QComboBox::activated, this, &TMainForm::ComboBox6Click);
}

void TMainForm::buildChannelTable(QWidget *central)
{
    StringGrid1 = namedChild<QTableWidget>(central, u"StringGrid1"_s);
    // One extra column, number 0, stands before the channels, so channels count from 1 here as
    // they do in the control arrays filled below.
    StringGrid1->setColumnCount(instrument::MaxChannels + 1);
    StringGrid1->setRowCount(18);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    // 17 px rows and 74 px columns, each with its one-pixel grid line.
    StringGrid1->verticalHeader()->setDefaultSectionSize(mainform::RowPitch);
    // A header does not let its sections go below its minimum size, and the default minimum can
    // exceed the small pitch wanted here.
    StringGrid1->verticalHeader()->setMinimumSectionSize(1);
    StringGrid1->horizontalHeader()->setMinimumSectionSize(0);
    for (int column = 0; column <= instrument::MaxChannels; ++column)
        StringGrid1->setColumnWidth(column, mainform::ColumnPitch);
    StringGrid1->setGeometry(0, TableTop, 699, 325);
    StringGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view does not take ownership of a delegate; the table passed as its parent is what
    // deletes it.
    StringGrid1->setItemDelegate(new mainform::ChannelCellDelegate(*this, StringGrid1));
    // The full view shows every row; the compact view scrolls them (see placeChannelTable).
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // itemChanged is emitted for cells changed from code as well as for the user's edits, so the
    // handler gets both.
    connect(StringGrid1, &QTableWidget::itemChanged, this, &TMainForm::StringGrid1ItemChanged);

    // The channel columns are narrow: a condensed face keeps "Включен" and "Активный" whole.
    QFont channelFont = central->font();
    channelFont.setStretch(QFont::Condensed);
    // The controls are children of the viewport, not of the table: their positions are in the
    // cells' coordinates, and they move with the rows when the table scrolls.
    QWidget *page = StringGrid1->viewport();
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        QString n = QString::number(ch);
        CheckBox[ch] = namedChild<QCheckBox>(page, u"CheckBox"_s + n);
        CheckBox[ch]->setFont(channelFont);
        CheckBox[ch]->setText(u"Включен"_s);
        CheckBox[ch]->setGeometry(mainform::controlLeft(ch), mainform::CheckBoxTop, 64, 17);
        // toggled is emitted when the state really changes, by a click or from code; setting the
        // same state again does not run CheckBoxClick(). The channel number is captured by value
        // because the loop variable is gone by then.
        connect(CheckBox[ch], &QCheckBox::toggled, this, [this, ch] { CheckBoxClick(ch); });
        RadioButton[ch] = namedChild<QRadioButton>(page, u"RadioButton"_s + n);
        RadioButton[ch]->setText(u"Активный"_s);
        RadioButton[ch]->setFont(channelFont);
        // The radio buttons share one parent, so Qt would otherwise untick the rest whenever one
        // is ticked. With that off, unticking the others is up to this window's code.
        RadioButton[ch]->setAutoExclusive(false);
        RadioButton[ch]->setGeometry(mainform::controlLeft(ch), mainform::RadioButtonTop, 64, 17);
        // A radio button's handler runs when it becomes ticked, by a click or from code.
        connect(RadioButton[ch], &QRadioButton::toggled, this, [this, ch](bool ticked) {
            if (ticked)
                RadioButtonClick(ch);
        });
        ColorBox[ch] = namedChild<TColorBox>(page, u"ColorBox"_s + n);
        ColorBox[ch]->setGeometry(mainform::controlLeft(ch), mainform::ColorBoxTop, 64, 17);
        ColorBox[ch]->setToolTip(u"Задать цвет канала "_s + n);
        connect(ColorBox[ch], &QComboBox::activated, this, &TMainForm::ColorBoxChange);
        // The run settings follow the box whoever sets it; the redraw above waits for the user.
        connect(ColorBox[ch], &QComboBox::currentIndexChanged, this,
                [this, ch](int index) { m_run.ChannelColours[ch] = index; });
    }

    // Over the table's first row, on its page so that it scrolls with the row.
    Panel10 = namedChild<QFrame>(page, u"Panel10"_s);
    Panel10->setGeometry(0, 0, 153, 18);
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
    // An orange level bar with a red edge, drawn by the frame itself: a style sheet would bring
    // the style-sheet machinery into the main window's first paint for this one small widget.
    Shape1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Shape1->setLineWidth(1);
    Shape1->setAutoFillBackground(true);
    QPalette level = Shape1->palette();
    level.setColor(QPalette::Window, QColor(255, 158, 0));
    level.setColor(QPalette::WindowText, Qt::red);
    Shape1->setPalette(level);
    for (std::size_t k = 0; k < CurrentRangeLabels.size(); ++k) {
        // The names and places follow from k: 0 gives Label51 at y = 2, 1 gives Label52 at y = 14.
        QString name = u"Label5"_s + QString::number(k + 1);
        CurrentRangeLabels[k] = namedLabel(
                Chart2, name, QString(), QRect(14, 2 + 12 * static_cast<int>(k), 60, 13));
        CurrentRangeLabels[k]->hide();
    }
}

// Every timer is connected before any is started. Four start here; the other seven stay stopped
// until some method starts them, as Timer5Timer() does with Timer2 and Timer4Timer() with Timer1.
void TMainForm::buildTimers()
{
    Timer1 = namedTimer(this, u"Timer1"_s, 830);
    Timer2 = namedTimer(this, u"Timer2"_s, 633);
    Timer3 = namedTimer(this, u"Timer3"_s, 250);
    Timer4 = namedTimer(this, u"Timer4"_s, 2000);
    Timer5 = namedTimer(this, u"Timer5"_s, 5000);
    Timer6 = namedTimer(this, u"Timer6"_s, 2000);
    Timer7 = namedTimer(this, u"Timer7"_s, 3500);
    Timer8 = namedTimer(this, u"Timer8"_s, 4000);
    Timer9 = namedTimer(this, u"Timer9"_s, 4000);
    Timer10 = namedTimer(this, u"Timer10"_s, 3000);
    Timer11 = namedTimer(this, u"Timer11"_s, 72);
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

// Worked out from ProgramFolder on each call, so that folder must be set before the setup file is
// first loaded or written.
std::filesystem::path TMainForm::setupFilePath() const
{
    return settings::setupFilePath(ProgramFolder);
}

void TMainForm::LoadSetupFile()
{
    // A program folder without the file is a new installation: it gets the standard units.
    std::error_code error;
    // exists() returns false both for a missing file and for a failed check, and the error code
    // tells them apart. Only a file known to be missing is created, so one that could not be
    // checked is not overwritten with the standard units.
    if (!std::filesystem::exists(setupFilePath(), error) && !error) {
        // A failure here or in the write is not reported on the spot: the read below then fails
        // too, and its branch applies the same standard units with a message.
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
    // During start-up a load only stores the units and sets the marks; the redraw request and the
    // refresh of the readouts wait until StartupComplete is 1.
    if (StartupComplete == 1) {
        m_core.State.Signals.RedrawRequested.store(1);
        // Units chosen in any window show in the readouts at once.
        UpdateLiveValues();
    }
    bool automatic = Setup.AutoUnits != 0;
    for (QLabel *mark : {Label46, Label47})
        mark->setVisible(automatic);
    // This runs on every load, those during start-up included, so setPeers() must have supplied
    // Live before the first one.
    m_peers.Live->setAutomaticUnitMarks(automatic);
}

// Replaces one line of the setup file and loads the file again. The lines are read afresh, so
// settings stored in the meantime survive; if the file cannot be read, the units in memory stand
// in. When the write fails, a message is shown and both the caption and the units stay as they
// were. The list is hidden either way.
void TMainForm::chooseQuickUnit(QComboBox *list, QLabel *caption, std::size_t line)
{
    auto stored = settings::ReadSetupFile(setupFilePath());
    settings::SetupLines lines = stored ? *stored : Setup.lines();
    // The list's index itself is stored, so the order of the entries is part of the file's
    // meaning: reordering them would change what a saved file selects.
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
    // With automatic units there is no single unit to pick, so the click leads to the settings
    // window and the list stays hidden.
    if (Setup.AutoUnits == 1) {
        m_peers.Settings->show();
        return;
    }
    // Restarting the timer gives this list a full interval before Timer8Timer() hides it, even if
    // another list was opened a moment ago.
    Timer8->stop();
    Timer8->start();
    list->show();
    // Brings the box above its siblings before its popup opens.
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

// Closes whichever quick list was left open without a choice. Both are treated alike, since hiding
// a hidden list does nothing. The popups close before the boxes they belong to.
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
    TSetupForm &setup = *m_peers.Settings;
    setup.show();
    centreOnWorkArea(setup);
}

// Only asks for the redraw. Qt emits currentIndexChanged before activated, so the new colour is
// already in m_run when this runs.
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
        // The counter runs from 0 to 5 and one dot more than its value is shown: 4 becomes 5 and
        // gives six dots, then 5 wraps to 0 and gives one. Each message sent while the link is up
        // moves the dots on, so even a repeated text shows a change.
        ActivityDotCount = ActivityDotCount + 1 > 5 ? 0 : ActivityDotCount + 1;
        StatusBar1->setPanelText(1, indicator + u" "_s + QString(ActivityDotCount + 1, u'.'));
    } else {
        StatusBar1->setPanelText(1, u"Не подключен"_s);
    }
}

void TMainForm::ShowMessageWindow(const QString &text)
{
    m_peers.Messages->clear();
    AppendMessageWindow(text);
}

// Adds to the text while the user still has the window open; once it has been closed, the old text
// is dropped and a new message begins.
void TMainForm::continueMessageWindow(const QString &text)
{
    if (messageWindowShown())
        AppendMessageWindow(text);
    else
        ShowMessageWindow(text);
}

void TMainForm::clearMessageWindow()
{
    m_peers.Messages->clear();
}

// Leaves the window visible and empty, so a following continueMessageWindow() appends to it and
// does not start over.
void TMainForm::showClearedMessageWindow()
{
    TMessageForm &window = *m_peers.Messages;
    window.clear();
    centreOnPrimaryScreen(window);
    window.show();
}

void TMainForm::closeMessageWindow()
{
    m_peers.Messages->close();
}

bool TMainForm::messageWindowShown() const
{
    return m_peers.Messages->isVisible();
}

// repaint() draws at once, without waiting for the event loop, so new text shows even while the
// caller keeps this thread busy.
void TMainForm::repaintMessageWindow()
{
    m_peers.Messages->repaint();
}

void TMainForm::appendMemoLine(const QString &line)
{
    Memo1->appendPlainText(line);
}

void TMainForm::showSettingsWindow()
{
    m_peers.Settings->show();
}

void TMainForm::closeSettingsWindow()
{
    if (m_peers.Settings->isVisible())
        m_peers.Settings->close();
}

// Returns a reference, so callers can store a new folder through it as well as read the last one.
// The index is not range-checked: which must be a real enumerator.
std::filesystem::path &TMainForm::lastFolder(LastFolder which)
{
    return LastFolders[static_cast<std::size_t>(which)];
}

void TMainForm::setJobCaption(const QString &text, bool blue)
{
    Label26->setText(text);
    setTextColour(Label26, blue ? QColor(0, 0, 255) : QColor(0, 0, 0));
}

void TMainForm::setStartEnabled(bool enabled)
{
    BitBtn11->setEnabled(enabled);
}

void TMainForm::setOscillogramMode(bool synchronous)
{
    OscillogramMode = synchronous ? 1 : 0;
    showOscillogramMode();
}

QString TMainForm::experimentName(int channel) const
{
    return fromUtf8(m_run.experimentName(channel));
}

int TMainForm::channelColourIndex(int channel) const
{
    return m_run.colourIndex(channel);
}

void TMainForm::forgetAnalyserMessages()
{
    BitBtn18->hide();
    m_core.Live.FraMessages.clear();
}

void TMainForm::repaintChannelTable()
{
    // A scroll area paints its cells on the viewport, so that is the widget to update. update()
    // only queues the repaint, and several calls before the next one merge.
    StringGrid1->viewport()->update();
}

void TMainForm::restartRedrawWatchdog()
{
    // Starting a running timer begins its interval anew, so Timer4Timer() runs only when a whole
    // interval passes with neither a restart nor a stop.
    Timer4->start();
}

void TMainForm::stopRedrawWatchdog()
{
    Timer4->stop();
}

// Counts the calibration window as a service window too: either one being visible is enough.
bool TMainForm::serviceWindowShown() const
{
    return m_peers.Service->window().isVisible() || m_peers.Calibration->window().isVisible();
}

// Both ShowMessageWindow() and continueMessageWindow() end here. The text is added first, so the
// window comes to the front with its new contents.
void TMainForm::AppendMessageWindow(const QString &text)
{
    TMessageForm &window = *m_peers.Messages;
    QString lines = text;
    lines.replace(u"\r\n"_s, u"\n"_s);
    window.appendText(lines);
    bringToFront(window, Placement::ScreenCentre);
}

// Runs when a redraw has not reported back in time. It stops its own timer, so it acts once per
// start, sets Timer1 going again and clears the live window's busy mark, which lets redrawing
// resume.
void TMainForm::Timer4Timer()
{
    Timer4->stop();
    Timer1->start();
    m_peers.Live->clearRedrawBusy();
}

// Acts once per start: Timer5 is a delay, after which Timer2 takes over.
void TMainForm::Timer5Timer()
{
    Timer5->stop();
    Timer2->start();
}

void TMainForm::Timer6Timer()
{
    Timer6->stop();
    // The pause can outlast the connection: "Отключить" during a download leaves nothing to stop.
    const device::SharedState &state = m_core.State;
    if (state.LinkUp.load() == 1 && state.ConnectionReady.load() == 1)
        BitBtn6->setEnabled(true);
}

// Timer11 runs from the constructor on, when the plan window may not exist yet, hence the
// othersBuilt() test. It comes second, so a request raised before then is used up without a
// repaint.
void TMainForm::Timer11Timer()
{
    // The flag is taken before the repaint, so a failed repaint never leaves it raised.
    if (device::UiSignals::take(m_core.State.Signals.PlanGridRepaint) == 1 && othersBuilt())
        m_peers.Plan->repaintGrid();
}

// Asks the settings window on each call and keeps no copy here; the text is returned as UTF-8.
std::string TMainForm::accessCode() const
{
    return m_peers.Settings->accessCode().toStdString();
}

} // namespace ovalis::ui
