#!/usr/bin/env python3
"""The near-miss figures of scripts/bench: the ranking on the table of real variant
spellings beside four baselines (ng_near_eval), the near index of the largest glossary
(ng_near_eval --index) and ngdb lookup --near as a process (hyperfine: one name, and a
batch of the missing names; their difference over the names is the cost of a name once
the index is filed).

Reads near-*.txt and near-process-*.json from the results folder, prints the section
and, with --docs, replaces the part of docs/benchmarks.md between the near markers
(appending the section when the markers are missing).
"""
import argparse
import glob
import json
import os
import re
import statistics

from docblock import write_block

BEGIN = "<!-- near results begin: written by scripts/bench -->"
END = "<!-- near results end -->"
GOAL_FIRST = 96.0
GOAL_FIVE = 99.0
GOAL_NAME_MS = 2.0
GOAL_ONE_NAME_MS = 100.0  # the keeper's lookup of one name as a whole process
GOAL_FILING_S = 0.5
GOAL_INDEX_MIB = 64.0
LABELS = {
    "ours": "ngdb lookup --near (ours)",
    "american-soundex": "American Soundex",
    "daitch-mokotoff": "Daitch-Mokotoff Soundex",
    "double-metaphone": "Double Metaphone",
    "edit-distance": "edit distance (accent-folded)",
}


def read(path):
    return open(path).read() if os.path.exists(path) else ""


def met(ok):
    return "met" if ok else "**not met**"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--results", required=True)
    parser.add_argument("--docs")
    parser.add_argument("--command", default="scripts/bench")
    args = parser.parse_args()

    info = dict(
        (k.strip(), v.strip())
        for k, _, v in (line.partition(":") for line in read(os.path.join(args.results, "near-info.txt")).splitlines())
    )
    rows = []
    ours = None
    for line in read(os.path.join(args.results, "near-eval.txt")).splitlines():
        m = re.match(r"(\S+) top1 (\d+)/(\d+) \(([\d.]+)%\) top5 (\d+)/(\d+) \(([\d.]+)%\)", line)
        if not m:
            continue
        name, first, count, first_pct, five, _, five_pct = m.groups()
        if name == "ours":
            ours = (float(first_pct), float(five_pct))
        rows.append("| %s | %s / %s (%s%%) | %s / %s (%s%%) |" % (LABELS.get(name, name), first, count, first_pct, five, count, five_pct))

    index = dict(zip(*[iter(read(os.path.join(args.results, "near-index.txt")).split())] * 2))
    one, batch = [], []
    for path in sorted(glob.glob(os.path.join(args.results, "near-process-*.json"))):
        with open(path) as f:
            results = {r["command"]: r for r in json.load(f)["results"]}
        if "one name" in results and "1000 names" in results:
            one.append(statistics.median(results["one name"]["times"]) * 1000.0)
            batch.append(statistics.median(results["1000 names"]["times"]) * 1000.0)
    queries = int(info.get("queries", "1000") or 1000)
    per_name = [(b - o) / max(queries - 1, 1) for o, b in zip(one, batch)]
    peak = read(os.path.join(args.results, "near-peak-kb.txt")).split()
    peak_mib = int(peak[-1]) / 1024.0 if peak and peak[-1].isdigit() else None

    lines = [
        "### Near misses",
        "",
        "Measured by `%s` (machine load %s). The table of real variant spellings, "
        "`bench/near-eval/variants.tsv`: each pair a spelling met in records and the sample glossary's "
        "entry it should find; right when that entry is the first suggestion, or among the first five. "
        "The baselines rank the keys of the same code (or all keys) by edit distance over accent-folded "
        "letters, then key order." % (args.command, info.get("load", "?")),
        "",
        "| ranking | first right | right in the first five |",
        "|---|---|---|",
    ] + rows
    if ours:
        lines += [
            "",
            "Goals: first right >= %.0f%% (%s), in the first five >= %.0f%% (%s), above every baseline."
            % (GOAL_FIRST, met(ours[0] >= GOAL_FIRST), GOAL_FIVE, met(ours[1] >= GOAL_FIVE)),
        ]
    lines += ["", "At %s names:" % info.get("names", "?"), ""]
    if index:
        filing = float(index.get("filing_s", "nan"))
        mib = float(index.get("index_mib", "nan"))
        lines.append(
            "- the near index: %s keys in %.1f MiB (goal <= %.0f MiB: %s), filed in %.2f s on up to four "
            "threads (goal <= %.1f s: %s; in process, after the keys are read); a search %.2f ms "
            "in process (the mean over %s names)."
            % (index.get("keys", "?"), mib, GOAL_INDEX_MIB, met(mib <= GOAL_INDEX_MIB), filing, GOAL_FILING_S,
               met(filing <= GOAL_FILING_S), float(index.get("search_ms", "nan")), info.get("queries", "?"))
        )
    if index and "unfiled_ms" in index:
        lines.append(
            "- before the filing: a search by the walk of the keys read (the first names of a command line) "
            "%.1f ms in process (the mean over the first %s names; %s gave what the index gives)."
            % (float(index.get("unfiled_ms", "nan")), index.get("unfiled_answered", "?").split("/")[-1],
               index.get("unfiled_same", "?"))
        )
    if per_name:
        lines.append(
            "- `ngdb lookup --near %s`: %.0f ms as a whole process (the walk of the index and the search of "
            "the keys unfiled; goal <= %.0f ms: %s); `--near --from` %s missing names %.0f ms: %.2f ms a name (goal <= %.1f ms: %s); "
            "peak resident memory %s (the index and the pages of the index and record files it read)."
            % (info.get("name", "?"), statistics.median(one), GOAL_ONE_NAME_MS,
               met(statistics.median(one) <= GOAL_ONE_NAME_MS), info.get("queries", "?"), statistics.median(batch),
               statistics.median(per_name), GOAL_NAME_MS, met(statistics.median(per_name) <= GOAL_NAME_MS),
               "%.0f MiB" % peak_mib if peak_mib else "n/a")
        )
    table = "\n".join(lines) + "\n"
    print(table)
    if args.docs:
        write_block(args.docs, BEGIN, END, table)


if __name__ == "__main__":
    main()
