#pragma once

#include "core/processing/views/ChartReadout.h"

#include <QPushButton>

#include <array>

class QCustomPlot;
class QCPAbstractPlottable;
class QMouseEvent;

namespace ovalis::ui {

class TDiagramForm2;

/// The small services around the processing window's two diagrams: the point read-out of a
/// click, the pictures and prints of a diagram, the forced redraws and the context help.
class ProcessingChartControls
{
public:
    explicit ProcessingChartControls(TDiagramForm2 &form);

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

    TDiagramForm2 &m_form;
};

} // namespace ovalis::ui
