#pragma once

#include "core/techniques/ModeKind.h"

#include <array>
#include <string>

namespace ovalis::techniques {

/// A referenced set value: the "Отн. Е РЦ" box and the three-way list beside it. The instrument
/// shows one of the two; both are kept and both are written back on reading.
struct ReferenceField
{
    bool relative = false; ///< the check box: relative to the open-circuit potential
    int choice = 2; ///< the list position, a ReferenceChoice; "Отн.последнего" at first

    bool operator==(const ReferenceField &) const = default;
};

/// One row of the value/duration table, as typed.
struct TableRowText
{
    std::string value; ///< column 0, editor units of the set value
    std::string duration; ///< column 1, the table's own time unit

    bool operator==(const TableRowText &) const = default;
};

/// One row of the analytical pulse table, as typed.
struct PulseRowText
{
    std::string height;
    std::string duration;
    std::string growth;

    bool operator==(const PulseRowText &) const = default;
};

inline constexpr int ChronoTableRows = 30;
inline constexpr int PulseTableRows = 28;
inline constexpr int AnalyticalPulseRows = 10;

/// The single-mode editor's fields as the user sees them: texts as typed, list positions, ticks.
/// Members carry the names of the editor's components, so a rule that speaks of a component is
/// found here by that name; the window copies its controls into this record and back. Texts are
/// UTF-8 and use the regional decimal separator. A list without a selection holds -1.
struct EditorFields
{
    ModeKind kind = ModeKind::None; ///< SelectedModeKind: the technique shown
    ControlKind control = ControlKind::Potentiostat; ///< RadioButton3..RadioButton6

    // Editor units (list positions).
    int ComboBox27 = 0; ///< potential unit
    int ComboBox31 = 0; ///< current unit
    int ComboBox32 = 0; ///< time unit
    int ComboBox33 = 2; ///< charge unit

    // Device settings.
    int ComboBox1 = 0; ///< potential range, position = range number - 1
    int ComboBox3 = 0; ///< registration rate 0 manual, 1 automatic
    int ComboBox2 = 0; ///< current range
    int ComboBox25 = 0; ///< current range 0 manual, 1 automatic
    std::string Edit1; ///< registration rate, points per second
    int ComboBox4 = 0; ///< analog speed 0 speed, 1 stability
    bool CheckBox22 = false; ///< iR compensation
    std::string Edit2; ///< resistance to compensate, ohm
    int ComboBox5 = 0; ///< finest current range allowed in automatic mode

    // Start and finish.
    bool CheckBox1 = false; ///< open-circuit potential before the mode
    std::string Edit29; ///< its hold, s
    std::string Edit30; ///< its measuring time, s
    bool CheckBox2 = false; ///< open-circuit potential after the mode
    std::string Edit31;
    std::string Edit32;
    bool CheckBox3 = false; ///< stop on potential
    int ComboBox7 = 0; ///< 0 ">", 1 "<"
    std::string Edit4; ///< stop potential, editor potential unit
    bool CheckBox4 = false; ///< stop on current
    int ComboBox8 = 0;
    std::string Edit5; ///< stop current, editor current unit
    bool CheckBox5 = false; ///< stop on charge
    int ComboBox9 = 0;
    std::string Edit6; ///< stop charge, editor charge unit
    std::string Edit28; ///< settling time, s
    std::string Edit34; ///< pulses the instrument applies
    std::string Edit35; ///< keep the first pulse of every N

    // Stationary.
    std::string Edit3; ///< set value
    std::string Edit7; ///< work time, editor time unit
    ReferenceField Reference7; ///< CheckBox7 / ComboBox101

    // Steps.
    std::string Edit8; ///< start value
    std::string Edit9; ///< end value
    std::string Edit25; ///< number of steps
    std::string Edit26; ///< duration of one step, editor time unit
    ReferenceField Reference8; ///< CheckBox8 / ComboBox12
    ReferenceField Reference9; ///< CheckBox9 / ComboBox13

    // Linear sweep.
    std::string Edit10; ///< start
    std::string Edit11; ///< end
    std::string Edit12; ///< upper limit
    std::string Edit13; ///< lower limit
    std::string Edit14; ///< sweep rate, signed
    std::string Edit27; ///< passes of the end value
    ReferenceField Reference10; ///< CheckBox10 / ComboBox14
    ReferenceField Reference11; ///< CheckBox11 / ComboBox15
    ReferenceField Reference12; ///< CheckBox12 / ComboBox16
    ReferenceField Reference13; ///< CheckBox13 / ComboBox17

    // Cyclic sweeps and the pulse sweep.
    std::string Edit15; ///< start
    std::string Edit16; ///< upper limit
    std::string Edit17; ///< lower limit
    std::string Edit18; ///< sweep rate, signed
    std::string Edit19; ///< cycles
    std::string Edit33; ///< idle cycles, or cycles skipped when saving
    ReferenceField Reference16; ///< CheckBox16 / ComboBox18
    ReferenceField Reference17; ///< CheckBox17 / ComboBox19
    ReferenceField Reference18; ///< CheckBox18 / ComboBox20

    // Value/duration table of the arbitrary chrono and arbitrary pulse kinds.
    int ComboBox11 = 0; ///< the table's time unit
    std::array<TableRowText, ChronoTableRows> StringGrid1{}; ///< rows 1..30 at index 0..29
    ReferenceField Reference14; ///< CheckBox14 / ComboBox21

    // Impedance.
    std::string Edit20; ///< DC value
    std::string Edit21; ///< start frequency, its own unit
    std::string Edit22; ///< end frequency, its own unit
    std::string Edit23; ///< number of frequencies
    std::string Edit24; ///< amplitude, zero to peak
    int ComboBox6 = 2; ///< start frequency unit
    int ComboBox10 = 2; ///< end frequency unit
    ReferenceField Reference15; ///< CheckBox15 / ComboBox22
    bool CheckBox20 = true; ///< switch the cell off at the end
    bool RadioButton2 = false; ///< "Точность" rather than "Быстродействие"
    bool CheckBox21 = false; ///< "+Обратный ход"

    // Analytical pulse voltammetry.
    std::string AnalyticalStart;
    std::string AnalyticalEnd;
    std::string AnalyticalRate;
    std::string AnalyticalPulseCount;
    int AnalyticalStartReference = 0; ///< always a list position
    int AnalyticalEndReference = 0;
    std::array<PulseRowText, AnalyticalPulseRows> AnalyticalPulses{};
    int AnalyticalTechnique = 0;
    std::string AnalyticalSkipPoints;
    std::string AnalyticalAveragePoints;
    int AnalyticalFirstPulse = 0;
    int AnalyticalOperation = 0;
    int AnalyticalSecondPulse = 0;

    bool operator==(const EditorFields &) const = default;
};

} // namespace ovalis::techniques
