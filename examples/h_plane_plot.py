#!/usr/bin/env python3
"""Loads a design, sweeps it with qyx and draws its H-plane pattern (the
plane through the boom at right angles to the elements) at the band's low
edge, centre and high edge.

    PYTHONPATH=build/python /usr/bin/python3 examples/h_plane_plot.py \\
        examples/5el-20m.yag docs/5el-20m-h-plane.png
"""
import argparse
import pathlib

import matplotlib

matplotlib.use("Agg")  # a file, no window
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import qyx  # noqa: E402

FLOOR_DB = -40.0  # the centre of the plot


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("design", help="a design file")
    parser.add_argument("png", help="the picture to write")
    args = parser.parse_args()

    design = qyx.Design.read(args.design)
    result = qyx.analyse(design)

    # Angle index k = 1..180 is (k - 0.5) degrees from the forward
    # direction; the pattern is symmetric about the boom, so the other side
    # is its mirror image.
    theta = np.deg2rad(result.angles_deg[1:])
    around = np.concatenate([-theta[::-1], theta])

    fig, ax = plt.subplots(subplot_kw={"projection": "polar"}, figsize=(6, 6.4))
    ax.set_theta_zero_location("N")  # forward at the top
    ax.set_theta_direction(-1)       # clockwise, as a compass
    for point, style in ((0, ":"), (9, "-"), (18, "--")):
        if result.failed[point]:
            continue
        level = np.maximum(result.h_plane_db[point, 1:], FLOOR_DB)
        ax.plot(around, np.concatenate([level[::-1], level]), style,
                label=f"{result.freq_mhz[point]:.3f} MHz, {result.gain_dbi[point]:.2f} dBi, "
                      f"F/B {result.fb_db[point]:.1f} dB")
    ax.set_ylim(FLOOR_DB, 0)
    ax.set_yticks([-30, -20, -10, -3, 0])
    ax.set_yticklabels(["-30", "-20", "-10", "-3 dB", ""])  # 0 dB is the rim
    ax.set_title(f"{design.label}\nH plane, dB from the forward direction", fontsize=10)
    ax.legend(loc="lower center", bbox_to_anchor=(0.5, -0.2), fontsize=8, frameon=False)
    fig.tight_layout()

    # Written beside the target and renamed into place, so that a failed
    # run leaves any earlier picture whole.
    target = pathlib.Path(args.png)
    temp = target.with_name(f".{target.name}.tmp")
    fig.savefig(temp, format="png", dpi=100)
    temp.replace(target)


if __name__ == "__main__":
    main()
