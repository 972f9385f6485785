#pragma once

#include "core/common/Result.h"
#include "core/techniques/EditorApply.h"
#include "core/techniques/EditorCaptions.h"
#include "core/techniques/EditorFields.h"
#include "core/techniques/EditorTables.h"
#include "core/techniques/EditorTexts.h"
#include "core/techniques/ModeChecks.h"
#include "core/techniques/ModeParameterFile.h"
#include "core/techniques/OcpWait.h"
#include "ui/shell/CoreObjects.h"
#include "ui/shell/DeviceConfigView.h"
#include "ui/shell/EditorWindow.h"
#include "ui/widgets/ProgramWindow.h"
#include "ui/widgets/TypedFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include <array>
#include <filesystem>
#include <map>
#include <tuple>
#include <vector>

class QCustomPlot;

namespace ovalis::ui {

class ProgramShell;
class StatusBar;
class TPROGForm;

/// The single-mode editor: one technique, the single mode or one programmer step, edited in the
/// editor's own units and applied as a mode parameter file. The rules live in core/techniques
/// over EditorFields; this window copies its controls into those fields and shows the result.
class TWorkForm : public ProgramWindow, public EditorWindow, public DeviceConfigView
{
    Q_OBJECT

public:
    TWorkForm(CoreObjects core, ProgramShell &shell, QWidget *parent = nullptr);

    /// The programmer whose steps it edits; set once by the program's assembly.
    void setProgrammer(TPROGForm &programmer) { m_programmer = &programmer; }

    // What the main window asks of it.
    QWidget &window() override { return *this; }

    void setMinChronoStepCaption(const QString &text) override;
    void showActiveChannel(bool severalChannels, int channel) override;
    void resetValueTable() override;
    /// The techniques, ranges and amplifier modes of the loaded model.
    void applyDeviceConfig(const instrument::DeviceConfig &config) override;
    /// Opens step `step` of the programmer for editing.
    void editProgrammerStep(int step);
    /// "Шаг программатора N" with the step being edited.
    void showProgrammerStepCaption(int step);

    // The editor's spine.
    void FormShow();
    /// A technique was chosen in the list; SelectedModeKind already names it.
    void SelectMode(const QString &name);
    void BitBtn1Click(); ///< "Применить"
    /// The second half of "Применить": writes the technique where the work type wants it.
    void StoreAppliedMode();
    void BitBtn7Click(); ///< "Сохранить": asks for a work file and saves into it
    void BitBtn8Click(); ///< "Открыть": asks for a work file and opens it
    /// "Сохранить" with the file already chosen.
    void SaveWorkFile(const std::filesystem::path &path);
    /// "Открыть" with the file chosen; an empty path is a cancelled dialog.
    void OpenWorkFile(const std::filesystem::path &path);
    void Timer2Timer();

    /// Writes the editor's technique to `path`. A failure changes nothing and says why.
    Status WriteModeFile(const std::filesystem::path &path);
    /// Fills the editor from `path`. A file that cannot be read changes nothing and says why.
    Status ReadModeFile(const std::filesystem::path &path);
    /// Checks and corrects the fields, then forecasts. A text that is no number stops it and
    /// with it the write or read that asked for it.
    Status ValidateMode();
    Status ForecastMode();

    // Layout, captions and the mode list.
    void LayoutEditorPanels();
    void UpdateModeCaptions();
    void ShowInstrumentOptions();
    void ShowEditorWarning(const QString &text, int level);
    void ClearMode();
    void preparejobselect();
    void whitealllabels();
    /// The click on the list entry of `kind`.
    void modeEntryClick(techniques::ModeKind kind);
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn9Click();
    void BitBtn10Click();
    void FormClose();

