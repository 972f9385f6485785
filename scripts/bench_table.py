"""Prints the closing table of scripts/bench from the benchmarks' JSON output: each hot path once,
with its reference measured in the same run, the ratio, the target and whether it is met, then
the notes that say what each target is derived from. A figure that varies from round to round
prints the median with the lowest and highest round in brackets (a memory figure the highest
round, with the lowest and highest), and the verdict is taken on the figure printed. A figure a
benchmark did not measure (it failed, was skipped, left a counter out, is missing from its
program's output, or its program wrote no output) prints as "not measured". Which benchmarks
each program must report is the table's own list, EXPECTED, never what an output holds. The
exit status is 0 only when every row is measured and every target met.

A row is one call of row(); its target names its note in NOTES, one entry a note."""

import json
import math
import operator
import pathlib
import re
import sys

COMPARE = {">=": operator.ge, "<=": operator.le, "<": operator.lt, ">": operator.gt}
NOT_MEASURED = "not measured"

# What each target is derived from, by the key a row gives; printed under the table, numbered in
# the order the rows first use them.
NOTES = {
    "ceiling": "the protocol ceiling is what the protocol lets through with an instrument that "
    "answers every request at once: its own pauses plus the reply bytes on the line "
    "(bench/DeviceThreadBench.cpp), a bound no run can pass; 0.85 leaves 15 % of it to the "
    "simulator's replies and the sleeps' overshoot, so a pass that waits longer than the "
    "protocol asks (a lost poll, a round trip too many) misses it. Set with the first table, "
    "not measured against anything since.",
    "read every core": "numpy.loadtxt is what a user would read the points with. 5x was set "
    "when the reader took helper threads (it then measured 9.9x and 13.4x): about half of "
    "that, so that a reader that loses its helpers (4.4-4.7x on one core) misses it. It is "
    "not derived from a user's wait: numpy's 0.3-0.4 s is no hardship for opening the "
    "largest run; it holds the reading threads to their gain.",
    "read one core": "the project's rule for what a user waits for: beat what a user would "
    "pick for the same result, here thread for thread (our reader held to one processor, "
    "numpy.loadtxt on one thread). It is a floor that a reader slower than numpy misses, not a "
    "goal: the reader measured 4.4-4.7x on one core.",
    "read memory": "the points as doubles are about 0.37 of the file's size; a reader that "
    "held the file's text whole, or a copy of the points, would pass 1. 0.5 leaves the rest "
    "to the pieces in flight (two per helper thread) and bounds them.",
    "format": "the issue that found 60 % of the channel-file write in std::to_chars (the "
    "write then 3.3x a plain write) asked for formatting 3x faster, byte for byte the same, "
    "which brings the write within its 1.5 below.",
    "write": "a plain write of the same bytes with the same care (temporary file, fsync, "
    "rename) is the least a save can cost; 1.5 was set by the issue that found the write at "
    "3.3x it, so that a save costs what the disk costs and no more than half again for "
    "formatting.",
    "navigator share": "what the navigator adds that grows with the points, as a share of the "
    "reader's own time: a count label painted every thousand lines makes it 0.9 and the "
    "navigator's own work measures about 0.04 with a spread of several per cent under load; "
    "0.10 sits above that spread. It replaced the share of the whole wait (< 0.05), which a "
    "fixed 3 ms of listing and painting came to fill as the reader got faster, and was raised "
    "from 0.05 to 0.10 after that residual missed.",
    "navigator fixed": "a tenth of the 100 ms within which a click feels answered at once, "
    "so a slower machine stays inside it, while a folder read per file or a wait panel "
    "painted per line passes it.",
    "workbook": "openpyxl is what a user would write a workbook with; 5x was set when the "
    "export was first measured against it (4.2x), not derived from a user's wait; beating it "
    "at all is the project's rule.",
    "export memory": "an export streams its rows; 2 is two copies of the whole text in "
    "memory, which an export that builds the file in memory and copies it reaches.",
    "live redraw": "eight channels of 745 000 points redrawn at every poll of 633 ms: the "
    "first goal, 50 ms for both diagrams, was tightened to 15 and 25 ms (2.4 % and 4 % of a "
    "poll) once the redraw reduced its points to the pixels, so that the redraw leaves the "
    "user-interface thread to the user between polls.",
    "decode beside": "the redraws at each poll must not slow the device thread's decoding "
    "into the store they read: 5 % is the spread of decoding alone between samples.",
    "link": "the line carries at most 18 432 records a second at 921 600 baud; 10x keeps "
    "the filing and decoding far ahead of it on a loaded machine.",
    "start-up": "a program of its own that shows a window of the main window's size with the "
    "same kinds of widgets and none of the logic: what Qt alone costs for such a window; 1.3 "
    "is what the program may add for its own start, set when that reference replaced an "
    "empty window (which no window of this size can approach).",
    "data table": "a long step should cost what its visible rows cost: 50 ms keeps the table's "
    "first paint of 800 000 points within a click answered at once (100 ms) with room for "
    "the rest of the pass.",
    "processing request": "the measurement window's redraw of the same points is what the "
    "program already draws them in; a pass after the window's own request (a view setting, "
    "a tab) may cost a fifth more for the processing window's own bookkeeping (captions, "
    "tables, markers).",
    "processing edit": "the same reference; after an edit the step's points are planned "
    "again, so half again the live redraw.",
    "processing noisy edit": "the same reference and target as the edit above, on a step as "
    "dense and noisy as a long noise record (20 mV on E, 30 uA on a 100 uA swing of I), judged "
    "on the passes after the undo, which draw the noise again (after the average itself the "
    "pass draws a smooth curve, 0.8-1.1x). What limits it: such a pass runs no more "
    "instructions than the live redraw (callgrind: 36.2 M against 35.6 M, its chart's replot "
    "27.0 M against 31.6 M); what it adds is the edited step's points made anew, where the live "
    "redraw keeps its points and their reduction: converted, which gives the automatic ranges "
    "(2.6 M instructions, about 1.5 ms), then reduced to the pixel columns those ranges give "
    "(5.6 M, 4-6 ms on the noise against 2-3 ms smoothed). The columns follow from the ranges, "
    "so the points are walked twice; with as many instructions and 1.3-1.7x the time, the pass "
    "waits on memory, not on arithmetic (on one thread it is slower still, 1.73-1.75x).",
    "processing open": "opening a file in the processing window is the read plus what the "
    "window adds; 300 ms beyond the read keeps the first picture within a third of a second "
    "of the data being there.",
    "tool": "the project's rule for a tool a user waits for: beat, in the same run, what a "
    "user would pick for the same result (numpy, scipy), here the fastest such replica of each "
    "round, every numpy replica run two ways: in an interpreter as it starts, and in one whose "
    "C library keeps the memory it frees (GLIBC_TUNABLES=glibc.malloc.mmap_threshold="
    "268435456:glibc.malloc.trim_threshold=1073741824). As it starts, the C library gives "
    "numpy's temporaries of several MB back to the system and faults them in again at the next "
    "call (on one machine 202 k page faults against 36 k in a 1e6-point spectrum row, at 35-41 "
    "us a first touch of a page, which put the 1e6-point spectrum and PSD rows at 21-29x and "
    "10-13x instead of 3.4-3.8x and 2.3-2.6x). The reference column says which replica was "
    "fastest in how many rounds and how often the fastest kept its freed memory; the ratio is "
    "against the fastest, so that no row flatters us by the reference's allocator.",
    "redraw data": "the series and the report records are made again at every pass that "
    "follows a change of the data: 50 ms for a block of 745 000 points is half of the 100 ms "
    "in which a click feels answered at once, the other half left to drawing; 2x numpy was "
    "set with these rows, beating numpy at all being the project's rule. The numpy replica "
    "runs two ways as for the tools' rule, the faster of each round counting.",
    "tafel short": "the replica is the same search rules in plain Python, which a compiled "
    "search passes by two orders of magnitude; 100x was set with the row, on the short window "
    "whose search is over in a fraction of a millisecond.",
    "tafel wait": "the search runs on a worker with its progress shown; a second is the wait "
    "within which the user's train of thought holds, on the longer windows that try every pair "
    "of lines.",
    "undo first": "an editing run as the processing window makes it, on four 745 000-point "
    "runs (2 980 000 points) open at once, each read from its channel file as the navigator "
    "reads it, so that its series have the length and memory the reader gives them: the undo "
    "snapshot the run takes first, the tool's write (\"Умножение-деление\" of the last run's "
    "potential, computed on a copy of the step and applied), the check whether the run changed "
    "the open data, and the restore of \"Отменить\". Each undo row is held to 1.5x the plain "
    "copy of the same bytes out, the same write and the copy back, timed in the same rounds "
    "beside it and taking its memory as the row does: this machine's first touch of memory "
    "costs from 0.07 to 3.4 ms a MiB from minute to minute, so a time alone is not fair, only "
    "the pair (the same benchmark printed 56 ms at one load and 117-353 ms an hour later, its "
    "copy 40 and 73-126 ms). Each undo row's median is also held under the 100 ms in which a "
    "click feels answered, which an idle machine meets and a loaded one may not: a ratio alone "
    "passed a row whose copy was as slow as it. This row opens the four channel files in a new "
    "process each round, lets the window's tick after the open make the memory of the first "
    "run ready on a thread of its own (the snapshot's 71.5 MB and the edit's copy of every "
    "step, 71.5 MB, what the first run then holds anyway), makes the plain copy's buffers "
    "beside it, waits until it is ready as a user looks at the opened data, and times its first "
    "editing run with its \"Отменить\", then the plain copy in that process. Before, the "
    "first run touched the snapshot's and the copy's 89 MB for the first time at the click "
    "while its copy's buffers were filled before its clock started: 65.7-270 ms at the median "
    "and 1.53x-49.6x of the copy within one run. After: 20.4 ms at the median (18.9-58.5), 0 "
    "page faults and 1.26x its copy at a load of 37-40 on 8 cores, the memory ready 0.5-1.2 s "
    "after the tick at that load. Before the restore kept each series' length and memory, that first "
    "\"Отменить\" moved every open series into new memory: 138.7 ms at the median and 19 835 "
    "page faults, 3.96x its copy, on one machine at a load of 7-10 on 8 cores; 34.7 ms and "
    "1.12x after.",
    "undo first at once": "the run and target of the first row, and its files and rounds. The "
    "editing run is clicked as soon as the window's tick has started making its memory ready: "
    "the preparation is stopped within a stretch of 2 MiB and what was made is handed over as "
    "it is, the run taking and touching the rest itself. Before, the click waited for the whole "
    "preparation, 0.5-2.8 s at a load of 30-40 on 8 cores. The plain copy beside it finds no "
    "memory made ready either: it copies out into new mappings advised into huge pages as the "
    "snapshot's are, and its write's copy takes new memory, every page faulted in within its "
    "clock (its page faults are printed beside it), before the open's tick or after the run in "
    "turn, holding what it took so that the run after it finds nothing it freed. Paired with a "
    "copy whose buffers were touched before its clock, the row read 2.28x (1.56-8.51); paired "
    "fairly, 25.6 and 28.6 ms at the median and 0.93x and 0.90x in two runs at a load of "
    "11-14 on 8 cores, with as many page faults as its copy. A preparation asked to stop before its "
    "thread first ran still touched a stretch, which the click waited for (0.4-5.8 ms at a load "
    "of 14 on 8 cores); it now touches none.",
    "undo second": "the run and target of the first row. Opens the four channel files in a new process each round, makes the first "
    "editing run and its \"Отменить\" untimed, and times the second with its \"Отменить\", "
    "then the plain copy. The second snapshot shares with the first every step that still "
    "holds what the first copied, and the edit's copy takes the memory the first run's write "
    "gave up, so no page is faulted in: before, it took a second snapshot in fresh memory, "
    "61.8 ms and 1 775 page faults at the median (1.59x); 25.5 ms, 0 page faults and 0.83x "
    "after, at a load of 7-10 on 8 cores.",
    "undo later": "the run and target of the first row. Opens the four channel files in this process, makes the first and second "
    "editing runs untimed, then times each later run with its \"Отменить\", the plain copy "
    "before or after it in turn: the runs a user makes in a row. Before, the edit's copy of "
    "the step was faulted in afresh at every run whose heap had given it back (1 778 page "
    "faults at the median in one round); 24.2 ms, 0 page faults and 0.85x the copy after, at "
    "a load of 7-10 on 8 cores.",
    "read-memory record": "the record is read on the window's thread at every connection; "
    "reading each of its 14 numbers per line costs about 14x splitting the file into lines "
    "(measured on a loaded machine). A reader that compares each line with every line before "
    "it, as the first one did, measured 527x (4.1 s for 80 000 lines); 40 leaves room for the "
    "load's spread and misses any reader that grows faster than the lines.",
}


