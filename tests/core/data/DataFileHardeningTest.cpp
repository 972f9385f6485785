/*
 * Puts extreme input through the data-file reader and writer and checks what the store holds
 * afterwards. One test announces points that never come and measures the memory reserved for them,
 * one points five different readers at a folder, and one sends doubles from the limits of their
 * range to disk and back. All of them work on paths inside the fixture's temporary folder and look
 * into a store by block, cycle and step numbers that start at 1.
 */
#include "core/data/ExperimentDataFile.h"
#include "core/data/TestFiles.h"
#include "core/device/JobUpload.h"
#include "core/instrument/ProtectiveLimits.h"
#include "core/settings/SetupFile.h"
#include "core/techniques/ModeParameterFile.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

using namespace ovalis;
using namespace ovalis::data;
using namespace ovalis::data::test;

namespace {

using DataFileHardening = TemporaryFolder;

/// The bytes every series of the store has taken, filled or not.
std::uint64_t reservedBytes(const OpenDataStore &store)
{
    std::uint64_t bytes = 0;
    for (int b = 1; b <= store.BlockCount(); ++b) {
        const DataBlock &blk = store.block(b);
        for (int c = 1; c <= MaxCycles; ++c) {
            if (!blk.hasCycle(c))
                continue;
            for (int s = 1; s <= MaxSteps; ++s) {
                // Capacity is summed, not size, because room reserved for announced points that
                // never arrive leaves the size unchanged.
                const StepRecord &st = blk.step(c, s);
                for (const auto *series : {&st.T, &st.E, &st.I, &st.F, &st.Re, &st.Im})
                    bytes += series->capacity() * sizeof(double);
            }
        }
    }
    return bytes;
}

} // namespace

TEST_F(DataFileHardening, PointCountsWithoutPointsTakeNoMoreThanTheFileCouldHold)
{
    // Every step announces as many points as the whole file could hold, and none follow.
    std::vector<std::string> lines;
    // With ten steps a cycle this makes 99 * 2 * 10 = 1980 steps. Honouring both counts in each
    // would reserve six series of 5000 doubles, 240,000 bytes a step and about 475 million in all.
    for (int b = 1; b <= 99; ++b) {
        lines.push_back("bn " + std::to_string(b));
        for (int c = 1; c <= 2; ++c) {
            lines.push_back("cy " + std::to_string(c));
            for (int s = 1; s <= MaxSteps; ++s) {
                lines.push_back("st " + std::to_string(s));
                lines.push_back("pc 5000");
                lines.push_back("pz 5000");
            }
        }
    }
    fs::path file = writeLines("hints.vdf", lines);
    const std::uint64_t size = fs::file_size(file);
    // A single count of 5000 must fit the file at eight bytes a point. Comparing each count with
    // the file size would then let it through, and only the sum over all steps gives the excess
    // away.
    ASSERT_GT(size / 8, 5000U);
    OpenDataStore store;
    auto read = ReadDataFile(store, file);
    ASSERT_TRUE(read) << read.message();
    EXPECT_EQ(store.BlockCount(), 99);
    EXPECT_LE(reservedBytes(store), 8 * size);

    // An honest count still sizes the series once.
    fs::path honest = writeLines(
            "honest.vdf", {"bn 1", "cy 1", "st 1", "pc 3", "dp 0 1 2", "dp 1 1 2", "dp 2 1 2"});
    OpenDataStore small;
    ASSERT_TRUE(ReadDataFile(small, honest));
    EXPECT_EQ(small.block(1).step(1, 1).DcCount, 3);
    // Points are numbered from 1, so three of them need four places, slot 0 included. Exactly 4
    // means that growing left no spare room.
    EXPECT_EQ(small.block(1).step(1, 1).T.capacity(), 4U);
}

