/*
 * Turns a unit kind and a unit number into the text shown for it. The tables are indexed by unit
 * number, so reordering one changes what a stored number means. unitLabel sends its number through
 * unitIndexOrStandard before indexing, which relies on standardUnit giving a position inside the
 * table of its kind.
 */
#include "core/settings/DisplayUnits.h"

#include <array>

namespace ovalis::settings {

namespace {

    constexpr std::array<std::string_view, 3> PotentialLabels{"В", "мВ", "мкВ"};
    constexpr std::array<std::string_view, 5> CurrentLabels{"А", "мА", "мкА", "нА", "пА"};
    constexpr std::array<std::string_view, 5> TimeLabels{
            "Час", "Минута", "Секунда", "Миллисекунда", "Микросекунда"};
    constexpr std::array<std::string_view, 6> ChargeLabels{
            "МКл", "ККл", "Кл", "мКл", "мкКл", "нКл"};
    constexpr std::array<std::string_view, 7> ImpedanceLabels{
            "ТОм", "ГОм", "МОм", "КОм", "Ом", "мОм", "мкОм"};

} // namespace

std::span<const std::string_view> unitLabels(UnitKind kind)
{
    switch (kind) {
    case UnitKind::Potential:
        return PotentialLabels;
    case UnitKind::Current:
        return CurrentLabels;
    case UnitKind::Time:
        return TimeLabels;
    case UnitKind::Charge:
        return ChargeLabels;
    case UnitKind::Impedance:
        return ImpedanceLabels;
    }
    return PotentialLabels;
}

std::int32_t standardUnit(UnitKind kind)
{
    switch (kind) {
    case UnitKind::Time:
    case UnitKind::Charge:
        // Entry 2 is Секунда in one table and Кл in the other, since both lists begin with larger
        // units.
        return 2;
    case UnitKind::Impedance:
        return 4;
    case UnitKind::Potential:
    case UnitKind::Current:
        break;
    }
    return 0;
}

std::int32_t unitIndexOrStandard(UnitKind kind, std::int32_t index)
{
    auto labels = unitLabels(kind);
    // Potential has three units, so 2 passes, while 3 or -1 gives 0, which is В.
    if (index < 0 || static_cast<std::size_t>(index) >= labels.size())
        return standardUnit(kind);
    return index;
}

std::string_view unitLabel(UnitKind kind, std::int32_t index)
{
    return unitLabels(kind)[static_cast<std::size_t>(unitIndexOrStandard(kind, index))];
}

} // namespace ovalis::settings
