// Runs on an X display with a real window manager (tests/ui/under-window-manager): only there
// does a window come over another one, and only the X server knows which is on top.
#include "Instrument.h"
#include "ProgramFixture.h"
#include "core/common/AtomicFile.h"
#include "core/control/ChannelMemory.h"
#include "core/device/SharedState.h"
#include "core/techniques/JobSelection.h"
#include "core/techniques/ModeParameterFile.h"
#include "e2e/ThreadRig.h"
#include "ui/main/TMainForm.h"
#include "ui/main/TStartForm.h"
#include "ui/shell/TMessageForm.h"

#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <xcb/xcb.h>

using namespace Qt::StringLiterals;
using namespace ovalis;
using ovalis::test::Program;

namespace {

template <typename T> using XReply = std::unique_ptr<T, decltype(&std::free)>;

/// The X server as the window manager leaves it, through a connection of the test's own.
class XServer
{
public:
    XServer() : m_x(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_x) != 0)
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data->root;
        // The window the window manager is asked to measure: it answers by a property on it.
        m_probe = xcb_generate_id(m_x);
        xcb_create_window(m_x, XCB_COPY_FROM_PARENT, m_probe, m_root, 0, 0, 10, 10, 0,
                XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_flush(m_x);
    }

    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    ~XServer() { xcb_disconnect(m_x); }

    bool connected() const { return xcb_connection_has_error(m_x) == 0; }

    /// True once a window manager has put up the window by which it says that it runs.
    bool windowManagerRuns() { return windowProperty(m_root, atom("_NET_SUPPORTING_WM_CHECK")); }

    /// Waits until the window manager has handled whatever the program asked of the X server so
    /// far: a round trip on the program's own connection puts its requests at the server before
    /// ours, and the window manager answers ours, a frame extents request, after the events
    /// theirs caused.
    bool settle()
    {
        if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            xcb_connection_t *program = x11->connection();
            std::free(xcb_get_input_focus_reply(program, xcb_get_input_focus(program), nullptr));
        }
        const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
        xcb_delete_property(m_x, m_probe, extents);
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = m_probe;
        request.type = atom("_NET_REQUEST_FRAME_EXTENTS");
        xcb_send_event(m_x, 0, m_root,
                XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                reinterpret_cast<const char *>(&request));
        xcb_flush(m_x);
        return QTest::qWaitFor([&] { return hasProperty(m_probe, extents); }, test::StateWaitMs);
    }

    /// The program's windows that the server shows, from the bottom up.
    std::vector<QWidget *> stacking()
    {
        std::vector<xcb_window_t> order = children(m_root);
        std::vector<std::pair<std::ptrdiff_t, QWidget *>> shown;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || window->windowType() == Qt::Popup
                    || window->windowType() == Qt::ToolTip)
                continue;
            // The native window's own id: the platform makes the window anew when its stacking
            // hints change, and the widget keeps the id it was first given. The window manager
            // puts each window in a frame of its own, a child of the root.
            if (window->windowHandle() == nullptr)
                continue;
            xcb_window_t frame = static_cast<xcb_window_t>(window->windowHandle()->winId());
            for (xcb_window_t up = parent(frame); up != XCB_NONE && up != m_root; up = parent(up))
                frame = up;
            auto at = std::find(order.begin(), order.end(), frame);
            if (at != order.end())
                shown.emplace_back(at - order.begin(), window);
        }
        std::sort(shown.begin(), shown.end());
        std::vector<QWidget *> windows;
        for (const auto &[position, window] : shown)
            windows.push_back(window);
        return windows;
    }

    QWidget *topmost()
    {
        std::vector<QWidget *> windows = stacking();
        return windows.empty() ? nullptr : windows.back();
    }

    QString describe()
    {
        QStringList names;
        for (QWidget *window : stacking())
            names << (window->objectName().isEmpty()
                            ? QString::fromLatin1(window->metaObject()->className())
                            : window->objectName());
        return u"the program's windows from the bottom up: "_s + names.join(u", "_s);
    }

private:
    xcb_atom_t atom(const char *name)
    {
        XReply<xcb_intern_atom_reply_t> reply(
                xcb_intern_atom_reply(m_x,
                        xcb_intern_atom(
                                m_x, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                        nullptr),
                &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    bool hasProperty(xcb_window_t window, xcb_atom_t property)
    {
        XReply<xcb_get_property_reply_t> reply(
                xcb_get_property_reply(m_x,
                        xcb_get_property(m_x, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
                        nullptr),
                &std::free);
        return reply && reply->type != XCB_ATOM_NONE;
    }

    bool windowProperty(xcb_window_t window, xcb_atom_t property)
    {
        XReply<xcb_get_property_reply_t> reply(
                xcb_get_property_reply(m_x,
                        xcb_get_property(m_x, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr),
                &std::free);
        return reply && xcb_get_property_value_length(reply.get()) == 4
                && *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get())) != 0;
    }

    std::vector<xcb_window_t> children(xcb_window_t window)
    {
        XReply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(m_x, xcb_query_tree(m_x, window), nullptr), &std::free);
        if (!tree)
            return {};
        const xcb_window_t *first = xcb_query_tree_children(tree.get());
        return {first, first + xcb_query_tree_children_length(tree.get())};
    }

    xcb_window_t parent(xcb_window_t window)
    {
        XReply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(m_x, xcb_query_tree(m_x, window), nullptr), &std::free);
        return tree ? tree->parent : XCB_NONE;
    }

    xcb_connection_t *m_x;
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_probe = XCB_NONE;
};

