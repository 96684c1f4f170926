"""The model a sweep runs in: model= of analyse() and analyse_many(), against qyx-batch --model."""
import numpy as np
import pytest

import qyx
from conftest import batch_json, example


def test_the_calibrated_model_gives_the_floats_of_qyx_batch():
    path = example("12el-2m.toml")
    doc = batch_json("--model", "calibrated", path)["designs"][0]
    result = qyx.analyse(qyx.Design.read(str(path)), model="calibrated")
    gains = np.array([float(p["gain_dbi"]) for p in doc["points"]], dtype=np.float32)
    assert result.gain_dbi.tobytes() == gains.tobytes()
    assert result.model == "calibrated to NEC-2"
    assert doc["analysis"]["label"] == "calibrated to NEC-2"
    assert result.report.splitlines()[0].strip().startswith("Model: calibrated to NEC-2")
    many = qyx.analyse_many([qyx.Design.read(str(path))], model="calibrated", jobs=1)
    assert many[0].gain_dbi.tobytes() == result.gain_dbi.tobytes()


def test_the_specified_model_is_the_default():
    design = qyx.Design.read(str(example("5el-20m.yag")))
    plain, specified = qyx.analyse(design), qyx.analyse(design, model="specified")
    calibrated = qyx.analyse(design, model="calibrated")
    assert plain.gain_dbi.tobytes() == specified.gain_dbi.tobytes()
    assert plain.report == specified.report
    assert plain.model == "specified"
    assert plain.gain_dbi.tobytes() != calibrated.gain_dbi.tobytes()


def test_a_model_it_does_not_have_is_refused():
    design = qyx.Design.read(str(example("5el-20m.yag")))
    for bad in ("nec", "Calibrated", ""):
        with pytest.raises(ValueError, match="model must be"):
            qyx.analyse(design, model=bad)
    with pytest.raises(ValueError, match="model must be"):
        qyx.analyse_many([design], model="nec")
