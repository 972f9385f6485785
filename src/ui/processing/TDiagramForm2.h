#pragma once

#include "core/processing/tools/ArithmeticEdits.h"
#include "core/processing/tools/EditPass.h"
#include "core/processing/tools/FirstRunMemory.h"
#include "core/processing/tools/ProcessingScope.h"
#include "core/processing/tools/ToolControl.h"
#include "core/processing/tools/ToolFrame.h"
#include "core/processing/tools/UndoStore.h"
#include "core/processing/views/AcDiagram.h"
#include "core/processing/views/AcDiagramPass.h"
#include "core/processing/views/ChartReadout.h"
#include "core/processing/views/ChartViewSettings.h"
#include "core/processing/views/ProcessingLayout.h"
#include "core/processing/views/ProcessingPass.h"
#include "core/processing/views/ProcessingSeries.h"
#include "core/processing/views/ReportTableRows.h"
#include "core/processing/views/SelectionPanel.h"
#include "core/processing/views/StepReport.h"
#include "ui/processing/ChartPanelHost.h"
#include "ui/processing/DataTable.h"
#include "ui/processing/NavigationGrid.h"
#include "ui/processing/ReportTable.h"
#include "ui/processing/ToolHost.h"
#include "ui/shell/CoreObjects.h"
#include "ui/shell/DeviceConfigView.h"
#include "ui/shell/FormsStateHolder.h"
#include "ui/shell/ProcessingNavigation.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/ProgramWindow.h"
#include "ui/widgets/SaveFileName.h"
#include "ui/widgets/StatusBar.h"
#include "ui/widgets/TColorBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSize>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ovalis::data {
class OpenDataStore;
} // namespace ovalis::data

