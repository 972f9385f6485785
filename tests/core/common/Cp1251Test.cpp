#include "common/Cp1251.h"

#include <gtest/gtest.h>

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
