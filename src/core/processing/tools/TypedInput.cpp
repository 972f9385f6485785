/*
 * Turns typed edit text into numbers and the text to write back, and scales values between display
 * units and SI. Text goes through convert first, so a failed conversion comes back as an Error
 * carrying its message instead of an exception. The count functions then round before they apply
 * limits, while both text forms of the arrow step and the numeric one share a single calculation.
 * Unit scaling is a table lookup by item index, and no state is kept between calls.
 */
#include "core/processing/tools/TypedInput.h"

#include "core/common/NumericHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace ovalis::processing::tools {

namespace {

    // Factors by item index: a typed value is divided by its unit's factor to give SI.
    constexpr std::array<double, 5> ScaledUnitFactors{1.0, 1e3, 1e6, 1e9, 1e12};
    // This list runs from the largest unit down to the smallest, so factors below 1 enlarge the
    // value: 2 at index 3 becomes 2 / 1e-3 = 2000 ohms. The order must match the items of the unit
    // list.
    constexpr std::array<double, 7> ResistanceUnitFactors{1e-12, 1e-9, 1e-6, 1e-3, 1.0, 1e3, 1e6};

    template <std::size_t N>
    double fromUnit(double value, int index, const std::array<double, N> &factors)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= N)
            return value;
        return value / factors[static_cast<std::size_t>(index)];
    }

    // Only ConversionError becomes an Error; other exceptions still reach the caller.
    Result<double> convert(std::string_view text, char separator)
    {
        try {
            return common::TypedStrToFloat(text, separator);
        } catch (const common::ConversionError &e) {
            return Error{e.what()};
        }
    }

    // Rounds to the nearest integer, halves to even, kept within the int range.
    double roundedCount(double value)
    {
        // The largest 32-bit int, used with both signs, so 3e9 becomes 2147483647 before a caller
        // adds a step or casts.
        constexpr double Limit = 2147483647.0;
        return std::clamp(std::nearbyint(value), -Limit, Limit);
    }

    // The arrow's new value; none where the step leaves the value: a division by a factor of 0,
    // or a result past the largest number, which would write "INF" into the field.
    std::optional<double> arrowStep(double factor, double value, ArrowDirection direction)
    {
        if (direction == ArrowDirection::Divide && factor == 0.0)
            return std::nullopt;
        const double stepped = common::RoundSignificant5(
                direction == ArrowDirection::Multiply ? factor * value : value / factor);
        // Checked after rounding, so an overflow in either the arithmetic or the rounding leaves
        // the value alone.
        if (!std::isfinite(stepped))
            return std::nullopt;
        return stepped;
    }

} // namespace

Result<TypedNumber> ReadTypedNumber(std::string_view text, char separator)
{
    Result<double> value = convert(text, separator);
    if (!value)
        return Error{value.message()};
    return TypedNumber{*value, common::FloatToText(*value, separator)};
}

Result<TypedNumber> ReadTypedCount(std::string_view text, int min, int max, char separator)
{
    Result<double> value = convert(text, separator);
    if (!value)
        return Error{value.message()};
    // std::clamp requires min <= max, which callers must ensure.
    const double count =
            std::clamp(roundedCount(*value), static_cast<double>(min), static_cast<double>(max));
    return TypedNumber{count, std::to_string(static_cast<int>(count))};
}

Result<std::string> StepTypedCount(
        std::string_view text, int delta, int min, int max, char separator, StepLimits limits)
{
    Result<double> value = convert(text, separator);
    if (!value)
        return Error{value.message()};
    double count = roundedCount(*value) + delta;
    // With max 10, a typed 50 stepped by -1 gives 49 under Ahead, but 10 under Both.
    if (limits == StepLimits::Both)
        count = std::clamp(count, static_cast<double>(min), static_cast<double>(max));
    else
        count = delta > 0 ? std::min(count, static_cast<double>(max))
                          : std::max(count, static_cast<double>(min));
    return std::to_string(static_cast<long long>(count));
}

double ArrowValue(double factor, double value, ArrowDirection direction)
{
    // When the step is refused, the value comes back exactly as given, without rounding.
    return arrowStep(factor, value, direction).value_or(value);
}

Result<std::string> ArrowStep(std::string_view factorText, std::string_view valueText,
        ArrowDirection direction, char separator)
{
    Result<double> factor = convert(factorText, separator);
    if (!factor)
        return Error{factor.message()};
    // The factor is converted first, so its message is the one returned when both texts are bad.
    return ArrowStep(*factor, valueText, direction, separator);
}

Result<std::string> ArrowStep(
        double factor, std::string_view valueText, ArrowDirection direction, char separator)
{
    Result<double> value = convert(valueText, separator);
    if (!value)
        return Error{value.message()};
    const std::optional<double> stepped = arrowStep(factor, *value, direction);
    // Returning the typed text itself avoids reformatting an edit whose value did not change.
    if (!stepped)
        return std::string(valueText);
    return common::FloatToText(*stepped, separator);
}

double CurrentFromDisplayUnit(double value, int unitIndex)
{
    return fromUnit(value, unitIndex, ScaledUnitFactors);
}

double PotentialFromDisplayUnit(double value, int unitIndex)
{
    return fromUnit(value, unitIndex, ScaledUnitFactors);
}

double ResistanceFromDisplayUnit(double value, int unitIndex)
{
    return fromUnit(value, unitIndex, ResistanceUnitFactors);
}

double SimulationUnitScale(int unitIndex)
{
    if (unitIndex < 0 || static_cast<std::size_t>(unitIndex) >= ScaledUnitFactors.size())
        return 1.0;
    // Returns the factor without applying it: index 2 gives 1e6.
    return ScaledUnitFactors[static_cast<std::size_t>(unitIndex)];
}

} // namespace ovalis::processing::tools
