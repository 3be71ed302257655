"""The clustered heatmap of an n x n matrix against scipy's average linkage of
both axes with their leaf orders, n in 300, 600 and 1000, in one run.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_cluster_heatmap.py [--rounds 5]
korvanth's figure is the whole call (JSON text in, distances, both
linkages, the page out) at the default size; scipy's is
linkage(m, "average") and linkage(m.T, "average") with leaves_list of each.
Single calls, rotated round by round, an untimed gc.collect() before each.
Every answer is checked against scipy's leaves. A page past its budget
draws the matrix in blocks of k x k cells (5 x 5 at 1,000 rows), so its
row names cannot be read back one per row; each block's card names the
first and last leaf of its rows and columns, and its value is the mean of
its cells. On every timed page and on one more, drawn larger (its blocks
finer), each block's first and last leaves must be scipy's at those places
of its orders, and its value the mean of the matrix over the leaves scipy
puts in the block; where blocks hold at most two rows and two columns that
is the whole orders.
"""
import argparse
import json
import math
import os
import re
import sys

import numpy as np
from scipy.cluster.hierarchy import leaves_list, linkage

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _timing import rotated  # noqa: E402

import korvanth  # noqa: E402

CELL = re.compile(r'<rect data-idx="\d+" data-v="([^"]*)" data-r="([^"]*)" data-c="([^"]*)"')


def names(card):
    return [int(x[1:]) for x in card.split(" \u2013 ")]


def blocks(page):
    """Each block's value and its first and last row and column leaves, row
    by row of blocks."""
    cells = CELL.findall(page)
    cols = sum(1 for c in cells if c[1] == cells[0][1])
    return [(k // cols, k % cols, float(v), names(r), names(c)) for k, (v, r, c) in enumerate(cells)], cols


def block_size(ends, order):
    # the rows (columns) a block holds: its first block's last leaf's place
    return order.index(ends[-1]) + 1 if ends[-1] in order else 0


def ends(order, start, stop):
    # what a card names of the leaves order[start:stop]
    return [order[start]] if stop - start == 1 else [order[start], order[stop - 1]]


def blocks_agree(page, m, rows, cols):
    """Whether the page's blocks are scipy's leaves: their ends, and their
    values the means of the cells scipy's orders put in them."""
    cells, across = blocks(page)
    if not cells:
        return False
    kr, kc = block_size(cells[0][3], rows), block_size(cells[0][4], cols)
    n_r, n_c = len(rows), len(cols)
    if not kr or not kc or len(cells) != -(-n_r // kr) * -(-n_c // kc) or across != -(-n_c // kc):
        return False
    ordered = m[np.ix_(rows, cols)]
    for i, j, v, r, c in cells:
        r0, r1 = i * kr, min(n_r, (i + 1) * kr)
        c0, c1 = j * kc, min(n_c, (j + 1) * kc)
        if r != ends(rows, r0, r1) or c != ends(cols, c0, c1):
            return False
        if not math.isclose(v, float(ordered[r0:r1, c0:c1].mean()), rel_tol=1e-9, abs_tol=1e-12):
            return False
    return True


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
        finer = korvanth._korv_call("heatmap", json.dumps(dict(payload, width=800, height=800)))
        same = all(a == want for a in answers)
        for page in pages + [finer]:
            same = same and blocks_agree(page, m, *want)
        pages.clear()
        print(f"{n:>6} {k:>11.3f} {s:>9.3f} {k / s:>15.2f}  {'equal' if same else 'DIFFER'}")
        if not same:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
