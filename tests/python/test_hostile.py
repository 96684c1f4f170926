"""What a careless or hostile script does to the module: objects Python made
without their values, tampered pickles, paths with a NUL in them, and Ctrl-C
in the middle of a batch. Each runs on the real module, with real files,
child interpreters and signals."""
import copyreg
import io
import os
import pathlib
import pickle
import signal
import subprocess
import sys
import time

import pytest

import qyx
from conftest import example

def run_child(source, *args):
    """A child interpreter running `source`: its completed process (text)."""
    return subprocess.run([sys.executable, "-c", source, *map(str, args)], capture_output=True,
                          text=True, stdin=subprocess.DEVNULL, timeout=300)


# A child that makes an object of each class named by __new__ alone, as a
# pickle without its state does, and tries every use of it; one line per use,
# "refused" when it raised the TypeError, what it gave otherwise. A crash
# shows as the child's exit status.
EVERY_USE = r"""
import pickle
import sys
import qyx

def uses(name, obj):
    cls = type(obj)
    for attr in sorted(a for a in dir(cls) if isinstance(getattr(cls, a), property)):
        yield attr, lambda: getattr(obj, attr)
    if name in ("Design", "Element"):
        yield "==", lambda: obj == obj
        yield "pickle", lambda: pickle.dumps(obj)
    if name == "Design":
        yield "len", lambda: len(obj)
        yield "write", lambda: obj.write(sys.argv[1], overwrite=True)
        yield "replace", lambda: obj.replace(label="x")
        yield "in_units", lambda: obj.in_units("mm")
        yield "analyse", lambda: qyx.analyse(obj)
        yield "analyse_many", lambda: qyx.analyse_many([obj])
        yield "to_nec", lambda: qyx.to_nec(obj)
        yield "cut_sheet", lambda: qyx.cut_sheet(obj)
        yield "size_match", lambda: qyx.size_match(obj)
        yield "optimise", lambda: qyx.optimise(obj, nec=False)
    if name == "Element":
        yield "in a design", lambda: qyx.Design(freq_low=14, freq_high=14.35, line_zo=50,
                                                elements=[obj, obj, obj])

for name in sys.argv[2:]:
    cls = getattr(qyx, name)
    made = {"__new__": cls.__new__(cls)}
    if name == "Design":
        # The smallest pickle of a design: the class, called with nothing.
        made["pickle"] = pickle.loads(b"\x80\x02cqyx\nDesign\n)\x81.")
    for how, obj in made.items():
        print(name, how, "repr", repr(obj).split(" object at ")[0])
        for use, call in uses(name, obj):
            try:
                got = call()
                print(name, how, use, "gave", repr(got)[:60])
            except TypeError as refused:
                said = str(refused)
                print(name, how, use, "refused" if "was never initialised" in said else said)
"""

CLASSES = ["Design", "Element", "Result", "Match", "CutSheet", "NecCheck", "OptimiseResult"]


def test_an_object_python_made_without_its_value_is_refused_on_every_use(tmp_path):
    target = tmp_path / "written.toml"
    done = run_child(EVERY_USE, target, *CLASSES)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    reprs = [line for line in lines if " repr " in line]
    uses = [line for line in lines if " repr " not in line]
    # Every class was tried, through each of its properties at least.
    assert {line.split()[0] for line in uses} == set(CLASSES)
    assert len(uses) > 40
    assert [line for line in uses if not line.endswith(" refused")] == []
    # Shown, it says what it is, and shows no memory that was never set.
    for line in reprs:
        name, how, _, shown = line.split(" ", 3)
        assert shown in (f"<qyx.{name} (never initialised)>", f"<qyx.{name}"), line
    assert not target.exists()


def matched(name, kind):
    """A design of the examples with a match sized onto it (a 75-ohm line:
    the 70 cm design's feed is above 50 ohms)."""
    return qyx.size_match(qyx.Design.read(str(example(name))), kind=kind, z0=75).design


def pickled_with_state(design, state):
    """The pickle of `design` with `state` in place of its own, as one edited
    by hand would hold it."""
    class Editing(pickle.Pickler):
        def reducer_override(self, obj):
            if obj is design:
                return copyreg.__newobj__, (qyx.Design,), state
            return NotImplemented
    out = io.BytesIO()
    Editing(out, protocol=2).dump(design)
    return out.getvalue()


