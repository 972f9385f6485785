/*
 * Works out what the navigator window shows for a node, without changing the store. panelsFor
 * chooses the panels, captions and permitted actions, describeStep turns a step's measured values
 * into text with units, and treeMarkFor gives the mark beside cycle and step nodes. The first and
 * last take a NodeTarget, while describeStep takes the step record itself. The actions offered
 * here have to agree with what MergeSteps and DeleteNodeData accept.
 */
#include "core/data/NavigatorView.h"

#include "core/common/NumericHelpers.h"

#include <algorithm>
#include <cmath>

namespace ovalis::data {

namespace {

    struct Tier
    {
        double Below; ///< the tier applies when |x| is below this
        double Scale;
        const char *Unit;
    };

    /// x scaled by the lowest tier that applies, rounded to five or six significant digits.
    ValueWithUnit tiered(
            double x, const Tier *tiers, std::size_t count, const char *wholeUnit, char separator)
    {
        double scale = 1.0;
        const char *unit = wholeUnit;
        // Tiers are listed from the largest limit to the smallest and the last match wins, so
        // their order matters. A current of 5e-4 is below 1 and below 1e-3 but not below 1e-6, so
        // it is scaled by 1e6 and shown as 500 мкA.
        for (std::size_t k = 0; k < count; ++k) {
            if (std::fabs(x) < tiers[k].Below) {
                scale = tiers[k].Scale;
                unit = tiers[k].Unit;
            }
        }
        return {common::FloatToText(common::RoundSignificant5(x * scale), separator), unit};
    }

    ValueWithUnit potential(double x, char separator)
    {
        // Exactly 0 stands for a value that was not measured, so it gets words and no unit.
        if (x == 0.0)
            return {"не измерял", ""};
        static constexpr Tier tiers[] = {{1.0, 1e3, "мВ"}};
        return tiered(x, tiers, 1, "B", separator);
    }

    ValueWithUnit current(double x, char separator)
    {
        if (x == 0.0)
            return {"не измерял", ""};
        static constexpr Tier tiers[] = {{1.0, 1e3, "мA"}, {1e-3, 1e6, "мкA"}, {1e-6, 1e9, "нA"}};
        return tiered(x, tiers, 3, "A", separator);
    }

    // From 1 C up the value is scaled to the unit it is shown with.
    ValueWithUnit charge(double x, char separator)
    {
        if (x == 0.0)
            return {"не измерял", ""};
        // Values from 1000 up are handled here, so the first tier below matches everything that is
        // left and the whole-unit argument is not reached. For example, 2500 is shown as 0.0025
        // МКл and 50 as 0.05 ККл.
        if (std::fabs(x) >= 1000.0)
            return {common::FloatToText(common::RoundSignificant5(x * 1e-6), separator), "МКл"};
        static constexpr Tier tiers[] = {
                {1000.0, 1e-3, "ККл"}, {1.0, 1e3, "мКл"}, {1e-3, 1e6, "мкКл"}, {1e-6, 1e9, "нКл"}};
        return tiered(x, tiers, 4, "ККл", separator);
    }

    ValueWithUnit scanRate(double x, std::uint8_t control, char separator)
    {
        if (x == 0.0)
            return {"нет", ""};
        // Control code 2 is the galvanostat in controlName; its rate is a current per second,
        // while the other codes use volts.
        bool amperes = control == 2;
        static constexpr Tier volts[] = {{1.0, 1e3, "мВ"}, {1e-3, 1e6, "мкВ"}, {1e-6, 1e9, "нВ"}};
        static constexpr Tier amps[] = {{1.0, 1e3, "мA"}, {1e-3, 1e6, "мкA"}, {1e-6, 1e9, "нA"}};
        ValueWithUnit v = tiered(x, amperes ? amps : volts, 3, amperes ? "A" : "В", separator);
        // A voltmeter step has no rate; a code this program does not know still shows its unit.
        if (control == 0)
            v.Unit.clear();
        else if (control <= 3)
            v.Unit += "/c.";
        return v;
    }

