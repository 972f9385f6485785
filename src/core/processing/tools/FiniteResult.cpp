#include "core/processing/tools/FiniteResult.h"

#include "core/processing/tools/EditPass.h"

#include <algorithm>
#include <cmath>

namespace ovalis::processing::tools {

namespace {

    std::ptrdiff_t nonFiniteCount(const std::vector<double> &values)
    {
        return std::count_if(
                values.begin(), values.end(), [](double x) { return !std::isfinite(x); });
    }

} // namespace

bool AddsNonFinite(const std::vector<double> &input, const std::vector<double> &result)
{
    // A value that is no number already in the input spreads through smoothing and sums as it
    // should: only a result of finite input can show an overflow for certain.
    return nonFiniteCount(input) == 0 && nonFiniteCount(result) > 0;
}

bool AddsNonFinite(const data::StepRecord &input, const data::StepRecord &result)
{
    using Series = std::vector<double> data::StepRecord::*;
    for (const Series series : {&data::StepRecord::T, &data::StepRecord::E, &data::StepRecord::I,
                 &data::StepRecord::F, &data::StepRecord::Re, &data::StepRecord::Im})
        if (AddsNonFinite(input.*series, result.*series))
            return true;
    return false;
}

std::string NonFiniteStepsNote(int count)
{
    return UnchangedStepsNote(count, "результат вышел за пределы чисел");
}

} // namespace ovalis::processing::tools
