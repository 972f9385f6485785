/*
 * Runs the editing tools of the processing window on small, exactly known data and checks the
 * changed points, the undo, the messages and the fields. init opens two copies of smallBlock
 * before each test. A typical test takes a copy of the points with allSteps, chooses and types
 * settings, clicks a run button and compares again. The undo buttons of the tabs share one
 * snapshot, so using any of them restores the data from before the latest changing run and leaves
 * all five disabled. Refused runs must leave data, snapshot and redraw request alone.
 */
#include "ProcessingTabsFixture.h"
#include "ui/processing/TDiagramForm2.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

using namespace Qt::StringLiterals;

namespace ovalis::test {

namespace {

    // Block 1, cycle 1: step 1 of ten points (t = k, E = k, I = k mA) with three impedance
    // points; step 2 of five points E = 1..5; block 2 the same as block 1.
    data::DataBlock smallBlock()
    {
        // Because t and E equal the point number, an expected value can be read straight from an
        // index: point 7 has E = 7 and I = 7 mA. The arrays of a step count from 1.
        data::DataBlock block;
        data::StepRecord &first = block.step(1, 1);
        for (int k = 1; k <= 10; ++k)
            first.appendDcPoint(k, k, 1e-3 * k);
        for (int k = 1; k <= 3; ++k)
            first.appendAcPoint(1000.0 * k, 10.0, 5.0);
        // The negative sign marks a reverse sweep and lets a test see that the magnitude is used.
        // The second step gets no rate, so division by the rate has to pass it over.
        first.ScanRate = -0.05;
        data::StepRecord &second = block.step(1, 2);
        for (int k = 1; k <= 5; ++k)
            second.appendDcPoint(k, k, 1e-3);
        return block;
    }

} // namespace

// The fixture owns the program and supplies the helpers that find, fill and click controls by
// their object names.
class ProcessingEditTabsTest : public ProcessingTabsFixture
{
    Q_OBJECT

    std::vector<StepPoints> allSteps()
    {
        // The order is block 1 steps 1 and 2, then block 2 steps 1 and 2. Two results are compared
        // as a whole, so a change in a step outside the intended scope is noticed as well.
        std::vector<StepPoints> steps;
        for (int b : {1, 2})
            for (int s : {1, 2})
                steps.emplace_back(step(b, s));
        return steps;
    }

    bool anyUndoEnabled()
    {
        // One undo button for each of the five editing tabs used in
        // eachEditChangesItsScopeAndUndoRestoresIt.
        for (const char *undo : {"BitBtn60", "BitBtn61", "BitBtn62", "BitBtn63", "BitBtn64"})
            if (find<QPushButton>(undo)->isEnabled())
                return true;
        return false;
    }

private Q_SLOTS:

    // The 2 is the number of blocks, which lets a test tell an edit of everything from an edit of
    // the active step.
    void init() { open(smallBlock, 2); }

    void cleanup() { m_program.reset(); }

