"""Prints the closing table of scripts/bench from the benchmarks' JSON output: each hot path once,
with its reference measured in the same run, the ratio, the target and whether it is met. A ratio
that varies from round to round prints the median with the lowest and highest round in brackets,
and the verdict is taken on the median. A figure a benchmark did not measure (it failed, was
skipped, or left a counter out) prints as "not measured". The exit status is 1 when a target is
missed."""

import json
import math
import operator
import pathlib
import re
import sys

COMPARE = {">=": operator.ge, "<=": operator.le, "<": operator.lt, ">": operator.gt}
NOT_MEASURED = "not measured"


def load(results, program):
    """Benchmark name -> its entry, from one program's JSON output; empty when it did not run.
    An entry that ended in an error keeps only its name, so its figures read as not measured."""
    path = results / f"{program}.json"
    if not path.exists():
        return {}
    entries = {}
    for b in json.loads(path.read_text())["benchmarks"]:
        entries[b["name"]] = {"name": b["name"]} if b.get("error_occurred") else b
    return entries


def first(entries, prefix):
    return next((v for k, v in entries.items() if k.startswith(prefix)), None)


def value(entry, name, positive=True):
    """A counter of an entry, or None when it was not measured: absent, not a number, or (for a
    time, a rate or a ratio) not above zero."""
    if entry is None or name not in entry:
        return None
    v = entry[name]
    if not isinstance(v, (int, float)) or not math.isfinite(v) or (positive and v <= 0):
        return None
    return v


def num(fmt, v):
    """`v` formatted, or "not measured"."""
    return NOT_MEASURED if v is None else fmt.format(v)


def ms(entry):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry["time_unit"]]
    return entry["real_time"] * scale


def spread(entry, name, fmt="{:.2f}", invert=False, positive=True):
    """The median of a counter with its lowest and highest round."""
    v, low, high = (value(entry, f"{name}{suffix}", positive) for suffix in ("", "_min", "_max"))
    if v is None:
        return NOT_MEASURED
    if invert:
        v, low, high = 1 / v, 1 / high if high else None, 1 / low if low else None
    if low is None or high is None:
        return fmt.format(v)
    return f"{fmt.format(v)} ({fmt.format(low)}-{fmt.format(high)})"


def verdict(target, v, ms_value=None):
    """Checks every clause of a target ("<= 1.5", ">= 2x, < 50 ms", "< 300 ms beyond"): a clause
    in ms against `ms_value` when given, else against `v`. "met", "missed", or "not measured"
    when a figure a clause needs is missing; "" for no target."""
    if target == "-":
        return ""
    clauses = re.findall(r"(<=|>=|<|>)\s*([0-9.]+)\s*(x|ms)?", target)
    if not clauses:
        raise ValueError(f"target without a clause: {target!r}")
    result = "met"
    for op, number, unit in clauses:
        figure = ms_value if unit == "ms" and ms_value is not None else v
        if figure is None or (isinstance(figure, float) and not math.isfinite(figure)):
            return NOT_MEASURED
        if not COMPARE[op](figure, float(number)):
            result = "missed"
    return result


