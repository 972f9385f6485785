/*
 * Builds records by hand and compares the text FraMessageText gives for them, then walks a
 * FraMessages list through appending, taking and clearing. The text depends on the record's bytes
 * and, for current ranges, on the labels in the device config. The list numbers messages from 1
 * and remembers how many were taken, so takeUnshown hands over just what came since the last call.
 */
#include "core/device/FraMessages.h"

#include "core/device/DataRecord.h"
#include "core/instrument/DeviceConfig.h"

#include <gtest/gtest.h>

using namespace ovalis::device;
using namespace ovalis::instrument;

TEST(FraMessages, TextsOfErrorsAndActions)
{
    DeviceConfig config;
    // Two ranges exist although range 3 has a label set. A lookup must go by CurrentRangeCount, so
    // range 3 is named with an empty label and the stale one stays out of the text.
    config.CurrentRangeCount = 2;
    config.currentRange(1).Label = "1 А";
    config.currentRange(2).Label = "100 мА";
    config.currentRange(3).Label = "stale label of an earlier model";

    struct Case
    {
        std::uint8_t tag;
        std::uint8_t code;
        std::uint16_t frequency;
        std::uint8_t range;
        const char *text;
    };

    const Case cases[] = {
            {67, 1, 3, 0, "F № 3 Перегрузка по DC току"},
            {67, 7, 258, 0, "F № 258 Перегрузка по |Z|"},
            {67, 10, 65535, 0, "F № 65535 Недогрузка по |Z| на доп. диап. тока"},
            {67, 11, 1, 0, "F № 1 Превышение частоты на доп. диап. тока"},
            {67, 0, 1, 0, ""},
            {67, 12, 1, 0, ""},
            {71, 1, 4, 9, "F № 4 &&& Переделываю частоту"},
            {71, 2, 5, 2, "F № 5 <<< Загрубил диап. тока № 2: 100 мА"},
            {71, 3, 5, 2, "F № 5 <<< Загрубил диап. пот-ла"},
            {71, 4, 6, 1, "F № 6 >>> Уменьшил диап. тока № 1: 1 А"},
            {71, 5, 6, 1, "F № 6 >>> Уменьшил AC амплитуду"},
            // Ranges the model does not have are named without a label.
            {71, 2, 7, 3, "F № 7 <<< Загрубил диап. тока № 3: "},
            {71, 4, 7, 0, "F № 7 >>> Уменьшил диап. тока № 0: "},
            {71, 4, 7, 255, "F № 7 >>> Уменьшил диап. тока № 255: "},
            {71, 6, 7, 1, ""},
            {66, 1, 7, 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.tag) + "/" + std::to_string(c.code) + "/"
                + std::to_string(c.range));
        // The frequency number travels as two bytes, high byte first: 258 becomes 1 and 2, and is
        // read back as 1 * 256 + 2.
        DataRecord record{c.tag, c.code, static_cast<std::uint8_t>(c.frequency >> 8),
                static_cast<std::uint8_t>(c.frequency & 0xFF), c.range};
        EXPECT_EQ(FraMessageText(record, config), c.text);
    }
}

TEST(FraMessages, ListedOnceFromWhereTheWindowStopped)
{
    FraMessages messages;
    messages.append("a");
    // An empty text still takes a number; were it skipped, the next message would get number 2
    // instead of 3.
    messages.append("");
    FraMessages::Unshown first = messages.takeUnshown();
    EXPECT_EQ(first.FirstNumber, 1);
    EXPECT_EQ(first.Messages, (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(messages.FraShownCount(), 2);

    messages.append("b");
    FraMessages::Unshown second = messages.takeUnshown();
    EXPECT_EQ(second.FirstNumber, 3);
    EXPECT_EQ(second.Messages, (std::vector<std::string>{"b"}));
    EXPECT_TRUE(messages.takeUnshown().Messages.empty());
    EXPECT_EQ(messages.count(), 3);
    EXPECT_EQ(messages.message(3), "b");
    // Numbers 0 and 4 lie just outside the list of three and read as empty text.
    EXPECT_EQ(messages.message(0), "");
    EXPECT_EQ(messages.message(4), "");

    messages.clear();
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(messages.FraShownCount(), 0);
    messages.append("c");
    EXPECT_EQ(messages.takeUnshown().FirstNumber, 1) << "a list emptied starts afresh";
}
