/*
 * Drives the real processing window inside a complete program and checks what it draws, how it
 * lays itself out and what it tells the user. Before each test a new program is built and loaded
 * with three generated blocks that go through data files, and the start-up flag is set by hand
 * instead of running the start-up. Tests change the store or the window's controls, then call
 * redraw(), which raises a request in the shared selection and waits for the window's polling
 * timer to serve it. Checks on drawn points belong after redraw(), since changing the store alone
 * draws nothing.
 */
#include "OffscreenScreen.h"
#include "ProgramFixture.h"
#include "core/data/ExperimentDataFile.h"
#include "core/data/OpenDataStore.h"
#include "ui/processing/ShiftTab.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/processing/TransformationsTab.h"
#include "ui/shell/TMessageForm.h"
#include "ui/shell/TSetupForm.h"
#include "ui/widgets/ChartSeries.h"
#include "ui/widgets/ChartTitle.h"
#include "ui/widgets/ProgramWindow.h"
#include "ui/widgets/TColorBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>
#include <tuple>

using namespace Qt::StringLiterals;

namespace ovalis::test {

namespace {

    // Fifty points one second apart end at 49 s, not 50; the expected times 49 and 588 below rest
    // on this.
    constexpr int PointsPerStep = 50;

    // Block b: two cycles of two steps, each step 0..49 s with E = b + 0.01 k and I = 1e-3 b.
    data::DataBlock rampBlock(int b)
    {
        // The numbers tell the blocks apart: block 2 runs from E = 2.00 at k = 0 to 2.49 at k = 49
        // with a constant current of 0.002, so a curve taken from the wrong block already fails on
        // its first value.
        data::DataBlock block;
        block.Header.Name = "block" + std::to_string(b);
        for (int c = 1; c <= 2; ++c) {
            block.cycle(c).PhysicalCycle = c;
            for (int s = 1; s <= 2; ++s) {
                data::StepRecord &step = block.step(c, s);
                for (int k = 0; k < PointsPerStep; ++k)
                    step.appendDcPoint(k, b + 0.01 * k, 1e-3 * b);
                // A step takes part in a pass while Shown is 1; tests set it to 0 to remove the
                // step's curve.
                step.Shown = 1;
                step.ColourIndex = static_cast<std::uint8_t>(s);
            }
        }
        return block;
    }

} // namespace

// Every test function, and every data row of one, runs between init() and cleanup(), so each
// starts with twelve shown steps (three blocks, two cycles, two steps) and a window that has not
// been shown yet.
class ProcessingWindowTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // The whole program around the window: the shell it asks is the real main window.
    std::unique_ptr<Program> m_program;
    // Points into m_program and is not owned. init() sets it again for each program, and after
    // cleanup() it must not be used until then.
    data::OpenDataStore *m_open = nullptr;

    ui::TDiagramForm2 &w() { return *m_program->windows.DiagramForm2; }

    data::OpenDataStore &store() { return *m_open; }

    // Writes the flag that Program::start() would wait for, so the tests skip the deferred
    // start-up and can also put the window back into the state before it.
    void setStarted(bool started) { m_program->main().StartupComplete = started ? 1 : 0; }

    void setAccessCode(const QString &code) { m_program->windows.SetupForm->Edit1->setText(code); }

    QStringList messages() const { return m_program->windows.MessageForm->lines(); }

    void clearMessages() { m_program->main().clearMessageWindow(); }

    /// Asks for a pass and waits until the poll has taken the request.
    bool redraw()
    {
        // The request is a plain flag in the store: 1 asks for a pass, and the poll sets it back
        // to 0 when it takes the request, whether or not anything gets drawn. A flag still at 0
        // proves nothing, so it is raised here first.
        store().Selection.ProcessingRedrawRequest = 1;
        // The tick ends once the pass has settled and the poll runs again.
        return QTest::qWaitFor(
                [this] {
                    // Both conditions are needed. The flag alone can already be 0 while Timer1 is
                    // still stopped for the settling, and a test that went on then would look at
                    // an unfinished layout. False after StateWaitMs fails the caller's QVERIFY.
                    return store().Selection.ProcessingRedrawRequest == 0 && w().Timer1->isActive();
                },
                ovalis::test::StateWaitMs);
    }

