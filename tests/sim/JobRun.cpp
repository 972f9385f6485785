#include "JobRun.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace ovalis::sim {

namespace {

    constexpr double Offset64 = 4e18;
    constexpr std::int64_t Offset32 = 1'000'000'000;
    constexpr std::int32_t GenericPoints = 20;

    // Tags of the records this firmware writes.
    constexpr std::uint8_t StepStart = 1;
    constexpr std::uint8_t Ranges = 4;
    constexpr std::uint8_t StepMode = 5;
    constexpr std::uint8_t Point = 6;
    constexpr std::uint8_t IntervalMs = 7;
    constexpr std::uint8_t UserStop = 11;
    constexpr std::uint8_t UserNext = 12;
    constexpr std::uint8_t ByTime = 13;
    constexpr std::uint8_t SweepEnd = 14;
    constexpr std::uint8_t Overheat = 17;
    constexpr std::uint8_t RecordedCycle = 32;
    constexpr std::uint8_t WorkTime = 57;
    constexpr std::uint8_t VoltageRe = 58;
    constexpr std::uint8_t VoltageIm = 59;
    constexpr std::uint8_t CurrentRe = 60;
    constexpr std::uint8_t CurrentIm = 61;
    constexpr std::uint8_t FrequencyHigh = 62;
    constexpr std::uint8_t FrequencyLow = 63;
    constexpr std::uint8_t LastFrequency = 64;
    constexpr std::uint8_t BlockStart = 100;
    constexpr std::uint8_t FirstBlockName = 101;
    constexpr std::uint8_t EndOfData = 255;
    constexpr std::array<std::uint8_t, 13> HeaderTags{
            40, 41, 42, 43, 44, 45, 50, 51, 52, 53, 54, 55, 56};

    std::uint64_t bigEndian(std::span<const std::uint8_t> bytes, std::size_t at, int width)
    {
        std::uint64_t value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
        return value;
    }

    double offset64(std::span<const std::uint8_t> bytes, std::size_t at)
    {
        return static_cast<double>(
                static_cast<std::int64_t>(bigEndian(bytes, at, 8) - 4'000'000'000'000'000'000ULL));
    }

    void record(std::vector<std::uint8_t> &out, std::uint8_t tag, std::uint32_t payload)
    {
        out.insert(out.end(),
                {tag, static_cast<std::uint8_t>(payload >> 24),
                        static_cast<std::uint8_t>(payload >> 16),
                        static_cast<std::uint8_t>(payload >> 8),
                        static_cast<std::uint8_t>(payload)});
    }

    void record(std::vector<std::uint8_t> &out, std::uint8_t tag, std::uint8_t b1, std::uint8_t b2,
            std::uint8_t b3, std::uint8_t b4)
    {
        out.insert(out.end(), {tag, b1, b2, b3, b4});
    }

    std::uint32_t offsetWord(std::int64_t value)
    {
        return static_cast<std::uint32_t>(value + Offset32);
    }

    std::int64_t clampCode(double x)
    {
        return std::clamp(static_cast<std::int64_t>(std::nearbyint(x)), std::int64_t{-32768},
                std::int64_t{32767});
    }

    /// The DC points the instrument records while it measures the impedance at `f` Hz: more at
    /// low frequencies, where one frequency takes longer.
    int impedanceDcPoints(double f)
    {
        int d = 0;
        while (d < 29 && f < 24e6 / ((8190.0 - 260.0) * std::pow(2.0, d)))
            ++d;
        static constexpr int byOctave[] = {1, 1, 1, 1, 2, 3, 5, 10};
        return d < 8 ? byOctave[d] : 20;
    }

    /// pA per current code in range k.
    double currentUnit(int k)
    {
        return Calibration::CurrentGain * std::pow(10.0, 2 - k);
    }

} // namespace

