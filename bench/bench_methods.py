"""A chain of 10 Chart page edits on a 1 MB bar page, against the peers.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_methods.py
korvanth: ten chained methods, each returning a new Chart (one copy of the
page per call). Python floor: the same ten insertions done with str.replace
on the page text. plotly: the same ten settings as update_layout /
update_traces calls on a figure with as many bars, then to_html once (the
page a plotly user gets after editing).
"""
import json
import statistics
import time

import korvanth


def page_of(mb):
    n = 200
    while True:
        labels = [f"category {i}" for i in range(n)]
        page = korvanth._korv_call("bar", json.dumps({"labels": labels, "values": list(range(n)), "title": "T"}))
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
    return (c.title("Sales").x_label("Month").y_label("Units").bg("#f8fafc").hide_grid()
            .set_font_size(12).margin(16).a11y("Sales", "Units per month").title_color("#334155").responsive())


def floor(page):
    for st in ["<style>.zk-gl{display:none!important}</style>", "<style>svg text{font-size:12px!important}</style>",
               "<style>.zk-ttl{fill:#334155!important}</style>", "<style>svg{width:100%!important}</style>",
               "<style>body{padding:16px!important}</style>", "<style>html,body{background:#f8fafc}</style>"]:
        page = page.replace("</head>", st + "</head>", 1)
    page = page.replace("</body>", "<script>window.__zk_margin_px__=16;</script></body>", 1)
    page = page.replace('class="zk-ttl">T</text>', 'class="zk-ttl">Sales</text>', 1)
    page = page.replace("</svg>", '<text class="zk-xl">Month</text></svg>', 1)
    page = page.replace("</svg>", '<text class="zk-yl">Units</text></svg>', 1)
    return page


def main():
    page, n = page_of(1)
    chart = korvanth.Chart(page)
    kv = timed(lambda: chain(chart))
    fl = timed(lambda: floor(page))
    print(f"page {len(page) / 1e6:.2f} MB, {n} bars; median of 30 runs, ms per chain of 10 edits")
    print(f"  korvanth chain      {kv:9.3f}")
    print(f"  python str.replace  {fl:9.3f}")
    try:
        import plotly.graph_objects as go
    except ImportError:
        print("  plotly              (not installed)")
        return
    fig = go.Figure(go.Bar(x=[f"category {i}" for i in range(n)], y=list(range(n))))

    def plotly_chain():
        f = go.Figure(fig)
        f.update_layout(title="Sales")
        f.update_xaxes(title="Month")
        f.update_yaxes(title="Units")
        f.update_layout(plot_bgcolor="#f8fafc")
        f.update_yaxes(showgrid=False)
        f.update_layout(font_size=12)
        f.update_layout(margin=dict(l=16, r=16, t=16, b=16))
        f.update_layout(meta="Sales")
        f.update_layout(title_font_color="#334155")
        f.update_layout(autosize=True)
        return f.to_html(include_plotlyjs=False)

    pl = timed(plotly_chain, reps=10)
    print(f"  plotly edits+html   {pl:9.3f}")


if __name__ == "__main__":
    main()
