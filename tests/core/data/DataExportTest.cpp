/*
 * Exercises the exports of measured data by filling a store in memory, writing into a temporary
 * folder and comparing the result with lines, names or cells worked out by hand. An OpenDataStore
 * is exported as text, impedance .z files or a workbook; a LiveDataStore has one channel written
 * as files beside a data file. Workbooks are read back through openpyxl, compared part by part
 * with one libxlsxwriter makes alone, or searched as raw sheet markup. Expected texts are exact,
 * so a change of spacing, number form or row order in the exporters fails here. One test switches
 * the process's numeric locale through CommaLocale, which sets "C" when it ends.
 */
#include "core/data/DataExport.h"

#include "core/common/Cp1251.h"
#include "core/common/NumericHelpers.h"
#include "core/data/ChannelCompanionFiles.h"
#include "core/data/TestFiles.h"
#include "core/device/LiveDataStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <xlsxwriter.h>

using namespace ovalis;
using namespace ovalis::data;
using namespace ovalis::data::test;

namespace {

// The gap the text and .z exports put after each value, the last one in a row included, so
// expected rows end in sixteen spaces too.
const std::string B16(16, ' ');

/// Two blocks of one name: block 1 cycle 1 step 1 with DC and impedance points and its
/// attributes; block 2 cycle 2 step 3 (hidden, an unknown control code) and an impedance-only
/// step.
OpenDataStore exportStore()
{
    OpenDataStore store;
    DataBlock a;
    // In order: name, date, time, channel number, user comment and device, as the attribute lines
    // of the text export show them.
    a.Header = {"Опыт", "01.02.2024", "10:00:00", 2, "первый", "P-8", 0};
    // Differs from the logical cycle number 1, so an export that mixed up the two would be caught.
    a.cycle(1).PhysicalCycle = 4;
    StepRecord &s1 = a.step(1, 1);
    s1.Shown = 1;
    s1.Control = 1;
    s1.OcpBefore = 0.5;
    s1.ScanRate = 0.05;
    s1.DeviceComment = "Конец";
    // Arguments are time, potential, current; for an impedance point they are frequency, Re, Im.
    // The live store's points further down use another order.
    s1.appendDcPoint(0.0, 0.1, 1e-6);
    s1.appendDcPoint(10.0, 0.2, -2.5e-6);
    s1.appendAcPoint(1000.0, 12.5, -3.25);
    store.appendBlock(std::move(a));
    DataBlock b;
    b.Header.Name = "Опыт";
    b.cycle(2).PhysicalCycle = 2;
    StepRecord &s3 = b.step(2, 3);
    // With this code the text export leaves the work type blank and writes the scan rate without a
    // unit, while code 1 gives "Потенциостат" and "В/с.".
    s3.Control = 7;
    // Times start again below the 10 s that ended block 1, which is what tells running-on times
    // from plain ones.
    s3.appendDcPoint(1.0, 0.3, 1e-5);
    s3.appendDcPoint(2.0, 0.25, 0.0);
    // With no DC points this step is left out of the text export, yet it still gets an impedance
    // file of its own.
    b.step(2, 4).appendAcPoint(50.0, 1.5, 0.5);
    store.appendBlock(std::move(b));
    return store;
}

// Builds the expected file: UTF-8 literals become CP1251 and each line, the last as well, ends in
// CRLF. No lines give an empty string.
std::string cp1251Lines(const std::vector<std::string> &lines)
{
    std::string bytes;
    for (const std::string &line : lines)
        bytes += common::utf8ToCp1251(line) + "\r\n";
    return bytes;
}

// Reads without any line-end translation. A failed read is recorded as a test failure and gives an
// empty string, so the test goes on to its comparison instead of touching a missing value.
std::string readBytes(const fs::path &file)
{
    auto bytes = common::readWholeFile(file);
    EXPECT_TRUE(bytes) << file;
    return bytes ? *bytes : std::string();
}

const std::string TimeHeader =
        "Время, с.,                   Потенциал, В,                   Ток, А";
const std::string AcHeader = "Частота, Гц,                   Re, Ом,                   Im, Ом";

using DataExport = TemporaryFolder;

} // namespace

