#pragma once

#include "core/common/Result.h"
#include "core/data/DataBlock.h"
#include "core/data/OpenDataStore.h"

#include <filesystem>
#include <string>

namespace ovalis::processing::tools {

/// The controls of the tab "Load" that its parameter file holds, as typed, with the form's
/// defaults; the members are in the order of the file's 32 lines.
struct LoadModelControls
{
    int ComboBox50 = 1; ///< "X(F)" "Re(F)"; travels in the file only
    int ComboBox51 = 0; ///< names electrode 1; travels in the file only
    int ComboBox52 = 0; ///< names electrode 2; travels in the file only
    std::string Edit69 = "1000"; ///< RL, ohms
    std::string Edit71 = "1"; ///< R1
    std::string Edit72 = "0"; ///< C1
    std::string Edit76 = "1"; ///< P1
    std::string Edit70 = "1"; ///< In1
    std::string Edit73 = "0"; ///< R2
    std::string Edit74 = "0"; ///< C2
    std::string Edit77 = "1"; ///< P2
    std::string Edit78 = "0"; ///< R5
    std::string Edit79 = "0"; ///< R3
    std::string Edit80 = "0"; ///< C3
    std::string Edit84 = "1"; ///< P3
    std::string Edit75 = "1"; ///< In2
    std::string Edit81 = "0"; ///< R4
    std::string Edit82 = "0"; ///< C4
    std::string Edit85 = "1"; ///< P4
    std::string Edit86 = "0"; ///< R6
    int ComboBox54 = 0; ///< R1 unit: "Ом" "КОм" "МОм" "ГОм" "ТОм"
    int ComboBox56 = 2; ///< C1 unit: "Ф" "мФ" "мкФ" "нФ" "пФ"
    int ComboBox53 = 0; ///< In1 unit: "А" "мА" "мкА" "нА" "пА"
    int ComboBox55 = 0; ///< R2 unit
    int ComboBox57 = 2; ///< C2 unit
    int ComboBox58 = 0; ///< R5 unit
    int ComboBox59 = 0; ///< R3 unit
    int ComboBox61 = 2; ///< C3 unit
    int ComboBox64 = 0; ///< In2 unit
    int ComboBox60 = 0; ///< R4 unit
    int ComboBox62 = 2; ///< C4 unit
    int ComboBox63 = 0; ///< R6 unit

    bool operator==(const LoadModelControls &) const = default;
};

/// The model in SI: two electrodes of two resistor-CPE pairs and a series resistor each, a
/// noise current across the first pair of each, joined through the load RL.
struct LoadModelParameters
{
    double RL = 0.0;
    double R[4] = {}; ///< pairs 1..4: R1, R2 (electrode 1), R3, R4 (electrode 2)
    double C[4] = {};
    double P[4] = {1.0, 1.0, 1.0, 1.0};
    double R5 = 0.0;
    double R6 = 0.0;
    double In1 = 0.0;
    double In2 = 0.0;
};

/// Converts the typed values with their units (resistances times, capacitances and currents
/// divided by 1000 to the unit's index); a text that is no number is refused, naming it.
Result<LoadModelParameters> ReadLoadModelControls(
        const LoadModelControls &controls, char separator);

/// The squared magnitude of the noise voltage across the load at omega (rad/s):
/// |RL (In1 Z1 + In2 Z3) / Zt|^2, Zt the loop impedance; 0 when the loop impedance is 0.
double LoadNoisePower(const LoadModelParameters &parameters, double omega);

/// Writes the model at each of the step's impedance frequencies into Re, as lg when
/// `logarithm` ("Считать в  LOG"). A point without a finite value (lg 0 among them) keeps its
/// Re; returns how many did.
int SimulateLoad(data::StepRecord &step, const LoadModelParameters &parameters, bool logarithm);

/// Why the model was not simulated into a step without impedance points (for the message window).
constexpr const char *LoadModelNoPointsNote =
        "В активном шаге нет точек импеданса: модель нагрузки не рассчитана";

/// The same on the step (block, cycle, step) of the open data, which is not taken into use
/// when it holds no impedance points.
int SimulateLoad(data::OpenDataStore &store, int block, int cycle, int step,
        const LoadModelParameters &parameters, bool logarithm);

/// Writes the parameter file: 32 lines, cp1251, CR LF, replaced whole or not at all.
Status WriteSimParameterFile(const std::filesystem::path &path, const LoadModelControls &controls);
/// Reads a whole parameter file; a short or malformed one is refused naming the file and line,
/// and nothing of it is to be applied.
Result<LoadModelControls> ReadSimParameterFile(const std::filesystem::path &path);

} // namespace ovalis::processing::tools