# The benchmarks each program must report, each by its name up to the arguments it is named
# with ("BM_AppendPoints/100000" for "BM_AppendPoints/100000/iterations:5"), a benchmark inside a
# namespace without it. The rows ask for these and no others; one that a program's output
# lacks, for whatever reason, leaves its rows not measured.
EXPECTED = {
    "bench_device_thread": ("BM_OneChannelRun", "BM_EightChannelRun"),
    "bench_datafile": ("BM_ReadChannelFile/1", "BM_ReadChannelFileOneCore/1",
                       "BM_FormatChannelFileNumbers", "BM_WriteChannelFile/1",
                       "BM_WriteChannelFile/100", "BM_WriteOpenData/1"),
    "bench_navigator": ("BM_NavigatorReadsLargeFile",),
    "bench_export": ("BM_ExportTextLargeBlock", "BM_ExportWorkbookAtRowBudget"),
    "bench_live_redraw": ("BM_RedrawEightChannels/diagrams:1", "BM_RedrawEightChannels/diagrams:2",
                          "BM_DecodeBesideRedraws"),
    "bench_record_decoder": ("BM_DecodeProgrammerRun",),
    "bench_live_store": ("BM_AppendPoints/100000", "BM_AppendPoints/820000"),
    "bench_startup": ("FirstPaint/xvfb:0", "FirstPaint/xvfb:1", "ToStartupComplete"),
    "bench_processing_grid": ("BM_DataTableFirstPaint",),
    "bench_processing_redraw": ("BM_RedrawAfterRequest/steps:1", "BM_RedrawAfterRequest/steps:1000",
                                "BM_RedrawAfterEdit/steps:1", "BM_RedrawAfterNoisyEdit/steps:1",
                                "BM_RedrawFirst/steps:1", "BM_RedrawFirst/steps:1000",
                                "BM_OpenToFirstPaint"),
    "bench_processing_analysis": tuple(
        f"{name}/{arg}" for name, args in (
            ("BM_AmplitudeByTransform", (10000, 100000, 1000000)),
            ("BM_PsdByTransform", (10000, 100000, 1000000)),
            ("BM_AmplitudeDirect", (1, 0)), ("BM_PsdDirect", (1, 0)),
            ("BM_ImpedanceDirect", (1, 0)),
            ("BM_AutoCorrelation", (10000, 100000, 1000000)),
            ("BM_CrossCorrelation", (10000, 100000, 1000000)),
            ("BM_ConvolutionHighPass", (10000, 100000, 1000000))) for arg in args)
    + ("BM_Distribution",),
    "bench_processing_fitting": ("BM_PolynomialDegree10", "BM_OrthogonalDegree10",
                                 "BM_OrthogonalDegree50"),
    "bench_processing_report": ("BM_BlockReports",),
    "bench_processing_series": ("BM_ChargeSeries", "BM_PotentialSeries"),
    "bench_processing_smoothing": ("BM_MovingAverage/10000", "BM_MovingAverage/100000",
                                   "BM_MovingAverage/1000000", "BM_OutlierRemoval",
                                   "BM_WaveletSmoothing"),
    "bench_processing_tafel": ("BM_TafelSearch/0", "BM_TafelSearch/1", "BM_TafelSearch/2"),
    "bench_processing_undo": ("BM_FirstEditAfterOpen", "BM_FirstEditAtOnceAfterOpen",
                              "BM_SecondEditAfterOpen", "BM_LaterEditsAfterOpen"),
    "bench_read_memory_record": ("BM_ReadMemoryRecord/80000",),
}


