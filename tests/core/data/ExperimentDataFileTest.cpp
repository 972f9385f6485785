/*
 * Exercises the reading of tagged text lines into an OpenDataStore and the writing of that store
 * back to a file. ReadDataFile adds the blocks it finds to a store that may already hold some, and
 * the tests then look at three things that must agree: the blocks with their cycles and steps, the
 * navigator tree and the selection. A refused file has to leave all three as they were. The small
 * tests use fixtures or a few handwritten lines, the long ones build files of several megabytes so
 * that reading in pieces gives the same result as reading line by line, and the last ones try
 * random lines and a failing write.
 */
#include "core/data/ExperimentDataFile.h"

#include "core/common/AtomicFile.h"
#include "core/data/DataFileLines.h"
#include "core/data/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>

using namespace ovalis;
using namespace ovalis::data;
using namespace ovalis::data::test;
namespace fs = std::filesystem;

namespace {

/// The open data of the fixture "open_data_expected.vdf", built field by field.
OpenDataStore smallStore()
{
    // Cycles 1 and 3 carry Dc points and cycle 2 has an Ac point alone, so a file made from this
    // block has a gap in its cycles. Changing any value here also means changing the fixture
    // "open_data_expected.vdf", which is compared line by line.
    DataBlock blk;
    blk.Header = {"Опыт 1", "01.02.2024", "10:00:00", 2, "описание", "P-8", 0};
    blk.cycle(1).PhysicalCycle = 1;
    StepRecord &a = blk.step(1, 2);
    a.Shown = 1;
    a.ColourIndex = 5;
    a.UserComment = "заметка";
    a.DeviceComment = "Шаг завершен";
    a.Control = 1;
    a.OcpBefore = 0.0015;
    a.OcpAfter = -0.25;
    a.SettlingCurrent = 1.5e-7;
    a.ScanRate = 0.05;
    a.TechniqueCode = 3;
    a.appendDcPoint(0.0, 0.1, 1e-6);
    a.appendDcPoint(0.5, 0.2, -2e-6);
    blk.step(2, 1).appendAcPoint(10.0, 1.0, -1.0); // impedance only: not written
    blk.cycle(3).PhysicalCycle = 5;
    StepRecord &b = blk.step(3, 1);
    b.Control = 2;
    b.SettlingPotential = 0.3;
    b.SettlingCurrent = 1e-5;
    b.TechniqueCode = 8;
    b.appendDcPoint(1.0, 0.3, 1e-5);
    b.appendAcPoint(1000.0, 12.5, -3.25);
    OpenDataStore store;
    // The block is moved into the store and must not be used afterwards; from here on it is
    // reached as block 1, since blocks count from 1.
    store.appendBlock(std::move(blk));
    return store;
}

// One tree node reduced to what the tests compare, so that an expected tree can be written as a
// plain list.
struct TreeLine
{
    std::string text;
    // Position of the parent in the same list, counted from 1; 0 stands for a node without a
    // parent.
    std::int32_t parent;
};

// Flattens the tree in position order. Nodes count from 1 and the vector from 0, so node p ends up
// at index p - 1.
std::vector<TreeLine> treeLines(const NavigatorTree &tree)
{
    std::vector<TreeLine> lines;
    for (std::int32_t p = 1; p <= tree.count(); ++p)
        lines.push_back({tree.node(p).Text, tree.node(p).Parent});
    return lines;
}

// Has to stay in the namespace of TreeLine: the comparison of two vectors inside EXPECT_EQ finds
// it through the type of the elements.
bool operator==(const TreeLine &a, const TreeLine &b)
{
    return a.text == b.text && a.parent == b.parent;
}

// GoogleTest looks this function up by the argument's type when an expectation fails. Without it a
// mismatch in the tree would be printed as raw bytes instead of parent and text.
void PrintTo(const TreeLine &line, std::ostream *os)
{
    *os << line.parent << " " << line.text;
}

// Adds nothing to TemporaryFolder except the suite name, which TEST_F takes from the class.
class DataFile : public TemporaryFolder
{ };

} // namespace

