"""Pie and funnel page time against plotly and matplotlib on the same data.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_pie.py
Cases: a pie of 10 and of 1,000 slices (korvanth "pie", plotly go.Pie,
matplotlib pie) and a funnel of 10 stages (korvanth "funnel", plotly
go.Funnel; matplotlib has no funnel). Prints the median time of each library
and the ratios. Each library runs in its own interpreter.
"""
import argparse
import io
import json
import os
import subprocess
import sys

from _timing import timed

CASES = [("pie", 10), ("pie", 1_000), ("funnel", 10)]


def data(kind, n):
    labels = [f"c{i}" for i in range(n)]
    if kind == "funnel":
        values = [1000.0 * 0.8 ** i for i in range(n)]
    else:
        values = [1.0 + ((i * 7919) % 1000) / 10.0 for i in range(n)]
    return labels, values


def korv_page(kind, labels, values):
    import korvanth
    return korvanth._korv_call(kind, json.dumps({"labels": labels, "values": values}))


def plotly_page(kind, labels, values):
    import plotly.graph_objects as go
    trace = go.Pie(labels=labels, values=values) if kind == "pie" else go.Funnel(y=labels, x=values)
    return go.Figure(trace).to_html(include_plotlyjs=False)


def matplotlib_page(kind, labels, values):
    import matplotlib
    matplotlib.use("svg")
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(7.2, 4.4))
    ax.pie(values, labels=labels, autopct="%1.0f%%")
    buf = io.StringIO()
    fig.savefig(buf, format="svg")
    plt.close(fig)
    return buf.getvalue()


def worker(lib, kind, n):
    labels, values = data(kind, n)
    fn = {"korvanth": korv_page, "plotly": plotly_page, "matplotlib": matplotlib_page}[lib]
    fn(kind, labels[:2], values[:2])  # imports and first-use setup stay out of the timing
    reps = {"korvanth": 200 if n <= 10 else 50, "plotly": 10, "matplotlib": 5 if n <= 10 else 2}[lib]
    page = fn(kind, labels, values)
    return {"secs": timed(lambda: fn(kind, labels, values), reps), "bytes": len(page.encode())}


def run_worker(lib, kind, n):
    r = subprocess.run([sys.executable, os.path.abspath(__file__), "--worker", lib, kind, str(n)],
                       capture_output=True, text=True, check=True)
    return json.loads(r.stdout)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--skip-peers", action="store_true")
    ap.add_argument("--worker", nargs=3, metavar=("LIB", "KIND", "N"))
    args = ap.parse_args()
    if args.worker:
        lib, kind, n = args.worker
        print(json.dumps(worker(lib, kind, int(n))))
        return

    nan = float("nan")
    print(f"{'chart':>14} {'korvanth ms':>12} {'plotly ms':>10} {'mpl ms':>10} {'x plotly':>9} {'x mpl':>8} "
          f"{'page KB':>8}")
    for kind, n in CASES:
        k = run_worker("korvanth", kind, n)
        p = nan if args.skip_peers else run_worker("plotly", kind, n)["secs"]
        m = nan if args.skip_peers or kind != "pie" else run_worker("matplotlib", kind, n)["secs"]
        ks = k["secs"]
        print(f"{kind + ' ' + str(n):>14} {ks * 1e3:>12.3f} {p * 1e3:>10.1f} {m * 1e3:>10.1f} {p / ks:>9.1f} "
              f"{m / ks:>8.1f} {k['bytes'] / 1e3:>8.1f}")


if __name__ == "__main__":
    main()
