/*
 * Drives the analyser over the link and turns its replies into impedance. Commands that carry a
 * frame go out through sendWithFrame; those that read data go through ask, whose decoder fills the
 * readings, samples and status. An exchange takes the link's command mutex first and m_mutex only
 * while decoding, whereas the accessors take m_mutex alone, so a window can show the latest values
 * while a reply is still awaited. The free functions hold the arithmetic and share no state:
 * CorrectImpedance works in the area its caller passes.
 */
#include "core/device/Analyser.h"

#include "core/device/Encodings.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"

#include <cmath>
#include <numbers>

namespace ovalis::device {

namespace {

    using Lock = std::lock_guard<std::recursive_mutex>;

    constexpr double Unresolved = 1e7; ///< a quantity whose denominator was 0
    constexpr double UnresolvedReactance = 1e6;
    /// The circle constant as the correction formulas use it.
    constexpr double TwoPiApprox = 6.28;

    struct Complex
    {
        double re = 0.0;
        double im = 0.0;
    };

    /// a / b, or 1e7 + j1e7 when |b| = 0.
    Complex divide(Complex a, Complex b)
    {
        double d = b.re * b.re + b.im * b.im;
        if (d == 0.0)
            return {Unresolved, Unresolved};
        return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
    }

    /// 1 / (6.28 f x 1e-12) for a capacitance of x pF, or 1e6 when that has no value.
    double capacitiveReactance(double f, double picofarads)
    {
        double d = TwoPiApprox * f * picofarads * 1e-12;
        return d == 0.0 ? UnresolvedReactance : 1.0 / d;
    }

    /// The reference impedance of the current measuring branch.
    Complex referenceImpedance(int variant, double a, double k, double f, std::int32_t chassis)
    {
        if (chassis == 25 || chassis == 26) {
            // k in parallel with a pF, written for a constant-phase element of exponent 1.
            constexpr double Alpha = 1.0;
            // Full pi here, against 6.28 in the other branches; using one constant for both would
            // shift results by about 0.05 %.
            double omega = 2.0 * std::numbers::pi * f;
            double p = a * 1e-12 * std::pow(omega, Alpha);
            double c = std::cos(Alpha * std::numbers::pi / 2.0);
            double s = std::sin(Alpha * std::numbers::pi / 2.0);
            // With exponent 1, c is practically 0 and s is 1, so d is about 1 + (kp)^2. When kp =
            // 1, both parts of the result come to k / 2.
            double d = (k * p + c) * (k * p + c) + s * s;
            if (d == 0.0)
                return {Unresolved, Unresolved};
            return {k * (c * c + k * p * c + s * s) / d, k * k * p * s / d};
        }
        if (variant == 1) {
            // With a = 0 the reactance is 1e6 and k passes almost unchanged: k = 100 gives about
            // 99.999999 + j0.01.
            double x = capacitiveReactance(f, a);
            double d = x * x + k * k;
            if (d == 0.0)
                return {UnresolvedReactance, UnresolvedReactance};
            return {x * x * k / d, x * k * k / d};
        }
        return {k, TwoPiApprox * f * a / 1e9};
    }

    /// Gain `n` of a converter table, 0 when the table has no such entry.
    template <typename Table> double gain(const Table &table, int n)
    {
        return Table::contains(n) ? static_cast<double>(table[n]) : 0.0;
    }

