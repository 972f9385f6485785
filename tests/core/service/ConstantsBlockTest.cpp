/*
 * Checks the conversion between the binary constants block and the calibration values, for the
 * 500-byte and the 240-byte form. Unpacking turns big-endian words into CalibrationValues, and
 * packing writes them into a copy of the block that was read, so bytes without a known cell
 * survive. Further tests put the text cells in front of this path, from textsFromValues through
 * valuesForWrite to packing, and check that a bad cell stops it with an error naming that cell.
 */
#include "core/service/ConstantsBlock.h"

#include "core/service/CalibrationCells.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace ovalis::service;

namespace {

// Stores the most significant byte first: 4711 (0x1267) at index 0 becomes 00 00 12 67. There is
// no bounds check, so index * 4 + 3 must lie inside the block.
void putWord(std::vector<std::uint8_t> &block, int index, std::uint32_t v)
{
    auto at = static_cast<std::size_t>(index) * 4;
    block[at] = static_cast<std::uint8_t>(v >> 24);
    block[at + 1] = static_cast<std::uint8_t>(v >> 16);
    block[at + 2] = static_cast<std::uint8_t>(v >> 8);
    block[at + 3] = static_cast<std::uint8_t>(v);
}

/// A 500-byte block laid out word by word as the instrument keeps it: each word holds a value
/// that names its place, the reserved bytes a pattern of their own.
std::vector<std::uint8_t> instrumentBlock()
{
    std::vector<std::uint8_t> block(500, 0);
    putWord(block, 0, 4711); // serial number
    for (int w = 1; w <= 36; ++w)
        putWord(block, w, static_cast<std::uint32_t>(30000 + w));
    // From here on words carry a bias of 1e9, which lets an unsigned word hold negative values: -5
    // is stored as 999999995.
    putWord(block, 37, 1'000'000'000 + 32768); // EShOffset
    putWord(block, 38, 1'000'000'000 + 32700); // IShOffset
    putWord(block, 39, 1'000'000'000 + 3200); // EShGain
    putWord(block, 40, 1'000'000'000 - 5); // IShGain, negative
    // Internal and external words alternate within a group of 18. The last one, for g = 3 and r =
    // 8, is word 42 + 54 + 16 = 112, which ends at byte 451, just before the reserved bytes.
    for (int g = 0; g < 4; ++g)
        for (int r = 0; r < 9; ++r) {
            putWord(block, 41 + 18 * g + 2 * r,
                    static_cast<std::uint32_t>(1'000'000'000 + 100 * g + r));
            putWord(block, 42 + 18 * g + 2 * r,
                    static_cast<std::uint32_t>(1'000'000'000 - 1000 * (g + 1) - r));
        }
    for (std::size_t i = 452; i <= 496; ++i)
        block[i] = static_cast<std::uint8_t>(i * 7);
    block[497] = 123;
    block[498] = 0; // anything but 123 reads as not fitted
    block[499] = 123;
    return block;
}

} // namespace

TEST(ConstantsBlock, InstrumentBlockUnpacksByTheTableAndPacksBackByteForByte)
{
    auto block = instrumentBlock();
    CalibrationValues v = unpackConstantsBlock(BlockForm::Instrument500, block);
    EXPECT_EQ(v.SerialNumber, 4711);
    EXPECT_EQ(v.Adc[0], 30001); // U Offset 1, word 1
    EXPECT_EQ(v.Adc[4], 30005); // U Gain 1, word 5
    EXPECT_EQ(v.Adc[8], 30009); // I Offset, word 9
    EXPECT_EQ(v.Adc[17], 30018); // I Gain 9, word 18
    EXPECT_EQ(v.Dac[0], 30019); // DAC U Offset 1, word 19
    EXPECT_EQ(v.Dac[8], 30027); // DAC I Offset, word 27
    EXPECT_EQ(v.Dac[17], 30036);
    EXPECT_EQ(v.Shift, (std::array<std::int64_t, 4>{32768, 32700, 3200, -5}));
    // Group 2 (potential range 2), row 3 (current range 3): internal word 41 + 18 + 4.
    EXPECT_EQ(v.AnalyserCalibration[36 + 9 + 2], 102.0);
    // In the array the external values come first and the internal ones start at index 36, unlike
    // the alternating words of the block. Group 2, row 3 external is index 9 + 2 and holds -1000 *
    // 2 - 2.
    EXPECT_EQ(v.AnalyserCalibration[9 + 2], -2002.0);
    EXPECT_EQ(v.AnalyserCalibration[static_cast<std::size_t>(analyserCellIndex(3, 3))], 102.0);
    EXPECT_EQ(v.AnalyserCalibration[static_cast<std::size_t>(analyserCellIndex(4, 3))], -2002.0);
    EXPECT_TRUE(v.Scheduler);
    EXPECT_FALSE(v.IrCompensation);
    EXPECT_TRUE(v.Analyser);

    // The block goes in again because the values do not hold the reserved bytes 452 to 496; those
    // can only come from it.
    auto packed = packConstantsBlock(BlockForm::Instrument500, v, block);
    ASSERT_TRUE(packed.ok()) << packed.message();
    auto expected = block;
    expected[498] = 255; // a marker that is not fitted goes back as 255
    EXPECT_EQ(*packed, expected);
}

TEST(ConstantsBlock, ChannelBlockKeepsTheCellsItDoesNotCarry)
{
    std::vector<std::uint8_t> block(240, 0);
    putWord(block, 0, 99);
    // This form has 16 ADC rows in words 1 to 16 and 16 DAC rows in words 17 to 32. Word 32 ends
    // at byte 131, so the reserved bytes start at 132.
    for (int w = 1; w <= 32; ++w)
        putWord(block, w, static_cast<std::uint32_t>(40000 + w));
    for (std::size_t i = 132; i <= 238; ++i)
        block[i] = static_cast<std::uint8_t>(i);
    block[239] = 123;
    CalibrationValues previous;
    previous.Adc[16] = 7; // rows 17 and 18 are not in this form
    previous.Dac[17] = 8;
    previous.Shift = {1, 2, 3, 4};
    CalibrationValues v = unpackConstantsBlock(BlockForm::Channel240, block, previous);
    EXPECT_EQ(v.Adc[0], 40001); // U Offset 1
    EXPECT_EQ(v.Adc[3], 40004); // U Gain 1 is row 4 here
    EXPECT_EQ(v.Adc[6], 40007); // I Offset, row 7
    EXPECT_EQ(v.Adc[15], 40016); // I Gain 9, row 16
    EXPECT_EQ(v.Dac[0], 40017);
    EXPECT_EQ(v.Dac[15], 40032);
    EXPECT_EQ(v.Adc[16], 7);
    EXPECT_EQ(v.Dac[17], 8);
    EXPECT_EQ(v.Shift, previous.Shift);
    EXPECT_TRUE(v.Scheduler);

    auto packed = packConstantsBlock(BlockForm::Channel240, v, block);
    ASSERT_TRUE(packed.ok()) << packed.message();
    // The cells kept from previous have no place in this form, so they must leave no trace in the
    // packed bytes.
    EXPECT_EQ(*packed, block);

    v.Scheduler = false;
    packed = packConstantsBlock(BlockForm::Channel240, v, block);
    ASSERT_TRUE(packed.ok());
    EXPECT_EQ((*packed)[239], 255);
}

TEST(ConstantsBlock, ValuesTheWordCannotCarryAreRefusedNamingTheCell)
{
    auto block = instrumentBlock();
    CalibrationValues good = unpackConstantsBlock(BlockForm::Instrument500, block);

    struct Case
    {
        const char *name;
        void (*spoil)(CalibrationValues &);
        const char *cell;
    };

    // Each value lies just outside or well beyond its range. 2147483648 is one more than a signed
    // 32-bit integer holds; -1000000001 is still -1 after the bias; 2e9 becomes 3e9, which an
    // unsigned word could hold but which is refused all the same. Row numbers in the messages
    // count from 1, so Adc[4] is row 5.
    const Case cases[] = {
            {"negative grid cell", [](CalibrationValues &v) { v.Adc[4] = -1; }, "ADC, строка 5"},
            {"grid cell above 2^31", [](CalibrationValues &v) { v.Dac[0] = 2147483648LL; },
                    "DAC, строка 1"},
            {"shift below -1e9", [](CalibrationValues &v) { v.Shift[2] = -1'000'000'001; },
                    "EShGain"},
            {"analyser value too large",
                    [](CalibrationValues &v) { v.AnalyserCalibration[0] = 2e9; }, "External 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CalibrationValues v = good;
        c.spoil(v);
        auto packed = packConstantsBlock(BlockForm::Instrument500, v, block);
        ASSERT_FALSE(packed.ok());
        EXPECT_NE(packed.message().find(c.cell), std::string::npos) << packed.message();
    }
    // The values are good here, so the refusal is due to the empty block alone.
    auto unread = packConstantsBlock(BlockForm::Instrument500, good, {});
    EXPECT_FALSE(unread.ok());
}

TEST(ConstantsBlock, AnalyserValuesRoundAndAnEmptyCellIsZero)
{
    auto block = instrumentBlock();
    CalibrationTexts texts =
            textsFromValues(unpackConstantsBlock(BlockForm::Instrument500, block), ',');
    EXPECT_EQ(texts.AnalyserCalibration[36], "0");
    texts.AnalyserCalibration[0] = "";
    texts.AnalyserCalibration[1] = "12,6";
    auto values = valuesForWrite(BlockForm::Instrument500, texts, ',');
    ASSERT_TRUE(values.ok()) << values.message();
    auto packed = packConstantsBlock(BlockForm::Instrument500, *values, block);
    ASSERT_TRUE(packed.ok());
    auto word = [&](int w) {
        auto at = static_cast<std::size_t>(w) * 4;
        // Each byte is widened to 32 unsigned bits before the shift; a plain byte would be
        // promoted to int, and a high bit shifted by 24 would land in the sign.
        return (std::uint32_t{(*packed)[at]} << 24) | (std::uint32_t{(*packed)[at + 1]} << 16)
                | (std::uint32_t{(*packed)[at + 2]} << 8) | (*packed)[at + 3];
    };
    EXPECT_EQ(word(42), 1'000'000'000u); // external (1, 1), empty
    EXPECT_EQ(word(44), 1'000'000'013u); // external (1, 2), 12.6 rounded
}

TEST(ConstantsBlock, CellsThatAreNoIntegerStopTheWrite)
{
    CalibrationTexts texts =
            textsFromValues(unpackConstantsBlock(BlockForm::Instrument500, instrumentBlock()), ',');
    texts.Dac[2] = "12a";
    auto values = valuesForWrite(BlockForm::Instrument500, texts, ',');
    ASSERT_FALSE(values.ok());
    EXPECT_NE(values.message().find("DAC, строка 3"), std::string::npos) << values.message();
    // Rows 17 and 18 do not belong to the 240-byte form and are not read for it.
    texts.Dac[2] = "5";
    // Unlike an empty analyser cell, which counts as zero, an empty grid cell is an error wherever
    // the form uses its row.
    texts.Adc[17] = "";
    EXPECT_FALSE(valuesForWrite(BlockForm::Instrument500, texts, ',').ok());
    EXPECT_TRUE(valuesForWrite(BlockForm::Channel240, texts, ',').ok());
}

// The larger form has four potential offsets and four gains ahead of the current offset at row 9,
// the smaller one three of each ahead of row 7. The nine current gains follow, ending at rows 18
// and 16.
TEST(ConstantsBlock, RowLabelsFollowTheForm)
{
    EXPECT_EQ(gridRowLabel(BlockForm::Instrument500, 4), "U Offset 4");
    EXPECT_EQ(gridRowLabel(BlockForm::Instrument500, 8), "U Gain 4");
    EXPECT_EQ(gridRowLabel(BlockForm::Instrument500, 9), "I Offset");
    EXPECT_EQ(gridRowLabel(BlockForm::Instrument500, 18), "I Gain 9");
    EXPECT_EQ(gridRowLabel(BlockForm::Channel240, 4), "U Gain 1");
    EXPECT_EQ(gridRowLabel(BlockForm::Channel240, 7), "I Offset");
    EXPECT_EQ(gridRowLabel(BlockForm::Channel240, 16), "I Gain 9");
}