TEST_F(DataFile, ReadsAChannelFileThatStartsAtCycleTwo)
{
    OpenDataStore store;
    auto read = ReadDataFile(store, Fixtures / "channel_cycle2.vdf");
    ASSERT_TRUE(read) << read.message();
    EXPECT_EQ(read->LoadedLineCount, 46);
    EXPECT_EQ(read->BlocksAdded, 1);
    ASSERT_EQ(store.BlockCount(), 1);

    // An entry's place in the list is its node position, which is what the parent numbers refer
    // to: "Цикл:  2" is the ninth entry, so its three children name 9 as their parent. Inserting a
    // node therefore shifts the numbers of everything after it, including the node positions
    // checked further down.
    const std::vector<TreeLine> tree = {
            {"channel_cycle2 (Коррозия стали)", 0},
            {"Информация", 1},
            {"Дата запуска: 12.03.2024", 2},
            {"Время запуска: 14:05:33", 2},
            {"Описание: Коррозия стали", 2},
            {"Прибор: P-45X", 2},
            {"Номер канала: 3", 2},
            {"Экспериментальные данные", 1},
            {"Цикл:  2", 8},
            {"Физический номер цикла: 4", 9},
            {"Шаг:  1", 9},
            {"Шаг:  3", 9},
    };
    EXPECT_EQ(treeLines(store.Tree), tree);
    // The last node is the second step loaded. It carries the numbers from the file, cycle 2 and
    // step 3, not its rank among the loaded ones.
    EXPECT_EQ(store.Tree.node(12).Kind, TreeNodeKind::Step);
    EXPECT_EQ(store.Tree.node(12).Cycle, 2);
    EXPECT_EQ(store.Tree.node(12).Step, 3);

    const DataBlock &blk = store.block(1);
    EXPECT_EQ(blk.Header.Name, "Коррозия стали");
    EXPECT_EQ(blk.Header.StartDate, "12.03.2024");
    EXPECT_EQ(blk.Header.StartTime, "14:05:33");
    EXPECT_EQ(blk.Header.Description, "Коррозия стали");
    EXPECT_EQ(blk.Header.Instrument, "P-45X");
    EXPECT_EQ(blk.Header.Channel, 3);
    // These positions tie the block to the tree above: 1 is the block itself, 2 "Информация" and 8
    // "Экспериментальные данные".
    EXPECT_EQ(blk.BlockNode, 1);
    EXPECT_EQ(blk.Header.InfoNode, 2);
    EXPECT_EQ(blk.DataNode, 8);
    // Cycles keep the number they have in the file and are not moved down to fill the gap, so
    // cycle 2 stays cycle 2 and cycle 1 remains absent.
    EXPECT_FALSE(blk.hasCycle(1));
    EXPECT_EQ(blk.cycle(2).CycleNumber, 2);
    EXPECT_EQ(blk.cycle(2).PhysicalCycle, 4);
    EXPECT_EQ(blk.cycle(2).CycleNode, 9);

    const StepRecord &first = blk.step(2, 1);
    EXPECT_EQ(first.StepNode, 11);
    EXPECT_EQ(first.StepNodeCopy, 11);
    EXPECT_EQ(first.Shown, 0);
    EXPECT_EQ(first.ColourIndex, 7);
    EXPECT_EQ(first.DeviceComment, "Шаг завершен по времени");
    EXPECT_EQ(first.Control, 1);
    EXPECT_EQ(first.OcpBefore, 0.1234567);
    EXPECT_EQ(first.OcpAfter, -0.25);
    EXPECT_EQ(first.SettlingPotential, 0.0);
    EXPECT_NEAR(first.SettlingCurrent, 1.23457e-6, 1e-20); // settling values keep 5-6 digits
    EXPECT_EQ(first.ScanRate, 0.05);
    EXPECT_EQ(first.TechniqueCode, 4);
    EXPECT_EQ(first.WorkTime, 125.0);
    ASSERT_EQ(first.DcCount, 2);
    EXPECT_EQ(first.AcCount, 0);
    // Points count from 1, so index 2 is the second and last point of this step.
    EXPECT_EQ(first.T[2], 0.5);
    EXPECT_EQ(first.E[1], 0.100000001490);
    EXPECT_EQ(first.I[2], -2.5e-6);

    const StepRecord &third = blk.step(2, 3);
    EXPECT_EQ(third.StepNode, 12);
    EXPECT_EQ(third.Control, 2);
    EXPECT_EQ(third.SettlingPotential, 0.3);
    EXPECT_EQ(third.SettlingCharge, 2.5e-6);
    EXPECT_EQ(third.WorkTime, 250.0);
    ASSERT_EQ(third.DcCount, 1);
    ASSERT_EQ(third.AcCount, 2);
    EXPECT_EQ(third.F[2], 0.1);
    EXPECT_EQ(third.Re[1], 12.5);
    EXPECT_EQ(third.Im[2], -800.0);

    const DataSelection &sel = store.Selection;
    // With one block open, the selection goes to the first step present in it, here cycle 2, step
    // 1, and not to a fixed cycle 1.
    EXPECT_EQ(sel.ActiveBlock, 1);
    EXPECT_EQ(sel.ActiveCycle, 2);
    EXPECT_EQ(sel.ActiveStep, 1);
    EXPECT_EQ(sel.ActivePoint, 1);
    EXPECT_EQ(sel.ProcessingRedrawRequest, 1);
    EXPECT_EQ(store.CountFilledSteps(), 1);
}

TEST_F(DataFile, WritesOpenDataLineByLine)
{
    OpenDataStore store = smallStore();
    fs::path path = dir / "saved.vdf";
    ASSERT_TRUE(WriteOpenDataFile(store, path));
    EXPECT_EQ(fileLines(path), fileLines(Fixtures / "open_data_expected.vdf"));
}