def named(name, start):
    """Whether a benchmark's name is `start` with what Google Benchmark adds after it, and
    before it the namespace the benchmark was declared in."""
    name = name.split("::")[-1]
    return name == start or name.startswith(start + "/")


class Output:
    """One program's benchmarks by name, from its JSON output; none when it did not run or its
    output is not whole. An entry that ended in an error keeps only its name and the mark, so
    its figures read as not measured."""

    def __init__(self, results, program):
        self.program = program
        self.entries = {}
        try:
            benchmarks = json.loads((results / f"{program}.json").read_text())["benchmarks"]
            for b in benchmarks:
                self.entries[b["name"]] = ({"name": b["name"], "error": True}
                                           if b.get("error_occurred") else b)
        except (OSError, ValueError, KeyError, TypeError):
            # Absent, or cut short by a program that ended before writing it whole.
            self.entries = {}

    def get(self, start):
        """The entry of the expected benchmark `start`; None when the output lacks it, so that
        every figure of its rows reads as not measured."""
        if start not in EXPECTED[self.program]:
            raise ValueError(f"{start!r} is not among the benchmarks {self.program} must report")
        return next((v for k, v in self.entries.items() if named(k, start)), None)

    def unexpected(self):
        """The entries the table does not expect, by name."""
        return {k: v for k, v in self.entries.items()
                if not any(named(k, start) for start in EXPECTED[self.program])}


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


