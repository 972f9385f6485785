#pragma once

#include "core/instrument/PerChannel.h"
#include "core/live/DiagramPlanner.h"
#include "core/live/LiveExports.h"
#include "ui/shell/CoreObjects.h"
#include "ui/shell/FormsStateHolder.h"
#include "ui/shell/LiveWindow.h"
#include "ui/widgets/ProgramWindow.h"
#include "ui/widgets/SaveFileName.h"
#include "ui/widgets/TColorBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QCustomPlot;

namespace ovalis::ui {

class ProgramShell;
class MainWindowView;
class StartWindow;
class TPopupform;

/// The other windows the measurement window works with, handed over by the program's assembly.
struct LiveWindowPeers
{
    MainWindowView *Main = nullptr;
    StartWindow *Start = nullptr;
    QWidget *Service = nullptr;
    QWidget *Calibration = nullptr;
    QWidget *Save = nullptr;
    TPopupform *Popup = nullptr;
};

/// The measurement window: the live diagrams, impedance chart, report table and histogram of
/// the running channels. It never draws on its own: its controls ask for a redraw, and the
/// main window's poll calls RedrawDiagram.
class Tdiagramform : public ProgramWindow, public LiveWindow, public FormsStateHolder
{
    Q_OBJECT

public:
    Tdiagramform(CoreObjects core, ProgramShell &shell, QWidget *parent = nullptr);

    // The window's part in "Forms.txt".
    void putFormsState(settings::FormsState &state) const override;
    void takeFormsVariable(
            const settings::FormsVariables &variables, settings::FormsVariable which) override;

    /// The other windows; set once by the program's assembly.
    void setPeers(LiveWindowPeers peers);
    /// The colour lists of the settings panel.
    void fillColourBoxes();
    /// What the first showing of the program resets: no redraw running, the drawing depth.
    void resetForStartup();
    /// What the deferred start-up sets: the first line width.
    void prepareForStartup();

    /// Rebuilds everything the window shows from the live store. Called by the main window's
    /// poll when a redraw was requested.
    void RedrawDiagram() override;

    // What the main window asks of it.
    QWidget &window() override { return *this; }

    bool redrawBusy() const override { return RedrawBusy != 0; }

    void clearRedrawBusy() override { RedrawBusy = 0; }

    void resetPointCounters() override;
    void showImpedanceView() override;
    void showDcView() override;
    void showFirstDcDiagram(bool impedanceButton) override;
    void setImpedanceTitles(bool impedance) override;
    void setAutomaticUnitMarks(bool visible) override;
    void setChannelChoiceVisible(bool visible) override;
    void showActiveChannelOnly() override;
    void setChannelPresent(int channel, bool present) override;
    void setRunControlEnabled(control::RunControl which, bool enabled) override;
    void setSaveEnabled(bool enabled) override;
    void showColumnTexts(const control::ColumnTexts &texts) override;
    void mirrorReadouts(const QString &potentialUnit, const QString &currentUnit,
            const QString &potential, const QString &current) override;
    void followRun(std::int32_t cycle, std::int32_t step) override;
    QColor diagramBackground() const override;
    /// Carries the view settings (offsets, fonts, colours, pens, marker sizes) onto the charts.
    void ApplyViewSettings();

    void FormShow();
    void ApplyActiveChannelOnly() override;
    void ArrangePanels();
    void ArrangeToolbar();
    void PlaceChartButtons();

    /// RedrawRequested := 1, only while no redraw runs.
    void requestRedraw();
    /// Shows the report columns the flags ask for, with their widths.
    void SetReportColumnWidths();
    /// Rebuilds the report table of the active channel.
    void BuildReportTable();
    /// Replaces the histogram's series (every redraw, also one that draws nothing else).
    void FillReportHistogram();
    /// Draws the report histogram into Chart2.
    void DrawReportHistogram();
    /// Draws the impedance chart for diagram 1's view.
    void PlotImpedanceView();
    /// The invisible point that gives the complex-plane view equal ohms per pixel.
    void EqualizeNyquistScale();

