#include "ProcessingFixture.h"
#include "ui/processing/ProcessingChartControls.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/widgets/ChartSeries.h"
#include "ui/widgets/ChartTitle.h"
#include "ui/widgets/StatusBar.h"

#include <QTest>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace ovalis::test {

namespace {

    constexpr int Points = 60'000;
    constexpr int Spike = 25'017;

    // One step of a noisy potential over 600 s with one spike of a single point at 250.17 s.
    data::DataBlock largeStep()
    {
        data::DataBlock block;
        block.Header.Name = "большой";
        data::StepRecord &step = block.step(1, 1);
        for (int k = 0; k < Points; ++k)
            step.appendDcPoint(0.01 * k, k == Spike ? 2.0 : 0.5 + 0.1 * std::sin(0.37 * k),
                    1e-3 * std::cos(0.001 * k));
        step.Shown = 1;
        return block;
    }

    /// The points a series holds with x inside [low, high].
    int heldWithin(const QCPCurve &series, double low, double high)
    {
        int n = 0;
        for (const QCPCurveData &d : *series.data())
            n += d.key >= low && d.key <= high ? 1 : 0;
        return n;
    }

} // namespace

class ProcessingRedrawTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProcessingProgram> m_program;

    ui::TDiagramForm2 &w() { return m_program->window(); }

    /// The DC chart's series of the open step: the one past the markers and the overlay.
    QCPCurve *stepSeries()
    {
        const int node = std::as_const(m_program->open()).block(1).step(1, 1).StepNode;
        return ui::orderedSeries(*w().Chart1, node);
    }

