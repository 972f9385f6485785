#include "core/common/HugePages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ovalis::common {
namespace {

    /// Whether any mapping of the process overlaps [begin, end).
    bool anyMappingOverlaps(std::uintptr_t begin, std::uintptr_t end)
    {
        std::ifstream maps("/proc/self/maps");
        std::string line;
        while (std::getline(maps, line)) {
            std::istringstream range(line);
            std::uintptr_t low = 0, high = 0;
            char dash = 0;
            range >> std::hex >> low >> dash >> high;
            if (low < end && begin < high)
                return true;
        }
        return false;
    }

    TEST(HugePages, ABufferIsAlignedHoldsEveryByteAndGoesBackWhole)
    {
        constexpr std::size_t H = HugePageBytes;
        constexpr std::size_t Series = std::size_t{745002} * sizeof(double);
        // Whole huge pages; a tail short of half of one, mapped to the 4 KiB page; a tail of
        // half and more, a whole huge page; a 745 000-point series with its two spare elements.
        const std::pair<std::size_t, std::size_t> cases[] = {{H, H}, {H + 8, H + 4096},
                {H + H / 2 - 4096, H + H / 2 - 4096}, {H + H / 2 - 4095, 2 * H}, {H + H / 2, 2 * H},
                {3 * H - 1, 3 * H}, {3 * H, 3 * H}, {Series, 3 * H}};
        for (const auto &[bytes, mapped] : cases) {
            SCOPED_TRACE(bytes);
            EXPECT_EQ(hugePagesMapped(bytes), mapped);
            auto *first = static_cast<unsigned char *>(allocateHugePages(bytes));
            auto *second = static_cast<unsigned char *>(allocateHugePages(bytes));
            const auto address = reinterpret_cast<std::uintptr_t>(first);
            EXPECT_EQ(address % H, 0u);
            for (std::size_t k = 0; k < bytes; ++k) {
                first[k] = static_cast<unsigned char>(k * 7);
                second[k] = static_cast<unsigned char>(k * 13);
            }
            // Giving one back leaves nothing of its mapping, and every byte of its neighbour.
            releaseHugePages(first, bytes);
            EXPECT_FALSE(anyMappingOverlaps(address, address + mapped));
            std::size_t wrong = 0;
            for (std::size_t k = 0; k < bytes; ++k)
                wrong += second[k] != static_cast<unsigned char>(k * 13);
            EXPECT_EQ(wrong, 0u);
            releaseHugePages(second, bytes);
        }
    }

    TEST(HugePages, AVectorKeepsItsValuesAcrossTheSizeWhereItsMemoryMovesToHugePages)
    {
        std::vector<double, HugePageAllocator<double>> series;
        const std::size_t large = 2 * HugePageBytes / sizeof(double);
        for (std::size_t k = 0; k < large; ++k)
            series.push_back(0.5 * static_cast<double>(k));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(series.data()) % HugePageBytes, 0u);
        series.resize(100);
        series.shrink_to_fit();
        std::size_t wrong = 0;
        for (std::size_t k = 0; k < series.size(); ++k)
            wrong += series[k] != 0.5 * static_cast<double>(k);
        EXPECT_EQ(wrong, 0u);
        const std::vector<double, HugePageAllocator<double>> copy(large, -1.0);
        EXPECT_EQ(copy.back(), -1.0);
    }

    TEST(HugePages, PagesMadeReadyBesideACopyKeepEveryValueTheCopyWrote)
    {
        // The copy runs while the threads ask for the same pages: nothing it wrote may come back
        // zeroed, whichever reaches a page first. Memory from the heap too, off the huge pages.
        const std::size_t count = 5 * HugePageBytes / sizeof(double) + 123;
        std::vector<double> source(count);
        for (std::size_t k = 0; k < count; ++k)
            source[k] = 0.25 * static_cast<double>(k) + 1.0;
        for (bool huge : {true, false}) {
            SCOPED_TRACE(huge);
            const std::size_t bytes = count * sizeof(double);
            // Not yet touched, as a series just reserved.
            std::unique_ptr<double[]> onHeap(huge ? nullptr : new double[count]);
            double *to = huge ? static_cast<double *>(allocateHugePages(bytes)) : onHeap.get();
            {
                PagePopulator populator;
                populator.add(to, count * sizeof(double));
                populator.start(3);
                std::copy(source.begin(), source.end(), to);
            }
            std::size_t wrong = 0;
            for (std::size_t k = 0; k < count; ++k)
                wrong += to[k] != source[k];
            EXPECT_EQ(wrong, 0u);
            if (huge)
                releaseHugePages(to, bytes);
        }
    }

} // namespace
} // namespace ovalis::common
