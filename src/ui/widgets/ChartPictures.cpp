/*
 * Exports a chart as bitmap, SVG or PDF, or prints it. The three savers pass a drawing callback to
 * writeAtomically, which hands it a temporary path and commits when the callback returns true.
 * printChart falls back to saveChartPdf when no printer is available.
 */
#include "ui/widgets/ChartPictures.h"

#include "core/common/AtomicFile.h"
#include "ui/widgets/SaveFileName.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSvgGenerator>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    // Writes through `write` into a temporary beside `file` and renames it into place.
    bool writeAtomically(const QString &file, const std::function<bool(const QString &)> &write)
    {
        common::AtomicPathWriter target(file.toStdString());
        // The order matters: without a temporary path nothing is drawn, and after a failed write
        // commit is not reached.
        return !target.path().empty() && write(QString::fromStdString(target.path().string()))
                && static_cast<bool>(target.commit());
    }

} // namespace

QStringList chartBitmapFiles(const QString &file)
{
    // For plot.bmp this gives plot.bmp and plot.png, in the order saveChartBitmap relies on.
    return {file, withoutFileSuffix(file, {".bmp"}) + u".png"_s};
}

bool saveChartBitmap(QCustomPlot &chart, const QString &file)
{
    QPixmap picture(chart.size());
    // A new QPixmap has undefined contents, so it is filled before drawing.
    picture.fill(Qt::white);
    {
        // The inner block ends the painter before the pixmap is saved.
        QCPPainter painter(&picture);
        chart.toPainter(&painter, chart.width(), chart.height());
    }
    auto save = [&picture](const char *format) {
        return [&picture, format](const QString &path) { return picture.save(path, format); };
    };
    const QStringList files = chartBitmapFiles(file);
    // A failed BMP stops the PNG; a failed PNG gives false with the BMP already in place.
    return writeAtomically(files[0], save("BMP")) && writeAtomically(files[1], save("PNG"));
}

bool saveChartSvg(QCustomPlot &chart, const QString &file)
{
    return writeAtomically(file, [&chart](const QString &path) {
        QSvgGenerator generator;
        generator.setFileName(path);
        generator.setSize(chart.size());
        generator.setViewBox(QRect(QPoint(0, 0), chart.size()));
        generator.setTitle(chart.objectName());
        QCPPainter painter;
        if (!painter.begin(&generator))
            return false;
        painter.setMode(QCPPainter::pmVectorized);
        chart.toPainter(&painter, chart.width(), chart.height());
        // Ending the painter here completes the SVG before writeAtomically commits it.
        return painter.end();
    });
}

bool saveChartPdf(QCustomPlot &chart, const QString &file)
{
    return writeAtomically(file, [&chart](const QString &path) { return chart.savePdf(path); });
}

// Cancelling either dialog counts as success, so false means that the PDF could not be saved.
bool printChart(QWidget *parent, QCustomPlot &chart, const std::function<QString()> &choosePdf)
{
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        const QString file = choosePdf();
        return file.isEmpty() || saveChartPdf(chart, file);
    }
    QPrinter printer;
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return true;
    QCPPainter painter(&printer);
    painter.setMode(QCPPainter::pmVectorized);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    chart.toPainter(&painter, static_cast<int>(page.width()), static_cast<int>(page.height()));
    return true;
}

} // namespace ovalis::ui
