// Exports of the open data against a Python reference writing the same in the same run, round
// by round, the two taking turns to go first: the 745 000-point block to the text table against
// numpy.savetxt writing the same table of the same numbers, and a block that fills the
// workbook's row budget to .xlsx against openpyxl writing the same cells in its write-only
// mode. Both sides write with the same care (a temporary file, fsync, rename) and are timed the
// same way, on the writing only: the reference inside its own process, which has its arrays or
// cells before its clock starts. `speedup` is the median over the rounds of each round's
// reference time over ours, with its lowest and highest, since the disk's pace varies. The peak
// memory of each export (the highest round's, with the lowest) is the growth of the process's
// peak resident size over what it held before, against the size of the text file of the same
// data; the heap memory freed before is handed back to the system first, so that an export
// reusing it shows it too.

#include "core/common/NumericHelpers.h"
#include "core/data/DataExport.h"
#include "support/PythonWorker.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace ovalis;
namespace fs = std::filesystem;

constexpr int LargePoints = 745'000;
// 10 + 12 for the block + 20 for the step + the points + 5000 margin = 64000.
constexpr int BudgetPoints = 64000 - 5000 - 10 - 12 - 20;

fs::path benchFolder()
{
    fs::path folder =
            fs::temp_directory_path() / ("ovalis-export-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    return folder;
}

data::OpenDataStore oneStep(int points)
{
    data::DataBlock blk;
    blk.Header.Name = "Опыт";
    data::StepRecord &st = blk.step(1, 1);
    for (int k = 0; k < points; ++k)
        st.appendDcPoint(k * 1e-3, 0.5 + k * 1e-6, -1.25e-6 + k * 1e-11);
    data::OpenDataStore store;
    store.appendBlock(std::move(blk));
    return store;
}

long statusKb(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size());
    }
    return 0;
}

/// Forgets the peak resident size so far, so that the next peak is the export's own.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

/// The cells as openpyxl gets them: one line per row, the cells separated by tabs, a number
/// marked by a leading '#' so that the reference writes it as a number too.
void writeCells(const fs::path &file, const std::function<void(const data::WorkbookSink &)> &fill)
{
    std::ofstream out(file, std::ios::binary);
    auto cell = [](const data::WorkbookCell &c) {
        return c.isNumber() ? "#" + common::FloatToText(c.value(), '.') : c.text();
    };
    fill([&](std::int32_t, const data::WorkbookRow &row) {
        out << cell(row[0]) << '\t' << cell(row[1]) << '\t' << cell(row[2]) << '\n';
    });
}

double elapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
            .count();
}

/// Our rounds and the reference's, alternating.
struct Rounds
{
    std::vector<double> Ours;
    std::vector<double> Reference;
    std::vector<double> Speedups;
    std::vector<double> PeakKb; ///< each round's

    /// One round of each, the reference first every other round; `ours` returns its time.
    template <typename Export>
    void run(benchmark::State &state, bench::PythonWorker &reference, Export ours)
    {
        const bool referenceFirst = Ours.size() % 2 == 1;
        double referenceMs = referenceFirst ? reference.round() : 0.0;
        // Freed heap memory stays resident, and an export that takes it again grows no page.
        ::malloc_trim(0);
        resetPeak();
        const long before = statusKb("VmRSS:");
        const double oursMs = ours();
        PeakKb.push_back(static_cast<double>(statusKb("VmHWM:") - before));
        if (!referenceFirst)
            referenceMs = reference.round();
        if (referenceMs < 0)
            state.SkipWithError(
                    "the Python reference did not run (python3-numpy, python3-openpyxl)");
        state.SetIterationTime(oursMs / 1e3);
        Ours.push_back(oursMs);
        Reference.push_back(referenceMs);
        Speedups.push_back(referenceMs / oursMs);
    }

    void report(benchmark::State &state, std::uintmax_t textBytes) const
    {
        state.counters["ours_ms"] = bench::median(Ours);
        state.counters["reference_ms"] = bench::median(Reference);
        bench::reportSpread(state, "speedup", Speedups);
        state.counters["rounds"] = static_cast<double>(Speedups.size());
        // A memory figure is the highest round's, with the lowest and highest.
        std::vector<double> peaks = PeakKb;
        for (double &kb : peaks)
            kb *= 1024.0 / static_cast<double>(textBytes);
        bench::reportSpread(state, "peak_x_text", peaks);
        state.counters["peak_x_text"] = state.counters["peak_x_text_max"];
    }
};

/// Writes the values as float64 for numpy.fromfile.
void writeArray(const fs::path &file, const std::vector<double> &values)
{
    std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char *>(values.data()),
                    static_cast<std::streamsize>(values.size() * sizeof(double)));
}

