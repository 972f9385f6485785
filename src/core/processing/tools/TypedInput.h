#pragma once

#include "core/common/Result.h"

#include <string>
#include <string_view>

namespace ovalis::processing::tools {

/// A number typed into a tool tab, converted, and the text its edit is rewritten with.
struct TypedNumber
{
    double Value = 0.0;
    std::string Text;
};

/// The typed conversion of a number: tolerant of units and marks, but a text without a digit is
/// refused, as is one that is no number, with the message the user sees; the text comes back in
/// the general form.
Result<TypedNumber> ReadTypedNumber(std::string_view text, char separator);

/// A typed count: converted, rounded to the nearest integer (halves to even), clamped to
/// min..max and written back as an integer.
Result<TypedNumber> ReadTypedCount(std::string_view text, int min, int max, char separator);

/// Which limits a stepper holds: the one its step goes towards, so that a typed value beyond the
/// other moves by one towards it, or both, so that the result is always within them.
enum class StepLimits { Ahead, Both };

/// A stepper button beside an integer edit: the rounded value plus `delta` (+1 or -1), then
/// kept at most `max` when stepping up or at least `min` when stepping down, or within
/// min..max whichever way it steps (`StepLimits::Both`).
Result<std::string> StepTypedCount(std::string_view text, int delta, int min, int max,
        char separator, StepLimits limits = StepLimits::Ahead);

/// Direction of a simulation tab's parameter arrow.
enum class ArrowDirection {
    Multiply, ///< the upper arrow
    Divide, ///< the lower arrow
};

/// A parameter arrow of the simulation tabs: the value multiplied or divided by the factor and
/// kept to five or six significant digits; a factor of 0 leaves the value on division, and so
/// does a step whose result is no finite number.
double ArrowValue(double factor, double value, ArrowDirection direction);
/// The same on the typed texts, giving the edit's new text: its own text where the step leaves
/// the value.
Result<std::string> ArrowStep(std::string_view factorText, std::string_view valueText,
        ArrowDirection direction, char separator);
/// The same with a fixed factor (the arrows that change the factor itself).
Result<std::string> ArrowStep(
        double factor, std::string_view valueText, ArrowDirection direction, char separator);

/// SI value of a current typed in the processing current unit ("А" "мА" "мкА" "нА" "пА",
/// item index 0..4); any other index leaves the value as typed.
double CurrentFromDisplayUnit(double value, int unitIndex);
/// SI value of a potential typed in the processing potential unit ("В" "мВ" "мкВ" "нВ" "пВ").
double PotentialFromDisplayUnit(double value, int unitIndex);
/// Ohms of a resistance typed in the processing resistance unit ("ТОм" "ГОм" "МОм" "КОм" "Ом"
/// "мОм" "мкОм", item index 0..6).
double ResistanceFromDisplayUnit(double value, int unitIndex);

/// 1000 to the power of a simulation unit list's item index 0..4 ("Ом" "КОм" ..., "Ф" "мФ" ...,
/// "А" "мА" ...); no item (-1) or any other index gives 1, the value unscaled.
double SimulationUnitScale(int unitIndex);

} // namespace ovalis::processing::tools
