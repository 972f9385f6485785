/*
 * Answers the frequency-response commands of a simulated instrument from a configurable cell.
 * Handlers registered by install store the set-up and value frames, count triggers, and reply with
 * sampled sines or with voltage and current components worked out from the cell's impedance. The
 * last set-up's frequency, the cell and the progress are shared between handlers and tests under
 * one mutex, which is released before a reply is sent. A request that cannot be read gets no
 * reply. The handlers keep a pointer to the model, so it must outlive their use.
 */
#include "AnalyserModel.h"

#include <cmath>
#include <numbers>

namespace ovalis::sim {

namespace {

    // Fills the field from its last byte backwards; bits beyond the width are dropped, and the
    // vector must already reach at + width. 1000 in two bytes becomes 3, 232.
    void putBigEndian(
            std::vector<std::uint8_t> &bytes, std::size_t at, int width, std::uint64_t value)
    {
        for (int i = width - 1; i >= 0; --i) {
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value & 0xFFu);
            value >>= 8;
        }
    }

    std::uint64_t bigEndian(const std::vector<std::uint8_t> &bytes, std::size_t at, int width)
    {
        std::uint64_t value = 0;
        for (int i = 0; i < width; ++i)
            value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
        return value;
    }

    /// A component as the instrument sends it: rounded, plus 1 000 000 000.
    std::uint64_t componentWord(double x)
    {
        // The offset keeps negative components positive on the wire: -5 travels as 999 999 995.
        return static_cast<std::uint64_t>(
                static_cast<std::int64_t>(std::nearbyint(x)) + 1'000'000'000);
    }

    std::array<int, AnalyserModel::SampleCount> sineCodes(int amplitude, double phase)
    {
        std::array<int, AnalyserModel::SampleCount> codes{};
        for (int i = 1; i <= AnalyserModel::SampleCount; ++i) {
            // Samples count from 1 and 25 make a period, so 100 samples span four. With amplitude
            // 1000 and phase 0, sample 25 is back at the crest, code 3048. Subtracting the phase
            // makes a positive one a delay.
            double theta = 2.0 * std::numbers::pi * i / AnalyserModel::SamplesPerPeriod - phase;
            codes[static_cast<std::size_t>(i - 1)] =
                    2048 + static_cast<int>(std::nearbyint(amplitude * std::cos(theta)));
        }
        return codes;
    }

} // namespace

void AnalyserModel::install(Simulator &sim)
{
    sim.onCommand(45, [this](Exchange &ex) {
        auto frame = ex.readFrame(20);
        if (!frame)
            return;
        {
            std::lock_guard lock(m_mutex);
            m_setups.push_back(*frame);
            // The first eight bytes hold the frequency that later result replies report.
            m_microhertz = bigEndian(*frame, 0, 8);
        }
        // Acknowledged after the frame is stored, so a test that has seen the acknowledgement
        // finds it in setupFrames.
        ex.sendAck();
    });
    sim.onCommand(46, [this](Exchange &ex) {
        auto frame = ex.readFrame(10);
        if (!frame)
            return;
        {
            std::lock_guard lock(m_mutex);
            m_values.push_back(*frame);
        }
        ex.sendAck();
    });
    sim.onCommand(47, [this](Exchange &ex) {
        if (ex.readConfirm())
            ex.sendFrame(sampleReply());
    });
    sim.onCommand(48, [this](Exchange &ex) {
        if (!ex.readConfirm())
            return;
        {
            std::lock_guard lock(m_mutex);
            ++m_triggers;
        }
        ex.sendAck();
    });
    sim.onCommand(49, [this](Exchange &ex) {
        // Without progress the bytes from 24 on stay zero; command 51 sends the same components
        // with them filled in.
        if (ex.readConfirm())
            ex.sendFrame(resultReply(false));
    });
    sim.onCommand(50, [this](Exchange &ex) {
        if (ex.readKey())
            ex.sendFrame(sampleReply());
    });
    sim.onCommand(51, [this](Exchange &ex) {
        if (ex.readKey())
            ex.sendFrame(resultReply(true));
    });
    sim.onCommand(52, [](Exchange &ex) {
        if (!ex.readKey())
            return;
        auto block = ex.readByte();
        if (block)
            ex.sendFrame(sineArrayBlock(*block));
    });
    sim.onCommand(54, [](Exchange &ex) {
        if (!ex.readKey())
            return;
        std::vector<std::uint8_t> reply(4, 0);
        // The cast keeps the 32-bit two's complement pattern, so -1 234 567 goes out as 255, 237,
        // 41, 121.
        putBigEndian(reply, 0, 4, static_cast<std::uint32_t>(TestValue));
        ex.sendFrame(reply);
    });
}

int AnalyserModel::arraySample(int n, bool second)
{
    double theta = 2.0 * std::numbers::pi * n / SamplesPerPeriod - (second ? 0.5 : 0.0);
    return 2048 + static_cast<int>(std::nearbyint((second ? 600 : 1000) * std::cos(theta)));
}

std::vector<std::uint8_t> AnalyserModel::sineArrayBlock(int block)
{
    std::vector<std::uint8_t> bytes(ArrayBlockBytes, 0);
    for (int i = 0; i < ArrayBlockBytes / 4; ++i) {
        // Block numbers start at 2 and a block holds 250 pairs: block 2 starts at sample 1, block
        // 3 at 251, and block 33 ends at 8000.
        int n = (block - 2) * (ArrayBlockBytes / 4) + i + 1;
        int first = arraySample(n, false);
        int second = arraySample(n, true);
        auto at = static_cast<std::size_t>(4 * i);
        // The low six bits go first, so code 3048 becomes 40 and then 47, as 47 * 64 + 40 = 3048.
        bytes[at] = static_cast<std::uint8_t>(first % 64);
        bytes[at + 1] = static_cast<std::uint8_t>(first / 64);
        bytes[at + 2] = static_cast<std::uint8_t>(second % 64);
        bytes[at + 3] = static_cast<std::uint8_t>(second / 64);
    }
    return bytes;
}

void AnalyserModel::setCell(const Cell &cell)
{
    std::lock_guard lock(m_mutex);
    m_cell = cell;
}

void AnalyserModel::setProgress(const Progress &progress)
{
    std::lock_guard lock(m_mutex);
    m_progress = progress;
}

std::vector<std::vector<std::uint8_t>> AnalyserModel::setupFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_setups;
}

