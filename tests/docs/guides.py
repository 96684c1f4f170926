"""Reads the guides (README.md and docs/*.md) and checks that what they show still holds.

A fenced block is run when the line before it is a marker comment, which a reader of the
rendered page does not see:

    <!-- run -->                 every command of the next block exits with status 0
    <!-- run: exit=1 -->         ... with status 1
    <!-- run: nec2c -->          needs nec2c on PATH (skipped, not failed, without it)
    <!-- run: slow -->           a long optimiser run: run with a small budget (below), which
                                 may fall short of the goals (exit 1 as well as the status
                                 given); QYX_GUIDES_FULL=1 runs it as written
    <!-- output -->              the next block is what the last command of the run block
                                 before it prints; a line "..." stands for any lines

A shell block (sh, console, shell, bash) is one command a line (a trailing "\\" joins lines,
"#" starts a comment), run in order by bash in a fresh folder that holds a copy of examples/
and docs/, with build/ leading to the build tree and the build tree first on PATH, so that
`build/qyx-batch ...` and `qyx-batch ...` both name the programs just built. A python block
is run as a script there by the interpreter the module was built for, with build/python on
PYTHONPATH. A toml block is a design: qyx-batch analyses it there.

Beside running them, every command shown anywhere in a guide (run or not, in a block or in
an inline code span) may use only options its program lists in --help, every repository
path in a code span must exist, and every relative link must lead to a file and heading.
"""
import dataclasses
import glob
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import tempfile

PROGRAMS = ("qyx-batch", "qyx-opt")

# Files the guides already name that other work of the project is adding; each is checked as
# soon as it exists.

def built_paths(source_dir):
    """What the build makes and git ignores (the page's built scripts, say): a guide may name
    such a file before a clean clone has built it. The rooted entries of .gitignore."""
    ignore = source_dir / ".gitignore"
    if not ignore.exists():
        return set()
    return {line.strip().strip("/") for line in ignore.read_text().splitlines()
            if line.strip().startswith("/")}

# The budget of a slow block's optimiser runs: one start, a few sweeps, a short NEC polish.
# The run still reads the design, checks every option and writes its files; it may then fall
# short of its goals (exit 1) where the full run meets them.
SLOW_BUDGET = (("--starts", "1"), ("--evaluations", "40"), ("--nec-runs", "2"))

SHELL_LANGUAGES = {"sh", "shell", "bash", "console"}
REPO_TOP = ("src", "tests", "scripts", "examples", "docs", "bench", "web", ".ci")


@dataclasses.dataclass
class Block:
    guide: pathlib.Path
    line: int            # 1-based line of the opening fence
    language: str
    text: str
    marker: str | None   # the marker's words after "run" ("" for a bare run), None if unmarked
    output: "Block | None" = None

    @property
    def name(self):
        return f"{self.guide.name}:{self.line}"


MARKER = re.compile(r"^<!--\s*(run|output)\s*(?::\s*(.*?))?\s*-->\s*$")
FENCE = re.compile(r"^(\s*)(`{3,}|~{3,})\s*([\w+-]*)")


def parse_blocks(guide, text):
    """The fenced blocks of a guide, run blocks carrying their output block. Raises ValueError
    for a marker that no block follows or an output block without a run block before it."""
    lines = text.split("\n")
    blocks = []
    pending = None  # (kind, words, line) of a marker waiting for its block
    i = 0
    while i < len(lines):
        line = lines[i]
        m = MARKER.match(line.strip())
        if m:
            if pending:
                raise ValueError(f"{guide.name}:{pending[2]}: marker not followed by a block")
            pending = (m.group(1), m.group(2) or "", i + 1)
            i += 1
            continue
        f = FENCE.match(line)
        if f:
            fence = f.group(2)
            body = []
            j = i + 1
            while j < len(lines) and not lines[j].strip().startswith(fence):
                body.append(lines[j])
                j += 1
            if j == len(lines):
                raise ValueError(f"{guide.name}:{i + 1}: block never closed")
            block = Block(guide, i + 1, f.group(3).lower(), "\n".join(body) + "\n", None)
            if pending and pending[0] == "run":
                block.marker = pending[1]
            elif pending and pending[0] == "output":
                if not blocks or blocks[-1].marker is None or blocks[-1].output is not None:
                    raise ValueError(f"{guide.name}:{pending[2]}: output block after no run block")
                blocks[-1].output = block
                block = None
            if block is not None:
                blocks.append(block)
            pending = None
            i = j + 1
            continue
        if pending and line.strip():
            raise ValueError(f"{guide.name}:{pending[2]}: marker not followed by a block")
        i += 1
    if pending:
        raise ValueError(f"{guide.name}:{pending[2]}: marker not followed by a block")
    return blocks


