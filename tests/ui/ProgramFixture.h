#pragma once

#include "StateWait.h"
#include "app/ProgramCore.h"
#include "app/ProgramWindows.h"
#include "core/device/SharedState.h"
#include "core/instrument/PerChannel.h"
#include "core/settings/SetupFile.h"
#include "support/ConnectAgain.h"
#include "ui/main/TMainForm.h"
#include "ui/shell/TMessageForm.h"
#include "ui/widgets/StatusBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace ovalis::test {

/// The program's core and every window, started in a fresh program folder of its own; with
/// MainWindowFirst, the windows are built as main.cpp builds them, the others after the main
/// window's first frame.
class Program
{
public:
    Program() : windows(core.objects()) { QDir::setCurrent(folder.path()); }

    explicit Program(ui::ProgramWindows::MainWindowFirst first) : windows(core.objects(), first)
    {
        QDir::setCurrent(folder.path());
    }

    /// Started anew in the program folder `at`, which outlives it, as an earlier one left it.
    explicit Program(const QString &at) : windows(core.objects()), m_at(at)
    {
        QDir::setCurrent(at);
    }

    ~Program() { QDir::setCurrent(QDir::tempPath()); }

    ui::TMainForm &main() { return *windows.MainForm; }

    std::filesystem::path programFolder() const
    {
        return (m_at.isEmpty() ? folder.path() : m_at).toStdString();
    }

    void writeSetup(const char *bytes) const
    {
        std::filesystem::create_directories(programFolder() / "CfgFiles");
        std::ofstream(settings::setupFilePath(programFolder()), std::ios::binary) << bytes;
    }