    // Positions 0 and 1 hold the active step's points and the active point; a step's own curve
    // sits at its StepNode.
    int pointsOf(int position) { return ui::orderedSeries(*w().Chart1, position)->dataCount(); }

    int chartTwoFree() const
    {
        // The width the two charts share: the window less its four side panels. It has to be read
        // after the pass, because opening or closing a panel changes it.
        const ui::TDiagramForm2 &form = *m_program->windows.DiagramForm2;
        return form.width() - form.Panel6->width() - form.Panel10->width() - form.Panel7->width()
                - form.Panel11->width();
    }

private Q_SLOTS:

    void init()
    {
        // A failed check in init() makes QTest skip the test function, so a test body can rely on
        // the three blocks being there.
        m_program = std::make_unique<Program>();
        m_open = &m_program->core.objects().OpenData;
        setStarted(true);
        // The three blocks come through the data files the program writes and the navigator reads.
        for (int b = 1; b <= 3; ++b) {
            // A new store for each file keeps one block per file; the reads below then append to
            // the program's store one after another, giving blocks 1, 2 and 3 in that order. The
            // folder is shared by all tests, so later runs write over the same three files.
            data::OpenDataStore one;
            one.appendBlock(rampBlock(b));
            const std::filesystem::path file = std::filesystem::path(m_folder.path().toStdString())
                    / ("block" + std::to_string(b) + ".vdf");
            QVERIFY(data::WriteOpenDataFile(one, file));
            QVERIFY(data::ReadDataFile(store(), file));
        }
        QCOMPARE(static_cast<int>(store().BlockCount()), 3);
        ui::FillColourPalette(*w().ColorBox1); // as the main window's start-up does
        w().resize(1600, 1000);
    }

    // Destroying the program here, not at the next init(), closes its windows before the next one
    // is built.
    void cleanup() { m_program.reset(); }

    void passDrawsEveryShownStepAtItsTreeNumber()
    {
        w().show();
        QVERIFY(redraw());
        QCOMPARE(w().windowTitle(), u"Диаграмма обработки"_s);
        QVERIFY(w().Chart1->plottableCount() > store().Tree.count());
        for (int b = 1; b <= 3; ++b)
            for (int c = 1; c <= 2; ++c)
                for (int s = 1; s <= 2; ++s) {
                    // StepNode is the step's number in the tree and also the position of its
                    // series on the chart. The pass assigns it, so it is read after redraw().
                    // Values below 4 would collide with the series kept for other uses, such as
                    // the active step at 0 and the active point at 1.
                    const data::StepRecord &step = store().block(b).step(c, s);
                    QCPCurve *series = ui::orderedSeries(*w().Chart1, step.StepNode);
                    QVERIFY(series != nullptr && step.StepNode >= 4);
                    QCOMPARE(series->dataCount(), PointsPerStep);
                    QCOMPARE(series->data()->begin()->key, 0.0);
                    // The expected value goes through float because the stored potential has that
                    // precision; comparing with a plain double would break as soon as the ramp
                    // started at a value float cannot hold exactly.
                    QCOMPARE(series->data()->begin()->value,
                            static_cast<double>(static_cast<float>(b + 0.0)));
                    QCOMPARE((series->data()->end() - 1)->key, 49.0);
                }
        QCOMPARE(pointsOf(0), PointsPerStep); // the active step's points
        QCOMPARE(pointsOf(1), 1); // the active point
        // Nothing was selected by the test, so the title also shows that block 1 is the active one
        // by default.
        QCOMPARE(ui::chartTitle(*w().Chart1).text(), u"block1"_s);
        QCOMPARE(w().Chart1->xAxis->label(), u"t, с."_s);
        QCOMPARE(w().Chart1->yAxis->label(), u"Е, В"_s);
        // Edit3 shows the upper and Edit4 the lower end of the horizontal axis, here filled in by
        // the pass from the data.
        QCOMPARE(w().Edit3->text(), u"49"_s);
        QCOMPARE(w().Edit4->text(), u"0"_s);

        // One time axis over all blocks: twelve steps of 49 s follow each other.
        w().RadioButton6->setChecked(true);
        // 3 blocks x 2 cycles x 2 steps = 12 steps, and 12 x 49 s = 588 s. Counting 50 s for a
        // step would give 600.
        QVERIFY(redraw());
        QCOMPARE(w().Edit3->text(), u"588"_s);

        // The current in mA, the unit of the current box, and the axis's own title.
        w().RadioButton2->setChecked(true);
        w().ComboBox15->setCurrentIndex(1);
        w().CheckBox67->setChecked(true);
        w().Edit46->setText(u"Ток"_s);
        QVERIFY(redraw());
        QCOMPARE(w().Chart1->yAxis->label(), u"Ток"_s);
        // Block 3 has the largest current, 0.003 A, which reads 3 once the unit is mA.
        QCOMPARE(w().Edit5->text(), u"3"_s);
    }

