"""qyx.optimise and qyx.optimise_front against qyx-opt: the same options give
the same design and the same report."""
import os
import subprocess

import pytest

import qyx
from conftest import example, needs_nec2c

QUICK = dict(seed=3, starts=2, evaluations=300, jobs=2)


def run_opt(*args):
    binary = os.environ.get("QYX_OPT_BINARY")
    if not binary:
        pytest.fail("QYX_OPT_BINARY names no qyx-opt; run the tests through CTest")
    done = subprocess.run([binary, *map(str, args)], capture_output=True, text=True,
                          stdin=subprocess.DEVNULL)
    assert done.returncode in (0, 1), done.stderr
    return done.stdout


def cli(options):
    """qyx-opt's arguments for keyword options."""
    args = []
    for key, value in options.items():
        if key == "nec":
            args += [] if value else ["--no-nec"]
        elif key in ("keep_order", "taper_directors"):
            args += ["--" + key.replace("_", "-")] if value else []
        elif key == "jobs":
            args += ["-j", value]
        else:
            args += ["--" + key.replace("_", "-"), value]
    return args


def report_body(text):
    """The report without its first line (the file names) and its timing."""
    return [line for line in text.splitlines()[1:] if " QYX sweeps, " not in line]


def test_the_same_options_give_qyx_opts_design_and_report(tmp_path):
    start = example("5el-20m.yag")
    best = tmp_path / "best.yag"
    options = dict(QUICK, nec=False, fb=16.0, keep_order=True, taper_directors=True,
                   local="sbplx")
    printed = run_opt(start, "-o", best, *cli(options))
    result = qyx.optimise(qyx.Design.read(str(start)), **options)
    assert result.design == qyx.Design.read(str(best))
    assert report_body(result.report) == report_body(printed)
    assert result.report.splitlines()[0] == f"qyx-opt: {start} -> (not written)"
    assert result.result_nec is None and result.start_qyx["ok"]
    assert result.goals_met == result.qyx_goals_met
    # The start's worst F/B is 13.8 dB, and a search for gain alone ends
    # near 14.6 dB; the result must reach the goal, in the design itself as
    # the model analyses it.
    assert qyx.analyse(qyx.Design.read(str(start))).fb_db.min() < 16.0
    assert result.goals_met
    assert qyx.analyse(result.design).fb_db.min() >= 16.0


@needs_nec2c
@pytest.mark.parametrize("nec_runs", [-1, 0])
def test_the_check_in_nec2c_gives_qyx_opts_figures(tmp_path, nec_runs):
    # No polish runs, asked either way, is the check alone: the start and
    # the result, one nec2c run each.
    start = example("3el-20m.yag")
    options = dict(seed=1, starts=1, evaluations=60, jobs=2, nec_runs=nec_runs)
    printed = run_opt(start, "-o", tmp_path / "best.yag", *cli(options))
    result = qyx.optimise(qyx.Design.read(str(start)), **options)
    assert report_body(result.report) == report_body(printed)
    assert result.start_nec["ok"] and result.result_nec["ok"]
    assert result.nec_runs == 2


def test_the_tolerance_run_is_qyx_opts(tmp_path):
    start = example("5el-20m.yag")
    options = dict(QUICK, nec=False, tolerance=1.0, tolerance_trials=20)
    printed = run_opt(start, "-o", tmp_path / "best.yag", *cli(options))
    result = qyx.optimise(qyx.Design.read(str(start)), **options)
    assert report_body(result.report) == report_body(printed)
    assert result.tolerance["trials"] + result.tolerance["failed"] == 20


@needs_nec2c
def test_the_tolerance_run_in_nec2c_and_the_polish_are_qyx_opts(tmp_path):
    start = example("3el-20m.yag")
    options = dict(seed=1, starts=1, evaluations=60, jobs=2, nec_runs=8, tolerance=1.0,
                   tolerance_trials=10, tolerance_nec=3)
    printed = run_opt(start, "-o", tmp_path / "best.yag", *cli(options))
    result = qyx.optimise(qyx.Design.read(str(start)), **options)
    assert report_body(result.report) == report_body(printed)
    assert result.tolerance_nec["trials"] + result.tolerance_nec["failed"] == 3
    assert "the result is the polish of " + result.polished_from in result.report


