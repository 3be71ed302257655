"""Flow nodes as tall as the flow through them, bands of one thickness, and
circle packs whose radii do not depend on the unit of their values: every
variant of the sankey, parcats and circle-pack families, in the current
build and in both files of the earlier one."""
import json
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth
from catalog_kit import demo_call
from earlier_kit import FILES, run_json

NS = "{http://www.w3.org/2000/svg}"
BUILDS = ("current",) + FILES

DRAW = r"""
import json, korvanth
cases = json.loads(%r)
table = json.loads(korvanth._params_json())
pages = {}
for name, (family, payload) in cases.items():
    for v in table.get(family, []):
        pages[name + "/" + v] = korvanth._korv_call(family, json.dumps(dict(payload, variant=v)))
print(json.dumps(pages))
"""


def draw(build, cases):
    """{"case/variant": page} of every variant the build has of each case's family."""
    if build != "current":
        return run_json(DRAW % json.dumps(cases), build)
    table = json.loads(korvanth._params_json())
    return {f"{name}/{v}": korvanth._korv_call(family, json.dumps(dict(payload, variant=v)))
            for name, (family, payload) in cases.items() for v in table.get(family, [])}


def svg_of(page):
    return ET.fromstring(page[page.index("<svg"):page.index("</svg>") + 6])


def numbers(d):
    return [float(v) for v in re.findall(r"-?\d+(?:\.\d+)?", d)]


def band_ends(path):
    """(thickness at the source, thickness at the target) of a band's path."""
    d = numbers(path.get("d"))
    return d[15] - d[1], d[9] - d[7]


def flow_through(n, links):
    """The larger of each node's inflow and outflow (one side's sum where it
    has links on one side only)."""
    inflow, outflow = [0.0] * n, [0.0] * n
    for s, t, w in links:
        outflow[s] += w
        inflow[t] += w
    return [max(a, b) for a, b in zip(inflow, outflow)]


def assert_in_proportion(heights, through, bands, weights):
    """Every node at one height per unit of flow through it, every band as
    thick at both ends and at that height per unit of its weight."""
    unit = max(heights) / max(through)
    for i, (h, f) in enumerate(zip(heights, through)):
        # a node of no flow stands at the least height a node is drawn at
        assert abs(h - (f * unit if f else LEAST)) < 0.02, (i, h, f * unit)
    for k, ((t0, t1), w) in enumerate(zip(bands, weights)):
        assert abs(t0 - t1) < 0.015, (k, t0, t1)
        assert abs(t0 - w * unit) < 0.02, (k, t0, w * unit)


LEAST = 4.0


def scaled(payload, key, factor):
    return dict(payload, **{key: [v * factor for v in payload[key]]})


CHAIN = {"labels": ["A", "B", "C"], "edges_i": [0, 1], "edges_j": [1, 2], "edges_w": [10, 10]}
# C takes 10 and passes 7 on: it is sized by the 10.
LEAK = {"labels": list("ABCDE"), "edges_i": [0, 0, 1, 2], "edges_j": [2, 3, 4, 4], "edges_w": [10, 5, 8, 7]}
# B and C merge into D, which splits again and passes through E to F.
MERGE = {"labels": list("ABCDEFG"), "edges_i": [0, 0, 1, 2, 3, 3, 4], "edges_j": [1, 2, 3, 3, 4, 6, 5],
         "edges_w": [6, 4, 6, 4, 7, 3, 7]}
GRID = demo_call("sankey", "basic")[1]
# D has no link: it holds no flow, in any unit.
LONE = dict(CHAIN, labels=["A", "B", "C", "D"])
SANKEYS = {
    "chain": CHAIN, "leak": LEAK, "merge": MERGE, "grid": GRID, "lone": LONE,
    "grid_x1e-2": scaled(GRID, "edges_w", 1e-2), "grid_x1e-6": scaled(GRID, "edges_w", 1e-6),
    "lone_x1e-6": scaled(LONE, "edges_w", 1e-6),
}


@pytest.mark.parametrize("build", BUILDS)
def test_sankey_nodes_hold_their_flow_through_and_bands_one_thickness(build):
    pages = draw(build, {name: ("sankey", p) for name, p in SANKEYS.items()})
    assert len(pages) == 5 * len(SANKEYS)
    heights = {}
    for key, page in pages.items():
        p = SANKEYS[key.split("/")[0]]
        links = list(zip(p["edges_i"], p["edges_j"], p["edges_w"]))
        svg = svg_of(page)
        h = [float(r.get("height")) for r in svg.iter(NS + "rect") if r.get("data-idx") is not None]
        bands = [band_ends(b) for b in svg.iter(NS + "path")]
        assert len(h) == len(p["labels"]) and len(bands) == len(links), key
        assert_in_proportion(h, flow_through(len(h), links), bands, p["edges_w"])
        heights[key] = h
    # the same flows in another unit draw the same nodes
    for key, h in heights.items():
        if "_x" in key:
            base = heights[key.split("_x")[0] + "/" + key.split("/")[1]]
            assert all(abs(a - b) < 0.011 for a, b in zip(h, base)), key


