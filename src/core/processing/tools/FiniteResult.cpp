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
    return nonFiniteCount(result) > nonFiniteCount(input);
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
