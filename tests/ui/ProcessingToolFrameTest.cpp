/*
 * Tests the frame that tool tabs share in the processing window: running a tool, reading typed
 * numbers, undo, ranges and the chosen scope. Most tests create bare buttons and edits of their
 * own and hand them to the window, so the frame is tried without the logic of a particular tab.
 * Results are read from the status bar, the message window and the open data. Each test gets a new
 * program with three small blocks.
 */
#include "ProgramFixture.h"
#include "core/data/ExperimentDataFile.h"
#include "core/data/OpenDataStore.h"
#include "ui/processing/ApproximationTab.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/shell/TMessageForm.h"

#include <QTest>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace Qt::StringLiterals;

namespace ovalis::test {

namespace {

    using processing::tools::UndoTab;

    // Block b: one cycle of two steps of five DC points and one step with three AC points.
    data::DataBlock smallBlock(int b)
    {
        // The potential is b + 0.1 k + s, so the points differ between blocks and steps. Block 1,
        // step 1 starts at 1 + 0 + 1 = 2, and point 3 of block 2, step 2 is 2 + 0.2 + 2 = 4.2; the
        // undo test relies on both.
        data::DataBlock block;
        block.Header.Name = "block" + std::to_string(b);
        for (int s = 1; s <= 2; ++s) {
            data::StepRecord &step = block.step(1, s);
            for (int k = 0; k < 5; ++k)
                step.appendDcPoint(k, b + 0.1 * k + s, 1e-3 * b);
            step.Shown = 1;
        }
        return block;
    }

} // namespace

/// The frame every tool tab runs through, driven on the real window.
class ProcessingToolFrameTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Program> m_program;

    ui::TDiagramForm2 &w() { return *m_program->windows.DiagramForm2; }

    data::OpenDataStore &store() { return m_program->core.objects().OpenData; }

    QStringList messages() const { return m_program->windows.MessageForm->lines(); }

    QString status() { return w().StatusBar1->panelText(2); }

private Q_SLOTS:

    void init()
    {
        m_program = std::make_unique<Program>();
        m_program->main().StartupComplete = 1;
        for (int b = 1; b <= 3; ++b)
            QVERIFY(store().appendBlock(smallBlock(b)));
        // Makes block 2, cycle 1, step 2 active, which the scope test reads back through
        // activeStep.
        store().Selection = {2, 1, 2, 1, 0, 0};
    }

    void cleanup() { m_program.reset(); }

    void toolRunShowsItsStatusAndRecoversFromAFailure()
    {
        QPushButton execute;
        QString during;
        bool enabledDuring = true;
        // The tool runs before runTool returns, so the values it captured can be checked straight
        // afterwards. It notes the status and the button's state from inside the run, as both are
        // changed back at the end.
        QVERIFY(w().runTool(&execute, [&] {
            during = status();
            enabledDuring = execute.isEnabled();
            store().block(1).step(1, 1).E[1] = 42.0;
        }));
        QCOMPARE(during, u"Идет расчет"_s);
        QVERIFY(!enabledDuring);
        QCOMPARE(status(), u"Расчет закончен"_s);
        QVERIFY(execute.isEnabled());
        QCOMPARE(store().Selection.ProcessingRedrawRequest, 1);
        QVERIFY(!w().toolRunning());

        w().ShowProcessingStatus(u"до"_s);
        store().Selection.ProcessingRedrawRequest = 0;
        // A tool that throws must not let the exception out: runTool returns false, enables the
        // button, puts back the status shown before the run and reports the exception's text.
        QVERIFY(!w().runTool(&execute, [] { throw std::runtime_error("нет памяти"); }));
        QVERIFY(execute.isEnabled());
        QCOMPARE(status(), u"до"_s);
        QVERIFY(!w().toolRunning());
        QVERIFY(messages().contains(u"Ошибка расчета: нет памяти"_s));
    }