def test_the_front_gives_qyx_opts_designs(tmp_path):
    start = example("5el-20m.yag")
    options = dict(seed=2, starts=1, evaluations=100, jobs=2, nec=False)
    run_opt(start, "--front", tmp_path / "front", "--front-fb", "12,15", *cli(options))
    points = qyx.optimise_front(qyx.Design.read(str(start)), [12.0, 15.0], **options)
    assert [p.fb_goal for p in points] == [12.0, 15.0]
    for k, point in enumerate(points, 1):
        assert point.design == qyx.Design.read(str(tmp_path / f"front-{k}.yag"))


@pytest.mark.parametrize("options, error, text", [
    (dict(colour="red"), TypeError, "optimise\\(\\) has no option colour"),
    (dict(swr=1.5, matchable=True), ValueError, "swr and matchable exclude each other"),
    (dict(r_range=(10, 40)), ValueError, "r_range needs matchable=True"),
    (dict(matchable=True, r_range=(40, 10)), ValueError,
     "r_range: LO must be at least 0 and below HI"),
    (dict(boom="long"), ValueError, 'boom takes "keep", "free", or \\("max", FEET\\)'),
    (dict(boom=("max", -3)), ValueError, "FEET must be a number above 0"),
    (dict(starts=0), ValueError, "starts must be 1 to 1000"),
    (dict(fb=float("nan")), ValueError, "fb must be a number of dB"),
    (dict(swr=float("nan")), ValueError, "swr must be 1 to 1000000"),
    (dict(z0=1e-50), ValueError, "z0 must be a number of ohms above 0"),  # a float of 0
    (dict(gain="best"), ValueError, 'gain must be "min" or "mean"'),
    (dict(local="newton"), ValueError, 'local must be "auto", "bobyqa", "sbplx" or "cobyla"'),
    (dict(tolerance=1.0, tolerance_nec=5), ValueError,
     "tolerance_nec runs nec2c: it cannot go with nec=False"),
])
def test_options_qyx_opt_refuses_are_refused(options, error, text):
    with pytest.raises(error, match=text):
        qyx.optimise(qyx.Design.read(str(example("5el-20m.yag"))), nec=False, **options)


@pytest.mark.parametrize("goals", [[float("nan")], [5.0, float("nan")], [float("inf")]])
def test_front_goals_that_are_no_number_are_refused(goals):
    with pytest.raises(ValueError, match="fb_goals must be numbers of dB"):
        qyx.optimise_front(qyx.Design.read(str(example("3el-20m.yag"))), goals, nec=False)


# A child interpreter that optimises until it is interrupted, and tells what
# the KeyboardInterrupt carried.
INTERRUPTED = """
import os
import sys
import qyx
design = qyx.Design.read(sys.argv[1])
print(len(os.listdir("/proc/self/task")), flush=True)
try:
    qyx.optimise(design, nec=False, starts=100, jobs=2, evaluations=100000000)
    print("ended without an interrupt")
except KeyboardInterrupt as stop:
    best = stop.result
    print("interrupted", len(best.design))
"""


def threads_of(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/task"))
    except FileNotFoundError:
        return 0


def test_ctrl_c_raises_keyboard_interrupt_with_the_best_so_far():
    import signal
    import sys
    import time
    child = subprocess.Popen([sys.executable, "-c", INTERRUPTED, str(example("35el-2m.yag"))],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    # The optimiser's own threads (its waiting thread and two workers) show
    # that the search is under way: wait for them, not for a time.
    before = int(child.stdout.readline())
    deadline = time.monotonic() + 60
    while (threads_of(child.pid) < before + 3 and child.poll() is None
           and time.monotonic() < deadline):
        time.sleep(0.01)
    child.send_signal(signal.SIGINT)
    out, err = child.communicate(timeout=120)
    assert child.returncode == 0, err
    assert out == "interrupted 35\n"
