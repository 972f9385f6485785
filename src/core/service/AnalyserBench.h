#pragma once

#include "core/device/Analyser.h"
#include "core/device/Link.h"
#include "core/service/TwoRcModel.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ovalis::service {

/// What the analyser measured at one frequency of a test spectrum: its four components (the
/// voltage's in-phase and quadrature, then the current's) and the frequency in Hz.
struct TestSpectrumRecord
{
    std::array<double, 4> Values{};
    double Frequency = 0.0;
};

/// A test-spectrum record corrected with a pair of reference values (internal, external),
/// the range scale R (ohms per unit of the count ratio) and the correction variant; the
/// imaginary part is returned as the correction gives it.
ImpedancePoint correctedPoint(const TestSpectrumRecord &record, int variant, double internal,
        double external, double rangeScale, std::int32_t chassisTypeCode);

/// One raw sine-array block of the analyser: 250 pairs of samples, each signal packed as two
/// 6-bit halves (low half first).
struct SineArrayBlock
{
    static constexpr int Bytes = 1000;
    static constexpr int Pairs = Bytes / 4;
    static constexpr int FirstBlock = 2;
    static constexpr int LastBlock = 33;

    std::array<std::uint8_t, Bytes> Raw{};

    int first(int pair) const;
    int second(int pair) const;
};

/// The analyser's service commands that the calibration window sends through the link itself.
/// Each holds the link's command mutex, does nothing while the link is down (returning 0 with
/// nothing read) and returns the read's error count.
class AnalyserBench
{
public:
    explicit AnalyserBench(device::Link &link) : m_link(link) { }

    /// Command 52: block b (2..33) of the raw sine arrays.
    [[nodiscard]] std::int32_t readSineArrayBlock(int b, SineArrayBlock &block, bool &read);
    /// Command 54: the analyser's raw test value (a signed 32-bit number).
    [[nodiscard]] std::int32_t readTestValue(std::int32_t &value, bool &read);

private:
    device::Link &m_link;
};

} // namespace ovalis::service
