#!/usr/bin/env python3
"""Prints the table of scripts/bench: each figure's median beside its baseline's, the ratio, and
the target it has to meet. Reads the results folder that scripts/bench fills."""

import glob
import json
import os
import re
import statistics
import sys

results = sys.argv[1]
rows = []  # (figure, value, baseline, ratio, target, met)


def model_medians():
    """The median over the repetitions of each benchmark's time per iteration, in seconds."""
    with open(os.path.join(results, "model.json")) as f:
        data = json.load(f)
    times = {}
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        times.setdefault(b["run_name"].removesuffix("/real_time"), []).append(b["real_time"] * scale)
    return {name: statistics.median(t) for name, t in times.items()}


def hyperfine_medians(prefix):
    times = {}
    for path in sorted(glob.glob(os.path.join(results, prefix + "-*.json"))):
        with open(path) as f:
            for r in json.load(f)["results"]:
                times.setdefault(r["command"], []).extend(r["times"])
    return {name: statistics.median(t) for name, t in times.items()}


def peak_kib(name):
    values = []
    for path in sorted(glob.glob(os.path.join(results, name + "-*.txt"))):
        with open(path) as f:
            m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", f.read())
            if m:
                values.append(int(m.group(1)))
    return statistics.median(values) if values else None


def seconds(s):
    return f"{s * 1e3:.1f} ms" if s < 10 else f"{s:.2f} s"


def megabytes(b):
    return f"{b / 2**20:.1f} MiB"


def add(figure, value, baseline, fmt, ratio_target=None, value_target=None):
    """ratio_target: largest ratio allowed; value_target: (limit in the value's unit, its text)."""
    if value is None or baseline is None:
        rows.append((figure, "-", "-", "-", "", "no result"))
        return
    ratio = value / baseline
    target, met = "", ""
    if ratio_target is not None:
        target = f"<= {ratio_target:g}x"
        met = "met" if ratio <= ratio_target else "MISSED"
    if value_target is not None:
        limit, text = value_target
        target = text
        met = "met" if value < limit else "MISSED"
    rows.append((figure, fmt(value), fmt(baseline), f"{ratio:.2f}x", target, met))


m = model_medians()
sizes = [(10000, "10,000"), (100000, "100,000"), (1000000, "1,000,000")]
for n, label in sizes:
    key = f"{n}_items"
    add(f"Load, {label} items", m.get(f"Load/{key}"), m.get(f"Load_baseline/{key}"), seconds, 1.5)
for n, label in sizes:
    key = f"{n}_items"
    add(f"Save, {label} items", m.get(f"Save/{key}"), m.get(f"Save_baseline/{key}"), seconds, 1.5)
add("Load, one 100,000-line description", m.get("Load/100000-line_description"),
    m.get("Load_baseline/100000-line_description"), seconds, 2)
add("Load, one 100 MB line", m.get("Load/100MB_line"), m.get("Load_baseline/100MB_line"), seconds, 2)
for n, label in sizes:
    key = f"{n}_items"
    add(f"Day view rebuild, {label} items", m.get(f"DayView_rebuild/{key}"),
        m.get(f"DayView_rebuild_baseline/{key}"), seconds,
        value_target=(0.2, "< 200 ms") if n == 1000000 else None)
for what, name in (("near the end", "Search_near_end"), ("nowhere", "Search_nowhere")):
    for n, label in sizes:
        key = f"{n}_items"
        add(f"Search, needle {what}, {label} items", m.get(f"{name}/{key}"),
            m.get(f"{name}_baseline/{key}"), seconds, 2 if n == 1000000 else None)

start = hyperfine_medians("start")
add("Start to window shown, 100,000 items", start.get("start 100000 items"), start.get("start no list"),
    seconds, value_target=(0.3, "< 300 ms"))
handoff = hyperfine_medians("handoff")
add("Second start, no arguments", handoff.get("second start"), handoff.get("version"), seconds,
    value_target=(0.05, "< 50 ms"))
add("Second start, with arguments", handoff.get("second start with arguments"), handoff.get("version"),
    seconds, value_target=(0.05, "< 50 ms"))


def file_size(name):
    with open(os.path.join(results, name)) as f:
        return int(f.read())


load_peak = peak_kib("memory-load-1000000")
add("Peak memory, 1,000,000 items loaded", load_peak and load_peak * 1024, file_size("size-1000000.txt"),
    megabytes, 2.5)
with_list, without_list = peak_kib("memory-start-100000"), peak_kib("memory-start-no-list")
add("Peak memory the 100,000 items add to the program",
    with_list and without_list and (with_list - without_list) * 1024, file_size("size-100000.txt"),
    megabytes, 2.5)

def stall_medians():
    import json
    import statistics
    found = []
    for name in sorted(os.listdir(results)):
        if name.startswith("stall-"):
            with open(os.path.join(results, name)) as f:
                found.append(json.load(f))
    if not found:
        return None, None
    return (statistics.median(r["stall_ms"] for r in found) / 1000,
            statistics.median(r["baseline_ms"] for r in found) / 1000)


stall, stall_baseline = stall_medians()
add("Longest event-loop stall while typing, autosave of 1,000,000 items", stall, stall_baseline, seconds,
    value_target=(0.034, "< 34 ms"))

headers = ("Figure", "Median", "Baseline", "Ratio", "Target", "")
widths = [max(len(str(r[i])) for r in rows + [headers]) for i in range(len(headers))]
line = "  ".join("{:<%d}" % w if i == 0 else "{:>%d}" % w for i, w in enumerate(widths))
print(line.format(*headers))
print("  ".join("-" * w for w in widths))
for r in rows:
    print(line.format(*r))
print()
print("Baselines: load - the same bytes read, cut into lines and fields and copied into plain")
print("structures; save - the same bytes written to a new file in the same folder, fsync'd as the")
print("save is; day view - a scan comparing whole day numbers; search - a plain case-insensitive scan")
print("of the same texts; start-up - the same start without a list; second start - listamo --version;")
print("memory - the list file's size.")
