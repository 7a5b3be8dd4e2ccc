#!/usr/bin/env python3
"""The dictionary formats' figures of scripts/bench: ngdb export to dictd against
dictfmt and dictzip making the same database from the same text, ngdb import of it
against ngdb build of the same names, and the peak memory of both.

Reads dict-*.json (hyperfine exports, one per round), dict-info.txt and the peak
files from the results folder, prints the table and, with --docs, replaces the part
of docs/benchmarks.md between the dictionary markers (appending the section when
the markers are missing). Ratios are ours / theirs within one hyperfine run, paired
round by round: the median and the range over the rounds, of the wall time and of
the processor time (user + system, hyperfine's means), which a loaded machine
disturbs less.
"""
import argparse
import glob
import json
import os
import statistics

from docblock import write_block

BEGIN = "<!-- dictionary results begin: written by scripts/bench -->"
END = "<!-- dictionary results end -->"

# (file stem, our command's name, the other command's name, goal for ours / theirs)
GOALS = [
    ("dict-export", "ngdb export --format dictd", "dictfmt + dictzip", 1.0),
    ("dict-import", "ngdb import --format dictd", "ngdb build", 1.0),
]


def spread(values, digits=2):
    if not values:
        return "n/a"
    fmt = "{:.%df}" % digits
    return "%s [%s-%s]" % (fmt.format(statistics.median(values)), fmt.format(min(values)), fmt.format(max(values)))


def read_info(results):
    info = {}
    path = os.path.join(results, "dict-info.txt")
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                key, _, value = line.partition(":")
                info[key.strip()] = value.strip()
    return info


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--results", required=True)
    parser.add_argument("--docs")
    parser.add_argument("--command", default="scripts/bench")
    args = parser.parse_args()
    info = read_info(args.results)

    rows = []
    for stem, ours, theirs, goal in GOALS:
        ours_ms, theirs_ms, ratio, ours_cpu, theirs_cpu, cpu_ratio = [], [], [], [], [], []
        for path in sorted(glob.glob(os.path.join(args.results, stem + "-*.json"))):
            with open(path) as f:
                results = {r["command"]: r for r in json.load(f)["results"]}
            if ours not in results or theirs not in results:
                continue
            a = statistics.median(results[ours]["times"]) * 1000.0
            b = statistics.median(results[theirs]["times"]) * 1000.0
            ours_ms.append(a)
            theirs_ms.append(b)
            ratio.append(a / b if b > 0 else float("inf"))
            c = (results[ours]["user"] + results[ours]["system"]) * 1000.0
            d = (results[theirs]["user"] + results[theirs]["system"]) * 1000.0
            ours_cpu.append(c)
            theirs_cpu.append(d)
            cpu_ratio.append(c / d if d > 0 else float("inf"))
        met = bool(ratio) and statistics.median(ratio) <= goal
        cpu_met = bool(cpu_ratio) and statistics.median(cpu_ratio) <= goal
        rows.append(
            "| %s | %s | %s | %s | %s | %s | %s | %s | <= %.1f x: wall%s, processor%s |"
            % (
                ours,
                spread(ours_ms, 0),
                spread(ours_cpu, 0),
                theirs,
                spread(theirs_ms, 0),
                spread(theirs_cpu, 0),
                spread(ratio),
                spread(cpu_ratio),
                goal,
                " met" if met else " **not met**",
                " met" if cpu_met else " **not met**",
            )
        )

    source = float(info.get("source_bytes", "0") or 0)
    memory_rows = []
    for label, key in (("ngdb export --format dictd", "export_peak_kb"), ("ngdb import --format dictd", "import_peak_kb")):
        kb = float(info.get(key, "0") or 0)
        ratio = kb * 1024.0 / source if source > 0 else float("inf")
        memory_rows.append(
            "| %s | %.0f MiB | %.2f x | <= 1.5 x%s |" % (label, kb / 1024.0, ratio, " met" if ratio <= 1.5 else " **not met**")
        )

    # Gzip bombs: the import's peak against what its index needs.
    bomb_rows = []
    for name in ("near", "far"):
        if "bomb_%s_peak_kb" % name not in info:
            continue
        need = float(info.get("bomb_%s_need" % name, "0") or 0)
        peak = float(info.get("bomb_%s_peak_kb" % name, "0") or 0) * 1024.0
        goal = 1.5 * need + 64 * 1048576.0
        bomb_rows.append(
            "| %s bytes inflating to %s MiB | %s bytes | %.0f MiB | %s s | %.0f MiB%s |"
            % (
                info.get("bomb_%s_bytes" % name, "?"),
                info.get("bomb_%s_text_mib" % name, "?"),
                info.get("bomb_%s_need" % name, "?"),
                peak / 1048576.0,
                info.get("bomb_%s_seconds" % name, "?"),
                goal / 1048576.0,
                " met" if peak <= goal else " **not met**",
            )
        )

    lines = [
        "### Dictionary formats (whole processes, %s names)" % info.get("names", "?"),
        "",
        "Measured by `%s` on %s (load before: %s; after: %s; hyperfine, %s rounds; wall and processor "
        "(user + system) times in ms, median [min-max] over the rounds; ratio = ngdb / the other, round by "
        "round)."
        % (
            args.command,
            info.get("date", "?"),
            info.get("load_before", "?"),
            info.get("load_after", "?"),
            info.get("rounds", "?"),
        ),
        "",
        "- Export: `ngdb export DB --format dictd` (index and `.dict.dz`) against `dictfmt -j --utf8 "
        "--allchars` making the same database from the same entry texts (%s bytes of `:NAME:` text) "
        "and `dictzip` compressing it." % info.get("jargon_bytes", "?"),
        "- Import: `ngdb import --format dictd` of that export against `ngdb build` of the source "
        "(%s bytes)." % info.get("source_bytes", "?"),
        "",
        "| ngdb | wall ms | processor ms | other | wall ms | processor ms | wall ratio | processor ratio | goal |",
        "|---|---|---|---|---|---|---|---|---|",
    ] + rows + [
        "",
        "Peak memory (maximum resident set, `/usr/bin/time -f %%M`), against the source's size (for the "
        "export, its files hold %s bytes):" % info.get("export_bytes", "?"),
        "",
        "| command | peak | peak / source | goal |",
        "|---|---|---|---|",
    ] + memory_rows
    if bomb_rows:
        lines += [
            "",
            "`ngdb import --format dictd` of a `.dict.dz` that inflates far beyond what its index needs "
            "(`bench/make-gzip-bomb.py`: zero bytes around one entry, the stated length zeroed); goal: a "
            "peak of at most 1.5 times the text the index needs plus 64 MiB:",
            "",
            "| `.dict.dz` | the index needs | peak | time | goal |",
            "|---|---|---|---|---|",
        ] + bomb_rows
    table = "\n".join(lines) + "\n"
    print(table)

    if args.docs:
        write_block(args.docs, BEGIN, END, table)


if __name__ == "__main__":
    main()
