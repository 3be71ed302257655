import json
import math
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth
from pagekit import hex_rgb, hued_fault

NS = "{http://www.w3.org/2000/svg}"
ONE = {"labels": ["a"], "categories": ["g"], "x": [1], "y": [1]}
PTS = {"labels": list("abcdef"), "categories": ["n_e", "n_e", "s", "s", "s", "w"],
       "x": [1, 3, 2, 8, 5, 4], "y": [5, 1, 7, 2, 9, 3], "sizes": [1, 2, 3, 4, 5, 6]}


def wb(payload, name="plot_web"):
    return korvanth._korv_call(name, json.dumps(payload) if not isinstance(payload, str) else payload)


def svg_of(page):
    return ET.fromstring(page[page.index("<svg"):page.index("</svg>") + 6])


def dots(page):
    return [c for c in svg_of(page).iter(NS + "circle") if c.get("data-idx") is not None]


def hover_of(page):
    i = page.index("var data=") + len("var data=")
    return json.JSONDecoder().raw_decode(page[i:])[0]


def is_radial(page):
    return "pw-glow" in page


def test_call_names():
    norm = lambda p: re.sub(r"(zkp|pw)(\d+)", r"\1#", p)
    base = norm(wb(PTS, "build_plot_web"))
    for a in ["plot_web", "plotweb", "web_chart", "web_plot", "flow_web", "carbon_web"]:
        assert norm(wb(PTS, a)) == base


@pytest.mark.parametrize("word,radial", [
    (None, False), ("radial", True), ("solar", True), ("en_radial", True), ("fr-spider", True), ("fr_mandala", True),
    ("en-stellar", True), ("Radial", False), ("EN_radial", False), ("en_en_radial", False), ("en_", False),
    ("web", False), ("flow", False), ("connected", False), ("default", False), ("scatter", False), ("xyz", False),
])
def test_variant_words(word, radial):
    p = dict(PTS) if word is None else dict(PTS, variant=word)
    assert is_radial(wb(p)) == radial


@pytest.mark.parametrize("variant", ["scatter", "radial"])
@pytest.mark.parametrize("payload", [{}, {"x": [1], "y": [1], "categories": ["g"]}, {"labels": ["a"], "x": [1]}, "x"])
def test_nothing_to_draw(variant, payload):
    assert wb(dict(payload, variant=variant) if isinstance(payload, dict) else payload) == ""


def test_scatter_one_point_example():
    page = wb(ONE)
    root = svg_of(page)
    grid = [l.get("x1") for l in root.iter(NS + "line") if l.get("y1") == "92"]
    assert grid == ["90", "342", "594", "846", "1098", "1350"]
    halo, dot = list(root.iter(NS + "circle"))[:2]
    assert (dot.get("cx"), dot.get("cy"), dot.get("r"), halo.get("r")) == ("720", "285", "22", "28")
    assert [t.text for t in root.iter(NS + "text")].count("1.00") == 11
    legend = list(root.iter(NS + "circle"))[-1]
    assert (legend.get("cx"), legend.get("cy")) == ("655", "534")
    assert page.index("</svg><style>.pw-ap{") > 0
    card = hover_of(page)[0]
    assert card["title"] == "a" and "x1.0 vs mediane" in card["html"] and "#d97706" in card["html"]
    assert card["html"].count("pw-mr") == 2 and "width:50%" in card["html"]
    assert [t for t in root.iter(NS + "text") if t.get("class") == "zk-ttl"] == []


def test_scatter_sizes_gauges_and_median():
    page = wb(PTS)
    gauges = [r for r in svg_of(page).iter(NS + "rect") if r.get("fill") == "#0891b255"]
    assert sorted(int(g.get("height")) for g in gauges) == [5, 11, 16, 22, 28]
    notes = [re.search(r"pw-rt[^>]*>([^<]*)<", h["html"]).group(1) for h in hover_of(page)]
    # sorted x 1,2,3,4,5,8: the median is the upper middle, 4
    assert notes == ["4.0x sous mediane", "1.3x sous mediane", "2.0x sous mediane", "x2.0 vs mediane",
                     "x1.2 vs mediane", "x1.0 vs mediane"]
    assert "n e" in hover_of(page)[0]["html"] and [t.text for t in svg_of(page).iter(NS + "text")][-3] == "n e"
    two = wb({"labels": ["a", "b"], "x": [1, 3], "y": [1, 2], "categories": ["g", "g"]})
    assert [re.search(r"pw-rt[^>]*>([^<]*)<", h["html"]).group(1) for h in hover_of(two)] == \
        ["3.0x sous mediane", "x1.0 vs mediane"]


def test_scatter_chains_follow_x_order():
    page = wb(PTS)
    chains = [p.get("d") for p in svg_of(page).iter(NS + "path")]
    assert len(chains) == 3  # n_e: 1 curve, s: 2 curves, w: none
    xs = {i: int(c.get("cx")) for i, c in enumerate(dots(page))}
    starts = [int(re.match(r"M (-?\d+),", d).group(1)) for d in chains]
    assert starts == [xs[0], xs[2], xs[4]]


