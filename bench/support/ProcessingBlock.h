#pragma once

#include "core/data/OpenDataStore.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace ovalis::bench {

/// One open block of 100 cycles of 10 steps holding 745 000 DC points in all, each step a
/// sweep with a noisy current, and the same points as flat arrays for a Python replica ("t",
/// "e", "i", with the point count of each step in "n", steps 1..10 of cycle 1 first).
struct ProcessingBlock
{
    data::OpenDataStore store;
    std::map<std::string, std::vector<double>> arrays;
};

inline ProcessingBlock makeProcessingBlock()
{
    constexpr int Cycles = 100;
    constexpr int Steps = 10;
    constexpr int Points = 745;
    ProcessingBlock b;
    data::DataBlock block;
    block.Header.Name = "Опыт";
    int node = 4;
    std::vector<std::vector<const data::StepRecord *>> order;
    for (int c = 1; c <= Cycles; ++c) {
        block.cycle(c).PhysicalCycle = c;
        for (int s = 1; s <= Steps; ++s) {
            data::StepRecord &st = block.step(c, s);
            st.StepNode = ++node;
            st.Shown = 1;
            st.ColourIndex = static_cast<std::uint8_t>(s);
            for (int k = 0; k < Points; ++k) {
                const double t = 0.05 * k + 1e-4 * ((k * 7919) % 13);
                const double e = 0.2 + 0.8 * std::sin(0.01 * k + s) + 1e-3 * ((k * 31) % 17);
                const double i = 1e-4 * std::cos(0.013 * k + c) + 1e-7 * ((k * 57) % 11);
                st.appendDcPoint(t, e, i);
            }
        }
    }
    b.store.appendBlock(std::move(block));
    const data::DataBlock &open = b.store.block(1);
    for (int c = 1; c <= Cycles; ++c) {
        for (int s = 1; s <= Steps; ++s) {
            const data::StepRecord &st = open.step(c, s);
            b.arrays["t"].insert(b.arrays["t"].end(), st.T.begin() + 1, st.T.end());
            b.arrays["e"].insert(b.arrays["e"].end(), st.E.begin() + 1, st.E.end());
            b.arrays["i"].insert(b.arrays["i"].end(), st.I.begin() + 1, st.I.end());
            b.arrays["n"].push_back(st.DcCount);
        }
    }
    b.store.Selection = {1, 1, 1, 1, 1, 0};
    return b;
}

} // namespace ovalis::bench