    // Run controls and navigation.
    void BitBtn28Click();
    void BitBtn29Click();
    void BitBtn31Click();
    void BitBtn30Click();
    void BitBtn32Click();
    void BitBtn12Click();
    void BitBtn13Click();
    /// Steps a cycle (limit 100) or step (limit 10) field up or down by one.
    void stepField(QLineEdit *field, int limit, bool up);
    /// Narrows or widens the left (0) or bottom (1) axis offset.
    void changeMargin(int axis, bool wider);
    /// Moves the border between the diagrams 30 pixels left or right.
    void moveSplit(bool left, QWidget *button);
    void CheckBox28Click();
    void BitBtn36Click();
    /// A quick unit list chosen: line 1 (potential) or 2 (current) of "Setup.txt".
    void quickUnitChosen(QComboBox *list, QLabel *caption, std::size_t line);
    /// A unit list of the settings panel chosen: its line and the automatic units off.
    void settingsUnitChosen(QComboBox *list, std::size_t line);
    void Timer1Timer();
    void Timer2Timer();

    // Redraw state.
    std::uint8_t RedrawBusy = 0; ///< 1 while the window redraws
    live::DiagramCounters Counters;
    std::int32_t &DiagramDepth = Counters.DiagramDepth;
    instrument::PerChannel<std::int32_t> &DiagramPointCounter = Counters.DiagramPointCounter;
    instrument::PerChannel<std::int32_t> &DiagramSkipCount = Counters.DiagramSkipCount;
    std::array<std::int32_t, 2> DiagramAxisOffsets{}; ///< bottom, left; pixels 0..200

    // Top bar.
    QFrame *Panel14;
    QCheckBox *CheckBox11; ///< "Настройки"
    QCheckBox *CheckBox14; ///< "Таблица отчета"
    QCheckBox *CheckBox28; ///< "Две диаграммы"
    QPushButton *BitBtn23; ///< forced redraw
    QPushButton *BitBtn20; ///< settings panel
    QPushButton *BitBtn21; ///< report table
    QPushButton *BitBtn26; ///< histogram

    // Left panel: diagram 1's choices, channels, AC views and the information panel.
    QFrame *Panel1;
    QRadioButton *RadioButton1; ///< "U (t)"
    QRadioButton *RadioButton2; ///< "I (t)"
    QRadioButton *RadioButton3; ///< "Q (t)"
    QRadioButton *RadioButton4; ///< "P (t)"
    QRadioButton *RadioButton5; ///< "I (U)"
    QRadioButton *RadioButton6; ///< "U (I)"
    QRadioButton *RadioButton24; ///< "Q(E)"
    QPushButton *BitBtn12; ///< "AC"
    QFrame *Panel5;
    QRadioButton *RadioButton11; ///< "Обычная диаграмма"
    QRadioButton *RadioButton12; ///< "Гистограмма отчета"
    QLineEdit *Edit1; ///< cycle of diagram 1
    QLineEdit *Edit2; ///< step of diagram 1
    QToolButton *SpeedButton9;
    QToolButton *SpeedButton10;
    QToolButton *SpeedButton11;
    QToolButton *SpeedButton12;
    QCheckBox *CheckBox10; ///< "Все циклы"
    QCheckBox *CheckBox9; ///< "Все шаги"
    QCheckBox *CheckBox27; ///< "Только активный канал"
    instrument::PerChannel<QCheckBox *> CheckBox{}; ///< "Канал 1".."Канал 8": CheckBox1..8
    QToolButton *SpeedButton13; ///< "Показать все"
    QToolButton *SpeedButton14; ///< "Убрать все"
    QFrame *Panel7; ///< impedance views
    QRadioButton *RadioButton13; ///< "Re(F)"
    QRadioButton *RadioButton14; ///< "Im(F)"
    QRadioButton *RadioButton15; ///< "|Z|(F)"
    QRadioButton *RadioButton16; ///< "df(F)"
    QRadioButton *RadioButton17; ///< "Im(Re)"
    QPushButton *BitBtn13; ///< "DC"
    QFrame *Panel10; ///< "Управление и инфо."
    QToolButton *SpeedButton15;
    QPushButton *BitBtn27;
    QLabel *Label15; ///< "Состояние:"
    QFrame *Panel11;
    QLabel *Label19; ///< potential readout
    QLabel *Label17; ///< potential unit
    QComboBox *ComboBox8;
    QFrame *Panel12;
    QLabel *Label20; ///< current readout
    QLabel *Label18; ///< current unit
    QComboBox *ComboBox6;
    QLabel *Label47; ///< automatic potential unit mark
    QLabel *Label23; ///< automatic current unit mark
    QTableWidget *StringGrid2; ///< experiment information
    QPushButton *BitBtn28; ///< start
    QPushButton *BitBtn29; ///< stop
    QPushButton *BitBtn31; ///< monitoring
    QPushButton *BitBtn30; ///< to the work program
    QPushButton *BitBtn32; ///< save

