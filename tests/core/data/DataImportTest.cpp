/*
 * Imports text files of six kinds into a data store and checks the points, the tree, the selection
 * and the memo that reports what happened. The helpers build such files line by line in UTF-8 and
 * convert them to cp1251, so a test states only the cycles, steps and rows it cares about. Good
 * files must give exact values in base units, and faulty ones must keep what was read before the
 * fault and name the line. The last tests go to the limits on points and blocks and then feed
 * randomly damaged files, where only the consistency of the store is checked.
 */
#include "core/data/DataImport.h"

#include "core/common/Cp1251.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace ovalis;
using namespace ovalis::data;

namespace {

/// A cp1251 file of UTF-8 lines ended by CR LF.
std::string file(const std::vector<std::string> &lines)
{
    std::string bytes;
    for (const std::string &line : lines)
        bytes += common::utf8ToCp1251(line) + "\r\n";
    return bytes;
}

/// Eight header lines and the data lines of kinds 2 to 5.
std::string columnsFile(const std::vector<std::string> &data, const std::string &first = "Шапка")
{
    std::vector<std::string> lines = {first, "2", "3", "4", "5", "6", "7", "8"};
    lines.insert(lines.end(), data.begin(), data.end());
    return file(lines);
}

/// The column header of a section: the potential unit at character 35, the current unit last.
std::string unitsLine(bool volts, const std::string &currentUnit)
{
    // Character positions are counted in cp1251, where each letter is one byte. The text has 26
    // characters and is filled with blanks to 34, which puts the unit at character 35. In UTF-8 a
    // Cyrillic letter takes two bytes, and resize would cut or pad at the wrong place.
    std::string start = common::utf8ToCp1251("Время, с       Потенциал, ");
    start.resize(34, ' ');
    return common::cp1251ToUtf8(start) + (volts ? "В" : "мВ") + "      Ток, " + currentUnit;
}

std::vector<std::string> section(int cycle, int step, const std::string &count, bool impedance,
        const std::string &units, const std::vector<std::string> &points)
{
    // Seven lines stand before the points: the count is the fifth and the units are the seventh.
    // The count is passed as text so that a test can put something there that is not a number.
    std::vector<std::string> lines = {"Данные", "строка 2", "Цикл:  " + std::to_string(cycle),
            "Шаг:   " + std::to_string(step), "Точек: " + count,
            impedance ? "Импеданс, время в с" : "Постоянный ток", units};
    lines.insert(lines.end(), points.begin(), points.end());
    return lines;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<std::string> treeTexts(const OpenDataStore &store)
{
    // Nodes are numbered from 1 in the order they were added, so the position in this list plus
    // one is the node number that blocks, cycles and steps store.
    std::vector<std::string> texts;
    for (std::int32_t p = 1; p <= store.Tree.count(); ++p)
        texts.push_back(store.Tree.node(p).Text);
    return texts;
}

bool memoHas(const ImportReport &report, const std::string &prefix)
{
    // Searching backwards from position 0 can match only at the start of the line, which makes
    // this a test for the prefix.
    return std::any_of(report.Memo.begin(), report.Memo.end(),
            [&](const std::string &line) { return line.rfind(prefix, 0) == 0; });
}

} // namespace

TEST(ImportColumns, TokensAfterBlanksAndTabs)
{
    // A comma is read as the decimal point, also after the last digit, so "7," is 7 and not a
    // number with an empty column behind it.
    EXPECT_EQ(ParseThreeColumns("  1.5\t-2,5e-3   7,  "), (std::array<double, 3>{1.5, -2.5e-3, 7}));
    EXPECT_EQ(ParseTwoColumns("1 2"), (std::array<double, 2>{1, 2}));
    EXPECT_EQ(ParseTwoColumns("\t10   150  \r"), (std::array<double, 2>{10, 150}));
    // "1,2" is the single number 1.2 and thus too few columns. Unlike a point line of a data file,
    // a word among the columns makes the line fail instead of counting as 0.
    for (const char *bad : {"", "   ", "1", "1 x", "a b c", "1 2 -", "1,2"})
        EXPECT_FALSE(ParseThreeColumns(bad)) << bad;
    EXPECT_FALSE(ParseTwoColumns("Время Потенциал"));
}

TEST(Import, SectionsOfTheEarlierProgramsWithTheirUnits)
{
    OpenDataStore store;
    // The first two sections name the same cycle and step, one with direct current and one with
    // impedance, and must end up in one step record. The third uses other units, so the units have
    // to be read anew for each section.
    std::string text = file(joined({
            section(1, 2, "2", false, unitsLine(true, "мкА"), {"0 0.5 2", "1 0.6 3"}),
            section(1, 2, "1", true, unitsLine(true, "мкА"), {"1000 12.5 -3.25"}),
            section(2, 1, "1", false, unitsLine(false, "мА"), {"5 400 7"}),
    }));
    ImportReport report = ImportTextFile(store, 1, text, "old.txt", false);
    ASSERT_TRUE(report.BlockAdded);
    EXPECT_TRUE(report.Complete);
    EXPECT_EQ(report.Memo.back(), "Файл полностью открыт");
    // The cycle and step lines are echoed always.
    EXPECT_EQ(report.Memo[0], "Цикл:  1");
    const DataBlock &blk = store.block(1);
    const StepRecord &dc = blk.step(1, 2);
    ASSERT_EQ(dc.DcCount, 2);
    EXPECT_DOUBLE_EQ(dc.E[2], 0.6);
    // 3 in microamperes is stored as 3e-6. In the third section 400 mV becomes 0.4 and 7 mA
    // becomes 0.007.
    EXPECT_DOUBLE_EQ(dc.I[2], 3e-6);
    EXPECT_EQ(dc.AcCount, 1);
    EXPECT_DOUBLE_EQ(dc.Im[1], -3.25);
    EXPECT_EQ(dc.Control, 100);
    EXPECT_EQ(dc.TechniqueCode, 8);
    const StepRecord &second = blk.step(2, 1);
    EXPECT_DOUBLE_EQ(second.E[1], 0.4);
    EXPECT_DOUBLE_EQ(second.I[1], 0.007);
    EXPECT_EQ(store.ReportValues.at(1, 1, 2).Technique, 8);
    EXPECT_EQ(blk.Header.Name, "old.txt");
    EXPECT_EQ(blk.Header.Channel, 1);
    EXPECT_EQ(treeTexts(store),
            (std::vector<std::string>{"old.txt", "Информация", "Дата запуска: не доступно",
                    "Время запуска: не доступно", "Описание: не доступно", "Номер канала: 1",
                    "Прибор: не доступно", "Экспериментальные данные", "Цикл:  1",
                    "Физический номер цикла: 1", "Шаг:  2", "Цикл:  2", "Физический номер цикла: 2",
                    "Шаг:  1"}));
    // The last of the 14 texts above is this step, and the twelfth is cycle 2. The stored numbers
    // must lead back to those nodes.
    EXPECT_EQ(blk.step(2, 1).StepNode, 14);
    EXPECT_EQ(blk.cycle(2).CycleNode, 12);
    // Block 1, cycle 1 and the last step read (1), which cycle 1 does not hold: the selection
    // moves to the step it holds.
    EXPECT_EQ(store.Selection.ActiveBlock, 1);
    EXPECT_EQ(store.Selection.ActiveCycle, 1);
    EXPECT_EQ(store.Selection.ActiveStep, 2);
}

TEST(Import, ColumnKinds)
{
    struct Case
    {
        int kind;
        double t, e, i;
        int ac;
    };

    const Case cases[] = {{2, 10, 150e-6, 0, 0}, {3, 10, 150, 0, 0}, {4, 10, 0, 150, 0},
            {5, 10, 150, 0, 1}, {6, 10, 150, 3, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        OpenDataStore store;
        // Kind 6 has two lines before its data where the others have eight, so it needs a file of
        // its own.
        std::string text = c.kind == 6 ? file({"Заголовок", "t E I", "10 150 3"})
                                       : columnsFile({"10   150  "});
        ImportReport report = ImportTextFile(store, c.kind, text, "f.txt", true);
        ASSERT_TRUE(report.BlockAdded);
        EXPECT_TRUE(report.Complete);
        const StepRecord &st = store.block(1).step(1, 1);
        ASSERT_EQ(st.DcCount, 1);
        EXPECT_DOUBLE_EQ(st.T[1], c.t);
        EXPECT_DOUBLE_EQ(st.E[1], c.e);
        EXPECT_DOUBLE_EQ(st.I[1], c.i);
        EXPECT_EQ(st.AcCount, c.ac);
        EXPECT_EQ(st.TechniqueCode, 1);
        EXPECT_EQ(store.ReportValues.at(1, 1, 1).Technique, 1);
        // With the last argument true the first header line opens the memo.
        EXPECT_EQ(report.Memo.front(), c.kind == 6 ? "Заголовок" : "Шапка");
    }
}

TEST(Import, BadFilesAreReportedAndLoseNothing)
{
    const std::string amps = unitsLine(true, "А");

    struct Case
    {
        std::string name;
        int kind;
        std::string text;
        bool block;
        int dcPoints; ///< of cycle 1 step 1
        std::string memo; ///< a memo line that begins so
    };

    const Case cases[] = {
            {"exported file", 3, columnsFile({"1 2"}, "u"), false, 0,
                    "Этот файл открыть невозможно"},
            {"empty file", 1, "", false, 0, "Этот файл открыть невозможно"},
            {"negative count", 1,
                    file(joined({section(1, 1, "1", false, amps, {"1 2 3"}),
                            section(2, 1, "-5", false, amps, {})})),
                    true, 1, "Ошибка в строке 13: отрицательное количество точек -5"},
            {"file ends early", 1,
                    file(section(1, 1, "1000000000", false, amps, {"1 2 3", "4 5 6"})), true, 2,
                    "Файл закончился раньше"},
            {"cycle beyond 100", 1,
                    file(joined({section(1, 1, "1", false, amps, {"1 2 3"}),
                            section(150, 1, "1", false, amps, {"1 2 3"})})),
                    true, 1, "Файл открыт только до 100-го цикла"},
            {"step beyond 10", 1, file(section(1, 11, "1", false, amps, {"1 2 3"})), true, 0,
                    "Раздел цикла 1, шага 11 вне циклов 1..100 или шагов 1..10"},
            {"unknown unit", 1, file(section(1, 1, "1", false, unitsLine(true, "ZZ"), {"1 2 3"})),
                    true, 1, "Неизвестная единица тока в строке 7"},
            {"not a number", 1, file(section(1, 1, "x1", false, amps, {})), true, 0,
                    "Ошибка в строке 5: \"Точек: x1\" не содержит целого числа"},
            {"malformed lines", 3, columnsFile({"1 2", "", "текст", "3", "4 5"}), true, 2,
                    "Пропущено строк без нужных чисел: 2, первая из них - строка 11"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenDataStore store;
        ImportReport report = ImportTextFile(store, c.kind, c.text, "bad.txt", false);
        EXPECT_EQ(report.BlockAdded, c.block);
        // A file that cannot be opened must add no block, whereas a file with a fault further down
        // keeps the block and the points read up to there.
        EXPECT_EQ(store.BlockCount(), c.block ? 1 : 0);
        EXPECT_FALSE(report.Complete);
        // Without a block there is no block 1 to look into.
        if (c.block) {
            EXPECT_EQ(store.block(1).step(1, 1).DcCount, c.dcPoints);
        }
        EXPECT_TRUE(memoHas(report, c.memo));
        // A count of 1000000000 followed by two points must be reported as an early end of the
        // file. The point limit depends on the points really read, not on those announced.
        EXPECT_FALSE(memoHas(report, "Превышено"));
        EXPECT_FALSE(memoHas(report, "Файл полностью открыт"));
    }
}

TEST(Import, PointLimitOnlyWhenItStoppedTheReading)
{
    std::vector<std::string> rows = {"Заголовок", "t E I"};
    // Exactly the allowed number of rows is built first. The import must call that complete, and
    // only the row added afterwards may trigger the limit.
    for (int k = 0; k < ImportPointLimit; ++k)
        rows.push_back(std::to_string(k) + " 1 2");
    OpenDataStore store;
    ImportReport exact = ImportTextFile(store, 6, file(rows), "a.txt", false);
    EXPECT_TRUE(exact.Complete);
    EXPECT_FALSE(memoHas(exact, "Превышено"));
    rows.push_back("1 1 1");
    ImportReport over = ImportTextFile(store, 6, file(rows), "b.txt", false);
    EXPECT_TRUE(over.PointLimit);
    EXPECT_FALSE(over.Complete);
    // The second import went into the same store and so became block 2. It keeps the full 50000
    // points and leaves out the one beyond.
    EXPECT_EQ(store.block(2).step(1, 1).DcCount, ImportPointLimit);
    EXPECT_EQ(over.Memo.back(),
            "Превышено количество открываемых данных, файл открыт не полностью, "
            "должно быть не более 50000 точек данных");
}

TEST(Import, RefusedWithAHundredBlocksOpen)
{
    OpenDataStore store;
    for (int b = 0; b < OpenDataStore::MaxBlocks; ++b)
        ASSERT_TRUE(store.appendBlock(DataBlock{}));
    // The nodes are counted once the store is full, so a refused import that left part of its tree
    // behind would be noticed.
    std::int32_t nodes = store.Tree.count();
    ImportReport report = ImportTextFile(store, 3, columnsFile({"1 2"}), "f.txt", false);
    EXPECT_TRUE(report.Refused);
    EXPECT_EQ(store.BlockCount(), 100);
    EXPECT_EQ(store.Tree.count(), nodes);
    EXPECT_TRUE(memoHas(report, "Открыто уже 100 блоков"));
}

// Random bytes and mutated files of every kind: the import never fails, and what it adds keeps
// the store's counts and tree in step.
TEST(Import, SurvivesRandomInput)
{
    // A fixed seed gives the same damaged files on every run.
    std::mt19937 random(20240601);
    const std::string seeds[] = {
            file(joined({section(1, 2, "2", false, unitsLine(true, "мкА"), {"0 0.5 2", "1 0.6 3"}),
                    section(1, 2, "1", true, unitsLine(true, "мкА"), {"1000 12.5 -3.25"})})),
            columnsFile({"1 2", "3 4"}), file({"a", "b", "1 2 3"})};
    for (int round = 0; round < 400; ++round) {
        std::string text = seeds[static_cast<std::size_t>(round) % std::size(seeds)];
        int edits = static_cast<int>(random() % 20);
        // Erasing can use up the whole text, and a position in an empty one would mean a remainder
        // by zero.
        for (int k = 0; k < edits && !text.empty(); ++k) {
            std::size_t at = random() % text.size();
            switch (random() % 3) {
            case 0:
                text[at] = static_cast<char>(random() % 256);
                break;
            case 1:
                // Up to eight bytes go at once. Near the end erase stops at the last byte, so the
                // length needs no check.
                text.erase(at, 1 + random() % 8);
                break;
            default:
                // The literal has 17 characters, so index 17 picks its closing zero byte, and NUL
                // bytes get into the text too.
                text.insert(at, 1, "0123456789 -.\r\n\tu"[random() % 18]);
                break;
            }
        }
        OpenDataStore store;
        // The kind is drawn independently of the seed file, so many rounds read a file as a kind
        // it was not made for.
        int kind = 1 + static_cast<int>(random() % 6);
        ImportReport report = ImportTextFile(store, kind, text, "r.txt", round % 2 == 0);
        ASSERT_EQ(store.BlockCount(), report.BlockAdded ? 1 : 0);
        // A parent with a smaller number than its child means that each node was added after its
        // parent and that the tree has no loops.
        for (std::int32_t p = 1; p <= store.Tree.count(); ++p)
            ASSERT_LT(store.Tree.node(p).Parent, p);
        if (!report.BlockAdded)
            continue;
        const DataBlock &blk = store.block(1);
        for (int c = 1; c <= MaxCycles; ++c) {
            for (int s = 1; s <= MaxSteps && blk.hasCycle(c); ++s) {
                const StepRecord &st = blk.step(c, s);
                // Points are numbered from 1, so 3 points need a series of at least 4 values. A
                // step without points may have an empty series, hence the extra place only when
                // the count is above zero.
                ASSERT_GE(static_cast<std::int32_t>(st.T.size()), st.DcCount + (st.DcCount > 0));
                ASSERT_GE(static_cast<std::int32_t>(st.F.size()), st.AcCount + (st.AcCount > 0));
            }
        }
    }
}
