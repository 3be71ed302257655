"""Throughput of Python threads that draw, reduce and fit at once, against one
thread doing the same calls, in one run.

Run by hand after a build (pinned, on as many free cores as threads):
    PYTHONPATH=build/python taskset -c 0-3 /usr/bin/python3 bench/bench_threads.py [--threads 4] [--rounds 5]
        [--calls 20] [--cases bar,line,frame,ml]

Cases: a 100,000-bar chart and a 100,000-point line (_korv_call, the payload
text made beforehand), a 1,000,000-row frame sorted and grouped, and a
k-means fit through _korv_call. Every thread's answer is checked against the one-thread answer
before anything is timed. Each round times `--calls` calls on one thread and
then the same number of calls on each of N threads started together; the
rounds alternate so that both meet the same load. The ratio is the
throughput of N threads over that of one (N would be perfect scaling); the
load average is printed with every round, and the process CPU time per call
of both: when it stays the same, threads wait for no lock of ours, and a
ratio short of N is the machine's other load.
"""
import argparse
import json
import os
import re
import resource
import statistics
import threading
import time

import korvanth


def load():
    return " ".join(f"{v:.1f}" for v in os.getloadavg())


def same_page(page):
    # Page and canvas numbers are counted across the process: threads take
    # theirs in any order.
    if not isinstance(page, str):
        return page
    for prefix in ("zkp", "zkcv"):
        m = re.search(r'id="' + prefix + r'(\d+)"', page)
        if m:
            page = re.sub(r"(zk[a-z]+)" + m.group(1) + r"(?!\d)", r"\1N", page)
    return page


def bar_case():
    n = 100_000
    text = json.dumps({"labels": [f"c{i}" for i in range(n)], "values": [((i * 7919) % 1000) / 10.0 for i in range(n)]})
    return "bar 100,000 bars", lambda: korvanth._korv_call("bar", text)


def line_case():
    n = 100_000
    text = json.dumps({"labels": [f"p{i}" for i in range(n)], "values": [((i * 7919) % 1000) / 10.0 for i in range(n)]})
    return "line 100,000 points", lambda: korvanth._korv_call("line", text)


def frame_case():
    n = 1_000_000
    frame = korvanth.KorvDFrame({
        "k": [f"k{i % 50}" for i in range(n)],
        "a": [((i * 7919) % 100003) / 100003 for i in range(n)],
        "b": [float(i % 101) for i in range(n)],
    })

    def work():
        s = frame.sort_values("a")
        g = frame.groupby("k").sum()
        return s.shape, s.head(3).to_json(), g.to_json()

    return "frame 1,000,000 rows: sort + groupby sum", work


def ml_case():
    rows = [[((i * 13) % 997) / 9.0, ((i * 29) % 991) / 7.0, ((i * 7) % 983) / 5.0] for i in range(20_000)]
    text = json.dumps({"data": rows, "k": 8})
    return "ml_kmeans_fit_predict 20,000 x 3, k=8", lambda: korvanth._korv_call("ml_kmeans_fit_predict", text)


CASES = {"bar": bar_case, "line": line_case, "frame": frame_case, "ml": ml_case}


def cpu():
    r = resource.getrusage(resource.RUSAGE_SELF)
    return r.ru_utime + r.ru_stime


def on_threads(fn, threads, calls):
    """(wall seconds, process CPU seconds) for `threads` threads started
    together to make `calls` calls each."""
    gate = threading.Barrier(threads + 1)

    def run():
        gate.wait()
        for _ in range(calls):
            fn()

    ts = [threading.Thread(target=run) for _ in range(threads)]
    for t in ts:
        t.start()
    c0 = cpu()
    gate.wait()
    t0 = time.perf_counter()
    for t in ts:
        t.join()
    return time.perf_counter() - t0, cpu() - c0


def check(name, fn, threads):
    """Every thread's answer equals the answer of one thread alone."""
    want = same_page(fn())
    got = [None] * threads
    gate = threading.Barrier(threads)

    def run(i):
        gate.wait()
        got[i] = same_page(fn())

    ts = [threading.Thread(target=run, args=(i,)) for i in range(threads)]
    for t in ts:
        t.start()
    for t in ts:
        t.join()
    if any(g != want for g in got):
        raise SystemExit(f"{name}: an answer drawn on {threads} threads differs from the one-thread answer")
    if isinstance(want, str) and want.lstrip().startswith("{") and '"error"' in want[:200]:
        raise SystemExit(f"{name}: error reply {want[:200]}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--calls", type=int, default=4, help="calls per thread in a round")
    ap.add_argument("--cases", default="bar,line,frame,ml")
    a = ap.parse_args()
    print(f"{os.cpu_count()} cores, {a.threads} threads, {a.calls} calls per thread; load average {load()}")
    for key in a.cases.split(","):
        name, fn = CASES[key]()
        check(name, fn, a.threads)
        print(f"\n{name}: answers on {a.threads} threads match one thread's")
        ratios = []
        for r in range(a.rounds):
            one, one_cpu = on_threads(fn, 1, a.calls)
            many, many_cpu = on_threads(fn, a.threads, a.calls)
            ratio = (a.threads * a.calls / many) / (a.calls / one)
            ratios.append(ratio)
            print(f"  round {r + 1}: 1 thread {a.calls / one:7.2f} calls/s ({one_cpu / a.calls * 1e3:6.1f} ms CPU a call)"
                  f"   {a.threads} threads {a.threads * a.calls / many:7.2f} calls/s "
                  f"({many_cpu / (a.threads * a.calls) * 1e3:6.1f} ms CPU a call)   {ratio:.2f}x   load {load()}")
        print(f"  {a.threads} threads over 1: median {statistics.median(ratios):.2f}x, best {max(ratios):.2f}x")


if __name__ == "__main__":
    main()
