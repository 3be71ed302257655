import json
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"

# Data every variant can draw from: labels/values for the single-series
# variants, two series for the series variants.
FULL = {
    "title": "T",
    "labels": ["A", "B", "C"],
    "values": [3.0, -1.0, 2.0],
    "series": [[1.0, 2.0, 3.0], [4.0, 5.0, 6.0]],
    "series_names": ["s1", "s2"],
    "color_groups": ["g", "h", "g"],
    "super_categories": ["X", "X", "Y"],
}

VARIANTS = {
    "basic": [],
    "horizontal": ["h", "hbar"],
    "grouped": ["group"],
    "stacked": ["stack"],
    "relative": ["rel"],
    "grouped_stacked": ["groupstack", "grouped-stacked"],
    "marimekko": ["mekko", "mosaic"],
    "pictogram": ["icon"],
    "multicategory": ["multi", "hierarchical"],
    "circular": ["circular_basic", "radial_bar", "polar_bar"],
    "circular_grouped": ["radial_grouped", "circular_groups"],
    "population_pyramid": ["pyramid", "age_pyramid"],
    "diverging": ["signed", "delta", "bidirectional"],
    "distribution": ["bar_box", "boxbar", "bar_boxplot"],
}


def bar(payload):
    return korvanth._korv_call("bar", json.dumps(payload))


def svg_of(page):
    start = page.index("<svg")
    end = page.rindex("</svg>") + len("</svg>")
    return ET.fromstring(page[start:end])


def hover_of(page):
    i = page.index("var data=") + len("var data=")
    return json.JSONDecoder().raw_decode(page[i:])[0]


def marks(root, tag="rect"):
    return [e for e in root.iter(NS + tag) if "data-idx" in e.attrib]


def normalise(page):
    return re.sub(r"zkp\d+", "zkp#", page)


# --- catalog, words and dispatch -----------------------------------------


@pytest.mark.parametrize("name", list(VARIANTS))
def test_every_word_of_a_variant_draws_the_same_page(name):
    words = [name] + VARIANTS[name]
    pages = []
    for w in words:
        for prefix in ["", "en_", "fr_", "en-", "fr-"]:
            pages.append(normalise(bar(dict(FULL, variant=prefix + w))))
    assert "<svg" in pages[0]
    assert all(p == pages[0] for p in pages), name
    svg_of(pages[0])


def test_variants_draw_different_charts():
    pages = {n: normalise(bar(dict(FULL, variant=n))) for n in VARIANTS}
    assert len(set(pages.values())) == len(pages)


@pytest.mark.parametrize("word", ["Relative", "H", "bars", "vertical", "deluxe", "en_", "", "EN_pyramid",
                                  "en_fr_relative"])
def test_unknown_words_fall_back_to_basic(word):
    assert normalise(bar(dict(FULL, variant=word))) == normalise(bar(FULL))


def test_aliases_reach_the_command():
    base = normalise(bar(FULL))
    for alias in ["bar_family", "bar_unified", "bars", "bars_unified", "bar_chart", "build_bar"]:
        assert normalise(korvanth._korv_call(alias, json.dumps(FULL))) == base


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("theme,gradient", [("dark", "dlxg0"), ("en_retro", "dlxg0"), ("premium", "dlxg0"),
                                            ("crystal", "prsmg0"), ("fr-prism", "prsmg0"), ("rainbow", "prsmg0")])
def test_styled_themes_override_every_variant(variant, theme, gradient):
    page = bar(dict(FULL, variant=variant, theme=theme))
    root = svg_of(page)
    bodies = [e for e in marks(root) if e.get("fill", "").startswith("url(#")]
    assert [b.get("fill") for b in bodies] == [f"url(#{gradient[:-1]}{i})" for i in range(3)]
    assert [b.get("data-lbl") for b in bodies] == ["A", "B", "C"]


