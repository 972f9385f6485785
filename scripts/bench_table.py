"""Prints the closing table of scripts/bench from the benchmarks' JSON output, timing
numpy.loadtxt on the same channel file as the program's reader, in the same run."""

import json
import pathlib
import sys
import time

import numpy


def load(results, program):
    """Benchmark name -> its entry, from one program's JSON output; empty when it did not run."""
    path = results / f"{program}.json"
    if not path.exists():
        return {}
    return {b["name"]: b for b in json.loads(path.read_text())["benchmarks"]}


def ms(entry):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry["time_unit"]]
    return entry["real_time"] * scale


def loadtxt_ms(channel_file, repeats=5):
    """The mean time of numpy.loadtxt on the point lines of the channel file."""
    skip = rows = 0
    with open(channel_file, "rb") as f:
        for line in f:
            if line.startswith(b"dp"):
                rows += 1
            elif rows == 0:
                skip += 1
            else:
                break
    def read():
        return numpy.loadtxt(channel_file, usecols=(1, 2, 3), skiprows=skip, max_rows=rows,
                             encoding="latin-1")
    points = read()  # warms the page cache as the benchmark's own repeated reads do
    start = time.perf_counter()
    for _ in range(repeats):
        read()
    return (time.perf_counter() - start) / repeats * 1e3, len(points)


