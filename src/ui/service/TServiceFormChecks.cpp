/*
 * Runs the service window's two repeating measurements, a manual check and a verification. A start
 * handler tests the typed value and the frame built from it, then startLoop takes the port,
 * configures the channel and arms a timer. Each loopTurn sends one command, readings and status by
 * turns, until ServiceLoopRunning is cleared or the link drops. Both loops end in finishLoop,
 * which idles the channel while the port is still held and only then releases it. m_loop says
 * which measurement runs, and m_inTurn marks a command in progress, when a stop may only be noted.
 */
#include "core/common/NumericHelpers.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "ui/service/TServiceForm.h"
#include "ui/shell/ProgramShell.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    // Milliseconds between two turns of a loop; Stopit also waits this long after the idle
    // configuration.
    constexpr int TurnPauseMs = 7;
    const QString LostLinkText =
            u"Потеря USB соединения. Переподключите прибор и проведите поверку заново."_s;

} // namespace

void TServiceForm::BitBtn1Click()
{
    // A loop of either kind blocks the start, since both share the port, the timer and
    // ServiceLoopRunning.
    if (!m_port.linkUp() || m_loop != Loop::None)
        return;
    // The value is checked before the port is taken or anything is sent.
    const auto kind = RadioButton10->isChecked() ? service::CheckKind::Current
                                                 : service::CheckKind::Potential;
    // Each quantity has its own unit list; showReadings scales the readouts by the same two lists.
    const int unitItem = kind == service::CheckKind::Current ? ComboBox7->currentIndex()
                                                             : ComboBox6->currentIndex();
    double typed = 0.0;
    try {
        typed = common::TypedStrToFloat(Edit1->text().toStdString(), regionalDecimalSeparator());
    } catch (const common::ConversionError &error) {
        message(QString::fromUtf8(error.what()));
        return;
    }
    // List indexes count from 0 and the frame's numbers from 1: the first channel entry, index 0,
    // goes out as 1.
    const device::ChannelConfigFrame frame =
            service::manualCheckFrame(ComboBox2->currentIndex() + 1, ComboBox1->currentIndex() + 1,
                    kind, service::manualCheckSetValue(typed, kind, unitItem),
                    CheckBox1->isChecked(), ComboBox5->currentIndex() + 1);
    if (Status sendable = service::checkSendable(frame); !sendable) {
        message(QString::fromStdString(sendable.message()));
        return;
    }
    for (QPushButton *b : {BitBtn1, BitBtn5, BitBtn4, BitBtn6, BitBtn7})
        b->setEnabled(false);
    BitBtn2->setEnabled(true);
    startLoop(Loop::Manual, frame, 5);
}

void TServiceForm::BitBtn2Click()
{
    stopLoop();
}

void TServiceForm::BitBtn5Click()
{
    if (!m_port.linkUp() || m_loop != Loop::None)
        return;
    // Kept in a member because showReadings needs it on later turns, when the radio buttons may
    // stand differently.
    m_verificationMode = RadioButton12->isChecked() ? service::CheckKind::Current
                                                    : service::CheckKind::Potential;
    // Starts as an error, so that text that is no number and a setting that is refused both leave
    // through the one message below.
    Result<service::VerificationSetting> setting = Error{};
    try {
        const double typed =
                common::TypedStrToFloat(Edit2->text().toStdString(), regionalDecimalSeparator());
        setting = service::verificationSetting(m_core.Config, m_verificationMode,
                ComboBox3->currentIndex() + 1, typed, ComboBox4->currentIndex());
    } catch (const common::ConversionError &error) {
        setting = Error{error.what()};
    }
    if (!setting) {
        message(QString::fromStdString(setting.message()));
        return;
    }
    if (Status sendable = service::checkSendable(setting->Frame); !sendable) {
        message(QString::fromStdString(sendable.message()));
        return;
    }
    // Replaced only after both checks have passed, so refused input stays in the field to be
    // corrected.
    Edit2->setText(number(setting->ShownValue));
    for (QPushButton *b : {BitBtn1, BitBtn5, BitBtn2, BitBtn4, BitBtn7})
        b->setEnabled(false);
    BitBtn6->setEnabled(true);
    startLoop(Loop::Verification, setting->Frame, 1);
}

void TServiceForm::BitBtn6Click()
{
    stopLoop();
}

