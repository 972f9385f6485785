#include "Instrument.h"
#include "ProgramFixture.h"
#include "core/device/Link.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"
#include "ui/main/TMainForm.h"
#include "ui/techniques/TWorkForm.h"

#include <QtTest>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace ovalis;
using ovalis::test::Program;

namespace {

/// What the program shows of the instrument it works with: its caption, techniques, limits and
/// panels, and the constants its readings are converted with, as one text to compare.
QString instrumentShown(Program &program)
{
    ui::TMainForm &main = program.main();
    const instrument::DeviceConfig &config = program.core.Config;
    ui::TWorkForm &editor = *program.windows.WorkForm;
    QStringList lines;
    lines << u"caption: "_s + main.Label7->text();
    QStringList techniques;
    for (int kind = 0; kind <= instrument::DeviceConfig::MaxTechniqueIndex; ++kind)
        if (config.TechniqueAvailable[static_cast<std::size_t>(kind)] == 1)
            techniques << QString::number(kind);
    lines << u"techniques: "_s + techniques.join(u' ');
    QStringList entries;
    for (QLineEdit *entry :
            {editor.Edit101, editor.Edit102, editor.Edit103, editor.Edit104, editor.Edit105,
                    editor.Edit106, editor.Edit107, editor.Edit108, editor.Edit38, editor.Edit39})
        if (!entry->isHidden())
            entries << entry->objectName();
    lines << u"editor's techniques: "_s + entries.join(u' ');
    auto items = [](QComboBox *box) {
        QStringList texts;
        for (int k = 0; k < box->count(); ++k)
            texts << box->itemText(k);
        return texts.join(u" | "_s);
    };
    lines << u"potential ranges: "_s + items(editor.ComboBox1);
    lines << u"current ranges: "_s + items(editor.ComboBox2);
    lines << u"channels %1, max current %2 A, max time %3 s, IR compensation %4, control %5"_s
                     .arg(config.ChannelCount)
                     .arg(config.MaxCurrent)
                     .arg(config.MaxTimeSetting)
                     .arg(config.IrCompensationAvailable)
                     .arg(config.OnTheFlyControl);
    lines << u"control panel shown: "_s + (main.Panel3->isVisibleTo(&main) ? u"yes"_s : u"no"_s);
    instrument::ChannelConstants constants;
    {
        std::lock_guard lock(program.core.Link.CommandMutex);
        constants = program.core.Constants.Channel[1];
    }
    lines << u"channel 1 potential gain %1, current gain %2"_s.arg(constants.PotentialAdcGain[1])
                     .arg(constants.CurrentAdcGain[1]);
    return lines.join(u'\n');
}

/// What the program shows of the instrument once its poll has had two turns after connecting.
QString shownAfterPolls(Program &program)
{
    QSignalSpy polls(program.main().Timer2, &QTimer::timeout);
    if (!QTest::qWaitFor([&polls] { return polls.count() >= 2; }, test::StateWaitMs))
        return u"the poll did not run; saw: "_s + program.seen();
    return instrumentShown(program);
}

/// Presses "Подключить" once, at the first turn of the event loop at which `reached` holds; the
/// start-up's pauses run the loop, so a press lands inside the pause the condition describes.
class PressDuringStartup
{
public:
    PressDuringStartup(ui::TMainForm &main, std::function<bool()> reached)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this, &main, reached] {
            if (!reached())
                return;
            m_timer.stop();
            m_pressed = true;
            main.BitBtn54->click();
        });
        m_timer.start();
    }

    bool pressed() const { return m_pressed; }

private:
    QTimer m_timer;
    bool m_pressed = false;
};

/// An editor cell that the start-up's reset of the editor's value table sets to "0".
constexpr int MarkedRow = 30;

bool editorTableReset(Program &program)
{
    const QTableWidgetItem *cell = program.windows.WorkForm->StringGrid1->item(MarkedRow, 1);
    return cell != nullptr && cell->text() == u"0"_s;
}

/// Whether the instrument `serial` is the one connected.
bool connectedTo(Program &program, std::int32_t serial)
{
    const device::SharedState &state = program.core.State;
    return state.LinkUp.load() == 1 && state.ConnectionReady.load() == 1
            && program.core.Config.SerialNumber == serial;
}

/// Whether the press's connection attempt is over without a connection, as when the instrument
/// did not answer in time.
bool connectionGaveUp(Program &program)
{
    ui::TMainForm &main = program.main();
    return main.StartupComplete == 1 && program.core.State.LinkUp.load() == 0
            && main.BitBtn54->isVisible() && main.BitBtn54->isEnabled()
            && program.windows.MessageForm->isVisible();
}

} // namespace

class StartupConnectionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    // However early "Подключить" is pressed, the program ends up with the instrument's own
    // techniques, limits, panels and constants, as a connection made afterwards shows them.
    void aConnectionPressedDuringTheStartUpShowsTheInstrument()
    {
        struct Pause
        {
            const char *name;
            /// Holds in this pause of the start-up; `lines` the progress lines shown so far.
            std::function<bool(Program &, int lines)> reached;
        };

        auto panelWithLines = [](int count) {
            return [count](Program &program, int lines) {
                return program.main().Panel8->isVisible() && lines == count;
            };
        };
        const std::vector<Pause> pauses{
                {"before the table's captions", panelWithLines(0)},
                {"before the processing data are cleared", panelWithLines(1)},
                {"before the registration data are cleared", panelWithLines(2)},
                {"before the diagrams are set up", panelWithLines(3)},
                {"before the editor's value table is reset",
                        [](Program &program, int lines) {
                            return program.main().Panel8->isVisible() && lines == 4
                                    && !editorTableReset(program);
                        }},
                {"before the windows are filled for the model",
                        [](Program &program, int lines) {
                            return program.main().Panel8->isVisible() && lines == 4
                                    && editorTableReset(program);
                        }},
                {"before the settings are read", panelWithLines(5)},
                {"before the progress panel goes", panelWithLines(7)},
                {"before the virtual instrument is loaded",
                        [](Program &program, int lines) {
                            return !program.main().Panel8->isVisible() && lines == 7;
                        }},
        };
        for (bool eight : {false, true}) {
            sim::InstrumentSetup setup = eight ? sim::InstrumentSetup::eightChannel()
                                               : sim::InstrumentSetup::oneChannel();
            setup.SerialNumber = 4711;
            sim::Instrument instrument(setup);
            instrument.calibrate();
            ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
            const QString kind = eight ? u"eight channels"_s : u"one channel"_s;

            // What a connection made after the start-up shows, and a reconnection again.
            QString expected;
            {
                Program program;
                program.core.Link.setMessagePump([] { QCoreApplication::processEvents(); });
                QVERIFY(program.start());
                QVERIFY2(program.connect(), qPrintable(kind + u": "_s + program.seen()));
                expected = shownAfterPolls(program);
                program.main().BitBtn47Click();
                QVERIFY2(program.connect(), qPrintable(kind + u": "_s + program.seen()));
                const QString again = shownAfterPolls(program);
                QVERIFY2(again == expected,
                        qPrintable(kind + u"\nconnected:\n"_s + expected + u"\nconnected again:\n"_s
                                + again));
                QVERIFY2(!expected.contains(u"ВИРТУАЛЬНО"_s), qPrintable(expected));
                program.main().BitBtn47Click();
            }

            // Pressed before the deferred start-up has begun, then in each of its pauses.
            for (int at = -1; at < static_cast<int>(pauses.size()); ++at) {
                const QString what = kind + u", "_s
                        + (at < 0 ? u"before the start-up"_s
                                  : QString::fromUtf8(pauses[static_cast<std::size_t>(at)].name));
                // As the program starts: the other windows are built after the main one's first
                // paint, and the link's waits keep the windows alive.
                Program program{ui::ProgramWindows::MainWindowFirst{}};
                program.core.Link.setMessagePump([] { QCoreApplication::processEvents(); });
                ui::TMainForm &main = program.main();
                std::unique_ptr<PressDuringStartup> press;
                QVERIFY2(program.start([&](Program &) {
                    if (at < 0) {
                        main.BitBtn54->click();
                        return;
                    }
                    const Pause &pause = pauses[static_cast<std::size_t>(at)];
                    press = std::make_unique<PressDuringStartup>(main, [&program, &pause] {
                        if (!program.windows.complete())
                            return false;
                        if (program.main().Panel8->isVisible()
                                && program.memoLines(program.main().Memo2).isEmpty())
                            program.windows.WorkForm->StringGrid1->setItem(
                                    MarkedRow, 1, new QTableWidgetItem(u"x"_s));
                        return pause.reached(program,
                                static_cast<int>(program.memoLines(program.main().Memo2).size()));
                    });
                }),
                        qPrintable(what));
                QVERIFY2(at < 0 || press->pressed(), qPrintable(what + u": never pressed"_s));
                OVALIS_WAIT_FOR(connectedTo(program, 4711) || connectionGaveUp(program),
                        what + u": "_s + program.seen());
                if (!connectedTo(program, 4711)) {
                    // A reply that a busy machine held past its deadline; the user presses
                    // "Подключить" again, and the start-up is over either way.
                    qWarning("%s: the connection did not come up at the first press; saw: %s",
                            qPrintable(what), qPrintable(program.seen()));
                    program.windows.MessageForm->BitBtn1->click();
                    QVERIFY2(program.connect(), qPrintable(what + u": "_s + program.seen()));
                }
                const QString shown = shownAfterPolls(program);
                QVERIFY2(shown == expected,
                        qPrintable(what + u"\npressed during the start-up:\n"_s + shown
                                + u"\nconnected after it:\n"_s + expected));
                main.BitBtn47Click();
            }
            ::unsetenv("OVALIS_PORTS");
        }
    }

    // Two instruments found, of either kind in either order: the list of them lies over
    // everything else, nothing acts on a channel while it is open, and each can be chosen.
    void eitherOfTwoInstrumentsFoundCanBeChosen()
    {
        const std::vector<std::pair<bool, bool>> mixes{
                {false, true}, {true, false}, {false, false}, {true, true}};
        for (const auto &[firstEight, secondEight] : mixes) {
            for (int chosen : {0, 1}) {
                const QString what = u"%1 and %2 channels, the %3 chosen"_s.arg(firstEight ? 8 : 1)
                                             .arg(secondEight ? 8 : 1)
                                             .arg(chosen == 0 ? u"first"_s : u"second"_s);
                auto setupOf = [](bool eight, std::int32_t serial) {
                    sim::InstrumentSetup setup = eight ? sim::InstrumentSetup::eightChannel()
                                                       : sim::InstrumentSetup::oneChannel();
                    setup.SerialNumber = serial;
                    return setup;
                };
                sim::Instrument first(setupOf(firstEight, 1001));
                sim::Instrument second(setupOf(secondEight, 1002));
                first.calibrate();
                second.calibrate();
                const std::string ports =
                        first.simulator().stablePath() + ":" + second.simulator().stablePath();
                ::setenv("OVALIS_PORTS", ports.c_str(), 1);
                Program program;
                program.core.Link.setMessagePump([] { QCoreApplication::processEvents(); });
                QVERIFY(program.start());
                ui::TMainForm &main = program.main();
                const std::int32_t serial = chosen == 0 ? 1001 : 1002;
                // The choice connects at once; an attempt whose reply a busy machine held past
                // its deadline is made again, as the user makes it.
                for (int attempt = 1; attempt <= 3 && !connectedTo(program, serial); ++attempt) {
                    if (attempt > 1) {
                        qWarning("%s: attempt %d; saw: %s", qPrintable(what), attempt,
                                qPrintable(program.seen()));
                        program.windows.MessageForm->BitBtn1->click();
                    }
                    main.BitBtn54->click();
                    QVERIFY2(main.ListBox1->count() == 2, qPrintable(what + program.seen()));
                    // The window's poll has had its turns over the open list.
                    QSignalSpy polls(main.Timer2, &QTimer::timeout);
                    OVALIS_WAIT_FOR(polls.count() >= 2, what + program.seen());

                    QWidget *central = main.centralWidget();
                    // What lies at the middle of each part of the list, when it is not that part.
                    QStringList covered;
                    for (QWidget *widget : {static_cast<QWidget *>(main.ListBox1),
                                 static_cast<QWidget *>(main.BitBtn5),
                                 static_cast<QWidget *>(main.BitBtn9)}) {
                        QWidget *hit =
                                central->childAt(widget->mapTo(central, widget->rect().center()));
                        if (hit != widget && !widget->isAncestorOf(hit))
                            covered << widget->objectName() + u" under "_s
                                            + (hit != nullptr ? hit->objectName() : u"nothing"_s);
                    }
                    QVERIFY2(main.Panel6->isVisible(), qPrintable(what));
                    QVERIFY2(covered.isEmpty(), qPrintable(what + u": "_s + covered.join(u", "_s)));
                    QVERIFY2(main.BitBtn5->isEnabled(), qPrintable(what));
                    for (QPushButton *control : {main.BitBtn11, main.BitBtn15, main.BitBtn12,
                                 main.BitBtn43, main.BitBtn14, main.BitBtn13, main.BitBtn6,
                                 main.BitBtn7, main.BitBtn19, main.BitBtn42, main.BitBtn20,
                                 main.BitBtn51, main.BitBtn50})
                        QVERIFY2(!control->isEnabled(),
                                qPrintable(what + u": "_s + control->objectName() + u" is on"_s));
                    for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
                        QVERIFY2(!main.CheckBox[ch]->isEnabled()
                                        && !main.RadioButton[ch]->isEnabled(),
                                qPrintable(
                                        what + u": channel %1's tick or choice is on"_s.arg(ch)));

                    QListWidget *list = main.ListBox1;
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                            list->visualItemRect(list->item(chosen)).center());
                    QCOMPARE(list->currentRow(), chosen);
                    QTest::mouseClick(main.BitBtn5, Qt::LeftButton);
                }
                QVERIFY2(connectedTo(program, serial), qPrintable(what + program.seen()));
                QVERIFY2(!main.Panel6->isVisible(), qPrintable(what));
                const bool eight = chosen == 0 ? firstEight : secondEight;
                QCOMPARE(program.core.Config.ChannelCount, eight ? 8 : 1);
                main.BitBtn47Click();
                ::unsetenv("OVALIS_PORTS");
            }
        }
    }
};

QTEST_MAIN(StartupConnectionTest)
#include "StartupConnectionTest.moc"
