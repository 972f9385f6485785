/*
 * Checks the conversions between numbers and their big-endian bytes, and from raw converter codes
 * to volts and amperes. Signed quantities travel as unsigned words with a fixed offset added, so
 * the tests concentrate on both ends of each range, on rounding and on values that have no code.
 * Failure takes two forms: a number that can't be encoded gives a failed result, while a buffer
 * position or range number out of bounds throws.
 */
#include "core/device/Encodings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace ovalis::device;
using namespace ovalis::instrument;

namespace {

using Bytes = std::vector<std::uint8_t>;

} // namespace

TEST(Encodings, WireNumbersDecodeBigEndian)
{
    struct Case
    {
        const char *name;
        Bytes bytes;
        std::int64_t expected;
        // Widened to 64 bits so that one table serves each width. A lambda converts to this
        // pointer type only if it returns exactly `std::int64_t`, which is why the narrower
        // decoders name their return type.
        std::int64_t (*decode)(std::span<const std::uint8_t>);
    };

    const Case cases[] = {
            {"u16", {0x12, 0x34}, 0x1234, [](auto b) -> std::int64_t { return decodeU16(b, 0); }},
            {"u24 address", {0x3E, 0x8F, 0xA0}, 4'100'000,
                    [](auto b) -> std::int64_t { return decodeU24(b, 0); }},
            {"u32 above the signed range", {0xFF, 0xFF, 0xFF, 0xFE}, 4294967294,
                    [](auto b) -> std::int64_t { return decodeU32(b, 0); }},
            {"i32 negative", {0xFF, 0xFF, 0xFF, 0xFE}, -2,
                    [](auto b) -> std::int64_t { return decodeI32(b, 0); }},
            {"offset-32 code 0 is -1e9 micro-units", {0, 0, 0, 0}, -1'000'000'000,
                    [](auto b) { return decodeOffset32(b, 0); }},
            {"offset-32 zero", {0x3B, 0x9A, 0xCA, 0x00}, 0,
                    [](auto b) { return decodeOffset32(b, 0); }},
            {"offset-64 half a volt", {0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x97, 0xA1, 0x20}, 500'000,
                    [](auto b) { return decodeOffset64(b, 0); }},
            {"offset-64 code 0", {0, 0, 0, 0, 0, 0, 0, 0}, -Offset64,
                    [](auto b) { return decodeOffset64(b, 0); }},
            {"offset-64 highest", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                    -Offset64 - 1, // wraps: no encoder produces words past 4e18 + 2^63
                    [](auto b) { return decodeOffset64(b, 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.decode(c.bytes), c.expected);
    }
}

TEST(Encodings, WritersAndReadersAgreeAndStayInsideTheBuffer)
{
    // The filler 0xAA shows which bytes have been written. The three writes below fill bytes 0 to
    // 8 without gaps, so byte 9 must still hold it.
    Bytes buffer(12, 0xAA);
    encodeU16(buffer, 0, 0xBEEF);
    encodeU24(buffer, 2, 0x01ABCDEF); // only the low 24 bits
    encodeI32(buffer, 5, -123456);
    EXPECT_EQ((Bytes{0xBE, 0xEF, 0xAB, 0xCD, 0xEF}), Bytes(buffer.begin(), buffer.begin() + 5));
    EXPECT_EQ(decodeI32(buffer, 5), -123456);
    EXPECT_EQ(buffer[9], 0xAA);
    // Positions 4 to 11 end exactly at the last byte, the furthest a 64-bit write can go in this
    // buffer.
    encodeU64(buffer, 4, 0x0102030405060708u);
    EXPECT_EQ(decodeU64(buffer, 4), 0x0102030405060708u);

    EXPECT_THROW(decodeU32(buffer, 9), std::out_of_range);
    // Adding the width to this position would wrap round to a small number, so a bounds check
    // written as position + 2 <= size would let it through.
    EXPECT_THROW(decodeU16(buffer, std::numeric_limits<std::size_t>::max()), std::out_of_range);
    EXPECT_THROW(encodeU64(buffer, 5, 1), std::out_of_range);
    // The refused write at position 5 must leave the buffer alone: 0x08 is still the last byte of
    // the value written before it.
    EXPECT_EQ(buffer[11], 0x08);
}

TEST(Encodings, RoundingIsTiesToEvenAndRefusesWhatHasNoCode)
{
    struct Case
    {
        double x;
        std::int64_t expected;
    };

    // 9223372036854774784 is the largest double below 2^63, and -2^63 itself still fits. 2^63, in
    // the list of refused values further down, is the first one too large.
    for (Case c : {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{-0.5, 0}, Case{-1.5, -2},
                 Case{-2.5, -2}, Case{2.4999, 2}, Case{9223372036854774784.0, 9223372036854774784},
                 Case{-9223372036854775808.0, std::numeric_limits<std::int64_t>::min()}}) {
        SCOPED_TRACE(c.x);
        auto r = roundToInt64(c.x);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(*r, c.expected);
    }
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 9223372036854775808.0, 1e19, -1e19}) {
        SCOPED_TRACE(bad);
        auto r = roundToInt64(bad);
        ASSERT_FALSE(r.ok());
        EXPECT_FALSE(r.message().empty());
    }
}