TEST_F(DataFileHardening, EveryReaderRefusesAFolderNamedAsItsFile)
{
    OpenDataStore store;
    // A block is loaded first so that a refused read which cleared or extended the store would
    // show in the counts compared at the end.
    ASSERT_TRUE(ReadDataFile(store, writeLines("first.vdf", {"bn 1", "cy 1", "st 1", "dp 0 1 2"})));
    const std::int32_t nodes = store.Tree.count();

    struct Reader
    {
        std::string file;
        std::function<std::string(const fs::path &)> refusal;
    };

    // Success turns into an empty string, which cannot equal the expected refusal, so a reader
    // that accepts the folder fails the comparison.
    auto messageOf = [](const auto &result) { return result ? std::string() : result.message(); };
    const Reader readers[] = {
            {"Setup.txt", [&](const fs::path &p) { return messageOf(settings::ReadSetupFile(p)); }},
            {"Def.txt",
                    [&](const fs::path &p) {
                        return messageOf(instrument::readProtectiveLimits(p));
                    }},
            {"Stationary.txt",
                    [&](const fs::path &p) {
                        return messageOf(techniques::ModeParameterFile::read(p));
                    }},
            {"Программа.txt",
                    [&](const fs::path &p) { return messageOf(device::ReadProgrammerFileJob(p)); }},
            {"data.vdf", [&](const fs::path &p) { return messageOf(ReadDataFile(store, p)); }},
    };
    for (const Reader &reader : readers) {
        SCOPED_TRACE(reader.file);
        const fs::path path = dir / reader.file;
        fs::create_directory(path);
        EXPECT_EQ(reader.refusal(path),
                "Не удалось открыть файл " + path.string() + ": это папка, а не файл");
    }
    EXPECT_EQ(store.BlockCount(), 1);
    EXPECT_EQ(store.Tree.count(), nodes);
}

TEST_F(DataFileHardening, ValuesAtTheEdgesOfTheRangeSurviveWritingAndReading)
{
    // DBL_MAX rounded to fifteen significant digits is 1.79769313486232E+308, which is beyond the
    // range of a double and could not be read back. The fourth value lies halfway between two such
    // texts, of which only the lower one fits.
    const double edges[] = {DBL_MAX, -DBL_MAX, std::nextafter(DBL_MAX, 0.0), 1.797693134862315e308,
            DBL_MIN, -DBL_MIN, std::numeric_limits<double>::denorm_min(), 1e-310};
    OpenDataStore store;
    DataBlock blk;
    StepRecord &st = blk.step(1, 1);
    for (double x : edges)
        st.appendDcPoint(x, -x, x);
    // The reference points into blk, so everything set through it has to come before the block is
    // moved into the store.
    st.OcpBefore = DBL_MAX;
    st.OcpAfter = -DBL_MAX;
    store.appendBlock(std::move(blk));
    const fs::path file = dir / "edges.vdf";
    ASSERT_TRUE(WriteOpenDataFile(store, file));
    // Written again from what was read, the file is the same: what was written is what reads.
    OpenDataStore again;
    auto read = ReadDataFile(again, file);
    ASSERT_TRUE(read) << read.message();
    const StepRecord &back = again.block(1).step(1, 1);
    ASSERT_EQ(back.DcCount, static_cast<std::int32_t>(std::size(edges)));
    for (std::size_t k = 1; k <= std::size(edges); ++k) {
        SCOPED_TRACE(edges[k - 1]);
        // The tolerance is relative. For denorm_min and 1e-310 the product underflows to zero, so
        // those two must come back exactly.
        EXPECT_NEAR(back.T[k], edges[k - 1], std::fabs(edges[k - 1]) * 1e-14);
        EXPECT_EQ(back.E[k], -back.T[k]);
    }
    EXPECT_NEAR(back.OcpBefore, DBL_MAX, DBL_MAX * 1e-14);
    const fs::path rewritten = dir / "edges2.vdf";
    ASSERT_TRUE(WriteOpenDataFile(again, rewritten));
    EXPECT_EQ(fileLines(rewritten), fileLines(file));
}
