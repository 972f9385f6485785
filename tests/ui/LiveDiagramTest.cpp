/*
 * Checks how the measurement window turns the live store into curves, and how its controls ask for
 * a redraw without drawing themselves. Each test starts a program with the same small set of steps
 * on channels 1 and 2. Controls raise the shared `RedrawRequested` flag, while the tests call
 * `RedrawDiagram` directly when they want the curves filled. `RedrawBusy` holds such requests back
 * during a redraw and must be 0 again after it.
 */
#include "ProgramFixture.h"
#include "WindowWait.h"
#include "app/ProgramWindows.h"
#include "core/live/LiveStoreFixture.h"
#include "ui/live/Tdiagramform.h"
#include "ui/main/TMainForm.h"
#include "ui/widgets/ChartSeries.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace ovalis;
using ovalis::test::Program;

class LiveDiagramTest : public QObject
{
    Q_OBJECT

private:
    /// The program started, the measurement window shown, channel 1 holding two steps of 100
    /// points (t = 0.1..10 s, E = 1..100 mV) and channel 2 one step of 50 points.
    static ui::Tdiagramform &showWithTwoChannels(Program &program)
    {
        if (!program.start())
            qFatal("start-up did not complete");
        // The numbers are channel, cycle, step, count of points and time between points: 100
        // points 0.1 s apart end at 10 s.
        live::test::fillStep(program.core.Live, 1, 1, 1, 100, 0.1);
        live::test::fillStep(program.core.Live, 1, 1, 2, 100, 0.1);
        live::test::fillStep(program.core.Live, 2, 1, 1, 50, 0.1);
        ui::Tdiagramform &window = *program.windows.diagramform;
        // The colours "Forms.txt" would give: a white area, grey grid, red and blue channels.
        window.ColorBox2->setCurrentIndex(7);
        window.ColorBox3->setCurrentIndex(5);
        program.main().ColorBox[1]->setCurrentIndex(12);
        program.main().ColorBox[2]->setCurrentIndex(40);
        window.show();
        if (!test::waitForWindow(window, test::WindowState::Exposed))
            qFatal("%s", qPrintable(test::gaveUpWaiting(window, test::WindowState::Exposed)));
        return window;
    }

private Q_SLOTS:

    void redrawHandsTheStoreToTheCharts()
    {
        Program program;
        ui::Tdiagramform &window = showWithTwoChannels(program);
        window.RedrawDiagram();
        // Curve 0 belongs to channel 1 and curve 1 to channel 2. The pointers are used again after
        // the second redraw, so a redraw has to refill these curves and not replace them.
        QCPCurve *first = ui::orderedSeries(*window.Chart1, 0);
        QCPCurve *second = ui::orderedSeries(*window.Chart1, 1);
        // Channel 1 holds 200 points in two steps, but only one step is shown until `CheckBox9` is
        // ticked.
        QCOMPARE(first->dataCount(), 100);
        QCOMPARE(second->dataCount(), 50);
        QVERIFY(qAbs(first->data()->at(0)->key - 0.1) < 1e-6);
        // The last point is 100 mV in the store and 0.1 on the chart, whose axis is in volts.
        QVERIFY(qAbs(first->data()->at(99)->value - 0.1) < 1e-6);
        QCOMPARE(ui::orderedSeries(*window.Chart1, 8)->dataCount(), 100);
        QCOMPARE(window.Chart1->yAxis->label(), u"Потенциал, В"_s);
        QCOMPARE(window.windowTitle(), u"Диаграмма измерения"_s);
        QCOMPARE(window.Memo1->toPlainText().split(u'\n').size(), 2);
        QCOMPARE(window.RedrawBusy, std::uint8_t{0});
        QVERIFY(!program.main().Timer4->isActive());

        // All steps of cycle 1 on one time axis: the second step follows the first's 10 s.
        window.CheckBox9->setChecked(true);
        window.RedrawDiagram();
        QCOMPARE(first->dataCount(), 200);
        // The second step's own times end at 10 s; moved behind the first step, its last point,
        // index 199, lies at 10 + 10 = 20 s.
        QVERIFY(qAbs(first->data()->at(199)->key - 20.0) < 1e-4);
        // Diagram 2 shows its own view of the same store.
        QCOMPARE(ui::orderedSeries(*window.Chart4, 0)->dataCount(), 100);

        window.grab().save(
                QDir(QString::fromUtf8(OVALIS_ARTEFACTS)).filePath(u"live-diagram.png"_s));
    }

