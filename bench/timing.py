#!/usr/bin/env python3
"""Times commands in turn and prints a Markdown table of the results.

    timing.py RUNS REFERENCE -- NAME COMMAND... [-- NAME COMMAND...]...

Runs every command RUNS times in rounds (A B C, A B C, ...) in the current
directory with its standard output going to /dev/null, and measures each run's
wall time, processor time (user and system) and peak resident memory (the
run's own, from wait4).  Any run that
fails stops the whole measurement.  The table gives, for every command, the
median, fastest and slowest wall time, the median processor time, which a busy
machine disturbs less, the highest peak memory of its runs, and its median wall
time over that of REFERENCE (one of the names); a note below it gives
the spread of that ratio within the rounds.
"""

import os
import sys
import time


def run_once(argv, devnull):
    # A forked child starts out holding this process's memory, which its peak
    # then includes; fork (rather than spawn) and `python3 -S` keep that small.
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        try:
            os.dup2(devnull, 1)
            os.execvp(argv[0], argv)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        sys.exit("timing.py: %s failed (wait status %d)" % (" ".join(argv), status))
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024  # ru_maxrss counts KiB


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


def parse(args):
    if len(args) < 4 or not args[0].isdigit() or int(args[0]) < 1 or args[2] != "--":
        sys.exit(__doc__.split("\n\n")[1])
    commands, current = [], None
    for arg in args[3:]:
        if arg == "--":
            current = None
        elif current is None:
            current = (arg, [])
            commands.append(current)
        else:
            current[1].append(arg)
    names = [name for name, _ in commands]
    if args[1] not in names or any(not argv for _, argv in commands):
        sys.exit(__doc__.split("\n\n")[1])
    return int(args[0]), args[1], commands


def main():
    runs, reference, commands = parse(sys.argv[1:])
    walls = {name: [] for name, _ in commands}
    cpus = {name: [] for name, _ in commands}
    peaks = {name: 0 for name, _ in commands}
    devnull = os.open(os.devnull, os.O_WRONLY)
    floor = max(run_once(["true"], devnull)[2] for _ in range(3))
    for _ in range(runs):
        for name, argv in commands:
            wall, cpu, peak = run_once(argv, devnull)
            walls[name].append(wall)
            cpus[name].append(cpu)
            peaks[name] = max(peaks[name], peak)

    ref_median = median(walls[reference])
    print("| program | median wall | fastest | slowest | median CPU | peak memory | wall / %s |" % reference)
    print("|---|---:|---:|---:|---:|---:|---:|")
    for name, _ in commands:
        times = walls[name]
        if peaks[name] <= floor + 256 * 1024:
            peak = "≤ %.1f MiB" % (floor / 2**20)
        else:
            peak = "%.1f MiB" % (peaks[name] / 2**20)
        print("| %s | %.3f s | %.3f s | %.3f s | %.3f s | %s | %.2f |" % (
            name, median(times), min(times), max(times), median(cpus[name]), peak,
            median(times) / ref_median))
    print()
    print("%d rounds; in each round every program ran once, in the order of the table." % runs)
    print("Peak memory cannot be told apart below %.1f MiB, what the runner's child holds before it"
          " starts the program; such a peak shows as ≤ %.1f MiB." % (floor / 2**20, floor / 2**20))
    for name, _ in commands:
        if name == reference:
            continue
        ratios = [a / b for a, b in zip(walls[name], walls[reference])]
        print("Wall time of %s / %s within a round: median %.2f, range %.2f to %.2f." % (
            name, reference, median(ratios), min(ratios), max(ratios)))


if __name__ == "__main__":
    main()