    void requestsWithoutAPassAreConsumed()
    {
        const QString before = w().windowTitle();
        // A request made while the window is hidden has to be cleared as well; left at 1 it would
        // make redraw() time out here. The unchanged title shows that no pass was made.
        QVERIFY(redraw()); // hidden
        QCOMPARE(w().windowTitle(), before);
        setStarted(false);
        w().show();
        QVERIFY(redraw());
        // Before the start-up is complete the visible window takes the request but draws no
        // points. The same call after setStarted(true) draws all 50, so the flag alone makes the
        // difference.
        QCOMPARE(pointsOf(0), 0);
        setStarted(true);
        QVERIFY(redraw());
        QCOMPARE(pointsOf(0), PointsPerStep);
    }

    void requestDuringTheSettleAfterAPassIsServed()
    {
        w().show();
        QVERIFY(redraw());
        // Stopping the poll and calling its handler directly makes the pass run inside this call,
        // which puts the test exactly into the settling period with no race against the timer.
        w().Timer1->stop();
        store().Selection.ProcessingRedrawRequest = 1;
        w().Timer1Timer();
        // The pass is done and served; the poll waits for it to settle, the event loop does not.
        QCOMPARE(store().Selection.ProcessingRedrawRequest, 0);
        QVERIFY(!w().Timer1->isActive());
        const data::StepRecord &first = store().block(1).step(1, 1);
        store().block(1).step(1, 1).Shown = 0;
        // Raised while Timer1 is stopped: the request must wait in the store and be taken when the
        // poll resumes, not be lost or cleared by the end of the first pass.
        store().Selection.ProcessingRedrawRequest = 1;
        QVERIFY(QTest::qWaitFor([this] { return store().Selection.ProcessingRedrawRequest == 0; },
                ovalis::test::StateWaitMs));
        QVERIFY(QTest::qWaitFor(
                [this] { return w().Timer1->isActive(); }, ovalis::test::StateWaitMs));
        // Zero points prove that the second request led to a real pass, since the first one had
        // drawn this step with 50. `first` refers to the record in the store, so StepNode is the
        // number valid now.
        QCOMPARE(pointsOf(first.StepNode), 0);
    }

    void hiddenActiveStepGivesWayToTheFirstShown()
    {
        // The selection points at a step that will not be drawn. The pass has to move it to step
        // 2, the first shown one, and write that back into the store.
        store().block(1).step(1, 1).Shown = 0;
        store().Selection.ActiveBlock = 1;
        store().Selection.ActiveCycle = 1;
        store().Selection.ActiveStep = 1;
        w().show();
        QVERIFY(redraw());
        QCOMPARE(store().Selection.ActiveStep, 2);
        QCOMPARE(pointsOf(store().block(1).step(1, 1).StepNode), 0);
        QCOMPARE(pointsOf(store().block(1).step(1, 2).StepNode), PointsPerStep);
    }

