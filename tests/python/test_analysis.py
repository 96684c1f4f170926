"""qyx.analyse and qyx.analyse_many against qyx-batch: the same floats, bit
for bit, on every example."""
import ctypes

import numpy as np
import pytest

import qyx
from conftest import SOURCE_DIR, batch_json, run_batch

# The C library's own decimal-to-float conversion: a float written as its
# shortest decimal reads back as exactly that float, with no detour through
# double.
_libc = ctypes.CDLL(None)
_libc.strtof.restype = ctypes.c_float
_libc.strtof.argtypes = [ctypes.c_char_p, ctypes.c_void_p]


def f32(text):
    """The float32 of a JSON number; NaN for null (a figure not defined)."""
    if text is None:
        return np.float32("nan")
    return np.float32(_libc.strtof(str(text).encode(), None))


def assert_same_floats(actual, expected, what):
    """Equal as floats bit for bit, NaN standing for null."""
    actual = np.asarray(actual, dtype=np.float32)
    expected = np.array([f32(e) for e in expected], dtype=np.float32).reshape(actual.shape)
    nan = np.isnan(expected)
    assert np.array_equal(np.isnan(actual), nan), f"{what}: not defined in different places"
    assert np.array_equal(actual[~nan].view(np.uint32), expected[~nan].view(np.uint32)), (
        f"{what}: {actual[~nan]} != {expected[~nan]}")


POINT_FIGURES = ["freq_mhz", "gain_dbi", "gain_dbd", "fb_db", "fr_db", "beamwidth_e_deg",
                 "beamwidth_h_deg", "swr"]


def compare_with_batch(result, doc):
    points = doc["points"]
    for name in POINT_FIGURES:
        assert_same_floats(getattr(result, name), [p[name] for p in points], name)
    assert_same_floats(result.feed_z.real, [p["feed_r_ohm"] for p in points], "feed_r_ohm")
    assert_same_floats(result.feed_z.imag, [p["feed_x_ohm"] for p in points], "feed_x_ohm")
    assert result.failed.tolist() == [p["failed"] for p in points]
    for plane in ("e_plane_db", "h_plane_db"):
        levels = getattr(result, plane)
        assert levels.shape == (19, 181)
        for i, p in enumerate(points):
            expected = p[plane] if p[plane] is not None else [None] * 180
            assert_same_floats(levels[i, 1:], expected, f"{plane} of point {i + 1}")
        # Column 0, the forward direction, is the pattern arrays' copy of
        # angle step 1.
        ok = ~result.failed
        assert np.array_equal(levels[ok, 0], levels[ok, 1])
    band = doc["band"]
    assert_same_floats([result.freq_step, result.freq_mid, result.boom_ft],
                       [band["FreqStep"], band["FreqMid"], band["BoomFt"]], "band values")
    # Each single value is the float's shortest decimal, as the JSON writes it.
    assert [result.freq_step, result.freq_mid, result.boom_ft] == [
        float(band["FreqStep"]), float(band["FreqMid"]), float(band["BoomFt"])]
    centre = doc["centre_model"]
    assert_same_floats(result.el_pos, centre["ElPos"], "ElPos")
    # The lengths in the design's unit are those of the JSON's "lengths", and
    # each reads back, as a design file's reader stores a length, as the
    # float the JSON's record keys give in inches.
    lengths = doc["lengths"]
    assert result.units == lengths["units"] == result.design.units
    per_inch = {"in": 1.0, "mm": 25.4, "cm": 2.54, "m": 0.0254, "ft": 1 / 12}[result.units]
    assert result.eq_len.dtype == np.float64
    assert result.eq_len.tolist() == [float(v) for v in lengths["eq_len"]]
    assert [result.wave_len, result.std_dia, result.boom_length] == [
        float(lengths["wave_len"]), float(lengths["std_dia"]), float(lengths["boom_length"])]
    assert_same_floats(result.eq_len / per_inch, centre["EqLen"], "EqLen")
    assert_same_floats([result.wave_len / per_inch, result.std_dia / per_inch],
                       [band["WaveLen"], centre["StdDia"]], "WaveLen and StdDia")
    # The boom adds the spacings as given, to a float's precision.
    spacings = [e.spacing for e in result.design.elements]
    assert result.boom_length == float(str(np.float32(sum(spacings))))
    for element, given in zip(result.design.elements, lengths["elements"]):
        assert [t[0] for t in element.tubes] == [float(v) for v in given["diameter"]]
        assert [t[1] for t in element.tubes] == [float(v) for v in given["length"]]
        assert element.spacing == float(given.get("spacing", 0))


