/*
 * Holds the arithmetic of the calibration: gains and offsets from readings, track-bar positions,
 * the analyser's scale and the sweep frequencies. The functions keep no state between calls.
 * Computed and stepped gains pass through one rounding helper, which reports a result too large
 * for an integer as an error. Inputs that would make a gain calculation divide by zero are refused
 * before the division.
 */
#include "core/service/CalibrationMath.h"

#include <cmath>
#include <cstdlib>

namespace ovalis::service {

namespace {

    // Casting a double that the integer type cannot hold is undefined, so the limit lies a little
    // below 2^63, about 9.22e18. In the default rounding mode a half goes to the even neighbour:
    // 2.5 gives 2.
    Result<std::int64_t> rounded(double x, const char *what)
    {
        if (!std::isfinite(x) || std::fabs(x) >= 9.0e18)
            return Error{std::string("Результат вне допустимого диапазона: ") + what};
        return static_cast<std::int64_t>(std::nearbyint(x));
    }

    Result<GainPair> gains(double adc, double dac)
    {
        auto a = rounded(adc, "коэффициент АЦП");
        if (!a)
            return Error{a.message()};
        auto d = rounded(dac, "коэффициент ЦАП");
        if (!d)
            return Error{d.message()};
        return GainPair{*a, *d};
    }

    const char *const EqualCounts =
            "Показание прибора равно смещению нуля: коэффициент не вычисляется. Проверьте "
            "подключение и калибровку нулей";

} // namespace

std::int64_t currentGainStep(int k)
{
    return k == 1 ? 5000 : 20000;
}

std::int64_t zeroDacCorrection(
        BlockForm form, std::int64_t x, std::int64_t storedAdcOffset, std::int64_t raw)
{
    return form == BlockForm::Channel240 ? x + (raw - storedAdcOffset)
                                         : x + (storedAdcOffset - raw);
}

// The DAC gain is right only if the set code stood PotentialGainStep above the DAC offset during
// the measurement. One volt read as 16000 counts from the offset gives 1e10 / 16000 = 625000 for
// both gains.
Result<GainPair> potentialGains(double volts, std::int64_t raw, std::int64_t storedAdcOffset)
{
    std::int64_t d = std::llabs(raw - storedAdcOffset);
    if (d == 0)
        return Error{EqualCounts};
    // The product is in units of 1e-10 V, whatever the variable's name says.
    double microvolts = 1e4 * volts * 1e6;
    return gains(microvolts / static_cast<double>(d),
            microvolts / static_cast<double>(PotentialGainStep));
}

Result<GainPair> currentGains(int k, double amperes, std::int64_t raw, std::int64_t storedAdcOffset)
{
    std::int64_t d = std::llabs(raw - storedAdcOffset);
    if (d == 0)
        return Error{EqualCounts};
    double picoamperes = amperes * 1e12;
    // Keeps significant digits in the integer gain on ranges with small currents. For k = 3, 0.001
    // A over 20000 counts is 50000 pA per count, stored as 500000.
    double scale = std::pow(10.0, k - 2);
    return gains(picoamperes / static_cast<double>(d) * scale,
            picoamperes / static_cast<double>(currentGainStep(k)) * scale);
}

double referencePrefixDivisor(int itemIndex)
{
    switch (itemIndex) {
    case 1:
        return 1e3;
    case 2:
        return 1e6;
    case 3:
        return 1e9;
    default:
        return 1.0;
    }
}

std::int64_t shiftOffsetFromTrackBar(int position)
{
    return position + MidCode - TrackBarMax / 2;
}

// Nothing is clamped: offset 32768 gives 750, but an offset of 0 gives -32018, outside the track
// bar's range.
int trackBarFromShiftOffset(std::int64_t offset)
{
    return static_cast<int>(offset - MidCode + TrackBarMax / 2);
}

int trackBarFromBackupOffset(std::int64_t offset)
{
    return static_cast<int>(offset - TypicalShiftOffset + TrackBarMax / 2);
}

// With m = 990 a gain of 3200 steps down to 3168, and gainStepUp brings it back to 3200.
Result<std::int64_t> gainStepDown(std::int64_t gain, std::int64_t m)
{
    return rounded(static_cast<double>(gain) * static_cast<double>(m) / 1000.0, "коэффициент");
}

Result<std::int64_t> gainStepUp(std::int64_t gain, std::int64_t m)
{
    if (m == 0)
        return Error{"Множитель шага равен 0: деление невозможно"};
    return rounded(static_cast<double>(gain) * 1000.0 / static_cast<double>(m), "коэффициент");
}

double rangeScale(const instrument::DeviceConstants &constants,
        const instrument::DeviceConfig &config, int j, int k)
{
    const instrument::ChannelConstants &c = constants.Channel[1];
    double decade = std::pow(10.0, k);
    // The table check has to come first, as it guards the lookup by k; the zero check guards the
    // division below.
    if (!instrument::RangeTable<std::int32_t, 9>::contains(k) || c.CurrentAdcGain[k] == 0)
        return decade;
    const bool chassis25 = config.ChassisTypeCode == 25;
    int numeratorRange = chassis25 ? 4 : j;
    if (!instrument::RangeTable<std::int32_t, 4>::contains(numeratorRange))
        return decade;
    double r = static_cast<double>(c.PotentialAdcGain[numeratorRange])
            / static_cast<double>(c.CurrentAdcGain[k]) * decade;
    // Gains of 2000 and 1000 at k = 2 give 200, or 400 on chassis 25 with j = 1.
    return chassis25 && j == 1 ? 2.0 * r : r;
}

int correctionVariant(int k, int analyserVariant)
{
    return k > analyserVariant ? 1 : 2;
}

Result<std::vector<double>> sweepFrequencies(double fmaxHz, double step)
{
    // Written as a negation so that NaN is refused too.
    if (!(step > 1.0) || !std::isfinite(step))
        return Error{"Шаг по частоте должен быть больше 1"};
    if (!std::isfinite(fmaxHz))
        return Error{"Недопустимая начальная частота"};
    std::vector<double> frequencies;
    // From 400 Hz with step 2 the list is 400 and 200, since 100 itself is excluded. A start at or
    // below 100 Hz gives an empty list, not an error. With a step close to 1 the size limit ends
    // the sweep early.
    for (double f = fmaxHz; f > 100.0 && frequencies.size() < TestSpectrumMaxPoints; f /= step)
        frequencies.push_back(f);
    return frequencies;
}

// The outer index is the row and the inner one the column, both from 0: row 2, column 1 is
// -154000.
const std::array<std::array<double, 4>, 6> TypicalAnalyserValues = {{
        {-40920, -28420, -20260, -36620},
        {-154000, 29040, -69000, 18194},
        {3218, 398, 7971, 398},
        {3218, 398, 6080, 398},
        {3218, 366, 7221, 366},
        {3298, 374, 7421, 374},
}};

} // namespace ovalis::service