    void controlsOnlyRequestARedraw()
    {
        Program program;
        ui::Tdiagramform &window = showWithTwoChannels(program);
        auto &requested = program.core.State.Signals.RedrawRequested;
        // Cleared first, so that a 1 read below can only come from the control being tried.
        requested.store(0);
        // The window laid itself out for the screen when shown; the control itself draws nothing.
        const int drawn = ui::orderedSeries(*window.Chart1, 0)->dataCount();
        window.RadioButton2->setChecked(true);
        QCOMPARE(requested.load(), std::uint8_t{1});
        QCOMPARE(ui::orderedSeries(*window.Chart1, 0)->dataCount(), drawn);
        requested.store(0);
        // Pretends that a redraw is running: a box changed meanwhile must not raise a new request.
        window.RedrawBusy = 1;
        window.CheckBox[3]->setChecked(false);
        QCOMPARE(requested.load(), std::uint8_t{0});
        window.RedrawBusy = 0;
        // A cycle field that holds no number draws nothing and leaves the redraw usable.
        window.Edit1->setText(u""_s);
        window.RedrawDiagram();
        QCOMPARE(ui::orderedSeries(*window.Chart1, 0)->dataCount(), 0);
        // The flag must be cleared on this path too, or the controls could no longer ask for a
        // redraw.
        QCOMPARE(window.RedrawBusy, std::uint8_t{0});
    }

    void activeChannelOnlyTicksTheActiveChannel()
    {
        Program program;
        ui::Tdiagramform &window = showWithTwoChannels(program);
        // The box is ticked with channel 3 active and the channel then changes to 5, so the call
        // below has to move the tick and not just set one.
        program.core.State.ActiveChannel.store(3);
        window.CheckBox27->setChecked(true);
        program.core.State.ActiveChannel.store(5);
        // Ticking the box may have asked for a redraw already; cleared here, the 1 checked later
        // comes from `ApplyActiveChannelOnly`.
        program.core.State.Signals.RedrawRequested.store(0);
        window.ApplyActiveChannelOnly();
        for (int ch = 1; ch <= 8; ++ch) {
            QCOMPARE(window.CheckBox[ch]->isChecked(), ch == 5);
            QVERIFY(!window.CheckBox[ch]->isEnabled());
        }
        QCOMPARE(program.core.State.Signals.RedrawRequested.load(), std::uint8_t{1});
        // Switching the mode off frees the boxes but leaves the ticks as they are: only channel 5
        // stays ticked.
        window.CheckBox27->setChecked(false);
        for (int ch = 1; ch <= 8; ++ch) {
            QCOMPARE(window.CheckBox[ch]->isChecked(), ch == 5);
            QVERIFY(window.CheckBox[ch]->isEnabled());
        }
    }

    void panelsShareTheWidth()
    {
        Program program;
        ui::Tdiagramform &window = showWithTwoChannels(program);
        window.resize(1352, 900);
        window.CheckBox11->setChecked(true);
        // Of the 1352 pixels, 169 and 200 are taken by other parts; the remaining 983 are halved
        // in whole numbers, which gives 491.
        QCOMPARE(window.Panel101->width(), (1352 - 169 - 200) / 2);
        window.CheckBox28->setChecked(false);
        window.ArrangePanels();
        QCOMPARE(window.Panel101->width(), 0);
        // With the second panel at zero width the first takes all 983 pixels.
        QCOMPARE(window.Panel100->width(), 1352 - 169 - 200);
    }
};

QTEST_MAIN(LiveDiagramTest)
#include "LiveDiagramTest.moc"
