#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace ovalis::service {

/// One point of an impedance plane: Z' and -Z'' (positive for a capacitive circuit), ohms.
struct ImpedancePoint
{
    double Re = 0.0;
    double Im = 0.0;
};

/// The spectrum of two resistor-capacitor pairs in series, each pair a resistor R parallel to a
/// capacitor C (ohms, farads), at the given frequencies (Hz); ω is taken as 6.283 f. A
/// capacitance of 0 leaves the pair a plain resistor.
std::vector<ImpedancePoint> modelSpectrum(
        std::span<const double> frequencies, double r1, double c1, double r2, double c2);

/// The factor of a resistance unit: "МОм" 1e6, "КОм" 1e3, "Ом" 1, "мОм" 1e-3.
double resistanceUnitFactor(std::string_view unit);
/// The factor of a capacitance unit: "мкФ" 1e-6, "нФ" 1e-9, "пФ" 1e-12.
double capacitanceUnitFactor(std::string_view unit);

} // namespace ovalis::service