# (design, match kind, the item of the pickled match changed and its value,
# the TOML design's [match] line that holds the same value)
TAMPERED_MATCHES = [
    ("3el-20m-single.toml", "hairpin", 4, -1.0, "length = -1"),
    ("3el-20m-single.toml", "hairpin", 1, float("nan"), "z0 = nan"),
    ("3el-20m-single.toml", "hairpin", 1, 1e-50, "z0 = 1e-50"),
    ("3el-20m-single.toml", "hairpin", 2, 0.0, "wire = 0"),
    ("3el-20m-single.toml", "hairpin", 3, float("inf"), "spacing = inf"),
    ("20el-70cm-single.toml", "hairpin", 3, 3.0 / 25.4, "spacing = 3"),  # the wire's own 3 mm
    ("20el-70cm-single.toml", "balun", 5, 0.0, "ratio = 0"),
    ("3el-20m.yag", "balun", 5, float("inf"), "ratio = inf"),
]


@pytest.mark.parametrize("name,kind,item,value,line", TAMPERED_MATCHES)
def test_a_pickled_match_is_checked_as_the_toml_reader_checks_it(tmp_path, name, kind, item,
                                                                 value, line):
    design = matched(name, kind)
    label, fields, file, boom, match, gap = design.__getstate__()
    match = match[:item] + (value,) + match[item + 1:]
    tampered = pickled_with_state(design, (label, fields, file, boom, match, gap))
    with pytest.raises(qyx.DesignError) as from_pickle:
        pickle.loads(tampered)
    # The same value in the TOML file, read.
    path = tmp_path / "edited.toml"
    design.write(str(path))
    key = line.split(" = ")[0]
    text = path.read_text().splitlines()
    at = next(i for i, t in enumerate(text) if t == "[match]")
    at = next(i for i in range(at, len(text)) if text[i].startswith(key + " = "))
    text[at] = line
    path.write_text("\n".join(text) + "\n")
    with pytest.raises(qyx.DesignError) as from_file:
        qyx.Design.read(str(path))
    said = str(from_file.value).split(": ", 2)[2]
    assert str(from_pickle.value) == "[match] " + said
    assert from_pickle.value.field == "match." + key and from_pickle.value.file is None
    # Untouched, the same state loads as the design it was.
    assert pickle.loads(pickle.dumps(design)).match == design.match


# (the pickled boom's diameter, in inches, and mounting; the TOML design's
# [boom] lines that hold the same)
TAMPERED_BOOMS = [
    (float("nan"), "bonded", 'diameter = nan\nmounting = "bonded"'),
    (-1.0, "insulated", 'diameter = -25.4\nmounting = "insulated"'),
    (0.0, "bonded", 'mounting = "bonded"'),  # a boom through the elements, of no size
    (float("inf"), "none", 'diameter = inf\nmounting = "none"'),
]


@pytest.mark.parametrize("diameter,mounting,lines", TAMPERED_BOOMS)
def test_a_pickled_boom_is_checked_as_the_toml_reader_checks_it(tmp_path, diameter, mounting,
                                                                lines):
    source = example("20el-70cm-single.toml").read_text()
    path = tmp_path / "boom.toml"
    path.write_text(source.replace("[band]", "[boom]\n" + lines + "\n\n[band]", 1))
    with pytest.raises(qyx.DesignError) as from_file:
        qyx.Design.read(str(path))
    design = qyx.Design.read(str(example("20el-70cm-single.toml")))
    # A pickle of before the boom's ends and the feed gap: five items, the
    # boom two.
    label, fields, file, _, match, _ = design.__getstate__()
    with pytest.raises(qyx.DesignError) as from_pickle:
        pickle.loads(pickled_with_state(design, (label, fields, file, (diameter, mounting), match)))
    said = str(from_file.value).split(": ", 2)[2]
    assert str(from_pickle.value) == "[boom] " + said
    assert from_pickle.value.field == "boom.diameter"
    # A sound boom, pickled, comes back as it was.
    path.write_text(source.replace("[band]", '[boom]\ndiameter = 25\nmounting = "bonded"\n\n'
                                             "[band]", 1))
    bonded = qyx.Design.read(str(path))
    assert pickle.loads(pickle.dumps(bonded)).boom == bonded.boom == {"diameter": pytest.approx(25),
                                                                      "mounting": "bonded"}


