#!/usr/bin/env python3
"""Prints benchmark figures next to their goals (bench/goals/).

usage: report.py [--only-measured] GOALS RESULT...

GOALS is a goals file or a folder of them; each RESULT is a Google Benchmark JSON file or the
"name value" lines of a plain program. A Google Benchmark figure is the median of its
repetitions, or their maximum when the benchmark reports a "max" statistic (worst frames: the
slowest run counts). The exit status is 1 when a goal is missed or, unless --only-measured is
given, when a goal has no figure.
"""
import json
import os
import sys


def load_goals(path):
    goals = []
    for line in open(path):
        line = line.split('#', 1)[0].split()
        if not line:
            continue
        name, goal, unit = line[0], float(line[1]), line[2]
        ref = line[3] if len(line) > 3 else None
        goals.append((name, goal, unit, ref))
    return goals


def read_results(paths):
    times = {}    # benchmark name -> ns per iteration (median, or max where reported)
    worst = set() # benchmark names whose figure is the maximum over the runs
    rates = {}    # benchmark name -> items per second
    values = {}   # plain values printed by programs
    for path in paths:
        text = open(path).read()
        if text.lstrip().startswith('{'):
            data = json.loads(text)
            for b in data.get('benchmarks', []):
                if b.get('error_occurred'):
                    continue
                agg = b.get('aggregate_name')
                if agg not in (None, 'median', 'max'):
                    continue
                name = b['run_name'] if 'run_name' in b else b['name']
                scale = {'ns': 1, 'us': 1e3, 'ms': 1e6, 's': 1e9}[b.get('time_unit', 'ns')]
                t = b['real_time'] * scale
                if agg == 'max':
                    times[name] = t
                    worst.add(name)
                elif name not in worst and (agg == 'median' or name not in times):
                    times[name] = t
                if agg in (None, 'median') and 'items_per_second' in b:
                    if agg == 'median' or name not in rates:
                        rates[name] = b['items_per_second']
        else:
            for line in text.splitlines():
                parts = line.split()
                if len(parts) == 2:
                    try:
                        values[parts[0]] = float(parts[1])
                    except ValueError:
                        pass
    return times, worst, rates, values


def main(argv):
    only_measured = '--only-measured' in argv
    argv = [a for a in argv if a != '--only-measured']
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    # The goals: a file, or a folder of files (one per part of the engine).
    target = argv[1]
    paths = [target]
    if os.path.isdir(target):
        paths = sorted(os.path.join(target, f) for f in os.listdir(target) if f.endswith('.txt'))
    goals = []
    for p in paths:
        goals += load_goals(p)
    times, worst, rates, values = read_results(argv[2:])

    failed = missing = 0
    print(f"{'figure':62} {'value':>12} {'goal':>24}  result")
    for name, goal, unit, ref in goals:
        shown = None
        if unit in ('ns', 'us', 'ms'):
            if name in times:
                v = times[name] / {'ns': 1, 'us': 1e3, 'ms': 1e6}[unit]
                ok = v <= goal
                shown = f"{v:.3f} {unit}"
                want = f"<= {goal:g} {unit}"
        elif unit == 'x':
            if name in times and ref in times:
                v = times[name] / times[ref]
                ok = v <= goal
                shown = f"{v:.2f}x"
                want = f"<= {goal:g}x {ref.split('/')[0]}"
        elif unit == 'per_s':
            if name in rates:
                v = rates[name]
                ok = v >= goal
                shown = f"{v:.4g}/s"
                want = f">= {goal:g}/s"
        else:
            if name in values:
                v = values[name]
                ok = v <= goal
                shown = f"{v:.3f}"
                want = f"<= {goal:g} {unit.replace('_value', '')}"
        if shown is None:
            if not only_measured:
                missing += 1
                print(f"{name:62} {'(not run)':>12} {'':>24}  MISSING")
            continue
        failed += not ok
        note = ' (worst run)' if name in worst else ''
        print(f"{name:62} {shown:>12} {want:>24}  {'ok' if ok else 'MISSED'}{note}")
    if failed or missing:
        print(f"{failed} goal(s) missed, {missing} figure(s) missing", file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
