"""The frame bench's file read, filtered and grouped under an address-space
limit, in a fresh process per size: a MemoryError there must mean the data
did not fit, not that the library's threads and kept blocks took the room.

Run by hand (needs python3-pandas to write the file, and a built tree):
    /usr/bin/python3 bench/bench_frame_limit.py [--sizes 3000000,10000000] [--limit-mb 2048] [--build build]
Prints, per size and step, the process's mapped size (VmSize), resident size
and thread count; exits 1 when a step failed.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from bench_frame import write_csv  # noqa: E402

CHILD = r"""
import json, os, resource, sys, time
path, limit = sys.argv[1], int(sys.argv[2])
import korvanth as k
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

def sizes():
    got = {}
    with open("/proc/self/status") as f:
        for line in f:
            key = line.split(":")[0]
            if key in ("VmSize", "VmRSS"):
                got[key] = int(line.split()[1]) // 1024
    got["threads"] = len(os.listdir("/proc/self/task"))
    return got

steps = [("start", None, sizes())]
out = {"steps": steps}
try:
    for name, fn in [("read_csv", lambda: k.KorvDFrame.from_csv(path)),
                     ("filter_gt", lambda: df.filter_gt("y", 0.0)),
                     ("groupby_sum", lambda: df.groupby("g").sum())]:
        t = time.perf_counter()
        got = fn()
        if name == "read_csv":
            df = got
        steps.append((name, round(time.perf_counter() - t, 3), dict(sizes(), rows=len(got))))
        got = None  # a step's result is let go before the next, as in the frame bench
except MemoryError as e:
    out["error"] = str(e)
print(json.dumps(out))
"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sizes", default="3000000,10000000")
    ap.add_argument("--limit-mb", type=int, default=2048)
    ap.add_argument("--build", default="build")
    a = ap.parse_args()
    env = dict(os.environ)
    env["PYTHONPATH"] = os.path.join(a.build, "python")
    failed = False
    for n in [int(s) for s in a.sizes.split(",")]:
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "frame.csv")
            write_csv(path, n)
            mb = os.path.getsize(path) / 1e6
            run = subprocess.run([sys.executable, "-c", CHILD, path, str(a.limit_mb << 20)], capture_output=True,
                                 text=True, env=env)
        print(f"\n{n:,} rows ({mb:.0f} MB CSV) under a {a.limit_mb} MB address-space limit")
        if run.returncode != 0:
            print(run.stderr.strip().splitlines()[-1] if run.stderr.strip() else f"exit {run.returncode}")
            failed = True
            continue
        out = json.loads(run.stdout)
        print(f"{'step':<12} {'s':>7} {'VmSize MB':>10} {'VmRSS MB':>9} {'threads':>8} {'rows':>10}")
        for name, secs, s in out["steps"]:
            print(f"{name:<12} {'' if secs is None else secs:>7} {s['VmSize']:>10} {s['VmRSS']:>9} "
                  f"{s['threads']:>8} {s.get('rows', ''):>10}")
        if "error" in out:
            print("FAILED:", out["error"])
            failed = True
        else:
            print("completed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