def tips_rows(n=60):
    import plotly.data
    t = plotly.data.tips().head(n)
    return [[str(v) for v in row] for row in t[["sex", "smoker", "day", "time"]].itertuples(index=False)]


@pytest.mark.parametrize("rows", [
    pytest.param(tips_rows(), id="tips"),
    # a category only one row holds, and rows that end early
    pytest.param([["a", "x", "p"], ["a", "y", "p"], ["b", "y", "q"], ["b", "y", "p"], ["c", "x", "q"], ["a"]],
                 id="small"),
    # "d" and "z" stand only in rows that end early: they hold no row
    pytest.param([["a", "x", "p"], ["b", "y", "q"], ["d", "z"]], id="only_incomplete"),
])
def test_parcats_axes_hold_every_row_once(rows):
    axes = ["one", "two", "three", "four"][:len(rows[0])]
    table = json.loads(korvanth._params_json())
    for variant in table["parcats"]:
        svg = svg_of(korvanth._korv_call("parcats", json.dumps(
            {"axes": axes, "category_series": rows, "variant": variant})))
        bars = [r for r in svg.iter(NS + "rect") if r.get("data-idx") is not None]
        complete = [r for r in rows if len(r) >= len(axes)]
        xs = sorted({b.get("x") for b in bars})
        counts = [sum(1 for r in complete if r[xs.index(b.get("x"))] == b.get("data-lbl")) for b in bars]
        ribbons = list(svg.iter(NS + "path"))
        assert_in_proportion([float(b.get("height")) for b in bars], counts, [band_ends(r) for r in ribbons],
                             [float(r.get("data-y")) for r in ribbons])
        # every axis stands as tall as the others (a bar of no row aside)
        tops = [sum(float(b.get("height")) for b, c in zip(bars, counts) if b.get("x") == x and c) for x in xs]
        assert max(tops) - min(tops) < 0.05, (variant, tops)


PACK = {"labels": ["World", "Europe", "Asia", "France", "Spain", "Japan", "India", "China"],
        "parents": ["", "World", "World", "Europe", "Europe", "Asia", "Asia", "Asia"],
        "values": [0, 0, 0, 0.068, 0.048, 0.125, 0.140, 0.141]}
PACKS = {f"x{f:g}": scaled(PACK, "values", f) for f in (1, 1e-2, 1e-6, 100)}


def circles_and_names(page):
    svg = svg_of(page)
    r = {c.get("data-idx"): float(c.get("r")) for c in svg.iter(NS + "circle")}
    return r, sorted(t.text for t in svg.iter(NS + "text") if t.get("class") != "zk-ttl")


@pytest.mark.parametrize("build", BUILDS)
def test_circle_packs_do_not_depend_on_the_unit_of_their_values(build):
    pages = draw(build, {name: ("circle_pack", p) for name, p in PACKS.items()})
    assert len(pages) == 5 * len(PACKS)
    for key, page in pages.items():
        name, variant = key.split("/")
        if name == "x100":
            continue
        r, names = circles_and_names(page)
        base_r, base_names = circles_and_names(pages["x100/" + variant])
        assert r.keys() == base_r.keys(), key
        assert all(abs(r[i] - base_r[i]) < 0.011 for i in r), (key, r, base_r)
        assert names == base_names, key
    # the case: the two smaller leaves keep their names
    assert {"France", "Spain"} <= set(circles_and_names(pages["x1/basic"])[1])


@pytest.mark.parametrize("rows,line", [
    ([["a", "x", "p"], ["b", "y", "q"], ["d", "z"], ["e"]],
     "korvanth: parcats: 2 of 4 rows hold fewer categories than there are axes and add no ribbon"),
    ([["a", "x", "p"], ["b", "y", "q", "surplus"]], None),
])
def test_parcats_says_which_rows_add_no_ribbon(rows, line):
    from catalog_kit import render
    err = render("parcats", {"axes": ["one", "two", "three"], "category_series": rows})[1]
    assert [x for x in err.splitlines() if "parcats" in x] == ([line] if line else [])
