#include "ui/widgets/ChartSeries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <vector>

namespace ovalis::ui {

namespace {

    /// Below this many points a series is drawn by the chart library's own path.
    constexpr qsizetype QuickPathPoints = 1024;

    bool isFinite(const QPointF &p)
    {
        return std::isfinite(p.x()) && std::isfinite(p.y());
    }

    /// Calls `keep` in ascending order with the indices of the points a pixel shows of the
    /// polyline through pixel(0..count-1): of every run of points in one pixel column, its
    /// first, lowest, highest and last, in their order; a point off the numbers stays alone.
    template <typename Pixel, typename Keep>
    void columnPicks(qsizetype count, Pixel pixel, Keep keep)
    {
        qsizetype first = 0;
        while (first < count) {
            const QPointF start = pixel(first);
            if (!isFinite(start)) {
                keep(first);
                ++first;
                continue;
            }
            // A finite x lies in the column exactly when its floor is the column's.
            const double column = std::floor(start.x());
            const double next = column + 1.0;
            qsizetype low = first;
            qsizetype high = first;
            double lowY = start.y();
            double highY = start.y();
            qsizetype last = first + 1;
            for (; last < count; ++last) {
                const QPointF p = pixel(last);
                if (!(p.x() >= column && p.x() < next) || !std::isfinite(p.y()))
                    break;
                if (p.y() < lowY) {
                    low = last;
                    lowY = p.y();
                }
                if (p.y() > highY) {
                    high = last;
                    highY = p.y();
                }
            }
            std::array<qsizetype, 4> picks{first, low, high, last - 1};
            std::sort(picks.begin(), picks.end());
            qsizetype previous = -1;
            for (qsizetype pick : picks)
                if (pick != previous) {
                    keep(pick);
                    previous = pick;
                }
            first = last;
        }
    }

    /// The side of the cells markers of `size` share: closer than half their size they cover
    /// one another.
    int markerCell(double size)
    {
        return std::max(2, static_cast<int>(std::ceil(size / 2.0)));
    }

