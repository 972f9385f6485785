#pragma once

#include "core/data/DataBlock.h"
#include "core/data/NavigatorTree.h"
#include "core/data/ToolStores.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace ovalis::data {

/// Why the processing window is asked to draw again. Only a change of the open data makes it
/// compute the points of its steps anew; any other request draws the points it holds.
enum class RedrawCause {
    View, ///< what is shown or how: a setting, a selection, a panel, a tab, a shown flag
    Data, ///< the open data changed, perhaps through a step held since an earlier pass
};

/// What the processing half works on: the active block (0 when none), cycle, step and points,
/// and the request that asks the processing window to redraw (set through
/// OpenDataStore::requestProcessingRedraw).
struct DataSelection
{
    std::int32_t ActiveBlock = 0;
    std::int32_t ActiveCycle = 0;
    std::int32_t ActiveStep = 0;
    std::int32_t ActivePoint = 0;
    std::int32_t ActiveAcPoint = 0;
    std::int32_t ProcessingRedrawRequest = 0;
};

/// A count that threads may read and bump at once. A store moved into place counts as edited:
/// what was computed from it before need not hold any more.
class EditCounter
{
public:
    EditCounter() = default;

    EditCounter(EditCounter &&other) noexcept : m_count(other.value() + 1) { }

    EditCounter &operator=(EditCounter &&other) noexcept
    {
        m_count.store(std::max(value(), other.value()) + 1, std::memory_order_relaxed);
        return *this;
    }

    ~EditCounter() = default;
    EditCounter(const EditCounter &) = delete;
    EditCounter &operator=(const EditCounter &) = delete;

    std::uint64_t value() const { return m_count.load(std::memory_order_relaxed); }

    /// A bump lost to a concurrent one still moves the count.
    void bump() { m_count.store(value() + 1, std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> m_count = 0;
};

/// The experiment data open for processing: blocks 1..BlockCount() of at most 100, each read
/// from a data file or imported, with the navigator tree that shows them and the processing
/// tools' results beside them. Used on the user-interface thread only. A block slot takes
/// memory only once a block is put into it.
class OpenDataStore
{
public:
    static constexpr int MaxBlocks = 100;

    std::uint8_t BlockCount() const { return m_blockCount; }

    /// Block slot 1..100, taken into use on first access; any other number throws
    /// std::out_of_range. Counts as an edit (see EditGeneration).
    DataBlock &block(int b);
    /// Block slot 1..100; a slot never written reads as an empty block.
    const DataBlock &block(int b) const;

    /// Puts a filled block into slot BlockCount() + 1 and counts it, what it holds taken as
    /// saved (it was just read or imported); false, with nothing changed, when 100 blocks are
    /// open.
    bool appendBlock(DataBlock block);
    /// The same for a block already on the heap: nothing is allocated, so nothing throws.
    bool appendBlock(std::unique_ptr<DataBlock> block) noexcept;

    /// Takes block b (1..BlockCount()) out: the blocks behind it move down by one slot with
    /// their tools' results, the count drops and the freed slot is emptied. Tree positions are
    /// the caller's to lower.
    void removeBlock(int b);

    /// Empties block n (1..100) for new data, with its spectra and fitted curves; any other
    /// number is ignored.
    void ClearDataBlock(int n);

    /// True when an open block holds other data than when it was read, imported or last saved
    /// (ContentFingerprint): a tool or the navigator changed it. Looking at the data, showing or
    /// hiding and colouring steps change nothing here, nor does an edit that was undone.
    bool hasUnsavedEdits() const;
    /// Takes what the open blocks hold now as saved, once a data file holds them.
    void noteSaved();

    /// Steps of the open blocks that hold impedance points.
    std::int32_t CountFilledSteps() const;

    /// Counts the navigator's and the import's changes to the open data (a read, an import, a
    /// removal, a deleted cycle or step, a merge); a tool's undo snapshot taken under another
    /// count is stale, so an undo never writes old points over data read later.
    std::uint64_t LoadGeneration() const { return m_loadGeneration; }

    void noteLoad()
    {
        ++m_loadGeneration;
        noteEdit();
    }

    /// Changes whenever the open data may have changed since it was read: at every access that
    /// can write a block (the non-const block()), every load, append, removal and emptying. The
    /// const accessors leave it, so a view that finds it unchanged may keep what it computed
    /// from the points; a reader through a non-const store only costs that view a recompute.
    std::uint64_t EditGeneration() const { return m_editGeneration.value(); }

    /// A tool's worker may read through a non-const store while the caller does.
    void noteEdit() { m_editGeneration.bump(); }

    /// Asks the processing window for a pass at its next tick. A change of the data also moves
    /// the edit count: a tool may have written through a step it held while a pass ran.
    void requestProcessingRedraw(RedrawCause cause)
    {
        if (cause == RedrawCause::Data)
            noteEdit();
        Selection.ProcessingRedrawRequest = 1;
    }

    NavigatorTree Tree;
    DataSelection Selection;
    SpectrumStore Spectra;
    ChebyshevCurveStore ChebyshevCurves;
    ReportValueStore ReportValues;

private:
    static std::size_t blockIndex(int b);

    std::array<std::unique_ptr<DataBlock>, MaxBlocks> m_blocks;
    std::uint8_t m_blockCount = 0;
    std::uint64_t m_loadGeneration = 0;
    EditCounter m_editGeneration;
};

} // namespace ovalis::data
