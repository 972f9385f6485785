#pragma once

#include "core/data/DataBlock.h"

namespace ovalis::processing::tools {

/// The sine of the generators tab, as typed: Edit48 and Edit49.
struct SineSettings
{
    double Frequency = 10.0; ///< Hz
    double Amplitude = 1.0; ///< V for the potential, A for the current
};

/// "Создать": the potential and the current of every DC point become A · sin(2π f t).
void CreateSine(data::StepRecord &step, const SineSettings &settings);

/// "Добавить": A · sin(2π f t) is added to the potential of every DC point; the current stays.
void AddSine(data::StepRecord &step, const SineSettings &settings);

} // namespace ovalis::processing::tools
