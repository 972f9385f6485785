/*
 * Drives the main window of a complete program, and the windows it opens, through the Qt Test
 * framework. Nearly every test builds its own Program fixture, reaches the main window through
 * program.main() and the others through program.windows, then calls the handlers or clicks the
 * buttons. The effects are read back from widgets and from the shared core: the job state, the
 * device state and the live messages. Tests that look at visibility, layout or device state call
 * start() first, while the menu captions and the help throttle are checked on a program that has
 * not been started.
 */
#include "ProgramFixture.h"
#include "core/device/SharedState.h"
#include "core/instrument/PerChannel.h"
#include "core/techniques/JobSelection.h"
#include "ui/data/TNavigatorForm.h"
#include "ui/data/TSaveForm.h"
#include "ui/live/Tdiagramform.h"
#include "ui/main/TFreport.h"
#include "ui/main/TMainForm.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/shell/THelpForm.h"
#include "ui/shell/TMessageForm.h"
#include "ui/shell/TSetupForm.h"
#include "ui/techniques/TPROGForm.h"
#include "ui/techniques/TPlanForm.h"
#include "ui/techniques/TWorkForm.h"
#include "ui/widgets/ProgramWindow.h"
#include "ui/widgets/TColorBox.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;
using namespace ovalis;
using ovalis::test::Program;

namespace {

/// The shared state of a connection to an instrument whose one channel is idle.
void connectOneIdleChannel(device::SharedState &state)
{
    // Channels are counted from 1, so the idle channel is element 1 of each array.
    state.ChannelBoardType[1].store(1);
    state.ChannelWorkState[1].store(1);
    state.LinkUp.store(1);
}

} // namespace

