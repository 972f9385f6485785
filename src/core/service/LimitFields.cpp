/*
 * Converts protective limits between stored volts and amperes and the texts of the window's four
 * rows. Both directions reach the limits through one list of pointers, so index n means the same
 * limit in the texts, the units and that list. A value is multiplied by its unit's factor for
 * display and divided by it when read back: 0.5 V shows as 500 with unit item 1.
 */
#include "core/service/LimitFields.h"

#include "core/common/NumericHelpers.h"
#include "core/service/ServiceChecks.h"

namespace ovalis::service {

namespace {

    // The pointers lead into the caller's object, so it must outlive them, and their order must
    // stay that of the rows.
    std::array<double *, 4> fields(instrument::ProtectiveLimits &limits)
    {
        return {&limits.PotentialLimitMax, &limits.PotentialLimitMin, &limits.CurrentLimitMax,
                &limits.CurrentLimitMin};
    }

} // namespace

LimitTexts limitFieldTexts(
        const instrument::ProtectiveLimits &limits, const LimitUnits &units, char separator)
{
    instrument::ProtectiveLimits copy = limits;
    auto values = fields(copy);
    LimitTexts texts;
    for (std::size_t n = 0; n < texts.size(); ++n)
        texts[n] = common::FloatToText(*values[n] * unitFactor(units[n]), separator);
    return texts;
}

Result<instrument::ProtectiveLimits> limitsFromFields(
        const LimitTexts &texts, const LimitUnits &units, char separator)
{
    instrument::ProtectiveLimits limits;
    auto values = fields(limits);
    try {
        for (std::size_t n = 0; n < texts.size(); ++n)
            *values[n] = common::TypedStrToFloat(texts[n], separator) / unitFactor(units[n]);
    } catch (const common::ConversionError &error) {
        // The set is built in a local object, so rows converted before the failing one are dropped
        // with it.
        return Error{error.what()};
    }
    return limits;
}

instrument::ProtectiveLimits disabledLimits()
{
    return {100.0, -100.0, 100.0, -100.0};
}

LimitTexts disabledLimitTexts()
{
    return {"100", "-100", "100", "-100"};
}

std::string limitsWarning(const instrument::ProtectiveLimits &limits)
{
    std::string warning;
    if (limits.PotentialLimitMax <= limits.PotentialLimitMin)
        warning = "Верхний предел по потенциалу не выше нижнего: защита будет срабатывать всегда.";
    if (limits.CurrentLimitMax <= limits.CurrentLimitMin) {
        if (!warning.empty())
            warning += "\n";
        warning += "Верхний предел по току не выше нижнего: защита будет срабатывать всегда.";
    }
    return warning;
}

} // namespace ovalis::service
