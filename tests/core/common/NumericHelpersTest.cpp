/*
 * Checks the number helpers: decimal rounding for display, reading numbers from typed text,
 * writing them back as text, and a delay that keeps pumping. Each test is mostly a table of inputs
 * and expected results run through one loop, with a trace naming the failing row. Rounding and
 * parsing results are compared exactly, except for RoundSignificant5, which gets a small relative
 * tolerance. Texts that cannot be read are expected to throw ConversionError with a message
 * quoting them.
 */
#include "core/common/NumericHelpers.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>

using namespace ovalis::common;

namespace {

// The expected value is a decimal literal, so it is the double nearest to that decimal, and a
// correctly rounded quotient must hit that same double.
struct RoundingCase
{
    double x;
    double expected;
};

// Decimal rounding divides by an exact power of ten, a correctly rounded quotient, so the
// results compare exactly.
void expectExactRounding(double (*round)(double), std::initializer_list<RoundingCase> cases)
{
    for (const RoundingCase &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(round(c.x), c.expected);
    }
}

} // namespace

TEST(NumericHelpers, RoundSignificant5KeepsFiveOrSixDigits)
{
    struct Case
    {
        double x;
        double expected;
    };

    // Six digits while the leading digits lie below sqrt(10), five above; from
    // about 3.16e5 on the value is rounded to tens and more.
    const Case cases[] = {
            {987.654321, 987.65},
            {246.813579, 246.814},
            {0.000246813579, 0.000246814},
            {3.14159265, 3.14159},
            {9.87654321, 9.8765},
            {7.654321e6, 7.6543e6},
            {-246.813579, -246.814},
            {0.0, 0.0},
            {0.2 / 30000, 6.6667e-6},
            {1234567.0, 1234570.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        // The tolerance is relative to the expected value, so for 0 it is zero and the result must
        // be exactly 0.
        EXPECT_NEAR(RoundSignificant5(c.x), c.expected, std::abs(c.expected) * 1e-12);
    }
}

// Units and blanks are dropped and either mark is taken as the decimal one. Of several marks the
// first counts, so "2.468.642" reads as 2.468642. Text with no digit, such as "abc" or a lone "-",
// reads as 0, and so does a value too small for a double, such as 1e-400.
TEST(NumericHelpers, CleanStrToFloatToleratesUnitsBlanksAndEitherMark)
{
    struct Case
    {
        const char *text;
        double expected;
    };

    // The value never depends on the regional mark; the conversion is correctly rounded, so
    // results compare exactly.
    const Case cases[] = {
            {"12,5 мВ", 12.5},
            {"12.5", 12.5},
            {"2.468.642", 2.468642},
            {"+5", 5},
            {" -3e-2 ", -0.03},
            {"1,5E3 Ом", 1500},
            {"-,5", -0.5},
            {"abc", 0},
            {"", 0},
            {",", 0},
            {".", 0},
            {"-", 0},
            {"-0", 0},
            {",0", 0},
            {"0,", 0},
            {"0,0", 0},
            {"1e-400", 0},
    };
    // Each row runs under both regional marks and must give the same number.
    for (const char separator : {',', '.'}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.text) + " with " + separator);
            EXPECT_EQ(CleanStrToFloat(c.text, separator), c.expected);
        }
    }
}

TEST(NumericHelpers, CleanStrToFloatNamesTheRejectedText)
{
    struct Case
    {
        const char *text;
        const char *message;
    };

    // "Test" is refused although "abc" reads as 0: it holds an e, the letter that also marks an
    // exponent. A second sign or exponent, or a decimal mark inside the exponent, is refused too.
    // 1e999 is well formed but too large, so it gets the range message instead.
    const Case cases[] = {
            {"Test", "«Test» не является числом"},
            {"--5", "«--5» не является числом"},
            {"7-2", "«7-2» не является числом"},
            {"5 e", "«5 e» не является числом"},
            {"1e2e3", "«1e2e3» не является числом"},
            {"1e5,5", "«1e5,5» не является числом"},
            {"-,", "«-,» не является числом"},
            {"1e999", "Число «1e999» вне допустимого диапазона"},
    };
    for (const char separator : {',', '.'}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.text) + " with " + separator);
            try {
                CleanStrToFloat(c.text, separator);
                // Reached only if nothing was thrown. An exception of another type is not caught
                // here and fails the test through GoogleTest.
                ADD_FAILURE() << "accepted";
            } catch (const ConversionError &error) {
                // The message quotes the text as it was typed, so "5 e" keeps its blank.
                EXPECT_STREQ(error.what(), c.message);
            }
        }
    }
}