// Qt Test runs each private slot as one test. As the fixtures are local variables, no window or
// core state passes from one test to the next.
class MainWindowMenusTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void workTypeChoosesTheEditor()
    {
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        // The list is filled anew so that the indexes used below have a known meaning: 0 single
        // modes, 1 programmer, 2 scheduler.
        main.ComboBox5->clear();
        main.ComboBox5->addItems({u"Единичные режимы"_s, u"Программатор"_s, u"Планировщик"_s});

        // One row gives the chosen index, the two job flags expected after it and the one editor
        // that may be visible.
        struct Case
        {
            int index;
            int programmer;
            int scheduler;
            QWidget *shown;
        };

        // The order makes each choice undo the one before: index 2 sets the scheduler flag, index
        // 1 must clear it and set the programmer flag, and index 0 must clear both.
        const Case cases[] = {
                {2, 0, 1, program.windows.PlanForm.get()},
                {1, 1, 0, program.windows.PROGForm.get()},
                {0, 0, 0, program.windows.WorkForm.get()},
        };
        const std::vector<QWidget *> editors{program.windows.PlanForm.get(),
                program.windows.PROGForm.get(), program.windows.WorkForm.get()};
        for (const Case &c : cases) {
            main.ComboBox5->setCurrentIndex(c.index);
            main.BitBtn52Click();
            techniques::JobState job = program.core.Jobs.state();
            QCOMPARE(int(job.ProgrammerMode), c.programmer);
            QCOMPARE(int(job.SchedulerMode), c.scheduler);
            // All three editors are checked, so an editor left open by the previous case fails the
            // test as well.
            for (QWidget *editor : editors)
                QCOMPARE(editor->isVisible(), editor == c.shown);
        }

        // Back from the programmer, the chosen single mode is dropped; otherwise it stays.
        program.core.Jobs.update([](techniques::JobState &job) { job.SelectedModeKind = 3; });
        // The loop ended at index 0, so this is a choice of single modes made from single modes,
        // and kind 3 has to survive it.
        main.ComboBox5->setCurrentIndex(0);
        main.SelectWorkType();
        QCOMPARE(int(program.core.Jobs.state().SelectedModeKind), 3);
        main.ComboBox5->setCurrentIndex(1);
        main.SelectWorkType();
        QCOMPARE(main.Label26->text(), u"Не задана"_s);
        // Label27Click steps the combo box from 1 to 2 and then round to 0. Kind 3 survives this
        // way through the scheduler, while the direct change from 1 to 0 further down sets it to
        // 0.
        main.Label27Click();
        QCOMPARE(main.ComboBox5->currentIndex(), 2);
        main.Label27Click();
        QCOMPARE(main.ComboBox5->currentIndex(), 0);
        QCOMPARE(int(program.core.Jobs.state().SelectedModeKind), 3);
        main.ComboBox5->setCurrentIndex(1);
        main.SelectWorkType();
        main.ComboBox5->setCurrentIndex(0);
        main.SelectWorkType();
        QCOMPARE(int(program.core.Jobs.state().SelectedModeKind), 0);
    }

    void menuHasItsEntries()
    {
        // The program is not started here, so the captions and the disabled entries have to be
        // there from construction on.
        Program program;
        ui::TMainForm &main = program.main();
        QStringList captions;
        for (QAction *menu : main.menuBar()->actions())
            captions.append(menu->text());
        QCOMPARE(captions, (QStringList{u"Файл"_s, u"Настройки"_s, u"Обработка"_s, u"Помощь"_s}));
        // This entry is looked up by its object name, so renaming the action breaks the test even
        // when its caption stays the same.
        QCOMPARE(main.findChild<QAction *>(u"N21"_s)->text(), u"Выход"_s);
        QVERIFY(!main.N18->isEnabled());
        QVERIFY(!main.N19->isEnabled());
        QVERIFY(!main.N12->isEnabled());
    }

    void serviceMenusFollowTheAccessCode()
    {
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        device::SharedState &state = program.core.State;
        connectOneIdleChannel(state);
        // The trailing blank matters: the text must match exactly. With it N22 is enabled by the
        // idle channel, but N12 stays off until the blank is gone.
        program.windows.SetupForm->Edit1->setText(u"40718 "_s);
        main.EnableServiceMenus();
        QVERIFY(main.N22->isEnabled());
        QVERIFY(!main.N12->isEnabled());
        program.windows.SetupForm->Edit1->setText(u"40718"_s);
        main.EnableServiceMenus();
        QVERIFY(main.N12->isEnabled());
        QCOMPARE(program.windows.SetupForm->Edit1->echoMode(), QLineEdit::Password);
    }

    void theMeasurementViewLeavesServiceOffWhileAChannelsDataAreRead()
    {
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        device::SharedState &state = program.core.State;
        connectOneIdleChannel(state);
        program.windows.SetupForm->Edit1->setText(u"40718"_s);
        // Both entries are switched off by hand, so if they are on later, the return to the
        // measurement view must have enabled them.
        main.N22->setEnabled(false);
        main.N12->setEnabled(false);
        main.BitBtn2Click();
        // The run has ended in the instrument and the device thread reads its data.
        state.Downloading[1].store(1);
        // ChannelWorkState still says idle at this point. Only the Downloading flag holds the
        // entries back.
        main.BitBtn1->click();
        QVERIFY(!main.N22->isEnabled());
        QVERIFY(!main.N12->isEnabled());
        state.Downloading[1].store(0);
        // The same click with nothing changed but the flag now enables both, which shows that the
        // flag was the cause of the refusal.
        main.BitBtn1->click();
        QVERIFY(main.N22->isEnabled());
        QVERIFY(main.N12->isEnabled());
    }

    void processingViewShrinksTheWindow()
    {
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        // Taken before the switch, because the return to the measurement view is expected to bring
        // back exactly this height.
        int measuring = main.height();
        main.BitBtn2Click();
        QCOMPARE(main.height(), 100);
        // Equal minimum and maximum heights keep the user from resizing the window vertically in
        // this view.
        QCOMPARE(main.minimumHeight(), 100);
        QCOMPARE(main.maximumHeight(), 100);
        QVERIFY(!main.ComboBox5->isVisible());
        QVERIFY(!main.N7->isEnabled());
        main.BitBtn1Click();
        QCOMPARE(main.height(), measuring);
        QVERIFY(main.ComboBox5->isVisible());
        QVERIFY(main.N7->isEnabled());
    }

    void arrangementButtonCyclesThePlacings()
    {
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        QCOMPARE(int(main.WindowArrangement), 0);
        main.BitBtn22Click();
        QCOMPARE(int(main.WindowArrangement), 1);
        QWidget &live = *program.windows.diagramform;
        QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Right of the main window over the whole height; the window keeps its own minimum width.
        QCOMPARE(live.height(), std::max(area.height(), live.minimumHeight()));
        // On a screen 1920 wide with a main window of 500, for example, the live window gets 1420,
        // or its own minimum width if that is larger.
        QCOMPARE(live.width(), std::max(area.width() - main.width(), live.minimumWidth()));
        // Continues from placing 1: two more clicks give 2 and 3, the next wraps to 0 and the last
        // reaches 1 again, so the cycle has four placings.
        for (int expected : {2, 3, 0, 1}) {
            main.BitBtn22Click();
            QCOMPARE(int(main.WindowArrangement), expected);
        }
    }

    void helpTextsWaitForTheThrottle()
    {
        Program program;
        ui::TMainForm &main = program.main();
        ui::THelpForm &help = *program.windows.HelpForm;
        help.show();
        QString welcome = help.Memo1->toPlainText();
        // Timer9 is the throttle: while it runs, ShowHelp drops what it is given. It already runs
        // with a pause of 4000 ms before the test has shown any text.
        QVERIFY(main.Timer9->isActive());
        QCOMPARE(main.Timer9->interval(), 4000);
        // Within the first seconds a text is dropped, and its end shortens the pause.
        main.ShowHelp({u"первая"_s, u"вторая"_s});
        QCOMPARE(help.Memo1->toPlainText(), welcome);
        QCOMPARE(main.Timer9->interval(), 100);
        // The closers of the start-up's help close it once: a machine slow enough to pass their
        // time before the pause ends would see them close it under the next text.
        const auto timers = [&main] {
            // Names the state of the three timers, so that a wait that fails tells which of them
            // was still running.
            return u"Timer7 %1, Timer9 %2, Timer10 %3"_s.arg(main.Timer7->isActive())
                    .arg(main.Timer9->isActive())
                    .arg(main.Timer10->isActive());
        };
        OVALIS_WAIT_FOR(
                !main.Timer7->isActive() && !main.Timer9->isActive() && !main.Timer10->isActive(),
                timers());
        // Shown again because a hidden help window takes no text.
        help.show();
        // An empty string in the list becomes a blank line. The cursor has to end at position 0,
        // so that a long text is seen from its beginning.
        main.ShowHelp({u"строка 1"_s, QString(), u"строка 3"_s});
        QCOMPARE(help.Memo1->toPlainText(), u"строка 1\n\nстрока 3"_s);
        QCOMPARE(help.Memo1->textCursor().position(), 0);
        // The next text within 100 ms is dropped, not queued.
        main.ShowHelp({u"слишком рано"_s});
        QCOMPARE(help.Memo1->toPlainText(), u"строка 1\n\nстрока 3"_s);
        // Looked at again once the pause is over: a text that had been queued instead of dropped
        // would turn up by now.
        OVALIS_WAIT_FOR(!main.Timer9->isActive(), timers());
        QCOMPARE(help.Memo1->toPlainText(), u"строка 1\n\nстрока 3"_s);
        // A hidden help window takes nothing.
        help.hide();
        // The throttle has run out by this time, so the hidden window is the only reason left for
        // the text to be refused.
        main.ShowHelp({u"скрыто"_s});
        help.show();
        QCOMPARE(help.Memo1->toPlainText(), u"строка 1\n\nстрока 3"_s);
    }

    void helpButtonShowsContactsAndSaysWhenTheManualIsMissing()
    {
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        main.BitBtn4Click();
        QVERIFY(program.windows.HelpForm->isVisible());
        // The text must split into exactly six lines, with the third and the fifth blank as
        // separators.
        QStringList lines = program.windows.MessageForm->Memo1->toPlainText().split(u'\n');
        QCOMPARE(lines.size(), 6);
        QVERIFY(lines[2].isEmpty());
        QVERIFY(lines[4].isEmpty());
        QVERIFY(program.windows.HelpForm->Memo1->toPlainText().contains(
                u"Instruction_Software_Ovalis_Part_1_Measurement.pdf"_s));
    }

    void analyserMessagesWindow()
    {
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        ui::TFreport &messages = *program.windows.Freport;
        // Equal limits fix the width at 350, while the height may vary from 250 to 700.
        QCOMPARE(messages.minimumWidth(), 350);
        QCOMPARE(messages.maximumWidth(), 350);
        QCOMPARE(messages.minimumHeight(), 250);
        QCOMPARE(messages.maximumHeight(), 700);
        main.BitBtn18Click();
        QVERIFY(messages.isVisible());
        main.BitBtn18Click();
        QVERIFY(!messages.isVisible());
        program.core.Live.FraMessages.append("Перегрузка по току");
        // The button is shown first, as otherwise the isHidden() check at the end could pass
        // without the handler having hidden it.
        main.BitBtn18->show();
        messages.BitBtn1Click();
        QCOMPARE(messages.Memo1->toPlainText(), u"Список сообщений FRA:"_s);
        QCOMPARE(program.core.Live.FraMessages.count(), 0);
        QVERIFY(main.BitBtn18->isHidden());
    }

    void saveButtonAndMenuOpenTheSaveWindow()
    {
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        ui::TSaveForm &save = *program.windows.SaveForm;
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();

        struct Case
        {
            const char *name;
            // A std::function lets lambdas of different types share one array.
            std::function<void()> open;
        };

        const Case cases[] = {
                {"button", [&] { QTest::mouseClick(main.BitBtn23, Qt::LeftButton); }},
                {"menu", [&] { main.N7->trigger(); }},
        };
        // The window is hidden before each case, otherwise the second would pass on the window
        // that the first had opened.
        for (const Case &c : cases) {
            save.hide();
            c.open();
            QVERIFY2(save.isVisible(), c.name);
            QCOMPARE(save.focusWidget(), save.BitBtn1);
            const QRect frame = save.frameGeometry();
            // The frame with its title bar is what gets centred, in integer arithmetic: an area
            // 1920 wide and a frame of 501 give an offset of 709.
            QCOMPARE(frame.x(), area.left() + (area.width() - frame.width()) / 2);
            QCOMPARE(frame.y(), area.top() + (area.height() - frame.height()) / 2);
        }
    }

    void aFirstStartDrawsDarkOnWhiteAndTellsTheChannelsApart()
    {
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        // A set drops duplicates, so its size reaches MaxChannels only if no two channels share a
        // colour.
        QSet<QRgb> channels;
        for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
            channels.insert(main.ColorBox[ch]->selectedColor().rgb());
        QCOMPARE(channels.size(), instrument::MaxChannels);
        QVERIFY(!channels.contains(QColor(Qt::white).rgb()));

        ui::Tdiagramform &live = *program.windows.diagramform;
        ui::TDiagramForm2 &processing = *program.windows.DiagramForm2;
        for (ui::TColorBox *background : {live.ColorBox2, processing.ColorBox2}) {
            QCOMPARE(background->selectedColor(), QColor(Qt::white));
            QCOMPARE(background->currentText(), u"Белый"_s);
        }
        // Axes, grid lines, fonts and the tools' results each stand out from the white work area.
        for (ui::TColorBox *box : {live.ColorBox1, live.ColorBox3, live.ColorBox4,
                     processing.ColorBox3, processing.ColorBox4, processing.ColorBox5})
            QVERIFY2(box->selectedColor().lightness() < 220, qPrintable(box->objectName()));
        QCOMPARE(processing.ColorBox5->currentText(), u"Красный"_s);
    }

    void standardDialogsSpeakRussian()
    {
        // Loaded before any dialog is built, because the standard buttons take their texts when
        // they are created.
        QVERIFY(ui::loadStandardTranslations());
        QDialogButtonBox box(
                QDialogButtonBox::Open | QDialogButtonBox::Save | QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), u"Отмена"_s);
        QCOMPARE(box.button(QDialogButtonBox::Open)->text(), u"Открыть"_s);
        QCOMPARE(box.button(QDialogButtonBox::Save)->text(), u"Сохранить"_s);
        // The file dialog the program's save and open choices show.
        QFileDialog dialog;
        // A native dialog would have no Qt button box for findChild to return.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        QVERIFY(buttons != nullptr);
        // Only the absence of the English words is required here, so the exact Russian wording may
        // change.
        for (QAbstractButton *button : buttons->buttons()) {
            QVERIFY2(!button->text().contains(u"Save"_s) && !button->text().contains(u"Cancel"_s),
                    qPrintable(button->text()));
        }
        // The type column of its file list.
        QCOMPARE(QFileIconProvider().type(QFileInfo(QDir::tempPath())), u"Папка"_s);
    }

    void largeWindowsOpenWithinTheScreen()
    {
        Program program;
        QVERIFY(program.start());
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The casts give both pointers one type, which the braced list needs for its element type
        // to be deduced.
        for (QWidget *window : {static_cast<QWidget *>(program.windows.diagramform.get()),
                     static_cast<QWidget *>(program.windows.NavigatorForm.get())}) {
            window->show();
            QVERIFY2(window->height() <= area.height(), qPrintable(window->objectName()));
            // A width beyond the screen is accepted if the window's own minimum demands it. The
            // height has no such exception.
            QVERIFY2(window->width() <= std::max(area.width(), window->minimumWidth()),
                    qPrintable(window->objectName()));
            // The frame's corner is tested, not the client area's, so the title bar stays within
            // reach of the mouse.
            QVERIFY2(area.contains(window->frameGeometry().topLeft()),
                    qPrintable(window->objectName()));
            // Laid out for the size it got: nothing it shows reaches past its bottom.
            for (QWidget *part : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                // Hidden parts and child windows are passed over, since neither takes up room in
                // this window's layout.
                if (part->isVisible() && part->isWindow() == false)
                    QVERIFY2(part->geometry().bottom() <= window->height(),
                            qPrintable(window->objectName() + u" "_s + part->objectName()));
            }
            window->hide();
        }
    }
};

// Supplies main() with a QApplication. The .moc file is included below because the Q_OBJECT class
// is defined in this source file.
QTEST_MAIN(MainWindowMenusTest)
#include "MainWindowMenusTest.moc"
