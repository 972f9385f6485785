#pragma once

#include "core/techniques/ModeKind.h"

#include <string>
#include <vector>

namespace ovalis::techniques {

/// The panels whose "Описание" button explains a technique.
enum class DescriptionPanel {
    Stationary, ///< BitBtn26
    Steps, ///< BitBtn27
    LinearSweep, ///< BitBtn28
    CyclicSweeps, ///< BitBtn25: cyclic, pulse and multicycle sweeps
    Table, ///< BitBtn30: arbitrary chrono and arbitrary pulse
    Impedance, ///< BitBtn29
};

/// The description a panel's button shows for the chosen kind, line by line; empty when the
/// panel does not describe that kind. The transition line of the table kinds depends on the
/// instrument's channel count.
std::vector<std::string> techniqueDescription(
        DescriptionPanel panel, ModeKind kind, int channelCount);

/// The help of the pulse-count fields.
std::vector<std::string> pulseCountHelp();

/// The editor's regions that feed the help window.
enum class HelpRegion {
    Window,
    ListBox1,
    Panel11,
    Panel1,
    Chart1,
    Panel2,
    BitBtn1,
    Panel8,
    Panel5,
    Panel6,
    Panel7,
    Panel9,
    Panel10,
    Panel3,
    Panel4,
    Edit28,
    Label48,
    StringGrid1,
    BitBtn31,
};

/// The help texts of a region: the first line, then the further ones (an empty one included).
std::vector<std::string> contextHelp(HelpRegion region);

} // namespace ovalis::techniques
