import json
import re

import pytest

import korvanth
from pagekit import NS, assert_names_draw_the_same, svg_of

VARIANTS = {
    "basic": ["filled", "default", "single", "multi"],
    "lines": ["outline", "stroke", "no_fill"],
    "quartiles": ["q", "qrt", "iqr"],
    "mean": ["average", "avg", "mean_dot"],
    "rug": ["ticks", "carpet", "rugplot"],
    "heatmap": ["heat", "rainbow", "colored"],
    "spaced": ["separated", "no_overlap", "split"],
}
THREE = {"values": [1, 2, 3, 4, 5, 6, 2, 3, 9], "categories": ["A", "B", "C"] * 3}


def ridge(payload, name="ridgeline"):
    return korvanth._korv_call(name, json.dumps(payload))


def groups(root):
    return [g for g in root.iter(NS + "g") if g.get("data-idx") is not None]


def variant_of(page):
    root = svg_of(page)
    g = groups(root)[0]
    widths = {p.get("stroke-width") for p in g.iter(NS + "polyline")}
    fills = [p.get("fill-opacity") for p in g.iter(NS + "path") if p.get("fill-opacity")]
    if g.find(NS + "circle") is not None:
        return "mean"
    if any(l.get("stroke-dasharray") == "3,3" for l in g.iter(NS + "line")):
        return "quartiles"
    if any(l.get("stroke-opacity") == "0.55" for l in g.iter(NS + "line")):
        return "rug"
    return {"2.40": "lines", "1.40": "heatmap", "1.80": "spaced"}.get(widths.pop(), "basic") if fills or widths else "?"


def test_names_and_aliases():
    assert_names_draw_the_same(ridge, THREE, "build_ridgeline_chart",
                               ["joy_plot", "joyplot", "ridgeline", "ridgeline_chart", "ridgeline_family",
                                "ridgelines"],
                               listed=False)


@pytest.mark.parametrize("variant,aliases", list(VARIANTS.items()))
def test_every_word_selects_its_variant(variant, aliases):
    for word in [variant] + aliases + ["en_" + variant, "fr-" + aliases[-1]]:
        assert variant_of(ridge(dict(THREE, variant=word))) == variant, word
    assert variant_of(ridge(dict(THREE, variant="EN_" + variant))) == ("basic" if variant != "basic" else "basic")


def test_unknown_and_cased_words_give_basic():
    for word in ["Mean", "", "xxxxxxxxxxxxxxxx", "en_"]:
        assert variant_of(ridge(dict(THREE, variant=word))) == "basic"


def test_spec_defaults_and_labels_fallback():
    root = svg_of(ridge(THREE))
    assert (root.get("width"), root.get("height")) == ("900", "520")
    assert svg_of(ridge(dict(THREE, width=700))).get("height") == "520"
    by_labels = {"values": [1, 2], "labels": ["x", "y"]}
    assert [g.find(NS + "text").text for g in groups(svg_of(ridge(by_labels)))] == ["y", "x"]
    both = dict(by_labels, categories=["p", "q"])
    assert sorted(g.find(NS + "text").text for g in groups(svg_of(ridge(both)))) == ["p", "q"]
    # Keys the family does not read change nothing.
    assert re.sub(r"zkp\d+", "", ridge(dict(THREE, n_points=9, fill_opacity=0.9))) == \
        re.sub(r"zkp\d+", "", ridge(THREE))


