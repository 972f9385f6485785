#include "ui/widgets/ChartSeries.h"

#include "ui/widgets/MarkerStamps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <vector>

namespace ovalis::ui {

namespace {

    /// Below this many points a series is drawn by the chart library's own path. Above it the
    /// reduction pays even for a short series: a file of a thousand steps of a few hundred points
    /// each draws a thousand series that span a pixel column or two apiece.
    constexpr qsizetype QuickPathPoints = 64;

    /// The chart library draws antialiased lines and markers half a pixel right of and below
    /// their points, so a point at x lights the pixel column floor(x + 0.5) most. Points are
    /// picked by those columns.
    constexpr double HalfPixel = 0.5;

    /// A drawn point where the picking sees it.
    common::Pixel toPixel(const QPointF &p)
    {
        return {p.x() + HalfPixel, p.y()};
    }

    /// An area of drawn points where the picking sees it.
    common::PixelRect picked(const common::PixelRect &area)
    {
        return {area.Left + HalfPixel, area.Top, area.Right + HalfPixel, area.Bottom};
    }

    /// The plot area's pixels, its far edges as the painter's clipping takes them.
    common::PixelRect pixelsOf(const QRect &area)
    {
        return {static_cast<double>(area.left()), static_cast<double>(area.top()),
                static_cast<double>(area.left() + area.width()),
                static_cast<double>(area.top() + area.height())};
    }

    common::PixelRect widened(const common::PixelRect &area, double by)
    {
        return {area.Left - by, area.Top - by, area.Right + by, area.Bottom + by};
    }

    /// How far past its points a line of `pen` may paint, its joins included.
    double lineReach(const QPen &pen)
    {
        return std::max(1.0, pen.widthF()) + 1.0;
    }

    /// How far past its centre a marker of `style` may paint.
    double markerReach(const QCPScatterStyle &style)
    {
        return style.size() / 2.0 + std::max(1.0, style.pen().widthF()) + 1.0;
    }

    /// Every pixel, for lines the chart library has already clipped.
    constexpr common::PixelRect Unbounded{-HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL};

    /// The same arrays, not merely equal ones: a plan's points never change while it is drawn.
    bool sameSpans(const SharedPoints &a, const SharedPoints &b)
    {
        const auto same = [](auto x, auto y) {
            return x.data() == y.data() && x.size() == y.size();
        };
        return same(a.X, b.X) && same(a.Y, b.Y) && same(a.SingleX, b.SingleX)
                && same(a.SingleY, b.SingleY);
    }

} // namespace

namespace {

    /// The pixel column a stroke at `x` lights most, the column its points are picked by: an
    /// antialiased line splits itself between the two columns nearest to it, and more than half
    /// of it falls on this one.
    double litColumn(double x)
    {
        return std::floor(x + HalfPixel);
    }

    /// Rows of one pixel column a stroke lights.
    struct ColumnRows
    {
        double Column = 0.0;
        double Top = 0.0;
        double Bottom = 0.0;
    };

    /// What a stroke inside one pixel column lights of the columns beside it.
    struct StrokeSides
    {
        std::array<ColumnRows, 2> Parts{};
        std::size_t Count = 0;
    };

    /// An antialiased stroke steeper than it is wide splits each row between the two columns
    /// nearest to its x there: the part of a stroke inside `column` left of the column's middle
    /// lights the column before it too, the part right of the middle the next one. A flatter
    /// stroke inside one column spreads over rows, not columns.
    StrokeSides strokeSides(const QPointF &q, const QPointF &p, double column)
    {
        StrokeSides sides;
        if (!(std::abs(p.y() - q.y()) > std::abs(p.x() - q.x())))
            return sides;
        for (const double side : {-1.0, 1.0}) {
            const double beyondQ = side * (q.x() - column);
            const double beyondP = side * (p.x() - column);
            if (beyondQ <= 0.0 && beyondP <= 0.0)
                continue;
            double from = 0.0;
            double to = 1.0;
            if (beyondQ <= 0.0)
                from = beyondQ / (beyondQ - beyondP);
            else if (beyondP <= 0.0)
                to = beyondQ / (beyondQ - beyondP);
            const double y0 = q.y() + from * (p.y() - q.y());
            const double y1 = q.y() + to * (p.y() - q.y());
            sides.Parts[sides.Count++] = {column + side, std::min(y0, y1), std::max(y0, y1)};
        }
        return sides;
    }