    void displayModesLayTheChartsOut_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("mode");
        // Two sizes by three modes give six rows, each with its own program; the row name, such as
        // "1600x1000 mode 2", tells which layout failed.
        for (QSize size : {QSize(1000, 520), QSize(1600, 1000)})
            for (int mode : {0, 1, 2})
                QTest::addRow("%dx%d mode %d", size.width(), size.height(), mode)
                        << size.width() << size.height() << mode;
    }

    void displayModesLayTheChartsOut()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, mode);
        w().resize(width, height);
        w().show();
        w().CheckBox2->setChecked(true);
        w().CheckBox16->setChecked(true);
        // The array order ties the mode number to its button: 0 shows the first chart, 1 the
        // second and 2 both. A button added here must keep its place equal to the
        // ProcessingDisplayMode it sets.
        QRadioButton *choice = std::array{w().RadioButton32, w().RadioButton33,
                w().RadioButton34}[static_cast<std::size_t>(mode)];
        choice->setChecked(true);
        QVERIFY(redraw());
        QCOMPARE(static_cast<int>(w().ProcessingDisplayMode), mode);
        // The layout has to fit the window it is given; a minimum size of some child that pushed
        // the window wider would show up here, above all at 1000 x 520.
        QCOMPARE(w().size(), QSize(width, height));
        const int available = chartTwoFree();
        switch (mode) {
        case 0:
            // A chart that is not shown may keep a width of 1, so the other chart is checked
            // against what is really left over and not against the whole free width.
            QVERIFY(w().Chart3->width() <= 1);
            QCOMPARE(w().Chart1->width(), available - w().Chart3->width());
            QVERIFY(w().BitBtn18->isVisible() && !w().BitBtn19->isVisible());
            break;
        case 1:
            QVERIFY(w().Chart1->width() <= 1);
            QCOMPARE(w().Chart3->width(), available - w().Chart1->width());
            QVERIFY(w().BitBtn19->isVisible() && !w().BitBtn18->isVisible());
            break;
        case 2:
            // With both charts shown, each keeps at least 200 pixels even in the small window, and
            // together they fill the free width without a gap or an overlap.
            QVERIFY(w().Chart1->width() >= 200 && w().Chart3->width() >= 200);
            QCOMPARE(w().Chart1->width() + w().Chart3->width(), available);
            break;
        }
        for (QWidget *region : std::initializer_list<QWidget *>{
                     w().Chart1, w().Chart3, w().Panel12, w().Panel7, w().StatusBar1})
            QVERIFY2(region->width() >= 0 && region->height() >= 0,
                    qPrintable(region->objectName()));
        // The quick buttons and the zoom buttons of a shown chart stay whole inside it.
        for (auto [chart, quick, zoom] : {std::tuple{w().Chart1, w().Panel17, w().SpeedButton5},
                     std::tuple{w().Chart3, w().Panel18, w().SpeedButton7}})
            if (chart->width() > 1) {
                // geometry() is given in the parent's coordinates, so these checks suppose that
                // the button panels are children of the chart they lie on.
                QVERIFY2(
                        chart->rect().contains(quick->geometry()), qPrintable(quick->objectName()));
                QVERIFY(!quick->geometry().intersects(zoom->geometry()));
            }
        // The bottom panel and the status bar sit under the charts, inside the window.
        QVERIFY(w().Chart1->geometry().bottom() < w().Panel12->y());
        // bottom() and right() name the last pixel inside a rectangle, hence the strict
        // comparison: in a window 520 high the status bar may reach row 519.
        QVERIFY(w().StatusBar1->geometry().bottom() < height);
        QVERIFY(w().Panel7->geometry().right() < width);
        const QString picture =
                QStringLiteral(OVALIS_ARTEFACTS "/processing-window-mode%1-%2x%3.png")
                        .arg(mode)
                        .arg(width)
                        .arg(height);
        // The picture is for looking at, but a failed save also fails the test, so the artefact
        // folder must exist before the run.
        QVERIFY(w().grab().save(picture));
    }

    void panelsExcludeEachOther()
    {
        w().show();
        w().CheckBox1->setChecked(true);
        // Opening one side panel closes the other through its check box. The closed widths differ:
        // Panel6 folds to 1 pixel and Panel10 to 0.
        QCOMPARE(w().Panel6->width(), 205);
        w().CheckBox4->setChecked(true);
        QVERIFY(!w().CheckBox1->isChecked());
        QCOMPARE(w().Panel6->width(), 1);
        QCOMPARE(w().Panel10->width(), 250);
        w().BitBtn5->click();
        QVERIFY(!w().CheckBox4->isChecked());
        QCOMPARE(w().Panel10->width(), 0);

        // Two check boxes share the bottom panel: CheckBox16 opens it without the tabs, CheckBox54
        // with them. Switching between them has to leave the panel open.
        w().CheckBox16->setChecked(true);
        QVERIFY(w().Panel12->isVisible() && !w().PageControl2->isVisible());
        w().CheckBox54->setChecked(true);
        QVERIFY(!w().CheckBox16->isChecked());
        QVERIFY(w().Panel12->isVisible() && w().PageControl2->isVisible());
        QVERIFY(redraw());
        QVERIFY(!w().Edit25->isVisible()); // the time window gives way to the tools
        w().transformationsTab().BitBtn72->click();
        QVERIFY(!w().Panel12->isVisible() && !w().CheckBox54->isChecked());

        // The quick button switches to the histogram and back, the histogram forcing DC.
        w().RadioButton33->setChecked(true);
        // Starts from mode 1 on purpose, so that the change to mode 0 by the histogram can be
        // seen.
        w().BitBtn26->click();
        QVERIFY(w().RadioButton31->isChecked());
        QCOMPARE(static_cast<int>(w().ProcessingDisplayMode), 0);
        w().BitBtn26->click();
        QVERIFY(w().RadioButton30->isChecked());
    }

    void chartSplitShiftsThirtyPixels()
    {
        w().show();
        w().RadioButton34->setChecked(true);
        // The pass lays the charts out first; before it the width of Chart1 would be no sound
        // starting point for the shift.
        QVERIFY(redraw());
        const int chart1 = w().Chart1->width();
        w().SpeedButton11->click();
        QCOMPARE(w().Chart1->width(), chart1 - 30);
        w().SpeedButton12->click();
        QCOMPARE(w().Chart1->width(), chart1);
    }

    void typeAndModeChoicesMakeTheFitStale()
    {
        w().show();
        // No fit is computed: the flag is set by hand, and the check is that each choice clears
        // it. The event loop does not run in between, so the clearing happens in the controls' own
        // handlers and not in a later pass.
        w().Fit.Results.FitValid = 1;
        // Enabled and checked by hand first, otherwise the check that the change of type takes
        // both away would pass without anything happening.
        w().shiftTab().RadioButton81->setEnabled(true);
        w().shiftTab().RadioButton81->setChecked(true);
        w().RadioButton2->setChecked(true);
        QCOMPARE(static_cast<int>(w().Fit.Results.FitValid), 0);
        QVERIFY(!w().shiftTab().RadioButton81->isEnabled()
                && !w().shiftTab().RadioButton81->isChecked());
        w().Fit.Results.FitValid = 1;
        w().RadioButton34->setChecked(true);
        QCOMPARE(static_cast<int>(w().Fit.Results.FitValid), 0);
        QCOMPARE(w().NyquistEqualiseRequest, 1);
    }

    void manualAxisRangesTellWhatIsWrong()
    {
        w().show();
        // With this box cleared the pass takes the range from the edit fields instead of from the
        // data. Here the maximum of 1 lies below the minimum of 2.
        w().CheckBox17->setChecked(false);
        w().Edit3->setText(u"1"_s);
        w().Edit4->setText(u"2"_s);
        QVERIFY(redraw());
        QCOMPARE(messages(),
                QStringList{u"Для горизонтальной оси максимум должен быть больше минимума!"_s});

        // A text that is no number is told once; the axis follows the data meanwhile.
        clearMessages();
        w().Edit3->setText(u"1-2"_s);
        QVERIFY(redraw());
        QCOMPARE(messages().size(), 1);
        clearMessages();
        QVERIFY(redraw());
        // The second pass meets the same bad text and must stay silent; a pass can come at any
        // request, and repeating the message would fill the message window.
        QVERIFY(messages().isEmpty());
        QCOMPARE(w().Chart1->xAxis->range().upper, 49.0);
        // Correct numbers bring the manual range back into use without touching the check box
        // again.
        w().Edit3->setText(u"30"_s);
        w().Edit4->setText(u"10"_s);
        QVERIFY(redraw());
        QCOMPARE(w().Chart1->xAxis->range(), QCPRange(10, 30));
    }

    void accessCodeOpensTheExpertTabsAtEachShow()
    {
        const int analysis = 6; // "Анализ"
        w().show();
        QVERIFY(!w().PageControl2->isTabVisible(analysis));
        QVERIFY(!w().RadioButton21->isEnabled());
        w().hide();
        // The code is set while the window is hidden, because it is looked at when the window is
        // shown.
        setAccessCode(u"40718"_s);
        w().show();
        QVERIFY(w().PageControl2->isTabVisible(analysis));
        QVERIFY(w().RadioButton21->isEnabled());
        w().hide();
        setAccessCode(QString());
        w().show();
        QVERIFY(!w().PageControl2->isTabVisible(analysis));
        // The two effects differ once the code is gone: the tab is hidden again at the next show,
        // while RadioButton21 stays enabled.
        QVERIFY(w().RadioButton21->isEnabled());
    }

    void transientStatusIsNotProlonged()
    {
        w().ShowTransientStatus(u" Данные скопированы в буфер обмена"_s);
        QTest::qWait(300);
        // The second text must not start the countdown again: after 300 ms a restarted timer would
        // have more time left than measured here.
        const int remaining = w().Timer2->remainingTime();
        w().ShowTransientStatus(u" Данные сохранены в файл"_s);
        QVERIFY(w().Timer2->remainingTime() <= remaining);
        QVERIFY(QTest::qWaitFor([this] { return w().StatusBar1->panelText(2).isEmpty(); },
                ovalis::test::StateWaitMs));
        QVERIFY(!w().Timer2->isActive());
    }

    void chargeUnderTheChartWeighsPhysicalCycles()
    {
        // Cycle 1 ends at physical cycle 1 and cycle 2 at 5, so cycle 2 weighs 5 - 1 = 4.
        store().block(1).cycle(2).PhysicalCycle = 5;
        w().show();
        w().CheckBox16->setChecked(true);
        QVERIFY(redraw());
        QVERIFY(w().Panel22->isVisible());
        // Each cycle: two steps of 49 s at 1 mA; cycle 2 stands for four physical cycles.
        QCOMPARE(w().Label154->text(),
                u"0.49"_s.replace(u'.', QLatin1Char(ui::regionalDecimalSeparator())));
        QCOMPARE(w().Label155->text(), u"Кл"_s);
    }
};

} // namespace ovalis::test

// The window keeps to its screen, so the screen is made larger than the largest size tried.
int main(int argc, char **argv)
{
    // Declared before the application so that the folder is removed last. QTEST_MAIN does not fit
    // here: the screen has to be set up before QApplication is constructed, as the platform plugin
    // is loaded then.
    QTemporaryDir folder;
    if (!ovalis::test::useOffscreenScreen(folder.path(), "1920", "1200"))
        return 1;
    QApplication app(argc, argv);
    ovalis::test::ProcessingWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ProcessingWindowTest.moc"