    void eachEditChangesItsScopeAndUndoRestoresIt()
    {
        const double twoPiMicro = 2.0 * std::numbers::pi * 1e-6;

        // One edit: the tab to bring forward, the settings to make, the buttons that run and undo
        // it, and the check of the result. The functions look up their controls when called, since
        // each case gets a new window.
        struct Case
        {
            const char *name;
            int page;
            std::function<void()> set;
            const char *run;
            const char *undo;
            std::function<void()> check;
        };

        const std::vector<Case> cases{
                {"current times 2 everywhere", 0, [&] { type("Edit7", u" 2 "_s); }, "BitBtn44",
                        "BitBtn60",
                        [&] {
                            // The blanks around the number are removed in the field itself. Point
                            // 7 goes from 7 to 14 mA, and step 2 of block 2 shows that the edit
                            // reaches both blocks.
                            QCOMPARE(find<QLineEdit>("Edit7")->text(), u"2"_s);
                            QCOMPARE(step(1, 1).I[7], 0.014);
                            QCOMPARE(step(2, 2).I[5], 0.002);
                        }},
                {"current by the magnitude of a reverse sweep's rate", 0,
                        [&] { choose("RadioButton52"); }, "BitBtn44", "BitBtn60",
                        [&] {
                            // The rate is -0.05, and 0.002 / 0.05 = 0.04 comes out positive, so
                            // the sign of the sweep is not carried into the current.
                            QCOMPARE(step(1, 1).I[2], 0.002 / 0.05);
                            QCOMPARE(step(1, 2).I[2], 1e-3); // no sweep: left as it was
                            QVERIFY(messages().join(u' ').contains(u"без изменений"_s));
                        }},
                {"time times 2 leaves impedance and counts", 0,
                        [&] {
                            choose("RadioButton112");
                            type("Edit42", u"2"_s);
                        },
                        "BitBtn44", "BitBtn60",
                        [&] {
                            // Only the time axis is scaled: point 10 moves from 10 to 20 s, while
                            // the frequencies, though also tied to time, stay as measured.
                            QCOMPARE(step(1, 1).T[10], 20.0);
                            QCOMPARE(step(1, 1).F[3], 3000.0);
                            QCOMPARE(step(1, 1).DcCount, 10);
                        }},
                {"5 mA added to the current", 5,
                        [&] {
                            w().ComboBox15->setCurrentIndex(1);
                            type("Edit17", u"5"_s);
                        },
                        "BitBtn49", "BitBtn64",
                        [&] {
                            QCOMPARE(find<QLabel>("Label78")->text(), u"мА"_s);
                            // The number is read in the unit of the combo box: 1 mA + 5 mA = 0.006
                            // A. The label beside the field must follow the same choice.
                            QVERIFY(std::fabs(step(1, 1).I[1] - 0.006) < 1e-15);
                        }},
                {"5 nV added to the potential", 5,
                        [&] {
                            choose("RadioButton62");
                            w().ComboBox16->setCurrentIndex(3);
                            type("Edit18", u"5"_s);
                        },
                        "BitBtn49", "BitBtn64",
                        [&] { QVERIFY(std::fabs(step(2, 1).E[4] - (4 + 5e-9)) < 1e-15); }},
                {"3-point moving average subtracted", 5,
                        [&] {
                            choose("RadioButton85");
                            type("Edit20", u"3"_s);
                        },
                        "BitBtn49", "BitBtn64",
                        [&] {
                            // Windows of three over E = 1..5 have the means 2, 3 and 4, which
                            // leaves 5 - 3 + 1 = 3 points. Taking them from 1, 2 and 3 gives -1 at
                            // each.
                            QCOMPARE(step(1, 2).DcCount, 3);
                            for (int k = 1; k <= 3; ++k)
                                QCOMPARE(step(1, 2).E[static_cast<std::size_t>(k)], -1.0);
                        }},
                {"1 µH taken off the impedance", 5,
                        [&] {
                            choose("RadioButton113");
                            type("Edit43", u"1"_s);
                        },
                        "BitBtn49", "BitBtn64",
                        [&] {
                            // The reactance of 1 µH at 1000 Hz is 2π * 1000 * 1e-6, about 0.00628
                            // Ohm, so Im falls from 5 to about 4.99372.
                            QVERIFY(std::fabs(step(1, 1).Im[1] - (5.0 - twoPiMicro * 1000.0))
                                    < 1e-12);
                        }},
                {"2 kOhm ohmic drop from E and Re", 4,
                        [&] {
                            w().ComboBox21->setCurrentIndex(3);
                            type("Edit16", u"2"_s);
                        },
                        "BitBtn48", "BitBtn63",
                        [&] {
                            QCOMPARE(find<QLabel>("Label77")->text(), w().ComboBox21->itemText(3));
                            // With 2000 Ohm and 3 mA the drop is 6 V, so E goes from 3 to -3. The
                            // same resistance comes off Re, which may turn negative: 10 - 2000 =
                            // -1990.
                            QVERIFY(std::fabs(step(1, 1).E[3] - (3.0 - 2000.0 * 0.003)) < 1e-12);
                            QCOMPARE(step(1, 1).Re[1], 10.0 - 2000.0);
                        }},
                {"ohmic drop from E only", 4,
                        [&] {
                            // With this box cleared the correction leaves the impedance alone. 1
                            // Ohm times 3 mA takes 0.003 from E, and Re stays at 10.
                            find<QCheckBox>("CheckBox55")->setChecked(false);
                            type("Edit16", u"1"_s);
                        },
                        "BitBtn48", "BitBtn63",
                        [&] {
                            QCOMPARE(step(1, 1).E[3], 3.0 - 0.003);
                            QCOMPARE(step(1, 1).Re[1], 10.0);
                        }},
                {"averaging by 3 in the active step only", 1, [&] { type("Edit11", u"3"_s); },
                        "BitBtn45", "BitBtn61",
                        [&] {
                            // Ten points make the groups 1-3, 4-6 and 7-9; the tenth fills no
                            // group and is dropped. E of the second group is the mean 5, while the
                            // time of the third is 9, that of its last point and not the mean 8.
                            QCOMPARE(step(1, 1).DcCount, 3);
                            QCOMPARE(step(1, 1).E[2], 5.0);
                            QCOMPARE(step(1, 1).T[3], 9.0);
                            QCOMPARE(step(2, 1).DcCount, 10);
                        }},
                {"points 50..5 deleted from the active step", 3,
                        [&] {
                            type("Edit14", u"50"_s);
                            type("Edit15", u"5"_s);
                        },
                        "BitBtn47", "BitBtn62",
                        [&] {
                            // Bounds typed in the wrong order are exchanged in the fields.
                            // Deleting from 5 on leaves points 1 to 4; the upper bound 50 may lie
                            // past the end. The impedance points and the other step are not
                            // touched.
                            QCOMPARE(find<QLineEdit>("Edit14")->text(), u"5"_s);
                            QCOMPARE(find<QLineEdit>("Edit15")->text(), u"50"_s);
                            QCOMPARE(step(1, 1).DcCount, 4);
                            QCOMPARE(step(1, 1).AcCount, 3);
                            QCOMPARE(step(1, 2).DcCount, 5);
                        }},
                {"impedance point deleted in the display mode AC", 3,
                        [&] {
                            w().RadioButton33->setChecked(true);
                            type("Edit14", u"1"_s);
                            type("Edit15", u"1"_s);
                        },
                        "BitBtn47", "BitBtn62",
                        [&] {
                            // Showing only the impedance diagram switches the deletion to
                            // impedance points. With the first one gone, the former second, at
                            // 2000 Hz, moves up to index 1, and the DC points keep their number.
                            QVERIFY(find<QRadioButton>("RadioButton65")->isChecked());
                            QCOMPARE(step(1, 1).AcCount, 2);
                            QCOMPARE(step(1, 1).F[1], 2000.0);
                            QCOMPARE(step(1, 1).DcCount, 10);
                        }},
        };
        for (const Case &c : cases) {
            qInfo("%s", c.name);
            // A new program for each case, on top of the one QtTest has already set up for this
            // function, so that no setting or snapshot of one case reaches the next.
            init();
            const std::vector<StepPoints> before = allSteps();
            w().PageControl2->setCurrentIndex(c.page);
            c.set();
            // Marked valid by hand, so that the check after the run can see that deleting points,
            // BitBtn47, withdraws an existing fit.
            w().Fit.Results.FitValid = 1;
            click(c.run);
            QCOMPARE(w().StatusBar1->panelText(2), u"Расчет закончен"_s);
            QVERIFY(find<QPushButton>(c.run)->isEnabled());
            c.check();
            if (std::string_view(c.run) == "BitBtn47")
                QCOMPARE(w().Fit.Results.FitValid, 0);
            QVERIFY(find<QPushButton>(c.undo)->isEnabled());
            click(c.undo);
            // Steps the edit never touched are compared too. The snapshot is used up by one undo,
            // hence no undo button may stay enabled.
            QVERIFY(allSteps() == before);
            QVERIFY(!anyUndoEnabled());
            // The call QtTest makes after the function then finds an empty pointer, and resetting
            // that does nothing.
            cleanup();
        }
    }