    /// Rows a covered stroke spans at least to be left out of a line.
    constexpr double ShortestLeftOut = 8.0;

    /// The chart property that holds its line cover.
    constexpr const char *CoverProperty = "ovalisLineCover";

    /// How far past the plot area a stroke the quick path draws may lie, in pixels: a line's
    /// reach at the widest pen the program offers, and more.
    constexpr int CoverMargin = 16;

} // namespace

LineCover::LineCover(QCustomPlot &chart) : QCPLayerable(&chart)
{
    // First on its layer, so that every picture of the layer starts with an empty cover.
    moveToLayer(layer(), true);
}

LineCover &LineCover::of(QCustomPlot &chart)
{
    if (void *held = chart.property(CoverProperty).value<void *>())
        return *static_cast<LineCover *>(held);
    auto *cover = new LineCover(chart);
    chart.setProperty(CoverProperty, QVariant::fromValue(static_cast<void *>(cover)));
    return *cover;
}

LineCover::Pen LineCover::penOf(const QCPPainter &painter)
{
    const QPen &pen = painter.pen();
    return {pen.color().rgba(), pen.widthF(), static_cast<int>(pen.style()),
            painter.testRenderHint(QPainter::Antialiasing)};
}

void LineCover::draw(QCPPainter *)
{
    const QRect area = mParentPlot->axisRectCount() > 0 ? mParentPlot->axisRect()->rect() : QRect();
    m_first = static_cast<double>(area.left() - CoverMargin);
    m_columns = static_cast<std::size_t>(std::max(0, area.width() + 2 * CoverMargin + 1));
    // A chart drawn with many pens once keeps no rows for them all.
    if (m_pens.size() > 64)
        m_pens.clear();
    for (PenRows &pen : m_pens)
        pen.Columns.assign(m_columns, Rows{});
}

std::optional<std::size_t> LineCover::columnIndex(double column) const
{
    const double at = std::floor(column) - m_first;
    if (!(at >= 0.0 && at < static_cast<double>(m_columns)))
        return std::nullopt;
    return static_cast<std::size_t>(at);
}

std::size_t LineCover::penIndex(const Pen &pen) const
{
    const auto found = std::find_if(
            m_pens.begin(), m_pens.end(), [&pen](const PenRows &rows) { return rows.Of == pen; });
    return static_cast<std::size_t>(found - m_pens.begin());
}

bool LineCover::covers(const Pen &pen, double column, double top, double bottom) const
{
    const std::optional<std::size_t> at = columnIndex(column);
    const std::size_t p = penIndex(pen);
    if (!at || p == m_pens.size())
        return false;
    const Rows &rows = m_pens[p].Columns[*at];
    return !rows.empty() && top >= rows.Top && bottom <= rows.Bottom;
}

void LineCover::add(const Pen &pen, double column, double top, double bottom)
{
    const std::optional<std::size_t> at = columnIndex(column);
    if (!at)
        return;
    const std::size_t p = penIndex(pen);
    if (p == m_pens.size())
        m_pens.push_back({pen, std::vector<Rows>(m_columns)});
    Rows &rows = m_pens[p].Columns[*at];
    if (rows.empty() || (top <= rows.Bottom && bottom >= rows.Top)) {
        // Overlapping strokes draw every row between their ends.
        rows.Top = rows.empty() ? top : std::min(rows.Top, top);
        rows.Bottom = rows.empty() ? bottom : std::max(rows.Bottom, bottom);
    } else if (bottom - top > rows.Bottom - rows.Top) {
        rows = {top, bottom};
    }
}

OrderedSeries::OrderedSeries(QCustomPlot &chart)
    : QCPCurve(chart.xAxis, chart.yAxis),
      m_cover(&LineCover::of(chart))
{ }

bool OrderedSeries::holds(const SharedPoints &points, const Fit &fit) const
{
    return m_shared.Owner && m_filledFor && sameSpans(m_shared, points)
            && mDataContainer->size() == m_filledSize && *m_filledFor == fit;
}

void OrderedSeries::setSharedPointsTogether(
        std::span<OrderedSeries *const> series, const SharedPoints &points)
{
    if (series.size() < 2) {
        for (OrderedSeries *one : series)
            one->setSharedPoints(points);
        return;
    }
    // The series that reduce these points anew, each with its fit, when they are long and
    // the series share the chart's pixels.
    std::vector<std::pair<OrderedSeries *, Fit>> fresh;
    const std::size_t count = points.X.empty()
            ? std::min(points.SingleX.size(), points.SingleY.size())
            : std::min(points.X.size(), points.Y.size());
    for (OrderedSeries *one : series) {
        const Fit fit = one->currentFit();
        if (fit.Quick && count >= static_cast<std::size_t>(QuickPathPoints)
                && !one->holds(points, fit)
                && (fresh.empty() || fresh.front().second.Map == fit.Map))
            fresh.emplace_back(one, fit);
    }
    if (fresh.size() > 1) {
        std::vector<common::PickRequest> requests;
        for (auto &[one, fit] : fresh) {
            // The points they were given before are let go before the new ones are reduced.
            one->m_lastReduction.reset();
            requests.push_back({fit.Area, fit.Style});
        }
        const common::PixelMap &map = fresh.front().second.Map;
        std::vector<std::vector<std::size_t>> picks = points.X.empty()
                ? common::pixelPicks(points.SingleX, points.SingleY, map, requests)
                : common::pixelPicks(points.X, points.Y, map, requests);
        for (std::size_t k = 0; k < fresh.size(); ++k)
            fresh[k].first->m_lastReduction =
                    Reduction{points, fresh[k].second, std::move(picks[k])};
    }
    // Each finds its reduction made, for the very points and fit.
    for (OrderedSeries *one : series)
        one->setSharedPoints(points);
}

void OrderedSeries::setSharedPoints(SharedPoints points)
{
    // The very points again, as a redraw over unchanged data hands them over: the data hold
    // what the pixels show of them already, and the new owner keeps them alive from now on.
    if (holds(points, currentFit())) {
        m_shared = std::move(points);
        if (m_lastReduction && sameSpans(m_lastReduction->Input, m_shared))
            m_lastReduction->Input = m_shared;
        return;
    }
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
    fit.Style.Line = mLineStyle != lsNone;
    fit.Style.Markers = !mScatterStyle.isNone();
    fit.Style.LineReach = lineReach(mPen);
    fit.Style.MarkerReach = markerReach(mScatterStyle);
    fit.Style.MarkerCell = common::markerCell(mScatterStyle.size());
    const QCPAxis *keyAxis = mKeyAxis.data();
    const QCPAxis *valueAxis = mValueAxis.data();
    fit.Quick = keyAxis && valueAxis && keyAxis->scaleType() == QCPAxis::stLinear
            && valueAxis->scaleType() == QCPAxis::stLinear
            && keyAxis->orientation() == Qt::Horizontal && !keyAxis->axisRect()->rect().isEmpty();
    if (!fit.Quick)
        return fit;
    // The very arithmetic of draw(), so the points kept are those it would keep.
    const double x0 = keyAxis->coordToPixel(0.0);
    const double y0 = valueAxis->coordToPixel(0.0);
    fit.Map = {
            x0 + HalfPixel, keyAxis->coordToPixel(1.0) - x0, y0, valueAxis->coordToPixel(1.0) - y0};
    fit.Area = picked(pixelsOf(keyAxis->axisRect()->rect()));
    return fit;
}

void OrderedSeries::refill(const Fit &fit)
{
    m_filledFor = fit;
    if (!m_shared.X.empty() || m_shared.SingleX.empty())
        refillFrom(fit, m_shared.X, m_shared.Y);
    else
        refillFrom(fit, m_shared.SingleX, m_shared.SingleY);
}

template <typename T>
void OrderedSeries::refillFrom(const Fit &fit, std::span<const T> x, std::span<const T> y)
{
    const std::size_t count = std::min(x.size(), y.size());
    const bool quick = fit.Quick && count >= static_cast<std::size_t>(QuickPathPoints);
    QVector<QCPCurveData> points;
    if (quick) {
        const std::vector<std::size_t> &kept = reducedPicks(fit, x, y);
        points.resize(static_cast<qsizetype>(kept.size()));
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const std::size_t i = kept[k];
            points[static_cast<qsizetype>(k)] = QCPCurveData(
                    static_cast<double>(i), static_cast<double>(x[i]), static_cast<double>(y[i]));
        }
        m_standsFor = static_cast<qsizetype>(count);
    } else {
        m_standsFor = 0;
        if (m_holdsAll) {
            m_filledSize = mDataContainer->size();
            return; // as the chart library's own path draws them
        }
        points.resize(static_cast<qsizetype>(count));
        for (std::size_t i = 0; i < count; ++i)
            points[static_cast<qsizetype>(i)] = QCPCurveData(
                    static_cast<double>(i), static_cast<double>(x[i]), static_cast<double>(y[i]));
    }
    m_holdsAll = !quick;
    mDataContainer->set(points, true);
    m_filledSize = mDataContainer->size();
}

