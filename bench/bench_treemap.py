"""Treemap page time against plotly's to_html on the same items.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_treemap.py
korvanth lays the tiles out itself (squarified, in linear time); plotly's
page leaves the layout to the browser, so its time is only the page text.
"""
import json
import statistics
import sys
import time

import korvanth

SIZES = [1_000, 100_000, 1_000_000]


def timed(fn, reps):
    runs = []
    for _ in range(reps):
        t = time.perf_counter()
        fn()
        runs.append(time.perf_counter() - t)
    return statistics.median(runs)


def main():
    skip_peers = "--skip-peers" in sys.argv
    print(f"{'tiles':>9} {'korvanth ms':>12} {'plotly ms':>10} {'x plotly':>9}")
    for n in SIZES:
        labels = [f"t{i}" for i in range(n)]
        values = [1 + (i * 7919) % 1000 for i in range(n)]
        payload = json.dumps({"labels": labels, "values": values})
        reps = 20 if n <= 100_000 else 5
        k = timed(lambda: korvanth._korv_call("treemap", payload), reps)
        p = float("nan")
        if not skip_peers:
            import plotly.graph_objects as go
            fig = go.Figure(go.Treemap(labels=labels, parents=[""] * n, values=values))
            p = timed(lambda: fig.to_html(include_plotlyjs=False), 3 if n <= 100_000 else 1)
        print(f"{n:>9} {k * 1e3:>12.2f} {p * 1e3:>10.1f} {p / k:>9.1f}")


if __name__ == "__main__":
    main()