def marker_options(block):
    """exit status, set of flags (slow, nec2c) of a run block's marker."""
    status, flags = 0, set()
    for word in block.marker.split():
        if word.startswith("exit="):
            status = int(word[5:])
        elif word in ("slow", "nec2c"):
            flags.add(word)
        else:
            raise ValueError(f"{block.name}: unknown marker word {word!r}")
    return status, flags


def shell_commands(text):
    """The commands of a shell block: one a line, "\\" joining lines, comments left out."""
    commands, current = [], ""
    for raw in text.split("\n"):
        line = raw.strip()
        if line.startswith("$ "):
            line = line[2:]
        if not current and (not line or line.startswith("#")):
            continue
        if line.endswith("\\"):
            current += line[:-1] + " "
            continue
        commands.append(current + line)
        current = ""
    if current:
        commands.append(current)
    return commands


def words(command):
    """The shell words of a command without its comment; [] when it does not split."""
    try:
        lexer = shlex.shlex(command, posix=True, punctuation_chars="|;&<>")
        lexer.whitespace_split = True
        lexer.commenters = "#"
        return list(lexer)
    except ValueError:
        return []


def program_options(command):
    """(program, option) for every option given to qyx-batch or qyx-opt in a command."""
    found, program = [], None
    for word in words(command):
        if word and set(word) <= set("|;&<>"):
            program = None
        elif os.path.basename(word) in PROGRAMS and program is None:
            program = os.path.basename(word)
        elif program and re.match(r"^-{1,2}[A-Za-z]", word):
            found.append((program, word.split("=", 1)[0]))
    return found


def help_options(binary):
    """The option names a program's --help lists."""
    done = subprocess.run([binary, "--help"], capture_output=True, text=True,
                          stdin=subprocess.DEVNULL, check=True)
    names = set()
    for line in done.stdout.split("\n"):
        m = re.match(r"^\s{2}(-\S+)", line)
        if m:
            names.update(n for n in m.group(1).split(",") if n.startswith("-"))
    return names


def _outside_fences(text):
    in_fence = None
    for line in text.split("\n"):
        f = FENCE.match(line)
        if f and (in_fence is None or line.strip().startswith(in_fence)):
            in_fence = f.group(2) if in_fence is None else None
            continue
        if in_fence is None:
            yield line


def code_spans(text):
    """The inline code spans of a guide's text outside its fenced blocks; a span may run over
    the lines of its paragraph."""
    spans = []
    for paragraph in "\n".join(_outside_fences(text)).split("\n\n"):
        for span in re.findall(r"(?<!`)`([^`]+)`(?!`)", paragraph):
            spans.append(" ".join(span.replace("\\|", "|").split()))
    return spans


def option_problems(guide, text, options):
    """Options a guide shows that their program does not have. `options` maps each program
    to the names its --help lists."""
    every = set().union(*options.values())
    problems = []
    commands = code_spans(text)
    for block in parse_blocks(guide, text):
        if block.language in SHELL_LANGUAGES:
            commands += shell_commands(block.text)
    for command in commands:
        for program, option in program_options(command):
            if option not in options[program]:
                problems.append(f"{guide.name}: `{command}`: {program} has no option {option}")
        if command.startswith("--"):  # options named on their own, as in a table
            for option in re.findall(r"(?<![\w-])(--[A-Za-z][\w-]*)", command):
                if option not in every:
                    problems.append(f"{guide.name}: `{command}`: no program has the option {option}")
    return problems


