#pragma once

#include "ui/widgets/ProgramWindow.h"

#include <QVector>

class QCustomPlot;
class QCPCurve;

namespace ovalis::ui {

/// The chart window of the calibration: the calibration window clears, fills and shows its
/// four series. Points keep the order they were added in.
class TClDiagram : public ProgramWindow
{
    Q_OBJECT

public:
    explicit TClDiagram(QWidget *parent = nullptr);

    /// Series n (1..4).
    QCPCurve *series(int n) const;
    void clearSeries(int n);
    void addPoints(int n, const QVector<double> &x, const QVector<double> &y);
    /// Fits the axes to what the series hold and redraws.
    void redraw();

    QCustomPlot *Chart1;
    QCPCurve *Series1; ///< small circles
    QCPCurve *Series2; ///< circles
    QCPCurve *Series3; ///< black line
    QCPCurve *Series4; ///< stars
};

} // namespace ovalis::ui