TEST_F(DataFile, OpenDataSurviveWritingAndReading)
{
    OpenDataStore original = smallStore();
    // The format holds one value per line, so a line break inside a value would split it. The
    // carriage return, the line feed and the tab each come back as one blank, which is why the
    // text expected below has two blanks after the first word and one before the last.
    original.block(1).Header.Description = "описание\r\nвторая\tстрока";
    fs::path path = dir / "saved.vdf";
    ASSERT_TRUE(WriteOpenDataFile(original, path));

    OpenDataStore store;
    auto read = ReadDataFile(store, path);
    ASSERT_TRUE(read) << read.message();
    ASSERT_EQ(store.BlockCount(), 1);
    const DataBlock &a = original.block(1);
    const DataBlock &b = store.block(1);
    EXPECT_EQ(store.Tree.node(1).Text, "saved (Опыт 1)");
    EXPECT_EQ(b.Header.Name, a.Header.Name);
    EXPECT_EQ(b.Header.Description, "описание  вторая строка");
    EXPECT_EQ(b.Header.Channel, a.Header.Channel);
    EXPECT_FALSE(b.hasCycle(2)); // the impedance-only step was not written
    // The two steps of smallStore that have Dc points. The trace number is cycle and step side by
    // side, 12 and 31.
    for (auto [c, s] : {std::pair{1, 2}, std::pair{3, 1}}) {
        SCOPED_TRACE(c * 10 + s);
        const StepRecord &x = a.step(c, s);
        const StepRecord &y = b.step(c, s);
        EXPECT_EQ(b.cycle(c).PhysicalCycle, a.cycle(c).PhysicalCycle);
        EXPECT_EQ(y.Shown, x.Shown);
        EXPECT_EQ(y.ColourIndex, x.ColourIndex);
        EXPECT_EQ(y.UserComment, ""); // written, but not read back
        EXPECT_EQ(y.DeviceComment, x.DeviceComment);
        EXPECT_EQ(y.Control, x.Control);
        EXPECT_EQ(y.OcpBefore, x.OcpBefore);
        EXPECT_EQ(y.OcpAfter, x.OcpAfter);
        EXPECT_EQ(y.SettlingPotential, x.SettlingPotential);
        EXPECT_EQ(y.SettlingCurrent, x.SettlingCurrent);
        EXPECT_EQ(y.ScanRate, x.ScanRate);
        EXPECT_EQ(y.TechniqueCode, x.TechniqueCode);
        ASSERT_EQ(y.DcCount, x.DcCount);
        ASSERT_EQ(y.AcCount, x.AcCount);
        // The whole series are compared, including the unused place at index 0, and for exact
        // equality: the writer must give enough digits for each of these numbers to come back as
        // the same double.
        EXPECT_EQ(y.T, x.T);
        EXPECT_EQ(y.E, x.E);
        EXPECT_EQ(y.I, x.I);
        EXPECT_EQ(y.F, x.F);
        EXPECT_EQ(y.Re, x.Re);
        EXPECT_EQ(y.Im, x.Im);
    }

    // A second file opens as block 2, and the selection returns to block 1's first step.
    ASSERT_TRUE(ReadDataFile(store, Fixtures / "channel_cycle2.vdf"));
    EXPECT_EQ(store.BlockCount(), 2);
    // The first file fills 14 nodes: the block, its information node with five entries, the data
    // node, and three nodes for each of its two cycles (the cycle, its physical number, one step).
    // The second file's 12 nodes follow as 15 to 26, so its last step is node 26.
    EXPECT_EQ(store.block(2).BlockNode, 15);
    EXPECT_EQ(store.block(2).step(2, 3).StepNode, 26);
    EXPECT_EQ(store.Selection.ActiveBlock, 1);
    EXPECT_EQ(store.Selection.ActiveCycle, 1);
    EXPECT_EQ(store.Selection.ActiveStep, 2);
}

TEST_F(DataFile, ValuesThatAreNoNumberAreWrittenAsZeroAndCounted)
{
    OpenDataStore store = smallStore();
    StepRecord &st = store.block(1).step(1, 2);
    // One infinity and one NaN in different series, so the count of 2 below shows that both kinds
    // are caught and added up.
    st.E[1] = std::numeric_limits<double>::infinity();
    st.I[2] = std::numeric_limits<double>::quiet_NaN();
    const fs::path path = dir / "saved.vdf";
    const auto written = WriteOpenDataFile(store, path);
    ASSERT_TRUE(written) << written.message();
    EXPECT_EQ(written->ZeroedValues, 2U);
    EXPECT_EQ(zeroedValuesMessage(path.string(), 2),
            "В файл " + path.string() + " значения, не являющиеся числами, записаны как 0: 2");

    OpenDataStore read;
    ASSERT_TRUE(ReadDataFile(read, path));
    EXPECT_EQ(read.block(1).step(1, 2).E[1], 0.0);
    EXPECT_EQ(read.block(1).step(1, 2).I[2], 0.0);
    // Writing a store of ordinary numbers over the same file gives 0, so the count belongs to one
    // write and does not carry over from the previous one.
    EXPECT_EQ(WriteOpenDataFile(smallStore(), path)->ZeroedValues, 0U);
}

