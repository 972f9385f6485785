/*
 * Keeps up to 100 data blocks in slots that are allocated on first write, and keeps the tools'
 * per-step results aligned with them. Appending, removing and emptying all pass through
 * ClearDataBlock, which advances the load and edit counts, so undo snapshots and computed views
 * taken earlier become stale. Unsaved changes are found by comparing each open block's fingerprint
 * with the one stored at append or save.
 */
#include "core/data/OpenDataStore.h"

#include "core/data/StepWalk.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace ovalis::data {

std::size_t OpenDataStore::blockIndex(int b)
{
    if (b < 1 || b > MaxBlocks)
        throw std::out_of_range("block " + std::to_string(b));
    return static_cast<std::size_t>(b - 1);
}

DataBlock &OpenDataStore::block(int b)
{
    // Counted before the reference is handed out, because later writes through it go unseen here.
    noteEdit();
    auto &slot = m_blocks[blockIndex(b)];
    if (!slot)
        slot = std::make_unique<DataBlock>();
    return *slot;
}

const DataBlock &OpenDataStore::block(int b) const
{
    static const DataBlock empty;
    const auto &slot = m_blocks[blockIndex(b)];
    return slot ? *slot : empty;
}

bool OpenDataStore::appendBlock(DataBlock block)
{
    return m_blockCount < MaxBlocks && appendBlock(std::make_unique<DataBlock>(std::move(block)));
}

bool OpenDataStore::appendBlock(std::unique_ptr<DataBlock> block) noexcept
{
    if (m_blockCount >= MaxBlocks)
        return false;
    int b = m_blockCount + 1;
    if (block)
        block->SavedContent = ContentFingerprint(*block);
    // Must precede the move below, or it would empty the new block. It also drops results a tool
    // left under this slot number.
    ClearDataBlock(b);
    m_blocks[static_cast<std::size_t>(b - 1)] = std::move(block);
    m_blockCount = static_cast<std::uint8_t>(b);
    return true;
}

void OpenDataStore::removeBlock(int b)
{
    if (b < 1 || b > m_blockCount)
        return;
    auto first = m_blocks.begin() + static_cast<std::ptrdiff_t>(blockIndex(b));
    auto end = m_blocks.begin() + m_blockCount;
    std::move(first + 1, end, first);
    Spectra.removeBlock(b);
    ChebyshevCurves.removeBlock(b);
    ReportValues.removeBlock(b);
    m_blockCount = static_cast<std::uint8_t>(m_blockCount - 1);
    // Removing block 2 of 4 moves slots 3 and 4 into 2 and 3, and slot 4 is released here. When
    // the last block is removed nothing moves, so this reset is what frees it.
    m_blocks[blockIndex(m_blockCount + 1)].reset();
    ClearDataBlock(m_blockCount + 1);
}

void OpenDataStore::ClearDataBlock(int n)
{
    if (n < 1 || n > MaxBlocks)
        return;
    noteLoad();
    if (auto &slot = m_blocks[blockIndex(n)])
        slot->clear();
    Spectra.clearBlock(n);
    ChebyshevCurves.clearBlock(n);
    ReportValues.clearBlock(n);
}

bool OpenDataStore::hasUnsavedEdits() const
{
    for (int b = 1; b <= m_blockCount; ++b) {
        const DataBlock &held = block(b);
        if (ContentFingerprint(held) != held.SavedContent)
            return true;
    }
    return false;
}

void OpenDataStore::noteSaved()
{
    for (int b = 1; b <= m_blockCount; ++b) {
        if (const auto &held = m_blocks[blockIndex(b)])
            held->SavedContent = ContentFingerprint(*held);
    }
}

std::int32_t OpenDataStore::CountFilledSteps() const
{
    std::int32_t count = 0;
    forEachStep(*this,
            [&count](int, int, int, const StepRecord &step) { count += step.AcCount > 0 ? 1 : 0; });
    return count;
}

} // namespace ovalis::data
