#pragma once

#include <cstddef>

namespace ovalis::common {

/// Room enough for any text toFixedChars writes with up to 40 decimals.
inline constexpr std::size_t FixedCharsSize = 360;

/// Writes `x` in fixed notation with `decimals` (0..40) decimals at `first` and returns the end:
/// the very text of std::to_chars(first, last, x, std::chars_format::fixed, decimals), rounded by
/// the exact binary value with ties to even, the sign of -0 kept. `first` must have
/// FixedCharsSize bytes of room. The data files write millions of numbers this way, so the
/// usual magnitudes take an integer path several times faster than the general conversion.
char *toFixedChars(char *first, double x, int decimals);

} // namespace ovalis::common