void TServiceForm::startLoop(Loop loop, const device::ChannelConfigFrame &frame, int selectPauseMs)
{
    // Set before the port is taken: a start click handled by the message pump then finds a loop
    // and returns.
    m_loop = loop;
    m_phase = Phase::Readings;
    ServiceLoopRunning = 1;
    // Taking the port and sending run the message pump: a stop meanwhile takes effect once the
    // channel is configured, so the idle configuration always comes last.
    m_inTurn = true;
    m_port.acquire();
    detectch();
    m_port.setUp(ServiceChannel, frame, selectPauseMs);
    m_inTurn = false;
    // Tested again because the stop or the loss of the link may have come during the set-up; then
    // no turn runs at all.
    if (ServiceLoopRunning == 1 && m_port.linkUp())
        m_loopTimer->start(0);
    else
        finishLoop();
}

void TServiceForm::loopTurn()
{
    if (m_loop == Loop::None)
        return;
    // The commands run the message pump while they wait: a click meanwhile only clears
    // ServiceLoopRunning, and the loop ends here once the turn's command is done.
    m_inTurn = true;
    if (ServiceLoopRunning == 1 && m_port.linkUp()) {
        // One command per turn: readings, status, readings and so on. A full pair therefore takes
        // two pauses, 14 ms, plus the time of the commands.
        if (m_phase == Phase::Readings) {
            showReadings(m_port.readReadings());
            m_phase = Phase::Status;
        } else {
            m_port.readStatus(m_core.State.ActiveChannel.load());
            m_phase = Phase::Readings;
            // After a stop the refresh is left to Stopit, which does it once the idle
            // configuration is sent.
            if (ServiceLoopRunning == 1)
                refreshLiveValues();
        }
    }
    m_inTurn = false;
    if (ServiceLoopRunning == 1 && m_port.linkUp())
        m_loopTimer->start(TurnPauseMs);
    else
        finishLoop();
}

void TServiceForm::stopLoop()
{
    ServiceLoopRunning = 0;
    // Between turns only the timer is pending, so the loop must be ended here. Within a command,
    // startLoop or loopTurn sees the cleared flag afterwards and calls finishLoop itself.
    if (m_loop != Loop::None && !m_inTurn) {
        m_loopTimer->stop();
        finishLoop();
    }
}

void TServiceForm::finishLoop()
{
    if (m_loop == Loop::None)
        return;
    // Stopit's commands run the message pump; a close meanwhile finds no loop left to end.
    m_loop = Loop::None;
    if (!m_port.linkUp())
        Memo1->appendPlainText(LostLinkText);
    ServiceLoopRunning = 0;
    Stopit();
    device::Link::Pause(5);
    m_port.release();
    enableIdleButtons();
}

void TServiceForm::showReadings(const device::LiveReadings &readings)
{
    if (m_loop == Loop::Manual) {
        const service::ManualReadouts shown = service::manualCheckReadouts(readings.Potential,
                readings.Current, ComboBox6->currentIndex(), ComboBox7->currentIndex());
        Label5->setText(number(shown.Potential));
        Label6->setText(number(shown.Current));
        Label10->setText(number(shown.Resistance));
        return;
    }
    const double measured = m_verificationMode == service::CheckKind::Current ? readings.Current
                                                                              : readings.Potential;
    // Rounded after the unit factor, so the rounding applies to the number as displayed.
    Edit3->setText(number(common::RoundForDisplay(
            measured * service::verificationReadoutFactor(ComboBox4->currentIndex()))));
}

void TServiceForm::Stopit()
{
    BitBtn2->setEnabled(false);
    BitBtn6->setEnabled(false);
    // Without a link nothing can be sent, and the readouts keep their last values instead of going
    // to zero.
    if (m_port.linkUp()) {
        m_port.sendIdle(ServiceChannel);
        refreshLiveValues();
        for (QLabel *readout : {Label6, Label5, Label10})
            readout->setText(u"0"_s);
        Edit3->setText(u"0"_s);
        device::Link::Pause(TurnPauseMs);
    }
    for (QPushButton *b : {BitBtn1, BitBtn5, BitBtn7})
        b->setEnabled(true);
}

void TServiceForm::enableIdleButtons()
{
    // Also brings back BitBtn4, which Stopit leaves alone; the self-test calls this directly,
    // without Stopit.
    for (QPushButton *b : {BitBtn1, BitBtn5, BitBtn4, BitBtn7})
        b->setEnabled(true);
    BitBtn2->setEnabled(false);
    BitBtn6->setEnabled(false);
}

void TServiceForm::refreshLiveValues()
{
    m_shell.UpdateLiveValues();
}

} // namespace ovalis::ui