    /// Calls `keep` in ascending order with the indices of the markers drawn: the first in each
    /// cell of `area`, and every one outside it.
    template <typename Pixel, typename Keep>
    void cellPicks(qsizetype count, Pixel pixel, const QRect &area, int cell, Keep keep)
    {
        const int columns = area.width() / cell + 1;
        const int rows = area.height() / cell + 1;
        // The cell of each pixel offset, looked up rather than divided for every marker.
        auto cellsOf = [cell](int pixels) {
            std::vector<int> cells(static_cast<std::size_t>(pixels) + 1);
            for (std::size_t k = 0; k < cells.size(); ++k)
                cells[k] = static_cast<int>(k) / cell;
            return cells;
        };
        const std::vector<int> cellColumn = cellsOf(columns * cell);
        const std::vector<int> cellRow = cellsOf(rows * cell);
        std::vector<unsigned char> taken(
                static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
        for (qsizetype i = 0; i < count; ++i) {
            const QPointF p = pixel(i);
            const int dx = static_cast<int>(std::floor(p.x())) - area.left();
            const int dy = static_cast<int>(std::floor(p.y())) - area.top();
            if (p.x() < area.left() || p.y() < area.top() || dx >= columns * cell
                    || dy >= rows * cell) {
                keep(i);
                continue;
            }
            const auto at = static_cast<std::size_t>(cellRow[static_cast<std::size_t>(dy)])
                            * static_cast<std::size_t>(columns)
                    + static_cast<std::size_t>(cellColumn[static_cast<std::size_t>(dx)]);
            if (taken[at] == 0) {
                taken[at] = 1;
                keep(i);
            }
        }
    }

    /// The plot area with the margin a line's width may reach past it.
    QRectF reach(const QRect &area)
    {
        return QRectF(area).adjusted(-2, -2, 2, 2);
    }

    bool inside(const QPointF &p, const QRectF &area)
    {
        return p.x() >= area.left() && p.x() <= area.right() && p.y() >= area.top()
                && p.y() <= area.bottom();
    }

} // namespace

void OrderedSeries::setSharedPoints(SharedPoints points)
{
    m_shared = std::move(points);
    m_filledFor.reset();
    m_holdsAll = false;
    refill(currentFit());
}

void OrderedSeries::dropSharedPoints()
{
    m_shared = {};
    m_filledFor.reset();
    m_standsFor = 0;
    m_holdsAll = false;
}

OrderedSeries::Fit OrderedSeries::currentFit() const
{
    Fit fit;
    fit.Line = mLineStyle != lsNone;
    fit.Markers = !mScatterStyle.isNone();
    fit.MarkerSize = mScatterStyle.size();
    const QCPAxis *keyAxis = mKeyAxis.data();
    const QCPAxis *valueAxis = mValueAxis.data();
    fit.Quick = keyAxis && valueAxis && keyAxis->scaleType() == QCPAxis::stLinear
            && valueAxis->scaleType() == QCPAxis::stLinear
            && keyAxis->orientation() == Qt::Horizontal;
    if (!fit.Quick)
        return fit;
    // The very arithmetic of draw(), so the points kept are those it would keep.
    fit.X0 = keyAxis->coordToPixel(0.0);
    fit.XScale = keyAxis->coordToPixel(1.0) - fit.X0;
    fit.Y0 = valueAxis->coordToPixel(0.0);
    fit.YScale = valueAxis->coordToPixel(1.0) - fit.Y0;
    fit.Area = keyAxis->axisRect()->rect();
    return fit;
}

void OrderedSeries::refill(const Fit &fit)
{
    m_filledFor = fit;
    const auto count = static_cast<qsizetype>(std::min(m_shared.X.size(), m_shared.Y.size()));
    const double *x = m_shared.X.data();
    const double *y = m_shared.Y.data();
    auto pixel = [&](qsizetype i) {
        return QPointF(fit.X0 + x[i] * fit.XScale, fit.Y0 + y[i] * fit.YScale);
    };
    bool quick = fit.Quick && count >= QuickPathPoints && !(fit.Markers && fit.Area.isEmpty());
    const QRectF area = reach(fit.Area);
    // Counted without stopping, which the compiler turns into a few wide comparisons a point.
    qsizetype outside = 0;
    for (qsizetype i = 0; quick && i < count; ++i)
        outside += inside(pixel(i), area) ? 0 : 1;
    quick = quick && outside == 0;
    QVector<QCPCurveData> points;
    if (quick) {
        std::vector<qsizetype> onLine;
        std::vector<qsizetype> asMarkers;
        if (fit.Line)
            columnPicks(count, pixel, [&](qsizetype i) { onLine.push_back(i); });
        if (fit.Markers)
            cellPicks(count, pixel, fit.Area, markerCell(fit.MarkerSize),
                    [&](qsizetype i) { asMarkers.push_back(i); });
        std::vector<qsizetype> kept;
        kept.reserve(onLine.size() + asMarkers.size());
        std::set_union(onLine.begin(), onLine.end(), asMarkers.begin(), asMarkers.end(),
                std::back_inserter(kept));
        points.resize(static_cast<qsizetype>(kept.size()));
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const auto i = static_cast<std::size_t>(kept[k]);
            points[static_cast<qsizetype>(k)] =
                    QCPCurveData(static_cast<double>(kept[k]), x[i], y[i]);
        }
        m_standsFor = count;
    } else {
        m_standsFor = 0;
        if (m_holdsAll)
            return; // as the chart library's own path draws them
        points.resize(count);
        for (qsizetype i = 0; i < count; ++i)
            points[i] = QCPCurveData(static_cast<double>(i), x[i], y[i]);
    }
    m_holdsAll = !quick;
    mDataContainer->set(points, true);
}

// With both axes linear and every point inside the plot area, as after automatic scaling, the
// points go to pixels by one multiplication each and the reductions below run in the same
// pass; a zoomed view, where lines leave the area, is drawn by the chart library's own clipping
// path.
void OrderedSeries::draw(QCPPainter *painter)
{
    if (m_shared.Owner) {
        const Fit fit = currentFit();
        if (m_filledFor != fit)
            refill(fit);
    }
    QCPAxis *keyAxis = mKeyAxis.data();
    QCPAxis *valueAxis = mValueAxis.data();
    if (std::max(mDataContainer->size(), static_cast<int>(m_standsFor)) < QuickPathPoints
            || !keyAxis || !valueAxis || keyAxis->scaleType() != QCPAxis::stLinear
            || valueAxis->scaleType() != QCPAxis::stLinear
            || keyAxis->orientation() != Qt::Horizontal) {
        QCPCurve::draw(painter);
        return;
    }
    const double x0 = keyAxis->coordToPixel(0.0);
    const double xScale = keyAxis->coordToPixel(1.0) - x0;
    const double y0 = valueAxis->coordToPixel(0.0);
    const double yScale = valueAxis->coordToPixel(1.0) - y0;
    const QRectF area = reach(keyAxis->axisRect()->rect());
    QVector<QPointF> pixels;
    pixels.reserve(mDataContainer->size());
    for (const QCPCurveData &point : *mDataContainer) {
        const QPointF p(x0 + point.key * xScale, y0 + point.value * yScale);
        if (!inside(p, area)) {
            QCPCurve::draw(painter);
            return;
        }
        pixels.append(p);
    }
    if (mLineStyle != lsNone) {
        painter->setPen(mPen);
        painter->setBrush(Qt::NoBrush);
        drawCurveLine(painter, pixels);
    }
    if (!mScatterStyle.isNone())
        drawScatterPlot(painter, pixels, mScatterStyle);
}

void OrderedSeries::drawCurveLine(QCPPainter *painter, const QVector<QPointF> &lines) const
{
    if (lines.size() <= 4) {
        QCPCurve::drawCurveLine(painter, lines);
        return;
    }
    QVector<QPointF> kept;
    kept.reserve(std::min<qsizetype>(lines.size(), 8192));
    columnPicks(
            lines.size(), [&](qsizetype i) { return lines[i]; },
            [&](qsizetype i) { kept.append(lines[i]); });
    QCPCurve::drawCurveLine(painter, kept);
}

void OrderedSeries::drawScatterPlot(
        QCPPainter *painter, const QVector<QPointF> &points, const QCPScatterStyle &style) const
{
    const QRect area = mKeyAxis ? mKeyAxis->axisRect()->rect() : QRect();
    if ((m_standsFor > 0 ? m_standsFor : points.size()) < 64 || area.isEmpty()) {
        QCPCurve::drawScatterPlot(painter, points, style);
        return;
    }
    QVector<QPointF> kept;
    cellPicks(
            points.size(), [&](qsizetype i) { return points[i]; }, area, markerCell(style.size()),
            [&](qsizetype i) { kept.append(points[i]); });
    // One marker drawn once and copied to every place.
    const double size = style.size() + style.pen().widthF() + 2.0;
    const int side = static_cast<int>(std::ceil(size));
    QPixmap stamp(side, side);
    stamp.fill(Qt::transparent);
    {
        QCPPainter stampPainter(&stamp);
        stampPainter.setRenderHint(QPainter::Antialiasing, painter->antialiasing());
        style.applyTo(&stampPainter, mPen);
        style.drawShape(&stampPainter, side / 2.0, side / 2.0);
    }
    const QPointF centre(side / 2.0, side / 2.0);
    for (const QPointF &p : kept)
        painter->drawPixmap(p - centre, stamp);
}

QCPCurve *addOrderedSeries(
        QCustomPlot &chart, const QString &name, bool line, QCPScatterStyle::ScatterShape shape)
{
    auto *series = new OrderedSeries(chart.xAxis, chart.yAxis);
    series->setName(name);
    series->setObjectName(name);
    series->setLineStyle(line ? QCPCurve::lsLine : QCPCurve::lsNone);
    series->setScatterStyle(QCPScatterStyle(shape, 5));
    return series;
}

namespace {

