#pragma once

#include "AnalyserEncoding.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ovalis::sim {

/// The cell on a channel's terminals: a source of `OpenCircuit` volts behind a resistor in
/// parallel with a capacitor, so that every value a run measures is known in closed form.
struct Cell
{
    double Resistance = 1000.0; ///< Ω
    double Capacitance = 10e-6; ///< F
    double OpenCircuit = 0.0; ///< V, the potential the cell takes without current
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

/// What a set value is measured from.
enum class Reference : std::uint8_t {
    Absolute = 0,
    OpenCircuit = 1, ///< the open-circuit potential measured for the step
    Last = 2, ///< where the previous step or cycle left the controlled quantity
};

/// A set value of a work program with its reference.
struct Level
{
    double Value = 0.0; ///< V, or A under current control
    Reference From = Reference::Absolute;
};

/// A stop criterion of the header: the step ends once the measured value passes `Value`.
struct StopLimit
{
    bool Enabled = false;
    bool Below = false; ///< "<": ends when the value falls below
    double Value = 0.0; ///< V, A or C
};

/// One row of a value table (arbitrary chrono, arbitrary pulse) or of the analytical pulse table.
struct TableRow
{
    double Duration = 0.0; ///< ms (chrono), µs (pulse tables)
    Level Value;
    double Growth = 0.0; ///< analytical pulses: added at every next period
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

    // The phases around the work.
    bool OcpBefore = false;
    double OcpBeforeSeconds = 0.0; ///< hold and measuring time
    bool OcpAfter = false;
    double OcpAfterSeconds = 0.0;
    double SettlingSeconds = 0.0;
    StopLimit StopPotential;
    StopLimit StopCurrent;
    StopLimit StopCharge;

    double SetValue = 0.0; ///< V, or A under current control: the first level
    Reference SetFrom = Reference::Absolute;
    Level End; ///< steps, linear sweep, analytical pulses
    double WorkTime = 0.0; ///< s: stationary, or one level of the steps
    std::int32_t StepCount = 0;
    Level SweepMax;
    Level SweepMin;
    double SweepRate = 0.0; ///< V/s or A/s, its magnitude
    double SweepDirection = 1.0; ///< the first direction of a sweep
    /// The rate's mantissa and decade as the program sent them (not on the paced family).
    std::optional<std::array<std::uint8_t, 4>> RateCode;
    std::int32_t SweepCycles = 1;
    std::int32_t IdleCycles = 0; ///< cyclic sweep: run before the recorded ones
    std::int32_t SkipCycles = 0; ///< multicycle sweep: not stored between two stored ones
    std::int32_t EndPasses = 1; ///< linear sweep: passes of the end value
    double FrequencyStart = 0.0; ///< Hz
    double FrequencyEnd = 0.0; ///< Hz
    std::int32_t FrequencyCount = 0;
    std::vector<TableRow> Table; ///< up to the first row of zero duration
    std::int64_t PulseCount = 1;
    std::int64_t KeepEvery = 0;
    std::int32_t PointsPerPulse = 0;
    double SampleMicros = 0.0; ///< the pulse sampling interval
    std::uint8_t PulseSkip = 0; ///< analytical pulses: points left out of an average
    std::uint8_t PulseAverage = 1; ///< and the points averaged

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
    double t = 0.0; ///< s from the start of the step, as the program times it
    double Set = 0.0; ///< the set quantity as programmed at that point, V or A
};

/// An impedance point as the run wrote it.
struct WrittenImpedance
{
    int Row = 0;
    int Cycle = 0;
    int Step = 0;
    double F = 0.0; ///< Hz
    double Re = 0.0; ///< Ω, what the program makes of the components as sent
    double Im = 0.0; ///< Ω
};

/// What a step ended with, as the run wrote it.
struct WrittenStepEnd
{
    int Row = 0;
    int Cycle = 0;
    int Step = 0;
    std::uint8_t Reason = 0; ///< the end record's tag
    double WorkTime = 0.0; ///< s
    std::optional<double> OcpBefore; ///< V, when measured
};

/// One run of a channel as its firmware writes it into the data memory: the run header, the
/// scheduler blocks, cycles and steps, the time base, the open-circuit and settling phases, the
/// points of every technique on the cell, the end reason of each step, its work time and the
/// end marker. DC techniques write a point per registration period; an impedance step measures
/// one frequency per period and records the DC points of that frequency after it (1 above about
/// 3 kHz, up to 20 below about 24 Hz); the pulse techniques sample their stored pulses at the
/// pulse sampling interval; analytical pulses record each pulse at the registration period and
/// an average of each.
class JobRun
{
public:
    /// `pacedFamily` is the converter sign of the family whose writes are paced (its codes
    /// count the other way).
    JobRun(std::vector<RunRow> rows, const Cell &cell, bool pacedFamily,
            std::optional<std::array<std::uint8_t, 52>> comment, const AnalyserEncoding &analyser);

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

