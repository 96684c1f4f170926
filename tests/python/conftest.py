"""Shared set-up of the module's tests: the module built in the build tree
(CTest puts it on PYTHONPATH), the example designs and qyx-batch, whose
output is what the module's figures must equal."""
import json
import os
import pathlib
import subprocess

import pytest

import qyx  # noqa: F401  (fails the run at once when the module is missing)

SOURCE_DIR = pathlib.Path(os.environ.get("QYX_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
EXAMPLES = sorted((SOURCE_DIR / "examples").glob("*.yag"))
TOML_EXAMPLES = sorted((SOURCE_DIR / "examples").glob("*.toml"))


def batch_binary():
    binary = os.environ.get("QYX_BATCH_BINARY")
    if not binary:
        pytest.fail("QYX_BATCH_BINARY names no qyx-batch; run the tests through CTest")
    return binary


def run_batch(*args, check=True):
    """qyx-batch with `args`; its completed process (text)."""
    done = subprocess.run([batch_binary(), *map(str, args)], capture_output=True, text=True,
                          stdin=subprocess.DEVNULL)
    if check and done.returncode != 0:
        pytest.fail(f"qyx-batch {' '.join(map(str, args))}: exit {done.returncode}\n{done.stderr}")
    return done


def batch_json(*args):
    """qyx-batch --json with `args`, its numbers kept as their text."""
    return json.loads(run_batch("--json", *args).stdout, parse_float=str)


@pytest.fixture(scope="session")
def examples():
    """The fixed-column examples."""
    assert EXAMPLES, f"no example designs in {SOURCE_DIR / 'examples'}"
    return EXAMPLES


@pytest.fixture(scope="session")
def every_example():
    """Every example design, fixed-column and TOML, single-fed ones included."""
    assert TOML_EXAMPLES, f"no TOML designs in {SOURCE_DIR / 'examples'}"
    return EXAMPLES + TOML_EXAMPLES


def example(name):
    return SOURCE_DIR / "examples" / name


def nec2c_installed():
    """Whether nec2c can be run, by the rule the programs find it with (an
    executable file named nec2c in a directory of PATH that begins with "/"),
    so that a test skips exactly when the module would say it is missing."""
    for directory in os.environ.get("PATH", "").split(":"):
        candidate = os.path.join(directory, "nec2c")
        if directory.startswith("/") and os.path.isfile(candidate) and os.access(candidate, os.X_OK):
            return True
    return False


needs_nec2c = pytest.mark.skipif(not nec2c_installed(),
                                 reason="nec2c is not installed (scripts/setup installs it)")
