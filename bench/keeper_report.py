#!/usr/bin/env python3
"""The ngdb keeper commands' figures of scripts/bench: --near against tre-agrep -2,
--prefix against look, JSON against text output, and diff of two sources against
GNU diff on the sorted copies (processor time, and peak memory).

Reads keeper-*.json (hyperfine exports, one per round) from the results folder,
prints the table and, with --docs, replaces the part of docs/benchmarks.md between
the keeper markers (appending the section when the markers are missing). Every
ratio is ours / theirs within one hyperfine run, paired round by round: the median
and the range over the rounds.
"""
import argparse
import glob
import json
import os
import statistics

from docblock import write_block

BEGIN = "<!-- keeper results begin: written by scripts/bench -->"
END = "<!-- keeper results end -->"

# (file stem, our command's name, the other command's name, goal for ours / theirs, extra goal in ms)
GOALS = [
    ("keeper-near", "ngdb lookup --near", "tre-agrep -2", 1.0, 100.0),
    ("keeper-prefix", "ngdb lookup --prefix", "look", 1.0, None),
    ("keeper-json", "ngdb lookup --format json", "ngdb lookup (text)", 1.5, None),
    ("keeper-diff", "ngdb diff", "diff", 1.0, None),
]
# Rows whose ratio is taken over processor time (user + system), not wall time: the
# machine these run on is shared.
CPU_TIME = {"keeper-diff"}
DIFF_PEAK_GOAL_KB = 64 * 1024


def spread(values, digits=2):
    if not values:
        return "n/a"
    fmt = "{:.%df}" % digits
    return "%s [%s-%s]" % (fmt.format(statistics.median(values)), fmt.format(min(values)), fmt.format(max(values)))


def diff_peak(results):
    figures = {}
    for who in ("ngdb", "gnu"):
        path = os.path.join(results, "diff-peak-%s.txt" % who)
        if os.path.exists(path):
            with open(path) as f:
                fields = f.read().split()
            if fields and fields[0].isdigit():
                figures[who] = int(fields[0])
    if "ngdb" not in figures:
        return "not measured"
    text = "ngdb diff %.1f MiB (goal <= 64 MiB: %s)" % (
        figures["ngdb"] / 1024.0, "met" if figures["ngdb"] <= DIFF_PEAK_GOAL_KB else "**not met**")
    if "gnu" in figures:
        text += ", GNU diff %.1f MiB" % (figures["gnu"] / 1024.0)
    return text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--results", required=True)
    parser.add_argument("--docs")
    args = parser.parse_args()

    info = {}
    info_path = os.path.join(args.results, "keeper-info.txt")
    if os.path.exists(info_path):
        with open(info_path) as f:
            for line in f:
                key, _, value = line.partition(":")
                info[key.strip()] = value.strip()

    rows = []
    for stem, ours, theirs, goal, goal_ms in GOALS:
        ours_ms, theirs_ms, ratio = [], [], []
        for path in sorted(glob.glob(os.path.join(args.results, stem + "-*.json"))):
            with open(path) as f:
                results = {r["command"]: r for r in json.load(f)["results"]}
            if ours not in results or theirs not in results:
                continue
            if stem in CPU_TIME:
                a = (results[ours]["user"] + results[ours]["system"]) * 1000.0
                b = (results[theirs]["user"] + results[theirs]["system"]) * 1000.0
            else:
                a = statistics.median(results[ours]["times"]) * 1000.0
                b = statistics.median(results[theirs]["times"]) * 1000.0
            ours_ms.append(a)
            theirs_ms.append(b)
            ratio.append(a / b if b > 0 else float("inf"))
        met = ratio and statistics.median(ratio) <= goal
        if goal_ms is not None and ours_ms:
            met = met and statistics.median(ours_ms) <= goal_ms
        goal_text = "<= %.1f x" % goal + ("" if goal_ms is None else ", <= %.0f ms" % goal_ms)
        rows.append(
            "| %s | %s | %s | %s | %s | %s |"
            % (ours, spread(ours_ms, 1), theirs, spread(theirs_ms, 1), spread(ratio), goal_text + (" met" if met else " **not met**"))
        )

    lines = [
        "### ngdb keeper commands (whole processes, %s names)" % info.get("names", "?"),
        "",
        "Measured by `scripts/bench` in the same run as the figures above (hyperfine, %s rounds; "
        "times in ms, median [min-max] over the rounds; ratio = ngdb / the other, round by round)." % info.get("rounds", "?"),
        "",
        "- `--near`: `ngdb lookup --near %s` (a name that is not found: the walk of the index, "
        "the filing of every name in the near index, then one search) against `tre-agrep -2 '^%s<TAB>'` on the source text (the names "
        "within two edits of it at the start of a line)." % (info.get("near", "?"), info.get("near", "?")),
        "- `--prefix`: `ngdb lookup --prefix %s` (%s names listed) against `look %s` on the sorted source."
        % (info.get("prefix", "?"), info.get("prefix_count", "?"), info.get("prefix", "?")),
        "- JSON: `ngdb lookup --format json -` against `ngdb lookup -` (text), %s names on standard input, "
        "output to /dev/null." % info.get("json_names", "?"),
        "- diff: `ngdb diff` of two %s-name sources (the second with one name in a thousand changed, "
        "one removed, one added) against GNU `diff` on the two sorted copies; processor time (user + "
        "system, mean of the runs), as the machine is shared. Peak memory (`/usr/bin/time %%M`): %s."
        % (info.get("names", "?"), diff_peak(args.results)),
        "",
        "| ngdb | ms | other | ms | ratio | goal |",
        "|---|---|---|---|---|---|",
    ] + rows
    table = "\n".join(lines) + "\n"
    print(table)

    if args.docs:
        write_block(args.docs, BEGIN, END, table)


if __name__ == "__main__":
    main()
