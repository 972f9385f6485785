/*
 * Plays a measurement program against a model cell and emits the five-byte records an instrument
 * would send, keeping the decoded values beside them. StepProgram::fromImage turns a step's bytes
 * into numbers, and JobRun walks rows, cycles and steps. advance() drives it all: openNextStep
 * starts a step, endPhase moves it through the waits before the work, then workUntil and fireEvent
 * alternate until endWork closes it. Three clocks are shared: m_phaseClock for waits, m_workClock
 * for elapsed work, both in milliseconds, and m_recordTime, in seconds, for the time a reader of
 * the records would reconstruct.
 */
#include "JobRun.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <tuple>

namespace ovalis::sim {

namespace {

    // Bias that lets a signed number travel in an unsigned 32-bit word: -5 is sent as 999'999'995.
    // fromImage takes it off and offsetWord puts it on.
    constexpr std::int64_t Offset32 = 1'000'000'000;
    /// Added to a potential relative to the open-circuit potential by a program for an
    /// instrument without the reference byte; no real set value comes near it.
    constexpr double RelativeMarker = 4e17;
    // Ticks per second by which tickDirection works out how long one DAC step of a sweep lasts.
    constexpr double SweepClockHz = 58'982'400.0;

    // Tags of the records this firmware writes.
    constexpr std::uint8_t StepStart = 1;
    constexpr std::uint8_t OcpBeforeTag = 2;
    constexpr std::uint8_t OcpAfterTag = 3;
    constexpr std::uint8_t Ranges = 4;
    constexpr std::uint8_t StepMode = 5;
    constexpr std::uint8_t Point = 6;
    constexpr std::uint8_t IntervalMs = 7;
    // The limit, user and end tags also serve as the reason given to endWork, which writes the
    // reason itself as the tag of the closing record.
    constexpr std::uint8_t PotentialLimit = 8;
    constexpr std::uint8_t CurrentLimit = 9;
    constexpr std::uint8_t ChargeLimit = 10;
    constexpr std::uint8_t UserStop = 11;
    constexpr std::uint8_t UserNext = 12;
    constexpr std::uint8_t ByTime = 13;
    constexpr std::uint8_t SweepEnd = 14;
    constexpr std::uint8_t SettlingTag = 15;
    constexpr std::uint8_t Overheat = 17;
    constexpr std::uint8_t PauseMs = 20;
    constexpr std::uint8_t RecordedCycle = 32;
    constexpr std::uint8_t ScanRateHigh = 33;
    constexpr std::uint8_t ScanRateLow = 34;
    constexpr std::uint8_t ScanRateMicro = 35;
    constexpr std::uint8_t ScanRateMantissa = 38;
    constexpr std::uint8_t IntervalTicks = 37;
    constexpr std::uint8_t WorkTime = 57;
    constexpr std::uint8_t VoltageRe = 58;
    constexpr std::uint8_t VoltageIm = 59;
    constexpr std::uint8_t CurrentRe = 60;
    constexpr std::uint8_t CurrentIm = 61;
    constexpr std::uint8_t FrequencyHigh = 62;
    constexpr std::uint8_t FrequencyLow = 63;
    constexpr std::uint8_t LastFrequency = 64;
    constexpr std::uint8_t BlockStart = 100;
    // First of six consecutive tags, 101 to 106, each carrying four bytes of the row's name;
    // openNextStep counts up from here, so these numbers must stay free.
    constexpr std::uint8_t FirstBlockName = 101;
    constexpr std::uint8_t PulsesEnd = 107;
    constexpr std::uint8_t PulseAverageTag = 108;
    constexpr std::uint8_t PulseSetup = 109;
    constexpr std::uint8_t EndOfData = 255;
    // Thirteen tags of four bytes each carry the 52-byte comment. Their numbers have a gap after
    // 45, so they are listed instead of counted up.
    constexpr std::array<std::uint8_t, 13> HeaderTags{
            40, 41, 42, 43, 44, 45, 50, 51, 52, 53, 54, 55, 56};

    // The caller must make sure that at + width bytes exist. Width may be up to 8; with more, the
    // first bytes would be shifted out. The bytes 1 and 2 read as 258.
    std::uint64_t bigEndian(std::span<const std::uint8_t> bytes, std::size_t at, int width)
    {
        std::uint64_t value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
        return value;
    }

    // A signed 64-bit number stored with a bias of 4e18. The subtraction is unsigned and wraps for
    // smaller values, and the cast to signed turns that into the negative number: a stored
    // 3'999'999'999'999'999'000 gives -1000.
    double offset64(std::span<const std::uint8_t> bytes, std::size_t at)
    {
        return static_cast<double>(
                static_cast<std::int64_t>(bigEndian(bytes, at, 8) - 4'000'000'000'000'000'000ULL));
    }

    // The payload goes out high byte first, the same order as the overload that takes four single
    // bytes, so a reader can treat both forms alike.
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

    // Holds for values from -1'000'000'000 to 3'294'967'295; beyond them the 32-bit word wraps.
    std::uint32_t offsetWord(std::int64_t value)
    {
        return static_cast<std::uint32_t>(value + Offset32);
    }

    /// The converter's count nearest x; beyond its range (or for no number) its end.
    std::int64_t clampCode(double x)
    {
        // A NaN becomes code 0. It has to be caught here, since std::clamp would pass it through
        // and converting it to an integer is undefined.
        if (std::isnan(x))
            return 0;
        return static_cast<std::int64_t>(std::nearbyint(std::clamp(x, -32768.0, 32767.0)));
    }

    /// The DC points the instrument records while it measures the impedance at `f` Hz: more at
    /// low frequencies, where one frequency takes longer.
    int impedanceDcPoints(double f)
    {
        // Counts how many times the threshold, about 3026 Hz at first, can be halved and still lie
        // above f. For 50 Hz the thresholds run 3026, 1513, 757, 378, 189 and 94.6, so d is 6 and
        // the table gives 5 points.
        int d = 0;
        while (d < 29 && f < 24e6 / ((8190.0 - 260.0) * std::pow(2.0, d)))
            ++d;
        static constexpr int byOctave[] = {1, 1, 1, 1, 2, 3, 5, 10};
        // From d = 8 on, which means below about 23.6 Hz, the number stays at 20.
        return d < 8 ? byOctave[d] : 20;
    }

    /// pA per current code in range k.
    double currentUnit(int k)
    {
        // Range 2 uses the gain as it is, and each higher range makes the unit ten times finer.
        // writePoint and endPhase divide by this unit to get the current code.
        return Calibration::CurrentGain * std::pow(10.0, 2 - k);
    }

    /// The volts or amperes of one DAC step, as the calibration gives them to the program.
    double dacStep(std::uint8_t controlKind, std::uint8_t currentRange)
    {
        // Under control kind 2 the step is in amperes and shrinks tenfold with each current range;
        // for the other kinds it is in volts and the range plays no part.
        if (controlKind != 2)
            return Calibration::PotentialDacGain / 1e10;
        return Calibration::CurrentDacGain / 1e12 * std::pow(10.0, 2 - currentRange);
    }

    /// Whole points of `period` that fit into `length`, counting one that ends exactly at it.
    std::int32_t pointsIn(double length, double period)
    {
        // Written as negated comparisons so that a NaN also ends up here. A zero sweep rate gives
        // a zero period and thus no points.
        if (!(period > 0.0) || !(length > 0.0))
            return 0;
        // The small addition makes up for division error: 0.3 / 0.1 comes out just below 3 and
        // would be cut to 2. The cap at 2e9 keeps the cast within 32 bits.
        return static_cast<std::int32_t>(std::min(length / period + 1e-9, 2e9));
    }