    // Units and field edits.
    void unitListChange(techniques::UnitQuantity quantity);
    void startBlink();
    void stopBlink();
    void Timer1Timer();
    void ComboBox2Change();
    void ComboBox25Change();
    void ComboBox5Change();
    void ComboBox11Change();
    void BitBtn11Click();
    void BitBtn12Click();
    /// The sweep direction buttons: `up` gives the rate its magnitude, else minus it.
    void setSweepDirection(QLineEdit *rate, bool up);
    // Descriptions, tables, spin buttons and help.
    void showDescription(techniques::DescriptionPanel panel);
    void BitBtn13Click(); ///< the pulse-count help
    void showContextHelp(techniques::HelpRegion region);
    void BitBtn35Click(); ///< "Очистить таблицу"
    void BitBtn36Click(); ///< "Задать длительности:"
    /// A count field's arrow.
    void spinClick(QLineEdit *field, techniques::CountField which, bool up);
    /// SpeedButton11Click and SpeedButton12Click: the table's row selector.
    void rowSelectorClick(bool up);
    /// BitBtn33Click and BitBtn32Click, "Задать количество".
    void pulseCountsClick();
    void SpeedButton13Click();
    void SpeedButton14Click();
    void Chart1Click();
    /// The double click on the list entry of `kind`.
    void modeEntryDblClick(techniques::ModeKind kind);

    /// Notes the unit lists' positions as those the fields' values are in.
    void rememberUnits();

    /// The editor's fields as the controls hold them, and back.
    techniques::EditorFields collectFields() const;
    void showFields(const techniques::EditorFields &fields);

    /// The list entry of a kind; nullptr for None.
    QLineEdit *modeEntry(techniques::ModeKind kind) const;
    /// The technique panel of a kind; nullptr for None.
    QFrame *modePanel(techniques::ModeKind kind) const;

    std::uint8_t SelectedModeKind() const;
    void setSelectedModeKind(techniques::ModeKind kind);
    /// In single-mode work, notes whether the technique shown is the one its mode file holds,
    /// which is what a start runs.
    void noteShownModeApplied(bool applied);

    double PotentialFactor = 1.0;
    double CurrentFactor = 1.0;
    double TimeFactor = 1.0;
    double ChargeFactor = 1.0;
    double NewUnitFactor = 1.0;
    double ForecastDuration = 0.0; ///< s, line 111 of the next file written
    double ForecastMemoryPercent = 0.0; ///< line 112
    std::uint8_t OcpWaitActive = 0;
    int WarningLevel = 0;

