#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ovalis::sim {

/// What a channel measures while the service window drives it: a configuration in physical
/// units sets a potential (or a current) on the chosen internal equivalent or on the external
/// cell, and the readings answer the resulting potential and current as an ideal instrument
/// would, the potential held within the potential range's full scale. The default is a
/// one-channel instrument with potential ranges of 13, 5.5, 2.2 and 1.1 V and equivalents of
/// 100 Ohm and 10 MOhm; a test makes the test resistor faulty by changing Equivalents[0].
struct ServiceModel
{
    std::vector<double> PotentialFullScales{13.0, 5.5, 2.2, 1.1}; ///< V, range 1 first
    std::vector<double> Equivalents{100.0, 1e7}; ///< Ohm, entry 1 first

    struct Reading
    {
        std::int64_t Microvolts = 0;
        std::int64_t Picoamperes = 0;
    };

    /// The readings after the channel configuration `frame` (its 30 bytes) with `external`
    /// Ohm on the cell terminals; none for a configuration of converter codes.
    std::optional<Reading> measure(
            const std::array<std::uint8_t, 30> &frame, double external) const;
};

} // namespace ovalis::sim