def slug(heading):
    """The anchor a heading gets on the project's hosting: lower case, punctuation dropped,
    blanks as hyphens."""
    text = re.sub(r"[`*_]|<[^>]*>", "", heading).strip().lower()
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(text):
    """The anchors of a guide's headings; a repeated heading's get -1, -2, ..."""
    found, seen = set(), {}
    for line in _outside_fences(text):
        m = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
        if m:
            base = slug(m.group(1))
            n = seen.get(base, 0)
            seen[base] = n + 1
            found.add(base if n == 0 else f"{base}-{n}")
    return found


def link_problems(guide, text, source_dir):
    """Relative links leading nowhere, and repository paths in code spans that do not exist."""
    problems = []
    prose = "\n".join(_outside_fences(text))
    for target in re.findall(r"\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)", prose):
        if re.match(r"^[a-z]+:", target):
            continue
        path, _, anchor = target.partition("#")
        file = (guide.parent / path).resolve() if path else guide.resolve()
        relative = os.path.relpath(file, source_dir)
        if relative in built_paths(source_dir) and not file.exists():
            continue
        if not file.exists():
            problems.append(f"{guide.name}: link to {target}: no file {relative}")
        elif anchor and file.suffix == ".md" and anchor not in anchors(file.read_text()):
            problems.append(f"{guide.name}: link to {target}: no heading #{anchor} in {relative}")
    for span in code_spans(text):
        if not re.match(r"^(%s)/[\w./*-]*$" % "|".join(map(re.escape, REPO_TOP)), span):
            continue
        if span in built_paths(source_dir) and not (source_dir / span).exists():
            continue
        if not glob.glob(str(source_dir / span)):
            problems.append(f"{guide.name}: `{span}`: no such path in the source tree")
    return problems


def output_problems(expected, actual):
    """Where `actual` (a program's output) departs from the lines a guide shows; a line "..."
    of the guide stands for any run of lines, the others must match in order, blanks at the
    line ends aside."""
    want = [line.rstrip() for line in expected.rstrip("\n").split("\n")]
    have = [line.rstrip("\r").rstrip() for line in actual.rstrip("\n").split("\n")]
    chunks, chunk = [], []
    for line in want:
        if line.strip() == "...":
            chunks.append(chunk)
            chunk = []
        else:
            chunk.append(line)
    chunks.append(chunk)
    # chunks[0] must open the output, chunks[-1] close it; the ones between follow in order.
    pos = 0
    for n, chunk in enumerate(chunks):
        if not chunk:
            continue
        if len(chunks) == 1:
            found = 0 if have == chunk else -1
        elif n == 0:
            found = 0 if have[:len(chunk)] == chunk else -1
        elif n == len(chunks) - 1:
            found = len(have) - len(chunk) if have[len(have) - len(chunk):] == chunk else -1
            found = found if found >= pos else -1
        else:
            found = next((k for k in range(pos, len(have) - len(chunk) + 1)
                          if have[k:k + len(chunk)] == chunk), -1)
        if found < 0:
            where = "where the guide shows them" if n else "at its start"
            return ["the output has no lines\n  " + "\n  ".join(chunk) + f"\n{where}; it reads\n  "
                    + "\n  ".join(have[pos:pos + 40])]
        pos = found + len(chunk)
    return []


@dataclasses.dataclass
class Setting:
    source_dir: pathlib.Path
    build_dir: pathlib.Path
    python: str              # the interpreter the module is built for
    module_built: bool       # build/python holds the module
    sanitize: bool           # the programs are sanitizer builds: slow blocks are not run
    full: bool               # slow blocks run as written


def workspace(setting, folder):
    """A folder laid out as the guides expect: the examples, the pictures, build/."""
    shutil.copytree(setting.source_dir / "examples", folder / "examples")
    shutil.copytree(setting.source_dir / "docs", folder / "docs")
    (folder / "build").symlink_to(setting.build_dir, target_is_directory=True)


