/*
 * Plans the checks of the self-test and turns their readings into a report. planSelfTest gives the
 * configurations in running order; the potential and current read after each go to addCheck, which
 * returns that check's lines and adds to the error total and the list of estimates. closingLines
 * reports those totals, so it belongs after the last check. The report keeps a pointer to the
 * configuration, which must outlive it.
 */
#include "core/service/SelfTest.h"

#include "core/common/NumericHelpers.h"
#include "core/service/ServiceChecks.h"

#include <algorithm>
#include <cmath>

namespace ovalis::service {

namespace {

    // Frames carry potentials in microvolts and currents in picoamperes, while the plan and the
    // readings are in volts and amperes: 1 V is sent as 1e6 and 1 mA as 1e9.
    constexpr double Micro = 1e6;
    constexpr double Pico = 1e12;
    constexpr const char *EstimateGap = "      ";
    constexpr const char *Failure = "!!!!!!!! ";

    double roundTwoDecimals(double x)
    {
        return std::nearbyint(x * 100.0) / 100.0;
    }

    /// The unit of current range k in the report; its letter A is the Latin capital, and ranges
    /// beyond the ninth keep the unit of the ninth.
    struct CurrentUnit
    {
        double Factor;
        const char *Name;
    };

    CurrentUnit currentUnit(int range)
    {
        if (range <= 3)
            return {1e3, "мA"};
        if (range <= 6)
            return {1e6, "мкA"};
        return {1e9, "нA"};
    }

    /// An internal-cell check with the cell switched on.
    device::ChannelConfigFrame checkFrame(
            int currentRange, int potentialRange, CheckKind kind, double value, int equivalent)
    {
        device::ChannelConfigFrame frame;
        frame.CurrentRange = currentRange;
        frame.PotentialRange = potentialRange;
        frame.ControlKind = static_cast<std::int32_t>(kind);
        frame.Value = value;
        frame.ExternalCell = 0;
        frame.CellOn = 1;
        frame.PhysicalValueFlag = 1;
        frame.Equivalent = static_cast<std::uint8_t>(equivalent);
        return frame;
    }

    int potentialRangeCount(const instrument::DeviceConfig &config)
    {
        // The result bounds the 1-based loops over ranges, so a count beyond the maximum cannot
        // index past the last range and a negative one gives no checks.
        return std::clamp(
                config.PotentialRangeCount, 0, instrument::DeviceConfig::MaxPotentialRanges);
    }

