"""Candlestick and stackplot page time against plotly and matplotlib on the same data.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_candle.py [--variant basic]
Prints, per size, the median time of each library for a candlestick chart
(plotly go.Candlestick; matplotlib drawing wicks and bodies with vlines and
bar, the usual way there) and for a stackplot (matplotlib stackplot), with
the ratios. The korvanth time includes making the JSON text in Python, as a
caller does; "call ms" is the library call alone on JSON made once. Every
library runs in its own interpreter.
"""
import argparse
import io
import json
import math
import os
import statistics
import subprocess
import sys
import time

CANDLE_SIZES = [1_000, 100_000]
STACK_SIZES = [1_000, 100_000]
STACK_SERIES = 5


def prices(n):
    o, h, l, c = [], [], [], []
    p = 100.0
    for i in range(n):
        step = math.sin(i * 0.37) * 2 + math.cos(i * 0.011) * 0.5
        op, cl = p, p + step
        o.append(op)
        c.append(cl)
        h.append(max(op, cl) + 1 + (i % 5) * 0.2)
        l.append(min(op, cl) - 1 - (i % 3) * 0.2)
        p = cl
    return [f"d{i}" for i in range(n)], o, h, l, c


def stack_data(n):
    return [f"x{i}" for i in range(n)], [[5 + 3 * math.sin(i / (7.0 + s)) for i in range(n)]
                                         for s in range(STACK_SERIES)]


def timed(fn, reps):
    runs = []
    for _ in range(reps):
        t = time.perf_counter()
        fn()
        runs.append(time.perf_counter() - t)
    return statistics.median(runs)


def candle_json(d, variant):
    labels, o, h, l, c = d
    return json.dumps({"labels": labels, "open": o, "high": h, "low": l, "close": c, "variant": variant})


def korv_candle(d, variant):
    import korvanth
    return korvanth._korv_call("candlestick", candle_json(d, variant))


def plotly_candle(d, variant):
    import plotly.graph_objects as go
    labels, o, h, l, c = d
    return go.Figure(go.Candlestick(x=labels, open=o, high=h, low=l, close=c)).to_html(include_plotlyjs=False)


def mpl_svg(fig):
    import matplotlib.pyplot as plt
    buf = io.StringIO()
    fig.savefig(buf, format="svg")
    plt.close(fig)
    return buf.getvalue()


def matplotlib_candle(d, variant):
    import matplotlib
    matplotlib.use("svg")
    import matplotlib.pyplot as plt
    labels, o, h, l, c = d
    x = range(len(labels))
    up = ["#22c55e" if cc >= oo else "#ef4444" for oo, cc in zip(o, c)]
    fig, ax = plt.subplots(figsize=(11, 5))
    ax.vlines(x, l, h, colors=up, linewidth=1)
    ax.bar(x, [abs(cc - oo) for oo, cc in zip(o, c)], bottom=[min(oo, cc) for oo, cc in zip(o, c)], color=up,
           width=0.6)
    return mpl_svg(fig)


def stack_json(d, variant):
    labels, series = d
    return json.dumps({"x_labels": labels, "series": series, "variant": variant})


def korv_stack(d, variant):
    import korvanth
    return korvanth._korv_call("stackplot", stack_json(d, variant))


def matplotlib_stack(d, variant):
    import matplotlib
    matplotlib.use("svg")
    import matplotlib.pyplot as plt
    labels, series = d
    fig, ax = plt.subplots(figsize=(11, 4.8))
    ax.stackplot(range(len(labels)), *series)
    return mpl_svg(fig)


FNS = {("candle", "korvanth"): korv_candle, ("candle", "plotly"): plotly_candle,
       ("candle", "matplotlib"): matplotlib_candle, ("stack", "korvanth"): korv_stack,
       ("stack", "matplotlib"): matplotlib_stack}


def worker(chart, lib, n, variant):
    d = prices(n) if chart == "candle" else stack_data(n)
    small = prices(2) if chart == "candle" else stack_data(2)
    fn = FNS[(chart, lib)]
    fn(small, variant)  # imports and first-use setup stay out of the timing
    page = fn(d, variant)
    reps = (30 if n <= 1000 else 5) if lib == "korvanth" else (3 if n <= 1000 else 1)
    out = {"secs": timed(lambda: fn(d, variant), reps), "page": len(page.encode())}
    if lib == "korvanth":
        # The call alone, on JSON made once: what the library itself spends.
        import korvanth
        name, text = ("candlestick", candle_json(d, variant)) if chart == "candle" else \
            ("stackplot", stack_json(d, variant))
        out["call"] = timed(lambda: korvanth._korv_call(name, text), reps)
    return out


def run_worker(chart, lib, n, variant):
    r = subprocess.run([sys.executable, os.path.abspath(__file__), "--worker", chart, lib, str(n), variant],
                       capture_output=True, text=True, check=True)
    return json.loads(r.stdout)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--variant", default="basic", help="candlestick variant")
    ap.add_argument("--stack-variant", default="basic")
    ap.add_argument("--skip-peers", action="store_true")
    ap.add_argument("--worker", nargs=4, metavar=("CHART", "LIB", "N", "VARIANT"))
    args = ap.parse_args()
    if args.worker:
        chart, lib, n, variant = args.worker
        print(json.dumps(worker(chart, lib, int(n), variant)))
        return
    nan = float("nan")
    print(f"candlestick, variant {args.variant}")
    print(f"{'bars':>8} {'korvanth ms':>12} {'call ms':>8} {'plotly ms':>10} {'mpl ms':>10} {'x plotly':>9} "
          f"{'x mpl':>8} {'page MB':>8}")
    for n in CANDLE_SIZES:
        k = run_worker("candle", "korvanth", n, args.variant)
        p = nan if args.skip_peers else run_worker("candle", "plotly", n, args.variant)["secs"]
        m = nan if args.skip_peers else run_worker("candle", "matplotlib", n, args.variant)["secs"]
        ks = k["secs"]
        print(f"{n:>8} {ks * 1e3:>12.3f} {k['call'] * 1e3:>8.3f} {p * 1e3:>10.1f} {m * 1e3:>10.1f} "
              f"{p / ks:>9.1f} {m / ks:>8.1f} {k['page'] / 1e6:>8.2f}")
    print(f"stackplot, variant {args.stack_variant}, {STACK_SERIES} series")
    print(f"{'points':>8} {'korvanth ms':>12} {'call ms':>8} {'mpl ms':>10} {'x mpl':>8} {'page MB':>8}")
    for n in STACK_SIZES:
        k = run_worker("stack", "korvanth", n, args.stack_variant)
        m = nan if args.skip_peers else run_worker("stack", "matplotlib", n, args.stack_variant)["secs"]
        ks = k["secs"]
        print(f"{n:>8} {ks * 1e3:>12.3f} {k['call'] * 1e3:>8.3f} {m * 1e3:>10.1f} {m / ks:>8.1f} "
              f"{k['page'] / 1e6:>8.2f}")


if __name__ == "__main__":
    main()
