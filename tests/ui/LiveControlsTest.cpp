/*
 * Drives the measurement window's buttons, fields and lists in a started program and checks what
 * they leave behind: request slots, visible windows, table cells, saved files and set-up text.
 * Each test builds its own Program and gets the window from `shown()`, so no program state passes
 * between tests. The run-button tests play the device's part themselves: they write the shared
 * channel state, press, then read the slots back. The report test is one long chain, in which
 * later folder listings count on the files saved by earlier steps.
 */
#include "ProgramFixture.h"
#include "SaveDialogAnswer.h"
#include "WindowWait.h"
#include "app/ProgramWindows.h"
#include "core/control/ChannelCommands.h"
#include "core/live/LiveStoreFixture.h"
#include "core/techniques/JobSelection.h"
#include "ui/live/Tdiagramform.h"
#include "ui/main/TMainForm.h"
#include "ui/main/TStartForm.h"
#include "ui/shell/TMessageForm.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/SaveFileName.h"
#include "ui/widgets/TPopupform.h"

#include <QProcess>
#include <QtTest>

#include <fstream>
#include <vector>

using namespace Qt::StringLiterals;
using namespace ovalis;
using ovalis::test::Program;

// Qt Test runs the private slots one after another in the order they are declared; the static
// helpers above them are not slots and are not run as tests.
class LiveControlsTest : public QObject
{
    Q_OBJECT

private:
    // Starts the program and returns its measurement window once that is exposed. The reference
    // points into `program`, which must outlive it. Failures end in `qFatal` because `QVERIFY`
    // expands to a bare `return`, which a function returning a reference cannot have.
    static ui::Tdiagramform &shown(Program &program)
    {
        if (!program.start())
            qFatal("start-up did not complete");
        ui::Tdiagramform &window = *program.windows.diagramform;
        window.show();
        if (!test::waitForWindow(window, test::WindowState::Exposed))
            qFatal("%s", qPrintable(test::gaveUpWaiting(window, test::WindowState::Exposed)));
        return window;
    }