    /// The position of a sweep that has travelled `distance` from `start`, turning round at
    /// the limits, and its direction there.
    std::pair<double, double> sweepAt(
            double start, double direction, double high, double low, double distance)
    {
        double x = start;
        double dir = direction;
        // From 0 upwards between -1 and 1, a distance of 2.5 uses 1 to reach the top and has 1.5
        // left, which ends at -0.5 going down. The bound on turns ends the loop when the limits
        // coincide and no turn uses up distance.
        for (int turn = 0; turn < 1'000'000 && distance > 0.0; ++turn) {
            const double room = dir > 0 ? high - x : x - low;
            // Landing exactly on a limit does not turn the sweep yet. A start already past the
            // limit it is heading for has negative room and simply moves on.
            if (distance <= room || room < 0.0) {
                x += dir * distance;
                break;
            }
            x = dir > 0 ? high : low;
            distance -= room;
            dir = -dir;
        }
        return {x, dir};
    }

    /// How far a sweep from `start` travels until it has passed `end` `passes` times, as the
    /// editor's forecast counts passes: a value reached from one side counts, leaving it not.
    double sweepDistance(double start, double direction, double high, double low, double end,
            std::int32_t passes)
    {
        double x = start;
        double dir = direction;
        double travelled = 0.0;
        int counted = 0;
        // From 0 upwards between -1 and 1 with end 0.5 and two passes, the first leg passes 0.5
        // once and adds 1, and the way back reaches it after another 0.5, so the result is 1.5.
        for (int turn = 0; turn < 1'000'000 && high > low; ++turn) {
            const double limit = dir > 0 ? high : low;
            // The start of a leg is excluded and its limit included, so an end value lying on a
            // limit counts once per visit and not again when the sweep leaves it.
            const bool crosses = dir > 0 ? (x < end && end <= limit) : (x > end && end >= limit);
            if (crosses && ++counted >= passes)
                return travelled + std::abs(end - x);
            travelled += std::abs(limit - x);
            x = limit;
            dir = -dir;
        }
        // Reached with 0 when the limits leave no span, or with a very long but finite distance
        // when the end value lies outside them.
        return travelled;
    }

    /// The three rate bytes and decade of a sweep rate: the rate `scale` times the mantissa
    /// over its decade.
    double mantissaRate(std::span<const std::uint8_t> image, std::size_t at, double scale)
    {
        const auto mantissa = static_cast<double>(bigEndian(image, at, 3));
        const int decade = image[at + 3];
        // Decade 1 leaves the mantissa as it is, and each further decade divides by ten: mantissa
        // 12345 with decade 3 and scale 1e-6 gives 123.45e-6. A decade outside 1 to 20 means no
        // division.
        if (decade < 1 || decade > 20)
            return mantissa * scale;
        return mantissa / std::pow(10.0, decade - 1) * scale;
    }

    /// The first direction of a sweep of the other family: the sign of its tick count, or of the
    /// step multiplier a fast sweep carries in two bytes (a small negative one as 256 - |N|).
    double tickDirection(std::span<const std::uint8_t> image, std::size_t at, double rate,
            double threshold, double dac)
    {
        const double ticks = offset64(image, at);
        if (ticks < 0.0)
            return -1.0;
        // With a tick count that is not negative, the direction may still hide in the multiplier.
        // Zero or one carries no sign, so the sweep counts as rising.
        const auto multiplier = static_cast<std::int64_t>(bigEndian(image, 96, 2));
        if (multiplier <= 1 || !(rate > 0.0))
            return 1.0;
        const double slowTicks = SweepClockHz * dac / rate;
        // The multiplier a rising sweep would have is worked out again, and anything else is taken
        // as the falling form. With a threshold of 800 and 100 slow ticks it is 8, so 8 means up
        // and 248 means down.
        return multiplier == std::llround(threshold / slowTicks) ? 1.0 : -1.0;
    }