TEST_F(DataExport, TextWithAttributesAndTimesRunningOn)
{
    OpenDataStore store = exportStore();
    ExportOptions options;
    // Mode 2 writes a decimal comma, mode 1 a decimal point.
    options.SeparatorMode = 2;
    options.Attributes = true;
    // Block 2's times are shifted by the last time before them: 1 and 2 follow 10 and come out as
    // 11 and 12.
    options.TimesRunOn = true;
    fs::path file = dir / "export.txt";
    ASSERT_TRUE(WriteExportTextFile(store, options, file));
    // The scope is left at its default, so the hidden step 3 is expected as well. Potentials and
    // currents that were never set read "не измерялся", and block 2's unset header fields leave
    // their labels with nothing after them.
    EXPECT_EQ(readBytes(file),
            cp1251Lines({"u", "", "Блок 1Опыт", "Название блока данных:     Опыт",
                    "Дата регистрации данных:   01.02.2024", "Время регистрации данных:  10:00:00",
                    "Комментарий пользователя:  первый", "Прибор:        P-8", "Номер канала:  2",
                    "", "Цикл 1, Шаг 1", "Физический номер цикла: 4",
                    "Комментарий пользователя к шагу данных: ", "Приборный комментарий: Конец",
                    "Тип работы: Потенциостат", "Потенциал РЦ \"До\" (Вольт)     : 0,5",
                    "Потенциал РЦ \"После\" (Вольт)  : не измерялся",
                    "Потенциал установления (Вольт): не измерялся",
                    "Ток установления (Ампер)      : не измерялся", "Скорость развертки: 0,05 В/с.",
                    "Количество точек данных: 2", TimeHeader,
                    "0" + B16 + "0,1" + B16 + "1E-6" + B16,
                    "10" + B16 + "0,2" + B16 + "-2,5E-6" + B16, "", AcHeader,
                    "1000" + B16 + "12,5" + B16 + "-3,25" + B16, "u", "", "Блок 2Опыт",
                    "Название блока данных:     Опыт", "Дата регистрации данных:   ",
                    "Время регистрации данных:  ", "Комментарий пользователя:  ", "Прибор:        ",
                    "Номер канала:  0", "", "Цикл 2, Шаг 3", "Физический номер цикла: 2",
                    "Комментарий пользователя к шагу данных: ", "Приборный комментарий: ",
                    "Тип работы: ", "Потенциал РЦ \"До\" (Вольт)     : не измерялся",
                    "Потенциал РЦ \"После\" (Вольт)  : не измерялся",
                    "Потенциал установления (Вольт): не измерялся",
                    "Ток установления (Ампер)      : не измерялся", "Скорость развертки: 0 ",
                    "Количество точек данных: 2", TimeHeader,
                    "11" + B16 + "0,3" + B16 + "1E-5" + B16,
                    "12" + B16 + "0,25" + B16 + "0" + B16}));
}

// The same store with attributes off: first the shown steps, then the selected step alone. A block
// whose steps all fall outside the scope still keeps its title, as block 2 does here.
TEST_F(DataExport, TextOfDataOnlyTakesTheScope)
{
    OpenDataStore store = exportStore();
    ExportOptions options;
    options.SeparatorMode = 1;
    options.Scope = ExportScope::Shown;
    fs::path file = dir / "export.txt";
    ASSERT_TRUE(WriteExportTextFile(store, options, file));
    EXPECT_EQ(readBytes(file),
            cp1251Lines({"u", "", "Блок 1Опыт", "", "Цикл 1, Шаг 1", TimeHeader,
                    "0" + B16 + "0.1" + B16 + "1E-6" + B16,
                    "10" + B16 + "0.2" + B16 + "-2.5E-6" + B16, "", AcHeader,
                    "1000" + B16 + "12.5" + B16 + "-3.25" + B16, "u", "", "Блок 2Опыт"}));

    // The first three numbers pick block 2, cycle 2, step 3, which is hidden: the active scope
    // goes by the selection and not by the shown mark.
    store.Selection = {2, 2, 3, 1, 0, 0};
    options.Scope = ExportScope::Active;
    ASSERT_TRUE(WriteExportTextFile(store, options, file));
    auto lines = fileLines(file);
    // Three lines for block 1 (the mark, an empty line, its title), three for block 2, then an
    // empty line, the step title, the column header and two points: 3 + 3 + 1 + 1 + 1 + 2 = 11.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[7], "Цикл 2, Шаг 3");
    // The time is 1 and not 11, because times are not set to run on here.
    EXPECT_EQ(lines[9], "1" + B16 + "0.3" + B16 + "1E-5" + B16);

    // An empty store is still a successful export: it replaces the file left by the previous call
    // with one of zero bytes.
    OpenDataStore empty;
    ASSERT_TRUE(WriteExportTextFile(empty, options, file));
    EXPECT_EQ(readBytes(file), "");
}