# Where the theme gives its filters to the groups that hold the bars, the
# styled looks write one gradient a colour of their cycle, not one a bar
# (20,000 gradients held a prism page's load 6 s): each bar is drawn in the
# stops it takes on a page of a few hundred bars.
@pytest.mark.parametrize("theme,extra", [("deluxe", {}), ("prism", {}), ("deluxe", {"palette": [0x111111, 0x2563eb, 0xdc2626]}),
                                         ("prism", {"color_hex": 0x2563eb}), ("deluxe", {"variant": "horizontal"})])
def test_many_styled_bars_share_a_gradient_a_colour(theme, extra):
    def stops_of(n):
        page = bar(dict(extra, labels=[f"c{i}" for i in range(n)], values=[float(1 + i % 7) for i in range(n)], theme=theme))
        grads = {m.group(1): m.group(2) for m in re.finditer(r'<linearGradient id="([^"]+)"(.*?)</linearGradient>', page)}
        bodies = sorted((e for e in marks(svg_of(page)) if e.get("fill", "").startswith("url(#")),
                        key=lambda e: int(e.get("data-idx")))
        return [grads[re.fullmatch(r"url\(#([^)]+)\)", b.get("fill")).group(1)] for b in bodies], len(grads)
    few, _ = stops_of(300)
    many, written = stops_of(3000)
    assert len(many) == 3000 and many[:300] == few
    assert written <= 20


@pytest.mark.parametrize("theme,variant", [("deluxe", "basic"), ("deluxe", "horizontal"), ("prism", "basic")])
def test_styled_bars_share_their_gradients_where_the_theme_groups_them(theme, variant):
    # one switch for both: by what the theme's filters paint
    seen = set()
    for n in (50, 100, 150, 200, 300):
        page = bar(dict(labels=[f"c{i}" for i in range(n)], values=[float(1 + i % 7) for i in range(n)],
                        theme=theme, variant=variant))
        grouped = '<g class="zk-tfb"' in page
        shared = len(re.findall(r'<linearGradient id="(?:dlxg|prsmg)\d', page)) < n
        assert shared == grouped, n
        seen.add(grouped)
    assert seen == {False, True}


def test_other_theme_effects_draw_the_variant():
    plain = svg_of(bar(dict(FULL, variant="diverging")))
    neon = svg_of(bar(dict(FULL, variant="diverging", theme="neon")))
    assert [e.get("width") for e in marks(plain)] == [e.get("width") for e in marks(neon)]
    assert all(e.get("fill") != "url(#dlxg0)" for e in marks(neon))


def test_deluxe_glow_is_pointed_at_the_effect_filter():
    page = bar(dict(FULL, theme="deluxe"))
    cid = re.search(r'id="zkp(\d+)"', page) or re.search(r"getElementById\('zkp(\d+)", page)
    assert 'filter="url(#dlxgf)"' not in page
    assert f"deluxe-p{cid.group(1)}" in page
    assert 'id="dlxgf"' in page


# --- empty and degenerate input -------------------------------------------


@pytest.mark.parametrize("variant", list(VARIANTS))
def test_no_data_gives_no_chart(variant):
    page = bar({"variant": variant})
    assert "<svg" not in page


def test_bad_json_draws_nothing_and_warns(capfd):
    page = korvanth._korv_call("bar", "{not json")
    assert "<svg" not in page
    assert "korvanth: failed to parse chart input JSON" in capfd.readouterr().err


@pytest.mark.parametrize("variant", list(VARIANTS))
def test_one_bar(variant):
    page = bar({"labels": ["only"], "values": [5], "series": [[5], [2]], "variant": variant})
    root = svg_of(page)
    assert root.tag == NS + "svg"


