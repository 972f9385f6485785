/*
 * Compares toFixedChars with std::to_chars in fixed notation, which serves as the reference,
 * character by character. Both are wrapped to return strings, and expectSameText runs them over a
 * list of values at one number of decimals. The lists go from hand-picked edge values through the
 * points of a long run to random doubles.
 */
#include "core/common/FixedNotation.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace ovalis::common {
namespace {

    std::string ours(double x, int decimals)
    {
        char buffer[FixedCharsSize];
        return std::string(buffer, toFixedChars(buffer, x, decimals));
    }

    std::string standard(double x, int decimals)
    {
        char buffer[FixedCharsSize];
        auto [end, error] = std::to_chars(
                buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function
        // returns a string.
        EXPECT_EQ(error, std::errc());
        return std::string(buffer, end);
    }

    /// Fails with the first differing value only, so a broken path reports once.
    template <typename Values> void expectSameText(const Values &values, int decimals)
    {
        for (double x : values) {
            const std::string expected = standard(x, decimals);
            const std::string got = ours(x, decimals);
            if (got != expected) {
                // The bit pattern names the failing double exactly, including the sign of a zero
                // and the payload of a NaN.
                ADD_FAILURE() << "decimals " << decimals << ", bits 0x" << std::hex
                              << std::bit_cast<std::uint64_t>(x) << ": " << got << " instead of "
                              << expected;
                return;
            }
        }
    }

    TEST(FixedNotation, EdgeValuesAsTheStandardConversion)
    {
        const double tiny = std::numeric_limits<double>::denorm_min();
        // 0.5, 1.5 and 2.5 are exact ties at no decimals and give 0, 2 and 2; 0.125 and 0.375 are
        // ties at two and give 0.12 and 0.38. 18446744.073709551615 times 10^12 is 2^64 - 1, the
        // largest unsigned 64-bit integer.
        const std::vector<double> values{0.0, -0.0, 1.0, -1.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375,
                5e-13, 1.5e-12, 2.5e-12, -5e-13, 1e-300, -1e-20, tiny, -tiny,
                std::numeric_limits<double>::min(), 9.999999999999, 0.9999999999995,
                999999.9999999995, 18446744.073709551615, 18446744.073709552, 1.8446744073709552e19,
                9007199254740993.0, 123456789012345678.0, 1e22, 1e35, -1e35, 1.7976931348623157e308,
                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                std::numeric_limits<double>::quiet_NaN()};
        // 10^19 still fits an unsigned 64-bit integer and 10^20 does not, so 19 and 20 lie on both
        // sides of that limit.
        for (int decimals : {0, 1, 2, 3, 5, 6, 7, 12, 14, 18, 19, 20, 25, 40})
            expectSameText(values, decimals);
    }

    // The points a long run writes: three floats widened, 12 decimals, as the channel file has
    // them, over a run of 745 000 points.
    TEST(FixedNotation, EveryValueOfALongRunAsTheStandardConversion)
    {
        std::vector<double> values;
        values.reserve(3 * 745'000);
        for (int k = 1; k <= 745'000; ++k) {
            // Every k here is below 2^24, so the conversion to float is exact.
            const auto x = static_cast<float>(k);
            values.push_back(static_cast<double>(0.5F + x * 1e-6F));
            // This series starts negative and changes sign around k = 125 000, so tiny values of
            // both signs are covered.
            values.push_back(static_cast<double>(-1.25e-6F + x * 1e-11F));
            values.push_back(static_cast<double>(x * 1e-3F));
        }
        expectSameText(values, 12);
    }

    TEST(FixedNotation, RandomDoublesAsTheStandardConversion)
    {
        // A fixed seed gives the same sequence on each run, so a failure can be repeated.
        std::mt19937_64 random(20261212);
        std::vector<double> anyBits;
        std::vector<double> usual;
        std::vector<double> halves;
        std::uniform_real_distribution<double> exponent(-16.0, 12.0);
        std::uniform_int_distribution<std::int64_t> ticks(
                -4'000'000'000'000LL, 4'000'000'000'000LL);
        for (int k = 0; k < 100'000; ++k) {
            // Any 64 bits make a double, so infinities, NaNs and subnormals can turn up as well.
            double x = std::bit_cast<double>(random());
            anyBits.push_back(x);
            const double magnitude = std::pow(10.0, exponent(random));
            usual.push_back(random() % 2 == 0 ? magnitude : -magnitude);
            usual.push_back(static_cast<double>(static_cast<float>(usual.back())));
            // An odd number of 2^-13 steps ends in a 5 at the 13th decimal: a tie at 12.
            halves.push_back(static_cast<double>(2 * ticks(random) + 1) * 0x1p-13);
        }
        for (int decimals : {0, 6, 7, 12, 14, 19}) {
            SCOPED_TRACE(decimals);
            expectSameText(anyBits, decimals);
            expectSameText(usual, decimals);
            expectSameText(halves, decimals);
        }
    }

} // namespace
} // namespace ovalis::common
