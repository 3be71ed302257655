"""Calls that look up each row's or point's name among many: Table.filter_in
against pandas isin (and KorvDFrame.filter_in), grouped circular bars against
plotly's Barpolar, and scatters coloured by many group names against plotly
Scattergl with a colour per point, in one run.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_name_lookups.py [--reps 3] [--scale 1]
Single calls, rotated round by round with an untimed gc.collect() before
each (bench/_timing.rotated); every answer is checked (rows kept, marks and
legend entries drawn; what a page past its budget drew of the whole request,
bench/_drawn.py) before anything is timed. --scale divides the sizes.
plotly's express scatter makes one trace per colour name (10^5 traces here),
so the peer is one Scattergl trace coloured by each name's code, as a user
with that many names would draw it.

--growth times, at 10,000 and at 100,000 distinct names (--growth-sizes), the
charts that number each item's name among the names seen so far: bar with
color_groups, bubble with categories (variant categorical), gantt with
categories, bar_3d with offset_groups (one series per name, grouped_stacked),
each beside plotly where it has a peer (a Bar, Scatter or horizontal Bar
coloured by each name's code; it has no 3D bars), and prints the growth
from the smaller size to the larger: 10x is linear, 100x a search per item.
Past its budget a page draws fewer marks (bench/_drawn.py): each row says
what its page drew, and its marks are checked against the whole request's
items (and a thinned page's whole values against all of them); where the
larger page is cut, its growth is of a call that lays out fewer items.
"""
import argparse
import json
import re

import numpy as np
import pandas as pd

from _drawn import Drawn, drawn, marks_agree, shown, whole_values_agree
from _timing import rotated


def names(n, distinct):
    # every one of `distinct` names, in a scattered order (7919 is prime)
    return [f"g{i * 7919 % distinct}" for i in range(n)]


def table_case(rows, values):
    import korvanth
    rng = np.random.default_rng(1)
    keys = [f"k{int(i)}" for i in rng.integers(0, 4 * values, rows)]
    wanted = [f"k{i}" for i in range(0, 4 * values, 4)]
    t = korvanth.Table({"k": keys, "v": list(range(rows))})
    kf = korvanth.KorvDFrame.from_pandas(pd.DataFrame({"k": keys, "v": np.arange(rows)}))
    df = pd.DataFrame({"k": keys, "v": np.arange(rows)})
    expect = int(df.k.isin(wanted).sum())
    runs = {
        "Table.filter_in": (lambda: t.filter_in("k", wanted), lambda r: r.nrows == expect),
        "KorvDFrame.filter_in": (lambda: kf.filter_in("k", wanted), lambda r: len(r) == expect),
        "pandas isin": (lambda: df[df.k.isin(wanted)], lambda r: len(r) == expect),
    }
    return f"filter_in {values:,} values over {rows:,} rows", runs


def circular_case(groups):
    import korvanth
    import plotly.graph_objects as go
    labels = [f"b{i}" for i in range(groups)]
    values = [float(1 + i % 17) for i in range(groups)]
    payload = json.dumps({"labels": labels, "values": values, "color_groups": [f"g{i}" for i in range(groups)],
                          "variant": "circular_grouped"})
    codes = list(range(groups))

    def korv():
        return korvanth._korv_call("bar", payload)

    def peer():
        fig = go.Figure(go.Barpolar(r=values, theta=labels, marker_color=codes))
        return fig.to_html(include_plotlyjs=False, full_html=True)

    runs = {
        "korvanth circular_grouped": (korv, lambda p: p.count('data-idx="') >= groups),
        "plotly Barpolar": (peer, lambda p: '"type":"barpolar"' in p),
    }
    return f"circular grouped bars, {groups:,} groups", runs


POINT = re.compile(r'<g data-idx="\d+"(?: data-series="\d+")? data-x="([^"]*)" data-y="([^"]*)" data-lbl="([^"]*)"')


