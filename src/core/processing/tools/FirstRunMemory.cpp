#include "core/processing/tools/FirstRunMemory.h"

#include "core/data/StepWalk.h"

#include <exception>
#include <functional>
#include <utility>

namespace ovalis::processing::tools {

namespace {

    /// The lengths of the long series an edit's copies of the open data take: every series of
    /// every step with points, as each edit copies a step whole.
    std::vector<std::size_t> copyPlan(const data::OpenDataStore &store)
    {
        std::vector<std::size_t> sizes;
        data::forEachStep(
                store,
                [&sizes](int, int, int, const data::StepRecord &st) {
                    if (st.DcCount <= 0 && st.AcCount <= 0)
                        return;
                    for (const auto *series : {&st.T, &st.E, &st.I, &st.F, &st.Re, &st.Im})
                        if (EditMemory::keepsSeriesOf(series->size()))
                            sizes.push_back(series->size());
                },
                data::BlockSlots::All);
        return sizes;
    }

    std::size_t bytesOf(
            const UndoStore::MemoryPlan &snapshot, const std::vector<std::size_t> &copies)
    {
        std::size_t bytes = 0;
        for (const auto &step : snapshot.Steps)
            for (std::size_t points : step.Points)
                bytes += points * sizeof(double);
        for (std::size_t size : copies)
            bytes += size * sizeof(double);
        return bytes;
    }

} // namespace

FirstRunMemory::~FirstRunMemory()
{
    stop();
}

void FirstRunMemory::make(std::stop_token stop, Work &work) noexcept
{
    // A click right after the tick asks the stop before this thread is first scheduled: a
    // stretch touched then would only make the click wait for memory its run faults in anyway.
    if (stop.stop_requested())
        return;
    Made &made = work.Result;
    bool stopped = false;
    const auto proceed = [&](std::size_t bytes) {
        made.TouchedBytes += bytes;
        stopped = stop.stop_requested();
        return !stopped;
    };
    try {
        made.Snapshot = UndoStore::makeMemory(work.Snapshot, proceed);
        for (std::size_t size : work.Copies) {
            if (stopped || stop.stop_requested())
                return;
            made.Copies.push_back(EditMemory::readySeries(size, proceed));
        }
        made.Finished = !stopped;
    } catch (const std::exception &) {
        // Memory that could not be taken here is taken by the run itself, or refused there.
    }
}

std::unique_ptr<FirstRunMemory::Work> FirstRunMemory::stop()
{
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
    return std::move(m_work);
}

void FirstRunMemory::prepare(const data::OpenDataStore &store, UndoStore &undo, EditMemory &memory)
{
    if (m_generation == store.LoadGeneration())
        return;
    // Stops a thread still at work on earlier data, and frees what it made.
    stop();
    m_generation = store.LoadGeneration();
    // A run since the load took its memory itself and keeps it for the next.
    if (undo.isValid(store))
        return;
    undo.drop();
    memory = EditMemory();
    try {
        auto work = std::make_unique<Work>();
        work->Snapshot = UndoStore::planMemory(store);
        work->Copies = copyPlan(store);
        if (work->Snapshot.Steps.empty() && work->Copies.empty())
            return;
        work->PlannedBytes = bytesOf(work->Snapshot, work->Copies);
        Work &running = *work;
        m_work = std::move(work);
        m_thread = std::jthread(&FirstRunMemory::make, std::ref(running));
    } catch (const std::exception &) {
        // No memory or thread to spare: the first run takes its memory itself, as it would
        // anyway.
        m_work.reset();
    }
}

void FirstRunMemory::handOver(const data::OpenDataStore &store, UndoStore &undo, EditMemory &memory)
{
    if (!m_work)
        return;
    const std::unique_ptr<Work> work = stop();
    Made &made = work->Result;
    m_last = {work->PlannedBytes, made.TouchedBytes, !made.Finished};
    if (m_generation != store.LoadGeneration())
        return;
    undo.keepMemory(std::move(made.Snapshot));
    for (std::vector<double> &series : made.Copies)
        memory.keepPrepared(std::move(series));
}

void FirstRunMemory::release(EditMemory &memory)
{
    stop();
    memory.releasePrepared();
    m_generation.reset();
}

std::size_t FirstRunMemory::plannedBytes() const
{
    return m_work ? m_work->PlannedBytes : 0;
}

void FirstRunMemory::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace ovalis::processing::tools
