#pragma once

#include "core/device/Analyser.h"
#include "core/device/DataRecord.h"
#include "core/device/Link.h"
#include "core/device/LiveDataStore.h"
#include "core/device/RecordDecoder.h"
#include "core/device/SchedulerBlocks.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"

#include <cstdint>
#include <initializer_list>
#include <tuple>
#include <vector>

namespace ovalis::test {

/// The instrument the decoder's tests, fuzz target and benchmark decode for, with converter
/// constants chosen so that raw codes read off directly on every channel:
/// potential range 1: E = (raw - 30000) x 10 µV; current range 2: I = (raw - 30000) nA,
/// range 1 ten times that, range 3 a tenth.
inline instrument::DeviceConfig decoderTestConfig()
{
    instrument::DeviceConfig config;
    config.ChassisTypeCode = 10;
    config.InstrumentFamily = 1;
    config.PotentialRangeCount = 2;
    config.CurrentRangeCount = 3;
    config.ImpedanceScaleFactor = 0.1;
    const std::tuple<double, const char *, double> potential[] = {
            {10.0, "10 В", 1e-4}, {1.0, "1 В", 1e-5}};
    const std::tuple<double, const char *, double> current[] = {
            {1e-2, "10 мА", 1e-8}, {1e-3, "1 мА", 1e-9}, {1e-4, "100 мкА", 1e-10}};
    int n = 0;
    for (auto [fullScale, label, resolution] : potential) {
        instrument::PotentialRangeSpec &range = config.potentialRange(++n);
        range.FullScale = fullScale;
        range.Label = label;
        range.Resolution = resolution;
    }
    n = 0;
    for (auto [fullScale, label, resolution] : current) {
        instrument::CurrentRangeSpec &range = config.currentRange(++n);
        range.FullScale = fullScale;
        range.Label = label;
        range.Resolution = resolution;
    }
    return config;
}

inline instrument::DeviceConstants decoderTestConstants()
{
    instrument::DeviceConstants constants;
    for (instrument::ChannelConstants &channel : constants.Channel) {
        for (int p = 1; p <= instrument::ChannelConstants::PotentialRanges; ++p) {
            channel.PotentialAdcOffset[p] = 30000;
            channel.PotentialAdcGain[p] = -100000;
        }
        channel.CurrentAdcOffset = 30000;
        for (int c = 1; c <= instrument::ChannelConstants::CurrentRanges; ++c)
            channel.CurrentAdcGain[c] = -1000;
    }
    return constants;
}

/// Everything the decoder reads and writes, wired as the program wires it.
struct DecoderRig
{
    device::SharedState shared;
    instrument::DeviceConfig config = decoderTestConfig();
    instrument::DeviceConstants constants = decoderTestConstants();
    device::LiveDataStore store;
    device::Link link{shared, config};
    device::Analyser analyser{link};
    device::SchedulerBlocks blocks;
    device::RecordDecoder decoder{store, shared, config, constants, analyser, blocks};
};

/// Appends records to a byte stream as the instrument writes them into its data memory.
class RecordStream
{
public:
    RecordStream &add(std::uint8_t tag, std::uint8_t b1 = 0, std::uint8_t b2 = 0,
            std::uint8_t b3 = 0, std::uint8_t b4 = 0)
    {
        m_bytes.insert(m_bytes.end(), {tag, b1, b2, b3, b4});
        return *this;
    }

    /// A record whose payload is one 32-bit word.
    RecordStream &word(std::uint8_t tag, std::uint32_t value)
    {
        return add(tag, byte(value >> 24), byte(value >> 16), byte(value >> 8), byte(value));
    }

    /// A record whose payload is two 16-bit words (B1,B2 and B3,B4).
    RecordStream &words(std::uint8_t tag, std::uint16_t high, std::uint16_t low)
    {
        return word(tag, std::uint32_t{high} << 16 | low);
    }

    RecordStream &cycle(std::uint32_t recorded) { return word(32, recorded & 0xFFFFFF); }

    RecordStream &step(std::uint8_t number, std::uint32_t physical = 1)
    {
        return add(1, number, byte(physical >> 16), byte(physical >> 8), byte(physical));
    }

    /// A 64-bit value as its high-part and low-part records.
    RecordStream &pair(std::uint8_t highTag, std::uint8_t lowTag, std::uint64_t value)
    {
        word(highTag, static_cast<std::uint32_t>(value >> 32));
        return word(lowTag, static_cast<std::uint32_t>(value));
    }

    /// Four characters of `chars` for each tag in turn.
    RecordStream &text(std::initializer_list<std::uint8_t> tags, const char *chars)
    {
        for (std::uint8_t tag : tags) {
            add(tag, byte(chars[0]), byte(chars[1]), byte(chars[2]), byte(chars[3]));
            chars += 4;
        }
        return *this;
    }

    const std::vector<std::uint8_t> &bytes() const { return m_bytes; }

private:
    template <typename T> static std::uint8_t byte(T value)
    {
        return static_cast<std::uint8_t>(value & 0xFF);
    }

    std::vector<std::uint8_t> m_bytes;
};

} // namespace ovalis::test