    void typedValuesAreNormalisedOrRefusedWithAMessage()
    {
        QLineEdit edit;
        edit.setText(u" 2,50 "_s);
        const auto value = w().convertTypedNumber(&edit);
        QVERIFY(value.has_value());
        QCOMPARE(*value, 2.5);
        // The accepted text is rewritten without the blanks and the trailing zero. Either
        // separator is allowed, since it depends on the regional settings.
        QVERIFY(edit.text() == u"2.5"_s || edit.text() == u"2,5"_s);

        edit.setText(u"7-2"_s);
        QVERIFY(!w().convertTypedNumber(&edit).has_value());
        QCOMPARE(edit.text(), u"7-2"_s);
        QVERIFY(messages().contains(u"«7-2» не является числом"_s));

        edit.setText(u"7,5"_s);
        // A count is a whole number held within the limits given: 7,5 is above 5 however it is
        // rounded, so 5 is returned and written into the edit.
        QCOMPARE(w().convertTypedCount(&edit, 1, 5), 5);
        QCOMPARE(edit.text(), u"5"_s);
        edit.setText(u"820000"_s);
        // 820000 and 1 are the ends of the range for the arrows, so a step beyond either one
        // leaves the text as it was.
        w().stepTypedCount(&edit, +1);
        QCOMPARE(edit.text(), u"820000"_s);
        edit.setText(u"1"_s);
        w().stepTypedCount(&edit, -1);
        QCOMPARE(edit.text(), u"1"_s);
    }

    // The work runs on another thread while runLongTool keeps handling the window's events. A
    // timer on the window's thread plays the user: it clicks a foreign button, then the stop
    // button. The work returns a function that stores its result, and the window calls that
    // function after the work has ended.
    void longRunKeepsTheWindowAliveAndStops()
    {
        QPushButton execute, stop, other;
        int otherClicks = 0;
        connect(&other, &QPushButton::clicked, [&] { ++otherClicks; });
        // Disabled beforehand, so finding it enabled from the timer proves that the run itself
        // enabled it.
        stop.setEnabled(false);
        other.show();
        stop.show();
        // Atomic because the working thread sets it and the timer on the window's thread reads it.
        std::atomic<bool> started{false};
        // Driven from the window's own message pumping while the run is under way.
        int stage = 0;
        bool stopEnabledDuring = false;
        QTimer driver;
        // The stages keep the clicks in order: the other button is tried once the work has
        // started, and the stop button on a later tick, when the progress text has reached the
        // status bar.
        connect(&driver, &QTimer::timeout, [&] {
            if (stage == 0 && started) {
                stopEnabledDuring = stop.isEnabled();
                QTest::mouseClick(&other, Qt::LeftButton); // held back: a tool is running
                stage = 1;
            } else if (stage == 1 && status() == u"шаг 1"_s) {
                QTest::mouseClick(&stop, Qt::LeftButton);
                stage = 2;
            }
        });
        driver.start(5);
        double applied = 0.0;
        const bool done = w().runLongTool(&execute, &stop,
                [&started, &applied](const processing::tools::ToolControl &control)
                        -> ui::TDiagramForm2::ToolApply {
                    control.progress("шаг 1");
                    started = true;
                    int rounds = 0;
                    // Waits for the stop request, but for at most 2000 rounds of 5 ms, about 10 s,
                    // so that a lost click fails the test instead of hanging it. The result is 1
                    // after a stop and -1 otherwise.
                    while (!control.stopped() && rounds < 2000) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        ++rounds;
                    }
                    const double result = control.stopped() ? 1.0 : -1.0;
                    // The result is captured by value because it is a local of the work, which has
                    // already returned when this function is called.
                    return [result, &applied] { applied = result; };
                });
        QVERIFY(done);
        QCOMPARE(stage, 2);
        QVERIFY(stopEnabledDuring);
        QCOMPARE(applied, 1.0); // stopped by the button, applied on this thread
        // The click was sent during the run and must have been dropped, not kept for later.
        QCOMPARE(otherClicks, 0);
        QVERIFY(!stop.isEnabled());
        QVERIFY(execute.isEnabled());
        QCOMPARE(status(), u"Расчет закончен"_s);

