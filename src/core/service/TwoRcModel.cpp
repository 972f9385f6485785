#include "core/service/TwoRcModel.h"

namespace ovalis::service {

namespace {

    /// R parallel to C at ω, written with a = R ω C so that C = 0 needs no division by zero.
    ImpedancePoint parallelRc(double r, double c, double w)
    {
        double a = r * w * c;
        double d = 1.0 + a * a;
        return {r / d, r * a / d};
    }

} // namespace

std::vector<ImpedancePoint> modelSpectrum(
        std::span<const double> frequencies, double r1, double c1, double r2, double c2)
{
    std::vector<ImpedancePoint> points;
    points.reserve(frequencies.size());
    for (double f : frequencies) {
        double w = 6.283 * f;
        ImpedancePoint a = parallelRc(r1, c1, w);
        ImpedancePoint b = parallelRc(r2, c2, w);
        points.push_back({a.Re + b.Re, a.Im + b.Im});
    }
    return points;
}

double resistanceUnitFactor(std::string_view unit)
{
    if (unit == "МОм")
        return 1e6;
    if (unit == "КОм")
        return 1e3;
    if (unit == "мОм")
        return 1e-3;
    return 1.0;
}

double capacitanceUnitFactor(std::string_view unit)
{
    if (unit == "нФ")
        return 1e-9;
    if (unit == "пФ")
        return 1e-12;
    return 1e-6;
}

} // namespace ovalis::service