    void anyUndoRestoresTheLatestSnapshotOnly()
    {
        type("Edit7", u"2"_s);
        click("BitBtn44");
        const std::vector<StepPoints> multiplied = allSteps();
        choose("RadioButton54");
        type("Edit11", u"2"_s);
        click("BitBtn45");
        // A moving average over 2 of 10 points leaves 10 - 2 + 1 = 9.
        QCOMPARE(step(1, 1).DcCount, 9);
        QVERIFY(find<QPushButton>("BitBtn60")->isEnabled());
        QVERIFY(find<QPushButton>("BitBtn61")->isEnabled());
        // This is the undo of the multiplying tab, yet it takes back the smoothing, because that
        // was the latest run. The doubled current stays, and there is no second step back.
        click("BitBtn60");
        QVERIFY(allSteps() == multiplied);
        QVERIFY(!anyUndoEnabled());
    }

    // A run that leaves every step as it was, refused or not, leaves the undo as the run
    // before it left it: "Отменить" still brings back the data from before that run.
    void aRunThatChangesNoStepKeepsTheUndo()
    {
        const std::vector<StepPoints> original = allSteps();
        type("Edit7", u"2"_s);
        click("BitBtn44");
        const std::vector<StepPoints> doubled = allSteps();
        // Makes sure the first run changed something; otherwise the comparisons with doubled below
        // would prove nothing.
        QVERIFY(doubled != original);
        // A copy, not a reference, so that it can be compared with the store after the later runs.
        const processing::tools::UndoStore undo = w().undoStore();

        struct Case
        {
            const char *radio, *edit, *typed;
        };

        // Doubles end near 1.8e308, so already the time 2 multiplied by 1e308 overflows. The
        // factor 1 is accepted and runs, but gives back the same values. Both have to leave the
        // snapshot alone.
        for (const Case &c : {Case{"RadioButton112", "Edit42", "1e308"}, // refused: overflow
                     Case{"RadioButton51", "Edit7", "1"}}) { // every value as it was
            qInfo("%s %s", c.edit, c.typed);
            choose(c.radio);
            type(c.edit, QString::fromLatin1(c.typed));
            click("BitBtn44");
            QVERIFY(allSteps() == doubled);
            QVERIFY(w().undoStore() == undo);
            QVERIFY(find<QPushButton>("BitBtn60")->isEnabled());
        }
        // Brings back the data from before the doubling, which shows that neither later run put
        // its own starting state into the snapshot.
        click("BitBtn60");
        QVERIFY(allSteps() == original);
        QVERIFY(!anyUndoEnabled());
    }