namespace ovalis::ui {

class NavigatorTree;
class ProgramShell;
class MultiplyDivideTab;
class SmoothingTab;
class PointDeletionTab;
class OhmicDropTab;
class ShiftTab;
class AnalysisTab;
class TransformationsTab;
class ApproximationTab;
class ArraysTab;
class EquivalentCircuitsTab;
class GeneratorsTab;
class IntegrationTab;
class LoadModelTab;
class ProcessingChartControls;
class ReportHistogramPanel;
class TPopupform;
class TafelTab;
class TypedFieldGuard;

/// The processing window: DC, impedance and histogram diagrams of the open data, its side and
/// bottom panels, and the redraw pass that rebuilds everything it shows.
class TDiagramForm2 : public ProgramWindow,
                      public DeviceConfigView,
                      public ProcessingNavigation,
                      public FormsStateHolder,
                      public ToolHost,
                      public ChartPanelHost
{
    Q_OBJECT

public:
    TDiagramForm2(CoreObjects core, ProgramShell &shell, QWidget *parent = nullptr);
    ~TDiagramForm2() override;

    // The window's part in "Forms.txt".
    void putFormsState(settings::FormsState &state) const override;
    void takeFormsVariable(
            const settings::FormsVariables &variables, settings::FormsVariable which) override;

    /// The program's column pop-up: the data table opens it, and the window closes it when it is
    /// shown, resized or closed; handed over by the program's assembly.
    void setColumnPopup(TPopupform &popup);

    TPopupform *columnPopup() const { return m_columnPopup; }

    /// The navigator, whose tree follows the selection and the shown steps; handed over by the
    /// program's assembly.
    void setNavigatorTree(NavigatorTree &tree) { m_navigatorTree = &tree; }

    void SyncNavigationGrid(bool stepPicked) override;
    void showActiveBlock(std::int32_t block) override;

    /// The colour lists; the first stays hidden.
    void fillColourBoxes();
    /// What the first showing of the program resets: the display mode and the line width.
    void resetForStartup();
    /// The axis line-width lists.
    void applyDeviceConfig(const instrument::DeviceConfig &config) override;

    // State shared with the main window and the tools.
    std::uint8_t ProcessingDisplayMode = 0;
    std::int32_t NyquistEqualiseRequest = 0;
    std::int32_t PickMode = 0;
    processing::tools::FitState Fit;
    /// The values of the hidden Panel8's labels: the block, cycle, step and point last picked.
    processing::SelectionPanel Panel8Values;

    /// The current, potential and time factors the special parameter's typed values are in.
    struct UnitFactors
    {
        double Current = 1.0;
        double Potential = 1.0;
        double Time = 1.0;
    } SpecialUnitFactors;

    void FormShow();
    void RedrawProcessingDiagram();
    void ShowProcessingStatus(const QString &text) override;
    /// A copy or save confirmation: panel 2 of the status bar, emptied by Timer2.
    void ShowTransientStatus(const QString &text) override;
    void ResetDiagramTypeColours();
    void ArrangePanelsForMode();

    void arrangePanels() override { ArrangePanelsForMode(); }

    void LayoutProcessingWindow();
    void UpdateTimeWindowControls();
    /// Sets ProcessingRedrawRequest: the next tick of Timer1 draws. Only a change of the data
    /// makes that pass compute the steps' points anew.
    void requestRedraw(data::RedrawCause cause) override;

    /// A request for what is shown, the slot of the view's own controls.
    void requestViewRedraw() { requestRedraw(data::RedrawCause::View); }

    void redrawNow(data::RedrawCause cause) override;

    // The histogram's panel, and the read-out, pictures and help around the diagrams.
    std::unique_ptr<ReportHistogramPanel> histogramPanel;
    std::unique_ptr<ProcessingChartControls> chartControls;

    /// The save dialogs of the window's exports; tests answer them.
    ChooseSavedFileName ChooseSaveName;
    /// Asks for a file with the save dialog and writes it through `write`: " Данные сохранены в
    /// файл" in the status bar, or the message when the write fails; nothing when cancelled.
    void saveToChosenFile(const QString &caption, const QString &filter, const QString &suffix,
            const std::function<bool(const QString &)> &write) override;
    QString chooseSaveName(
            const QString &caption, const QString &filter, const QString &suffix) override;
    void saveBitmapPicture(QCustomPlot &chart) override;
    /// Prints a chart on one page, or writes it as PDF where the system has no printer.
    void printWholeChart(QCustomPlot &chart) override;
    /// The context help of a panel or table under the mouse.
    void showContextHelp(processing::HelpArea area) override;
    void showReportTimeWindow() override;
    processing::UnitChoice unitChoice() const override;
    QColor paletteColour(int index) const override;

    processing::ProcessingUnits units() const override;
    void appendMessage(const QString &text) override;
    void repaintStatusBar() override;

    // Top bar.
    QFrame *Panel1, *Panel19, *Panel2, *Panel4, *Panel5, *Panel9, *Panel8;
    QRadioButton *RadioButton32, *RadioButton33, *RadioButton34; ///< DC, AC, AC+DC
    QRadioButton *RadioButton1, *RadioButton2, *RadioButton7, *RadioButton8, *RadioButton9,
            *RadioButton10, *RadioButton11, *RadioButton111, *RadioButton12;
    QRadioButton *RadioButton13, *RadioButton14, *RadioButton15, *RadioButton16, *RadioButton17,
            *RadioButton18, *RadioButton21;
    QLabel *Label55;
    QPushButton *BitBtn18, *BitBtn19; ///< "AC", "DC"
    QRadioButton *RadioButton30, *RadioButton31; ///< diagram or histogram
    QCheckBox *CheckBox1, *CheckBox2, *CheckBox4; ///< navigation grid, data table, settings
    QCheckBox *CheckBox16, *CheckBox54; ///< report table, manual processing
    TColorBox *ColorBox1; ///< the palette, hidden

    // Left panels.
    QFrame *Panel6;
    NavigationGrid *StringGrid2;
    QPushButton *BitBtn4;
    QFrame *Panel10;
    QTabWidget *PageControl1;
    QPushButton *BitBtn5;
    QComboBox *ComboBox15, *ComboBox16, *ComboBox17, *ComboBox18, *ComboBox21; ///< units
    QComboBox *ComboBoxEx1, *ComboBoxEx2;
    QComboBox *ComboBoxEx3; ///< axis line width
    QComboBox *ComboBoxEx4; ///< axis line width
    QComboBox *ComboBoxEx5; ///< line width
    TColorBox *ColorBox2, *ColorBox3, *ColorBox4;
    TColorBox *ColorBox5; ///< colour of the special calculated result
    QCheckBox *CheckBox3; ///< "Выделять активный шаг"
    QRadioButton *RadioButton3, *RadioButton4, *RadioButton5, *RadioButton6; ///< time separation
    QCheckBox *CheckBox17, *CheckBox66;
    QLineEdit *Edit3, *Edit4, *Edit45;
    QComboBox *ComboBox14;
    QCheckBox *CheckBox18, *CheckBox67;
    QLineEdit *Edit5, *Edit6, *Edit46;
    QRadioButton *RadioButton26, *RadioButton22, *RadioButton23, *RadioButton27, *RadioButton24,
            *RadioButton25;
    QLineEdit *Edit2;

    // Charts.
    QCustomPlot *Chart1, *Chart2, *Chart3;
    QFrame *Panel17, *Panel18, *Panel15;
    QPushButton *BitBtn23, *BitBtn24, *BitBtn26, *BitBtn29, *BitBtn30, *BitBtn32, *BitBtn17;
    QPushButton *SpeedButton1, *SpeedButton2, *SpeedButton5, *SpeedButton6, *SpeedButton11;
    QPushButton *SpeedButton3, *SpeedButton4, *SpeedButton7, *SpeedButton8, *SpeedButton12;

    // Right panels.
    QFrame *Panel11, *Panel7;
    DataTable *StringGrid1;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3; ///< copy columns 1, 2, 3 of the data table
    QPushButton *BitBtn6;

    // Bottom panel: the report table or the tool tabs.
    QFrame *Panel12;
    ReportTable *StringGrid3;
    QPushButton *BitBtn10, *BitBtn11, *BitBtn16;
    QFrame *Panel13, *Panel3;
    QLabel *Label36;
    QPushButton *SpeedButton13;
    QCheckBox *CheckBox53; ///< "Показать на диаграмме"
    QComboBox *ComboBox19, *ComboBox23, *ComboBox25;
    QLineEdit *Edit25, *Edit26;
    QLabel *Label62, *Label64, *Label67, *Label68;
    QCheckBox *CheckBox61;
    QTabWidget *PageControl2;
    std::array<QWidget *, 14> ToolTabs{}; ///< TabSheet6 .. TabSheet19 in page order
    QPushButton *BitBtn35, *BitBtn36, *BitBtn37; ///< pick the special parameter's bounds
    QFrame *Shape1;

    // The tool tabs, each over its page of PageControl2, which it fills.
    MultiplyDivideTab &multiplyDivideTab() { return *m_multiplyDivideTab; }

    SmoothingTab &smoothingTab() { return *m_smoothingTab; }

    ApproximationTab &approximationTab() { return *m_approximationTab; }

    PointDeletionTab &pointDeletionTab() { return *m_pointDeletionTab; }

    OhmicDropTab &ohmicDropTab() { return *m_ohmicDropTab; }

    ShiftTab &shiftTab() { return *m_shiftTab; }

    AnalysisTab &analysisTab() { return *m_analysisTab; }

    IntegrationTab &integrationTab() { return *m_integrationTab; }

    TafelTab &tafelTab() { return *m_tafelTab; }

    TransformationsTab &transformationsTab() { return *m_transformationsTab; }

    GeneratorsTab &generatorsTab() { return *m_generatorsTab; }

    ArraysTab &arraysTab() { return *m_arraysTab; }

    EquivalentCircuitsTab &equivalentCircuitsTab() { return *m_equivalentCircuitsTab; }

    LoadModelTab &loadModelTab() { return *m_loadModelTab; }

    // Result legend and status.
    QFrame *Panel22;
    QLabel *Label154, *Label155, *Label58, *Label69;
    StatusBar *StatusBar1;
    QTimer *Timer1; ///< the redraw poll
    QTimer *Timer2; ///< empties the transient status text

    // Handlers.
    void Timer1Timer();
    void Timer2Timer();
    void DcTypeClick();
    void DisplayModeClick(processing::DisplayMode mode);
    void BitBtn18Click();
    void BitBtn19Click();
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox4Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn23Click();
    void BitBtn24Click();
    void BitBtn26Click();
    void BitBtn32Click();
    void CheckBox16Click();
    void CheckBox54Click();
    void BitBtn38Click();
    void SpeedButton11Click();
    void SpeedButton12Click();

    // The report table, its column settings and the special parameter.
    void FillReportTable();
    void ResizeReportColumns();
    void SetBoundsQuantity();
    void ShowResultAxes();
    void UpdateResultLegend();
    void ApplyChartSettings();

    std::array<std::uint8_t, 50> ReportColumnFlags{}; ///< flag i: column i + 1 shown
    std::array<std::int32_t, 2> ProcessingAxisOffsets{}; ///< horizontal, vertical, px
    /// The column boxes of Panel13 by flag (27, 28, 32 and 33 have none here).
    std::array<QCheckBox *, 50> ReportColumnBoxes{};
    QCheckBox *CheckBox42, *CheckBox52;
    QPushButton *BitBtn12;
    QRadioButton *RadioButton28, *RadioButton29;
    QTimer *Timer3;
    QLabel *Label50, *Label51, *Label70;

    // Panel3: the special parameter's settings.
    QComboBox *ComboBox22, *ComboBox24;
    QLabel *Label47, *Label48, *Label52, *Label63, *Label53, *Label59, *Label60, *Label61, *Label65,
            *Label66, *Label54, *Label46;
    QLineEdit *Edit8, *Edit9, *Edit10;
    QRadioButton *RadioButton35, *RadioButton36, *RadioButton45;
    QFrame *Panel14, *Panel16;
    QRadioButton *RadioButton37, *RadioButton38, *RadioButton39, *RadioButton40, *RadioButton41;
    QRadioButton *RadioButton42, *RadioButton43, *RadioButton44;
    QPushButton *BitBtn33, *BitBtn34;
    QLabel *Label56, *Label57;

    // The view settings: the axis tabs, the frame and the title.
    QCheckBox *CheckBox9, *CheckBox10, *CheckBox11, *CheckBox15, *CheckBox12;
    QComboBox *ComboBox7, *ComboBox8, *ComboBox9, *ComboBox10, *ComboBox11, *ComboBox12;
    QPushButton *BitBtn9;
    QCheckBox *CheckBox5, *CheckBox6, *CheckBox7, *CheckBox14, *CheckBox8;
    QComboBox *ComboBox1, *ComboBox2, *ComboBox3, *ComboBox4, *ComboBox5, *ComboBox6;
    QPushButton *BitBtn8;
    QLineEdit *Edit1;
    QPushButton *SpeedButton9, *SpeedButton10;
    QCheckBox *CheckBox13;
    QComboBox *ComboBox13;
    QPushButton *BitBtn7;

    // Their handlers.
    void ReportColumnBoxClick(int flag);
    void RadioButton28Click();
    void StringGrid3Click(int row);
    void StringGrid3MouseDown(int column, QPoint globalPos);
    void BitBtn10Click();
    void BitBtn11Click();
    void BitBtn12Click();
    void Edit25KeyUp();
    void CheckBox61Click();
    void ComboBox25Change();
    void Timer3Timer();
    void SpeedButton13Click();
    void Label50Click();
    void BitBtn33Click();
    void ComboBox23Change();
    void CheckBox53Click();
    void Label58Click();
    void Label69Click();
    void PickButtonClick(int mode);
    void Chart1MouseMove(QPoint pos);
    /// A press on the pick bar at `pos` on Chart1.
    void Shape1MouseDown(QPoint pos);
    void CancelPick();
    void Edit8KeyUp(QLineEdit *edit);
    void SpeedButton9Click();
    void SpeedButton10Click();
    void OffsetButtonClick(bool horizontal, bool increase);
    void ComboBox15Change();
    void ComboBox16Change();
    void ComboBox17Change();
    void ComboBox18Change();
    void ColorBox2Change();
    void CheckBox3Click();

    // The tool host: what every tool tab asks of the window (TDiagramForm2Tools.cpp).

    data::OpenDataStore &openData() override { return m_store; }

    processing::tools::FitState &fit() override { return Fit; }

    void drawToolPreview(const std::vector<double> &x, const std::vector<double> &y) override;
    void markDiagramTypes(const std::vector<std::string_view> &red) override;
    void showMessage(const QString &text) override;
    void appendAnalysisLog(const QString &text) override;
    std::optional<double> convertTypedNumber(QLineEdit *edit) override;
    std::optional<int> convertTypedCount(QLineEdit *edit, int min, int max) override;
    using ToolHost::stepTypedCount;
    bool stepTypedCount(QLineEdit *edit, int delta, int min, int max,
            processing::tools::StepLimits limits) override;
    bool runTool(QPushButton *execute, const std::function<void()> &run) override;
    bool runLongTool(QPushButton *execute, QPushButton *stop,
            std::function<ToolApply(const processing::tools::ToolControl &)> compute) override;
    using ToolHost::runEditTool;
    void runEditTool(QPushButton *run, processing::tools::UndoTab tab,
            const processing::tools::EditPass &pass, processing::tools::ProcessingScope scope,
            const std::function<void()> &applied) override;

    bool toolRunning() const override { return m_toolRun.Busy; }

    void registerUndoButton(processing::tools::UndoTab tab, QPushButton *button) override;
    void takeUndoSnapshot(processing::tools::UndoTab tab) override;
    void changeWithUndo(
            processing::tools::UndoTab tab, const std::function<void()> &change) override;
    void regenerateWithUndo(
            processing::tools::UndoTab tab, const std::function<void()> &change) override;
    /// Every "Отменить" (`BitBtn60Click` .. `BitBtn64Click`, `BitBtn88Click`): the snapshot
    /// written back, all six disabled, a redraw.
    void UndoClick();
    /// Brings the "Отменить" buttons in line with the snapshot; a load since it disables them.
    void updateUndoButtons() override;

    const processing::tools::UndoStore &undoStore() const { return m_undo; }

    /// The bytes held for the next edit: the memory being made ready for the first one after
    /// a load, the undo snapshot's and the edit copies' kept from run to run.
    std::size_t editMemoryBytes() const
    {
        return m_firstRunMemory.plannedBytes() + m_undo.heldBytes() + m_editMemory.heldBytes();
    }

    /// Whether the memory of the first edit after a load is being made ready.
    bool firstEditMemoryPending() const { return m_firstRunMemory.pending(); }

    /// The window's typed-number fields: what a refused text is put back to.
    TypedFieldGuard &typedFields() { return *m_typedFields; }

    void registerRangeGroup(
            processing::tools::RangeGroup group, RangeGroupControls controls) override;
    void ApplyAllDataRanges() override;

    processing::tools::StepAddress activeStep() const override;
    processing::tools::DcDiagramType shownDcType() const override;
    processing::AcDiagramType shownAcType() const override;
    /// The impedance type selected, "X (F)" even while disabled.
    processing::AcDiagramType selectedAcType() const override;
    processing::tools::DisplayMode displayMode() const override;
    processing::tools::FittedQuantity shownFittedQuantity() const override;
    void showDcType(processing::tools::DcDiagramType type) override;
    void showAcType(processing::AcDiagramType type) override;
    void showDisplayMode(processing::tools::DisplayMode mode) override;
    void enableXfType() override;
    bool showsResultOnDiagram() const override;
    bool toolPanelShown() const override;
    bool isFrontToolPage(const QWidget *page) const override;
    bool manualProcessing() const override;
    void watchToolPanel(QObject *context, std::function<void()> changed) override;
    int unitItem(processing::UnitBox box) const override;
    void followUnit(processing::UnitBox box, QLabel *label) override;

    void currentUnitChosen() override { ComboBox15Change(); }

    void showFittedPolynomialChoices(bool plainShift, bool plainSmoothing) override;
    void takeFittedPolynomialChoices() override;
    void allowPointDeletionKinds(bool dc, bool ac) override;
    void integrationRangeKeyUp(bool first) override;

    void closeToolPanel() override { BitBtn38Click(); }

    /// The messages a pass has shown, one per cause, so a broken setting is not repeated at
    /// every tick.
    const std::set<QString> &shownPassMessages() const { return m_passMessages; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    /// saveToChosenFile for a save that writes `written` from the name chosen.
    void saveAsked(const QString &caption, const QString &filter, const QString &suffix,
            const WrittenFiles &written, const std::function<bool(const QString &)> &write);
    void buildTopBar();
    void buildSidePanels();
    void buildCharts();
    void buildBottomPanels();
    void buildToolTabs();
    void connectHandlers();
    void alignRegions();
    void setPanelWidth(QWidget *panel, int width);
    void applyChartWidths(const processing::ChartWidths &widths);
    processing::ChartWidths chartWidths() const;
    int availableWidth() const;
    void splitChart(bool pressedOnChart1, QPushButton *button);
    void disableFittedPolynomialChoices();
    void updateApproximationEnabling();

    // Steps of the pass.
    /// The caption and status of a running pass; the DC points of the shown steps.
    std::int64_t startPass();
    void forceTimeFromZeroForCalculatedParameters();
    void resetResultPicking();
    void refreshSelectionPanelsAndGrids();
    void showFirstShownStepInsteadOfHiddenOne();
    /// One DC series per navigator node.
    void addSeriesForEveryNode();
    void fillReportRecords();
    void drawToolPanelOverlay();
    void showActiveBlockChargePanel(const processing::ProcessingUnits &units);
    void applyOwnAxisTitles();
    void refreshGridsAndLayout();
    /// A pass slower than the user should wait for advises them in the status bar.
    void adviseOnSlowPass(std::chrono::steady_clock::time_point start);
    void drawDcDiagram(const processing::ProcessingUnits &units, std::int64_t shownTotal);
    void applyManualAxisRanges();
    void writeAutomaticRanges();
    void showActiveBlockCharge(const processing::ProcessingUnits &units);
    void reportPassMessage(const QString &text);
    /// The end of a poll tick that drew: the window refreshed and the impedance plane equalised
    /// once the pass has settled, with the event loop running meanwhile.
    void finishPass();
    /// Gives back what is held for the data only while the window shows them: the memory made
    /// ready for the first edit and the fits' working memory. Never while a tool runs.
    void releaseIdleMemory();
    /// Runs a part of a poll tick; an exception ends it with its message, shown once per cause.
    bool runPassStep(const std::function<void()> &step);
    /// After a pick or a toggle in the navigation grid: the navigator's tree and the charts.
    void navigationGridPicked();
    processing::DcDiagramSettings dcSettings(const processing::ProcessingUnits &units) const;

    // Routines of the window's other concerns the pass calls in its order; each keeps its place
    // here so the pass stays whole while they are filled.
    void FillNavigationAndDataGrids();

    void RedrawAcDiagram();

    /// The histogram's series are made anew at every pass; filled when it is shown.
    void RedrawHistogram();
    void FillHistogram();

    void DrawProcessingOverlay();

    void UpdateApproximationControls();

    void EqualiseNyquistAxes();
    /// Equalises the impedance plane again once its plot area has changed size since.
    void followPlotAreaSize();
    processing::AcDiagramSettings acSettings(const processing::ProcessingUnits &units) const;
    processing::PlotArea acPlotArea() const;
    void connectAcTypeHandlers();

    void closeColumnPopup();

    void buildReportControls();
    void buildSpecialParameterPanel();
    void buildViewSettings();
    void connectReportHandlers();
    void connectSpecialHandlers();
    void connectViewHandlers();
    processing::ReportRowMode reportRowMode() const;
    processing::StepReportControls stepReportControls() const;
    processing::ChartViewControls chartViewControls() const;
    void drawResultFigure(const processing::SpecialParameterFigure &figure,
            const processing::StepReportSettings &settings);
    void rescaleSpecialEdits(processing::UnitBox box, int item);
    QComboBox *unitBox(processing::UnitBox box) const;
    /// The type buttons of the top bar with the diagram type each selects.
    using DcTypeButtons =
            std::array<std::pair<QRadioButton *, processing::tools::DcDiagramType>, 9>;
    using AcTypeButtons = std::array<std::pair<QRadioButton *, processing::AcDiagramType>, 7>;
    DcTypeButtons dcTypeButtons() const;
    AcTypeButtons acTypeButtons() const;
    void padAxisOffsets(QCustomPlot *chart);
    /// Sets a chart's title, made by the first pass that has one, in the look the settings give.
    void setChartTitle(QCustomPlot &chart, const QString &text);
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    bool m_boundsMessageShown = false; ///< the bounds' conversion message, told once
    std::set<std::string> m_marginMessages; ///< Edit1's conversion messages, one per cause

    /// What an offset last made of an axis's range.
    struct PaddedRange
    {
        QCPRange Given; ///< the range before the offset
        int Pixels = 0; ///< the plot area's pixels along the axis then
        QCPRange Padded; ///< the range drawn
    };

    std::map<QCPAxis *, PaddedRange> m_paddedRanges;
    /// What ApplyChartSettings last gave Chart1, Chart2 and Chart3, and whether the chart had
    /// its title then (the first pass makes it).
    std::array<std::optional<std::pair<processing::ChartAppearance, bool>>, 3> m_chartAppearances;

    data::OpenDataStore &m_store;
    ProgramShell &m_shell;
    TPopupform *m_columnPopup = nullptr;
    NavigatorTree *m_navigatorTree = nullptr;
    std::set<QString> m_passMessages;
    /// The report headers' widths in the font they were measured in: every pass lays the
    /// columns out again, and shaping their texts each time showed in its time.
    QFont m_reportHeaderFont;
    QHash<QString, int> m_reportHeaderWidths;
    std::set<std::string> m_overlayMessages; ///< the overlay's conversion messages already told
    int m_chart1Width = 50; ///< kept while Chart1 is aligned to a side
    int m_chart3Width = 1; ///< kept while Chart3 is aligned to a side
    int m_acSeriesCreated = 10;
    int m_lastCaptionThinning = 1;
    /// The DC chart's plans of the last two passes: the series draw from the last, and the one
    /// before lends its memory to the next pass once nothing draws from it.
    std::shared_ptr<processing::DcDiagramPlan> m_dcPlan;
    std::shared_ptr<processing::DcDiagramPlan> m_spareDcPlan;
    std::optional<processing::AxisRangeOutcome> m_horizontalRange; ///< typed, for this pass
    std::optional<processing::AxisRangeOutcome> m_verticalRange;
    std::array<bool, 2> m_axisTextMessageShown{}; ///< a text that is no number, told once

    processing::tools::ToolRunState m_toolRun;

    /// Runs `change` after BeginRun has given `before`, then ends the run with it.
    void changeAfterSnapshot(std::optional<processing::tools::UndoStore> before,
            const std::function<void()> &change);

    processing::tools::UndoStore m_undo;
    /// What the editing tabs' last apply replaced, for the next run's copies of its steps.
    processing::tools::EditMemory m_editMemory;
    /// What the first run after a load takes, made ready at the window's tick after it.
    processing::tools::FirstRunMemory m_firstRunMemory;
    std::array<QPushButton *, processing::tools::UndoTabCount> m_undoButtons{};
    std::array<RangeGroupControls, 4> m_rangeGroups{};
    bool m_stopPressed = false; ///< the stop button of the long run in progress

    std::unique_ptr<TypedFieldGuard> m_typedFields;
    std::unique_ptr<MultiplyDivideTab> m_multiplyDivideTab;
    std::unique_ptr<SmoothingTab> m_smoothingTab;
    std::unique_ptr<ApproximationTab> m_approximationTab;
    std::unique_ptr<PointDeletionTab> m_pointDeletionTab;
    std::unique_ptr<OhmicDropTab> m_ohmicDropTab;
    std::unique_ptr<ShiftTab> m_shiftTab;
    std::unique_ptr<AnalysisTab> m_analysisTab;
    std::unique_ptr<IntegrationTab> m_integrationTab;
    std::unique_ptr<TafelTab> m_tafelTab;
    std::unique_ptr<TransformationsTab> m_transformationsTab;
    std::unique_ptr<GeneratorsTab> m_generatorsTab;
    std::unique_ptr<ArraysTab> m_arraysTab;
    std::unique_ptr<EquivalentCircuitsTab> m_equivalentCircuitsTab;
    std::unique_ptr<LoadModelTab> m_loadModelTab;
    processing::NyquistExtremes m_acExtremes; ///< of the last pass, for the aspect point
    processing::AcDiagramType m_acShownType = processing::AcDiagramType::ImRe;
    QSize m_equalisedArea; ///< the plot area the impedance plane was last equalised on
    /// Equalisings in a row that a layout asked for on a chart of one size: margins that change
    /// with the ranges may never settle.
    int m_areaFollows = 0;
    QSize m_followedChartSize;
};

} // namespace ovalis::ui