TEST(NumericHelpers, ATypedFieldWithoutADigitIsRefusedNotReadAsZero)
{
    // The same text goes through both readers: CleanStrToFloat gives 0 and TypedStrToFloat throws,
    // so an empty or wordy field is not mistaken for a typed zero.
    for (const char *text : {"abc", "xyz", "", " ", "-", ",", "мВ"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(CleanStrToFloat(text, ','), 0.0) << "files and pre-checks keep reading it as 0";
        try {
            TypedStrToFloat(text, ',');
            ADD_FAILURE() << "accepted";
        } catch (const ConversionError &error) {
            EXPECT_EQ(error.what(), "«" + std::string(text) + "» не является числом");
        }
    }
    // "0" has a digit and is accepted, so a zero that was really typed still gets through.
    const std::pair<const char *, double> numbers[] = {
            {"0", 0.0}, {"0,5 В", 0.5}, {"-2e-3", -2e-3}, {"1.5 мВ/с", 1.5}};
    for (const auto &[text, value] : numbers) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TypedStrToFloat(text, ','), value);
    }
}

// Everything but digits and minus signs is dropped before conversion, so marks and exponents lose
// their meaning: "12,7" becomes 127 and "1e3" becomes 13. A minus must stand first and only once.
// Unlike CleanStrToFloat, text without a digit is an error here.
TEST(NumericHelpers, CleanStrToIntKeepsDigitsAndMinusOnly)
{
    struct Case
    {
        const char *text;
        std::int32_t expected;
        const char *message; // non-null when the text is rejected
    };

    // The limits are tried on both sides: 2147483647 and -2147483648 are accepted, and one step
    // further gives the range message.
    const Case cases[] = {
            {"12,7", 127, nullptr},
            {"1e3", 13, nullptr},
            {" 42 шт", 42, nullptr},
            {"-0", 0, nullptr},
            {"-2147483648", INT32_MIN, nullptr},
            {"2147483647", INT32_MAX, nullptr},
            {"", 0, "«» не является целым числом"},
            {"шт", 0, "«шт» не является целым числом"},
            {"-", 0, "«-» не является целым числом"},
            {"--5", 0, "«--5» не является целым числом"},
            {"5-", 0, "«5-» не является целым числом"},
            {"2147483648", 0, "Число «2147483648» вне допустимого диапазона"},
            {"-2147483649", 0, "Число «-2147483649» вне допустимого диапазона"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            EXPECT_EQ(CleanStrToInt(c.text), c.expected);
            // A row that carries a message should have thrown, so getting here with one means the
            // text was wrongly accepted.
            EXPECT_EQ(c.message, nullptr) << "accepted";
        } catch (const ConversionError &error) {
            // Stops at an unexpected throw, since the comparison below needs a message to compare
            // with.
            ASSERT_NE(c.message, nullptr) << error.what();
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// The number of decimals grows as the value shrinks: none for 246.813, one for 24.6813, two for
// 2.46813. It ends at fourteen, so 1.5e-14 scales to 1.5 and becomes 2e-14, keeping one digit
// instead of three.
TEST(NumericHelpers, RoundSignificant3UsesStrictMagnitudeRows)
{
    expectExactRounding(RoundSignificant3,
            {
                    {246.813, 247},
                    {24.6813, 24.7},
                    {2.46813, 2.47},
                    {0.246813, 0.247},
                    {0.0246813, 0.0247},
                    {-0.05678, -0.0568},
                    {100, 100},
                    {1, 1},
                    {1.23456e-11, 1.23e-11},
                    {1e-12, 1e-12},
                    {1.5e-14, 2e-14}, // fourteen decimals, tie to even
                    {2.5e-14, 2e-14},
                    {0, 0},
            });
}

// The decimals depend on the size: none for 2468.5, one for 150.25, two for 98.7654, three for
// 0.1875. The tie rows are exact in binary, so the rule really decides them: 0.1875 scales to
// 187.5 and goes to 188, while 0.0625 scales to 62.5 and goes to 62.
TEST(NumericHelpers, RoundForDisplayTiesToEven)
{
    expectExactRounding(RoundForDisplay,
            {
                    {2468.5, 2468},
                    {2469.5, 2470},
                    {-2469.5, -2470},
                    {150.25, 150.2},
                    {98.7654, 98.77},
                    {0.1875, 0.188},
                    {0.0625, 0.062},
                    {1000, 1000},
                    {0, 0},
            });
}

// What matters is whether the display rounding gives 0. -0.00095 scales to -0.95 at three decimals
// and shows as -0.001, so it stays with that rule; 0.0004996 would scale to 0.4996 and vanish, so
// it takes three significant digits, 0.000500.
TEST(NumericHelpers, RoundForReadoutShowsAMeasuredSmallValueInsteadOfZero)
{
    expectExactRounding(RoundForReadout,
            {
                    // What RoundForDisplay would show as 0: three significant digits.
                    {0.000125, 0.000125},
                    {0.00045, 0.00045},
                    {-0.00012345, -0.000123},
                    {0.0004996, 0.0005},
                    {0.0005, 0.0005}, // a tie RoundForDisplay takes to the even 0
                    {1.2345e-12, 1.23e-12},
                    // Everything else as RoundForDisplay shows it, 0 included.
                    {-0.00095, -0.001},
                    {0.0625, 0.062},
                    {98.7654, 98.77},
                    {2469.5, 2470},
                    {0, 0},
            });
    // Too small to scale: kept as it is.
    EXPECT_EQ(RoundForReadout(1e-320), 1e-320);
}

TEST(NumericHelpers, RoundingPassesThroughWhatCannotBeScaled)
{
    // NaN, infinities, magnitudes beyond 2^63 once scaled, and values whose scale overflows
    // come back bit for bit.
    struct Case
    {
        // A function pointer does not print as a name, so each row carries one for the trace.
        const char *routine;
        double (*round)(double);
        double x;
    };

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 9.3e18 is just above 2^63, about 9.22e18, and has to come back untouched. Six digits of
    // 1e-305 would need a factor of 1e310, beyond the largest double of about 1.8e308.
    const Case cases[] = {
            {"RoundSignificant5", RoundSignificant5, nan},
            {"RoundSignificant5", RoundSignificant5, -inf},
            {"RoundSignificant5", RoundSignificant5, 1e-305},
            {"RoundSignificant5", RoundSignificant5, 4e-320},
            {"RoundSignificant3", RoundSignificant3, nan},
            {"RoundSignificant3", RoundSignificant3, inf},
            {"RoundSignificant3", RoundSignificant3, 1.23456789e19},
            {"RoundSignificant3", RoundSignificant3, -1.7e308},
            {"RoundForDisplay", RoundForDisplay, nan},
            {"RoundForDisplay", RoundForDisplay, -inf},
            {"RoundForDisplay", RoundForDisplay, 9.3e18},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.routine) + " " + std::to_string(c.x));
        // Compares bits because a NaN is unequal to itself, and so that even a changed sign or
        // payload would show.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(c.round(c.x)), std::bit_cast<std::uint64_t>(c.x));
    }
}

TEST(NumericHelpers, FloatToTextWritesFifteenDigitsFixedOrExponent)
{
    struct Case
    {
        double x;
        char separator;
        const char *expected;
    };

    // Fixed notation holds from 0.0001 up to fifteen digits before the mark; outside that range an
    // exponent follows, without a plus sign or leading zeros. Trailing zeros are dropped, so 0.1 +
    // 0.2 gives 0,3 once cut to fifteen digits, and negative zero loses its sign.
    const Case cases[] = {
            {1.5, ',', "1,5"},
            {100, ',', "100"},
            {0.1, ',', "0,1"},
            {0.0001, ',', "0,0001"},
            {0.00001, ',', "1E-5"},
            {-2.5e-7, ',', "-2,5E-7"},
            {1e15, ',', "1E15"},
            {1234.5678, ',', "1234,5678"},
            {1234.5678, '.', "1234.5678"},
            {-2.5e-7, '.', "-2.5E-7"},
            {0, ',', "0"},
            {-0.0, ',', "0"},
            {100000, '.', "100000"},
            {999999999999999, ',', "999999999999999"},
            {9.999999999999999e14, ',', "1E15"}, // the rounding carries into the exponent
            {0.1 + 0.2, ',', "0,3"},
            {1.0 / 3.0, '.', "0.333333333333333"},
            {-123456789012345678.0, ',', "-1,23456789012346E17"},
            {1e100, '.', "1E100"},
            {5e-324, ',', "4,94065645841247E-324"},
            {std::numeric_limits<double>::quiet_NaN(), ',', "NAN"},
            {std::numeric_limits<double>::infinity(), ',', "INF"},
            {-std::numeric_limits<double>::infinity(), ',', "-INF"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FloatToText(c.x, c.separator), c.expected);
    }
}

TEST(NumericHelpers, FloatToStrSepChangesOnlyTheFirstMark)
{
    struct Case
    {
        std::uint8_t mode;
        double x;
        char separator;
        const char *expected;
    };

    // Mode 1 turns the comma into a point and mode 2 turns the point into a comma; modes 3 and 7
    // keep the separator passed in. A number without a mark comes out the same in each of these
    // modes.
    const Case cases[] = {
            {1, 1.5, ',', "1.5"},
            {2, 1.5, ',', "1,5"},
            {3, 1.5, ',', "1,5"},
            {0, 1.5, ',', "1,5"},
            {2, 1.5, '.', "1,5"},
            {3, 1.5, '.', "1.5"},
            {7, 1.5, '.', "1.5"},
            {1, -2.5e-7, ',', "-2.5E-7"},
            {1, 2, ',', "2"},
            {2, 2, '.', "2"},
            {3, 2, ',', "2"},
            {0, 2, '.', "2"},
    };
    for (const Case &c : cases) {
        // to_string promotes the 8-bit mode to int, so the trace shows a number and not a
        // character.
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.expected);
        EXPECT_EQ(FloatToStrSep(c.mode, c.x, c.separator), c.expected);
    }
}

