"""qyx.size_match and qyx.cut_sheet: the match qyx-batch --match sizes and
writes, and the cut sheet of qyx-batch --cut-sheet, byte for byte."""
import math
import pickle

import numpy as np
import pytest

import qyx
from conftest import example, needs_nec2c, run_batch

# What the report says where qyx-batch names its own option.
CLI_HINT, PYTHON_HINT = "--size-in qyx", 'size_in="qyx"'

# (design, size_match's keywords, the same request to qyx-batch)
MATCHES = [
    ("3el-20m-single.toml", {}, ["hairpin"]),
    ("3el-20m-single.toml", {"wire": 0.25, "spacing": "3in"},
     ["hairpin", "--hairpin-wire", "0.25", "--hairpin-spacing", "3in"]),
    ("20el-70cm-single.toml", {"z0": 75, "wire": 2, "spacing": "0.8in"},
     ["hairpin", "--z0", "75", "--hairpin-wire", "2", "--hairpin-spacing", "0.8in"]),
    ("20el-70cm-single.toml", {"kind": "balun"}, ["balun"]),
    ("3el-20m.yag", {"kind": "balun", "z0": 25}, ["balun", "--z0", "25"]),
]


def cli_match(tmp_path, name, args, *extra):
    """qyx-batch --match on the example: its stdout and the file it wrote."""
    out = tmp_path / "cli.toml"
    kind, *options = args
    printed = run_batch("--match", kind, out, *options, *extra, example(name)).stdout
    return printed, out


@pytest.mark.parametrize("name,keywords,args", MATCHES)
def test_the_match_is_the_one_qyx_batch_sizes_and_writes(tmp_path, name, keywords, args):
    printed, out = cli_match(tmp_path, name, args)
    design = qyx.Design.read(str(example(name)))
    match = qyx.size_match(design, out=str(out), **keywords)
    assert match.report == printed.replace(CLI_HINT, PYTHON_HINT)
    for written in ("py.toml", "pickled.toml"):
        matched = match.design if written == "py.toml" else pickle.loads(pickle.dumps(match.design))
        matched.write(str(tmp_path / written))
        assert (tmp_path / written).read_bytes() == out.read_bytes(), written
    assert match.units == design.units and match.kind == args[0]
    assert match.design.units == design.units and design.match is None
    # The match stays with the design through a changed copy.
    relabelled = match.design.replace(label="relabelled")
    assert relabelled.match == match.design.match and relabelled.match["kind"] == args[0]
    assert relabelled.match["z0"] == keywords.get("z0", 50)
    if args[0] == "hairpin":
        assert relabelled.match["length"] == match.hairpin_length


# (design, keywords, the hairpin's wire and spacing in the design's units)
HAIRPINS = [
    ("3el-20m-single.toml", {}, 3 / 25.4, 25 / 25.4),
    ("3el-20m-single.toml", MATCHES[1][1], 0.25, 3.0),
    ("3el-20m-single.toml", {"wire": np.float32(0.25), "spacing": np.int64(3)}, 0.25, 3.0),
    ("20el-70cm-single.toml", MATCHES[2][1], 2.0, 0.8 * 25.4),
]


