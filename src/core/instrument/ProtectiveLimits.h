#pragma once

#include "core/common/Result.h"

#include <filesystem>
#include <string>

namespace ovalis::instrument {

/// The user's protective limits: beyond them the instrument's protection acts.
struct ProtectiveLimits
{
    double PotentialLimitMax = 0.0; ///< V
    double PotentialLimitMin = 0.0; ///< V
    double CurrentLimitMax = 0.0; ///< A
    double CurrentLimitMin = 0.0; ///< A
};

/// "Def.txt" in the "CfgFiles" folder of the program folder `baseFolder`.
std::filesystem::path protectiveLimitsPath(const std::string &baseFolder);

/// Reads the four limits, one real per line in the order of ProtectiveLimits. A missing file, a
/// short one or a line that is no number is refused with a message naming the file and line.
Result<ProtectiveLimits> readProtectiveLimits(const std::filesystem::path &file);

/// Writes the four limits in the order of ProtectiveLimits, each in the 23-character real form
/// (100 is " 1.00000000000000E+0002"), to a temporary file renamed into place, so a failed write
/// keeps the previous file. A missing "CfgFiles" folder is created; a value that is not finite is
/// refused and nothing is written.
Status writeProtectiveLimits(const std::filesystem::path &file, const ProtectiveLimits &limits);

/// The limits the protective-limits window's "Отключить" sets: beyond any instrument's reach.
inline constexpr ProtectiveLimits ProtectionOffLimits{100.0, -100.0, 100.0, -100.0};

} // namespace ovalis::instrument
