#!/usr/bin/python3
"""Times Python's json.loads and our JSON reader on the same two payloads.

The C++ benchmark (build/bench/bench_json, or the path given with --bench)
generates the payloads, writes them to a temporary folder and times our
reader; this script then times json.loads on the very same files.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time


def best_of(fn, runs):
    best = float("inf")
    for _ in range(runs):
        t0 = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t0)
    return best


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", default=os.path.join(here, "..", "build", "bench", "bench_json"))
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    if not os.path.exists(args.bench):
        sys.exit(f"json_vs_python: no benchmark program at {args.bench} (build it, or pass --bench)")

    with tempfile.TemporaryDirectory() as tmp:
        out = subprocess.run([args.bench, "--out", tmp, "--runs", str(args.runs)],
                             check=True, capture_output=True, text=True).stdout
        ours = {}
        for line in out.split("\n"):
            parts = line.split()
            if len(parts) == 4:
                ours[parts[0]] = float(parts[3])
        print(f"{'payload':<10}{'MB':>8}{'korvanth MB/s':>16}{'json.loads MB/s':>18}{'ratio':>8}")
        for name in ("numbers", "strings"):
            with open(os.path.join(tmp, name + ".json"), "rb") as f:
                data = f.read()
            text = data.decode("utf-8")
            seconds = best_of(lambda: json.loads(text), args.runs)
            py = len(data) / seconds / 1e6
            print(f"{name:<10}{len(data) / 1e6:>8.1f}{ours[name]:>16.1f}{py:>18.1f}{ours[name] / py:>7.1f}x")


if __name__ == "__main__":
    main()
