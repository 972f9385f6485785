/*
 * Reads numbers from typed text, rounds them for showing and writes them back as text, and also
 * offers a timed wait. The parsers first drop characters that cannot belong to a number, then let
 * std::from_chars convert the rest, and report bad input as ConversionError. The rounding
 * functions differ only in how they choose the count of decimals, and share one scaling step that
 * passes through a 64-bit integer. No state is kept between calls.
 */
#include "core/common/NumericHelpers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <optional>
#include <system_error>
#include <thread>

namespace ovalis::common {

namespace {

    // Rounding goes through a 64-bit signed integer; beyond it a double has no fraction left.
    constexpr double Int64Limit = 0x1p63;

    bool isDigit(char c)
    {
        return c >= '0' && c <= '9';
    }

    std::string quoted(std::string_view text)
    {
        return "«" + std::string(text) + "»";
    }

    [[noreturn]] void throwOutOfRange(std::string_view text)
    {
        throw ConversionError("Число " + quoted(text) + " вне допустимого диапазона");
    }

    // Checks [-]digits[.digits][(e|E)[-]digits] with at least one mantissa digit and returns the
    // decimal order of the leading nonzero digit (1 for 1..9, 0 for 0.1..0.9, 0 for a zero
    // mantissa); the exponent saturates, so only its sign and rough size are kept.
    std::optional<long long> decimalOrder(std::string_view s)
    {
        std::size_t i = 0;
        if (i < s.size() && s[i] == '-')
            ++i;
        bool point = false;
        bool anyDigit = false;
        bool nonzero = false;
        long long order = 0;
        for (; i < s.size() && (isDigit(s[i]) || s[i] == '.'); ++i) {
            if (s[i] == '.') {
                if (point)
                    return std::nullopt;
                point = true;
                continue;
            }
            anyDigit = true;
            // Zeros before the first nonzero digit do not count: "007" gives 1, while "0.05" loses
            // one for the zero after the point and gives -1.
            if (!point && (nonzero || s[i] != '0')) {
                nonzero = true;
                ++order;
            } else if (point && !nonzero) {
                if (s[i] == '0')
                    --order;
                else
                    nonzero = true;
            }
        }
        if (!anyDigit)
            return std::nullopt;
        if (i == s.size())
            return nonzero ? order : 0;
        if (s[i] != 'e' && s[i] != 'E')
            return std::nullopt;
        ++i;
        const bool negative = i < s.size() && s[i] == '-';
        if (negative)
            ++i;
        if (i == s.size())
            return std::nullopt;
        long long exponent = 0;
        for (; i < s.size(); ++i) {
            if (!isDigit(s[i]))
                return std::nullopt;
            // The cap keeps a long run of exponent digits from overflowing, yet is far beyond the
            // range of a double.
            exponent = std::min(exponent * 10 + (s[i] - '0'), 1'000'000LL);
        }
        return nonzero ? order + (negative ? -exponent : exponent) : 0;
    }

    // x rounded to the nearest multiple of 1/scale, ties to even. NaN, infinities, and values
    // whose scaled magnitude reaches 2^63 (or whose scale overflows) come back unchanged: they
    // cannot pass through the 64-bit integer, and a double that large is already whole.
    double roundScaled(double x, double scale)
    {
        const double scaled = x * scale;
        // The comparison is negated so that NaN, which fails every comparison, also returns here.
        // A zero scale would end in 0 / 0.
        if (!(std::fabs(scaled) < Int64Limit) || scale == 0.0)
            return x;
        // Passing through the integer also drops the sign of zero: a small negative value that
        // rounds away gives 0, not -0.
        return static_cast<double>(static_cast<std::int64_t>(std::nearbyint(scaled))) / scale;
    }

    // Decimals by the first threshold that |x| strictly exceeds; past the last one, `fallback`.
    template <std::size_t N>
    double roundByMagnitude(double x, const std::array<double, N> &thresholds, int fallback)
    {
        // The index of the threshold is itself the number of decimals. With {1000, 100, 10}, 250
        // passes at index 1 and keeps one decimal; exactly 1000 is not above 1000, so it keeps one
        // as well. NaN passes none and takes the fallback.
        int decimals = fallback;
        for (std::size_t k = 0; k < N; ++k) {
            if (std::fabs(x) > thresholds[k]) {
                decimals = static_cast<int>(k);
                break;
            }
        }
        return roundScaled(x, std::pow(10.0, decimals));
    }

