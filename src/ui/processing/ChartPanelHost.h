#pragma once

#include "core/data/OpenDataStore.h"
#include "core/processing/views/ChartReadout.h"
#include "core/processing/views/DiagramTypes.h"
#include "core/processing/views/ProcessingUnits.h"

#include <QColor>
#include <QString>

#include <functional>

class QCustomPlot;

namespace ovalis::data {
class OpenDataStore;
} // namespace ovalis::data

namespace ovalis::ui {

/// What the panels around the processing window's diagrams (the read-out, pictures and help
/// beside the charts, the report histogram) ask of the window besides the controls they are
/// handed: the open data and what the charts show, the window's save and print dialogs, its
/// messages and a redraw.
class ChartPanelHost
{
public:
    ChartPanelHost() = default;
    ChartPanelHost(const ChartPanelHost &) = delete;
    ChartPanelHost &operator=(const ChartPanelHost &) = delete;
    virtual ~ChartPanelHost() = default;

    virtual data::OpenDataStore &openData() = 0;
    virtual processing::DcDiagramType shownDcType() const = 0;
    virtual processing::AcDiagramType selectedAcType() const = 0;
    virtual processing::UnitChoice unitChoice() const = 0;
    /// The colour of a step's colour index.
    virtual QColor paletteColour(int index) const = 0;

    virtual void requestRedraw(data::RedrawCause cause) = 0;
    virtual void showMessage(const QString &text) = 0;
    /// A copy or save confirmation in the status bar, emptied after a while.
    virtual void ShowTransientStatus(const QString &text) = 0;
    /// The context help of a panel or table under the mouse.
    virtual void showContextHelp(processing::HelpArea area) = 0;

    /// A file name from the save dialog; empty when cancelled.
    virtual QString chooseSaveName(
            const QString &caption, const QString &filter, const QString &suffix) = 0;
    /// Asks for a file with the save dialog and writes it through `write`, saying so in the
    /// status bar, or why not in the message window; nothing when cancelled.
    virtual void saveToChosenFile(const QString &caption, const QString &filter,
            const QString &suffix, const std::function<bool(const QString &)> &write) = 0;
    /// Asks for a bitmap picture's name with the save dialog, which also asks about its PNG
    /// companion, and writes the chart there as saveToChosenFile does.
    virtual void saveBitmapPicture(QCustomPlot &chart) = 0;
    /// Prints a chart on one page, or writes it as PDF where the system has no printer.
    virtual void printWholeChart(QCustomPlot &chart) = 0;
    /// Shows the report table with the time window's controls, which decide the histogram's
    /// time-window quantities, picked out for a while.
    virtual void showReportTimeWindow() = 0;
};

} // namespace ovalis::ui
