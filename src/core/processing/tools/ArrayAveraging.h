#pragma once

#include "core/data/OpenDataStore.h"

#include <array>
#include <string>
#include <string_view>

namespace ovalis::processing::tools {

/// The data kind averaged (ComboBox30, by item).
enum class ArrayDataKind {
    Potential = 0, ///< "E(t)"
    Current = 1, ///< "I(t)"
    Spectrum = 2, ///< "X(F)"
};

/// The steps averaged into step 1 (ComboBox31, by item).
enum class ArrayStepChoice {
    All = 0, ///< "Во всех шагах"
    Even = 1, ///< "В четных шагах 2,4,6", with step 1
    Odd = 2, ///< "В нечетных шагах 1,3,5"
    WithoutTenth = 3, ///< "В шагах 1-9 (без 10)"
    Selected = 4, ///< "В выбранных шагах": the ticked steps, for "X(F)" only
};

/// The (block, cycle) pairs a run visits (GroupBox10).
enum class ArrayCycleChoice {
    AllBlocks, ///< RadioButton125: every cycle of blocks 1..100
    ActiveBlock, ///< RadioButton126: every cycle of the active block
    ActiveCycle, ///< RadioButton127: the active cycle of the active block
};

struct ArrayAveragingSettings
{
    bool Averaging = true; ///< RadioButton123 "Усреднение по массивам" is selected
    ArrayDataKind Kind = ArrayDataKind::Spectrum;
    ArrayStepChoice Steps = ArrayStepChoice::All;
    std::array<bool, 10> Ticked{}; ///< "шаг 1" .. "шаг 10" (CheckBox63, CheckBox69..CheckBox77)
    ArrayCycleChoice Cycles = ArrayCycleChoice::AllBlocks;
};

/// Averages the chosen steps of one cycle point by point into step 1, over step 1's points.
/// A step holding fewer points than an index adds nothing there and is not counted in that
/// point's divisor. Does nothing unless step 1 has DC points. A mean that is no finite number
/// where step 1's value was one (an overflow of the sum) leaves step 1 as it was: false then.
bool AverageArrays(
        data::OpenDataStore &store, int block, int cycle, const ArrayAveragingSettings &settings);

/// The outcome of "Выполнить": a refusal with its message, or the status text.
struct ArrayAveragingOutcome
{
    bool Refused = false;
    std::string Message; ///< for the message window, when refused or when steps were left
    std::string Status; ///< for the status bar, when run
};

/// Runs AverageArrays over the pairs chosen, with the selection's active block and cycle. A run
/// that changes no value of any cycle is refused with why: "В выбранных шагах" of E(t) or I(t),
/// no step 1 holding the chosen data, or nothing to average with step 1's own values.
ArrayAveragingOutcome RunArrayAveraging(
        data::OpenDataStore &store, const ArrayAveragingSettings &settings);

/// The status shown while "По циклам Re" begins, and the pause after it shows the point count.
constexpr std::string_view ReAveragingStartText = "Расчет...";
constexpr int ReAveragingPauseMs = 100;

/// The number of impedance points of block 1 at (cycle, step), which "По циклам Re" averages.
int ReAveragingPointCount(const data::OpenDataStore &store, int cycle, int step);

/// "По циклам Re": block 1's Re at (cycle, step) becomes the mean over block 1 and every block
/// whose step has as many impedance points. Returns the number of blocks averaged; a mean that
/// is no finite number (an overflow of the sum) leaves Re as it was and returns 0.
int AverageReOverBlocks(data::OpenDataStore &store, int cycle, int step);

} // namespace ovalis::processing::tools
