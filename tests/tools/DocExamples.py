#!/usr/bin/env python3
"""Runs the command examples of the documentation and compares what they print.

    DocExamples.py --ngdb PATH --sample-db DIR --source-dir DIR [--update] [FILE...]

FILE defaults to README.md, docs/ngdb.md, docs/serve.md and docs/ngdb.1 (paths
relative to the source folder).

How an example is written (Markdown: an indented or fenced code block; the man
page: a .nf/.fi block):

- A block with lines that begin with "$ " is run: each such line is a command,
  and the lines after it, up to the next "$ " line or the block's end, are what
  it prints (standard output and standard error together, as a terminal shows
  them). Lines are compared without their trailing blanks, and blank lines at
  the end of an output do not count. A line "..." stands for any number of
  lines; a line that ends in "..." stands for every line that begins with the
  text before it. A command exits 0 unless its shell comment says otherwise:
  "$ ngdb lookup smythe   # on standard error; status 1".
- A block after the marker "<!-- run: commands -->" (the man page:
  '.\\" run: commands') is run line by line, each line a command whose status
  alone is checked (0, or the "status N" of its comment).
- A block after "<!-- not run: REASON -->" (the man page: '.\\" not run: REASON')
  is left alone: a path of the reader's own, a server, a synopsis.
- Any other block that holds a command of ngdb (a line beginning with "ngdb ",
  "NGDB_DIR=" or "scripts/") is a fault: an example that nothing checks.

The commands of one file run in order in one shell (so "export NGDB_DIR=..."
holds for the examples after it), in a fresh folder of their own that holds the
sample glossary as data/glossary.txt and as glossary.txt, and a copy of the
sample database as build/native/sampledb, with the ngdb under test first on
PATH.

--update (or NG_DOC_EXAMPLES_UPDATE=1) writes what the commands printed into
the files in place of the outputs that differ (keeping "..." lines and lines cut
with "...", where they still match, and rewriting a status in the comment), so
that a deliberate change of the output is taken over with one run and reviewed
with git diff.
"""

import argparse
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

DEFAULT_FILES = ["README.md", "docs/ngdb.md", "docs/serve.md", "docs/ngdb.1"]
RUN_TIMEOUT_SECONDS = 120
COMMAND_LIKE = re.compile(r"^(ngdb |NGDB_DIR=|scripts/)")
MARK_MD = re.compile(r"^\s*<!--\s*(run: commands|not run:)[^>]*-->\s*$")
MARK_ROFF = re.compile(r'^\.\\"\s*(run: commands|not run:)')
STATUS_IN_COMMENT = re.compile(r"\bstatus (\d+)\b")


class Block:
    """A code block: its lines (indent removed), where they are in the file."""

    def __init__(self, path, mark, first_line, lines, indent, roff):
        self.path = path
        self.mark = mark  # None, "run: commands" or "not run: ..."
        self.first_line = first_line  # 0-based index of the block's first line
        self.lines = lines  # the text of each line, its indent removed
        self.indent = indent
        self.roff = roff


def markdown_blocks(path, text_lines):
    blocks = []
    mark = None
    i = 0
    n = len(text_lines)
    previous_blank = True
    while i < n:
        line = text_lines[i]
        stripped = line.strip()
        m = MARK_MD.match(line)
        if m:
            mark = m.group(1)
            i += 1
            continue
        fence = re.match(r"^(\s*)```", line)
        if fence:
            indent = len(fence.group(1))
            start = i + 1
            j = start
            while j < n and not text_lines[j].strip().startswith("```"):
                j += 1
            lines = [l[indent:] if l[:indent].strip() == "" else l.lstrip() for l in text_lines[start:j]]
            blocks.append(Block(path, mark, start, lines, " " * indent, False))
            mark = None
            i = j + 1
            previous_blank = False
            continue
        if previous_blank and line.startswith("    ") and stripped:
            start = i
            j = i
            while j < n and (text_lines[j].startswith("    ") or not text_lines[j].strip()):
                j += 1
            while j > start and not text_lines[j - 1].strip():
                j -= 1  # blank lines after the block are not its own
            body = text_lines[start:j]
            indent = min(len(l) - len(l.lstrip(" ")) for l in body if l.strip())
            lines = [l[indent:] for l in body]
            blocks.append(Block(path, mark, start, lines, " " * indent, False))
            mark = None
            i = j
            previous_blank = False
            continue
        if stripped:
            mark = mark if stripped.startswith("<!--") else None
        previous_blank = not stripped
        i += 1
    return blocks