TEST_F(DataFile, FileWithoutBlocksLeavesNoSelection)
{
    OpenDataStore store;
    // A value no empty store would be expected to end with, so that the 0 checked below shows the
    // selection was really reset.
    store.Selection.ActiveStep = 4;
    // None of these four lines counts as loaded, and none is refused for standing before a "bn"
    // line. A file without blocks is thus read successfully and adds nothing, yet the active point
    // still becomes 1 and a redraw is still requested.
    auto read = ReadDataFile(store, writeLines("empty.vdf", {"xx 1", "", "wt ", "pz 5"}));
    ASSERT_TRUE(read) << read.message();
    EXPECT_EQ(read->LoadedLineCount, 0);
    EXPECT_EQ(store.BlockCount(), 0);
    EXPECT_EQ(store.Tree.count(), 0);
    EXPECT_EQ(store.Selection.ActiveBlock, 0);
    EXPECT_EQ(store.Selection.ActiveCycle, 0);
    EXPECT_EQ(store.Selection.ActiveStep, 0);
    EXPECT_EQ(store.Selection.ActivePoint, 1);
    EXPECT_EQ(store.Selection.ProcessingRedrawRequest, 1);
}

TEST_F(DataFile, ToleratesLineFeedsAndCommas)
{
    fs::path path = dir / "lf.vdf";
    // Written as raw bytes so that the line ends are exactly the single line feeds given here.
    ASSERT_TRUE(common::writeFileAtomically(path,
            "bn 1\nds 1,5\ndf 2\ncy 1\ncr 1\nst 1\nse 0,5\ndp  1,5     -2,5E-3     3\nde \n"));
    OpenDataStore store;
    auto read = ReadDataFile(store, path);
    ASSERT_TRUE(read) << read.message();
    // "ds" and "df" lines fill one list of block values in the order they come, counted from 1:
    // "1,5" goes to place 1 and "2" to place 2.
    EXPECT_EQ(store.block(1).BlockValues[1], 1.5);
    EXPECT_EQ(store.block(1).BlockValues[2], 2.0);
    const StepRecord &st = store.block(1).step(1, 1);
    EXPECT_EQ(st.OcpBefore, 0.5);
    ASSERT_EQ(st.DcCount, 1);
    EXPECT_EQ(st.E[1], -2.5e-3);
    EXPECT_EQ(st.I[1], 3.0);
}

// Written by hand or by another program: a value run into its tag, or a point line with one
// blank, keeps its first digit and sign.
TEST_F(DataFile, ValuesRightAfterTheTagKeepTheirFirstCharacter)
{
    OpenDataStore store;
    auto read = ReadDataFile(store,
            writeLines("joined.vdf",
                    {"bn 1", "cy1", "st\t2", "se-0.25", "ww2", "dp 12.5 -2 3", "dp  12.5 -2 3",
                            "dp12.5 -2 3", "dp\t12.5\t-2\t3", "de", "dz -1.5E+0001 2 3", "ze"}));
    ASSERT_TRUE(read) << read.message();
    const StepRecord &st = store.block(1).step(1, 2);
    EXPECT_EQ(st.OcpBefore, -0.25);
    EXPECT_EQ(st.Control, 2);
    ASSERT_EQ(st.DcCount, 4);
    // The four "dp" lines differ only in what stands between tag and first number: one blank, two
    // blanks, nothing, a tab. All must give 12.5; a reader that skipped a fixed number of
    // characters after the tag would lose the 1 in some of them.
    for (std::size_t k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(st.T[k], 12.5);
        EXPECT_EQ(st.E[k], -2.0);
        EXPECT_EQ(st.I[k], 3.0);
    }
    ASSERT_EQ(st.AcCount, 1);
    // The exponent is written with leading zeros, "-1.5E+0001", and still means -1.5 times 10,
    // hence -15.
    EXPECT_EQ(st.F[1], -15.0);
}

TEST_F(DataFile, ReportsProgressEveryThousandLines)
{
    // Three leading lines and 2100 points make 2103 loaded lines, so progress is reported at the
    // start with 0 and then at 1000 and 2000, with no extra call for the remaining 103.
    std::vector<std::string> lines = {"bn 1", "cy 1", "st 1"};
    for (int k = 0; k < 2100; ++k)
        lines.push_back("dp  1 2 3");
    std::vector<std::int32_t> reported;
    OpenDataStore store;
    ASSERT_TRUE(ReadDataFile(store, writeLines("long.vdf", lines),
            [&](std::int32_t count) { reported.push_back(count); }));
    EXPECT_EQ(reported, (std::vector<std::int32_t>{0, 1000, 2000}));
    EXPECT_EQ(store.block(1).step(1, 1).DcCount, 2100);
}