StepProgram StepProgram::fromImage(std::span<const std::uint8_t> image, bool pacedFamily)
{
    StepProgram p;
    p.Step = image[0];
    p.ModeKind = image[1];
    p.ControlKind = image[2];
    p.PotentialRange = std::max<std::uint8_t>(1, image[3]);
    p.CurrentRange = std::max<std::uint8_t>(1, image[5]);
    p.PeriodMs = std::max<std::int32_t>(1, static_cast<std::int32_t>(bigEndian(image, 7, 4)));
    const double scale = p.ControlKind == 2 ? 1e12 : 1e6;
    p.SetValue = offset64(image, 54) / scale;
    switch (p.ModeKind) {
    case 1:
        p.WorkTime = static_cast<double>(bigEndian(image, 62, 4)) / 1000.0;
        break;
    case 4:
    case 9: {
        p.SweepMax = offset64(image, 62) / scale;
        p.SweepMin = offset64(image, 70) / scale;
        p.SweepCycles = static_cast<std::int32_t>(
                p.ModeKind == 9 ? bigEndian(image, 105, 4) : bigEndian(image, 86, 2));
        if (pacedFamily) {
            p.SweepRate = std::abs(offset64(image, 78)) / scale;
        } else {
            const auto mantissa = static_cast<double>(bigEndian(image, 101, 3));
            const int decade = image[104];
            p.SweepRate = mantissa / std::pow(10.0, decade - 1) / 1e6;
        }
        break;
    }
    case 8:
        p.FrequencyStart = static_cast<double>(bigEndian(image, 62, 8)) / 1e6;
        p.FrequencyEnd = static_cast<double>(bigEndian(image, 70, 8)) / 1e6;
        p.FrequencyCount = static_cast<std::int32_t>(bigEndian(image, 78, 2));
        break;
    default:
        break;
    }
    return p;
}

JobRun::JobRun(std::vector<RunRow> rows, const Cell &cell, bool pacedFamily,
        std::optional<std::array<std::uint8_t, 52>> comment)
    : m_rows(std::move(rows)),
      m_cell(cell),
      m_paced(pacedFamily),
      m_comment(comment)
{ }

const StepProgram *JobRun::currentStep() const
{
    if (!m_stepOpen)
        return nullptr;
    return &m_rows[m_rowIndex].Steps[m_stepIndex];
}

std::uint8_t JobRun::stepNumber() const
{
    const StepProgram *step = currentStep();
    return step ? step->Step : 0;
}

std::uint8_t JobRun::modeKind() const
{
    const StepProgram *step = currentStep();
    return step ? step->ModeKind : 0;
}

std::uint8_t JobRun::controlKind() const
{
    const StepProgram *step = currentStep();
    return step ? step->ControlKind : 0;
}

bool JobRun::recorded(int cycle) const
{
    const int every = std::max(0, m_rows[m_rowIndex].Skip) + 1;
    return (cycle - 1) % every == 0;
}

std::uint32_t JobRun::recordedCycle() const
{
    if (m_rowIndex >= m_rows.size() || m_cycle < 1)
        return 0;
    const int every = std::max(0, m_rows[m_rowIndex].Skip) + 1;
    return static_cast<std::uint32_t>((m_cycle - 1) / every + 1);
}

bool JobRun::openNextStep(std::vector<std::uint8_t> &out)
{
    while (m_rowIndex < m_rows.size()) {
        const RunRow &row = m_rows[m_rowIndex];
        if (m_cycle == 0) {
            if (row.Row > 0)
                record(out, BlockStart, row.Row, 0, 0, 0);
            m_cycle = 1;
            m_stepIndex = 0;
            if (recorded(m_cycle))
                record(out, RecordedCycle, recordedCycle());
            continue;
        }
        if (m_stepIndex >= row.Steps.size()) {
            if (m_finishWithCycle || m_cycle >= row.Cycles) {
                if (row.Row > 0) {
                    for (std::size_t i = 0; i < 6; ++i)
                        record(out, static_cast<std::uint8_t>(FirstBlockName + i), row.Name[4 * i],
                                row.Name[4 * i + 1], row.Name[4 * i + 2], row.Name[4 * i + 3]);
                }
                if (m_finishWithCycle)
                    return false;
                ++m_rowIndex;
                m_cycle = 0;
                continue;
            }
            ++m_cycle;
            m_stepIndex = 0;
            if (recorded(m_cycle))
                record(out, RecordedCycle, recordedCycle());
            continue;
        }
        const StepProgram &step = row.Steps[m_stepIndex];
        if (step.ModeKind == 0 || !recorded(m_cycle)) {
            ++m_stepIndex;
            continue;
        }
        record(out, StepStart, step.Step, static_cast<std::uint8_t>(m_cycle >> 16),
                static_cast<std::uint8_t>(m_cycle >> 8), static_cast<std::uint8_t>(m_cycle));
        record(out, StepMode, step.ModeKind, step.ControlKind, 0, 0);
        record(out, Ranges, step.PotentialRange, step.CurrentRange, 0, 0);
        record(out, IntervalMs, static_cast<std::uint32_t>(step.PeriodMs));
        m_stepOpen = true;
        m_pointIndex = 0;
        m_dcIndex = 0;
        m_stepClock = 0.0;
        m_setValue = step.SetValue;
        m_sweepE = step.SetValue;
        m_direction = step.SweepMax > step.SetValue ? 1.0 : -1.0;
        m_distance = 0.0;
        return true;
    }
    return false;
}

