#pragma once

#include "core/data/OpenDataStore.h"
#include "core/processing/views/AcDiagram.h"
#include "core/processing/views/DiagramTypes.h"
#include "core/processing/views/ProcessingUnits.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ovalis::processing {

/// The three status-bar panels a chart click writes.
struct ReadoutPanels
{
    std::string Panel0;
    std::string Panel1;
    std::string Panel2;
};

/// A press on Chart1 first resets the panels; panel 1 asks for the marking when it is off.
ReadoutPanels chart1PressPanels(bool checkBox3);

/// A press on Chart3 first resets the panels.
ReadoutPanels chart3PressPanels();

/// A click on point k (from 0) of Series1 of Chart1, at axis values (x, y): the read-out of
/// point k + 1 of the step Series1 was filled from. None when that step has no such point (the
/// navigator can change the selection without a redraw): the press texts stay.
std::optional<ReadoutPanels> Chart1ClickSeries(const data::StepRecord &filledFrom, int k, double x,
        double y, DcDiagramType diagram, const UnitChoice &units, char separator);

/// Which block, cycle and step a Chart3 series shows.
using SeriesOfStep = std::function<bool(int block, int cycle, int step)>;

/// A click on point k of a Chart3 series at (x, y): panels 0 and 1, and panel 2 from the last
/// step (block, cycle, step order) that the series shows and that has a point k + 1. In the
/// X(F) view the point is read from the step's spectrum.
ReadoutPanels Chart3ClickSeries(const data::OpenDataStore &store, const SeriesOfStep &isSeries,
        int k, double x, double y, AcDiagramType diagram, const UnitChoice &units, char separator);

/// The panels and tables of the processing window that show context help on mouse-over.
enum class HelpArea {
    Panel2,
    Panel5,
    Panel9,
    Panel10,
    Panel8,
    StringGrid2,
    StringGrid1,
    StringGrid3
};

/// The help lines of an area: the first goes to HelpBegin, the others to HelpAddLine (an empty
/// line where an area has one text only).
const std::vector<std::string> &contextHelpLines(HelpArea area);

} // namespace ovalis::processing
