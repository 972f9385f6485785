#pragma once

#include "core/common/HugePages.h"
#include "core/data/OpenDataStore.h"
#include "core/data/StepWalk.h"
#include "core/processing/tools/ProcessingScope.h"
#include "core/processing/tools/ToolControl.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ovalis::processing::tools {

/// What a per-step routine did to one step.
enum class StepOutcome {
    Empty, ///< the step holds none of the points the routine works on
    Changed,
    Unchanged, ///< the step has data, but the routine's rule leaves it as it is
};

/// What an editing run tells the user besides "Расчет закончен".
struct EditRunSummary
{
    int Changed = 0; ///< steps whose data changed
    int Unchanged = 0; ///< steps with data that the tool's rule left as they were
    std::string Note; ///< lines on the steps left unchanged, empty when there are none
    /// Steps left as they were because their result held a value that is no finite number where
    /// their data were finite (an overflow); counted apart from Changed and Unchanged.
    int NonFinite = 0;
    std::string Error; ///< what ended the run early; the steps already changed stay changed
    bool Stopped = false; ///< the user stopped the run; the steps already changed stay changed
};

/// Counts a step's outcome into a run's summary.
void CountOutcome(EditRunSummary &summary, StepOutcome outcome);
/// The line on steps left unchanged: their count and why.
std::string UnchangedStepsNote(int count, const std::string &reason);

/// One editing run of a tab: the points its steps must hold, what it does to each (counting the
/// outcome, or setting the summary's Error to end the run), and the notes it adds at the end.
struct EditPass
{
    data::PointKind Kind = data::PointKind::Dc;
    std::function<void(data::StepRecord &step, StepAddress at, EditRunSummary &summary)> Edit;
    std::function<void(EditRunSummary &summary)> Finish;
};

/// Runs the pass in place over the steps of the scope that hold its points, until an error or
/// a stop; reports the steps done as progress. A step whose result would hold a value that is
/// no finite number where its data were finite keeps its data, and the note says so.
EditRunSummary RunEditPass(data::OpenDataStore &store, const ScopeWalk &walk, const EditPass &pass,
        const ToolControl &control = {});

/// A run computed on copies of the steps: their new contents, to be applied in one step.
struct EditedSteps
{
    EditRunSummary Summary;
    std::vector<std::pair<StepAddress, data::StepRecord>> Steps; ///< the steps it changed
};

/// The long series an applied edit took out of the open data, kept for the copies of the next
/// run: megabytes the system hands out afresh are faulted in a page at a time, several times
/// the cost of the copy itself. Used by one thread at a time (the worker's pass, then the
/// window's apply).
class EditMemory
{
public:
    /// A series of at least `size` elements' capacity, empty: the smallest kept that holds it,
    /// so a long series' memory stays for a long copy; none when none holds it.
    std::vector<double> take(std::size_t size);
    /// Keeps a long series' memory; a short one goes back to the heap, which reuses it anyway.
    void keep(std::vector<double> &&series);
    /// Keeps memory made ready ahead of a run, which releasePrepared gives back unless a copy
    /// took it first.
    void keepPrepared(std::vector<double> &&series);
    /// Gives back the memory made ready ahead of a run that no copy of it took.
    void releasePrepared();

    /// The series kept.
    std::size_t count() const { return m_kept.size(); }

    /// The bytes the series kept hold.
    std::size_t heldBytes() const;

    /// Whether an edit's copy of a series of `size` elements takes its memory from here.
    static bool keepsSeriesOf(std::size_t size);

    /// An empty series of `size` elements' capacity whose pages are touched a stretch at a
    /// time (in huge pages where the kernel gives them), for a copy that then faults nothing
    /// in; `proceed` is asked after each stretch with its bytes, and false from it leaves the
    /// rest untouched. It reads nothing shared, so any thread may make it.
    template <typename Proceed>
    static std::vector<double> readySeries(std::size_t size, Proceed &&proceed)
    {
        std::vector<double> series;
        series.reserve(size);
        common::adviseFreshHugePages(series.data(), series.capacity() * sizeof(double));
        common::touchInStretches(series, size, proceed);
        return series;
    }

private:
    struct Kept
    {
        std::vector<double> Series;
        bool Prepared = false;
    };

    std::vector<Kept> m_kept;
};

/// The same run on copies, reading the open data only, so that it may run on a worker thread
/// while nothing changes the store; the result equals that of RunEditPass. The copies take
/// their memory from `memory` where it holds enough.
EditedSteps ComputeEditPass(const data::OpenDataStore &store, const ScopeWalk &walk,
        const EditPass &pass, const ToolControl &control = {}, EditMemory *memory = nullptr);

/// Writes the points and counts of the edited steps back into the open data; the series they
/// replace go to `memory` when given.
EditRunSummary ApplyEditedSteps(
        data::OpenDataStore &store, EditedSteps &&edited, EditMemory *memory = nullptr);

} // namespace ovalis::processing::tools