def scatter_case(n, distinct, variant):
    import korvanth
    import plotly.graph_objects as go
    rng = np.random.default_rng(2)
    x, y = rng.normal(0, 1, n).tolist(), rng.normal(0, 1, n).tolist()
    g = names(n, distinct)
    want = len(set(g))
    if variant is None:
        payload = json.dumps({"x": x, "y": y, "color_groups": g})
        groups = set(g)

        # the canvas page counts its points and lists each group's name once
        # (one name a point here)
        def check(d):
            listed = re.search(r"var GN=\['(.*?)'\];var GL", d.page)
            marks = [(k, ()) for k in listed.group(1).split("','")] if listed else []
            return (f"ctx.fillText('n={d.kept}'" in d.page
                    and marks_agree(d, marks, g, lambda k: () if k in groups else None))
        title = f"scatter color_groups, {n:,} points, {want:,} names"
    else:
        payload = json.dumps({"x": x, "y": y, "categories": g, "labels": g, "variant": variant})
        # each point by its name (one a point): its x and y
        keys = g if variant == "categorical" else [f"{k} \u2014 {k}" for k in g]
        at = dict(zip(keys, zip(x, y))).get

        def check(d):
            marks = [(k, (float(a), float(b))) for a, b, k in POINT.findall(d.page)]
            return marks_agree(d, marks, keys, at)
        title = f"scatter variant {variant}, {n:,} points, {want:,} names"
    codes = pd.factorize(pd.Series(g))[0]

    def korv():
        return korvanth._korv_call("scatter", payload)

    def peer():
        marker = dict(color=codes, colorscale="Turbo")
        trace = go.Scattergl(x=x, y=y, mode="markers", marker=marker, text=g if variant else None)
        return go.Figure(trace).to_html(include_plotlyjs=False, full_html=True)

    # (its answer drawn once more untimed, with what the page door said of it)
    runs = {f"korvanth {variant or 'default'}": (korv, check, lambda: drawn("scatter", payload, n)),
            "plotly Scattergl, colour per name": (peer, lambda p: '"type":"scattergl"' in p)}
    return title, runs


BAR = re.compile(r'<rect data-idx="\d+" data-series="\d+" data-v="([^"]*)" data-lbl="([^"]*)"')
BUBBLE = re.compile(r'<circle data-idx="\d+" data-series="\d+" data-y="([^"]*)" data-lbl="([^"]*)"')
GANTT = re.compile(r'<rect data-idx="\d+" data-y="([^"]*)" data-lbl="(l[^"]*)"')


def growth_cases(n):
    import plotly.graph_objects as go
    g = names(n, n)
    codes = pd.factorize(pd.Series(g))[0]
    vals = [float(1 + i % 17) for i in range(n)]
    labels = [f"l{i}" for i in range(n)]
    xs = list(range(n))
    tasks = [f"l{i} \u2014 {g[i]}" for i in range(n)]

    def html(fig):
        return fig.to_html(include_plotlyjs=False, full_html=True)

    def marks(pattern):
        return lambda d: [(k, (v,)) for v, k in pattern.findall(d.page)]

    def items(keys, attrs):
        return dict(zip(keys, attrs)).get

    bar = json.dumps({"labels": labels, "values": vals, "color_groups": g})
    bubble = json.dumps({"x": xs, "y": vals, "sizes": vals, "categories": g, "variant": "categorical"})
    gantt = json.dumps({"labels": labels, "start": xs, "end": [i + 2 for i in xs], "categories": g})
    bar3d = json.dumps({"labels": ["q", "r"], "series": [[v, 1.0] for v in vals], "offset_groups": g,
                        "variant": "grouped_stacked"})
    bar_marks, bubble_marks, gantt_marks = marks(BAR), marks(BUBBLE), marks(GANTT)
    by_value = [(shown(v),) for v in vals]
    bar_items, bubble_items = items(labels, by_value), items(g, by_value)
    gantt_items = items(tasks, [(shown(2),)] * n)
    return [
        ("bar color_groups", "bar", bar,
         lambda d: marks_agree(d, bar_marks(d), labels, bar_items) and whole_values_agree(d, vals),
         lambda: html(go.Figure(go.Bar(x=labels, y=vals, marker_color=codes))), '"type":"bar"'),
        ("bubble categories", "bubble", bubble, lambda d: marks_agree(d, bubble_marks(d), g, bubble_items),
         lambda: html(go.Figure(go.Scatter(x=xs, y=vals, mode="markers", marker=dict(size=vals, color=codes)))),
         '"type":"scatter"'),
        ("gantt categories", "gantt", gantt, lambda d: marks_agree(d, gantt_marks(d), tasks, gantt_items),
         lambda: html(go.Figure(go.Bar(y=labels, x=[2] * n, base=xs, orientation="h", marker_color=codes))),
         '"type":"bar"'),
        # a canvas page: its bars are counted (two a name), not read
        ("bar_3d offset_groups", "bar_3d", bar3d,
         lambda d: d.total == n and f"var BN={2 * d.kept}," in d.page and (d.kind == "whole" or d.kept < n),
         None, None),
    ]


