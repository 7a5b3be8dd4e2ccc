#!/usr/bin/env python3
"""Checks that the manual page and the docs name each command's options as its --help does.

    DocOptions.py --ngdb PATH --source-dir DIR

The commands are those that `ngdb --help` lists. For each command, every long
option of `ngdb COMMAND --help` must be named in that command's own part of the
manual page (docs/ngdb.1, its .SS "ngdb COMMAND") and of the guide (the section
"## ngdb COMMAND" of docs/ngdb.md; serve: docs/serve.md), not merely somewhere
on the page, and each command's line of the page's SYNOPSIS and of the guide's
synopsis gives exactly the options of its --help. Where the help gives an
option a default ("default 5") or a range ("1 to 1000"), the manual page's
entry for the option (its .TP paragraph) and a paragraph of the guide's
section that names the option say the same. An option that the help calls
repeatable is called so in the manual page's entry too. The bash completion
(scripts/deb/ngdb.bash-completion) offers exactly the options of each command.

The exit statuses: the codes of tools/ngdb/commands/NgdbCommand.h are exactly
the statuses of the manual page's EXIT STATUS and of the guide's table, and the
statuses that a command's help names ("Exit status: 0 ...; 1 ...") are those
that its part of the manual page names.
"""

import argparse
import os
import re
import subprocess
import sys

OPTION = re.compile(r"--[a-z][a-z0-9-]*")
DEFAULT = re.compile(r"\bdefault:? ([0-9][0-9,]*)(?![0-9.:])|\b([0-9][0-9,]*) by default")
RANGE = re.compile(r"\b([0-9][0-9,]*) to ([0-9][0-9,]*)\b")


def run(ngdb, *args):
    result = subprocess.run([ngdb, *args], capture_output=True, text=True, timeout=30, check=False)
    return result.returncode, result.stdout


def roff_plain(text):
    text = re.sub(r"^\.(B|I|BI|IB|BR|RB|IR|RI) ", "", text, flags=re.M)
    for escape, plain in (("\\-", "-"), ("\\(lq", '"'), ("\\(rq", '"'), ("\\e", "\\"), ("\\&", "")):
        text = text.replace(escape, plain)
    return text.replace('"', "")


def help_options(text):
    """The options of a command's help: {option: its description, joined over its lines}."""
    options = {}
    current = None
    for line in text.splitlines():
        m = re.match(r"^  (--[a-z][a-z0-9-]*)\b(.*)$", line)
        if m:
            current = m.group(1)
            options[current] = m.group(2)
        elif current and re.match(r"^ {6,}\S", line):
            options[current] += " " + line.strip()
        else:
            current = None
    return options


def numbers(description):
    defaults = {next(g for g in m.groups() if g).replace(",", "") for m in DEFAULT.finditer(description)}
    ranges = {(a.replace(",", ""), b.replace(",", "")) for a, b in RANGE.findall(description)}
    return defaults, ranges


def states(text, defaults, ranges):
    """What of the defaults and ranges the text does not state."""
    missing = []
    found_defaults = {next(g for g in m.groups() if g).replace(",", "") for m in DEFAULT.finditer(text)}
    for default in defaults - found_defaults:
        missing.append(f"the default {default}")
    found_ranges = {(a.replace(",", ""), b.replace(",", "")) for a, b in RANGE.findall(text)}
    for low, high in ranges - found_ranges:
        missing.append(f"the range {low} to {high}")
    return missing


def statuses(text):
    m = re.search(r"Exit status:(.*?)(?:\n\n|$)", text, re.S)
    if not m:
        return None
    return set(re.findall(r"(?:^|;)\s*([0-9]+) ", " " + m.group(1).replace("\n", " ")))


def man_section(page, command):
    m = re.search(r'^\.SS "ngdb %s"\n(.*?)(?=^\.S[SH] )' % re.escape(command), page, re.M | re.S)
    return m.group(1) if m else None


def man_entries(section):
    """{option: the text of its .TP entry} of a manual page section."""
    entries = {}
    for part in re.split(r"^\.(?:TP|PP)\n", section, flags=re.M)[1:]:
        plain = roff_plain(part)
        first = plain.split("\n", 1)[0]
        m = OPTION.match(first.strip())
        if m:
            entries[m.group(0)] = plain
    return entries


def man_synopsis_options(page, command):
    """The options that the manual page's SYNOPSIS gives the command, or None."""
    synopsis = page.split(".SH SYNOPSIS\n", 1)[-1].split("\n.SH ", 1)[0]
    found = None
    for part in re.split(r"^\.br$", synopsis, flags=re.M):
        plain = roff_plain(part).strip()
        if re.match(r"ngdb %s\b" % re.escape(command), plain):
            found = (found or set()) | set(OPTION.findall(plain))
    return found


def md_synopsis_options(guide, command):
    """The options that the guide's synopsis (its first code block) gives the command, or None."""
    m = re.search(r"^((?:    .*\n)+)", guide.split("\n## ", 1)[0], re.M)
    found = None
    current = None
    for line in (m.group(1) if m else "").splitlines():
        head = re.match(r"^    ngdb ([a-z-]+)", line)
        if head:
            current = head.group(1)
        elif not line.startswith("     "):
            current = None
        if current == command:
            found = (found or set()) | set(OPTION.findall(line))
    return found


def completion_options(script, command):
    """The options that the bash completion offers after `ngdb COMMAND`."""
    found = set()
    for names, options in re.findall(r"^\s+([a-z| -]+)\) options\+=\"([^\"]*)\"", script, re.M):
        if command in [name.strip() for name in names.split("|")]:
            found |= set(OPTION.findall(options))
    return found


