#pragma once

#include "ui/widgets/CustomPlot.h"

#include <QColor>

#include <vector>

namespace ovalis::ui {

/// A curve that keeps its points in order and draws only what a pixel can show: of the points
/// falling into one pixel column in a row it draws the first, the lowest, the highest and the
/// last, and of markers one per cell of half their size. Large measured series thus draw in
/// milliseconds.
class OrderedSeries : public QCPCurve
{
public:
    using QCPCurve::QCPCurve;

protected:
    void draw(QCPPainter *painter) override;
    void drawCurveLine(QCPPainter *painter, const QVector<QPointF> &lines) const override;
    void drawScatterPlot(QCPPainter *painter, const QVector<QPointF> &points,
            const QCPScatterStyle &style) const override;
};

/// A series that keeps its points in the order they are given, as sweeps, cycles and impedance
/// planes need: a line through the points, or markers of `shape` alone.
QCPCurve *addOrderedSeries(QCustomPlot &chart, const QString &name, bool line,
        QCPScatterStyle::ScatterShape shape = QCPScatterStyle::ssNone);

/// Replaces every point of a series in one hand-over; x and y are of equal length.
void setSeriesPoints(QCPCurve &series, const std::vector<double> &x, const std::vector<double> &y);
/// The same for plot values kept in single precision.
void setSeriesPoints(QCPCurve &series, const std::vector<float> &x, const std::vector<float> &y);

/// The series at `index` of a chart built with addOrderedSeries; nullptr outside the list.
QCPCurve *orderedSeries(QCustomPlot &chart, int index);

/// Gives every series of a chart the same colour for line and markers.
void setSeriesColour(QCPCurve &series, const QColor &colour);

} // namespace ovalis::ui