    // Codes 0 and 3 both count as absolute.
    Reference referenceOf(int code)
    {
        return code == 1 ? Reference::OpenCircuit
                         : (code == 2 ? Reference::Last : Reference::Absolute);
    }

} // namespace

// The fields before byte 54 have the same place in every mode; from byte 54 the layout depends on
// ModeKind. The image must hold at least 359 bytes, because the reference flags at byte 358 are
// read whatever the mode.
StepProgram StepProgram::fromImage(std::span<const std::uint8_t> image, bool pacedFamily)
{
    StepProgram p;
    p.Step = image[0];
    p.ModeKind = image[1];
    p.ControlKind = image[2];
    p.PotentialRange = std::max<std::uint8_t>(1, image[3]);
    p.CurrentRange = std::max<std::uint8_t>(1, image[5]);
    // A period of at least 1 ms is needed later: openNextStep derives the sampling interval from
    // it and workUntil divides by that interval. A value too large for the signed type turns
    // negative and is raised to 1 as well.
    p.PeriodMs = std::max<std::int32_t>(1, static_cast<std::int32_t>(bigEndian(image, 7, 4)));
    p.OcpBefore = image[15] != 0;
    // The time is the sum of two 16-bit fields, both in seconds, so 600 and 30 make 630 s.
    p.OcpBeforeSeconds = static_cast<double>(bigEndian(image, 16, 2) + bigEndian(image, 18, 2));
    p.OcpAfter = image[20] != 0;
    p.OcpAfterSeconds = static_cast<double>(bigEndian(image, 21, 2) + bigEndian(image, 23, 2));
    p.StopPotential = {image[30] != 0, image[29] == 1,
            (static_cast<double>(bigEndian(image, 25, 4)) - Offset32) / 1e6};
    p.StopCurrent = {image[40] != 0, image[39] == 1, offset64(image, 31) / 1e12};
    // Byte 45 scales the charge by powers of 1000 above a picocoulomb: an offset-free 2000 with
    // exponent 1 is 2000 * 1000 / 1e12 = 2e-6 C.
    p.StopCharge = {image[47] != 0, image[46] == 1,
            (static_cast<double>(bigEndian(image, 41, 4)) - Offset32) * std::pow(1000.0, image[45])
                    / 1e12};
    p.SettlingSeconds = static_cast<double>(bigEndian(image, 48, 2));

    // Levels and rates are stored in picoamperes under control kind 2 and in microvolts otherwise.
    const double scale = p.ControlKind == 2 ? 1e12 : 1e6;
    const int flags = image[358];
    // Two bits per level, the first level in the top pair. Flags 0x60 make the first level
    // relative to open circuit, the second relative to the last set value and the other two
    // absolute.
    const std::array<Reference, 4> refs{referenceOf((flags >> 6) & 3),
            referenceOf((flags >> 4) & 3), referenceOf((flags >> 2) & 3), referenceOf(flags & 3)};
    auto level = [&](std::size_t at, Reference from) {
        double code = offset64(image, at);
        // Half the marker is the dividing line, as a real value is far below it and a marked one
        // far above. A code of 4e17 + 250'000 becomes 0.25 V from open circuit, whatever the flags
        // say.
        if (code > RelativeMarker / 2) {
            code -= RelativeMarker;
            from = Reference::OpenCircuit;
        }
        return Level{code / scale, from};
    };
    auto first = [&](Reference from) {
        const Level l = level(54, from);
        p.SetValue = l.Value;
        p.SetFrom = l.From;
    };
    // Rates of sweeps: plain signed values on the paced family; a mantissa and a signed tick
    // count on the other.
    auto sweepRate = [&](std::size_t at, double threshold, bool pulse) {
        // On the paced family the sign of the rate is the direction, and a rate of zero counts as
        // rising.
        if (pacedFamily) {
            const double v = offset64(image, at) / scale;
            p.SweepRate = std::abs(v);
            p.SweepDirection = v < 0.0 ? -1.0 : 1.0;
            return;
        }
        p.SweepRate = mantissaRate(image, 101, pulse ? 1.0 : 1e-6);
        // The bytes are kept as they came because endPhase sends them back unchanged. Their
        // presence also tells it which form of rate record to write.
        p.RateCode = std::array<std::uint8_t, 4>{image[101], image[102], image[103], image[104]};
        const double dac = dacStep(p.ControlKind, p.CurrentRange);
        // A pulse sweep takes its direction from the sign at this offset alone; the others also
        // need the multiplier test of tickDirection.
        p.SweepDirection = pulse ? (offset64(image, at) < 0.0 ? -1.0 : 1.0)
                                 : tickDirection(image, at, p.SweepRate, threshold, dac);
    };
    auto pulses = [&] {
        p.PulseCount = static_cast<std::int64_t>(bigEndian(image, 339, 4));
        p.KeepEvery = static_cast<std::int64_t>(bigEndian(image, 343, 4));
        p.PointsPerPulse = static_cast<std::int32_t>(bigEndian(image, 347, 2));
        // The field counts ticks of 1/22 microsecond, so 220 is 10 microseconds. openNextStep
        // multiplies by 22 again to get the ticks back.
        p.SampleMicros = static_cast<double>(bigEndian(image, 349, 2)) / 22.0;
    };
    switch (p.ModeKind) {
    case 1:
        first(refs[0]);
        p.WorkTime = static_cast<double>(bigEndian(image, 62, 4)) / 1000.0;
        break;
    case 2:
        first(refs[0]);
        p.End = level(62, refs[1]);
        p.StepCount = static_cast<std::int32_t>(bigEndian(image, 70, 2));
        p.WorkTime = static_cast<double>(bigEndian(image, 72, 4)) / 1000.0;
        break;
    case 3:
        first(refs[0]);
        p.End = level(62, refs[1]);
        p.SweepMax = level(70, refs[2]);
        p.SweepMin = level(78, refs[3]);
        sweepRate(86, 650.0, false);
        p.EndPasses = static_cast<std::int32_t>(bigEndian(image, 94, 2));
        break;
    case 4:
    case 9:
    case 6:
        first(refs[0]);
        p.SweepMax = level(62, refs[1]);
        p.SweepMin = level(70, refs[2]);
        sweepRate(78, 800.0, p.ModeKind == 6);
        // Mode 9 keeps its cycle count in four bytes right after the rate code, while modes 4 and
        // 6 have two bytes at 86.
        p.SweepCycles = static_cast<std::int32_t>(
                p.ModeKind == 9 ? bigEndian(image, 105, 4) : bigEndian(image, 86, 2));
        // Bytes 88 and 89 mean different things by mode: cycles run before recording in mode 4,
        // cycles left out between stored ones in mode 9.
        if (p.ModeKind == 4)
            p.IdleCycles = static_cast<std::int32_t>(bigEndian(image, 88, 2));
        if (p.ModeKind == 9)
            p.SkipCycles = static_cast<std::int32_t>(bigEndian(image, 88, 2));
        if (p.ModeKind == 6)
            pulses();
        break;
    case 5:
    case 7: {
        // Durations of the chrono table are in seconds or milliseconds, those of the pulse table
        // in microseconds; the table ends at its first row of no duration.
        const double unit = p.ModeKind == 7 ? 1.0 : (image[54] == 0 ? 1000.0 : 1.0);
        // Rows are ten bytes, two of duration and eight of level. The 28 rows of mode 7 end before
        // byte 335, clear of the pulse fields at 339; the 30 rows of mode 5 run over that place,
        // so mode 5 can have no such fields.
        const std::size_t rows = p.ModeKind == 7 ? 28 : 30;
        for (std::size_t i = 0; i < rows; ++i) {
            const std::size_t at = 55 + 10 * i;
            const auto duration = static_cast<double>(bigEndian(image, at, 2));
            if (duration == 0.0)
                break;
            p.Table.push_back({duration * unit, level(at + 2, refs[0]), 0.0});
        }
        if (p.ModeKind == 7)
            pulses();
        break;
    }
    case 8:
        first(refs[0]);
        // Frequencies are plain unsigned microhertz, without the bias that levels carry.
        p.FrequencyStart = static_cast<double>(bigEndian(image, 62, 8)) / 1e6;
        p.FrequencyEnd = static_cast<double>(bigEndian(image, 70, 8)) / 1e6;
        p.FrequencyCount = static_cast<std::int32_t>(bigEndian(image, 78, 2));
        break;
    case 10:
        first(refs[0]);
        p.End = level(62, refs[1]);
        // No direction is stored with this rate. planWork and fireEvent take it from whether the
        // end lies above or below the start.
        p.SweepRate = mantissaRate(image, 82, 1e-6);
        p.PulseCount = static_cast<std::int64_t>(bigEndian(image, 78, 4));
        p.PulseSkip = image[87];
        p.PulseAverage = image[88];
        for (std::size_t i = 0; i < 10; ++i) {
            const std::size_t at = 94 + 20 * i;
            const auto duration = static_cast<double>(bigEndian(image, at + 8, 4));
            // An unused row is passed over and does not end this table, so later rows still count.
            // Each row is twenty bytes: level, duration in microseconds, and growth per period.
            if (duration == 0.0)
                continue;
            p.Table.push_back({duration, Level{offset64(image, at) / scale, Reference::Absolute},
                    offset64(image, at + 12) / scale});
        }
        break;
    default:
        break;
    }
    return p;
}

JobRun::JobRun(std::vector<RunRow> rows, const Cell &cell, bool pacedFamily,
        std::optional<std::array<std::uint8_t, 52>> comment, const AnalyserEncoding &analyser)
    : m_rows(std::move(rows)),
      m_cell(cell),
      m_analyser(analyser),
      m_paced(pacedFamily),
      m_comment(comment)
{ }

// Gives null between steps and after the run. resolve, planWork and the other step methods use the
// result without a test, so they may be called only while a step is open.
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

// With Skip 2 the cycles 1, 4 and 7 are recorded; a negative Skip counts as 0. Needs m_rowIndex to
// point at a row.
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
    // Numbers the recorded cycles without gaps: with Skip 2, cycle 4 becomes number 2. A cycle
    // that is left out would share the number of the recorded one before it.
    return static_cast<std::uint32_t>((m_cycle - 1) / every + 1);
}