def md_section(text, command):
    m = re.search(r"^## ngdb %s\b.*?\n(.*?)(?=^## |\Z)" % re.escape(command), text, re.M | re.S)
    return m.group(1) if m else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--ngdb", required=True)
    parser.add_argument("--source-dir", required=True)
    args = parser.parse_args()
    read = lambda name: open(os.path.join(args.source_dir, name), encoding="utf-8").read()
    page, guide, serve_guide = read("docs/ngdb.1"), read("docs/ngdb.md"), read("docs/serve.md")
    page_plain = roff_plain(page)
    faults = []

    status, top = run(args.ngdb, "--help")
    if status != 0:
        print(f"ngdb --help ended with {status}")
        return 1
    commands = re.findall(r"^  ([a-z][a-z0-9-]*)  ", top.split("Commands:", 1)[-1], re.M)
    if len(commands) < 5:
        print(f"found only the commands {commands} in ngdb --help:\n{top}")
        return 1
    for option in sorted(set(OPTION.findall(top))):
        if option not in page_plain:
            faults.append(f"docs/ngdb.1: the option {option} of ngdb --help is not on the page")
    for section in ("NAME", "SYNOPSIS", "EXIT STATUS"):
        if f"\n.SH {section}\n" not in page:
            faults.append(f"docs/ngdb.1: no section {section}")

    for command in commands:
        status, text = run(args.ngdb, command, "--help")
        if status != 0:
            faults.append(f"ngdb {command} --help ended with {status}")
            continue
        options = help_options(text)
        man = man_section(page, command)
        guide_name = "docs/serve.md" if command == "serve" else "docs/ngdb.md"
        md = serve_guide if command == "serve" else md_section(guide, command)
        if man is None:
            faults.append(f'docs/ngdb.1: the command {command} has no subsection .SS "ngdb {command}"')
        if md is None:
            faults.append(f"{guide_name}: the command {command} has no section '## ngdb {command}'")
        man_plain = roff_plain(man or "")
        entries = man_entries(man or "")
        paragraphs = re.split(r"\n\s*\n", md or "")
        for option, description in options.items():
            defaults, ranges = numbers(description)
            if man is not None:
                if option not in man_plain:
                    faults.append(f"docs/ngdb.1, ngdb {command}: the option {option} of its --help is not named there")
                elif option in entries:
                    for what in states(entries[option], defaults, ranges):
                        faults.append(f"docs/ngdb.1, ngdb {command} {option}: the entry does not say {what} "
                                      f"(--help: '{description.strip()}')")
                    if "repeatable" in description and "repeatable" not in entries[option]:
                        faults.append(f"docs/ngdb.1, ngdb {command} {option}: the entry does not say it is repeatable")
                elif defaults or ranges:
                    faults.append(f"docs/ngdb.1, ngdb {command}: {option} has no entry (.TP) of its own to give "
                                  f"its default or range")
            if md is not None:
                naming = [p for p in paragraphs if re.search(re.escape(option) + r"(?![a-z-])", p)]
                if not naming:
                    faults.append(f"{guide_name}, ngdb {command}: the option {option} of its --help is not named there")
                elif defaults or ranges:
                    gaps = [states(p, defaults, ranges) for p in naming]
                    if all(gaps):
                        for what in min(gaps, key=len):
                            faults.append(f"{guide_name}, ngdb {command} {option}: no paragraph that names it says "
                                          f"{what} (--help: '{description.strip()}')")
        for where, given in (("docs/ngdb.1, SYNOPSIS", man_synopsis_options(page, command)),
                             ("docs/ngdb.md, the synopsis", md_synopsis_options(guide, command))):
            if given is None:
                faults.append(f"{where}: no line for ngdb {command}")
                continue
            for option in sorted(set(options) - given):
                faults.append(f"{where}: ngdb {command} lacks {option} of its --help")
            for option in sorted(given - set(options)):
                faults.append(f"{where}: ngdb {command} names {option}, which its --help does not have")
        completion = completion_options(read("scripts/deb/ngdb.bash-completion"), command)
        for option in sorted(set(options) - completion):
            faults.append(f"scripts/deb/ngdb.bash-completion: ngdb {command} does not complete {option} of its --help")
        for option in sorted(completion - set(options) - {"--help"}):
            faults.append(f"scripts/deb/ngdb.bash-completion: ngdb {command} completes {option}, which its --help "
                          f"does not have")
        help_statuses = statuses(text)
        man_statuses = statuses(man_plain) if man is not None else None
        if help_statuses is not None and man is not None and help_statuses != man_statuses:
            faults.append(f"docs/ngdb.1, ngdb {command}: its exit statuses are {sorted(man_statuses or [])}, "
                          f"--help names {sorted(help_statuses)}")

    codes = set(re.findall(r"constexpr int kExit\w+ = ([0-9]+);", read("tools/ngdb/commands/NgdbCommand.h")))
    exit_part = page.split(".SH EXIT STATUS\n", 1)[-1].split("\n.SH ", 1)[0]
    man_codes = set(re.findall(r"^\.B ([0-9]+)$", exit_part, re.M))
    if man_codes != codes:
        faults.append(f"docs/ngdb.1, EXIT STATUS: lists {sorted(man_codes)}, the code has {sorted(codes)}")
    table = guide.split("## Exit status\n", 1)[-1].split("\n## ", 1)[0]
    guide_codes = set(re.findall(r"^\| ([0-9]+) \|", table, re.M))
    if guide_codes != codes:
        faults.append(f"docs/ngdb.md, Exit status: lists {sorted(guide_codes)}, the code has {sorted(codes)}")

    if faults:
        print("\n".join(faults))
        print(f"\n{len(faults)} faults: make the text of each command's part say what its --help says")
        return 1
    print(f"the manual page and the guide give the options of {', '.join(commands)} as their --help does")
    return 0


if __name__ == "__main__":
    sys.exit(main())
