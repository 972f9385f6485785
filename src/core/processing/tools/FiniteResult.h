#pragma once

#include "core/data/OpenDataStore.h"

#include <string>
#include <vector>

namespace ovalis::processing::tools {

/// Whether `result` holds a value that is no finite number where every value of `input` was
/// finite: a computation overflowed (or divided by zero). Looking at the whole series keeps the
/// test right for tools that drop, move or add points.
bool AddsNonFinite(const std::vector<double> &input, const std::vector<double> &result);

/// The same over every series of a step (T, E, I, F, Re, Im).
bool AddsNonFinite(const data::StepRecord &input, const data::StepRecord &result);

/// The line on the steps a tool left as they were because their result would not be finite.
std::string NonFiniteStepsNote(int count);

} // namespace ovalis::processing::tools
