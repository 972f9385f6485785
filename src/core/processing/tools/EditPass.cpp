#include "core/processing/tools/EditPass.h"

#include "core/common/HugePages.h"
#include "core/processing/tools/FiniteResult.h"

#include <initializer_list>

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
        if (summary.NonFinite > 0)
            summary.Note +=
                    (summary.Note.empty() ? "" : "\n") + NonFiniteStepsNote(summary.NonFinite);
        return summary;
    }

    /// A copy of the step for an edit to write into. Where its long series are new memory, most
    /// of it is advised into huge pages before the copy first touches it: the first run after
    /// the data are opened finds no freed memory of that size, and faulting megabytes in 4 KiB
    /// at a time costs several times the copy.
    data::StepRecord copyForEdit(const data::StepRecord &original)
    {
        using Series = std::vector<double> data::StepRecord::*;
        data::StepRecord copy;
        for (Series series : {&data::StepRecord::T, &data::StepRecord::E, &data::StepRecord::I,
                     &data::StepRecord::F, &data::StepRecord::Re, &data::StepRecord::Im}) {
            std::vector<double> &to = copy.*series;
            to.reserve((original.*series).size());
            common::adviseFreshHugePages(to.data(), to.capacity() * sizeof(double));
        }
        // A copy assignment keeps the memory reserved when it holds the values.
        copy = original;
        return copy;
    }

    // Counts a changed step whose result is not finite apart; true when it may be kept.
    bool keepsFinite(const data::StepRecord &input, const data::StepRecord &result,
            int changedBefore, EditRunSummary &summary)
    {
        if (summary.Changed == changedBefore || !AddsNonFinite(input, result))
            return true;
        --summary.Changed;
        ++summary.NonFinite;
        return false;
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
            [&](data::StepRecord &step, StepAddress at, EditRunSummary &summary) {
                data::StepRecord original = step;
                const int changed = summary.Changed;
                pass.Edit(step, at, summary);
                if (!keepsFinite(original, step, changed, summary))
                    step = std::move(original);
            });
}

EditedSteps ComputeEditPass(const data::OpenDataStore &store, const ScopeWalk &walk,
        const EditPass &pass, const ToolControl &control)
{
    EditedSteps edited;
    edited.Summary = walkPass(
            walk, pass, control,
            [&](int b, int c, int s) { return StepWithPoints(store, b, c, s, pass.Kind); },
            [&](const data::StepRecord &original, StepAddress at, EditRunSummary &summary) {
                data::StepRecord copy = copyForEdit(original);
                const int changed = summary.Changed;
                pass.Edit(copy, at, summary);
                if (summary.Changed > changed && keepsFinite(original, copy, changed, summary))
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
