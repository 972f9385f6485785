#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ovalis::common {

/// A typed or stored text that is no number; the message names the text and is shown as is.
class ConversionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The tolerant conversion of typed numbers: units, blanks and either decimal mark are accepted.
/// `separator` is the regional decimal separator (',' or '.'); as the first mark of either kind is
/// read as it, the value does not depend on it. Throws ConversionError.
double CleanStrToFloat(std::string_view text, char separator);

/// CleanStrToFloat for a field the user types in a window: a text without a single digit is
/// refused (ConversionError) instead of being read as 0, so that no value is applied that the
/// user never typed.
double TypedStrToFloat(std::string_view text, char separator);

/// The tolerant conversion of typed integers: only digits and '-' count. Throws ConversionError.
std::int32_t CleanStrToInt(std::string_view text);

/// Five or six significant digits, ties to even.
double RoundSignificant5(double x);
/// Three significant digits by the magnitude table, ties to even.
double RoundSignificant3(double x);
/// 0 to 3 decimals by magnitude, ties to even.
double RoundForDisplay(double x);
/// RoundForDisplay for a measured value shown live (channel table, big readouts): a value that
/// it would show as 0 but that is not 0 keeps three significant digits instead, so that a
/// current of a fraction of a milliampere shown in amperes never reads as no current at all.
double RoundForReadout(double x);

/// The general number-to-text conversion every window shows numbers with: 15 significant
/// digits, fixed notation for 1e-4 <= |x| < 1e15, else "1,5E-7" style; `separator` is the
/// decimal mark written. NaN and infinities are written "NAN", "INF" and "-INF".
std::string FloatToText(double x, char separator);

/// FloatToText with the decimal mark chosen by `mode`: 1 '.', 2 ',', 3 the regional `separator`;
/// any other mode keeps the text as converted.
std::string FloatToStrSep(std::uint8_t mode, double x, char separator);

/// Waits `ms` milliseconds on a wrapping 32-bit millisecond tick, calling `pump` on each turn
/// so the windows stay alive; 0 or less returns at once without pumping.
void DelayMs(std::int32_t ms, const std::function<void()> &pump);

/// The same wait on the millisecond tick source `tickMs`, so a wrap of the counter can be shown.
void DelayMs(std::int32_t ms, const std::function<void()> &pump,
        const std::function<std::uint32_t()> &tickMs);

} // namespace ovalis::common