    // Header.
    QFrame *Panel1;
    QLabel *Label37; ///< what is edited
    QLabel *Label44; ///< the chosen technique
    QCheckBox *CheckBox19; ///< "Включить проверку E РЦ"
    QLabel *Label109; ///< the measured open-circuit potential, or why there is none
    /// An open-circuit measurement ran since the last Apply that asked for none.
    bool OcpMeasured = false;
    QLabel *Label111;
    QLabel *Label112; ///< the active channel
    // Technique list and units.
    QListWidget *ListBox1;
    QLineEdit *Edit101;
    QLineEdit *Edit102;
    QLineEdit *Edit103;
    QLineEdit *Edit104;
    QLineEdit *Edit105;
    QLineEdit *Edit106;
    QLineEdit *Edit107;
    QLineEdit *Edit108;
    QLineEdit *Edit38;
    QLineEdit *Edit39;
    QFrame *Panel11;
    QComboBox *ComboBox27; ///< potential unit
    QComboBox *ComboBox31; ///< current unit
    QComboBox *ComboBox32; ///< time unit
    QComboBox *ComboBox33; ///< charge unit
    QLabel *Label73; ///< "<- Выберите рабочий режим"
    // Technique panels.
    QFrame *Panel5; ///< stationary
    QFrame *Panel6; ///< steps
    QFrame *Panel7; ///< linear sweep
    QFrame *Panel8; ///< cyclic sweeps and the pulse sweep
    QFrame *Panel9; ///< value/duration table
    QFrame *Panel10; ///< impedance
    QFrame *Panel19; ///< analytical pulse voltammetry
    QLabel *CyclicTitle; ///< the cyclic panel's title
    QLabel *ChronoTitle; ///< the table panel's title
    QLabel *Label99; ///< the pulse's sampling interval, µs
    QLabel *Label102; ///< stored pulses
    QLabel *Label104; ///< seconds between two stored pulses
    QLabel *Label108; ///< ratio of two successive frequencies
    QProgressBar *ProgressBar1; ///< the amplitude gauge
    QFrame *Shape1; ///< beside "Отключить ячейку после завершения"
    QFrame *Shape2; ///< beside the analyser setting
    QFrame *Shape3; ///< around "Измерить потенциал РЦ до"
    QFrame *Shape6; ///< around "Включить проверку E РЦ"
    QLineEdit *Edit3;
    QLineEdit *Edit7;
    QLabel *Label66; ///< caption of Edit3
    QLabel *Label67;
    QLabel *Label70;
    QLineEdit *Edit8;
    QLineEdit *Edit9;
    QLineEdit *Edit25;
    QLineEdit *Edit26;
    QLabel *Label46;
    QLabel *Label47;
    QLabel *Label49;
    QLabel *Label8; ///< step height
    QLabel *Label107;
    QLineEdit *Edit10;
    QLineEdit *Edit11;
    QLineEdit *Edit12;
    QLineEdit *Edit13;
    QLineEdit *Edit14;
    QLineEdit *Edit27;
    QLabel *Label18;
    QLabel *Label19;
    QLabel *Label50;
    QLabel *Label51;
    QLabel *Label52;
    QLabel *Label53;
    QLabel *Label69;
    QLabel *Label91;
    QLabel *Label92;
    QLineEdit *Edit15;
    QLineEdit *Edit16;
    QLineEdit *Edit17;
    QLineEdit *Edit18;
    QLineEdit *Edit19;
    QLineEdit *Edit33;
    QLabel *Label24;
    QLabel *Label25;
    QLabel *Label26; ///< "Количество циклов"
    QLabel *Label71; ///< the idle-cycle caption
    QLabel *Label54;
    QLabel *Label55;
    QLabel *Label56;
    QLabel *Label57;
    QLabel *Label88;
    QLabel *Label89;
    QFrame *Panel12;
    QPushButton *BitBtn33;
    QComboBox *ComboBox11; ///< the table's time unit
    QTableWidget *StringGrid1; ///< value table of the arbitrary techniques, rows 1..30
    QLabel *Label76; ///< shortest row duration
    QPushButton *BitBtn32;
    QPushButton *BitBtn11; ///< reduce the table
    QPushButton *BitBtn12; ///< enlarge the table
    QPushButton *BitBtn35; ///< "Очистить таблицу"
    QLineEdit *Edit36; ///< rows 1..n
    QPushButton *BitBtn36; ///< "Задать длительности:"
    QLineEdit *Edit37;
    QLineEdit *Edit20;
    QLineEdit *Edit21;
    QLineEdit *Edit22;
    QLineEdit *Edit23;
    QLineEdit *Edit24;
    QComboBox *ComboBox6;
    QComboBox *ComboBox10;
    QLabel *Label58;
    QLabel *Label59;
    QCheckBox *CheckBox20;
    QRadioButton *RadioButton1; ///< "Быстродействие"
    QRadioButton *RadioButton2; ///< "Точность"
    QCheckBox *CheckBox21;
    // Analytical pulse voltammetry.
    QLineEdit *EditAnalyticalStart;
    QLineEdit *EditAnalyticalEnd;
    QLineEdit *EditAnalyticalRate;
    QLineEdit *EditAnalyticalPulseCount;
    QComboBox *ComboBoxAnalyticalStart;
    QComboBox *ComboBoxAnalyticalEnd;
    QTableWidget *StringGridAnalytical; ///< ten pulses: height, duration, growth
    QComboBox *ComboBoxAnalyticalTechnique;
    QLineEdit *EditAnalyticalSkip;
    QLineEdit *EditAnalyticalAverage;
    QComboBox *ComboBoxAnalyticalFirst;
    QComboBox *ComboBoxAnalyticalOperation;
    QComboBox *ComboBoxAnalyticalSecond;
    // Reference pairs: the "Отн. Е РЦ" box and the three-way list of each set value.
    QCheckBox *CheckBox7;
    QCheckBox *CheckBox8;
    QCheckBox *CheckBox9;
    QCheckBox *CheckBox10;
    QCheckBox *CheckBox11;
    QCheckBox *CheckBox12;
    QCheckBox *CheckBox13;
    QCheckBox *CheckBox14;
    QCheckBox *CheckBox15;
    QCheckBox *CheckBox16;
    QCheckBox *CheckBox17;
    QCheckBox *CheckBox18;
    QComboBox *ComboBox101;
    QComboBox *ComboBox12;
    QComboBox *ComboBox13;
    QComboBox *ComboBox14;
    QComboBox *ComboBox15;
    QComboBox *ComboBox16;
    QComboBox *ComboBox17;
    QComboBox *ComboBox21;
    QComboBox *ComboBox22;
    QComboBox *ComboBox18;
    QComboBox *ComboBox19;
    QComboBox *ComboBox20;
    // Spin buttons of the count fields and the table's row selector.
    std::array<QPushButton *, 13> SpeedButton{}; ///< SpeedButton[1]..SpeedButton[12]
    // Description buttons.
    QPushButton *BitBtn25;
    QPushButton *BitBtn26;
    QPushButton *BitBtn27;
    QPushButton *BitBtn28;
    QPushButton *BitBtn29;
    QPushButton *BitBtn30;
    // Device settings.
    QFrame *Panel3;
    QPushButton *SpeedButton14; ///< the panel's title button
    QPushButton *BitBtn3;
    QPushButton *BitBtn4;
    QRadioButton *RadioButton3; ///< "Вольтметр"
    QRadioButton *RadioButton4; ///< "Потенциостат"
    QRadioButton *RadioButton5; ///< "Гальваностат"
    QRadioButton *RadioButton6; ///< "Источник напряжения"
    QComboBox *ComboBox1; ///< potential range
    QComboBox *ComboBox2; ///< current range
    QComboBox *ComboBox25; ///< current range mode
    QLabel *Label6;
    QComboBox *ComboBox5; ///< finest current range for automatic ranging
    QLabel *Label4; ///< the rate caption
    QLineEdit *Edit1;
    QLabel *Label63;
    QComboBox *ComboBox3; ///< registration rate mode
    QFrame *Panel13; ///< pulse interval display
    QFrame *Bevel1; ///< separator of the analog-speed row
    QLabel *Label5; ///< "Аналоговое быстродействие"
    QComboBox *ComboBox4; ///< analog speed
    QCheckBox *CheckBox22; ///< "IR - компенсация"
    QLineEdit *Edit2;
    QProgressBar *ProgressBar2;
    QLabel *Label64; ///< "Ом"
    // Start and finish.
    QFrame *Panel4;
    QPushButton *SpeedButton13;
    QPushButton *BitBtn5;
    QPushButton *BitBtn6;
    QCheckBox *CheckBox1;
    QLineEdit *Edit29;
    QLineEdit *Edit30;
    QFrame *Panel15;
    QCheckBox *CheckBox2;
    QLineEdit *Edit31;
    QLineEdit *Edit32;
    QFrame *Panel16;
    QCheckBox *CheckBox3;
    QComboBox *ComboBox7;
    QLineEdit *Edit4;
    QLabel *Label60;
    QCheckBox *CheckBox4;
    QComboBox *ComboBox8;
    QLineEdit *Edit5;
    QLabel *Label61;
    QCheckBox *CheckBox5;
    QComboBox *ComboBox9;
    QLineEdit *Edit6;
    QLabel *Label62;
    QLabel *Label48; ///< "Длительность установления"
    QPushButton *BitBtn31;
    QLineEdit *Edit28;
    QLabel *Label65; ///< the settling unit
    QFrame *Panel18; ///< pulse counts
    QLineEdit *Edit34;
    QLineEdit *Edit35;
    QPushButton *BitBtn13;
    // Forecast.
    QCustomPlot *Chart1;
    QFrame *Panel17; ///< legend
    QCheckBox *CheckBox6;
    QLabel *Label95;
    QLabel *Label96;
    QPushButton *BitBtn9;
    QPushButton *BitBtn10;
    // Footer.
    QFrame *Panel2;
    QPushButton *BitBtn1; ///< "Применить"
    QPushButton *BitBtn7; ///< "Сохранить"
    QPushButton *BitBtn8; ///< "Открыть"
    QPushButton *BitBtn2; ///< "Выход"
    QFrame *Shape4;
    QLabel *Label110; ///< the warning text
    StatusBar *StatusBar1;
    QTimer *Timer1; ///< the Apply blink
    QTimer *Timer2; ///< the open-circuit wait's time limit

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    using ReferenceBinding = std::tuple<QCheckBox *, QComboBox *,
            techniques::ReferenceField techniques::EditorFields::*>;
    /// Which control holds which field, listed once for copying in and out.
    std::vector<std::pair<QLineEdit *, std::string techniques::EditorFields::*>>
    textBindings() const;
    std::vector<std::pair<QComboBox *, int techniques::EditorFields::*>> listBindings() const;
    std::vector<std::pair<QCheckBox *, bool techniques::EditorFields::*>> boxBindings() const;
    std::vector<ReferenceBinding> referenceBindings() const;
    void showRangeFit(const techniques::RangeFit &fit);