def spread(entry, name, fmt="{:.2f}", invert=False, positive=True):
    """The figure of a counter with its lowest and highest round, and the figure itself (None
    when not measured) for the verdict, so that a row is judged on what it prints. A figure
    without its range is not measured."""
    v, low, high = (value(entry, f"{name}{suffix}", positive) for suffix in ("", "_min", "_max"))
    if v is None or low is None or high is None:
        return NOT_MEASURED, None
    if invert:
        v, low, high = 1 / v, 1 / high, 1 / low
    return f"{fmt.format(v)} ({fmt.format(low)}-{fmt.format(high)})", v


def said(shown, words):
    """A spread() pair with words after its text when it was measured."""
    text, figure = shown
    return (text if figure is None else f"{text} {words}", figure)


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


class Table:
    def __init__(self):
        self.rows = []
        self.notes = []

    def row(self, path, figure, reference, ratio, target="-", value=None, ms_value=None,
            note=None):
        """`ratio` is the text printed and its figure, as spread() gives them, or text alone for
        a row without a target. `target` is "-" or clauses of an operator and a number
        ("<= 1.5", ">= 2x, < 50 ms"), checked against `value` (the ratio's figure when not
        given), and a clause in ms against `ms_value` when given; `note` is its key in NOTES."""
        if isinstance(ratio, tuple):
            ratio, printed = ratio
            value = printed if value is None else value
        if target != "-":
            if note not in NOTES:
                raise ValueError(f"target {target!r} of {path!r} without a note")
            if note not in self.notes:
                self.notes.append(note)
            target = f"{target} [{self.notes.index(note) + 1}]"
        self.rows.append((path, figure, reference, ratio, target, verdict(target, value,
                                                                         ms_value)))

    def print(self):
        header = ("hot path", "figure", "reference", "ratio", "target", "met")
        widths = [max(len(str(r[i])) for r in self.rows + [header]) for i in range(len(header))]
        print()
        for r in [header, tuple("-" * w for w in widths)] + self.rows:
            print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())
        print("\nWhat each target is derived from:")
        for k, note in enumerate(self.notes, 1):
            print(f"[{k}] {NOTES[note]}")
        missed = [r[0] for r in self.rows if r[5] == "missed"]
        unmeasured = [r[0] for r in self.rows if r[5] == NOT_MEASURED
                      or any(NOT_MEASURED in str(c) for c in r[1:4])]
        met = sum(r[5] == "met" for r in self.rows)
        print(f"\n{met} targets met, {len(missed)} missed, {len(unmeasured)} rows not measured")
        return 1 if missed or unmeasured else 0


