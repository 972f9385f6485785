/*
 * Converts the unit indexes of the display settings into SI factors and captions by looking each
 * one up in a fixed table. Factor and caption come from the same entry, so they always match.
 */
#include "core/live/LiveUnits.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace ovalis::live {

namespace {

    struct Unit
    {
        std::string_view Caption;
        double Factor;
    };

    // An entry's position is the index kept in the settings, so reordering any of these tables
    // changes the meaning of stored choices. Index 1 here turns 0.25 V into 250 mV.
    constexpr std::array<Unit, 3> PotentialUnits{{{"В", 1.0}, {"мВ", 1e3}, {"мкВ", 1e6}}};
    constexpr std::array<Unit, 5> CurrentUnits{
            {{"А", 1.0}, {"мА", 1e3}, {"мкА", 1e6}, {"нА", 1e9}, {"пА", 1e12}}};
    // Must match CurrentUnits in length and order, because power is scaled by the current's
    // factor.
    constexpr std::array<std::string_view, 5> PowerCaptions{"Вт", "мВт", "мкВт", "нВт", "пВт"};
    // Units larger than a second have factors below 1: 90 s at index 1 becomes 1.5 min.
    constexpr std::array<Unit, 5> TimeUnits{{{"час.", 1.0 / 3600.0}, {"мин.", 1.0 / 60.0},
            {"с.", 1.0}, {"мс.", 1e3}, {"мкс.", 1e6}}};
    constexpr std::array<Unit, 6> ChargeUnits{
            {{"МКл", 1e-6}, {"ККл", 1e-3}, {"Кл", 1.0}, {"мКл", 1e3}, {"мкКл", 1e6}, {"нКл", 1e9}}};
    // The kilo-ohm caption is written with a Latin K.
    constexpr std::array<Unit, 7> ImpedanceUnits{{{"ТОм", 1e-12}, {"ГОм", 1e-9}, {"МОм", 1e-6},
            {"KОм", 1e-3}, {"Ом", 1.0}, {"мОм", 1e3}, {"мкОм", 1e6}}};

    // Leaves both outputs untouched for an index outside the table, so the defaults of LiveUnits,
    // 1 and an empty caption, remain.
    template <std::size_t N>
    void take(const std::array<Unit, N> &table, std::int32_t index, double &factor,
            std::string &caption)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= N)
            return;
        factor = table[static_cast<std::size_t>(index)].Factor;
        caption = table[static_cast<std::size_t>(index)].Caption;
    }

} // namespace

LiveUnits liveUnits(const settings::DisplayUnits &units)
{
    LiveUnits result;
    take(PotentialUnits, units.PotentialUnit, result.Potential, result.PotentialCaption);
    take(CurrentUnits, units.CurrentUnit, result.Current, result.CurrentCaption);
    if (units.CurrentUnit >= 0 && units.CurrentUnit < static_cast<int>(PowerCaptions.size()))
        result.PowerCaption = PowerCaptions[static_cast<std::size_t>(units.CurrentUnit)];
    take(TimeUnits, units.TimeUnit, result.Time, result.TimeCaption);
    take(ChargeUnits, units.ChargeUnit, result.Charge, result.ChargeCaption);
    take(ImpedanceUnits, units.ImpedanceUnit, result.Impedance, result.ImpedanceCaption);
    return result;
}

} // namespace ovalis::live
