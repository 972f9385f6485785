#include "core/common/Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

using namespace ovalis::common;

// Every item runs once, whatever the threads asked for, also in jobs asked for from inside the
// items of another, where the helpers may all be busy.
TEST(Parallel, EveryItemRunsOnceNestedToo)
{
    for (int threads : {0, 1, 2, 64}) {
        std::vector<std::atomic<int>> runs(200);
        ParallelFor(20, threads, [&](int outer) {
            ParallelFor(10, threads,
                    [&](int inner) { ++runs[static_cast<std::size_t>(outer * 10 + inner)]; });
        });
        for (const std::atomic<int> &r : runs)
            EXPECT_EQ(r.load(), 1) << threads << " threads";
    }
}

// An item that fails ends the call with its error once no other item runs any more.
TEST(Parallel, AFailingItemEndsTheCall)
{
    std::atomic<int> running{0};
    EXPECT_THROW(ParallelFor(1000, 0,
                         [&](int i) {
                             ++running;
                             if (i == 0)
                                 throw std::runtime_error("item 0");
                             --running;
                         }),
            std::runtime_error);
    EXPECT_EQ(running.load(), 1);
}
