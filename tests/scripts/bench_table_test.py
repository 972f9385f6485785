"""scripts/bench_table.py over benchmark outputs made for the test: a whole run is measured in
every row, and a program that drops a benchmark, reports none or writes no output leaves rows
not measured and fails the table. Given the folder of the built benchmark programs, also
checks that each program still declares every benchmark the table expects of it.

Run as: bench_table_test.py PATH_TO_BENCH_TABLE [BENCH_PROGRAMS_FOLDER]
"""
import contextlib
import importlib.util
import io
import json
import os
import pathlib
import re
import subprocess
import tempfile
import unittest

TABLE = None
PROGRAMS = None

# A figure for every counter the table reads, each meeting the targets it is held to, so that a
# whole run passes and a failure can only come from what a test takes away.
COUNTERS = {
    "ceiling_ratio": 0.9, "link_ratio": 20.0, "x_numpy": 0.1, "peak_x_file": 0.3,
    "x_to_chars": 0.2, "x_plain_write": 1.1, "per_point_share": 0.05, "fixed_ms": 3.0,
    "speedup": 6.0, "x_plain": 1.5, "peak_x_text": 1.0, "ms": 5.0, "slowdown": 1.01,
    "x_reference": 1.1,
    "long_ms": 10.0, "x_live": 1.1, "beyond_ms": 100.0, "x_replica": 2.0, "reading_threads": 4.0,
    "x_copy": 1.2, "ready_ms": 640.0, "opened_mb": 180.5, "edited_mb": 150.2,
    "width": 1600.0, "height": 1000.0, "real_time": 1.0,
    **{name: 1.0 for name in (
        "beyond_pauses_ms", "ceiling_pass_ms", "ceiling_points_per_s", "live_ms", "navigator_ms",
        "ns_per_number", "numpy_ms", "open_ms", "ours_ms", "page_faults", "plain_ms",
        "plain_read_ms", "plain_write_ms", "points_per_s", "processing_ms", "read_ms", "reader_ms", "records_per_s",
        "records_per_s_alone", "records_per_s_redrawing", "reference_ms", "replica_ms",
        "required_pauses_ms", "short_ms", "small_navigator_ms", "small_reader_ms",
        "to_chars_ns_per_number", "window_share", "x_plain_read", "x_short")},
}


def entry(start):
    """A benchmark's entry as Google Benchmark names it, with every counter and its spread."""
    b = {"name": f"{start}/iterations:9/manual_time", "label": f"{start}|replica|>= 1x"}
    for name, figure in COUNTERS.items():
        b.update({name: figure, f"{name}_min": figure, f"{name}_max": figure})
    return b