std::vector<std::vector<std::uint8_t>> AnalyserModel::valueFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_values;
}

int AnalyserModel::triggerCount() const
{
    std::lock_guard lock(m_mutex);
    return m_triggers;
}

std::array<int, AnalyserModel::SampleCount> AnalyserModel::firstCodes() const
{
    std::lock_guard lock(m_mutex);
    return sineCodes(m_cell.FirstAmplitude, 0.0);
}

std::array<int, AnalyserModel::SampleCount> AnalyserModel::secondCodes() const
{
    std::lock_guard lock(m_mutex);
    // The phase of the impedance is the lag of the current behind the voltage. The default 1000 -
    // 500i has about -0.46 rad, so there the second signal runs ahead.
    return sineCodes(m_cell.SecondAmplitude, std::arg(m_cell.Impedance));
}

std::vector<std::uint8_t> AnalyserModel::sampleReply() const
{
    // Both calls take the mutex themselves, so they must come before the lock below; std::mutex
    // cannot be locked twice by one thread.
    auto first = firstCodes();
    auto second = secondCodes();
    std::lock_guard lock(m_mutex);
    std::vector<std::uint8_t> bytes(402);
    for (std::size_t i = 0; i < SampleCount; ++i) {
        // Each code travels as two 6-bit halves, low half first, the second signal first.
        bytes[4 * i] = static_cast<std::uint8_t>(second[i] & 63);
        bytes[4 * i + 1] = static_cast<std::uint8_t>(second[i] >> 6);
        bytes[4 * i + 2] = static_cast<std::uint8_t>(first[i] & 63);
        bytes[4 * i + 3] = static_cast<std::uint8_t>(first[i] >> 6);
    }
    // Gain comes before Adc here, while resultReply puts Adc first.
    bytes[400] = m_progress.Gain;
    bytes[401] = m_progress.Adc;
    return bytes;
}

std::vector<std::uint8_t> AnalyserModel::resultReply(bool withProgress) const
{
    std::lock_guard lock(m_mutex);
    std::complex<double> voltage(m_cell.VoltageAmplitude, 0.0);
    // Ohm's law on complex values: 400 000 / (1000 - 500i) = 320 + 160i, sent as 1 000 000 320 and
    // 1 000 000 160. The impedance must not be zero.
    std::complex<double> current = voltage / m_cell.Impedance;
    std::vector<std::uint8_t> bytes(42);
    putBigEndian(bytes, 0, 4, componentWord(voltage.real()));
    putBigEndian(bytes, 4, 4, componentWord(voltage.imag()));
    putBigEndian(bytes, 8, 4, componentWord(current.real()));
    putBigEndian(bytes, 12, 4, componentWord(current.imag()));
    // Converts from 1e-6 Hz to 1e-12 Hz: 1 Hz is held as 1 000 000 and goes out as 1 000 000 000
    // 000.
    putBigEndian(bytes, 16, 8, m_microhertz * 1'000'000);
    if (withProgress) {
        bytes[24] = m_progress.Adc;
        bytes[25] = m_progress.Gain;
        bytes[26] = m_progress.Phase;
        putBigEndian(bytes, 27, 2, m_progress.Seconds);
        putBigEndian(bytes, 29, 2, m_progress.FrequencyNumber);
        putBigEndian(bytes, 31, 2, m_progress.FrequencyCount);
        putBigEndian(bytes, 33, 8, m_progress.WorkingFrequency);
    }
    return bytes;
}

} // namespace ovalis::sim
