#pragma once

#include "core/device/DeviceCommands.h"
#include "core/device/Retries.h"
#include "core/instrument/PerChannel.h"
#include "core/service/ChannelSelfTest.h"
#include "core/service/ServiceChecks.h"
#include "core/service/ServicePort.h"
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
#include <QTimer>

#include <cstdint>
#include <memory>

namespace ovalis::ui {

class ProgramShell;

/// The service window: a channel checked by hand, its self-test, and its verification against an
/// external meter. While it drives a channel it holds the port (ServiceLock); its measuring loops
/// and the self-test advance on timers, so the window, "Выкл.", "Отключить" and closing it stay
/// responsive, and every way out of a loop gives the port back to the device thread.
class TServiceForm : public ProgramWindow, public ServiceWindow, public DeviceConfigView
{
    Q_OBJECT

public:
    TServiceForm(CoreObjects core, ProgramShell &shell, QWidget *parent = nullptr);
    ~TServiceForm() override;

    QWidget &window() override { return *this; }

    void setChannelPresent(int channel, bool present) override;
    void setPolarisationMarkVisible(bool visible) override;

    /// The service window shows no analyser range.
    void showAnalyserGain(int) override { }

    /// The range lists of the loaded model.
    void applyDeviceConfig(const instrument::DeviceConfig &config) override;

    void FormShow();
    /// Ends a measuring loop under way.
    void FormClose();
    /// ServiceChannel from the channel buttons, copied into ActiveChannel.
    void detectch();
    /// Ends a check on the instrument: the idle configuration with the cell off, readouts at 0.
    void Stopit();

    void BitBtn1Click(); ///< "Задать" of the manual check
    void BitBtn2Click(); ///< "Выкл."
    void BitBtn5Click(); ///< "Задать" of the verification
    void BitBtn6Click(); ///< "Отключить"
    void BitBtn4Click(); ///< "Копировать"
    void BitBtn7Click(); ///< "Выполнить": the self-test
    void RadioButton11Click();
    void RadioButton12Click();
    void ComboBox4Change();
    /// RadioButton9Click, RadioButton10Click, ComboBox6Change and ComboBox7Change: the unit
    /// beside the manual check's value.
    void showValueUnit();

    std::int32_t ServiceChannel = 1;
    std::int32_t ServiceLoopRunning = 0;

    QGroupBox *GroupBox1; ///< "Выбор канала"
    instrument::PerChannel<QRadioButton *> RadioButton{}; ///< "Канал 1".."Канал 8"
    QGroupBox *GroupBox2; ///< "Ручная проверка канала"
    QRadioButton *RadioButton9; ///< "Потенциал"
    QRadioButton *RadioButton10; ///< "Ток"
    QComboBox *ComboBox1; ///< potential range of the check
    QComboBox *ComboBox2; ///< current range of the check
    QComboBox *ComboBox5; ///< internal reference resistor
    QCheckBox *CheckBox1; ///< "Внешняя ячейка"
    QLineEdit *Edit1; ///< "Значение"
    QLabel *Label2; ///< the value's unit
    QComboBox *ComboBox6; ///< potential unit
    QComboBox *ComboBox7; ///< current unit
    QPushButton *BitBtn1; ///< "Задать"
    QPushButton *BitBtn2; ///< "Выкл."
    QLabel *Label5; ///< measured potential
    QLabel *Label6; ///< measured current
    QLabel *Label10; ///< resistance, Ohm
    QLabel *Label7; ///< "Поляризация внешней ячейки включена"
    QGroupBox *GroupBox3; ///< "Автоматическая проверка канала"
    QPlainTextEdit *Memo1; ///< the self-test's report
    QPushButton *BitBtn7; ///< "Выполнить"
    QPushButton *BitBtn4; ///< "Копировать"
    QGroupBox *GroupBox4; ///< "Поверка канала"
    QRadioButton *RadioButton11; ///< "Напряжение"
    QRadioButton *RadioButton12; ///< "Ток"
    QComboBox *ComboBox3; ///< range
    QLineEdit *Edit2; ///< "Выходное значение"
    QComboBox *ComboBox4; ///< its unit
    QLineEdit *Edit3; ///< "Измеренное значение"
    QLabel *Label19; ///< its unit
    QPlainTextEdit *Memo2; ///< instructions
    QPushButton *BitBtn5; ///< "Задать"
    QPushButton *BitBtn6; ///< "Отключить"

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    enum class Loop { None, Manual, Verification };
    enum class Phase { Readings, Status };

    void buildChannelGroup();
    void buildManualGroup();
    void buildSelfTestGroup();
    void buildVerificationGroup();
    void fillVerificationLists(const QStringList &ranges, const QStringList &units);

    /// Starts a measuring loop on the configured channel: the port is taken, the configuration
    /// sent, and the loop's timer runs the turns.
    void startLoop(Loop loop, const device::ChannelConfigFrame &frame, int selectPauseMs);
    void loopTurn();
    /// Ends the loop at once, or after the turn under way.
    void stopLoop();
    void finishLoop();
    void showReadings(const device::LiveReadings &readings);
    void enableIdleButtons();
    void refreshLiveValues();

    void selfTestBegin();
    void selfTestStep();
    bool accessCodeEntered() const;

    void message(const QString &text);
    QString number(double x) const;

    CoreObjects m_core;
    ProgramShell &m_shell;
    device::DeviceCommands m_commands;
    device::LinkRetries m_retries;
    service::ServicePort m_port;

    QTimer *m_loopTimer;
    Loop m_loop = Loop::None;
    Phase m_phase = Phase::Readings;
    bool m_inTurn = false;
    service::CheckKind m_verificationMode = service::CheckKind::Potential;

    QTimer *m_selfTestTimer;
    std::unique_ptr<service::ChannelSelfTest> m_selfTest;
    bool m_selfTestStarted = false;
};

} // namespace ovalis::ui