@pytest.mark.parametrize("name,keywords,wire,spacing", HAIRPINS)
def test_the_hairpin_completes_the_l_network(name, keywords, wire, spacing):
    design = qyx.Design.read(str(example(name)))
    match = qyx.size_match(design, **keywords)
    z0 = keywords.get("z0", 50)
    r = match.feed_after.real
    # X = -sqrt(R (Z0 - R)) at the feed, the hairpin Z0 sqrt(R / (Z0 - R)).
    assert match.needed_reactance == pytest.approx(-math.sqrt(r * (z0 - r)), rel=1e-6)
    assert match.feed_after.imag == pytest.approx(match.needed_reactance, abs=1.0)
    xh = z0 * math.sqrt(r / (z0 - r))
    assert match.hairpin_reactance == pytest.approx(xh, rel=1e-6)
    assert match.inductance_nh == pytest.approx(xh / (2 * math.pi * match.centre_mhz) * 1e3, rel=1e-6)
    # The feed in parallel with the hairpin is the line's impedance.
    line = 1 / (1 / match.feed_after + 1 / complex(0, xh))
    assert abs(line - z0) < 0.02 * z0
    # A shorted stub of 120 acosh(S / d) ohms: X = Zs tan(2 pi l / wavelength).
    zs = 120 * math.acosh(spacing / wire)
    per_inch = {"in": 1.0, "mm": 25.4}[design.units]
    wavelength = 299792458 / (match.centre_mhz * 1e6) / 0.0254 * per_inch
    assert match.hairpin_length == pytest.approx(
        math.atan(xh / zs) * wavelength / (2 * math.pi), rel=1e-4)
    assert match.design.match["wire"] == pytest.approx(wire, rel=1e-6)
    assert match.design.match["spacing"] == pytest.approx(spacing, rel=1e-6)
    # Only the driven element's outer tube changes.
    driven = match.driven
    assert driven == design.driven
    before, after = design.elements[driven - 1].tubes, match.design.elements[driven - 1].tubes
    # The lengths are those the designs give, each as its shortest decimal,
    # and the other values their floats' shortest decimals (14.17392, not
    # 14.173919677734375).
    assert (before[-1][1], after[-1][1]) == (match.old_length, match.new_length)
    assert match.new_length < match.old_length
    for value in (match.centre_mhz, match.feed_after.real, match.feed_after.imag):
        assert value == float(str(np.float32(value)))
    assert [e for i, e in enumerate(design.elements) if i != driven - 1] == \
        [e for i, e in enumerate(match.design.elements) if i != driven - 1]


def test_a_balun_has_no_hairpin_and_the_line_sees_four_times_the_feed():
    match = qyx.size_match(qyx.Design.read(str(example("20el-70cm-single.toml"))), kind="balun")
    assert match.feed_after == match.feed_before
    assert (match.needed_reactance, match.hairpin_reactance, match.inductance_nh,
            match.hairpin_length) == (None, None, None, None)
    assert match.new_length == match.old_length
    if match.beside is not None:
        assert match.beside["line_z"] == pytest.approx(4 * match.beside["feed_z"], rel=1e-5)


@needs_nec2c
@pytest.mark.parametrize("name,keywords,args", MATCHES[:3])
def test_sized_in_nec2c_as_qyx_batch_sizes_it(tmp_path, name, keywords, args):
    printed, out = cli_match(tmp_path, name, args, "--size-in", "nec")
    design = qyx.Design.read(str(example(name)))
    match = qyx.size_match(design, size_in="nec", out=str(out), **keywords)
    assert match.report == printed.replace(CLI_HINT, PYTHON_HINT)
    match.design.write(str(tmp_path / "py.toml"))
    assert (tmp_path / "py.toml").read_bytes() == out.read_bytes()
    # Beside it, QYX's own feed of the matched design at the band centre,
    # the middle of its sweep.
    assert match.sized_in == "nec" and match.beside["engine"] == "QYX's model"
    centre = qyx.analyse(match.design)
    assert match.beside["feed_z"] == pytest.approx(complex(centre.feed_z[9]), rel=2e-3)
    # nec2c's own sweep of the matched design sees the line near z0 at the centre.
    z0 = keywords.get("z0", 50)
    assert abs(complex(qyx.check_nec(match.design).nec_feed_z[9]) - z0) < 0.05 * z0