def with_budget(command):
    """A qyx-opt command with the small budget of a slow block, for options it does not set."""
    given = {option for _, option in program_options(command)}
    if "qyx-opt" not in {program for program, _ in program_options(command)}:
        return command
    extra = [f"{o} {v}" for o, v in SLOW_BUDGET
             if o not in given and not (o == "--nec-runs" and "--no-nec" in given)]
    head, sep, comment = command.partition(" #")
    return " ".join([head.rstrip(), *extra]) + (sep + comment if sep else "")


def run_block(block, setting):
    """Problems of running one marked block, or a reason to skip it: (problems, skip)."""
    status, flags = marker_options(block)
    slow = "slow" in flags
    if "nec2c" in flags and shutil.which("nec2c") is None:
        return [], "nec2c is not on PATH"
    if block.language == "python" or "PYTHONPATH=build/python" in block.text:
        if not setting.module_built:
            return [], "the Python module is not built"
    if slow and setting.sanitize:
        return [], "a slow block, not run under the sanitizers"
    if block.language == "python":
        runs = [("python snippet", [setting.python, "snippet.py"], False)]
    elif block.language == "toml":
        runs = [("qyx-batch on the design", [str(setting.build_dir / "qyx-batch"), "design.toml"],
                 False)]
    elif block.language in SHELL_LANGUAGES:
        # Under the sanitizers every optimiser run is cut to the small budget too: the run is
        # there to find memory faults, and the full one is many times slower.
        reduce = (slow or setting.sanitize) and not setting.full
        runs = []
        for command in shell_commands(block.text):
            given = with_budget(command) if reduce else command
            runs.append((command, ["bash", "-c", given], given != command))
        if not runs:
            return [f"{block.name}: a run block without commands"], None
    else:
        return [f"{block.name}: a run block in {block.language or 'no language'}"], None

    env = dict(os.environ)
    env["PATH"] = f"{setting.build_dir}{os.pathsep}{env.get('PATH', '')}"
    env["PYTHONDONTWRITEBYTECODE"] = "1"
    env["MPLBACKEND"] = "Agg"
    problems = []
    with tempfile.TemporaryDirectory(prefix="qyx-guide-") as tmp:
        folder = pathlib.Path(tmp)
        workspace(setting, folder)
        env["PYTHONPATH"] = str(folder / "build" / "python")
        if block.language in ("python", "toml"):
            (folder / ("snippet.py" if block.language == "python" else "design.toml")).write_text(
                block.text)
        for shown, argv, cut in runs:
            done = subprocess.run(argv, cwd=folder, env=env, capture_output=True, text=True,
                                  stdin=subprocess.DEVNULL)
            if done.returncode not in ({status, 1} if cut else {status}):
                problems.append(f"{block.name}: `{shown}` exited with {done.returncode}, "
                                f"the guide says {status}\n{done.stderr[-2000:]}")
    # What a run on the small budget prints is not what the guide shows.
    if block.output is not None and not problems and not cut:
        problems += [f"{block.name}: {p}" for p in output_problems(block.output.text, done.stdout)]
    return problems, None


def guide_files(source_dir):
    return [source_dir / "README.md", *sorted((source_dir / "docs").glob("*.md"))]


def setting_from_environment():
    """The setting CTest gives (see tests/docs/CMakeLists.txt)."""
    source_dir = pathlib.Path(os.environ.get("QYX_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
    build_dir = pathlib.Path(os.environ.get("QYX_BUILD_DIR", source_dir / "build")).resolve()
    return Setting(
        source_dir=source_dir.resolve(),
        build_dir=build_dir,
        python=os.environ.get("QYX_PYTHON_EXECUTABLE", "/usr/bin/python3"),
        module_built=os.environ.get("QYX_PYTHON", "ON") == "ON",
        sanitize=os.environ.get("QYX_SANITIZE", "OFF") == "ON",
        full=os.environ.get("QYX_GUIDES_FULL", "") == "1")
