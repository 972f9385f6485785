#pragma once

#include "core/data/OpenDataStore.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace ovalis::processing::tools {

/// Called once for every (block, cycle, step) that a tool run covers, in the scope's order.
using VisitStep = std::function<void(int block, int cycle, int step)>;
/// Walks the scope a tab's run covers, calling the visitor once per step.
using ScopeWalk = std::function<void(const VisitStep &)>;

/// One step of the open data by its 1-based numbers.
struct StepAddress
{
    int Block = 0;
    int Cycle = 0;
    int Step = 0;

    friend bool operator==(const StepAddress &, const StepAddress &) = default;
};

/// The five-way choice "Выбор данных для обработки" of a tool tab; the values are the options'
/// positions in the group, 1..5.
enum class ProcessingScope : std::uint8_t {
    AllBlocks = 1, ///< blocks 1..100, cycles 1..100, steps 1..10
    ActiveBlock = 2, ///< the active block, cycles 1..100, steps 1..10
    ActiveCycle = 3, ///< the active block and cycle, steps 1..10
    ActiveStep = 4, ///< the active step only
    ActiveStepAllCycles = 5, ///< the active block and step in cycles 1..100
};

/// The tool tabs that carry a scope group.
enum class ScopeTab : std::uint8_t {
    MultiplyDivide,
    Smoothing,
    Approximation,
    PointDeletion,
    OhmicDrop,
    Shift,
    Analysis,
    Transformations,
};

/// A tab's scope group as the window builds it: its name, the names of the five radio buttons
/// in option order and the option selected in a new window.
struct ScopeGroup
{
    std::string_view GroupBox;
    std::array<std::string_view, 5> Options;
    ProcessingScope Initial;
};

constexpr std::string_view ScopeGroupCaption = "Выбор данных для обработки";
constexpr std::string_view ScopeGroupHint =
        "Выберите, с какими данными Вы бы хотели выполнить операции, доступные на этой вкладке";
/// The hint of option 4 on the tabs whose fitted curve belongs to one step only.
constexpr std::string_view SingleStepFitHint = "Данные аппроксимации можно использовать только "
                                               "для одного - обрабатываемого шага, цикла и блока "
                                               "данных";

ScopeGroup scopeGroup(ScopeTab tab);

/// The caption of an option on a tab: option 3 reads differently on the multiply-divide and
/// smoothing tabs. Empty for an option outside 1..5.
std::string_view scopeCaption(ScopeTab tab, int option);

/// True for the tabs whose option 4 carries `SingleStepFitHint`.
bool hasSingleStepFitHint(ScopeTab tab);

/// Calls `visit(StepAddress)` for every step the option covers, block outermost, then cycle,
/// then step, whether or not the step holds data: the per-step routines return at once on an
/// empty step or on an index below 1. `active` is the selection read once when the run starts.
/// An option outside 1..5 visits nothing. A visitor that returns bool stops the walk by
/// returning false; the walk then returns false.
template <typename Visit> bool forEachInScope(int option, StepAddress active, Visit &&visit);

namespace detail {
    struct ScopeRanges
    {
        int blockFrom, blockTo, cycleFrom, cycleTo, stepFrom, stepTo;
    };

    bool scopeRanges(int option, StepAddress active, ScopeRanges &ranges);
} // namespace detail

template <typename Visit> bool forEachInScope(int option, StepAddress active, Visit &&visit)
{
    detail::ScopeRanges r{};
    if (!detail::scopeRanges(option, active, r))
        return true;
    for (int b = r.blockFrom; b <= r.blockTo; ++b)
        for (int c = r.cycleFrom; c <= r.cycleTo; ++c)
            for (int s = r.stepFrom; s <= r.stepTo; ++s) {
                if constexpr (std::is_same_v<decltype(visit(StepAddress{})), bool>) {
                    if (!visit(StepAddress{b, c, s}))
                        return false;
                } else {
                    visit(StepAddress{b, c, s});
                }
            }
    return true;
}

template <typename Visit>
bool forEachInScope(ProcessingScope option, StepAddress active, Visit &&visit)
{
    return forEachInScope(static_cast<int>(option), active, std::forward<Visit>(visit));
}

/// The walk of a scope option for the tools that take a `ScopeWalk`.
inline ScopeWalk scopeWalk(ProcessingScope option, StepAddress active)
{
    return [option, active](const VisitStep &visit) {
        forEachInScope(
                option, active, [&visit](StepAddress s) { visit(s.Block, s.Cycle, s.Step); });
    };
}

} // namespace ovalis::processing::tools