@needs_nec2c
def test_nec2c_figures_stand_beside_the_sizing_on_qyxs_model():
    match = qyx.size_match(qyx.Design.read(str(example("3el-20m-single.toml"))), size_in="qyx")
    beside = match.beside
    assert match.sized_in == "qyx" and match.qyx_sizing is None
    assert beside["engine"] == "nec2c (stepped deck)"
    z = beside["line_z"]
    gamma = abs((z - 50) / (z + 50))
    assert beside["swr"] == pytest.approx((1 + gamma) / (1 - gamma), rel=1e-4)
    assert "Sized on QYX's model, as asked" in match.report and PYTHON_HINT not in match.report


@needs_nec2c
def test_where_nec2c_runs_the_match_is_sized_in_it_with_qyxs_own_beside():
    design = qyx.Design.read(str(example("3el-20m-single.toml")))
    match = qyx.size_match(design)
    assert match.sized_in == "nec" and match.beside["engine"] == "QYX's model"
    assert "Sized in nec2c (stepped deck)" in match.report and PYTHON_HINT in match.report
    # QYX's own sizing beside is the one size_in="qyx" gives.
    own = qyx.size_match(design, size_in="qyx")
    assert match.qyx_sizing == {
        "feed_before": own.feed_before, "feed_after": own.feed_after,
        "old_length": own.old_length, "new_length": own.new_length,
        "hairpin_reactance": own.hairpin_reactance, "hairpin_length": own.hairpin_length}
    assert match.new_length != own.new_length


def cli_error(*args):
    done = run_batch(*args, check=False)
    assert done.returncode != 0 and done.stderr.startswith("qyx-batch: ")
    return done.stderr.removeprefix("qyx-batch: ").rstrip("\n")


@pytest.mark.parametrize("keywords,args", [
    ({"z0": 25}, ["--z0", "25"]),                       # R above the line's
    ({"wire": "10mm", "spacing": "5mm"}, ["--hairpin-wire", "10mm", "--hairpin-spacing", "5mm"]),
])
def test_a_design_that_cannot_be_matched_gives_qyx_batchs_reason(tmp_path, keywords, args):
    path = example("3el-20m-single.toml")
    said = cli_error("--match", "hairpin", tmp_path / "m.toml", *args, path)
    with pytest.raises(qyx.DesignError) as raised:
        qyx.size_match(qyx.Design.read(str(path)), **keywords)
    assert str(raised.value) == said and raised.value.file == str(path)
    assert not (tmp_path / "m.toml").exists()


def test_a_gamma_on_qyxs_model_and_unknown_requests_are_refused():
    path = example("3el-20m-single.toml")
    design = qyx.Design.read(str(path))
    # A gamma is sized in nec2c alone: on QYX's model, qyx-batch's reason.
    said = cli_error("--match", "gamma", "m.toml", "--size-in", "qyx", path)
    with pytest.raises(qyx.DesignError) as raised:
        qyx.size_match(design, kind="gamma", size_in="qyx")
    assert str(raised.value) == said
    for keywords, words in [({"kind": "loop"}, 'kind takes "hairpin", "balun", "gamma", '
                                               '"t-match" or "quarter-wave", not "loop"'),
                            ({"kind": "balun", "rod_diameter": 2}, "a balun takes neither"),
                            ({"kind": "gamma", "cable": "RG-58"}, "a gamma takes none"),
                            ({"kind": "gamma", "rod_diameter": -1},
                             "rod_diameter and rod_spacing take a length above 0"),
                            ({"size_in": "mininec"}, 'size_in takes "qyx"'),
                            ({"z0": 0}, "z0 must be"),
                            ({"z0": math.inf}, "z0 must be"),
                            ({"z0": 1e-50}, "z0 must be"),  # stored as a float of 0
                            ({"wire": -1}, "take a length above 0"),
                            ({"spacing": "3 furlongs"}, "take a length above 0"),
                            # Above 0 as given, stored as a float of 0 or infinity.
                            ({"wire": 1e-50}, "take a length above 0"),
                            ({"wire": "1e-50mm"}, "take a length above 0"),
                            ({"spacing": 1e39}, "take a length above 0"),
                            ({"kind": "balun", "wire": 2}, "a balun takes neither"),
                            ({"model": "wire"}, 'model must be "equivalent" or "stepped"')]:
        with pytest.raises(ValueError, match=words):
            qyx.size_match(design, **keywords)


