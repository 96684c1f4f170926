"""The beam over ground and in stacks from Python: the keywords put a design
where qyx-batch's options of the same names put it, with the same floats;
a design carries its [ground] and [stack] through files, copies and
pickles; the patterns agree with the figures and with a dipole worked by
hand."""
import pickle

import numpy as np
import pytest

import qyx
from conftest import batch_json, example, run_batch
from test_analysis import assert_same_floats

# Keywords and the qyx-batch options that must give the same analysis.
PLACES = [
    ("5el-20m.yag", {"ground": "perfect", "height": "20m"},
     ["--ground", "perfect", "--height", "20m"]),
    ("3el-20m.toml", {"ground": "average", "height": 500},
     ["--ground", "average", "--height", "500"]),
    ("6el-10m.yag", {"ground": "poor", "height": "40ft", "stack": 2, "stack_spacing": "5m"},
     ["--ground", "poor", "--height", "40ft", "--stack", "2", "--stack-spacing", "5m"]),
    ("12el-2m.yag", {"stack": 3, "stack_spacing": 80.0, "stack_direction": "horizontal"},
     ["--stack", "3", "--stack-spacing", "80", "--stack-direction", "horizontal"]),
]

GROUND_FIGURES = ["peak_gain_dbi", "takeoff_deg", "elevation_bw_deg", "ground_fb_db",
                  "ground_fr_db", "ground_swr"]


def compare_over_ground(result, doc):
    points = doc["points"]
    for name in GROUND_FIGURES + ["gain_dbi", "gain_dbd"]:
        assert_same_floats(getattr(result, name), [p[name] for p in points], name)
    feeds = [p["ground_feed_ohm"] for p in points]
    beams = len(feeds[0])
    assert result.ground_feed_z.shape == (19, beams)
    assert_same_floats(result.ground_feed_z.real, [z[0] for f in feeds for z in f], "feed R")
    assert_same_floats(result.ground_feed_z.imag, [z[1] for f in feeds for z in f], "feed X")
    if beams > 1:
        assert_same_floats(result.stack_gain_db, [p["stack_gain_db"] for p in points],
                           "stack_gain_db")
    else:
        assert result.stack_gain_db is None


@pytest.mark.parametrize("name, keywords, options", PLACES, ids=[p[0] for p in PLACES])
def test_keywords_give_the_floats_of_the_options(name, keywords, options):
    doc = batch_json(example(name), *options)["designs"][0]
    result = qyx.analyse(qyx.Design.read(str(example(name))), **keywords)
    compare_over_ground(result, doc)
    assert result.where == doc["surroundings"]["note"]
    assert result.report == run_batch(example(name), *options).stdout
    # analyse_many puts every design in the same place.
    many = qyx.analyse_many([result.design, qyx.Design.read(str(example(name)))], **keywords)
    for other in many:
        assert other.peak_gain_dbi.tobytes() == result.peak_gain_dbi.tobytes()


def test_free_space_keeps_its_figures_and_has_none_over_ground(examples):
    path = str(examples[0])
    plain = qyx.analyse(qyx.Design.read(path))
    free = qyx.analyse(qyx.Design.read(path), ground="free", stack=1)
    for name in ["gain_dbi", "fb_db", "feed_z", "e_plane_db", "h_plane_db"]:
        assert getattr(free, name).tobytes() == getattr(plain, name).tobytes()
    assert free.report == plain.report == run_batch(path).stdout
    for name in GROUND_FIGURES + ["ground_feed_z", "stack_gain_db"]:
        assert getattr(plain, name) is None
    assert (plain.ground, plain.stack, plain.where) == (None, None, "in free space")


def lone_dipole(**place):
    """A half-wave dipole of 0.5 in tube at 14.2 MHz, its height a quarter
    wave where asked."""
    wavelength = 11802.85 / 14.2
    return qyx.Design(label="dipole", freq_low=14.1, freq_high=14.3, feed="single", driven=1,
                      elements=[qyx.Element([(0.5, wavelength / 4 * 0.96)])], **place), wavelength