def device_rows(t, results):
    device = Output(results, "bench_device_thread")
    for name, label in (("BM_OneChannelRun", "device thread, one channel, 921 600 baud"),
                        ("BM_EightChannelRun", "device thread, eight channels, 921 600 baud")):
        b = device.get(name)
        rate = num("{:.0f} points/s", value(b, "points_per_s"))
        samples = "medians of 7 samples of whole passes"
        t.row(f"{label}, {samples}", rate,
              f"protocol ceiling {num('{:.0f}', value(b, 'ceiling_points_per_s'))} points/s "
              f"(pass of {num('{:.1f}', value(b, 'ceiling_pass_ms'))} ms, replies without "
              "delay)", spread(b, "ceiling_ratio", "{:.3f}"), ">= 0.85", note="ceiling")
        t.row(f"{label}, {samples}", rate, "line 18 432 records/s",
              spread(b, "link_ratio", "{:.3f}")[0])


def datafile_rows(t, results):
    data = Output(results, "bench_datafile")
    for name, cores, target, note in (
            ("BM_ReadChannelFile/1", "every core", ">= 5x", "read every core"),
            ("BM_ReadChannelFileOneCore/1", "one core", ">= 1x", "read one core")):
        read = data.get(name)
        threads = value(read, "reading_threads")
        label = f"channel file read, 745 000 points, {cores} " + (
            f"({threads:.0f} reading thread{'s' if threads != 1 else ''})" if threads else
            f"(reading threads {NOT_MEASURED})")
        ours = num("{:.1f} ms", value(read, "ours_ms"))
        t.row(label, ours,
              f"numpy.loadtxt, one thread, {num('{:.1f} ms', value(read, 'numpy_ms'))}, "
              "alternating", said(spread(read, "x_numpy", "{:.2f}x", invert=True), "faster"),
              target, note=note)
        peak = spread(read, "peak_x_file", "{:.2f}")
        t.row(f"{label}, peak memory", said(peak, "x file size")[0], "file size", peak, "<= 0.5",
              note="read memory")
        t.row(label, ours,
              f"plain read through one reused buffer "
              f"{num('{:.1f} ms', value(read, 'plain_read_ms'))}, alternating",
              spread(read, "x_plain_read")[0])
    fmt = data.get("BM_FormatChannelFileNumbers")
    t.row("channel file numbers, 12 decimals",
          num("{:.1f} ns a number", value(fmt, "ns_per_number")),
          f"std::to_chars {num('{:.1f} ns', value(fmt, 'to_chars_ns_per_number'))}, alternating",
          said(spread(fmt, "x_to_chars", "{:.2f}x", invert=True), "faster"), ">= 3x",
          note="format")
    for name, label, target in (
            ("BM_WriteChannelFile/1", "channel file write, 745 000 points", "<= 1.5"),
            ("BM_WriteChannelFile/100", "channel file write, 100 cycles", "-"),
            ("BM_WriteOpenData/1", "open-data write, 745 000 points", "-")):
        b = data.get(name)
        ratio = spread(b, "x_plain_write")
        t.row(label, num("{:.1f} ms", value(b, "ours_ms")),
              f"plain write {num('{:.1f} ms', value(b, 'plain_write_ms'))}, alternating",
              ratio if target != "-" else ratio[0], target, note="write")


