#pragma once

#include "core/common/HugePages.h"
#include "core/data/OpenDataStore.h"
#include "core/processing/tools/ProcessingScope.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ovalis::processing::tools {

/// The tabs whose "Отменить" button restores the snapshot: the editing tabs in the order of
/// their buttons `BitBtn60` .. `BitBtn64` and `BitBtn88`, then the tabs that generate or
/// combine data in place, whose runs would otherwise overwrite measured points for good.
enum class UndoTab : std::uint8_t {
    MultiplyDivide,
    Smoothing,
    PointDeletion,
    OhmicDrop,
    Shift,
    Transformations,
    Analysis,
    Generators,
    Arrays,
    EquivalentCircuits,
    LoadModel,
};

constexpr int UndoTabCount = 11;

/// Writes of one tab into one step, each replacing all that the one before it wrote there (a
/// model's response regenerated as its elements are adjusted): in a row they are one change.
struct UndoChain
{
    UndoTab Tab = UndoTab::EquivalentCircuits;
    StepAddress Step;

    friend bool operator==(const UndoChain &, const UndoChain &) = default;
};

/// The one-level undo of the editing tools: the DC, AC and X(F) points and counts of every step
/// as they were before the last editing run. Memory is taken only for steps that held points;
/// a step absent from the snapshot was empty and is emptied again by a restore. The snapshot is
/// tied to the open data's load generation: once the navigator or the import has changed the
/// open data it is stale, every "Отменить" reads disabled and a restore changes nothing.
class UndoStore
{
public:
    /// Copies the points of every step of blocks 1..100 (open or not) and their X(F) data.
    /// A step that still holds exactly what the previous snapshot (or the one a run may bring
    /// back) holds of it shares that copy; another reuses memory given up before where the step
    /// keeps its place.
    void TakeUndoSnapshot(const data::OpenDataStore &store);

    /// Writes the snapshot back over every step and its X(F) data, then disables every
    /// "Отменить". Each series keeps its memory and is count + 1 long (X(F) count + 2, as
    /// the tools write it), so that nothing the run left alone moves. False, with nothing
    /// changed, when there is no snapshot or it is stale.
    bool RestoreUndoSnapshot(data::OpenDataStore &store);

    /// Takes the snapshot for a run of `tab` and enables its "Отменить", as TakeUndoSnapshot and
    /// enable do; returns the snapshot and buttons it replaces, for EndRun.
    UndoStore BeginRun(const data::OpenDataStore &store, UndoTab tab);

    /// BeginRun for a write of `chain`. When the snapshot was taken before the first write of the
    /// same chain and has since been neither replaced nor restored, it still holds what the step
    /// held before the model was first written over it: it is kept, and none comes back. A
    /// chain begun afresh takes the snapshot as BeginRun does.
    std::optional<UndoStore> BeginRun(const data::OpenDataStore &store, const UndoChain &chain);

    /// Ends a run begun with BeginRun: when the open data still hold what the snapshot holds, the
    /// run changed nothing (refused or not), and `before` comes back whole, so what an earlier
    /// run can undo stays undoable. The snapshot given up either way keeps its memory for the
    /// next run's, which then touches no memory the system must hand out afresh.
    void EndRun(const data::OpenDataStore &store, UndoStore &&before);

    /// EndRun for a chain's write; a write that continued its chain leaves the snapshot.
    void EndRun(const data::OpenDataStore &store, std::optional<UndoStore> &&before)
    {
        if (before)
            EndRun(store, std::move(*before));
    }

    /// True when a snapshot exists and every step of the open data holds exactly its points,
    /// bit for bit, X(F) included.
    bool holds(const data::OpenDataStore &store) const;

    /// Enables a tab's "Отменить", as that tab's run does after taking the snapshot.
    void enable(UndoTab tab) { m_enabled[index(tab)] = true; }

    /// True when the tab's "Отменить" is enabled and the snapshot is still valid for `store`.
    bool isEnabled(UndoTab tab, const data::OpenDataStore &store) const
    {
        return m_enabled[index(tab)] && isValid(store);
    }

    /// True when a snapshot exists and no load has changed the open data since.
    bool isValid(const data::OpenDataStore &store) const
    {
        return m_taken && m_generation == store.LoadGeneration();
    }

    /// Frees the snapshot and the memory kept for the next one, and disables every "Отменить".
    void drop();

    /// Number of steps the snapshot holds.
    std::size_t stepCount() const { return m_entries.size(); }

    /// The same snapshot, buttons and load generation, value for value; the memory kept for the
    /// next snapshot holds no value.
    bool operator==(const UndoStore &other) const;

    /// The bytes the snapshot and the memory kept for the next one hold.
    std::size_t heldBytes() const;

    /// What a snapshot of the open data as they are now would copy: each step with points and
    /// the number of points of each of its series. Read on the thread that owns the data.
    struct MemoryPlan
    {
        struct Step
        {
            int Block = 0;
            int Cycle = 0;
            int Step = 0;
            /// T, E, I, F, Re, Im, X(F) X and F, as the snapshot holds them.
            std::array<std::size_t, 8> Points{};
        };

        std::vector<Step> Steps; ///< in block, cycle, step order
    };

    static MemoryPlan planMemory(const data::OpenDataStore &store);

private:
    struct Entry
    {
        int Block = 0;
        int Cycle = 0;
        int Step = 0;
        std::int32_t DcCount = 0;
        std::int32_t AcCount = 0;
        std::int32_t XfCount = 0;
        /// Points 1..count, stored from 0. In huge pages: a snapshot with no earlier one's
        /// memory to take over (the first after the data are opened) would otherwise fault its
        /// megabytes in 4 KiB at a time, several times the cost of its copy.
        std::vector<double, common::HugePageAllocator<double>> T, E, I, F, Re, Im, X, XF;

        bool operator==(const Entry &) const = default;
    };

    static std::size_t index(UndoTab tab) { return static_cast<std::size_t>(tab); }

public:
    /// Memory for a snapshot of the plan's steps, each page of it touched once, holding no
    /// points; `proceed` is asked after each stretch touched with its bytes, and false from it
    /// ends the making there (what was made is returned). It reads nothing but the plan, so any
    /// thread may make it.
    struct SpareMemory
    {
        std::vector<std::shared_ptr<Entry>> Entries;
    };

    static SpareMemory makeMemory(
            const MemoryPlan &plan, const std::function<bool(std::size_t)> &proceed);
    /// Keeps memory made for the open data for the next snapshot to fill.
    void keepMemory(SpareMemory &&memory);

private:
    /// Adds the entries no snapshot holds to the spare ones, one a step, in step order.
    void keepSpare(std::vector<std::shared_ptr<Entry>> &entries);

    /// Whether the step at the entry's place holds exactly the entry's points, X(F) included.
    static bool sameStep(const data::OpenDataStore &store, const Entry &e);

    /// In block, cycle, step order. An entry held by more than one snapshot (the step had not
    /// changed between them) is never written again.
    std::vector<std::shared_ptr<Entry>> m_entries;
    /// The entries of the snapshot a run gave up that no snapshot shares, in step order, kept
    /// for the next run's: 3 000 000 points faulted in afresh cost several times their copy.
    std::vector<std::shared_ptr<Entry>> m_spare;
    std::array<bool, UndoTabCount> m_enabled{};
    std::optional<UndoChain> m_chain; ///< the chain whose first write the snapshot precedes
    bool m_taken = false;
    std::uint64_t m_generation = 0;
};

} // namespace ovalis::processing::tools
