#pragma once

#include "core/device/DeviceCommands.h"
#include "core/service/AnalyserBench.h"
#include "core/service/CalibrationCells.h"
#include "core/service/CalibrationProcedures.h"
#include "core/service/CalibrationSession.h"
#include "ui/shell/CoreObjects.h"
#include "ui/shell/DeviceConfigView.h"
#include "ui/shell/ServiceWindow.h"
#include "ui/widgets/ProgramWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <array>
#include <functional>
#include <vector>

namespace ovalis::ui {

class ProgramShell;

/// The calibration window: shows, edits, saves, loads and writes the instrument's calibration
/// constants, runs the calibration procedures and holds the analyser's service tools. While it
/// is shown it drives the port itself and the device thread leaves the channels alone.
class TClDiagram;

class TCLForm : public ProgramWindow, public ServiceWindow, public DeviceConfigView
{
    Q_OBJECT

public:
    TCLForm(CoreObjects core, ProgramShell &shell, QWidget *parent = nullptr);

    /// Its chart window and the service window it gives way to; set once by the assembly.
    void setPeers(TClDiagram &chart, QWidget &service);

    QWidget &window() override { return *this; }

    void setChannelPresent(int channel, bool present) override;

    /// The calibration window has no polarisation mark.
    void setPolarisationMarkVisible(bool) override { }

    void showAnalyserGain(int gain) override;
    /// The analyser's shunt and potential range lists of a model with an impedance module.
    void applyDeviceConfig(const instrument::DeviceConfig &config) override;

    /// Reads the constants of channel `channel` and shows them; the read's error count.
    std::int32_t readcltoform(int channel);
    /// Packs the window's values and writes them to the channel selected before; the
    /// acknowledgement's error count, or -1 when the block was refused and nothing was sent.
    std::int32_t writeformtocl();

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn27Click();
    void BitBtn22Click();
    void BitBtn23Click();
    void CancelPromptClick();

    void BitBtn14Click();
    void BitBtn16Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void Timer1Timer();
    void BitBtn9Click();
    void BitBtn10Click();
    void BitBtn11Click();
    void BitBtn12Click();
    void BitBtn13Click();
    void BitBtn15Click();
    void BitBtn17Click();
    void BitBtn18Click();
    void BitBtn19Click();
    void BitBtn20Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void BitBtn21Click();
    void Button1Click();
    void BitBtn24Click();
    void BitBtn25Click();
    void BitBtn26Click();

    /// The channel of the selected radio button; 1 when none is selected or the instrument has
    /// one channel.
    int chosenChannel() const;
    /// The cells' texts as they stand.
    service::CalibrationTexts cellTexts() const;
    /// Shows the cells the current block form carries.
    void showValues(const service::CalibrationValues &values);
    /// When set, gives the path of a backup or sine-array file instead of the file dialogs (to
    /// save: the name to write, as the save dialog gives it).
    std::function<QString(const QString &caption, bool save)> chooseFile;

    std::array<QRadioButton *, 8> RadioButtons{};
    QTableWidget *StringGrid1; ///< ADC
    QTableWidget *StringGrid2; ///< DAC
    QTableWidget *StringGrid3; ///< analyser references
    QLineEdit *Edit1; ///< serial number
    QCheckBox *CheckBox1; ///< "FRA присутствует"
    QCheckBox *CheckBox4; ///< "IRc присутствует"
    QCheckBox *CheckBox5; ///< "Планировщик есть"
    QLabel *Label4; ///< status of the last operation
    QLineEdit *Edit2; ///< the operator's reference value
    QComboBox *ComboBox1; ///< its prefix
    QComboBox *ComboBox11; ///< the one current range of "Ток диапазона"
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn4, *BitBtn5, *BitBtn6, *BitBtn27, *BitBtn22,
            *BitBtn23;
    QPushButton *CancelPrompt; ///< ends a wait for the operator without a value
    QLabel *PromptLabel; ///< what the procedure waits for

    QGroupBox *GroupBox1; ///< "FRA"
    QLineEdit *Edit3, *Edit4, *Edit5, *Edit6; ///< EShOffset, IShOffset, EShGain, IShGain
    QSlider *TrackBar1, *TrackBar2;
    QLineEdit *Edit7; ///< gain step multiplier
    QSpinBox *UpDown1;
    QComboBox *ComboBox2; ///< current range with its shunt
    QComboBox *ComboBox7; ///< potential range
    QComboBox *ComboBox3, *ComboBox4, *ComboBox5;
    QLineEdit *Edit8, *Edit21, *Edit22;
    QCheckBox *CheckBox2, *CheckBox3;
    QLineEdit *Edit9, *Edit10, *Edit11, *Edit12;
    QCheckBox *CheckBox10, *CheckBox11, *CheckBox12;
    QPushButton *BitBtn14, *BitBtn16, *BitBtn7, *BitBtn8, *BitBtn9, *BitBtn10, *BitBtn11, *BitBtn12,
            *BitBtn13, *BitBtn15, *BitBtn17, *BitBtn18, *BitBtn19, *BitBtn20, *BitBtn21, *BitBtn24,
            *BitBtn25, *BitBtn26, *Button1;
    QPushButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4;
    QLabel *Label11, *Label30, *Label32;
    QLineEdit *Edit13, *Edit14, *Edit15, *Edit16, *Edit17, *Edit18, *Edit19, *Edit20;
    QComboBox *ComboBox6, *ComboBox8, *ComboBox9, *ComboBox10;
    QPlainTextEdit *Memo1;
    QTimer *Timer1;

    std::int32_t OperatorConfirmed = 0;
    std::int32_t AnalyserJobRunning = 0;
    std::vector<service::TestSpectrumRecord> TestSpectrumTable;
    std::vector<int> FullSineFirst; ///< the raw sine arrays of "FullSinArray"
    std::vector<int> FullSineSecond;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildConstantsSide();
    void buildAnalyserGroup();
    void connectHandlers();
    /// Runs an instrument dialogue with the other instrument buttons disabled; the port goes
    /// back to the device thread afterwards when the window was closed meanwhile.
    void runExclusive(const std::function<void()> &work);
    void runProcedure(const std::function<Status(
                    service::CalibrationProcedures &, service::CalibrationValues &)> &procedure);
    Result<double> askReference(const std::string &prompt);
    void givePortBack();
    /// The file dialog's choice (a saved file gets the extension "txt" when it has none); empty
    /// when cancelled.
    QString choosePath(const QString &caption, bool save);
    void message(const std::string &text);
    void memoLine(const QString &line);
    void pump();
    char separator() const;

    void stepGain(int which, bool down, bool setAcMode);
    void sampleAnalyser(bool sendPair, bool trigger, bool setAcMode, bool alwaysShow);
    /// The selected pair of the reference table: current range k, potential range j.
    int selectedCurrentRange() const;
    int selectedPotentialRange() const;
    /// The analyser grid into AnalyserCalibration, all of it or groups 1 and 2 only.
    Status takeAnalyserGrid(bool firstTwoGroupsOnly);
    void showAnalyserGrid();
    double showRangeScale();
    void adjustReference(bool internal, double sign);
    void drawCorrectedSpectrum();

    CoreObjects m_core;
    ProgramShell &m_shell;
    TClDiagram *m_chart = nullptr;
    QWidget *m_service = nullptr;
    device::DeviceCommands m_commands;
    service::CalibrationSession m_session;
    service::AnalyserBench m_bench;
    std::vector<QWidget *> m_instrumentButtons;
    bool m_busy = false;
    bool m_promptCancelled = false;
};

} // namespace ovalis::ui
