"""Scatter chart page time against plotly (Scatter and Scattergl) and
matplotlib on the same points, in one run.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_scatter.py
korvanth writes SVG marks up to 3000 points and its canvas layer above;
plotly writes its figure page without the plotly.js bundle; matplotlib
renders an SVG file.
"""
import io
import json
import math

from _timing import timed

SIZES = [1_000, 100_000]


def data(n):
    xs = [math.sin(i * 0.37) * 50 + (i % 97) for i in range(n)]
    ys = [math.cos(i * 0.11) * 30 + (i % 53) for i in range(n)]
    return xs, ys


def korv(xs, ys):
    import korvanth
    return korvanth._korv_call("scatter", json.dumps({"title": "Scatter", "x": xs, "y": ys}))


def korv_call_only(payload):
    import korvanth
    return korvanth._korv_call("scatter", payload)


def korv_variant(xs, ys):
    import korvanth
    return korvanth._korv_call("scatter", json.dumps({"title": "Scatter", "x": xs, "y": ys, "variant": "basic"}))


def plotly_page(xs, ys, gl):
    import plotly.graph_objects as go
    trace = (go.Scattergl if gl else go.Scatter)(x=xs, y=ys, mode="markers")
    return go.Figure(trace, layout={"title": "Scatter"}).to_html(include_plotlyjs=False, full_html=True)


def mpl_page(xs, ys):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(9, 5))
    ax.scatter(xs, ys, s=10)
    ax.set_title("Scatter")
    buf = io.StringIO()
    fig.savefig(buf, format="svg")
    plt.close(fig)
    return buf.getvalue()


def main():
    import korvanth  # noqa: F401  (loaded before timing)
    import plotly.graph_objects  # noqa: F401
    import matplotlib  # noqa: F401
    print("korvanth: json.dumps + call; call: the call alone on a ready payload; korv svg: variant route (SVG)")
    print(f"{'n':>8} {'korvanth':>10} {'call':>10} {'korv svg':>10} {'go.Scatter':>11} {'Scattergl':>10} {'matplotlib':>11}"
          f"   ratios (peer / korvanth)")
    for n in SIZES:
        xs, ys = data(n)
        reps = 7 if n <= 1000 else 3
        tk = timed(lambda: korv(xs, ys), reps)
        payload = json.dumps({"title": "Scatter", "x": xs, "y": ys})
        tc = timed(lambda: korv_call_only(payload), reps)
        tv = timed(lambda: korv_variant(xs, ys), reps)
        tp = timed(lambda: plotly_page(xs, ys, False), reps)
        tg = timed(lambda: plotly_page(xs, ys, True), reps)
        tm = timed(lambda: mpl_page(xs, ys), max(1, reps // 2))
        print(f"{n:>8} {tk * 1e3:>8.2f}ms {tc * 1e3:>8.2f}ms {tv * 1e3:>8.2f}ms {tp * 1e3:>9.2f}ms {tg * 1e3:>8.2f}ms "
              f"{tm * 1e3:>9.2f}ms   Scatter {tp / tk:.1f}x, Scattergl {tg / tk:.1f}x, matplotlib {tm / tk:.1f}x"
              f" (page {len(korv(xs, ys)) // 1024} KiB)")


if __name__ == "__main__":
    main()