private Q_SLOTS:

    void init()
    {
        m_program = std::make_unique<ProcessingProgram>(largeStep());
        QVERIFY(m_program->opened);
    }

    void cleanup() { m_program.reset(); }

    // The chart holds what its pixels show of the step: its ends and the spike among a few
    // thousand points. Typed axis bounds zoom in and the chart holds the finer view; a smaller
    // window holds fewer points again.
    void chartHoldsWhatItsPixelsShowAndZoomsFiner()
    {
        QVERIFY(m_program->redraw());
        QCPCurve *series = stepSeries();
        QVERIFY(series != nullptr);
        QVERIFY2(series->dataCount() > 0 && series->dataCount() < Points / 5,
                qPrintable(QString::number(series->dataCount())));
        QCOMPARE(series->data()->at(0)->t, 0.0);
        QCOMPARE(series->data()->at(series->dataCount() - 1)->t, double(Points - 1));
        auto holdsSpike = [&] {
            for (const QCPCurveData &d : *series->data())
                if (d.t == Spike)
                    return d.value == 2.0;
            return false;
        };
        QVERIFY(holdsSpike());
        const int wholeView = heldWithin(*series, 240.0, 260.0);

        w().CheckBox17->setChecked(false);
        w().Edit3->setText(u"260"_s);
        w().Edit4->setText(u"240"_s);
        QVERIFY(m_program->redraw());
        QCOMPARE(w().Chart1->xAxis->range().lower, 240.0);
        const int zoomed = heldWithin(*series, 240.0, 260.0);
        QVERIFY2(
                zoomed > 10 * wholeView, qPrintable(u"%1 against %2"_s.arg(zoomed).arg(wholeView)));
        QVERIFY(holdsSpike());
        // Away from the view only the ends of each side's run are kept.
        QVERIFY(series->dataCount() - heldWithin(*series, 239.0, 261.0) <= 4);

        // A narrower chart, as the layout leaves it beside an opened panel, has fewer columns.
        w().Chart1->resize(w().Chart1->width() / 2, w().Chart1->height());
        QVERIFY(QTest::qWaitFor(
                [&] {
                    w().Chart1->replot();
                    return heldWithin(*series, 240.0, 260.0) < zoomed;
                },
                ovalis::test::StateWaitMs));
        QVERIFY(holdsSpike());
    }

    /// Waits for the pass a request asked for.
    bool passTaken()
    {
        return QTest::qWaitFor(
                [&] { return m_program->open().Selection.ProcessingRedrawRequest == 0; },
                ovalis::test::StateWaitMs);
    }

    // A pass over unchanged points keeps what it drew; a point written since shows at the next
    // pass, whether written through the open data or through a step a tool held while a pass
    // ran before it asked for a redraw after its edit.
    void anEditShowsAtTheNextPass()
    {
        const auto valueAt = [&](int point) -> std::optional<double> {
            for (const QCPCurveData &d : *stepSeries()->data())
                if (d.t == point)
                    return d.value;
            return std::nullopt;
        };
        QVERIFY(m_program->redraw());
        QVERIFY(m_program->redraw());
        QCOMPARE(valueAt(Spike), std::optional(2.0));

        m_program->open().block(1).step(1, 1).E[Spike + 1] = 3.0;
        QVERIFY(m_program->redraw());
        QCOMPARE(valueAt(Spike), std::optional(3.0));

        data::StepRecord &held = m_program->open().block(1).step(1, 1);
        QVERIFY(m_program->redraw());
        held.E[Spike + 1] = 4.0;
        w().requestRedraw(data::RedrawCause::Data);
        QVERIFY(passTaken());
        QCOMPARE(valueAt(Spike), std::optional(4.0));

        // An edit of every point, as a smoothing makes: the chart holds the new points and its
        // axis spans them.
        QVERIFY(!w().Chart1->yAxis->range().contains(12.0));
        std::vector<double> &e = held.E;
        for (std::size_t k = 1; k < e.size(); ++k)
            e[k] = 10.0 + 0.5 * e[k];
        w().requestRedraw(data::RedrawCause::Data);
        QVERIFY(passTaken());
        for (const QCPCurveData &d : *stepSeries()->data())
            QCOMPARE(d.value, double(float(e[static_cast<std::size_t>(d.t) + 1])));
        QVERIFY(w().Chart1->yAxis->range().contains(12.0)); // the spike's 4 V made 12 V
    }

    // The window's own requests (its own, a tab change, a setting of the view) are no edits of
    // the data: the pass after each rebuilds no step, and the step's series keeps the points it
    // holds.
    void aViewRequestRebuildsNoStep()
    {
        QVERIFY(m_program->redraw());
        QVERIFY(m_program->redraw());
        w().Chart1->replot();
        const std::uint64_t edits = m_program->open().EditGeneration();
        const QCPCurveData *held = &*stepSeries()->data()->constBegin();
        QTabWidget *tabs = w().PageControl2;
        const std::vector<std::pair<const char *, std::function<void()>>> requests{
                {"own", [&] { w().requestViewRedraw(); }},
                {"tab", [&] { tabs->setCurrentIndex((tabs->currentIndex() + 1) % tabs->count()); }},
                {"setting", [&] { w().CheckBox3->toggle(); }},
        };
        for (const auto &[name, request] : requests) {
            request();
            QVERIFY2(m_program->open().Selection.ProcessingRedrawRequest == 1, name);
            QVERIFY(passTaken());
            w().Chart1->replot();
            QVERIFY2(m_program->open().EditGeneration() == edits, name);
            QVERIFY2(&*stepSeries()->data()->constBegin() == held, name);
        }
    }

    // A pass draws the chart once, and the view settings it applies again, unchanged, draw no
    // chart again after it; a changed setting draws the charts that show it.
    void aPassDrawsEachChartOnce()
    {
        QVERIFY(m_program->redraw());
        QVERIFY(m_program->redraw());
        std::map<QCustomPlot *, int> drawn;
        for (QCustomPlot *chart : {w().Chart1, w().Chart2, w().Chart3})
            connect(chart, &QCustomPlot::afterReplot, this, [&drawn, chart] { ++drawn[chart]; });
        const auto settle = [] {
            // Replots a pass queued run at the next turn of the event loop.
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
        };
        settle();
        drawn.clear();
        w().requestViewRedraw();
        QVERIFY(passTaken());
        settle();
        QCOMPARE(drawn[w().Chart1], 1);
        QCOMPARE(drawn[w().Chart2], 0);
        // The title the first pass made has the settings' size, though they did not change.
        QCOMPARE(ui::chartTitle(*w().Chart1).font().pointSize(),
                w().ComboBox13->currentText().toInt());

        drawn.clear();
        w().CheckBox10->toggle(); // the horizontal grid
        settle();
        QVERIFY(drawn[w().Chart1] >= 1);
        QCOMPARE(w().Chart1->xAxis->grid()->visible(), w().CheckBox10->isChecked());
    }

    // The pass that makes the chart's title gives it the settings' size at once, not only the
    // pass after it.
    void theFirstPassTitlesTheChartAtTheSettingsSize()
    {
        QVERIFY(ui::existingChartTitle(*w().Chart1) == nullptr);
        QVERIFY(m_program->redraw());
        QVERIFY(ui::existingChartTitle(*w().Chart1) != nullptr);
        QCOMPARE(ui::existingChartTitle(*w().Chart1)->font().pointSize(),
                w().ComboBox13->currentText().toInt());
    }

    // The data keep the offset's pixels of space from the ends of the axis, and keep them when
    // the chart changes size: the range padded for the old size is padded again for the new.
    void theAxisOffsetHoldsWhenTheChartChangesSize()
    {
        w().ProcessingAxisOffsets = {0, 20};
        QVERIFY(m_program->redraw());
        double low = HUGE_VAL;
        double high = -HUGE_VAL;
        for (const QCPCurveData &d : *stepSeries()->data()) {
            low = std::min(low, d.value);
            high = std::max(high, d.value);
        }
        QCOMPARE(high, 2.0);
        // The pixels between the data's ends and the axis's, as the range gives them.
        const auto spaces = [&] {
            const QCPRange range = w().Chart1->yAxis->range();
            const double perPixel = range.size() / w().Chart1->axisRect()->height();
            return std::pair{(range.upper - high) / perPixel, (low - range.lower) / perPixel};
        };
        w().Chart1->replot();
        QCOMPARE(std::lround(spaces().first), 20L);
        QCOMPARE(std::lround(spaces().second), 20L);

        const int before = w().Chart1->axisRect()->height();
        w().resize(w().width(), w().height() - 150);
        QVERIFY(QTest::qWaitFor([&] { return w().Chart1->axisRect()->height() != before; },
                ovalis::test::StateWaitMs));
        w().Chart1->replot();
        QCOMPARE(std::lround(spaces().first), 20L);
        QCOMPARE(std::lround(spaces().second), 20L);
        // The automatic range fields show the range now drawn.
        const double upper = w().Chart1->yAxis->range().upper;
        QVERIFY2(std::abs(w().Edit5->text().replace(u',', u'.').toDouble() - upper) < 1e-4 * upper,
                qPrintable(w().Edit5->text()));
    }

    // A click on a point of the active step reads out that point, though the series holds
    // only some of the step's points.
    void clickReadsTheStepsOwnPoint()
    {
        w().CheckBox3->setChecked(true);
        QVERIFY(m_program->redraw());
        w().Chart1->replot();
        QCPCurve *markers = ui::orderedSeries(*w().Chart1, 0);
        QVERIFY(markers->dataCount() < Points / 5);
        const QCPCurveData &picked = *markers->data()->at(markers->dataCount() / 2);
        const QPoint at(static_cast<int>(std::lround(markers->keyAxis()->coordToPixel(picked.key))),
                static_cast<int>(std::lround(markers->valueAxis()->coordToPixel(picked.value))));
        // The datum nearest the click, as the chart finds it, stands for its own point.
        QVariant details;
        QVERIFY(markers->selectTest(at, false, &details) >= 0.0);
        const int nearest = details.value<QCPDataSelection>().dataRange().begin();
        const double point = markers->data()->at(nearest)->t;
        QVERIFY(point > 1000);
        QTest::mouseClick(w().Chart1, Qt::LeftButton, {}, at);
        const QString expected = u"Точка N %1,"_s.arg(static_cast<int>(point) + 1);
        QVERIFY2(w().StatusBar1->panelText(2).startsWith(expected),
                qPrintable(w().StatusBar1->panelText(2) + u" / "_s + expected));
    }
};

} // namespace ovalis::test

QTEST_MAIN(ovalis::test::ProcessingRedrawTest)
#include "ProcessingRedrawTest.moc"
