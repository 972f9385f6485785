#include "core/processing/views/DiagramTypes.h"

namespace ovalis::processing {

namespace {

    /// The unit of a quantity in the window: its factor, its name, and the letter of its axis
    /// title.
    struct QuantityUnit
    {
        double ProcessingUnits::*Factor;
        std::string ProcessingUnits::*Name;
        std::string_view Letter;
    };

    /// In the order of `DcQuantity`. Power is drawn in watts times the current factor; log |I|
    /// has no unit.
    constexpr std::array<QuantityUnit, 6> QuantityUnits{{
            {&ProcessingUnits::Time, &ProcessingUnits::TimeName, "t, "},
            {&ProcessingUnits::Potential, &ProcessingUnits::PotentialName, "E, "},
            {&ProcessingUnits::Current, &ProcessingUnits::CurrentName, "I, "},
            {nullptr, nullptr, {}},
            {&ProcessingUnits::Charge, &ProcessingUnits::ChargeName, "Q, "},
            {&ProcessingUnits::Current, &ProcessingUnits::PowerName, "P, "},
    }};

    const QuantityUnit &unitOf(DcQuantity quantity)
    {
        return QuantityUnits[static_cast<std::size_t>(quantity)];
    }

} // namespace

double dcFactor(DcQuantity quantity, const ProcessingUnits &units)
{
    const QuantityUnit &unit = unitOf(quantity);
    return unit.Factor != nullptr ? units.*unit.Factor : 1.0;
}

std::string dcUnitName(DcQuantity quantity, const ProcessingUnits &units)
{
    const QuantityUnit &unit = unitOf(quantity);
    return unit.Name != nullptr ? units.*unit.Name : std::string();
}

std::string dcAxisTitle(DcQuantity quantity, const ProcessingUnits &units)
{
    const QuantityUnit &unit = unitOf(quantity);
    return unit.Name != nullptr ? std::string(unit.Letter) + units.*unit.Name : "Log(I, A)";
}

} // namespace ovalis::processing
