"""qyx.Design: read from a design file, built in code, written back, and
refused with the programs' own texts."""
import os

import pytest

import qyx
from conftest import SOURCE_DIR, example, run_batch

TAPER = [(1.25, 48.0), (1.125, 48.0), (1.0, 48.0)]


def three_element_20m():
    """examples/3el-20m.yag, typed from its listing."""
    return qyx.Design(
        label="3-element 20 m beam, reflector + phased pair",
        freq_low=14.0, freq_high=14.35, line_zo=50.0,
        elements=[qyx.Element(TAPER + [(0.875, 84.0)], spacing=120.0),
                  qyx.Element(TAPER + [(0.875, 72.0)], spacing=80.0),
                  qyx.Element(TAPER + [(0.875, 60.0)])])


def test_a_design_built_in_code_equals_the_same_design_read(examples):
    path = [p for p in examples if p.name == "3el-20m.yag"][0]
    built, read = three_element_20m(), qyx.Design.read(str(path))
    assert built == read
    assert read.file == str(path) and built.file is None
    assert built != built.replace(line_zo=75.0)
    assert qyx.analyse(built).gain_dbi.tobytes() == qyx.analyse(read).gain_dbi.tobytes()


def test_a_single_fed_design_built_in_code_equals_the_same_design_read():
    # examples/3el-20m-single.toml, typed from its listing.
    built = qyx.Design(label="3-element 20 m Yagi, single feed", freq_low=14.0, freq_high=14.35,
                       feed="single", driven=2,
                       elements=[qyx.Element([(1.0, 207.36)], spacing=125.46),
                                 qyx.Element([(1.0, 198.0)], spacing=270.528 - 125.46),
                                 qyx.Element([(1.0, 186.3)])])
    read = qyx.Design.read(str(example("3el-20m-single.toml")))
    assert (read.feed, read.driven, read.line_zo) == ("single", 2, None)
    assert built == read
    assert built != built.replace(driven=1)
    phased = three_element_20m()
    assert (phased.feed, phased.driven, phased.line_zo) == ("phased", None, 50.0)


def test_a_design_reads_as_its_file_says(examples):
    d = qyx.Design.read(str([p for p in examples if p.name == "3el-20m.yag"][0]))
    assert len(d) == 3 and d.label == "3-element 20 m beam, reflector + phased pair"
    assert d.elements[1].tubes[-1] == (0.875, 72.0)
    assert [e.spacing for e in d.elements] == [120.0, 80.0, 0.0]
    assert d.boom_ft == pytest.approx(200.0 / 12)


def test_every_example_writes_back_byte_for_byte(examples, tmp_path):
    for path in examples:
        out = tmp_path / path.name
        qyx.Design.read(str(path)).write(str(out))
        assert out.read_bytes() == path.read_bytes(), path.name


def test_every_design_writes_the_toml_the_converter_writes(every_example, tmp_path):
    for path in every_example:
        ours, theirs = tmp_path / f"ours-{path.name}.toml", tmp_path / f"theirs-{path.name}.toml"
        qyx.Design.read(str(path)).write(str(ours))
        run_batch("--convert", theirs, path)
        assert ours.read_bytes() == theirs.read_bytes(), path.name


def test_a_toml_twin_reads_as_the_same_design(examples):
    for path in examples:
        assert qyx.Design.read(str(path.with_suffix(".toml"))) == qyx.Design.read(str(path))


def test_a_design_built_in_code_writes_the_example_file(examples, tmp_path):
    out = tmp_path / "beam.yag"
    three_element_20m().write(str(out))
    assert out.read_bytes() == [p for p in examples if p.name == "3el-20m.yag"][0].read_bytes()
    # A name holding a blank, which no design file name may hold, is the
    # target of a rename here, not a unit's name.
    spaced = tmp_path / "my beam.yag"
    three_element_20m().write(str(spaced))
    assert spaced.read_bytes() == out.read_bytes()


def test_an_existing_file_is_replaced_only_when_asked(tmp_path):
    target = tmp_path / "beam.yag"
    three_element_20m().write(str(target))
    d = qyx.Design.read(str(target))
    before = target.read_bytes()
    with pytest.raises(FileExistsError, match="overwrite=True"):
        d.replace(line_zo=75.0).write(str(target))
    assert target.read_bytes() == before
    d.replace(line_zo=75.0).write(str(target), overwrite=True)
    assert qyx.Design.read(str(target)).line_zo == 75.0
    # No temporary file is left behind.
    assert os.listdir(tmp_path) == ["beam.yag"]