# (the pickled line's cable, its length in inches and the unit it was given
# in; the TOML design's [feedline] lines that hold the same)
TAMPERED_LINES = [
    ("RG-213", 0.0, "m", 'cable = "RG-213"\nlength = "0m"'),
    ("RG-213", -5 / 25.4, "", 'cable = "RG-213"\nlength = -5'),  # in the design's millimetres
    ("RG-213", 1001 / 0.0254, "m", 'cable = "RG-213"\nlength = "1001m"'),
]


@pytest.mark.parametrize("cable,inches,unit,lines", TAMPERED_LINES)
def test_a_pickled_feedline_is_checked_as_the_toml_reader_checks_it(tmp_path, cable, inches, unit,
                                                                    lines):
    source = example("20el-70cm-single.toml").read_text()
    path = tmp_path / "line.toml"
    path.write_text(source.replace("[band]", "[feedline]\n" + lines + "\n\n[band]", 1))
    with pytest.raises(qyx.DesignError) as from_file:
        qyx.Design.read(str(path))
    design = qyx.Design.read(str(example("20el-70cm-single.toml")))
    state = design.__getstate__()
    assert len(state) == 6  # a design without a line pickles as it did before lines
    with pytest.raises(qyx.DesignError) as from_pickle:
        pickle.loads(pickled_with_state(design, (*state, (cable, inches, unit))))
    said = str(from_file.value).split(": ", 2)[2]
    assert str(from_pickle.value) == "[feedline] " + said
    # A cable no table has is no design's state at all.
    with pytest.raises(Exception, match="not the state of a qyx.Design"):
        pickle.loads(pickled_with_state(design, (*state, ("RG-999", 1200.0, ""))))
    lined = design.with_feedline("Ecoflex 10", "25m")
    assert pickle.loads(pickle.dumps(lined)).feedline == lined.feedline


# (the pickled boom's ends and feed gap, in inches; the TOML lines that hold
# the same; the key refused)
TAMPERED_ENDS = [
    ((-1.0, None, None), None, "length = -25.4", "boom.length"),
    ((None, float("nan"), None), None, "rear_overhang = nan", "boom.rear_overhang"),
    ((None, None, -0.5), None, "front_overhang = -12.7", "boom.front_overhang"),
    ((40.0, 1.0, 1.0), None, "length = 1016\nrear_overhang = 25.4\nfront_overhang = 25.4",
     "boom.front_overhang"),
    ((None, None, None), 0.0, "gap = 0", "feed.gap"),
    ((None, None, None), float("inf"), "gap = inf", "feed.gap"),
]


@pytest.mark.parametrize("ends,gap,lines,field", TAMPERED_ENDS)
def test_pickled_boom_ends_and_gap_are_checked_as_the_toml_reader_checks_them(tmp_path, ends, gap,
                                                                             lines, field):
    source = example("20el-70cm-single.toml").read_text()
    boom = '[boom]\ndiameter = 20\nmounting = "bonded"\n'
    edited = (source.replace("element = 2\n", "element = 2\n" + lines + "\n", 1) if gap is not None
              else source.replace("[band]", boom + lines + "\n\n[band]", 1))
    if gap is not None:
        edited = edited.replace("[band]", boom + "\n[band]", 1)
    path = tmp_path / "ends.toml"
    path.write_text(edited)
    with pytest.raises(qyx.DesignError) as from_file:
        qyx.Design.read(str(path))
    path.write_text(source.replace("[band]", boom + "\n[band]", 1))
    design = qyx.Design.read(str(path))
    label, fields, file, (diameter, mounting, *_), match, _ = design.__getstate__()
    state = (label, fields, file, (diameter, mounting, *ends), match, gap)
    with pytest.raises(qyx.DesignError) as from_pickle:
        pickle.loads(pickled_with_state(design, state))
    said = str(from_file.value).split(": ", 2)[2]
    assert str(from_pickle.value) == ("[feed] " if gap is not None else "[boom] ") + said
    assert from_pickle.value.field == field


def embedded_null():
    """What Python's own open says of a path with a NUL in it."""
    with pytest.raises(ValueError) as raised:
        open("victim.toml\0.new.toml", "w")
    return str(raised.value)