def roff_unescape(text):
    for escape, plain in (("\\-", "-"), ("\\(aq", "'"), ("\\(dq", '"'), ("\\(lq", '"'), ("\\(rq", '"'),
                          ("\\&", ""), ("\\e", "\\")):
        text = text.replace(escape, plain)
    return text


def roff_blocks(path, text_lines):
    blocks = []
    mark = None
    i = 0
    n = len(text_lines)
    while i < n:
        m = MARK_ROFF.match(text_lines[i])
        if m:
            mark = m.group(1)
        elif text_lines[i].startswith(".nf"):
            j = i + 1
            while j < n and not text_lines[j].startswith(".fi"):
                j += 1
            lines = [roff_unescape(l) for l in text_lines[i + 1:j]]
            blocks.append(Block(path, mark, i + 1, lines, "", True))
            mark = None
            i = j
        elif text_lines[i].startswith(".SH") or text_lines[i].startswith(".SS"):
            mark = None
        i += 1
    return blocks


def shell_comment(command):
    """The text after the command's shell comment sign, or None."""
    quote = None
    previous = " "
    for k, c in enumerate(command):
        if quote:
            if c == quote:
                quote = None
        elif c in "'\"":
            quote = c
        elif c == "#" and previous in " \t":
            return command[k + 1:]
        previous = c
    return None


def expected_status(command):
    comment = shell_comment(command)
    if comment is None:
        return 0
    m = STATUS_IN_COMMENT.search(comment)
    return int(m.group(1)) if m else 0


class Example:
    """One command: where it is, its expected output lines and status."""

    def __init__(self, block, line_index, command, output_indices, compare):
        self.block = block
        self.line_index = line_index  # index into block.lines
        self.command = command
        self.output_indices = output_indices  # indices into block.lines
        self.compare = compare  # False: only the status counts
        self.output = None
        self.status = None

    @property
    def file_line(self):
        return self.block.first_line + self.line_index + 1

    def expected(self):
        lines = [self.block.lines[k].rstrip() for k in self.output_indices]
        while lines and not lines[-1]:
            lines.pop()
        return lines


def examples_of(blocks, faults):
    examples = []
    for block in blocks:
        if block.mark and block.mark.startswith("not run"):
            continue
        if block.mark == "run: commands":
            for k, line in enumerate(block.lines):
                if line.strip() and not line.lstrip().startswith("#"):
                    examples.append(Example(block, k, line.strip(), [], False))
            continue
        commands = [k for k, line in enumerate(block.lines) if line.startswith("$ ")]
        if not commands:
            for k, line in enumerate(block.lines):
                if COMMAND_LIKE.match(line):
                    faults.append(
                        f"{block.path}:{block.first_line + k + 1}: an example that no test runs: write its "
                        f"commands as '$ ' lines with their output, or mark the block "
                        + ("'.\\\" not run: WHY'" if block.roff else "<!-- not run: WHY -->"))
                    break
            continue
        for at, k in enumerate(commands):
            end = commands[at + 1] if at + 1 < len(commands) else len(block.lines)
            examples.append(Example(block, k, block.lines[k][2:], list(range(k + 1, end)), True))
    return examples