namespace {

    template <typename T> bool samePoints(std::span<const T> a, std::span<const T> b)
    {
        return a.size() == b.size()
                && (a.data() == b.data() || std::memcmp(a.data(), b.data(), a.size_bytes()) == 0);
    }

} // namespace

template <typename T>
const std::vector<std::size_t> &OrderedSeries::reducedPicks(
        const Fit &fit, std::span<const T> x, std::span<const T> y)
{
    if (m_lastReduction && m_lastReduction->For == fit) {
        const SharedPoints &last = m_lastReduction->Input;
        // The very arrays hold the same points; arrays their giver computed anew are not
        // compared with the last ones.
        bool same = sameSpans(last, m_shared);
        if (!same && !m_shared.Changed) {
            if constexpr (std::is_same_v<T, double>)
                same = last.SingleX.empty() && samePoints(last.X, x) && samePoints(last.Y, y);
            else
                same = last.X.empty() && samePoints(last.SingleX, x) && samePoints(last.SingleY, y);
        }
        if (same) {
            m_lastReduction->Input = m_shared;
            return m_lastReduction->Kept;
        }
    }
    // The previous points are let go before the new reduction is made.
    m_lastReduction.reset();
    m_lastReduction =
            Reduction{m_shared, fit, common::pixelPicks(x, y, fit.Map, fit.Area, fit.Style)};
    return m_lastReduction->Kept;
}