TEST(Encodings, OffsetCodesCoverExactlyTheirWords)
{
    struct Case
    {
        double x;
        bool ok;
        // Compared just when `ok` is true; the zeros beside refused values are fillers.
        std::uint64_t code;
    };

    // The code is the rounded value plus 1e9: 0.4 rounds to 0 and gives 1,000,000,000, and
    // 3,294,967,295 gives the highest word, 0xFFFFFFFF. One more, or one below -1e9, has no code.
    for (Case c : {Case{-1e9, true, 0}, Case{-1e9 - 1, false, 0}, Case{0.4, true, 1'000'000'000},
                 Case{3'294'967'295.0, true, 0xFFFFFFFFu}, Case{3'294'967'296.0, false, 0},
                 Case{std::nan(""), false, 0}}) {
        SCOPED_TRACE(c.x);
        auto r = offset32Code(c.x);
        ASSERT_EQ(r.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*r, c.code);
        }
    }
    // The offset is 4e18 here. The upper limit comes from the signed 64-bit value before the
    // offset is added: 1e19 is refused although 1.4e19 would fit an unsigned word.
    for (Case c : {Case{0.5e6, true, 0x3782DACE9D97A120u}, Case{-4e18, true, 0},
                 Case{-4.000000000000001e18, false, 0},
                 Case{9223372036854774784.0, true, 13223372036854774784u}, Case{1e19, false, 0},
                 Case{-HUGE_VAL, false, 0}}) {
        SCOPED_TRACE(c.x);
        auto r = offset64Code(c.x);
        ASSERT_EQ(r.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*r, c.code);
        }
    }
}

TEST(Encodings, UnitConversions)
{
    EXPECT_DOUBLE_EQ(MicroUnitsToFloat(1'500'000), 1.5);
    // The second argument selects the unit: 1e-12 for 0 and 1e-6 for 1.
    EXPECT_DOUBLE_EQ(FineUnitsToFloat(2'500'000, 0), 2.5e-6);
    EXPECT_DOUBLE_EQ(FineUnitsToFloat(2'500'000, 1), 2.5);
    EXPECT_DOUBLE_EQ(MicroUnitsToFloat(decodeOffset32(Bytes{0, 0, 0, 0}, 0)), -1000.0);
}

TEST(Encodings, RawCodesBecomeVoltsAndAmperes)
{
    DeviceConstants constants;
    ChannelConstants &c = constants.Channel[3];
    c.PotentialAdcOffset[2] = 100;
    c.PotentialAdcGain[2] = 10000;
    c.CurrentAdcOffset = 100;
    for (int k = 1; k <= ChannelConstants::CurrentRanges; ++k)
        c.CurrentAdcGain[k] = 10000;
    // With a gain of 1 a raw step is worth 1e-10 V, so -5000 lands exactly on half a microvolt and
    // -15000 on one and a half, the ties that the rounding cases need.
    c.PotentialAdcGain[4] = 1;

    struct Case
    {
        const char *name;
        std::uint8_t family;
        std::uint8_t noiseMeter;
        bool potential;
        std::int32_t range;
        std::int64_t raw;
        double expected;
    };

    // For family 1, potential is -(raw - offset) x gain x 1e-10: 1000 x 10000 x 1e-10 gives -0.001
    // V. Current uses 1e-11 for range 1 and a tenth of that for each further range, so range 9
    // gives -1e-12 A. The noise-meter potential of 1e-7 V would become 0 if it were rounded to
    // whole microvolts.
    const Case cases[] = {
            {"potential, family 1", 1, 0, true, 2, 1100, -0.001},
            {"potential, family 2 flips the sign", 2, 0, true, 2, 1100, 0.001},
            {"potential rounds a tie to even microvolts", 1, 0, true, 4, -5000, 0.0},
            {"potential rounds a tie up to the even one", 1, 0, true, 4, -15000, 2e-6},
            {"noise-meter potential, no rounding", 1, 1, true, 2, 2000, 1e-7},
            {"current range 1", 1, 0, false, 1, 1100, -1e-4},
            {"current range 2", 1, 0, false, 2, 1100, -1e-5},
            {"current range 3", 1, 0, false, 3, 1100, -1e-6},
            {"current range 9", 1, 0, false, 9, 1100, -1e-12},
            {"current, family 2", 2, 0, false, 2, 1100, 1e-5},
            {"noise-meter current ignores the range", 1, 1, false, 9, 2000, 1e-7},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        DeviceConfig config;
        config.InstrumentFamily = t.family;
        config.NoiseMeter = t.noiseMeter;
        // The argument orders differ: potential takes range, channel, raw code, while current
        // takes raw code, range, channel. As all three are integers, a swap would compile.
        double value = t.potential
                ? RawToPotential(constants, config, t.range, 3, t.raw)
                : RawToCurrent(constants, config, static_cast<std::int32_t>(t.raw), t.range, 3);
        EXPECT_NEAR(value, t.expected, std::abs(t.expected) * 1e-12 + 1e-300);
    }

    DeviceConfig config;
    // The three calls go past the potential ranges, the current ranges and the channels in turn.
    EXPECT_THROW((void)RawToPotential(constants, config, 5, 3, 0), std::out_of_range);
    EXPECT_THROW((void)RawToCurrent(constants, config, 0, 10, 3), std::out_of_range);
    EXPECT_THROW((void)RawToCurrent(constants, config, 0, 1, 9), std::out_of_range);
}
