"""Heatmap (10,000, 100,000 and 1,000,000 cells), hexbin, bubble and clustered-heatmap pages against plotly,
matplotlib and scipy on the same data, in one run.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_heat.py
korvanth's figure is the whole call (JSON text in, page out); the JSON text
is built once beforehand and its cost printed apart. plotly's is
Figure(...).to_html with the script from a CDN link; matplotlib's is the
figure saved as SVG. For the clustered heatmap scipy's figure is the two
average linkages alone (rows and columns), and the leaf order of the page's
rows is checked against the order scipy's merges give.
"""
import io
import json
import math
import random
import statistics
import time

import numpy as np

import korvanth


def timed(fn, reps):
    runs = []
    for _ in range(reps):
        t = time.perf_counter()
        fn()
        runs.append(time.perf_counter() - t)
    return statistics.median(runs)


def mpl_svg(draw):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(7.2, 4.4))
    draw(ax)
    buf = io.StringIO()
    fig.savefig(buf, format="svg")
    plt.close(fig)
    return buf.getvalue()


def row(name, size, k, others):
    cells = "  ".join(f"{n} {t:8.3f}s ({t / k:6.1f}x)" for n, t in others)
    print(f"{name:<22} {size:>12}  korvanth {k:8.3f}s  {cells}")


def bench_heatmap():
    import plotly.graph_objects as go
    for n, reps in ((100, 5), (316, 3), (1000, 1)):
        rng = np.random.default_rng(1)
        z = rng.normal(size=(n, n)).cumsum(axis=1)
        labels = [f"r{i}" for i in range(n)]
        t = time.perf_counter()
        payload = json.dumps({"labels": labels, "col_labels": labels, "values": z.ravel().tolist()})
        js = time.perf_counter() - t
        k = timed(lambda: korvanth._korv_call("heatmap", payload), reps)
        p = timed(lambda: go.Figure(go.Heatmap(z=z, x=labels, y=labels)).to_html(include_plotlyjs="cdn"), reps)
        m = timed(lambda: mpl_svg(lambda ax: ax.imshow(z)), reps)
        others = [("plotly", p), ("mpl imshow", m)]
        if n <= 100:
            others.append(("mpl pcolormesh", timed(lambda: mpl_svg(lambda ax: ax.pcolormesh(z)), reps)))
        row("heatmap", f"{n}x{n}", k, others)
        print(f"{'':<22} {'':>12}  (payload json.dumps {js:.3f}s)")


def bench_heatmap_250x400(rounds=5):
    """A 250 x 400 grid, whose cells shrink below 4 units to stay in the
    picture: single calls rotated with plotly's, an untimed gc.collect()
    before each, every page checked to hold every cell."""
    import gc
    import re
    import plotly.graph_objects as go
    rng = np.random.default_rng(3)
    z = rng.normal(size=(250, 400)).cumsum(axis=1)
    rows, cols = [f"r{i}" for i in range(250)], [f"c{j}" for j in range(400)]
    payload = json.dumps({"labels": rows, "col_labels": cols, "values": z.ravel().tolist()})
    runs = {"korvanth": [], "plotly": []}
    for _ in range(rounds):
        for name in runs:
            gc.collect()
            t = time.perf_counter()
            if name == "korvanth":
                page = korvanth._korv_call("heatmap", payload)
            else:
                fig = go.Figure(go.Heatmap(z=z, x=cols, y=rows))
                page = fig.to_html(include_plotlyjs="cdn")
            runs[name].append(time.perf_counter() - t)
            if name == "korvanth":
                assert len(re.findall(r'<rect data-idx="', page)) == 250 * 400
            else:
                assert np.asarray(fig.data[0].z).shape == (250, 400)
    k, p = statistics.median(runs["korvanth"]), statistics.median(runs["plotly"])
    row("heatmap shrunk", "250x400", k, [("plotly", p)])


def bench_hexbin():
    n = 1_000_000
    rng = np.random.default_rng(2)
    x = rng.normal(size=n)
    y = x * 0.5 + rng.normal(size=n)
    t = time.perf_counter()
    payload = json.dumps({"x": x.tolist(), "y": y.tolist(), "bins": 40})
    js = time.perf_counter() - t
    k = timed(lambda: korvanth._korv_call("hexbin", payload), 3)
    m = timed(lambda: mpl_svg(lambda ax: ax.hexbin(x, y, gridsize=40)), 3)
    import plotly.graph_objects as go
    p = timed(lambda: go.Figure(go.Histogram2d(x=x, y=y, nbinsx=40, nbinsy=40)).to_html(include_plotlyjs="cdn"), 1)
    row("hexbin", f"{n:,} pts", k, [("mpl hexbin", m), ("plotly hist2d", p)])
    print(f"{'':<22} {'':>12}  (payload json.dumps {js:.3f}s)")


def bench_bubble():
    import plotly.graph_objects as go
    n = 3000
    rng = np.random.default_rng(3)
    x, y, s = rng.normal(size=n), rng.normal(size=n), rng.uniform(1, 50, size=n)
    payload = json.dumps({"x": x.tolist(), "y": y.tolist(), "sizes": s.tolist()})
    k = timed(lambda: korvanth._korv_call("bubble", payload), 5)
    p = timed(lambda: go.Figure(go.Scatter(x=x, y=y, mode="markers", marker=dict(size=s))).to_html(
        include_plotlyjs="cdn"), 5)
    m = timed(lambda: mpl_svg(lambda ax: ax.scatter(x, y, s=s)), 5)
    row("bubble", f"{n:,} pts", k, [("plotly", p), ("mpl scatter", m)])


def scipy_leaf_order(Z, n):
    kids = {n + i: (int(min(a, b)), int(max(a, b))) for i, (a, b, _, _) in enumerate(Z)}
    order, stack = [], [n + len(Z) - 1]
    while stack:
        c = stack.pop()
        if c < n:
            order.append(c)
        else:
            a, b = kids[c]
            stack += [b, a]
    return order


def bench_cluster():
    from scipy.cluster.hierarchy import linkage
    R, C = 2000, 12
    rng = np.random.default_rng(4)
    z = rng.normal(size=(R, C)) + np.repeat(rng.normal(size=(20, C)) * 3, R // 20, axis=0)
    labels = [f"r{i}" for i in range(R)]
    cols = [f"c{j}" for j in range(C)]
    payload = json.dumps({"labels": labels, "col_labels": cols, "values": z.ravel().tolist(), "variant": "cluster"})
    page = korvanth._korv_call("heatmap", payload)
    k = timed(lambda: korvanth._korv_call("heatmap", payload), 3)
    s = timed(lambda: (linkage(z, method="average"), linkage(z.T, method="average")), 3)
    import re
    drawn = re.findall(r'data-r="(r\d+)"', page)[::C]
    ours = [int(t[1:]) for t in drawn]
    same = ours == scipy_leaf_order(linkage(z, method="average"), R)
    row("clustered heatmap", f"{R} rows", k, [("scipy linkage", s)])
    print(f"{'':<22} {'':>12}  (korvanth: whole page; scipy: both linkages alone; same row order: {same})")


def main():
    print("median wall time; (Nx) = peer time / korvanth time")
    bench_heatmap()
    bench_heatmap_250x400()
    bench_hexbin()
    bench_bubble()
    bench_cluster()


if __name__ == "__main__":
    main()
