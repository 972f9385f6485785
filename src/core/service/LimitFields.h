#pragma once

#include "core/common/Result.h"
#include "core/instrument/ProtectiveLimits.h"

#include <array>
#include <string>

namespace ovalis::service {

/// The four rows of the protective-limits window in the order of ProtectiveLimits: potential
/// maximum and minimum (unit items "В", "мВ", "мкВ"), current maximum and minimum ("А", "мА",
/// "мкА", "нА", "пА").
using LimitTexts = std::array<std::string, 4>;
using LimitUnits = std::array<int, 4>;

/// What each row shows: the stored value times its unit's factor, in the general notation.
LimitTexts limitFieldTexts(
        const instrument::ProtectiveLimits &limits, const LimitUnits &units, char separator);

/// The four typed values divided by their units' factors. Every row is converted before any
/// result is given, so a text that is no number refuses the whole set with its message.
Result<instrument::ProtectiveLimits> limitsFromFields(
        const LimitTexts &texts, const LimitUnits &units, char separator);

/// The limits that "Отключить" puts in: values the instrument can never reach.
instrument::ProtectiveLimits disabledLimits();

/// The texts "Отключить" puts into the four rows, all at their first unit.
LimitTexts disabledLimitTexts();

/// A warning for a maximum at or below its minimum; empty when both pairs are in order.
std::string limitsWarning(const instrument::ProtectiveLimits &limits);

} // namespace ovalis::service
