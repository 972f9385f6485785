// Exports of the open data against python3-openpyxl writing the same cells, in the same run:
// the 745 000-point block to the text table, and a block that fills the workbook's row budget to
// .xlsx. openpyxl is timed inside its own process, on its writing only (the cells are read
// before its clock starts), in its fastest, write-only mode. The peak memory of each export is
// the growth of the process's peak resident size over what it held before, against the size of
// the text file of the same data.

#include "core/common/NumericHelpers.h"
#include "core/data/DataExport.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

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

/// openpyxl's time to write the cells of `cells` into an .xlsx, in milliseconds; negative when
/// python3-openpyxl is missing.
double openpyxlMs(const fs::path &cells, const fs::path &folder)
{
    fs::path script = folder / "write.py";
    std::ofstream(script) << "import sys, time, openpyxl\n"
                             "rows = [l.rstrip('\\n').split('\\t') for l in open(sys.argv[1], "
                             "encoding='utf-8')]\n"
                             "start = time.monotonic()\n"
                             "wb = openpyxl.Workbook(write_only=True)\n"
                             "ws = wb.create_sheet()\n"
                             "num = lambda c: float(c[1:]) if c[:1] == '#' else c\n"
                             "for r in rows: ws.append([num(c) for c in r])\n"
                             "wb.save(sys.argv[2])\n"
                             "print((time.monotonic() - start) * 1000.0)\n";
    std::string command = "/usr/bin/python3 '" + script.string() + "' '" + cells.string() + "' '"
            + (folder / "reference.xlsx").string() + "' 2>/dev/null";
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1.0;
    char buffer[64] = {};
    bool read = std::fgets(buffer, sizeof buffer, pipe) != nullptr;
    int status = ::pclose(pipe);
    return read && status == 0 ? std::atof(buffer) : -1.0;
}

double elapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
            .count();
}

void report(benchmark::State &state, double oursMs, double referenceMs, long peakKb,
        std::uintmax_t textBytes)
{
    state.counters["ours_ms"] = oursMs;
    state.counters["openpyxl_ms"] = referenceMs;
    state.counters["speedup"] = referenceMs > 0 ? referenceMs / oursMs : 0.0;
    state.counters["peak_x_text"] =
            static_cast<double>(peakKb) * 1024.0 / static_cast<double>(textBytes);
    if (referenceMs < 0)
        state.SkipWithError("python3-openpyxl is not installed");
}

void BM_ExportTextLargeBlock(benchmark::State &state)
{
    const fs::path folder = benchFolder();
    const data::OpenDataStore store = oneStep(LargePoints);
    data::ExportOptions options;
    options.SeparatorMode = 1;
    const fs::path text = folder / "large.txt";
    double best = 1e300;
    long peakKb = 0;
    for (auto _ : state) {
        long before = statusKb("VmRSS:");
        resetPeak();
        auto start = std::chrono::steady_clock::now();
        if (!data::WriteExportTextFile(store, options, text))
            state.SkipWithError("export failed");
        double ms = elapsedMs(start);
        peakKb = std::max(peakKb, statusKb("VmHWM:") - before);
        state.SetIterationTime(ms / 1e3);
        best = std::min(best, ms);
    }
    const fs::path cells = folder / "cells.tsv";
    writeCells(cells, [&](const data::WorkbookSink &sink) {
        const data::StepRecord &st = store.block(1).step(1, 1);
        for (std::size_t k = 1; k <= static_cast<std::size_t>(st.DcCount); ++k) {
            sink(0,
                    {data::WorkbookCell::number(st.T[k]), data::WorkbookCell::number(st.E[k]),
                            data::WorkbookCell::number(st.I[k])});
        }
    });
    report(state, best, openpyxlMs(cells, folder), peakKb, fs::file_size(text));
    fs::remove_all(folder);
}

void BM_ExportWorkbookAtRowBudget(benchmark::State &state)
{
    const fs::path folder = benchFolder();
    const data::OpenDataStore store = oneStep(BudgetPoints);
    data::ExportOptions options;
    options.SeparatorMode = 1;
    const fs::path book = folder / "budget.xlsx";
    double best = 1e300;
    long peakKb = 0;
    for (auto _ : state) {
        long before = statusKb("VmRSS:");
        resetPeak();
        auto start = std::chrono::steady_clock::now();
        auto written = data::WriteExportWorkbook(store, options, book);
        double ms = elapsedMs(start);
        if (!written || written->Cut)
            state.SkipWithError("workbook not written whole");
        peakKb = std::max(peakKb, statusKb("VmHWM:") - before);
        state.SetIterationTime(ms / 1e3);
        best = std::min(best, ms);
    }
    const fs::path cells = folder / "cells.tsv";
    writeCells(cells, [&](const data::WorkbookSink &sink) {
        if (!data::ExportWorkbookRows(store, options, sink))
            state.SkipWithError("rows refused");
    });
    const fs::path text = folder / "budget.txt";
    if (!data::WriteExportTextFile(store, options, text))
        state.SkipWithError("text export failed");
    report(state, best, openpyxlMs(cells, folder), peakKb, fs::file_size(text));
    fs::remove_all(folder);
}

} // namespace

BENCHMARK(BM_ExportTextLargeBlock)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportWorkbookAtRowBudget)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
