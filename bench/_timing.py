"""The clock the Python benchmarks share."""
import gc
import json
import os
import statistics
import subprocess
import sys
import time


def timed(fn, reps):
    """Median seconds of `reps` calls of fn."""
    runs = []
    for _ in range(reps):
        t = time.perf_counter()
        fn()
        runs.append(time.perf_counter() - t)
    return statistics.median(runs)


def rotated(fns, reps):
    """Median seconds of single calls of each of fns, taking turns: each
    round calls every function once, the order turned by one each round,
    with an untimed gc.collect() before every call, so that no side is timed
    hot in a batch or pays for the other's garbage."""
    runs = [[] for _ in fns]
    for r in range(reps):
        for k in range(len(fns)):
            j = (k + r) % len(fns)
            gc.collect()
            t = time.perf_counter()
            fns[j]()
            runs[j].append(time.perf_counter() - t)
    return [statistics.median(x) for x in runs]


def child_json(module_dir, code):
    """What code prints as JSON, run in a fresh interpreter that imports the
    module from module_dir (so two builds can be timed side by side)."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([module_dir, os.path.dirname(os.path.abspath(__file__))]))
    r = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env, timeout=3600)
    if r.returncode:
        raise SystemExit(r.stderr)
    return json.loads(r.stdout)


def this_and_other(code, other_dir):
    """The JSON code prints with this module and, when other_dir is given,
    with the module there; prints the machine's load first."""
    import korvanth
    here = child_json(os.path.dirname(os.path.abspath(korvanth.__file__)), code)
    other = child_json(os.path.abspath(other_dir), code) if other_dir else None
    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    return here, other
