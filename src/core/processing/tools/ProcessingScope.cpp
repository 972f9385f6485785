/*
 * Says which blocks, cycles and steps a processing tool covers for a chosen option, and which
 * control names, captions and hints go with the choice on each tab. scopeRanges turns an option
 * and the active address into from-to limits; the forEachInScope template walks them and passes
 * each address to its visitor. No state is kept between calls: the caller hands in the active
 * address.
 */
#include "core/processing/tools/ProcessingScope.h"

namespace ovalis::processing::tools {

namespace {

    // Fixed upper limits of the walk, not counts of what is open: option 1 visits 100 * 100 * 10 =
    // 100000 addresses unless its visitor stops it.
    constexpr int LastBlock = 100;
    constexpr int LastCycle = 100;
    constexpr int LastStep = 10;

} // namespace

ScopeGroup scopeGroup(ScopeTab tab)
{
    switch (tab) {
    case ScopeTab::MultiplyDivide:
        return {"GroupBox1",
                {"RadioButton46", "RadioButton47", "RadioButton48", "RadioButton49",
                        "RadioButton50"},
                ProcessingScope::AllBlocks};
    case ScopeTab::Smoothing:
        return {"GroupBox2",
                {"RadioButton56", "RadioButton57", "RadioButton58", "RadioButton59",
                        "RadioButton60"},
                ProcessingScope::ActiveStep};
    case ScopeTab::Approximation:
        return {"GroupBox3",
                {"RadioButton92", "RadioButton93", "RadioButton94", "RadioButton95",
                        "RadioButton96"},
                ProcessingScope::AllBlocks};
    case ScopeTab::PointDeletion:
        return {"GroupBox4",
                {"RadioButton66", "RadioButton67", "RadioButton68", "RadioButton69",
                        "RadioButton70"},
                ProcessingScope::ActiveStep};
    case ScopeTab::OhmicDrop:
        return {"GroupBox5",
                {"RadioButton71", "RadioButton72", "RadioButton73", "RadioButton74",
                        "RadioButton75"},
                ProcessingScope::AllBlocks};
    case ScopeTab::Shift:
        return {"GroupBox6",
                {"RadioButton76", "RadioButton77", "RadioButton78", "RadioButton79",
                        "RadioButton80"},
                ProcessingScope::AllBlocks};
    case ScopeTab::Analysis:
        return {"GroupBox7",
                {"RadioButton97", "RadioButton98", "RadioButton99", "RadioButton100",
                        "RadioButton101"},
                ProcessingScope::AllBlocks};
    case ScopeTab::Transformations:
        // Leaves the switch for the return below, which also gives a value outside the enumeration
        // a defined result.
        break;
    }
    return {"GroupBox9",
            {"RadioButton114", "RadioButton115", "RadioButton116", "RadioButton117",
                    "RadioButton118"},
            ProcessingScope::AllBlocks};
}

std::string_view scopeCaption(ScopeTab tab, int option)
{
    switch (option) {
    case 1:
        return "Все открытые блоки данных";
    case 2:
        return "Все шаги во всех циклах активного блока";
    case 3:
        return tab == ScopeTab::MultiplyDivide || tab == ScopeTab::Smoothing
                ? "Активный цикл во всех шагах активного блока"
                : "Все шаги в активном цикле активного блока";
    case 4:
        return "Только активный шаг активного цикла и блока";
    case 5:
        return "Активный шаг во всех циклах активного блока";
    default:
        return {};
    }
}

bool hasSingleStepFitHint(ScopeTab tab)
{
    return tab == ScopeTab::Smoothing || tab == ScopeTab::Approximation || tab == ScopeTab::Shift;
}

namespace detail {

    // Both ends of a range are included, and a number the option pins has equal ends. With block
    // 2, cycle 3, step 4 active, option 3 gives steps 1..10 of cycle 3, ten visits; option 5 gives
    // step 4 in cycles 1..100, a hundred visits.
    bool scopeRanges(int option, StepAddress active, ScopeRanges &r)
    {
        const int b = active.Block;
        const int c = active.Cycle;
        const int s = active.Step;
        switch (option) {
        case 1:
            r = {1, LastBlock, 1, LastCycle, 1, LastStep};
            return true;
        case 2:
            r = {b, b, 1, LastCycle, 1, LastStep};
            return true;
        case 3:
            r = {b, b, c, c, 1, LastStep};
            return true;
        case 4:
            r = {b, b, c, c, s, s};
            return true;
        case 5:
            r = {b, b, 1, LastCycle, s, s};
            return true;
        default:
            // r stays as it was. forEachInScope then visits nothing and returns true, since false
            // is kept for a walk that its visitor stopped.
            return false;
        }
    }

} // namespace detail

} // namespace ovalis::processing::tools
