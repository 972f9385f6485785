/*
 * Gives checked 1-based access to the range and resistor tables and composes the text that
 * identifies an instrument.
 */
#include "core/instrument/DeviceConfig.h"

#include <stdexcept>

namespace ovalis::instrument {

namespace {

    template <typename Table> auto &entry(Table &table, int n)
    {
        // The bound is the table's capacity, not the loaded model's count: with ten entries, 10
        // reads element 9, while 0 and 11 throw. The count is tested by hasCurrentRange and
        // hasPotentialRange.
        if (n < 1 || static_cast<std::size_t>(n) > table.size())
            throw std::out_of_range("range table index " + std::to_string(n));
        return table[static_cast<std::size_t>(n - 1)];
    }

} // namespace

CurrentRangeSpec &DeviceConfig::currentRange(int n)
{
    return entry(CurrentRanges, n);
}

const CurrentRangeSpec &DeviceConfig::currentRange(int n) const
{
    return entry(CurrentRanges, n);
}

PotentialRangeSpec &DeviceConfig::potentialRange(int n)
{
    return entry(PotentialRanges, n);
}

const PotentialRangeSpec &DeviceConfig::potentialRange(int n) const
{
    return entry(PotentialRanges, n);
}

ReferenceResistor &DeviceConfig::referenceResistor(int n)
{
    return entry(ReferenceResistors, n);
}

const ReferenceResistor &DeviceConfig::referenceResistor(int n) const
{
    return entry(ReferenceResistors, n);
}

std::string serialText(std::int32_t chassisTypeCode, std::int32_t boardType,
        std::optional<std::int32_t> serialNumber)
{
    // Codes 3 and 2 without a serial number give "3-2-?".
    return std::to_string(chassisTypeCode) + "-" + std::to_string(boardType) + "-"
            + (serialNumber ? std::to_string(*serialNumber) : std::string("?"));
}

} // namespace ovalis::instrument
