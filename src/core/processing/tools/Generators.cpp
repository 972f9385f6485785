/*
 * Evaluates one sine at the times already stored in the step, so unevenly spaced points still get
 * the right phase, and writes or adds it from index 1 up to the DC point count, leaving index 0
 * alone.
 */
#include "core/processing/tools/Generators.h"

#include "core/data/StepWalk.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ovalis::processing::tools {

namespace {

    double sine(const SineSettings &s, double t)
    {
        return s.Amplitude * std::sin(2.0 * std::numbers::pi * s.Frequency * t);
    }

} // namespace

void CreateSine(data::StepRecord &step, const SineSettings &settings)
{
    const auto n = static_cast<std::size_t>(DcPoints(step));
    for (std::size_t i = 1; i <= n; ++i)
        step.E[i] = sine(settings, step.T[i]);
    for (std::size_t i = 1; i <= n; ++i)
        step.I[i] = sine(settings, step.T[i]);
}

void AddSine(data::StepRecord &step, const SineSettings &settings)
{
    // Each call adds to the potential already stored, so repeated calls accumulate.
    const auto n = static_cast<std::size_t>(DcPoints(step));
    for (std::size_t i = 1; i <= n; ++i)
        step.E[i] += sine(settings, step.T[i]);
}

} // namespace ovalis::processing::tools