    void aLoadMakesTheSnapshotStale()
    {
        type("Edit7", u"2"_s);
        click("BitBtn44");
        QVERIFY(find<QPushButton>("BitBtn60")->isEnabled());
        // After a load the snapshot no longer belongs to the data, so undoing from it must become
        // impossible. The window notices this in a timer tick that serves the redraw request,
        // hence the wait instead of an immediate check.
        store().noteLoad();
        store().Selection.ProcessingRedrawRequest = 1;
        QVERIFY(QTest::qWaitFor([this] { return !find<QPushButton>("BitBtn60")->isEnabled(); },
                ovalis::test::StateWaitMs));
    }

    void theFirstEditsMemoryIsMadeReadyOnlyWhileTheWindowShowsTheData()
    {
        // Shown at the start: the tick after the first pass makes it ready.
        QVERIFY2(QTest::qWaitFor([this] { return w().firstEditMemoryPending(); },
                         ovalis::test::StateWaitMs),
                qPrintable(u"bytes held: %1"_s.arg(w().editMemoryBytes())));
        QVERIFY(w().editMemoryBytes() > 0);
        // Closing has to give the memory back at once; there is no wait before the checks.
        w().close();
        QVERIFY(!w().firstEditMemoryPending());
        QCOMPARE(w().editMemoryBytes(), std::size_t{0});

        // Data loaded while the window is closed: its ticks take nothing for them.
        store().appendBlock(smallBlock());
        store().Selection.ProcessingRedrawRequest = 1;
        // The ticks are called directly because their number matters. The first serves the redraw
        // request; the second is the one that would set up the memory if the window were shown.
        w().Timer1Timer();
        QCOMPARE(store().Selection.ProcessingRedrawRequest, 0);
        w().Timer1Timer();
        QVERIFY(!w().firstEditMemoryPending());
        QCOMPARE(w().editMemoryBytes(), std::size_t{0});

        w().show();
        QVERIFY2(QTest::qWaitFor([this] { return w().firstEditMemoryPending(); },
                         ovalis::test::StateWaitMs),
                qPrintable(u"bytes held: %1"_s.arg(w().editMemoryBytes())));
        w().close();
        QCOMPARE(w().editMemoryBytes(), std::size_t{0});
    }