    // Returns the problem's text, or an empty string once `code` is set; on a problem `code` keeps
    // its old value. A shift of -5000 becomes 0 and 60535 becomes 65535.
    std::string shiftCode(std::int32_t shift, std::uint16_t &code)
    {
        // Widened before the addition, since a shift near the 32-bit maximum would overflow.
        std::int64_t value = std::int64_t{shift} + 5000;
        if (value < 0 || value > 0xFFFF)
            return "сдвиг " + std::to_string(shift) + " вне диапазона -5000..60535";
        code = static_cast<std::uint16_t>(value);
        return {};
    }

} // namespace

Result<std::array<std::uint8_t, AnalyserSetup::FrameSize>> AnalyserSetup::encode() const
{
    // The frequency travels in millionths of a hertz: 50 Hz is sent as 50 000 000.
    auto rounded = roundToInt64(Frequency * 1e6);
    if (!rounded)
        return Error{rounded.message()};
    if (*rounded < 0)
        return Error{"отрицательная частота"};
    std::uint16_t potential = 0;
    std::uint16_t current = 0;
    for (const std::string &problem :
            {shiftCode(PotentialShift, potential), shiftCode(CurrentShift, current)})
        if (!problem.empty())
            return Error{problem};
    // Zero-filled, so bytes 16 to 19, which no field occupies, go out as 0.
    std::array<std::uint8_t, FrameSize> bytes{};
    encodeU64(bytes, 0, static_cast<std::uint64_t>(*rounded));
    bytes[8] = Amplitude;
    bytes[9] = SineOn;
    bytes[10] = LowAmplitudeRange;
    encodeU16(bytes, 11, potential);
    encodeU16(bytes, 13, current);
    bytes[15] = ShiftMode;
    return bytes;
}

// Correlates the window with a cosine and a sine at f. Over whole periods, evenly sampled, the
// cosine sum of x = 3 cos(theta) is 3n/2, and the factor 2/n brings back the amplitude 3.
std::optional<SineComponentsResult> SineComponents(std::span<const float> t,
        std::span<const float> x, std::int32_t first, std::int32_t last, double f)
{
    std::int64_t n = std::int64_t{last} - first + 1;
    // The order of the tests matters: with n > 1 and first >= 1, last is at least 2, so its cast
    // to an unsigned type cannot wrap.
    if (n <= 1 || first < 1 || static_cast<std::size_t>(last) > std::min(t.size(), x.size()))
        return std::nullopt;
    auto begin = static_cast<std::size_t>(first - 1);
    auto end = static_cast<std::size_t>(last);
    auto at = [](std::span<const float> series, std::size_t k) {
        return static_cast<double>(series[k]);
    };
    double sumT = 0.0;
    double sumX = 0.0;
    for (std::size_t k = begin; k < end; ++k) {
        sumT += at(t, k);
        sumX += at(x, k);
    }
    double count = static_cast<double>(n);
    double mt = sumT / count;
    double mx = sumX / count;
    double c = 0.0;
    double s = 0.0;
    for (std::size_t k = begin; k < end; ++k) {
        double theta = 2.0 * std::numbers::pi * f * (at(t, k) - mt);
        c += (at(x, k) - mx) * std::cos(theta);
        s += (at(x, k) - mx) * std::sin(theta);
    }
    return SineComponentsResult{2.0 * c / count, 2.0 * s / count};
}

// Multiplies the gain ratio by the configured factor and 10^c. On chassis 25, gains of 8
// (potential entry 4) and 4 (current) with p = 1 give 8 / 4 * 2 = 4, so c = 3 and a factor of 1
// yield 4000. Chassis 30 ignores p altogether.
double ImpedanceScale(const instrument::DeviceConstants &constants,
        const instrument::DeviceConfig &config, int p, int c)
{
    const instrument::ChannelConstants &channel1 = constants.Channel[1];
    double g = gain(channel1.CurrentAdcGain, c);
    double k = 1.0;
    if (g != 0.0) {
        if (config.ChassisTypeCode == 25)
            k = gain(channel1.PotentialAdcGain, 4) / g * (p == 1 ? 2.0 : 1.0);
        else if (config.ChassisTypeCode == 30)
            k = gain(channel1.PotentialAdcGain, 1) * 0.375 / g;
        else
            k = gain(channel1.PotentialAdcGain, p) / g;
    }
    return k * config.ImpedanceScaleFactor * std::pow(10.0, c);
}

std::optional<AnalyserCalibrationPair> CalibrationPair(
        const instrument::DeviceConstants &constants, int p, int c)
{
    if (p < 1 || p > instrument::ChannelConstants::PotentialRanges || c < 1
            || c > instrument::ChannelConstants::CurrentRanges)
        return std::nullopt;
    // Nine current ranges follow one another for each potential range, with the B values first and
    // the A values 36 places later: p = 2, c = 3 gives b = 11, hence B at 11 and A at 47.
    auto b = static_cast<std::size_t>(9 * (p - 1) + (c - 1));
    return AnalyserCalibrationPair{
            constants.AnalyserCalibration[36 + b], constants.AnalyserCalibration[b]};
}

// Overwrites the current in `area` with the divided one, so all four inputs must be filled again
// before another call; otherwise the reference is divided out twice.
void CorrectImpedance(int variant, double A, double B, double k, double f,
        std::int32_t chassisTypeCode, ImpedanceCorrection &area)
{
    // A and B come in hundredths of a pF or nH: 4700 means 47.
    double a = A / 100.0;
    double b = B / 100.0;
    Complex v{area.VoltageInPhase, area.VoltageQuadrature};
    Complex i = divide({area.CurrentInPhase, area.CurrentQuadrature},
            referenceImpedance(variant, a, k, f, chassisTypeCode));
    area.CurrentInPhase = i.re;
    area.CurrentQuadrature = i.im;
    Complex z = divide(v, i);
    if (variant == 1) {
        // Removes a parasitic capacitance of b pF in parallel.
        double y = capacitiveReactance(f, b);
        // d is 0 when z is exactly the parasitic's own reactance (z.re = 0, z.im = y), which
        // leaves no finite impedance once it is removed.
        double d = z.re * z.re + (z.im - y) * (z.im - y);
        if (d == 0.0) {
            area.CorrectedRe = Unresolved;
            area.CorrectedIm = Unresolved;
            return;
        }
        area.CorrectedRe = y * y * z.re / d;
        area.CorrectedIm = (y * y * z.im - y * z.im * z.im - y * z.re * z.re) / d;
        return;
    }
    // Removes a series inductance of b nH.
    area.CorrectedRe = z.re;
    area.CorrectedIm = z.im - TwoPiApprox * f * b / 1e9;
}

std::array<std::uint8_t, Analyser::ValueFrameSize> Analyser::valuePairFrame(
        std::uint32_t firstCode, std::uint32_t secondCode)
{
    std::array<std::uint8_t, ValueFrameSize> bytes{};
    encodeU32(bytes, 0, firstCode);
    encodeU32(bytes, 4, secondCode);
    return bytes;
}

void Analyser::logError(const std::string &message)
{
    m_link.state().Log.AddLogLine(message, 1);
}

void Analyser::open(std::uint8_t command, bool confirm)
{
    m_link.SendByte(command);
    Link::Pause(6);
    if (confirm) {
        m_link.SendConfirm();
    } else {
        m_link.SendByte(Link::KeyByte);
        Link::Pause(6);
    }
}

// Copies the frame into the link's shared buffer, so the caller must already hold CommandMutex.
// The result is that of reading the acknowledgement.
std::int32_t Analyser::sendWithFrame(
        std::uint8_t command, int pauseMs, std::span<const std::uint8_t> frame)
{
    m_link.SendByte(command);
    Link::Pause(pauseMs);
    std::copy(frame.begin(), frame.end(), m_link.FrameBuffer.begin());
    m_link.SendFrame(static_cast<std::int32_t>(frame.size()));
    std::int32_t e = m_link.ReadAck();
    Link::Pause(1);
    return e;
}

std::int32_t Analyser::SendAnalyserSetup(const AnalyserSetup &setup)
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return 0;
    auto frame = setup.encode();
    // Encoding precedes the first byte on the line, so a refused set-up leaves the instrument
    // untouched and counts as one error.
    if (!frame) {
        logError("Настройка анализатора не отправлена: " + frame.message());
        return 1;
    }
    return sendWithFrame(45, 12, *frame);
}

