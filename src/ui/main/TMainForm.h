#pragma once

#include "core/catalogue/ModelCatalogue.h"
#include "core/catalogue/VirtualInstruments.h"
#include "core/control/Autosave.h"
#include "core/control/InstrumentConnection.h"
#include "core/device/SchedulerBlocks.h"
#include "core/device/SharedState.h"
#include "core/instrument/PerChannel.h"
#include "core/settings/FormsState.h"
#include "core/settings/RunSettings.h"
#include "core/settings/SetupFile.h"
#include "ui/shell/CoreObjects.h"
#include "ui/shell/FormsStateHolder.h"
#include "ui/shell/MainWindowView.h"
#include "ui/shell/ProgramShell.h"
#include "ui/widgets/TypedFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QPainter;
class QCustomPlot;

namespace ovalis::device {
struct FinishedSchedulerBlock;
}

namespace ovalis::control {
struct ChannelLostSight;
}

namespace ovalis::ui {

class TColorBox;
class StatusBar;
class LiveWindow;
class EditorWindow;
class ProgrammerWindow;
class PlanWindow;
class ServiceWindow;
class DeviceConfigView;
class TAboutForm;
class TAboutProg;
class TFreport;
class TStartForm;
class TStopForm;
class TMessageForm;
class THelpForm;
class TSetupForm;

/// The other windows the main window works with, handed over by the program's assembly.
struct MainWindowPeers
{
    LiveWindow *Live = nullptr;
    EditorWindow *Editor = nullptr;
    ProgrammerWindow *Programmer = nullptr;
    PlanWindow *Plan = nullptr;
    ServiceWindow *Service = nullptr;
    ServiceWindow *Calibration = nullptr;
    QWidget *Navigator = nullptr;
    QWidget *Processing = nullptr;
    QWidget *Save = nullptr;
    QWidget *Defence = nullptr;
    TAboutForm *About = nullptr;
    TAboutProg *AboutProg = nullptr;
    TFreport *AnalyserMessages = nullptr;
    TStartForm *Start = nullptr;
    TStopForm *Stop = nullptr;
    TMessageForm *Messages = nullptr;
    THelpForm *Help = nullptr;
    TSetupForm *Settings = nullptr;
    /// The windows that set themselves up for a loaded model, in the order they do it.
    std::vector<DeviceConfigView *> ConfigViews;
    /// What the first showing does to the other windows, before the main window's own reset.
    std::function<void()> ResetForStartup;
    /// What the deferred start-up does to the other windows once the colours are listed.
    std::function<void()> PrepareForStartup;
    /// Builds the other windows, when they are not built yet; the deferred start-up asks first.
    std::function<void()> BuildOtherWindows;
    /// The other windows whose state "Forms.txt" keeps.
    std::vector<FormsWindowEntry> FormsWindows;
    /// The navigator's "Сохранить" of the open data; false when nothing was saved.
    std::function<bool()> SaveOpenData;
};

/// The program's main window: start-up and shut-down, the status line, the display settings in
/// memory and the routines that carry a loaded model into the windows. Closing it ends the
/// program.
class TMainForm : public QMainWindow,
                  public ProgramShell,
                  public MainWindowView,
                  public catalogue::ModelLoadSink,
                  public control::ConnectionObserver,
                  public FormsStateHolder
{
    Q_OBJECT

public:
    explicit TMainForm(CoreObjects core, QWidget *parent = nullptr);
    ~TMainForm() override;

    /// The other windows, set by the program's assembly: before the first showing with the
    /// callbacks alone when the other windows come after the first frame, then whole.
    void setPeers(MainWindowPeers peers);

    /// True once the other windows exist and were handed over.
    bool othersBuilt() const { return m_peers.Live != nullptr; }

    /// The start-up reset of the shared state; runs once, at the first showing.
    void FormShow();
    /// The deferred start-up behind the progress panel, once, 250 ms after FormShow.
    void Timer3Timer();
    /// The shut-down: link flags down, window state saved.
    void FormClose();
    /// Asks before the program closes while a channel's run goes on in the instrument, which
    /// closing does not stop, while a channel's data are being downloaded or a reconnection is
    /// under way, which closing cuts short. True to go on closing: nothing of that goes on (or
    /// is left while the question waits), or the user chose "Закрыть" over what goes on now.
    bool closeDespiteUnfinishedWork();
    /// What closing now would leave going or cut short, one paragraph each; empty for nothing.
    QString unfinishedWorkText() const;
    /// Saves the scheduler blocks kept in memory before the program closes. False while some
    /// stay unsaved and the user chose to keep the program open; the user may also choose
    /// another autosave folder for them, or to close without them.
    bool saveBlocksBeforeClosing();
    /// Asks whether to save the open data when they were changed since they were read or
    /// saved: true to go on closing ("Сохранить" once the navigator has saved them, or "Не
    /// сохранять"), false to keep the program open ("Отмена", or a save that did not happen).
    /// Data only looked at ask nothing.
    bool saveEditedDataBeforeClosing();

    /// Reads "Setup.txt" into the display settings. A file that cannot be read is reported and
    /// the settings window's initial values are used instead.
    void LoadSetupFile() override;
    std::filesystem::path setupFilePath() const override;

    /// Text into the first status panel, with toMemo 1 also a new memo line; refreshes the
    /// connection indicator with its row of dots.
    void ShowStatusMessage(const QString &text, int toMemo) override;
    /// Replaces the message window's text by one line, centres the window and shows it.
    void ShowMessageWindow(const QString &text) override;
    /// Adds one line to the message window's text, centres the window and shows it.
    void AppendMessageWindow(const QString &text) override;
    /// Adds one line to the message window while it is shown, else opens it with that line alone,
    /// so that a closed window's old text does not come back with it.
    void continueMessageWindow(const QString &text);
    void clearMessageWindow() override;
    void showClearedMessageWindow() override;
    void closeMessageWindow() override;
    bool messageWindowShown() const override;
    void repaintMessageWindow() override;
    void appendMemoLine(const QString &line) override;

    const std::filesystem::path &programFolder() const override { return ProgramFolder; }

    const settings::DisplaySettings &displaySettings() const override { return Setup; }

    void showSettingsWindow() override;
    void closeSettingsWindow() override;
    std::string accessCode() const override;
    std::filesystem::path &lastFolder(LastFolder which) override;
    void setJobCaption(const QString &text, bool blue) override;
    void setStartEnabled(bool enabled) override;
    void setOscillogramMode(bool synchronous) override;
    void clearAnalyserMessages() override;
    /// The analyser messages' button and the store's list, once their window was emptied.
    void forgetAnalyserMessages();
    QString experimentName(int channel) const override;
    int channelColourIndex(int channel) const override;
    void repaintChannelTable() override;
    void restartRedrawWatchdog() override;
    void stopRedrawWatchdog() override;
    bool mayOfferStart(int channel) override;

    std::int32_t startupComplete() const override { return StartupComplete; }

    /// The capability text of the loaded model, and the parts of the windows that depend on the
    /// impedance module and the scheduler.
    void ShowDeviceConfig() override;
    /// Sets up the editor, service and calibration windows for the loaded model's techniques
    /// and ranges, and the instrument caption.
    void ApplyDeviceConfig() override;

    // What loading a model does to the windows.
    void LayoutSingleChannel() override;
    void LayoutMultiChannel() override;
    void ArrangeMainLayout() override;
    void setInstrumentCaptionHint(std::string_view hint) override;
    void setInstrumentCaptionColour(catalogue::CaptionColour colour) override;
    void setMinChronoStepCaption(double milliseconds) override;
    void setCurrentRangeIndicators(const catalogue::RangeIndicatorTexts &texts) override;
    void setAnalyserVariant(std::int32_t variant) override;
    void closeJobEditors() override;
    void showCapabilitiesWindow() override;
    std::string servicePasswordText() const override;
    std::int32_t instrumentSerialNumber() const override;

    // Channel table.
    /// Settles the active channel and the view, and sets each channel's controls.
    void RefreshChannelTable();
    /// The compact view scrolls the table's rows under a scroll bar; in the single-channel view
    /// the bar stands between the channel's column and the oscillograms.
    void placeChannelTable();
    /// Writes one channel's values and state into `column` from one copy of its status.
    void FillChannelColumn(int channel, int column);
    void BitBtn48Click();
    void BitBtn49Click();
    /// The next switched-on channel becomes active.
    void BitBtn50Click();
    /// The previous switched-on channel becomes active.
    void BitBtn51Click();
    /// Paints a value cell of a switched-on channel; false leaves the cell to plain drawing.
    bool StringGrid1DrawCell(int column, int row, const QRect &rect, QPainter &painter) const;
    void RadioButtonClick(int channel);
    void CheckBoxClick(int channel);
    /// The colour channel `channel`'s values and curves are drawn in.
    QColor channelColour(int channel) const override;

    // Live readouts of the active channel.
    void UpdateLiveValues() override;
    void ShowImpedanceView();
    void ShowDcView();
    /// BitBtn10Click and Label33Click: the current-range labels on or off.
    void BitBtn10Click();

    // Run controls.
    void DisableChannelControls() override;
    void UpdateRunButtons();

    // Oscillograms.
    void UpdateOscillograms();
    void ShowImpedanceProgress();
    /// BitBtn56Click, BitBtn57Click, Label31Click and Label39Click: asynchronous or synchronous.
    void BitBtn56Click();

    // Layouts.
    void BitBtn25Click();
    void BitBtn26Click();
    void N21Click();

    // Work type, views, menus and window arrangement.
    /// Sets the work type from ComboBox5 and shows its editor.
    void SelectWorkType() override;
    void ComboBox5Change();
    void BitBtn52Click();
    void Label27Click();
    /// Measurement view.
    void BitBtn1Click();
    /// Processing view.
    void BitBtn2Click();
    void N14Click();
    void BitBtn22Click();
    void BitBtn21Click();
    /// "С" and "Файл" -> "Сохранить": the save window, centred, its "Сохранить" focused.
    void BitBtn23Click();
    void N7Click();
    void ShowSaveWindow();
    void N11Click();
    void N12Click();
    void N22Click();
    void N20Click();
    void N17Click();
    void BitBtn46Click();
    void BitBtn18Click();
    /// Chart1Click and Chart2Click: the analyser messages close.
    void Chart1Click();
    void EnableServiceMenus();

    // Context help.
    void HelpBegin(const QString &text) override;
    void HelpAddLine(const QString &text) override;
    void HelpEnd() override;
    /// Shows a help text of several lines, as every mouse-over handler does.
    void ShowHelp(const QStringList &lines) override;
    void BitBtn4Click();

    // Connection.
    void BitBtn54Click();
    void BitBtn47Click();
    /// BitBtn5Click and ListBox1DblClick.
    void ConnectChosenInstrument();
    void BitBtn9Click();
    void DisconnectInstrument();
    void statusMessage(const std::string &text, int toMemo) override;
    void messageWindow(const std::string &text) override;
    void scanList(const std::vector<std::string> &lines) override;
    void channelAbsent(int channel) override;

    control::InstrumentConnection &connection() { return *m_connection; }

    // Autosave.
    /// Saves a finished run, or a scheduler block when `block` is given. True when the run is on
    /// disk, in its data file or its reserve copy (the line names the one that holds it when the
    /// other was not written); a block only when both files hold it.
    /// A run not `whole` (its download cut short, its link lost) never replaces a file of its
    /// name; it is remembered as a part, whose file the same run saved whole later is said to
    /// replace. `dataBytes` is the length of the memory the run was read from, when the
    /// download knew it: the memory read and saved before is known by it.
    bool AutoSaveChannel(int channel, const device::FinishedSchedulerBlock *block = nullptr,
            bool whole = true, std::optional<std::int32_t> dataBytes = std::nullopt);
    /// BitBtn53Click and Label5Click: the autosave folder.
    void BitBtn53Click();
    /// The autosave folder the user chose; blocks kept unsaved are saved into it.
    void setAutosaveFolder(const QString &folder);

    /// The autosave folder, the experiment names and the channel colours the window shows.
    const settings::RunSettings &runSettings() const { return m_run; }

    // Run requests.
    void BitBtn11Click();
    void BitBtn15Click();
    void BitBtn6Click();
    void BitBtn12Click();
    void BitBtn7Click();
    void BitBtn43Click();
    void BitBtn14Click();
    void BitBtn13Click();
    void BitBtn19Click();
    void BitBtn42Click();
    void BitBtn20Click();

    void Timer2Timer();
    void Timer4Timer();
    void Timer5Timer();
    void Timer6Timer();
    void Timer7Timer();
    void Timer8Timer();
    void Timer10Timer();
    void Timer11Timer();
    void ComboBox8Click();
    void ComboBox6Click();
    void Label12Click();
    void Label13Click();
    void BitBtn24Click();
    /// Label6Click and Label7Click: the next virtual model, or the capabilities while connected.
    void Label7Click();
    /// ColorBox1Change..ColorBox8Change: the live window redraws in the new colour.
    void ColorBoxChange();

    // State owned by the main window.
    std::int32_t StartupComplete = 0;
    std::filesystem::path ProgramFolder;
    std::uint8_t FirstConnectionPending = 0;
    std::uint8_t ProcessingView = 0; ///< 0 measurement view, 1 processing view
    std::uint8_t WindowArrangement = 0; ///< 0..3, the next window arrangement
    std::uint8_t FullMainView = 1; ///< 1 full view, 0 compact
    std::uint8_t SingleChannelView = 1;
    std::uint8_t RangeLabelsShown = 1;
    std::uint8_t OscillogramMode = 0;
    /// The channel switches and active channel the window state file restores for the first
    /// connection.
    std::array<std::uint8_t, instrument::MaxChannels> SavedChannelEnabled{1, 1, 1, 1, 1, 1, 1, 1};
    std::uint8_t SavedActiveChannel = 1;
    std::int32_t ActivityDotCount = 0; ///< 0..5, the dots of the connection indicator
    settings::DisplaySettings Setup; ///< DisplayUnits and AutoUnits
    catalogue::ModelCatalogue Catalogue;
    catalogue::VirtualInstruments VirtualModels;
    /// The last folders of the import, navigator save, export and save-window dialogs.
    std::array<std::filesystem::path, 4> LastFolders;

    // Header.
    QPushButton *BitBtn54; ///< "Подключить"
    QPushButton *BitBtn47; ///< "Отключить"
    QLabel *Label6; ///< "Прибор"
    QLabel *Label7; ///< instrument caption
    QComboBox *ComboBox5; ///< work type
    QPushButton *BitBtn24; ///< settings
    // Live readouts' units.
    QLabel *Label12; ///< potential unit
    QLabel *Label13; ///< current unit
    QLabel *Label46; ///< automatic current unit mark
    QLabel *Label47; ///< automatic potential unit mark
    QComboBox *ComboBox8; ///< quick potential unit list
    QComboBox *ComboBox6; ///< quick current unit list
    // Channel table and its channel controls.
    QTableWidget *StringGrid1;
    // Per channel 1..8: CheckBox[3] is the component CheckBox3, and so on.
    instrument::PerChannel<QCheckBox *> CheckBox{}; ///< channel switched on
    instrument::PerChannel<QRadioButton *> RadioButton{}; ///< active channel
    instrument::PerChannel<TColorBox *> ColorBox{}; ///< channel colour
    QFrame *Panel10; ///< covers the active-channel row in the single-channel layout
    // Oscillograms.
    QFrame *Panel4;
    QCustomPlot *Chart1; ///< potential
    QCustomPlot *Chart2; ///< current
    QFrame *Shape1; ///< mains-interference bar
    std::array<QLabel *, 9> CurrentRangeLabels{}; ///< Label51..Label59, current ranges 1..9
    // Run controls and the on-the-fly panel.
    QPushButton *BitBtn6; ///< stop all
    QFrame *Panel3;
    QPushButton *BitBtn19; ///< "Реверс развертки"
    QPushButton *BitBtn42; ///< "Задать пот-л"
    QPushButton *BitBtn20; ///< "Завершить циклом"
    QLineEdit *Edit12; ///< value to set
    QLabel *Label49; ///< its unit
    QLabel *Label45; ///< "Управление прибором"
    // Header: active channel, autosave folder, views.
    QLabel *Label23; ///< "Номер активного канала"
    QLabel *Label25; ///< active channel number
    QLabel *Label4; ///< "Папка автосохранения"
    QLabel *Label5; ///< autosave folder
    QPushButton *BitBtn53; ///< "Выбрать"
    QPushButton *BitBtn48; ///< single-channel view
    QPushButton *BitBtn49; ///< all-channels view
    QPushButton *BitBtn50; ///< next active channel
    QPushButton *BitBtn51; ///< previous active channel
    QPushButton *BitBtn25; ///< compact view
    QPushButton *BitBtn26; ///< full view
    // Live readouts.
    QFrame *Panel11;
    QFrame *Panel12;
    QLabel *Label10; ///< potential value
    QLabel *Label11; ///< current value
    QLabel *Label42; ///< control-mode mark
    QLabel *Label40; ///< "Cell On"
    QLabel *Label41; ///< "ExtCell"
    QLabel *Label38; ///< "AutoR."
    QLabel *Label43; ///< "Перегрузка по потенциалу"
    QLabel *Label44; ///< "Перегрузка по току"
    QLabel *Label33; ///< "R"
    QPushButton *BitBtn10; ///< range labels on or off
    QLabel *Label14; ///< potential scale, top
    QLabel *Label21; ///< potential scale, bottom
    QLabel *Label15; ///< current scale, top
    QLabel *Label22; ///< current scale, bottom
    QLabel *Label31; ///< potential oscillogram mode, "a" or "s"
    QLabel *Label39; ///< current oscillogram mode
    QPushButton *BitBtn56;
    QPushButton *BitBtn57;
    QPushButton *BitBtn18; ///< analyser messages
    // Run panels.
    QFrame *Panel1; ///< all channels
    QLabel *Label1; ///< "Все каналы"
    QLabel *Label29; ///< channels the all-channel buttons act on
    QPushButton *BitBtn7; ///< load all
    QFrame *Panel2; ///< active channel
    QLabel *Label2; ///< "Активный канал"
    QLabel *Label28; ///< active channel number
    QPushButton *BitBtn11; ///< start
    QPushButton *BitBtn15; ///< stop
    QPushButton *BitBtn12; ///< load
    QPushButton *BitBtn43; ///< monitoring
    QPushButton *BitBtn14; ///< pause
    QPushButton *BitBtn13; ///< next stage
    QAction *N12; ///< "Калибровки"
    QAction *N22; ///< "Обслуживание прибора"
    // Work type, views and small buttons of the header.
    QLabel *Label27; ///< "Тип работы"
    QLabel *Label24; ///< "Рабочая программа"
    QLabel *Label26; ///< work-program caption
    QPushButton *BitBtn52; ///< "Задать"
    QPushButton *BitBtn1; ///< "Измерение"
    QPushButton *BitBtn2; ///< "Обработка"
    QPushButton *BitBtn21; ///< the measurement window
    QPushButton *BitBtn22; ///< arrange the windows
    QPushButton *BitBtn23; ///< save the active channel's data
    QPushButton *BitBtn46; ///< "Def"
    QPushButton *BitBtn4; ///< help
    // Main menu.
    QMenu *N1; ///< "Файл"
    QAction *N7; ///< "Сохранить"
    QAction *N21; ///< "Выход"
    QMenu *N10; ///< "Настройки"
    QAction *N11; ///< "Общее"
    QMenu *N13; ///< "Обработка"
    QAction *N14; ///< "Навигатор"
    QMenu *N16; ///< "Помощь"
    QAction *N17; ///< "О программе"
    QAction *N18; ///< "Помощь"
    QAction *N19; ///< "Язык"
    QAction *N20; ///< "Возможности прибора"
    // Scan panel.
    QFrame *Panel6;
    QListWidget *ListBox1; ///< instruments found
    QPushButton *BitBtn5; ///< "Подключить"
    QPushButton *BitBtn9; ///< "Отмена"
    // Messages.
    QPlainTextEdit *Memo1;
    StatusBar *StatusBar1;
    QFrame *Panel8; ///< start-up progress
    QPlainTextEdit *Memo2;

    QTimer *Timer1;
    QTimer *Timer2;
    QTimer *Timer3;
    QTimer *Timer4;
    QTimer *Timer5;
    QTimer *Timer6;
    QTimer *Timer7;
    QTimer *Timer8;
    QTimer *Timer9;
    QTimer *Timer10;
    QTimer *Timer11;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildHeader(QWidget *central);
    void buildChannelTable(QWidget *central);
    void buildTimers();
    void buildReadouts(QWidget *central);
    void buildOscillogramLabels();
    void buildRunPanels(QWidget *central);
    void buildViewButtons(QWidget *central);
    void buildMenu();
    void buildScanPanel(QWidget *central);
    void finishConnection();
    /// Leaves a connection that did not come up looking like none.
    void showConnectionFailed();
    /// While the instruments found are listed: the list on top, every channel control off.
    void holdChannelsWhileListed();
    void pollFinishedRuns();
    /// Saves the scheduler blocks whose autosave failed, oldest first; each stays kept until it
    /// is saved. Then remembers as read each memory whose run is saved, every block of it.
    void saveUnsavedBlocks();
    /// Remembers as read the memory of each channel whose run was saved and none of whose
    /// scheduler blocks waits to be saved; a record that cannot be written is said in the memo.
    void rememberSavedMemories();
    /// Shows the summary of a finished run and autosaves it, once. `download` tells how the
    /// download that ended it went: a memory without data is said to be empty and saves no file,
    /// a download cut short says how much it read. Without one the run was cut off by a link
    /// lost for good.
    void summariseAndSave(int channel, std::optional<device::DownloadEnd> download = std::nullopt);
    /// Saves, as far as they came, the runs that a link lost for good cut off.
    void saveRunsCutOffByLostLink();
    /// Tells, in the memo and the message window, of each run or download that the lost link
    /// left in the instrument, and that "⇩" loads it after the next connection.
    void reportWorkLostSightOf(const std::vector<control::ChannelLostSight> &lost);
    void showRunSummary(int channel, const std::optional<device::DownloadEnd> &download = {});
    void showExperimentName(int channel);
    /// The autosave folder caption from the run settings, coloured by where the folder came from.
    void showAutosaveFolder();
    /// Channel `channel`'s name cell of the channel table from the run settings.
    void showExperimentNameCell(int channel);
    /// A name typed into the channel table goes into the run settings.
    void StringGrid1ItemChanged(QTableWidgetItem *item);
    void showMainsPickup(int channel);
    void listAnalyserMessages();
    /// The active channel when it is present and switched on, else 0.
    int presentActiveChannel() const;
    void resetChannelForLoad(int channel);
    /// Tells, in the memo and the message window, of each channel found idle with data in its
    /// memory that the program has not read.
    void reportUnreadMemories();
    /// Whether a start may erase channel ch's memory: asked when it holds data not read, with
    /// not starting as the default answer. Asked once for the memory the user agreed to erase.
    bool mayEraseMemory(int channel);
    /// The start window's confirmation: starts the channel it named, tested again.
    void startConfirmed(int channel, const QString &name);
    void buildWorkType(QWidget *central);
    void buildHelpTexts();
    void setProcessingView(bool processing, bool wholeView);
    void showProcessingWindows();
    void applyChannelControlRules();
    void activeChannelStepped();
    void setMultiChannelControlsVisible(bool visible);
    void resetMainsBar();
    void setChannelControl(int ch, QWidget *control, int left);
    void setRunControl(int control, bool enabled);
    void clearOscillogramCurves();
    /// The service or calibration window is shown: they take the port.
    bool serviceWindowShown() const;
    void startupProgress(const QString &line);
    void wait(std::int32_t ms);
    bool startupWait(std::int32_t ms);
    // The deferred start-up, in its order: each step after the one before has painted.
    void runDeferredStartup();
    void prepareOtherWindows();
    void showStartupPanel();
    void captionChannelTable();
    void clearProcessingData();
    void resetOscillograms();
    void resetEditorValueTable();
    void fillWindowsForModel();
    void readSettingsFiles();
    void hideStartupPanel();
    void restoreWindowState();
    void loadStartupVirtualModel();
    void finishStartup();
    void chooseQuickUnit(QComboBox *list, QLabel *caption, std::size_t line);
    void openQuickUnitList(QComboBox *list);

    // Operations of the parts of the main window built apart; each is called where the start-up
    // and shut-down order needs it.
    void resetSchedulerPlan();
    void resetJobSelection();
    void resetProgrammerSteps();
    void LoadFormsState();
    void SaveFormsState();
    void putFormsState(settings::FormsState &state) const override;
    void takeFormsVariable(
            const settings::FormsVariables &variables, settings::FormsVariable which) override;
    void runFormsHook(settings::FormsHook hook, const settings::FormsState &state,
            const settings::FormsReadOutcome &outcome) override;
    /// Every window of the file, the main window first.
    std::vector<FormsWindowEntry> formsWindows();
    /// The low-screen rule, after the file was read or not.
    void fitLowScreen();
    /// The oscillogram mode marks for OscillogramMode.
    void showOscillogramMode();
    void Timer1Timer();
    void Timer9Timer();

    void writeDefaultProtectiveLimits();
    void resetLiveStore();
    void resetStepSummaries();
    void resetDeviceConstants();

    CoreObjects m_core;
    settings::RunSettings m_run;
    TypedFields m_typedFields; ///< the set value Edit12 with its last accepted text
    /// "Forms.txt" as read at start: what no window holds is written back as it was.
    settings::FormsState m_formsState;
    /// Set once the start-up has read the file: a close before it keeps the file as it is.
    bool m_formsRead = false;
    std::unique_ptr<control::InstrumentConnection> m_connection;
    MainWindowPeers m_peers;
    std::map<QObject *, QStringList> m_helpTexts;
    bool m_shown = false;
    bool m_closed = false;
    /// "Подключить" was pressed before the start-up was over: it connects once it is.
    bool m_connectAfterStartup = false;
    /// Finished scheduler blocks not yet saved: the only copy of their data.
    std::deque<device::FinishedSchedulerBlock> m_unsavedBlocks;
    /// Per channel, the file of a run saved only in part, until a later save replaces it.
    instrument::PerChannel<std::optional<control::PartlySavedRun>> m_partlySaved;
    /// Per channel, the write pointer of the memory the user agreed to erase with the start
    /// being confirmed; -1 when none.
    instrument::PerChannel<std::int32_t> m_erasureAgreed;
};

} // namespace ovalis::ui
