#pragma once

#include "core/common/Result.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace ovalis::device {

/// Offsets that keep signed values non-negative on the wire.
constexpr std::int64_t Offset32 = 1'000'000'000;
constexpr std::int64_t Offset64 = 4'000'000'000'000'000'000;

// Every number on the wire is big-endian. The readers take `bytes` and the offset of the first
// byte, and throw std::out_of_range when the number does not lie inside `bytes`.

std::uint16_t decodeU16(std::span<const std::uint8_t> bytes, std::size_t at);
std::uint32_t decodeU24(std::span<const std::uint8_t> bytes, std::size_t at);
std::uint32_t decodeU32(std::span<const std::uint8_t> bytes, std::size_t at);
/// Four bytes taken as a two's-complement word.
std::int32_t decodeI32(std::span<const std::uint8_t> bytes, std::size_t at);
std::uint64_t decodeU64(std::span<const std::uint8_t> bytes, std::size_t at);
/// An offset-32 code: the unsigned word - 1 000 000 000.
std::int64_t decodeOffset32(std::span<const std::uint8_t> bytes, std::size_t at);
/// An offset-64 code: the word - 4e18, exact for every word an encoder can produce.
std::int64_t decodeOffset64(std::span<const std::uint8_t> bytes, std::size_t at);

// The writers put the number at `at`; they throw std::out_of_range when it does not fit in `out`.

void encodeU16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t value);
/// The low 24 bits of `value`.
void encodeU24(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value);
void encodeU32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value);
/// A two's-complement word.
void encodeI32(std::span<std::uint8_t> out, std::size_t at, std::int32_t value);
void encodeU64(std::span<std::uint8_t> out, std::size_t at, std::uint64_t value);

/// x rounded to the nearest integer, ties to the even one. NaN, infinity and values outside the
/// signed 64-bit range are refused with the reason.
Result<std::int64_t> roundToInt64(double x);
/// x rounded + 1 000 000 000, which must fit an unsigned 32-bit word: x in [-1e9, 3 294 967 295].
Result<std::uint32_t> offset32Code(double x);
/// x rounded + 4e18 as a 64-bit word: x from -4e18 to the largest signed 64-bit integer.
Result<std::uint64_t> offset64Code(double x);

/// Micro-units to base units: n / 1e6 (microvolts to volts).
double MicroUnitsToFloat(std::int64_t n);
/// Fine units to base units: picoamperes to amperes, or microamperes on a noise meter.
double FineUnitsToFloat(std::int64_t n, std::uint8_t noiseMeter);

/// A raw potential code of channel `ch` measured in potential range `r` (1..4), in volts, with
/// the channel's converter constants. Throws std::out_of_range for a channel or range outside
/// the tables.
double RawToPotential(const instrument::DeviceConstants &constants,
        const instrument::DeviceConfig &config, std::int32_t r, std::int32_t ch, std::int64_t raw);
/// A raw current code of channel `ch` measured in current range `k` (1..9), in amperes. Throws
/// std::out_of_range for a channel or range outside the tables.
double RawToCurrent(const instrument::DeviceConstants &constants,
        const instrument::DeviceConfig &config, std::int32_t raw, std::int32_t k, std::int32_t ch);

} // namespace ovalis::device
