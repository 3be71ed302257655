"""What the page door costs a call: a bar request just short of the size
from which the door weighs it first (drawing shares of it before the whole)
beside one just past it, and bars grown from 10^4 to 10^5 items, past the
budget thinned to the pixel columns they cover, each beside json.loads of
its own text (what any reader of it pays); and a 3D bar chart of 10^5 offset
groups cut to its first items beside a call of those items alone.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_page_door.py [--reps 200]
Single calls, rotated round by round with an untimed gc.collect() before
each (bench/_timing.rotated). Every answer is checked first
(bench/_drawn.py): a page drawn whole has every bar, one past its budget
the labels and values of the whole request at the bars it kept and the
whole values' N, mean and median; a cut page is its kept request's page.
"""
import argparse
import json
import re
import sys

from _drawn import drawn, marks_agree, shown, whole_values_agree
from _timing import rotated

import korvanth

BAR = re.compile(r'<rect data-idx="\d+"(?: data-series="\d+")? data-v="([^"]*)" data-lbl="([^"]*)"')
# the request size from which the door weighs a page first: where the
# budget stops growing with the request (8 MiB at 200 bytes a byte)
WEIGHED = (8 << 20) // 200


def bar_text(n):
    return json.dumps({"labels": [f"l{i}" for i in range(n)], "values": [float(1 + i % 17) for i in range(n)]})


def checked_bar(n):
    text = bar_text(n)
    labels = [f"l{i}" for i in range(n)]
    vals = [float(1 + i % 17) for i in range(n)]
    d = drawn("bar", text, n)
    want = dict(zip(labels, [(shown(v),) for v in vals])).get
    marks = [(k, (v,)) for v, k in BAR.findall(d.page)]
    assert d.kind in ("whole", "thinned") and marks_agree(d, marks, labels, want) and whole_values_agree(d, vals), \
        f"bar of {n} items: wrong answer ({d})"
    return text, d


def threshold(reps):
    under = max(n for n in range(2000, 4000) if len(bar_text(n)) < WEIGHED)
    print(f"bar just short of and past the weighed size ({WEIGHED:,} bytes of request), {reps} rounds")
    for lo, hi in [(under - 60, under), (under, under + 1), (under + 1, under + 61)]:
        (t_lo, _), (t_hi, _) = checked_bar(lo), checked_bar(hi)
        a, b = rotated([lambda: korvanth._korv_call("bar", t_lo), lambda: korvanth._korv_call("bar", t_hi)], reps)
        print(f"  {lo:>6,} bars ({len(t_lo):>6,} B) {a * 1e3:7.3f} ms   {hi:>6,} bars ({len(t_hi):>6,} B) "
              f"{b * 1e3:7.3f} ms   {b / a:5.2f}x")


def growth(reps):
    sizes = [10_000, 20_000, 40_000, 60_000, 100_000]
    texts, pages = {}, {}
    print(f"bar grown, {reps} rounds")
    for n in sizes:
        texts[n], pages[n] = checked_bar(n)
    calls = [lambda t=texts[n]: korvanth._korv_call("bar", t) for n in sizes]
    reads = [lambda t=texts[n]: json.loads(t) for n in sizes]
    times = rotated(calls + reads, reps)
    for n, c, r in zip(sizes, times, times[len(sizes):]):
        print(f"  {n:>7,} bars  call {c * 1e3:7.2f} ms ({c / n * 1e9:5.1f} ns a bar)   "
              f"json.loads {r * 1e3:6.2f} ms   page: {pages[n]}")


def cut_3d(reps):
    n = 100_000
    groups = [f"g{i * 7919 % n}" for i in range(n)]
    vals = [float(1 + i % 17) for i in range(n)]

    def text(k):
        return json.dumps({"labels": ["q", "r"], "series": [[v, 1.0] for v in vals[:k]], "offset_groups": groups[:k],
                           "variant": "grouped_stacked"})
    whole = text(n)
    d = drawn("bar_3d", whole, n)
    assert d.kind == "first" and d.total == n, f"bar_3d of {n} items: not cut ({d})"
    kept = text(d.kept)
    alone = drawn("bar_3d", kept, d.kept)
    # (a page's element ids count the pages drawn before it: its bars are compared)
    bars = f"var BN={2 * d.kept},"
    assert bars in d.page and alone.kind == "whole" and bars in alone.page, "bar_3d: the cut page is not its kept request's"
    a, b = rotated([lambda: korvanth._korv_call("bar_3d", whole), lambda: korvanth._korv_call("bar_3d", kept)], reps)
    print(f"bar_3d of {n:,} offset groups, {reps} rounds: call {a * 1e3:.1f} ms ({d}); "
          f"its first {d.kept:,} alone {b * 1e3:.1f} ms; {a / b:.2f}x")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--reps", type=int, default=200)
    a = ap.parse_args()
    threshold(a.reps)
    growth(max(3, a.reps // 10))
    cut_3d(max(3, a.reps // 40))
    return 0


if __name__ == "__main__":
    sys.exit(main())
