#!/usr/bin/python3
"""What the running program costs while nothing happens: its window closed, sitting in a tray.

    idle_cost.py --program PATH [--baseline PATH] [--seconds 60] [--out DIR]

starts each program on a private X desktop of its own (Xvfb, openbox, trayer, as the desktop
scenarios do), with a list file of a few items, closes its window and, after a moment to settle,
counts over the given time its context switches (voluntary ones are its wake-ups) and the CPU
time it used, from /proc. Both programs run side by side in the same run, so the machine's load
is the same for both.
"""

import argparse
import os
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "desktop"))

from listamo import Listamo, record, today  # noqa: E402
from xdesktop import Desktop  # noqa: E402

SETTLE_SECONDS = 5


def counters(pid):
    """Voluntary and involuntary context switches of all the process's threads, and its CPU ticks."""
    voluntary = involuntary = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{tid}/status") as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches:"):
                    voluntary += int(line.split()[1])
                elif line.startswith("nonvoluntary_ctxt_switches:"):
                    involuntary += int(line.split()[1])
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime + stime
    return voluntary, involuntary, ticks


def measure(name, program, seconds, out_dir, results):
    with Desktop(f"idle-{name}", out_dir, tray_host=True) as desk:
        app = Listamo(desk, program)
        app.write_list([record("Call Anna", today(), "about Sunday"), record("Pay rent", today())])
        proc = app.start()
        window = app.wait_window(timeout=30)
        app.wait_tray_icon(timeout=30)
        app.close_window(window)
        app.wait_hidden(timeout=30)
        time.sleep(SETTLE_SECONDS)
        before = counters(proc.pid)
        time.sleep(seconds)
        after = counters(proc.pid)
        results[name] = [b - a for a, b in zip(before, after)]
        desk.procs.stop(proc)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--baseline")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--out", default="/tmp/listamo-idle-cost")
    args = parser.parse_args()
    runs = {"program": os.path.abspath(args.program)}
    if args.baseline:
        runs["baseline"] = os.path.abspath(args.baseline)
    results = {}
    threads = [threading.Thread(target=measure, args=(n, p, args.seconds, args.out, results)) for n, p in runs.items()]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    tick = os.sysconf("SC_CLK_TCK")
    print(f"over {args.seconds:.0f} s idle, window closed:")
    for name in runs:
        if name not in results:
            print(f"  {name}: no result (see the logs in {args.out})")
            continue
        voluntary, involuntary, ticks = results[name]
        print(f"  {name}: {voluntary} wake-ups (voluntary context switches), {involuntary} involuntary, "
              f"{ticks * 1000 // tick} ms CPU")
    if len(results) == 2 and results["baseline"][0] > 0:
        print(f"  wake-ups, program / baseline: {results['program'][0] / results['baseline'][0]:.2f}")
    return 0 if len(results) == len(runs) else 1


if __name__ == "__main__":
    sys.exit(main())
