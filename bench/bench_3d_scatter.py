"""3D scatter page time and size against plotly's Scatter3d, in one run.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_3d_scatter.py
korvanth writes its self-contained 3D page (data and engine); plotly writes
its figure page without the plotly.js bundle.
"""
import json
import math

from _timing import timed

SIZES = [10_000, 100_000, 1_000_000]


def data(n):
    xs = [math.sin(i * 0.37) * 50 + (i % 97) for i in range(n)]
    ys = [math.cos(i * 0.11) * 30 + (i % 53) for i in range(n)]
    zs = [math.sin(i * 0.05) * 20 + (i % 31) for i in range(n)]
    return xs, ys, zs


def korv(payload):
    import korvanth
    return korvanth._korv_call("scatter3d", payload)


def plotly_page(xs, ys, zs):
    import plotly.graph_objects as go
    trace = go.Scatter3d(x=xs, y=ys, z=zs, mode="markers", marker={"size": 2})
    return go.Figure(trace, layout={"title": "Scatter 3D"}).to_html(include_plotlyjs=False, full_html=True)


def main():
    import korvanth  # noqa: F401  (loaded before timing)
    import plotly.graph_objects  # noqa: F401
    print("korvanth: json.dumps + call; call: the call alone on a ready payload")
    print(f"{'n':>9} {'korvanth':>10} {'call':>10} {'Scatter3d':>10} {'korv KiB':>9} {'plotly KiB':>10}   ratio")
    for n in SIZES:
        xs, ys, zs = data(n)
        reps = 5 if n <= 100_000 else 2
        tk = timed(lambda: korv(json.dumps({"title": "Scatter 3D", "x": xs, "y": ys, "z": zs})), reps)
        payload = json.dumps({"title": "Scatter 3D", "x": xs, "y": ys, "z": zs})
        tc = timed(lambda: korv(payload), reps)
        tp = timed(lambda: plotly_page(xs, ys, zs), reps)
        kp, pp = len(korv(payload)), len(plotly_page(xs, ys, zs))
        print(f"{n:>9} {tk * 1e3:>8.2f}ms {tc * 1e3:>8.2f}ms {tp * 1e3:>8.2f}ms {kp // 1024:>9} {pp // 1024:>10}"
              f"   plotly / korvanth {tp / tk:.1f}x (call alone {tp / tc:.1f}x)")


if __name__ == "__main__":
    main()