    double stepTime() const { return m_workClock / 1000.0; } ///< s of work in the step

    /// C the cell has passed in the step's work so far: its current integrated over the work's
    /// time, not the measured points' sum.
    double charge() const { return m_cellCharge; }

    const std::vector<WrittenPoint> &points() const { return m_points; }

    const std::vector<WrittenImpedance> &impedance() const { return m_impedance; }

    const std::vector<WrittenStepEnd> &stepEnds() const { return m_stepEnds; }

private:
    enum class Phase : std::uint8_t { OcpBefore, Settling, Idle, Work, OcpAfter };

    const StepProgram *currentStep() const;
    bool recorded(int cycle) const;
    /// Opens the next step to run, writing the block, cycle and step records; false at the end.
    bool openNextStep(std::vector<std::uint8_t> &out);
    /// Fixes the step's levels and counts once its references are known.
    void planWork(std::vector<std::uint8_t> &out);
    /// Ms the phase lasts; the work phase ends with its last record instead.
    double phaseLength() const;
    void endPhase(std::vector<std::uint8_t> &out);
    /// Ends the work with `reason` and goes on with what follows it.
    void endWork(std::uint8_t reason, std::vector<std::uint8_t> &out);
    /// Closes the step with its end reason and work time.
    void closeStep(std::vector<std::uint8_t> &out);
    void endRun(std::vector<std::uint8_t> &out);
    /// Ms into the work of the next record, or nothing once the work has written everything.
    std::optional<double> nextEventAt() const;
    void fireEvent(std::vector<std::uint8_t> &out);
    /// Writes a DC point of the set quantity `set` (and its rate of change) at time `t` s.
    void writePoint(std::vector<std::uint8_t> &out, double set, double slope, double t);
    void writeImpedance(std::vector<std::uint8_t> &out);
    /// The step's set value resolved against its reference.
    double resolve(const Level &level) const;
    /// The set quantity and its rate of change at `ms` into the work of a DC step.
    std::pair<double, double> levelAt(double ms) const;
    bool stopCriterionMet(std::uint8_t &reason) const;
    /// The current the cell draws at `ms` into the work of the open step, A.
    double cellCurrentAt(double ms) const;
    /// Moves the work clock on to `ms`, adding the charge the cell passes meanwhile.
    void workUntil(double ms);
    std::uint8_t naturalEnd() const;

    std::vector<RunRow> m_rows;
    Cell m_cell;
    AnalyserEncoding m_analyser;
    bool m_paced = false;
    std::optional<std::array<std::uint8_t, 52>> m_comment;

    std::size_t m_rowIndex = 0;
    int m_cycle = 0; ///< physical cycle within the row, 0 before the row starts
    std::size_t m_stepIndex = 0; ///< next step of the row to open
    bool m_stepOpen = false;
    bool m_started = false;
    bool m_finished = false;
    bool m_finishWithCycle = false;
    Phase m_phase = Phase::Work;
    double m_phaseClock = 0.0; ///< ms into the phase
    double m_workClock = 0.0; ///< ms of work in the step
    std::uint8_t m_endReason = 0;
    std::int32_t m_pointIndex = 0; ///< points (or frequencies) of the open step so far
    std::int32_t m_pointCount = 0; ///< the points the work writes
    std::int32_t m_dcIndex = 0; ///< DC points of the open impedance step so far
    std::int32_t m_lastRecorded = 0; ///< the last sweep point written, for skipped cycles
    double m_recordTime = 0.0; ///< s, the time the program gives the next point
    double m_sampleSeconds = 0.0; ///< s between two points as the program counts them
    double m_charge = 0.0; ///< C since the work began, as the program sums it
    double m_cellCharge = 0.0; ///< C the cell has passed since the work began
    std::int32_t m_stepPoints = 0; ///< DC points of the open step
    double m_previousT = 0.0; ///< s, the time of the step's last point
    double m_previousI = 0.0; ///< A, its current
    double m_ocp = 0.0; ///< V measured before the step
    bool m_ocpMeasured = false;
    double m_lastSet = 0.0; ///< the controlled quantity where the last step left it
    double m_sweepE = 0.0;
    double m_sweepAtMs = 0.0; ///< the work clock when the sweep stood at m_sweepE
    double m_direction = 1.0;
    double m_setValue = 0.0;
    double m_endValue = 0.0;
    double m_sweepMax = 0.0;
    double m_sweepMin = 0.0;
    std::vector<double> m_levels; ///< the table's resolved values
    double m_pulseMs = 0.0; ///< length of one pulse or of one analytical period
    double m_lastE = 0.0;
    double m_lastI = 0.0;
    std::vector<WrittenPoint> m_points;
    std::vector<WrittenImpedance> m_impedance;
    std::vector<WrittenStepEnd> m_stepEnds;
};

} // namespace ovalis::sim
