#pragma once

#include "Simulator.h"

#include <array>
#include <complex>
#include <cstdint>
#include <mutex>
#include <vector>

namespace ovalis::sim {

/// The instrument's frequency-response analyser, commands 45 to 51: it keeps the set-up and
/// value frames it is sent, and answers with the components a sine of VoltageAmplitude drives
/// through Impedance at the set frequency, and with two sampled sines. Command 52 answers block
/// b (2..33) of the raw sine arrays, 250 sample pairs of 6-bit halves; command 54 its raw test
/// value.
class AnalyserModel
{
public:
    static constexpr int SampleCount = 100;
    static constexpr int SamplesPerPeriod = 25;
    static constexpr int ArrayBlockBytes = 1000;
    static constexpr std::int32_t TestValue = -1'234'567;

    /// Sample n (1-based) of the raw sine arrays: the first signal, or the second that lags it.
    static int arraySample(int n, bool second);
    static std::vector<std::uint8_t> sineArrayBlock(int block);

    struct Cell
    {
        std::complex<double> Impedance{1000.0, -500.0}; ///< V / I in instrument units
        double VoltageAmplitude = 400'000.0; ///< in-phase voltage; the quadrature is 0
        int FirstAmplitude = 1000; ///< of the first sampled signal, in codes
        int SecondAmplitude = 600; ///< of the second, which lags by the impedance's phase
    };

    struct Progress
    {
        std::uint8_t Adc = 0;
        std::uint8_t Gain = 0;
        std::uint8_t Phase = 1;
        std::uint16_t Seconds = 0;
        std::uint16_t FrequencyNumber = 0;
        std::uint16_t FrequencyCount = 0;
        std::uint64_t WorkingFrequency = 0; ///< units of 1e-12 Hz
    };

    /// Serves commands 45 to 51 on `sim` from now on.
    void install(Simulator &sim);
    void setCell(const Cell &cell);
    void setProgress(const Progress &progress);

    std::vector<std::vector<std::uint8_t>> setupFrames() const;
    std::vector<std::vector<std::uint8_t>> valueFrames() const;
    int triggerCount() const;
    /// The 12-bit codes the two signals are sampled as; sample i (1-based) at element i - 1.
    std::array<int, SampleCount> firstCodes() const;
    std::array<int, SampleCount> secondCodes() const;

private:
    std::vector<std::uint8_t> sampleReply() const;
    std::vector<std::uint8_t> resultReply(bool withProgress) const;

    mutable std::mutex m_mutex;
    Cell m_cell;
    Progress m_progress;
    std::uint64_t m_microhertz = 0; ///< frequency of the last set-up
    std::vector<std::vector<std::uint8_t>> m_setups;
    std::vector<std::vector<std::uint8_t>> m_values;
    int m_triggers = 0;
};

} // namespace ovalis::sim
