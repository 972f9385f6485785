#include "ui/widgets/ChartSeries.h"

#include "ui/widgets/ChartPictures.h"
#include "ui/widgets/MarkerStamps.h"

#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;
using namespace ovalis;

namespace {

/// One series' points, in the order they were measured.
struct Points
{
    std::vector<double> X;
    std::vector<double> Y;
};

/// A potential step with noise: time rises, the current jumps and decays.
Points stepResponse(int n)
{
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 0.02);
    Points p;
    for (int k = 0; k < n; ++k) {
        p.X.push_back(0.01 * k);
        p.Y.push_back((k < n / 3 ? 0.1 : 1.0) * std::exp(-0.0002 * (k % (n / 3))) + noise(random));
    }
    return p;
}

/// Three cycles of a voltammogram: the potential sweeps back and forth, so x is not monotonic.
Points sweeps(int n)
{
    Points p;
    for (int k = 0; k < n; ++k) {
        const double phase = std::fmod(6.0 * k / n, 2.0);
        const double e = phase < 1.0 ? -0.5 + phase : 1.5 - phase;
        p.X.push_back(e);
        p.Y.push_back(std::sin(9.0 * e) * (phase < 1.0 ? 1.0 : -0.8) + 1e-3 * (k % 17));
    }
    return p;
}

/// Curves of one pen for the line cover: sweeps over one another, or steps one after another
/// in time, about a pixel column and a half each, as a file of a thousand steps shows on one
/// time axis, so that neighbours share a column.
std::vector<std::shared_ptr<const Points>> coverCurves(bool sideBySide)
{
    std::vector<std::shared_ptr<const Points>> curves;
    if (!sideBySide) {
        for (int c = 0; c < 60; ++c) {
            auto p = std::make_shared<Points>(sweeps(3'000));
            for (double &y : p->Y)
                y *= 1.0 + 0.004 * c;
            curves.push_back(p);
        }
        return curves;
    }
    constexpr int Steps = 400;
    constexpr int PerStep = 500;
    for (int s = 0; s < Steps; ++s) {
        auto p = std::make_shared<Points>();
        for (int k = 0; k < PerStep; ++k) {
            const double t = (s + static_cast<double>(k) / PerStep) / Steps;
            p->X.push_back(-0.6 + 1.2 * t);
            p->Y.push_back(
                    (0.5 + 0.5 * std::sin(0.05 * s)) * std::sin(2.0 * M_PI * 3.0 * k / PerStep + s)
                    + 1e-3 * (k % 7));
        }
        curves.push_back(p);
    }
    return curves;
}

/// Two charts alike: one handed the whole series as before, one sharing the points.
struct Pair
{
    QCustomPlot whole;
    QCustomPlot shared;
    std::vector<std::shared_ptr<const Points>> held;

    Pair()
    {
        for (QCustomPlot *chart : {&whole, &shared}) {
            chart->resize(640, 420);
            chart->setViewport(chart->rect());
            chart->xAxis->setLabel(u"Время, с."_s);
            chart->yAxis->setLabel(u"Ток, мА"_s);
        }
    }

    void add(const Points &points, bool line, QColor colour)
    {
        auto owner = std::make_shared<const Points>(points);
        held.push_back(owner);
        for (QCustomPlot *chart : {&whole, &shared}) {
            QCPCurve *series = ui::addOrderedSeries(*chart, u"Series"_s, line,
                    line ? QCPScatterStyle::ssNone : QCPScatterStyle::ssCircle);
            ui::setSeriesColour(*series, colour);
        }
    }

    /// Scales both charts to all points, as the live diagrams do, and hands the points over.
    void handOver()
    {
        double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
        for (const auto &p : held) {
            for (std::size_t k = 0; k < p->X.size(); ++k) {
                minX = std::min(minX, p->X[k]);
                maxX = std::max(maxX, p->X[k]);
                minY = std::min(minY, p->Y[k]);
                maxY = std::max(maxY, p->Y[k]);
            }
        }
        for (QCustomPlot *chart : {&whole, &shared}) {
            chart->xAxis->setRange(minX, maxX);
            chart->yAxis->setRange(minY, maxY);
        }
        ui::layOutChart(shared);
        for (int k = 0; k < static_cast<int>(held.size()); ++k) {
            const auto &p = held[static_cast<std::size_t>(k)];
            ui::setSeriesPoints(*ui::orderedSeries(whole, k), p->X, p->Y);
            ui::orderedSeries(shared, k)->setSharedPoints({p, p->X, p->Y});
        }
    }
};

/// Every vertex of the polylines of an SVG picture, in the picture's coordinates.
std::vector<QPointF> svgVertices(const QString &file)
{
    QFile svg(file);
    if (!svg.open(QIODevice::ReadOnly))
        return {};
    std::vector<QPointF> vertices;
    QXmlStreamReader xml(&svg);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"polyline"_s)
            continue;
        const QString points = xml.attributes().value(u"points"_s).toString();
        for (const QString &pair : points.split(u' ', Qt::SkipEmptyParts)) {
            const QStringList xy = pair.split(u',');
            if (xy.size() == 2)
                vertices.emplace_back(xy[0].toDouble(), xy[1].toDouble());
        }
    }
    return vertices;
}

