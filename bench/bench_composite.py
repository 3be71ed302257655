"""Facet and grid pages of 16 charts against plotly make_subplots with 16
traces, in one run.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_composite.py [--points 200]
Prints the median time of each page and the page sizes.
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _timing import timed  # noqa: E402

N = 16


def data(points):
    groups = [f"g{i % N}" for i in range(points * N)]
    labels = [f"c{i // N}" for i in range(points * N)]
    values = [((i * 7919) % 1000) / 10.0 for i in range(points * N)]
    return groups, labels, values


def korv_facet(groups, labels, values):
    import korvanth
    return korvanth._korv_call("build_facet", json.dumps(
        {"family": "bar", "facet_by": groups, "labels": labels, "values": values, "cols": 4}))


def korv_grid(groups, labels, values):
    import korvanth
    pages = []
    for g in range(N):
        sel = range(g, len(values), N)
        pages.append(korvanth._korv_call("bar", json.dumps(
            {"labels": [labels[i] for i in sel], "values": [values[i] for i in sel], "title": f"g{g}"})))
    return korvanth._korv_call("build_grid", json.dumps({"charts": pages, "cols": 4}))


def plotly_subplots(groups, labels, values):
    import plotly.graph_objects as go
    from plotly.subplots import make_subplots
    fig = make_subplots(rows=4, cols=4, subplot_titles=[f"g{g}" for g in range(N)])
    for g in range(N):
        sel = range(g, len(values), N)
        fig.add_trace(go.Bar(x=[labels[i] for i in sel], y=[values[i] for i in sel]), row=g // 4 + 1, col=g % 4 + 1)
    return fig.to_html(include_plotlyjs=False)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--points", type=int, default=50, help="bars per chart")
    ap.add_argument("--reps", type=int, default=5)
    args = ap.parse_args()
    d = data(args.points)
    rows = []
    for name, fn in [("korvanth facet (16 cells)", korv_facet), ("korvanth grid (16 charts)", korv_grid),
                     ("plotly make_subplots (16 traces)", plotly_subplots)]:
        try:
            page = fn(*d)
        except ImportError as e:
            print(f"{name}: skipped ({e})")
            continue
        t = timed(lambda: fn(*d), args.reps)
        rows.append((name, t, len(page)))
    base = next((t for n, t, _ in rows if n.startswith("plotly")), None)
    print(f"{args.points} bars per chart, {N} charts, median of {args.reps}")
    for name, t, size in rows:
        ratio = f"  {base / t:5.1f}x plotly" if base and not name.startswith("plotly") else ""
        print(f"{name:36s} {t * 1000:9.2f} ms  {size / 1024:8.1f} KiB{ratio}")


if __name__ == "__main__":
    main()
