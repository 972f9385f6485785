/*
 * Feeds arbitrary bytes to the data file reader, on top of a store that already holds one block,
 * and checks either outcome. A refused file must be named in the message and must leave the
 * store's snapshot unchanged. An accepted one must add as many blocks as it reports, and the
 * resulting store must come through writing, reading and writing again with identical bytes. A
 * check that fails aborts the process through require.
 */
#include "FuzzSupport.h"
#include "core/common/AtomicFile.h"
#include "core/data/ExperimentDataFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace ovalis;
using fuzz::require;
namespace fs = std::filesystem;

/// Everything of a store that a reading may change, as text.
std::string snapshot(const data::OpenDataStore &store)
{
    // Every call overwrites the same file, so the snapshots are compared as returned text and not
    // as files.
    const fs::path file = fuzz::scratchFolder() / "snapshot.vdf";
    require(data::WriteOpenDataFile(store, file).ok(), "the open data are written");
    Result<std::string> bytes = common::readWholeFile(file);
    require(bytes.ok(), "the written data read");
    std::string text = std::move(bytes).value();
    for (std::int32_t p = 1; p <= store.Tree.count(); ++p) {
        const data::TreeNode &node = store.Tree.node(p);
        text += "\n" + std::to_string(node.Parent) + " " + node.Text;
    }
    const data::DataSelection &sel = store.Selection;
    for (std::int32_t v : {sel.ActiveBlock, sel.ActiveCycle, sel.ActiveStep, sel.ActivePoint,
                 sel.ActiveAcPoint, sel.ProcessingRedrawRequest})
        text += " " + std::to_string(v);
    return text;
}

/// The store as the user has it before opening a file: one block already open.
const fs::path &openedBefore()
{
    // Static, so the file is written once per process and reread for each input.
    static const fs::path file = fuzz::scratchFile("opened.vdf",
            "bn 1\r\nbi A\r\nda 01.02.2024\r\ncy 1\r\nst 2\r\npc 2\r\ndp 0 1 2\r\ndp 1 2 3\r\nde "
            "\r\n");
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *input, std::size_t size)
{
    const fs::path file = fuzz::scratchFile(
            "input.vdf", std::string_view(reinterpret_cast<const char *>(input), size));
    data::OpenDataStore store;
    require(data::ReadDataFile(store, openedBefore()).ok(), "the first file reads");
    const std::string before = snapshot(store);

    auto read = data::ReadDataFile(store, file);
    if (!read) {
        require(fuzz::namesFile(read.message(), file), "a refusal names the file", read.message());
        require(snapshot(store) == before, "a refused file leaves the store as it was");
        return 0;
    }
    // The 1 is the block from openedBefore(): an input that adds 2 blocks must leave 3.
    require(store.BlockCount() == 1 + read->BlocksAdded, "every block read is added");

    // What the writer writes reads back equal: written, read into a fresh store and written again,
    // the open data give the same file.
    const fs::path first = fuzz::scratchFolder() / "first.vdf";
    const fs::path second = fuzz::scratchFolder() / "second.vdf";
    require(data::WriteOpenDataFile(store, first).ok(), "the open data are written");
    // The comparison is between two written files, not with the input, which may spell the same
    // data differently from the writer.
    data::OpenDataStore again;
    auto reread = data::ReadDataFile(again, first);
    require(reread.ok(), "the written file reads", reread ? "" : reread.message());
    require(data::WriteOpenDataFile(again, second).ok(), "the data read are written");
    require(common::readWholeFile(first).value() == common::readWholeFile(second).value(),
            "what is written reads back equal");
    return 0;
}
