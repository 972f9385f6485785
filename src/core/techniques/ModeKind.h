#pragma once

#include <cstdint>
#include <string_view>

namespace ovalis::techniques {

/// The measurement technique of a single mode or of one programmer step.
enum class ModeKind : std::uint8_t {
    None = 0, ///< no technique, or an empty programmer step
    Stationary = 1,
    Steps = 2,
    LinearSweep = 3,
    CyclicSweep = 4,
    ArbitraryChrono = 5,
    PulseSweep = 6,
    ArbitraryPulse = 7,
    Impedance = 8,
    MulticycleSweep = 9,
    AnalyticalPulse = 10,
};

inline constexpr int ModeKindCount = 10;

/// How the instrument drives the cell; set values are currents only under Galvanostat.
enum class ControlKind : std::uint8_t {
    Voltmeter = 0, ///< counter electrode off: only the open-circuit potential is measured
    Potentiostat = 1,
    Galvanostat = 2,
    VoltageSource = 3,
};

/// What a set value is measured from. A check box in place of the list stores 0 or 1.
enum class ReferenceChoice : std::uint8_t {
    Absolute = 0, ///< "Абсолютно"
    RelativeToOcp = 1, ///< "Отн. Е Р.Ц.": the open-circuit potential measured in the same mode
    RelativeToLast = 2, ///< "Отн.последнего": where the previous step, cycle or plan row ended
};

/// The technique list's entry for the kind, UTF-8; empty for None.
std::string_view modeKindCaption(ModeKind kind);

/// The kind's mode file under "CfgFiles", spelt exactly as every reader and writer spells it;
/// empty for None.
std::string_view modeFileName(ModeKind kind);

/// The last line of the kind's block in a mode parameter file; the block starts at line 31, so
/// None, which has no block, gives 30.
int blockEndLine(ModeKind kind);

} // namespace ovalis::techniques
