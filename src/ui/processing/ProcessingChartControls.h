#pragma once

#include "core/processing/views/ChartReadout.h"

#include <QPushButton>

#include <array>
#include <utility>
#include <vector>

class QCheckBox;
class QCustomPlot;
class QCPAbstractPlottable;
class QFrame;
class QMouseEvent;

namespace ovalis::ui {

class ChartPanelHost;
class StatusBar;

/// The processing window's controls that the services beside its diagrams use.
struct ChartControlsParts
{
    QFrame *Panel17 = nullptr; ///< Chart1's quick panel, which takes its buttons
    QFrame *Panel18 = nullptr; ///< Chart3's
    QCustomPlot *Chart1 = nullptr;
    QCustomPlot *Chart3 = nullptr;
    StatusBar *StatusBar1 = nullptr; ///< the read-out's panels 0, 1 and 2
    QCheckBox *CheckBox3 = nullptr; ///< "Выделять активный шаг"
    /// The panels and tables whose context help the mouse over them shows.
    std::vector<std::pair<QWidget *, processing::HelpArea>> Help;
};

/// The small services around the processing window's two diagrams: the point read-out of a
/// click, the pictures and prints of a diagram, the forced redraws and the context help.
class ProcessingChartControls
{
public:
    ProcessingChartControls(ChartPanelHost &host, ChartControlsParts parts);

    QPushButton *BitBtn25, *BitBtn22, *BitBtn91, *BitBtn21; ///< Chart1: redraw, bitmap, svg, print
    QPushButton *BitBtn31, *BitBtn28, *BitBtn92, *BitBtn27; ///< Chart3: the same

    void Chart1MouseDown();
    void Chart3MouseDown();
    /// A click on point k (from 0) of a series at the mouse position.
    void Chart1ClickSeries(QCPAbstractPlottable *series, int k, const QMouseEvent &event);
    void Chart3ClickSeries(QCPAbstractPlottable *series, int k, const QMouseEvent &event);

    void BitBtn22Click();
    void BitBtn28Click();
    void BitBtn91Click();
    void BitBtn92Click();
    void BitBtn21Click();
    void BitBtn27Click();
    void BitBtn25Click();
    void BitBtn31Click();

    /// The block, cycle and step the pass filled Series1 from; 0 for none.
    std::array<int, 3> Series1Step{};

private:
    void saveBitmap(QCustomPlot &chart);
    void savePicture(QCustomPlot &chart);
    void showPanels(const processing::ReadoutPanels &panels);

    ChartPanelHost &m_host;
    ChartControlsParts m_parts;
};

} // namespace ovalis::ui