    std::uint32_t steadyTickMs()
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        // The cast keeps the low 32 bits, so the counter wraps about every 49.7 days; callers may
        // use only differences of it.
        return static_cast<std::uint32_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }

} // namespace

// Filters the text before converting it: "1 234,5" becomes "1234.5" and "1e+5" becomes "1e5". Only
// the first mark is kept, so "1.234,5" reads as 1.2345.
double CleanStrToFloat(std::string_view text, char /*separator*/)
{
    // Every mark of either kind is read as the regional one, so the value never depends on it;
    // the text is kept with '.' for the locale-independent conversion.
    std::string kept;
    bool point = false;
    for (const char c : text) {
        if (c == '.' || c == ',') {
            if (!point)
                kept.push_back('.');
            point = true;
        } else if (isDigit(c) || c == '-' || c == 'e' || c == 'E') {
            kept.push_back(c);
        }
    }
    // Text that leaves nothing, or only a lone sign or mark, counts as zero here; TypedStrToFloat
    // is the stricter entry.
    for (const std::string_view zero : {"", "-", "-0", ".", ".0", "0."}) {
        if (kept == zero)
            return 0.0;
    }

    // std::from_chars reports too large and too small with the same error and leaves the value
    // unset, so the order tells them apart: "1e400" has order 401 and throws, "1e-400" has order
    // -399 and gives 0.
    const std::optional<long long> order = decimalOrder(kept);
    if (!order)
        throw ConversionError(quoted(text) + " не является числом");
    double value = 0.0;
    const auto [end, error] = std::from_chars(kept.data(), kept.data() + kept.size(), value);
    if (error == std::errc::result_out_of_range) {
        if (*order > 0)
            throwOutOfRange(text);
        return 0.0; // below the smallest subnormal: the nearest double is zero
    }
    if (error != std::errc() || end != kept.data() + kept.size())
        throw ConversionError(quoted(text) + " не является числом");
    return value;
}

double TypedStrToFloat(std::string_view text, char separator)
{
    // Without this check an empty field or a lone "-" would come back from CleanStrToFloat as 0.
    if (std::none_of(text.begin(), text.end(), [](char c) { return isDigit(c); }))
        throw ConversionError(quoted(text) + " не является числом");
    return CleanStrToFloat(text, separator);
}

