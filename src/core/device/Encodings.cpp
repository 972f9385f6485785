/*
 * Turns numbers into big-endian wire bytes and back, and raw converter codes into volts and
 * amperes. The fixed-width readers and writers share one pair of byte loops, which check the span
 * before touching it and throw when the number lies outside. Values that travel with an offset are
 * first rounded and range-checked by the code functions, which report a bad value as a Result
 * instead of throwing. No state is kept between calls, so the functions need no particular order.
 */
#include "core/device/Encodings.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace ovalis::device {

namespace {

    // 2^63 is exact in a double; every double below it converts to a signed 64-bit integer.
    constexpr double TwoPow63 = 9223372036854775808.0;

    void checkSpan(std::size_t size, std::size_t at, std::size_t width)
    {
        // The subtraction runs only once at <= size is known, so it cannot wrap, and at + width,
        // which could overflow, is not formed. In 10 bytes a 4-byte number at 6 passes (4 > 4 is
        // false) and one at 7 throws (4 > 3).
        if (at > size || width > size - at)
            throw std::out_of_range("wire number at " + std::to_string(at) + " of "
                    + std::to_string(size) + " bytes");
    }

    std::uint64_t readBigEndian(std::span<const std::uint8_t> bytes, std::size_t at, int width)
    {
        checkSpan(bytes.size(), at, static_cast<std::size_t>(width));
        // Bytes 01 02 give 0x01, then 0x0102, which is 258. A width above 8 would shift the
        // leading bytes out of the word.
        std::uint64_t value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
        return value;
    }

    void writeBigEndian(std::span<std::uint8_t> out, std::size_t at, int width, std::uint64_t value)
    {
        checkSpan(out.size(), at, static_cast<std::size_t>(width));
        // Filled from the last byte back, because the low byte of the value goes last. Bits above
        // the width are dropped without an error.
        for (int i = width - 1; i >= 0; --i) {
            out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value & 0xFFu);
            value >>= 8;
        }
    }

    Error outOfRange()
    {
        return Error{"Значение слишком велико для передачи в прибор"};
    }

    /// 10^(2 - k): x10 for range 1 down to /10^7 for range 9; dividing by an exact power of ten
    /// keeps the finer ranges free of the error a factor like 0.001 would carry.
    double scaleForRange(double x, std::int32_t k)
    {
        // Both branches raise ten to a power that is not negative; at k = 2 the factor is 1, and k
        // = 4 divides by 100.
        if (k <= 2)
            return x * std::pow(10.0, 2 - k);
        return x / std::pow(10.0, k - 2);
    }

} // namespace

std::uint16_t decodeU16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(readBigEndian(bytes, at, 2));
}

std::uint32_t decodeU24(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(readBigEndian(bytes, at, 3));
}

std::uint32_t decodeU32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(readBigEndian(bytes, at, 4));
}

std::int32_t decodeI32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    // The conversion keeps the bit pattern, so FF FF FF FF reads as -1.
    return static_cast<std::int32_t>(decodeU32(bytes, at));
}

std::uint64_t decodeU64(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return readBigEndian(bytes, at, 8);
}

std::int64_t decodeOffset32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    // Widened before subtracting, because the result can reach 3 294 967 295, which a signed
    // 32-bit value cannot hold.
    return static_cast<std::int64_t>(decodeU32(bytes, at)) - Offset32;
}

std::int64_t decodeOffset64(std::span<const std::uint8_t> bytes, std::size_t at)
{
    // Modulo 2^64, so no word can overflow the subtraction.
    return static_cast<std::int64_t>(decodeU64(bytes, at) - static_cast<std::uint64_t>(Offset64));
}

void encodeU16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t value)
{
    writeBigEndian(out, at, 2, value);
}

void encodeU24(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value)
{
    writeBigEndian(out, at, 3, value & 0xFFFFFFu);
}

void encodeU32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value)
{
    writeBigEndian(out, at, 4, value);
}

void encodeI32(std::span<std::uint8_t> out, std::size_t at, std::int32_t value)
{
    encodeU32(out, at, static_cast<std::uint32_t>(value));
}

