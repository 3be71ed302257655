"""The clustered heatmap of an n x n matrix against scipy's average linkage of
both axes with their leaf orders, n in 300, 600 and 1000, in one run.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_cluster_heatmap.py [--rounds 5]
korvanth's figure is the whole call (JSON text in, distances, both
linkages, the page out) at the default size; scipy's is
linkage(m, "average") and linkage(m.T, "average") with leaves_list of each.
Single calls, rotated round by round, an untimed gc.collect() before each.
Every answer is checked against scipy's leaves: each timed page's blocks of
rows and columns name their first and last leaf, and one more page, whose
blocks hold at most two rows and two columns, gives the whole orders.
"""
import argparse
import json
import os
import re
import sys

import numpy as np
from scipy.cluster.hierarchy import leaves_list, linkage

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _timing import rotated  # noqa: E402

import korvanth  # noqa: E402

CELL = re.compile(r'<rect data-idx="(\d+)" data-v="[^"]*" data-r="([^"]*)" data-c="([^"]*)"')


def names(card):
    return [int(x[1:]) for x in card.split(" \u2013 ")]


def block_ends(page):
    """Each block's first and last row, and first and last column, in order."""
    cells = CELL.findall(page)
    cols = sum(1 for c in cells if c[1] == cells[0][1])
    rows = [names(r) for k, (i, r, c) in enumerate(cells) if k % cols == 0]
    return rows, [names(c) for (i, r, c) in cells[:cols]]


def ends_agree(blocks, order):
    k = order.index(blocks[0][-1]) + 1  # the rows (columns) a block holds
    return all(b[0] == order[j * k] and b[-1] == order[min(len(order), (j + 1) * k) - 1] for j, b in enumerate(blocks))


def page_orders(payload):
    """Row and column leaf orders of a page drawn in blocks of at most 2 x 2."""
    page = korvanth._korv_call("heatmap", json.dumps(dict(payload, width=800, height=800)))
    cells = CELL.findall(page)
    cols = sum(1 for c in cells if c[1] == cells[0][1])
    rows = [r for k, (i, r, c) in enumerate(cells) if k % cols == 0]
    first = [c for (i, r, c) in cells[:cols]]
    return [x for r in rows for x in names(r)], [x for c in first for x in names(c)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--sizes", default="300,600,1000")
    args = ap.parse_args()
    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    print(f"{'n':>6} {'korvanth s':>11} {'scipy s':>9} {'korvanth/scipy':>15}  leaf orders")
    for n in [int(s) for s in args.sizes.split(",")]:
        m = np.random.default_rng(1).random((n, n)).round(4)
        payload = {"labels": [f"r{i}" for i in range(n)], "col_labels": [f"c{i}" for i in range(n)],
                   "values": m.ravel().tolist(), "variant": "cluster"}
        text = json.dumps(payload)
        pages, answers = [], []

        def ours():
            pages.append(korvanth._korv_call("heatmap", text))

        def theirs():
            answers.append((leaves_list(linkage(m, "average")).tolist(), leaves_list(linkage(m.T, "average")).tolist()))

        k, s = rotated([ours, theirs], args.rounds)
        want = answers[0]
        rows, cols = page_orders(payload)
        same = rows == want[0] and cols == want[1] and all(a == want for a in answers)
        for page in pages:
            r_blocks, c_blocks = block_ends(page)
            same = same and ends_agree(r_blocks, want[0]) and ends_agree(c_blocks, want[1])
        pages.clear()
        print(f"{n:>6} {k:>11.3f} {s:>9.3f} {k / s:>15.2f}  {'equal' if same else 'DIFFER'}")
        if not same:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
