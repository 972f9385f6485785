#include "core/processing/tools/ToolFrame.h"

#include "core/common/NumericHelpers.h"

#include <algorithm>
#include <cmath>

namespace ovalis::processing::tools {

namespace {

    template <std::size_t N> double factorAt(const std::array<double, N> &table, int item)
    {
        return item >= 0 && static_cast<std::size_t>(item) < N
                ? table[static_cast<std::size_t>(item)]
                : 1.0;
    }

    /// A stepper only ever moves one way: up it stops at `high`, down at `low`; the far bound
    /// keeps a typed giant inside int.
    int stepped(std::string_view text, int delta, int low, int high, char separator)
    {
        const double v = std::nearbyint(common::CleanStrToFloat(text, separator)) + delta;
        if (delta > 0)
            return static_cast<int>(std::clamp(v, -1e9, static_cast<double>(high)));
        return static_cast<int>(std::clamp(v, static_cast<double>(low), 1e9));
    }

} // namespace

double currentUnitFactor(int item)
{
    return factorAt(std::array{1.0, 1e3, 1e6, 1e9, 1e12}, item);
}

double potentialUnitFactor(int item)
{
    return factorAt(std::array{1.0, 1e3, 1e6, 1e9, 1e12}, item);
}

double resistanceUnitFactor(int item)
{
    return factorAt(std::array{1e-12, 1e-9, 1e-6, 1e-3, 1.0, 1e3, 1e6}, item);
}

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

int stepPointRange(std::string_view text, int delta, char separator)
{
    return stepped(text, delta, 1, RangeStepperMax, separator);
}

int stepDegree(std::string_view text, int delta, char separator)
{
    return stepped(text, delta, 0, MaxFitDegree, separator);
}

void FitState::apply(FitEvent event)
{
    Results.FitValid = 0;
    if (event == FitEvent::DiagramTypeClicked || event == FitEvent::DisplayModeClicked)
        Choices.disable();
}

} // namespace ovalis::processing::tools