// Each step with impedance points gets its own file, named from the chosen name, the block name,
// the cycle and the step. Block names may repeat or hold characters a file name can't, and the
// names must still come out distinct and usable.
TEST_F(DataExport, ImpedanceFilesGetDistinctNames)
{
    OpenDataStore store = exportStore();
    store.block(2).Header.Name = "Опыт";
    store.block(1).step(1, 1).appendAcPoint(2000.0, 10.0, 0.0);
    ExportOptions options;
    options.SeparatorMode = 2;
    auto written = WriteImpedanceZFiles(store, options, dir / "imp.z");
    ASSERT_TRUE(written);
    ASSERT_EQ(written->size(), 2u);
    EXPECT_EQ((*written)[0], dir / "imp_Опыт_Cy-1_St-1.z");
    // The second block of the same name gets "_2" after the name. Cycle and step numbers alone
    // would not keep two blocks apart if these matched.
    EXPECT_EQ((*written)[1], dir / "imp_Опыт_2_Cy-2_St-4.z");
    // A .z file holds Im with its sign turned: -3.25 is written as 3,25. An Im of zero must stay
    // "0" and not become "-0".
    EXPECT_EQ(readBytes((*written)[0]),
            "1000" + B16 + "12,5" + B16 + "3,25" + B16 + "\r\n" + "2000" + B16 + "10" + B16 + "0"
                    + B16 + "\r\n");

    // A slash would make the name a path into another folder, so it is replaced with an
    // underscore.
    store.block(1).Header.Name = "a/b";
    written = WriteImpedanceZFiles(store, options, dir / "imp");
    ASSERT_TRUE(written);
    EXPECT_EQ((*written)[0], dir / "imp_a_b_Cy-1_St-1.z");
    // The names start with the whole name chosen, less its ".z": a dot in it is kept.
    for (const char *chosen : {"imp 0.5", "imp 0.5.Z"}) {
        SCOPED_TRACE(chosen);
        written = WriteImpedanceZFiles(store, options, dir / chosen);
        ASSERT_TRUE(written);
        EXPECT_EQ((*written)[0], dir / "imp 0.5_a_b_Cy-1_St-1.z");
    }
    // The export doesn't create a missing folder; it fails.
    EXPECT_FALSE(WriteImpedanceZFiles(store, options, dir / "нет" / "imp.z"));
}

// What a save asks about before it writes is what it then writes, file for file, so that no
// file it replaces goes unasked.
TEST_F(DataExport, ListedImpedanceFilesAreTheFilesWritten)
{
    OpenDataStore store = exportStore();
    store.block(1).step(1, 1).appendAcPoint(2000.0, 10.0, 0.0);
    ExportOptions options;
    for (ExportScope scope : {ExportScope::All, ExportScope::Shown})
        for (const char *chosen : {"imp.z", "imp 0.5", "imp 0.5.Z"}) {
            SCOPED_TRACE(chosen);
            options.Scope = scope;
            // Listed before the write with the same store, options and chosen name. The vectors
            // are compared as they stand, so the order must agree as well as the names.
            const std::vector<fs::path> listed = ImpedanceZFileNames(store, options, dir / chosen);
            auto written = WriteImpedanceZFiles(store, options, dir / chosen);
            ASSERT_TRUE(written);
            EXPECT_EQ(listed, *written);
            // The shown scope drops block 2's impedance step, which was never marked as shown, and
            // leaves one file of the two.
            EXPECT_EQ(listed.size(), scope == ExportScope::All ? 2u : 1u);
        }
}