def record_rows(t, results):
    b = Output(results, "bench_read_memory_record").get("BM_ReadMemoryRecord/80000")
    t.row("read-memory record read at a connection, 80 000 lines",
          num("{:.1f} ms", value(b, "ours_ms")),
          f"the file read whole and split into lines {num('{:.1f} ms', value(b, 'plain_ms'))}, "
          "alternating", spread(b, "x_plain", "{:.1f}"), "<= 40", note="read-memory record")


def navigator_rows(t, results):
    # The navigator is judged by what it adds to the reader in the same round: beyond a small
    # file the fixed wait, and on the large file only what grows with the points; the whole
    # addition's share of the large read is printed without a target.
    b = Output(results, "bench_navigator").get("BM_NavigatorReadsLargeFile")
    reader = num("{:.1f} ms", value(b, "reader_ms"))
    t.row("navigator read, 745 000 vs 1 000 points", num("{:.1f} ms", value(b, "navigator_ms")),
          f"reader alone {reader}, alternating",
          said(spread(b, "per_point_share", "{:.3f}", positive=False),
               "share growing with points"), "< 0.10", note="navigator share")
    fixed = said(spread(b, "fixed_ms", "{:.1f} ms", positive=False), "beyond")
    t.row("navigator read, 1 000 points", num("{:.1f} ms", value(b, "small_navigator_ms")),
          f"reader alone {num('{:.1f} ms', value(b, 'small_reader_ms'))}, alternating", fixed,
          "< 10 ms", ms_value=fixed[1], note="navigator fixed")
    t.row("navigator read, 745 000 points", num("{:.1f} ms", value(b, "navigator_ms")),
          f"reader alone {reader}, alternating",
          said(spread(b, "window_share", "{:.3f}", positive=False), "share")[0])


def export_rows(t, results):
    export = Output(results, "bench_export")
    for name, label, reference, target in (
            ("BM_ExportTextLargeBlock", "text export, 745 000 points", "numpy.savetxt", "-"),
            ("BM_ExportWorkbookAtRowBudget", "workbook export, row budget", "openpyxl",
             ">= 5x")):
        b = export.get(name)
        shown = said(spread(b, "speedup", "{:.1f}x"), "faster")
        t.row(label, num("{:.1f} ms", value(b, "ours_ms")),
              f"{reference} {num('{:.1f} ms', value(b, 'reference_ms'))}, alternating",
              shown if target != "-" else shown[0], target, note="workbook")
        # Memory an export holds may truly be none: zero is a figure here.
        peak = spread(b, "peak_x_text", "{:.2f}", positive=False)
        t.row(f"{label}, peak memory", said(peak, "x text file")[0], "text file size", peak,
              "< 2", note="export memory")