    int currentRangeCount(const instrument::DeviceConfig &config)
    {
        return std::clamp(config.CurrentRangeCount, 0, instrument::DeviceConfig::MaxCurrentRanges);
    }

} // namespace

double selfTestPotential(double fullScale)
{
    // A 10 V range gives 3 V and a 2 V range is raised from 0.67 to 1 V. At 0.5 V full scale that
    // 1 V would exceed the range, so the next line falls back to about 0.167 V.
    double volts = std::max(1.0, std::nearbyint(fullScale / 3.0));
    return volts > fullScale ? fullScale / 3.0 : volts;
}

double rangeTolerance(double errorPercent, double fullScale)
{
    // An accuracy of 0.1 % on a 10 V range allows 0.04 V either way.
    return 4.0 * errorPercent * fullScale / 100.0;
}

std::vector<SelfTestCheck> planSelfTest(const instrument::DeviceConfig &config)
{
    std::vector<SelfTestCheck> plan;
    const int potentialRanges = potentialRangeCount(config);
    // The zero checks run on current range 1, the range by whose accuracy addPotentialCheck judges
    // the zero current.
    for (int r = 1; r <= potentialRanges; ++r)
        plan.push_back(
                {SelfTestSeries::Zero, r, 0.0, checkFrame(1, r, CheckKind::Potential, 0.0, 1)});
    // All positive checks come before the first negative one. The set value stays in volts for the
    // report; only the frame's copy is scaled.
    for (SelfTestSeries series : {SelfTestSeries::Positive, SelfTestSeries::Negative}) {
        const double sign = series == SelfTestSeries::Positive ? 1.0 : -1.0;
        for (int r = 1; r <= potentialRanges; ++r) {
            double v = sign * selfTestPotential(config.potentialRange(r).FullScale);
            plan.push_back({series, r, v,
                    checkFrame(
                            config.SelfTestCurrentRange, r, CheckKind::Potential, v * Micro, 1)});
        }
    }
    // Current checks stay on potential range 1, and each current range brings its own test current
    // and equivalent.
    for (int k = 1; k <= currentRangeCount(config); ++k) {
        const instrument::CurrentRangeSpec &range = config.currentRange(k);
        plan.push_back({SelfTestSeries::Current, k, range.TestCurrent,
                checkFrame(
                        k, 1, CheckKind::Current, range.TestCurrent * Pico, range.TestEquivalent)});
    }
    return plan;
}

SelfTestReport::SelfTestReport(const instrument::DeviceConfig &config, char separator)
    : m_config(&config),
      m_separator(separator)
{ }

std::string SelfTestReport::number(double x) const
{
    return common::FloatToText(x, m_separator);
}

std::string SelfTestReport::readingsLine(
        double e, double i, double currentFactor, const std::string &currentUnit) const
{
    return "АЦП пот-л: " + number(common::RoundForDisplay(e * 1000.0)) + " мВ, ток "
            + number(common::RoundForDisplay(i * currentFactor)) + " " + currentUnit;
}

void SelfTestReport::fail(std::vector<std::string> &lines, const char *line)
{
    // The marked line and the count go together here, which lets the zero check detect a failure
    // from the count alone.
    lines.push_back(std::string(Failure) + line);
    ++m_errors;
}

std::vector<std::string> SelfTestReport::addCheck(const SelfTestCheck &check, double e, double i)
{
    // The leading empty line separates this check from the one before it in the report.
    std::vector<std::string> lines{""};
    if (check.Series == SelfTestSeries::Current)
        addCurrentCheck(check, e, i, lines);
    else
        addPotentialCheck(check, e, i, lines);
    return lines;
}

void SelfTestReport::addPotentialCheck(
        const SelfTestCheck &check, double e, double i, std::vector<std::string> &lines)
{
    const instrument::PotentialRangeSpec &range = m_config->potentialRange(check.Range);
    const double tolerance = rangeTolerance(range.AccuracyPercent, range.FullScale);
    if (check.Series == SelfTestSeries::Zero) {
        lines.push_back("Проверка нулей, диап " + range.Label + ", задаю 0 В");
        lines.push_back(readingsLine(e, i, 1000.0, "мА"));
        const instrument::CurrentRangeSpec &first = m_config->currentRange(1);
        // Both zeros are judged independently and may both fail; an unchanged count afterwards
        // means neither did, and only then is the range reported as normal.
        const int before = m_errors;
        if (std::abs(e) > tolerance)
            fail(lines, "Ошибка нуля потенциала!");
        if (std::abs(i) > rangeTolerance(first.AccuracyPercent, first.FullScale))
            fail(lines, "Ошибка нуля тока!");
        if (m_errors == before)
            lines.push_back("Нуль диапазона " + range.Label + " в норме");
        return;
    }

    const double v = check.SetValue;
    lines.push_back("Проверка потенциалала, диап " + range.Label + ", задаю " + number(v) + " В");
    lines.push_back(readingsLine(e, i, 1000.0, "мА"));
    checkSetValue(lines, {e, v, range.FullScale, range.AccuracyPercent}, range.Label,
            "Ошибка потенциала!");

    // An exactly zero current has no quotient: an error is counted and the resistance of the
    // preceding potential check stays (0 if there was none), to be printed and judged below.
    if (i != 0.0)
        m_lastResistance = roundTwoDecimals(e / i);
    else
        ++m_errors;
    lines.push_back("R тестовое " + number(m_lastResistance) + " Ом");
    const double reference = m_config->referenceResistor(1).Resistance;
    // The lower bound is looser for negative potentials. With a 1000 ohm reference the resistance
    // must lie strictly between 850 and 1200 ohms in the positive series, and between 800 and 1200
    // in the negative one.
    const double lowest = check.Series == SelfTestSeries::Positive ? 0.85 : 0.8;
    if (m_lastResistance > lowest * reference && m_lastResistance < 1.2 * reference)
        lines.push_back("Тестовое сопротивлнение в норме");
    else
        fail(lines, "Ошибка тестового сопротивления!");
}

void SelfTestReport::addCurrentCheck(
        const SelfTestCheck &check, double e, double i, std::vector<std::string> &lines)
{
    // Only the current is judged in this series; the potential is just printed. The unit follows
    // the range number, so the set value and the reading appear in the same unit.
    const instrument::CurrentRangeSpec &range = m_config->currentRange(check.Range);
    const CurrentUnit unit = currentUnit(check.Range);
    const double set = check.SetValue;
    lines.push_back("Проверка тока, диап " + range.Label + ", задаю " + number(set * unit.Factor)
            + " " + unit.Name);
    lines.push_back(readingsLine(e, i, unit.Factor, unit.Name));
    checkSetValue(
            lines, {i, set, range.FullScale, range.AccuracyPercent}, range.Label, "Ошибка тока!");
}

void SelfTestReport::checkSetValue(std::vector<std::string> &lines, const Measured &m,
        const std::string &label, const char *failure)
{
    // A reading exactly at the edge of the tolerance passes.
    const double tolerance = rangeTolerance(m.AccuracyPercent, m.FullScale);
    if (m.Value < m.Set - tolerance || m.Value > m.Set + tolerance)
        fail(lines, failure);
    else
        lines.push_back("Диапазон " + label + " в норме");
    // The estimate is stored whether the check passed or failed. It is the deviation in percent of
    // full scale, not of the set value, beside the rated accuracy: 3.01 V read for 3 V on a 10 V
    // range gives 0.1. Zero checks do not come through here and leave no estimate.
    m_estimates.push_back(number(roundTwoDecimals(std::abs(m.Value - m.Set) / m.FullScale * 100.0))
            + EstimateGap + number(m.AccuracyPercent));
}

std::vector<std::string> SelfTestReport::closingLines(bool accessCode,
        const instrument::ChannelConstants &constants, const std::string &serviceContact) const
{
    std::vector<std::string> lines{"", "Всего ошибок: " + std::to_string(m_errors)};
    // A single error still gets the sound verdict; the faulty one needs at least two.
    if (m_errors <= 1)
        lines.push_back(SoundVerdict);
    else
        lines.push_back("Ваш прибор НЕисправен, пожалуйста обратитесь в технический отдел Varnak "
                        "по адресу "
                + serviceContact + " для проведения диагностики и ремонта");
    if (!accessCode)
        return lines;
    lines.push_back("Оценки теста:");
    // The estimates carry no range labels, so their order, that of the addCheck calls, is what
    // ties them to the checks.
    lines.insert(lines.end(), m_estimates.begin(), m_estimates.end());
    for (int r = 1; r <= potentialRangeCount(*m_config); ++r) {
        // The constants hold the gains of the first four potential ranges only.
        double gain = decltype(constants.PotentialAdcGain)::contains(r)
                ? constants.PotentialAdcGain[r]
                : 0.0;
        // The gain is divided by 10000 and rounded to whole microvolts, so 30000 prints as 3; a
        // range without a stored gain prints 0.
        lines.push_back("Дискрет диапазона " + m_config->potentialRange(r).Label + " "
                + number(std::nearbyint(gain / 10000.0)) + " мкВ");
    }
    return lines;
}

} // namespace ovalis::service
