"""Canvas dashboard timings against the peers a user would pick instead.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_canvas.py
1. A dashboard of 12 bar charts and 1,000 shapes: korvanth Canvas.build(),
   including rendering the 12 charts, against plotly make_subplots with 12 bar
   traces (to_html) and matplotlib's 12-subplot figure saved as SVG.
2. The state round trip of a 10,000-element canvas: to_json() + canvas_load()
   against json.dumps + json.loads of the same document.
3. The Voronoi cells of 10,000 random sites in an 800 x 600 rectangle:
   Canvas.voronoi() against scipy.spatial.Voronoi, single calls taking turns;
   every cell that scipy's diagram holds whole inside the rectangle is
   checked corner for corner against korvanth's.
"""
import io
import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from _timing import rotated, timed  # noqa: E402

import korvanth  # noqa: E402

LABELS = [f"c{i}" for i in range(8)]
SERIES = [[((i * 7919 + k * 131) % 1000) / 10.0 for i in range(8)] for k in range(12)]


def korv_dashboard():
    cv = korvanth.Canvas(1600, 1200)
    for k, values in enumerate(SERIES):
        page = korvanth.Chart(html=korvanth._korv_call("bar", json.dumps({"labels": LABELS, "values": values})))
        cv.place(page, (k % 4) * 400, (k // 4) * 300, 400, 300)
    for i in range(1000):
        x, y = (i * 37) % 1600, (i * 53) % 1200
        if i % 3 == 0:
            cv.circle(x, y, 4, fill="#6366f1")
        elif i % 3 == 1:
            cv.rect(x, y, 8, 8, fill="#22c55e")
        else:
            cv.line(x, y, x + 10, y + 10)
    return cv.build().html


def plotly_dashboard():
    from plotly.subplots import make_subplots
    import plotly.graph_objects as go
    fig = make_subplots(rows=3, cols=4)
    for k, values in enumerate(SERIES):
        fig.add_trace(go.Bar(x=LABELS, y=values), row=k // 4 + 1, col=k % 4 + 1)
    return fig.to_html(include_plotlyjs=True)


def mpl_dashboard():
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, axes = plt.subplots(3, 4, figsize=(16, 12))
    for k, values in enumerate(SERIES):
        axes[k // 4][k % 4].bar(LABELS, values)
    buf = io.StringIO()
    fig.savefig(buf, format="svg")
    plt.close(fig)
    return buf.getvalue()


def big_canvas():
    cv = korvanth.Canvas(2000, 2000)
    for i in range(10_000):
        x, y = float(i % 2000), float(i // 5)
        kind = i % 4
        if kind == 0:
            cv.rect(x, y, 5, 5, fill="#123456", name=f"r{i}")
        elif kind == 1:
            cv.circle(x, y, 3, hover_group="g")
        elif kind == 2:
            cv.text(f"t{i}", x, y)
        else:
            cv.polygon([[x, y], [x + 3, y], [x, y + 3]])
    return cv


VORONOI_W, VORONOI_H = 800.0, 600.0


def voronoi_sites(n, seed=11):
    import random
    rng = random.Random(seed)
    return [(rng.uniform(0, VORONOI_W), rng.uniform(0, VORONOI_H)) for _ in range(n)]


def korv_voronoi(sites):
    cv = korvanth.Canvas(int(VORONOI_W), int(VORONOI_H))
    cv.voronoi(sites, 0, 0, VORONOI_W, VORONOI_H)
    return cv


def corner_set(pts, tol=1e-6):
    """A cell's corners without repeats and without points on a straight side."""
    out = [tuple(p) for p in pts]
    changed = True
    while changed and len(out) >= 3:
        changed = False
        for k in range(len(out)):
            a, b, c = out[k - 1], out[k], out[(k + 1) % len(out)]
            cross = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
            if abs(cross) <= tol * (1 + abs(c[0] - a[0]) + abs(c[1] - a[1])):
                del out[k]
                changed = True
                break
    return sorted((round(x, 5), round(y, 5)) for x, y in out)


def check_voronoi(cv, diagram, sites):
    """Every cell scipy's diagram holds whole inside the rectangle has the
    same corners in korvanth's; the count of such cells checked."""
    cells = {}
    for e in json.loads(cv.to_json())["elements"]:
        poly = e["Polygon"]
        cells[int(poly["name"][4:])] = poly["pts"]
    checked = 0
    for i in range(len(sites)):
        region = diagram.regions[diagram.point_region[i]]
        if not region or -1 in region:
            continue
        corners = [tuple(diagram.vertices[v]) for v in region]
        if not all(0 < x < VORONOI_W and 0 < y < VORONOI_H for x, y in corners):
            continue
        want = corner_set(corners)
        got = corner_set(cells[i])
        assert len(got) == len(want) and all(abs(a[0] - b[0]) < 1e-4 and abs(a[1] - b[1]) < 1e-4
                                             for a, b in zip(got, want)), (i, got, want)
        checked += 1
    return checked


def main():
    k = timed(korv_dashboard, 5)
    p = timed(plotly_dashboard, 5)
    m = timed(mpl_dashboard, 3)
    print(f"dashboard (12 bars + 1,000 shapes): korvanth {k * 1e3:.1f} ms, plotly {p * 1e3:.1f} ms "
          f"({p / k:.1f}x), matplotlib {m * 1e3:.1f} ms ({m / k:.1f}x)")

    cv = big_canvas()
    text = cv.to_json()
    path = os.path.join(tempfile.mkdtemp(), "big.json")
    with open(path, "w") as f:
        f.write(text)
    doc = json.loads(text)

    def korv_round():
        t = cv.to_json()
        korvanth.canvas_load(path)
        return t

    def json_round():
        t = json.dumps(doc, indent=2)
        json.loads(t)
        return t

    kr = timed(korv_round, 7)
    jr = timed(json_round, 7)
    print(f"state round trip (10,000 elements, {len(text) / 1e6:.1f} MB): korvanth {kr * 1e3:.1f} ms, "
          f"json module {jr * 1e3:.1f} ms ({jr / kr:.1f}x)")

    from scipy.spatial import Voronoi
    import numpy as np
    for n in (1_000, 10_000):
        sites = voronoi_sites(n)
        arr = np.array(sites)
        checked = check_voronoi(korv_voronoi(sites), Voronoi(arr), sites)
        kv, sv = rotated([lambda: korv_voronoi(sites), lambda: Voronoi(arr)], 7)
        print(f"voronoi ({n:,} sites, {checked:,} whole cells checked against scipy): korvanth {kv * 1e3:.1f} ms, "
              f"scipy.spatial.Voronoi {sv * 1e3:.1f} ms ({sv / kv:.2f}x)")


if __name__ == "__main__":
    main()
