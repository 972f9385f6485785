#pragma once

#include "ui/widgets/CustomPlot.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace ovalis::ui {

// Pictures and prints of a whole chart. Every file is written to a temporary name beside it and
// renamed into place, so a failed write keeps the old file; each returns false on failure.
// Bitmaps show what the screen shows; SVG, PDF and prints are vector pictures, drawn with the
// chart library's vector mode, in which the program's series keep the data a zoom into them
// shows.

/// The files saveChartBitmap writes for `file`: the BMP itself, then the PNG beside it, named as
/// `file` less its ".bmp".
QStringList chartBitmapFiles(const QString &file);
/// The chart on white as a BMP at `file` and as a PNG beside it (chartBitmapFiles).
bool saveChartBitmap(QCustomPlot &chart, const QString &file);
/// The chart as an SVG picture.
bool saveChartSvg(QCustomPlot &chart, const QString &file);
/// The chart on one PDF page.
bool saveChartPdf(QCustomPlot &chart, const QString &file);

/// Prints the chart on one page after the print dialog; where the system has no printer it asks
/// `choosePdf` for a file (empty: cancelled) and writes the page there as PDF.
bool printChart(QWidget *parent, QCustomPlot &chart, const std::function<QString()> &choosePdf);

} // namespace ovalis::ui