    template <typename T>
    void handOverPoints(QCPCurve &series, const std::vector<T> &x, const std::vector<T> &y)
    {
        const std::size_t n = std::min(x.size(), y.size());
        QVector<QCPCurveData> points(static_cast<qsizetype>(n));
        for (std::size_t i = 0; i < n; ++i)
            points[static_cast<qsizetype>(i)] = QCPCurveData(
                    static_cast<double>(i), static_cast<double>(x[i]), static_cast<double>(y[i]));
        series.data()->set(points, true);
    }

} // namespace

void setSeriesPoints(QCPCurve &series, const std::vector<double> &x, const std::vector<double> &y)
{
    if (auto *ordered = dynamic_cast<OrderedSeries *>(&series))
        ordered->dropSharedPoints();
    handOverPoints(series, x, y);
}

void setSeriesPoints(QCPCurve &series, const std::vector<float> &x, const std::vector<float> &y)
{
    if (auto *ordered = dynamic_cast<OrderedSeries *>(&series))
        ordered->dropSharedPoints();
    handOverPoints(series, x, y);
}

void layOutChart(QCustomPlot &chart)
{
    // The phases a replot runs before it draws.
    for (auto phase : {QCPLayoutElement::upPreparation, QCPLayoutElement::upMargins,
                 QCPLayoutElement::upLayout})
        chart.plotLayout()->update(phase);
}

OrderedSeries *orderedSeries(QCustomPlot &chart, int index)
{
    if (index < 0 || index >= chart.plottableCount())
        return nullptr;
    return dynamic_cast<OrderedSeries *>(chart.plottable(index));
}

void setSeriesColour(QCPCurve &series, const QColor &colour)
{
    QPen pen = series.pen();
    pen.setColor(colour);
    series.setPen(pen);
    QCPScatterStyle style = series.scatterStyle();
    style.setPen(QPen(colour));
    style.setBrush(colour);
    series.setScatterStyle(style);
}

} // namespace ovalis::ui
