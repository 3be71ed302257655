"""A chain of overlay edits (lines, bands, labels, trends, markers) on a
1 MB bar page, against the peer.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_methods_marks.py
korvanth: ten chained overlay methods, each returning a new Chart (one copy
of the page per call; the drawing happens in the browser). plotly: the same
ten overlays as add_hline / add_hrect / add_annotation / add_trace calls on
a figure with as many bars, then to_html once.
"""
import json
import statistics
import time

import korvanth


def page_of(mb):
    n = 200
    while True:
        labels = [f"category {i}" for i in range(n)]
        page = korvanth._korv_call("bar", json.dumps({"labels": labels, "values": list(range(1, n + 1))}))
        if len(page) >= mb * 1_000_000:
            return page, n
        n = int(n * mb * 1_000_000 / len(page) * 1.05) + 1


def timed(fn, reps=30):
    runs = []
    for _ in range(reps):
        t = time.perf_counter()
        fn()
        runs.append(time.perf_counter() - t)
    return statistics.median(runs) * 1e3


def chain(c):
    return (c.hline(50, label="Target").iqr_band().value_labels().pct_of_total().moving_average(5)
            .forecast_line(3).annotate_max().pareto_marker().error_bars(2).rank_badges(3))


def main():
    page, n = page_of(1)
    chart = korvanth.Chart(page)
    kv = timed(lambda: chain(chart))
    print(f"page {len(page) / 1e6:.2f} MB, {n} bars; median, ms per chain of 10 overlays")
    print(f"  korvanth chain      {kv:9.3f}")
    try:
        import plotly.graph_objects as go
    except ImportError:
        print("  plotly              (not installed)")
        return
    xs = [f"category {i}" for i in range(n)]
    ys = list(range(1, n + 1))
    fig = go.Figure(go.Bar(x=xs, y=ys))

    def plotly_chain():
        f = go.Figure(fig)
        f.add_hline(y=50, line_dash="dash", annotation_text="Target")
        f.add_hrect(y0=ys[n // 4], y1=ys[3 * n // 4], opacity=0.1, line_width=0)
        f.update_traces(text=[str(v) for v in ys], textposition="outside")
        total = sum(ys)
        f.update_traces(texttemplate=[f"{v / total * 100:.1f}%" for v in ys])
        ma = [sum(ys[max(0, i - 4):i + 1]) / len(ys[max(0, i - 4):i + 1]) for i in range(n)]
        f.add_trace(go.Scatter(x=xs, y=ma, mode="lines"))
        f.add_trace(go.Scatter(x=xs[-1:] + ["f1", "f2", "f3"], y=[ys[-1], n + 1, n + 2, n + 3], mode="lines"))
        f.add_annotation(x=xs[-1], y=ys[-1], text=str(ys[-1]))
        f.add_vline(x=int(n * 0.55))
        f.update_traces(error_y=dict(type="constant", value=2), selector=dict(type="bar"))
        for k in range(3):
            f.add_annotation(x=xs[-1 - k], y=ys[-1 - k], text=str(k + 1))
        return f.to_html(include_plotlyjs=False)

    pl = timed(plotly_chain, reps=5)
    print(f"  plotly edits+html   {pl:9.3f}")


if __name__ == "__main__":
    main()