// With both axes linear and every point near the plot area, as after automatic scaling or the
// reduction above, the points go to pixels by one multiplication each and the reductions below
// run in the same pass; a view where lines leave the area is drawn by the chart library's own
// clipping path, over the few points the reduction kept.
void OrderedSeries::draw(QCPPainter *painter)
{
    if (painter->modes().testFlag(QCPPainter::pmVectorized)) {
        drawVectorPicture(painter);
        return;
    }
    if (m_shared.Owner) {
        const Fit fit = currentFit();
        if (m_filledFor != fit)
            refill(fit);
    } else {
        // Points dropped and not handed over again by the time of drawing are gone for good:
        // their reduction no longer keeps them alive.
        m_lastReduction.reset();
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
    const common::PixelMap map{keyAxis->coordToPixel(0.0),
            keyAxis->coordToPixel(1.0) - keyAxis->coordToPixel(0.0), valueAxis->coordToPixel(0.0),
            valueAxis->coordToPixel(1.0) - valueAxis->coordToPixel(0.0)};
    const common::PixelRect near = widened(pixelsOf(keyAxis->axisRect()->rect()), lineReach(mPen));
    QVector<QPointF> pixels;
    pixels.reserve(mDataContainer->size());
    for (const QCPCurveData &point : *mDataContainer) {
        const common::Pixel p = map(point.key, point.value);
        if (!near.contains(p)) {
            QCPCurve::draw(painter);
            return;
        }
        pixels.append(QPointF(p.X, p.Y));
    }
    if (mLineStyle != lsNone) {
        painter->setPen(mPen);
        painter->setBrush(Qt::NoBrush);
        m_drawingQuick = true;
        drawCurveLine(painter, pixels);
        m_drawingQuick = false;
    }
    if (!mScatterStyle.isNone())
        drawScatterPlot(painter, pixels, mScatterStyle);
}

void OrderedSeries::drawCurveLine(QCPPainter *painter, const QVector<QPointF> &lines) const
{
    // Four points are what a column keeps already: a reduced series drawn whole is judged by the
    // cover as the whole series would be.
    if (m_drawingVector) {
        QCPCurve::drawCurveLine(painter, lines);
        return;
    }
    QVector<QPointF> kept;
    if (lines.size() <= 4) {
        kept = lines;
    } else {
        kept.reserve(std::min<qsizetype>(lines.size(), 8192));
        common::linePicks(
                static_cast<std::size_t>(lines.size()),
                [&](std::size_t i) { return toPixel(lines[static_cast<qsizetype>(i)]); }, Unbounded,
                [&](std::size_t i) { kept.append(lines[static_cast<qsizetype>(i)]); });
    }
    // The chart library's own path hands over lines it clipped, which the cover does not judge.
    if (!m_drawingQuick || m_cover == nullptr || m_cover->layer() != layer()) {
        QCPCurve::drawCurveLine(painter, kept);
        return;
    }
    // The line is drawn in runs between the strokes its pixel columns hold already. An end of a
    // run where a stroke was left out repeats its point: the chart library's thin pen squares
    // off only a line's first and last stroke, so half a pixel of cap falls on the zero-length
    // one, and the run lights what the whole line lights there, no row past the point.
    const LineCover::Pen pen = LineCover::penOf(*painter);
    QVector<QPointF> run;
    run.reserve(kept.size() + 2);
    qsizetype runStart = 0; ///< points of the run before its first own one
    const auto drawRun = [&](bool leftOut) {
        if (run.size() - runStart >= 2) {
            if (leftOut)
                run.append(run.back());
            QCPCurve::drawCurveLine(painter, run);
        }
        run.clear();
    };
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const QPointF &p = kept[i];
        if (i > 0) {
            const QPointF &q = kept[i - 1];
            const double column = litColumn(q.x());
            // A NaN is in no column, and its gap is drawn as it is.
            if (litColumn(p.x()) == column && std::isfinite(q.y()) && std::isfinite(p.y())) {
                const double top = std::min(q.y(), p.y());
                const double bottom = std::max(q.y(), p.y());
                const StrokeSides sides = strokeSides(q, p, column);
                // A short stroke is drawn in its run even where it is covered: leaving it out
                // starts another run, and a painter call costs more than a few pixels.
                bool covered = bottom - top >= ShortestLeftOut
                        && m_cover->covers(pen, column, top, bottom);
                for (std::size_t s = 0; covered && s < sides.Count; ++s) {
                    const ColumnRows &side = sides.Parts[s];
                    covered = m_cover->covers(pen, side.Column, side.Top, side.Bottom);
                }
                if (covered) {
                    drawRun(true);
                    run.append(p);
                    run.append(p);
                    runStart = 1;
                    continue;
                }
                m_cover->add(pen, column, top, bottom);
                for (std::size_t s = 0; s < sides.Count; ++s) {
                    const ColumnRows &side = sides.Parts[s];
                    m_cover->add(pen, side.Column, side.Top, side.Bottom);
                }
            }
        }
        run.append(p);
    }
    drawRun(false);
}