TEST_F(DataExport, ListedChannelCompanionsAreTheFilesWritten)
{
    device::LiveDataStore live;
    {
        auto ch = live.channel(3);
        ch->CurrentCycle = 2;
        ch->setCycleUsed(1);
        ch->setCycleUsed(2);
        // Step numbers with gaps: the names must carry the real cycle and step numbers, not a
        // running count of files.
        for (auto [c, s] : {std::pair{1, 1}, std::pair{1, 3}, std::pair{2, 2}}) {
            device::StepData &st = *ch->step(c, s);
            st.setDcPointCount(1);
            // Point indices start at 1. The live store keeps a DC point as potential, current,
            // time and an impedance point as Re, Im, frequency, so the time or frequency comes
            // last, unlike in StepRecord.
            st.setDcPoint(1, {0.5F, 1e-3F, 2.0F});
            st.setAcPointCount(1);
            st.setAcPoint(1, {1.0F, -2.0F, 100.0F});
        }
        ch->step(2, 1)->setDcPointCount(1); // DC points only: no impedance file
    }

    // One choice of companions for a data file. The first flag of `which` asks for the text file,
    // the second for the .z files; `files` holds the names in the order the listing must give
    // them.
    struct Case
    {
        const char *dataFile;
        ChannelCompanions which;
        std::vector<std::string> files;
    };

    // Just the final extension is taken off, in either letter case, so the dot in "run 0.6 V"
    // survives. With both flags off nothing is listed or written.
    const Case cases[] = {
            {"run 0.6 V.vdf", {true, false}, {"run 0.6 V.txt"}},
            {"run 0.6 V.vdf", {false, true},
                    {"run 0.6 V_Cy-1_St-1.z", "run 0.6 V_Cy-1_St-3.z", "run 0.6 V_Cy-2_St-2.z"}},
            {"Опыт.VDF", {true, true},
                    {"Опыт.txt", "Опыт_Cy-1_St-1.z", "Опыт_Cy-1_St-3.z", "Опыт_Cy-2_St-2.z"}},
            {"a.b.vdf", {false, false}, {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dataFile);
        // A folder for each case, so that the directory scan below finds that case's files and no
        // leftovers.
        const fs::path folder = dir / std::to_string(++n);
        fs::create_directory(folder);
        std::vector<fs::path> expected;
        for (const std::string &name : c.files)
            expected.push_back(folder / name);
        // Compared before the sort below, so this also checks the listing's order: the text first,
        // then the .z files by cycle and step.
        EXPECT_EQ(ChannelCompanionFileNames(live, 3, folder / c.dataFile, c.which), expected);
        ASSERT_TRUE(WriteChannelCompanions(live, 3, folder / c.dataFile, c.which));
        std::vector<fs::path> found;
        for (const auto &entry : fs::directory_iterator(folder))
            found.push_back(entry.path());
        // A directory is read in no defined order, so both sides are sorted before they are
        // compared.
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
    }
}

// Takes the planned rows from ExportWorkbookRows, checks some against values worked out by hand,
// then writes the workbook and has openpyxl read it. The cells read must match the plan in number,
// place, type and value.
TEST_F(DataExport, WorkbookCellsReadBackByAnIndependentReader)
{
    if (std::system("/usr/bin/python3 -c 'import openpyxl' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    OpenDataStore store = exportStore();
    // More digits than an export keeps: the cells are expected as 0.123457 and 1.23457e-7, six
    // significant digits.
    store.block(1).step(1, 1).appendDcPoint(20.0, 0.123456789, 1.23456789e-7);
    ExportOptions options;
    // The decimal mark is a text files' choice: a workbook holds numbers.
    options.SeparatorMode = 2;
    options.Attributes = true;
    // Keyed by row and column, both from 1, as openpyxl reports them. Empty cells are left out
    // because the script below skips them too.
    std::map<std::pair<int, int>, WorkbookCell> expected;
    auto planned = ExportWorkbookRows(store, options, [&](std::int32_t row, const WorkbookRow &c) {
        for (int col = 0; col < 3; ++col) {
            if (!c[static_cast<std::size_t>(col)].empty())
                expected[{row, col + 1}] = c[static_cast<std::size_t>(col)];
        }
    });
    ASSERT_TRUE(planned);
    // 10 rows to begin with, 12 for each of two blocks, and 20 plus its points for each step that
    // has DC points: 10 + 24 + 24 + 22 = 80. The impedance-only step adds nothing.
    EXPECT_EQ(planned->ReportedRows, 10 + 2 * 12 + (20 + 3 + 1) + (20 + 2));
    EXPECT_FALSE(planned->Cut);
    // Rows by hand: the block attributes, two empty rows, the block title, then the step.
    const std::pair<std::pair<int, int>, WorkbookCell> cells[] = {
            {{1, 1}, "Название блока данных:    "}, {{1, 3}, "Опыт"}, {{9, 1}, "Блок 1Опыт"},
            {{11, 1}, "Цикл 1, Шаг 1"}, {{20, 1}, "Скорость развертки: (В/с.)"},
            {{20, 3}, WorkbookCell::number(0.05)}, {{22, 2}, "Потенциал, В"},
            {{25, 2}, WorkbookCell::number(0.123457)}, {{25, 3}, WorkbookCell::number(1.23457e-7)},
            {{27, 1}, "Частота, Гц"}};
    for (const auto &[at, cell] : cells) {
        SCOPED_TRACE(::testing::Message() << at.first << ":" << at.second);
        ASSERT_EQ(expected.count(at), 1u);
        EXPECT_EQ(expected.at(at).isNumber(), cell.isNumber());
        EXPECT_EQ(expected.at(at).text(), cell.text());
        // A relative tolerance, since the currents are many orders smaller than the times; an
        // expected zero must match exactly.
        EXPECT_NEAR(expected.at(at).value(), cell.value(), std::abs(cell.value()) * 1e-15);
    }
    // The third DC point is in row 25 and the impedance header in row 27, with an empty row
    // between them.
    EXPECT_EQ(expected.count({26, 1}), 0u);

    fs::path file = dir / "книга.xlsx";
    auto written = WriteExportWorkbook(store, options, file);
    ASSERT_TRUE(written) << written.message();
    fs::path dump = dir / "cells.txt";
    // Dumps a line per column range, marked W, then a line per filled cell as
    // row|column|type|value. Python's repr gives a number enough digits to read back as the same
    // double.
    std::string script = "import openpyxl,sys\n"
                         "ws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                         "out=open(sys.argv[2],'w',encoding='utf-8')\n"
                         "for d in ws.column_dimensions.values():\n"
                         " out.write('W%d-%d=%d\\n'%(d.min,d.max,int(d.width)))\n"
                         "for row in ws.iter_rows():\n"
                         " for c in row:\n"
                         "  if c.value is not None:\n"
                         "   v=repr(c.value) if c.data_type=='n' else c.value\n"
                         "   out.write('%d|%d|%s|%s\\n'%(c.row,c.column,c.data_type,v))\n";
    // The unnamed stream is closed at the end of this statement, so the script is complete on disk
    // before Python starts.
    std::ofstream(dir / "dump.py") << script;
    std::string command = "/usr/bin/python3 '" + (dir / "dump.py").string() + "' '" + file.string()
            + "' '" + dump.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(dump);
    std::string line;
    std::map<std::pair<int, int>, WorkbookCell> read;
    std::vector<std::string> widths;
    while (std::getline(in, line)) {
        if (line.rfind("W", 0) == 0) {
            widths.push_back(line);
            continue;
        }
        int row = 0;
        int col = 0;
        char type = 0;
        int consumed = 0;
        // %n stores how many characters were read but isn't counted in the result, hence 3. The
        // value is then cut out by position, which keeps its spaces and any further bars.
        ASSERT_EQ(std::sscanf(line.c_str(), "%d|%d|%c|%n", &row, &col, &type, &consumed), 3);
        std::string value = line.substr(static_cast<std::size_t>(consumed));
        ASSERT_TRUE(type == 's' || type == 'n') << line;
        read[{row, col}] = type == 'n' ? WorkbookCell::number(std::stod(value)) : value;
    }
    // Equal sizes, together with finding each expected cell below, mean the sheet holds no extra
    // cells either.
    ASSERT_EQ(read.size(), expected.size());
    for (const auto &[at, cell] : expected) {
        SCOPED_TRACE(::testing::Message() << at.first << ":" << at.second);
        ASSERT_EQ(read.count(at), 1u);
        EXPECT_EQ(read.at(at).isNumber(), cell.isNumber());
        EXPECT_EQ(read.at(at).text(), cell.text());
        EXPECT_NEAR(read.at(at).value(), cell.value(), std::abs(cell.value()) * 1e-15);
    }
    // The three columns are 22 characters wide; the reader reports the range they share and
    // adds the cell padding to the width, which it then shows truncated.
    EXPECT_EQ(widths, std::vector<std::string>{"W1-3=22"});
}

/// The workbook the library writes of `rows` through its own cell calls, with the settings
/// WriteWorkbook uses: the reference for the rows WriteWorkbook writes itself.
void writeWithTheLibraryAlone(const fs::path &file, const std::vector<WorkbookRow> &rows)
{
    // The settings keep a bare pointer into this string, so it has to live until workbook_close.
    std::string folder = file.parent_path().string();
    lxw_workbook_options settings{};
    // In this mode the library writes rows out as it goes, so the cells must be handed over in row
    // order.
    settings.constant_memory = LXW_TRUE;
    settings.tmpdir = folder.data();
    lxw_workbook *workbook = workbook_new_opt(file.string().c_str(), &settings);
    // A failed ASSERT leaves this helper alone; the calling test carries on and compares whatever
    // file there is.
    ASSERT_NE(workbook, nullptr);
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    ASSERT_EQ(worksheet_set_column(sheet, 0, 2, 22, nullptr), LXW_NO_ERROR);
    bool fourth = false;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const WorkbookCell &cell = rows[r][c];
            const auto row = static_cast<lxw_row_t>(r);
            const auto col = static_cast<lxw_col_t>(c);
            fourth = fourth || (c == 3 && !cell.empty());
            if (cell.isNumber())
                worksheet_write_number(sheet, row, col, cell.value(), nullptr);
            else if (!cell.empty())
                worksheet_write_string(sheet, row, col, cell.text().c_str(), nullptr);
        }
    }
    // The fourth column gets its width after the rows, because the loop has to find out first
    // whether any row fills it.
    if (fourth) {
        ASSERT_EQ(worksheet_set_column(sheet, 3, 3, 22, nullptr), LXW_NO_ERROR);
    }
    ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);
}

