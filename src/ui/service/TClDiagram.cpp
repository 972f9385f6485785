/*
 * Draws up to four point series on one chart that fills the window. Callers empty a series with
 * clearSeries, append to it with addPoints and then call redraw, because neither of the first two
 * repaints the chart.
 */
#include "ui/service/TClDiagram.h"

#include "ui/widgets/CustomPlot.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    // The chart owns the curve it is built on. With lsNone no line joins the points, so only the
    // scatter marks show.
    QCPCurve *pointSeries(QCustomPlot *chart, const QColor &colour,
            QCPScatterStyle::ScatterShape shape, double size)
    {
        auto *curve = new QCPCurve(chart->xAxis, chart->yAxis);
        curve->setLineStyle(QCPCurve::lsNone);
        curve->setScatterStyle(QCPScatterStyle(shape, colour, colour, size));
        curve->setPen(QPen(colour));
        return curve;
    }

} // namespace

TClDiagram::TClDiagram(QWidget *parent)
    : ProgramWindow(u"ClDiagram"_s, u"ClDiagram"_s, parent),
      Chart1(namedChild<QCustomPlot>(this, u"Chart1"_s))
{
    resize(640, 480);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Chart1);
    Chart1->setBackground(Qt::white);
    for (QCPAxis *axis : {Chart1->xAxis, Chart1->yAxis})
        axis->grid()->setPen(QPen(QColor(192, 192, 192), 0, Qt::DotLine));
    Series1 = pointSeries(Chart1, Qt::red, QCPScatterStyle::ssDisc, 2);
    Series2 = pointSeries(Chart1, Qt::green, QCPScatterStyle::ssCircle, 5);
    Series3 = new QCPCurve(Chart1->xAxis, Chart1->yAxis);
    Series3->setPen(QPen(Qt::black));
    Series4 = pointSeries(Chart1, Qt::red, QCPScatterStyle::ssStar, 6);
}

// Numbers outside 1..4 are not refused: they fall to the default and give Series4.
QCPCurve *TClDiagram::series(int n) const
{
    switch (n) {
    case 1:
        return Series1;
    case 2:
        return Series2;
    case 3:
        return Series3;
    default:
        return Series4;
    }
}

void TClDiagram::clearSeries(int n)
{
    series(n)->data()->clear();
}

// A curve sorts its points by t, so t carries on from the number already held and keeps the order
// of adding: with 3 points held, two new ones get t = 3 and 4. That also makes the sorted flag
// true.
void TClDiagram::addPoints(int n, const QVector<double> &x, const QVector<double> &y)
{
    QCPCurve *curve = series(n);
    const auto start = static_cast<double>(curve->dataCount());
    QVector<double> t(x.size());
    for (qsizetype i = 0; i < x.size(); ++i)
        t[i] = start + static_cast<double>(i);
    curve->addData(t, x, y, true);
}

void TClDiagram::redraw()
{
    Chart1->rescaleAxes();
    Chart1->replot();
}

} // namespace ovalis::ui