std::int32_t CleanStrToInt(std::string_view text)
{
    // Spaces and letters vanish, so "1 200" reads as 1200. A minus is kept wherever it stands:
    // "3-4" stops the conversion at the second character and is refused by the end check below.
    std::string kept;
    for (const char c : text) {
        if (isDigit(c) || c == '-')
            kept.push_back(c);
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(kept.data(), kept.data() + kept.size(), value);
    if (error == std::errc::result_out_of_range)
        throwOutOfRange(text);
    if (kept.empty() || error != std::errc() || end != kept.data() + kept.size())
        throw ConversionError(quoted(text) + " не является целым числом");
    return value;
}

double RoundSignificant5(double x)
{
    // The logarithm goes to the nearest integer, not down, so five or six digits remain: 1234.5678
    // has order 3 and gives 1234.57, 5678.1234 has order 4 and gives 5678.1. Zero is set apart
    // because its logarithm is infinite.
    const double order = x == 0.0 ? 0.0 : std::nearbyint(std::log10(std::fabs(x)));
    return roundScaled(x, std::pow(10.0, 5.0 - order));
}

double RoundSignificant3(double x)
{
    // Each step down by ten adds a decimal, which keeps three significant digits: 0.012345 is
    // above 0.01, gets four decimals and gives 0.0123. Above 100 all whole digits stay, and from
    // 1e-11 down the decimals stop at 14.
    static constexpr std::array<double, 14> Thresholds = {
            100, 10, 1, 0.1, 0.01, 0.001, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10, 1e-11};
    return roundByMagnitude(x, Thresholds, 14);
}

double RoundForDisplay(double x)
{
    static constexpr std::array<double, 3> Thresholds = {1000, 100, 10};
    return roundByMagnitude(x, Thresholds, 3);
}

double RoundForReadout(double x)
{
    // A nonzero value that display rounding would show as 0 keeps three significant digits
    // instead: 0.00012345 has a floored logarithm of -4, so six decimals, and gives 0.000123.
    const double shown = RoundForDisplay(x);
    if (shown != 0.0 || x == 0.0 || !std::isfinite(x))
        return shown;
    const int decimals = 2 - static_cast<int>(std::floor(std::log10(std::fabs(x))));
    return roundScaled(x, std::pow(10.0, decimals));
}

std::string FloatToText(double x, char separator)
{
    if (std::isnan(x))
        return "NAN";
    if (std::isinf(x))
        return x < 0 ? "-INF" : "INF";
    if (x == 0.0)
        return "0";

    // "d.dddddddddddddde±XX": fifteen significant digits, rounded by the exact binary value.
    std::array<char, 32> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(x),
            std::chars_format::scientific, 14);
    const std::string_view scientific(buffer.data(), written.ptr);
    const std::size_t ePos = scientific.find('e');
    std::string digits =
            std::string(1, scientific[0]) + std::string(scientific.substr(2, ePos - 2));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string_view exponentText = scientific.substr(ePos + 1);
    // std::from_chars does not accept a leading plus.
    if (exponentText.front() == '+')
        exponentText.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    const int e = exponent + 1; // digits read as 0.d1d2d3... times 10^e

    std::string out = x < 0 ? "-" : "";
    // Plain notation serves this range of e, the exponent form the rest: 0.000123 has e = -3 and
    // stays as it is, 0.0000123 becomes "1.23E-5" and 1e15, with e = 16, becomes "1E15".
    if (e >= -3 && e <= 15) {
        if (e <= 0) {
            out += '0';
            out += separator;
            out.append(static_cast<std::size_t>(-e), '0');
            out += digits;
        } else {
            const auto whole = static_cast<std::size_t>(e);
            // Digits trimmed above are put back as zeros: 1500 holds "15" with e = 4, so two zeros
            // follow and no separator is written.
            if (digits.size() <= whole) {
                out += digits;
                out.append(whole - digits.size(), '0');
            } else {
                out += digits.substr(0, whole);
                out += separator;
                out += digits.substr(whole);
            }
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += separator;
            out += digits.substr(1);
        }
        out += 'E';
        out += std::to_string(e - 1);
    }
    return out;
}

std::string FloatToStrSep(std::uint8_t mode, double x, char separator)
{
    std::string text = FloatToText(x, separator);
    char mark = separator;
    switch (mode) {
    case 1:
        mark = '.';
        break;
    case 2:
        mark = ',';
        break;
    case 3:
        break;
    default:
        return text;
    }
    // Text without a mark, such as "1500" or "NAN", passes unchanged.
    const std::size_t pos = text.find_first_of(".,");
    if (pos != std::string::npos)
        text[pos] = mark;
    return text;
}

void DelayMs(std::int32_t ms, const std::function<void()> &pump)
{
    DelayMs(ms, pump, steadyTickMs);
}

// Polls the counter about once a millisecond and runs `pump` between polls, so a slow pump
// lengthens the wait. An empty `pump` is allowed, but `tickMs` must be callable. From a start of
// 4294967280, a reading of 4 counts as 20 ms elapsed.
void DelayMs(std::int32_t ms, const std::function<void()> &pump,
        const std::function<std::uint32_t()> &tickMs)
{
    if (ms <= 0)
        return;
    const std::uint32_t start = tickMs();
    const auto wanted = static_cast<std::uint32_t>(ms);
    // Unsigned difference: the elapsed time stays right across the counter's wrap.
    while (static_cast<std::uint32_t>(tickMs() - start) < wanted) {
        if (pump)
            pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace ovalis::common
