"""Every guide's runnable blocks run on the examples and exit as the guide says; its commands
use only options their programs have; its links and paths lead somewhere. CTest runs this once
per guide (QYX_GUIDE names it); by hand it checks them all."""
import os
import pathlib

import pytest

import guides

SETTING = guides.setting_from_environment()
GUIDES = ([pathlib.Path(os.environ["QYX_GUIDE"]).resolve()] if os.environ.get("QYX_GUIDE")
          else guides.guide_files(SETTING.source_dir))


def _blocks():
    for guide in GUIDES:
        for block in guides.parse_blocks(guide, guide.read_text()):
            if block.marker is not None:
                yield pytest.param(block, id=block.name)


@pytest.fixture(scope="module")
def options():
    return {p: guides.help_options(str(SETTING.build_dir / p)) for p in guides.PROGRAMS}


@pytest.mark.parametrize("guide", GUIDES, ids=lambda g: g.name)
def test_options_are_the_programs_own(guide, options):
    problems = guides.option_problems(guide, guide.read_text(), options)
    assert not problems, "\n".join(problems)


@pytest.mark.parametrize("guide", GUIDES, ids=lambda g: g.name)
def test_links_and_paths_lead_somewhere(guide):
    problems = guides.link_problems(guide, guide.read_text(), SETTING.source_dir)
    assert not problems, "\n".join(problems)


@pytest.mark.parametrize("block", list(_blocks()))
def test_block_runs_as_the_guide_says(block):
    problems, skip = guides.run_block(block, SETTING)
    if skip:
        pytest.skip(skip)
    assert not problems, "\n".join(problems)