def convert_refusal(tmp_path, design):
    """What qyx-batch --convert says of `design`, stored as TOML, going to a
    fixed-column file."""
    toml = tmp_path / "design.toml"
    design.write(str(toml), overwrite=True)
    done = run_batch("--convert", tmp_path / "converted.yag", toml, check=False)
    prefix = f"qyx-batch: {toml}: cannot be converted to {tmp_path / 'converted.yag'}: "
    assert done.stderr.startswith(prefix), done.stderr
    return done.stderr[len(prefix):].rstrip("\n")


def test_a_single_fed_design_is_not_written_to_the_fixed_columns(tmp_path):
    design = three_element_20m().replace(feed="single", line_zo=None, driven=2)
    target = tmp_path / "beam.yag"
    with pytest.raises(qyx.DesignError) as refused:
        design.write(str(target))
    assert str(refused.value) == f"{target}: {convert_refusal(tmp_path, design)}"
    assert (refused.value.field, refused.value.file) == (None, str(target))
    assert not target.exists()


@pytest.mark.parametrize("change, field, text", [
    # F7.3 holds 999.999 at most.
    (dict(freq_high=1234.5), "FreqHigh", "FreqHigh 1234.5 does not fit the fixed-column design "
                                         "file (-99.999 to 999.999)"),
    # F6.3 shows 0.0004 as ".000", which would read back as 0; half its last
    # decimal is the least it shows.
    (dict(elements=[qyx.Element([(0.0004, 100.0)], 100.0), qyx.Element([(1, 100)], 80.0),
                    qyx.Element([(1, 95)])]), "SegDia(1,1)",
     "SegDia(1,1) 0.0004 shows as 0 in the fixed-column design file (at least 0.0005)"),
])
def test_a_value_the_fixed_columns_cannot_hold_is_not_written(tmp_path, change, field, text):
    target = tmp_path / "beam.yag"
    with pytest.raises(qyx.DesignError) as refused:
        three_element_20m().replace(**change).write(str(target))
    assert str(refused.value) == f"{target}: {text}"
    assert (refused.value.field, refused.value.file) == (field, str(target))
    assert not target.exists()


def write_lines(path, lines):
    path.write_bytes("".join(line + "\r\n" for line in lines).encode())
    return str(path)


HEAD = ["refused", " Numel =  3", " FreqLow =  14.000", " FreqHigh =  14.350",
        " Transmission Zo =  50.0"]
ELEMENT = [" Element( 1) MaxSeg( 1) = 1", "  1.000", " 200.000", " ElSpace( 1) = 100.000"]
LAST = [" Element( 3) MaxSeg( 3) = 1", "  1.000", " 195.000"]


@pytest.mark.parametrize("lines, line, field", [
    (["too many", " Numel = 40"], 2, "Numel"),
    (HEAD[:2] + [" FreqLow =    .000"], 3, "FreqLow"),
    (HEAD + ELEMENT + [" Element( 2) MaxSeg( 2) = 8"], 10, "MaxSeg(2)"),
    (HEAD + ELEMENT + [" Element( 2) MaxSeg( 2) = 2", "  1.000", " 100.000", "   .000"], 13,
     "SegDia(2,2)"),
])
def test_a_file_outside_the_limits_is_refused_as_qyx_batch_refuses_it(tmp_path, lines, line,
                                                                     field):
    path = write_lines(tmp_path / "refused.yag", lines)
    with pytest.raises(qyx.DesignError) as refused:
        qyx.Design.read(path)
    e = refused.value
    assert (e.file, e.line, e.column, e.field) == (path, line, None, field)
    assert f"qyx-batch: {e}\n" == run_batch(path, check=False).stderr


@pytest.mark.parametrize("lines, line, text", [
    (HEAD[:2] + [" FreqLow =  14.0x0"], 3,
     "Data format error (code 1236), reading line 3 of unit 2, columns 12-18 (F7.3)"),
    # The file ends after line 9, where element 2's line is due.
    (HEAD + ELEMENT, 10, "Operation error (code 1298), reading line 10 of unit 2"),
])
def test_a_file_that_cannot_be_read_gives_the_engines_report(tmp_path, lines, line, text):
    path = write_lines(tmp_path / "broken.yag", lines)
    with pytest.raises(qyx.DesignError) as refused:
        qyx.Design.read(path)
    assert text in str(refused.value)
    assert (refused.value.file, refused.value.line, refused.value.field) == (path, line, None)
    assert f"qyx-batch: {refused.value}\n" == run_batch(path, check=False).stderr


