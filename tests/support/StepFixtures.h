#pragma once

#include "core/data/DataBlock.h"

#include <cstddef>
#include <vector>

namespace ovalis::test {

/// A step of DC points (t, E, I), stored from index 1 as the open data keep them. Missing
/// times count 1, 2, 3 ...; a missing current is 0.
inline data::StepRecord dcStep(const std::vector<double> &e, const std::vector<double> &i = {},
        const std::vector<double> &t = {})
{
    data::StepRecord step;
    for (std::size_t k = 0; k < e.size(); ++k)
        step.appendDcPoint(
                k < t.size() ? t[k] : static_cast<double>(k + 1), e[k], k < i.size() ? i[k] : 0.0);
    return step;
}

/// A step of AC points (F, Re, Im).
inline data::StepRecord acStep(
        const std::vector<double> &f, const std::vector<double> &re, const std::vector<double> &im)
{
    data::StepRecord step;
    for (std::size_t k = 0; k < f.size(); ++k)
        step.appendAcPoint(f[k], re[k], im[k]);
    return step;
}

/// Points 1..count of a stored series, as a plain vector.
inline std::vector<double> points(const std::vector<double> &series, int count)
{
    return {series.begin() + 1, series.begin() + 1 + count};
}

} // namespace ovalis::test
