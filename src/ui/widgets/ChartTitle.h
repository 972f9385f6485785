#pragma once

#include <QString>

class QCustomPlot;
class QCPTextElement;

namespace ovalis::ui {

/// The chart's title element, created at the top of the chart when it has none.
QCPTextElement &chartTitle(QCustomPlot &chart);

/// Whether the chart has its title element yet.
bool hasChartTitle(QCustomPlot &chart);

/// Replaces the first line of a chart's title, adding the title when the chart has none.
void setFirstTitleLine(QCustomPlot &chart, const QString &text);

} // namespace ovalis::ui