    void buildHeaderAndList();
    void buildTechniquePanels();
    void buildStationaryStepsLinear();
    void buildSweepTableImpedance();
    void buildAnalyticalPanel();
    void buildDeviceSettings();
    void buildStartFinish();
    void buildChartAndFooter();
    void connectHandlers();
    void connectHelpHandlers();
    void showMessageLines(const std::vector<std::string> &lines);
    void setInitialValues();

    void applyCaptions(const techniques::EditorCaptions &captions);
    void applyColours(const std::vector<techniques::FieldColour> &colours);
    void applyLabels(const std::vector<techniques::LabelText> &labels);
    void showForecast(const techniques::ForecastReport &report);
    void drawForecast(const techniques::ForecastReport &report);
    /// A check that could not finish is reported on the warning line.
    void reportFailure(const Status &status);
    techniques::CheckContext checkContext() const;
    /// Collects the fields once, passes them through the core's Apply towards `file` (empty:
    /// captions and check only) and shows the outcome once.
    techniques::EditorApplyReport applyFields(const std::filesystem::path &file);
    /// Shows what a check found; a text that is no number is its error.
    Status showCheck(const techniques::CheckReport &report);
    techniques::CaptionContext captionContext() const;
    void showOnlyPanel(techniques::ModeKind kind);
    void fillRangeLists(techniques::ModeKind kind);
    void setupTableForKind(techniques::ModeKind kind);
    void applyVoltmeterRule(techniques::ModeKind kind);
    void setJobLabel(const QString &text, bool blue);
    void finishOcpWait(techniques::OcpWait::Outcome outcome);
    void pollOcpWait();
    void setEditorButtonsEnabled(bool enabled);
    bool activeChannelIdle() const;
    void deriveFactors();
    void setFactors(const techniques::EditorFactors &factors);
    std::filesystem::path programFolder() const;
    std::filesystem::path workSetupFolder() const;
    char separator() const;
    int rows() const;

    CoreObjects m_core;
    ProgramShell &m_shell;
    TPROGForm *m_programmer = nullptr;
    std::uint8_t m_selectedKind = 0;
    std::array<int, 4> m_units{0, 0, 0, 2}; ///< potential, current, time, charge positions
    bool m_updating = false; ///< fields are being shown: handlers only blink
    bool m_blinkRed = false;
    techniques::OcpWait m_ocpWait;
    QTimer *m_ocpPoll;
    int m_ocpChannel = 1;
    techniques::TableCellMarks m_tableMarks; ///< the last validation's marks of the table
    TypedFields m_typedFields; ///< the checked fields with their last accepted texts
    /// The largest iR-compensation resistance of each (potential, current) range pair, ohm.
    std::map<std::pair<int, int>, double> m_rangeLimits;
};

} // namespace ovalis::ui