def live_rows(t, results):
    redraw = Output(results, "bench_live_redraw")
    for diagrams, target in (("1", 15), ("2", 25)):
        b = redraw.get(f"BM_RedrawEightChannels/diagrams:{diagrams}")
        shown, redraw_ms = spread(b, "ms", "{:.1f} ms")
        size = f"{value(b, 'width') or 0:.0f} x {value(b, 'height') or 0:.0f}"
        t.row(f"live redraw, 8 x 745 000 points, {diagrams} diagram(s), window {size}", shown,
              "poll period 633 ms",
              num("{:.3f} of a poll", redraw_ms / 633 if redraw_ms else None),
              f"< {target} ms", redraw_ms, redraw_ms, note="live redraw")
    b = redraw.get("BM_DecodeBesideRedraws")
    redrawing = value(b, "records_per_s_redrawing")
    alone = value(b, "records_per_s_alone")
    t.row("record decoding beside live redraws",
          num("{:.2f} M records/s", redrawing / 1e6 if redrawing else None),
          f"alone {num('{:.2f} M records/s', alone / 1e6 if alone else None)}, alternating",
          said(spread(b, "slowdown"), "slowdown"), "<= 1.05", note="decode beside")

    b = Output(results, "bench_record_decoder").get("BM_DecodeProgrammerRun")
    rate = value(b, "records_per_s")
    t.row("record decoding", num("{:.2f} M records/s", rate / 1e6 if rate else None),
          "line 18 432 records/s", spread(b, "link_ratio", "{:.0f}"), ">= 10", note="link")
    store = Output(results, "bench_live_store")
    for points in ("100000", "820000"):
        b = store.get(f"BM_AppendPoints/{points}")
        t.row(f"live store, {points} points",
              num("{:.1f} ms", b["real_time"] if b and "real_time" in b else None),
              "line 18 432 records/s", spread(b, "link_ratio", "{:.0f}"), ">= 10", note="link")


def startup_rows(t, results):
    startup = Output(results, "bench_startup")
    for arg, where in (("0", "offscreen"), ("1", "Xvfb")):
        b = startup.get(f"FirstPaint/xvfb:{arg}")
        t.row(f"start-up to first paint, {where}", spread(b, "ms", "{:.1f} ms")[0],
              "a window of the main window's size with its kinds of widgets "
              f"{num('{:.1f} ms', value(b, 'reference_ms'))}, alternating",
              spread(b, "x_reference"), "<= 1.3", note="start-up")
    b = startup.get("ToStartupComplete")
    t.row("start-up to StartupComplete", spread(b, "ms", "{:.1f} ms")[0],
          f"required pauses {num('{:.0f} ms', value(b, 'required_pauses_ms'))}",
          said(spread(b, "beyond_pauses_ms", "{:.1f} ms", positive=False), "beyond")[0])


def processing_window_rows(t, results):
    b = Output(results, "bench_processing_grid").get("BM_DataTableFirstPaint")
    shown, long_ms = spread(b, "long_ms", "{:.1f} ms")
    t.row("data table first paint, 800 000 points", shown,
          f"20-point step {num('{:.1f} ms', value(b, 'short_ms'))}, alternating",
          spread(b, "x_short")[0], "< 50 ms", long_ms, long_ms, note="data table")

    processing = Output(results, "bench_processing_redraw")
    # Each pass: its benchmark, the run, what it is, its target and the target's note.
    passes = (
        ("BM_RedrawAfterRequest/steps:1", "one step of 745 000 points",
         "redraw after its own request", "<= 1.2", "processing request"),
        ("BM_RedrawAfterRequest/steps:1000", "1000 steps of 745 points",
         "redraw after its own request", "<= 1.2", "processing request"),
        ("BM_RedrawAfterEdit/steps:1", "one step of 745 000 points",
         "redraw after an edit of the step (an 11-point average of E, undone in turn)", "<= 1.5",
         "processing edit"),
        ("BM_RedrawAfterNoisyEdit/steps:1", "one noisy step of 745 000 points",
         "redraw after an edit of the step (its 100-point moving average of E and I undone)",
         "<= 1.5", "processing noisy edit"),
        ("BM_RedrawFirst/steps:1", "one step of 745 000 points", "first pass", "-", None),
        ("BM_RedrawFirst/steps:1000", "1000 steps of 745 points", "first pass", "-", None),
    )
    for name, run, what, target, note in passes:
        b = processing.get(name)
        live = "live first redraw" if what == "first pass" else "live redraw"
        ratio = spread(b, "x_live")
        t.row(f"processing {what}, {run}", num("{:.1f} ms", value(b, "processing_ms")),
              f"{live} of the same points {num('{:.1f} ms', value(b, 'live_ms'))}, "
              "alternating", ratio if target != "-" else ratio[0], target, note=note)
    b = processing.get("BM_OpenToFirstPaint")
    beyond = said(spread(b, "beyond_ms", "{:.0f} ms", positive=False), "beyond")
    t.row("processing window open to first paint, 745 000-point channel file",
          num("{:.1f} ms", value(b, "open_ms")),
          f"reading the file alone {num('{:.1f} ms', value(b, 'read_ms'))}, alternating",
          beyond, "<= 300 ms", ms_value=beyond[1], note="processing open")