TEST_F(DataExport, WorkbookRowsAreTheLibrarysOwnBytes)
{
    // Numbers where printf's 16 significant digits differ from the shortest form, at the
    // edges of its fixed and exponent forms, the extremes, and the rounded points of an export;
    // rows of text, mixed rows, rows that are not finite and empty rows between them.
    const double edges[] = {0.0, -0.0, 1.0, 0.1, 0.1 + 0.2, 8.1, 1.0 / 3, -2.0 / 3, 9.95, 1e15,
            1e16, 9999999999999998.0, 123456789012345678.0, 1e-4, 1e-5, 0.00012345, 5e-324,
            2.2250738585072014e-308, 1.7976931348623157e308, -1.25e-6, 1e21, 0.008999999999999999,
            58.954, 0.5589499999999999, common::RoundSignificant5(-6.6046e-07)};
    std::vector<WorkbookRow> rows;
    rows.push_back({"Время, с.", "Потенциал, В", " Ток, А "});
    for (std::size_t k = 0; k + 2 < std::size(edges); k += 3)
        rows.push_back({WorkbookCell::number(edges[k]), WorkbookCell::number(edges[k + 1]),
                WorkbookCell::number(edges[k + 2])});
    rows.push_back({});
    rows.push_back({"", "", WorkbookCell::number(-0.5)});
    rows.push_back({"Скорость развертки: (В/с.)", "", WorkbookCell::number(0.05)});
    rows.push_back({WorkbookCell::number(1.0), "", WorkbookCell::number(2.0)});
    rows.push_back({WorkbookCell::number(std::nan("")),
            WorkbookCell::number(std::numeric_limits<double>::infinity()),
            WorkbookCell::number(3.0)});
    rows.push_back({WorkbookCell::number(4.0), "<&>", ""});
    // A fixed seed, so a failing number comes back on the next run.
    std::mt19937_64 bits(20240601);
    for (int k = 0; k < 3000; ++k) {
        WorkbookRow row;
        // Fills all the cells of a row. Random bit patterns spread over the range of doubles, and
        // infinities and NaNs are drawn again. In even rows x is then scaled to the magnitude 2^(k
        // % 60 - 40) before rounding: with k = 42 and x = 12, ilogb is 3, the shift is -3 + 42 -
        // 40 = -1, and 12 becomes 6 times 2^0 scaled by ldexp, that is 12 / 2 = 6.
        for (WorkbookCell &cell : row) {
            double x = 0.0;
            do {
                const std::uint64_t pattern = bits();
                std::memcpy(&x, &pattern, sizeof x);
            } while (!std::isfinite(x));
            // Every other number as an export rounds it, from a magnitude a measurement has.
            cell = WorkbookCell::number(
                    k % 2 ? x
                          : common::RoundSignificant5(std::ldexp(x, -std::ilogb(x) + k % 60 - 40)));
        }
        rows.push_back(row);
    }
    rows.push_back({"Частота, Гц", "", ""});

    fs::path ours = dir / "ours.xlsx";
    ASSERT_TRUE(WriteWorkbook(ours, [&](const WorkbookSink &sink) {
        // The sink counts rows from 1, the library from 0.
        for (std::size_t r = 0; r < rows.size(); ++r)
            sink(static_cast<std::int32_t>(r + 1), rows[r]);
    }));
    fs::path library = dir / "library.xlsx";
    writeWithTheLibraryAlone(library, rows);
    // Every part alike but the creation time in the document properties.
    std::ofstream(dir / "compare.py")
            << "import sys,zipfile\n"
               "a,b=(zipfile.ZipFile(f) for f in sys.argv[1:3])\n"
               "assert a.namelist()==b.namelist(), (a.namelist(), b.namelist())\n"
               "for n in a.namelist():\n"
               " if n!='docProps/core.xml' and a.read(n)!=b.read(n):\n"
               "  x,y=a.read(n),b.read(n)\n"
               "  i=next(i for i in range(min(len(x),len(y))) if x[i]!=y[i])\n"
               "  sys.exit('%s differs at %d: %r / %r'%(n,i,x[i-60:i+60],y[i-60:i+60]))\n";
    // The parts are compared unpacked, and their names must come in the same order. A failed
    // assert or sys.exit with a message ends Python with a nonzero status, which the check below
    // turns into a failure.
    std::string command = "/usr/bin/python3 '" + (dir / "compare.py").string() + "' '"
            + ours.string() + "' '" + library.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);

    // A row again, or one before the last, is refused: the sheet is written as it goes.
    for (std::int32_t again : {1, 2}) {
        SCOPED_TRACE(again);
        fs::path refused = dir / "refused.xlsx";
        EXPECT_FALSE(WriteWorkbook(refused, [&](const WorkbookSink &sink) {
            sink(1, {"a", "", ""});
            sink(2, rows[1]);
            sink(again, rows[2]);
        }));
        // A refused write must not leave a partial workbook behind.
        EXPECT_FALSE(fs::exists(refused));
    }
}

