#pragma once

#include "core/instrument/PerChannel.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace ovalis::instrument {

/// N values addressed by range number 1..N; any other number throws instead of touching memory
/// outside the table.
template <typename T, int N> class RangeTable
{
public:
    static constexpr int Size = N;

    T &operator[](int n) { return m_items[index(n)]; }

    const T &operator[](int n) const { return m_items[index(n)]; }

    static constexpr bool contains(int n) { return n >= 1 && n <= N; }

    friend bool operator==(const RangeTable &, const RangeTable &) = default;

private:
    static std::size_t index(int n)
    {
        if (!contains(n))
            throw std::out_of_range("range " + std::to_string(n));
        return static_cast<std::size_t>(n - 1);
    }

    std::array<T, static_cast<std::size_t>(N)> m_items{};
};

/// The calibration words of one channel: offsets and gains of the converters per range.
struct ChannelConstants
{
    static constexpr int PotentialRanges = 4;
    static constexpr int CurrentRanges = 9;

    RangeTable<std::int32_t, PotentialRanges> PotentialAdcOffset;
    RangeTable<std::int32_t, PotentialRanges> PotentialAdcGain;
    std::int32_t CurrentAdcOffset = 0;
    RangeTable<std::int32_t, CurrentRanges> CurrentAdcGain;
    RangeTable<std::int32_t, PotentialRanges> PotentialDacOffset;
    RangeTable<std::int32_t, PotentialRanges> PotentialDacGain;
    std::int32_t CurrentDacOffset = 0;
    RangeTable<std::int32_t, CurrentRanges> CurrentDacGain;

    friend bool operator==(const ChannelConstants &, const ChannelConstants &) = default;
};

/// The instrument's calibration constants as the constants command reads them. One instance,
/// owned by the composition root. It is written only by the thread that holds the port
/// (Link::CommandMutex held) and replaced whole from a good reply; a reader on the other thread
/// takes its copy under that mutex.
struct DeviceConstants
{
    static constexpr int AnalyserCalibrationSize = 72;

    std::int32_t SerialNumberWord = 0;
    /// SerialNumberWord came from the instrument, not from the record's start.
    bool SerialNumberRead = false;
    PerChannel<ChannelConstants> Channel; ///< Channel[ch].PotentialAdcGain[range], ch 1..8
    std::int32_t EShOffset = 0; ///< shift-DAC words, stored as word - 1 000 000 000
    std::int32_t IShOffset = 0;
    std::int32_t EShGain = 0;
    std::int32_t IShGain = 0;
    /// Four groups of nine reference pairs of the frequency analyser, 0-based.
    std::array<double, AnalyserCalibrationSize> AnalyserCalibration{};
};

} // namespace ovalis::instrument
