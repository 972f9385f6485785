/*
 * Supplies the checks and forecasts with range data, strict number parsing, unit factors and the
 * list of relative-value boxes. Unusable configuration data is replaced by harmless defaults: a
 * missing range becomes zeros and a bad factor becomes 1. Unusable typed text instead throws
 * ConversionError with the text quoted, so a caller has to catch it or let it end the check.
 */
#include "core/techniques/ModeCheckTools.h"

#include "core/common/NumericHelpers.h"
#include "core/instrument/DeviceConfig.h"

#include <charconv>
#include <cmath>

namespace ovalis::techniques::checks {

namespace {

    // Strips only spaces and tabs, and returns a view into the caller's text, which must outlive
    // it.
    std::string_view trimmed(std::string_view text)
    {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        return text;
    }

    std::string quoted(std::string_view text)
    {
        return "\"" + std::string(text) + "\"";
    }

    double positiveOr1(double factor)
    {
        // Zero, negative, infinite and NaN factors all become 1, so the result can be divided by.
        return std::isfinite(factor) && factor > 0.0 ? factor : 1.0;
    }

} // namespace

RangeView potentialRange(const instrument::DeviceConfig &config, int n)
{
    // The zeros also serve as a marker: the impedance forecast tests acMax > 0 before dividing by
    // it.
    if (!config.hasPotentialRange(n))
        return {};
    const auto &r = config.potentialRange(n);
    // The values are matched by position, so their order must follow the declaration order of
    // RangeView's members; currentRange depends on the same order.
    return {r.FullScale, r.Resolution, r.SweepRateMax, r.SweepRateMin, r.PulseRateMax,
            r.PulseRateMin, r.AcAmplitudeMax, r.AcAmplitudeMin, r.FrequencyMax};
}

RangeView currentRange(const instrument::DeviceConfig &config, int n)
{
    if (!config.hasCurrentRange(n))
        return {};
    const auto &r = config.currentRange(n);
    return {r.FullScale, r.Resolution, r.SweepRateMax, r.SweepRateMin, r.PulseRateMax,
            r.PulseRateMin, r.AcAmplitudeMax, r.AcAmplitudeMin, r.FrequencyMax};
}

double strictFloat(std::string_view text, char separator)
{
    const std::string_view t = trimmed(text);
    std::string kept(t);
    // std::from_chars knows only the point as decimal mark, whatever the locale. With a comma as
    // separator both "1,5" and "1.5" therefore read as 1.5.
    for (char &c : kept) {
        if (c == separator)
            c = '.';
    }
    double value = 0.0;
    const char *first = kept.data();
    // std::from_chars does not accept a leading plus sign, so it is stepped over here and in
    // strictInt.
    if (!kept.empty() && kept.front() == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, kept.data() + kept.size(), value);
    // Parsing stops quietly at the first foreign character, so "12abc" is caught only by comparing
    // the end position. The finite test is needed because "inf" and "nan" parse successfully.
    if (kept.empty() || error != std::errc() || end != kept.data() + kept.size()
            || !std::isfinite(value))
        throw common::ConversionError(quoted(text) + " не является числом");
    return value;
}

int strictInt(std::string_view text)
{
    const std::string_view t = trimmed(text);
    const char *first = t.data();
    if (!t.empty() && t.front() == '+')
        ++first;
    int value = 0;
    const auto [end, error] = std::from_chars(first, t.data() + t.size(), value);
    // "12.0" is refused because parsing stops at the point, and "3000000000" because from_chars
    // reports it as out of range for a 32-bit int; both get the same message.
    if (t.empty() || error != std::errc() || end != t.data() + t.size())
        throw common::ConversionError(quoted(text) + " не является целым числом");
    return value;
}

std::string numberText(double x, char separator)
{
    return common::FloatToText(x, separator);
}

long long roundChecked(double x, std::string_view text)
{
    // The limit lies just below 2^63, about 9.223e18, so the cast to long long cannot overflow.
    // The message quotes the typed text, not the computed x.
    constexpr double limit = 9.2e18;
    if (!std::isfinite(x) || std::fabs(x) >= limit)
        throw common::ConversionError("Число " + quoted(text) + " вне допустимого диапазона");
    return static_cast<long long>(std::nearbyint(x));
}

EditorFactors checkFactors(const EditorFields &fields)
{
    EditorFactors f = editorFactors(fields);
    f.potential = positiveOr1(f.potential);
    f.current = positiveOr1(f.current);
    f.time = positiveOr1(f.time);
    f.charge = positiveOr1(f.charge);
    return f;
}

// The pointers refer into the given fields and are valid only while that object lives. Kinds not
// listed give an empty vector, so callers can loop without a special case.
std::vector<const ReferenceField *> relativeBoxes(const EditorFields &f)
{
    switch (f.kind) {
    case ModeKind::Stationary:
        return {&f.Reference7};
    case ModeKind::Steps:
        return {&f.Reference8, &f.Reference9};
    case ModeKind::LinearSweep:
        return {&f.Reference10, &f.Reference11, &f.Reference12, &f.Reference13};
    case ModeKind::CyclicSweep:
    case ModeKind::PulseSweep:
    case ModeKind::MulticycleSweep:
        return {&f.Reference16, &f.Reference17, &f.Reference18};
    case ModeKind::ArbitraryChrono:
    case ModeKind::ArbitraryPulse:
        return {&f.Reference14};
    case ModeKind::Impedance:
        return {&f.Reference15};
    default:
        return {};
    }
}

} // namespace ovalis::techniques::checks
