#include "core/processing/tools/EditPass.h"

#include "core/common/HugePages.h"
#include "core/processing/tools/FiniteResult.h"

#include <initializer_list>
#include <utility>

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

    using Series = std::vector<double> data::StepRecord::*;
    constexpr Series StepSeries[] = {&data::StepRecord::T, &data::StepRecord::E,
            &data::StepRecord::I, &data::StepRecord::F, &data::StepRecord::Re,
            &data::StepRecord::Im};

    /// Series shorter than this come from the heap's own free memory at no extra cost.
    constexpr std::size_t LongSeriesBytes = common::HugePageBytes;

    /// Threads besides the copying one that make a copy's new memory ready.
    constexpr unsigned PopulatingThreads = 2;

    /// A copy of the step for an edit to write into, in memory an earlier edit gave up where
    /// there is enough. Where its long series are new memory, most of it is advised into huge
    /// pages before the copy first touches it: the first run after the data are opened finds no
    /// freed memory of that size, and faulting megabytes in 4 KiB at a time costs several times
    /// the copy.
    data::StepRecord copyForEdit(const data::StepRecord &original, EditMemory *memory)
    {
        data::StepRecord copy;
        common::PagePopulator populator;
        for (Series series : StepSeries) {
            std::vector<double> &to = copy.*series;
            const std::size_t size = (original.*series).size();
            if (memory != nullptr && size * sizeof(double) >= LongSeriesBytes)
                to = memory->take(size);
            if (to.capacity() >= size)
                continue;
            to.reserve(size);
            common::adviseFreshHugePages(to.data(), to.capacity() * sizeof(double));
            populator.add(to.data(), size * sizeof(double));
        }
        populator.start(PopulatingThreads);
        // A copy assignment keeps the memory reserved when it holds the values, and copies the
        // series in the order their memory was made ready.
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

std::vector<double> EditMemory::take(std::size_t size)
{
    auto best = m_kept.end();
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
        if (it->Series.capacity() >= size
                && (best == m_kept.end() || it->Series.capacity() < best->Series.capacity()))
            best = it;
    if (best == m_kept.end())
        return {};
    std::vector<double> series = std::move(best->Series);
    m_kept.erase(best);
    series.clear();
    return series;
}

void EditMemory::keep(std::vector<double> &&series)
{
    if (series.capacity() * sizeof(double) >= LongSeriesBytes)
        m_kept.push_back({std::move(series), false});
}

void EditMemory::keepPrepared(std::vector<double> &&series)
{
    if (series.capacity() * sizeof(double) >= LongSeriesBytes)
        m_kept.push_back({std::move(series), true});
}

void EditMemory::releasePrepared()
{
    std::erase_if(m_kept, [](const Kept &k) { return k.Prepared; });
}

std::size_t EditMemory::heldBytes() const
{
    std::size_t bytes = 0;
    for (const Kept &k : m_kept)
        bytes += k.Series.capacity() * sizeof(double);
    return bytes;
}

bool EditMemory::keepsSeriesOf(std::size_t size)
{
    return size * sizeof(double) >= LongSeriesBytes;
}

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
        const EditPass &pass, const ToolControl &control, EditMemory *memory)
{
    EditedSteps edited;
    edited.Summary = walkPass(
            walk, pass, control,
            [&](int b, int c, int s) { return StepWithPoints(store, b, c, s, pass.Kind); },
            [&](const data::StepRecord &original, StepAddress at, EditRunSummary &summary) {
                data::StepRecord copy = copyForEdit(original, memory);
                const int changed = summary.Changed;
                pass.Edit(copy, at, summary);
                if (summary.Changed > changed && keepsFinite(original, copy, changed, summary))
                    edited.Steps.emplace_back(at, std::move(copy));
            });
    return edited;
}

EditRunSummary ApplyEditedSteps(
        data::OpenDataStore &store, EditedSteps &&edited, EditMemory *memory)
{
    // What this run's copies did not take stays no longer: the memory kept is at most what
    // one run replaced.
    if (memory != nullptr)
        *memory = {};
    for (auto &[at, step] : edited.Steps) {
        data::StepRecord &target = store.block(at.Block).step(at.Cycle, at.Step);
        for (Series series : StepSeries) {
            std::swap(target.*series, step.*series);
            if (memory != nullptr)
                memory->keep(std::move(step.*series));
        }
        target.DcCount = step.DcCount;
        target.AcCount = step.AcCount;
    }
    return std::move(edited.Summary);
}

} // namespace ovalis::processing::tools