@pytest.mark.parametrize("variant", list(VARIANTS))
def test_nan_and_infinity_tokens_leave_no_nan_text(variant):
    # One present value keeps a chart to draw (values all missing draw none).
    text = ('{"labels":["a","b","c","d"],"values":[NaN,Infinity,-Infinity,5],"series":[[NaN,1,2],[3,-Infinity,4]],'
            '"variant":"%s"}' % variant)
    page = korvanth._korv_call("bar", text)
    root = svg_of(page)
    for e in root.iter():
        for k, v in e.attrib.items():
            assert "nan" not in v.lower() and "inf" not in v.lower(), (k, v)


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("theme", [None, "dark", "prism"])
def test_markup_in_labels_stays_text(variant, theme):
    p = dict(FULL, variant=variant, labels=['<b>&"x\'', "</svg><script>", "é"], series_names=["<i>", "&"],
             title="<t>", x_label="<x>", y_label="<y>", legend_position="right", unit_description="<u>")
    if theme:
        p["theme"] = theme
    page = bar(p)
    assert "<script>" not in page.split("<svg", 1)[1].split("</svg>")[0]
    root = svg_of(page)
    lbls = [e.get("data-lbl") for e in root.iter() if e.get("data-lbl") is not None]
    assert any("<b>" in l or "<i>" in l or "&" in l for l in lbls)


def test_chart_ids_are_consecutive_and_empty_pages_take_none():
    def cid(page):
        return int(re.search(r"getElementById\('zkp(\d+)'", page).group(1))

    a = cid(bar(dict(FULL, variant="relative")))
    assert "<svg" not in bar({"labels": ["a"], "variant": "relative"})
    assert "<svg" not in bar({"labels": ["a"], "variant": "pictogram"})
    b = cid(bar(dict(FULL, variant="marimekko")))
    c = cid(bar(dict(FULL, variant="circular")))
    assert (b, c) == (a + 1, a + 2)


# --- relative --------------------------------------------------------------