TEST_F(DataFile, RefusesBadLinesAndLeavesTheStoreAsItWas)
{
    struct Case
    {
        std::vector<std::string> lines;
        // Counted from 1, as in the error message.
        int badLine;
        const char *reason;
    };

    const std::vector<std::string> head = {"bn 1", "da 01.01.2024", "cy 1", "cr 1", "st 1"};
    auto with = [&head](std::vector<std::string> tail) {
        std::vector<std::string> lines = head;
        lines.insert(lines.end(), tail.begin(), tail.end());
        return lines;
    };
    std::vector<std::string> manyBlocks(101, "bn 1");
    const Case cases[] = {
            {{"da 01.01.2024"}, 1, "строка \"da\" до начала блока (строки \"bn\")"},
            {{"ds 1"}, 1, "строка \"ds\" до начала блока (строки \"bn\")"},
            {{"bn 1", "cr 1"}, 2, "строка \"cr\" до номера цикла (строки \"cy\")"},
            {{"bn 1", "st 1"}, 2, "строка \"st\" до номера цикла (строки \"cy\")"},
            {{"bn 1", "cy 1", "dp  1 2 3"}, 3, "строка \"dp\" до номера шага (строки \"st\")"},
            {{"bn 1", "cy 1", "dz  1 2 3"}, 3, "строка \"dz\" до номера шага (строки \"st\")"},
            {{"bn 1", "cy 1", "se 0.1"}, 3, "строка \"se\" до номера шага (строки \"st\")"},
            {{"bn 1", "cy 0"}, 2, "номер цикла 0 вне 1..100"},
            {{"bn 1", "cy 101"}, 2, "номер цикла 101 вне 1..100"},
            {with({"st 11"}), 6, "номер шага 11 вне 1..10"},
            {with({"st 0"}), 6, "номер шага 0 вне 1..10"},
            {with({"cy 2", "st 1", "cy 1"}), 8, "номер цикла 1 меньше предыдущего 2"},
            {with({"st 1"}), 6, "шаг 1 после шага 1 того же цикла"},
            {with({"dp  1 2"}), 6, "в строке точки нет трёх чисел"},
            {with({"dz  1 2 1e"}), 6, "в строке точки нет трёх чисел"},
            {with({"se --5"}), 6, "не число: \"--5\""},
            {with({"sc 300"}), 6, "число 300 вне допустимых пределов"},
            {with({"ww -1"}), 6, "число -1 вне допустимых пределов"},
            {{"bn 1", "ti 10:00:00"}, 2, "строка \"ti\" до даты запуска (строки \"da\")"},
            {{"bn 1", "da 1", "da 2"}, 3, "повторная строка \"da\""},
            {with({"us описание"}), 6, "строка \"us\" после данных циклов"},
            {{"bn 1", "da 1", "cn 1e"}, 3, "не число: \"1e\""},
            {{"bn 1", "ds 1", "dd 2", "dd 3", "dd 4", "dd 5", "df 6", "dd 7", "dd 8", "dd 9",
                     "dd 10", "dd 11", "dd 12"},
                    13, "больше 11 значений блока"},
            {manyBlocks, 100, "открыто уже 100 блоков, больше открыть нельзя"},
    };

    OpenDataStore store;
    ASSERT_TRUE(ReadDataFile(store, Fixtures / "channel_cycle2.vdf"));
    // A successful read sets the active point to 1, so a 7 that is still there after each refusal
    // shows that the selection was not touched.
    store.Selection.ActivePoint = 7;
    const auto treeBefore = treeLines(store.Tree);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        fs::path path = writeLines("bad.vdf", c.lines);
        auto read = ReadDataFile(store, path);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.message(),
                "Ошибка в файле " + path.string() + ", строка " + std::to_string(c.badLine) + ": "
                        + c.reason)
                << read.message();
        EXPECT_EQ(store.BlockCount(), 1);
        // Earlier lines of a refused file may already have been accepted, such as the "bn 1" and
        // "cy 1" of many cases, so this also shows that their nodes do not stay behind in the
        // tree.
        EXPECT_EQ(treeLines(store.Tree), treeBefore);
        EXPECT_EQ(store.Selection.ActivePoint, 7);
        EXPECT_EQ(store.Selection.ProcessingRedrawRequest, 1);
    }
}

namespace {

/// A channel file's lines, long enough to be read in pieces on several threads: ten steps of
/// `points` point lines each, with the lines before each step's points.
std::vector<std::string> longRun(int points)
{
    std::vector<std::string> lines = {"bn 1", "da 01.01.2024", "cn 1", "cy 1", "cr 1"};
    for (int s = 1; s <= MaxSteps; ++s) {
        for (const std::string &line : {"st " + std::to_string(s), std::string("ww 1"),
                     std::string("se 0.125"), "pc " + std::to_string(points)})
            lines.push_back(line);
        for (int k = 1; k <= points; ++k)
            lines.push_back("dp  " + FixedReal(k * 1e-3, 0, 12) + "     "
                    + FixedReal(0.5 + k * 1e-6, 0, 12) + "     " + FixedReal(-1e-6 * s, 0, 12)
                    + "     ");
        lines.push_back("de ");
    }
    return lines;
}

// Without a precision, std::to_chars gives the shortest text that reads back as exactly the same
// double, which is what allows exact comparison later. The text has to fit into the 64 characters;
// the callers' numbers stay below about 4096 in size and have exponents down to -40, so even the
// fixed form does.
std::string shortest(double x, std::chars_format format)
{
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, x, format).ptr);
}

} // namespace