std::int32_t JobRun::pointCount() const
{
    const StepProgram &step = *currentStep();
    switch (step.ModeKind) {
    case 1:
        return std::max(1, static_cast<std::int32_t>(step.WorkTime * 1000.0 / step.PeriodMs));
    case 4:
    case 9: {
        const double perPoint = step.SweepRate * step.PeriodMs / 1000.0;
        if (perPoint <= 0.0)
            return GenericPoints;
        const double total = step.SweepCycles * 2.0 * (step.SweepMax - step.SweepMin);
        return std::max(1, static_cast<std::int32_t>(total / perPoint + 1e-9));
    }
    case 8:
        return std::max(1, step.FrequencyCount);
    default:
        return GenericPoints;
    }
}

std::uint8_t JobRun::naturalEnd() const
{
    switch (currentStep()->ModeKind) {
    case 4:
    case 9:
        return SweepEnd;
    case 8:
        return LastFrequency;
    default:
        return ByTime;
    }
}

void JobRun::endStep(std::uint8_t reason, std::vector<std::uint8_t> &out)
{
    record(out, reason, 0, 0, 0, 0);
    record(out, WorkTime, static_cast<std::uint32_t>(std::llround(m_stepClock)));
    m_stepOpen = false;
    ++m_stepIndex;
}

void JobRun::endRun(std::vector<std::uint8_t> &out)
{
    record(out, EndOfData, 0, 0, 0, 0);
    m_finished = true;
}

void JobRun::writePoint(std::vector<std::uint8_t> &out, int k)
{
    const StepProgram &step = *currentStep();
    double e = 0.0;
    double i = 0.0;
    if (step.ModeKind == 4 || step.ModeKind == 9) {
        // A triangle between the sweep limits; the capacitor adds C dE/dt to the current.
        double move = step.SweepRate * step.PeriodMs / 1000.0;
        m_distance += move;
        while (move > 0.0) {
            const double limit = m_direction > 0 ? step.SweepMax : step.SweepMin;
            const double room = std::abs(limit - m_sweepE);
            if (move <= room) {
                m_sweepE += m_direction * move;
                move = 0.0;
            } else {
                m_sweepE = limit;
                move -= room;
                m_direction = -m_direction;
            }
        }
        e = m_sweepE;
        i = e / m_cell.Resistance + m_cell.Capacitance * m_direction * step.SweepRate;
    } else if (step.ControlKind == 2) {
        i = m_setValue;
        e = i * m_cell.Resistance;
    } else {
        e = m_setValue;
        i = e / m_cell.Resistance;
    }
    const std::int64_t eCode = clampCode(e * 1e4);
    const double unit = currentUnit(step.CurrentRange);
    const std::int64_t iCode = clampCode(i * 1e12 / unit);
    const std::int64_t sign = m_paced ? -1 : 1;
    const auto rawE = static_cast<std::uint16_t>(Calibration::PotentialOffset + sign * eCode);
    const auto rawI = static_cast<std::uint16_t>(Calibration::CurrentOffset + sign * iCode);
    record(out, Point, static_cast<std::uint8_t>(rawE >> 8), static_cast<std::uint8_t>(rawE),
            static_cast<std::uint8_t>(rawI >> 8), static_cast<std::uint8_t>(rawI));

    m_lastE = static_cast<double>(eCode) * 1e-4;
    m_lastI = std::nearbyint(static_cast<double>(iCode) * unit) * 1e-12;
    WrittenPoint written;
    written.Row = m_rows[m_rowIndex].Row;
    written.Cycle = static_cast<int>(recordedCycle());
    written.Step = step.Step;
    written.E = m_lastE;
    // A voltmeter step measures no current.
    written.I = step.ControlKind == 0 ? 0.0 : m_lastI;
    written.t = k * step.PeriodMs / 1000.0;
    m_points.push_back(written);
}

