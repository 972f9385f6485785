#include "ui/widgets/ChartSeries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace ovalis::ui {

namespace {

    /// The polyline as a pixel shows it: every run of points in one pixel column becomes its
    /// first, lowest, highest and last point, in their order.
    QVector<QPointF> columnReduced(const QVector<QPointF> &lines)
    {
        QVector<QPointF> kept;
        kept.reserve(std::min<qsizetype>(lines.size(), 8192));
        qsizetype first = 0;
        while (first < lines.size()) {
            const QPointF &start = lines[first];
            if (!std::isfinite(start.x()) || !std::isfinite(start.y())) {
                kept.append(start);
                ++first;
                continue;
            }
            const double column = std::floor(start.x());
            qsizetype low = first;
            qsizetype high = first;
            qsizetype last = first + 1;
            for (; last < lines.size(); ++last) {
                const QPointF &p = lines[last];
                if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || std::floor(p.x()) != column)
                    break;
                if (p.y() < lines[low].y())
                    low = last;
                if (p.y() > lines[high].y())
                    high = last;
            }
            std::array<qsizetype, 4> picks{first, low, high, last - 1};
            std::sort(picks.begin(), picks.end());
            qsizetype previous = -1;
            for (qsizetype pick : picks)
                if (pick != previous) {
                    kept.append(lines[pick]);
                    previous = pick;
                }
            first = last;
        }
        return kept;
    }

} // namespace

// With both axes linear and every point inside the plot area, as after automatic scaling, the
// points go to pixels by one multiplication each and the reductions below run in the same
// pass; a zoomed view, where lines leave the area, is drawn by the chart library's own clipping
// path.
void OrderedSeries::draw(QCPPainter *painter)
{
    QCPAxis *keyAxis = mKeyAxis.data();
    QCPAxis *valueAxis = mValueAxis.data();
    if (mDataContainer->size() < 1024 || !keyAxis || !valueAxis
            || keyAxis->scaleType() != QCPAxis::stLinear
            || valueAxis->scaleType() != QCPAxis::stLinear
            || keyAxis->orientation() != Qt::Horizontal) {
        QCPCurve::draw(painter);
        return;
    }
    const double x0 = keyAxis->coordToPixel(0.0);
    const double xScale = keyAxis->coordToPixel(1.0) - x0;
    const double y0 = valueAxis->coordToPixel(0.0);
    const double yScale = valueAxis->coordToPixel(1.0) - y0;
    const QRectF area = QRectF(keyAxis->axisRect()->rect()).adjusted(-2, -2, 2, 2);
    const double left = area.left();
    const double right = area.right();
    const double top = area.top();
    const double bottom = area.bottom();
    QVector<QPointF> pixels;
    pixels.reserve(mDataContainer->size());
    for (const QCPCurveData &point : *mDataContainer) {
        const QPointF p(x0 + point.key * xScale, y0 + point.value * yScale);
        if (!(p.x() >= left && p.x() <= right && p.y() >= top && p.y() <= bottom)) {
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
    QCPCurve::drawCurveLine(painter, lines.size() > 4 ? columnReduced(lines) : lines);
}

void OrderedSeries::drawScatterPlot(
        QCPPainter *painter, const QVector<QPointF> &points, const QCPScatterStyle &style) const
{
    const QRect area = mKeyAxis ? mKeyAxis->axisRect()->rect() : QRect();
    if (points.size() < 64 || area.isEmpty()) {
        QCPCurve::drawScatterPlot(painter, points, style);
        return;
    }
    // Markers closer than half their size cover one another: one per cell of that size.
    const int cell = std::max(2, static_cast<int>(std::ceil(style.size() / 2.0)));
    const int columns = area.width() / cell + 1;
    const int rows = area.height() / cell + 1;
    std::vector<bool> taken(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    QVector<QPointF> kept;
    for (const QPointF &p : points) {
        const int x = (static_cast<int>(std::floor(p.x())) - area.left()) / cell;
        const int y = (static_cast<int>(std::floor(p.y())) - area.top()) / cell;
        if (p.x() < area.left() || p.y() < area.top() || x >= columns || y >= rows) {
            kept.append(p);
            continue;
        }
        const auto at = static_cast<std::size_t>(y) * static_cast<std::size_t>(columns)
                + static_cast<std::size_t>(x);
        if (!taken[at]) {
            taken[at] = true;
            kept.append(p);
        }
    }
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
    handOverPoints(series, x, y);
}

void setSeriesPoints(QCPCurve &series, const std::vector<float> &x, const std::vector<float> &y)
{
    handOverPoints(series, x, y);
}

QCPCurve *orderedSeries(QCustomPlot &chart, int index)
{
    if (index < 0 || index >= chart.plottableCount())
        return nullptr;
    return qobject_cast<QCPCurve *>(chart.plottable(index));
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
