#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ovalis::sim {

/// The cell on a channel's terminals: a resistor in parallel with a capacitor, so that every
/// value a run measures is known in closed form.
struct Cell
{
    double Resistance = 1000.0; ///< Ω
    double Capacitance = 10e-6; ///< F
    /// The factor by which the program's analyser correction scales the current channel; the
    /// instrument sends the current components divided by it.
    double ImpedanceScale = 1.0;
};

/// The converter calibration the simulated instrument reports with its constants: offsets and
/// gains that give 100 µV per potential code and 10^(6-k) pA per current code in current
/// range k (1 µA in range 1).
struct Calibration
{
    static constexpr std::int32_t PotentialOffset = 32768;
    static constexpr std::int32_t PotentialGain = 1'000'000;
    static constexpr std::int32_t CurrentOffset = 32768;
    static constexpr std::int32_t CurrentGain = 100'000;
    static constexpr std::int32_t PotentialDacGain = 100'000; ///< a DAC step of 10 µV
    static constexpr std::int32_t CurrentDacGain = 100'000;
};

/// One step of a job as the instrument reads it from its work program.
struct StepProgram
{
    std::uint8_t Step = 0;
    std::uint8_t ModeKind = 0;
    std::uint8_t ControlKind = 1;
    std::uint8_t PotentialRange = 1;
    std::uint8_t CurrentRange = 1;
    std::int32_t PeriodMs = 1;
    double SetValue = 0.0; ///< V, or A under current control
    double WorkTime = 0.0; ///< s
    double SweepMax = 0.0; ///< V
    double SweepMin = 0.0; ///< V
    double SweepRate = 0.0; ///< V/s
    std::int32_t SweepCycles = 1;
    double FrequencyStart = 0.0; ///< Hz
    double FrequencyEnd = 0.0; ///< Hz
    std::int32_t FrequencyCount = 0;

    /// The step a 361-byte work program describes; `pacedFamily` reads sweep rates as the
    /// family whose writes are paced receives them (plain µV/s instead of a mantissa).
    static StepProgram fromImage(std::span<const std::uint8_t> image, bool pacedFamily);
};

/// One plan row of a run, or the whole job of a run started without a plan (row 0).
struct RunRow
{
    std::uint8_t Row = 0;
    std::int32_t Cycles = 1;
    std::int32_t Skip = 0;
    std::array<std::uint8_t, 24> Name{};
    std::vector<StepProgram> Steps;
};

/// A DC point as the run wrote it, in the units the program decodes it to.
struct WrittenPoint
{
    int Row = 0;
    int Cycle = 0; ///< recorded cycle
    int Step = 0;
    double E = 0.0; ///< V
    double I = 0.0; ///< A
    double t = 0.0; ///< s from the start of the step
};

/// An impedance point as the run wrote it.
struct WrittenImpedance
{
    int Row = 0;
    int Cycle = 0;
    int Step = 0;
    double F = 0.0; ///< Hz
    double Re = 0.0; ///< Ω, from the components as sent
    double Im = 0.0; ///< Ω
};

/// One run of a channel as its firmware writes it into the data memory: the run header, the
/// scheduler blocks, cycles and steps, the time base, the points of stationary, sweep and
/// impedance steps on the cell, the end reason of each step, its work time and the end marker.
/// Each step of `PeriodMs` writes a point per period of instrument time; an impedance step
/// measures one frequency per period and records the DC points of that frequency after it (1
/// above about 3 kHz, up to 20 below about 24 Hz), one sample interval apart. Other kinds write
/// 20 points at their first value.
class JobRun
{
public:
    /// `pacedFamily` is the converter sign of the family whose writes are paced (its codes
    /// count the other way).
    JobRun(std::vector<RunRow> rows, const Cell &cell, bool pacedFamily,
            std::optional<std::array<std::uint8_t, 52>> comment);

    /// Runs `ms` of instrument time on and appends what was recorded meanwhile.
    void advance(double ms, std::vector<std::uint8_t> &out);
    /// The forced stop: the step ends as stopped by the user and the run ends.
    void stop(std::vector<std::uint8_t> &out);
    /// The step ends as ended by the user and the next one starts.
    void next(std::vector<std::uint8_t> &out);

    /// The run ends with the cycle under way.
    void finishWithCycle() { m_finishWithCycle = true; }

    /// A sweep turns round at its next point.
    void reverse() { m_direction = -m_direction; }

    /// A stationary step holds `value` (V or A) from its next point on.
    void setValue(double value) { m_setValue = value; }

    /// The instrument's protection ends the run: the step ends by overheating.
    void overheat(std::vector<std::uint8_t> &out);

    bool finished() const { return m_finished; }

    std::uint8_t stepNumber() const;
    std::uint8_t modeKind() const;
    std::uint8_t controlKind() const;

    std::uint32_t physicalCycle() const { return static_cast<std::uint32_t>(m_cycle); }

    std::uint32_t recordedCycle() const;

    double potential() const { return m_lastE; } ///< V of the last point

    double current() const { return m_lastI; } ///< A of the last point

    double stepTime() const { return m_stepClock / 1000.0; } ///< s

    const std::vector<WrittenPoint> &points() const { return m_points; }

    const std::vector<WrittenImpedance> &impedance() const { return m_impedance; }

private:
    const StepProgram *currentStep() const;
    bool recorded(int cycle) const;
    /// Opens the next step to run, writing the block, cycle and step records; false at the end.
    bool openNextStep(std::vector<std::uint8_t> &out);
    /// Ends the open step with `reason` and its work time.
    void endStep(std::uint8_t reason, std::vector<std::uint8_t> &out);
    void endRun(std::vector<std::uint8_t> &out);
    /// Writes DC point `k` (1-based) of the open step.
    void writePoint(std::vector<std::uint8_t> &out, int k);
    void writeImpedance(std::vector<std::uint8_t> &out);
    std::int32_t pointCount() const;
    std::uint8_t naturalEnd() const;

    std::vector<RunRow> m_rows;
    Cell m_cell;
    bool m_paced = false;
    std::optional<std::array<std::uint8_t, 52>> m_comment;

    std::size_t m_rowIndex = 0;
    int m_cycle = 0; ///< physical cycle within the row, 0 before the row starts
    std::size_t m_stepIndex = 0; ///< next step of the row to open
    bool m_stepOpen = false;
    bool m_started = false;
    bool m_finished = false;
    bool m_finishWithCycle = false;
    std::int32_t m_pointIndex = 0; ///< points (or frequencies) of the open step so far
    std::int32_t m_dcIndex = 0; ///< DC points of the open impedance step so far
    double m_stepClock = 0.0; ///< ms since the step opened
    double m_sweepE = 0.0;
    double m_direction = 1.0;
    double m_distance = 0.0; ///< V travelled by the sweep
    double m_setValue = 0.0;
    double m_lastE = 0.0;
    double m_lastI = 0.0;
    std::vector<WrittenPoint> m_points;
    std::vector<WrittenImpedance> m_impedance;
};

} // namespace ovalis::sim