TEST(NumericHelpers, DelayMsWaitsTheFullTimeAndPumps)
{
    int pumps = 0;
    const auto pump = [&pumps] { ++pumps; };
    DelayMs(0, pump);
    DelayMs(-5, pump);
    // A zero or negative time returns at once, without a single pump.
    EXPECT_EQ(pumps, 0);

    // Ticks of 5 ms each, starting 16 ms before the 32-bit counter wraps.
    std::uint32_t tick = 0xFFFFFFF0u;
    // Each reading moves the clock on by 5 ms, so the number of readings fixes the simulated time
    // and the result does not depend on the machine.
    const auto tickMs = [&tick] {
        const std::uint32_t now = tick;
        tick += 5;
        return now;
    };
    // At 20 ms the counter has wrapped from 0xFFFFFFF0 to 4, and only the unsigned difference 4 -
    // 0xFFFFFFF0 = 20 still gives the elapsed time. Comparing against a precomputed end tick could
    // leave too early or too late.
    DelayMs(40, pump, tickMs);
    EXPECT_EQ(pumps, 7); // looks at 5, 10, ... 35 ms, leaves at 40
    // Nine readings of 5 ms each: the start, seven that pump, and the one at 40 ms that ends the
    // wait.
    EXPECT_EQ(tick, 0xFFFFFFF0u + 45u);

    // On the real clock: the start tick is taken mid-millisecond, hence the 1 ms allowance.
    pumps = 0;
    const auto start = std::chrono::steady_clock::now();
    DelayMs(15, pump);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(14));
    // How often the pump runs on the real clock depends on the machine, so only its having run at
    // all is checked.
    EXPECT_GT(pumps, 0);
}
