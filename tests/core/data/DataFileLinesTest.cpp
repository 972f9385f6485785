#include "data/DataFileLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
    EXPECT_FALSE(std::signbit(*parseDataNumber("-0.0")));
}

TEST(DataFileLines, LineFormsInCp1251WithCrLf)
{
    std::string out;
    {
        DataFileLineWriter lines([&out](std::string_view bytes) { out += bytes; });
        lines.textLine("us", "Опыт\r\n2\tб");
        lines.integerLine("cn", 3);
        lines.textRealLine("ws", 125.0);
        lines.fixedRealLine("se", -0.25, 5, 7);
        lines.fixedRealPointLine("dz", 0.1, 1500.0, -800.0, 10, 6);
        lines.textRealPointLine("dp", 0.5, 0.0, -2e-6);
        lines.endLine("de");
        lines.flush();
    }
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
    EXPECT_GT(pieces, 1u);
    lines.flush();
    EXPECT_EQ(total, 40000u * 90u);
}
