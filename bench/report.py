#!/usr/bin/env python3
"""Turns the measurements of scripts/bench into the table of ratios and the plot.

Reads the results folder (lookups.json from ng_bench, syscalls.txt, process-*.json, cold-*.json and
build.json from hyperfine, peak memory and sizes), prints the tables, and with --docs
replaces the part of docs/benchmarks.md between its result markers; with --plot writes
the PNG (gnuplot). Every ratio is ours / theirs, measured in the same run, paired
repetition by repetition: the median and the range (min-max) over the repetitions.
"""
import argparse
import glob
import json
import os
import statistics
import subprocess
import tempfile

BEGIN = "<!-- results begin: written by scripts/bench -->"
END = "<!-- results end -->"


def spread(values, digits=2):
    """'median [min-max]' of a list of numbers."""
    if not values:
        return "n/a"
    fmt = "{:.%df}" % digits
    return "%s [%s-%s]" % (fmt.format(statistics.median(values)), fmt.format(min(values)), fmt.format(max(values)))


def verdict(values, goal, at_most=True):
    if not values:
        return "n/a"
    median = statistics.median(values)
    met = median <= goal if at_most else median >= goal
    return "met" if met else "**not met**"


def load_lookups(path):
    """{run name: {repetition: cpu time in microseconds}}"""
    runs = {}
    with open(path) as f:
        data = json.load(f)
    for bench in data["benchmarks"]:
        if bench.get("run_type") != "iteration" or bench.get("error_occurred"):
            continue
        scale = {"ns": 0.001, "us": 1.0, "ms": 1000.0}[bench["time_unit"]]
        runs.setdefault(bench["run_name"], {})[bench.get("repetition_index", 0)] = bench["cpu_time"] * scale
    return runs, data["context"]


