/*
 * Checks how five-byte records, a tag followed by four payload bytes, turn into numbers, text
 * positions and step-end messages. The payload has no type of its own: the reader picks a view of
 * the same bytes, and values too wide for one record are joined from two. Tables of tags then
 * cover the lookups that give a tag its place in a name or its reason for ending a step, including
 * tags that have neither.
 */
#include "core/device/DataRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

using namespace ovalis::device;

TEST(DataRecord, PayloadEncodings)
{
    struct Case
    {
        const char *name;
        std::array<std::uint8_t, 5> bytes;
        // The views overlap: with payload 01 02 03 04 the words are 0102, 0203 and 0304, and the
        // 24-bit views 010203 and 020304. High bytes come first in each.
        std::uint16_t highWord, middleWord, lowWord;
        std::uint32_t low24, high24, word32;
        std::int32_t signed32;
        // The 32-bit word less 1,000,000,000. All ones gives 3,294,967,295, which doesn't fit a
        // signed 32-bit integer, hence the wider type.
        std::int64_t offset32;
    };

    const Case cases[] = {
            {"ascending", {1, 0x01, 0x02, 0x03, 0x04}, 0x0102, 0x0203, 0x0304, 0x020304, 0x010203,
                    0x01020304, 0x01020304, 0x01020304 - 1'000'000'000LL},
            {"all ones", {6, 0xFF, 0xFF, 0xFF, 0xFF}, 65535, 65535, 65535, 16777215, 16777215,
                    4294967295U, -1, 3'294'967'295LL},
            {"offset zero", {58, 0x3B, 0x9A, 0xCA, 0x00}, 0x3B9A, 0x9ACA, 0xCA00, 0x9ACA00,
                    0x3B9ACA, 1'000'000'000U, 1'000'000'000, 0},
            {"all zero", {0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, -1'000'000'000LL},
            {"sign bit only", {7, 0x80, 0, 0, 0}, 0x8000, 0x0000, 0, 0, 0x800000, 0x80000000U,
                    INT32_MIN, 2'147'483'648LL - 1'000'000'000LL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DataRecord r = DataRecord::fromBytes(c.bytes.data());
        EXPECT_EQ(r.Tag, c.bytes[0]);
        EXPECT_EQ(r.B4, c.bytes[4]);
        EXPECT_EQ(r.highWord(), c.highWord);
        EXPECT_EQ(r.middleWord(), c.middleWord);
        EXPECT_EQ(r.lowWord(), c.lowWord);
        EXPECT_EQ(r.low24(), c.low24);
        EXPECT_EQ(r.high24(), c.high24);
        EXPECT_EQ(r.word32(), c.word32);
        EXPECT_EQ(r.signed32(), c.signed32);
        EXPECT_EQ(r.offset32(), c.offset32);
    }
    // The four characters have no terminating zero, so the length must be passed when making a
    // string of them.
    DataRecord header{40, 'N', 'a', 'm', 'e'};
    EXPECT_EQ(std::string(header.chars().data(), 4), "Name");
}

TEST(DataRecord, SixtyFourBitPairs)
{
    // This is the offset of signed pairs: the joined word 4e18 stands for 0, smaller words are
    // negative, and an all-zero pair gives -4e18.
    constexpr std::uint64_t FourE18 = 4'000'000'000'000'000'000ULL;
    const auto high = static_cast<std::uint32_t>(FourE18 >> 32);
    const auto low = static_cast<std::uint32_t>(FourE18 & 0xFFFFFFFFU);
    EXPECT_EQ(UnsignedPairValue(high, low), FourE18);
    EXPECT_EQ(SignedPairValue(high, low), 0);
    // The low half is large enough to subtract 1 and small enough to add 500,000 without a borrow
    // or carry, so the high half can stay the same in these checks.
    EXPECT_EQ(SignedPairValue(high, low - 1), -1);
    EXPECT_EQ(SignedPairValue(high, low + 500'000), 500'000);
    EXPECT_EQ(SignedPairValue(0, 0), -4'000'000'000'000'000'000LL);
    constexpr std::uint64_t FiveE18 = 5'000'000'000'000'000'000ULL;
    EXPECT_EQ(SignedPairValue(static_cast<std::uint32_t>(FiveE18 >> 32),
                      static_cast<std::uint32_t>(FiveE18 & 0xFFFFFFFFU)),
            1'000'000'000'000'000'000LL);
    // 1 kHz in units of 1e-12 Hz is 0x38D7E:A4C68000.
    EXPECT_DOUBLE_EQ(FrequencyFromPair(UnsignedPairValue(0x38D7E, 0xA4C68000U)), 1000.0);
}

TEST(DataRecord, TimeBaseAndSweepRates)
{
    // 22,000 ticks make one millisecond, so a tick is 1/22 of a microsecond.
    EXPECT_DOUBLE_EQ(SampleIntervalFromTicks(22'000), 0.001);
    EXPECT_DOUBLE_EQ(SampleIntervalFromTicks(0), 0.0);

    struct Case
    {
        std::uint8_t tag;
        std::uint32_t mantissa;
        std::uint8_t decade;
        double expected;
    };

    // Decades 1 to 20 divide the mantissa by 10^(d - 1); outside that range it isn't scaled. With
    // the micro tag the result is also multiplied by 1e-6: 1500 with d = 3 is 1500 / 100 x 1e-6 =
    // 1.5e-5, while d = 21 falls back to 0.0015. The other tag gives 15 for d = 3. 16,777,215 is
    // the largest mantissa that fits three bytes.
    const Case cases[] = {
            {RecordTag::ScanRateMicro, 1500, 3, 1.5e-5},
            {RecordTag::ScanRateMicro, 1500, 0, 0.0015},
            {RecordTag::ScanRateMicro, 1500, 1, 0.0015},
            {RecordTag::ScanRateMicro, 1500, 21, 0.0015},
            {RecordTag::ScanRateMicro, 1500, 20, 1.5e-22},
            {RecordTag::ScanRateMantissa, 1500, 3, 15.0},
            {RecordTag::ScanRateMantissa, 1500, 0, 1500.0},
            {RecordTag::ScanRateMantissa, 16'777'215, 255, 16'777'215.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.tag) + " d=" + std::to_string(c.decade));
        // B1 to B3 carry the mantissa, high byte first, and B4 the decade.
        DataRecord r{c.tag, static_cast<std::uint8_t>(c.mantissa >> 16),
                static_cast<std::uint8_t>(c.mantissa >> 8), static_cast<std::uint8_t>(c.mantissa),
                c.decade};
        EXPECT_NEAR(SweepRateFromMantissa(r), c.expected, std::abs(c.expected) * 1e-12);
    }
}

TEST(DataRecord, HeaderAndBlockNamePositions)
{
    struct Case
    {
        std::uint8_t tag;
        int header;
        int block;
    };

    // Positions count from 1 and advance by four characters a tag; 0 means the tag carries no such
    // text. Header tags run from 40 to 45 and go on at 50, so position 25 follows 21 despite the
    // gap in tags. Block names start again at 1 with tag 101.
    const Case cases[] = {{39, 0, 0}, {40, 1, 0}, {41, 5, 0}, {45, 21, 0}, {46, 0, 0}, {49, 0, 0},
            {50, 25, 0}, {51, 29, 0}, {56, 49, 0}, {57, 0, 0}, {100, 0, 0}, {101, 0, 1},
            {102, 0, 5}, {106, 0, 21}, {107, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(ExperimentInfoPosition(c.tag), c.header);
        EXPECT_EQ(BlockNamePosition(c.tag), c.block);
    }
}

TEST(DataRecord, StepEndReasons)
{
    struct Case
    {
        std::uint8_t tag;
        const char *shortText;
        const char *lastStepText;
    };

    // The long message has two openings: the entries for tags 70 and 78 begin with "Причина
    // завершения", the others here with "Последний Шаг завершен".
    const Case cases[] = {
            {8, "Предел потенциала", "Последний Шаг завершен по пределу потенциала"},
            {11, "Пользователем Stop", "Последний Шаг завершен пользователем STOP"},
            {16, "Перегрузка по току",
                    "Последний Шаг завершен перегрузкой по току (возможно в образце замыкание или "
                    "стоит подобрать рабочий режим с меньшими токами)"},
            {31, "Переполнена память",
                    "Последний Шаг завершен переполнением памяти прибора (необходимо "
                    "отредактировать рабочую программу для использования меньшего объема "
                    "памяти)"},
            {80, "Последняя частота импеданса,+реверс",
                    "Последний Шаг завершен последней частотой импеданса (+реверс)"},
            {85, "Потенциал Старт+РЦ > максимума развертки",
                    "Последний Шаг завершен тк стартовый потенциал + РЦ > максимума развертки "
                    "(стартовый потенциал должен быть меньше макимума развертки, вероятно стоит "
                    "уменьшить стартовый потенциал или расширить пределы развертки, также "
                    "возможно в образце обрыв контакта)"},
            {107, "Окончание импульсов", "Последний Шаг завершен импульсным режимом"},
            {78, "Выход за диапазон потенциала заданного+Р.Ц.",
                    "Причина завершения: Выход за диапазон потенциала заданного+Р.Ц. (Возможно "
                    "стоит загрубить диапазон потенциала или уменьшить задаваемое значение "
                    "потенциала, также возможен обрыв контакта в образце)"},
            {70, "Перегрузка по переменному (AC) току",
                    "Причина завершения: Перегрузка частотного анализатора по переменному току "
                    "(Возможно стоит загрубить диапазон тока или уменьшить задаваемое значение "
                    "тока, также возможно замыкание в образце)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        const StepEndReason *reason = FindStepEndReason(c.tag);
        // Stops this test on a missing entry, since the pointer is dereferenced next.
        ASSERT_NE(reason, nullptr);
        EXPECT_EQ(reason->ShortText, c.shortText);
        EXPECT_EQ(LastStepEndText(*reason), c.lastStepText);
    }

    int found = 0;
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
    for (int tag = 0; tag <= 255; ++tag)
        if (const StepEndReason *reason = FindStepEndReason(static_cast<std::uint8_t>(tag))) {
            SCOPED_TRACE(tag);
            ++found;
            EXPECT_EQ(reason->Tag, tag);
            EXPECT_FALSE(reason->LongText.empty());
            EXPECT_FALSE(reason->ShortText.empty());
            // These four tags are the ones flagged as a cause; a new entry with the flag has to be
            // added here as well.
            EXPECT_EQ(reason->ShownAsCause, tag == 69 || tag == 70 || tag == 78 || tag == 79);
        }
    // The full scan with a fixed count notices a reason added or lost even when its tag is in none
    // of the tables, so the number must change along with the list.
    EXPECT_EQ(found, 26);
    for (int tag : {0, 1, 15, 20, 77, 99, 255})
        EXPECT_EQ(FindStepEndReason(static_cast<std::uint8_t>(tag)), nullptr) << tag;
}
