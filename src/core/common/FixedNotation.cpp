#include "core/common/FixedNotation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <utility>

namespace ovalis::common {

namespace {

    // Both compilers the program builds with have 128-bit integers; pedantic mode names them so.
    __extension__ typedef unsigned __int128 Wide;

    /// Decimals taken by the integer path: 10^19 is the largest power of ten in 64 bits.
    constexpr int MaxFastDecimals = 19;

    constexpr std::array<std::uint64_t, MaxFastDecimals + 1> powersOf(std::uint64_t base)
    {
        std::array<std::uint64_t, MaxFastDecimals + 1> powers{};
        powers[0] = 1;
        for (std::size_t k = 1; k < powers.size(); ++k)
            powers[k] = powers[k - 1] * base;
        return powers;
    }

    constexpr auto PowersOf5 = powersOf(5);
    constexpr auto PowersOf10 = powersOf(10);

    /// The eight digits of `value` (below 10^8), leading zeros included, as the eight bytes
    /// of text to store. The digits are split in halves, quarters and single digits inside one
    /// 64-bit word, each split one multiplication for all of them: a point line's numbers then
    /// cost a few multiplications rather than a chain of divisions, each waiting for the one
    /// before it.
    std::uint64_t eightDigitsText(std::uint64_t value)
    {
        // Each step: the quotient of every lane by 10^k (a multiplication and a shift, exact
        // over the lane's range) moves up into a lane of its own while the remainder stays.
        const std::uint64_t halves =
                value + ((std::uint64_t{1} << 32) - 10000) * ((value * 109951163) >> 40);
        const std::uint64_t quarters = halves
                + ((std::uint64_t{1} << 16) - 100)
                        * (((halves * 10486) >> 20) & ((std::uint64_t{0x7F} << 32) | 0x7F));
        const std::uint64_t digits = quarters
                + ((std::uint64_t{1} << 8) - 10)
                        * (((quarters * 103) >> 10) & 0x000F'000F'000F'000FULL);
        // The lowest byte holds the last digit, which a little-endian machine stores first.
        const std::uint64_t text = digits | 0x3030'3030'3030'3030ULL;
        if constexpr (std::endian::native == std::endian::little)
            return __builtin_bswap64(text);
        return text;
    }

    /// The first `count` (1..8) bytes of `text` moved to where they are stored first.
    std::uint64_t lastDigitsText(std::uint64_t text, int count)
    {
        const auto dropped = static_cast<unsigned>(8 * (8 - count));
        if constexpr (std::endian::native == std::endian::little)
            return text >> dropped;
        return text << dropped;
    }

    /// Writes exactly `count` digits of `value` (which has no more) ending at `last`. Inlined,
    /// so that a count known to the caller unrolls.
    [[gnu::always_inline]] inline void writeDigitsBackwards(
            char *last, std::uint64_t value, int count)
    {
        for (; count >= 8; count -= 8) {
            last -= 8;
            const std::uint64_t text = eightDigitsText(value % 100'000'000);
            std::memcpy(last, &text, sizeof text);
            value /= 100'000'000;
        }
        if (count > 0) {
            const std::uint64_t text = eightDigitsText(value);
            std::memcpy(last - count, reinterpret_cast<const char *>(&text) + (8 - count),
                    static_cast<std::size_t>(count));
        }
    }

    int digitCount(std::uint64_t value)
    {
        int count = 1;
        for (std::uint64_t limit = 10; count < 20 && value >= limit; limit *= 10)
            ++count;
        return count;
    }

    /// The value times 10^D rounded to an integer, ties to even, when it fits 64 bits.
    template <int D>
    bool scaledInteger(std::uint64_t significand, int exponent, std::uint64_t &scaled)
    {
        // significand * 2^exponent * 10^D = significand * 5^D * 2^(exponent + D), where the
        // first product stays below 2^98 and the shift is exact or rounded from its remainder.
        const Wide product = static_cast<Wide>(significand) * PowersOf5[D];
        const int shift = exponent + D;
        if (shift < 0 && shift > -64) {
            // The usual magnitudes: the product's halves shifted in 64-bit words, as a shift of
            // the whole 128 bits by a variable count costs several times more.
            const auto right = static_cast<unsigned>(-shift);
            const auto high = static_cast<std::uint64_t>(product >> 64);
            const auto low = static_cast<std::uint64_t>(product);
            if ((high >> right) != 0)
                return false;
            const std::uint64_t truncated = (low >> right) | (high << (64 - right));
            const std::uint64_t remainder = low & ((std::uint64_t{1} << right) - 1);
            const std::uint64_t half = std::uint64_t{1} << (right - 1);
            // Without a branch: whether the rest is above a half is as good as random.
            scaled = truncated
                    + (static_cast<std::uint64_t>(remainder > half)
                            | (static_cast<std::uint64_t>(remainder == half) & truncated & 1));
            return scaled >= truncated;
        }
        Wide result = 0;
        if (shift >= 0) {
            if (shift >= 64 || (product >> (64 - shift)) != 0)
                return false;
            result = product << shift;
        } else if (shift > -100) {
            const int right = -shift;
            result = product >> right;
            const Wide remainder = product - (result << right);
            const Wide half = static_cast<Wide>(1) << (right - 1);
            // Without a branch: whether the rest is above a half is as good as random.
            result += static_cast<unsigned>(remainder > half)
                    | (static_cast<unsigned>(remainder == half)
                            & static_cast<unsigned>(result & 1));
        }
        // Beyond a shift of 100 the product is below a half, so the value rounds to 0.
        if ((result >> 64) != 0)
            return false;
        scaled = static_cast<std::uint64_t>(result);
        return true;
    }

    template <int D> char *writeFixed(char *first, double x)
    {
        const auto bits = std::bit_cast<std::uint64_t>(x);
        const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
        const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
        std::uint64_t scaled = 0;
        if (biased == 0x7FF
                || !scaledInteger<D>(biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52),
                        biased == 0 ? -1074 : biased - 1075, scaled))
            return std::to_chars(first, first + FixedCharsSize, x, std::chars_format::fixed, D).ptr;
        // The sign, the count of whole digits and the digits go without a branch: the signs
        // and magnitudes of a file's columns alternate as they come.
        char *p = first;
        *p = '-';
        p += bits >> 63;
        constexpr std::uint64_t Unit = PowersOf10[D];
        const std::uint64_t whole = scaled / Unit;
        if (whole < 100'000'000) {
            const std::uint64_t digits = eightDigitsText(whole);
            // The leading zeros are the bytes stored first that hold '0'.
            const std::uint64_t zeros = digits ^ 0x3030'3030'3030'3030ULL;
            const int leading =
                    (std::endian::native == std::endian::little ? std::countr_zero(zeros)
                                                                : std::countl_zero(zeros))
                    / 8;
            const int wholeDigits = std::max(1, 8 - leading);
            const std::uint64_t text = lastDigitsText(digits, wholeDigits);
            std::memcpy(p, &text, sizeof text);
            p += wholeDigits;
        } else {
            const int wholeDigits = digitCount(whole);
            p += wholeDigits;
            writeDigitsBackwards(p, whole, wholeDigits);
        }
        if constexpr (D > 0) {
            *p++ = '.';
            p += D;
            writeDigitsBackwards(p, scaled % Unit, D);
        }
        return p;
    }

    using Writer = char *(*)(char *, double);

    template <std::size_t... D>
    constexpr std::array<Writer, sizeof...(D)> writers(std::index_sequence<D...>)
    {
        return {&writeFixed<static_cast<int>(D)>...};
    }

    constexpr auto Writers = writers(std::make_index_sequence<MaxFastDecimals + 1>());

} // namespace

char *toFixedChars(char *first, double x, int decimals)
{
    if (decimals >= 0 && decimals <= MaxFastDecimals)
        return Writers[static_cast<std::size_t>(decimals)](first, x);
    return std::to_chars(first, first + FixedCharsSize, x, std::chars_format::fixed, decimals).ptr;
}

} // namespace ovalis::common