// Whatever piece a line falls in, whichever thread reads it, every value is the one its line
// holds and every line acts in its place: steps that change inside a piece, point runs that
// cross pieces, a line longer than a piece, and the forms of numbers and line ends a file
// written by hand may have.
TEST_F(DataFile, LongFilesKeepEveryValueInItsPlace)
{
    std::mt19937_64 random(41);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-40, 12);
    std::uniform_int_distribution<int> count(0, 3000);
    // Spreads the numbers over many magnitudes, from 2 to the power 12 downwards, with both signs,
    // so that short, long and exponent forms all turn up.
    auto number = [&] { return std::ldexp(mantissa(random), exponent(random)); };
    const char *const ends[] = {"\r\n", "\n"};

    std::string bytes = "bn 1\r\nda 01.01.2024\r\n\r\n";
    // Counts the lines the reader should report as loaded. It starts at 2 for "bn" and "da"; the
    // blank line after them does not count.
    std::int32_t recognised = 2;

    // What one step must hold after reading, gathered while its lines are written.
    struct Step
    {
        int c, s;
        std::vector<double> t, e, i;
        std::string comment;
    };

    std::vector<Step> steps;
    for (int c = 1; c <= 3; ++c) {
        bytes += "cy " + std::to_string(c) + "\r\n";
        ++recognised;
        // Odd cycles use steps 1, 3, 5, 7 and 9, even ones all ten, so gaps between steps occur
        // too. Cycle 3 ends at step 9, which leaves step 10 free for the lines added at the end of
        // the file; the reader would refuse a step number that does not rise within a cycle.
        for (int s = 1; s <= MaxSteps; s += 1 + c % 2) {
            // Each series starts with a 0.0 because index 0 is unused in the records, so the
            // vectors can be compared whole. The reference stays valid for this pass only, as the
            // next emplace_back may move the elements.
            Step &st = steps.emplace_back(Step{c, s, {0.0}, {0.0}, {0.0}, {}});
            const int points = count(random);
            // One hint far beyond its points: memory that long is made ready while the points
            // are written into it.
            const int hint = c == 2 && s == 1 ? 100'000 : points / 2;
            bytes += "st " + std::to_string(s) + "\npc " + std::to_string(hint) + "\r\n";
            // Raised once for two lines, since "pc" is not among the lines counted as loaded.
            ++recognised;
            if (s == 5) {
                st.comment = std::string(700'000, 'x');
                bytes += "sm " + st.comment + "\r\n";
                ++recognised;
            }
            for (int k = 0; k < points; ++k) {
                // The braces guarantee that the three calls run from left to right, so a value's
                // place in the random sequence does not depend on the compiler.
                const double v[3] = {number(), number(), number()};
                std::string line;
                // The five forms alternate by k % 5 and the line ends by k % 2. As 5 and 2 share
                // no factor, ten points in a row cover every form with both line ends.
                switch (k % 5) {
                case 0:
                    line = "dp  " + shortest(v[0], std::chars_format::fixed) + "     "
                            + shortest(v[1], std::chars_format::general) + "     "
                            + shortest(v[2], std::chars_format::general) + "     ";
                    break;
                case 1:
                    line = "dp\t" + shortest(v[0], std::chars_format::general) + "\t"
                            + shortest(v[1], std::chars_format::scientific) + "\t"
                            + shortest(v[2], std::chars_format::general);
                    break;
                case 2:
                    line = "dp" + shortest(v[0], std::chars_format::general) + " "
                            + shortest(v[1], std::chars_format::general) + " "
                            + shortest(v[2], std::chars_format::general);
                    break;
                case 3:
                    line = "dp  " + shortest(v[0], std::chars_format::scientific) + "  "
                            + shortest(v[1], std::chars_format::general) + "  "
                            + shortest(v[2], std::chars_format::general);
                    // Turns the points of all three numbers into decimal commas; the blanks
                    // between the numbers still separate them.
                    std::replace(line.begin(), line.end(), '.', ',');
                    break;
                default:
                    // The plus sign is put in front by hand and so needs a number without a sign
                    // of its own. The file therefore holds the absolute value of the first number,
                    // and this branch records that value itself and skips the common recording
                    // after the switch.
                    line = "dp  +" + shortest(std::fabs(v[0]), std::chars_format::general) + " "
                            + shortest(v[1], std::chars_format::general) + " "
                            + shortest(v[2], std::chars_format::general);
                    st.t.push_back(std::fabs(v[0]));
                    st.e.push_back(v[1]);
                    st.i.push_back(v[2]);
                    bytes += line + ends[k % 2];
                    ++recognised;
                    continue;
                }
                st.t.push_back(v[0]);
                st.e.push_back(v[1]);
                st.i.push_back(v[2]);
                bytes += line + ends[k % 2];
                ++recognised;
            }
            bytes += "de \r\n";
            ++recognised;
        }
    }
    bytes += "st 10\ndp  1 2 3"; // the last line without a line end
    recognised += 2;
    steps.push_back({3, 10, {0.0, 1.0}, {0.0, 2.0}, {0.0, 3.0}, {}});
    const fs::path path = dir / "long.vdf";
    ASSERT_TRUE(common::writeFileAtomically(path, bytes));
    // Guards the test itself: if the file became shorter, it might no longer be read in pieces and
    // the checks below would show little.
    ASSERT_GT(bytes.size(), std::size_t{4} << 20);

    OpenDataStore store;
    std::vector<std::int32_t> reported;
    auto read = ReadDataFile(store, path, [&](std::int32_t n) { reported.push_back(n); });
    ASSERT_TRUE(read) << read.message();
    EXPECT_EQ(read->LoadedLineCount, recognised);
    // One call for 0 and one for each full thousand: 2103 lines would give 2103 / 1000 + 1 = 3
    // calls. The loop below also demands rising order, whichever thread finishes its piece first.
    ASSERT_EQ(reported.size(), static_cast<std::size_t>(recognised / 1000 + 1));
    for (std::size_t k = 0; k < reported.size(); ++k)
        ASSERT_EQ(reported[k], static_cast<std::int32_t>(1000 * k));
    ASSERT_EQ(store.BlockCount(), 1);
    const DataBlock &blk = store.block(1);
    std::size_t stepNodes = 0;
    for (const Step &want : steps) {
        SCOPED_TRACE(want.c * 100 + want.s);
        const StepRecord &got = blk.step(want.c, want.s);
        ASSERT_EQ(got.DcCount, static_cast<std::int32_t>(want.t.size() - 1));
        // Exact: a number reads as the double it was written from.
        EXPECT_TRUE(got.T == want.t && got.E == want.e && got.I == want.i);
        EXPECT_EQ(got.DeviceComment, want.comment);
        stepNodes += got.StepNode > 0 ? 1 : 0;
    }
    // The steps written must each have a node in the tree, including those that got few points.
    EXPECT_EQ(stepNodes, steps.size());
}