/// A click of the pointer at the middle of `button`, through the X server as a person's is: it
/// reaches whatever window is on top there.
bool clickOn(QWidget &button)
{
    const QPoint at = button.mapToGlobal(button.rect().center());
    return QProcess::execute(u"xdotool"_s,
                   {u"mousemove"_s, u"--sync"_s, QString::number(at.x()), QString::number(at.y()),
                           u"click"_s, u"1"_s})
            == 0;
}

/// A stationary mode of `seconds` at 0.1 V, as the editor's "Применить" leaves it, and the
/// program connected to the instrument, again as the user does after an attempt that failed.
bool connectWithStationaryMode(Program &program, double seconds)
{
    if (!program.connect())
        return false;
    std::string text;
    for (const std::string &line : test::stationaryMode(0.1, seconds))
        text += line + "\r\n";
    auto path = techniques::ModeParameterFile::modePath(
            program.programFolder(), techniques::ModeKind::Stationary);
    if (!common::writeFileAtomically(path, text).ok())
        return false;
    ui::TMainForm &main = program.main();
    main.ComboBox5->setCurrentIndex(0);
    main.SelectWorkType();
    program.core.Jobs.update([](techniques::JobState &job) {
        job.SelectedModeKind = static_cast<std::uint8_t>(techniques::ModeKind::Stationary);
    });
    return true;
}

/// Makes channel ch the active one with the experiment name `name` and waits until ▶ may start.
bool chooseChannel(Program &program, int ch, const QString &name)
{
    ui::TMainForm &main = program.main();
    if (program.core.Config.ChannelCount > 1)
        main.RadioButton[ch]->setChecked(true);
    main.StringGrid1->setItem(17, ch, new QTableWidgetItem(name));
    return QTest::qWaitFor(
            [&] {
                return int(program.core.State.ActiveChannel.load()) == ch
                        && main.BitBtn11->isEnabled();
            },
            test::StateWaitMs);
}

} // namespace

class WindowStackingTest : public QObject
{
    Q_OBJECT

    /// Run while the program asks the question `questionName`: checks that it is on top of the
    /// program's windows, lets a run end by `endRun` and waits for `ended`, checks it again and
    /// answers it with a click on its button `answerName`. Empty when all of that held; else
    /// what went wrong and how the windows stood, and the question is answered so that the test
    /// goes on.
    QString answerOnTopAfterARunsEnd(Program &program, const QString &questionName,
            const QString &answerName, const std::function<void()> &endRun,
            const std::function<bool()> &ended)
    {
        QPointer<QDialog> question;
        auto gaveUp = [&](const QString &what) {
            const QString seen = what + u"\n  "_s + m_x.describe() + u"\n  "_s + program.seen();
            if (question != nullptr && question->isVisible())
                question->reject();
            return seen;
        };
        const bool asked = QTest::qWaitFor(
                [&] {
                    question = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                    return question != nullptr && question->objectName() == questionName;
                },
                test::StateWaitMs);
        if (!asked)
            return gaveUp(u"no question "_s + questionName + u" came"_s);
        if (!QTest::qWaitForWindowExposed(question, test::StateWaitMs) || !m_x.settle())
            return gaveUp(u"the question or the window manager did not come up"_s);
        if (m_x.topmost() != question)
            return gaveUp(u"the question opened below another window"_s);

        endRun();
        if (!QTest::qWaitFor(ended, test::StateWaitMs))
            return gaveUp(u"the run did not end"_s);
        if (!m_x.settle())
            return gaveUp(u"the window manager did not answer"_s);
        if (m_x.topmost() != question)
            return gaveUp(u"after the run's end the question is below another window"_s);

        auto *answer = question->findChild<QAbstractButton *>(answerName);
        if (answer == nullptr || !clickOn(*answer))
            return gaveUp(u"no click on "_s + answerName);
        if (!QTest::qWaitFor([&] { return question == nullptr || !question->isVisible(); },
                    test::StateWaitMs))
            return gaveUp(u"the click on "_s + answerName + u" was not answered"_s);
        return {};
    }

    XServer m_x;

private Q_SLOTS:

    void initTestCase()
    {
        QVERIFY2(m_x.connected(), "no X display");
        QVERIFY2(QTest::qWaitFor([this] { return m_x.windowManagerRuns(); }, test::StateWaitMs),
                "no window manager came up on the display");
    }

