/*
 * Prepares the processing window each time it is shown, keeps its layout in step with its size,
 * and lets go of working memory when it closes. Showing first resets tabs, headers, column widths
 * and unit factors, then asks for a redraw and lays the window out. Short status texts are cleared
 * by a timer that stops itself after one tick.
 */
#include "core/catalogue/ModelCatalogue.h"
#include "core/processing/views/ProcessingUnits.h"
#include "ui/processing/ApproximationTab.h"
#include "ui/processing/ReportTable.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/shell/ProgramShell.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QResizeEvent>
#include <QShowEvent>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

void TDiagramForm2::FormShow()
{
    // The service access code typed in the settings window opens the expert tabs.
    const bool expert = m_shell.accessCode() == catalogue::ServiceAccessCode;
    // The list holds sheet numbers and the tab index is six lower: sheet 12 is tab 6, and sheets
    // 15 to 19 are tabs 9 to 13.
    for (int sheet : {12, 15, 16, 17, 18, 19})
        PageControl2->setTabVisible(sheet - 6, expert);
    if (expert)
        RadioButton21->setEnabled(true);

    closeColumnPopup();
    Panel3->move(1, Panel3->y());
    Fit.apply(processing::tools::FitEvent::WindowShown);
    PageControl2->move(0, PageControl2->y());

    // The last item is rebuilt so that its text follows ComboBox23. Removing an item can move the
    // current index, above all when the last one is selected, so the index is saved first and
    // restored afterwards.
    const int histogramItem = ComboBox19->currentIndex();
    ComboBox19->removeItem(ComboBox19->count() - 1);
    ComboBox19->addItem(u"Спец.П."_s + ComboBox23->currentText());
    ComboBox19->setCurrentIndex(histogramItem);

    PickMode = 0;
    m_acSeriesCreated = 10;
    StatusBar1->setPanelText(0, u"Выберите точку на диаграмме"_s);
    StatusBar1->setPanelText(1, u"Здесь отобразятся ее координаты"_s);

    StringGrid2->setColumnWidth(0, 26);
    StringGrid2->setColumnWidth(1, 27);
    StringGrid1->showInitialHeaders();
    const std::array<int, 4> dataWidths{33, 38, 55, 61};
    for (std::size_t c = 0; c < dataWidths.size(); ++c)
        StringGrid1->setColumnWidth(static_cast<int>(c), dataWidths[c]);
    Panel11->resize(2, Panel11->height());
    // The array length is fixed by ReportColumnCount: one title too many does not compile, while a
    // missing one leaves an empty header at the end. The position in this list is the column
    // number.
    const std::array<QString, processing::ReportColumnCount> reportHeaders{u"Цикл"_s,
            u"Физ. цикл"_s, u"Заряд раб., мкКл"_s, u"Заряд уст., мкКл"_s, u"E РЦ до, мВ"_s,
            u"E РЦ после, мВ"_s, u"Е уст. мВ"_s, u"I уст. мА"_s, u"Развертка мкВ/с"_s,
            u"Точек DC"_s, u"Точек AC"_s, u"Время раб., с."_s, u"Время от старта, с."_s,
            u"Режим прибора"_s, u"Режим работы"_s, u"Энергия"_s, u"Макс. пот-л"_s,
            u"Средн. Пот-л"_s, u"Мин. Пот-л"_s, u"Размах Пот-л"_s, u"Наклон Пот-л"_s,
            u"Макс. ток"_s, u"Средн. ток"_s, u"Мин. ток"_s, u"Размах ток"_s, u"Наклон ток"_s,
            u"R поляризац."_s, u"(Размах E)/(Размах I)"_s, u"Спец.Параметр"_s, QString(),
            u"E-стационарный"_s, u"I-стационарный"_s, u"P-стационарная"_s, u"Завершение"_s,
            QString()};
    StringGrid3->model().setHeaders(reportHeaders);

    NyquistEqualiseRequest = 0;
    Panel12->setVisible(CheckBox16->isChecked());
    const processing::ProcessingUnits units = processing::processingUnits(unitChoice());
    SpecialUnitFactors = {units.Current, units.Potential, units.Time};

    requestRedraw(data::RedrawCause::Data);
    try {
        ResizeReportColumns();
    } catch (const std::exception &) {
        // A column that cannot be sized keeps its width; the window still opens.
    }
    ApplyAllDataRanges();
    LayoutProcessingWindow();
}

void TDiagramForm2::showEvent(QShowEvent *event)
{
    ProgramWindow::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. They skip FormShow, so the pick mode, status texts and column widths are not reset
    // then.
    if (!event->spontaneous()) {
        FormShow();
        // The poll looks at once rather than up to a period later: the window opens drawn.
        QTimer::singleShot(0, this, [this] {
            if (Timer1->isActive())
                Timer1Timer();
        });
    }
}

void TDiagramForm2::resizeEvent(QResizeEvent *event)
{
    // The layout reads the window's own width and height, so it is redone for each new size.
    ProgramWindow::resizeEvent(event);
    LayoutProcessingWindow();
    closeColumnPopup();
}

void TDiagramForm2::closeEvent(QCloseEvent *event)
{
    closeColumnPopup();
    // A tool's worker may be using it: the run's end gives it back then.
    if (!toolRunning())
        releaseIdleMemory();
    ProgramWindow::closeEvent(event);
}

void TDiagramForm2::releaseIdleMemory()
{
    m_firstRunMemory.release(m_editMemory);
    m_approximationTab->releaseWorkingMemory();
}

void TDiagramForm2::ShowTransientStatus(const QString &text)
{
    ShowProcessingStatus(text);
    // A confirmation written while the timer runs goes with the one before it.
    if (!Timer2->isActive())
        Timer2->start();
}

// Stopping the timer makes it a one-shot, and also lets the next ShowTransientStatus start it
// again, because that method starts it only while it is inactive.
void TDiagramForm2::Timer2Timer()
{
    ShowProcessingStatus(QString());
    Timer2->stop();
}

} // namespace ovalis::ui
