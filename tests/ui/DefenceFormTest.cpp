/*
 * Checks the protective-limits window against the four-line file it loads and saves. LimitsWindow
 * writes "Def.txt" and sets the base folder first; a test then shows the window, which fills its
 * four fields from the file, changes values or units, and applies them. The fields show numbers in
 * the unit chosen for their row, while the file holds them in the unit of index 0. An active
 * Timer1 is read as the sign that a change is still to be applied.
 */
#include "ProgramFixture.h"
#include "WindowWait.h"
#include "ui/service/TDefenceForm.h"
#include "ui/shell/TMessageForm.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace ovalis;
using ovalis::test::Program;

namespace {

/// The protective-limits window of a program whose "CfgFiles" holds `defBytes` as "Def.txt"
/// (no file when null).
struct LimitsWindow
{
    // The member program is already built when this body runs, although it is declared last. The
    // lines of "Def.txt" are the upper and lower potential limit, then the upper and lower current
    // limit, in the order of Edit24 to Edit27.
    explicit LimitsWindow(const char *defBytes)
    {
        program.core.State.setBaseFolder(program.programFolder().string());
        if (defBytes != nullptr) {
            std::filesystem::create_directories(file().parent_path());
            std::ofstream(file(), std::ios::binary) << defBytes;
        }
    }

    ui::TDefenceForm &window() { return *program.windows.DefenceForm; }

    std::filesystem::path file() const { return program.programFolder() / "CfgFiles" / "Def.txt"; }