def main():
    results = pathlib.Path(sys.argv[1])
    channel_file = pathlib.Path(sys.argv[2])
    rows = []

    def row(path, figure, reference, ratio, target):
        rows.append((path, figure, reference, ratio, target))

    device = load(results, "bench_device_thread")
    for name, label in (("BM_OneChannelRun", "device thread, one channel, 921 600 baud"),
                        ("BM_EightChannelRun", "device thread, eight channels, 921 600 baud")):
        b = next((v for k, v in device.items() if k.startswith(name)), None)
        if b:
            row(label, f"{b['points_per_s']:.0f} points/s",
                f"protocol ceiling {b['ceiling_points_per_s']:.0f} points/s",
                f"{b['ceiling_ratio']:.3f}", ">= 0.85")
            row(label, f"{b['points_per_s']:.0f} points/s", "line 18 432 records/s",
                f"{b['link_ratio']:.3f}", "-")

    data = load(results, "bench_datafile")
    read = data.get("BM_ReadChannelFile/1/real_time")
    if read and channel_file.exists():
        numpy_ms, points = loadtxt_ms(channel_file)
        reader_ms = ms(read)
        row(f"channel file read, {points} points", f"{reader_ms:.1f} ms",
            f"numpy.loadtxt {numpy_ms:.1f} ms", f"{numpy_ms / reader_ms:.2f}x faster", ">= 2x")
        row("channel file read, peak memory", f"{read['peak_x_file']:.2f} x file size",
            "file size", f"{read['peak_x_file']:.2f}", "<= 1")
        row("channel file read", f"{reader_ms:.1f} ms", f"plain read {read['plain_read_ms']:.1f} ms",
            f"{read['x_plain_read']:.2f}", "-")
    navigator = load(results, "bench_navigator")
    for b in navigator.values():
        row("navigator read, 745 000 points", f"{b['navigator_ms']:.1f} ms",
            f"reader alone {b['reader_ms']:.1f} ms", f"{b['window_share']:.3f} share",
            "< 0.10")
    export = load(results, "bench_export")
    for name, label in (("BM_ExportTextLargeBlock", "text export, 745 000 points"),
                        ("BM_ExportWorkbookAtRowBudget", "workbook export, row budget")):
        b = next((v for k, v in export.items() if k.startswith(name)), None)
        if b:
            row(label, f"{b['ours_ms']:.1f} ms", f"openpyxl {b['openpyxl_ms']:.1f} ms",
                f"{b['speedup']:.1f}x faster", ">= 5x")
            row(f"{label}, peak memory", f"{b['peak_x_text']:.2f} x text file", "text file size",
                f"{b['peak_x_text']:.2f}", "< 2")
    for name, label in (("BM_WriteChannelFile/1/real_time", "channel file write, 745 000 points"),
                        ("BM_WriteChannelFile/100/real_time", "channel file write, 100 cycles"),
                        ("BM_WriteOpenData/1/real_time", "open-data write, 745 000 points")):
        b = data.get(name)
        if b:
            row(label, f"{ms(b):.1f} ms", f"plain write {b['plain_write_ms']:.1f} ms",
                f"{b['x_plain_write']:.2f}", "-")

    redraw = load(results, "bench_live_redraw")
    for name, b in redraw.items():
        if name.startswith("BM_RedrawEightChannels"):
            diagrams = name.split("/")[1].split(":")[-1]
            row(f"live redraw, 8 x 745 000 points, {diagrams} diagram(s)", f"{ms(b):.1f} ms",
                "poll period 633 ms", f"{b['redraws_per_poll']:.1f} per poll", ">= 1")
        elif name.startswith("BM_DecodeBesideRedraws"):
            row("record decoding beside live redraws",
                f"{b['records_per_s_redrawing'] / 1e6:.2f} M records/s",
                f"alone {b['records_per_s_alone'] / 1e6:.2f} M records/s",
                f"{b['slowdown']:.2f} slowdown", "-")
    export = load(results, "bench_export")
    for name, b in export.items():
        label = ("text export, 745 000 points" if "Text" in name
                 else "workbook export at the row budget")
        row(label, f"{b['ours_ms']:.1f} ms", f"openpyxl {b['openpyxl_ms']:.1f} ms",
            f"{b['speedup']:.2f}x faster", "-")

    decoder = load(results, "bench_record_decoder")
    for b in decoder.values():
        row("record decoding", f"{b['records_per_s'] / 1e6:.2f} M records/s",
            "line 18 432 records/s", f"{b['link_ratio']:.0f}", ">= 10")
    store = load(results, "bench_live_store")
    for name, b in store.items():
        row(f"live store, {name.split('/')[1]} points", f"{ms(b):.1f} ms",
            "line 18 432 records/s", f"{b['link_ratio']:.0f}", ">= 10")

    startup = load(results, "bench_startup")
    b = next((v for k, v in startup.items() if k.startswith("FirstPaint")), None)
    if b:
        row("start-up to first paint", f"{b['ms']:.1f} ms",
            f"empty Qt app {b['empty_ms']:.1f} ms", f"{b['x_empty']:.2f}", "<= 1.5")
    b = next((v for k, v in startup.items() if k.startswith("ToStartupComplete")), None)
    if b:
        row("start-up to StartupComplete", f"{b['ms']:.1f} ms",
            f"required pauses {b['required_pauses_ms']:.0f} ms",
            f"{b['ms'] / b['required_pauses_ms']:.2f}", "-")

    grid = load(results, "bench_processing_grid")
    b = next((v for k, v in grid.items() if k.startswith("BM_DataTableFirstPaint")), None)
    if b:
        row("data table first paint, 800 000 points", f"{b['long_ms']:.1f} ms",
            f"20-point step {b['short_ms']:.1f} ms", f"{b['x_short']:.2f}", "< 50 ms")

    # The processing tools' benchmarks time their Python replica in the same run and say how
    # to print themselves: label "hot path|reference|target", counters ours_ms and replica_ms.
    for path in sorted(results.glob("bench_processing*.json")):
        for b in json.loads(path.read_text())["benchmarks"]:
            if "replica_ms" not in b or "|" not in b.get("label", ""):
                continue
            hot, reference, target = b["label"].split("|", 2)
            row(hot, f"{b['ours_ms']:.1f} ms", f"{reference} {b['replica_ms']:.1f} ms",
                f"{b['replica_ms'] / b['ours_ms']:.2f}x", target)

    header = ("hot path", "figure", "reference", "ratio", "target")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(5)]
    print()
    for r in [header, tuple("-" * w for w in widths)] + rows:
        print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())


if __name__ == "__main__":
    main()