    std::string readSetup() const
    {
        std::ifstream in(settings::setupFilePath(programFolder()), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    /// Shows the main window and waits for the deferred start-up to finish, and for what its
    /// timers close a few seconds after the start; `shown` runs once the showing has reset the
    /// shared state, before the deferred start-up begins.
    bool start(const std::function<void(Program &)> &shown = nullptr)
    {
        windows.showMainWindowFirst();
        if (shown)
            shown(*this);
        if (!QTest::qWaitFor([this] { return main().StartupComplete == 1; }, StateWaitMs)) {
            qWarning("%s",
                    qPrintable(QStringLiteral("the start-up did not finish; saw: ") + seen()));
            return false;
        }
        return settleStartupTimers();
    }

    /// The start-up's single-shot timers run from the main window's creation: the closers of the
    /// splash and of the start-up's help, and the help's first pause. A test that shows a window
    /// after the start would race them (a busy machine fires them while it waits for the splash
    /// it showed), so they are made due at once and waited for: the program is then as it is
    /// once its start-up is over, and nothing left running closes a window under a test.
    bool settleStartupTimers()
    {
        ui::TMainForm &m = main();
        const std::array<QTimer *, 3> timers{m.Timer7, m.Timer9, m.Timer10};
        for (QTimer *timer : timers)
            if (timer->isActive())
                timer->start(0);
        const auto over = [&timers] {
            return std::none_of(timers.begin(), timers.end(),
                    [](const QTimer *timer) { return timer->isActive(); });
        };
        if (QTest::qWaitFor(over, StateWaitMs))
            return true;
        qWarning("%s",
                qPrintable(QStringLiteral("the start-up's timers did not run: Timer7 %1, Timer9 "
                                          "%2, Timer10 %3; saw: ")
                                   .arg(m.Timer7->isActive())
                                   .arg(m.Timer9->isActive())
                                   .arg(m.Timer10->isActive())
                        + seen()));
        return false;
    }

    /// Connects the instrument as the user does, for a test whose subject is not the connection
    /// itself: presses "Подключить", and after an attempt that did not connect closes the message
    /// and presses "Подключить" again.
    /// True once connected; each attempt that failed is printed with what the program showed.
    bool connect()
    {
        ui::TMainForm &m = main();
        const device::SharedState &state = core.State;
        const ConnectionOutcome outcome = connectAgainAsAUserDoes(
                [&]() -> std::optional<std::string> {
                    if (!m.BitBtn54->isVisible() || !m.BitBtn54->isEnabled())
                        return "\"Подключить\" is not there to press; " + seen().toStdString();
                    m.BitBtn54->click();
                    if (state.LinkUp.load() == 1 && state.ConnectionReady.load() == 1)
                        return std::nullopt;
                    return seen().toStdString();
                },
                [&] {
                    QTest::qWait(BetweenConnectionAttemptsMs);
                    if (windows.MessageForm->isVisible())
                        windows.MessageForm->BitBtn1->click();
                });
        return outcome.connected;
    }

    QStringList memoLines(QPlainTextEdit *memo) const
    {
        return memo->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    }

    /// What the program shows of its link and its messages, for a test that gives up waiting.
    QString seen()
    {
        const device::SharedState &state = core.State;
        ui::TMainForm &m = main();
        QString text = QStringLiteral("start-up %1, LinkUp %2, ConnectionReady %3, "
                                      "PollingEnabled %4, Reconnecting %5, active channel %6")
                               .arg(m.StartupComplete)
                               .arg(state.LinkUp.load())
                               .arg(state.ConnectionReady.load())
                               .arg(state.PollingEnabled.load())
                               .arg(state.Reconnecting.load())
                               .arg(state.ActiveChannel.load());
        text += QStringLiteral("\n  channels (board, work state, action):");
        for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
            if (state.ChannelBoardType[ch].load() != 0)
                text += QStringLiteral(" %1: %2 %3 %4")
                                .arg(ch)
                                .arg(state.ChannelBoardType[ch].load())
                                .arg(state.ChannelWorkState[ch].load())
                                .arg(state.Requests.get(ch).Action);
        text += QStringLiteral("\n  status line: ") + m.StatusBar1->panelText(0)
                + QStringLiteral(" | ") + m.StatusBar1->panelText(1);
        text += QStringLiteral("\n  messages:\n    ")
                + memoLines(m.Memo1).join(QStringLiteral("\n    "));
        if (windows.MessageForm != nullptr && windows.MessageForm->isVisible())
            text += QStringLiteral("\n  message window:\n    ")
                    + windows.MessageForm->lines().join(QStringLiteral("\n    "));
        return text;
    }

    QTemporaryDir folder;
    ui::ProgramCore core;
    ui::ProgramWindows windows;

private:
    QString m_at;
};

/// Answers the next question the program asks (a modal window with a button named `button`)
/// with that button once it is shown, and keeps what it asked; it looks no more once it has
/// answered or goes.
class QuestionAnswer
{
public:
    explicit QuestionAnswer(const QString &button)
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this, button] {
            QWidget *question = QApplication::activeModalWidget();
            auto *pressed =
                    question != nullptr ? question->findChild<QAbstractButton *>(button) : nullptr;
            if (pressed == nullptr)
                return;
            m_timer.stop();
            if (auto *box = qobject_cast<QMessageBox *>(question))
                m_text = box->text();
            m_answered = true;
            pressed->click();
        });
        m_timer.start();
    }

    /// Whether a question came and was answered.
    bool answered() const { return m_answered; }

    /// The text of the question answered.
    QString text() const { return m_text; }

private:
    QTimer m_timer;
    bool m_answered = false;
    QString m_text;
};

/// Closes the main window as soon as its start-up shows its progress panel. The start-up waits
/// in loops of its own, and this timer runs inside them.
class StartupCloser
{
public:
    explicit StartupCloser(ui::TMainForm &main)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, &main] {
            if (!main.Panel8->isVisible())
                return;
            m_timer.stop();
            m_closed = true;
            main.close();
        });
        m_timer.start();
    }

    /// Whether the window was closed during the start-up.
    bool closed() const { return m_closed; }

private:
    QTimer m_timer;
    bool m_closed = false;
};

} // namespace ovalis::test
