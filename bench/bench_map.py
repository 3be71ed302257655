"""Choropleth of every country: korvanth against plotly go.Choropleth.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_map.py
One value for each country of the embedded map (two-letter codes for
korvanth, the matching three-letter codes for plotly). Prints the median page
time of each library, the ratio, and the page sizes. A korvanth page carries
every outline of the map; a plotly page carries none (its browser script
fetches the country shapes when the page is shown), so its size is given with
and without plotly.js inlined. Each library runs in its own interpreter.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CODES = os.path.join(ROOT, "tools", "worldmap", "node_modules", "i18n-iso-countries", "codes.json")


def countries():
    import korvanth
    page = korvanth._korv_call("choropleth", json.dumps({"labels": ["FR"], "values": [1]}))
    del page
    svg = os.path.join(os.environ.get("KORV_BUILD_DIR", os.path.join(ROOT, "build")), "generated", "worldmap",
                       "world_map.svg")
    with open(svg, encoding="utf-8") as f:
        text = f.read()
    two = [c for d, c in re.findall(r'd="([^"]*)"\ntitle="[^"]*"\nid="([A-Z]{2})"', text) if d]
    with open(CODES, encoding="utf-8") as f:
        three = {row[0]: row[1] for row in json.load(f)}
    pairs = [(c, three[c]) for c in two if c in three]
    values = [float((i * 7919) % 1000) / 10.0 for i in range(len(pairs))]
    return pairs, values


def timed(fn, reps):
    runs = []
    for _ in range(reps):
        t = time.perf_counter()
        fn()
        runs.append(time.perf_counter() - t)
    return statistics.median(runs)


def child(lib, reps):
    pairs, values = countries()
    if lib == "korvanth":
        import korvanth
        payload = json.dumps({"labels": [a for a, _ in pairs], "values": values})
        fn = lambda: korvanth._korv_call("choropleth", payload)  # noqa: E731
        size = len(fn().encode())
        extra = None
    else:
        import plotly.graph_objects as go

        def fn(inline=False):
            fig = go.Figure(go.Choropleth(locations=[b for _, b in pairs], z=values, locationmode="ISO-3"))
            return fig.to_html(include_plotlyjs=inline)
        size = len(fn().encode())
        extra = len(fn(True).encode())
    fn()
    t = timed(fn, reps)
    print(json.dumps({"lib": lib, "n": len(pairs), "seconds": t, "bytes": size, "bytes_inlined": extra}))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--reps", type=int, default=15)
    ap.add_argument("--child")
    a = ap.parse_args()
    if a.child:
        child(a.child, a.reps)
        return
    res = {}
    for lib in ("korvanth", "plotly"):
        out = subprocess.run([sys.executable, __file__, "--child", lib, "--reps", str(a.reps)],
                             capture_output=True, text=True, check=True)
        res[lib] = json.loads(out.stdout.strip().splitlines()[-1])
    k, p = res["korvanth"], res["plotly"]
    print(f"choropleth of {k['n']} countries, median of {a.reps}")
    print(f"  korvanth   {k['seconds'] * 1000:8.2f} ms   page {k['bytes'] / 1e6:6.2f} MB (self-contained, outlines inlined)")
    print(f"  plotly     {p['seconds'] * 1000:8.2f} ms   page {p['bytes'] / 1e6:6.2f} MB without plotly.js, "
          f"{p['bytes_inlined'] / 1e6:6.2f} MB with it (shapes fetched at view time)")
    print(f"  plotly / korvanth time: {p['seconds'] / k['seconds']:.1f}x")


if __name__ == "__main__":
    main()