        QVERIFY(!w().runLongTool(&execute, nullptr, [](const processing::tools::ToolControl &) {
            throw std::runtime_error("сбой");
            // Not reached after the throw; it gives the lambda the return type that runLongTool
            // expects.
            return ui::TDiagramForm2::ToolApply{};
        }));
        QVERIFY(messages().contains(u"Ошибка расчета: сбой"_s));
        QVERIFY(!w().toolRunning());
    }

    // Takes two snapshots with changes in between, to show which state comes back. The second is
    // taken after the doubling and the shortened step, so these survive the undo and just the 99.0
    // written later is lost.
    void undoRestoresEveryBlockUntilALoad()
    {
        QPushButton undoA, undoB;
        w().registerUndoButton(UndoTab::MultiplyDivide, &undoA);
        w().registerUndoButton(UndoTab::Smoothing, &undoB);
        // Registering a button disables it, since there is no snapshot to go back to yet.
        QVERIFY(!undoA.isEnabled() && !undoB.isEnabled());

        const double before2 = store().block(2).step(1, 2).E[3];
        w().takeUndoSnapshot(UndoTab::MultiplyDivide);
        QVERIFY(undoA.isEnabled() && !undoB.isEnabled());
        for (int b = 1; b <= 3; ++b)
            store().block(b).step(1, 2).E[3] *= 2.0;
        store().block(3).step(1, 1).DcCount = 2;
        w().takeUndoSnapshot(UndoTab::Smoothing);
        store().block(1).step(1, 1).E[1] = 99.0;
        QVERIFY(undoA.isEnabled() && undoB.isEnabled());

        // Either enabled button restores the latest snapshot and disables both.
        QTest::mouseClick(&undoA, Qt::LeftButton);
        QVERIFY(!undoA.isEnabled() && !undoB.isEnabled());
        QCOMPARE(store().block(1).step(1, 1).E[1], 2.0);
        // 4.2 was doubled to 8.4 before the second snapshot, so 8.4 comes back and not the first
        // value.
        QCOMPARE(store().block(2).step(1, 2).E[3], 2.0 * before2);
        QCOMPARE(store().block(3).step(1, 1).DcCount, 2);

        // A block read after a snapshot makes it stale at the next tick.
        w().takeUndoSnapshot(UndoTab::Smoothing);
        QVERIFY(undoB.isEnabled());
        QVERIFY(store().appendBlock(smallBlock(4)));
        w().show();
        // The button is disabled by a periodic check and not by appendBlock itself, so the test
        // waits for it, up to StateWaitMs.
        QVERIFY(QTest::qWaitFor([&] { return !undoB.isEnabled(); }, ovalis::test::StateWaitMs));
        store().block(4).step(1, 1).E[1] = 7.0;
        // Clicking the disabled button must restore nothing, so the 7.0 written into the new block
        // stays.
        QTest::mouseClick(&undoB, Qt::LeftButton);
        QCOMPARE(store().block(4).step(1, 1).E[1], 7.0);
    }

    void allDataBoxesSetTheWholeRange()
    {
        QCheckBox all;
        QLineEdit first, last;
        QLabel label;
        first.setText(u"3"_s);
        last.setText(u"9"_s);
        // The group is the box, the two range edits and the list of widgets to disable while the
        // box is ticked. The second edit is left out of that list, so its state is not checked.
        w().registerRangeGroup(processing::tools::RangeGroup::Approximation,
                {&all, &first, &last, {&label, &first}});
        w().ApplyAllDataRanges();
        QCOMPARE(first.text(), u"3"_s);
        QVERIFY(label.isEnabled());
        all.setChecked(true);
        w().ApplyAllDataRanges();
        QCOMPARE(first.text(), u"1"_s);
        QCOMPARE(last.text(), u"800000"_s);
        QVERIFY(!label.isEnabled() && !first.isEnabled());
        all.setChecked(false);
        w().ApplyAllDataRanges();
        // Unticking gives the widgets back but not the old numbers: the range stays 1 to 800000,
        // not 3 to 9.
        QCOMPARE(last.text(), u"800000"_s);
        QVERIFY(label.isEnabled() && first.isEnabled());
    }

    void scopeAndShownTypesAreReadFromTheControls()
    {
        using processing::tools::ProcessingScope;
        // A copy of the options still follows the window, because its elements point to the same
        // radio buttons. The second call below therefore sees the choice made after the copy.
        const ui::ScopeOptions options = w().approximationTab().Scope;
        QCOMPARE(ui::selectedScope(options), ProcessingScope::AllBlocks);
        w().approximationTab().Scope[4]->setChecked(true);
        QCOMPARE(ui::selectedScope(options), ProcessingScope::ActiveStepAllCycles);
        QCOMPARE(w().activeStep(), (processing::tools::StepAddress{2, 1, 2}));

        w().RadioButton2->setChecked(true);
        QCOMPARE(w().shownDcType(), processing::tools::DcDiagramType::It);
        w().RadioButton21->setChecked(true); // disabled "X (F)" shows "Re(F)"
        QCOMPARE(w().shownAcType(), processing::AcDiagramType::ReF);
        w().RadioButton33->setChecked(true);
        QCOMPARE(w().displayMode(), processing::tools::DisplayMode::Ac);
    }
};

} // namespace ovalis::test

QTEST_MAIN(ovalis::test::ProcessingToolFrameTest)
#include "ProcessingToolFrameTest.moc"
