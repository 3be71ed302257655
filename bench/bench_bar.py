"""Bar chart page time against plotly and matplotlib on the same data.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_bar.py [--variant basic]
Prints per size the median time of each library, the ratios, the rate of
finished page, and the peak memory of one korvanth call next to the size of
its page. --skip-mpl leaves matplotlib out (it takes minutes at 100,000 bars).
"""
import argparse
import io
import json
import os
import statistics
import subprocess
import sys
import time

SIZES = [10, 1_000, 100_000]


def data(n):
    labels = [f"c{i}" for i in range(n)]
    values = [((i * 7919) % 1000) / 10.0 for i in range(n)]
    return labels, values


def timed(fn, reps):
    runs = []
    for _ in range(reps):
        t = time.perf_counter()
        fn()
        runs.append(time.perf_counter() - t)
    return statistics.median(runs)


def korv_payload(labels, values, variant):
    return json.dumps({"labels": labels, "values": values, "variant": variant})


def korv_page(labels, values, variant):
    import korvanth
    return korvanth._korv_call("bar", korv_payload(labels, values, variant))


def plotly_page(labels, values):
    import plotly.graph_objects as go
    return go.Figure(go.Bar(x=labels, y=values)).to_html(include_plotlyjs=False)


def matplotlib_page(labels, values):
    import matplotlib
    matplotlib.use("svg")
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(9, 4.8))
    ax.bar(labels, values)
    buf = io.StringIO()
    fig.savefig(buf, format="svg")
    plt.close(fig)
    return buf.getvalue()


def worker(lib, n, variant):
    labels, values = data(n)
    if lib == "korvanth":
        import resource
        korv_page(["a"], [1.0], variant)  # warm up
        page_size = os.sysconf("SC_PAGE_SIZE")
        with open("/proc/self/statm") as f:
            before = int(f.read().split()[1]) * page_size
        page = korv_page(labels, values, variant)
        peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024 - before
        import korvanth
        payload = korv_payload(labels, values, variant)
        reps = 200 if n <= 1000 else 10
        secs = timed(lambda: korv_page(labels, values, variant), reps)
        # The page alone, from a payload the caller already holds as text.
        call = timed(lambda: korvanth._korv_call("bar", payload), reps)
        return {"secs": secs, "call": call, "page": len(page.encode()), "peak": max(peak, 0)}
    fn = plotly_page if lib == "plotly" else matplotlib_page
    fn(labels[:2], values[:2])  # imports and first-use setup stay out of the timing
    return {"secs": timed(lambda: fn(labels, values), 5 if n <= 1000 else 1)}


# Each library runs in its own interpreter: the peers never share a process
# with korvanth, and one call's memory high-water mark is not left to the next.
def run_worker(lib, n, variant):
    r = subprocess.run([sys.executable, os.path.abspath(__file__), "--worker", lib, str(n), variant],
                       capture_output=True, text=True, check=True)
    return json.loads(r.stdout)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--variant", default="basic")
    ap.add_argument("--skip-peers", action="store_true")
    ap.add_argument("--skip-mpl", action="store_true")
    ap.add_argument("--worker", nargs=3, metavar=("LIB", "N", "VARIANT"))
    args = ap.parse_args()
    if args.worker:
        lib, n, variant = args.worker
        print(json.dumps(worker(lib, int(n), variant)))
        return

    print(f"variant {args.variant}")
    print("korvanth: the _korv_call alone (payload text ready), and with json.dumps of the payload (+dumps)")
    print(f"{'bars':>8} {'korvanth ms':>12} {'+dumps ms':>10} {'plotly ms':>10} {'mpl ms':>10} {'x plotly':>9} "
          f"{'+dumps':>7} {'x mpl':>8} {'page MB':>8} {'page GB/s':>9} {'peak MB':>8} {'peak/page':>9}")
    nan = float("nan")
    for n in SIZES:
        k = run_worker("korvanth", n, args.variant)
        p = nan if args.skip_peers else run_worker("plotly", n, args.variant)["secs"]
        m = nan if args.skip_peers or args.skip_mpl else run_worker("matplotlib", n, args.variant)["secs"]
        ks, kc = k["secs"], k["call"]
        print(f"{n:>8} {kc * 1e3:>12.3f} {ks * 1e3:>10.3f} {p * 1e3:>10.1f} {m * 1e3:>10.1f} {p / kc:>9.1f} "
              f"{p / ks:>7.1f} {m / kc:>8.1f} {k['page'] / 1e6:>8.2f} {k['page'] / kc / 1e9:>9.2f} "
              f"{k['peak'] / 1e6:>8.2f} {k['peak'] / k['page']:>9.2f}")


if __name__ == "__main__":
    main()
