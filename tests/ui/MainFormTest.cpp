/*
 * Drives the whole program through its main window, without an instrument, and checks what its
 * windows, shared state and files hold afterwards. A test builds a Program, plants settings or
 * state in it, and then either lets the window start up or calls a window method directly. The
 * start-up has two parts: one done before show() returns, and one run later from a timer, so tests
 * that need the second part wait until StartupComplete is 1. State planted before show() is there
 * to be reset, while state planted after the start is there to be acted on.
 */
#include "ProgramFixture.h"
#include "app/ProgramWindows.h"
#include "core/catalogue/CatalogueEntry.h"
#include "core/instrument/ProtectiveLimits.h"
#include "core/settings/ColourPalette.h"
#include "core/settings/SetupFile.h"
#include "ui/live/Tdiagramform.h"
#include "ui/main/TAboutForm.h"
#include "ui/main/TAboutProg.h"
#include "ui/main/TFreport.h"
#include "ui/main/TMainForm.h"
#include "ui/service/TCLForm.h"
#include "ui/shell/TMessageForm.h"
#include "ui/shell/TSetupForm.h"
#include "ui/techniques/TWorkForm.h"
#include "ui/widgets/StatusBar.h"
#include "ui/widgets/TColorBox.h"

#include <QFontMetrics>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

#include <functional>
#include <utility>

using namespace Qt::StringLiterals;
using namespace ovalis;
using ovalis::test::Program;