def test_a_path_with_a_nul_in_it_is_refused_as_open_refuses_it(tmp_path):
    victim = tmp_path / "victim.toml"
    qyx.Design.read(str(example("3el-20m.toml"))).write(str(victim))
    before = victim.read_bytes()
    changed = qyx.Design.read(str(victim)).replace(label="not the victim")
    single = qyx.Design.read(str(example("3el-20m-single.toml")))
    calls = {
        "read": lambda: qyx.Design.read(f"{victim}\0junk"),
        "read bytes": lambda: qyx.Design.read(os.fsencode(victim) + b"\0junk"),
        "write over": lambda: changed.write(f"{victim}\0.new.toml", overwrite=True),
        "write bytes": lambda: changed.write(os.fsencode(victim) + b"\0.new.toml",
                                             overwrite=True),
        "write new": lambda: changed.write(f"{tmp_path}/new.yag\0.toml"),
        "size_match out": lambda: qyx.size_match(single, out=f"{victim}\0.m.toml"),
    }
    refusal = embedded_null()
    for what, call in calls.items():
        with pytest.raises(ValueError) as raised:
            call()
        assert str(raised.value) == refusal, what
        assert sorted(p.name for p in tmp_path.iterdir()) == ["victim.toml"], what
        assert victim.read_bytes() == before, what


def test_a_path_may_be_any_path_object_open_takes(tmp_path):
    source = example("3el-20m.toml")
    design = qyx.Design.read(pathlib.Path(source))
    assert design == qyx.Design.read(str(source)) and design.file == str(source)
    design.write(tmp_path / "again.toml")
    design.write(os.fsencode(tmp_path / "bytes.toml"))
    assert (tmp_path / "again.toml").read_bytes() == source.read_bytes()
    assert (tmp_path / "bytes.toml").read_bytes() == source.read_bytes()
    single = qyx.Design.read(str(example("3el-20m-single.toml")))
    report = qyx.size_match(single, out=tmp_path / "m.toml").report
    assert report == qyx.size_match(single, out=str(tmp_path / "m.toml")).report
    for call in (lambda: qyx.Design.read(3), lambda: design.write(None)):
        with pytest.raises(TypeError):
            call()
    # A name whose bytes are not UTF-8, as os.listdir gives it: read, named
    # and pickled as it is.
    odd = tmp_path / os.fsdecode(b"caf\xe9.toml")
    odd.write_bytes(source.read_bytes())
    design = qyx.Design.read(odd)
    assert design.file == str(odd)
    assert pickle.loads(pickle.dumps(design)).file == str(odd)


# A child that analyses a long batch until it is interrupted, and tells what
# the KeyboardInterrupt carried: whether the batch ended early, and whether
# the results it carries are those of the first designs, in order.
INTERRUPTED_BATCH = """
import os
import signal
import sys
import qyx
# Ctrl-C raises KeyboardInterrupt even where the child was started with
# SIGINT ignored (from a background job of a shell).
signal.signal(signal.SIGINT, signal.default_int_handler)
design = qyx.Design.read(sys.argv[1])
qyx.analyse(design)  # what the first result loads (numpy), loaded before the signal can come
designs = [design.replace(freq_high=design.freq_high + i * 1e-4) for i in range(3)] * 6000
print(len(os.listdir("/proc/self/task")), flush=True)
try:
    qyx.analyse_many(designs, jobs=2)
    print("ended without an interrupt")
except KeyboardInterrupt as stop:
    done = stop.results
    print("interrupted", len(done) < len(designs),
          all(r.design == d for r, d in zip(done, designs)))
"""


def threads_of(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/task"))
    except FileNotFoundError:
        return 0


def test_ctrl_c_ends_a_batch_whose_results_keep_arriving():
    # 18,000 small designs, whose results arrive far faster than the
    # interval at which a waiting batch looks for a signal.
    child = subprocess.Popen([sys.executable, "-c", INTERRUPTED_BATCH, str(example("3el-20m.yag"))],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    # The batch's two workers show that it is under way: wait for them, not
    # for a time.
    before = int(child.stdout.readline())
    deadline = time.monotonic() + 120
    while (threads_of(child.pid) < before + 2 and child.poll() is None
           and time.monotonic() < deadline):
        time.sleep(0.01)
    child.send_signal(signal.SIGINT)
    out, err = child.communicate(timeout=300)
    assert child.returncode == 0, err
    assert out == "interrupted True True\n"
