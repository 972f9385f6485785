#include "widgets/ChartSeries.h"

#include <algorithm>

namespace ovalis::ui {

QCPCurve *addOrderedSeries(
        QCustomPlot &chart, const QString &name, bool line, QCPScatterStyle::ScatterShape shape)
{
    auto *series = new QCPCurve(chart.xAxis, chart.yAxis);
    series->setName(name);
    series->setObjectName(name);
    series->setLineStyle(line ? QCPCurve::lsLine : QCPCurve::lsNone);
    series->setScatterStyle(QCPScatterStyle(shape, 5));
    return series;
}

void setSeriesPoints(QCPCurve &series, const std::vector<double> &x, const std::vector<double> &y)
{
    const std::size_t n = std::min(x.size(), y.size());
    QVector<QCPCurveData> points(static_cast<qsizetype>(n));
    for (std::size_t i = 0; i < n; ++i)
        points[static_cast<qsizetype>(i)] = QCPCurveData(static_cast<double>(i), x[i], y[i]);
    series.data()->set(points, true);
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
