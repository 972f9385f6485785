/*
 * Decodes the configuration bytes into a setpoint, a load resistance and a potential limit, then
 * applies Ohm's law in microvolts and picoamperes. It keeps no state between calls, so a reading
 * follows from the arguments and the two public tables.
 */
#include "ServiceModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ovalis::sim {

std::optional<ServiceModel::Reading> ServiceModel::measure(
        const std::array<std::uint8_t, 30> &frame, double external) const
{
    if (frame[14] != 1)
        return std::nullopt;
    if (frame[5] == 0)
        return Reading{};
    std::uint64_t code = 0;
    // Big-endian, with zero at the offset: a code of 4e18 + 1,000,000 gives 1,000,000, and one
    // below the offset wraps, then turns negative in the signed cast.
    for (std::size_t i = 6; i < 14; ++i)
        code = (code << 8) | frame[i];
    const double value =
            static_cast<double>(static_cast<std::int64_t>(code - 4'000'000'000'000'000'000ull));

    double resistance = std::numeric_limits<double>::infinity();
    const std::size_t equivalent = frame[16];
    if (frame[4] == 1)
        resistance = external;
    else if (equivalent >= 1 && equivalent <= Equivalents.size())
        resistance = Equivalents[equivalent - 1];
    const std::size_t range = std::clamp<std::size_t>(frame[15], 1, PotentialFullScales.size());
    const double limit = PotentialFullScales[range - 1] * 1e6;

    double microvolts = 0.0;
    double picoamperes = 0.0;
    if (frame[3] == 0) {
        microvolts = std::clamp(value, -limit, limit);
        // 1 V across 100 Ohm: 1e6 / 100 * 1e6 = 1e10 pA, or 10 mA; an infinite resistance gives 0.
        picoamperes = microvolts / resistance * 1e6;
    } else {
        picoamperes = value;
        microvolts = std::isinf(resistance) ? limit
                                            : std::clamp(value * resistance / 1e6, -limit, limit);
    }
    return Reading{std::llround(microvolts), std::llround(picoamperes)};
}

} // namespace ovalis::sim