def test_every_example_gives_the_floats_of_qyx_batch(every_example):
    docs = batch_json("--patterns", *every_example)["designs"]
    assert len(docs) == len(every_example)
    for path, doc in zip(every_example, docs):
        compare_with_batch(qyx.analyse(qyx.Design.read(str(path))), doc)


def test_the_swr_reference_is_that_of_qyx_batch(examples):
    path = examples[0]
    doc = batch_json("--z0", "75", path)["designs"][0]
    result = qyx.analyse(qyx.Design.read(str(path)), z0=75.0)
    assert_same_floats(result.swr, [p["swr"] for p in doc["points"]], "swr at 75 ohms")
    # And the SWR is that of the feed impedance on 75 ohms, worked in double.
    z = result.feed_z.astype(np.complex128)
    gamma = np.abs((z - 75.0) / (z + 75.0))
    np.testing.assert_allclose(result.swr, (1 + gamma) / (1 - gamma), rtol=1e-5)


def test_the_report_is_the_screen_qyx_batch_prints(every_example):
    for path in every_example:
        assert qyx.analyse(qyx.Design.read(str(path))).report == run_batch(path).stdout


def test_analyse_many_equals_one_by_one(every_example):
    designs = [qyx.Design.read(str(p)) for p in every_example]
    # Each design several times and in a shuffled order, so that the pool
    # hands out more designs than it has threads.
    order = [i % len(designs) for i in (3, 0, 4, 11, 1, 1, 2, 10, 0, 4, 3, 2, 2, 0, 9)]
    batch = [designs[i] for i in order]
    singles = [qyx.analyse(d) for d in designs]
    for jobs in (None, 1, 3, 64):
        many = qyx.analyse_many(batch, jobs=jobs)
        assert len(many) == len(batch)
        for i, result in zip(order, many):
            assert result.design == designs[i]
            for name in POINT_FIGURES + ["feed_z", "failed", "e_plane_db", "h_plane_db"]:
                a, b = getattr(result, name), getattr(singles[i], name)
                assert a.tobytes() == b.tobytes(), f"{name} of design {i} with jobs={jobs}"
    assert qyx.analyse_many([]) == []


def test_results_do_not_change_under_the_caller(examples):
    result = qyx.analyse(qyx.Design.read(str(examples[0])))
    with pytest.raises(ValueError):
        result.gain_dbi[0] = 0


@pytest.mark.parametrize("kwargs, text", [
    ({"z0": 0.0}, "z0 must be a number of ohms above 0"),
    ({"z0": float("nan")}, "z0 must be a number of ohms above 0"),
    # Above 0 as written, but stored as a float of 0 and of infinity.
    ({"z0": 1e-50}, "z0 must be a number of ohms above 0"),
    ({"z0": 1e39}, "z0 must be a number of ohms above 0"),
])
def test_a_reference_impedance_that_is_no_impedance_is_refused(examples, kwargs, text):
    d = qyx.Design.read(str(examples[0]))
    with pytest.raises(ValueError, match=text):
        qyx.analyse(d, **kwargs)
    with pytest.raises(ValueError, match=text):
        qyx.analyse_many([d], **kwargs)


def test_analyse_many_refuses_no_threads(examples):
    with pytest.raises(ValueError, match="jobs must be at least 1"):
        qyx.analyse_many([qyx.Design.read(str(examples[0]))], jobs=0)


