#include "core/processing/tools/EditPass.h"

namespace ovalis::processing::tools {

namespace {

    // Visits the steps that hold the pass's points until an error or a stop ends the run.
    template <typename Find, typename Edit>
    EditRunSummary walkPass(const ScopeWalk &walk, const EditPass &pass, const ToolControl &control,
            Find find, Edit edit)
    {
        EditRunSummary summary;
        int done = 0;
        walk([&](int block, int cycle, int step) {
            if (summary.Stopped || !summary.Error.empty())
                return;
            auto *s = find(block, cycle, step);
            if (s == nullptr)
                return;
            if (control.stopped()) {
                summary.Stopped = true;
                return;
            }
            edit(*s, StepAddress{block, cycle, step}, summary);
            control.progress("Обработано шагов: " + std::to_string(++done));
        });
        if (pass.Finish)
            pass.Finish(summary);
        return summary;
    }

} // namespace

void CountOutcome(EditRunSummary &summary, StepOutcome outcome)
{
    if (outcome == StepOutcome::Changed)
        ++summary.Changed;
    else if (outcome == StepOutcome::Unchanged)
        ++summary.Unchanged;
}

std::string UnchangedStepsNote(int count, const std::string &reason)
{
    return "Оставлено без изменений шагов: " + std::to_string(count) + " (" + reason + ")";
}

EditRunSummary RunEditPass(data::OpenDataStore &store, const ScopeWalk &walk, const EditPass &pass,
        const ToolControl &control)
{
    return walkPass(
            walk, pass, control,
            [&](int b, int c, int s) { return StepWithPoints(store, b, c, s, pass.Kind); },
            pass.Edit);
}

EditedSteps ComputeEditPass(const data::OpenDataStore &store, const ScopeWalk &walk,
        const EditPass &pass, const ToolControl &control)
{
    EditedSteps edited;
    edited.Summary = walkPass(
            walk, pass, control,
            [&](int b, int c, int s) { return StepWithPoints(store, b, c, s, pass.Kind); },
            [&](const data::StepRecord &original, StepAddress at, EditRunSummary &summary) {
                data::StepRecord copy = original;
                const int changed = summary.Changed;
                pass.Edit(copy, at, summary);
                if (summary.Changed > changed)
                    edited.Steps.emplace_back(at, std::move(copy));
            });
    return edited;
}

EditRunSummary ApplyEditedSteps(data::OpenDataStore &store, EditedSteps &&edited)
{
    for (auto &[at, step] : edited.Steps) {
        data::StepRecord &target = store.block(at.Block).step(at.Cycle, at.Step);
        target.T = std::move(step.T);
        target.E = std::move(step.E);
        target.I = std::move(step.I);
        target.F = std::move(step.F);
        target.Re = std::move(step.Re);
        target.Im = std::move(step.Im);
        target.DcCount = step.DcCount;
        target.AcCount = step.AcCount;
    }
    return std::move(edited.Summary);
}

} // namespace ovalis::processing::tools