def test_a_quarter_wave_dipole_over_perfect_ground_fires_straight_up():
    # Worked by hand: the reversed image half a wavelength below adds
    # -Zm(0.5) = 12.53 + j29.91 ohms (Kraus's mutual impedance of two
    # half-wave dipoles side by side), R = 73 + 12.53 = 85.53 ohms; straight
    # up the direct and reflected waves add to twice the field, a gain of
    # 120 x 4 / 85.53 = 5.612, 7.49 dBi; along the ground they cancel.
    design, wavelength = lone_dipole()
    result = qyx.analyse(design, ground="perfect", height=wavelength / 4)
    mid = 9
    assert result.freq_mhz[mid] == pytest.approx(14.2, abs=1e-4)
    assert result.peak_gain_dbi[mid] == pytest.approx(7.49, abs=0.01)
    # Straight up, to the peak finder's tolerance on a lobe this flat.
    assert result.takeoff_deg[mid] == pytest.approx(90.0, abs=0.05)
    assert result.ground_feed_z[mid, 0].real == pytest.approx(85.53, abs=0.05)
    elevation, gain = result.elevation_pattern(freq_mhz=14.2, step_deg=0.5)
    assert elevation[0] == 0 and elevation[-1] == 180 and len(elevation) == 361
    assert gain[180] == pytest.approx(7.49, abs=0.01)
    assert gain[0] < -30 and gain[-1] < -30
    # Straight up is one direction whatever the azimuth.
    azimuth, up = result.azimuth_pattern(freq_mhz=14.2, elevation_deg=90.0, step_deg=10.0)
    assert azimuth.tolist() == [10.0 * k for k in range(37)]
    np.testing.assert_allclose(up, gain[180], atol=1e-9)
    # And the design built in place analyses alike.
    placed, _ = lone_dipole(ground="perfect", height=wavelength / 4)
    assert qyx.analyse(placed).peak_gain_dbi.tobytes() == result.peak_gain_dbi.tobytes()


def test_the_patterns_hold_the_sweep_figures():
    result = qyx.analyse(qyx.Design.read(str(example("5el-20m.yag"))), ground="average",
                         height="20m")
    for point in (0, 9, 18):
        f = float(result.freq_mhz[point])
        peak, takeoff = result.peak_gain_dbi[point], result.takeoff_deg[point]
        elevation, gain = result.elevation_pattern(freq_mhz=f, step_deg=0.1)
        # The lobe's peak lies on the pattern, at the take-off angle, to the
        # pattern's step.
        assert gain.max() == pytest.approx(peak, abs=0.01)
        assert elevation[gain.argmax()] == pytest.approx(takeoff, abs=0.1)
        # Around the horizon at the take-off angle: forward is the peak, the
        # rear the F/B below it.
        azimuth, around = result.azimuth_pattern(freq_mhz=f)
        assert len(around) == 361 and azimuth[-1] == 360
        assert around[0] == pytest.approx(peak, abs=1e-3)
        assert around[0] - around[180] == pytest.approx(result.ground_fb_db[point], abs=1e-3)
        # The rear of the elevation pattern, past the zenith, is the azimuth
        # pattern's rear at that elevation.
        _, rear = result.azimuth_pattern(freq_mhz=f, elevation_deg=30.0, step_deg=180.0)
        assert gain[1500] == pytest.approx(rear[1], abs=1e-9)


