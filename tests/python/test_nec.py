"""qyx.to_nec and qyx.check_nec: the deck and the side-by-side figures of
qyx-batch --nec and --check-nec."""

import numpy as np
import pytest

import qyx
from conftest import example, needs_nec2c, run_batch


@pytest.mark.parametrize("model", ["equivalent", "stepped"])
def test_the_deck_is_the_one_qyx_batch_writes(every_example, tmp_path, model):
    for path in every_example:
        deck = tmp_path / (path.name + ".nec")
        run_batch(path, "--nec", deck, "--nec-model", model)
        assert qyx.to_nec(qyx.Design.read(str(path)), model=model) == deck.read_text(), path.name


def test_a_model_of_another_name_is_refused(examples):
    with pytest.raises(ValueError, match='model must be "equivalent" or "stepped", not "wire"'):
        qyx.to_nec(qyx.Design.read(str(examples[0])), model="wire")


@needs_nec2c
@pytest.mark.parametrize("name", ["3el-20m.yag", "3el-20m-single.toml"])
def test_the_check_sets_the_sweep_beside_nec2c_as_qyx_batch_does(name):
    path = example(name)
    design = qyx.Design.read(str(path))
    check = qyx.check_nec(design)
    printed = run_batch(path, "--check-nec").stdout
    assert printed == check.table
    assert check.model == "stepped" and check.same_drive and check.note is None
    result = qyx.analyse(design)
    assert check.qyx_gain_dbi.tobytes() == result.gain_dbi.tobytes()
    assert check.qyx_feed_z.tobytes() == result.feed_z.tobytes()
    # nec2c's own figures for a 3-element HF beam lie near the model's: gain
    # within 0.3 dB across the band (the difference the README tabulates).
    assert np.all(np.abs(check.nec_gain_dbi - check.qyx_gain_dbi) < 0.3)


@needs_nec2c
def test_a_phased_design_without_a_line_is_checked_against_another_drive(tmp_path):
    design = qyx.Design.read(str(example("3el-20m.yag"))).replace(line_zo=0.0)
    check = qyx.check_nec(design, model="equivalent")
    assert not check.same_drive and check.note
    path = tmp_path / "no-line.yag"
    design.write(str(path))
    printed = run_batch(path, "--check-nec", "--nec-model", "equivalent").stdout
    assert check.note in printed
    assert printed.split("\n", 1)[1] == check.table.split("\n", 1)[1]