def run_examples(examples, ngdb, sample_db, source_dir, work):
    """Runs one file's commands in order in one shell, each output into a file."""
    bin_dir = os.path.join(work, ".bin")
    os.makedirs(bin_dir)
    os.symlink(os.path.abspath(ngdb), os.path.join(bin_dir, "ngdb"))
    os.makedirs(os.path.join(work, "data"))
    shutil.copy(os.path.join(source_dir, "data", "glossary.txt"), os.path.join(work, "data", "glossary.txt"))
    shutil.copy(os.path.join(source_dir, "data", "glossary.txt"), os.path.join(work, "glossary.txt"))
    db = os.path.join(work, "build", "native", "sampledb")
    os.makedirs(db)
    for name in ("nmean.tre", "nmean.cor", "nmean.ext", "ngdb.id"):
        shutil.copy(os.path.join(sample_db, name), os.path.join(db, name))
    results = os.path.join(work, ".results")
    os.makedirs(results)
    script = []
    for k, example in enumerate(examples):
        script.append("{ " + example.command + "\n} >'%s/%d.out' 2>&1 </dev/null; echo $? >'%s/%d.rc'" %
                      (results, k, results, k))
    env = dict(os.environ)
    env.update({"PATH": bin_dir + os.pathsep + env.get("PATH", ""), "LC_ALL": "C.UTF-8", "HOME": work,
                "TZ": "UTC", "COLUMNS": "80"})
    env.pop("NGDB_DIR", None)
    try:
        subprocess.run(["bash", "--norc", "--noprofile", "-c", "\n".join(script)], cwd=work, env=env,
                       stdin=subprocess.DEVNULL, timeout=RUN_TIMEOUT_SECONDS, check=False)
    except subprocess.TimeoutExpired:
        pass  # the examples that did not finish have no status file: each is reported
    for k, example in enumerate(examples):
        try:
            with open(os.path.join(results, "%d.out" % k), "rb") as f:
                example.output = f.read().decode("utf-8", "replace").replace(work + "/", "").splitlines()
            with open(os.path.join(results, "%d.rc" % k)) as f:
                example.status = int(f.read().strip())
        except (OSError, ValueError):
            example.output, example.status = None, None


def line_matches(expected, actual):
    if expected == actual:
        return True
    return expected.endswith("...") and actual.startswith(expected[:-3].rstrip())


def segments_match(expected, actual):
    """Compares with "..." lines standing for any lines in between."""
    parts = [[]]
    for line in expected:
        if line.strip() == "...":
            parts.append([])
        else:
            parts[-1].append(line)
    if len(parts) == 1:
        return len(expected) == len(actual) and all(map(line_matches, expected, actual))
    head, tail = parts[0], parts[-1]
    if len(head) + len(tail) > len(actual):
        return False
    if not all(map(line_matches, head, actual[:len(head)])):
        return False
    if tail and not all(map(line_matches, tail, actual[len(actual) - len(tail):])):
        return False
    at = len(head)
    stop = len(actual) - len(tail)
    for middle in parts[1:-1]:
        while at + len(middle) <= stop and not all(map(line_matches, middle, actual[at:at + len(middle)])):
            at += 1
        if at + len(middle) > stop:
            return False
        at += len(middle)
    return True


def cut_like(expected, actual):
    """The actual line shown as the expected one shows its own: cut with "..." where it was."""
    if expected.endswith("...") and len(actual) > len(expected) - 3:
        keep = len(expected[:-3].rstrip())
        cut = actual[:keep]
        if " " in cut and keep < len(actual) and actual[keep] != " ":
            cut = cut[:cut.rfind(" ")]
        return cut.rstrip() + " ..."
    return actual


def updated_output(expected, actual):
    """New output lines for a mismatch, keeping the expected text's elisions."""
    if any(line.strip() == "..." for line in expected):
        head_count = next(k for k, line in enumerate(expected) if line.strip() == "...")
        tail_count = len(expected) - 1 - max(k for k, line in enumerate(expected) if line.strip() == "...")
        if head_count + tail_count < len(actual):
            head = [cut_like(e, a) for e, a in zip(expected[:head_count], actual[:head_count])]
            tail_expected = expected[len(expected) - tail_count:]
            tail_actual = actual[len(actual) - tail_count:] if tail_count else []
            tail = [cut_like(e, a) for e, a in zip(tail_expected, tail_actual)]
            elision = next(line for line in expected if line.strip() == "...")
            return head + [elision] + tail
    result = []
    for k, line in enumerate(actual):
        result.append(cut_like(expected[k], line) if k < len(expected) else line)
    return result


