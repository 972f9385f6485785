#pragma once

#include <QString>

class QCustomPlot;

namespace ovalis::ui {

/// Replaces the first line of a chart's title, adding the title when the chart has none.
void setFirstTitleLine(QCustomPlot &chart, const QString &text);

} // namespace ovalis::ui
