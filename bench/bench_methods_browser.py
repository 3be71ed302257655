"""A chain of 10 browser-side Chart edits on a 1 MB bar page, against plotly.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_methods_browser.py
korvanth: mean, median, trend line, value line, threshold markers, value
labels, recolouring by value, legend, zoom and dimming, each returning a new
Chart. plotly: the nearest settings on a figure with as many bars (lines,
annotations, text, marker colours, legend, drag mode, opacity), then to_html
once (the page a plotly user gets after editing).
"""
import json
import os
import sys

import korvanth

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _timing import timed  # noqa: E402


def page_of(mb):
    n = 200
    while True:
        labels = [f"category {i}" for i in range(n)]
        values = [(i * 37) % 101 for i in range(n)]
        page = korvanth._korv_call("bar", json.dumps({"labels": labels, "values": values, "title": "T"}))
        if len(page) >= mb * 1_000_000:
            return page, labels, values
        n = int(n * mb * 1_000_000 / len(page) * 1.05) + 1


def chain(c):
    return (c.mean().median().trendline().grid_at(50, label="Target").threshold_crossings(60)
            .text_auto(".0f").gradient("viridis").legend("bottom").zoom().dim_above(90))


def main():
    page, labels, values = page_of(1)
    chart = korvanth.Chart(page)
    reps = 30
    kv = timed(lambda: chain(chart), reps) * 1e3
    print(f"page {len(page) / 1e6:.2f} MB, {len(labels)} bars; median of {reps} runs, ms per chain of 10 edits")
    print(f"  korvanth chain      {kv:9.3f}")
    try:
        import plotly.graph_objects as go
    except ImportError:
        print("  plotly              (not installed)")
        return
    fig = go.Figure(go.Bar(x=labels, y=values))
    mean = sum(values) / len(values)
    srt = sorted(values)
    med = (srt[len(srt) // 2] + srt[(len(srt) - 1) // 2]) / 2

    def plotly_chain():
        f = go.Figure(fig)
        f.add_hline(y=mean, line_dash="dash", line_color="#ef4444", annotation_text=f"μ {mean:.2f}")
        f.add_hline(y=med, line_dash="dot", line_color="#6366f1", annotation_text=f"Med {med:.2f}")
        f.add_shape(type="line", x0=0, x1=len(values) - 1, y0=values[0], y1=values[-1], line_color="#10b981")
        f.add_hline(y=50, line_color="#64748b", annotation_text="Target")
        f.add_hline(y=60, line_dash="dot", line_color="#94a3b8")
        f.update_traces(texttemplate="%{y:.0f}", textposition="outside")
        f.update_traces(marker_color=values, marker_colorscale="Viridis")
        f.update_layout(showlegend=True, legend_orientation="h")
        f.update_layout(dragmode="zoom")
        f.update_traces(marker_opacity=[0.2 if v > 90 else 1 for v in values])
        return f.to_html(include_plotlyjs=False)

    pv = timed(plotly_chain, 5) * 1e3
    print(f"  plotly edits+html   {pv:9.3f}")


if __name__ == "__main__":
    main()
