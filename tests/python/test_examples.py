"""The Python examples run as a user runs them, on the module built here."""
import os
import subprocess
import sys

import qyx
from conftest import SOURCE_DIR


def run_example(script, *args):
    done = subprocess.run([sys.executable, str(SOURCE_DIR / "examples" / script), *map(str, args)],
                          capture_output=True, text=True, env=dict(os.environ, MPLBACKEND="Agg"))
    assert done.returncode == 0, done.stderr
    return done.stdout


def test_the_pattern_example_draws_a_png(tmp_path):
    png = tmp_path / "pattern.png"
    run_example("h_plane_plot.py", SOURCE_DIR / "examples" / "5el-20m.yag", png)
    assert png.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert os.listdir(tmp_path) == ["pattern.png"]


def test_the_optimiser_example_writes_a_design_no_worse_than_its_start(tmp_path):
    start = SOURCE_DIR / "examples" / "5el-20m.yag"
    out = tmp_path / "tuned.yag"
    printed = run_example("optimise_with_scipy.py", start, out, "--generations", "3")
    tuned = qyx.analyse(qyx.Design.read(str(out)))
    before = qyx.analyse(qyx.Design.read(str(start)))
    # Differential evolution keeps the start vector in its population, so
    # its best cannot cost more than the start.
    def cost(r):
        return -r.gain_dbi.min() + 0.5 * max(0.0, 20.0 - r.fb_db.min())
    assert cost(tuned) <= cost(before) + 0.01  # the file's rounding to 0.001 inch
    assert "tuned: band-minimum gain" in printed
    assert len(qyx.Design.read(str(out))) == len(qyx.Design.read(str(start)))
