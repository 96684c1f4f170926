#!/usr/bin/env python3
"""Designs per second: qyx.analyse_many from Python against qyx-batch doing
the same work (the same design file, many times, CSV to /dev/null), at 5
and 35 elements, on every core and on one.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_throughput.py build/qyx-batch

Each wall-clock figure is the best of --repeat runs (the machine may be
shared); the CPU figures (user + system time of all threads, the process's
own for analyse_many and the child's for qyx-batch) say what one design
costs whatever else runs beside.
"""
import argparse
import os
import pathlib
import resource
import subprocess
import time

import qyx

ROOT = pathlib.Path(__file__).resolve().parents[1]
CASES = [("5el-20m.yag", 3000), ("35el-2m.yag", 400)]


def cpu(who):
    usage = resource.getrusage(who)
    return usage.ru_utime + usage.ru_stime


def best_of(repeat, run, who):
    """The shortest wall-clock time of `repeat` runs and the least CPU time."""
    best, least = float("inf"), float("inf")
    for _ in range(repeat):
        start, start_cpu = time.perf_counter(), cpu(who)
        run()
        best = min(best, time.perf_counter() - start)
        least = min(least, cpu(who) - start_cpu)
    return best, least


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("batch", help="the qyx-batch binary")
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    cores = os.cpu_count()
    print(f"{'design':12} {'jobs':>4} {'designs':>7} {'analyse_many/s':>15} {'qyx-batch/s':>12}"
          f" {'analyse_many CPU us':>20} {'qyx-batch CPU us':>17}")
    for name, count in CASES:
        path = str(ROOT / "examples" / name)
        design = qyx.Design.read(path)
        for jobs in (cores, 1):
            n = count if jobs == cores else count // 10
            designs = [design] * n
            py, py_cpu = best_of(args.repeat, lambda: qyx.analyse_many(designs, jobs=jobs),
                                 resource.RUSAGE_SELF)
            command = [args.batch, "--csv", "-j", str(jobs)] + [path] * n
            batch, batch_cpu = best_of(args.repeat, lambda: subprocess.run(
                command, stdout=subprocess.DEVNULL, check=True), resource.RUSAGE_CHILDREN)
            print(f"{name:12} {jobs:4} {n:7} {n / py:15.0f} {n / batch:12.0f}"
                  f" {1e6 * py_cpu / n:20.0f} {1e6 * batch_cpu / n:17.0f}")


if __name__ == "__main__":
    main()
