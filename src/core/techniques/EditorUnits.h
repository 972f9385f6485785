#pragma once

#include "core/techniques/ModeKind.h"

#include <array>
#include <string_view>

namespace ovalis::techniques {

/// One entry of an editor unit list: what one typed unit is in SI units. The editor's units
/// are its own, independent of the display units; every file holds SI units.
struct EditorUnit
{
    std::string_view caption;
    double factor;
};

inline constexpr std::array<EditorUnit, 3> PotentialUnits{
        {{"В", 1.0}, {"мВ", 1e-3}, {"мкВ", 1e-6}}};
inline constexpr std::array<EditorUnit, 5> CurrentUnits{
        {{"А", 1.0}, {"мА", 1e-3}, {"мкА", 1e-6}, {"нА", 1e-9}, {"пА", 1e-12}}};
inline constexpr std::array<EditorUnit, 5> TimeUnits{
        {{"Час.", 3600.0}, {"Мин.", 60.0}, {"с.", 1.0}, {"мс.", 1e-3}, {"мкс.", 1e-6}}};
inline constexpr std::array<EditorUnit, 6> ChargeUnits{
        {{"МКл", 1e6}, {"ККл", 1e3}, {"Кл", 1.0}, {"мКл", 1e-3}, {"мкКл", 1e-6}, {"нКл", 1e-9}}};
/// The impedance frequencies' lists; a mode file stores the chosen position.
inline constexpr std::array<EditorUnit, 4> FrequencyUnits{
        {{"МГц", 1e6}, {"КГц", 1e3}, {"Гц", 1.0}, {"мГц", 1e-3}}};

/// The caption of list position `position`, empty when the list has no such item.
template <std::size_t N>
constexpr std::string_view unitCaption(const std::array<EditorUnit, N> &units, int position)
{
    if (position < 0 || static_cast<std::size_t>(position) >= N)
        return {};
    return units[static_cast<std::size_t>(position)].caption;
}

/// The factor of set values, amplitudes and sweep rates: currents under the galvanostat.
constexpr double setValueFactor(ControlKind control, double potentialFactor, double currentFactor)
{
    return control == ControlKind::Galvanostat ? currentFactor : potentialFactor;
}

} // namespace ovalis::techniques
