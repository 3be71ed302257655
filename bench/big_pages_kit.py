"""Writes one page of many marks for bench_big_pages.mjs: korvanth's or
plotly's, from the same data.

  python3 bench/big_pages_kit.py <family> <count> <korvanth|plotly> <out.html>

Bars and points take scikit-learn's digits pixel values less 8 (0 to 16, so
they cross 0); pie, funnel and the hierarchies take those values plus 1, the
hierarchies as 100 groups sharing the items in turn. Prints one JSON line:
the page's size, the seconds the call took and what korvanth said on stderr.
"""
import contextlib
import io
import json
import os
import sys
import tempfile
import time

GROUPS = 100


def pixels(n):
    from sklearn.datasets import load_digits
    flat = load_digits().data.ravel()
    reps = -(-n // flat.size)
    return [float(v) for v in list(flat) * reps][:n]


def payload(family, n):
    px = pixels(n)
    if family == "bar":
        return {"labels": [str(i) for i in range(n)], "values": [v - 8 for v in px]}
    if family == "scatter":
        return {"x": list(range(n)), "y": [v - 8 for v in px]}
    labels = [f"item {i}" for i in range(n)]
    sizes = [v + 1 for v in px]
    if family in ("pie", "funnel"):
        return {"labels": labels, "values": sizes}
    groups = [f"group {g}" for g in range(GROUPS)]
    return {"labels": groups + labels, "parents": [""] * GROUPS + [groups[i % GROUPS] for i in range(n)],
            "values": [0] * GROUPS + sizes}


def korvanth_page(family, data):
    import korvanth
    # stderr is the process's own: catch it through a file descriptor.
    with tempfile.TemporaryFile(mode="w+") as err:
        saved = os.dup(2)
        os.dup2(err.fileno(), 2)
        try:
            t = time.perf_counter()
            page = korvanth._korv_call(family, json.dumps(data))
            took = time.perf_counter() - t
        finally:
            os.dup2(saved, 2)
            os.close(saved)
        err.seek(0)
        said = [line for line in err.read().splitlines() if line]
    return page, took, said


def plotly_page(family, data):
    import plotly.graph_objects as go
    t = time.perf_counter()
    if family == "bar":
        trace = go.Bar(x=data["labels"], y=data["values"])
    elif family == "scatter":
        trace = go.Scatter(x=data["x"], y=data["y"], mode="markers")
    elif family == "pie":
        trace = go.Pie(labels=data["labels"], values=data["values"])
    elif family == "funnel":
        trace = go.Funnel(y=data["labels"], x=data["values"])
    else:
        kind = {"treemap": go.Treemap, "sunburst": go.Sunburst, "icicle": go.Icicle}[family]
        trace = kind(labels=data["labels"], parents=data["parents"], values=data["values"])
    fig = go.Figure(trace)
    fig.update_layout(width=900, height=480)
    with contextlib.redirect_stderr(io.StringIO()):
        page = fig.to_html(include_plotlyjs=True, full_html=True)
    return page, time.perf_counter() - t, []


def main():
    family, n, side, out = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    data = payload(family, n)
    page, took, said = (korvanth_page if side == "korvanth" else plotly_page)(family, data)
    with open(out, "w", encoding="utf-8") as f:
        f.write(page)
    print(json.dumps({"bytes": len(page.encode("utf-8")), "seconds": took, "stderr": said}))


if __name__ == "__main__":
    main()
