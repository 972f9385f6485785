#include "core/processing/tools/FirstRunMemory.h"

#include "core/data/StepWalk.h"

#include <exception>
#include <system_error>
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

} // namespace

void FirstRunMemory::prepare(const data::OpenDataStore &store, UndoStore &undo, EditMemory &memory)
{
    if (m_generation == store.LoadGeneration())
        return;
    // Waits for a thread still at work on earlier data, and frees what it made.
    m_made = {};
    m_generation = store.LoadGeneration();
    // A run since the load took its memory itself and keeps it for the next.
    if (undo.isValid(store))
        return;
    undo.drop();
    memory = EditMemory();
    UndoStore::MemoryPlan snapshot = UndoStore::planMemory(store);
    std::vector<std::size_t> copies = copyPlan(store);
    if (snapshot.Steps.empty() && copies.empty())
        return;
    try {
        m_made = std::async(
                std::launch::async, [snapshot = std::move(snapshot), copies = std::move(copies)] {
                    Made made;
                    made.Snapshot = UndoStore::makeMemory(snapshot);
                    for (std::size_t size : copies)
                        made.Copies.push_back(EditMemory::readySeries(size));
                    return made;
                });
    } catch (const std::system_error &) {
        // No thread to spare: the first run takes its memory itself, as it would anyway.
    }
}

void FirstRunMemory::handOver(const data::OpenDataStore &store, UndoStore &undo, EditMemory &memory)
{
    if (!m_made.valid())
        return;
    std::future<Made> made = std::move(m_made);
    if (m_generation != store.LoadGeneration())
        return;
    try {
        Made ready = made.get();
        undo.keepMemory(std::move(ready.Snapshot));
        for (std::vector<double> &series : ready.Copies)
            memory.keep(std::move(series));
    } catch (const std::exception &) {
        // Memory that could not be made ready is taken by the run itself, or refused there.
    }
}

void FirstRunMemory::wait() const
{
    if (m_made.valid())
        m_made.wait();
}

} // namespace ovalis::processing::tools