std::int32_t Analyser::SendValuePair(double first, double second)
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return 0;
    auto firstCode = offset32Code(first);
    auto secondCode = offset32Code(second);
    // Both values are converted before anything is sent, so a pair never goes out half valid; if
    // both fail, only the first problem is logged.
    if (!firstCode || !secondCode) {
        logError("Значения анализатора не отправлены: "
                + (firstCode ? secondCode.message() : firstCode.message()));
        return 1;
    }
    return sendWithFrame(46, 6, valuePairFrame(*firstCode, *secondCode));
}

std::int32_t Analyser::TriggerAnalyser()
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return 0;
    open(48, true);
    std::int32_t e = m_link.ReadAck();
    Link::Pause(1);
    return e;
}

// `decode` runs with m_mutex held, and that mutex is not recursive: calling readings(), status()
// or sineSamples() from it would deadlock.
std::int32_t Analyser::ask(std::uint8_t command, bool confirm, int replySize, int endPauseMs,
        const std::function<void(std::int32_t, std::span<const std::uint8_t>)> &decode)
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return 0;
    open(command, confirm);
    std::int32_t e = 0;
    // Checked again because the link can go down during the opening; the read is then skipped, the
    // stored values stay and 0 is returned.
    if (linkUp()) {
        e = m_link.ReadFrame(replySize);
        std::span<const std::uint8_t> reply(
                m_link.FrameBuffer.data(), static_cast<std::size_t>(replySize));
        std::lock_guard guard(m_mutex);
        decode(e, reply);
    }
    // CommandMutex is still held here, so the pause also keeps the next command off the line.
    Link::Pause(endPauseMs);
    return e;
}