def test_scatter_log_ticks():
    page = wb({"labels": list("abc"), "x": [0.5, 5, 500], "y": [1, 2, 3], "categories": ["g"] * 3, "log_scale": True})
    ticks = [t.text for t in svg_of(page).iter(NS + "text") if t.get("y") == "504"]
    assert ticks == ["1", "10", "100"]
    flat = wb({"labels": ["a", "b"], "x": [0, -3], "y": [1, 2], "categories": ["g", "g"], "log_scale": True})
    assert [t.text for t in svg_of(flat).iter(NS + "text") if t.get("y") == "504"] == ["1e-9"]


def test_scatter_log_ticks_over_the_whole_double_range():
    # one tick per decade; x below 1e-9 scales to -9, so the decades run -9 .. 308
    payload = {"labels": ["a", "b"], "x": [1e-300, 1e308], "y": [1, 2], "categories": ["g", "g"], "log_scale": True}
    assert wb(payload).count('y="504"') == 318


def test_scatter_log_ticks_read_as_their_decades():
    # 10^e / 1000 in whole digits read as other numbers past 10^15 ("100000000000000016384k")
    payload = {"labels": ["a", "b"], "x": [1, 1e40], "y": [1, 2], "categories": ["g", "g"], "log_scale": True}
    ticks = [t.text for t in svg_of(wb(payload)).iter(NS + "text") if t.get("y") == "504"]
    read = [float(t[:-1]) * 1000 if t.endswith("k") else float(t) for t in ticks]
    assert len(read) == 41 and max(map(len, ticks)) <= 16, ticks
    assert all(math.isclose(r, 10.0 ** e, rel_tol=1e-12) for e, r in enumerate(read)), ticks


@pytest.mark.parametrize("x,note", [([1e308, 1, 2], "x5e307 vs mediane"), ([1e300, 1, 2], "x5e299 vs mediane"),
                                    ([5e-324, 1e300, 2e300], "2.02e623x sous mediane"),
                                    ([1e-300, 1e300, 2e300], "1e600x sous mediane")])
def test_scatter_median_notes_keep_their_size(x, note):
    page = wb({"labels": ["a", "b", "c"], "x": x, "y": [1, 2, 3], "categories": ["g"] * 3})
    notes = [re.search(r"pw-rt[^>]*>([^<]*)<", h["html"]).group(1) for h in hover_of(page)]
    assert notes[0] == note and max(map(len, notes)) <= 24, notes


def test_groups_fall_back():
    assert len(dots(wb({"labels": ["a", "b"], "x": [1, 2], "y": [1, 2], "categories": [], "color_groups": ["p", "q"]}))) == 2
    p = wb({"labels": ["a", "b"], "x": [1, 2], "y": [1, 2], "color_groups": ["p", "q"]})
    assert [t.text for t in svg_of(p).iter(NS + "text")][-2:] == ["p", "q"]
    ignored = wb({"labels": ["a", "b"], "x": [1, 2], "y": [1, 2], "groups": ["p", "q"], "min_r": 1, "max_r": 2})
    assert [c.get("r") for c in dots(ignored)] == ["22", "22"]


def test_radial_geometry():
    page = wb(dict(ONE, variant="radial"))
    d = dots(page)[0]
    assert (d.get("cx"), d.get("cy"), d.get("r")) == ("720.00", "163.00", "14.00")
    root = svg_of(page)
    rings = [c.get("r") for c in root.iter(NS + "circle") if c.get("stroke-dasharray")]
    assert rings == ["90.50", "137.00", "183.50", "230.00"]
    assert not list(root.iter(NS + "path"))
    label = [t for t in root.iter(NS + "text")][0]
    assert label.get("text-anchor") == "middle"


def test_radial_peaks_chains_and_ids():
    page = wb(dict(PTS, variant="radial"))
    chart = re.search(r'id="zkp(\d+)"', page).group(1)
    root = svg_of(page)
    assert root.get("id") == f"pw{chart}"
    assert [f.get("id") for f in root.iter(NS + "filter")] == [f"pw-glow{chart}", f"pw-glow-sm{chart}"]
    paths = [p.get("stroke") for p in root.iter(NS + "path")]
    # y_mid = 5: peaks in n_e (a, 5) and s (e, 9); w (3) has none -> one peak curve; chains 1 + 2
    assert paths.count("#636efa1c") == 1 and len(paths) == 4
    assert len(hover_of(page)) == 6 and all(h["html"].count("pw-mr") == 3 for h in hover_of(page))
    two = wb({"labels": ["a", "b"], "x": [1, 2], "y": [3, 3], "categories": ["u", "v"], "variant": "radial"})
    assert len(list(svg_of(two).iter(NS + "path"))) == 1
    assert {t.get("text-anchor") for t in svg_of(two).iter(NS + "text")} == {"middle"}


