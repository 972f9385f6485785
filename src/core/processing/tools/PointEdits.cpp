#include "core/processing/tools/PointEdits.h"

#include "core/common/NumericHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ovalis::processing::tools {

namespace {

    constexpr double IntLowest = -2147483647.0;
    constexpr double IntHighest = 2147483647.0;

    // Halves to even; a value that is not a number counts as 0.
    double rounded(double typed)
    {
        const double r = std::nearbyint(typed);
        return std::isnan(r) ? 0.0 : r;
    }

    int toInt(double r)
    {
        return static_cast<int>(std::clamp(r, IntLowest, IntHighest));
    }

} // namespace

int RoundToPoint(double typed, int lowest, int highest)
{
    return toInt(
            std::clamp(rounded(typed), static_cast<double>(lowest), static_cast<double>(highest)));
}

int SteppedUp(double typed, int highest)
{
    return toInt(std::min(rounded(typed) + 1.0, static_cast<double>(highest)));
}

int SteppedDown(double typed, int lowest)
{
    const double r = rounded(typed);
    return r >= lowest + 1.0 ? toInt(r - 1.0) : lowest;
}

bool PointEditRequestsRedraw(std::string_view text)
{
    static constexpr std::array<std::string_view, 6> Placeholders = {"0", "", "  ", ".", ",", "-"};
    for (const std::string_view p : Placeholders) {
        if (text == p)
            return false;
    }
    try {
        (void)common::CleanStrToFloat(text, '.');
        return true;
    } catch (const common::ConversionError &) {
        return false;
    }
}

} // namespace ovalis::processing::tools
