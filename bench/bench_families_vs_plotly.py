"""Page time of each 2D family against plotly's to_html on the same data, at
10, 1,000 and 100,000 items, interleaved in one process.

Run by hand (pin it for figures that can be set beside another run's):
    PYTHONPATH=build/python taskset -c 0-3 /usr/bin/python3 bench/bench_families_vs_plotly.py \
        [--only FAMILY ...] [--sizes N ...] [--reps R]

A korvanth call is `_korv_call` on the payload's JSON text made beforehand
(as the other page benches time it); a plotly call builds the figure from the
same Python lists and writes to_html without plotly.js. Both sides are timed
the same way: single calls, the two libraries taking turns (who goes first
turns each round), an untimed gc.collect() before every call; each side's
median is shown, with the load average when the case was timed.

Before timing, each page is checked for its marks: korvanth's marks are the
marks its SVG holds for the data (distinct data-idx marks; the line's points,
the area's path vertices; the points of a canvas for a large line or
scatter), plotly's items the length of its figure's data
arrays (z cells for the heatmap, every trace's values for the box). A family
drawn one mark an item must hold as many marks as items: "short" says it
does not. The histogram, box and violin draw bins, boxes and groups, so
their counts differ by nature. The plotly page is also checked to be a real
figure of the right trace type holding the last item. Heatmap items are
cells.
"""
import argparse
import base64
import json
import os
import re
import sys

import korvanth
import plotly.graph_objects as go

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _timing import rotated  # noqa: E402

SIZES = [10, 1_000, 100_000]


def labels(n):
    return [f"c{i}" for i in range(n)]


def values(n):
    return [1.0 + ((i * 7919) % 1000) / 10.0 for i in range(n)]