    // Settings panel.
    QFrame *Panel2;
    QPushButton *BitBtn3; ///< close
    QLabel *Label6; ///< "Глубина прорисовки"
    QComboBox *ComboBox2; ///< drawing depth
    QComboBox *ComboBoxEx1; ///< line width
    QComboBox *ComboBox1; ///< marker size
    TColorBox *ColorBox2; ///< background
    TColorBox *ColorBox1; ///< axes
    TColorBox *ColorBox3; ///< grid lines
    TColorBox *ColorBox4; ///< fonts
    QComboBox *ComboBox4; ///< font size
    QCheckBox *CheckBox31; ///< "№ цикла = измеряемому"
    QCheckBox *CheckBox32; ///< "№ шага = измеряемому"
    QComboBox *ComboBox7; ///< potential unit
    QComboBox *ComboBox9; ///< current unit
    QComboBox *ComboBox10; ///< time unit
    QComboBox *ComboBox11; ///< charge unit
    QComboBox *ComboBox12; ///< impedance unit
    QRadioButton *RadioButton7;
    QRadioButton *RadioButton8;
    QCheckBox *CheckBox12;
    QCheckBox *CheckBox13;

    // Report area.
    QFrame *Panel3;
    QLabel *Label13; ///< title
    QLineEdit *Edit5; ///< calculation interval from
    QLineEdit *Edit6; ///< calculation interval to
    QCheckBox *CheckBox38; ///< "Считать за все время"
    QComboBox *ComboBox13; ///< how the charge cell shows
    QLabel *Label40; ///< total charge
    QLabel *Label41; ///< its unit
    std::array<double, 10> StepChargeMaximum{}; ///< step 1..10, C
    QTableWidget *StringGrid1; ///< report table
    QPushButton *BitBtn4; ///< close
    QPushButton *BitBtn5; ///< column settings
    QPushButton *BitBtn10; ///< histogram
    QFrame *Panel4; ///< column settings
    std::array<QCheckBox *, 14> ReportColumnBoxes{}; ///< items 0..13 of LiveReportColumnFlags
    QCheckBox *CheckBox23; ///< "Признак завершения", always ticked
    QRadioButton *RadioButton9; ///< rows are cycles
    QRadioButton *RadioButton10; ///< rows are steps
    std::array<std::uint8_t, 20> LiveReportColumnFlags{};

    // Diagrams.
    QFrame *Panel100;
    QFrame *Panel8; ///< diagram 1's quick panel
    QCustomPlot *Chart1; ///< diagram 1
    QCustomPlot *Chart2; ///< report histogram
    QCustomPlot *Chart3; ///< impedance
    QFrame *Panel6; ///< histogram controls
    QPushButton *BitBtn11; ///< histogram close
    QComboBox *ComboBox3; ///< "Данные": the histogram's quantity
    QComboBox *ComboBox5; ///< "По горизонтали": its abscissa
    QCheckBox *CheckBox36; ///< "Показать графиком (не гистограммой)"
    QCheckBox *CheckBox37; ///< "Вывести значения"
    QPushButton *BitBtn7; ///< "Копировать"
    QPushButton *BitBtn8; ///< text file
    QPushButton *BitBtn19; ///< spreadsheet
    QPushButton *BitBtn9; ///< picture of the histogram
    QPushButton *BitBtn14; ///< print the histogram
    QFrame *Panel101;
    QCustomPlot *Chart4; ///< diagram 2
    QFrame *Panel13; ///< diagram 2's quick panel
    QRadioButton *RadioButton18; ///< "U (t)"
    QRadioButton *RadioButton19; ///< "I (t)"
    QRadioButton *RadioButton20; ///< "Q (t)"
    QRadioButton *RadioButton21; ///< "P (t)"
    QRadioButton *RadioButton22; ///< "I (U)"
    QRadioButton *RadioButton23; ///< "U (I)"
    QRadioButton *RadioButton25; ///< "Q(E)"
    QLineEdit *Edit3; ///< cycle of diagram 2
    QLineEdit *Edit4; ///< step of diagram 2
    QToolButton *SpeedButton23;
    QToolButton *SpeedButton24;
    QToolButton *SpeedButton25;
    QToolButton *SpeedButton26;
    QCheckBox *CheckBox30; ///< "Все циклы"
    QCheckBox *CheckBox29; ///< "Все шаги"
    QPushButton *BitBtn36; ///< hide diagram 2
    /// Buttons over the charts: SpeedButton1..8, 16..22, 27, 28 by number.
    std::map<int, QToolButton *> SpeedButtons;
    QPushButton *BitBtn15; ///< print diagram 1
    QPushButton *BitBtn17; ///< picture of diagram 1
    QPushButton *BitBtn18; ///< print impedance chart
    QPushButton *BitBtn16; ///< picture of impedance chart
    QPushButton *BitBtn33; ///< print diagram 2
    QPushButton *BitBtn34; ///< picture of diagram 2
    QPlainTextEdit *Memo1; ///< end information, never shown
    QTimer *Timer1;
    QTimer *Timer2;

