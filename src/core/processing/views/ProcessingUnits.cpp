/*
 * Maps the items of the unit boxes to conversion factors and unit names. One table per quantity
 * serves both the conversion and most of the box lists, so a table's order is also the order of
 * the items. An item outside its table falls back to the SI unit. The time labels are spelled out
 * separately for the box and for the data table, and have to follow the order of the time table.
 */
#include "core/processing/views/ProcessingUnits.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace ovalis::processing {

namespace {

    struct UnitEntry
    {
        // Views a string literal, so it stays valid for the whole run.
        std::string_view name;
        // What a value in SI units is multiplied by: 0.002 A times 1e3 shows as 2 мА.
        double factor;
    };

    constexpr std::array<UnitEntry, 5> CurrentUnits{{
            {"А", 1.0},
            {"мА", 1e3},
            {"мкА", 1e6},
            {"нА", 1e9},
            {"пА", 1e12},
    }};

    constexpr std::array<UnitEntry, 5> PotentialUnits{{
            {"В", 1.0},
            {"мВ", 1e3},
            {"мкВ", 1e6},
            {"нВ", 1e9},
            {"пВ", 1e12},
    }};

    // Case matters in the names: "МКл" has the factor 1e-6, "мКл" 1e3.
    constexpr std::array<UnitEntry, 6> ChargeUnits{{
            {"МКл", 1e-6},
            {"ККл", 1e-3},
            {"Кл", 1.0},
            {"мКл", 1e3},
            {"мкКл", 1e6},
            {"нКл", 1e9},
    }};

    // Seconds are the base, so 43200 s times 1/86400 is 0.5 days.
    constexpr std::array<UnitEntry, 6> TimeUnits{{
            {"дни", 1.0 / 86400.0},
            {"часы", 1.0 / 3600.0},
            {"мин", 1.0 / 60.0},
            {"с.", 1.0},
            {"мс.", 1e3},
            {"мкс.", 1e6},
    }};

    constexpr std::array<UnitEntry, 7> ImpedanceUnits{{
            {"ТОм", 1e-12},
            {"ГОм", 1e-9},
            {"МОм", 1e-6},
            {"КОм", 1e-3},
            {"Ом", 1.0},
            {"мОм", 1e3},
            {"мкОм", 1e6},
    }};

    // Positions of the entries with factor 1.0; reordering a table means changing its index here
    // too.
    constexpr std::size_t SiCurrent = 0;
    constexpr std::size_t SiPotential = 0;
    constexpr std::size_t SiCharge = 2;
    constexpr std::size_t SiTime = 3;
    constexpr std::size_t SiImpedance = 4;

    template <std::size_t N>
    const UnitEntry &pick(const std::array<UnitEntry, N> &table, int item, std::size_t si)
    {
        // The sign is tested before the cast, since a negative item such as -1 would turn into a
        // huge unsigned index.
        return item >= 0 && static_cast<std::size_t>(item) < N
                ? table[static_cast<std::size_t>(item)]
                : table[si];
    }

    /// Drops the last UTF-8 character, so that "мА" keeps its prefix "м".
    std::string withoutLastCharacter(std::string_view text)
    {
        std::size_t end = text.size();
        while (end > 0) {
            --end;
            // UTF-8 continuation bytes have the form 10xxxxxx, so the walk back stops at the first
            // byte that starts a character. "мА" is four bytes: byte 3 is a continuation, byte 2
            // starts "А", and the first two bytes, "м", remain.
            if ((static_cast<unsigned char>(text[end]) & 0xC0U) != 0x80U)
                break;
        }
        return std::string(text.substr(0, end));
    }

    template <std::size_t N> std::vector<std::string> names(const std::array<UnitEntry, N> &table)
    {
        std::vector<std::string> out;
        for (const UnitEntry &e : table)
            out.emplace_back(e.name);
        return out;
    }

} // namespace

ProcessingUnits processingUnits(const UnitChoice &choice)
{
    ProcessingUnits u;
    const UnitEntry &current = pick(CurrentUnits, choice.ComboBox15, SiCurrent);
    const UnitEntry &potential = pick(PotentialUnits, choice.ComboBox16, SiPotential);
    const UnitEntry &charge = pick(ChargeUnits, choice.ComboBox17, SiCharge);
    const UnitEntry &time = pick(TimeUnits, choice.ComboBox18, SiTime);
    const UnitEntry &impedance = pick(ImpedanceUnits, choice.ComboBox21, SiImpedance);
    u.Current = current.factor;
    u.Potential = potential.factor;
    u.Charge = charge.factor;
    u.Time = time.factor;
    u.Impedance = impedance.factor;
    u.CurrentName = current.name;
    u.PotentialName = potential.name;
    u.ChargeName = charge.name;
    u.TimeName = time.name;
    u.ImpedanceName = impedance.name;
    // Power takes its prefix from the current unit: "мА" gives "мВт", and plain "А" leaves nothing
    // before "Вт".
    u.PowerName = withoutLastCharacter(current.name) + "Вт";
    return u;
}

const std::vector<std::string> &unitBoxItems(UnitBox box)
{
    // The lists are built on the first call and then kept, so the returned reference outlives the
    // call.
    static const std::vector<std::string> current = names(CurrentUnits);
    static const std::vector<std::string> potential = names(PotentialUnits);
    static const std::vector<std::string> charge = names(ChargeUnits);
    static const std::vector<std::string> time{"День", "Час", "Мин.", "с.", "мс.", "мкс."};
    static const std::vector<std::string> impedance = names(ImpedanceUnits);
    switch (box) {
    case UnitBox::Current:
        return current;
    case UnitBox::Potential:
        return potential;
    case UnitBox::Charge:
        return charge;
    case UnitBox::Time:
        return time;
    case UnitBox::Impedance:
        break;
    }
    return impedance;
}

std::string dataTableTimeName(int comboBox18Item)
{
    // Same order as the time table, which lets SiTime pick "с." for an item outside 0..5.
    static constexpr std::array<std::string_view, 6> Names{
            "дни", "час", "мин.", "с.", "мс.", "мкс."};
    return std::string(comboBox18Item >= 0 && comboBox18Item < 6
                    ? Names[static_cast<std::size_t>(comboBox18Item)]
                    : Names[SiTime]);
}

} // namespace ovalis::processing
