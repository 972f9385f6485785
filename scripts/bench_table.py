"""Prints the closing table of scripts/bench from the benchmarks' JSON output: each hot path once,
with its reference measured in the same run, the ratio, the target and whether it is met. A ratio
taken through the disk or the instrument simulator varies from round to round, so such rows print
the median with the lowest and highest round in brackets."""

import json
import operator
import pathlib
import sys

COMPARE = {">=": operator.ge, "<=": operator.le, "<": operator.lt, ">": operator.gt}


def load(results, program):
    """Benchmark name -> its entry, from one program's JSON output; empty when it did not run."""
    path = results / f"{program}.json"
    if not path.exists():
        return {}
    return {b["name"]: b for b in json.loads(path.read_text())["benchmarks"]}


def first(entries, prefix):
    return next((v for k, v in entries.items() if k.startswith(prefix)), None)


def ms(entry):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry["time_unit"]]
    return entry["real_time"] * scale


def spread(entry, name, fmt="{:.2f}", invert=False):
    """The median of a counter with its lowest and highest round."""
    low, high = entry.get(f"{name}_min"), entry.get(f"{name}_max")
    value = entry[name]
    if invert:
        value, low, high = 1 / value, 1 / high if high else None, 1 / low if low else None
    if low is None or high is None:
        return fmt.format(value)
    return f"{fmt.format(value)} ({fmt.format(low)}-{fmt.format(high)})"