def ratios(runs, ours, theirs):
    a, b = runs.get(ours, {}), runs.get(theirs, {})
    return [a[i] / b[i] for i in sorted(a) if i in b and b[i] > 0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--results", required=True)
    parser.add_argument("--docs")
    parser.add_argument("--plot")
    parser.add_argument("--command", default="scripts/bench")
    args = parser.parse_args()
    res = args.results
    out = []

    runs, context = load_lookups(os.path.join(res, "lookups.json"))
    sizes = sorted({int(name.split("/")[1]) for name in runs})
    with open(os.path.join(res, "machine.txt")) as f:
        machine = [line.rstrip("\n") for line in f]

    out.append("Machine and run:")
    out.append("")
    for line in machine:
        out.append("- " + line)
    out.append("- Google Benchmark: %s, %d cpus, load average at its start %s" % (
        context.get("date", "?"), context.get("num_cpus", 0),
        " ".join("%.2f" % x for x in context.get("load_avg", []))))
    out.append("- command: `%s`" % args.command)
    out.append("")

    out.append("### Lookups in process: ratios (CPU time per lookup, ours / theirs)")
    out.append("")
    out.append("| names | kind | 1 viewer / 3a SQLite open-each (goal <= 0.8) | 1 viewer / 4 floor (goal <= 1.3) | "
               "1 viewer / 4b floor with the reads at open (goal <= 1.15) | "
               "2 ngdb / 3c SQLite fastest (goal <= 0.7) | 2 ngdb / 3b SQLite prepared (far below 1) |")
    out.append("|---:|---|---|---|---|---|---|")
    for n in sizes:
        for kind in ("found", "missing"):
            def cell(ours, theirs, goal, at_most=True):
                values = ratios(runs, "%s/%d/%s" % (ours, n, kind), "%s/%d/%s" % (theirs, n, kind))
                return "%s %s" % (spread(values), verdict(values, goal, at_most) if goal else "")
            out.append("| %s | %s | %s | %s | %s | %s | %s |" % (
                "{:,}".format(n), kind, cell("Viewer", "SqliteOpen", 0.8), cell("Viewer", "Floor", 1.3),
                cell("Viewer", "FloorSpec", 1.15), cell("Tool", "SqliteFast", 0.7), cell("Tool", "SqlitePrep", None)))
    out.append("")

    syscalls = {}
    path = os.path.join(res, "syscalls.txt")
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 3 and int(parts[2]) > 0:
                    syscalls[parts[0]] = int(parts[1]) / int(parts[2])
    kinds = [("Viewer", "1 viewer"), ("SwapCheck", "1b swap check alone"), ("Floor", "4 floor"),
             ("FloorSpec", "4b floor with the reads at open"), ("SqliteOpen", "3a SQLite open-each"),
             ("Tool", "2 ngdb"), ("SqlitePrep", "3b SQLite prepared"), ("SqliteFast", "3c SQLite fastest")]
    out.append("### Lookups in process: CPU time per lookup in microseconds (median [min-max]) "
               "and system calls per lookup (strace -c)")
    out.append("")
    out.append("| names | kind | " + " | ".join(label for _, label in kinds) + " |")
    out.append("|---:|---|" + "---|" * len(kinds))
    for n in sizes:
        for kind in ("found", "missing"):
            cells = []
            for key, _ in kinds:
                name = "%s/%d/%s" % (key, n, kind)
                times = list(runs.get(name, {}).values())
                calls = syscalls.get(name)
                cells.append("%s us, %s calls" % (spread(times, 1), "%.1f" % calls if calls is not None else "?"))
            out.append("| %s | %s | %s |" % ("{:,}".format(n), kind, " | ".join(cells)))
    out.append("")

    # Whole processes: hyperfine medians per round; the static do-nothing programs and
    # `ngdb --version` in the same rounds (older results lack some: "n/a"). The options
    # floor, the least a program on ngdb's option library pays, shows how much of the
    # goal against the do-nothing program is left to ngdb's own work.
    proc_lines = []
    for kind in ("found", "missing"):
        per = {"look": [], "sqlite3": [], "nothing": [], "options": []}
        floor_nothing = []
        cpu_nothing = []
        medians = {"ngdb": [], "look": [], "sqlite3": [], "nothing": [], "streams": [], "options": [],
                   "version": []}
        for path in sorted(glob.glob(os.path.join(res, "process-%s-*.json" % kind))):
            try:
                with open(path) as f:
                    results = {r["command"]: r for r in json.load(f)["results"]}
            except ValueError:
                continue  # a round that hyperfine could not finish
            if not all(k in results for k in ("ngdb", "look", "sqlite3")):
                continue
            for k in medians:
                if k in results:
                    medians[k].append(results[k]["median"] * 1000.0)
            for k in per:
                if k in results:
                    per[k].append(results["ngdb"]["median"] / results[k]["median"])
            if "options" in results and "nothing" in results:
                floor_nothing.append(results["options"]["median"] / results["nothing"]["median"])
            if "nothing" in results:
                cpu = {k: results[k]["user"] + results[k]["system"] for k in ("ngdb", "nothing")}
                if cpu["nothing"] > 0:
                    cpu_nothing.append(cpu["ngdb"] / cpu["nothing"])
        if medians["ngdb"]:
            proc_lines.append("| %s | %s | %s | %s | %s | %s | %s | %s | %s %s | %s %s | %s | %s | %s | %s |" % (
                kind, spread(medians["ngdb"]), spread(medians["look"]), spread(medians["sqlite3"]),
                spread(medians["nothing"]), spread(medians["streams"]), spread(medians["options"]),
                spread(medians["version"]), spread(per["nothing"]), verdict(per["nothing"], 1.2),
                spread(cpu_nothing), verdict(cpu_nothing, 1.2), spread(floor_nothing), spread(per["options"]),
                spread(per["look"]) + " " + verdict(per["look"], 1.0), spread(per["sqlite3"])))
    if proc_lines:
        out.append("### Whole processes (hyperfine, no shell; median wall time in ms per round, ratios per round)")
        out.append("")
        out.append("do-nothing: a static C program that returns at once (bench/DoNothing.c), what starting any "
                   "process costs; C++ streams: the same in C++ with the standard streams set up "
                   "(bench/DoNothingStreams.cpp), what any program that links them pays before main, ngdb "
                   "included; options floor: the same that also parses ngdb lookup's command line with "
                   "ngdb's option library, CLI11 (bench/DoNothingOptions.cpp), the least that ngdb can "
                   "cost; ngdb --version adds ngdb's own start and its option set-up; processor time: "
                   "hyperfine's mean user + system time. Our programs run as copies written just before the "
                   "rounds, all in the same state of the page cache.")
        out.append("")
        out.append("| name | ngdb lookup | look | sqlite3 | static do-nothing | static C++ streams | options floor | "
                   "ngdb --version | ngdb / do-nothing, wall (goal <= 1.2) | "
                   "ngdb / do-nothing, processor time (goal <= 1.2) | options floor / do-nothing | "
                   "ngdb / options floor | ngdb / look (goal <= 1.0) | ngdb / sqlite3 |")
        out.append("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|")
        out.extend(proc_lines)
        out.append("")
        path = os.path.join(res, "process-syscalls.txt")
        if os.path.exists(path):
            counts = dict(line.split() for line in open(path) if len(line.split()) == 2)
            out.append("System calls of one process (strace -c): " + "; ".join(
                "%s: ngdb %s, look %s, sqlite3 %s" % (kind, counts.get("ngdb/" + kind, "?"),
                                                       counts.get("look/" + kind, "?"),
                                                       counts.get("sqlite3/" + kind, "?"))
                for kind in ("found", "missing")) + ".")
            out.append("")

    # Cold first lookups: hyperfine medians per round, caches dropped before every run.
    cold_lines = []
    for mode in ("files", "all"):
        for kind in ("found", "missing"):
            medians = {"ngdb": [], "sqlite3": [], "look": [], "version": []}
            ratio = []
            for path in sorted(glob.glob(os.path.join(res, "cold-%s-%s-*.json" % (mode, kind)))):
                try:
                    with open(path) as f:
                        results = {r["command"]: r for r in json.load(f)["results"]}
                except ValueError:
                    continue
                if not all(k in results for k in medians):
                    continue
                for k in medians:
                    medians[k].append(results[k]["median"] * 1000.0)
                ratio.append(results["ngdb"]["median"] / results["sqlite3"]["median"])
            if medians["ngdb"]:
                cold_lines.append("| %s | %s | %s | %s | %s | %s | %s %s |" % (
                    mode, kind, spread(medians["ngdb"], 1), spread(medians["sqlite3"], 1),
                    spread(medians["look"], 1), spread(medians["version"], 1), spread(ratio),
                    verdict(ratio, 1.0)))
    if cold_lines:
        out.append("### Cold first lookups (hyperfine, page cache dropped before every run; median wall time in ms "
                   "per round)")
        out.append("")
        out.append("files: only the files each command reads were evicted (posix_fadvise); all: the whole page "
                   "cache was dropped (root), programs and libraries included.")
        out.append("")
        out.append("| dropped | name | ngdb lookup | sqlite3 | look | ngdb --version | ngdb / sqlite3 (goal <= 1.0) |")
        out.append("|---|---|---|---|---|---|---|")
        out.extend(cold_lines)
        out.append("")

    path = os.path.join(res, "build.json")
    if os.path.exists(path):
        with open(path) as f:
            results = {r["command"]: r for r in json.load(f)["results"]}
        ours = results["ngdb build"]["times"]
        sqlite = results["sqlite3 import"]["times"]
        sort = results["sort"]["times"]
        speedup = [s / o for o, s in zip(ours, sqlite)]
        versus_sort = [o / s for o, s in zip(ours, sort)]
        with open(os.path.join(res, "build-size.txt")) as f:
            build_size = int(f.read())
        with open(os.path.join(res, "source-bytes.txt")) as f:
            source_bytes = int(f.read())
        with open(os.path.join(res, "build-peak-kb.txt")) as f:
            build_peak = int(f.read().split()[-1]) * 1024
        with open(os.path.join(res, "lookup-peak-kb.txt")) as f:
            lookup_peak = int(f.read().split()[-1]) * 1024
        memory = build_peak / source_bytes
        out.append("### Build of %s names (hyperfine, %d runs each; wall time in s)" % (
            "{:,}".format(build_size), len(ours)))
        out.append("")
        out.append("| measure | value | goal |")
        out.append("|---|---|---|")
        out.append("| ngdb build, s | %s | |" % spread(ours))
        out.append("| sqlite3 import into the table, s | %s | |" % spread(sqlite))
        out.append("| sort (LC_ALL=C) of the source, s | %s | |" % spread(sort))
        out.append("| SQLite import / ngdb build | %s | >= 10: %s |" % (spread(speedup, 1), verdict(speedup, 10.0, False)))
        out.append("| ngdb build / sort | %s | <= 0.5: %s |" % (spread(versus_sort), verdict(versus_sort, 0.5)))
        out.append("| peak memory of ngdb build / source size | %.2f (%.0f MB / %.0f MB) | <= 1.5: %s |" % (
            memory, build_peak / 1e6, source_bytes / 1e6, "met" if memory <= 1.5 else "**not met**"))
        out.append("| peak memory of one ngdb lookup | %.1f MB | |" % (lookup_peak / 1e6))
        out.append("")

    text = "\n".join(out)
    print(text)

    if args.docs:
        body = BEGIN + "\n\n" + text + "\n" + END
        if os.path.exists(args.docs):
            with open(args.docs) as f:
                doc = f.read()
        else:
            doc = "# Benchmarks\n\n" + BEGIN + "\n" + END + "\n"
        if BEGIN in doc and END in doc:
            doc = doc[:doc.index(BEGIN)] + body + doc[doc.index(END) + len(END):]
        else:
            doc = doc.rstrip("\n") + "\n\n" + body + "\n"
        with open(args.docs, "w") as f:
            f.write(doc)

    if args.plot:
        series = [("Viewer", "1 viewer (reopens per lookup)"), ("Floor", "4 floor (bare system calls)"),
                  ("FloorSpec", "4b floor with the reads at open"), ("SqliteOpen", "3a SQLite open per lookup"),
                  ("Tool", "2 ngdb, files kept open"),
                  ("SqlitePrep", "3b SQLite prepared"), ("SqliteFast", "3c SQLite immutable + mmap")]
        with tempfile.TemporaryDirectory() as tmp:
            datafile = os.path.join(tmp, "lookups.dat")
            with open(datafile, "w") as f:
                for n in sizes:
                    row = [str(n)]
                    for key, _ in series:
                        times = list(runs.get("%s/%d/found" % (key, n), {}).values())
                        row.append("%.4f" % statistics.median(times) if times else "NaN")
                    f.write(" ".join(row) + "\n")
            colours = ["#7b2cbf", "#2a9d8f", "#8ecae6", "#e76f51", "#1d3557", "#bc6c25", "#d62828"]
            plots = ", ".join("'%s' using 1:%d with linespoints lw 2 pt %d lc rgb '%s' title '%s'" % (
                datafile, i + 2, i + 5, colours[i % len(colours)], title) for i, (_, title) in enumerate(series))
            script = "\n".join([
                "set terminal pngcairo size 900,560 font 'sans,10'",
                "set output '%s'" % args.plot,
                "set title 'Lookup of a name that is found: CPU time per lookup (median of the repetitions)'",
                "set logscale xy",
                "set xlabel 'names in the glossary'",
                "set ylabel 'microseconds per lookup'",
                "set key outside right",
                "set grid",
                "set format x '%.0s%c'",
                "set xrange [%g:%g]" % (min(sizes) / 2.0, max(sizes) * 2.0),
                "plot " + plots,
            ])
            subprocess.run(["gnuplot"], input=script, text=True, check=True)


if __name__ == "__main__":
    main()