def tree(n):
    # Ten roots, then ten children under each earlier node.
    names = labels(n)
    return names, ["" if i < 10 else names[(i - 10) // 10] for i in range(n)], values(n)


def grid(n):
    rows = max(1, int(round((n / 2.5) ** 0.5 / 2)))
    cols = max(1, n // rows)
    return [f"r{i}" for i in range(rows)], [f"k{j}" for j in range(cols)], values(rows * cols)


def ohlc(n):
    o = values(n)
    return labels(n), o, [v + 5 for v in o], [v - 5 for v in o], [v + 1 for v in o]


def case(family, n):
    """(korvanth call, payload, plotly trace, trace type, last item text)."""
    L, V = labels(n), values(n)
    if family == "bar":
        return "bar", {"title": "t", "labels": L, "values": V}, lambda: go.Bar(x=L, y=V), "bar", L[-1]
    if family in ("line", "area", "scatter"):
        x = list(range(n))
        if family == "scatter":
            return ("scatter", {"title": "t", "x": x, "y": V}, lambda: go.Scatter(x=x, y=V, mode="markers"),
                    "scatter", json.dumps(V[-1]))
        fill = "tozeroy" if family == "area" else None
        body = {"title": "t", "x_labels": L, "series": [V]} if family == "area" else {"title": "t", "labels": L,
                                                                                       "values": V}
        return (family, body,
                lambda: go.Scatter(x=L, y=V, mode="lines", fill=fill), "scatter", L[-1])
    if family == "pie":
        return "pie", {"title": "t", "labels": L, "values": V}, lambda: go.Pie(labels=L, values=V), "pie", L[-1]
    if family == "funnel":
        S = sorted(V, reverse=True)
        return "funnel", {"title": "t", "labels": L, "values": S}, lambda: go.Funnel(y=L, x=S), "funnel", L[-1]
    if family == "waterfall":
        D = [v - 50 for v in V]
        return "waterfall", {"title": "t", "labels": L, "values": D}, lambda: go.Waterfall(x=L, y=D), "waterfall", L[-1]
    if family == "histogram":
        return "histogram", {"title": "t", "values": V}, lambda: go.Histogram(x=V), "histogram", json.dumps(V[-1])
    if family == "boxplot":
        k = max(1, n // 3)
        groups = [V[g * k:(g + 1) * k] for g in range(3)]
        names = ["A", "B", "C"]
        return ("boxplot", {"title": "t", "labels": names, "series": groups},
                lambda: [go.Box(y=s, name=m) for s, m in zip(groups, names)], "box", json.dumps(groups[-1][-1]))
    if family == "violin":
        G = [f"g{i % 5}" for i in range(n)]
        return ("violin", {"title": "t", "labels": G, "values": V}, lambda: go.Violin(x=G, y=V), "violin",
                json.dumps(V[-1]))
    if family == "heatmap":
        R, C, Z = grid(n)
        rows = [Z[i * len(C):(i + 1) * len(C)] for i in range(len(R))]
        return ("heatmap", {"title": "t", "labels": R, "col_labels": C, "values": Z},
                lambda: go.Heatmap(z=rows, x=C, y=R), "heatmap", R[-1])
    if family in ("treemap", "sunburst", "icicle"):
        T, P, W = tree(n)
        trace = {"treemap": go.Treemap, "sunburst": go.Sunburst, "icicle": go.Icicle}[family]
        return (family, {"title": "t", "labels": T, "parents": P, "values": W},
                lambda: trace(labels=T, parents=P, values=W, branchvalues="remainder"), family, T[-1])
    if family == "candlestick":
        D, o, h, lo, c = ohlc(n)
        return ("candlestick", {"title": "t", "labels": D, "open": o, "high": h, "low": lo, "close": c},
                lambda: go.Candlestick(x=D, open=o, high=h, low=lo, close=c), "candlestick", D[-1])
    raise KeyError(family)


FAMILIES = ["bar", "line", "area", "scatter", "pie", "funnel", "waterfall", "histogram", "boxplot", "violin",
            "heatmap", "treemap", "sunburst", "icicle", "candlestick"]


def korv_page(call, text):
    return korvanth._korv_call(call, text)


def plotly_figure(trace):
    t = trace()
    return go.Figure(t if isinstance(t, list) else [t])


def plotly_page(trace):
    return plotly_figure(trace).to_html(include_plotlyjs=False)


def check_plotly(page, kind, last):
    assert "Plotly.newPlot" in page, "no figure"
    assert f'"type":"{kind}"' in page, f"no {kind} trace"
    assert last in page, "the last item is missing"


# Families drawn as bins, boxes or groups rather than one mark an item.
AGGREGATED = {"histogram", "boxplot", "violin"}


def canvas_points(page):
    """The points of a page drawn on a canvas: its quoted base64 arrays of
    16-bit (x, y) pairs, four bytes a point."""
    return sum(len(base64.b64decode(b)) // 4 for b in re.findall(r"'([A-Za-z0-9+/]{64,}={0,2})'", page))


def korv_marks(family, page):
    """The marks korvanth's SVG holds for the data (the points of a large
    line or scatter, drawn on a canvas)."""
    if "<canvas" in page and family in ("line", "scatter"):
        return canvas_points(page)
    if family == "line":
        pts = re.findall(r'<polyline[^>]*\bdata-pts="([^"]*)"', page)
        return sum(len(p.split(",")) for p in pts)
    if family == "area":
        paths = re.findall(r'<path data-series="\d+" d="([^"]*)"', page)
        # The first point is moved to and drawn to; two more close on the baseline.
        return sum(d.count("L") - 2 for d in paths)
    return len(set(re.findall(r'data-idx="(\d+)"', page)))


def plotly_items(fig):
    """The items plotly's figure holds in its data arrays."""
    n = 0
    for t in fig.data:
        if getattr(t, "z", None) is not None:
            n += sum(len(row) for row in t.z)
            continue
        for attr in ("labels", "open", "y", "x"):
            v = getattr(t, attr, None)
            if v is not None:
                n += len(v)
                break
    return n


def reps_for(n):
    return 15 if n <= 10 else (9 if n <= 1000 else 5)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--only", nargs="*")
    ap.add_argument("--sizes", nargs="*", type=int)
    ap.add_argument("--reps", type=int, help="rounds a case (default 15 at 10 items, 9 at 1,000, 5 above)")
    a = ap.parse_args()
    os.dup2(os.open(os.devnull, os.O_WRONLY), 2)  # the library's diagnostics are not the question
    families = [f for f in FAMILIES if not a.only or f in a.only]
    sizes = a.sizes or SIZES
    print(f"{'family':12} {'n':>7} {'korvanth ms':>12} {'plotly ms':>10} {'x plotly':>9} {'page KB':>9} "
          f"{'korv marks':>10} {'plotly items':>12}  load")
    for family in families:
        for n in sizes:
            call, payload, trace, kind, last = case(family, n)
            text = json.dumps(payload)
            page = korv_page(call, text)
            if "<html" not in page.lower():
                print(f"{family:12} {n:7} korvanth refused the payload", flush=True)
                continue
            check_plotly(plotly_page(trace), kind, last)
            marks, items = korv_marks(family, page), plotly_items(plotly_figure(trace))
            note = "" if family in AGGREGATED or marks == items else "  short" if marks < items else "  over"
            load = os.getloadavg()[0]
            ks, ps = rotated([lambda: korv_page(call, text), lambda: plotly_page(trace)], a.reps or reps_for(n))
            print(f"{family:12} {n:7} {ks * 1e3:12.3f} {ps * 1e3:10.2f} {ps / ks:9.1f} {len(page) / 1e3:9.1f} "
                  f"{marks:10} {items:12}  {load:.1f}{note}", flush=True)


if __name__ == "__main__":
    main()