def korvanth_call(name, payload):
    import korvanth
    return korvanth._korv_call(name, payload)


def growth(reps, sizes):
    by_size = {n: growth_cases(n) for n in sizes}
    for k, (title, *_rest) in enumerate(by_size[sizes[0]]):
        print(f"{title}, growth from {sizes[0]:,} to {sizes[-1]:,} names")
        first = {}
        for n in sizes:
            _, call, text, check, peer, peer_mark = by_size[n][k]
            d = drawn(call, text, n)
            assert check(d), f"{title} at {n}: wrong answer ({d})"
            fns = [lambda: korvanth_call(call, text)]
            if peer:
                assert peer_mark in peer(), f"{title} at {n}: the peer drew no {peer_mark}"
                fns.append(peer)
            times = rotated(fns, reps)
            row = f"  {n:>8,} names  korvanth {times[0] * 1e3:>9.1f} ms"
            if peer:
                row += f"   plotly {times[1] * 1e3:>9.1f} ms"
            if n != sizes[0]:
                row += f"   growth korvanth {times[0] / first[0]:.1f}x"
                if peer:
                    row += f", plotly {times[1] / first[1]:.1f}x"
            else:
                first = times
            print(row + ("" if d.kind == "whole" else f"   (page: {d})"), flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--reps", type=int, default=3)
    ap.add_argument("--scale", type=int, default=1)
    ap.add_argument("--growth", action="store_true", help="only the growth of the per-name charts")
    ap.add_argument("--growth-sizes", type=int, nargs=2, default=[10_000, 100_000])
    a = ap.parse_args()
    if a.growth:
        import korvanth  # noqa: F401  (loaded before timing)
        import plotly.graph_objects  # noqa: F401
        return growth(a.reps, a.growth_sizes)
    s = a.scale
    import korvanth  # noqa: F401  (loaded before timing)
    import plotly.graph_objects  # noqa: F401
    cases = [table_case(1_000_000 // s, 10_000 // s), circular_case(30_000 // s),
             scatter_case(100_000 // s, 100_000 // s, None),
             scatter_case(100_000 // s, 100_000 // s, "categorical"),
             scatter_case(100_000 // s, 100_000 // s, "labeled")]
    for title, runs in cases:
        fns = []
        said = ""
        for name, (fn, check, *answer) in runs.items():
            got = (answer or [fn])[0]()
            assert check(got), f"{title}: {name} gave a wrong answer"
            if isinstance(got, Drawn) and got.kind != "whole":
                said = f"   (page: {got})"
            fns.append(fn)
        times = rotated(fns, a.reps)
        print(title + said)
        first = times[0]
        for (name, _), t in zip(runs.items(), times):
            print(f"  {name:<36} {t * 1e3:>10.1f} ms   {t / first:>6.2f}x of {list(runs)[0]}")


if __name__ == "__main__":
    main()
