#!/usr/bin/env python3
"""Tunes a design with scipy's differential evolution, each generation's
whole population analysed at once by qyx.analyse_many on every core.

The outer tube of every element may grow or shrink by up to 8 per cent of
the element's half length, and every element but the first and the last may
move along the boom by up to 10 per cent of its spacings, so the boom keeps
its length. The goal: the highest band-minimum gain with a front-to-back
ratio of at least --fb dB everywhere in the band.

    PYTHONPATH=build/python /usr/bin/python3 examples/optimise_with_scipy.py \\
        examples/5el-20m.yag tuned.yag
"""
import argparse
import os

import numpy as np
from scipy.optimize import differential_evolution

import qyx

SLACK = 0.08   # of an element's half length, for its outer tube
TRAVEL = 0.10  # of the spacings beside an element, for its position


def parameters_of(design):
    """The start vector and its bounds: outer tube lengths, then the
    positions of the inner elements on the boom."""
    elements = design.elements
    outer = [e.tubes[-1][1] for e in elements]
    half = [sum(length for _, length in e.tubes) for e in elements]
    spacing = [e.spacing for e in elements[:-1]]
    position = np.concatenate([[0.0], np.cumsum(spacing)])
    bounds = [(o - SLACK * h, o + SLACK * h) for o, h in zip(outer, half)]
    bounds += [(position[i] - TRAVEL * spacing[i - 1], position[i] + TRAVEL * spacing[i])
               for i in range(1, len(elements) - 1)]
    return np.array(outer + list(position[1:-1])), bounds, position[-1]


def design_of(start, x, boom):
    """The design that vector x stands for."""
    n = len(start)
    position = np.concatenate([[0.0], x[n:], [boom]])
    elements = []
    for i, e in enumerate(start.elements):
        tubes = e.tubes[:-1] + [(e.tubes[-1][0], x[i])]
        spacing = position[i + 1] - position[i] if i + 1 < n else 0.0
        elements.append(qyx.Element(tubes, spacing))
    return start.replace(elements=elements)


def figures(result):
    return result.gain_dbi.min(), result.fb_db.min()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("design", help="the design to start from")
    parser.add_argument("out", help="where to write the tuned design (never replaced)")
    parser.add_argument("--fb", type=float, default=20.0, help="least F/B in dB (20)")
    parser.add_argument("--generations", type=int, default=40)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    if os.path.lexists(args.out):
        parser.error(f"{args.out} exists; name a new file")

    start = qyx.Design.read(args.design)
    x0, bounds, boom = parameters_of(start)

    analysed = 0

    def cost(population):  # population: one column per candidate
        nonlocal analysed
        designs = [design_of(start, x, boom) for x in population.T]
        analysed += len(designs)
        costs = []
        for result in qyx.analyse_many(designs):
            if result.failed.any():
                costs.append(1e3)
                continue
            gain, fb = figures(result)
            costs.append(-gain + 0.5 * max(0.0, args.fb - fb))
        return np.array(costs)

    best = differential_evolution(cost, bounds, x0=x0, seed=args.seed, maxiter=args.generations,
                                  popsize=12, tol=1e-4, polish=False, vectorized=True,
                                  updating="deferred")
    tuned = design_of(start, best.x, boom)
    tuned.write(args.out)
    # The file holds the values rounded to its fields; its figures are the
    # ones to quote.
    for name, design in (("start", start), ("tuned", qyx.Design.read(args.out))):
        gain, fb = figures(qyx.analyse(design))
        print(f"{name}: band-minimum gain {gain:.2f} dBi, worst F/B {fb:.1f} dB")
    print(f"{analysed} designs analysed in {best.nit} generations")


if __name__ == "__main__":
    main()
