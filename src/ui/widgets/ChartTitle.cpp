/*
 * Treats the first cell of a chart's plot layout as its title, which counts as present only when a
 * text element sits there.
 */
#include "ui/widgets/ChartTitle.h"

#include "ui/widgets/CustomPlot.h"

namespace ovalis::ui {

QCPTextElement *existingChartTitle(QCustomPlot &chart)
{
    return qobject_cast<QCPTextElement *>(chart.plotLayout()->element(0, 0));
}

QCPTextElement &chartTitle(QCustomPlot &chart)
{
    QCPLayoutGrid *layout = chart.plotLayout();
    QCPTextElement *title = existingChartTitle(chart);
    if (title == nullptr) {
        layout->insertRow(0);
        title = new QCPTextElement(&chart);
        layout->addElement(0, 0, title);
    }
    return *title;
}

void setFirstTitleLine(QCustomPlot &chart, const QString &text)
{
    QCPTextElement &title = chartTitle(chart);
    QStringList lines = title.text().split(u'\n');
    // Splitting an empty text still gives one empty entry, so index 0 exists even for a new title.
    lines[0] = text;
    title.setText(lines.join(u'\n'));
}

} // namespace ovalis::ui