# (design, size_match's keywords, the same request to qyx-batch): the
# matches sized in nec2c by search or trimmed to resonance there.
NEC_MATCHES = [
    ("3el-20m-single.toml", {"kind": "gamma"}, ["gamma"]),
    ("3el-20m-single.toml", {"kind": "t-match", "rod_diameter": "0.375in", "rod_spacing": 4},
     ["t-match", "--rod-diameter", "0.375in", "--rod-spacing", "4"]),
    ("20el-70cm-single.toml", {"kind": "gamma", "rod_diameter": 3},
     ["gamma", "--rod-diameter", "3"]),
    ("3el-20m-single.toml", {"kind": "quarter-wave"}, ["quarter-wave"]),
    ("20el-70cm-single.toml", {"kind": "quarter-wave", "cable": "RG-213"},
     ["quarter-wave", "--cable", "RG-213"]),
]


@needs_nec2c
@pytest.mark.parametrize("name,keywords,args", NEC_MATCHES)
def test_a_gamma_t_or_quarter_wave_is_the_one_qyx_batch_sizes(tmp_path, name, keywords, args):
    printed, out = cli_match(tmp_path, name, args)
    design = qyx.Design.read(str(example(name)))
    match = qyx.size_match(design, out=str(out), **keywords)
    assert match.report == printed.replace(CLI_HINT, PYTHON_HINT)
    match.design.write(str(tmp_path / "py.toml"))
    assert (tmp_path / "py.toml").read_bytes() == out.read_bytes()
    pickled = pickle.loads(pickle.dumps(match.design))
    assert pickled.match == match.design.match and pickled.match["kind"] == args[0]
    assert match.sized_in == "nec"
    # nec2c's own sweep of the matched design sees the line near 50 ohms at
    # the centre, and the sizing's line is nec2c's.
    nec = complex(qyx.check_nec(match.design).nec_feed_z[9])
    assert abs((nec - 50) / (nec + 50)) < 0.2 / 2.2  # SWR 1.2
    assert match.line_z == pytest.approx(nec, abs=0.05)
    if args[0] == "quarter-wave":
        assert match.design.match["velocity"] == pytest.approx(0.66, rel=1e-6)
        own = qyx.size_match(design, size_in="qyx", **keywords)
        assert match.qyx_sizing["new_length"] == own.new_length
        assert match.qyx_sizing["cable"] == own.design.match["cable"]
        assert "hairpin_length" not in match.qyx_sizing
    else:
        assert match.design.match["capacitance"] > 0 and match.new_length == match.old_length


def test_without_nec2c_on_path(tmp_path, monkeypatch):
    monkeypatch.setenv("PATH", str(tmp_path))
    path = example("3el-20m-single.toml")
    design = qyx.Design.read(str(path))
    said = cli_error("--match", "hairpin", tmp_path / "m.toml", "--size-in", "nec", path)
    with pytest.raises(RuntimeError) as raised:
        qyx.size_match(design, size_in="nec")
    assert str(raised.value) == said and "nec2c" in said
    # Sized in QYX's model, the report says so and why nec2c's figures are
    # missing.
    printed = run_batch("--match", "hairpin", tmp_path / "m.toml", path).stdout
    match = qyx.size_match(design, out=str(tmp_path / "m.toml"))
    assert match.beside is None and "No nec2c figures beside" in printed
    assert "Sized on QYX's model, nec2c not being installed" in printed
    assert match.sized_in == "qyx" and match.qyx_sizing is None
    assert match.report == printed