std::int32_t Analyser::readSamples(std::uint8_t command, bool confirm, int endPauseMs)
{
    // A reply that failed is decoded all the same: the places no byte reached read as 0.
    return ask(command, confirm, SampleReplySize, endPauseMs,
            [this](std::int32_t, std::span<const std::uint8_t> reply) {
                for (std::size_t i = 0; i < SineSamples::Count; ++i) {
                    // Four bytes per sample, the second series ahead of the first, each code sent
                    // low part first in units of 64: bytes 10 and 3 make 3 * 64 + 10 = 202. The
                    // 100 samples fill bytes 0 to 399, just before the gain and ADC bytes.
                    std::span<const std::uint8_t> b = reply.subspan(4 * i, 4);
                    m_samples.Second[i] = b[1] * 64 + b[0];
                    m_samples.First[i] = b[3] * 64 + b[2];
                }
                m_status.Gain = reply[400];
                m_status.Adc = reply[401];
            });
}

std::int32_t Analyser::readResult(
        std::uint8_t command, bool confirm, bool withProgress, int endPauseMs)
{
    return ask(command, confirm, ResultReplySize, endPauseMs,
            [this, withProgress](std::int32_t e, std::span<const std::uint8_t> reply) {
                // Unlike the samples, a failed result is dropped whole, so the previous readings
                // and status stay.
                if (e != 0 || !linkUp())
                    return;
                auto component = [&](std::size_t at) {
                    return static_cast<double>(decodeOffset32(reply, at));
                };
                m_readings.VoltageInPhase = component(0);
                m_readings.VoltageQuadrature = component(4);
                m_readings.CurrentInPhase = component(8);
                m_readings.CurrentQuadrature = component(12);
                // Sent in units of 1e-12 Hz: 5e13 is 50 Hz.
                m_readings.Frequency = static_cast<double>(decodeU64(reply, 16)) / 1e12;
                if (!withProgress)
                    return;
                // The ADC byte precedes the gain here, the reverse of the samples reply.
                m_status.Adc = reply[24];
                m_status.Gain = reply[25];
                m_status.Phase = reply[26];
                m_status.SecondsAtFrequency = decodeU16(reply, 27);
                m_status.FrequencyNumber = decodeU16(reply, 29);
                m_status.FrequencyCount = decodeU16(reply, 31);
                m_readings.WorkingFrequency = static_cast<double>(decodeU64(reply, 33)) / 1e12;
            });
}

std::int32_t Analyser::ReadSineSamples()
{
    return readSamples(47, true, 1);
}

std::int32_t Analyser::FetchSineSamples()
{
    return readSamples(50, false, 130);
}

std::int32_t Analyser::ReadImpedanceResult()
{
    return readResult(49, true, false, 1);
}

std::int32_t Analyser::ReadImpedanceInfo()
{
    return readResult(51, false, true, 130);
}

// Returns a copy taken under the lock, so its fields belong together; a new reply may still arrive
// between this call and one to status().
AnalyserReadings Analyser::readings() const
{
    std::lock_guard guard(m_mutex);
    return m_readings;
}

AnalyserStatus Analyser::status() const
{
    std::lock_guard guard(m_mutex);
    return m_status;
}

SineSamples Analyser::sineSamples() const
{
    std::lock_guard guard(m_mutex);
    return m_samples;
}

void Analyser::clearResultFrequency()
{
    std::lock_guard guard(m_mutex);
    // Only the result's frequency is cleared; the components and the working frequency keep their
    // last values.
    m_readings.Frequency = 0.0;
}

void Analyser::resetStatus()
{
    std::lock_guard guard(m_mutex);
    m_status = AnalyserStatus{};
}

} // namespace ovalis::device
