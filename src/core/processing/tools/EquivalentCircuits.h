#pragma once

#include "core/common/Result.h"
#include "core/data/DataBlock.h"
#include "core/data/OpenDataStore.h"
#include "core/data/ToolStores.h"

#include <complex>
#include <string>

namespace ovalis::processing::tools {

/// The circuits of the tab "Экв.схемы" (ComboBox33 item index).
enum class CircuitKind {
    R1 = 0, ///< "R1"
    R1C1 = 1, ///< "R1 || C1"
    R1C1R2 = 2, ///< "(R1 || C1) - R2"
    Warburg = 3, ///< "((R1 - W1) || C1) - R2"
    TwoCpe = 4, ///< "(R1||Cp1) - (R2||Cp2)) - R3"
};

/// Where the response goes (ComboBox32 item index).
enum class CircuitTarget {
    Spectrum = 0, ///< "X(F)": the real part at the X(F) abscissas
    Impedance = 1, ///< "Re(F)": Re and Im at the step's frequencies
};

/// Element values in SI: ohms, farads, the Warburg coefficient in Ohm s^-1/2, exponents.
struct CircuitElements
{
    double R1 = 0.0;
    double R2 = 0.0;
    double R3 = 0.0;
    double C1 = 0.0; ///< also the first constant-phase element's coefficient
    double C2 = 0.0; ///< also the second one's
    double W1 = 0.0;
    double P1 = 1.0;
    double P2 = 1.0;
};

/// A resistor r parallel to a constant-phase element of coefficient c and exponent p at the
/// angular frequency omega: r / (1 + r c (j omega)^p).
std::complex<double> ParallelCpe(double r, double c, double p, double omega);

/// The impedance of the circuit at omega (rad/s), the Warburg element being
/// W1 (1 - j) / sqrt(omega) in series with R1. Not finite where the circuit has no value.
std::complex<double> CircuitImpedance(
        CircuitKind kind, const CircuitElements &elements, double omega);

/// The value written into X(F) at the frequency f (Hz): the real part of the circuit's
/// impedance, except that the Warburg circuit takes the real series term W1 / sqrt(f).
double CircuitSpectrumValue(CircuitKind kind, const CircuitElements &elements, double f);

/// The texts and list choices of the tab, as typed; none of them is kept in "Forms.txt".
struct CircuitControls
{
    std::string Edit52 = "52"; ///< R1
    std::string Edit54 = "54"; ///< R2
    std::string Edit67 = "67"; ///< R3
    std::string Edit53 = "53"; ///< C1
    std::string Edit55 = "55"; ///< C2
    std::string Edit51 = "51"; ///< W1
    std::string Edit65 = "1"; ///< P1
    std::string Edit66 = "1"; ///< P2
    std::string Edit68 = "68"; ///< shift in decades
    int ComboBox36 = 0; ///< R1 unit: "Ом" "КОм" "МОм" "ГОм" "ТОм"
    int ComboBox37 = 0; ///< R2 unit
    int ComboBox49 = 0; ///< R3 unit
    int ComboBox38 = 2; ///< C1 unit: "Ф" "мФ" "мкФ" "нФ" "пФ"
    int ComboBox39 = 2; ///< C2 unit
    int ComboBox32 = 1; ///< target
    int ComboBox33 = 0; ///< circuit
    bool CheckBox81 = false; ///< "Считать в log"
    bool CheckBox83 = false; ///< "Сдвиг на"
};

/// A simulation with every value converted.
struct CircuitSettings
{
    CircuitKind Kind = CircuitKind::R1;
    CircuitTarget Target = CircuitTarget::Impedance;
    CircuitElements Elements;
    bool Logarithm = false;
    bool Shift = false;
    double Decades = 0.0;
};

/// Converts the typed values with their units (resistances times, capacitances divided by
/// 1000 to the unit's index). A text that is no number is refused, naming the element, before
/// anything is disabled or written.
Result<CircuitSettings> ReadCircuitControls(const CircuitControls &controls, char separator);

/// What a simulation leaves for the tab besides the data it wrote.
struct SimulationOutcome
{
    std::string Label140; ///< the resonance text
    int SkippedPoints = 0; ///< points left as they were: the circuit has no value there
    /// Why nothing was simulated: the active step has none of the points the target needs;
    /// empty when the circuit was simulated. For the message window.
    std::string Refusal;
};

/// Writes the circuit's response at the step's frequencies into Re and Im (the imaginary part
/// sign-reversed). With the logarithm each value that is not 0 becomes lg of its magnitude, and
/// the shift in decades is then added to Re. A point where the circuit has no finite value
/// keeps its data; returns how many did.
int SimulateIntoImpedance(data::StepRecord &step, const CircuitSettings &settings);
/// The same into the X values at the X(F) abscissas, the shift added to X.
int SimulateIntoSpectrum(data::SpectrumEntry &spectrum, const CircuitSettings &settings);

/// Simulates into the chosen target of the step (block, cycle, step) of the open data and sets
/// the resonance text; a step without points there is left alone (and not taken into use).
SimulationOutcome SimulateEquivalentCircuit(data::OpenDataStore &store, int block, int cycle,
        int step, const CircuitSettings &settings, char separator);

/// The resonance frequencies 1 / (2 pi R C) of the circuit's R || C pairs: "Резонанс R1||C1
/// при ... Гц" and, for the two-element circuit, ", резонанс R2||C2 при ... Гц"; a pair whose
/// R C is 0 has no resonance and is left out; "---" when none is left or the circuit has none.
std::string ResonanceText(CircuitKind kind, const CircuitElements &elements, char separator);

/// The line for the message memo on points a simulation left as they were, empty for none.
std::string SkippedPointsNote(int count);

} // namespace ovalis::processing::tools