void OrderedSeries::drawScatterPlot(
        QCPPainter *painter, const QVector<QPointF> &points, const QCPScatterStyle &style) const
{
    const QRect area = mKeyAxis ? mKeyAxis->axisRect()->rect() : QRect();
    if ((m_standsFor > 0 ? m_standsFor : points.size()) < 64 || area.isEmpty() || m_drawingVector) {
        QCPCurve::drawScatterPlot(painter, points, style);
        return;
    }
    QVector<QPointF> kept;
    common::markerPicks(
            static_cast<std::size_t>(points.size()),
            [&](std::size_t i) { return toPixel(points[static_cast<qsizetype>(i)]); },
            widened(picked(pixelsOf(area)), markerReach(style)), common::markerCell(style.size()),
            [&](std::size_t i) { kept.append(points[static_cast<qsizetype>(i)]); });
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
    drawStamps(*painter, stamp, QPointF(side / 2.0, side / 2.0), kept);
}

QCPCurve *addOrderedSeries(
        QCustomPlot &chart, const QString &name, bool line, QCPScatterStyle::ScatterShape shape)
{
    auto *series = new OrderedSeries(chart);
    // No chart of the program shows a legend, yet the chart library lays out an item for every
    // series in it at every replot: a thousand steps' series would be measured twice a pass.
    series->removeFromLegend();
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

void clearSeries(QCPCurve &series)
{
    if (auto *ordered = dynamic_cast<OrderedSeries *>(&series))
        ordered->dropSharedPoints();
    series.data()->clear();
}

void layOutChart(QCustomPlot &chart)
{
    // The phases a replot runs before it draws.
    for (auto phase : {QCPLayoutElement::upPreparation, QCPLayoutElement::upMargins,
                 QCPLayoutElement::upLayout})
        chart.plotLayout()->update(phase);
}

namespace {

    /// Takes a chart's resize events from the chart library's own handler.
    class QueuedResizeReplot : public QObject
    {
    public:
        using QObject::QObject;

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() != QEvent::Resize)
                return QObject::eventFilter(watched, event);
            auto *chart = static_cast<QCustomPlot *>(watched);
            chart->setViewport(chart->rect());
            chart->replot(QCustomPlot::rpQueuedReplot);
            return true;
        }
    };

} // namespace

void replotOnceAfterResizes(QCustomPlot &chart)
{
    chart.installEventFilter(new QueuedResizeReplot(&chart));
}

OrderedSeries *orderedSeries(QCustomPlot &chart, int index)
{
    if (index < 0 || index >= chart.plottableCount())
        return nullptr;
    return dynamic_cast<OrderedSeries *>(chart.plottable(index));
}

void setSeriesColour(QCPCurve &series, const QColor &colour)
{
    // A pass colours every series again; one already so costs no copies of its pens and style.
    const QCPScatterStyle &now = series.scatterStyle();
    if (series.pen().color() == colour && now.pen() == QPen(colour)
            && now.brush() == QBrush(colour))
        return;
    QPen pen = series.pen();
    pen.setColor(colour);
    series.setPen(pen);
    QCPScatterStyle style = series.scatterStyle();
    style.setPen(QPen(colour));
    style.setBrush(colour);
    series.setScatterStyle(style);
}

} // namespace ovalis::ui
