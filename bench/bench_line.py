"""Line chart page time against plotly and matplotlib on the same data.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_line.py [--sizes 1000,100000,1000000]

For each size it times, in one run, the median of:
  korvanth svg        every point as SVG ("variant": "basic")
  korvanth default    no options: above 3000 points the canvas point layer
  korvanth max_points thinned to 2000 points by LTTB, then SVG
  plotly              go.Scatter(mode="lines").to_html(include_plotlyjs=False)
  matplotlib          ax.plot(...) saved as SVG
korvanth times are the `_korv_call` alone (the payload text is made before
the clock starts); the JSON encoding of the payload is shown beside them.
"""
import argparse
import io
import json
import sys
import time

import korvanth
from _timing import timed


def data(n):
    labels = [str(i) for i in range(n)]
    values = [((i * 7919) % 1000) / 10.0 + (i % 97) for i in range(n)]
    return labels, values


def plotly_page(values):
    import plotly.graph_objects as go
    return go.Figure(go.Scatter(x=list(range(len(values))), y=values, mode="lines")).to_html(
        include_plotlyjs=False)


def matplotlib_page(values):
    import matplotlib
    matplotlib.use("svg")
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(9, 4.8))
    ax.plot(range(len(values)), values)
    buf = io.StringIO()
    fig.savefig(buf, format="svg")
    plt.close(fig)
    return buf.getvalue()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sizes", default="1000,100000,1000000")
    ap.add_argument("--skip-matplotlib-above", type=int, default=10**9)
    args = ap.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]
    korvanth._korv_call("line", json.dumps({"labels": ["a", "b"], "values": [1, 2]}))  # warm up
    plotly_page([1.0, 2.0])
    matplotlib_page([1.0, 2.0])
    print(f"{'points':>9} {'case':<22} {'ms':>10} {'page bytes':>12}")
    for n in sizes:
        labels, values = data(n)
        reps = 7 if n <= 1000 else (3 if n <= 100_000 else 1)
        rows = []
        payloads = {
            "korvanth svg": {"labels": labels, "values": values, "variant": "basic"},
            "korvanth default": {"labels": labels, "values": values},
            "korvanth max_points": {"labels": labels, "values": values, "max_points": 2000},
        }
        for case, p in payloads.items():
            t0 = time.perf_counter()
            text = json.dumps(p)
            enc = time.perf_counter() - t0
            page = korvanth._korv_call("line", text)
            t = timed(lambda: korvanth._korv_call("line", text), reps)
            rows.append((case, t, len(page), enc))
        page = plotly_page(values)
        rows.append(("plotly", timed(lambda: plotly_page(values), reps), len(page), None))
        if n <= args.skip_matplotlib_above:
            page = matplotlib_page(values)
            rows.append(("matplotlib", timed(lambda: matplotlib_page(values), max(1, reps // 3)), len(page), None))
        for case, t, size, enc in rows:
            extra = f"   (json.dumps {enc * 1e3:.1f} ms)" if enc is not None else ""
            print(f"{n:>9} {case:<22} {t * 1e3:>10.2f} {size:>12}{extra}")
        base = {c: t for c, t, _, _ in rows}
        ks = base["korvanth svg"]
        print(f"{n:>9} {'plotly / korvanth svg':<22} {base['plotly'] / ks:>10.1f}x")
        if "matplotlib" in base:
            print(f"{n:>9} {'matplotlib / korv svg':<22} {base['matplotlib'] / ks:>10.1f}x")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