def test_a_line_to_the_shack_gives_the_floats_of_qyx_batch(examples):
    path = examples[0]
    doc = batch_json("--feedline", "RG-213", "--feedline-length", "30m", path)["designs"][0]
    result = qyx.analyse(qyx.Design.read(str(path)), feedline="rg213", feedline_length="30m")
    assert result.feedline == "30 m of RG-213 (50 ohms, velocity factor 0.66)"
    points = doc["points"]
    for name in ("line_loss_db", "line_added_loss_db", "line_total_loss_db", "shack_swr"):
        assert_same_floats(getattr(result, name), [p[name] for p in points], name)
    assert_same_floats(result.shack_z.real, [p["shack_r_ohm"] for p in points], "shack_r_ohm")
    assert_same_floats(result.shack_z.imag, [p["shack_x_ohm"] for p in points], "shack_x_ohm")
    assert result.shack_z.dtype == np.complex64
    # A number is metres: 30 is the same line.
    again = qyx.analyse(qyx.Design.read(str(path)), feedline="RG-213", feedline_length=30)
    assert np.array_equal(again.shack_swr, result.shack_swr)
    # Without a line there is none, and the rest is as it was.
    plain = qyx.analyse(qyx.Design.read(str(path)))
    assert plain.feedline is None and plain.shack_swr is None and plain.shack_z is None
    assert plain.line_loss_db is None
    assert np.array_equal(plain.swr, result.swr)
    # No match: the line sees the feed.
    assert np.array_equal(plain.line_z, plain.feed_z)


@pytest.mark.parametrize("kwargs, text", [
    ({"feedline": "RG-999", "feedline_length": "30m"}, "feedline must be one of RG-58, RG-8X"),
    ({"feedline": "RG-213"}, "a feedline needs its feedline_length"),
    ({"feedline_length": "30m"}, "a feedline_length needs a feedline"),
    ({"feedline": "RG-213", "feedline_length": "30 furlongs"}, "feedline_length must be a length"),
    ({"feedline": "RG-213", "feedline_length": [30]}, "feedline_length must be a length"),
    ({"feedline": "RG-213", "feedline_length": 0}, "feedline_length must be a number of metres above 0"),
    ({"feedline": "RG-213", "feedline_length": float("nan")}, "above 0"),
    ({"feedline": "RG-213", "feedline_length": "5000ft"}, "at most 3280.84 feet"),
])
def test_a_line_that_cannot_be_is_refused(examples, kwargs, text):
    design = qyx.Design.read(str(examples[0]))
    with pytest.raises(ValueError, match=text):
        qyx.analyse(design, **kwargs)
    with pytest.raises(ValueError, match=text):
        qyx.analyse_many([design], **kwargs)


def test_a_designs_own_line_is_kept_pickled_and_written(tmp_path, examples):
    import pickle
    design = qyx.Design.read(str(examples[0])).with_feedline("LMR-400", "100ft")
    assert design.feedline == {"cable": "LMR-400", "length": 100.0, "unit": "ft"}
    assert pickle.loads(pickle.dumps(design)).feedline == design.feedline
    assert design.replace(label="other").feedline == design.feedline
    own = qyx.analyse(design)
    given = qyx.analyse(qyx.Design.read(str(examples[0])), feedline="LMR-400",
                        feedline_length="100ft")
    assert np.array_equal(own.shack_z, given.shack_z)
    design.write(str(tmp_path / "lined.toml"))
    assert 'cable = "LMR-400"\nlength = "100ft"\n' in (tmp_path / "lined.toml").read_text()
    assert qyx.Design.read(str(tmp_path / "lined.toml")).feedline == design.feedline
    # The fixed-column file has no place for it: refused, not lost.
    with pytest.raises(qyx.DesignError, match="only a TOML design holds"):
        design.write(str(tmp_path / "lined.yag"))
    assert not (tmp_path / "lined.yag").exists()
    design.with_feedline(None).write(str(tmp_path / "plain.yag"))
    assert design.with_feedline(None).feedline is None


def test_behind_a_balun_the_line_sees_four_times_the_feed(tmp_path):
    source = (SOURCE_DIR / "examples" / "3el-20m-single.toml").read_text()
    path = tmp_path / "balun.toml"
    path.write_text(source + '\n[match]\nkind = "balun"\nz0 = 50\nratio = 4\n')
    result = qyx.analyse(qyx.Design.read(str(path)), feedline="RG-8X", feedline_length="20m")
    np.testing.assert_allclose(result.line_z, 4 * result.feed_z, rtol=1e-6)
    # The shack sees the line's load, not the feed: |Gin| = |G| 10^(-ML / 10).
    z = result.line_z.astype(np.complex128)
    g = np.abs((z - 50) / (z + 50)) * 10 ** (-result.line_loss_db.astype(np.float64) / 10)
    np.testing.assert_allclose(result.shack_swr, (1 + g) / (1 - g), rtol=1e-5)
