#pragma once

#include <string_view>

namespace ovalis::processing::tools {

/// A typed point number (already converted) rounded to the nearest integer, halves to even,
/// and kept within lowest..highest; a value that is not a number counts as 0.
int RoundToPoint(double typed, int lowest, int highest);

/// True when a key released in a point-range edit holding `text` asks for a redraw: the text is
/// none of the placeholders a user passes through while typing ("0", "", "  ", ".", ",", "-")
/// and converts as a number.
bool PointEditRequestsRedraw(std::string_view text);

} // namespace ovalis::processing::tools