TOML_HEAD = ['label = "refused"', "[band]", "low = 14.0", "high = 14.35", "[feed]",
             'kind = "single"', "element = 1"]


@pytest.mark.parametrize("lines, line, column, field", [
    (TOML_HEAD + ["[[element]]", "tubes = [ { diameter = -1.0, length = 100 } ]"], 9, 24,
     "diameter"),
    (TOML_HEAD + ["[[element]]", "colour = 'red'", "tubes = [ { diameter = 1, length = 100 } ]"],
     9, 1, None),
])
def test_a_toml_design_is_refused_as_qyx_batch_refuses_it(tmp_path, lines, line, column, field):
    path = tmp_path / "refused.toml"
    path.write_text("\n".join(lines) + "\n")
    with pytest.raises(qyx.DesignError) as refused:
        qyx.Design.read(str(path))
    e = refused.value
    assert f"qyx-batch: {e}\n" == run_batch(path, check=False).stderr
    assert (e.file, e.line, e.column, e.field) == (str(path), line, column, field)


def test_the_warnings_are_those_qyx_batch_gives(tmp_path):
    # Element 2 a foot behind element 1: out of order.
    d = three_element_20m().replace(elements=[qyx.Element(TAPER + [(0.875, 84.0)], -12.0),
                                              qyx.Element(TAPER + [(0.875, 72.0)], 80.0),
                                              qyx.Element(TAPER + [(0.875, 60.0)])])
    assert d.warnings
    path = tmp_path / "odd.toml"
    d.write(str(path))
    printed = run_batch(path, "--csv").stderr.splitlines()
    assert printed == [f"qyx-batch: {path}: warning: {w}" for w in d.warnings]
    assert qyx.analyse(d).warnings == d.warnings
    assert three_element_20m().warnings == []


def test_a_missing_file_is_a_design_error(tmp_path):
    path = str(tmp_path / "none.yag")
    with pytest.raises(qyx.DesignError) as refused:
        qyx.Design.read(path)
    assert str(refused.value) == (f"{path}: File not found error (code 1032), opening unit 2 "
                                  "for reading")
    assert issubclass(qyx.DesignError, ValueError)


def element(*tubes, spacing=100.0):
    return qyx.Element(list(tubes), spacing)


def build(elements, freq_low=14.0, freq_high=14.35):
    return qyx.Design(freq_low=freq_low, freq_high=freq_high, line_zo=50.0, elements=elements)


GOOD = [element((1.0, 100.0)), element((1.0, 98.0), spacing=60.0), element((1.0, 95.0), spacing=0)]