def test_a_matched_design_is_not_written_where_the_match_has_no_place(tmp_path):
    match = qyx.size_match(qyx.Design.read(str(example("3el-20m.yag"))), kind="balun", z0=25)
    for name in ("m.yag", "m.maa"):
        with pytest.raises(qyx.DesignError, match="only a TOML design holds"):
            match.design.write(str(tmp_path / name))
        assert not (tmp_path / name).exists()


def with_boom(tmp_path, name, mounting, diameter):
    """The example with a [boom] table, as a new file."""
    text = example(name).read_text()
    path = tmp_path / f"{mounting}-{diameter}-{name}"
    path.write_text(text.replace("[band]", f'[boom]\nmounting = "{mounting}"\n'
                                 f"diameter = {diameter}\n\n[band]", 1))
    return path


# A 12 mm boom is 0.017 wavelength at 435 MHz, 2 in 0.0024 at 14 MHz: inside
# the published correction.
BOOMS = [("20el-70cm-single.toml", "insulated", 12), ("20el-70cm-single.toml", "bonded", 12),
         ("3el-20m-single.toml", "insulated", 2), ("20el-70cm-single.toml", "none", 12)]


@pytest.mark.parametrize("step", ["1mm", "1/16in", "0.25", "none"])
def test_a_cut_step_gives_qyx_batchs_bytes(tmp_path, step):
    path = with_boom(tmp_path, "20el-70cm-single.toml", "insulated", 12)
    sheet = qyx.cut_sheet(qyx.Design.read(str(path)), cut_step=step)
    assert sheet.text == run_batch("--cut-sheet", "--cut-step", step, path).stdout
    # The CSV is for a program to read: never rounded.
    assert sheet.csv == run_batch("--cut-sheet", "--csv", path).stdout


def test_a_cut_step_that_is_none_is_refused_as_qyx_batch_refuses_it(tmp_path):
    path = with_boom(tmp_path, "20el-70cm-single.toml", "insulated", 12)
    done = run_batch("--cut-sheet", "--cut-step", "1 furlong", path, check=False)
    assert done.returncode == 2 and done.stdout == ""
    assert "--cut-step: '1 furlong' is not a cut step" in done.stderr
    with pytest.raises(ValueError, match="'1 furlong' is not a cut step"):
        qyx.cut_sheet(qyx.Design.read(str(path)), cut_step="1 furlong")


@pytest.mark.parametrize("name,mounting,diameter", BOOMS + [("3el-20m.yag", None, None)])
def test_the_cut_sheet_is_qyx_batchs(tmp_path, name, mounting, diameter):
    path = example(name) if mounting is None else with_boom(tmp_path, name, mounting, diameter)
    design = qyx.Design.read(str(path))
    sheet = qyx.cut_sheet(design)
    assert sheet.text == run_batch("--cut-sheet", path).stdout
    assert sheet.csv == run_batch("--cut-sheet", "--csv", path).stdout
    assert sheet.units == design.units and len(sheet.rows) == len(design)
    position = 0.0
    for row, element in zip(sheet.rows, design.elements):
        assert row["tubes"] == element.tubes
        assert row["position"] == pytest.approx(position)
        half = sum(length for _, length in element.tubes)
        assert row["full_length"] == pytest.approx(2 * half + (row["correction"] or 0))
        position += element.spacing
    assert sheet.boom_length == pytest.approx(position)


@pytest.mark.parametrize("name,mounting,diameter",
                         BOOMS + [("3el-20m.yag", None, None), ("7el-70cm-bonded.toml", None, None)])