    /// Row, column and type of every filled cell of the workbook's first sheet, as an
    /// independent reader finds them.
    static QStringList sheetCells(const QString &file)
    {
        // Each filled cell comes back as one line of row, column and type parted by tabs, with
        // rows and columns counted from 1. Without Python or openpyxl nothing reaches standard
        // output, so the list is empty and the caller's count of cells fails.
        QProcess reader;
        reader.start(u"/usr/bin/python3"_s,
                {u"-c"_s,
                        u"import openpyxl,sys\n"
                        u"for row in "
                        u"openpyxl.load_workbook(sys.argv[1]).worksheets[0].iter_rows():\n"
                        u" for c in row:\n"
                        u"  if c.value is not None: print(f'{c.row}\\t{c.column}\\t{c.data_type}')\n"_s,
                        file});
        reader.waitForFinished(30000);
        return QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Binary mode keeps each "\r\n" as it was written, which the callers compare. A file that
    // cannot be opened reads as an empty string.
    static std::string fileText(const QString &file)
    {
        std::ifstream in(file.toStdString(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private Q_SLOTS:

    // The measurement window's stop and monitoring write what the shared rule of the run
    // buttons allows, in every channel state; the start opens the start window only then.
    void runButtonsFollowTheChannelRules()
    {
        // One state of the channel before a press. `slot` is the request already standing there,
        // as action and taken flag; a refused press has to leave it exactly so.
        struct Case
        {
            const char *name;
            std::uint8_t board, enabled, workState, overheat;
            device::ChannelRequest slot;
            bool connection;
            std::uint8_t downloading; ///< the device thread reads the run that has ended
        };

        // Some rows differ from "idle" in a single value, so a failure points at one rule:
        // "untaken request" only in the slot's taken flag, "overheated" only in `overheat`, the
        // last row only in `downloading`.
        const Case cases[] = {
                {"idle", 1, 1, 1, 0, {0, 1}, true, 0},
                {"working", 1, 1, 2, 0, {2, 1}, true, 0},
                {"untaken request", 1, 1, 1, 0, {0, 0}, true, 0},
                {"paused", 1, 1, 7, 0, {4, 1}, true, 0},
                {"overheated", 1, 1, 1, 1, {0, 1}, true, 0},
                {"no board", 0, 1, 1, 0, {2, 1}, true, 0},
                {"no connection", 1, 1, 2, 0, {2, 1}, false, 0},
                {"run read after its end", 1, 1, 1, 0, {0, 1}, true, 1},
        };
        Program program;
        ui::Tdiagramform &window = shown(program);
        device::SharedState &state = program.core.State;
        program.core.Jobs.update([](techniques::JobState &job) { job.SelectedModeKind = 1; });
        state.LinkUp = 1;
        // The rows below are all written to index 2, the active channel, and the slot is read back
        // from the same index.
        state.ActiveChannel = 2;
        // The memory's state is known and holds nothing unread: the start asks nothing.
        device::ChannelStatus read;
        read.WorkState = 1;
        state.setChannelStatus(2, read);
        for (const Case &c : cases) {
            // Eight rows and three buttons make 24 presses, each starting from a freshly written
            // state.
            for (int button = 0; button < 3; ++button) {
                const control::ChannelCommand command = button == 0 ? control::ChannelCommand::Stop
                        : button == 1 ? control::ChannelCommand::Monitor
                                      : control::ChannelCommand::Start;
                // Written again for every button, not once per row: an accepted stop or monitoring
                // press has overwritten the slot, and the next button must not be judged on that.
                state.ChannelBoardType[2] = c.board;
                state.ChannelEnabled[2] = c.enabled;
                state.ChannelWorkState[2] = c.workState;
                state.ChannelOverheat[2] = c.overheat;
                state.ConnectionReady = c.connection ? 1 : 0;
                state.Downloading[2] = c.downloading;
                state.Requests.set(2, c.slot);
                // An allowed start in an earlier row leaves this window open, which would make a
                // later, refused start look accepted.
                program.windows.StartForm->hide();
                // Nothing may act on a run that is being read, whatever else allows it.
                const bool allowed = c.downloading == 0
                        && control::commandAllowed(
                                command, control::readChannelView(state, 2), true, c.connection);
                // The buttons switch themselves off until the main window's poll; their
                // handlers run as a click does.
                if (button == 0)
                    window.BitBtn29Click();
                else if (button == 1)
                    window.BitBtn31Click();
                else
                    window.BitBtn28Click();
                // Stop and monitoring put their action in the slot with taken flag 0, for the
                // device thread to pick up. The start writes nothing by itself, even when allowed,
                // since it only opens the start window. In the last row `allowed` is false for all
                // three buttons, so the slot must still hold {0, 1}.
                const device::ChannelRequest expected = allowed && button < 2
                        ? device::ChannelRequest{control::commandAction(command), 0}
                        : c.slot;
                const device::ChannelRequest got = state.Requests.get(2);
                QVERIFY2(got == expected,
                        qPrintable(QString::fromUtf8(c.name) + u" button "_s
                                + QString::number(button) + u" got "_s + QString::number(got.Action)
                                + u","_s + QString::number(got.Taken) + u" active "_s
                                + QString::number(state.ActiveChannel.load()) + u" ready "_s
                                + QString::number(state.ConnectionReady.load())));
                // Checked both ways: the window must open when the start is allowed and stay
                // hidden when it is refused.
                if (button == 2)
                    QVERIFY2(program.windows.StartForm->isVisible() == allowed, c.name);
            }
        }
        // The last row left this at 1, and while a run is being read the monitoring press below
        // would be refused.
        state.Downloading[2] = 0;
        // Monitoring always returns to the DC view.
        window.BitBtn12->click();
        // Confirms that the AC view is really on first; otherwise the 0 expected after monitoring
        // would prove nothing.
        QCOMPARE(state.AcMode.load(), std::uint8_t{1});
        window.BitBtn31Click();
        QCOMPARE(state.AcMode.load(), std::uint8_t{0});
        QVERIFY(window.Chart1->isVisible());
    }

    // The start window's "Запустить" starts the channel its question names, whichever window
    // opened it and whatever either window opened before; each start is taken up and its run
    // ends before the next press.
    void theStartReachesTheChannelNamed()
    {
        // One press of a start button, in either window, with the given channel active.
        struct Press
        {
            bool measurementWindow;
            int channel;
            bool confirmed; ///< "Запустить"; else the window is left as it is
        };

        // A sequence of presses on the one start window that both main and measurement window
        // share, with the starts it must produce.
        struct Case
        {
            const char *name;
            std::vector<Press> presses;
            std::vector<int> started; ///< the channels whose slot got the start, in order
        };

        // In the third case the main window asks about channel 1 and is not answered, then the
        // measurement window asks about channel 2 and is confirmed. Only {2} may be started; a
        // start window that kept the channel of its first opening would give {1}. The last case is
        // the same with the windows swapped.
        const Case cases[] = {
                {"measurement window first", {{true, 2, true}}, {2}},
                {"main window on 1, then measurement window on 2",
                        {{false, 1, true}, {true, 2, true}}, {1, 2}},
                {"main window's question on 1 left open, then measurement window on 2",
                        {{false, 1, false}, {true, 2, true}}, {2}},
                {"both windows on one channel", {{false, 2, false}, {true, 2, true}}, {2}},
                {"measurement window on 2 left open, then main window on 1",
                        {{true, 2, false}, {false, 1, true}}, {1}},
        };
        Program program;
        ui::Tdiagramform &window = shown(program);
        ui::TMainForm &main = program.main();
        ui::TStartForm &start = *program.windows.StartForm;
        device::SharedState &state = program.core.State;
        program.core.Config.ChannelCount = 8;
        program.core.Jobs.update([](techniques::JobState &job) { job.SelectedModeKind = 1; });
        state.LinkUp = 1;
        state.ConnectionReady = 1;
        device::ChannelStatus read;
        read.WorkState = 1;
        // Both channels are made equally ready, so a start sent to the wrong one is not refused by
        // the channel rules but shows up in `started`.
        for (int ch : {1, 2}) {
            state.ChannelBoardType[ch] = 1;
            state.ChannelEnabled[ch] = 1;
            state.ChannelWorkState[ch] = 1;
            state.setChannelStatus(ch, read);
        }
        for (const Case &c : cases) {
            std::vector<int> started;
            // Hidden between cases but not between the presses of one case, because a question
            // left open is part of what some cases test.
            start.hide();
            for (const Press &press : c.presses) {
                state.ActiveChannel = static_cast<std::uint8_t>(press.channel);
                if (press.measurementWindow)
                    window.BitBtn28Click();
                else
                    main.BitBtn11Click();
                QVERIFY2(start.isVisible(), c.name);
                // The question must name the channel of this press even if the window was already
                // open with another one.
                QCOMPARE(start.Label3->text(),
                        u"Запустить работу в канале %1 ?"_s.arg(press.channel));
                // The start window stays open with its question, and the next press meets it in
                // that state.
                if (!press.confirmed)
                    continue;
                start.BitBtn1->click();
                // All channels are looked at, not just the expected one, so a start that reaches a
                // second channel is caught as well. Any slot that did not get the start must read
                // as a stop already taken, and this holds for channels the test never set up too.
                for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
                    const device::ChannelRequest slot = state.Requests.get(ch);
                    if (slot == device::ChannelRequest{device::Action::StartWork, 0})
                        started.push_back(ch);
                    else
                        QVERIFY2(slot == (device::ChannelRequest{device::Action::Stop, 1}),
                                qPrintable(u"%1: channel %2 slot %3,%4"_s
                                                   .arg(QString::fromUtf8(c.name))
                                                   .arg(ch)
                                                   .arg(slot.Action)
                                                   .arg(slot.Taken)));
                    // The device thread takes the start and the run ends.
                    state.Requests.set(ch, {device::Action::Stop, 1});
                }
            }
            // Compares order as well as content: the second case must give 1 and then 2.
            QVERIFY2(started == c.started, c.name);
        }
    }

    // In programmer mode with three cycles but no work program chosen, the start must be answered
    // by a message instead of the start window's question.
    void startWithoutAProgramSaysSo()
    {
        Program program;
        ui::Tdiagramform &window = shown(program);
        program.core.State.LinkUp = 1;
        program.core.Jobs.update([](techniques::JobState &job) {
            job.ProgrammerMode = 1;
            job.ProgrammerCycles = 3;
        });
        window.BitBtn28Click();
        QVERIFY(program.windows.MessageForm->isVisible());
        QVERIFY(program.windows.MessageForm->Memo1->toPlainText().contains(
                u"Невозможно запустить работу, тк не выбрана рабочая программа"_s));
        QVERIFY(!program.windows.StartForm->isVisible());
    }

    // Checks how the arrow buttons limit and round what is typed, and how far the diagram's axis
    // offsets move.
    void arrowsAndMargins()
    {
        Program program;
        ui::Tdiagramform &window = shown(program);
        // Text typed, whether the up arrow is pressed, and the text expected. The value stays
        // within 1 to 100: 100 stays at 100 going up, and 1, 0 and -3 all give 1 going down. "2,6"
        // is read with a decimal comma and rounded to 3 before the step, hence 4; cutting it to 2
        // would give 3. A word that holds no number gives 1.
        const std::tuple<QString, bool, QString> fields[] = {{u"100"_s, true, u"100"_s},
                {u"1"_s, false, u"1"_s}, {u"0"_s, false, u"1"_s}, {u"-3"_s, false, u"1"_s},
                {u"2,6"_s, true, u"4"_s}, {u"шаг"_s, true, u"1"_s}};
        for (const auto &[typed, up, expected] : fields) {
            window.Edit1->setText(typed);
            (up ? window.SpeedButton9 : window.SpeedButton10)->click();
            QCOMPARE(window.Edit1->text(), expected);
        }
        // This field is tried at 10 only, which the press must leave as it is.
        window.Edit2->setText(u"10"_s);
        window.SpeedButton11->click();
        QCOMPARE(window.Edit2->text(), u"10"_s);

        // Set to zero so that the totals below depend on the presses alone. Two presses of one
        // button must reach 28 and one press of its opposite must then take off 20, giving 8.
        window.DiagramAxisOffsets = {0, 0};
        window.SpeedButtons[8]->click();
        window.SpeedButtons[8]->click();
        QCOMPARE(window.DiagramAxisOffsets[0], 28);
        window.SpeedButtons[7]->click();
        QCOMPARE(window.DiagramAxisOffsets[0], 8);
        // At the step of 20 seen above, twelve presses would add 240; the expected 200 is where
        // the offset has to stop.
        for (int k = 0; k < 12; ++k)
            window.SpeedButtons[6]->click();
        QCOMPARE(window.DiagramAxisOffsets[1], 200);
    }

    // Follows one stored run from the live store into the report table and histogram, and from
    // there into text files, workbooks and pictures, first with fixed file names and then through
    // the save dialogs.
    void reportTableAndHistogramOfARun()
    {
        Program program;
        ui::Tdiagramform &window = shown(program);
        // Three cycles of step 1 on channel 1, with 20 points each. The physical cycle number
        // equals the cycle, so a table row or bar for cycle n must show n.
        for (int cycle = 1; cycle <= 3; ++cycle) {
            live::test::fillStep(program.core.Live, 1, cycle, 1, 20, 0.5);
            auto channel = program.core.Live.channel(1);
            device::StepSummary &s = channel->step(cycle, 1)->Summary;
            s.Technique = 1;
            s.PointCount = 20;
            s.PhysicalCycle = cycle;
            s.EndReason = "Время";
        }
        // These choices together make the redraw fill the table with all cycles of step 1 and show
        // the histogram in `Chart2` in place of `Chart1`.
        window.CheckBox14->setChecked(true);
        window.ReportColumnBoxes[0]->setChecked(true); // "Физический № цикла"
        window.RadioButton9->setChecked(true);
        window.RadioButton12->setChecked(true);
        window.ComboBox3->setCurrentIndex(0);
        // The table is the active channel's. Without an instrument the start-up's virtual model
        // has eight channels and none on, so the main window's first poll, which comes while
        // the window is being shown or later, leaves no channel active: the run's channel is
        // chosen here, as a user would before reading its report.
        program.core.State.ActiveChannel = 1;
        // Called directly, so the table and the bars can be read at once without waiting for a
        // timer.
        window.RedrawDiagram();
        // A header row and 100 rows for cycles, of which this run fills three. Row 0 is the
        // header, so row n belongs to cycle n.
        QCOMPARE(window.StringGrid1->rowCount(), 101);
        QCOMPARE(window.StringGrid1->item(2, 1)->text(), u"2"_s);
        QCOMPARE(window.StringGrid1->item(3, 15)->text(), u"Время"_s);
        QVERIFY(window.Label13->text().startsWith(u"Отчетная таблица по всем циклам для шага 1"_s));
        QVERIFY(window.Chart2->isVisible());
        QVERIFY(!window.Chart1->isVisible());
        auto *bars = qobject_cast<QCPBars *>(window.Chart2->plottable(0));
        QVERIFY(bars != nullptr);
        QCOMPARE(bars->dataCount(), 3);
        // Bars count from 0: index 2 is the third cycle, whose physical number is 3.
        QCOMPARE(bars->data()->at(2)->value, 3.0);

        // The histogram's text file through the save seam.
        QTemporaryDir folder;
        const QString file = folder.filePath(u"hist.txt"_s);
        // Stands in for the save dialog by returning a fixed path, so the click writes without
        // anyone answering.
        window.ChooseSaveName = [&](const QString &, const QString &, const QString &,
                                        const ui::WrittenFiles &) { return file; };
        window.BitBtn8->click();
        const std::string text = fileText(file);
        // Six empty lines come before the header. The last line is cycle 3 with its value 3, the
        // first column being padded to 36 characters: one digit and 35 spaces.
        QVERIFY(text.starts_with("\r\n\r\n\r\n\r\n\r\n\r\nProgram Cycle"));
        QVERIFY(text.ends_with("3" + std::string(35, ' ') + "3\r\n"));

        // Its workbook holds numbers a spreadsheet can sum and plot, the headers as text.
        const QString book = folder.filePath(u"hist.xlsx"_s);
        window.ChooseSaveName = [&](const QString &, const QString &, const QString &,
                                        const ui::WrittenFiles &) { return book; };
        window.BitBtn19->click();
        const QStringList cells = sheetCells(book);
        // Two header cells and three rows of two numbers: 2 + 3 * 2 = 8.
        QCOMPARE(cells.size(), 8);
        for (const QString &cell : cells) {
            const QStringList parts = cell.split(u'\t');
            QCOMPARE(parts.size(), 3);
            // Row 1 holds the headers and must be text ("s"); every cell below it must be numeric
            // ("n"), not digits stored as text.
            QCOMPARE(parts[2], parts[0] == u"1"_s ? u"s"_s : u"n"_s);
        }
        // Row 4 is the third cycle because the header takes row 1; column 2 holds its value.
        QVERIFY(cells.contains(u"4\t2\tn"_s));
        // A picture and its companion are written whole, and no temporary stays behind.
        window.ChooseSaveName = [&](const QString &, const QString &, const QString &,
                                        const ui::WrittenFiles &) {
            // Only the .bmp is named here; the .png beside it has to get its name from this one.
            return folder.filePath(u"hist.bmp"_s);
        };
        window.BitBtn9->click();
        // The whole listing is compared, so a leftover temporary file fails the test just as a
        // missing picture does.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
                (QStringList{u"hist.bmp"_s, u"hist.png"_s, u"hist.txt"_s, u"hist.xlsx"_s}));

        // The pop-up of a report column: its text file, then a failed write that keeps it open.
        ui::TPopupform &popup = *program.windows.Popupform;
        const QRect cell = window.StringGrid1->visualItemRect(window.StringGrid1->item(1, 1));
        // Emitted by hand with the centre of a cell in column 1, as a right click there would do;
        // the pop-up must take its column from that position.
        Q_EMIT window.StringGrid1->customContextMenuRequested(cell.center());
        QVERIFY(popup.isVisible());
        QCOMPARE(popup.Label1->text(), u"Столбец:"_s);
        QCOMPARE(popup.ColumnPopupColumn, std::uint8_t{1});
        const QString column = folder.filePath(u"column.txt"_s);
        popup.ChooseSaveName = [&](const QString &, const QString &, const QString &) {
            return column;
        };
        popup.BitBtn13->click();
        QVERIFY(!popup.isVisible());
        const std::string lines = fileText(column);
        // One line for each table row, the header included, even though only three cycles hold
        // data.
        QCOMPARE(std::count(lines.begin(), lines.end(), '\n'), 101);
        // The header is compared as raw bytes, which are not valid UTF-8, so a change of the
        // file's encoding shows here. Cycles 1 to 3 follow, and the next row is already an empty
        // line.
        QVERIFY(lines.starts_with("\xD4\xE8\xE7. \xF6\xE8\xEA\xEB\r\n1\r\n2\r\n3\r\n\r\n"));
        Q_EMIT window.StringGrid1->customContextMenuRequested(cell.center());
        popup.ChooseSaveName = [&](const QString &, const QString &, const QString &) {
            // The folder "absent" is never created, so the file cannot be opened for writing.
            return folder.filePath(u"absent/column.txt"_s);
        };
        popup.BitBtn13->click();
        QVERIFY(popup.isVisible());
        QVERIFY(program.windows.MessageForm->Memo1->toPlainText().contains(
                u"Ошибка! Сохранить данные в файл не удалось"_s));
        // The failed save must not have touched the file saved before it.
        QCOMPARE(fileText(column), lines);
        popup.BitBtn1->click();
        QVERIFY(!popup.isVisible());

        // Through the save dialogs the workbooks, the picture and its companion take the whole
        // name typed. The dialogs let the main window's poll run, which without an instrument
        // finds no channel and takes the active role from the run's: the poll is stopped.
        program.main().Timer2->stop();
        program.main().Timer5->stop();
        program.core.State.ActiveChannel = 1;
        // The answer is set up before the click because the dialog runs inside it. A failed check
        // returns from this lambda only: the test is marked as failed but goes on.
        auto save = [](QAbstractButton *button, const QString &typed) {
            test::SaveDialogAnswer answer(typed);
            button->click();
            QVERIFY2(answer.answered(), qPrintable(answer.seen()));
        };
        window.ChooseSaveName = [&window](const QString &caption, const QString &filter,
                                        const QString &suffix, const ui::WrittenFiles &written) {
            return ui::askSaveFileName(&window, caption, filter, suffix, QString(), written);
        };
        // The dot in "hist 0.5" is the point of the name: ".5" must not be taken for a suffix and
        // replaced, so the result is "hist 0.5.xlsx".
        save(window.BitBtn19, folder.filePath(u"hist 0.5"_s));
        save(window.BitBtn9, folder.filePath(u"hist 0.5"_s));
        // The pop-up was closed above and has to be opened again before its workbook button is
        // used.
        Q_EMIT window.StringGrid1->customContextMenuRequested(cell.center());
        popup.ChooseSaveName = [&popup](const QString &caption, const QString &filter,
                                       const QString &suffix) {
            return ui::askSaveFileName(&popup, caption, filter, suffix);
        };
        save(popup.BitBtn2, folder.filePath(u"column 0.5"_s));
        // The five files from the earlier steps and four new ones: two workbooks, the picture and
        // its companion.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
                (QStringList{u"column 0.5.xlsx"_s, u"column.txt"_s, u"hist 0.5.bmp"_s,
                        u"hist 0.5.png"_s, u"hist 0.5.xlsx"_s, u"hist.bmp"_s, u"hist.png"_s,
                        u"hist.txt"_s, u"hist.xlsx"_s}));

        window.grab().save(
                QDir(QString::fromUtf8(OVALIS_ARTEFACTS)).filePath(u"live-report-histogram.png"_s));
    }

    // Checks that choosing a unit in the window's lists rewrites only the lines of the set-up file
    // that belong to it, and that the main window takes the new unit over.
    void quickUnitListRewritesSetupTxt()
    {
        Program program;
        // Written before the start, with values that differ from those chosen below, so that each
        // rewritten line can be told from the lines kept.
        program.writeSetup("2\r\n1\r\n3\r\n2\r\n1\r\n1\r\n4\r\n");
        ui::Tdiagramform &window = shown(program);
        window.ComboBox8->setCurrentIndex(1);
        // `setCurrentIndex` does not emit `activated`, which Qt sends only for a user's choice, so
        // the test emits it.
        Q_EMIT window.ComboBox8->activated(1);
        // Only the first line changes, from 2 to 1.
        QCOMPARE(QString::fromStdString(program.readSetup()),
                u"1\r\n1\r\n3\r\n2\r\n1\r\n1\r\n4\r\n"_s);
        window.ComboBox10->setCurrentIndex(4);
        Q_EMIT window.ComboBox10->activated(4);
        // The third line goes from 3 to 4 and the sixth from 1 to 0, while the first keeps the 1
        // of the earlier choice.
        QCOMPARE(QString::fromStdString(program.readSetup()),
                u"1\r\n1\r\n4\r\n2\r\n1\r\n0\r\n4\r\n"_s);
        // Waited for rather than compared at once, as the main window need not have taken the unit
        // over when the signal returns.
        OVALIS_WAIT_FOR(program.main().Setup.Units.TimeUnit == 4,
                QString::number(program.main().Setup.Units.TimeUnit));
    }
};

// The .moc file is included below because the `Q_OBJECT` class is declared in this source file and
// not in a header.
QTEST_MAIN(LiveControlsTest)
#include "LiveControlsTest.moc"