/// The topmost and bottommost rows in each pixel column of `area` that differ from white;
/// -1, -1 for a column with none.
std::vector<std::pair<int, int>> litExtents(const QImage &picture, const QRect &area)
{
    std::vector<std::pair<int, int>> extents;
    for (int x = area.left(); x <= area.right(); ++x) {
        int top = -1;
        int bottom = -1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (picture.pixel(x, y) != qRgb(255, 255, 255)) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        extents.emplace_back(top, bottom);
    }
    return extents;
}

/// The pixel columns whose lit extents differ from those expected, for the failure message.
QStringList extentDifferences(const std::vector<std::pair<int, int>> &lit,
        const std::vector<std::pair<int, int>> &expected)
{
    QStringList differing;
    for (std::size_t x = 0; x < lit.size() && x < expected.size(); ++x)
        if (lit[x] != expected[x])
            differing << u"column %1: %2..%3, plain %4..%5"_s.arg(x)
                                 .arg(lit[x].first)
                                 .arg(lit[x].second)
                                 .arg(expected[x].first)
                                 .arg(expected[x].second);
    return differing;
}

/// The first pixel where two pictures differ, for the failure message.
QString firstDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return u"sizes differ"_s;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return u"pixel %1, %2"_s.arg(x).arg(y);
    return {};
}

} // namespace

class ChartSeriesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    // The shared points hold only what the pixels show, and draw the very picture the whole
    // series draws: scaled to the data, zoomed in and out, and as a larger picture.
    void sharedPointsDrawTheWholeSeriesPicture()
    {
        struct View
        {
            const char *name;
            std::function<void(QCustomPlot &)> change;
            int width = 0;
            int height = 0;
        };

        const std::vector<View> views{
                {"scaled to the data", [](QCustomPlot &) {}},
                {"zoomed into the middle",
                        [](QCustomPlot &c) {
                            c.xAxis->scaleRange(0.2);
                            c.yAxis->scaleRange(0.5);
                        }},
                {"zoomed out", [](QCustomPlot &c) { c.xAxis->scaleRange(3.0); }},
                {"dragged", [](QCustomPlot &c) { c.xAxis->moveRange(0.4); }},
                {"a larger picture", [](QCustomPlot &) {}, 1500, 900},
        };
        for (const View &view : views) {
            Pair pair;
            pair.add(stepResponse(240'000), true, Qt::red);
            pair.add(sweeps(150'000), true, Qt::blue);
            pair.add(sweeps(30'000), false, Qt::darkGreen);
            pair.add(stepResponse(500), true, Qt::black); // short, yet reduced
            pair.add(stepResponse(40), true, Qt::magenta); // drawn the chart library's way
            pair.handOver();
            QVERIFY2(ui::orderedSeries(pair.shared, 0)->dataCount() < 4 * 640, view.name);
            QVERIFY2(ui::orderedSeries(pair.shared, 2)->dataCount() < 30'000 / 4, view.name);
            view.change(pair.whole);
            view.change(pair.shared);
            const QImage whole = pair.whole.toPixmap(view.width, view.height).toImage();
            const QImage shared = pair.shared.toPixmap(view.width, view.height).toImage();
            QVERIFY2(whole == shared,
                    qPrintable(QString::fromLatin1(view.name) + u": "_s
                            + firstDifference(whole, shared)));
        }
    }

    // A line and markers handed the same points together, as the active step's are, keep what
    // each keeps and draw what each draws when handed them alone.
    void seriesHandedThePointsTogetherDrawAsAlone()
    {
        const auto owner = std::make_shared<const Points>(sweeps(300'000));
        QCustomPlot alone;
        QCustomPlot together;
        for (QCustomPlot *chart : {&alone, &together}) {
            chart->resize(640, 420);
            chart->setViewport(chart->rect());
            ui::setSeriesColour(*ui::addOrderedSeries(*chart, u"Line"_s, true), Qt::red);
            ui::setSeriesColour(
                    *ui::addOrderedSeries(*chart, u"Markers"_s, false, QCPScatterStyle::ssCircle),
                    Qt::blue);
            chart->xAxis->setRange(-0.6, 1.1);
            chart->yAxis->setRange(-1.2, 1.2);
            ui::layOutChart(*chart);
        }
        const ui::SharedPoints points{owner, owner->X, owner->Y};
        for (int k = 0; k < 2; ++k)
            ui::orderedSeries(alone, k)->setSharedPoints(points);
        ui::OrderedSeries *const both[] = {
                ui::orderedSeries(together, 0), ui::orderedSeries(together, 1)};
        ui::OrderedSeries::setSharedPointsTogether(both, points);
        for (int k = 0; k < 2; ++k) {
            QCOMPARE(ui::orderedSeries(together, k)->dataCount(),
                    ui::orderedSeries(alone, k)->dataCount());
            QVERIFY(ui::orderedSeries(together, k)->dataCount() < 300'000 / 20);
        }
        const QImage a = alone.toPixmap().toImage();
        const QImage b = together.toPixmap().toImage();
        QVERIFY2(a == b, qPrintable(firstDifference(a, b)));
    }

    // A redraw hands over new points at the same view: equal ones, then ones of the same count
    // with a spike that only a new reduction keeps. Each draws the picture of the whole series.
    void pointsHandedOverAgainDrawWhatTheyAre()
    {
        Pair pair;
        pair.add(stepResponse(240'000), true, Qt::red);
        pair.handOver();
        (void)pair.shared.toPixmap();
        Points spiked = stepResponse(240'000);
        spiked.Y[120'000] = 0.9;
        for (const Points &points : {stepResponse(240'000), spiked, stepResponse(240'000)}) {
            auto owner = std::make_shared<const Points>(points);
            ui::OrderedSeries &shared = *ui::orderedSeries(pair.shared, 0);
            ui::clearSeries(shared);
            shared.setSharedPoints({owner, owner->X, owner->Y});
            ui::setSeriesPoints(*ui::orderedSeries(pair.whole, 0), owner->X, owner->Y);
            const QImage whole = pair.whole.toPixmap().toImage();
            const QImage drawn = pair.shared.toPixmap().toImage();
            QVERIFY2(whole == drawn, qPrintable(firstDifference(whole, drawn)));
        }
    }

    // Within one picture, a stroke inside a pixel column whose rows a stroke of the same pen drew
    // there already is left out: a second curve over the first one's rows draws nothing more,
    // one of another pen or reaching further rows does, and every picture starts afresh.
    void aColumnsRowsDrawnOnceArePassedOverByTheSamePen()
    {
        // A sweep up and down inside one pixel column, over rows spread by `amplitude`.
        const auto column = [](double amplitude) {
            Points p;
            for (int k = 0; k < 200; ++k) {
                p.X.push_back(0.5 + 1e-6 * k);
                p.Y.push_back(amplitude * std::sin(0.3 * k));
            }
            return p;
        };
        const auto picture = [](const std::vector<std::pair<Points, QColor>> &curves) {
            QCustomPlot chart;
            chart.resize(640, 420);
            chart.setViewport(chart.rect());
            chart.xAxis->setRange(0.0, 1.0);
            chart.yAxis->setRange(-2.0, 2.0);
            for (const auto &[points, colour] : curves) {
                QCPCurve *series = ui::addOrderedSeries(chart, u"Series"_s, true);
                ui::setSeriesColour(*series, colour);
                ui::setSeriesPoints(*series, points.X, points.Y);
            }
            const QImage first = chart.toPixmap().toImage();
            if (chart.toPixmap().toImage() != first)
                return QImage();
            return first;
        };

        struct Case
        {
            const char *name;
            double amplitude;
            QColor colour;
            bool drawsMore;
        };

        const Case cases[] = {
                {"the same rows again", 1.0, Qt::red, false},
                {"rows among them", 0.5, Qt::red, false},
                {"rows beyond them", 1.5, Qt::red, true},
                {"another pen", 1.0, Qt::blue, true},
        };
        const QImage alone = picture({{column(1.0), Qt::red}});
        QVERIFY(!alone.isNull());
        QVERIFY(alone != picture({}));
        for (const Case &c : cases) {
            const QImage both = picture({{column(1.0), Qt::red}, {column(c.amplitude), c.colour}});
            QVERIFY2(!both.isNull(), c.name);
            QVERIFY2((both != alone) == c.drawsMore,
                    qPrintable(
                            QString::fromLatin1(c.name) + u": "_s + firstDifference(alone, both)));
        }
    }

    // An SVG picture holds the data at ten times its resolution: in every tenth of a pixel
    // column, where a person zooming into the file looks, its lines reach as high and as low as
    // the points there, not only as the screen's column does.
    void vectorPicturesKeepTheDataAZoomShows()
    {
        QCustomPlot chart;
        chart.resize(400, 300);
        chart.setViewport(chart.rect());
        std::mt19937 random(11);
        std::uniform_real_distribution<double> noise(-1.0, 1.0);
        auto points = std::make_shared<Points>();
        for (int k = 0; k < 200'000; ++k) {
            points->X.push_back(k * 1e-5);
            points->Y.push_back(std::sin(k * 1e-4) + 0.2 * noise(random));
        }
        chart.xAxis->setRange(0.0, 2.0);
        chart.yAxis->setRange(-1.5, 1.5);
        ui::OrderedSeries &series =
                *static_cast<ui::OrderedSeries *>(ui::addOrderedSeries(chart, u"Series"_s, true));
        ui::layOutChart(chart);
        series.setSharedPoints({points, points->X, points->Y});
        QVERIFY(series.dataCount() < 4 * 400);

        QTemporaryDir dir;
        const QString file = dir.filePath(u"chart.svg"_s);
        QVERIFY(ui::saveChartSvg(chart, file));
        QVERIFY(series.dataCount() < 4 * 400); // the screen's points stay as they were
        std::vector<QPointF> drawn = svgVertices(file);
        QVERIFY(drawn.size() > 10 * 400);
        std::sort(drawn.begin(), drawn.end(),
                [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });

        // Spans of half a pixel across the plot: the points well inside each span lie within
        // what the picture draws there.
        ui::layOutChart(chart);
        const QRect area = chart.axisRect()->rect();
        int spans = 0;
        for (double left = area.left() + 3.3; left + 0.5 < area.right() - 3; left += 7.9) {
            const double right = left + 0.5;
            double lowest = HUGE_VAL, highest = -HUGE_VAL;
            for (std::size_t k = 0; k < points->X.size(); ++k) {
                const double x = chart.xAxis->coordToPixel(points->X[k]);
                if (x >= left + 0.1 && x <= right - 0.1) {
                    const double y = chart.yAxis->coordToPixel(points->Y[k]);
                    lowest = std::min(lowest, y);
                    highest = std::max(highest, y);
                }
            }
            double top = HUGE_VAL, bottom = -HUGE_VAL;
            const auto from = std::lower_bound(drawn.begin(), drawn.end(), left,
                    [](const QPointF &p, double x) { return p.x() < x; });
            for (auto p = from; p != drawn.end() && p->x() <= right; ++p) {
                top = std::min(top, p->y());
                bottom = std::max(bottom, p->y());
            }
            const QString where = u"span from %1: points %2..%3, drawn %4..%5"_s.arg(left)
                                          .arg(lowest)
                                          .arg(highest)
                                          .arg(top)
                                          .arg(bottom);
            QVERIFY2(top <= lowest + 0.01 && bottom >= highest - 0.01, qPrintable(where));
            ++spans;
        }
        QVERIFY(spans > 40);
    }

    void theLineCoverLightsWhatThePlainCurveLights_data()
    {
        QTest::addColumn<bool>("sideBySide");
        QTest::addColumn<int>("otherPenEvery");
        QTest::newRow("sweeps over one another") << false << 0;
        QTest::newRow("steps side by side") << true << 0;
        QTest::newRow("steps side by side, some of another pen") << true << 7;
    }

    // Many steps' curves of one pen over the same columns or side by side, drawn with the cover
    // that leaves out the strokes a column holds already and without it, light the same pixels;
    // over one another, those the chart library's own curve of all their points lights. A step
    // of another pen between them covers nothing of theirs.
    void theLineCoverLightsWhatThePlainCurveLights()
    {
        QFETCH(bool, sideBySide);
        QFETCH(int, otherPenEvery);
        const std::vector<std::shared_ptr<const Points>> curves = coverCurves(sideBySide);
        enum class Kind { Covered, Uncovered, Plain };
        const auto picture = [&](Kind kind, QRect &area) {
            QCustomPlot chart;
            chart.resize(640, 420);
            chart.setViewport(chart.rect());
            chart.xAxis->grid()->setVisible(false);
            chart.yAxis->grid()->setVisible(false);
            chart.xAxis->setRange(-0.6, 0.6);
            chart.yAxis->setRange(-1.3, 1.3);
            ui::layOutChart(chart);
            if (kind == Kind::Uncovered)
                ui::LineCover::of(chart).setLayer(u"background"_s);
            for (std::size_t c = 0; c < curves.size(); ++c) {
                const auto &p = curves[c];
                QCPCurve *series = kind == Kind::Plain
                        ? new QCPCurve(chart.xAxis, chart.yAxis)
                        : ui::addOrderedSeries(chart, u"Series"_s, true);
                const bool other =
                        otherPenEvery > 0 && c % static_cast<std::size_t>(otherPenEvery) == 3;
                ui::setSeriesColour(*series, other ? Qt::blue : Qt::red);
                if (kind == Kind::Plain)
                    ui::setSeriesPoints(*series, p->X, p->Y);
                else
                    static_cast<ui::OrderedSeries *>(series)->setSharedPoints({p, p->X, p->Y});
            }
            const QImage image = chart.toPixmap().toImage();
            area = chart.axisRect()->rect().adjusted(1, 1, -1, -1);
            return image;
        };
        QRect area;
        const QImage plain = picture(Kind::Plain, area);
        const QImage uncovered = picture(Kind::Uncovered, area);
        const QImage covered = picture(Kind::Covered, area);
        const auto expected = litExtents(plain, area);
        QVERIFY(std::count(expected.begin(), expected.end(), std::pair{-1, -1}) < 100);
        // Over one another, the reduced curves light the plain curve's rows; side by side, steep
        // and dense, they may miss a row at a peak, which is the reduction's, not the cover's.
        if (!sideBySide) {
            QCOMPARE(extentDifferences(litExtents(uncovered, area), expected), QStringList());
            QCOMPARE(extentDifferences(litExtents(covered, area), expected), QStringList());
        }
        // The strokes left out light nothing the others leave unlit, pixel for pixel.
        int unlit = 0;
        int extra = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const bool was = uncovered.pixel(x, y) != qRgb(255, 255, 255);
                const bool is = covered.pixel(x, y) != qRgb(255, 255, 255);
                unlit += was && !is;
                extra += is && !was;
            }
        QCOMPARE(unlit, 0);
        QCOMPARE(extra, 0);
    }

    // Stamps blended straight into a picture's pixels are the pixels the painter's own pixmap
    // drawing makes: every shape and colour of marker, at positions in every twentieth of a
    // pixel, half off the picture and across its clip, over a background of every opacity, on
    // raster pixmaps and images with and without a clip or a translation, and on painters the
    // direct blend leaves to the painter.
    void stampsDrawWhatThePainterDraws()
    {
        struct Target
        {
            const char *name;
            QImage::Format format; ///< QImage::Format_Invalid for a pixmap
            std::function<void(QPainter &)> set;
        };

        const std::vector<Target> targets{
                {"a pixmap", QImage::Format_Invalid, [](QPainter &) {}},
                {"a clipped pixmap", QImage::Format_Invalid,
                        [](QPainter &p) { p.setClipRect(QRect(9, 7, 41, 30)); }},
                {"a pixmap clipped, then moved half a pixel", QImage::Format_Invalid,
                        [](QPainter &p) {
                            p.setClipRect(QRect(4, 6, 45, 33));
                            p.translate(0.5, 0.5);
                        }},
                {"a premultiplied image, clipped", QImage::Format_ARGB32_Premultiplied,
                        [](QPainter &p) { p.setClipRect(QRect(3, 11, 50, 22)); }},
                {"an opaque image, translated", QImage::Format_RGB32,
                        [](QPainter &p) {
                            p.translate(3.0, -2.0);
                            p.setClipRect(QRect(0, 5, 40, 30));
                        }},
                {"a fractional translation", QImage::Format_ARGB32_Premultiplied,
                        [](QPainter &p) { p.translate(0.35, 0.7); }},
                {"an image with straight alpha", QImage::Format_ARGB32, [](QPainter &) {}},
                {"half opacity", QImage::Format_Invalid, [](QPainter &p) { p.setOpacity(0.5); }},
                {"smooth pixmaps", QImage::Format_ARGB32_Premultiplied,
                        [](QPainter &p) { p.setRenderHint(QPainter::SmoothPixmapTransform); }},
                {"a clip of two rectangles", QImage::Format_Invalid,
                        [](QPainter &p) {
                            p.setClipRegion(QRegion(5, 5, 20, 20) + QRegion(30, 20, 20, 20));
                        }},
        };
        const QColor colours[] = {Qt::red, QColor(10, 200, 90), QColor(30, 60, 250, 128)};
        const QCPScatterStyle::ScatterShape shapes[] = {
                QCPScatterStyle::ssCircle, QCPScatterStyle::ssCross, QCPScatterStyle::ssDisc};

        std::mt19937 random(5);
        std::uniform_int_distribution<int> byte(0, 255);
        QImage background(60, 44, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < background.height(); ++y) {
            for (int x = 0; x < background.width(); ++x) {
                const int alpha = (x + y) % 5 == 0 ? 255 : byte(random);
                background.setPixel(x, y,
                        qRgba(byte(random) * alpha / 255, byte(random) * alpha / 255,
                                byte(random) * alpha / 255, alpha));
            }
        }
        // Positions across the whole picture and beyond its edges, in twentieths of a pixel.
        QVector<QPointF> places;
        for (int k = 0; k < 1200; ++k)
            places.append(
                    QPointF(-6.0 + 0.05 * ((k * 37) % 1440), -6.0 + 0.05 * ((k * 53) % 1120)));

        for (const Target &target : targets) {
            for (const QColor &colour : colours) {
                for (const QCPScatterStyle::ScatterShape shape : shapes) {
                    const QCPScatterStyle style(shape, colour, colour, 5);
                    QPixmap stamp(8, 8);
                    stamp.fill(Qt::transparent);
                    {
                        QCPPainter stampPainter(&stamp);
                        stampPainter.setRenderHint(QPainter::Antialiasing, true);
                        style.applyTo(&stampPainter, QPen(colour));
                        style.drawShape(&stampPainter, 4.0, 4.0);
                    }
                    const QPointF centre(4.0, 4.0);
                    const auto picture = [&](bool direct) {
                        const QImage start = target.format == QImage::Format_RGB32
                                ? background.convertToFormat(QImage::Format_RGB32)
                                : background;
                        QPixmap pixmap;
                        QImage image;
                        if (target.format == QImage::Format_Invalid)
                            pixmap = QPixmap::fromImage(start);
                        else
                            image = start.convertToFormat(target.format);
                        {
                            QPainter painter;
                            if (target.format == QImage::Format_Invalid)
                                painter.begin(&pixmap);
                            else
                                painter.begin(&image);
                            target.set(painter);
                            if (direct) {
                                ui::drawStamps(painter, stamp, centre, places);
                            } else {
                                for (const QPointF &p : places)
                                    painter.drawPixmap(p - centre, stamp);
                            }
                        }
                        return target.format == QImage::Format_Invalid ? pixmap.toImage() : image;
                    };
                    const QImage drawn = picture(true);
                    const QImage expected = picture(false);
                    QVERIFY2(drawn == expected,
                            qPrintable(QString::fromLatin1(target.name) + u", "_s + colour.name()
                                    + u", shape "_s + QString::number(shape) + u": "_s
                                    + firstDifference(drawn, expected)));
                }
            }
        }
    }

    // Setting points directly after sharing draws those points, not the shared ones.
    void directPointsReplaceSharedOnes()
    {
        Pair pair;
        pair.add(stepResponse(20'000), true, Qt::red);
        pair.handOver();
        QCPCurve &series = *ui::orderedSeries(pair.shared, 0);
        ui::setSeriesPoints(
                series, std::vector<double>{1.0, 2.0, 3.0}, std::vector<double>{4.0, 5.0, 6.0});
        pair.shared.xAxis->scaleRange(0.5);
        pair.shared.replot();
        QCOMPARE(series.dataCount(), 3);
        QCOMPARE(series.data()->at(2)->value, 6.0);
    }
};

QTEST_MAIN(ChartSeriesTest)
#include "ChartSeriesTest.moc"
