#include "ui/widgets/ChartSeries.h"

namespace ovalis::ui {

namespace {

    common::PixelRect scaled(const common::PixelRect &area, double detail)
    {
        return {area.Left * detail, area.Top * detail, area.Right * detail, area.Bottom * detail};
    }

    /// The points the pixels of `map` and `area` show of (x, y) as `style` draws them; every
    /// point when `all`.
    template <typename T>
    QVector<QCPCurveData> finerPoints(std::span<const T> x, std::span<const T> y, bool all,
            const common::PixelMap &map, const common::PixelRect &area,
            const common::PickStyle &style)
    {
        const std::size_t count = std::min(x.size(), y.size());
        QVector<QCPCurveData> points;
        const auto add = [&](std::size_t i) {
            points.append(QCPCurveData(
                    static_cast<double>(i), static_cast<double>(x[i]), static_cast<double>(y[i])));
        };
        if (!all) {
            const std::vector<std::size_t> kept = common::pixelPicks(x, y, map, area, style);
            points.reserve(static_cast<qsizetype>(kept.size()));
            for (const std::size_t i : kept)
                add(i);
        } else {
            points.reserve(static_cast<qsizetype>(count));
            for (std::size_t i = 0; i < count; ++i)
                add(i);
        }
        return points;
    }

} // namespace

void OrderedSeries::drawVectorPicture(QCPPainter *painter)
{
    // The data stay those of the screen: the picture draws from a container of its own.
    const QSharedPointer<QCPCurveDataContainer> screen = mDataContainer;
    if (m_shared.Owner) {
        Fit fit = currentFit();
        QVector<QCPCurveData> points;
        if (fit.Quick) {
            // As if the picture had ten times its pixels each way, its lines and markers
            // keeping their size.
            const double detail = VectorPictureDetail;
            fit.Map = {fit.Map.X0 * detail, fit.Map.XScale * detail, fit.Map.Y0 * detail,
                    fit.Map.YScale * detail};
            fit.Area = scaled(fit.Area, detail);
            fit.Style.LineReach *= detail;
            fit.Style.MarkerReach *= detail;
        }
        if (!m_shared.X.empty() || m_shared.SingleX.empty())
            points = finerPoints(m_shared.X, m_shared.Y, !fit.Quick, fit.Map, fit.Area, fit.Style);
        else
            points = finerPoints(
                    m_shared.SingleX, m_shared.SingleY, !fit.Quick, fit.Map, fit.Area, fit.Style);
        mDataContainer = QSharedPointer<QCPCurveDataContainer>::create();
        mDataContainer->set(points, true);
    }
    m_drawingVector = true;
    QCPCurve::draw(painter);
    m_drawingVector = false;
    mDataContainer = screen;
}

} // namespace ovalis::ui