def test_pairing_order_and_frame_example():
    root = svg_of(ridge({"values": [1, 2, 3], "categories": ["A", "B"]}))
    xt = [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-xt"]
    assert xt == ["0.88", "1.09", "1.29", "1.50", "1.71", "1.91", "2.12"]
    assert [t.get("x") for t in root.iter(NS + "text") if t.get("class") == "zk-xt"] == [
        "130", "236", "343", "450", "556", "663", "770"]
    assert [t.get("y") for t in root.iter(NS + "text") if t.get("class") == "zk-xt"][0] == "490"
    order = lambda p: [g.get("data-idx") + ":" + g.find(NS + "text").text for g in groups(svg_of(ridge(p)))]
    p = {"values": [5, 2, 3], "categories": ["B", "A", "B"]}
    # Drawing order is bottom row first; index 0 is the top row.
    assert order(p) == ["1:A", "0:B"]
    assert order(dict(p, sort_order="desc")) == ["1:A", "0:B"]
    assert order(dict(p, sort_order="asc")) == ["1:B", "0:A"]


def test_rows_heights_and_overlap():
    def ridges(payload):
        """(baseline, peak height) of each ridge, top row first."""
        out = []
        for g in sorted(groups(svg_of(ridge(payload))), key=lambda g: int(g.get("data-idx"))):
            base = float(g.find(NS + "path").get("d").split(",")[1].split()[0]) if g.find(NS + "path") is not None \
                else None
            ys = [float(v.split(",")[1]) for v in g.find(NS + "polyline").get("points").split()]
            out.append((base, min(ys)))
        return out
    three = {"values": [1, 2, 3] * 3, "categories": ["A"] * 3 + ["B"] * 3 + ["C"] * 3}
    # Height 520, no title, three rows, overlap 0.5: rows of 475 / 3.5 = 135.71 px below a 68 px headroom,
    # each baseline the whole pixel its row reaches (68 + 135, 68 + 271, 68 + 407), ridges 1.5 rows high
    # (203 px); the top ridge's peak stays inside the picture and the last row ends at the plot's foot.
    rows = ridges(three)
    assert [b for b, _ in rows] == [203.0, 339.0, 475.0]
    assert [round(b - p) for b, p in rows] == [203, 203, 203]
    assert rows[0][1] >= 0
    spaced = ridges(dict(three, variant="spaced"))
    assert spaced[2][0] - spaced[1][0] == 156
    for overlap, height in [(3, 285), (-1, 158), (0.5, 203)]:
        r = ridges(dict(three, overlap=overlap))
        assert round(r[2][0] - r[2][1]) == height, overlap
        assert r[0][1] >= 0, overlap
    titled = ridges(dict(three, title="T"))
    assert titled[0][1] >= 36



# More rows than the plot has pixels, and rows of one pixel and a fraction: every row stands on a
# baseline of its own, in order, a share of the plot apart, and every ridge, row and name stays inside
# the picture instead of running past the page's foot or onto the row before.
@pytest.mark.parametrize("count,height,title", [(270, 300, ""), (1500, 520, ""), (3000, 520, "T"),
                                                (300, 520, ""), (180, 300, "T"), (40, 150, "")])
@pytest.mark.parametrize("variant", ["basic", "spaced", "mean", "rug"])
def test_every_row_keeps_a_baseline_of_its_own(count, height, title, variant):
    many = {"values": [i % 7 for i in range(count)], "categories": [f"c{i}" for i in range(count)],
            "height": height, "title": title, "variant": variant}
    root = svg_of(ridge(many))
    rows = sorted(groups(root), key=lambda g: int(g.get("data-idx")))
    bases = [float(g.find(NS + "path").get("d").split(",")[1].split()[0]) for g in rows]
    # (a page past its budget draws its first rows, laid out alone)
    assert len(bases) >= min(count, 250) and all(a < b for a, b in zip(bases, bases[1:]))
    steps = [b - a for a, b in zip(bases, bases[1:])]
    assert max(steps) - min(steps) <= 1.0 + 1e-9
    # the rows take the plot below the top ridge's headroom, not a part of it
    assert bases[-1] <= height - 44 and bases[-1] - bases[0] >= 0.9 * (height - 44 - (36 if title else 0)) - 8
    for g in rows:
        ys = [float(v.split(",")[1]) for v in g.find(NS + "polyline").get("points").split()]
        assert min(ys) >= (36 if title else 0) and max(ys) <= height - 44
    names = [t for t in root.iter(NS + "text") if t.get("text-anchor") == "end" and (t.text or "").startswith("c")]
    assert names and all(0 <= float(t.get("y")) <= height - 40 for t in names)


def test_priority_moves_categories_on_top():
    order = lambda pr: [g.get("data-idx") for g in groups(svg_of(ridge(dict(THREE, priority=pr))))]
    assert order([]) == ["2", "1", "0"]
    assert order([2]) == ["1", "0", "2"]
    assert order([0]) == ["2", "1", "0"]
    assert order([2, 1]) == ["0", "2", "1"]
    assert order("7") == ["2", "1", "0"]


def test_variant_markup():
    g = groups(svg_of(ridge(THREE)))[0]
    paths = list(g.iter(NS + "path"))
    assert [p.get("fill") for p in paths][0] == "#ffffff" and paths[1].get("fill-opacity") == "0.22"
    g = groups(svg_of(ridge(dict(THREE, variant="spaced"))))[0]
    assert [p.get("fill-opacity") for p in g.iter(NS + "path")] == ["0.35"]
    assert list(groups(svg_of(ridge(dict(THREE, variant="lines"))))[0].iter(NS + "path")) == []
    q = groups(svg_of(ridge({"values": [1, 2, 3, 4], "categories": ["a"] * 4, "variant": "quartiles"})))[0]
    lines = [l for l in q.iter(NS + "line") if l.get("stroke-width") in ("1.20", "2.00")]
    assert [l.get("stroke-dasharray") for l in lines] == ["3,3", None, "3,3"]
    m = groups(svg_of(ridge({"values": [1, 2, 6], "categories": ["a"] * 3, "variant": "mean"})))[0]
    dot = m.find(NS + "circle")
    line = [l for l in m.iter(NS + "line") if l.get("stroke-dasharray") == "4,3"][0]
    assert dot.get("cx") == line.get("x1")


@pytest.mark.parametrize("n,ticks", [(200, 200), (201, 101), (1000, 200)])
def test_rug_ticks_are_bounded(n, ticks):
    g = groups(svg_of(ridge({"values": list(range(n)), "categories": ["a"] * n, "variant": "rug"})))[0]
    assert len([l for l in g.iter(NS + "line") if l.get("stroke-opacity") == "0.55"]) == ticks


def test_heatmap_ramp_and_palette():
    def colours(payload):
        return [p.get("fill") for g in sorted(groups(svg_of(ridge(payload))), key=lambda g: int(g.get("data-idx")))
                for p in g.iter(NS + "path")]
    assert colours(dict(THREE, variant="heatmap")) == ["#440154", "#21918c", "#fde725"]
    four = {"values": [1, 2, 3, 4], "categories": list("abcd"), "variant": "heatmap"}
    assert colours(four) == ["#440154", "#32678b", "#4ab670", "#fde725"]
    assert colours(dict(THREE, variant="heatmap", palette=[0x123456])) == ["#123456"] * 3
    legend = [g for g in svg_of(ridge(dict(THREE, variant="heatmap"))).iter(NS + "g") if g.get("data-legend")]
    assert legend == []


def test_one_category_and_empty_inputs():
    root = svg_of(ridge({"values": [1, 2], "categories": ["a", "a"]}))
    assert [g for g in root.iter(NS + "g") if g.get("data-legend")] == []
    assert [l.get("x2") for l in root.iter(NS + "line") if l.get("class") == "zk-ax-x"] == ["880"]
    for p in [{}, {"values": [1]}, {"categories": ["a"]}]:
        assert "<svg" not in ridge(p)


def test_equal_values_draw_a_visible_ridge():
    root = svg_of(ridge({"values": [4, 4, 4], "categories": ["a"] * 3}))
    xt = [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-xt"]
    assert xt[0] == "3.50" and xt[-1] == "4.50"
    ys = [float(v.split(",")[1]) for v in next(root.iter(NS + "polyline")).get("points").split()]
    assert sum(1 for y in ys if y < 470) > 5


def test_names_are_cut_and_escaped():
    root = svg_of(ridge({"values": [1, 2], "categories": ["ABCDEFGHIJKLMNOPQRST", "a&b"]}))
    names = [g.find(NS + "text").text for g in groups(root)]
    assert "ABCDEFGHIJKLM\u2026" in names and "a&b" in names


@pytest.mark.parametrize("variant", list(VARIANTS))
def test_every_ridge_card_names_its_row_and_sums_up_its_values(variant):
    # A holds 1, 2, 4, 7 sorted; C's missing value counts for nothing; B's name is cut on the page,
    # whole on its card
    p = {"values": [1, 2, 3, 4, 5, 6, 2, 3, None, 7], "categories": ["A", "B" * 20, "C"] * 3 + ["A"],
         "variant": variant}
    page = ridge(p)
    cards = {g.get("data-lbl"): (g.get("data-kv-Median"), g.get("data-kv-Q1"), g.get("data-kv-Q3"),
                                 g.get("data-kv-Mean"), g.get("data-kv-N")) for g in groups(svg_of(page))}
    assert cards == {"A": ("3.00", "1.75", "4.75", "3.50", "4"), "B" * 20: ("3.00", "2.50", "4.00", "3.33", "3"),
                     "C": ("4.50", "3.75", "5.25", "4.50", "2")}
    # the page script shows the keys as written
    assert 'var kvKeys=["Median","Q1","Q3","Mean","N"]' in page
