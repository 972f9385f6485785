#include "core/processing/views/ChartReadout.h"
#include "ui/processing/ReportHistogramPanel.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/shell/ProgramShell.h"
#include "ui/widgets/ChartPictures.h"
#include "ui/widgets/FormControls.h"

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
    const QString file = ChooseSaveName(caption, filter, suffix);
    if (file.isEmpty())
        return;
    if (!write(file)) {
        m_shell.ShowMessageWindow(u"Ошибка! Сохранить данные в файл не удалось"_s);
        return;
    }
    ShowTransientStatus(u" Данные сохранены в файл"_s);
}

void TDiagramForm2::printWholeChart(QCustomPlot &chart)
{
    const bool printed = printChart(this, chart,
            [this] { return ChooseSaveName(u"Печать"_s, u"PDF (*.pdf)"_s, u"pdf"_s); });
    if (!printed)
        m_shell.ShowMessageWindow(u"Ошибка! Сохранить данные в файл не удалось"_s);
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
