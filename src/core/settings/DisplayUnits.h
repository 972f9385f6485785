#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace ovalis::settings {

/// The quantities a window shows in a unit the user chooses.
enum class UnitKind { Potential, Current, Time, Charge, Impedance };

/// The unit choices every window reads when it draws or lists values: indices into the unit
/// tables of `unitLabels`, with the end-of-run sound flag kept beside them.
struct DisplayUnits
{
    std::int32_t PotentialUnit = 0;
    std::int32_t CurrentUnit = 0;
    std::int32_t TimeUnit = 0;
    std::int32_t ChargeUnit = 0;
    std::int32_t EndSound = 0; ///< 1 = beep at the end of a run
    std::int32_t ImpedanceUnit = 0;

    friend bool operator==(const DisplayUnits &, const DisplayUnits &) = default;
};

/// The unit texts of a kind in list order; index n of the list is unit n.
std::span<const std::string_view> unitLabels(UnitKind kind);

/// The index the "Стандартные" choice gives: В, А, Секунда, Кл, Ом.
std::int32_t standardUnit(UnitKind kind);

/// The text of unit `index`. The settings file accepts any number, so an index outside the
/// table shows the standard unit rather than reading past the table.
std::string_view unitLabel(UnitKind kind, std::int32_t index);

/// `index` when it names a unit of the table, else the standard unit.
std::int32_t unitIndexOrStandard(UnitKind kind, std::int32_t index);

} // namespace ovalis::settings
