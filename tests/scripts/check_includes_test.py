"""scripts/check-includes over small source trees: each include below either passes or is named.

Run as: check_includes_test.py PATH_TO_CHECK_INCLUDES
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None

# (file under src/, its include line, whether the check must name it)
CASES = [
    ("core/common/Numbers.cpp", '#include "core/common/Text.h"', False),
    ("core/common/Numbers.cpp", '#include "core/live/Store.h"', True),
    ("core/common/Numbers.cpp", "#include <core/live/Store.h>", True),
    ("core/common/Numbers.cpp", "#include <vector>", False),
    ("core/common/Numbers.cpp", "#include <QString>", True),
    ("core/data/File.cpp", "#include <ui/widgets/Chart.h>", True),
    ("core/processing/numerics/Sums.cpp", "#include <core/processing/tools/Fit.h>", True),
    ("ui/widgets/Chart.cpp", "#include <ui/processing/Window.h>", True),
    ("ui/widgets/Chart.cpp", '#include "ui/processing/Window.h"', True),
    ("ui/processing/Window.cpp", "#include <ui/widgets/Chart.h>", False),
    ("ui/processing/Window.cpp", "#include <QWidget>", False),
    ("app/main.cpp", "#include <ui/processing/Window.h>", False),
]


def check(file, line):
    """The check's exit code and output over a tree holding only `file` with `line`."""
    with tempfile.TemporaryDirectory() as root:
        path = pathlib.Path(root) / file
        path.parent.mkdir(parents=True)
        path.write_text(line + "\n", encoding="utf-8")
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckIncludes(unittest.TestCase):
    def test_each_include_passes_or_is_named(self):
        for file, line, named in CASES:
            with self.subTest(file=file, line=line):
                code, out = check(file, line)
                self.assertEqual(code != 0, named, out)
                if named:
                    self.assertIn(file, out)


if __name__ == "__main__":
    SCRIPT = sys.argv.pop(1)
    unittest.main()