def test_the_sheet_gives_where_to_drill_the_tips_and_the_halves(tmp_path, name, mounting, diameter):
    path = example(name) if mounting is None else with_boom(tmp_path, name, mounting, diameter)
    design = qyx.Design.read(str(path))
    sheet = qyx.cut_sheet(design)
    # The boom is its overhangs and the elements' span; each hole is the
    # rear overhang and the element's place from element 1.
    assert sheet.boom_total == pytest.approx(sheet.rear_overhang + sheet.boom_length + sheet.front_overhang)
    fed = {design.driven} if design.driven else {2, 3}
    for row in sheet.rows:
        assert row["from_rear"] == pytest.approx(sheet.rear_overhang + row["position"])
        assert row["tip"] == pytest.approx(row["full_length"] / 2)
        # The exposed tubes of one side make up the length to the tip, or
        # for a fed element its half, from the gap to the tip.
        if row["element"] in fed:
            assert row["half"] == pytest.approx((row["full_length"] - sheet.gap) / 2)
            assert sum(row["exposed"]) == pytest.approx(row["half"])
        else:
            assert row["half"] is None
            assert sum(row["exposed"]) == pytest.approx(row["tip"])
        # Only the outermost tube takes the boom correction, half a side,
        # and the innermost of a fed element starts at the gap's edge.
        lengths = [length for _, length in row["tubes"]]
        expected = list(lengths)
        expected[-1] += (row["correction"] or 0) / 2
        if row["half"] is not None:
            expected[0] -= sheet.gap / 2
        assert row["exposed"] == pytest.approx(expected, abs=1e-4)


def test_the_trial_beams_sheet_by_hand():
    # 30 mm of boom behind the reflector and beyond the last director, 760 mm
    # between them; the driven element 2 x 165.3 mm plus the 5.3828 mm
    # correction once (insulated, being fed), in two halves 10 mm apart.
    sheet = qyx.cut_sheet(qyx.Design.read(str(example("7el-70cm-bonded.toml"))))
    assert (sheet.rear_overhang, sheet.front_overhang, sheet.boom_total, sheet.gap) == (30, 30, 820, 10)
    assert [row["from_rear"] for row in sheet.rows] == [30, 170, 225, 335, 470, 625, 790]
    driven = sheet.rows[1]
    assert driven["full_length"] == pytest.approx(335.983, abs=1e-3)
    assert driven["half"] == pytest.approx(162.991, abs=1e-3)


def test_the_booms_ends_and_the_gap_survive_pickles_copies_and_writing(tmp_path):
    text = example("7el-70cm-bonded.toml").read_text().replace(
        "rear_overhang = 30\nfront_overhang = 30", "length = 900\nfront_overhang = 25.4")
    path = tmp_path / "ends.toml"
    path.write_text(text)
    design = qyx.Design.read(str(path))
    assert design.boom == {"diameter": 20, "mounting": "bonded", "length": 900, "front_overhang": 25.4}
    assert design.feed_gap == 10
    written = run_batch("--convert", tmp_path / "cli.toml", path) and (tmp_path / "cli.toml").read_bytes()
    copies = {"pickled": pickle.loads(pickle.dumps(design)),
              "replaced": design.replace(label="relabelled").replace(label=design.label)}
    for name, copy in copies.items():
        assert copy.boom == design.boom and copy.feed_gap == 10
        copy.write(str(tmp_path / f"{name}.toml"))
        assert (tmp_path / f"{name}.toml").read_bytes() == written, name
    # The rest of the boom is behind element 1: 900 - 760 - 25.4.
    assert qyx.cut_sheet(design).rear_overhang == pytest.approx(114.6)
    # A design without them has none.
    plain = qyx.Design.read(str(example("20el-70cm-single.toml")))
    assert plain.feed_gap is None and plain.boom is None


def test_a_bonded_boom_takes_the_correction_twice(tmp_path):
    rows = {m: qyx.cut_sheet(qyx.Design.read(str(with_boom(tmp_path, "20el-70cm-single.toml", m, 12)))).rows
            for m in ("insulated", "bonded", "none")}
    for insulated, bonded, none in zip(rows["insulated"], rows["bonded"], rows["none"]):
        assert insulated["correction"] > 0 and none["correction"] is None
        # Element 2 is fed: split at its centre, it is cut insulated, the correction once.
        times = 1 if insulated["element"] == 2 else 2
        assert bonded["correction"] == pytest.approx(times * insulated["correction"])


