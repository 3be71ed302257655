"""A chain of ten page edits on a page of about 1 MB, against the same
annotations drawn with matplotlib and plotly (one run, by hand)."""
import json
import statistics
import time

import korvanth

N = 2500  # bars: the page comes out near 1 MB


def timed(f, repeat=5):
    runs = []
    for _ in range(repeat):
        t = time.perf_counter()
        f()
        runs.append(time.perf_counter() - t)
    return statistics.median(runs)


def main():
    payload = {"labels": [f"c{i}" for i in range(N)], "values": [(i * 37) % 101 for i in range(N)], "title": "Bench"}
    chart = korvanth.Chart(korvanth._korv_call("bar", json.dumps(payload)))
    print(f"page size: {len(chart.html) / 1e6:.2f} MB")

    def chain():
        return (chart.sigma_bands().stats_badge().reference_band(10, 60).rolling_median(5).turning_points()
                .text_angle(30).dim_others([1, 2, 3]).stamp("W").flourish().mask_circle())

    out = chain()
    print(f"chained page size: {len(out.html) / 1e6:.2f} MB")
    print(f"korvanth, 10 edits:          {timed(chain) * 1e3:8.2f} ms")
    print(f"korvanth, hstack of two:     {timed(lambda: chart.hstack(chart)) * 1e3:8.2f} ms")
    print(f"korvanth, downsample to 500: {timed(lambda: chart.downsample(500)) * 1e3:8.2f} ms")

    try:
        import plotly.graph_objects as go

        def plotly_chain():
            fig = go.Figure(go.Bar(x=payload["labels"], y=payload["values"]))
            fig.add_hrect(y0=10, y1=60, opacity=0.12)
            fig.add_hline(y=50)
            fig.add_annotation(text="W", x=0.5, y=0.5, xref="paper", yref="paper", showarrow=False, opacity=0.08)
            return fig.to_html(include_plotlyjs=False)
        print(f"plotly, bars + 3 annotations to HTML: {timed(plotly_chain, 3) * 1e3:8.2f} ms")
    except ImportError:
        print("plotly not installed")
    try:
        import io

        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt

        def mpl_chain():
            fig, ax = plt.subplots(figsize=(9, 5))
            ax.bar(range(N), payload["values"])
            ax.axhspan(10, 60, alpha=0.12)
            ax.axhline(50, linestyle="--")
            ax.text(0.5, 0.5, "W", transform=ax.transAxes, alpha=0.08, fontsize=72, ha="center")
            buf = io.StringIO()
            fig.savefig(buf, format="svg")
            plt.close(fig)
            return buf.getvalue()
        print(f"matplotlib, bars + 3 annotations to SVG: {timed(mpl_chain, 3) * 1e3:8.2f} ms")
    except ImportError:
        print("matplotlib not installed")


if __name__ == "__main__":
    main()
