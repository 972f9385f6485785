#pragma once

#include <QString>

class QCustomPlot;
class QCPTextElement;

namespace ovalis::ui {

/// The chart's title element, created at the top of the chart when it has none.
QCPTextElement &chartTitle(QCustomPlot &chart);

/// The chart's title element; none while the chart has none yet.
QCPTextElement *existingChartTitle(QCustomPlot &chart);

/// Replaces the first line of a chart's title, adding the title when the chart has none.
void setFirstTitleLine(QCustomPlot &chart, const QString &text);

} // namespace ovalis::ui
