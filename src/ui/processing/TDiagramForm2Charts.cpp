/*
 * Forwards histogram work to its panel and gives the window common routes for saving, printing,
 * the report's time-window view and context help. A save asks for a file name, runs the writer it
 * was given and reports the result, so the writers only return success or failure. Printing
 * receives its name request as a callback and has its own failure message. Help text is sent to
 * the shell as one begin, add and end sequence.
 */
#include "core/processing/views/ChartReadout.h"
#include "ui/processing/ReportHistogramPanel.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/shell/ProgramShell.h"
#include "ui/widgets/ChartPictures.h"
#include "ui/widgets/FormControls.h"

#include <QTimer>

#include <array>
#include <initializer_list>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

void TDiagramForm2::RedrawHistogram()
{
    histogramPanel->prepareSeries();
}

void TDiagramForm2::FillHistogram()
{
    histogramPanel->fill();
}

void TDiagramForm2::saveToChosenFile(const QString &caption, const QString &filter,
        const QString &suffix, const std::function<bool(const QString &)> &write)
{
    saveAsked(caption, filter, suffix, WrittenFiles(), write);
}

void TDiagramForm2::saveBitmapPicture(QCustomPlot &chart)
{
    // The lambda holds the chart by reference. That works because saveAsked calls the writer
    // before it returns and does not keep it.
    saveAsked(u"Сохранить рисунок"_s, u"Рисунки (*.bmp)"_s, u"bmp"_s, chartBitmapFiles,
            [&chart](const QString &file) { return saveChartBitmap(chart, file); });
}

void TDiagramForm2::saveAsked(const QString &caption, const QString &filter, const QString &suffix,
        const WrittenFiles &written, const std::function<bool(const QString &)> &write)
{
    const QString file = ChooseSaveName(caption, filter, suffix, written);
    // An empty name ends the save with no message, and the writer is not run.
    if (file.isEmpty())
        return;
    if (!write(file)) {
        m_shell.ShowMessageWindow(u"Ошибка! Сохранить данные в файл не удалось"_s);
        return;
    }
    ShowTransientStatus(u" Данные сохранены в файл"_s);
}

QString TDiagramForm2::chooseSaveName(
        const QString &caption, const QString &filter, const QString &suffix)
{
    return ChooseSaveName(caption, filter, suffix, WrittenFiles());
}

void TDiagramForm2::printWholeChart(QCustomPlot &chart)
{
    const bool printed = printChart(this, chart, [this] {
        return ChooseSaveName(u"Печать"_s, u"PDF (*.pdf)"_s, u"pdf"_s, WrittenFiles());
    });
    if (!printed)
        m_shell.ShowMessageWindow(u"Ошибка! Сохранить данные в файл не удалось"_s);
}

void TDiagramForm2::showReportTimeWindow()
{
    CheckBox16->setChecked(true);
    Panel3->hide();
    Panel13->hide();
    SpeedButton13->show();
    for (QWidget *control : std::initializer_list<QWidget *>{
                 Edit25, Edit26, Label62, Label64, Label67, Label68, CheckBox61, ComboBox25})
        control->show();
    for (QLineEdit *edit : {Edit25, Edit26})
        edit->setStyleSheet(u"background-color: rgb(0, 255, 0)"_s);
    // The edits turn white again after a while, as the report table's own highlight does.
    QTimer::singleShot(2500, Edit25, [edits = std::array{Edit25, Edit26}] {
        // Edit25 is the timer's context object, so this reset is dropped if that edit is destroyed
        // within the 2500 ms.
        for (QLineEdit *edit : edits)
            edit->setStyleSheet(QString());
    });
    requestRedraw(data::RedrawCause::View);
}

void TDiagramForm2::showContextHelp(processing::HelpArea area)
{
    const std::vector<std::string> &lines = processing::contextHelpLines(area);
    if (lines.empty())
        return;
    m_shell.HelpBegin(fromUtf8(lines.front()));
    for (std::size_t i = 1; i < lines.size(); ++i)
        m_shell.HelpAddLine(fromUtf8(lines[i]));
    m_shell.HelpEnd();
}

} // namespace ovalis::ui