@pytest.mark.parametrize("make, field, message", [
    (lambda: build(GOOD[:2]), "Numel", "Numel must be 3 to 35"),
    (lambda: build(GOOD * 12), "Numel", "Numel must be 3 to 35"),
    (lambda: build(GOOD, freq_low=0.0), "FreqLow", "FreqLow must be above 0"),
    (lambda: build(GOOD, freq_high=float("inf")), "FreqHigh", "FreqHigh must be above 0"),
    (lambda: build([GOOD[0], element(*[(1.0, 10.0)] * 8), GOOD[2]]), "MaxSeg(2)",
     "MaxSeg(2) must be 1 to 7"),
    (lambda: build([GOOD[0], element(), GOOD[2]]), "MaxSeg(2)", "MaxSeg(2) must be 1 to 7"),
    (lambda: build([GOOD[0], element((1.0, 50.0), (-0.5, 40.0)), GOOD[2]]), "SegDia(2,2)",
     "SegDia(2,2) must be above 0"),
    (lambda: build([GOOD[0], GOOD[1], element((1.0, float("nan")), spacing=0)]), "SegLen(3,1)",
     "SegLen(3,1) must be above 0"),
    (lambda: build([GOOD[0], element((1.0, 98.0), spacing=float("nan")), GOOD[2]]),
     "ElSpace(2)", "ElSpace(2) must be a finite number"),
    (lambda: build(GOOD[:2] + [element((1.0, 95.0), spacing=50.0)]), "ElSpace(3)",
     "ElSpace(3) must be 0: the last element has none after it"),
    (lambda: qyx.Design(freq_low=14, freq_high=14.35, feed="single", driven=4, elements=GOOD),
     "DrivenEl", "DrivenEl must be 1 to 3"),
    (lambda: qyx.Design(freq_low=14, freq_high=14.35, feed="single", driven=1, elements=[]),
     "Numel", "Numel must be 1 to 35"),
    (lambda: qyx.Design(freq_low=14, freq_high=14.35, feed="single", line_zo=50.0, driven=1,
                        elements=GOOD), "TransZo",
     "line_zo must be left out: a single-fed design has no phasing line"),
    (lambda: qyx.Design(freq_low=14, freq_high=14.35, feed="single", elements=GOOD), "DrivenEl",
     "driven must be given: the number of the driven element"),
    (lambda: qyx.Design(freq_low=14, freq_high=14.35, elements=GOOD), "TransZo",
     "line_zo must be given: the phasing line's impedance in ohms"),
    (lambda: qyx.Design(freq_low=14, freq_high=14.35, line_zo=50.0, driven=2, elements=GOOD),
     "DrivenEl", "driven must be left out: a phased design drives elements 2 and 3"),
    (lambda: qyx.Design(freq_low=14, freq_high=14.35, feed="crossed", elements=GOOD), "feed",
     'feed must be "phased" or "single"'),
    (lambda: qyx.Design(label="x" * 51, freq_low=14, freq_high=14.35, line_zo=50,
                        elements=GOOD), "Label", "Label must be at most 50 bytes of text"),
    (lambda: qyx.Design(label="two\nlines", freq_low=14, freq_high=14.35, line_zo=50,
                        elements=GOOD), "Label", "Label must be one line"),
])
def test_a_design_built_in_code_is_refused_with_the_readers_text(make, field, message):
    with pytest.raises(qyx.DesignError) as refused:
        make()
    e = refused.value
    assert (str(e), e.field, e.file, e.line) == (message, field, None, None)


def test_a_fault_built_in_code_reads_as_the_same_fault_in_a_file(tmp_path):
    # The same diameter of 0 on element 2's second tube, once in a file and
    # once in code: the texts after the file's name and line agree.
    path = write_lines(tmp_path / "zero.yag", HEAD + ELEMENT + [
        " Element( 2) MaxSeg( 2) = 2", "  1.000", " 100.000", "   .000"])
    with pytest.raises(qyx.DesignError) as from_file:
        qyx.Design.read(path)
    with pytest.raises(qyx.DesignError) as from_code:
        build([GOOD[0], element((1.0, 100.0), (0.0, 1.0)), GOOD[2]])
    assert str(from_file.value) == f"{path}: line 13: {from_code.value}"


def test_a_design_survives_pickling_as_it_was(examples):
    import pickle
    read = qyx.Design.read(str(examples[0]))
    again = pickle.loads(pickle.dumps(read))
    assert again == read and again.file == read.file
    built = three_element_20m()
    assert pickle.loads(pickle.dumps(built)) == built
    assert pickle.loads(pickle.dumps(built.elements[0])) == built.elements[0]


def test_replace_checks_the_changed_design():
    d = build(GOOD)
    assert d.replace(label="moved").label == "moved"
    with pytest.raises(qyx.DesignError, match="FreqLow must be above 0"):
        d.replace(freq_low=-14.0)
    with pytest.raises(TypeError, match="no field 'colour'"):
        d.replace(colour="red")


def test_a_label_of_any_one_line_survives_copies_pickles_and_replace(tmp_path):
    import copy
    import pickle
    # A TAB typed into a fixed-column file, an escape spelt in a TOML string.
    yag = (SOURCE_DIR / "examples" / "3el-20m.yag").read_bytes()
    (tmp_path / "tab.yag").write_bytes(b"tab\there".ljust(50) + yag[yag.index(b"\r\n"):])
    toml = (SOURCE_DIR / "examples" / "3el-20m.toml").read_text()
    start = toml.index("\nlabel = ")
    end = toml.index("\n", start + 1)
    (tmp_path / "esc.toml").write_text(toml[:start] + '\nlabel = "esc \\u001B[31m"' + toml[end:])
    for name, label in (("tab.yag", "tab\there"), ("esc.toml", "esc \x1b[31m")):
        design = qyx.Design.read(str(tmp_path / name))
        assert design.label == label
        assert copy.deepcopy(design) == design
        assert pickle.loads(pickle.dumps(design)) == design
        assert design.replace(freq_high=14.3).label == label
    # The fixed-column file never takes an escape, which qyx would print raw.
    with pytest.raises(qyx.DesignError, match="control character"):
        qyx.Design.read(str(tmp_path / "esc.toml")).write(str(tmp_path / "esc.yag"))
    assert not (tmp_path / "esc.yag").exists()


