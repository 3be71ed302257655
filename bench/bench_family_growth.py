"""Page time of the families that used to grow faster than n log n, at three
sizes each, with the growth per 10x; --other DIR times another build (for
example one from before a change) beside this one, each in its own child
interpreter, and --check compares the pages of the two builds.

Run by hand:
    PYTHONPATH=build/python /usr/bin/python3 bench/bench_family_growth.py [--other DIR] [--only NAME ...]
The linkage families (dendrogram, clustered heatmap) count labels, the
radial web groups, the density levels categories, the facet grid facets, the
others items. Inputs are seeded; the timed call is `_korv_call` on JSON text
made beforehand.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _timing import this_and_other  # noqa: E402

CASES = {
    "bubble": [1_000, 10_000, 100_000],
    "dendrogram": [100, 1_000, 3_000],
    "cluster_heatmap": [100, 1_000, 3_000],
    "wordcloud": [1_000, 10_000, 100_000],
    "wordcloud_bubble": [1_000, 10_000, 100_000],
    "funnel": [1_000, 10_000, 100_000],
    "slope": [1_000, 10_000, 100_000],
    "icicle": [1_000, 10_000, 100_000],
    "sunburst3d": [1_000, 10_000, 100_000],
    "pie3d": [1_000, 10_000, 100_000],
    "ternary": [1_000, 10_000, 100_000],
    "chord": [1_000, 10_000, 20_000],
    # a group, a category or a facet value a point: a thread between every
    # two groups, a density map or a whole chart for each
    "web_radial": [300, 1_000, 3_000],
    "kde_levels": [300, 1_000, 3_000],
    "facet": [300, 1_000, 3_000],
}

CHILD = r"""
import hashlib, json, random, time
import korvanth
cases = CASES_HERE
check = CHECK_HERE

def payload(name, n):
    rnd = random.Random(n)
    labels = [f"i{i}" for i in range(n)]
    vals = [rnd.randint(1, 1000) for _ in range(n)]
    if name == "bubble":
        return "circle_pack", {"labels": labels, "values": vals, "variant": "bubble"}
    if name == "dendrogram":
        return "dendrogram", {"labels": labels, "matrix": [[rnd.uniform(0, 100) for _ in range(4)] for _ in range(n)]}
    if name == "cluster_heatmap":
        return "heatmap", {"labels": labels, "col_labels": [f"c{j}" for j in range(8)],
                           "values": [rnd.randint(0, 50) for _ in range(n * 8)], "variant": "cluster"}
    if name == "wordcloud":
        return "wordcloud", {"words": [f"w{i}" for i in range(n)], "frequencies": vals}
    if name == "wordcloud_bubble":
        return "wordcloud", {"words": [f"w{i}" for i in range(n)], "frequencies": vals, "variant": "bubble"}
    if name == "funnel":
        return "funnel", {"labels": labels, "values": sorted(vals, reverse=True)}
    if name == "slope":
        return "slope", {"labels": labels, "left": vals, "right": [rnd.randint(1, 1000) for _ in range(n)]}
    if name in ("icicle", "sunburst3d"):
        parents = ["" if i < 10 else f"i{(i - 10) // 10}" for i in range(n)]
        return name, {"labels": labels, "parents": parents, "values": vals}
    if name == "pie3d":
        return "pie3d", {"labels": labels, "values": vals}
    if name == "ternary":
        return "scatterternary", {"x": [rnd.random() for _ in range(n)], "y": [rnd.random() for _ in range(n)],
                                  "z": [rnd.random() for _ in range(n)]}
    if name == "chord":
        # rows of five flows each: the groups past the cap are cut
        return "chord", {"labels": labels, "matrix": [[rnd.randint(0, 9) for _ in range(5)] for _ in range(n)]}
    if name == "web_radial":
        return "plot_web", {"labels": labels, "categories": [f"g{i}" for i in range(n)], "x": [i % 50 for i in range(n)],
                            "y": [1 + i % 7 for i in range(n)], "sizes": [5] * n, "variant": "radial"}
    if name == "kde_levels":
        return "kde", {"x": [rnd.uniform(0, 10) for _ in range(n)], "y": [rnd.uniform(0, 10) for _ in range(n)],
                       "categories": labels, "variant": "levels"}
    if name == "facet":
        return "facet", {"family": "bar", "facet_by": labels, "labels": ["Q1"] * n, "values": vals}
    raise KeyError(name)

# Every case once first, so each page takes the same chart id in both builds;
# the small cases then get the best of a few more calls.
out, texts = {}, {}
for name, sizes in cases.items():
    for n in sizes:
        call, body = payload(name, n)
        text = json.dumps(body)
        t = time.perf_counter()
        page = korvanth._korv_call(call, text)
        secs = time.perf_counter() - t
        texts[f"{name} {n}"] = (call, text)
        out[f"{name} {n}"] = [secs, hashlib.sha256(page.encode("utf-8", "surrogatepass")).hexdigest()[:16] if check else ""]
for key, (call, text) in texts.items():
    if out[key][0] < 0.2:
        for _ in range(3):
            t = time.perf_counter()
            korvanth._korv_call(call, text)
            out[key][0] = min(out[key][0], time.perf_counter() - t)
print(json.dumps(out))
"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--other", help="folder of another module build to time beside this one")
    ap.add_argument("--only", nargs="*", help="family names to run")
    ap.add_argument("--check", action="store_true", help="also compare the two builds' pages")
    a = ap.parse_args()
    cases = {k: v for k, v in CASES.items() if not a.only or k in a.only}
    code = CHILD.replace("CASES_HERE", repr(cases)).replace("CHECK_HERE", repr(a.check))
    here, other = this_and_other(code, a.other)
    print(f"{'family':16} {'n':>7} {'s':>9} {'x per 10x':>9}" + (f" {'other s':>9} {'speed-up':>8}" if other else ""))
    for name, sizes in cases.items():
        prev = None
        for n in sizes:
            s, h = here[f"{name} {n}"]
            grow = f"{(s / prev[1]) ** (1 / __import__('math').log10(n / prev[0])):9.1f}" if prev else " " * 9
            row = f"{name:16} {n:7} {s:9.4f} {grow}"
            if other:
                so, ho = other[f"{name} {n}"]
                row += f" {so:9.4f} {so / s:8.1f}"
                if a.check:
                    row += "  same page" if h == ho else "  PAGE DIFFERS"
            print(row, flush=True)
            prev = (n, s)


if __name__ == "__main__":
    main()