def main():
    results = pathlib.Path(sys.argv[1])
    rows = []

    def row(path, figure, reference, ratio, target="-", value=None):
        """`target` is "-" or an operator and a number ("<= 1.5"), checked against `value`."""
        met = ""
        if target != "-" and value is not None:
            op, number = target.split()[:2]
            met = "yes" if COMPARE[op](value, float(number.rstrip("x"))) else "NO"
        rows.append((path, figure, reference, ratio, target, met))

    device = load(results, "bench_device_thread")
    for name, label in (("BM_OneChannelRun", "device thread, one channel, 921 600 baud"),
                        ("BM_EightChannelRun", "device thread, eight channels, 921 600 baud")):
        b = first(device, name)
        if b:
            row(label, f"{b['points_per_s']:.0f} points/s",
                f"protocol ceiling {b['ceiling_points_per_s']:.0f} points/s (pass of "
                f"{b['ceiling_pass_ms']:.1f} ms, replies without delay)",
                spread(b, "ceiling_ratio", "{:.3f}"), ">= 0.85", b["ceiling_ratio"])
            row(label, f"{b['points_per_s']:.0f} points/s", "line 18 432 records/s",
                f"{b['link_ratio']:.3f}")

    data = load(results, "bench_datafile")
    read = data.get("BM_ReadChannelFile/1/iterations:9/real_time")
    if read:
        row("channel file read, 745 000 points", f"{read['ours_ms']:.1f} ms",
            f"numpy.loadtxt {read['numpy_ms']:.1f} ms, alternating",
            spread(read, "x_numpy", "{:.2f}x", invert=True) + " faster", ">= 2x",
            1 / read["x_numpy"])
        row("channel file read, peak memory", f"{read['peak_x_file']:.2f} x file size",
            "file size", f"{read['peak_x_file']:.2f}", "<= 1", read["peak_x_file"])
        row("channel file read", f"{read['ours_ms']:.1f} ms",
            f"plain read {read['plain_read_ms']:.1f} ms", spread(read, "x_plain_read"))
    fmt = first(data, "BM_FormatChannelFileNumbers")
    if fmt:
        row("channel file numbers, 12 decimals", f"{fmt['ns_per_number']:.1f} ns a number",
            f"std::to_chars {fmt['to_chars_ns_per_number']:.1f} ns",
            f"{fmt['x_to_chars']:.2f}x faster", ">= 3x", fmt["x_to_chars"])
    for name, label, target in (
            ("BM_WriteChannelFile/1/", "channel file write, 745 000 points", "<= 1.5"),
            ("BM_WriteChannelFile/100/", "channel file write, 100 cycles", "-"),
            ("BM_WriteOpenData/1/", "open-data write, 745 000 points", "-")):
        b = first(data, name)
        if b:
            row(label, f"{b['ours_ms']:.1f} ms", f"plain write {b['plain_write_ms']:.1f} ms",
                spread(b, "x_plain_write"), target, b["x_plain_write"])

    navigator = load(results, "bench_navigator")
    for b in navigator.values():
        row("navigator read, 745 000 points", f"{b['navigator_ms']:.1f} ms",
            f"reader alone {b['reader_ms']:.1f} ms", f"{b['window_share']:.3f} share",
            "< 0.10", b["window_share"])

    export = load(results, "bench_export")
    for name, label, reference, target in (
            ("BM_ExportTextLargeBlock", "text export, 745 000 points", "numpy.savetxt", "-"),
            ("BM_ExportWorkbookAtRowBudget", "workbook export, row budget", "openpyxl",
             ">= 5x")):
        b = first(export, name)
        if b:
            row(label, f"{b['ours_ms']:.1f} ms",
                f"{reference} {b['reference_ms']:.1f} ms, alternating",
                spread(b, "speedup", "{:.1f}x") + " faster", target, b["speedup"])
            row(f"{label}, peak memory", f"{b['peak_x_text']:.2f} x text file", "text file size",
                f"{b['peak_x_text']:.2f}", "< 2", b["peak_x_text"])

    redraw = load(results, "bench_live_redraw")
    for name, b in redraw.items():
        if name.startswith("BM_RedrawEightChannels"):
            diagrams = name.split("/")[1].split(":")[-1]
            row(f"live redraw, 8 x 745 000 points, {diagrams} diagram(s)", f"{b['ms']:.1f} ms",
                "poll period 633 ms", f"{b['ms'] / 633:.3f} of a poll",
                f"< {b['target_ms']:.0f} ms", b["ms"])
        elif name.startswith("BM_DecodeBesideRedraws"):
            row("record decoding beside live redraws",
                f"{b['records_per_s_redrawing'] / 1e6:.2f} M records/s",
                f"alone {b['records_per_s_alone'] / 1e6:.2f} M records/s, alternating",
                spread(b, "slowdown") + " slowdown", "<= 1.05", b["slowdown"])

    decoder = load(results, "bench_record_decoder")
    for b in decoder.values():
        row("record decoding", f"{b['records_per_s'] / 1e6:.2f} M records/s",
            "line 18 432 records/s", f"{b['link_ratio']:.0f}", ">= 10", b["link_ratio"])
    store = load(results, "bench_live_store")
    for name, b in store.items():
        row(f"live store, {name.split('/')[1]} points", f"{ms(b):.1f} ms",
            "line 18 432 records/s", f"{b['link_ratio']:.0f}", ">= 10", b["link_ratio"])

    startup = load(results, "bench_startup")
    for name, b in startup.items():
        if name.startswith("FirstPaint"):
            where = name.split("/")[1].split(":")[-1] if "/" in name else "offscreen"
            where = {"0": "offscreen", "1": "Xvfb"}.get(where, where)
            row(f"start-up to first paint, {where}", f"{b['ms']:.1f} ms",
                f"minimal Qt Widgets program {b['reference_ms']:.1f} ms, alternating",
                spread(b, "x_reference"), "<= 1.5", b["x_reference"])
        elif name.startswith("ToStartupComplete"):
            row("start-up to StartupComplete", f"{b['ms']:.1f} ms",
                f"required pauses {b['required_pauses_ms']:.0f} ms",
                f"{b['beyond_pauses_ms']:.1f} ms beyond")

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

    header = ("hot path", "figure", "reference", "ratio", "target", "met")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    print()
    for r in [header, tuple("-" * w for w in widths)] + rows:
        print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())


if __name__ == "__main__":
    main()