    void theCloseQuestionStaysOnTopWhenTheRunEnds_data()
    {
        QTest::addColumn<bool>("eight");
        QTest::newRow("one channel, no message window before") << false;
        QTest::newRow("eight channels, the message window open") << true;
    }

    // "Выход" during a run asks; the run ends while the question waits, and its summary comes to
    // the message window: the question stays on top, answers a click, and the summary comes up
    // once it is answered.
    void theCloseQuestionStaysOnTopWhenTheRunEnds()
    {
        QFETCH(bool, eight);
        sim::Instrument instrument(
                eight ? sim::InstrumentSetup::eightChannel() : sim::InstrumentSetup::oneChannel());
        instrument.calibrate();
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        device::SharedState &state = program.core.State;
        ui::TMessageForm &messages = *program.windows.MessageForm;
        QVERIFY2(connectWithStationaryMode(program, 1), qPrintable(program.seen()));
        if (eight) {
            main.ShowMessageWindow(u"Ovalis"_s);
            QVERIFY(QTest::qWaitForWindowExposed(&messages, test::StateWaitMs));
        }

        // Instrument time stands still until the question is open.
        instrument.setRunSpeed(0.0);
        QVERIFY2(chooseChannel(program, 1, u"Run1"_s), qPrintable(program.seen()));
        main.BitBtn11Click();
        program.windows.StartForm->BitBtn1Click();
        OVALIS_WAIT_FOR(
                instrument.runActive(1) && state.ChannelWorkState[1].load() == 2, program.seen());

        QString seen;
        QTimer::singleShot(0, [&] {
            seen = answerOnTopAfterARunsEnd(
                    program, u"ChannelsWorkQuestion"_s, u"KeepOpen"_s,
                    [&] { instrument.setRunSpeed(1.0); },
                    [&] {
                        return state.AutosaveDone[1].load() == 1
                                && messages.lines().contains(u"Название эксперимента: Run1"_s);
                    });
        });
        QVERIFY(!main.close());
        QVERIFY2(seen.isEmpty(), qPrintable(seen));
        QVERIFY(main.isVisible());
        QCOMPARE(state.LinkUp.load(), 1);
        // The summary comes up once the question is answered.
        QVERIFY(m_x.settle());
        OVALIS_WAIT_FOR(m_x.topmost() == &messages && m_x.settle(), m_x.describe());

        main.BitBtn47Click();
        ::unsetenv("OVALIS_PORTS");
    }

    // The connection finds unread data on channel 1 and says so in a message window of its own,
    // not below a message closed before. ▶ on channel 1 asks whether to erase them, and the run
    // of channel 2 ends while the question waits: the question stays on top and answers.
    void theStartQuestionStaysOnTopWhenAnotherChannelsRunEnds()
    {
        sim::Instrument instrument(sim::InstrumentSetup::eightChannel());
        instrument.calibrate();
        const std::vector<std::uint8_t> unread(1000, 0);
        instrument.appendData(1, unread);
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        device::SharedState &state = program.core.State;
        ui::TMessageForm &messages = *program.windows.MessageForm;
        // A message read and closed before: the line about the unread data starts afresh.
        main.ShowMessageWindow(u"Ovalis"_s);
        messages.close();
        QVERIFY2(connectWithStationaryMode(program, 1), qPrintable(program.seen()));
        const QString unreadLine = QString::fromStdString(
                control::unreadMemoryText(1, static_cast<std::int32_t>(unread.size())));
        OVALIS_WAIT_FOR(
                messages.isVisible() && messages.lines().contains(unreadLine), program.seen());
        QVERIFY2(!messages.lines().contains(u"Ovalis"_s), qPrintable(program.seen()));

        instrument.setRunSpeed(0.0);
        QVERIFY2(chooseChannel(program, 2, u"Run2"_s), qPrintable(program.seen()));
        main.BitBtn11Click();
        program.windows.StartForm->BitBtn1Click();
        OVALIS_WAIT_FOR(
                instrument.runActive(2) && state.ChannelWorkState[2].load() == 2, program.seen());
        QVERIFY2(chooseChannel(program, 1, u"Run1"_s), qPrintable(program.seen()));

        QString seen;
        QTimer::singleShot(0, [&] {
            seen = answerOnTopAfterARunsEnd(
                    program, u"UnreadMemoryQuestion"_s, u"KeepMemory"_s,
                    [&] { instrument.setRunSpeed(1.0); },
                    [&] {
                        return state.AutosaveDone[2].load() == 1
                                && messages.lines().contains(u"Название эксперимента: Run2"_s);
                    });
        });
        main.BitBtn11Click();
        QVERIFY2(seen.isEmpty(), qPrintable(seen));
        QVERIFY(!program.windows.StartForm->isVisible());
        QCOMPARE(instrument.channel(1).MemoryErasures, 0);

        main.BitBtn47Click();
        ::unsetenv("OVALIS_PORTS");
    }
};

QTEST_MAIN(WindowStackingTest)
#include "WindowStackingTest.moc"