def test_what_is_no_design_file_is_a_design_error(tmp_path):
    (tmp_path / "deep.toml").write_text("a" + ".a" * 40000 + " = 1\n")
    for path, text in ((tmp_path, "is a directory, not a design file"),
                       (tmp_path / "deep.toml", "line 1, column 1: a key or table name of more "
                                                "than 64 dotted parts")):
        with pytest.raises(qyx.DesignError, match=text):
            qyx.Design.read(str(path))


def test_a_design_in_millimetres_gives_its_lengths_in_millimetres(tmp_path):
    read = qyx.Design.read(str(example("20el-70cm-single.toml")))
    assert read.units == "mm"
    # The file's first rod: 4 mm across, 166.1 mm a side, 137.8 mm to the
    # driven element (the float the reader stores, seen in millimetres).
    # They come back as the file gives them, with no float noise.
    (dia, length), = read.elements[0].tubes
    assert (dia, length, read.elements[0].spacing) == (4.0, 166.1, 137.8)
    inches = read.in_units("in")
    assert inches.units == "in" and inches == read
    assert inches.elements[0].tubes[0][1] == pytest.approx(166.1 / 25.4, rel=1e-6)
    # Built in code in millimetres it is the design the TOML reader makes.
    built = qyx.Design(label=read.label, freq_low=read.freq_low, freq_high=read.freq_high,
                       feed="single", driven=read.driven, units="mm",
                       elements=[qyx.Element(e.tubes, e.spacing) for e in read.elements])
    assert built == read
    read.write(str(tmp_path / "again.toml"))
    text = (tmp_path / "again.toml").read_text()
    assert 'units = "mm"' in text and "{ diameter = 4, length = 166.1 }" in text
    with pytest.raises(qyx.DesignError, match="units must be one of"):
        read.in_units("furlong")
    with pytest.raises(TypeError, match="in_units"):
        read.replace(units="in")


@pytest.mark.parametrize("units, tubes, spacings, boom", [
    # 168.5 mm is stored as 6.633858 in; times 25.4 that is 168.49999837875365.
    ("mm", [(12.0, 168.5), (10.0, 310.3)], [137.8, 51.7], 189.5),
    ("cm", [(1.2, 16.85), (1.0, 31.03)], [13.78, 5.17], 18.95),
    ("m", [(0.012, 0.1685), (0.01, 0.3103)], [1.378, 0.517], 1.895),
    ("ft", [(0.1, 1.4), (0.08, 2.6)], [1.1, 0.7], 1.8),
    ("in", [(0.5, 6.6), (0.375, 12.2)], [5.4, 2.1], 7.5),
])
def test_every_length_comes_back_as_typed(units, tubes, spacings, boom):
    elements = [qyx.Element(tubes, spacing=spacings[0]), qyx.Element(tubes, spacing=spacings[1]),
                qyx.Element(tubes)]
    d = qyx.Design(label="typed", freq_low=430.1, freq_high=439.9, feed="single", driven=2,
                   elements=elements, units=units)
    assert [e.tubes for e in d.elements] == [tubes] * 3
    assert [e.spacing for e in d.elements] == spacings + [0.0]
    assert (d.freq_low, d.freq_high) == (430.1, 439.9)
    assert d.boom_length == boom
    result = qyx.analyse(d)
    assert result.boom_length == boom and result.units == units
    assert [row["tubes"] for row in qyx.cut_sheet(d).rows] == [tubes] * 3
    assert qyx.cut_sheet(d).rows[1]["position"] == spacings[0]
    # The same values build the same design again.
    assert qyx.Design(**{k: getattr(d, k) for k in ("label", "freq_low", "freq_high", "feed",
                                                    "driven", "elements", "units")}) == d