// A refusal names the line a reading one line after another stops at, however far into the
// file it is and whichever thread read that part: the first bad line wins.
TEST_F(DataFile, LongFilesAreRefusedAtTheirFirstBadLine)
{
    struct Case
    {
        // Lines to replace in an otherwise valid file. Their order in the list has no meaning, as
        // one case shows by naming the later line first.
        std::vector<std::pair<std::size_t, std::string>> changes; ///< line (from 1), text
        std::size_t badLine;
        const char *reason;
    };

    const std::vector<std::string> run = longRun(7000);
    const Case cases[] = {
            {{{50'001, "dp  1 2"}}, 50'001, "в строке точки нет трёх чисел"},
            {{{62'000, "se --5"}}, 62'000, "не число: \"--5\""},
            {{{30'000, "dp  1 2 1e"}, {45'000, "cy 0"}}, 30'000, "в строке точки нет трёх чисел"},
            {{{30'000, "cy 0"}, {45'000, "dp  1 2"}}, 30'000, "номер цикла 0 вне 1..100"},
            {{{45'000, "dp  1 2"}, {30'000, "st 1"}}, 30'000, "шаг 1 после шага 5 того же цикла"},
            {{{40'000, "bn 1"}}, 40'001, "строка \"dp\" до номера цикла (строки \"cy\")"},
            {{{run.size(), "dp  1 2"}}, run.size(), "в строке точки нет трёх чисел"},
    };
    OpenDataStore store;
    ASSERT_TRUE(ReadDataFile(store, Fixtures / "channel_cycle2.vdf"));
    const auto treeBefore = treeLines(store.Tree);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.badLine);
        std::vector<std::string> lines = run;
        for (const auto &[line, text] : c.changes)
            lines[line - 1] = text;
        const fs::path path = writeLines("bad.vdf", lines);
        ASSERT_GT(fs::file_size(path), std::uintmax_t{2} << 20);
        auto read = ReadDataFile(store, path);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.message(),
                "Ошибка в файле " + path.string() + ", строка " + std::to_string(c.badLine) + ": "
                        + c.reason);
        EXPECT_EQ(store.BlockCount(), 1);
        EXPECT_EQ(treeLines(store.Tree), treeBefore);
    }
}

TEST_F(DataFile, MissingFileIsReported)
{
    OpenDataStore store;
    auto read = ReadDataFile(store, dir / "нет.vdf");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.message(), "Не удалось открыть файл " + (dir / "нет.vdf").string());
}

// Files in the writers' order with random lines mixed in: the reader must either take a file
// whole, with every tree position and series in range, or refuse it and change nothing.
TEST_F(DataFile, RandomLinesNeverCorruptTheStore)
{
    // Besides tags the reader knows, the list has an unknown one and an empty one, and the values
    // include limits and their neighbours, such as 100 and 101, and a number one above the largest
    // 32-bit signed integer.
    const std::vector<std::string> tags = {"bn", "bi", "da", "ti", "us", "is", "cn", "wt", "cy",
            "cr", "st", "dv", "sc", "ss", "sm", "ww", "se", "fe", "pe", "pi", "pq", "cs", "jt",
            "ws", "pc", "dp", "de", "pz", "dz", "ze", "ds", "dd", "df", "q", ""};
    const std::vector<std::string> values = {"1", "2", "3", "0", "-1", "10", "11", "100", "101",
            "1.5", "1,5E-3", "x", "", "  1  2  3", "  1 2", "9e9", "Текст", "\t", "2147483648"};
    std::mt19937 random(20240312);
    auto below = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    auto pick = [&](const std::vector<std::string> &from) {
        return from[static_cast<std::size_t>(below(static_cast<int>(from.size())))];
    };
    // A series holds count + 1 values once points were read into it.
    auto length = [](std::int32_t count, const std::vector<double> &series) {
        // For a series without points this returns the size it has, so the comparison below then
        // holds for any size.
        return count > 0 ? static_cast<std::size_t>(count) + 1 : series.size();
    };
    OpenDataStore store;
    int accepted = 0;
    for (int file = 0; file < 150; ++file) {
        std::vector<std::string> lines;
        // Sets how often lines of this file are replaced, from one in 20 to one in 1019. The wide
        // range is what yields both refused and accepted files.
        const int oneIn = 20 + below(1000);
        auto add = [&](std::string line) {
            lines.push_back(below(oneIn) == 0 ? pick(tags) + " " + pick(values) : std::move(line));
        };
        for (int b = 0, blocks = 1 + below(2); b < blocks; ++b) {
            for (const char *line : {"bn 1", "da 01.01.2024", "ti 10:00", "cn 2", "bi Опыт"})
                add(line);
            // Cycles and steps rise by random strides and stay within 100 and 10, so a file
            // without replaced lines keeps the order the reader asks for. The "cy" line is
            // repeated before each step of the same cycle, which is allowed; only a smaller number
            // is refused.
            for (int c = 1 + below(3); c <= 100; c += 1 + below(60)) {
                for (int st = 1 + below(5); st <= 10; st += 1 + below(6)) {
                    for (std::string line : {"cy " + std::to_string(c), std::string("cr 3"),
                                 "st " + std::to_string(st), std::string("sc 4"),
                                 std::string("se 0.1"), std::string("pc 2")})
                        add(line);
                    for (int k = below(4); k > 0; --k)
                        add("dp  1 2 3");
                    add("de ");
                    for (int k = below(3); k > 0; --k)
                        add("dz  1 2 3");
                    add("ze ");
                }
            }
        }
        const int blocksBefore = store.BlockCount();
        const auto treeBefore = store.Tree.count();
        auto read = ReadDataFile(store, writeLines("random.vdf", lines));
        if (!read) {
            ASSERT_EQ(store.BlockCount(), blocksBefore);
            ASSERT_EQ(store.Tree.count(), treeBefore);
            continue;
        }
        ++accepted;
        // A parent stands before its children, so following parents from any node ends at 0 and
        // cannot run in a circle. The whole tree is checked, as a new file must not disturb the
        // nodes of earlier ones.
        for (std::int32_t p = 1; p <= store.Tree.count(); ++p)
            ASSERT_LT(store.Tree.node(p).Parent, p);
        for (int b = blocksBefore + 1; b <= store.BlockCount(); ++b) {
            const DataBlock &blk = store.block(b);
            for (int c = 1; c <= MaxCycles; ++c) {
                for (int s = 1; s <= MaxSteps; ++s) {
                    const StepRecord &st = blk.step(c, s);
                    ASSERT_EQ(st.T.size(), length(st.DcCount, st.T));
                    ASSERT_EQ(st.Im.size(), length(st.AcCount, st.Im));
                    ASSERT_LE(st.StepNode, store.Tree.count());
                    // Node 0 means the step has none. Any other must lie beyond the nodes that
                    // existed before this file, or the step would point into another file's part
                    // of the tree.
                    ASSERT_TRUE(st.StepNode == 0 || st.StepNode > treeBefore);
                }
            }
        }
        // The store is kept from file to file to test adding to a filled one. It is emptied before
        // it reaches the limit of 100 blocks, which would otherwise cause refusals that have
        // nothing to do with the random lines.
        if (store.BlockCount() > 90)
            store = OpenDataStore{};
    }
    // Both outcomes must occur often among the 150 files; if nearly all were accepted or refused,
    // one of the two branches above would hardly be tested.
    EXPECT_GT(accepted, 30);
    EXPECT_LT(accepted, 140);
}

TEST_F(DataFile, FailedWriteKeepsTheOldFileAndSaysSo)
{
    fs::path path = dir / "saved.vdf";
    ASSERT_TRUE(WriteOpenDataFile(smallStore(), path));
    const auto before = common::readWholeFile(path);

    OpenDataStore large = smallStore();
    StepRecord &st = large.block(1).step(1, 2);
    // 20,000 more point lines take far more than the 65,536 bytes allowed below, so the write
    // cannot finish.
    for (int k = 0; k < 20000; ++k)
        st.appendDcPoint(k, 0.1, 1e-6);

    // The limit object lives inside the lambda and is destroyed when it returns, before the old
    // file is read again and the folder is listed.
    const auto status = [&] {
        FileSizeLimit limit(64 * 1024);
        return WriteOpenDataFile(large, path);
    }();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.message(), "Не удалось записать файл " + path.string());
    EXPECT_EQ(common::readWholeFile(path).value(), before.value());
    // The folder holds one entry, the old file, so the failed write left no partial file beside
    // it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}
