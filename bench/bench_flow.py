"""Sunburst, sankey and parallel-coordinates page time against plotly, in one run.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_flow.py [--reps 5]
Sunburst and sankey at 100 and 10,000 nodes (go.Sunburst, go.Sankey), parallel
coordinates at 1,000 and 100,000 rows on 6 axes (go.Parcoords). Each time is the
median of the runs for a complete HTML page (plotly without its script bundle);
the JSON encoding of the korvanth payload is included in its time.
"""
import argparse
import json
import statistics
import time


def timed(fn, reps):
    runs = []
    for _ in range(reps):
        t = time.perf_counter()
        fn()
        runs.append(time.perf_counter() - t)
    return statistics.median(runs)


def tree(n):
    # A three-level hierarchy: about sqrt(n) branches, the rest leaves.
    labels, parents, values = ["root"], [""], [0.0]
    branches = max(1, int(n ** 0.5))
    for b in range(branches):
        labels.append(f"b{b}")
        parents.append("root")
        values.append(0.0)
    i = 0
    while len(labels) < n:
        labels.append(f"l{i}")
        parents.append(f"b{i % branches}")
        values.append(1.0 + (i * 7919) % 97)
        i += 1
    return labels, parents, values


def flow(n):
    # Four layers of n/4 nodes, each node linked to two in the next layer.
    layer = max(1, n // 4)
    src, tgt, w = [], [], []
    for L in range(3):
        for k in range(layer):
            s = L * layer + k
            for d in (0, 1):
                src.append(s)
                tgt.append((L + 1) * layer + (k + d * 7) % layer)
                w.append(1.0 + (s * 31 + d) % 17)
    return [f"n{i}" for i in range(4 * layer)], src, tgt, w


def rows(n, axes=6):
    return [[((i * (k + 3) * 7919) % 1000) / 10.0 for k in range(axes)] for i in range(n)]


def korv(name, payload):
    import korvanth
    return korvanth._korv_call(name, json.dumps(payload))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--reps", type=int, default=5)
    args = ap.parse_args()
    import plotly.graph_objects as go

    cases = []
    for n in (100, 10_000):
        labels, parents, values = tree(n)
        cases.append((f"sunburst {n} nodes",
                      lambda l=labels, p=parents, v=values: korv("sunburst", {"labels": l, "parents": p, "values": v}),
                      lambda l=labels, p=parents, v=values: go.Figure(go.Sunburst(labels=l, parents=p, values=v))
                      .to_html(include_plotlyjs=False)))
    for n in (100, 10_000):
        labels, src, tgt, w = flow(n)
        cases.append((f"sankey {len(labels)} nodes",
                      lambda l=labels, s=src, t=tgt, w=w: korv("sankey", {"labels": l, "edges_i": s, "edges_j": t,
                                                                         "edges_w": w}),
                      lambda l=labels, s=src, t=tgt, w=w: go.Figure(go.Sankey(
                          node=dict(label=l), link=dict(source=s, target=t, value=w))).to_html(include_plotlyjs=False)))
    for n in (1_000, 100_000):
        data = rows(n)
        axes = [f"a{k}" for k in range(6)]
        names = [f"s{i}" for i in range(n)]
        cols = list(zip(*data))
        cases.append((f"parallel {n} rows",
                      lambda d=data, a=axes, s=names: korv("parallel", {"axes": a, "series": d, "series_names": s}),
                      lambda c=cols, a=axes: go.Figure(go.Parcoords(dimensions=[dict(label=a[k], values=list(c[k]))
                                                                                for k in range(6)]))
                      .to_html(include_plotlyjs=False)))

    print(f"{'case':<24}{'korvanth ms':>14}{'plotly ms':>12}{'plotly/korvanth':>18}{'page KB':>10}")
    for label, k, p in cases:
        k()
        p()
        tk, tp = timed(k, args.reps), timed(p, args.reps)
        print(f"{label:<24}{tk * 1e3:>14.2f}{tp * 1e3:>12.2f}{tp / tk:>18.1f}{len(k()) / 1024:>10.0f}")


if __name__ == "__main__":
    main()
