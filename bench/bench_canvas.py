"""Canvas dashboard timings against the peers a user would pick instead.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_canvas.py
1. A dashboard of 12 bar charts and 1,000 shapes: korvanth Canvas.build(),
   including rendering the 12 charts, against plotly make_subplots with 12 bar
   traces (to_html) and matplotlib's 12-subplot figure saved as SVG.
2. The state round trip of a 10,000-element canvas: to_json() + canvas_load()
   against json.dumps + json.loads of the same document.
"""
import io
import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from _timing import timed  # noqa: E402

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


if __name__ == "__main__":
    main()
