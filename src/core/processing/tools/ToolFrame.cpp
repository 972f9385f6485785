/*
 * Brings range groups and the fit state in line with a ticked box or a user event, changing them
 * in place and leaving texts of unticked groups alone.
 */
#include "core/processing/tools/ToolFrame.h"

namespace ovalis::processing::tools {

void ApplyAllDataRanges(PointRangeGroups &groups)
{
    for (PointRangeGroup &g : groups) {
        g.ControlsEnabled = !g.AllData;
        if (g.AllData) {
            g.FirstText = "1";
            g.LastText = std::to_string(AllDataLast);
        }
    }
}

void FitState::apply(FitEvent event)
{
    Results.FitValid = 0;
    if (event == FitEvent::DiagramTypeClicked || event == FitEvent::DisplayModeClicked)
        Choices.disable();
}

} // namespace ovalis::processing::tools