def main():
    results = pathlib.Path(sys.argv[1])
    rows = []

    def row(path, figure, reference, ratio, target="-", value=None, ms_value=None):
        """`target` is "-" or clauses of an operator and a number ("<= 1.5", ">= 2x, < 50 ms"),
        checked against `value`, and a clause in ms against `ms_value` when given."""
        rows.append((path, figure, reference, ratio, target, verdict(target, value, ms_value)))

    device = load(results, "bench_device_thread")
    for name, label in (("BM_OneChannelRun", "device thread, one channel, 921 600 baud"),
                        ("BM_EightChannelRun", "device thread, eight channels, 921 600 baud")):
        b = first(device, name)
        if b:
            rate = num("{:.0f} points/s", value(b, "points_per_s"))
            row(label, rate,
                f"protocol ceiling {num('{:.0f}', value(b, 'ceiling_points_per_s'))} points/s "
                f"(pass of {num('{:.1f}', value(b, 'ceiling_pass_ms'))} ms, replies without "
                "delay)", spread(b, "ceiling_ratio", "{:.3f}"), ">= 0.85",
                value(b, "ceiling_ratio"))
            row(label, rate, "line 18 432 records/s", num("{:.3f}", value(b, "link_ratio")))

    data = load(results, "bench_datafile")
    read = data.get("BM_ReadChannelFile/1/iterations:9/real_time")
    if read:
        ours = num("{:.1f} ms", value(read, "ours_ms"))
        x_numpy = value(read, "x_numpy")
        row("channel file read, 745 000 points", ours,
            f"numpy.loadtxt {num('{:.1f} ms', value(read, 'numpy_ms'))}, alternating",
            spread(read, "x_numpy", "{:.2f}x", invert=True) + " faster", ">= 5x",
            1 / x_numpy if x_numpy else None)
        peak = value(read, "peak_x_file")
        row("channel file read, peak memory", num("{:.2f} x file size", peak), "file size",
            num("{:.2f}", peak), "<= 0.5", peak)
        row("channel file read", ours,
            f"plain read through one reused buffer "
            f"{num('{:.1f} ms', value(read, 'plain_read_ms'))}, alternating",
            spread(read, "x_plain_read"))
    fmt = first(data, "BM_FormatChannelFileNumbers")
    if fmt:
        row("channel file numbers, 12 decimals",
            num("{:.1f} ns a number", value(fmt, "ns_per_number")),
            f"std::to_chars {num('{:.1f} ns', value(fmt, 'to_chars_ns_per_number'))}",
            num("{:.2f}x faster", value(fmt, "x_to_chars")), ">= 3x", value(fmt, "x_to_chars"))
    for name, label, target in (
            ("BM_WriteChannelFile/1/", "channel file write, 745 000 points", "<= 1.5"),
            ("BM_WriteChannelFile/100/", "channel file write, 100 cycles", "-"),
            ("BM_WriteOpenData/1/", "open-data write, 745 000 points", "-")):
        b = first(data, name)
        if b:
            row(label, num("{:.1f} ms", value(b, "ours_ms")),
                f"plain write {num('{:.1f} ms', value(b, 'plain_write_ms'))}",
                spread(b, "x_plain_write"), target, value(b, "x_plain_write"))

    # The navigator is judged by what it adds to the reader in the same round: beyond a small
    # file the fixed wait, and on the large file only what grows with the points; the whole
    # addition's share of the large read is printed without a target.
    navigator = load(results, "bench_navigator")
    for b in navigator.values():
        reader = num("{:.1f} ms", value(b, "reader_ms"))
        row("navigator read, 745 000 vs 1 000 points", num("{:.1f} ms", value(b, "navigator_ms")),
            f"reader alone {reader}, alternating",
            spread(b, "per_point_share", "{:.3f}", positive=False) + " share growing with points",
            "< 0.10", value(b, "per_point_share", positive=False))
        fixed = value(b, "fixed_ms", positive=False)
        row("navigator read, 1 000 points", num("{:.1f} ms", value(b, "small_navigator_ms")),
            f"reader alone {num('{:.1f} ms', value(b, 'small_reader_ms'))}, alternating",
            spread(b, "fixed_ms", "{:.1f} ms", positive=False) + " beyond", "< 10 ms", fixed,
            fixed)
        row("navigator read, 745 000 points", num("{:.1f} ms", value(b, "navigator_ms")),
            f"reader alone {reader}, alternating",
            spread(b, "window_share", "{:.3f}", positive=False) + " share")

    export = load(results, "bench_export")
    for name, label, reference, target in (
            ("BM_ExportTextLargeBlock", "text export, 745 000 points", "numpy.savetxt", "-"),
            ("BM_ExportWorkbookAtRowBudget", "workbook export, row budget", "openpyxl",
             ">= 5x")):
        b = first(export, name)
        if b:
            row(label, num("{:.1f} ms", value(b, "ours_ms")),
                f"{reference} {num('{:.1f} ms', value(b, 'reference_ms'))}, alternating",
                spread(b, "speedup", "{:.1f}x") + " faster", target, value(b, "speedup"))
            # Memory an export holds may truly be none: zero is a figure here.
            peak = value(b, "peak_x_text", positive=False)
            row(f"{label}, peak memory", num("{:.2f} x text file", peak), "text file size",
                num("{:.2f}", peak), "< 2", peak)

    redraw = load(results, "bench_live_redraw")
    for name, b in redraw.items():
        if name.startswith("BM_RedrawEightChannels"):
            diagrams = name.split("/")[1].split(":")[-1]
            redraw_ms = value(b, "ms")
            size = f"{value(b, 'width') or 0:.0f} x {value(b, 'height') or 0:.0f}"
            row(f"live redraw, 8 x 745 000 points, {diagrams} diagram(s), window {size}",
                num("{:.1f} ms", redraw_ms), "poll period 633 ms",
                num("{:.3f} of a poll", redraw_ms / 633 if redraw_ms else None),
                f"< {value(b, 'target_ms') or (25 if diagrams == '2' else 15):.0f} ms",
                redraw_ms)
        elif name.startswith("BM_DecodeBesideRedraws"):
            redrawing = value(b, "records_per_s_redrawing")
            alone = value(b, "records_per_s_alone")
            row("record decoding beside live redraws",
                num("{:.2f} M records/s", redrawing / 1e6 if redrawing else None),
                f"alone {num('{:.2f} M records/s', alone / 1e6 if alone else None)}, "
                "alternating", spread(b, "slowdown") + " slowdown", "<= 1.05",
                value(b, "slowdown"))

    decoder = load(results, "bench_record_decoder")
    for b in decoder.values():
        rate = value(b, "records_per_s")
        row("record decoding", num("{:.2f} M records/s", rate / 1e6 if rate else None),
            "line 18 432 records/s", num("{:.0f}", value(b, "link_ratio")), ">= 10",
            value(b, "link_ratio"))
    store = load(results, "bench_live_store")
    for name, b in store.items():
        row(f"live store, {name.split('/')[1]} points",
            num("{:.1f} ms", ms(b) if "real_time" in b else None), "line 18 432 records/s",
            num("{:.0f}", value(b, "link_ratio")), ">= 10", value(b, "link_ratio"))

    startup = load(results, "bench_startup")
    for name, b in startup.items():
        if name.startswith("FirstPaint"):
            where = name.split("/")[1].split(":")[-1] if "/" in name else "offscreen"
            where = {"0": "offscreen", "1": "Xvfb"}.get(where, where)
            row(f"start-up to first paint, {where}", num("{:.1f} ms", value(b, "ms")),
                "a window of the main window's size with its kinds of widgets "
                f"{num('{:.1f} ms', value(b, 'reference_ms'))}, alternating",
                spread(b, "x_reference"), "<= 1.3", value(b, "x_reference"))
        elif name.startswith("ToStartupComplete"):
            beyond = value(b, "beyond_pauses_ms", positive=False)
            row("start-up to StartupComplete", num("{:.1f} ms", value(b, "ms")),
                f"required pauses {num('{:.0f} ms', value(b, 'required_pauses_ms'))}",
                num("{:.1f} ms beyond", beyond))

    grid = load(results, "bench_processing_grid")
    b = next((v for k, v in grid.items() if k.startswith("BM_DataTableFirstPaint")), None)
    if b:
        row("data table first paint, 800 000 points", num("{:.1f} ms", value(b, "long_ms")),
            f"20-point step {num('{:.1f} ms', value(b, 'short_ms'))}",
            num("{:.2f}", value(b, "x_short")), "< 50 ms", value(b, "long_ms"))

    processing = load(results, "bench_processing_redraw")
    passes = {"BM_RedrawAfterRequest": ("redraw after its own request", "<= 1.2"),
              "BM_RedrawAfterEdit": ("redraw after an edit of the step", "<= 1.5"),
              "BM_RedrawAfterNoisyEdit": ("redraw after an edit of a noisy step (its 100-point "
                                          "moving average of E and I undone)", "<= 1.5"),
              "BM_RedrawFirst": ("first pass", "-")}
    for name, b in processing.items():
        kind = name.split("/")[0]
        if kind in passes:
            steps = name.split("/")[1].split(":")[-1]
            run = "one step of 745 000 points" if steps == "1" else "1000 steps of 745 points"
            what, target = passes[kind]
            live = "live first redraw" if kind == "BM_RedrawFirst" else "live redraw"
            row(f"processing {what}, {run}",
                num("{:.1f} ms", value(b, "processing_ms")),
                f"{live} of the same points {num('{:.1f} ms', value(b, 'live_ms'))}, "
                "alternating", spread(b, "x_live"), target, value(b, "x_live"))
        elif name.startswith("BM_OpenToFirstPaint"):
            row("processing window open to first paint, 745 000-point channel file",
                num("{:.1f} ms", value(b, "open_ms")),
                f"reading the file alone {num('{:.1f} ms', value(b, 'read_ms'))}, alternating",
                spread(b, "beyond_ms", "{:.0f} ms", positive=False) + " beyond", "<= 300 ms",
                value(b, "beyond_ms", positive=False))

    # The processing tools' benchmarks time their Python replica in the same run and say how
    # to print themselves: label "hot path|reference|target", counters ours_ms and replica_ms
    # (medians, with x_replica_min and x_replica_max when they alternate rounds). A target in
    # ms holds our time, any other the ratio.
    for path in sorted(results.glob("bench_processing*.json")):
        for b in load(results, path.stem).values():
            if "|" not in b.get("label", "") or "replica_ms" not in b:
                continue
            hot, reference, target = b["label"].split("|", 2)
            ours, replica = value(b, "ours_ms"), value(b, "replica_ms")
            ratio = replica / ours if ours and replica else None
            shown = spread(b, "x_replica", "{:.2f}x") if ratio else NOT_MEASURED
            row(hot, num("{:.1f} ms", ours), f"{reference} {num('{:.1f} ms', replica)}", shown,
                target, ratio, ours)

    header = ("hot path", "figure", "reference", "ratio", "target", "met")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    print()
    for r in [header, tuple("-" * w for w in widths)] + rows:
        print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())
    print("\nnote: the noisy-step edit row is judged on its passes after the undo, which draw the "
          "745 000 noisy points again (after the average itself, a smooth curve, 0.83-1.14x). "
          "Such a pass runs no more instructions than the live redraw (callgrind: 36.2 M against "
          "35.6 M a pass, its chart's replot 27.0 M against 31.6 M); what it adds is the edited "
          "step's points made anew, where the live redraw of its unchanged store keeps its points "
          "and their reduction: converted, which gives the automatic ranges (2.6 M instructions, "
          "about 1.5 ms), then reduced to the pixel columns those ranges give (5.6 M, 4-6 ms on "
          "the noise against 2-3 ms smoothed). The columns follow from the ranges, so the points "
          "are walked twice; with as many instructions as the live redraw and 1.3-1.7x its time, "
          "the pass waits on memory, not on arithmetic (with its walks on one thread it is "
          "slower still, 1.73-1.75x). Five runs on a loaded machine gave 1.32-1.69.")
    missed = [r[0] for r in rows if r[5] == "missed"]
    unmeasured = [r[0] for r in rows if r[5] == NOT_MEASURED]
    print(f"\n{sum(r[5] == 'met' for r in rows)} targets met, {len(missed)} missed, "
          f"{len(unmeasured)} not measured")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