def test_a_boom_too_thick_is_refused_with_qyx_batchs_words(tmp_path):
    path = with_boom(tmp_path, "20el-70cm-single.toml", "insulated", 80)  # 0.12 wavelength
    said = cli_error("--cut-sheet", path)
    with pytest.raises(qyx.DesignError) as raised:
        qyx.cut_sheet(qyx.Design.read(str(path)))
    assert str(raised.value) == said and "measure the correction" in said


@pytest.mark.parametrize("z0", [28.5, 75])
def test_a_matched_design_is_analysed_on_its_own_line(z0):
    # The hairpin is sized on QYX's model to give the line z0 at the band
    # centre, so read on that line without z0 the centre's SWR is 1; on 50
    # ohms it is the mismatch of z0 to 50, 50 / 28.5 = 1.75 or 75 / 50 = 1.5.
    design = qyx.Design.read(str(example("3el-20m-single.toml")))
    matched = qyx.size_match(design, kind="hairpin", z0=z0, size_in="qyx").design
    own = qyx.analyse(matched)
    assert own.swr[9] == pytest.approx(1.0, abs=0.01)
    assert qyx.analyse(matched, z0=50).swr[9] == pytest.approx(max(z0, 50) / min(z0, 50), rel=0.01)
    assert np.array_equal(own.swr, qyx.analyse(matched, z0=z0).swr)
    [many] = qyx.analyse_many([matched])
    assert np.array_equal(many.swr, own.swr)
    # A design without a match is read on 50 ohms, as before.
    assert np.array_equal(qyx.analyse(design).swr, qyx.analyse(design, z0=50).swr)


def test_a_gamma_matched_design_is_not_optimised(tmp_path):
    # Its rod and capacitor are sized for the driven element as it stands.
    text = example("3el-20m-single.toml").read_text()
    at = text.index("[[element]]")
    path = tmp_path / "gamma.toml"
    path.write_text(text[:at] + "[match]\nkind = \"gamma\"\nz0 = 50\nrod_diameter = 0.5\n"
                    "rod_spacing = 6\nrod_length = 26\ncapacitance = 124\nstep_up = 8.3\n"
                    "shunt_nh = 1300\n\n" + text[at:])
    design = qyx.Design.read(str(path))
    assert design.match["kind"] == "gamma" and design.match["rod_length"] == 26
    for call in (lambda: qyx.optimise(design, nec=False),
                 lambda: qyx.optimise_front(design, [10, 15], nec=False)):
        with pytest.raises(ValueError, match="gamma match is sized in nec2c for its driven "
                                             "element as it stands"):
            call()


def test_a_gamma_keeps_to_a_design_it_stands_on(tmp_path):
    text = example("3el-20m-single.toml").read_text()
    at = text.index("[[element]]")
    path = tmp_path / "gamma.toml"
    path.write_text(text[:at] + "[match]\nkind = \"gamma\"\nz0 = 50\nrod_diameter = 0.5\n"
                    "rod_spacing = 6\nrod_length = 26\ncapacitance = 124\nstep_up = 8.3\n"
                    "shunt_nh = 1300\n\n" + text[at:])
    design = qyx.Design.read(str(path))
    elements = list(design.elements)
    # The driven element cut to 20 in a side: the strap at 26 in is off it.
    elements[1] = qyx.Element([(1.0, 20.0)], spacing=elements[1].spacing)
    with pytest.raises(ValueError, match="rod_length must be less than the driven element's one "
                                         "side, 20 inches"):
        design.replace(elements=elements)
    # Still on it at 30 in a side.
    elements[1] = qyx.Element([(1.0, 30.0)], spacing=elements[1].spacing)
    assert design.replace(elements=elements).match == design.match