// Qt Test runs each private slot as a test of its own. Slots that need the program build their own
// Program, and the class has no data members, so a slot may be run alone or moved without changing
// the others.
class MainFormTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    // Without a Cyrillic font every caption draws as boxes and nothing else would notice.
    void cyrillicFontIsInstalled()
    {
        // The letter is the Cyrillic capital that looks like a Latin C. Retyped as the Latin
        // letter, the check would pass with fonts that have no Cyrillic at all.
        QFontMetrics metrics(QApplication::font());
        QVERIFY(metrics.inFontUcs4(U'С'));
    }

    // Builds the windows without showing or starting anything, so names, titles and flags are
    // checked as the constructors leave them.
    void windowsAreCreatedHiddenInTheirOrder()
    {
        Program program;
        // Pairs of object name and title in order of creation. The comparison goes by position, so
        // a new window has to be entered at its own place and not at the end. An empty title is an
        // expected value as well.
        const std::pair<const char16_t *, const char16_t *> expected[] = {
                {u"MainForm", u"Ovalis"},
                {u"WorkForm", u"Редактор единичных режимов"},
                {u"CLForm", u"Калибровки"},
                {u"DefenceForm", u"Защитные функции"},
                {u"diagramform", u"Диаграмма измерения"},
                {u"ServiceForm", u"Обслуживание прибора"},
                {u"NavigatorForm", u"Навигатор"},
                {u"DiagramForm2", u"Диаграмма обработки"},
                {u"PROGForm", u"Программатор"},
                {u"SetupForm", u"Настройки"},
                {u"MessageForm", u"Ovalis, сообщение"},
                {u"AboutForm", u"Возможности прибора"},
                {u"AboutProg", u"Ovalis"},
                {u"ExportForm", u"Настройки экспорта данных"},
                {u"StopForm", u"Остановка работы всех каналов"},
                {u"HelpForm", u"Ovalis - Окно подсказок"},
                {u"StartForm", u"Запуск эксперимента"},
                {u"ClDiagram", u"ClDiagram"},
                {u"Freport", u"Ovalis - Сообщения частотного анализатора"},
                {u"SaveForm", u"Настройка сохранения данных"},
                {u"Importform", u"Настройки импорта данных"},
                {u"Popupform", u""},
                {u"NavigatorPop", u"NavigatorPop"},
                {u"PlanForm", u"Планировщик"},
        };
        std::vector<QWidget *> windows = program.windows.creationOrder();
        // The loop below indexes the table by window number. QCOMPARE leaves the slot when it
        // fails, so different lengths never lead to a read past the end of the table.
        QCOMPARE(windows.size(), std::size(expected));
        for (std::size_t i = 0; i < windows.size(); ++i) {
            QWidget *window = windows[i];
            QCOMPARE(window->objectName(), QString::fromUtf16(expected[i].first));
            QCOMPARE(window->windowTitle(), QString::fromUtf16(expected[i].second));
            // A window must be a top-level one even if it was given a parent; otherwise it would
            // be drawn inside that parent.
            QVERIFY(window->isWindow());
            QVERIFY(!window->isVisible());
            // Only the main window ends the program when it closes.
            QCOMPARE(window->testAttribute(Qt::WA_QuitOnClose), i == 0);
        }
    }

    // The main window is painted before the other windows are built; they are all there, set
    // up for the first showing, before the deferred start-up, which builds them itself when the
    // first frame comes later than it.
    void theMainWindowIsPaintedBeforeTheOthersAreBuilt()
    {
        // Each pass gets a fresh Program. With true the first painted frame sets off the building
        // of the other windows; with false the main window is shown directly and the deferred
        // start-up has to build them.
        for (bool paintedFirst : {true, false}) {
            Program program{ui::ProgramWindows::MainWindowFirst{}};
            ui::TMainForm &main = program.main();
            // The splash closes itself 3 s after the start; held open so that a slow start
            // still shows it when it is looked at.
            main.Timer7->stop();
            main.Timer10->stop();
            // Shows that this way of constructing leaves windows unbuilt; if they were all there
            // already, the waits below would prove nothing.
            QVERIFY(!program.windows.complete());
            // Starts as true so that the check after the wait also fails when no paint event has
            // arrived, and not only when the windows came too early.
            bool builtAtFirstPaint = true;

            // An event filter sees an event before the window handles it, so the flag records the
            // state just before the first frame is drawn. The object is declared after the Program
            // and is destroyed before it, which ends the filtering while the main window still
            // exists.
            struct FirstPaint : QObject
            {
                std::function<void()> Seen;

                bool eventFilter(QObject *, QEvent *event) override
                {
                    // The exchange empties Seen before calling what it held, so only the first
                    // paint is recorded. Later paints, when the windows are complete, would
                    // otherwise overwrite the result with true.
                    if (event->type() == QEvent::Paint && Seen)
                        std::exchange(Seen, nullptr)();
                    // Returning false passes the event on. With true the window would never get
                    // its paint events.
                    return false;
                }
            } paint;

            paint.Seen = [&] { builtAtFirstPaint = program.windows.complete(); };
            main.installEventFilter(&paint);
            if (paintedFirst) {
                program.windows.showMainWindowFirst();
                // Held back, so that only the first frame's follow-up can build the windows.
                main.Timer3->stop();
            } else {
                main.show(); // no first frame to wait for: the start-up builds the windows
            }
            OVALIS_WAIT_FOR(program.windows.complete(), program.seen());
            if (paintedFirst) {
                QVERIFY(!builtAtFirstPaint);
                // Releases the start-up held back above, now that the first frame alone has been
                // shown to build the windows. The wait for StartupComplete below depends on it.
                main.Timer3->start();
            }
            // The members of windows other than the main one are used only after complete() has
            // been waited for, because they are built late in this test.
            QVERIFY(program.windows.AboutProg->isVisible());
            QVERIFY(program.windows.Freport->ClearMessages);
            OVALIS_WAIT_FOR(main.StartupComplete == 1, program.seen());
            QCOMPARE(program.windows.diagramform->DiagramDepth, 100);
        }
    }

    // Plants leftovers of an earlier run in the shared state and follows the start-up through both
    // of its parts: the reset, checked straight after show(), and the timed steps, checked once
    // StartupComplete is 1.
    void startUpResetsTheSharedStateAndCompletes()
    {
        Program program;
        // Has to be written before show(), because the start-up reads the settings file. The
        // values differ from the initial ones, so the later comparison can tell a file that was
        // read from one that was ignored.
        program.writeSetup("1\r\n2\r\n2\r\n2\r\n1\r\n0\r\n4\r\n");
        program.core.State.LinkUp.store(1);
        program.core.State.ActiveChannel.store(5);
        program.core.State.Requests.post(3, device::Action::StartWork);
        program.core.State.Signals.RedrawRequested.store(1);
        program.core.Live.FraMessages.append("F № 3 перегрузка");
        ui::TMainForm &main = program.main();
        // Connected after the window's own handler: counts the polls that have run.
        QSignalSpy polled(main.Timer2, &QTimer::timeout);

        main.show();
        // No event loop has run since show() here, so the reset values below come from the showing
        // itself, while the timed part of the start-up is still to come.
        QCOMPARE(main.StartupComplete, 0);
        QCOMPARE(program.core.Live.FraMessages.count(), 0);
        QCOMPARE(program.core.State.LinkUp.load(), 0);
        QCOMPARE(program.core.State.ActiveChannel.load(), 1);
        for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
            // Action 0 with Taken 1 is an empty slot with nothing waiting. The StartWork posted
            // for channel 3 must not survive, or the channel would be asked to work as soon as a
            // link came up.
            QCOMPARE(program.core.State.Requests.get(ch), (device::ChannelRequest{0, 1}));
            QCOMPARE(program.core.State.ChannelEnabled[ch].load(), 1);
        }
        QCOMPARE(program.core.State.Signals.RedrawRequested.load(), 0);
        QCOMPARE(main.ProgramFolder, program.programFolder());
        QVERIFY(program.windows.AboutProg->isVisible());
        // The running timer is the pending second part of the start-up. It has to be stopped once
        // that part is done, which is checked further down.
        QVERIFY(main.Timer3->isActive());

        OVALIS_WAIT_FOR(main.StartupComplete == 1, program.seen());
        // The list is compared whole, so a step that is added, reworded or moved must be changed
        // here too.
        QCOMPARE(program.memoLines(main.Memo2),
                (QStringList{u"Создаю таблицу..."_s, u"Обнуляю данные обработки..."_s,
                        u"Обнуляю данные регистрации..."_s, u"Настраиваю диаграммы..."_s,
                        u"Заполняю формы..."_s, u"Считываю файл настроек..."_s,
                        u"Загрузка программы завершена"_s,
                        u"Загружаю параметры виртуального прибора..."_s}));
        QVERIFY(!main.Panel8->isVisible());
        QVERIFY(!main.Timer3->isActive());
        QVERIFY(main.Timer1->isActive());
        QVERIFY(main.Timer2->isActive());
        QCOMPARE(program.core.Config.BaudMultiplier, 8);
        // No instrument is connected, so the start-up ends with the virtual one, and its caption
        // carries the suffix that says so.
        QVERIFY(main.Label7->text().endsWith(u", ВИРТУАЛЬНО"_s));
        QCOMPARE(main.Setup.Units, (settings::DisplayUnits{1, 2, 2, 2, 1, 4}));
        QVERIFY(!program.windows.MessageForm->isVisible());

        // Without a window-state file, and on the test screen lower than 900 pixels.
        const QString lowScreen = u"Очень низкое разрешение экрана. Для комфортной работы "
                                  u"рекомендуется монитор с бОльшим разрешением"_s;
        // What the start-up's steps showed stays in their order, however late the first poll.
        OVALIS_WAIT_FOR(polled.count() > 0, program.seen());
        // A first start is no failure.
        QVERIFY(!program.memoLines(main.Memo1)
                         .contains(u"Прочитать настройки программы не удалось"_s));
        QVERIFY(program.memoLines(main.Memo1).contains(lowScreen));
        QCOMPARE(main.StatusBar1->panelText(0), lowScreen);
        QCOMPARE(main.StatusBar1->panelText(1), u"Не подключен"_s);
        // Items are addressed by row and then column: row 15 of column 0 is a caption, and row 0
        // of column 8 is the heading of channel 8, compared with its leading spaces.
        QCOMPARE(main.StringGrid1->item(15, 0)->text(), u"Re, Oм"_s);
        QCOMPARE(main.StringGrid1->item(0, 8)->text(), u"           8"_s);
        QCOMPARE(program.windows.WorkForm->StringGrid1->item(30, 1)->text(), u"0"_s);

        // Every colour box holds the whole palette; without saved choices the channels have
        // colours of their own and the diagrams a white work area with light grey grid lines.
        namespace first = settings::FirstStartColour;
        ui::Tdiagramform &live = *program.windows.diagramform;
        // findChildren searches all levels below a window, so boxes nested in panels are covered.
        // The count and the visible count are both 53, which lets the opened list show the palette
        // without scrolling.
        for (auto *box : program.windows.MainForm->findChildren<ui::TColorBox *>()
                        + live.findChildren<ui::TColorBox *>()) {
            QCOMPARE(box->count(), 53);
            QCOMPARE(box->maxVisibleItems(), 53);
        }
        // Channels are numbered from 1 and the colour table from 0, so channel 1 takes entry 0 of
        // the table.
        for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
            QCOMPARE(main.ColorBox[ch]->currentIndex(),
                    first::Channels[static_cast<std::size_t>(ch - 1)]);
        QCOMPARE(live.ColorBox2->currentIndex(), first::White);
        QCOMPARE(live.ColorBox3->currentIndex(), first::LightGrey);
        QCOMPARE(live.ColorBox1->currentIndex(), first::Black);
        QCOMPARE(live.ColorBox4->currentIndex(), first::Black);
        // A single entry of the palette is checked by its RGB value, since the indexes above would
        // still match if the colours behind them had been reordered.
        QCOMPARE(main.ColorBox[3]->colorAt(49), QColor(255, 168, 0));

        // A picture for the build's artefacts, compared with nothing.
        main.grab().save(
                QCoreApplication::applicationDirPath() + u"/main-window-after-start.png"_s);
    }

    // Starts without a settings file being written first. The program has to fall back on its
    // initial values, write them out, and open no message window about it.
    void aFirstStartWritesTheStandardFilesSilently()
    {
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        QCOMPARE(main.Setup.lines(), settings::InitialSetupLines);
        QVERIFY(!program.windows.MessageForm->isVisible());
        // Compared byte by byte, so the CR LF line ends and the one after the last value are part
        // of the file format checked here.
        QCOMPARE(program.readSetup(), std::string("0\r\n0\r\n2\r\n2\r\n0\r\n0\r\n4\r\n"));
        auto limits =
                instrument::readProtectiveLimits(program.programFolder() / "CfgFiles" / "Def.txt");
        // Must stay before the lines that dereference limits: QVERIFY leaves the slot when the
        // file could not be read.
        QVERIFY(limits.ok());
        QCOMPARE(limits->PotentialLimitMax, 100.0);
        QCOMPARE(limits->PotentialLimitMin, -100.0);
        QCOMPARE(limits->CurrentLimitMax, 100.0);
        QCOMPARE(limits->CurrentLimitMin, -100.0);
    }

    void aSettingsLineThatIsNoNumberIsReportedWithItsLine()
    {
        Program program;
        program.writeSetup("2\r\n2\r\nabc\r\n2\r\n0\r\n0\r\n4\r\n");
        QVERIFY(program.start());
        QCOMPARE(program.main().Setup.lines(), settings::InitialSetupLines);
        QStringList message = program.windows.MessageForm->lines();
        QCOMPARE(message.size(), 1);
        QVERIFY(message[0].contains(u"строка 3"_s));
        // The same failure must also leave exactly one line in the memo that names the file.
        QCOMPARE(program.memoLines(program.main().Memo1).filter(u"Setup.txt"_s).size(), 1);
    }

    // The flags are set by hand after the start, since the start-up itself sets LinkUp to 0.
    // close() returns true only if the window accepted the closing.
    void closingDropsTheLinkFlags()
    {
        Program program;
        QVERIFY(program.start());
        program.core.State.LinkUp.store(1);
        program.core.State.PollingEnabled.store(1);
        QVERIFY(program.main().close());
        QCOMPARE(program.core.State.LinkUp.load(), 0);
        QCOMPARE(program.core.State.PollingEnabled.load(), 0);
    }

    // Closing while the start-up waits ends it there: nothing is set up behind closed windows.
    void closingDuringTheStartUpEndsIt()
    {
        Program program;
        ui::TMainForm &main = program.main();
        // Created before show(), so that it is in place when the start-up begins to wait.
        test::StartupCloser closer(main);
        main.show();
        // Seen only once the start-up has given up its loops.
        OVALIS_WAIT_FOR(closer.closed(), program.seen());
        QCOMPARE(main.StartupComplete, 0);
        // An inactive poll timer shows that the last steps did not run after the closing, when
        // they would have worked on windows already closed.
        QVERIFY(!main.Timer2->isActive());
    }

    // Fills the device configuration by hand and applies it without starting the program, so what
    // the windows show comes from these values and not from a catalogue model.
    void aLoadedModelSetsUpTheEditorsAndTheWorkTypes()
    {
        Program program;
        instrument::DeviceConfig &config = program.core.Config;
        config.DisplayName = "Модель, ВИРТУАЛЬНО";
        // Kinds 2 and 6 are left out on purpose: their rows in the editor have to vanish and the
        // rows below have to close up.
        for (int kind : {1, 3, 4, 5, 7, 8, 9, 10})
            config.TechniqueAvailable[static_cast<std::size_t>(kind)] = 1;
        config.PotentialRangeCount = 1;
        config.potentialRange(1).Label = "10 В";
        config.CurrentRangeCount = 2;
        // Ranges are numbered from 1. Assigning a braced value replaces the whole range, so
        // members not named here go back to their defaults.
        config.currentRange(1) = {.Label = "1 А", .ImpedanceLabel = "1 Ом"};
        config.currentRange(2) = {.Label = "10 мА", .ImpedanceLabel = "100 Ом"};
        config.ImpedanceRangeCount = 1;
        config.SchedulerOption = 1;
        ui::TMainForm &main = program.main();
        main.ApplyDeviceConfig();
        main.ShowDeviceConfig();

        QCOMPARE(main.Label7->text(), u"Модель, ВИРТУАЛЬНО"_s);
        ui::TWorkForm &editor = *program.windows.WorkForm;
        // Rows are 15 pixels high and start at 66, one for each available kind. Kind 3 is the
        // second, so 66 + 15 = 81; kind 7 is the fifth, so 66 + 4 * 15 = 126; kind 10 is the
        // eighth, so 66 + 7 * 15 = 171.
        const std::pair<QLineEdit *, int> tops[] = {{editor.Edit101, 66}, {editor.Edit103, 81},
                {editor.Edit107, 126}, {editor.Edit39, 171}};
        for (const auto &[entry, top] : tops) {
            QCOMPARE(entry->y(), top);
            QCOMPARE(entry->height(), 15);
        }
        // isHidden() is used because the windows are never shown in this test: isVisible() would
        // be false for every widget in them, hidden or not.
        QVERIFY(editor.Edit102->isHidden());
        QCOMPARE(editor.Edit106->height(), 0);
        QCOMPARE(editor.ComboBox2->count(), 2);
        // An index of -1 means that the list is filled but nothing is chosen yet.
        QCOMPARE(editor.ComboBox2->currentIndex(), -1);
        QVERIFY(!editor.ComboBox4->isEnabled());
        // One impedance range: its own shunt and the next.
        QComboBox *shunts = program.windows.CLForm->ComboBox2;
        QCOMPARE(shunts->count(), 2);
        QCOMPARE(shunts->itemText(1), u"10 мА 100 Ом"_s);

        // The scheduler option adds the third work type and reveals BitBtn20. Cleared further
        // down, it must take both away again and leave the selection on the first entry.
        QCOMPARE(main.ComboBox5->count(), 3);
        QVERIFY(!main.BitBtn20->isHidden());
        QCOMPARE(program.windows.AboutForm->lines(),
                (QStringList{u"Подключен прибор:"_s, u"Не подключен"_s}));
        config.SchedulerOption = 0;
        main.ShowDeviceConfig();
        QCOMPARE(main.ComboBox5->count(), 2);
        QCOMPARE(main.ComboBox5->currentIndex(), 0);
        QVERIFY(main.BitBtn20->isHidden());
    }

    // Every description, status panel and splash heading fits its place in the font at hand.
    void longTextsStayWhole()
    {
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();

        const QRect caption = main.Label7->contentsRect();
        const QFontMetrics captionFont(main.Label7->font());
        // Tries each catalogue description with both endings. The serial number ends in the
        // largest 32-bit signed integer, which gives the longest number such a value can have.
        for (const catalogue::CatalogueEntry &entry : catalogue::catalogueEntries()) {
            for (const QString &suffix : {u", ВИРТУАЛЬНО"_s, u", SN 17-28-2147483647"_s}) {
                QString text = QString::fromUtf8(entry.Description.data(),
                                       static_cast<qsizetype>(entry.Description.size()))
                        + suffix;
                // The rectangle returned grows beyond the one passed in when the wrapped text does
                // not fit, so contains() fails for text that would be cut off.
                QRect needed = captionFont.boundingRect(caption, Qt::TextWordWrap, text);
                QVERIFY2(caption.contains(needed), qPrintable(text));
            }
        }

        // Only direct children are taken, so labels nested deeper in the bar are not counted as
        // panels.
        const auto panels = main.StatusBar1->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
        QCOMPARE(panels.size(), 3);
        for (QLabel *panel : panels)
            QVERIFY(panel->geometry().right() < main.StatusBar1->width());

        // The oscillograms cover the hidden channel columns, not the first one nor the bar that
        // scrolls the compact table.
        QVERIFY(main.Panel4->autoFillBackground());
        // The left edge of column 2 is the end of columns 0 and 1. It is measured inside the
        // viewport, so the table's position and frame width are added to compare it with the
        // panel's x.
        const int columnsEnd = main.StringGrid1->x() + main.StringGrid1->columnViewportPosition(2)
                + main.StringGrid1->frameWidth();
        const QScrollBar *bar = main.StringGrid1->verticalScrollBar();
        QCOMPARE(main.Panel4->x(), bar->isVisible() ? columnsEnd + bar->width() : columnsEnd);

        ui::TAboutProg &splash = *program.windows.AboutProg;
        for (QLabel *heading : {splash.Label3, splash.Label4, splash.Label5}) {
            // The headings share one font, so making it smaller for one long heading has to change
            // the others as well.
            QCOMPARE(heading->font(), splash.Label3->font());
            QVERIFY(QFontMetrics(heading->font()).horizontalAdvance(heading->text())
                    <= heading->width());
            QVERIFY(heading->geometry().right() < splash.width());
        }
    }

    // Calls ShowStatusMessage without starting the program. Its second argument decides whether
    // the text also goes to the memo, and each call made while connected moves the dots on by one.
    void statusLineCountsDotsWhileConnected()
    {
        Program program;
        ui::TMainForm &main = program.main();
        ui::StatusBar &bar = *main.StatusBar1;

        main.ShowStatusMessage(u"нет связи"_s, 1);
        QCOMPARE(bar.panelText(0), u"нет связи"_s);
        QCOMPARE(bar.panelText(1), u"Не подключен"_s);

        program.core.State.LinkUp.store(1);
        // The first call while connected shows two dots; the count rises to six and then starts
        // again at one.
        const char16_t *dots[] = {u" ..", u" ...", u" ....", u" .....", u" ......", u" ."};
        for (const char16_t *expected : dots) {
            main.ShowStatusMessage(u"строка"_s, 0);
            QCOMPARE(bar.panelText(1), u"Подключен"_s + QString::fromUtf16(expected));
        }
        program.core.State.Reconnecting.store(1);
        main.ShowStatusMessage(QString(), 1);
        QCOMPARE(bar.panelText(0), QString());
        // The error text wins although LinkUp is still 1. The dots go on from the connected state:
        // the last call showed one, so this one shows two.
        QCOMPARE(bar.panelText(1), u"Ошибка .."_s);
        // Only messages sent to the memo become its lines.
        QCOMPARE(main.Memo1->toPlainText(), u"нет связи\n"_s);
    }

    // Showing replaces the text, while appending keeps it, splits the new text at line breaks and
    // brings the window back to the centre. An empty text still adds a line.
    void messageWindowReplacesAppendsAndCentres()
    {
        Program program;
        ui::TMainForm &main = program.main();
        ui::TMessageForm &window = *program.windows.MessageForm;
        QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

        main.ShowMessageWindow(u"первое"_s);
        main.ShowMessageWindow(u"второе"_s);
        QCOMPARE(window.lines(), QStringList{u"второе"_s});
        main.AppendMessageWindow(u"третье\r\nи четвертое"_s);
        main.AppendMessageWindow(QString());
        QCOMPARE(window.lines(),
                (QStringList{u"второе"_s, u"третье"_s, u"и четвертое"_s, QString()}));
        QVERIFY(window.isVisible());
        // On a platform that gives no window the focus there is no focus widget at all, and the
        // second condition accepts that.
        QVERIFY(window.BitBtn1->hasFocus() || !QApplication::focusWidget());

        // Moved to the corner first, so that the centred position below can only come from the
        // append.
        window.move(0, 0);
        main.AppendMessageWindow(u"снова в центре"_s);
        QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(window.frameGeometry().left(),
                (screen.width() - window.frameGeometry().width()) / 2);
        QCOMPARE(window.frameGeometry().top(),
                (screen.height() - window.frameGeometry().height()) / 2);

        // The key is sent to the memo and not to the window, because Escape has to close the
        // window from inside the text as well.
        QTest::keyClick(window.Memo1, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        main.AppendMessageWindow(u"после закрытия"_s);
        // Closing does not clear the text. The four lines compared above, the one appended after
        // the move and this last one make six.
        QCOMPARE(window.lines().size(), 6);
    }
};

// Supplies main() with a QApplication, which widgets and fonts need. The .moc file is included
// below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
