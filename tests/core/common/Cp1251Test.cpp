#include "core/common/Cp1251.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace ovalis::common;

TEST(Cp1251, RoundTripsCyrillicAndSigns)
{
    const std::string text = "Стационарные ЁЁё № 5 мкА, «Ом» —";
    std::string bytes = utf8ToCp1251(text);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xD1u); // С
    EXPECT_EQ(cp1251ToUtf8(bytes), text);
}

TEST(Cp1251, UnmappableCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(utf8ToCp1251("a\xE2\x88\x9E"
                           "b"),
            "a?b"); // infinity sign
    EXPECT_EQ(utf8ToCp1251("\xFF"), "?");
    EXPECT_EQ(cp1251ToUtf8("\x98"), "?");
}

TEST(Cp1251, OnlyTheShortestFormOfACharacterIsOne)
{
    // Longer forms of a line feed and a NUL, surrogates, code points beyond U+10FFFF and
    // sequences cut short each give a '?' per byte that is not a character, and the text after
    // them is kept.
    const std::vector<std::pair<std::string, std::string>> cases{
            {"\xC0\x80", "??"}, {"\xC0\x8A", "??"},
            {"a\xC1\xBF"
             "b",
                    "a??b"},
            {"\xE0\x80\x8A", "???"}, {"\xF0\x80\x80\x8A", "????"}, {"\xED\xA0\x80", "???"},
            {"\xF4\x90\x80\x80", "????"},
            {"\xE2\x88"
             "A",
                    "??A"},
            {"\xE2"
             "A",
                    "?A"},
            {"\xD0\x90", "\xC0"}, // А
            {"\xEF\xBF\xBF", "?"}, // U+FFFF: a character the code page lacks
            {"\xF4\x8F\xBF\xBF", "?"}, // U+10FFFF
    };
    for (const auto &[utf8, cp1251] : cases) {
        SCOPED_TRACE(testing::PrintToString(utf8));
        EXPECT_EQ(utf8ToCp1251(utf8), cp1251);
    }
}

TEST(Cp1251, EveryByteButOneSurvivesBothWays)
{
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(utf8ToCp1251(cp1251ToUtf8(byte)), b == 0x98 ? "?" : byte);
    }
}
