/*
 * Drives the settings window through real clicks and key presses and checks three places against
 * each other: the controls, the bytes of "Setup.txt", and the values the main window holds. Each
 * test builds its own program and folder, shows the window so that it loads the file, changes
 * something, then applies or closes. Applying writes the file and updates the main window, while
 * closing leaves both the file and the earlier choices as they were. The last test goes through
 * the main window's own unit list instead and ends at the same file.
 */
#include "ProgramFixture.h"
#include "ui/live/Tdiagramform.h"
#include "ui/shell/TSetupForm.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace ovalis;
using ovalis::test::Program;

namespace {

/// The settings window of a program whose folder holds the given "Setup.txt".
struct SettingsWindow
{
    explicit SettingsWindow(const char *setupBytes = nullptr)
    {
        // With null no file is written, which is how a test starts from a folder without settings.
        if (setupBytes != nullptr)
            program.writeSetup(setupBytes);
        program.main().ProgramFolder = program.programFolder();
    }

    ui::TSetupForm &window() { return *program.windows.SetupForm; }

    QString apply()
    {
        // The file is read back after the click, so callers compare the exact bytes written, line
        // endings included.
        QTest::mouseClick(window().BitBtn1, Qt::LeftButton);
        return QString::fromStdString(program.readSetup());
    }

    Program program;
};

bool reminderRuns(ui::TSetupForm &window)
{
    return window.Timer1->isActive();
}

} // namespace

// The file's seven lines are, in order, ComboBox3, ComboBox4, ComboBox7, ComboBox8, the sound flag
// of CheckBox3, the automatic units flag of CheckBox1, and ComboBox1.
class SetupFormTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void showsTheFileAndStopsTheReminder()
    {
        SettingsWindow settings("1\r\n2\r\n2\r\n2\r\n1\r\n0\r\n4\r\n");
        ui::TSetupForm &window = settings.window();
        window.show();
        QCOMPARE(window.ComboBox3->currentText(), u"мВ"_s);
        QCOMPARE(window.ComboBox4->currentText(), u"мкА"_s);
        QCOMPARE(window.ComboBox7->currentText(), u"Секунда"_s);
        QCOMPARE(window.ComboBox8->currentText(), u"Кл"_s);
        QVERIFY(window.CheckBox3->isChecked());
        QVERIFY(!window.CheckBox1->isChecked());
        QCOMPARE(window.ComboBox1->currentText(), u"Ом"_s);
        QVERIFY(!reminderRuns(window));
        // The file is read as the window is shown, so it has to be closed before the next show can
        // pick up the new contents.
        window.close();

        // A sound flag other than 1 shows unchecked; a unit outside its table shows the
        // standard unit.
        settings.program.writeSetup("9\r\n2\r\n2\r\n2\r\n2\r\n0\r\n4\r\n");
        window.show();
        QCOMPARE(window.ComboBox3->currentText(), u"В"_s);
        QVERIFY(!window.CheckBox3->isChecked());
    }

    void applyWritesTheChoicesAndLoadsThem()
    {
        SettingsWindow settings("1\r\n2\r\n2\r\n2\r\n2\r\n0\r\n4\r\n");
        ui::TSetupForm &window = settings.window();
        ui::TMainForm &main = settings.program.main();
        window.show();
        window.ComboBox4->setFocus();
        QTest::keyClick(window.ComboBox4, Qt::Key_Down);
        QCOMPARE(window.ComboBox4->currentText(), u"нА"_s);
        QVERIFY(reminderRuns(window));
        // Calling the handler directly gives the red caption without waiting for the timer's
        // interval.
        window.Timer1Timer();
        QCOMPARE(window.BitBtn1->palette().color(QPalette::ButtonText), QColor(Qt::red));

        window.CheckBox1->setChecked(true);
        // The sound flag was read as 2, which shows unchecked, so it is written back as 0.
        QCOMPARE(settings.apply(), u"1\r\n3\r\n2\r\n2\r\n0\r\n1\r\n4\r\n"_s);
        // The file's sixth line is not among these six values; it goes to AutoUnits.
        QCOMPARE(main.Setup.Units, (settings::DisplayUnits{1, 3, 2, 2, 0, 4}));
        QCOMPARE(main.Setup.AutoUnits, 1);
        QVERIFY(main.Label46->isVisibleTo(&main));
        QVERIFY(settings.program.windows.diagramform->Label23->isVisibleTo(
                settings.program.windows.diagramform.get()));
        QVERIFY(!reminderRuns(window));
        QCOMPARE(window.BitBtn1->palette().color(QPalette::ButtonText), QColor(Qt::black));
        QVERIFY(window.isVisible());
    }

    void standardUnitsWaitForApplyAndClosingDropsThem()
    {
        SettingsWindow settings("2\r\n4\r\n0\r\n5\r\n0\r\n1\r\n6\r\n");
        ui::TSetupForm &window = settings.window();
        window.show();
        // The standard units reset the four unit lists and turn the sound on, but leave CheckBox1
        // and ComboBox1 at the file's 1 and 6.
        QTest::mouseClick(window.BitBtn4, Qt::LeftButton);
        QCOMPARE(window.ComboBox3->currentIndex(), 0);
        QCOMPARE(window.ComboBox4->currentIndex(), 0);
        QCOMPARE(window.ComboBox7->currentIndex(), 2);
        QCOMPARE(window.ComboBox8->currentIndex(), 2);
        QVERIFY(window.CheckBox3->isChecked());
        QVERIFY(window.CheckBox1->isChecked());
        QCOMPARE(window.ComboBox1->currentIndex(), 6);
        QVERIFY(reminderRuns(window));
        QCOMPARE(settings.program.readSetup(), "2\r\n4\r\n0\r\n5\r\n0\r\n1\r\n6\r\n");

        QTest::mouseClick(window.BitBtn2, Qt::LeftButton);
        QVERIFY(!window.isVisible());
        window.show();
        QCOMPARE(window.ComboBox3->currentIndex(), 2);
        QVERIFY(!window.CheckBox3->isChecked());
        QVERIFY(!reminderRuns(window));
    }

    void applyCreatesAMissingFile()
    {
        SettingsWindow settings;
        settings.window().show();
        QCOMPARE(settings.apply(), u"0\r\n0\r\n2\r\n2\r\n0\r\n0\r\n4\r\n"_s);
    }

    void aQuickUnitListRewritesOneLine()
    {
        SettingsWindow settings("1\r\n2.0\r\n2\r\n2\r\n1.6\r\n0\r\n4\r\n");
        ui::TMainForm &main = settings.program.main();
        main.Label13Click();
        QVERIFY(main.ComboBox6->isVisibleTo(&main));
        main.ComboBox6->setCurrentIndex(3);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits
        // it itself.
        Q_EMIT main.ComboBox6->activated(3);
        // The other lines are kept as rounded whole numbers: 1.6 comes back as 2, while the chosen
        // 3 replaces 2.0.
        QCOMPARE(settings.program.readSetup(), "1\r\n3\r\n2\r\n2\r\n2\r\n0\r\n4\r\n");
        QCOMPARE(main.Label13->text(), u"нА"_s);
        QCOMPARE(main.Setup.Units.CurrentUnit, 3);
        QVERIFY(!main.ComboBox6->isVisibleTo(&main));
    }
};

QTEST_MAIN(SetupFormTest)
#include "SetupFormTest.moc"
