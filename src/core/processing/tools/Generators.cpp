#include "core/processing/tools/Generators.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ovalis::processing::tools {

namespace {

    // Points 1..n that every DC array holds.
    std::size_t heldPoints(const data::StepRecord &step)
    {
        const std::size_t held = std::min({step.T.size(), step.E.size(), step.I.size()});
        if (step.DcCount < 1 || held < 2)
            return 0;
        return std::min(static_cast<std::size_t>(step.DcCount), held - 1);
    }

    double sine(const SineSettings &s, double t)
    {
        return s.Amplitude * std::sin(2.0 * std::numbers::pi * s.Frequency * t);
    }

} // namespace

void CreateSine(data::StepRecord &step, const SineSettings &settings)
{
    const std::size_t n = heldPoints(step);
    for (std::size_t i = 1; i <= n; ++i)
        step.E[i] = sine(settings, step.T[i]);
    for (std::size_t i = 1; i <= n; ++i)
        step.I[i] = sine(settings, step.T[i]);
}

void AddSine(data::StepRecord &step, const SineSettings &settings)
{
    const std::size_t n = heldPoints(step);
    for (std::size_t i = 1; i <= n; ++i)
        step.E[i] += sine(settings, step.T[i]);
}

} // namespace ovalis::processing::tools
