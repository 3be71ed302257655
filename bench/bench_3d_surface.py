"""A 100x100 surface page against plotly's Surface, in one run.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_3d_surface.py
korvanth's figure is the whole call (JSON text in, page out); the JSON text
is built once beforehand and its cost printed apart. plotly's is
Figure(go.Surface(...)).to_html with its script from a CDN link, so both
pages are measured without a bundled library.
"""
import json
import math
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _timing import timed  # noqa: E402

import korvanth  # noqa: E402


def main():
    import plotly.graph_objects as go
    n = 100
    xs = [i * 6.0 / (n - 1) - 3 for i in range(n)]
    m = [[math.sin(x) * math.cos(y) for x in xs] for y in xs]
    t = time.perf_counter()
    payload = json.dumps({"x": xs, "y": xs, "matrix": m})
    js = time.perf_counter() - t
    reps = 5
    k = timed(lambda: korvanth._korv_call("surface", payload), reps)
    p = timed(lambda: go.Figure(go.Surface(x=xs, y=xs, z=m)).to_html(include_plotlyjs="cdn"), reps)
    kp = korvanth._korv_call("surface", payload)
    pp = go.Figure(go.Surface(x=xs, y=xs, z=m)).to_html(include_plotlyjs="cdn")
    print(f"surface {n}x{n}: json {js:.4f}s")
    print(f"  korvanth {k:.4f}s  page {len(kp) / 1e6:.2f} MB")
    print(f"  plotly   {p:.4f}s  page {len(pp) / 1e6:.2f} MB  ({p / k:.1f}x korvanth's time)")


if __name__ == "__main__":
    main()
