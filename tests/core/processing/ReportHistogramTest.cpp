/*
 * Checks how one step's report values over the cycles become histogram points, and how these
 * points are written out. fillReportHistogram turns the store and the chosen quantity, abscissa
 * and units into HistogramData; the text file, clipboard and workbook writers work from that
 * result and not from the store. The tests share one small store whose values are multiples of the
 * cycle number, so each expected number can be worked out by hand. The workbook is read back by a
 * separate Python process, and the final test covers cycles that have no value to show.
 */
#include "core/processing/views/ReportHistogram.h"

#include "core/common/AtomicFile.h"
#include "support/StepFixtures.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace ovalis::processing {
namespace {

    namespace fs = std::filesystem;

    /// Step 2 of block 1 in cycles 1, 2 and 4 (cycle 3 emptied, its record left behind).
    data::OpenDataStore histogramStore()
    {
        data::OpenDataStore store;
        store.block(1).Header.Name = "Опыт";
        const int cycles[] = {1, 2, 4};
        for (const int c : cycles) {
            data::StepRecord &s = store.block(1).step(c, 2);
            // Assigning the whole record comes first, since it would overwrite a colour or work
            // time set earlier. The last point's time is 2.5 s.
            s = test::dcStep({0.1, 0.2, 0.3}, {1e-3, 2e-3, 3e-3}, {0.0, 1.0, 2.5});
            s.ColourIndex = static_cast<std::uint8_t>(c);
            s.WorkTime = 100.0 * c;
            store.block(1).cycle(c).PhysicalCycle = 20 + c;
            data::StepReportRecord &r = store.ReportValues.entry(1, c, 2);
            r.DcCount = 3;
            r.PhysicalCycle = 20 + c;
            r.TimeFromStart = 100.0 * c;
            r.CurrentMax = 1e-3 * c;
            r.ScanRate = 0.01 * c;
            // Mode 2 in cycle 1 makes its scan rate a current rate, while the other cycles sweep a
            // potential. The scan rate tests rely on this mix.
            r.InstrumentMode = c == 1 ? 2 : 1;
            r.StationaryPotential = 0.25 * c;
            r.SpecialParameter = 0.5 * c;
        }
        // A record without a step. The value 99 would stand out in the results if the fill went by
        // the records alone.
        store.ReportValues.entry(1, 3, 2).CurrentMax = 99.0;
        return store;
    }

} // namespace

