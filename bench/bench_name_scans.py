"""Charts that number every point's name among many: the split bubble (each
point's x category, y category and group) and the facet scatter (one panel
per name), at 3,000 and 30,000 distinct names, beside plotly express.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_name_scans.py [--reps 3] [--sizes 3000 30000]
Single calls, rotated round by round with an untimed gc.collect() before
each (bench/_timing.rotated); every answer is checked (marks drawn) before
anything is timed, and the growth from the smaller size to the larger is
printed: 10x is linear, 100x a search per point. Past its budget a page
draws fewer marks (bench/_drawn.py): each row says what its page drew, and
its marks are checked against the whole request's points; where the larger
page is cut, its growth is of a call that lays out fewer points.

Peers: the split bubble beside px.scatter of the x and y categories sized by
the sizes and coloured by the group (categorical axes, one trace per
group); the facet scatter beside px.scatter coloured by each point's name
code (one trace). plotly's own facets (facet_col) take 4.8 s for 100 names
and make one subplot per name, and a colour per name one trace per name
(15 s for 3,000): neither reaches these sizes, so the peer is the one trace
a user with that many names would draw.
"""
import argparse
import json
import re

import pandas as pd

from _drawn import drawn, marks_agree, shown
from _timing import rotated


def names(n, distinct, prefix):
    # every one of `distinct` names, in a scattered order (7919 is prime)
    return [f"{prefix}{i * 7919 % distinct}" for i in range(n)]


SPLIT = re.compile(r'<path data-idx="\d+" data-lbl="([^"]*)" data-v="([^"]*)" data-r="([^"]*)" data-c="([^"]*)"')
FACET = re.compile(r'<circle data-idx="\d+" data-x="([^"]*)" data-y="([^"]*)" data-lbl="([^"]*)"')


def split_case(n):
    import korvanth
    import plotly.express as px
    xs, ys, groups = names(n, n, "x"), names(n, 10, "y"), names(n, 3, "g")
    sizes = [float(1 + i % 7) for i in range(n)]
    payload = json.dumps({"variant": "split", "sizes": sizes, "categories": groups, "x_categories": xs,
                          "y_categories": ys})
    df = pd.DataFrame({"x": xs, "y": ys, "s": sizes, "g": groups})

    def korv():
        return korvanth._korv_call("bubble", payload)

    def peer():
        fig = px.scatter(df, x="x", y="y", size="s", color="g")
        return fig.to_html(include_plotlyjs=False, full_html=True)

    # each point by its x category (one a point): its group, size and y category
    want = dict(zip(xs, zip(groups, map(shown, sizes), ys))).get

    def check(d):
        return marks_agree(d, [(c, (g, v, r)) for g, v, r, c in SPLIT.findall(d.page)], xs, want)

    return ("bubble split", "bubble", payload, korv, check, peer, lambda p: p.count('"legendgroup":"g') == 3)


def facet_case(n):
    import korvanth
    import plotly.express as px
    hue = names(n, n, "f")
    x = [float(i % 13) for i in range(n)]
    y = [float(i % 17) for i in range(n)]
    payload = json.dumps({"x": x, "y": y, "categories": hue, "variant": "facet"})
    df = pd.DataFrame({"x": x, "y": y, "code": pd.factorize(pd.Series(hue))[0]})

    def korv():
        return korvanth._korv_call("scatter", payload)

    def peer():
        fig = px.scatter(df, x="x", y="y", color="code")
        return fig.to_html(include_plotlyjs=False, full_html=True)

    # each point by its name (one a point): its x and y
    want = dict(zip(hue, zip(map(shown, x), map(shown, y)))).get

    def check(d):
        return marks_agree(d, [(f, (a, b)) for a, b, f in FACET.findall(d.page)], hue, want)

    return ("scatter facet", "scatter", payload, korv, check, peer,
            lambda p: '"marker":{"color":[' in p and '"coloraxis":"coloraxis"' in p)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--reps", type=int, default=3)
    ap.add_argument("--sizes", type=int, nargs=2, default=[3_000, 30_000])
    a = ap.parse_args()
    import korvanth  # noqa: F401  (loaded before timing)
    import plotly.express  # noqa: F401
    for make in (split_case, facet_case):
        first = None
        for n in a.sizes:
            title, call, text, korv, check, peer, peer_check = make(n)
            d = drawn(call, text, n)
            assert check(d), f"{title} at {n}: wrong answer ({d})"
            assert peer_check(peer()), f"{title} at {n}: the peer drew something else"
            times = rotated([korv, peer], a.reps)
            row = f"{title:<14} {n:>7,} names  korvanth {times[0] * 1e3:>8.1f} ms   plotly {times[1] * 1e3:>8.1f} ms"
            if first:
                row += f"   growth korvanth {times[0] / first[0]:.1f}x, plotly {times[1] / first[1]:.1f}x"
            else:
                first = times
            print(row + ("" if d.kind == "whole" else f"   (page: {d})"), flush=True)


if __name__ == "__main__":
    main()