    void refusedRunsTellWhyAndKeepTheData()
    {
        const std::vector<StepPoints> before = allSteps();
        // Text with digits that still is no number. Set through type, it stays in the field after
        // the refusal; everyRefusedTypedNumberPutsTheFieldBack covers text entered by key presses,
        // which is put back.
        type("Edit7", u"1-2"_s);
        click("BitBtn44");
        QCOMPARE(messages().size(), 1);
        QVERIFY(allSteps() == before);
        QVERIFY(!anyUndoEnabled());
        QCOMPARE(find<QLineEdit>("Edit7")->text(), u"1-2"_s);

        // Thirty points are too few for nine levels of the order-4 wavelet: the run stops,
        // says so, and leaves its buttons usable.
        m_program->main().clearMessageWindow();
        // Added to the first step's ten, these make thirty points. The reference copy is taken
        // after this, so the later comparison is with the longer step.
        for (int k = 11; k <= 30; ++k)
            step(1, 1).appendDcPoint(k, k, 1e-3 * k);
        const std::vector<StepPoints> longer = allSteps();
        choose("RadioButton55");
        type("Edit11", u"50"_s);
        click("BitBtn45");
        // The typed 50 is cut to 10, the highest value this choice allows, and the field shows it
        // even though the run then stops.
        QCOMPARE(find<QLineEdit>("Edit11")->text(), u"10"_s);
        QCOMPARE(messages(), QStringList{u"Длина сигнала не может быть меньше длины фильтра"_s});
        QVERIFY(allSteps() == longer);
        QVERIFY(find<QPushButton>("BitBtn45")->isEnabled());
        QCOMPARE(w().StatusBar1->panelText(2), u"Расчет закончен"_s);
    }

    // A text without a digit is refused before anything happens, whichever tool tab it is
    // typed into: the message, the field's last number back, the data, the undo snapshot and
    // the redraw request as they were. Texts with digits keep the tools' own reading.
    void aTextWithoutADigitChangesNothing()
    {
        type("Edit7", u"2"_s);
        click("BitBtn44"); // a snapshot to keep
        OVALIS_WAIT_FOR(find<QPushButton>("BitBtn60")->isEnabled(), u"BitBtn60 disabled"_s);

        // restored is the number the field holds before the bad text, and so the one that must
        // come back. A null radio means that the tool needs no choice first.
        struct Case
        {
            const char *radio, *edit, *button, *restored;
        };

        const Case cases[] = {
                {"RadioButton51", "Edit7", "BitBtn44", "2"}, // "Умножить ток на"
                {"RadioButton109", "Edit31", "BitBtn44", "1"},
                {"RadioButton54", "Edit11", "BitBtn45", "3"}, // the smoothing strength
                {"RadioButton61", "Edit17", "BitBtn49", "0"}, // the shift
                {nullptr, "Edit16", "BitBtn48", "0"}, // the ohmic drop
                {nullptr, "Edit48", "BitBtn84", "10"}, // the generator's frequency
        };
        for (const Case &c : cases) {
            qInfo("%s", c.edit);
            if (c.radio != nullptr)
                choose(c.radio);
            m_program->main().clearMessageWindow();
            const QString before = text(c.edit);
            QCOMPARE(before, QString::fromLatin1(c.restored));
            const std::vector<StepPoints> data = allSteps();
            const processing::tools::UndoStore undo = w().undoStore();
            QLineEdit *edit = find<QLineEdit>(c.edit);
            // Climbs from the field through its parents until it meets a page of PageControl2 and
            // brings that tab to the front, so the case need not name its tab. indexOf gives -1
            // for widgets that are no page.
            for (QWidget *page = edit; page != nullptr; page = page->parentWidget())
                if (const int index = w().PageControl2->indexOf(page); index >= 0)
                    w().PageControl2->setCurrentIndex(index);
            // With the whole text selected, the first key press replaces it, so the field holds
            // "abc" alone.
            edit->selectAll();
            QTest::keyClicks(edit, u"abc"_s);
            store().Selection.ProcessingRedrawRequest = 0; // a change of tab asks for one
            click(c.button);
            QCOMPARE(messages(), QStringList{u"«abc» не является числом"_s});
            QCOMPARE(text(c.edit), before);
            QVERIFY(allSteps() == data);
            QVERIFY(w().undoStore() == undo);
            QCOMPARE(store().Selection.ProcessingRedrawRequest, 0);
        }
        // Leaving a field with such a text puts its number back at once.
        QLineEdit *factor = find<QLineEdit>("Edit7");
        m_program->main().clearMessageWindow();
        type("Edit7", u"5"_s);
        QTest::keyClicks(factor, u"x"_s);
        factor->selectAll();
        QTest::keyClicks(factor, u"abc"_s);
        // Key presses set the modified flag of a line edit and setText clears it, so this confirms
        // that the text counts as typed by the user.
        QVERIFY(factor->isModified());
        // The signal is emitted directly, which stands for leaving the field without depending on
        // the focus. What returns is 5, not the text with the x added in between.
        Q_EMIT factor->editingFinished();
        QCOMPARE(factor->text(), u"5"_s);
        QCOMPARE(messages(), QStringList{u"«abc» не является числом"_s});
    }