def test_relative_mixed_signs_stay_inside_the_plot():
    p = {"labels": ["a", "b", "c"], "series": [[30, -20, 10], [70, -60, -5], [-10, 40, 0]], "variant": "relative",
         "legend_position": "right"}
    root = svg_of(bar(p))
    top, ph = 42, 480 - 94
    rects = marks(root)
    assert [r.get("data-idx") for r in rects] == [str(i) for i in range(9)]
    for r in rects:
        y, h = int(r.get("y")), int(r.get("height"))
        assert top <= y and y + h <= top + ph + 1
    # zero line at half height with a negative share present
    zero = [l for l in root.iter(NS + "line") if l.get("stroke") == "#94a3b8"]
    assert zero[0].get("y1") == str(top + ph // 2)
    # shares of the total of the same sign, shown without sign
    assert [r.get("data-v") for r in rects[:6]] == ["30%", "70%", "100%", "25%", "75%", "100%"]
    ticks = [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-yt"]
    assert ticks == ["-100.00", "-60.00", "-20.00", "20.00", "60.00", "100.00"]
    assert len([g for g in root.iter(NS + "g") if g.get("data-legend")]) == 3


def test_relative_worked_columns():
    p = {"labels": ["a", "b"], "series": [[1, 0], [3, 0]], "series_names": ["p", "q"], "variant": "relative",
         "corner_radius": 4}
    rects = marks(svg_of(bar(p)))
    # pw 684, slot 342, w 273, half 136; centre 56+171=227
    r0, r1, r2 = rects[0].attrib, rects[1].attrib, rects[2].attrib
    assert (r0["x"], r0["width"], r0["y"], r0["height"]) == ("91", "273", str(42 + 289), "97")
    assert r0["data-v"] == "25%" and r1["data-v"] == "75%"
    assert r0["data-lbl"] == "p \u2014 a" and r0["rx"] == "4" and r0["fill"] == "#636efa"
    assert r1["y"] == "42" and r1["fill"] == "#ef553b"
    # an all-zero category still gets 1-px segments with empty share texts
    assert r2["height"] == "1" and r2["data-v"] == ""


# --- grouped_stacked -------------------------------------------------------


def test_grouped_stacked_stacks_by_offset_group():
    p = {"labels": ["c0"], "series": [[2], [3], [4]], "series_names": ["a", "b", "c"],
         "offset_groups": ["x", "y", "x"], "variant": "grouped_stacked", "corner_radius": 3}
    root = svg_of(bar(p))
    rects = marks(root)
    # stack x (series 0 under series 2) left of stack y (series 1)
    assert [r.get("data-series") for r in rects] == ["0", "2", "1"]
    assert rects[0].get("x") == rects[1].get("x") and int(rects[2].get("x")) > int(rects[0].get("x"))
    # ymax 6: series 2 sits on series 0
    assert int(rects[1].get("y")) + int(rects[1].get("height")) <= int(rects[0].get("y")) + 1
    assert rects[0].get("data-v") == "2.00" and all(r.get("rx") == "3" for r in rects)
    ticks = [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-yt"]
    assert ticks == ["0.00", "1.00", "2.00", "3.00", "4.00", "5.00", "6.00"]


def test_grouped_stacked_hangs_negative_values_below_zero_and_keeps_indices():
    p = {"labels": ["a", "b"], "series": [[1, -1], [2, 2]], "variant": "grouped_stacked"}
    root = svg_of(bar(p))
    rects = marks(root)
    assert [r.get("data-idx") for r in rects] == ["0", "1", "2", "3"]
    zero = int([e for e in root.iter(NS + "line") if e.get("class") == "zk-zero"][0].get("y1"))
    neg = rects[2]
    assert neg.get("data-v") == "-1.00" and int(neg.get("y")) == zero and int(neg.get("height")) > 1


# --- marimekko -------------------------------------------------------------


def test_marimekko_worked_example():
    p = {"labels": ["c0", "c1"], "series": [[10, 5], [30, 5]], "series_names": ["A", "B"], "widths": [3, 1],
         "variant": "marimekko", "show_values": True, "hover_json": json.dumps([{"title": "x", "kv": []}])}
    page = bar(p)
    root = svg_of(page)
    got = [(r.get("data-idx"), r.get("x"), r.get("y"), r.get("width"), r.get("height")) for r in marks(root)]
    assert got == [("0", "56", "331", "513", "97"), ("1", "56", "42", "513", "289"),
                   ("2", "569", "235", "171", "193"), ("3", "569", "42", "171", "193")]
    texts = [(t.get("x"), t.get("y"), t.text) for t in root.iter(NS + "text") if t.get("fill") == "#fff"]
    assert texts == [("312", "382", "10.00"), ("312", "189", "30.00"), ("654", "334", "5.00"),
                     ("654", "141", "5.00")]
    weights = [t.text for t in root.iter(NS + "text") if (t.text or "").startswith("w=")]
    assert weights == ["w=3.00", "w=1.00"]
    assert hover_of(page) == []


# --- pictogram -------------------------------------------------------------


def test_pictogram_worked_example():
    page = bar({"labels": ["a", "b"], "values": [25, 7], "variant": "pictogram", "show_values": True,
                "unit_description": "people", "units_per_icon": 0.5})
    root = svg_of(page)
    icons = marks(root)
    assert len(icons) == 32
    first = icons[0].attrib
    assert (first["x"], first["y"], first["width"], first["rx"]) == ("74", "316", "24", "3")
    # each item's label, value and colour stand once, on the group of its
    # icons, whose card every icon shows
    items = [(g.get("data-idx"), g.get("data-lbl"), g.get("data-v"), g.get("data-group"), g.get("fill"), len(g))
             for g in marks(root, "g")]
    assert items == [("0", "a", "25.00", "a", "#636efa", 25), ("1", "b", "7.00", "b", "#ef553b", 7)]
    assert icons[9].get("y") == "64" and icons[10].get("x") == "102" and icons[20].get("x") == "130"
    assert icons[25].get("x") == "186" and icons[25].get("data-idx") == "1"
    labels = [(t.get("x"), t.get("y"), t.text) for t in root.iter(NS + "text") if t.get("fill") == "#475569"]
    assert labels == [("116", "362", "a"), ("200", "362", "b")]
    caption = [t.text for t in root.iter(NS + "text") if (t.text or "").startswith("Each icon")]
    assert caption == ["Each icon = 1.00 people"]
    assert root.get("width") == "900" and hover_of(page) == []


@pytest.mark.parametrize("value,icons", [(2.5, 3), (2.4, 2), (-2.5, 0), (11, 11)])
def test_pictogram_icon_counts(value, icons):
    root = svg_of(bar({"labels": ["a"], "values": [value], "variant": "pictogram"}))
    assert len(marks(root)) == icons


# An item of no icon (a negative count, a value under half an icon, a zero)
# keeps its column, which its card is hovered on: its group holds a
# see-through rect over that column (no icon: no data-idx of its own), never
# an empty group. A missing value has no group at all.
@pytest.mark.parametrize("value,card", [(-12, "-12.00"), (0.3, "0.30"), (0, "0.00"), (None, None)])
def test_pictogram_item_without_icons_keeps_a_hover_target(value, card):
    root = svg_of(bar({"labels": ["a", "b"], "values": [3, value], "variant": "pictogram"}))
    groups = {g.get("data-idx"): g for g in marks(root, "g")}
    assert len(groups["0"]) == 3 and all(r.get("data-idx") == "0" for r in groups["0"])
    if card is None:
        assert set(groups) == {"0"}
        return
    g = groups["1"]
    assert (g.get("data-lbl"), g.get("data-v")) == ("b", card)
    assert [(r.tag, r.get("fill"), r.get("data-idx"), r.get("x"), r.get("y"), r.get("width"), r.get("height"))
            for r in g] == [(NS + "rect", "transparent", None, "130", "60", "24", "284")]


PICTO_UNIT = "korvanth: bar pictogram: units_per_icon {} is drawn as 1: an icon stands for 1 unit or more\n"


# (units_per_icon, icons drawn for 25 and 7, what the chart says)
@pytest.mark.parametrize("unit,icons,said", [
    (1, 32, ""), (2.5, 13, ""),
    (0.5, 32, PICTO_UNIT.format("0.50")), (0, 32, PICTO_UNIT.format("0.00")), (-3, 32, PICTO_UNIT.format("-3.00")),
    (51, 0, "korvanth: bar pictogram draws no icon: at units_per_icon 51.00 no value reaches half an icon "
            "(the largest is 25.00)\n"),
    (1e300, 0, "korvanth: bar pictogram draws no icon: at units_per_icon 1e300 no value reaches half an icon "
               "(the largest is 25.00)\n"),
])
def test_pictogram_names_a_unit_it_does_not_draw_as_given(unit, icons, said, capfd):
    capfd.readouterr()
    root = svg_of(bar({"labels": ["a", "b"], "values": [25, 7], "variant": "pictogram", "units_per_icon": unit}))
    assert len(marks(root)) == icons
    assert capfd.readouterr().err == said
    # No value above 0: nothing to say about icons.
    bar({"labels": ["a"], "values": [-4], "variant": "pictogram", "units_per_icon": max(unit, 1)})
    assert capfd.readouterr().err == ""


def test_pictogram_huge_value_draws_what_a_reader_counts():
    page = bar({"labels": ["a"], "values": [1e12], "variant": "pictogram", "max_icons_per_column": 1})
    root = svg_of(page)
    assert len(marks(root)) == 2000
    assert int(root.get("width")) == (2000 + 1) * 28 + 120


# past 2000 icons the unit grows (1-2-5 steps) and every item keeps its share
@pytest.mark.parametrize("values,drawn", [
    ([1000, 999], [1000, 999]),                            # under the bound: every icon
    ([30000, 30000], [600, 600]),                          # 50 units an icon
    ([-5, 150000, 70000, 9], [0, 750, 350, 0]),            # 200 an icon; under half an icon draws none
    ([90000, 90000, 90000], [450, 450, 450]),              # no item loses its icons to those before it
    ([1e6] * 200, [10] * 200),                             # 3 KB of payload stays a 200 KB page
])
def test_pictogram_bounds_the_icons_of_the_whole_chart(values, drawn):
    page = bar({"labels": [f"l{i}" for i in range(len(values))], "values": values, "variant": "pictogram"})
    counts = [0] * len(values)
    for idx in re.findall(r'<rect data-idx="(\d+)"', page):
        counts[int(idx)] += 1
    assert counts == drawn
    assert len(page) < 2 * 2**20
    # every item keeps its label
    assert all(f">l{i}</text>" in page for i in range(len(values)))


# --- circular --------------------------------------------------------------


def test_circular_worked_example():
    p = {"labels": ["A", "B", "C", "D"], "values": [10, 20, 30, 40], "variant": "circular", "show_values": True,
         "gridlines": True}
    root = svg_of(bar(p))
    rings = [(c.get("r")) for c in root.iter(NS + "circle")]
    assert rings == ["89.71", "127.01", "164.30", "201.60"]
    lines = marks(root, "line")
    want = [("487.06", "212.94", "513.44", "186.56", "#636efa"), ("487.06", "287.06", "539.81", "339.81", "#ef553b"),
            ("412.94", "287.06", "333.82", "366.18", "#00cc96"), ("412.94", "212.94", "307.45", "107.45", "#ab63fa")]
    assert [(l.get("x1"), l.get("y1"), l.get("x2"), l.get("y2"), l.get("stroke")) for l in lines] == want
    assert all(l.get("stroke-width") == "26.00" for l in lines)
    labels = [(t.get("transform"), t.get("text-anchor")) for t in root.iter(NS + "text") if t.get("transform")]
    assert labels[0] == ("rotate(-45.00 603.87 96.13)", "start")
    assert labels[3] == ("rotate(405.00 296.13 96.13)", "end")


def test_circular_grouped_sectors_keep_bar_indices():
    p = {"labels": ["a", "b", "c"], "values": [1, 2, 3], "color_groups": ["x", "y", "x"],
         "variant": "circular_grouped"}
    lines = marks(svg_of(bar(p)), "line")
    assert [l.get("data-idx") for l in lines] == ["0", "2", "1"]
    assert [l.get("stroke") for l in lines] == ["#636efa", "#636efa", "#ef553b"]


# --- population pyramid ----------------------------------------------------


def test_population_pyramid_worked_example():
    p = {"labels": list("abcde"), "series": [[120, 95, 80, 40, 10], [110, 100, 85, 50, 20]],
         "series_names": ["L", "R"], "variant": "pyramid", "legend_position": "right"}
    root = svg_of(bar(p))
    rects = marks(root)
    r0, r1 = rects[0].attrib, rects[1].attrib
    assert (r0["x"], r0["y"], r0["width"], r0["height"]) == ("70.00", "49.88", "332.00", "63.04")
    assert (r1["x"], r1["width"], r1["data-idx"], r1["data-lbl"]) == ("498.00", "304.33", "1", "R \u2014 a")
    assert rects[8].get("y") == "365.08"
    ticks = [(t.get("x"), t.text) for t in root.iter(NS + "text") if t.get("class") == "zk-xt"]
    assert ticks[:2] == [("402", "0.00"), ("498", "0.00")] and ticks[-1] == ("830", "120.00")
    assert len(list(root.iter(NS + "circle"))) == 2


# --- diverging -------------------------------------------------------------


def test_diverging_worked_example():
    root = svg_of(bar({"title": "t", "labels": ["n", "p"], "values": [-3, 5], "variant": "diverging"}))
    bars = marks(root)
    b0, b1 = bars[0].attrib, bars[1].attrib
    assert (b0["x"], b0["width"], b0["y"], b0["height"]) == ("226", "220.00", "61.90", "159.20")
    assert (b1["x"], b1["width"], b1["y"]) == ("446", "367.00", "260.90")
    values = [(t.get("x"), t.get("text-anchor"), t.get("fill"), t.text) for t in root.iter(NS + "text")
              if t.get("font-weight") == "700" and t.get("font-size") == "11"]
    assert values[0] == ("232", "start", "#ffffff", "-3.00") and values[1] == ("807", "end", "#ffffff", "5.00")
    ticks = [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-xt"]
    assert ticks == ["-3.80", "-1.88", "0.04", "1.96", "3.88", "5.80"]


def test_sorted_bars_keep_their_own_tooltips():
    labels = ["a", "b", "c", "d"]
    values = [2, -7, 9, 1]
    hover = [{"title": f"tip-{l}", "kv": [["v", str(v)]]} for l, v in zip(labels, values)]
    page = bar({"labels": labels, "values": values, "variant": "diverging", "sort_order": "desc",
                "hover_json": json.dumps(hover)})
    data = hover_of(page)
    bars = marks(svg_of(page))
    assert [b.get("data-lbl") for b in bars] == ["c", "a", "d", "b"]
    for b in bars:
        assert data[int(b.get("data-idx"))]["title"] == "tip-" + b.get("data-lbl")


def test_show_values_defaults():
    def value_labels(variant, **kw):
        root = svg_of(bar(dict(FULL, variant=variant, **kw)))
        return [t for t in root.iter(NS + "text") if t.get("font-weight") == "700" and t.get("font-size") == "11"]

    assert value_labels("diverging")
    assert not value_labels("diverging", show_values=False)
    assert value_labels("diverging", show_values=True, show_text=False)
    assert not value_labels("pictogram")
    assert value_labels("pictogram", show_text=True)


def test_horizontal_orientation_rotates_only_the_later_variants():
    rotated = "rotate(90deg)"
    assert rotated in bar(dict(FULL, variant="diverging", orientation="H"))
    assert rotated in bar(dict(FULL, variant="relative", orientation="hbar"))
    assert rotated not in bar(dict(FULL, variant="diverging"))
    for variant in ["basic", "horizontal", "grouped", "stacked"]:
        assert rotated not in bar(dict(FULL, variant=variant, orientation="horizontal"))


# --- styled renderers ------------------------------------------------------


def test_prism_worked_example():
    page = bar({"labels": list("abcd"), "values": [10, 20, 30, 40], "theme": "prism", "show_values": True})
    root = svg_of(page)
    bodies = marks(root)
    assert [(b.get("x"), b.get("y"), b.get("width"), b.get("height")) for b in bodies] == [
        ("85", "331", "140", "97"), ("292", "233", "140", "195"), ("499", "136", "140", "292"),
        ("706", "38", "140", "390")]
    ticks = [(t.get("y"), t.text) for t in root.iter(NS + "text") if t.get("class") == "zk-yt"]
    assert ticks == [("432", "0.00"), ("354", "8.00"), ("276", "16.00"), ("198", "24.00"), ("119", "32.00"),
                     ("42", "40.00")]
    stops = [s.get("stop-color") for s in root.iter(NS + "stop")][:3]
    assert stops == ["#f43f5e", "#f88296", "#fcc5cf"]


def test_deluxe_layouts():
    p = {"labels": list("abcd"), "values": [10, 20, 30, 40], "theme": "dark"}
    v = svg_of(bar(dict(p, show_values=True)))
    assert [(b.get("x"), b.get("y"), b.get("height")) for b in marks(v)] == [
        ("85", "331", "97"), ("292", "233", "195"), ("499", "136", "292"), ("706", "38", "390")]
    assert [s.get("stop-color") for s in v.iter(NS + "stop")][:3] == ["#06b6d4", "#58cee2", "#8fdeec"]
    h = svg_of(bar(dict(p, orientation="h")))
    assert [(b.get("y"), b.get("width"), b.get("height")) for b in marks(h)] == [
        ("56", "207", "60"), ("154", "414", "60"), ("251", "621", "60"), ("349", "828", "60")]
    grad = next(h.iter(NS + "linearGradient"))
    assert (grad.get("x2"), grad.get("y2")) == ("1", "0")


def test_gridlines_option_false_keeps_a_thread_default_on():
    if not hasattr(korvanth, "config"):
        pytest.skip("config not built")
    try:
        korvanth.config(gridlines=True)
        root = svg_of(bar(dict(FULL, variant="relative", gridlines=False)))
        grid = [l for l in root.iter(NS + "line") if l.get("class") == "zk-gl"]
        assert grid and all("display:none" not in (l.get("style") or "") for l in grid)
    finally:
        korvanth.config(gridlines=False)
    root = svg_of(bar(dict(FULL, variant="relative")))
    grid = [l for l in root.iter(NS + "line") if l.get("class") == "zk-gl"]
    assert grid and all("display:none" in (l.get("style") or "") for l in grid)


def stack_columns(root, along):
    """{column: [(start, end, value)]} of a stacked page's segments in page
    order, along "y" (upright bars) or "x" (rows)."""
    cols = {}
    for e in marks(root):
        a = float(e.get(along))
        n = float(e.get("height" if along == "y" else "width"))
        across = e.get("x" if along == "y" else "y")
        cols.setdefault(across, []).append((a, a + n, float(e.get("data-v"))))
    return cols


# A stack of thousands of small segments is as tall as its total within a
# pixel, every segment inside the svg: each segment raised to a pixel where
# it was thinner pushed stacks of 2,000 series up to 1,500 px past the top.
@pytest.mark.parametrize("orientation,series", [("v", 2000), ("h", 2000), ("v", 40), ("h", 40)])
def test_stacks_of_many_small_segments_keep_their_totals(orientation, series):
    import random
    rnd = random.Random(series)
    labels = ["A", "B", "C", "D", "E", "F"]
    # sizes across ten decades, a few of each sign, most far under a pixel
    rows = [[round(10 ** rnd.uniform(-9, 1), 12) * (-1 if rnd.random() < 0.1 else 1) for _ in labels]
            for _ in range(series)]
    page = bar({"labels": labels, "series": rows, "series_names": [f"s{i}" for i in range(series)],
                "variant": "stacked", "orientation": orientation})
    root = svg_of(page)
    width, height = float(root.get("width")), float(root.get("height"))
    along = "y" if orientation == "v" else "x"
    cols = stack_columns(root, along)
    assert len(cols) == len(labels)
    spans = []
    for col in cols.values():
        assert all(0 <= a and b <= (height if along == "y" else width) for a, b, _ in col)
        for sign in (1, -1):
            part = [(a, b) for a, b, v in col if v * sign > 0]
            # the segments of one sign tile one span as long as their total
            extent = max(b for _, b in part) - min(a for a, _ in part)
            assert abs(extent - sum(b - a for a, b in part)) < 0.01 * len(part) + 0.02
            spans.append((extent, sum(abs(v) for _, _, v in col if v * sign > 0)))
    longest = max(spans)
    for extent, total in spans:
        assert abs(extent - longest[0] * total / longest[1]) <= 1.02, (extent, total, longest)


# More categories than the plot has pixels: each series' bars keep a place
# of their own from category to category (in two decimals), where bars at
# whole pixels stood several at one x.
@pytest.mark.parametrize("variant", ["grouped_stacked", "multicategory", "relative", "marimekko", "stacked"])
def test_more_categories_than_pixels_keep_a_place_each(variant):
    n = 1500
    series = [[(i * 7 + k * 3) % 11 + 1 for i in range(n)] for k in range(3)]
    root = svg_of(bar({"labels": [f"c{i}" for i in range(n)], "series": series, "series_names": ["a", "b", "c"],
                       "variant": variant}))
    xs = {}
    for r in marks(root):
        xs.setdefault(int(r.get("data-idx")) % 3 if variant != "marimekko" else r.get("data-group"),
                      []).append(float(r.get("x")))
    assert len(xs) == 3
    for row in xs.values():
        assert len(row) == n
        assert all(a < b for a, b in zip(row, row[1:])), variant
