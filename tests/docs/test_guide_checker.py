"""The guide checker itself: each kind of staleness it exists to catch makes it fail, on small
guides written here."""
import pathlib
import textwrap

import pytest

import guides

SETTING = guides.setting_from_environment()


def guide(tmp_path, text, name="guide.md"):
    path = tmp_path / "docs" / name
    path.parent.mkdir(exist_ok=True)
    path.write_text(textwrap.dedent(text))
    return path


def one_block(tmp_path, text):
    path = guide(tmp_path, text)
    [block] = [b for b in guides.parse_blocks(path, path.read_text()) if b.marker is not None]
    return block


@pytest.fixture(scope="module")
def options():
    return {p: guides.help_options(str(SETTING.build_dir / p)) for p in guides.PROGRAMS}


@pytest.mark.parametrize("text, stale", [
    ("Run `qyx-batch examples/5el-20m.yag --table --z0 25`.\n", None),
    ("Run `qyx-batch examples/5el-20m.yag --tabel`.\n", "qyx-batch has no option --tabel"),
    ("Run `qyx-batch examples/5el-20m.yag\n--tabel` at the end of a line.\n",
     "qyx-batch has no option --tabel"),
    ("| `--z0 OHMS`, `-j N` | ... |\n", None),
    ("| `--zo OHMS` | ... |\n", "no program has the option --zo"),
    ("`--svg x.out --nec x.out`\n", None),
    ("`--svg x.out --deck x.out`\n", "no program has the option --deck"),
    ("```sh\nbuild/qyx-opt a.yag -o b.yag --fb 20   # --comment\n```\n", None),
    ("```sh\nbuild/qyx-opt a.yag -o b.yag --fb-min 20\n```\n", "qyx-opt has no option --fb-min"),
    ("```sh\nqyx-batch a.yag --csv | qyx-opt --boom free a.yag\n```\n", None),
    # An option of the other program is still a renamed one here.
    ("```sh\nqyx-batch a.yag --no-nec\n```\n", "qyx-batch has no option --no-nec"),
])
def test_options_a_program_does_not_have_are_caught(tmp_path, options, text, stale):
    path = guide(tmp_path, text)
    problems = guides.option_problems(path, path.read_text(), options)
    if stale is None:
        assert problems == []
    else:
        assert len(problems) == 1 and stale in problems[0]


@pytest.mark.parametrize("marker, command, fails", [
    ("run", "exit 0", False),
    ("run", "exit 3", True),
    ("run: exit=3", "exit 3", False),
    ("run: exit=1", "exit 0", True),
    ("run", "build/qyx-batch examples/3el-20m.yag > /dev/null", False),
    ("run", "build/qyx-batch examples/3el-20m.yag --tabel", True),
    ("run", "qyx-batch examples/no-such.yag", True),
    ("run: exit=1", "qyx-batch examples/no-such.yag", False),
    ("run", "test -f examples/5el-20m.toml && test -f docs/5el-20m.svg", False),
])
def test_a_block_must_exit_as_its_marker_says(tmp_path, marker, command, fails):
    block = one_block(tmp_path, f"<!-- {marker} -->\n```sh\n{command}\n```\n")
    problems, skip = guides.run_block(block, SETTING)
    assert skip is None
    assert bool(problems) == fails, problems


DESIGN = (SETTING.source_dir / "examples" / "3el-20m-single.toml").read_text()


@pytest.mark.parametrize("design, fails", [
    (DESIGN, False),
    (DESIGN.replace("position", "place"), True),   # a key the reader no longer knows
    (DESIGN.replace("14.35", "-1"), True),
])
def test_a_design_shown_must_read(tmp_path, design, fails):
    block = one_block(tmp_path, f"<!-- run -->\n```toml\n{design}```\n")
    problems, _ = guides.run_block(block, SETTING)
    assert bool(problems) == fails, problems


def test_every_command_of_a_block_counts(tmp_path):
    block = one_block(tmp_path, "<!-- run -->\n```sh\ntrue\nfalse\ntrue\n```\n")
    problems, _ = guides.run_block(block, SETTING)
    assert len(problems) == 1 and "`false` exited with 1" in problems[0]


@pytest.mark.parametrize("expected, actual, ok", [
    ("a\nb\nc\n", "a\nb\nc\n", True),
    ("a\nb\n", "a\nb\nc\n", False),              # without "..." the whole output
    ("a\n...\nc\n", "a\nb\nb2\nc\n", True),
    ("a\n...\nc\n", "a\nb\nd\n", False),          # the last line shown must close the output
    ("b\n", "a\nb\n", False),                     # the first must open it
    ("...\nb\n...\n", "a\nb\nc\n", True),
    ("a\n...\nc\n...\nb\n", "a\nb\nc\n", False),  # shown in another order
    ("a\n  ...\nx\n...\n", "a\nb\nx\ny\n", True),  # an indented "..." too
    ("a  \nb\n", "a\r\nb   \n", True),             # blanks and CR at line ends aside
    ("a\nb\n", "a\nB\n", False),
    ("9.35\n", "9.36\n", False),
])
def test_output_shown_must_be_what_the_program_prints(expected, actual, ok):
    assert (guides.output_problems(expected, actual) == []) == ok


