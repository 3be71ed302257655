"""Box plot swarm page time against plotly's box with every point shown.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_box_swarm.py [--other DIR]
Equal values are the hard case of a swarm: every point asks for a place on
the same pixel row. "boxes" draws the values as plain boxes of ten values
each (many groups: the search for each value's group must not grow with
them), and checks that the page holds one box a group. --other DIR times the module in DIR too (for example a
build from before a change), each module in its own child interpreter.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _timing import this_and_other, timed  # noqa: E402

SIZES = [1_000, 5_000, 20_000, 60_000]


KINDS = ("equal", "spread", "boxes")


def groups(n):
    return [f"g{i // 10}" for i in range(n)]


def values(n, kind):
    if kind == "equal":
        return [1.0] * n
    return [((i * 7919) % 1000) / 10.0 for i in range(n)]


KORV = """
import json
import re
from _timing import timed
import korvanth
out = {{}}
for kind in ("equal", "spread", "boxes"):
    for n in {sizes!r}:
        vals = [1.0] * n if kind == "equal" else [((i * 7919) % 1000) / 10.0 for i in range(n)]
        if kind == "boxes":
            body = json.dumps({{"labels": [f"g{{i // 10}}" for i in range(n)], "values": vals}})
            boxes = len(re.findall(r"<rect[^>]*data-idx", korvanth._korv_call("boxplot", body)))
            assert boxes == (n + 9) // 10, (n, boxes)
        else:
            body = json.dumps({{"labels": ["a"] * n, "values": vals, "variant": "swarm"}})
        out[kind + str(n)] = timed(lambda: korvanth._korv_call("boxplot", body), 3 if n <= 5000 else 1)
print(json.dumps(out))
"""


def plotly_time(n, kind):
    import plotly.graph_objects as go
    vals = values(n, kind)
    if kind == "boxes":
        fig = lambda: go.Figure(go.Box(x=groups(n), y=vals))  # noqa: E731
    else:
        fig = lambda: go.Figure(go.Box(y=vals, boxpoints="all", jitter=1))  # noqa: E731
    return timed(lambda: fig().to_html(include_plotlyjs=False), 3 if n <= 5000 else 1)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--other", help="folder of another module build to time beside this one")
    ap.add_argument("--sizes", type=int, nargs="*", default=SIZES)
    a = ap.parse_args()
    here, other = this_and_other(KORV.format(sizes=a.sizes), a.other)
    head = f"{'kind':7} {'points':>7} {'korvanth s':>11} {'plotly s':>9}" + (f" {'other s':>9}" if other else "")
    print(head)
    for kind in KINDS:
        for n in a.sizes:
            row = f"{kind:7} {n:7} {here[kind + str(n)]:11.3f} {plotly_time(n, kind):9.3f}"
            if other:
                row += f" {other[kind + str(n)]:9.3f}"
            print(row, flush=True)


if __name__ == "__main__":
    main()
