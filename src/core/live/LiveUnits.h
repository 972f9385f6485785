#pragma once

#include "core/settings/DisplayUnits.h"

#include <string>

namespace ovalis::live {

/// The factors that turn SI values into the display units of the measurement window, with the
/// unit texts its captions use. A unit index outside its table gives the factor 1 and an empty
/// caption.
struct LiveUnits
{
    double Potential = 1.0;
    double Current = 1.0; ///< also the factor of power
    double Time = 1.0;
    double Charge = 1.0;
    double Impedance = 1.0;
    std::string PotentialCaption;
    std::string CurrentCaption;
    std::string PowerCaption;
    std::string TimeCaption;
    std::string ChargeCaption;
    std::string ImpedanceCaption;

    friend bool operator==(const LiveUnits &, const LiveUnits &) = default;
};

LiveUnits liveUnits(const settings::DisplayUnits &units);

} // namespace ovalis::live
