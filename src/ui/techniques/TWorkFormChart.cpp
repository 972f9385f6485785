/*
 * Draws a mode forecast on the editor's chart and passes failed statuses on to the warning line. A
 * redraw starts from an empty chart: non-empty series become new curves, then axis captions,
 * title, tooltip and scaling follow from the same report. The work colour is chosen once and
 * shared by the first curve, the chart title and the matching caption in Panel17.
 */
#include "ui/techniques/TWorkForm.h"
#include "ui/widgets/ChartTitle.h"
#include "ui/widgets/CustomPlot.h"

#include <QLabel>

namespace ovalis::ui {

namespace {

    // Colours without a case here are drawn in blue.
    QColor seriesColour(techniques::FieldColour::Colour colour)
    {
        using Colour = techniques::FieldColour::Colour;
        switch (colour) {
        case Colour::Orange:
            return QColor(255, 158, 0);
        case Colour::Red:
            return QColor(255, 0, 0);
        case Colour::Green:
            return QColor(0, 128, 0);
        default:
            return QColor(0, 0, 255);
        }
    }

    QString text(const std::string &utf8)
    {
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    }

} // namespace

// A successful status leaves the shown warning as it is.
void TWorkForm::reportFailure(const Status &status)
{
    if (!status)
        ShowEditorWarning(text(status.message()), 2);
}

void TWorkForm::drawForecast(const techniques::ForecastReport &report)
{
    // Series1 the work, then the open-circuit phases before and after and the settling; a
    // curve keeps its points in the order they are drawn.
    const QColor colours[] = {seriesColour(report.workColour), QColor(0, 128, 0), QColor(0, 255, 0),
            QColor(0, 128, 0), QColor(0, 255, 0), QColor(166, 202, 240)};
    Chart1->clearPlottables();
    // The index also picks from colours, so a report may bring six series at most.
    for (std::size_t n = 0; n < report.series.size(); ++n) {
        const techniques::ForecastSeries &points = report.series[n];
        if (points.x.empty())
            continue;
        auto *curve = new QCPCurve(Chart1->xAxis, Chart1->yAxis);
        // The name follows the position in the report: if the second series is empty, the third is
        // still Series3.
        curve->setName(QStringLiteral("Series%1").arg(n + 1));
        const bool thick = n == 0 || n == 5;
        QPen pen(colours[n]);
        pen.setWidth(thick ? report.markSize : 1);
        curve->setPen(pen);
        curve->setData(QVector<double>(points.x.begin(), points.x.end()),
                QVector<double>(points.y.begin(), points.y.end()));
    }
    Chart1->xAxis->setLabel(text(report.bottomTitle));
    Chart1->yAxis->setLabel(text(report.leftTitle));
    Chart1->setToolTip(text(report.chartHint));
    // The title speaks only when a start or end value had to be replaced, in the work colour.
    if (report.chartTitle)
        setFirstTitleLine(*Chart1, text(*report.chartTitle));
    if (auto *title = qobject_cast<QCPTextElement *>(Chart1->plotLayout()->element(0, 0))) {
        title->setTextColor(colours[0]);
        title->setVisible(report.chartTitle.has_value());
        if (!report.chartTitle)
            title->setText(QString());
    }
    for (QLabel *label : Panel17->findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("Работа")) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, colours[0]);
            label->setPalette(palette);
        }
    }
    // Scaling needs the new curves in place, so it comes after the loop.
    Chart1->rescaleAxes();
    if (Chart1->height() > 0)
        Chart1->replot();
}

} // namespace ovalis::ui
