/*
 * Turns a mode file into the byte image of a work program step, or into an error naming the
 * mode-file line at fault. The image has a common header in bytes 0 to 53 and, from byte 54 on, a
 * block whose layout depends on the mode; both go through one big-endian field writer that rounds,
 * clamps or refuses values. A value that cannot be encoded throws internally, and the exception
 * becomes an ordinary error result before it leaves the encoder. Cyclic sweeps also hand back
 * their tick computation, which is saved as "t.txt" before the image is returned. The sweep-rate,
 * pulse-sampling and amplitude conversions are free functions that do not touch the image.
 */
#include "core/device/WorkProgramImage.h"

#include "core/common/AtomicFile.h"
#include "core/device/Encodings.h"
#include "core/techniques/ModeParameterFile.h"
#include "core/techniques/ModeParameters.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace ovalis::device {

using techniques::ControlKind;
using techniques::ModeKind;
using techniques::ModeParameters;
using techniques::ReferenceChoice;

namespace {

    // A double holds 2^63 exactly, whereas Int64Max would round up to it when converted; range
    // checks on doubles therefore compare with this value.
    constexpr double TwoPow63 = 9223372036854775808.0;
    constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t Int64Min = std::numeric_limits<std::int64_t>::min();
    /// Added to a potentiostat's set value that is relative to the open-circuit potential, on an
    /// instrument that has no reference byte.
    constexpr std::int64_t RelativeMarker = 400'000'000'000'000'000;
    /// The slowest sweep the analytical pulse block can carry, ticks per DAC step.
    constexpr double SlowestPulseSweepTicks = 2'147'480'000.0;
    // Low enough for a four-byte field to hold every clamped period without losing high bits.
    constexpr std::int64_t MaxPeriodMs = 1'000'000'000;
    // The multiplier, the mantissa and the pulse sampling sit at the same offsets in every block
    // that has them, so such a block must keep its own fields off these bytes.
    constexpr std::size_t StepMultiplierAt = 96;
    constexpr std::size_t MantissaAt = 101;
    constexpr std::size_t ExponentAt = 104;
    constexpr std::size_t PulseSamplingAt = 347;
    constexpr std::size_t ReferenceFlagsAt = 358;