# The processing tools' programs, each timing its Python replicas in the same run.
TOOL_PROGRAMS = ("analysis", "fitting", "report", "series", "smoothing", "tafel", "undo")
# The note of a tool's target by the start of its benchmark's name; "tool" for the others.
TOOL_NOTES = {
    "BM_FirstEditAfterOpen": "undo first",
    "BM_FirstEditAtOnceAfterOpen": "undo first at once",
    "BM_SecondEditAfterOpen": "undo second",
    "BM_LaterEditsAfterOpen": "undo later",
    "BM_ChargeSeries": "redraw data",
    "BM_PotentialSeries": "redraw data",
    "BM_BlockReports": "redraw data",
    "BM_TafelSearch/0": "tafel short",
    "BM_TafelSearch": "tafel wait",
}


# The tools' benchmarks whose rounds differ by what a round finds in memory: their rows print
# the rounds' range and page faults, so that no round hides in the median, and their label
# says how the reference was timed.
ROUND_BY_ROUND = ("BM_FirstEditAfterOpen", "BM_FirstEditAtOnceAfterOpen",
                  "BM_SecondEditAfterOpen", "BM_LaterEditsAfterOpen")
# What the undo rows are held to, whatever their program's label says: their time over the plain
# copy timed beside them in the same rounds (x_copy), and their median time, which a copy as
# slow as the row cannot excuse.
UNDO_TARGET = "<= 1.5x, < 100 ms"


def tool_note(name):
    return next((note for start, note in TOOL_NOTES.items() if named(name, start)), "tool")


def tool_row(t, name, b, missing_as):
    """A tool's row from its benchmark's entry `b` (None when its program's output lacks it,
    printed as `missing_as`)."""
    if b is None or b.get("error") or "|" not in b.get("label", ""):
        undo = any(named(name, start) for start in ROUND_BY_ROUND)
        t.row(missing_as if b is None else name, NOT_MEASURED, NOT_MEASURED, NOT_MEASURED,
              UNDO_TARGET if undo else ">= 1x", note=tool_note(name))
        return
    hot, reference, target = b["label"].split("|", 2)
    ours = value(b, "ours_ms")
    figure = num("{:.1f} ms", ours)
    how = ", alternating"
    ratio = spread(b, "x_replica", "{:.2f}x")
    if any(named(name, start) for start in ROUND_BY_ROUND):
        figure, ours = spread(b, "ours_ms", "{:.1f}")
        faults = spread(b, "page_faults", "{:.0f}", positive=False)[0]
        figure = NOT_MEASURED if ours is None else f"{figure} ms, {faults} page faults"
        # Where the memory of a first run is made ready after the open: how long that took and
        # what the process held then and after the run.
        held = [num(fmt, value(b, name)) for name, fmt in
                (("ready_ms", "ready after {:.0f} ms"), ("opened_mb", "{:.1f} MB held opened"),
                 ("edited_mb", "{:.1f} MB edited"))]
        if ours is not None and NOT_MEASURED not in held:
            figure += ", " + ", ".join(held)
        how = " (ratio: ours to it, round by round)"
        # A copy that faults its memory in within its clock says how much, so that the pair
        # can be seen to take its memory alike.
        copy_faults = value(b, "replica_page_faults", positive=False)
        if copy_faults is not None:
            how = f", {copy_faults:.0f} page faults{how}"
        ratio = spread(b, "x_copy", "{:.2f}x")
        target = UNDO_TARGET
    t.row(hot, figure, f"{reference} {num('{:.1f} ms', value(b, 'replica_ms'))}{how}",
          ratio, target, ms_value=ours, note=tool_note(name))


def tool_rows(t, results):
    # A tool's benchmark says how to print itself: label "hot path|reference|target", counters
    # ours_ms and replica_ms (medians) and x_replica, the median of the rounds' ratios of the
    # replica's time to ours, with x_replica_min and x_replica_max. A target in ms holds our
    # time, any other the ratio printed. The rows are the expected benchmarks, then any other
    # the program reported.
    for area in TOOL_PROGRAMS:
        program = f"bench_processing_{area}"
        output = Output(results, program)
        for start in EXPECTED[program]:
            tool_row(t, start, output.get(start), f"{program} {start}")
        for name, b in output.unexpected().items():
            tool_row(t, name, b, name)


def main(args):
    results = pathlib.Path(args[0])
    t = Table()
    for rows in (device_rows, datafile_rows, record_rows, navigator_rows, export_rows, live_rows,
                 startup_rows, processing_window_rows, tool_rows):
        rows(t, results)
    return t.print()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