void encodeU64(std::span<std::uint8_t> out, std::size_t at, std::uint64_t value)
{
    writeBigEndian(out, at, 8, value);
}

Result<std::int64_t> roundToInt64(double x)
{
    // NaN would fail both comparisons below and reach the integer conversion, which is undefined
    // for it.
    if (!std::isfinite(x))
        return Error{"Значение не является числом"};
    double rounded = std::nearbyint(x);
    // The limits are not symmetric: -2^63 is itself a signed 64-bit value, while 2^63 is one too
    // many.
    if (rounded < -TwoPow63 || rounded >= TwoPow63)
        return outOfRange();
    return static_cast<std::int64_t>(rounded);
}

Result<std::uint32_t> offset32Code(double x)
{
    auto n = roundToInt64(x);
    if (!n)
        return Error{n.message()};
    constexpr std::int64_t Highest = std::numeric_limits<std::uint32_t>::max() - Offset32;
    if (*n < -Offset32 || *n > Highest)
        return outOfRange();
    return static_cast<std::uint32_t>(*n + Offset32);
}

Result<std::uint64_t> offset64Code(double x)
{
    auto n = roundToInt64(x);
    if (!n)
        return Error{n.message()};
    // No upper test is needed: the largest signed value, about 9.22e18, plus 4e18 still fits an
    // unsigned 64-bit word.
    if (*n < -Offset64)
        return outOfRange();
    // Added as unsigned, since the sum can pass the signed limit. A negative n wraps and comes
    // back: -1 gives 3 999 999 999 999 999 999.
    return static_cast<std::uint64_t>(*n) + static_cast<std::uint64_t>(Offset64);
}

double MicroUnitsToFloat(std::int64_t n)
{
    return static_cast<double>(n) / 1e6;
}

double FineUnitsToFloat(std::int64_t n, std::uint8_t noiseMeter)
{
    double value = static_cast<double>(n) / 1e6;
    return noiseMeter == 1 ? value : value / 1e6;
}

// The codes are rounded in double arithmetic: equal to rounding into a 64-bit integer wherever
// that integer exists, and still defined for a corrupted code far outside it.

double RawToPotential(const instrument::DeviceConstants &constants,
        const instrument::DeviceConfig &config, std::int32_t r, std::int32_t ch, std::int64_t raw)
{
    const instrument::ChannelConstants &c = constants.Channel[ch];
    const double offset = c.PotentialAdcOffset[r];
    const double gain = c.PotentialAdcGain[r];
    double volts = 0.0;
    // This branch rounds to whole microvolts: gain 10000, offset 100 and raw 50 give 50, so
    // 0.00005 V. The other branch does not round and has the opposite sign.
    if (config.NoiseMeter == 0)
        volts = std::nearbyint(-gain * (static_cast<double>(raw) - offset) / 1e4) / 1e6;
    else
        volts = gain * (static_cast<double>(raw) - 10.0 * offset) / 1e14;
    return config.InstrumentFamily == 2 ? -volts : volts;
}

double RawToCurrent(const instrument::DeviceConstants &constants,
        const instrument::DeviceConfig &config, std::int32_t raw, std::int32_t k, std::int32_t ch)
{
    const instrument::ChannelConstants &c = constants.Channel[ch];
    const double offset = c.CurrentAdcOffset;
    const double gain = c.CurrentAdcGain[k];
    double amperes = 0.0;
    if (config.NoiseMeter == 0) {
        // The range picks the gain and also the decimal scale. With gain 1, offset 0, raw -5000
        // and k = 4 this is 5000 / 100 = 50 picoamperes, or 5e-11 A.
        double fine = std::nearbyint(scaleForRange(-(raw - offset) * gain, k));
        amperes = fine / 1e6 / 1e6;
    } else {
        // Here the range acts through the gain alone.
        amperes = gain * (raw - 10.0 * offset) / 1e14;
    }
    return config.InstrumentFamily == 2 ? -amperes : amperes;
}

} // namespace ovalis::device