class BenchTable(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        spec = importlib.util.spec_from_file_location("bench_table", TABLE)
        cls.table = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(cls.table)

    def run_table(self, outputs, changed=None):
        """The table's exit status, its rows not measured as it counts them, and its text, over
        `outputs`: program -> the starts of the benchmark names its JSON holds, or a text for a
        JSON that is not whole, or None for a program that wrote nothing."""
        with tempfile.TemporaryDirectory() as results:
            for program, held in outputs.items():
                if held is None:
                    continue
                entries = [] if isinstance(held, str) else [entry(start) for start in held]
                for b in entries:
                    b.update((changed or {}).get(b["name"].split("/")[0], {}))
                text = held if isinstance(held, str) else json.dumps(
                    {"context": {}, "benchmarks": entries})
                (pathlib.Path(results) / f"{program}.json").write_text(text)
            printed = io.StringIO()
            with contextlib.redirect_stdout(printed):
                status = self.table.main([results])
        text = printed.getvalue()
        unmeasured = re.search(r"(\d+) rows not measured", text)
        self.assertIsNotNone(unmeasured, text)
        return status, int(unmeasured.group(1)), text

    def whole(self):
        return dict(self.table.EXPECTED)

    def test_a_whole_run_is_measured_in_every_row(self):
        status, unmeasured, text = self.run_table(self.whole())
        self.assertEqual((status, unmeasured), (0, 0), text)

    def test_a_program_that_drops_a_benchmark_fails_the_table(self):
        for program, starts in self.table.EXPECTED.items():
            for dropped in starts:
                with self.subTest(program=program, dropped=dropped):
                    outputs = self.whole()
                    outputs[program] = tuple(s for s in starts if s != dropped)
                    status, unmeasured, text = self.run_table(outputs)
                    self.assertEqual(status, 1, text)
                    self.assertGreaterEqual(unmeasured, 1, text)

    def test_a_tool_row_missing_from_its_output_is_named(self):
        outputs = self.whole()
        program = "bench_processing_analysis"
        outputs[program] = tuple(
            s for s in outputs[program] if s != "BM_PsdByTransform/1000000")
        status, unmeasured, text = self.run_table(outputs)
        self.assertEqual((status, unmeasured), (1, 1), text)
        row = next((line for line in text.splitlines()
                    if line.startswith(f"{program} BM_PsdByTransform/1000000 ")), "")
        self.assertIn("not measured", row, text)

    def test_a_program_without_whole_output_fails_the_table(self):
        tools = {f"bench_processing_{area}" for area in self.table.TOOL_PROGRAMS}
        for program, starts in self.table.EXPECTED.items():
            cut = json.dumps({"benchmarks": [entry(s) for s in starts]})[:-20]
            # Each benchmark of a tool's program is a row of its own; another program's rows may
            # share a benchmark.
            least = len(starts) if program in tools else 1
            for what, held in (("no benchmark", ()), ("no output", None), ("cut short", cut)):
                with self.subTest(program=program, output=what):
                    outputs = self.whole()
                    outputs[program] = held
                    status, unmeasured, text = self.run_table(outputs)
                    self.assertEqual(status, 1, text)
                    self.assertGreaterEqual(unmeasured, least, text)

    def test_each_undo_row_is_held_to_its_copy_and_to_a_click_whatever_its_label_says(self):
        # A copy that took its memory as slowly as the row did passes the ratio; the time a
        # user waits still holds the row.
        for start in self.table.EXPECTED["bench_processing_undo"]:
            for x_copy, ours_ms, met in ((1.5, 20.0, True), (1.6, 20.0, False),
                                         (1.2, 400.0, False), (1.2, 99.0, True)):
                with self.subTest(row=start, x_copy=x_copy, ours_ms=ours_ms):
                    figures = {f"{name}{suffix}": figure
                               for name, figure in (("x_copy", x_copy), ("ours_ms", ours_ms))
                               for suffix in ("", "_min", "_max")}
                    status, unmeasured, text = self.run_table(
                        self.whole(), {start: {**figures, "label": f"{start}|copy|<= 1.5x"}})
                    self.assertEqual((status, unmeasured), (0 if met else 1, 0), text)

    def test_the_first_run_is_timed_at_once_after_the_open_too_with_the_memory_it_held(self):
        self.assertIn("BM_FirstEditAtOnceAfterOpen", self.table.EXPECTED["bench_processing_undo"])
        status, unmeasured, text = self.run_table(self.whole())
        self.assertEqual((status, unmeasured), (0, 0), text)
        rows = [line for line in text.splitlines() if line.startswith("BM_FirstEdit")]
        self.assertEqual(len(rows), 2, text)
        for row in rows:
            self.assertIn("ready after 640 ms, 180.5 MB held opened, 150.2 MB edited", row, text)

    def test_a_benchmark_the_table_does_not_expect_is_still_shown(self):
        outputs = self.whole()
        outputs["bench_processing_smoothing"] += ("BM_SavitzkyGolay",)
        status, unmeasured, text = self.run_table(outputs)
        self.assertEqual((status, unmeasured), (0, 0), text)
        self.assertIn("BM_SavitzkyGolay ", text)

    def test_each_program_declares_the_benchmarks_expected_of_it(self):
        if PROGRAMS is None:
            self.skipTest("no folder of benchmark programs given")
        for program, starts in self.table.EXPECTED.items():
            with self.subTest(program=program):
                listed = subprocess.run(
                    [str(PROGRAMS / program), "--benchmark_list_tests=true"],
                    capture_output=True, text=True, timeout=120,
                    env={**os.environ, "QT_QPA_PLATFORM": "offscreen"})
                self.assertEqual(listed.returncode, 0, listed.stderr)
                names = listed.stdout.split()
                for start in starts:
                    matching = [n for n in names if self.table.named(n, start)]
                    self.assertEqual(len(matching), 1, f"{start} among {names}")


if __name__ == "__main__":
    import sys
    TABLE = sys.argv.pop(1)
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        PROGRAMS = pathlib.Path(sys.argv.pop(1))
    unittest.main()
