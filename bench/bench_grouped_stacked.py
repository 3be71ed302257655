"""Grouped-stacked bar page time against plotly's stacked bars in offset
groups, for many series.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_grouped_stacked.py [--other DIR]
Each series names its stack; with tens of thousands of series, finding the
stack of each is the work that grows. --other DIR times the module in DIR too
(for example a build from before a change), in its own child interpreter.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _timing import this_and_other, timed  # noqa: E402

SERIES = [1_000, 10_000, 60_000]


def payload(s):
    return {"variant": "grouped_stacked", "labels": ["q1", "q2"],
            "series": [[(i % 7) + 1, (i % 5) + 1] for i in range(s)],
            "series_names": [f"s{i}" for i in range(s)], "offset_groups": [f"g{i % (s // 2 + 1)}" for i in range(s)]}


KORV = """
import json
from _timing import timed
import bench_grouped_stacked as b
import korvanth
out = {{}}
for s in {series!r}:
    body = json.dumps(b.payload(s))
    out[str(s)] = timed(lambda: korvanth._korv_call("bar", body), 3 if s <= 10000 else 1)
print(json.dumps(out))
"""


def plotly_time(s):
    import plotly.graph_objects as go
    p = payload(s)

    def page():
        fig = go.Figure([go.Bar(x=p["labels"], y=v, name=n, offsetgroup=g)
                         for v, n, g in zip(p["series"], p["series_names"], p["offset_groups"])])
        fig.update_layout(barmode="stack")
        return fig.to_html(include_plotlyjs=False)
    return timed(page, 1)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--other", help="folder of another module build to time beside this one")
    ap.add_argument("--series", type=int, nargs="*", default=SERIES)
    ap.add_argument("--skip-plotly-above", type=int, default=10_000, help="plotly takes minutes past this")
    a = ap.parse_args()
    here, other = this_and_other(KORV.format(series=a.series), a.other)
    print(f"{'series':>7} {'korvanth s':>11} {'plotly s':>9}" + (f" {'other s':>9}" if other else ""))
    for s in a.series:
        pl = f"{plotly_time(s):9.3f}" if s <= a.skip_plotly_above else f"{'-':>9}"
        row = f"{s:7} {here[str(s)]:11.3f} {pl}"
        if other:
            row += f" {other[str(s)]:9.3f}"
        print(row, flush=True)


if __name__ == "__main__":
    main()
