"""The C interface's fast outputs against plotly and matplotlib, one run.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_fast_chart.py [--skip-mpl]
Through ctypes, as a C caller would: korv_create_fast_chart (an SVG of bar
marks, the default group loaded first) and korv_fast_build_html (a whole bar
page) at 10, 1,000 and 100,000 values, against plotly's go.Bar to_html and
matplotlib's bar chart saved as SVG. The C arrays are built once per size,
as a C caller holds them already; each timed call includes the ctypes call,
reading the returned string and releasing it. Each page is checked once
(its last item drawn, as many marks as it says it drew) and the marks it
drew are printed: a page past its budget draws each pixel column's first,
last, least and greatest bar, where the peers' pages hold every value.
"""
import argparse
import ctypes
import io
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(__file__))
from _timing import timed  # noqa: E402

import korvanth  # noqa: E402

SIZES = [10, 1_000, 100_000]

LIB = ctypes.CDLL(korvanth.__file__)
LIB.korv_create_fast_chart.restype = ctypes.c_void_p
LIB.korv_create_fast_chart.argtypes = [ctypes.c_int32, ctypes.c_char_p, ctypes.c_void_p, ctypes.c_void_p,
                                       ctypes.c_uint32]
LIB.korv_fast_export_create.restype = ctypes.c_void_p
LIB.korv_fast_export_create.argtypes = [ctypes.c_int32, ctypes.c_int32, ctypes.c_char_p]
LIB.korv_fast_build_html.restype = ctypes.c_void_p
LIB.korv_fast_build_html.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t]
LIB.korv_free_html.argtypes = [ctypes.c_void_p]
LIB.korv_show_chart_data.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint32, ctypes.c_char_p,
                                     ctypes.c_char_p, ctypes.c_void_p]


def data(n):
    labels = [f"c{i}" for i in range(n)]
    values = [((i * 7919) % 1000) / 10.0 for i in range(n)]
    return labels, values


def c_args(labels, values):
    n = len(values)
    return (ctypes.c_char_p * n)(*[s.encode() for s in labels]), (ctypes.c_double * n)(*values)


def korv_fast_chart(l, v, n):
    p = LIB.korv_create_fast_chart(2, b"Bench", l, v, n)
    n = len(ctypes.string_at(p))
    LIB.korv_free_html(p)
    return n


def korv_fast_html(handle, l, v, n):
    p = LIB.korv_fast_build_html(handle, l, v, n)
    n = len(ctypes.string_at(p))
    LIB.korv_free_html(p)
    return n


def drawn_marks(l, v, n, handle):
    """The bars each page drew, checked: the last item among them."""
    p = LIB.korv_create_fast_chart(2, b"Bench", l, v, n)
    svg = ctypes.string_at(p).decode()
    LIB.korv_free_html(p)
    marks = [int(i) for i in re.findall(r'<rect [^>]*data-index="(\d+)"', svg)]
    if not marks or marks[-1] != n - 1 or len(set(marks)) != len(marks):
        sys.exit(f"fast chart at {n}: wrong answer (its marks end at {marks[-1:]})")
    p = LIB.korv_fast_build_html(handle, l, v, n)
    html = ctypes.string_at(p).decode()
    LIB.korv_free_html(p)
    state = json.loads(re.search(r"window.__KORVANTH_STATE__=(.*?)</script>", html, re.S).group(1))
    bars = html.count("<rect ") - 1  # the background's
    if state["l"][-1] != f"c{n - 1}" or len(state["l"]) != bars:
        sys.exit(f"fast html at {n}: wrong answer ({bars} bars, {len(state['l'])} stated)")
    return len(marks), bars


def plotly_html(labels, values):
    import plotly.graph_objects as go
    return len(go.Figure(go.Bar(x=labels, y=values)).to_html(include_plotlyjs=False, full_html=True))


def mpl_svg(labels, values):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots()
    ax.bar(range(len(values)), values)
    buf = io.StringIO()
    fig.savefig(buf, format="svg")
    plt.close(fig)
    return len(buf.getvalue())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--skip-mpl", action="store_true")
    args = ap.parse_args()
    # The bar marks come with the default group, which a show function loads;
    # with no display it opens no window.
    os.environ.pop("DISPLAY", None)
    os.environ.pop("WAYLAND_DISPLAY", None)
    LIB.korv_show_chart_data((ctypes.c_char_p * 1)(b"x"), (ctypes.c_double * 1)(1), 1, b"t", b"default", None)
    handle = LIB.korv_fast_export_create(1200, 600, b"Bench")
    print(f"{'values':>8} {'fast_chart':>11} {'fast_html':>11} {'plotly':>11} {'matplotlib':>11} "
          f"{'plotly/chart':>13} {'plotly/html':>12} {'mpl/chart':>10} {'bars drawn (chart, html)':>26}")
    for n in SIZES:
        labels, values = data(n)
        reps = 30 if n <= 1_000 else 3
        l, v = c_args(labels, values)
        marks = drawn_marks(l, v, n, handle)
        t_chart = timed(lambda: korv_fast_chart(l, v, n), reps)
        t_html = timed(lambda: korv_fast_html(handle, l, v, n), reps)
        t_plotly = timed(lambda: plotly_html(labels, values), max(1, reps // 3))
        t_mpl = float("nan") if args.skip_mpl else timed(lambda: mpl_svg(labels, values), 1 if n > 1_000 else 5)
        print(f"{n:>8} {t_chart * 1e3:>9.3f}ms {t_html * 1e3:>9.3f}ms {t_plotly * 1e3:>9.1f}ms "
              f"{t_mpl * 1e3:>9.1f}ms {t_plotly / t_chart:>12.0f}x {t_plotly / t_html:>11.0f}x "
              f"{t_mpl / t_chart:>9.0f}x {marks[0]:>12,} {marks[1]:>12,}")


if __name__ == "__main__":
    main()