/// The Python statements that write the file `target` with the same care as ours: a temporary
/// file beside it, written by `write(f)`, synced, renamed into place, the folder synced.
const char *const CarefulWrite = "def careful(target, write):\n"
                                 "    temporary = target + '.tmp'\n"
                                 "    with open(temporary, 'wb') as f:\n"
                                 "        write(f)\n"
                                 "        f.flush()\n"
                                 "        os.fsync(f.fileno())\n"
                                 "    os.rename(temporary, target)\n"
                                 "    folder = os.open(os.path.dirname(target), os.O_RDONLY)\n"
                                 "    os.fsync(folder)\n"
                                 "    os.close(folder)\n";

void BM_ExportTextLargeBlock(benchmark::State &state)
{
    const fs::path folder = benchFolder();
    const data::OpenDataStore store = oneStep(LargePoints);
    data::ExportOptions options;
    options.SeparatorMode = 1;
    const fs::path text = folder / "large.txt";
    const data::StepRecord &st = store.block(1).step(1, 1);
    // The series are 1-based: element 0 is no point.
    const auto points = static_cast<std::ptrdiff_t>(st.DcCount);
    for (auto [name, series] :
            {std::pair{"t", &st.T}, std::pair{"e", &st.E}, std::pair{"i", &st.I}})
        writeArray(folder / name,
                std::vector<double>(series->begin() + 1, series->begin() + 1 + points));
    // Our heading lines go before the reference's table too.
    if (!data::WriteExportTextFile(store, options, text))
        state.SkipWithError("export failed");
    {
        std::ifstream in(text, std::ios::binary);
        std::string heading;
        for (std::string line; std::getline(in, line) && !line.empty()
                && !std::isdigit(static_cast<unsigned char>(line[0]));)
            heading += line + "\n";
        std::ofstream(folder / "heading", std::ios::binary) << heading;
    }
    // The same table: each number with up to 15 significant digits, sixteen blanks after each,
    // CR LF at the end of a line, under the same heading lines.
    bench::PythonWorker numpy(std::string(CarefulWrite)
                    + "load = lambda n: np.fromfile(os.path.join(args[0], n), dtype='<f8')\n"
                      "table = np.column_stack((load('t'), load('e'), load('i')))\n"
                      "heading = open(args[1], 'rb').read()\n"
                      "gap = ' ' * 16\n"
                      "def write(f):\n"
                      "    f.write(heading)\n"
                      "    np.savetxt(f, table, fmt='%.15g', delimiter=gap, newline=gap + "
                      "'\\r\\n')",
            "careful(args[2], write)",
            {folder.string(), (folder / "heading").string(), (folder / "reference.txt").string()});
    Rounds rounds;
    for (auto _ : state) {
        rounds.run(state, numpy, [&] {
            auto start = std::chrono::steady_clock::now();
            if (!data::WriteExportTextFile(store, options, text))
                state.SkipWithError("export failed");
            return elapsedMs(start);
        });
    }
    rounds.report(state, fs::file_size(text));
    state.counters["reference_x_size"] =
            static_cast<double>(fs::file_size(folder / "reference.txt"))
            / static_cast<double>(fs::file_size(text));
    fs::remove_all(folder);
}

void BM_ExportWorkbookAtRowBudget(benchmark::State &state)
{
    const fs::path folder = benchFolder();
    const data::OpenDataStore store = oneStep(BudgetPoints);
    data::ExportOptions options;
    options.SeparatorMode = 1;
    const fs::path book = folder / "budget.xlsx";
    const fs::path cells = folder / "cells.tsv";
    writeCells(cells, [&](const data::WorkbookSink &sink) {
        if (!data::ExportWorkbookRows(store, options, sink))
            state.SkipWithError("rows refused");
    });
    bench::PythonWorker openpyxl(std::string(CarefulWrite)
                    + "import openpyxl\n"
                      "num = lambda c: float(c[1:]) if c[:1] == '#' else c\n"
                      "rows = [[num(c) for c in l.rstrip('\\n').split('\\t')] "
                      "for l in open(args[0], encoding='utf-8')]\n"
                      "def write(f):\n"
                      "    wb = openpyxl.Workbook(write_only=True)\n"
                      "    ws = wb.create_sheet()\n"
                      "    for r in rows:\n"
                      "        ws.append(r)\n"
                      "    wb.save(f)",
            "careful(args[1], write)", {cells.string(), (folder / "reference.xlsx").string()});
    Rounds rounds;
    for (auto _ : state) {
        rounds.run(state, openpyxl, [&] {
            auto start = std::chrono::steady_clock::now();
            auto written = data::WriteExportWorkbook(store, options, book);
            const double ms = elapsedMs(start);
            if (!written || written->Cut)
                state.SkipWithError("workbook not written whole");
            return ms;
        });
    }
    const fs::path text = folder / "budget.txt";
    if (!data::WriteExportTextFile(store, options, text))
        state.SkipWithError("text export failed");
    rounds.report(state, fs::file_size(text));
    fs::remove_all(folder);
}

} // namespace

BENCHMARK(BM_ExportTextLargeBlock)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportWorkbookAtRowBudget)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
