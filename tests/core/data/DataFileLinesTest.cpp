/*
 * Pins down the text form of data-file lines and checks that reading them gives exact values. The
 * writer collects lines and passes bytes to a sink callback, so the tests gather the output in a
 * string and call flush before they look at it. For reading, a slow token-by-token parser in this
 * file serves as the reference, and ParseDataLine must agree with it bit for bit on awkward lines,
 * fixture files, generated points and random digit strings. Numbers are checked first on their own
 * through FixedReal and parseDataNumber, since the line tests build on both.
 */
#include "core/data/DataFileLines.h"

#include "TestFiles.h"
#include "core/data/ExperimentDataFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

using namespace ovalis::data;

TEST(DataFileNumbers, FixedRealPadsButNeverCuts)
{
    struct Case
    {
        double value;
        int width;
        int decimals;
        const char *text;
    };

    // The width is a minimum: 1.0 with 6 decimals has 8 characters and gets two blanks to reach
    // 10, while 100000.000000 has 13 and stays whole. Very large magnitudes switch to the exponent
    // form, where a positive number carries a blank in place of the sign. NaN and infinity are
    // written as a padded zero, and negative zero loses its sign.
    const Case cases[] = {
            {0.1234567, 5, 7, "0.1234567"},
            {-0.25, 5, 7, "-0.2500000"},
            {1.0, 10, 6, "  1.000000"},
            {-3.25, 10, 6, " -3.250000"},
            {100000.0, 10, 6, "100000.000000"},
            {1.5e-6, 5, 12, "0.000001500000"},
            {double(0.1f), 5, 12, "0.100000001490"}, // live values are single precision
            {4e-13, 5, 12, "0.000000000000"},
            {0.05, 5, 14, "0.05000000000000"},
            {2.5e36, 5, 7, " 2.50000000000000E+0036"},
            {-1e40, 10, 6, "-1.00000000000000E+0040"},
            {std::numeric_limits<double>::quiet_NaN(), 5, 7, "0.0000000"},
            {-std::numeric_limits<double>::infinity(), 10, 6, "  0.000000"},
            {-0.0, 5, 7, "0.0000000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FixedReal(c.value, c.width, c.decimals), c.text);
    }
}

TEST(DataFileNumbers, ReadsEveryWrittenFormAndTheTolerantOnes)
{
    struct Case
    {
        const char *text;
        std::optional<double> value;
    };

    // A comma serves as the decimal point and text after a number is ignored, so "1,5 В" gives
    // 1.5. A number that overflows or breaks off, such as "1e999" or "1e", gives no value at all
    // instead of a wrong one.
    const Case cases[] = {
            {" 1.50000000000000E-0003", 0.0015},
            {"-2.50000000000000E+0001", -25.0},
            {"0.100000001490", 0.100000001490},
            {"  -3.250000", -3.25},
            {"12,5", 12.5},
            {"7", 7.0},
            {"-0", 0.0},
            {"", 0.0}, // an empty value counts as 0, as typed numbers do
            {"1,5 В", 1.5},
            {"1e999", std::nullopt},
            {"1e", std::nullopt},
            {"--5", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseDataNumber(c.text), c.value);
    }
    // Negative zero compares equal to zero, so the table above cannot tell them apart and the sign
    // bit is tested directly.
    EXPECT_FALSE(std::signbit(*parseDataNumber("-0.0")));
}

TEST(DataFileLines, LineFormsInCp1251WithCrLf)
{
    std::string out;
    {
        DataFileLineWriter lines([&out](std::string_view bytes) { out += bytes; });
        // Line breaks inside a text would split the line in the file. CR, LF and tab each become
        // one blank, which is why two blanks stand before the 2 in the expected bytes.
        lines.textLine("us", "Опыт\r\n2\tб");
        lines.integerLine("cn", 3);
        lines.textRealLine("ws", 125.0);
        lines.fixedRealLine("se", -0.25, 5, 7);
        lines.fixedRealPointLine("dz", 0.1, 1500.0, -800.0, 10, 6);
        lines.textRealPointLine("dp", 0.5, 0.0, -2e-6);
        lines.endLine("de");
        // Lines may still wait in the writer's buffer, so the output is complete only after this
        // call.
        lines.flush();
    }
    // Cyrillic letters take one byte each here, as in \xCE for the first letter of the text. Point
    // lines have two blanks after the tag and five after every number, the last one included,
    // while the other lines have a single blank after the tag.
    const std::string expected = "us \xCE\xEF\xFB\xF2  2 \xE1\r\n"
                                 "cn 3\r\n"
                                 "ws  1.25000000000000E+0002\r\n"
                                 "se -0.2500000\r\n"
                                 "dz    0.100000     1500.000000     -800.000000     \r\n"
                                 "dp   5.00000000000000E-0001      0.00000000000000E+0000     "
                                 "-2.00000000000000E-0006     \r\n"
                                 "de \r\n";
    EXPECT_EQ(out, expected);
}

// A point line is its three numbers as FixedReal writes them, whichever way it is made.
TEST(DataFileLines, PointLinesHoldTheirNumbersAsFixedRealWritesThem)
{
    const double values[] = {0.1234567, -0.25, 100000.0, double(0.1f), 4e-13, 2.5e36, -1e40,
            std::numeric_limits<double>::quiet_NaN(), -0.0, -7.5e-300, 123456789.125};
    // With 6 decimals or more a plain number has at least eight characters and overruns width 5,
    // whereas width 70 forces padding even for 123456789.125 with 25 decimals.
    for (int width : {5, 10, 70}) {
        for (int decimals : {0, 6, 12, 25}) {
            SCOPED_TRACE(std::to_string(width) + " " + std::to_string(decimals));
            for (double a : values) {
                // The second number has the opposite sign and the third seldom ends within the
                // decimals asked for, so signs and rounding are tried in every column.
                const double b = -a * 3.0;
                const double c = a / 7.0;
                std::string out;
                DataFileLineWriter lines([&out](std::string_view bytes) { out += bytes; });
                lines.fixedRealPointLine("dp", a, b, c, width, decimals);
                lines.flush();
                std::string expected = "dp  ";
                for (double x : {a, b, c})
                    expected += FixedReal(x, width, decimals) + "     ";
                EXPECT_EQ(out, expected + "\r\n");
            }
        }
    }
}

// Series long enough to be formatted on helper threads come out whole and in order, after the
// lines before them.
TEST(DataFileLines, SeriesOfPointLinesAsOneLineAtATime)
{
    // Three rows is the least that keeps both bad values set below in separate rows. The odd
    // 300'001 cannot be shared out equally among an even number of threads, so a lost or doubled
    // remainder would show.
    for (std::size_t count : {3U, 70'000U, 300'001U}) {
        SCOPED_TRACE(count);
        std::vector<float> a(count);
        std::vector<float> b(count);
        std::vector<float> c(count);
        // The first column grows with the row number, so a chunk put in the wrong place changes
        // the text. The third is -0.0 in every thirteenth row, which is still a number and must
        // not be counted as zeroed.
        for (std::size_t k = 0; k < count; ++k) {
            a[k] = static_cast<float>(k) * 1e-3F;
            b[k] = 0.5F + static_cast<float>(k % 977) * 1e-6F;
            c[k] = -1.25e-6F * static_cast<float>(k % 13);
        }
        // Values that are no number go in as 0, and both ways count them.
        a[1] = std::numeric_limits<float>::quiet_NaN();
        // The last value of the last row is chosen so that the count also has to reach the very
        // end of the series.
        c[count - 1] = -std::numeric_limits<float>::infinity();
        std::string series;
        std::string single;
        {
            DataFileLineWriter lines([&series](std::string_view bytes) { series += bytes; });
            // The lines around the series show that it neither overtakes text already buffered nor
            // lets later text slip in before it.
            lines.integerLine("pc", 1);
            lines.fixedRealPointLines("dp", a, b, c, 5, 12);
            lines.endLine("de");
            lines.flush();
            EXPECT_EQ(lines.zeroedValues(), 2U);
        }
        {
            DataFileLineWriter lines([&single](std::string_view bytes) { single += bytes; });
            lines.integerLine("pc", 1);
            // Widening a float to double is exact, so both writers format the same values.
            for (std::size_t k = 0; k < count; ++k)
                lines.fixedRealPointLine("dp", static_cast<double>(a[k]), static_cast<double>(b[k]),
                        static_cast<double>(c[k]), 5, 12);
            lines.endLine("de");
            lines.flush();
            EXPECT_EQ(lines.zeroedValues(), 2U);
        }
        // Comparing to a bool keeps a mismatch from printing two strings of many million
        // characters.
        EXPECT_TRUE(series == single);
    }
}

TEST(DataFileLines, LargeOutputReachesTheSinkInPieces)
{
    std::size_t pieces = 0;
    std::size_t total = 0;
    DataFileLineWriter lines([&](std::string_view bytes) {
        ++pieces;
        total += bytes.size();
    });
    for (int k = 0; k < 40000; ++k)
        lines.textRealPointLine("dp", k, k, k);
    // Checked before flush, so the pieces counted so far were passed on while lines were still
    // being added. A writer that kept everything until the end would fail here.
    EXPECT_GT(pieces, 1u);
    lines.flush();
    // One line is 4 characters of tag and blanks, three numbers of 23 with 5 blanks each, and CR
    // LF: 4 + 3 * 28 + 2 = 90 bytes.
    EXPECT_EQ(total, 40000u * 90u);
}

namespace {

/// The point-line reader the program had before numbers were converted where they stand: each
/// token is found with a search for blanks and read on its own by parseDataNumber.
std::optional<std::array<double, 3>> tokenByTokenLine(std::string_view text)
{
    std::array<double, 3> values{};
    for (double &value : values) {
        // Blanks before a token may be of any number. If nothing but blanks is left, the line has
        // fewer than three numbers and is refused as a whole.
        std::size_t begin = text.find_first_not_of(" \t");
        if (begin == std::string_view::npos)
            return std::nullopt;
        text.remove_prefix(begin);
        // The last token may run to the end of the text, where the search gives npos. Clamping it
        // to the size keeps remove_prefix below within the view.
        std::size_t end = std::min(text.find_first_of(" \t"), text.size());
        auto number = parseDataNumber(text.substr(0, end));
        if (!number)
            return std::nullopt;
        value = *number;
        text.remove_prefix(end);
    }
    // Whatever follows the third token is never looked at, so "1 2 3 and more" reads as three
    // numbers.
    return values;
}

/// Both readers give the same values, bit for bit, or both refuse the line.
void expectSameAsTokenByToken(std::string_view text)
{
    SCOPED_TRACE(std::string(text));
    auto fast = ParseDataLine(text);
    auto reference = tokenByTokenLine(text);
    // A failed assertion here leaves only this helper, and the calling test goes on with its next
    // line.
    ASSERT_EQ(fast.has_value(), reference.has_value());
    if (!fast)
        return;
    // Comparing bit patterns also tells -0.0 from 0.0 and lets equal NaNs match, neither of which
    // a comparison of doubles would do.
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(std::bit_cast<std::uint64_t>((*fast)[k]),
                std::bit_cast<std::uint64_t>((*reference)[k]))
                << "value " << k << ": " << (*fast)[k] << " against " << (*reference)[k];
}

} // namespace

TEST(DataFilePointLines, AwkwardLinesReadAsTheyAlwaysDid)
{
    using Values = std::optional<std::array<double, 3>>;

    struct Case
    {
        const char *text;
        Values values;
    };

    const double tiny = 1e-310; // below the normal range, as a 3-digit exponent can reach
    // Longer than a plain number may be: read by the tolerant conversion.
    const std::string longNumber = std::string(70, '0') + ".5 1 2";
    // The texts start where the tag and its blank have been taken off. A word in place of a number
    // counts as 0, but a number that starts and then breaks off, such as "1e" or "--5", makes the
    // whole line unreadable.
    const Case cases[] = {
            {"  1,5     -2,5E-3     3     ", Values{{1.5, -2.5e-3, 3.0}}},
            {"\t12.5\t-2\t3", Values{{12.5, -2.0, 3.0}}},
            {"12.5 -2 3", Values{{12.5, -2.0, 3.0}}}, // a blank too few after the tag
            {"-1.5E+0001 2 3", Values{{-15.0, 2.0, 3.0}}}, // run into its tag
            {" 1.00000000000000E-0310  -2.5E+300  1E-300", Values{{tiny, -2.5e300, 1e-300}}},
            {"1.5e+123 .5 -.5", Values{{1.5e123, 0.5, -0.5}}},
            {"5. 0 -0.0", Values{{5.0, 0.0, 0.0}}},
            {"+5 1 2", Values{{5.0, 1.0, 2.0}}},
            {"1 2 3 and more", Values{{1.0, 2.0, 3.0}}},
            {longNumber.c_str(), Values{{0.5, 1.0, 2.0}}},
            {"1 2", std::nullopt},
            {"   ", std::nullopt},
            {"1 2 x", Values{{1.0, 2.0, 0.0}}}, // a word reads as 0, as typed numbers do
            {"1e999 2 3", std::nullopt},
            {"1 2 1e", std::nullopt},
            {"--5 1 2", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseDataLine(c.text), c.values);
        // The table comparison accepts -0.0 for 0.0, so the bitwise check against the reference is
        // needed as well.
        expectSameAsTokenByToken(c.text);
    }
    // Forms whose reading only has to stay what it was.
    for (const char *text : {"inf nan 1", "1,5,5 2 3", "1.5.5 2 3", "0x10 1 2", "1.5e5x 2 3",
                 "-inf 1 2", "1\v2 3 4", "١ 2 3"}) {
        // No values are given for these, only agreement is required. The reference splits at
        // blanks and tabs alone, so the vertical tab stays inside its token.
        expectSameAsTokenByToken(text);
    }
    EXPECT_FALSE(std::signbit((*ParseDataLine("-0 -0.0 -0E+0000"))[2]));
}

TEST(DataFilePointLines, WrittenPointsReadBitForBitAsBefore)
{
    for (const char *name :
            {"channel_cycle2.vdf", "channel_expected.vdf", "open_data_expected.vdf"}) {
        auto bytes = ovalis::common::readWholeFile(test::Fixtures / name);
        ASSERT_TRUE(bytes) << name;
        std::size_t points = 0;
        for (const std::string &line : test::splitLines(*bytes)) {
            if (line.starts_with("dp") || line.starts_with("dz")) {
                // Dropping three characters removes the two-letter tag and one blank, which leaves
                // the text in the form ParseDataLine is given elsewhere here.
                expectSameAsTokenByToken(std::string_view(line).substr(3));
                ++points;
            }
        }
        // Without this a fixture that held no point lines would pass without a single comparison.
        EXPECT_GT(points, 0u) << name;
    }
    // Both writers' forms over magnitudes and signs the instruments give.
    std::string out;
    DataFileLineWriter lines([&out](std::string_view bytes) { out += bytes; });
    // The fixed seed repeats the same points on every run with the same library, so a failure can
    // be reproduced.
    std::mt19937_64 random(14);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    // Magnitudes stay below 10 * 10^6. At the lower end they fall under the twelfth decimal, so
    // the fixed form writes many of them as nothing but zeros.
    std::uniform_int_distribution<int> decade(-15, 6);
    for (int k = 0; k < 20000; ++k) {
        double a = mantissa(random) * std::pow(10.0, decade(random));
        double b = mantissa(random) * std::pow(10.0, decade(random));
        double c = mantissa(random) * std::pow(10.0, decade(random));
        lines.textRealPointLine("dp", a, b, c);
        lines.fixedRealPointLine("dp", a, b, c, 5, 12);
        lines.fixedRealPointLine("dz", a, b, c, 10, 6);
    }
    lines.flush();
    for (const std::string &line : test::splitLines(out))
        expectSameAsTokenByToken(std::string_view(line).substr(3));
}

// Digits with a point read where they stand must round as the full conversion does, also at the
// edges of what an integer of digits and a power of ten hold exactly.
TEST(DataFilePointLines, FixedFormsReadBitForBitAtTheEdgesOfExactness)
{
    // 9007199254740992 is 2^53, and the next integer has no exact double. For 0.9007199254740993
    // the digits taken as an integer are therefore already rounded, and dividing by a power of ten
    // could round a second time. Other texts have 19 or 20 digits, near the limit of a 64-bit
    // integer, runs of exactly eight digits, or ties such as 4503599627370497.5.
    for (const char *text : {"9007199254740992 9007199254740993 9007199254740991",
                 "0.9007199254740993 900719925474099.3 -9.007199254740993",
                 "1234567890123456789 0.1234567890123456789 12345678901234567890",
                 "0.0000000000000000001 0.00000000000000000001 00000000000000000000001",
                 "12345678. 1234567.8 .12345678", "-0.000000000000 -0. -.0",
                 "0.1000000000000000055511151231257827 2.5 3",
                 "0.001000000047 0.500001013279 -0.000001249990",
                 "4503599627370497.5 45035996.273704975 1.7976931348623157",
                 "123456781234567812 1.2345678123456781 12345678.12345678"}) {
        expectSameAsTokenByToken(text);
    }
    // Random digit strings of 1 to 21 digits with the point anywhere or nowhere.
    std::mt19937_64 random(60);
    // A 64-bit unsigned integer holds at most 20 digits, so 21 goes past what can be gathered in
    // one.
    std::uniform_int_distribution<int> digitCount(1, 21);
    std::uniform_int_distribution<int> digit(0, 9);
    for (int k = 0; k < 20000; ++k) {
        std::string line;
        for (int n = 0; n < 3; ++n) {
            const int count = digitCount(random);
            // -1 means no point, 0 puts it before the first digit and count after the last. For
            // three digits the outer cases look like ".123" and "123.".
            const int point = std::uniform_int_distribution<int>(-1, count)(random);
            if (random() % 2)
                line += '-';
            for (int d = 0; d < count; ++d) {
                if (d == point)
                    line += '.';
                line += static_cast<char>('0' + digit(random));
            }
            if (point == count)
                line += '.';
            // The last number gets no separator, so it ends with the text itself, while the others
            // are followed by one blank or by a tab and two blanks.
            line += n == 2 ? "" : (random() % 2 ? " " : "\t  ");
        }
        expectSameAsTokenByToken(line);
    }
}