    /// The help lines sent last by a mouse-over.
    QStringList LastHelp;

    /// Asks for the name of a file to write (caption, filter, default suffix, the files the save
    /// writes) as askSaveFileName gives it; empty when the user cancels. Tests replace it.
    ChooseSavedFileName ChooseSaveName;

    // The histogram's exports and the charts' pictures and printing.
    void BitBtn7Click();
    void BitBtn8Click();
    void BitBtn19Click();
    /// Draws a chart on white into a bitmap of its size, saved as BMP with a PNG beside it.
    void saveChartPicture(QCustomPlot &chart);
    /// Prints a chart, or writes it as PDF when the system has no printer.
    void printChart(QCustomPlot &chart);
    /// The report histogram shown or hidden in diagram 1's place.
    void toggleHistogram();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    /// FormClose: the column pop-up goes with the window, which only hides.
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTopBar();
    void buildLeftPanel();
    void buildSettingsPanel();
    void buildReportPanel();
    void buildDiagrams();
    void buildHelp();
    void connectRunControls();
    void buildHistogramPanel();
    void connectHistogram();
    /// What start and monitoring clear first: the channel's plan row and the analyser's
    /// messages with their button and window.
    void forgetPlanRowAndAnalyserMessages(int ch);
    live::HistogramInputs histogramInputs() const;
    /// Writes bytes through a temporary file, reporting a failure in the message window.
    bool saveExport(const QString &file, const std::string &bytes);
    void buildCharts();
    void connectHandlers();
    void alignPanels();
    int settingsWidth() const;
    /// (client width - left panel - settings panel when shown) / 2.
    int halfWidth() const;

    live::DiagramView firstView() const;
    live::DiagramView secondView() const;
    live::PassInputs passInputs(const live::DiagramView &view) const;
    /// Hands a plan to a diagram's chart and replots it; channels the plan marks as diagram
    /// 1's are drawn from `first`.
    void drawPlan(QCustomPlot &chart, const std::shared_ptr<const live::DiagramPlan> &plan,
            const std::shared_ptr<const live::DiagramPlan> &first);
    /// A new plan held for the charts: once no chart draws it, its storage waits for a plan
    /// of a later redraw.
    std::shared_ptr<const live::DiagramPlan> held(live::DiagramPlan plan);
    /// A plan no chart draws any more, or an empty one.
    live::DiagramPlan spentPlan();
    void sendHelp(const QStringList &lines);
    void channelBoxClicked();
    void rowsChoiceClicked(bool cycles);
    void reportCellClicked(int row);
    void cycleFieldChanged();
    void stepFieldChanged();

    CoreObjects m_core;
    ProgramShell &m_shell;
    LiveWindowPeers m_peers;
    int m_panel101Width = 100;
    std::map<QObject *, QStringList> m_help;

    /// Plans no chart draws any more, a few at most; the charts' plans outlive the window's
    /// members, so they hand theirs back only while this is alive. A plan goes back from
    /// whichever thread lets go of it last, and the series take their new points on several
    /// threads at once, so the plans are kept under a lock.
    struct SpentPlans
    {
        std::mutex Lock;
        std::vector<live::DiagramPlan> Plans;
    };

    std::shared_ptr<SpentPlans> m_spentPlans = std::make_shared<SpentPlans>();
};

} // namespace ovalis::ui