TEST(ReportHistogram, QuantitiesAgainstAbscissasAndTitles)
{
    const data::OpenDataStore store = histogramStore();

    struct Case
    {
        int quantity;
        HistogramAbscissa abscissa;
        int currentItem;
        std::vector<double> x;
        std::vector<double> y;
        std::vector<double> exportX;
        const char *axis;
        std::vector<std::string> title;
    };

    // Units apply to each cycle by its own instrument mode. With milliamperes chosen, the scan
    // rate of cycle 1 is 0.01 * 1000 = 10, while cycles 2 and 4 keep 0.02 and 0.04. The working
    // time plotted is the last point's 2.5 s, not the step's WorkTime of 100 * c. A second title
    // line with the time window appears for the current maximum, but not for the three quantities
    // that do not depend on the window.
    const Case cases[] = {
            {16, HistogramAbscissa::ProgramCycle, 1, {1, 2, 4}, {1, 2, 4}, {1, 2, 4},
                    "Программный номер цикла",
                    {"Максимум тока, мА, для блока 1, шага 2",
                            "Расчет в интервале от 25 c. до 26 c."}},
            // The chart places a bar at the step's start plus its last time, the export at
            // the start alone.
            {8, HistogramAbscissa::TimeFromStart, 0, {102.5, 202.5, 402.5}, {2.5, 2.5, 2.5},
                    {100, 200, 400}, "Время от начала всего экспермента, с.",
                    {"Время работы, с., для блока 1, шага 2"}},
            {9, HistogramAbscissa::PhysicalCycle, 1, {21, 22, 24}, {10, 0.02, 0.04}, {21, 22, 24},
                    "Физический номер цикла", {"Скорость развертки, мА/с., для блока 1, шага 2"}},
            {26, HistogramAbscissa::StationaryPotential, 0, {0.25, 0.5, 1.0}, {0.5, 1.0, 2.0},
                    {0.25, 0.5, 1.0}, "Стационарный потенциал, В",
                    {"Спец.Параметр - Интеграл по времени (Потенциал), В*с., для блока 1, "
                     "шага 2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.quantity);
        HistogramSettings s;
        s.ComboBox19 = c.quantity;
        s.ComboBox20 = c.abscissa;
        s.Units.ComboBox15 = c.currentItem;
        s.Edit25 = "25";
        s.Edit26 = "26";
        const HistogramData d = fillReportHistogram(store, 1, 2, 2, s);
        // Stops here on a wrong number of points, because the loop below indexes Points by the
        // expected size.
        ASSERT_EQ(d.Points.size(), c.x.size());
        for (std::size_t k = 0; k < c.x.size(); ++k) {
            EXPECT_DOUBLE_EQ(d.Points[k].X, c.x[k]) << k;
            EXPECT_DOUBLE_EQ(d.Points[k].Y, c.y[k]) << k;
            EXPECT_DOUBLE_EQ(d.Points[k].ExportX, c.exportX[k]) << k;
        }
        // The colour comes from the step of the point's own cycle, here cycle 4.
        EXPECT_EQ(d.Points.back().ColourIndex, 4);
        EXPECT_EQ(d.AxisTitle, c.axis);
        EXPECT_EQ(d.TitleLines, c.title);
    }
    HistogramSettings s;
    s.ComboBox19 = 9;
    // The cycle passed in decides the unit of the export header: cycle 2 is in mode 1 and gives
    // V/s, cycle 1 is in mode 2 and gives A/s.
    EXPECT_EQ(fillReportHistogram(store, 1, 2, 2, s).ScanRateHeader, "Linear/CVA slope, V/s");
    EXPECT_EQ(fillReportHistogram(store, 1, 1, 2, s).ScanRateHeader, "Linear/CVA slope, A/s");
    // Step 5 has no data in any cycle, so the result has no points.
    EXPECT_TRUE(fillReportHistogram(store, 1, 1, 5, s).Points.empty());
}

TEST(ReportHistogram, TextFileAndClipboardLayout)
{
    const data::OpenDataStore store = histogramStore();
    HistogramSettings s;
    s.ComboBox19 = 7;
    s.ComboBox20 = HistogramAbscissa::StationaryPotential;
    HistogramData d = fillReportHistogram(store, 1, 1, 2, s);
    const std::string blanks(35, ' ');
    // Six empty lines come first, then the headers, an empty line and the rows. The gap after the
    // abscissa is 35 blanks whatever the number's length, so the second column is not aligned. The
    // last argument is the decimal separator.
    EXPECT_EQ(histogramTextFile(d, 7, s.ComboBox20, ','),
            "\r\n\r\n\r\n\r\n\r\n\r\nStacionary E (V)     Data points\r\n\r\n0,25" + blanks
                    + "3\r\n0,5" + blanks + "3\r\n1" + blanks + "3\r\n");
    // The clipboard text carries the quantity alone, without the abscissa or the leading empty
    // lines.
    EXPECT_EQ(histogramClipboardText(d, 7, ','), "Data points\r\n\r\n3\r\n3\r\n3\r\n");

    s.ComboBox19 = HistogramSpecialQuantity;
    s.ComboBox20 = HistogramAbscissa::ProgramCycle;
    d = fillReportHistogram(store, 1, 1, 2, s);
    const std::string text = histogramTextFile(d, HistogramSpecialQuantity, s.ComboBox20, '.');
    // The cut covers six line ends of 2 characters, the 43 of the header line (13 of text and 30
    // blanks), its line end and the first digit. The special quantity has no header text, and its
    // first row follows the header line without an empty line between.
    EXPECT_EQ(text.substr(0, 6 * 2 + 43 + 2 + 1),
            "\r\n\r\n\r\n\r\n\r\n\r\n" + std::string("Program Cycle") + std::string(30, ' ')
                    + "\r\n1");
    EXPECT_EQ(
            histogramClipboardText(d, HistogramSpecialQuantity, '.'), "\r\n\r\n0.5\r\n1\r\n2\r\n");
    const auto rows = histogramWorkbookRows(d, HistogramSpecialQuantity, s.ComboBox20);
    // The sheet has 110 rows although only three hold data: row 0 is the header, rows 1 to 3 are
    // the cycles and row 4 is already empty.
    EXPECT_EQ(rows.size(), 110u);
    EXPECT_EQ(rows[0][0].text(), "Program Cycle");
    EXPECT_TRUE(rows[0][1].empty());
    EXPECT_TRUE(rows[4][0].empty());
}

TEST(ReportHistogram, WorkbookReadsBackAsTheTextFile)
{
    // A non-zero status means that either the interpreter or the module is absent, and the test is
    // then skipped, not failed.
    if (std::system("/usr/bin/python3 -c 'import openpyxl' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    const test::TempFolder dir("histogram");
    const data::OpenDataStore store = histogramStore();
    HistogramSettings s;
    s.ComboBox19 = 23;
    s.ComboBox20 = HistogramAbscissa::TimeFromStart;
    const HistogramData d = fillReportHistogram(store, 1, 1, 2, s);
    const fs::path book = dir / "гистограмма.xlsx";
    ASSERT_TRUE(saveHistogramWorkbook(book, d, 23, s.ComboBox20));
    ASSERT_TRUE(saveHistogramTextFile(dir / "h.txt", d, 23, s.ComboBox20, '.'));

    // The '%.15g' format raises an error on a cell stored as text, so the script then exits with a
    // failure. Rows with an empty first cell are passed over, which drops the unused rest of the
    // sheet.
    const std::string script = "import openpyxl,sys\n"
                               "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                               "rows = [r for r in ws.iter_rows(max_col=2, values_only=True)]\n"
                               "print(repr(rows[0][0]), repr(rows[0][1]))\n"
                               "for r in rows[1:]:\n"
                               "    if r[0] is None: continue\n"
                               "    print('%.15g %.15g' % r)\n";
    const fs::path py = dir / "read.py";
    ASSERT_TRUE(common::writeFileAtomically(py, script));
    // The quotes keep a path that contains blanks together as one argument.
    const std::string command = "/usr/bin/python3 '" + py.string() + "' '" + book.string() + "'";
    FILE *pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string read;
    char buffer[256];
    // The output is read to its end before pclose, which waits for the script and returns its exit
    // status.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        read += buffer;
    ASSERT_EQ(::pclose(pipe), 0);
    // The data cells are numbers equal to the text file's values; the headers are the
    // workbook's own.
    EXPECT_EQ(
            read, "'Time from experiment start (s)' 'E-stationary, V'\n100 0.25\n200 0.5\n400 1\n");
    const auto text = common::readWholeFile(dir / "h.txt");
    ASSERT_TRUE(text);
    const std::string blanks(35, ' ');
    EXPECT_NE(text->find("\r\n100" + blanks + "0.25\r\n200" + blanks + "0.5\r\n400" + blanks
                      + "1\r\n"),
            std::string::npos);

    // A folder that is not there: an error, and nothing left behind anywhere.
    const fs::path missing = dir / "нет" / "h.xlsx";
    EXPECT_FALSE(saveHistogramWorkbook(missing, d, 23, s.ComboBox20));
    EXPECT_FALSE(saveHistogramTextFile(dir / "нет" / "h.txt", d, 23, s.ComboBox20, '.'));
    EXPECT_FALSE(fs::exists(dir / "нет"));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(dir.path()))
        ++files;
    // The three files are the workbook, the text file and the script, so the failed saves left no
    // temporary file here.
    EXPECT_EQ(files, 3u);
}

// A cycle whose statistic was computed over no point of the time window, or has no least-squares
// or range-ratio result, is left out of the bars and the exports; other quantities keep it.
TEST(ReportHistogram, CyclesWithoutAValueAreLeftOut)
{
    data::OpenDataStore store = histogramStore();
    // Cycle 2 gets the values that mark a window without points; cycle 4 keeps a normal window but
    // loses its slope and range ratio.
    data::StepReportRecord &empty = store.ReportValues.entry(1, 2, 2);
    empty.PotentialMax = EmptyWindowMaximum;
    empty.CurrentMax = EmptyWindowMaximum;
    empty.PotentialMin = EmptyWindowMinimum;
    empty.CurrentMin = EmptyWindowMinimum;
    store.ReportValues.entry(1, 4, 2).PotentialSlope = 99999999.0;
    store.ReportValues.entry(1, 4, 2).RangeRatio = FlatCurrentRatio;

    // Returns the cycles that still have a bar for the given quantity.
    auto cycles = [&store](int quantity) {
        HistogramSettings s;
        s.ComboBox19 = quantity;
        std::vector<int> shown;
        for (const HistogramPoint &p : fillReportHistogram(store, 1, 1, 2, s).Points)
            shown.push_back(p.Cycle);
        return shown;
    };
    EXPECT_EQ(cycles(11), (std::vector<int>{1, 4})); // the potential maximum
    // The charge field itself was not changed: the empty window is recognised from the extremes
    // stored in the same record.
    EXPECT_EQ(cycles(1), (std::vector<int>{1, 4})); // the working charge
    // Cycle 2 drops out for its empty window and cycle 4 for its missing slope.
    EXPECT_EQ(cycles(15), (std::vector<int>{1})); // the potential slope
    EXPECT_EQ(cycles(22), (std::vector<int>{1})); // the range ratio
    EXPECT_EQ(cycles(0), (std::vector<int>{1, 2, 4})); // no window quantity
    HistogramSettings s;
    s.ComboBox19 = 11;
    const HistogramData d = fillReportHistogram(store, 1, 1, 2, s);
    EXPECT_EQ(histogramClipboardText(d, 11, ',').find("-99999999"), std::string::npos);
    // Rounded to six digits, the marker -99999999 would read -1e+08, so this text is searched for;
    // it matches either sign.
    EXPECT_EQ(histogramTextFile(d, 11, HistogramAbscissa::ProgramCycle, ',').find("1e+08"),
            std::string::npos);
}

} // namespace ovalis::processing