void JobRun::writeImpedance(std::vector<std::uint8_t> &out)
{
    const StepProgram &step = *currentStep();
    const int k = ++m_pointIndex;
    const int n = std::max(1, step.FrequencyCount);
    const double f = n == 1 ? step.FrequencyStart
                            : step.FrequencyStart
                    * std::pow(step.FrequencyEnd / step.FrequencyStart,
                            static_cast<double>(k - 1) / (n - 1));
    const auto code = static_cast<std::uint64_t>(std::llround(f * 1e12));
    const double frequency = static_cast<double>(code) / 1e12;
    const std::complex<double> admittance(
            1.0 / m_cell.Resistance, 2.0 * std::numbers::pi * frequency * m_cell.Capacitance);
    // The largest voltage whose current components still fit their words.
    const double voltage =
            std::floor(std::min(9e8, 9e8 / (m_cell.ImpedanceScale * std::abs(admittance))));
    const std::complex<double> current = m_cell.ImpedanceScale * voltage * admittance;
    const auto currentRe = static_cast<std::int64_t>(std::llround(current.real()));
    const auto currentIm = static_cast<std::int64_t>(std::llround(current.imag()));

    record(out, FrequencyHigh, static_cast<std::uint32_t>(code >> 32));
    record(out, VoltageRe, offsetWord(static_cast<std::int64_t>(voltage)));
    record(out, VoltageIm, offsetWord(0));
    record(out, CurrentRe, offsetWord(currentRe));
    record(out, CurrentIm, offsetWord(currentIm));
    record(out, FrequencyLow, static_cast<std::uint32_t>(code & 0xFFFF'FFFFu));

    const std::complex<double> z = m_cell.ImpedanceScale * voltage
            / std::complex<double>(static_cast<double>(currentRe), static_cast<double>(currentIm));
    WrittenImpedance written;
    written.Row = m_rows[m_rowIndex].Row;
    written.Cycle = static_cast<int>(recordedCycle());
    written.Step = step.Step;
    written.F = frequency;
    written.Re = z.real();
    written.Im = z.imag();
    m_impedance.push_back(written);
    for (int j = impedanceDcPoints(frequency); j > 0; --j)
        writePoint(out, ++m_dcIndex);
}

void JobRun::advance(double ms, std::vector<std::uint8_t> &out)
{
    if (m_finished)
        return;
    if (!m_started) {
        m_started = true;
        if (m_comment) {
            for (std::size_t r = 0; r < HeaderTags.size(); ++r)
                record(out, HeaderTags[r], (*m_comment)[4 * r], (*m_comment)[4 * r + 1],
                        (*m_comment)[4 * r + 2], (*m_comment)[4 * r + 3]);
        }
    }
    double remaining = ms;
    while (!m_finished) {
        if (!m_stepOpen && !openNextStep(out)) {
            endRun(out);
            return;
        }
        const StepProgram &step = *currentStep();
        if (m_pointIndex >= pointCount()) {
            endStep(naturalEnd(), out);
            continue;
        }
        const double nextAt = static_cast<double>(m_pointIndex + 1) * step.PeriodMs;
        const double wait = nextAt - m_stepClock;
        if (wait > remaining) {
            m_stepClock += remaining;
            return;
        }
        remaining -= wait;
        m_stepClock = nextAt;
        if (step.ModeKind == 8)
            writeImpedance(out);
        else
            writePoint(out, ++m_pointIndex);
    }
}

void JobRun::stop(std::vector<std::uint8_t> &out)
{
    if (m_finished)
        return;
    if (m_stepOpen)
        endStep(UserStop, out);
    endRun(out);
}

void JobRun::next(std::vector<std::uint8_t> &out)
{
    if (m_stepOpen)
        endStep(UserNext, out);
}

void JobRun::overheat(std::vector<std::uint8_t> &out)
{
    if (m_finished)
        return;
    if (m_stepOpen)
        endStep(Overheat, out);
    endRun(out);
}

} // namespace ovalis::sim