def test_escaping():
    page = wb({"labels": ["<a>"], "x": [1], "y": [1], "categories": ["<g&>"], "title": "T<&", "x_label": "<x>"})
    assert "&lt;g&amp;&gt;" in page and "T&lt;&amp;" in page and "<x>" not in page.split("<svg", 1)[1].split("var data")[0]
    assert "\\u003cx\\u003e" not in hover_of(page)[0]["html"] and "&lt;x&gt;" in hover_of(page)[0]["html"]


# The radial web's title and group names read on the page it is drawn on: the
# light title and the groups' own colours on a dark page, the dark title on a
# white one, and there the groups' colours, drawn at 0.8, moved toward dark
# where they would not reach 3:1.
@pytest.mark.parametrize("background,title", [(None, "#1a202c"), ("#111827", "#e2e8f0")])
def test_radial_title_and_group_names_read_on_the_page(background, title):
    payload = {"title": "Web", "variant": "radial", "labels": ["api", "auth", "db", "cache", "cdn", "dns"],
               "categories": ["core", "core", "data", "data", "edge", "edge"], "x": [120, 300, 45, 800, 60, 90],
               "y": [3.2, 7.5, 5.1, 2.4, 4.0, 1.5], "sizes": [10, 40, 25, 60, 15, 20]}
    if background:
        payload["background"] = background
    root = svg_of(wb(payload))
    texts = list(root.iter(NS + "text"))
    heading = [t for t in texts if t.get("class") == "zk-ttl"]
    assert [t.get("fill") for t in heading] == [title]
    names = [t.get("fill") for t in texts if t.get("font-size") == "8.5"]
    assert names
    assert all(f.endswith("cc") for f in names)
    page = hex_rgb(background or "#ffffff")
    palette = ["#636efa", "#ef553b", "#00cc96"]
    assert [hued_fault(hex_rgb(own), hex_rgb(f), page, 0.8) for own, f in zip(palette, names)] == [None] * 3
    if background:
        assert names == [c + "cc" for c in palette]  # the palette reads on the dark page
    else:
        assert names != [c + "cc" for c in palette]


def tip_texts(page):
    i = page.index("var tipTexts=") + len("var tipTexts=")
    return json.JSONDecoder().raw_decode(page[i:])[0]


def cards(page):
    """Each point's card as the page shows it: its references to the page's
    shared texts read back."""
    slots = hover_of(page)
    shared = tip_texts(page) if "var tipTexts=" in page else []
    return [re.sub(r"<!--t([0-9]+)-->", lambda m: shared[int(m.group(1))], s["html"]) if s.get("html_refs") else s["html"]
            for s in slots]


# (a scatter past 8,000 points or so draws a sample of them: the page ceiling)
@pytest.mark.parametrize("variant, copies", [("scatter", 1300), ("radial", 1700)])
def test_thousands_of_cards_write_their_fixed_parts_once_and_read_the_same(variant, copies):
    # the first of n copies of the points keep the example's cards, word for word
    few = dict(PTS, variant=variant)
    many = {k: (v * copies if isinstance(v, list) else v) for k, v in few.items()}
    small, large = wb(few), wb(many)
    assert "var tipTexts=" not in small and "<!--t" not in small
    assert "var tipTexts=" in large
    assert cards(large)[:6] == cards(small)
    assert len(cards(large)) == 6 * copies
    # a card then costs a third of what it did
    assert len(json.dumps(hover_of(large))) < 450 * len(cards(large))


def test_scatter_past_its_budget_draws_a_sample_of_its_points_and_says_so():
    import catalog_kit
    n = 40_000
    p = {"variant": "scatter", "labels": [f"P{i}" for i in range(n)], "categories": [f"K{i % 10}" for i in range(n)],
         "x": [float((i * 7919) % 10007) for i in range(n)], "y": [float((i * 104729) % 9973) for i in range(n)],
         "sizes": [float(i % 50 + 2) for i in range(n)]}
    page, err = catalog_kit.render("plot_web", p)
    assert len(page.encode()) <= (8 << 20) * 1.1
    slots = hover_of(page)
    drawn = [slots[int(i)]["title"] for i in re.findall(r'<circle data-idx="([0-9]+)"', page)]
    said = re.search(r"plot web draws ([0-9]+) of 40000 points \(([0-9]+) left out of a sample", err)
    assert said, err
    assert len(drawn) == int(said.group(1)) < n and int(said.group(1)) + int(said.group(2)) == n
    # the sample spreads over the whole series and keeps each number's least and greatest
    index = sorted(int(t[1:]) for t in drawn)
    assert index[-1] > n * 0.9 and len(slots) == len(drawn)
    for key in ("x", "y", "sizes"):
        v = p[key]
        assert f"P{v.index(min(v))}" in drawn and f"P{v.index(max(v))}" in drawn, key
    # each drawn point keeps its own card
    assert all(slots[i]["title"].startswith("P") and slots[i]["html"] for i in range(50))
    # a page within the budget draws every point and says nothing
    few = {k: v[:2000] if isinstance(v, list) else v for k, v in p.items()}
    page, err = catalog_kit.render("plot_web", few)
    assert len(re.findall(r"<circle data-idx=", page)) == 2000 and "draws" not in err