def test_a_design_carries_its_place_through_files_copies_and_pickles(tmp_path):
    beam = qyx.Design.read(str(example("20el-70cm-single.toml")))
    assert beam.ground is None and beam.stack is None
    placed = beam.replace(ground=(15.0, 0.01), height="12m", stack=2, stack_spacing=1.3)
    assert placed.ground == {"kind": "real", "height": 12000.0, "permittivity": 15.0,
                             "conductivity": 0.01}
    assert placed.stack == {"count": 2, "spacing": 1.3, "direction": "vertical"}
    # A change of one keyword keeps the others; a copy keeps them all.
    higher = placed.replace(height=13000)
    assert higher.ground["height"] == 13000.0 and higher.stack == placed.stack
    assert placed.replace(label="x").ground == placed.ground
    back = pickle.loads(pickle.dumps(placed))
    assert (back.ground, back.stack) == (placed.ground, placed.stack)
    # A pickle is checked as the keywords are: no ground under the beam.
    *state, ground, stack = placed.__getstate__()
    tampered = qyx.Design.__new__(qyx.Design)
    with pytest.raises(ValueError, match="is not a height"):
        tampered.__setstate__((*state, dict(ground, height=-1.0), stack))
    # Written as TOML and read back, by this module and by qyx-batch.
    out = tmp_path / "placed.toml"
    placed.write(out)
    text = out.read_text()
    assert "[ground]" in text and "height = 12000" in text and "[stack]" in text
    read = qyx.Design.read(str(out))
    assert (read.ground, read.stack) == (placed.ground, placed.stack)
    doc = batch_json(out)["designs"][0]
    compare_over_ground(qyx.analyse(placed), doc)
    compare_over_ground(qyx.analyse(beam, ground=(15.0, 0.01), height="12m", stack=2,
                                    stack_spacing=1.3), doc)
    # The result's design is the design where it was analysed.
    assert qyx.analyse(beam, ground="sea", height=5000).design.ground["kind"] == "sea"
    # Back to free space and one beam.
    free = placed.replace(ground="free", stack=1)
    assert (free.ground, free.stack) == (None, None)
    # A file that cannot hold the place is never written without it.
    with pytest.raises(qyx.DesignError, match="only a TOML design holds"):
        qyx.Design.read(str(example("5el-20m.yag"))).replace(ground="perfect",
                                                              height=600).write(tmp_path / "b.yag")
    assert not (tmp_path / "b.yag").exists()


@pytest.mark.parametrize("keywords, error, text", [
    ({"height": 300}, ValueError, "a height needs a ground: give ground="),
    ({"ground": "perfect"}, ValueError, "needs its height: give height="),
    ({"ground": "mud", "height": 300}, ValueError, "'mud' is not a ground"),
    ({"stack": 2}, ValueError, "needs the spacing of its beams: give stack_spacing="),
    ({"stack": 9, "stack_spacing": 100}, ValueError, "stack must be 1 to 8 beams"),
    ({"stack": True, "stack_spacing": 100}, TypeError, "whole number of beams"),
    ({"stack": 2, "stack_spacing": -1}, ValueError, "is not a stack spacing"),
    ({"ground": "perfect", "height": "12 parsecs"}, ValueError, "is not a height"),
    ({"ground": "perfect", "height": float("inf")}, ValueError, "is not a height"),
    ({"ground": "perfect", "height": "1001m"}, ValueError, "at most 1000 m"),
    ({"ground": (0.5, 0.005), "height": 300}, ValueError, "permittivity must be"),
    ({"ground": (13, -1), "height": 300}, ValueError, "conductivity must be"),
    ({"ground": (13,), "height": 300}, TypeError, "(permittivity, conductivity)"),
    ({"stack": 2, "stack_spacing": 100, "stack_direction": "diagonal"}, ValueError,
     "stack_direction must be"),
])
def test_what_makes_no_place_is_refused(keywords, error, text):
    beam = qyx.Design.read(str(example("5el-20m.yag")))
    with pytest.raises(error, match=text.replace("(", r"\(").replace(")", r"\)")):
        qyx.analyse(beam, **keywords)
    with pytest.raises(error):
        beam.replace(**keywords)


def test_pattern_arguments_are_checked():
    result = qyx.analyse(qyx.Design.read(str(example("5el-20m.yag"))), ground="perfect",
                         height=600)
    for call in (lambda: result.elevation_pattern(step_deg=0),
                 lambda: result.elevation_pattern(freq_mhz=-1),
                 lambda: result.azimuth_pattern(elevation_deg=95),
                 lambda: result.azimuth_pattern(freq_mhz=float("nan"))):
        with pytest.raises(ValueError):
            call()


def test_optimise_judges_a_design_where_it_stands():
    # The report's figures are those of qyx-opt over the same ground, which
    # its own tests hold to qyx-batch's.
    beam = qyx.Design.read(str(example("5el-20m.yag"))).replace(ground="average", height="20m")
    best = qyx.optimise(beam, starts=1, evaluations=30, nec=False)
    assert "Judged over average ground" in best.report
    start = qyx.analyse(beam)
    assert best.start_qyx["min_gain_dbi"] == pytest.approx(float(start.peak_gain_dbi.min()), abs=1e-4)
    assert best.design.ground == beam.ground
    with pytest.raises(ValueError, match="not yet taken over ground"):
        qyx.optimise(beam, tolerance="1mm", nec=False)