/// The markup of the first sheet of a workbook, unpacked through `folder`.
std::string sheetXml(const fs::path &file, const fs::path &folder)
{
    // One fixed name for the unpacked sheet, so a second call with the same folder overwrites the
    // first result; the caller gets the bytes as a string.
    fs::path sheet = folder / "sheet.xml";
    std::string command = "/usr/bin/python3 -c \"import sys,zipfile; "
                          "open(sys.argv[2],'wb').write(zipfile.ZipFile(sys.argv[1])"
                          ".read('xl/worksheets/sheet1.xml'))\" '"
            + file.string() + "' '" + sheet.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return readBytes(sheet);
}

/// The process's numbers in a locale whose decimal mark is a comma, as the window library sets
/// it from a Russian environment, for as long as this lives; `active` is false when this
/// machine has no such locale and cannot make one.
class CommaLocale
{
public:
    // Tries the installed locale first. Failing that, it builds one into `folder` with localedef,
    // points LOCPATH there and tries again. Each early return before that leaves `active` false.
    explicit CommaLocale(const fs::path &folder)
    {
        if (use())
            return;
        // A machine without the locale built can build it from its sources.
        if (!fs::exists("/usr/share/i18n/locales/ru_RU"))
            return;
        // The built locale's directory bears the very name use() asks setlocale for; that is how
        // it is found under LOCPATH.
        std::string command = "localedef -i ru_RU -f UTF-8 '" + (folder / "ru_RU.UTF-8").string()
                + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return;
        ::setenv("LOCPATH", folder.c_str(), 1);
        m_path = true;
        use();
    }

