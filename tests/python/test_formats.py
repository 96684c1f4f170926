"""qyx.Design.read on a NEC-2 deck and a .maa file: the same design as
qyx-batch --convert reads, band= and ignore_ground= as --band and
--ignore-ground, the reader's warnings as Python warnings."""
import warnings

import pytest

import qyx
from conftest import SOURCE_DIR, run_batch

DECK = """CM three elements over ground
GW 1 11 0 -0.55 0 0 0.55 0 0.005
GW 2 11 0.3 -0.5 0 0.3 0.5 0 0.005
GW 3 11 0.6 -0.45 0 0.6 0.45 0 0.005
GE 0
GN 1
EX 0 2 6 0 1 0
LD 5 0 0 0 3.7e7
FR 0 3 0 0 140 5
EN
"""


def test_a_deck_reads_as_the_converter_reads_it(tmp_path):
    deck = tmp_path / "ground.nec"
    deck.write_text(DECK)
    with pytest.raises(qyx.DesignError) as refused:
        qyx.Design.read(str(deck))
    # The beam lies on the ground the deck puts under it.
    assert "line 6: the beam must stand above the ground (z above 0)" in str(refused.value)
    assert refused.value.line == 6

    with pytest.warns(UserWarning) as caught:
        design = qyx.Design.read(str(deck), ignore_ground=True, band=(144.0, 146.0))
    assert [str(w.message) for w in caught] == [
        f"{deck}: line 6: GN card: the ground is ignored; the design is in free space",
        f"{deck}: line 8: LD card: the wire conductivity is left out; QYX models lossless metal"]
    assert (design.freq_low, design.freq_high, design.feed, design.driven) == (144.0, 146.0,
                                                                              "single", 2)
    run_batch("--convert", tmp_path / "b.toml", "--ignore-ground", "--band", "144,146", deck)
    assert design == qyx.Design.read(str(tmp_path / "b.toml"))


def test_a_maa_file_reads(tmp_path):
    sample = SOURCE_DIR / "tests" / "formats" / "samples" / "3el-20m-tapered.maa"
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        design = qyx.Design.read(str(sample))
    assert [str(w.message).split(": ", 1)[1] for w in caught] == [
        "line 11: wire 6 is switched off (radius 0) and left out"]
    assert len(design.elements) == 3 and design.driven == 2
    assert design.freq_low == pytest.approx(14.0085)


# The last two hold 0 < low < high only before they are single precision.
@pytest.mark.parametrize("band", [(146.0, 144.0), (0.0, 1.0), (float("nan"), 2.0),
                                  (1.0, float("inf")), (1e-50, 1.0), (144.0, 144.000001)])
def test_a_band_that_is_none_is_refused(band):
    path = SOURCE_DIR / "examples" / "3el-20m.yag"
    with pytest.raises(ValueError, match="band must be"):
        qyx.Design.read(str(path), band=band)


def test_a_single_fed_design_writes_the_maa_the_converter_writes(tmp_path):
    single = SOURCE_DIR / "examples" / "3el-20m-single.toml"
    qyx.Design.read(str(single)).write(str(tmp_path / "a.maa"))
    run_batch("--convert", tmp_path / "b.maa", single)
    assert (tmp_path / "a.maa").read_bytes() == (tmp_path / "b.maa").read_bytes()
    with pytest.raises(qyx.DesignError, match="the .maa layout has no phasing line"):
        qyx.Design.read(str(SOURCE_DIR / "examples" / "5el-20m.yag")).write(str(tmp_path / "p.maa"))