def test_output_block_compares_the_last_command(tmp_path):
    text = ("<!-- run -->\n```sh\nprintf 'x\\n'\nprintf 'one\\ntwo\\nthree\\n'\n```\n\n"
            "<!-- output -->\n```\none\n...\nthree\n```\n")
    block = one_block(tmp_path, text)
    assert guides.run_block(block, SETTING) == ([], None)
    block.output.text = "one\n...\nfour\n"
    problems, _ = guides.run_block(block, SETTING)
    assert len(problems) == 1 and "four" in problems[0]


@pytest.mark.parametrize("text, error", [
    ("<!-- run -->\nsome prose\n```sh\ntrue\n```\n", "marker not followed by a block"),
    ("<!-- run -->\n", "marker not followed by a block"),
    ("<!-- output -->\n```\nx\n```\n", "output block after no run block"),
    ("```sh\ntrue\n```\n<!-- output -->\n```\nx\n```\n", "output block after no run block"),
    ("<!-- run -->\n```sh\ntrue\n", "block never closed"),
])
def test_a_broken_marker_is_an_error(tmp_path, text, error):
    path = guide(tmp_path, text)
    with pytest.raises(ValueError, match=error):
        guides.parse_blocks(path, path.read_text())


def test_an_unknown_marker_word_is_an_error(tmp_path):
    block = one_block(tmp_path, "<!-- run: exit=0 quick -->\n```sh\ntrue\n```\n")
    with pytest.raises(ValueError, match="unknown marker word 'quick'"):
        guides.run_block(block, SETTING)


def test_a_block_needing_nec2c_is_skipped_without_it(tmp_path, monkeypatch):
    block = one_block(tmp_path, "<!-- run: nec2c -->\n```sh\nnec2c -i x.nec -o x.out\n```\n")
    monkeypatch.setenv("PATH", str(tmp_path))
    assert guides.run_block(block, SETTING) == ([], "nec2c is not on PATH")


@pytest.mark.parametrize("command, reduced", [
    ("qyx-opt a.yag -o b.yag", "qyx-opt a.yag -o b.yag --starts 1 --evaluations 40 --nec-runs 2"),
    ("qyx-opt a.yag -o b.yag --no-nec   # why",
     "qyx-opt a.yag -o b.yag --no-nec --starts 1 --evaluations 40 # why"),
    ("qyx-opt a.yag --starts 3 --nec-runs 9", "qyx-opt a.yag --starts 3 --nec-runs 9 --evaluations 40"),
    ("qyx-batch a.yag --csv", "qyx-batch a.yag --csv"),
])
def test_a_slow_block_runs_the_optimiser_on_a_small_budget(command, reduced):
    assert guides.with_budget(command) == reduced


def test_links_and_paths_that_lead_nowhere_are_caught(tmp_path):
    (tmp_path / "docs" ).mkdir()
    guide(tmp_path, "# Other guide\n\n## A heading, with `code`\n\n## Twice\n\n## Twice\n",
          name="other.md")
    good = guide(tmp_path, """\
        # Guide

        See [the other](other.md), [a heading](other.md#a-heading-with-code),
        [the second](other.md#twice-1), [here](#guide), [the web](https://example.org/x.md),
        `web/built.js` (made by the build), `docs/other.md`, `docs/*.md`, `src/` and `tests/`.

        ```sh
        cat docs/no-such-file.md     # commands in blocks are not paths to check
        ```
        """)
    for folder in ("src", "tests"):
        (tmp_path / folder).mkdir()
    (tmp_path / ".gitignore").write_text("/build*/\n/web/built.js\n")
    assert guides.link_problems(good, good.read_text(), tmp_path) == []
    bad = guide(tmp_path, """\
        # Guide

        [gone](gone.md), [no heading](other.md#a-heading), [not here](#nowhere),
        `src/batch/svg_plot.h`, `examples/*.toml`, `web/not-built.js`.
        """, name="bad.md")
    problems = guides.link_problems(bad, bad.read_text(), tmp_path)
    assert [p.split(": ", 1)[1] for p in problems] == [
        "link to gone.md: no file docs/gone.md",
        "link to other.md#a-heading: no heading #a-heading in docs/other.md",
        "link to #nowhere: no heading #nowhere in docs/bad.md",
        "`src/batch/svg_plot.h`: no such path in the source tree",
        "`examples/*.toml`: no such path in the source tree",
        "`web/not-built.js`: no such path in the source tree",
    ]
