/*
 * Runs the channel self-test as a chain of timer steps, so the window stays alive between checks.
 * BitBtn7Click creates the test; the first selfTestStep takes the port and starts it, each later
 * one runs a single check, and the last releases the port. A non-null m_selfTest means that a test
 * is under way.
 */
#include "core/catalogue/ModelCatalogue.h"
#include "core/device/SharedState.h"
#include "ui/service/TServiceForm.h"
#include "ui/shell/ProgramShell.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    /// Where a faulty instrument is sent, completing the verdict's sentence.
    constexpr const char *ServiceContact = "указанному в паспорте прибора";

} // namespace

void TServiceForm::BitBtn7Click()
{
    if (m_loop != Loop::None || m_selfTest)
        return;
    Memo1->clear();
    Memo1->repaint();
    for (QPushButton *b : {BitBtn1, BitBtn5, BitBtn2, BitBtn4, BitBtn6, BitBtn7})
        b->setEnabled(false);
    if (!m_port.linkUp()) {
        enableIdleButtons();
        return;
    }
    m_selfTest = std::make_unique<service::ChannelSelfTest>(
            m_port, m_core.Constants, regionalDecimalSeparator(), [this](const std::string &line) {
                Memo1->appendPlainText(QString::fromStdString(line));
            });
    m_selfTestStarted = false;
    // The window settles for 30 ms before the first command.
    m_selfTestTimer->start(30);
}

void TServiceForm::selfTestBegin()
{
    Memo1->clear();
    detectch();
    m_port.acquire();
    m_selfTestStarted = m_selfTest->start(ServiceChannel);
}

void TServiceForm::selfTestStep()
{
    if (!m_selfTest)
        return;
    bool more = false;
    if (!m_selfTestStarted) {
        selfTestBegin();
        more = m_selfTestStarted;
    } else {
        more = m_selfTest->runNextCheck();
    }
    if (more) {
        m_selfTestTimer->start(0);
        return;
    }
    // A test whose start failed gets no verdict, but the port taken in selfTestBegin is still
    // released below.
    if (m_selfTestStarted)
        m_selfTest->finish(accessCodeEntered(), ServiceContact);
    m_selfTest.reset();
    m_port.release();
    enableIdleButtons();
}

// selfTestStep asks only when the checks are over, so a code typed while they run still counts.
bool TServiceForm::accessCodeEntered() const
{
    const QString code = QString::fromUtf8(
            catalogue::ServiceAccessCode.data(), catalogue::ServiceAccessCode.size());
    return QString::fromStdString(m_shell.accessCode()) == code;
}

} // namespace ovalis::ui