    // A typed number that its tool would refuse for all its digits (out of range, no number, a
    // fraction where an integer is read) is refused as a text without a digit is: told, and the
    // field's last accepted text back, the data as they were.
    void everyRefusedTypedNumberPutsTheFieldBack()
    {
        struct Case
        {
            const char *radio, *edit, *typed, *button, *message;
        };

        // The three ways to fail: 1e400 is beyond the largest double, "1-2" has digits but is no
        // number, and 1.5 is a number where an integer is needed. Each has its own message.
        const Case cases[] = {
                {"RadioButton51", "Edit7", "1e400", "BitBtn44",
                        "Число «1e400» вне допустимого диапазона"},
                {"RadioButton51", "Edit7", "1-2", "BitBtn44", "«1-2» не является числом"},
                {"RadioButton122", "Edit47", "1.5", "BitBtn82", "«1.5» не является целым числом"},
        };
        for (const Case &c : cases) {
            qInfo("%s %s", c.edit, c.typed);
            choose(c.radio);
            m_program->main().clearMessageWindow();
            const QString before = text(c.edit);
            const std::vector<StepPoints> data = allSteps();
            QLineEdit *edit = find<QLineEdit>(c.edit);
            for (QWidget *page = edit; page != nullptr; page = page->parentWidget())
                if (const int index = w().PageControl2->indexOf(page); index >= 0)
                    w().PageControl2->setCurrentIndex(index);
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromUtf8(c.typed));
            click(c.button);
            QCOMPARE(messages(), QStringList{QString::fromUtf8(c.message)});
            // Checked against the text from before the typing, so the field may start with any
            // accepted number.
            QCOMPARE(text(c.edit), before);
            QVERIFY(allSteps() == data);
        }
    }

    void aChoiceLeavesTheScopeAsItWas()
    {
        for (const char *choice : {"RadioButton112", "RadioButton113", "RadioButton55"}) {
            qInfo("%s", choice);
            choose(choice);
            // Radio buttons in one exclusive group clear each other. These three must therefore be
            // grouped apart from the choices made in the loop, or picking a tool would silently
            // change which steps it edits.
            QVERIFY(find<QRadioButton>("RadioButton46")->isChecked());
            QVERIFY(find<QRadioButton>("RadioButton59")->isChecked());
            QVERIFY(find<QRadioButton>("RadioButton76")->isChecked());
        }
    }

    void steppersKeepTheirBounds()
    {
        struct Case
        {
            const char *radio, *edit, *from, *button, *to;
        };

        // The limit depends on the chosen method as well as on the field: Edit11 stops at 10 with
        // RadioButton55 but goes on to 11, and up to 100, with RadioButton54. At a limit the
        // button leaves the number as it is. In the last case a plain step would give 820000.6,
        // but the result is 820000.
        const std::vector<Case> cases{
                {"RadioButton55", "Edit11", "10", "SpeedButton23", "10"},
                {"RadioButton54", "Edit11", "10", "SpeedButton23", "11"},
                {"RadioButton54", "Edit11", "100", "SpeedButton23", "100"},
                {"RadioButton54", "Edit11", "3", "SpeedButton24", "2"},
                {"RadioButton85", "Edit20", "100", "SpeedButton30", "100"},
                {"RadioButton85", "Edit20", "2", "SpeedButton31", "2"},
                {"RadioButton64", "Edit14", "1", "SpeedButton21", "1"},
                {"RadioButton64", "Edit15", "819999.6", "SpeedButton22", "820000"},
        };
        for (const Case &c : cases) {
            qInfo("%s %s %s", c.edit, c.from, c.button);
            choose(c.radio);
            type(c.edit, QString::fromLatin1(c.from));
            click(c.button);
            QCOMPARE(find<QLineEdit>(c.edit)->text(), QString::fromLatin1(c.to));
        }
    }
};

} // namespace ovalis::test

// Supplies main and the application object. The include after it brings in the moc code, which
// needs the class definition above it.
QTEST_MAIN(ovalis::test::ProcessingEditTabsTest)
#include "ProcessingEditTabsTest.moc"