// Each turn of the loop makes one move, such as entering a row, ending a cycle or passing over a
// step, and then looks again. In this way empty rows and rows without a runnable step are crossed
// in a single call. False means that no step is left to play.
bool JobRun::openNextStep(std::vector<std::uint8_t> &out)
{
    while (m_rowIndex < m_rows.size()) {
        const RunRow &row = m_rows[m_rowIndex];
        // Cycle 0 marks a row that has not been entered yet. A row numbered 0 gets neither a block
        // start nor a name.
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
            // The count is tested after a cycle has been played, so a row with zero cycles still
            // runs once. A finish asked for with the cycle also waits for this place, and the
            // row's name is written before the run ends.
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
        // An unrecorded cycle is stepped through here without opening anything, so it takes no
        // time and leaves the cell's charge as it was.
        if (step.ModeKind == 0 || !recorded(m_cycle)) {
            ++m_stepIndex;
            continue;
        }
        // The real cycle number goes out in three bytes, next to the gapless number of the
        // RecordedCycle record.
        record(out, StepStart, step.Step, static_cast<std::uint8_t>(m_cycle >> 16),
                static_cast<std::uint8_t>(m_cycle >> 8), static_cast<std::uint8_t>(m_cycle));
        record(out, StepMode, step.ModeKind, step.ControlKind, 0, 0);
        record(out, Ranges, step.PotentialRange, step.CurrentRange, 0, 0);
        const bool pulses = step.ModeKind == 6 || step.ModeKind == 7;
        if (pulses) {
            // The pulses are sampled at a fraction of a millisecond, in the analyser's ticks.
            const auto ticks = static_cast<std::uint16_t>(std::llround(step.SampleMicros * 22.0));
            record(out, IntervalTicks, static_cast<std::uint8_t>(ticks >> 8),
                    static_cast<std::uint8_t>(ticks), 0, 0);
            // The same tick of 1/22 microsecond written as two periods of 44 MHz: 220 ticks are 10
            // microseconds.
            m_sampleSeconds = ticks * 2.0 / 44e6;
        } else {
            record(out, IntervalMs, static_cast<std::uint32_t>(step.PeriodMs));
            m_sampleSeconds = step.PeriodMs / 1000.0;
        }
        // The first point lies one sampling interval after the start of the work, not at zero.
        m_recordTime = m_sampleSeconds;
        m_stepOpen = true;
        m_pointIndex = 0;
        m_pointCount = 0;
        m_dcIndex = 0;
        m_lastRecorded = 0;
        m_workClock = 0.0;
        m_phaseClock = 0.0;
        m_charge = 0.0;
        m_cellCharge = 0.0;
        m_stepPoints = 0;
        m_endReason = 0;
        m_ocpMeasured = false;
        m_ocp = m_cell.OpenCircuit;
        // The entry is added half empty, and endPhase and endWork fill in the potential, reason
        // and time through back(). It must therefore exist before anything can end the step.
        m_stepEnds.push_back({row.Row, static_cast<int>(recordedCycle()), step.Step, 0, 0.0, {}});
        // Levels relative to open circuit need m_ocp, so planning waits for the measurement if
        // there is one; endPhase then calls planWork. Without one the cell's own value, set above,
        // is used at once.
        if (step.OcpBefore) {
            m_phase = Phase::OcpBefore;
        } else {
            m_phase = Phase::Settling;
            planWork(out);
        }
        return true;
    }
    return false;
}

double JobRun::resolve(const Level &level) const
{
    switch (level.From) {
    case Reference::OpenCircuit:
        // The open-circuit potential moves potentials only: a current has no such reference.
        return level.Value + (currentStep()->ControlKind == 2 ? 0.0 : m_ocp);
    case Reference::Last:
        // The last set value is not reset when a step opens, so a level can build on where the
        // previous step ended.
        return level.Value + m_lastSet;
    case Reference::Absolute:
        break;
    }
    return level.Value;
}