    std::string bytes() const
    {
        // Binary mode keeps "\r\n" as it is on disk. A missing file gives an empty string.
        std::ifstream in(file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    QStringList texts()
    {
        ui::TDefenceForm &w = window();
        return {w.Edit24->text(), w.Edit25->text(), w.Edit26->text(), w.Edit27->text()};
    }

    void apply() { QTest::mouseClick(window().BitBtn1, Qt::LeftButton); }

    QStringList messages() { return program.windows.MessageForm->lines(); }

    Program program;
};

/// A user's choice of item `index` in a unit box.
void chooseUnit(QComboBox *box, int index)
{
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so the signal
    // is sent by hand. Tests that call setCurrentIndex alone change the unit without it counting
    // as an edit.
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

} // namespace

class DefenceFormTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void showsTheFileInTheRowsUnits()
    {
        LimitsWindow limits("2\r\n-2\r\n0.1\r\n-0.1\r\n");
        ui::TDefenceForm &w = limits.window();
        w.ComboBox1->setCurrentIndex(1);
        w.ComboBox3->setCurrentIndex(1);
        w.ComboBox4->setCurrentIndex(2);
        w.show();
        // Index 1 multiplies by 1000 and index 2 by 1000000: 2 shows as 2000, 0.1 as 100 and -0.1
        // as -100000, while the second row stays at index 0 and shows -2.
        QCOMPARE(limits.texts(), (QStringList{u"2000"_s, u"-2"_s, u"100"_s, u"-100000"_s}));
        QVERIFY(!w.Timer1->isActive());
        QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    void applyWritesEveryLineInTheRealForm()
    {
        LimitsWindow limits("2\r\n-2\r\n0.1\r\n-0.1\r\n");
        ui::TDefenceForm &w = limits.window();
        w.show();
        chooseUnit(w.ComboBox1, 1);
        QVERIFY(w.Timer1->isActive());
        w.Edit24->setText(u"5"_s);
        limits.apply();
        // The typed 5 is stored as 5 / 1000 = 0.005. Applying rewrites the untouched lines too,
        // with a leading space where a negative number has its minus.
        QCOMPARE(w.Limits.PotentialLimitMax, 0.005);
        QCOMPARE(limits.bytes(),
                std::string(" 5.00000000000000E-0003\r\n-2.00000000000000E+0000\r\n"
                            " 1.00000000000000E-0001\r\n-1.00000000000000E-0001\r\n"));
        QVERIFY(!w.Timer1->isActive());

        // Changing only a unit stores the typed number divided by the new factor.
        chooseUnit(w.ComboBox3, 1);
        QVERIFY(w.Timer1->isActive());
        limits.apply();
        QCOMPARE(w.Limits.CurrentLimitMax, 0.1e-3);
    }

    void disableThenApplyStoresValuesOutOfReach()
    {
        LimitsWindow limits("2\r\n-2\r\n0.1\r\n-0.1\r\n");
        ui::TDefenceForm &w = limits.window();
        w.ComboBox2->setCurrentIndex(2);
        w.show();
        QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
        // These values are in the unit of index 0, so the second row's box goes back from 2 to 0.
        // The file stays as it was until they are applied.
        QCOMPARE(limits.texts(), (QStringList{u"100"_s, u"-100"_s, u"100"_s, u"-100"_s}));
        QCOMPARE(w.ComboBox2->currentIndex(), 0);
        QCOMPARE(limits.bytes(), std::string("2\r\n-2\r\n0.1\r\n-0.1\r\n"));
        limits.apply();
        QCOMPARE(limits.bytes(),
                std::string(" 1.00000000000000E+0002\r\n-1.00000000000000E+0002\r\n"
                            " 1.00000000000000E+0002\r\n-1.00000000000000E+0002\r\n"));
    }

    void badValueLeavesTheFileAndWarnsOfCrossedLimits()
    {
        LimitsWindow limits("2\r\n-2\r\n0.1\r\n-0.1\r\n");
        ui::TDefenceForm &w = limits.window();
        w.show();
        const std::string before = limits.bytes();
        // A text that is no number, or holds no digit at all, is never saved as a limit.
        for (QLineEdit *field : {w.Edit24, w.Edit26}) {
            for (const QString &typed : {u"1-2"_s, u"xyz"_s, u"мВ"_s}) {
                const QString was = field->text();
                field->setText(typed);
                limits.apply();
                QCOMPARE(limits.bytes(), before);
                QVERIFY(w.Timer1->isActive());
                QVERIFY2(limits.messages().join(u' ').contains(u"«"_s + typed + u"»"_s),
                        qPrintable(typed));
                // A text without a digit goes back to the last accepted one.
                QCOMPARE(field->text(), typed == u"1-2"_s ? typed : was);
                // Puts a valid text back, so that a rejected "1-2" does not carry over into the
                // next pass.
                field->setText(was);
            }
        }

        // An upper current limit of -5 lies below the lower limit of -0.1. Crossed limits are
        // still saved, with a warning, unlike a text that is no number.
        w.Edit26->setText(u"-5"_s);
        limits.apply();
        QVERIFY(limits.bytes() != before);
        QVERIFY(limits.messages().join(u' ').contains(u"току"_s));
    }

    void missingFileShowsTheDisabledValuesWithAMessage()
    {
        LimitsWindow limits(nullptr);
        ui::TDefenceForm &w = limits.window();
        w.ComboBox1->setCurrentIndex(1);
        w.show();
        QCOMPARE(limits.texts(), (QStringList{u"100"_s, u"-100"_s, u"100"_s, u"-100"_s}));
        QCOMPARE(w.ComboBox1->currentIndex(), 0);
        QVERIFY(limits.messages().join(u' ').contains(u"Def.txt"_s));
        QVERIFY(!std::filesystem::exists(limits.file()));
    }

    void escapeClosesOnlyFromAButton()
    {
        LimitsWindow limits("2\r\n-2\r\n0.1\r\n-0.1\r\n");
        ui::TDefenceForm &w = limits.window();
        w.show();
        OVALIS_WAIT_WINDOW(w, Exposed);
        // Keyboard focus reaches a widget only in an active window, so the window is exposed and
        // activated before focus moves between field and button.
        w.activateWindow();
        w.Edit24->setFocus();
        QTest::keyClick(w.Edit24, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        w.BitBtn2->setFocus();
        QTest::keyClick(w.BitBtn2, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }
};

QTEST_MAIN(DefenceFormTest)
#include "DefenceFormTest.moc"