    ~CommaLocale()
    {
        // The locale belongs to the whole process, so without this later tests would go on
        // printing and parsing numbers with a comma.
        std::setlocale(LC_NUMERIC, "C");
        if (m_path)
            ::unsetenv("LOCPATH");
    }

    bool active = false;

private:
    bool use()
    {
        // setlocale returns null for an unknown locale, and the decimal mark is then not looked
        // at. The mark is checked because a locale by that name need not use a comma.
        active = std::setlocale(LC_NUMERIC, "ru_RU.UTF-8")
                && std::string(std::localeconv()->decimal_point) == ",";
        return active;
    }

    // True when this object set LOCPATH, so the destructor knows to remove it.
    bool m_path = false;
};

TEST_F(DataExport, WorkbookNumbersKeepTheirPointInACommaLocale)
{
    // Has to exist before the write and live through it, since number formatting looks at the
    // locale at the moment of printing.
    CommaLocale comma(dir);
    if (!comma.active)
        GTEST_SKIP() << "no locale with a decimal comma on this machine";
    fs::path file = dir / "книга.xlsx";
    // A row of numbers alone, and one the library writes with its text.
    ASSERT_TRUE(WriteWorkbook(file, [](const WorkbookSink &sink) {
        sink(1, {WorkbookCell::number(0.5), WorkbookCell::number(-1.25e-6), ""});
        sink(2, {"Скорость развертки:", "", WorkbookCell::number(0.05)});
    }));
    const std::string xml = sheetXml(file, dir);
    // The column width and the page margin are fractions too, so a comma could get into them as
    // well as into the cells. The width is the 22 characters set plus the cell padding.
    for (const char *part : {"<v>0.5</v>", "<v>-1.25E-06</v>", "<v>0.05</v>",
                 "width=\"22.7109375\"", "left=\"0.7\""}) {
        SCOPED_TRACE(part);
        EXPECT_NE(xml.find(part), std::string::npos);
    }
}

// A number read from a text keeps the digits of that text, while the same value given as a
// computed number is printed to 16 digits: "996.07" stays 996.07 in column D but is
// 996.0700000000001 in column A. A decimal comma becomes a point.
TEST_F(DataExport, WorkbookNumbersReadFromATextAreWrittenAsShown)
{
    // Texts a table shows, the digits the sheet holds for each, and what printf's 16 digits
    // would have written where they differ.
    const std::array<const char *, 3> shown[] = {{"996.07", "996.07", "996.0700000000001"},
            {"996,07", "996.07", nullptr}, {"0,1", "0.1", nullptr},
            {"-1,2345E-07", "-1.2345E-07", nullptr}, {"0.00012345", "0.00012345", nullptr},
            {"100000", "100000", nullptr}, {"1e+16", "1E+16", nullptr}, {"4", "4", nullptr}};
    fs::path file = dir / "таблица.xlsx";
    ASSERT_TRUE(WriteWorkbook(file, [&](const WorkbookSink &sink) {
        // Must advance once per case, in step with the counter of the checking loop, because the
        // cell addresses searched for are built from it.
        std::int32_t row = 1;
        for (const auto &[text, digits, printf16] : shown)
            sink(row++,
                    {printf16 ? WorkbookCell::number(std::stod(text)) : WorkbookCell(), "", "",
                            WorkbookCell::fromTyped(text)});
    }));
    const std::string xml = sheetXml(file, dir);
    std::int32_t row = 1;
    for (const auto &[text, digits, printf16] : shown) {
        SCOPED_TRACE(text);
        const std::string at = std::to_string(row++);
        EXPECT_NE(xml.find("<c r=\"D" + at + "\"><v>" + digits + "</v>"), std::string::npos);
        // A number computed, not read from a text, keeps the 16 digits.
        if (printf16) {
            EXPECT_NE(xml.find("<c r=\"A" + at + "\"><v>" + printf16 + "</v>"), std::string::npos);
        }
    }
    // The fourth column is as wide as the first three.
    EXPECT_NE(xml.find("<col min=\"4\" max=\"4\" width=\"22.7109375\""), std::string::npos);
}