def with_status(command_line, status):
    """The command's line with its comment saying the status (none when 0)."""
    comment_at = None
    comment = shell_comment(command_line)
    if comment is not None:
        comment_at = len(command_line) - len(comment) - 1
    if comment_at is not None and STATUS_IN_COMMENT.search(comment):
        if status == 0:
            new_comment = re.sub(r";?\s*\bstatus \d+\b", "", comment).rstrip()
            base = command_line[:comment_at].rstrip()
            return base + ("  #" + new_comment if new_comment.strip() else "")
        return command_line[:comment_at + 1] + STATUS_IN_COMMENT.sub("status %d" % status, comment, count=1)
    if status == 0:
        return command_line
    if comment_at is not None:
        return command_line.rstrip() + "; status %d" % status
    return command_line.rstrip() + "   # status %d" % status


def report(example, faults):
    where = f"{example.block.path}:{example.file_line}"
    if example.status is None:
        faults.append(f"{where}: `{example.command}` did not finish within {RUN_TIMEOUT_SECONDS} s")
        return
    want_status = expected_status(example.command)
    if example.status != want_status:
        faults.append(f"{where}: `{example.command}` exited {example.status}, the text says {want_status}")
    if example.compare and not segments_match(example.expected(), example.output):
        diff = difflib.unified_diff(example.expected(), example.output, "shown in " + where, "printed", lineterm="",
                                    n=2)
        faults.append(f"{where}: `{example.command}` printed another text:\n    " + "\n    ".join(diff))


def update_file(path, text_lines, examples):
    """Rewrites the outputs and statuses that differ; returns how many examples changed."""
    edits = []  # (first file line, end file line, new lines), applied from the last
    for example in examples:
        if example.status is None:
            continue
        block = example.block
        file_index = block.first_line + example.line_index
        original = text_lines[file_index]
        if example.status != expected_status(example.command):
            if block.roff:
                new_line = with_status(original, example.status)
            else:
                new_line = block.indent + ("$ " if example.compare else "") + with_status(example.command,
                                                                                      example.status)
            edits.append((file_index, file_index + 1, [new_line]))
        if example.compare and not segments_match(example.expected(), example.output):
            expected = example.expected()
            lines = updated_output(expected, example.output)
            first = block.first_line + example.line_index + 1
            end = first + len(expected)
            indent = block.indent
            edits.append((first, end, [(indent + line).rstrip() for line in lines]))
    # From the last: a command's new status line before the output of the command above it is inserted there.
    for first, end, new in sorted(edits, key=lambda e: (e[0], e[1]), reverse=True):
        text_lines[first:end] = new
    if edits:
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(text_lines) + "\n")
    return len(edits)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--ngdb", required=True)
    parser.add_argument("--sample-db", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--update", action="store_true")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    update = args.update or os.environ.get("NG_DOC_EXAMPLES_UPDATE") == "1"
    faults = []
    counted = 0
    for name in args.files or DEFAULT_FILES:
        path = os.path.join(args.source_dir, name)
        with open(path, encoding="utf-8") as f:
            text_lines = f.read().split("\n")
        if text_lines and text_lines[-1] == "":
            text_lines.pop()
        blocks = roff_blocks(name, text_lines) if name.endswith(".1") else markdown_blocks(name, text_lines)
        examples = examples_of(blocks, faults)
        counted += len(examples)
        if not examples:
            continue
        with tempfile.TemporaryDirectory(prefix="ng-doc-examples-") as work:
            run_examples(examples, args.ngdb, args.sample_db, args.source_dir, work)
        if update:
            changed = update_file(path, text_lines, examples)
            if changed:
                print(f"{name}: {changed} example outputs or statuses rewritten (review them with git diff)")
        for example in examples:
            if update and example.status is not None:
                continue
            report(example, faults)
    if faults:
        print("\n".join(faults))
        print(f"\n{len(faults)} faults in the documentation's examples. After a deliberate change of ngdb's "
              "output, take it over with scripts/doc-examples --update and review the change with git diff.")
        return 1
    print(f"{counted} documented commands ran as shown")
    return 0


if __name__ == "__main__":
    sys.exit(main())
