/*
 * Turns typed point numbers into usable indexes and decides whether a half-typed edit is worth a
 * redraw.
 */
#include "core/processing/tools/PointEdits.h"

#include "core/common/NumericHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ovalis::processing::tools {

int RoundToPoint(double typed, int lowest, int highest)
{
    // Halves to even; a value that is not a number counts as 0.
    double r = std::nearbyint(typed);
    // Must come before the clamp, which would pass NaN on to the cast.
    if (std::isnan(r))
        r = 0.0;
    // Clamped while still a double, because casting a value outside the range of int is undefined;
    // lowest must not exceed highest.
    return static_cast<int>(
            std::clamp(r, static_cast<double>(lowest), static_cast<double>(highest)));
}

bool PointEditRequestsRedraw(std::string_view text)
{
    static constexpr std::array<std::string_view, 6> Placeholders = {"0", "", "  ", ".", ",", "-"};
    for (const std::string_view p : Placeholders) {
        if (text == p)
            return false;
    }
    try {
        (void)common::TypedStrToFloat(text, '.');
        return true;
    } catch (const common::ConversionError &) {
        return false;
    }
}

} // namespace ovalis::processing::tools