    std::string controlName(std::uint8_t control)
    {
        static constexpr const char *names[] = {
                "вольтметр", "потенциостат", "гальваностат", "ист. напряжения"};
        // The check keeps the code inside the four names; an unknown code gives an empty text.
        return control <= 3 ? names[control] : "";
    }

} // namespace

NavigatorPanels panelsFor(const OpenDataStore &store, const NodeTarget &target)
{
    NavigatorPanels panels;
    std::string b = std::to_string(target.Block);
    std::string c = std::to_string(target.Cycle);
    std::string s = std::to_string(target.Step);
    // The clamp keeps the index within 1..MaxBlocks even when the target carries block 0.
    const DataBlock &blk = store.block(std::clamp(target.Block, 1, OpenDataStore::MaxBlocks));
    switch (target.Kind) {
    case TreeNodeKind::Block:
        panels.Display = panels.StepFilter = panels.PopUp = panels.Remove = true;
        panels.DisplayCaption = "Весь блок " + b;
        break;
    case TreeNodeKind::Data:
        panels.Display = panels.StepFilter = panels.SingleCycle = panels.PopUp = true;
        panels.DisplayCaption = "Весь блок " + b;
        // Stops at the first cycle with two present steps. Two are enough for mergeCycle, because
        // the earlier one is then at most step 9, the last it accepts as a target.
        for (int k = 1; k <= MaxCycles && !panels.Merge; ++k)
            panels.Merge = presentSteps(blk, k) >= 2;
        break;
    case TreeNodeKind::Info:
        panels.Description = true;
        break;
    case TreeNodeKind::InfoLine:
        // Of the information lines only the description line opens the description panel.
        panels.Description = target.Description;
        break;
    case TreeNodeKind::Cycle:
        panels.Display = panels.Delete = panels.PopUp = true;
        panels.DisplayCaption = "Цикл " + c + ", блока " + b;
        panels.DeleteText = "Удалить цикл " + c;
        panels.Merge = presentSteps(blk, target.Cycle) >= 2;
        break;
    case TreeNodeKind::Step: {
        panels.Display = panels.StepInformation = panels.PopUp = true;
        panels.DisplayCaption = "Шаг " + s + ", цикла " + c + ", блока " + b;
        // Sums the DC points of the other steps in the cycle. Deleting is offered only if some
        // remain, so the last step with data can go only together with its cycle. The 64-bit sum
        // leaves room for several large counts.
        std::int64_t others = 0;
        if (isCycle(target.Cycle) && isStep(target.Step) && blk.hasCycle(target.Cycle)) {
            for (int k = 1; k <= MaxSteps; ++k)
                others += k == target.Step ? 0 : blk.step(target.Cycle, k).DcCount;
        }
        panels.Delete = others > 0;
        panels.DeleteText = "Удалить шаг " + s;
        break;
    }
    case TreeNodeKind::PhysicalCycle:
        break;
    }
    return panels;
}

StepInformation describeStep(const StepRecord &step, int c, int s, char separator)
{
    StepInformation info;
    info.Caption = "Доп. инф. о шаге " + std::to_string(s) + " цикла " + std::to_string(c);
    // The rows carry no labels, so whoever shows them must rely on this order: potentials before
    // and after, settling values, control, scan rate, point counts and work time.
    info.Rows = {potential(step.OcpBefore, separator), potential(step.OcpAfter, separator),
            potential(step.SettlingPotential, separator), current(step.SettlingCurrent, separator),
            charge(step.SettlingCharge, separator), ValueWithUnit{controlName(step.Control), ""},
            scanRate(step.ScanRate, step.Control, separator),
            ValueWithUnit{std::to_string(step.DcCount), ""},
            ValueWithUnit{std::to_string(step.AcCount), ""},
            ValueWithUnit{common::FloatToText(step.WorkTime, separator), "c."}};
    info.DeviceComment = step.DeviceComment;
    return info;
}

// Only cycle and step nodes get a mark. Block, data and information nodes drop out at the cycle
// check, physical-cycle nodes at the later check of the kind.
std::optional<TreeMark> treeMarkFor(const OpenDataStore &store, const NodeTarget &target)
{
    if (target.Block < 1 || target.Block > store.BlockCount() || !isCycle(target.Cycle))
        return std::nullopt;
    const DataBlock &blk = store.block(target.Block);
    const CycleRecord &cyc = blk.cycle(target.Cycle);
    const DataSelection &sel = store.Selection;
    TreeMark mark;
    bool activeCycle = sel.ActiveBlock == target.Block && sel.ActiveCycle == target.Cycle;
    if (target.Kind == TreeNodeKind::Cycle) {
        int present = 0;
        int shown = 0;
        for (const StepRecord &st : cyc.Steps) {
            if (!st.isPresent())
                continue;
            ++present;
            shown += st.Shown != 0 ? 1 : 0;
            // Overwritten at each present step, so the last one gives the colour, the same step
            // displayState takes as its reference for a cycle.
            mark.ColourIndex = st.ColourIndex;
        }
        // None is tested first, so a cycle without present steps, where both counts are 0, does
        // not come out as All. With 3 present and 2 shown the result is Some.
        mark.Shown = shown == 0    ? TreeMark::Lines::None
                : shown == present ? TreeMark::Lines::All
                                   : TreeMark::Lines::Some;
        mark.Active = activeCycle;
        return mark;
    }
    if (target.Kind != TreeNodeKind::Step || !isStep(target.Step))
        return std::nullopt;
    const StepRecord &st = cyc.step(target.Step);
    mark.ColourIndex = st.ColourIndex;
    mark.Shown = st.Shown != 0 ? TreeMark::Lines::All : TreeMark::Lines::None;
    // A step is active only if block, cycle and step all match; its cycle node is marked active at
    // the same time.
    mark.Active = activeCycle && sel.ActiveStep == target.Step;
    return mark;
}

} // namespace ovalis::data
