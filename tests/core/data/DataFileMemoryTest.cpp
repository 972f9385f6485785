// Its own program: it replaces the allocator of the whole process, so that the reader can be
// made to run out of memory at each of its allocations in turn.
#include "core/data/ExperimentDataFile.h"
#include "core/data/TestFiles.h"
#include "support/ReplacedAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

/// Allocations left before the next one fails; negative while no failure is armed.
std::atomic<long> allocationsLeft{-1};

} // namespace

void *ovalis::test::allocate(std::size_t size)
{
    if (allocationsLeft.load() >= 0 && allocationsLeft.fetch_sub(1) == 0)
        throw std::bad_alloc();
    if (void *p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

using namespace ovalis;
using namespace ovalis::data;
using namespace ovalis::data::test;

using DataFileMemory = TemporaryFolder;

TEST_F(DataFileMemory, RunningOutOfMemoryAnywhereLeavesTheStoreAsItWas)
{
    OpenDataStore store;
    ASSERT_TRUE(ReadDataFile(store, writeLines("first.vdf", {"bn 1", "cy 1", "st 1", "dp 0 1 2"})));
    const fs::path file = writeLines("second.vdf",
            {"bn 1", "bi Опыт", "da 01.02.2024", "ti 10:00:00", "cy 1", "cr 1", "st 1", "pc 2",
                    "dp 0 1 2", "dp 1 2 3", "de", "pz 1", "dz 10 1 -1", "ze", "st 2", "dp 0 1 2",
                    "bn 2", "cy 3", "st 1", "dp 5 6 7"});
    const std::int32_t nodes = store.Tree.count();
    store.Selection.ActiveStep = 7;
    int failures = 0;
    for (long failAt = 0;; ++failAt) {
        SCOPED_TRACE(failAt);
        allocationsLeft = failAt;
        Result<DataFileReadSummary> read = ReadDataFile(store, file);
        allocationsLeft = -1;
        if (read) {
            EXPECT_EQ(read->BlocksAdded, 2);
            break;
        }
        ++failures;
        ASSERT_EQ(read.message(), "Недостаточно памяти для чтения файла " + file.string());
        ASSERT_EQ(store.BlockCount(), 1);
        ASSERT_EQ(store.Tree.count(), nodes);
        ASSERT_EQ(store.Selection.ActiveStep, 7);
        ASSERT_EQ(store.block(1).step(1, 1).DcCount, 1);
    }
    EXPECT_GT(failures, 10);
    EXPECT_EQ(store.BlockCount(), 3);
    EXPECT_EQ(store.block(3).step(3, 1).DcCount, 1);
}