TEST_F(DataExport, WorkbookBeyondItsRowBudgetIsRefusedUnwritten)
{
    OpenDataStore store;
    DataBlock blk;
    // Far fewer than the 1,048,576 rows an xlsx sheet can hold, so the refusal comes from the
    // exporter's own budget and not from the format.
    for (int k = 0; k < 59000; ++k)
        blk.step(1, 1).appendDcPoint(k, 0.0, 0.0);
    store.appendBlock(std::move(blk));
    fs::path file = dir / "большая.xlsx";
    auto written = WriteExportWorkbook(store, ExportOptions{}, file);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.message(),
            "Экспорт в Excel невозможен, слишком большой объем данных. "
            "Попробуйте экспортировать в текстовый файл.");
    EXPECT_FALSE(fs::exists(file));

    OpenDataStore empty;
    auto report = WriteExportWorkbook(empty, ExportOptions{}, file);
    ASSERT_TRUE(report);
    // An empty store is within the budget: it gives a workbook, and the report counts just the 10
    // starting rows.
    EXPECT_EQ(report->ReportedRows, 10);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(WriteExportWorkbook(empty, ExportOptions{}, dir / "нет" / "a.xlsx"));
}

TEST_F(DataExport, ChannelCompanionsFollowTheUsedCycles)
{
    device::LiveDataStore live;
    {
        auto ch = live.channel(2);
        ch->CurrentCycle = 2;
        // Cycle 1 alone is marked used. The current cycle is 2, and that by itself must not bring
        // cycle 2 into the files.
        ch->setCycleUsed(1);
        device::StepData &st = *ch->step(1, 1);
        st.PhysicalCycleNumber = 3;
        st.setDcPointCount(2);
        st.setDcPoint(1, {0.5F, 1e-6F, 0.0F});
        st.setDcPoint(2, {-0.25F, 0.0F, 1.5F});
        st.setAcPointCount(1);
        st.setAcPoint(1, {12.5F, -3.25F, 1000.0F});
        // Without DC points this step is missing from the text file below, but it still gets the
        // second .z file.
        device::StepData &acOnly = *ch->step(1, 2);
        acOnly.setAcPointCount(1);
        acOnly.setAcPoint(1, {1.0F, 2.0F, 5.0F});
        device::StepData &unused = *ch->step(2, 1); // cycle 2 is not marked used
        unused.setDcPointCount(1);
        unused.setAcPointCount(1);
    }
    fs::path text = dir / "канал.txt";
    ASSERT_TRUE(WriteChannelTextFile(live, 2, text));
    const std::string B5(5, ' ');
    // The live channel's text has its own fixed form: 12 decimals for DC values, and 6 for
    // impedance values, padded on the left to ten characters. So 12.5 gains one space, while
    // 1000.000000 is already longer and gains none. Im keeps its sign here.
    EXPECT_EQ(readBytes(text),
            cp1251Lines({"", "Cycle 1", "Physical Cycle 3", "Step 1", "",
                    "Time (s),          Potential (V),         Current (A)",
                    "0.000000000000" + B5 + "0.500000000000" + B5 + "0.000001000000" + B5,
                    "1.500000000000" + B5 + "-0.250000000000" + B5 + "0.000000000000" + B5, "",
                    "Frq (Hz),         Re (Ohm),       Im (Ohm)",
                    "1000.000000" + B5 + " 12.500000" + B5 + " -3.250000" + B5, ""}));

    auto z = WriteChannelZFiles(live, 2, dir, "канал");
    ASSERT_TRUE(z);
    ASSERT_EQ(z->size(), 2u);
    EXPECT_EQ((*z)[1], dir / "канал_Cy-1_St-2.z");
    // The same impedance point as in the text, but with the sign of Im turned, as in the other .z
    // export.
    EXPECT_EQ(readBytes((*z)[0]),
            "1000.000000" + B5 + " 12.500000" + B5 + "  3.250000" + B5 + "\r\n");
}
