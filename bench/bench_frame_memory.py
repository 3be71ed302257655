"""Peak memory of frame operations beside pandas, each case in a fresh process.

Run by hand (needs python3-pandas and a built tree):
    PYTHONPATH=build/python /usr/bin/python3 bench/bench_frame_memory.py [--rows 10000000] [--cases sort_text,...]
A case builds its frame (seven columns: four texts, three numbers), resets the
process's peak resident size (/proc/self/clear_refs), runs the operation once
and reports the peak above the resident size before it, with the result's
row count (or a checksum) to show both computed the same thing.
"""
import argparse
import os
import subprocess
import sys

CASE = r'''
import sys, numpy as np
engine, case, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
rng = np.random.default_rng(0)
# The frame of bench_frame_ops.py, with ids in place of its date texts.
data = {
    "k": rng.choice(np.array([f"k{i}" for i in range(50)]), n),
    "j": rng.choice(np.array(["x", "y", "z"]), n),
    "a": rng.normal(0, 1, n),
    "b": rng.random(n),
    "c": rng.normal(5, 2, n),
    "t": rng.choice(np.array(["alpha-12", "beta 7", "gamma", "delta-3x", "epsilon99"]), n),
    "id": np.char.add("id-", rng.integers(0, n, n).astype(str)).astype(object),
}
cols = {"sort_text": ["k"], "sort_ids": ["id"], "sort_float": ["a"]}.get(case)
import pandas as pd
df = pd.DataFrame(data)
del data
if engine == "korvanth":
    import korvanth
    frame = korvanth.KorvDFrame.from_pandas(df)
    del df
    run = (lambda: frame.sort_values(cols)) if case != "describe" else (lambda: frame.describe())
else:
    frame = df
    run = (lambda: frame.sort_values(cols)) if case != "describe" else (lambda: frame.describe())
import gc; gc.collect()
def rss(key):
    for line in open("/proc/self/status"):
        if line.startswith(key):
            return int(line.split()[1]) * 1024
with open("/proc/self/clear_refs", "w") as f:
    f.write("5")
before = rss("VmRSS:")
out = run()
peak = rss("VmHWM:")
if case == "describe":
    check = len(out.to_dict() if hasattr(out, "to_dict") else out)
else:
    check = len(out)
print(peak - before, check)
'''


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rows", type=int, default=10_000_000)
    ap.add_argument("--cases", default="sort_text,sort_ids,sort_float,describe")
    a = ap.parse_args()
    print(f"load average {os.getloadavg()[0]:.1f}, {a.rows:,} rows; peak resident memory above the frame")
    print(f"{'case':<12} {'korvanth GB':>12} {'pandas GB':>10} {'ratio':>7}  rows")
    for case in a.cases.split(","):
        got = {}
        for engine in ("korvanth", "pandas"):
            out = subprocess.run([sys.executable, "-c", CASE, engine, case, str(a.rows)], capture_output=True,
                                 text=True, check=True)
            peak, check = out.stdout.split()
            got[engine] = (int(peak) / 1e9, check)
        k, p = got["korvanth"], got["pandas"]
        print(f"{case:<12} {k[0]:>12.2f} {p[0]:>10.2f} {k[0] / p[0]:>6.2f}x  {k[1]} / {p[1]}")


if __name__ == "__main__":
    main()
