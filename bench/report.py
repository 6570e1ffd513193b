#!/usr/bin/env python3
"""Prints benchmark figures next to their goals (bench/goals/)."""
import json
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

def main():
    # The goals: a file, or a folder of files (one per part of the engine).
    import os
    target = sys.argv[1]
    paths = [target]
    if os.path.isdir(target):
        paths = sorted(os.path.join(target, f) for f in os.listdir(target) if f.endswith('.txt'))
    goals = []
    for p in paths:
        goals += load_goals(p)
    times = {}    # benchmark name -> median ns per iteration
    rates = {}    # benchmark name -> items per second
    values = {}   # plain values printed by programs
    for path in sys.argv[2:]:
        text = open(path).read()
        if text.lstrip().startswith('{'):
            data = json.loads(text)
            for b in data.get('benchmarks', []):
                if b.get('error_occurred'):
                    continue
                agg = b.get('aggregate_name')
                if agg not in (None, 'median'):
                    continue
                name = b['run_name'] if 'run_name' in b else b['name']
                scale = {'ns': 1, 'us': 1e3, 'ms': 1e6, 's': 1e9}[b.get('time_unit', 'ns')]
                if agg == 'median' or name not in times:
                    times[name] = b['real_time'] * scale
                    if 'items_per_second' in b:
                        rates[name] = b['items_per_second']
        else:
            for line in text.splitlines():
                parts = line.split()
                if len(parts) == 2:
                    try:
                        values[parts[0]] = float(parts[1])
                    except ValueError:
                        pass
    failed = 0
    print(f"{'figure':40} {'value':>12} {'goal':>10}  result")
    for name, goal, unit, ref in goals:
        if unit in ('ns', 'us', 'ms'):
            if name not in times:
                print(f"{name:40} {'(not run)':>12}")
                continue
            v = times[name] / {'ns': 1, 'us': 1e3, 'ms': 1e6}[unit]
            ok = v <= goal
            shown = f"{v:.3f} {unit}"
            want = f"<= {goal:g} {unit}"
        elif unit == 'x':
            if name not in times or ref not in times:
                print(f"{name:40} {'(not run)':>12}")
                continue
            v = times[name] / times[ref]
            ok = v <= goal
            shown = f"{v:.2f}x"
            want = f"<= {goal:g}x {ref}"
        elif unit == 'per_s':
            if name not in rates:
                print(f"{name:40} {'(not run)':>12}")
                continue
            v = rates[name]
            ok = v >= goal
            shown = f"{v:.0f}/s"
            want = f">= {goal:g}/s"
        else:
            if name not in values:
                print(f"{name:40} {'(not run)':>12}")
                continue
            v = values[name]
            ok = v <= goal
            shown = f"{v:.3f}"
            want = f"<= {goal:g} {unit.replace('_value', '')}"
        failed += not ok
        print(f"{name:40} {shown:>12} {want:>10}  {'ok' if ok else 'MISSED'}")
    return 1 if failed else 0

if __name__ == '__main__':
    sys.exit(main())
