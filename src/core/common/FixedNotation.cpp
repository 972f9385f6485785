#include "core/common/FixedNotation.h"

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

    constexpr std::array<char, 200> twoDigitTable()
    {
        std::array<char, 200> table{};
        for (std::size_t k = 0; k < 100; ++k) {
            table[2 * k] = static_cast<char>('0' + k / 10);
            table[2 * k + 1] = static_cast<char>('0' + k % 10);
        }
        return table;
    }

    constexpr auto TwoDigits = twoDigitTable();

    /// Writes exactly `count` digits of `value` (which has no more) ending at `last`.
    void writeDigitsBackwards(char *last, std::uint64_t value, int count)
    {
        for (; count >= 2; count -= 2) {
            last -= 2;
            std::memcpy(last, &TwoDigits[2 * (value % 100)], 2);
            value /= 100;
        }
        if (count == 1)
            *--last = static_cast<char>('0' + value);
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
            if (remainder > half || (remainder == half && (result & 1) != 0))
                ++result;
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
        char *p = first;
        if ((bits >> 63) != 0)
            *p++ = '-';
        constexpr std::uint64_t Unit = PowersOf10[D];
        const std::uint64_t whole = scaled / Unit;
        const int wholeDigits = digitCount(whole);
        p += wholeDigits;
        writeDigitsBackwards(p, whole, wholeDigits);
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