    /// 10^(5-j) and 10^(j-1) for j = 2..19, as exact decimal literals.
    constexpr std::array<double, 20> MantissaThreshold{0, 0, 1e3, 1e2, 1e1, 1e0, 1e-1, 1e-2, 1e-3,
            1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14};
    constexpr std::array<double, 20> MantissaScale{0, 0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
            1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    // The index is the exponent; the last entry serves current range 9, which needs 10^7.
    constexpr std::array<double, 8> PowersOfTen{1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};

    const std::string TooLarge = "значение слишком велико по модулю для передачи в прибор";

    /// A build and the trace it leaves for the cyclic sweeps.
    struct WorkProgramBuild
    {
        // Value-initialised, so bytes that the chosen mode does not write have the same content in
        // every build.
        WorkProgramImage Image{};
        /// t and N of a cyclic sweep's tick computation, which "t.txt" records.
        std::optional<SweepRate> Trace;
    };

    /// Why a build is refused, and the mode-file line the refusal concerns.
    struct Refusal
    {
        // Line of the mode file, not an offset in the image; each caller passes the line its
        // parameter was read from.
        int line = 0;
        std::string reason;
    };

    // Lets the deeply nested field writers give up without returning a status. The exception is
    // caught in encodeWorkProgram, so these writers must run inside its try block.
    [[noreturn]] void refuse(int line, std::string reason)
    {
        throw Refusal{line, std::move(reason)};
    }

    /// Ties to even; beyond the 64-bit range the nearest end. Only for fields that are clamped
    /// afterwards, which then get the same value as from the exact integer.
    std::int64_t roundSaturated(double x)
    {
        double r = std::nearbyint(x);
        if (r >= TwoPow63)
            return Int64Max;
        // Written as a negated comparison so that NaN, which fails every comparison, also ends
        // here. It then takes the lower clamp of its field instead of reaching a cast with
        // undefined behaviour.
        if (!(r >= -TwoPow63))
            return Int64Min;
        return static_cast<std::int64_t>(r);
    }

    /// Ties to even, for a field without a clamp: a value no 64-bit integer holds is refused.
    std::int64_t roundStrict(double x, int line)
    {
        Result<std::int64_t> n = roundToInt64(x);
        if (!n)
            refuse(line, TooLarge);
        return *n;
    }

    // The numeric value of the enumerator goes into the image, so renumbering ReferenceChoice
    // would change the bytes sent.
    int code(ReferenceChoice r)
    {
        return static_cast<int>(r);
    }

    /// Fills one image from a mode file's parameters.
    class ImageWriter
    {
    public:
        // Keeps references only: the parameters, configuration and constants must outlive the
        // writer.
        ImageWriter(const ModeParameters &p, const instrument::DeviceConfig &config,
                const instrument::DeviceConstants &constants)
            : m_p(p),
              m_config(config),
              m_constants(constants)
        { }

        // Moves the build out, so it is to be called once, after header and block.
        WorkProgramBuild take() { return std::move(m_build); }

        void header(std::uint8_t step);
        void block();

    private:
        /// A width-byte field by truncating division, most significant byte first, each byte the
        /// low 8 bits of its quotient: plain big-endian for 0 <= v < 256^width, the low bits of a
        /// larger v, and 0, 256 + v for a small negative v in two bytes.
        void put(std::size_t at, int width, std::int64_t v)
        {
            // Each round takes the highest remaining byte and keeps the remainder: 1000 in two
            // bytes gives 3 and 232. 70000 does not fit in two bytes; its first quotient 273 is
            // cut to 17 and the second byte is 112.
            for (int i = 0; i < width; ++i) {
                const int rest = width - 1 - i;
                std::int64_t quotient = v;
                if (rest > 0) {
                    const std::int64_t divisor = std::int64_t{1} << (8 * rest);
                    quotient = v / divisor;
                    v %= divisor;
                }
                m_build.Image.at(at + static_cast<std::size_t>(i)) =
                        static_cast<std::uint8_t>(static_cast<std::uint64_t>(quotient) & 0xFFu);
            }
        }

        void u8(std::size_t at, std::int64_t v) { put(at, 1, v); }

        void count16(std::size_t at, double x, std::int64_t lo, std::int64_t hi)
        {
            // Saturated rounding comes first, so a huge input still reaches the clamp as a large
            // integer and ends at hi. Callers keep lo and hi within 0 to 65535, so both bytes are
            // exact.
            put(at, 2, std::clamp(roundSaturated(x), lo, hi));
        }

        /// round(x), clamped to the shortest registration period and to 1e9.
        void period(std::size_t at, double x)
        {
            // The upper limit is applied before the lower one, so the instrument's shortest period
            // has the last word. Zero and negative times are raised to it as well.
            std::int64_t p = std::min(roundSaturated(x), MaxPeriodMs);
            if (static_cast<double>(p) < m_config.MinRegistrationPeriod)
                p = roundSaturated(m_config.MinRegistrationPeriod);
            put(at, 4, p);
        }

        void workTime(std::size_t at, double seconds) { period(at, seconds * 1000.0); }

        void offset64(std::size_t at, std::int64_t n, int line)
        {
            // Tested before the addition because signed overflow would be undefined. What passes
            // is non-negative once shifted, so all eight bytes are plain big-endian.
            if (n > Int64Max - Offset64 || n < -Offset64)
                refuse(line, TooLarge);
            put(at, 8, n + Offset64);
        }

        /// A set value in µV or pA plus 4e18; `reference` adds the marker of a potential relative
        /// to the open-circuit potential where the instrument has no reference byte.
        void setValue(std::size_t at, double v, int line,
                std::optional<ReferenceChoice> reference = std::nullopt)
        {
            // Every control kind except the galvanostat is scaled as volts. For example, 0.5 V
            // becomes 500000 and is stored as 4000000000000500000.
            const double scale = m_p.control == ControlKind::Galvanostat ? 1e12 : 1e6;
            std::int64_t n = roundStrict(v * scale, line);
            if (n > Int64Max - Offset64 || n < -Offset64)
                refuse(line, TooLarge);
            n += Offset64;
            // The marker applies only with SchedulerOption 0; with option 1 the same choice
            // travels in the byte written by referenceFlags. A relative 0.5 V is thus stored as
            // 4400000000000500000 under option 0.
            if (reference && *reference == ReferenceChoice::RelativeToOcp
                    && m_config.SchedulerOption == 0 && m_p.control == ControlKind::Potentiostat) {
                // The check before the offset left no room for the marker, so the sum needs a
                // second one.
                if (n > Int64Max - RelativeMarker)
                    refuse(line, TooLarge);
                n += RelativeMarker;
            }
            put(at, 8, n);
        }

        /// The volts or amperes of one DAC step in the range the set values use.
        double dacStep() const;
        /// A sweep rate in bytes at..at+7 with its multiplier and mantissa.
        void sweepRate(std::size_t at, double v, int line, double threshold, bool pulse);
        void rateMantissa(std::size_t at, double a, int line);
        void pulseSampling(double x);
        void referenceFlags(int r1, int r2 = 0, int r3 = 0, int r4 = 0, bool always = false);

        void stationary();
        void steps();
        void linearSweep();
        void cyclicSweep();
        void chrono();
        void pulseSweep();
        void arbitraryPulse();
        void impedance();
        void analyticalPulse();

        const ModeParameters &m_p;
        const instrument::DeviceConfig &m_config;
        const instrument::DeviceConstants &m_constants;
        WorkProgramBuild m_build;
    };

    // Writes the fields common to all modes. It stays below byte 54, where the mode blocks start,
    // and leaves bytes 13 and 14 as initialised.
    void ImageWriter::header(std::uint8_t step)
    {
        const ModeParameters &p = m_p;
        u8(0, step);
        u8(1, static_cast<std::int64_t>(p.kind));
        u8(2, static_cast<std::int64_t>(p.control));
        u8(3, p.potentialRange);
        u8(4, p.registrationRateChoice);
        u8(5, p.currentRange);
        u8(6, p.currentRangeChoice);
        // The file gives a rate and the image a period in milliseconds: 20 per second becomes 50.
        // A zero or negative rate must not reach the division, so it asks for 1 ms, which period
        // raises if the instrument is slower.
        if (p.registrationRate > 0.0)
            period(7, 1000.0 / p.registrationRate);
        else
            period(7, 1.0);
        u8(11, p.analogSpeed);
        u8(12, p.finestAutoCurrentRange);

        u8(15, p.ocpBefore.enabled);
        count16(16, p.ocpBefore.holdTime, 0, 65000);
        count16(18, p.ocpBefore.measuringTime, 0, 65000);
        u8(20, p.ocpAfter.enabled);
        count16(21, p.ocpAfter.holdTime, 0, 65000);
        count16(23, p.ocpAfter.measuringTime, 0, 65000);

        // The clamp is symmetric, so adding the offset makes the field non-negative and zero volts
        // is stored as Offset32 itself.
        put(25, 4,
                std::clamp(roundSaturated(p.stopPotential.value * 1e6), -Offset32, Offset32)
                        + Offset32);
        u8(29, p.stopPotential.comparison);
        u8(30, p.stopPotential.enabled);
        put(31, 8,
                std::clamp(roundSaturated(p.stopCurrent.value * 1e12), -Offset64, Offset64)
                        + Offset64);
        u8(39, p.stopCurrent.comparison);
        u8(40, p.stopCurrent.enabled);

        // The charge in pC as a mantissa of at most 2e8 and a count of thousands.
        double q = p.stopCharge.value * 1e12;
        int decades = 0;
        // The test uses the magnitude, so the sign survives. For 0.5 C, 5e11 pC becomes 5e8 and
        // then 5e5 with a count of 2. At most ten divisions are made, and the clamp below bounds
        // what is still too large after them.
        for (int i = 0; i < 10; ++i) {
            if (std::abs(q) > 200'000'000.0) {
                ++decades;
                q /= 1000.0;
            }
        }
        q = std::clamp(q, -1e9, 1e9);
        put(41, 4, roundSaturated(q) + Offset32);
        u8(45, decades);
        u8(46, p.stopCharge.comparison);
        u8(47, p.stopCharge.enabled);

        // A stationary mode gets a settling time of zero whatever the mode file says.
        if (p.kind == ModeKind::Stationary)
            put(48, 2, 0);
        else
            count16(48, p.settlingTime, 0, 32000);

        // Rounded before the test, so a resistance under half a milliohm counts as none. With
        // compensation on, 12.5 ohms is stored as 12500, and a negative resistance is clamped to
        // 0.
        const std::int64_t milliohm = roundSaturated(p.irResistance * 1000.0);
        if (milliohm == 0 || p.irCompensation == 0)
            put(50, 4, 0);
        else
            put(50, 4, std::clamp(milliohm, std::int64_t{0}, std::int64_t{1'000'000'000}));
    }

    double ImageWriter::dacStep() const
    {
        // The constants of channel 1 stand for the whole instrument here; the build is not told
        // which channel the program will run on.
        const instrument::ChannelConstants &c = m_constants.Channel[1];
        if (m_p.control != ControlKind::Galvanostat) {
            const int r = m_p.potentialRange;
            if (!m_config.hasPotentialRange(r) || !decltype(c.PotentialDacGain)::contains(r))
                refuse(3, "диапазона потенциала " + std::to_string(r) + " нет в приборе");
            const std::int32_t gain = c.PotentialDacGain[r];
            // Callers divide by the step, so a zero gain has to be refused before it is returned.
            if (gain == 0)
                refuse(3,
                        "коэффициент ЦАП диапазона потенциала " + std::to_string(r)
                                + " равен нулю: константы прибора не считаны");
            return gain / 1e10;
        }
        const int r = m_p.currentRange;
        if (!m_config.hasCurrentRange(r) || !decltype(c.CurrentDacGain)::contains(r))
            refuse(5, "диапазона тока " + std::to_string(r) + " нет в приборе");
        const std::int32_t gain = c.CurrentDacGain[r];
        if (gain == 0)
            refuse(5,
                    "коэффициент ЦАП диапазона тока " + std::to_string(r)
                            + " равен нулю: константы прибора не считаны");
        // x10 for range 1 down to /1e7 for range 9; dividing by an exact power of ten keeps the
        // finer ranges free of the error a factor like 0.001 would carry.
        const double g = gain / 1e12;
        return r <= 2 ? g * PowersOfTen[static_cast<std::size_t>(2 - r)]
                      : g / PowersOfTen[static_cast<std::size_t>(r - 2)];
    }

    // Fills four bytes: three for the mantissa and one for the exponent that undoes its scaling.
    void ImageWriter::rateMantissa(std::size_t at, double a, int line)
    {
        Result<RateMantissaCode> m = RateMantissa(a);
        if (!m)
            refuse(line, m.message());
        put(at, 3, m->Mantissa);
        u8(at + 3, m->Exponent);
    }

    void ImageWriter::sweepRate(std::size_t at, double v, int line, double threshold, bool pulse)
    {
        // Family 1 takes the rate itself as a set value, with a zero multiplier. This path writes
        // no mantissa and leaves no trace, so a cyclic sweep on such an instrument does not write
        // "t.txt".
        if (m_config.InstrumentFamily == 1) {
            setValue(at, v, line);
            put(StepMultiplierAt, 2, 0);
            return;
        }
        // Must precede the tick computation, which divides by the rate.
        if (v == 0.0)
            refuse(line, "скорость развертки равна нулю");
        // A pulse sweep passes the rate unscaled, the other sweeps pass it in millionths; both
        // drop the sign.
        rateMantissa(MantissaAt, pulse ? std::abs(v) : std::abs(v) * 1e6, line);
        Result<SweepRate> rate = SweepRateCode(v, dacStep(), threshold, pulse);
        if (!rate)
            refuse(line, rate.message());
        offset64(at, rate->RoundedTicks, line);
        const std::int64_t n = rate->StepMultiplier;
        // The pulse sweep stores a magnitude limited to two bytes. The other sweeps store the
        // signed multiplier as it is, so -2 becomes the bytes 0 and 254.
        if (pulse)
            put(StepMultiplierAt, 2,
                    std::clamp(n < 0 ? -n : n, std::int64_t{0}, std::int64_t{65535}));
        else
            put(StepMultiplierAt, 2, n);
        // Only the two cyclic modes leave a trace; a linear or pulse sweep goes through the same
        // computation without one.
        if (m_p.kind == ModeKind::CyclicSweep || m_p.kind == ModeKind::MulticycleSweep)
            m_build.Trace = *rate;
    }

    void ImageWriter::pulseSampling(double x)
    {
        PulseSamplingCode s = PulseSampling(x);
        put(PulseSamplingAt, 2, s.PointsPerPulse);
        put(PulseSamplingAt + 2, 2, s.Interval);
    }

    // Packs up to four reference codes at two bits each, the first in the highest bits: codes 1
    // and 2 give 64 + 32 = 96. Without `always`, the byte is written only under SchedulerOption 1,
    // the counterpart of the marker that setValue adds under option 0.
    void ImageWriter::referenceFlags(int r1, int r2, int r3, int r4, bool always)
    {
        if (always || m_config.SchedulerOption == 1)
            u8(ReferenceFlagsAt, (r1 << 6) + (r2 << 4) + (r3 << 2) + r4);
    }

    void ImageWriter::stationary()
    {
        const auto &b = m_p.stationary;
        setValue(54, b.setValue, 31, b.reference);
        workTime(62, b.workTime);
        referenceFlags(code(b.reference));
    }

    void ImageWriter::steps()
    {
        const auto &b = m_p.steps;
        setValue(54, b.startValue, 31, b.startReference);
        setValue(62, b.endValue, 32, b.endReference);
        count16(70, b.stepCount, 2, 32000);
        workTime(72, b.stepDuration);
        referenceFlags(code(b.startReference), code(b.endReference));
    }

    void ImageWriter::linearSweep()
    {
        const auto &b = m_p.linearSweep;
        setValue(54, b.startValue, 31, b.startReference);
        setValue(62, b.endValue, 32, b.endReference);
        setValue(70, b.upperLimit, 33, b.upperReference);
        setValue(78, b.lowerLimit, 34, b.lowerReference);
        // The threshold is 650 ticks here and 800 in the cyclic and pulse sweeps. The eight rate
        // bytes end at 93, followed by the passes at 94 and the multiplier at 96.
        sweepRate(86, b.sweepRate, 35, 650.0, false);
        count16(94, b.endPasses, 1, 32000);
        referenceFlags(code(b.startReference), code(b.endReference), code(b.upperReference),
                code(b.lowerReference));
    }

    void ImageWriter::cyclicSweep()
    {
        const auto &b = m_p.cyclicSweep;
        setValue(54, b.startValue, 31, b.startReference);
        setValue(62, b.upperLimit, 32, b.upperReference);
        setValue(70, b.lowerLimit, 33, b.lowerReference);
        sweepRate(78, b.sweepRate, 34, 800.0, false);
        count16(86, b.cycles, 1, 32000);
        count16(88, b.idleOrSkippedCycles, 0, 32000);
        // The field at 86 stops at 32000, so a multicycle sweep repeats its count in four bytes:
        // 50000 cycles are stored as 32000 at 86 and as 50000 at 105.
        if (m_p.kind == ModeKind::MulticycleSweep)
            put(105, 4, std::clamp<std::int64_t>(b.cycles, 1, 1'000'000));
        referenceFlags(code(b.startReference), code(b.upperReference), code(b.lowerReference));
    }

    void ImageWriter::chrono()
    {
        const auto &b = m_p.chrono;
        u8(54, b.timeUnit);
        for (std::size_t i = 0; i < b.rows.size(); ++i) {
            const std::size_t at = 55 + 10 * i;
            const int line = 32 + 2 * static_cast<int>(i);
            count16(at, b.rows[i].duration, 0, 60000);
            setValue(at + 2, b.rows[i].value, line + 1, b.reference);
        }
        referenceFlags(code(b.reference));
    }

    void ImageWriter::pulseSweep()
    {
        const auto &b = m_p.pulseSweep;
        // The pulse length divides by the rate on every instrument.
        if (b.sweepRate == 0.0)
            refuse(34, "скорость развертки равна нулю");
        setValue(54, b.startValue, 31, b.startReference);
        setValue(62, b.upperLimit, 32, b.upperReference);
        setValue(70, b.lowerLimit, 33, b.lowerReference);
        sweepRate(78, b.sweepRate, 34, 800.0, true);
        count16(86, b.cycles, 1, 32000);
        count16(88, b.idleCycles, 0, 32000);
        put(339, 4, b.pulseCount);
        put(343, 4, b.keepEvery);
        // The pulse length in microseconds is the time to cross the span between the limits twice,
        // plus 30. A 1 V span at 400 V/s gives 5030.
        pulseSampling(std::abs((b.upperLimit - b.lowerLimit) * 2.0 / b.sweepRate) * 1e6 + 30.0);
        referenceFlags(code(b.startReference), code(b.upperReference), code(b.lowerReference));
    }

    void ImageWriter::arbitraryPulse()
    {
        const auto &b = m_p.arbitraryPulse;
        u8(54, b.timeUnit);
        // Sums the pulse in microseconds from a base of 18. It adds the clamped durations, so the
        // sampling matches the row lengths stored in the image.
        double pulseLength = 18.0;
        for (std::size_t i = 0; i < b.rows.size(); ++i) {
            const std::size_t at = 55 + 10 * i;
            const int line = 32 + 2 * static_cast<int>(i);
            // Rounded in the table's unit first, so 1.5 ms is 2000 µs; the clamp to 1e9 only
            // keeps the product in range and changes nothing after the clamp to 65000.
            std::int64_t d = std::clamp<std::int64_t>(
                    roundSaturated(b.rows[i].duration), -1'000'000'000, 1'000'000'000);
            // Unit 0 is milliseconds and is converted here; any other unit is taken as
            // microseconds already.
            if (b.timeUnit == 0)
                d *= 1000;
            d = std::clamp<std::int64_t>(d, 0, 65000);
            put(at, 2, d);
            pulseLength += static_cast<double>(d);
            setValue(at + 2, b.rows[i].value, line + 1, b.reference);
        }
        put(339, 4, b.pulseCount);
        put(343, 4, b.keepEvery);
        pulseSampling(pulseLength);
        referenceFlags(code(b.reference));
    }

    void ImageWriter::impedance()
    {
        const auto &b = m_p.impedance;
        setValue(54, b.dcValue, 31, b.dcReference);
        // Frequencies go out in millionths without an offset or clamp, so only a value that no
        // 64-bit integer holds is refused.
        put(62, 8, roundStrict(b.startFrequency * 1e6, 32));
        put(70, 8, roundStrict(b.endFrequency * 1e6, 33));
        count16(78, b.frequencyCount, 2, 32000);

        double y = b.amplitude;
        // In these two modes the amplitude becomes a fraction of the largest one the selected
        // range offers. Other control kinds hand it to AmplitudeCode unchanged.
        if (m_p.control == ControlKind::Galvanostat || m_p.control == ControlKind::Potentiostat) {
            const bool current = m_p.control == ControlKind::Galvanostat;
            const int r = current ? m_p.currentRange : m_p.potentialRange;
            const int rangeLine = current ? 5 : 3;
            const std::string what = current ? "тока " : "потенциала ";
            if (current ? !m_config.hasCurrentRange(r) : !m_config.hasPotentialRange(r))
                refuse(rangeLine, "диапазона " + what + std::to_string(r) + " нет в приборе");
            const double largest = current ? m_config.currentRange(r).AcAmplitudeMax
                                           : m_config.potentialRange(r).AcAmplitudeMax;
            // Guards the division below, and reports the amplitude's line rather than the range's.
            if (largest == 0.0)
                refuse(35,
                        "у прибора нет переменного сигнала в диапазоне " + what
                                + std::to_string(r));
            y = b.amplitude / largest;
        }
        AmplitudeBytes amplitude = AmplitudeCode(y, m_config.ChassisTypeCode);
        u8(80, amplitude.DacCode);
        u8(81, amplitude.Fine);
        u8(82, b.currentRangeChoice);
        u8(83, b.accuracy);
        u8(84, b.switchCellOff);
        u8(85, b.reversePass);
        referenceFlags(code(b.dcReference));
    }

    void ImageWriter::analyticalPulse()
    {
        const auto &b = m_p.analyticalPulse;
        // Set values are written without a reference here, so no marker is added under any
        // SchedulerOption. The reference byte at the end of this block is therefore written
        // unconditionally.
        setValue(54, b.startValue, 31);
        setValue(62, b.endValue, 32);
        rateMantissa(82, std::abs(b.sweepRate) * 1e6, 33);
        const double y = b.sweepRate / dacStep();
        // A zero rate is accepted in this mode and becomes the slowest sweep, which also caps any
        // slower positive rate.
        const double t = y != 0.0 ? std::min(SweepClockHz / y, SlowestPulseSweepTicks)
                                  : SlowestPulseSweepTicks;
        offset64(70, roundStrict(t, 33), 33);
        put(78, 4, std::clamp<std::int64_t>(roundSaturated(b.pulseCount), 1, 2'147'480'000));
        u8(86, b.technique);
        u8(87, roundStrict(b.skipPoints, 68));
        u8(88, roundStrict(b.averagePoints, 69));
        u8(89, b.firstPulse);
        put(90, 4, 0xFFFFFFFF);
        for (std::size_t i = 0; i < b.rows.size(); ++i) {
            const std::size_t at = 94 + 20 * i;
            const int line = 37 + 3 * static_cast<int>(i);
            setValue(at, b.rows[i].height, line);
            put(at + 8, 4, roundStrict(b.rows[i].duration * 1000.0, line + 1));
            setValue(at + 12, b.rows[i].growth, line + 2);
        }
        referenceFlags(code(b.startReference), code(b.endReference), 0, 0, true);
    }

    void ImageWriter::block()
    {
        // Mode None leaves the image with its header alone. There is no default case, so a new
        // mode needs its own entry here or its block stays unwritten without an error.
        switch (m_p.kind) {
        case ModeKind::None:
            return;
        case ModeKind::Stationary:
            return stationary();
        case ModeKind::Steps:
            return steps();
        case ModeKind::LinearSweep:
            return linearSweep();
        case ModeKind::CyclicSweep:
        case ModeKind::MulticycleSweep:
            return cyclicSweep();
        case ModeKind::ArbitraryChrono:
            return chrono();
        case ModeKind::PulseSweep:
            return pulseSweep();
        case ModeKind::ArbitraryPulse:
            return arbitraryPulse();
        case ModeKind::Impedance:
            return impedance();
        case ModeKind::AnalyticalPulse:
            return analyticalPulse();
        }
    }

} // namespace

// Scales a positive rate so that three bytes keep about five digits: between the limits, the
// mantissa lies above 1e4 and up to 1e5, and the rate is the mantissa divided by 10^(exponent-1).
// For example, 250 exceeds 1e2 but not 1e3, so it gives 25000 with exponent 3. Above 1e4 the rate
// is its own mantissa with exponent 1; at 1e-14 and below, zero included, the exponent is 20.
Result<RateMantissaCode> RateMantissa(double a)
{
    int exponent = 20;
    double m = a * 1e19;
    if (a > 1e4) {
        exponent = 1;
        m = a;
    } else {
        for (std::size_t j = 2; j <= 19; ++j) {
            if (a > MantissaThreshold[j]) {
                exponent = static_cast<int>(j);
                m = a * MantissaScale[j];
                break;
            }
        }
    }
    Result<std::int64_t> mantissa = roundToInt64(m);
    if (!mantissa)
        return Error{TooLarge};
    const std::int64_t value = *mantissa;
    return RateMantissaCode{value < 0 ? -value : value, static_cast<std::uint8_t>(exponent)};
}

Result<SweepRate> SweepRateCode(double v, double g, double threshold, bool pulse)
{
    SweepRate rate;
    // v / g is the number of DAC steps per second, so t is the clock ticks per step, negative for
    // a falling sweep when g is positive.
    double t = SweepClockHz / (v / g);
    // A sweep too fast for one step per interval takes N steps at once and waits about N times
    // longer. With threshold 800, t = 300 gives N = 3 and t = 900. Rounding can leave the result
    // slightly short: threshold 650 and t = 100 give 6.5, hence N = 6 and t = 600.
    if (std::abs(t) < threshold) {
        Result<std::int64_t> n = roundToInt64(threshold / t);
        if (!n)
            return Error{TooLarge};
        rate.StepMultiplier = pulse ? std::max<std::int64_t>(*n, 1) : *n;
        t = SweepClockHz / (v / (static_cast<double>(rate.StepMultiplier) * g));
    }
    // Stored before the sign change below, so Ticks keeps the computed sign while RoundedTicks of
    // a falling pulse sweep is turned positive.
    rate.Ticks = t;
    if (pulse && v < 0.0)
        t = -t;
    Result<std::int64_t> ticks = roundToInt64(t);
    if (!ticks)
        return Error{TooLarge};
    rate.RoundedTicks = *ticks;
    return rate;
}

PulseSamplingCode PulseSampling(double x)
{
    // x is a pulse length in microseconds and n its length in started milliseconds, from 2 to
    // 2900. For 5030, n is 6, which gives 838 + 1 = 839 points and an interval of 22 * 6 = 132.
    const double n = std::clamp(std::ceil(x / 1000.0), 2.0, 2900.0);
    // Clamped before the 1 is added: a very slow sweep makes x / n saturate.
    const std::int64_t points = std::clamp<std::int64_t>(roundSaturated(x / n), 9, 999) + 1;
    const std::int64_t interval =
            std::clamp<std::int64_t>(22 * static_cast<std::int64_t>(n), 44, 65000);
    return {static_cast<std::uint16_t>(points), static_cast<std::uint16_t>(interval)};
}

AmplitudeBytes AmplitudeCode(double y, std::int32_t chassisTypeCode)
{
    AmplitudeBytes bytes;
    // The limit times the gain is 1 for both chassis variants, so an amplitude at the limit uses
    // the full scale of the fine mode.
    const double fineLimit = chassisTypeCode == 25 ? 0.05 : 0.0625;
    const double fineGain = chassisTypeCode == 25 ? 20.0 : 16.0;
    if (y <= fineLimit) {
        y *= fineGain;
        bytes.Fine = 1;
    }
    // Converts the fraction of full scale to a DAC code by a quadratic: 0.5 gives 128.63, hence
    // 129, and 1 gives 254.92, hence 255. Near zero the polynomial is negative and the clamp makes
    // the code 0.
    const double dac = -15.154 * y * y + 275.31 * y - 5.2403;
    bytes.DacCode =
            static_cast<std::uint8_t>(std::clamp<std::int64_t>(roundSaturated(dac), 0, 255));
    return bytes;
}

namespace {

    /// Encodes `p` as step `step`; `fileName` names the mode file in a refusal.
    Result<WorkProgramBuild> encodeWorkProgram(const ModeParameters &p, std::uint8_t step,
            const instrument::DeviceConfig &config, const instrument::DeviceConstants &constants,
            const std::string &fileName)
    {
        ImageWriter writer(p, config, constants);
        // A refusal discards the partly filled image together with the writer, so callers see
        // either a complete build or an error.
        try {
            writer.header(step);
            writer.block();
        } catch (const Refusal &refusal) {
            return Error{"Ошибка в файле " + fileName + ", строка " + std::to_string(refusal.line)
                    + ": " + refusal.reason};
        }
        return writer.take();
    }

    std::string sweepTraceText(const SweepRate &trace)
    {
        // Independent of the locale that the windows set, which may use a decimal comma.
        std::array<char, 400> ticks{};
        // 400 characters hold any finite double in this format: at most 309 integer digits, a
        // sign, a point and eight decimals. The error code therefore needs no check.
        auto written = std::to_chars(ticks.data(), ticks.data() + ticks.size(), trace.Ticks,
                std::chars_format::fixed, 8);
        std::string text(ticks.data(), written.ptr);
        if (text.size() < 8)
            text.insert(0, 8 - text.size(), ' ');
        return text + "\r\n" + std::to_string(trace.StepMultiplier) + "\r\n";
    }

} // namespace

Result<WorkProgramImage> BuildWorkProgramImage(const std::filesystem::path &modeFile,
        std::uint8_t step, const instrument::DeviceConfig &config,
        const instrument::DeviceConstants &constants, const std::filesystem::path &baseFolder,
        DeviceEventLog &log)
{
    const std::string name = modeFile.string();
    log.AddLogLine("Открываю файл планировщика: " + name, 0);
    Result<ModeParameters> p =
            techniques::ModeParameterFile::read(modeFile, techniques::ModeFileExtent::WorkProgram);
    if (!p)
        return Error{p.message()};
    log.AddLogLine(">> Открыл файл планировщика: " + name, 0);
    // All stage lines are logged before the encoding starts, so they do not show how far a refused
    // build got.
    for (const char *stage : {"1", "2", "3"})
        log.AddLogLine(std::string("Этап сортировки данных ") + stage, 0);
    if (p->kind == ModeKind::CyclicSweep || p->kind == ModeKind::MulticycleSweep)
        log.AddLogLine("Этап сортировки данных 4", 0);

    Result<WorkProgramBuild> build = encodeWorkProgram(*p, step, config, constants, name);
    if (!build)
        return Error{build.message()};
    if (build->Trace) {
        // Happens after a successful encoding, so a refused mode file leaves the previous "t.txt"
        // alone. If the write fails, the whole build fails, although the image is complete.
        Status written =
                common::writeFileAtomically(baseFolder / "t.txt", sweepTraceText(*build->Trace));
        if (!written)
            return Error{written.message()};
    }
    return build->Image;
}

} // namespace ovalis::device
