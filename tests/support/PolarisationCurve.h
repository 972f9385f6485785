#pragma once

#include "core/data/DataBlock.h"

#include <cmath>
#include <random>

namespace ovalis::test {

/// A polarisation curve: Butler–Volmer kinetics with multiplicative noise, swept across the
/// corrosion potential at a constant potential step.
struct Polarisation
{
    double ecorr; ///< V
    double icorr; ///< A
    double anodic; ///< V per decade
    double cathodic; ///< V per decade
    double noise; ///< relative
    double stepV;
    double spanV; ///< on each side of ecorr
    unsigned seed;
    bool descending;
    double resolution = 0.0; ///< A, the step currents are rounded to; 0 keeps them exact
    /// The two branches add instead of opposing: the current never changes sign, so its
    /// minimum lies above where the branches' lines cross and no pair of lines is acceptable.
    bool oneSigned = false;
};

/// The curve as the DC points of a step, 0.1 s apart.
inline data::StepRecord sweep(const Polarisation &p)
{
    std::mt19937_64 random(p.seed);
    std::normal_distribution<double> noise(0.0, p.noise);
    const int points = static_cast<int>(std::lround(2.0 * p.spanV / p.stepV)) + 1;
    data::StepRecord s;
    for (int k = 0; k < points; ++k) {
        const double offset = -p.spanV + p.stepV * k;
        const double e = p.ecorr + (p.descending ? -offset : offset);
        const double eta = e - p.ecorr;
        const double cathodic = std::pow(10.0, -eta / p.cathodic);
        double i = p.icorr * (std::pow(10.0, eta / p.anodic) + (p.oneSigned ? cathodic : -cathodic))
                * (1.0 + noise(random));
        if (p.resolution > 0.0)
            i = p.resolution * std::nearbyint(i / p.resolution);
        s.appendDcPoint(0.1 * k, e, i);
    }
    return s;
}

} // namespace ovalis::test
