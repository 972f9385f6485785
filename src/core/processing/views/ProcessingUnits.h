#pragma once

#include <string>
#include <vector>

namespace ovalis::processing {

/// The item indices of the processing window's five unit boxes on the "Общее" tab; the window
/// scales by these, not by the program's display units.
struct UnitChoice
{
    int ComboBox15 = 0; ///< current: "А" .. "пА"
    int ComboBox16 = 0; ///< potential: "В" .. "пВ"
    int ComboBox17 = 2; ///< charge: "МКл" .. "нКл"
    int ComboBox18 = 3; ///< time: "День" .. "мкс."
    int ComboBox21 = 4; ///< impedance: "ТОм" .. "мкОм"
};

/// Factors that turn a stored SI value into the window's display unit, with the unit names the
/// axis titles use. Power is drawn in watts times the current factor.
struct ProcessingUnits
{
    double Current = 1.0;
    double Potential = 1.0;
    double Charge = 1.0;
    double Time = 1.0;
    double Impedance = 1.0;
    std::string CurrentName = "А";
    std::string PotentialName = "В";
    std::string ChargeName = "Кл";
    std::string TimeName = "с."; ///< the axis name: "дни", "часы", "мин", "с.", "мс.", "мкс."
    std::string ImpedanceName = "Ом";
    std::string PowerName = "Вт"; ///< the current name's prefix with "Вт"

    friend bool operator==(const ProcessingUnits &, const ProcessingUnits &) = default;
};

/// The five boxes, for their item texts.
enum class UnitBox { Current, Potential, Charge, Time, Impedance };

/// The units of a choice; an index outside its table takes the SI unit with the factor 1.
ProcessingUnits processingUnits(const UnitChoice &choice);

/// The texts a unit box lists, in item order (the time box lists "День", "Час", "Мин.", ...).
const std::vector<std::string> &unitBoxItems(UnitBox box);

/// The time name of the data table's header: "дни", "час", "мин.", "с.", "мс.", "мкс."; an
/// index outside the table gives "с.".
std::string dataTableTimeName(int comboBox18Item);

} // namespace ovalis::processing
