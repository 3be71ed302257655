"""Histogram and violin / density pages against plotly, matplotlib, numpy and
scipy on the same data, in one run.

Run by hand (after a build):
    PYTHONPATH=build/python /usr/bin/python3 bench/bench_hist.py
Prints median times in milliseconds and the ratios. The binning line runs
build/bench/bench_hist_bins (the C++ binning alone) beside numpy.histogram.
"""
import io
import json
import os
import random
import subprocess
import sys

from _timing import timed as median_seconds

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def timed(fn, reps):
    """Median milliseconds."""
    return median_seconds(fn, reps) * 1000.0


def sample(n, seed=7):
    rng = random.Random(seed)
    return [rng.gauss(50.0, 12.0) for _ in range(n)]


def korv_hist(values):
    import korvanth
    return korvanth._korv_call("histogram", json.dumps({"values": values}))


def plotly_hist(values):
    import plotly.graph_objects as go
    return go.Figure(go.Histogram(x=values)).to_html(include_plotlyjs=False)


def mpl_svg(draw):
    import matplotlib
    matplotlib.use("svg")
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(8.6, 3.8))
    draw(ax)
    buf = io.StringIO()
    fig.savefig(buf, format="svg")
    plt.close(fig)
    return buf.getvalue()


def row(name, ours, peers):
    parts = [f"{name:<34} korvanth {ours:10.3f} ms"]
    for peer, t in peers:
        parts.append(f"{peer} {t:10.3f} ms ({t / ours:6.1f}x)")
    print(" | ".join(parts))


def binning(n):
    import numpy as np
    exe = os.path.join(ROOT, "build", "bench", "bench_hist_bins")
    if not os.path.exists(exe):
        print(f"binning of {n}: {exe} not built")
        return
    out = subprocess.run([exe, str(n)], capture_output=True, text=True, check=True).stdout.split()
    ours = float(out[2])
    arr = np.random.default_rng(7).normal(50.0, 12.0, n)
    bins = int(np.clip(np.ceil(np.log2(n)) + 1, 5, 128))
    reps = 200 if n <= 100_000 else 21
    theirs = timed(lambda: np.histogram(arr, bins=bins), reps)
    row(f"binning, {n:,} values ({bins} bins)", ours, [("numpy.histogram", theirs)])


def histogram_pages(n):
    import korvanth
    values = sample(n)
    reps = 20 if n <= 10_000 else 3
    ours = timed(lambda: korv_hist(values), reps)
    peers = [("plotly", timed(lambda: plotly_hist(values), reps))]
    peers.append(("matplotlib", timed(lambda: mpl_svg(lambda ax: ax.hist(values, bins="sturges")), reps)))
    row(f"histogram page, {n:,} values", ours, peers)
    # The same page from a ready payload: the library's own share, without
    # Python's json.dumps of the list.
    payload = json.dumps({"values": values})
    call = timed(lambda: korvanth._korv_call("histogram", payload), reps)
    row(f"  of which _korv_call on the JSON", call, [("plotly", peers[0][1])])


def density_pages(n):
    import korvanth
    import numpy as np
    from scipy.stats import gaussian_kde
    values = sample(n)
    labels = [("A", "B", "C", "D")[i % 4] for i in range(n)]
    reps = 5
    violin = timed(lambda: korvanth._korv_call("violin", json.dumps({"labels": labels, "values": values})), reps)
    vpayload = json.dumps({"labels": labels, "values": values})
    violin_call = timed(lambda: korvanth._korv_call("violin", vpayload), reps)
    groups = [[v for v, l in zip(values, labels) if l == g] for g in "ABCD"]
    mpl = timed(lambda: mpl_svg(lambda ax: ax.violinplot(groups)), reps)
    row(f"violin page, {n:,} values, 4 groups", violin, [("matplotlib violinplot", mpl)])
    row(f"  of which _korv_call on the JSON", violin_call, [("matplotlib violinplot", mpl)])
    kde = timed(lambda: korvanth._korv_call("kde", json.dumps({"x": values})), reps)
    kpayload = json.dumps({"x": values})
    kde_call = timed(lambda: korvanth._korv_call("kde", kpayload), reps)
    arr = np.asarray(values)
    grid = np.linspace(arr.min(), arr.max(), 80)
    sci = timed(lambda: gaussian_kde(arr)(grid), reps)
    row(f"kde page, {n:,} values (80 points)", kde, [("scipy gaussian_kde (80 points)", sci)])
    row(f"  of which _korv_call on the JSON", kde_call, [("scipy gaussian_kde (80 points)", sci)])


def main():
    sys.path.insert(0, os.path.join(ROOT, "build", "python"))
    for n in (1_000, 1_000_000):
        binning(n)
    for n in (1_000, 1_000_000):
        histogram_pages(n)
    density_pages(100_000)


if __name__ == "__main__":
    main()