// Turns the program into what the work needs: resolved levels, starting direction, number of
// events and length of a pulse. It has to run before the idle phase, whose length depends on the
// resolved sweep limits.
void JobRun::planWork(std::vector<std::uint8_t> &)
{
    const StepProgram &step = *currentStep();
    const double period = step.PeriodMs;
    m_setValue = resolve({step.SetValue, step.SetFrom});
    m_endValue = resolve(step.End);
    m_sweepMax = resolve(step.SweepMax);
    m_sweepMin = resolve(step.SweepMin);
    m_levels.clear();
    for (const TableRow &row : step.Table)
        m_levels.push_back(resolve(row.Value));
    m_sweepE = m_setValue;
    m_sweepAtMs = 0.0;
    m_direction = step.SweepDirection;
    // A sweep that starts on or past a limit must head back inside, whatever direction the program
    // gives. If both limits apply, the second test wins and the sweep rises.
    if (m_sweepE >= m_sweepMax)
        m_direction = -1.0;
    if (m_sweepE <= m_sweepMin)
        m_direction = 1.0;
    const double perPoint = step.SweepRate * period / 1000.0;
    const double span = m_sweepMax - m_sweepMin;
    m_pulseMs = 0.0;
    switch (step.ModeKind) {
    case 1:
        m_pointCount = std::max(1, pointsIn(step.WorkTime * 1000.0, period));
        break;
    case 2:
        // At least two levels are assumed because levelAt divides by the count less one. Five
        // levels of 10 s at a 500 ms period give 100 points.
        m_pointCount = pointsIn(std::max(2, step.StepCount) * step.WorkTime * 1000.0, period);
        break;
    case 3:
        m_pointCount = pointsIn(sweepDistance(m_setValue, m_direction, m_sweepMax, m_sweepMin,
                                        m_endValue, std::max(1, step.EndPasses)),
                perPoint);
        break;
    case 4:
    case 9:
        // One cycle is there and back, twice the span: three cycles over 1 V at 0.05 V a point are
        // 6 / 0.05 = 120 points.
        m_pointCount = pointsIn(std::max(1, step.SweepCycles) * 2.0 * span, perPoint);
        break;
    case 5: {
        double total = 0.0;
        for (const TableRow &row : step.Table)
            total += row.Duration;
        m_pointCount = pointsIn(total, period);
        break;
    }
    case 6:
    case 7: {
        if (step.ModeKind == 6) {
            m_pulseMs = step.SweepRate > 0.0
                    ? std::max(1, step.SweepCycles) * 2.0 * span / step.SweepRate * 1000.0
                    : 0.0;
        } else {
            for (const TableRow &row : step.Table)
                m_pulseMs += row.Duration / 1000.0;
        }
        const std::int64_t count = std::max<std::int64_t>(1, step.PulseCount);
        const std::int64_t every = step.KeepEvery > 0 ? step.KeepEvery : count;
        // Rounds up, since the first pulse of each group is the stored one: of 10 pulses with
        // every fourth kept, pulses 0, 4 and 8 are stored. With KeepEvery 0 the group is the whole
        // series and one pulse is stored.
        const std::int64_t stored = (count + every - 1) / every;
        m_pointCount = static_cast<std::int32_t>(
                std::min<std::int64_t>(stored * std::max(0, step.PointsPerPulse), 2'000'000'000));
        break;
    }
    case 8:
        m_pointCount = std::max(1, step.FrequencyCount);
        break;
    case 10: {
        // One period is the table's pulses one after the other, each recorded at the
        // registration period and closed with its average; the staircase under them moves by
        // the sweep rate once a period, from the start towards the end.
        std::int32_t perPeriod = 0;
        // The extra one is the average record that follows the points of each pulse.
        for (const TableRow &row : step.Table)
            perPeriod += std::max(1, pointsIn(row.Duration / 1000.0, period)) + 1;
        // Average records take no time, so they are taken off again. Pulses of 50 ms and 200 ms at
        // a 10 ms period make 5 + 1 + 20 + 1 = 27 events and (27 - 2) * 10 = 250 ms.
        m_pulseMs = (perPeriod - static_cast<std::int32_t>(step.Table.size())) * period;
        std::int64_t periods = std::max<std::int64_t>(1, step.PulseCount);
        const double rise = step.SweepRate * m_pulseMs / 1000.0;
        // The staircase may reach its end before the pulse count is used up. From 0 to 0.5 V in
        // rises of 0.1 V there are six periods, both ends included. Without a rise the count alone
        // decides.
        if (rise > 0.0)
            periods = std::min<std::int64_t>(periods,
                    static_cast<std::int64_t>(std::abs(m_endValue - m_setValue) / rise + 1e-9) + 1);
        // An empty table must give no events, because nextEventAt divides by the events per
        // period.
        m_pointCount = step.Table.empty() ? 0
                                          : static_cast<std::int32_t>(std::min<std::int64_t>(
                                                  periods * perPeriod, 2'000'000'000));
        break;
    }
    default:
        m_pointCount = 20;
        break;
    }
}

// Milliseconds to wait in the current phase. A phase the step does not use has length 0, so
// advance passes straight through it but still calls endPhase, which keeps the chain of phases
// going.
double JobRun::phaseLength() const
{
    const StepProgram &step = *currentStep();
    switch (m_phase) {
    case Phase::OcpBefore:
        return step.OcpBeforeSeconds * 1000.0;
    case Phase::Settling:
        // Mode 1 never settles, whatever its program says, and endPhase leaves out the settling
        // record to match.
        return step.ModeKind == 1 ? 0.0 : step.SettlingSeconds * 1000.0;
    case Phase::Idle:
        if (step.ModeKind != 4 || !(step.SweepRate > 0.0))
            return 0.0;
        // Two idle cycles over 1 V at 0.1 V/s last 2 * 2 / 0.1 = 40 s.
        return step.IdleCycles * 2.0 * (m_sweepMax - m_sweepMin) / step.SweepRate * 1000.0;
    case Phase::OcpAfter:
        return step.OcpAfterSeconds * 1000.0;
    case Phase::Work:
        break;
    }
    return 0.0;
}

// Writes what the finished phase leaves behind and selects the next: open circuit, settling, idle,
// then work. Work itself is ended by endWork, so nothing happens for it here.
void JobRun::endPhase(std::vector<std::uint8_t> &out)
{
    const StepProgram &step = *currentStep();
    // The paced family counts its converter codes the other way round; writePoint applies the same
    // sign.
    const std::int64_t sign = m_paced ? -1 : 1;
    auto rawE = [&](double e) {
        return static_cast<std::uint16_t>(Calibration::PotentialOffset + sign * clampCode(e * 1e4));
    };
    // Each phase is timed from zero. The time left over from the one that ended stays with
    // advance.
    m_phaseClock = 0.0;
    switch (m_phase) {
    case Phase::OcpBefore: {
        m_ocp = m_cell.OpenCircuit;
        m_ocpMeasured = true;
        m_stepEnds.back().OcpBefore = m_ocp;
        const std::uint16_t e = rawE(m_ocp);
        record(out, OcpBeforeTag, static_cast<std::uint8_t>(e >> 8), static_cast<std::uint8_t>(e),
                0, 0);
        m_phase = Phase::Settling;
        // Must follow the setting of m_ocp, or relative levels would be resolved against an older
        // value.
        planWork(out);
        return;
    }
    case Phase::Settling:
        if (step.ModeKind != 1 && step.SettlingSeconds > 0.0) {
            // The first level, held until the cell has settled on it.
            double e = m_setValue;
            double i = (e - m_cell.OpenCircuit) / m_cell.Resistance;
            // Under control kind 2 the level is a current, and the potential follows from it
            // through the cell's resistance.
            if (step.ControlKind == 2) {
                i = m_setValue;
                e = m_cell.OpenCircuit + i * m_cell.Resistance;
            }
            const std::int64_t iCode = clampCode(i * 1e12 / currentUnit(step.CurrentRange));
            const auto rawI = static_cast<std::uint16_t>(Calibration::CurrentOffset + sign * iCode);
            const std::uint16_t raw = rawE(e);
            record(out, SettlingTag, static_cast<std::uint8_t>(raw >> 8),
                    static_cast<std::uint8_t>(raw), static_cast<std::uint8_t>(rawI >> 8),
                    static_cast<std::uint8_t>(rawI));
        }
        m_phase = Phase::Idle;
        return;
    case Phase::Idle:
        m_phase = Phase::Work;
        if (step.ModeKind == 3 || step.ModeKind == 4 || step.ModeKind == 9 || step.ModeKind == 6) {
            // The sweep's rate goes with its step: as the program sent it, or in µV/s (pA/s)
            // on the paced family.
            if (step.RateCode) {
                const auto &code = *step.RateCode;
                record(out, step.ModeKind == 6 ? ScanRateMantissa : ScanRateMicro, code[0], code[1],
                        code[2], code[3]);
            } else {
                const double scale = step.ControlKind == 2 ? 1e12 : 1e6;
                const auto value = static_cast<std::uint64_t>(
                        std::llround(m_direction * step.SweepRate * scale)
                        + 4'000'000'000'000'000'000LL);
                // The signed rate is biased by 4e18 and split into two words, high word first. The
                // sign is the direction that planWork settled on, which can differ from the
                // program's.
                record(out, ScanRateHigh, static_cast<std::uint32_t>(value >> 32));
                record(out, ScanRateLow, static_cast<std::uint32_t>(value & 0xFFFF'FFFFu));
            }
        }
        if (step.ModeKind == 10)
            record(out, PulseSetup, 0, step.PulseSkip, step.PulseAverage, 0);
        return;
    case Phase::OcpAfter: {
        const std::uint16_t e = rawE(m_cell.OpenCircuit);
        record(out, OcpAfterTag, static_cast<std::uint8_t>(e >> 8), static_cast<std::uint8_t>(e), 0,
                0);
        closeStep(out);
        return;
    }
    case Phase::Work:
        return;
    }
}

// The reason for a step that ran to its planned end. Modes that end by elapsed time share the
// default.
std::uint8_t JobRun::naturalEnd() const
{
    switch (currentStep()->ModeKind) {
    case 3:
    case 4:
    case 9:
        return SweepEnd;
    case 6:
    case 7:
    case 10:
        return PulsesEnd;
    case 8:
        return LastFrequency;
    default:
        return ByTime;
    }
}

// Writes the reason and then the work time, and either goes on to the closing open-circuit phase
// or closes the step. It may also come before the work has begun, in which case the work time is
// 0.
void JobRun::endWork(std::uint8_t reason, std::vector<std::uint8_t> &out)
{
    m_endReason = reason;
    m_stepEnds.back().Reason = reason;
    // Rounded to whole milliseconds first, so that the kept value agrees with the one in the
    // record.
    m_stepEnds.back().WorkTime = std::nearbyint(m_workClock) / 1000.0;
    record(out, reason, 0, 0, 0, 0);
    record(out, WorkTime, static_cast<std::uint32_t>(std::llround(m_workClock)));
    const StepProgram &step = *currentStep();
    // After a user stop or overheating the run ends at once, so no more measuring follows. A skip
    // to the next step still gets its closing measurement.
    if (step.OcpAfter && reason != UserStop && reason != Overheat) {
        m_phase = Phase::OcpAfter;
        m_phaseClock = 0.0;
        return;
    }
    closeStep(out);
}

// Just moves the position on. The next step, cycle or row is found by openNextStep when advance
// runs again.
void JobRun::closeStep(std::vector<std::uint8_t> &)
{
    m_stepOpen = false;
    ++m_stepIndex;
}

// Once m_finished is set, advance, stop and overheat return at once, so the end record is written
// a single time.
void JobRun::endRun(std::vector<std::uint8_t> &out)
{
    record(out, EndOfData, 0, 0, 0, 0);
    m_finished = true;
}

// Work-clock time in milliseconds of the event that fireEvent will produce next, or nothing once
// the planned number is reached. It changes no state; m_pointIndex moves in fireEvent.
std::optional<double> JobRun::nextEventAt() const
{
    if (m_pointIndex >= m_pointCount)
        return std::nullopt;
    const StepProgram &step = *currentStep();
    const auto k = static_cast<double>(m_pointIndex + 1);
    switch (step.ModeKind) {
    case 6:
    case 7: {
        // Point k of every stored pulse, the first pulse of every so many.
        const std::int32_t perPulse = std::max(1, step.PointsPerPulse);
        const std::int64_t stored = m_pointIndex / perPulse;
        const std::int64_t every = step.KeepEvery > 0 ? step.KeepEvery : 1;
        const double sample = (m_pointIndex % perPulse + 1) * step.SampleMicros / 1000.0;
        // With 10 points a pulse and every fourth pulse kept, index 10 is the first sample of
        // pulse 4, at four pulse lengths plus one sample time.
        return static_cast<double>(stored * every) * m_pulseMs + sample;
    }
    case 10: {
        std::int32_t perPeriod = 0;
        for (const TableRow &row : step.Table)
            perPeriod += std::max(1, pointsIn(row.Duration / 1000.0, step.PeriodMs)) + 1;
        const std::int32_t period = m_pointIndex / perPeriod;
        std::int32_t within = m_pointIndex % perPeriod;
        std::int32_t before = 0;
        for (const TableRow &row : step.Table) {
            const std::int32_t points = std::max(1, pointsIn(row.Duration / 1000.0, step.PeriodMs));
            // For a pulse of 5 points, positions 0 to 4 are points and 5 is its average. Positions
            // 4 and 5 both give the fifth period, so the average follows without a wait.
            if (within <= points) {
                // The average closes the pulse at its last point's time.
                const std::int32_t at = before + std::min(within + 1, points);
                return period * m_pulseMs + at * static_cast<double>(step.PeriodMs);
            }
            // The position skips the points and the average record, but the time moves by the
            // points alone.
            within -= points + 1;
            before += points;
        }
        return std::nullopt;
    }
    default:
        // Impedance events are spaced by the period too, even though their DC points move the
        // record time on separately.
        return k * step.PeriodMs;
    }
}

// Gives the level at a work-clock time and its slope per second. Modes 3, 4, 9 and 10 are not
// worked out here: their position depends on state that fireEvent and cellCurrentAt follow.
std::pair<double, double> JobRun::levelAt(double ms) const
{
    const StepProgram &step = *currentStep();
    switch (step.ModeKind) {
    case 2: {
        // The level in force during the period that ends at `ms`.
        const std::int32_t count = std::max(2, step.StepCount);
        const double length = step.WorkTime * 1000.0;
        // A time exactly on a boundary still belongs to the earlier level: with 10 s levels,
        // 10'000 ms gives index 0 and 10'001 ms gives 1. The clamp covers time 0 and anything past
        // the last level.
        const auto index = std::clamp<std::int32_t>(
                static_cast<std::int32_t>(std::ceil(ms / length - 1e-9)) - 1, 0, count - 1);
        return {m_setValue + index * (m_endValue - m_setValue) / (count - 1), 0.0};
    }
    case 5: {
        double end = 0.0;
        for (std::size_t i = 0; i < m_levels.size(); ++i) {
            end += step.Table[i].Duration;
            if (ms <= end + 1e-9)
                return {m_levels[i], 0.0};
        }
        return {m_levels.empty() ? 0.0 : m_levels.back(), 0.0};
    }
    case 6: {
        // Folds the time into a single pulse; an exact multiple of the pulse length is the start
        // of the next pulse.
        const double within = m_pulseMs > 0.0 ? std::fmod(ms, m_pulseMs) : ms;
        const auto [e, dir] = sweepAt(
                m_setValue, m_direction, m_sweepMax, m_sweepMin, step.SweepRate * within / 1000.0);
        return {e, dir * step.SweepRate};
    }
    case 7: {
        // Back to microseconds, the unit of this table's durations.
        const double within = (m_pulseMs > 0.0 ? std::fmod(ms, m_pulseMs) : ms) * 1000.0;
        double end = 0.0;
        for (std::size_t i = 0; i < m_levels.size(); ++i) {
            end += step.Table[i].Duration;
            if (within <= end + 1e-6)
                return {m_levels[i], 0.0};
        }
        return {m_levels.empty() ? 0.0 : m_levels.back(), 0.0};
    }
    default:
        return {m_setValue, 0.0};
    }
}

// Turns a set value into potential and current through the cell model, writes their codes and
// keeps the decoded result. The time comes from m_recordTime, so that it matches what the records
// add up to.
void JobRun::writePoint(std::vector<std::uint8_t> &out, double set, double slope, double t)
{
    const StepProgram &step = *currentStep();
    double e = 0.0;
    double i = 0.0;
    if (step.ControlKind == 0) {
        e = m_cell.OpenCircuit;
    } else if (step.ControlKind == 2) {
        i = set;
        e = m_cell.OpenCircuit + i * m_cell.Resistance;
    } else {
        // The capacitor adds C dE/dt to what the resistor draws.
        e = set;
        i = (e - m_cell.OpenCircuit) / m_cell.Resistance + m_cell.Capacitance * slope;
    }
    // One code is 0.1 mV, so potentials beyond about 3.28 V are held at the end of the range.
    const std::int64_t eCode = clampCode(e * 1e4);
    const double unit = currentUnit(step.CurrentRange);
    const std::int64_t iCode = clampCode(i * 1e12 / unit);
    const std::int64_t sign = m_paced ? -1 : 1;
    const auto rawE = static_cast<std::uint16_t>(Calibration::PotentialOffset + sign * eCode);
    const auto rawI = static_cast<std::uint16_t>(Calibration::CurrentOffset + sign * iCode);
    record(out, Point, static_cast<std::uint8_t>(rawE >> 8), static_cast<std::uint8_t>(rawE),
            static_cast<std::uint8_t>(rawI >> 8), static_cast<std::uint8_t>(rawI));

    // Potential and current are taken back from the codes, so the kept point shows the same
    // rounding and clipping as the record. The stop limits are tested against these values.
    m_lastE = static_cast<double>(eCode) * 1e-4;
    m_lastI = std::nearbyint(static_cast<double>(iCode) * unit) * 1e-12;
    // Kept for levels relative to the last one, and for mode 10, where the level holds until the
    // next point.
    m_lastSet = set;
    // A voltmeter step measures no current.
    const double measuredI = step.ControlKind == 0 ? 0.0 : m_lastI;
    // Trapezoids between recorded points; the first point of a step has nothing before it and adds
    // none. 2 mA and 4 mA measured 0.1 s apart add 0.3 mC. This is the charge the stop limit sees,
    // apart from m_cellCharge.
    if (++m_stepPoints > 1)
        m_charge += (t - m_previousT) * (m_previousI + measuredI) / 2.0;
    m_previousT = t;
    m_previousI = measuredI;
    WrittenPoint written;
    written.Row = m_rows[m_rowIndex].Row;
    written.Cycle = static_cast<int>(recordedCycle());
    written.Step = step.Step;
    written.E = m_lastE;
    written.I = measuredI;
    written.t = t;
    written.Set = set;
    m_points.push_back(written);
}

void JobRun::writeImpedance(std::vector<std::uint8_t> &out)
{
    const StepProgram &step = *currentStep();
    // fireEvent has already counted this event, so k starts at 1.
    const int k = m_pointIndex;
    const int n = std::max(1, step.FrequencyCount);
    // Frequencies are evenly spaced on a logarithmic scale: from 10 kHz to 1 Hz in five, the third
    // is 100 Hz. A single frequency is handled apart because n - 1 would be zero.
    const double f = n == 1 ? step.FrequencyStart
                            : step.FrequencyStart
                    * std::pow(step.FrequencyEnd / step.FrequencyStart,
                            static_cast<double>(k - 1) / (n - 1));
    const auto code = static_cast<std::uint64_t>(std::llround(f * 1e12));
    // The cell is evaluated at the frequency as rounded for sending, so the impedance belongs to
    // exactly the frequency a reader gets.
    const double frequency = static_cast<double>(code) / 1e12;
    // A resistor with a capacitor in parallel, R / (1 + jwRC). Where wRC is 1 this is R/2 - jR/2.
    const std::complex<double> cell = m_cell.Resistance
            / std::complex<double>(1.0,
                    2.0 * std::numbers::pi * frequency * m_cell.Resistance * m_cell.Capacitance);
    const int p = step.PotentialRange;
    const int c = step.CurrentRange;
    const AnalyserEncoding::Components sent = m_analyser.encode(cell, frequency, p, c);
    const auto component = [](double value) { return static_cast<std::int64_t>(value); };

    record(out, FrequencyHigh, static_cast<std::uint32_t>(code >> 32));
    record(out, VoltageRe, offsetWord(component(sent.Voltage.real())));
    record(out, VoltageIm, offsetWord(component(sent.Voltage.imag())));
    record(out, CurrentRe, offsetWord(component(sent.Current.real())));
    record(out, CurrentIm, offsetWord(component(sent.Current.imag())));
    record(out, FrequencyLow, static_cast<std::uint32_t>(code & 0xFFFF'FFFFu));

    // Decoded from the encoded components and not copied from the cell, so that it carries
    // whatever the encoding did to the value.
    const std::complex<double> z = m_analyser.decode(sent, frequency, p, c);
    WrittenImpedance written;
    written.Row = m_rows[m_rowIndex].Row;
    written.Cycle = static_cast<int>(recordedCycle());
    written.Step = step.Step;
    written.F = frequency;
    written.Re = z.real();
    written.Im = z.imag();
    m_impedance.push_back(written);
    // Lower frequencies add more DC points, each moving the record time by one sampling interval.
    // The work clock stays where it is.
    for (int j = impedanceDcPoints(frequency); j > 0; --j) {
        ++m_dcIndex;
        writePoint(out, m_setValue, 0.0, m_recordTime);
        m_recordTime += m_sampleSeconds;
    }
}

// Tests the latest decoded point in a fixed order, and the first limit passed gives the reason.
// Pulse modes are exempt, and a step without points is too, because m_points.back() would then
// belong to an earlier step or not exist.
bool JobRun::stopCriterionMet(std::uint8_t &reason) const
{
    const StepProgram &step = *currentStep();
    if (step.ModeKind == 6 || step.ModeKind == 7 || m_stepPoints == 0)
        return false;
    auto passed = [](const StopLimit &limit, double value) {
        return limit.Enabled && (limit.Below ? value < limit.Value : value > limit.Value);
    };
    if (passed(step.StopPotential, m_points.back().E)) {
        reason = PotentialLimit;
        return true;
    }
    if (passed(step.StopCurrent, m_points.back().I)) {
        reason = CurrentLimit;
        return true;
    }
    if (passed(step.StopCharge, m_charge)) {
        reason = ChargeLimit;
        return true;
    }
    return false;
}

// The ideal current in amperes, before any rounding to codes, from which workUntil builds the
// cell's charge. It reads the sweep state and leaves it alone.
double JobRun::cellCurrentAt(double ms) const
{
    const StepProgram &step = *currentStep();
    if (step.ControlKind == 0)
        return 0.0;
    double set = m_setValue;
    double slope = 0.0;
    switch (step.ModeKind) {
    case 3:
    case 4:
    case 9: {
        // The sweep goes on from where its last point left it.
        const auto [e, direction] = sweepAt(m_sweepE, m_direction, m_sweepMax, m_sweepMin,
                step.SweepRate * std::max(0.0, ms - m_sweepAtMs) / 1000.0);
        set = e;
        slope = direction * step.SweepRate;
        break;
    }
    case 2:
    case 5:
    case 6:
    case 7:
        std::tie(set, slope) = levelAt(ms);
        break;
    case 10:
        // Each pulse level is held from its point to the next.
        set = m_stepPoints > 0 ? m_lastSet : m_setValue;
        break;
    default:
        break;
    }
    // Under control kind 2 the set value already is the current.
    if (step.ControlKind == 2)
        return set;
    return (set - m_cell.OpenCircuit) / m_cell.Resistance + m_cell.Capacitance * slope;
}

// Moves the work clock forward and adds the charge passed on the way; a time not later than the
// clock changes nothing. It must come before fireEvent, which reads the clock as the time of its
// event and moves the sweep on.
void JobRun::workUntil(double ms)
{
    // The midpoint rule on slices no longer than the step's sampling interval: exact for held
    // levels and for sweeps between their turns. A move over many unstored pulses takes at most
    // 100 000 slices, which is still the pulses' mean current.
    constexpr double MaxSlices = 100'000.0;
    const double start = m_workClock;
    const double length = ms - start;
    if (!(length > 0.0))
        return;
    // A move of 25 ms at a 10 ms interval is cut into three slices of 8.33 ms.
    const double slices =
            std::clamp(std::ceil(length / (m_sampleSeconds * 1000.0)), 1.0, MaxSlices);
    const double slice = length / slices;
    for (double k = 0.0; k < slices; k += 1.0)
        m_cellCharge += cellCurrentAt(start + (k + 0.5) * slice) * slice / 1000.0;
    m_workClock = ms;
}

void JobRun::fireEvent(std::vector<std::uint8_t> &out)
{
    const StepProgram &step = *currentStep();
    // The index is counted up front, so k is the one-based number of this event, even when nothing
    // gets recorded for it.
    const std::int32_t k = ++m_pointIndex;
    switch (step.ModeKind) {
    case 8:
        writeImpedance(out);
        return;
    case 3:
    case 4:
    case 9: {
        // A triangle between the sweep limits, one registration period's travel a point.
        const double span = m_sweepMax - m_sweepMin;
        double move = step.SweepRate * step.PeriodMs / 1000.0;
        // One period may hold several turns. At 0.9 going up to a limit of 1, a move of 0.3 uses
        // 0.1 to the limit and comes back 0.2, to 0.8. Without a span nothing would be used up, so
        // the loop is not entered.
        while (move > 0.0 && span > 0.0) {
            const double limit = m_direction > 0 ? m_sweepMax : m_sweepMin;
            const double room = std::abs(limit - m_sweepE);
            if (move <= room + 1e-15) {
                m_sweepE += m_direction * move;
                move = 0.0;
            } else {
                m_sweepE = limit;
                move -= room;
                m_direction = -m_direction;
            }
        }
        // The position and its time belong together, as cellCurrentAt continues from the pair. It
        // is set before the early return below because the cell goes on sweeping through cycles
        // that are not stored.
        m_sweepAtMs = m_workClock;
        if (step.ModeKind == 9 && step.SkipCycles > 0 && span > 0.0) {
            // Only every (skip + 1)-th cycle is stored; a pause carries the time over the
            // others.
            const double travelled = k * step.SweepRate * step.PeriodMs / 1000.0;
            const auto cycle =
                    static_cast<std::int64_t>(std::ceil(travelled / (2.0 * span) - 1e-9));
            // With SkipCycles 2 the cycles 1, 4 and 7 are stored, and events in the others end
            // here.
            if ((std::max<std::int64_t>(cycle, 1) - 1) % (step.SkipCycles + 1) != 0)
                return;
            if (k > m_lastRecorded + 1) {
                const std::int64_t pause =
                        static_cast<std::int64_t>(k - m_lastRecorded) * step.PeriodMs;
                record(out, PauseMs, static_cast<std::uint32_t>(pause));
                // m_recordTime is already one interval past the last point, so that interval is
                // taken off. With a 10 ms period, last point 40 and next point 121, it goes 0.41 +
                // 0.81 - 0.01 = 1.21 s.
                m_recordTime += static_cast<double>(pause) / 1000.0 - m_sampleSeconds;
            }
        }
        m_lastRecorded = k;
        writePoint(out, m_sweepE, m_direction * step.SweepRate, m_recordTime);
        m_recordTime += m_sampleSeconds;
        return;
    }
    case 6:
    case 7: {
        const std::int32_t perPulse = std::max(1, step.PointsPerPulse);
        const std::int32_t inPulse = (k - 1) % perPulse;
        const double at = m_workClock;
        if (inPulse == 0 && k > 1) {
            // Between two stored pulses the instrument records nothing: a pause in whole
            // milliseconds brings the time to the next stored pulse's first sample.
            const double pause =
                    std::nearbyint((at / 1000.0 - m_recordTime + m_sampleSeconds) * 1000.0);
            record(out, PauseMs, static_cast<std::uint32_t>(static_cast<std::int64_t>(pause)));
            // The pause runs from the last written point, one interval before m_recordTime. As it
            // is measured anew from m_recordTime each time, the rounding to milliseconds does not
            // add up over many pulses.
            m_recordTime += pause / 1000.0 - m_sampleSeconds;
        }
        const auto [set, slope] = levelAt(at);
        writePoint(out, set, slope, m_recordTime);
        m_recordTime += m_sampleSeconds;
        return;
    }
    case 10: {
        std::int32_t perPeriod = 0;
        for (const TableRow &row : step.Table)
            perPeriod += std::max(1, pointsIn(row.Duration / 1000.0, step.PeriodMs)) + 1;
        const std::int32_t period = (k - 1) / perPeriod;
        std::int32_t within = (k - 1) % perPeriod;
        const double rise = step.SweepRate * m_pulseMs / 1000.0;
        // The staircase stands still within a period and moves by one rise between periods: from 0
        // towards 0.5 V with a rise of 0.1 V, period 3, counted from zero, has its base at 0.3 V.
        const double base = m_setValue + (m_endValue >= m_setValue ? 1.0 : -1.0) * rise * period;
        for (std::size_t i = 0; i < step.Table.size(); ++i) {
            const std::int32_t points =
                    std::max(1, pointsIn(step.Table[i].Duration / 1000.0, step.PeriodMs));
            if (within < points) {
                // The table value is an amplitude on top of the base and changes by its growth
                // each period. At a base of 0.3 V in period 3, an amplitude of 0.05 V with a
                // growth of 0.01 V gives 0.38 V.
                writePoint(out, base + step.Table[i].Value.Value + period * step.Table[i].Growth,
                        0.0, m_recordTime);
                m_recordTime += m_sampleSeconds;
                return;
            }
            // The position after the last point is the average. Its record carries the pulse's
            // number from 1 and moves no time.
            if (within == points) {
                record(out, PulseAverageTag, static_cast<std::uint8_t>(i + 1), 0, 0, 0);
                return;
            }
            within -= points + 1;
        }
        return;
    }
    default: {
        const auto [set, slope] = levelAt(m_workClock);
        writePoint(out, step.ModeKind == 1 ? m_setValue : set, slope, m_recordTime);
        m_recordTime += m_sampleSeconds;
        return;
    }
    }
}

// Runs the job for ms more milliseconds. Unused time is left in the phase or work clock, so a span
// can be given in several calls. An event due exactly at the end of the span is still carried out.
void JobRun::advance(double ms, std::vector<std::uint8_t> &out)
{
    if (m_finished)
        return;
    if (!m_started) {
        m_started = true;
        // The 52 comment bytes go out once, ahead of any block or step record.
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
        if (m_phase != Phase::Work) {
            const double wait = phaseLength() - m_phaseClock;
            if (wait > remaining) {
                m_phaseClock += remaining;
                return;
            }
            // A wait that is already over counts as zero and must not give time back.
            remaining -= std::max(0.0, wait);
            endPhase(out);
            continue;
        }
        const std::optional<double> nextAt = nextEventAt();
        if (!nextAt) {
            // Pulses go on until the last one has been applied, stored or not.
            const StepProgram &step = *currentStep();
            const bool pulses = step.ModeKind == 6 || step.ModeKind == 7;
            // Other modes end as soon as their last point is written, without taking more time.
            const double end = pulses
                    ? static_cast<double>(std::max<std::int64_t>(1, step.PulseCount)) * m_pulseMs
                    : m_workClock;
            if (end - m_workClock > remaining) {
                workUntil(m_workClock + remaining);
                return;
            }
            remaining -= std::max(0.0, end - m_workClock);
            workUntil(end);
            endWork(naturalEnd(), out);
            continue;
        }
        const double wait = *nextAt - m_workClock;
        if (wait > remaining) {
            workUntil(m_workClock + remaining);
            return;
        }
        remaining -= std::max(0.0, wait);
        workUntil(*nextAt);
        fireEvent(out);
        std::uint8_t reason = 0;
        // A limit is tested after each event, and the time that remains goes on to the next phase
        // or step within this call.
        if (stopCriterionMet(reason))
            endWork(reason, out);
    }
}

void JobRun::stop(std::vector<std::uint8_t> &out)
{
    if (m_finished)
        return;
    // In the closing open-circuit phase the work already has its reason and time on record, so a
    // second ending must not be written.
    if (m_stepOpen && m_phase != Phase::OcpAfter)
        endWork(UserStop, out);
    // Needed for a stop in that closing phase, which endWork has not closed.
    m_stepOpen = false;
    endRun(out);
}

// Ends the work of the current step, and the following one opens at the next advance. Between
// steps, in the closing phase or after the run it does nothing.
void JobRun::next(std::vector<std::uint8_t> &out)
{
    if (m_stepOpen && m_phase != Phase::OcpAfter)
        endWork(UserNext, out);
}

// Takes the same path as stop, with its own reason in the closing record.
void JobRun::overheat(std::vector<std::uint8_t> &out)
{
    if (m_finished)
        return;
    if (m_stepOpen && m_phase != Phase::OcpAfter)
        endWork(Overheat, out);
    m_stepOpen = false;
    endRun(out);
}

} // namespace ovalis::sim
