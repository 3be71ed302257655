import json
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"

VARIANTS = {
    "basic": ["default", "classic", "vertical"],
    "cleveland": ["horizontal", "h", "row"],
    "diverging": ["div", "signed", "delta"],
    "circular": ["polar", "radial", "round"],
    "office": ["grouped", "season", "panel"],
    "conditional_color": ["conditional", "threshold_color"],
    "trend": ["colormap", "arrow", "annotated"],
    "custom": ["diamond", "styled"],
}

ROWS = {"labels": ["a", "b", "c", "d", "e"], "values": [10, 20, -5, 0, 7.5]}
FULL = {"title": "Sales <&> \"q\"", "labels": ["Jan", "Feb & <Mar>", "Apr", "May"], "values": [1, 3, 2, 6],
        "color_groups": ["Q1", "Q1", "Q2", "Q3"], "palette": [0x636EFA, 0xEF553B, 0x00CC96],
        "y_label": "Units", "show_values": True, "gridlines": True,
        "hover_json": json.dumps([{"title": "r%d" % i, "kv": [["k", str(i)]]} for i in range(4)])}


def lolli(payload, name="lollipop"):
    return korvanth._korv_call(name, json.dumps(payload) if not isinstance(payload, str) else payload)


def svg_text(page):
    return page[page.index("<svg"):page.rindex("</svg>") + len("</svg>")]


def svg_of(page):
    return ET.fromstring(svg_text(page))


def normalise(page):
    return re.sub(r"zkp\d+", "zkp#", page)


def hover_of(page):
    i = page.index("var data=") + len("var data=")
    return json.JSONDecoder().raw_decode(page[i:])[0]


def tags(root, tag):
    return root.findall(".//" + NS + tag)


def stems(root):
    return [e for e in tags(root, "line") if "data-idx" in e.attrib]


# The marks that carry a card, in the page's order.
def marks(root):
    return [e for e in root.iter() if "data-idx" in e.attrib]


def heads(root):
    return [e for e in tags(root, "circle") if "data-idx" in e.attrib]


def texts_of(root, cls=None):
    return [e for e in tags(root, "text") if cls is None or e.get("class") == cls]


def unclassed_texts(root):
    return [e for e in tags(root, "text") if e.get("class") is None]


# --- dispatch, catalog and words ------------------------------------------


def test_names_and_aliases_reach_the_lollipop():
    base = normalise(lolli(FULL, "build_lollipop_chart"))
    for alias in ["lollipop", "lollipop_chart", "lollipop_family", "lollipop_unified", "lollipops"]:
        assert normalise(lolli(FULL, alias)) == base
    assert "build_lollipop_chart" in korvanth._korv_list()


@pytest.mark.parametrize("name", list(VARIANTS))
def test_every_word_of_a_variant_draws_the_same_valid_svg(name):
    pages = {normalise(lolli(dict(FULL, variant=p + w)))
             for w in [name] + VARIANTS[name] for p in ["", "en_", "fr_", "en-", "fr-"]}
    assert len(pages) == 1
    root = svg_of(pages.pop())
    assert root.get("width") == "900" and root.get("height") == "480"
    assert [e.get("data-idx") for e in root.iter() if "data-idx" in e.attrib]


def test_variants_draw_different_charts():
    pages = {n: normalise(lolli(dict(FULL, variant=n))) for n in VARIANTS}
    assert len(set(pages.values())) == len(VARIANTS)


@pytest.mark.parametrize("word", ["Custom", "BASIC", "en_en_custom", "nothing", "", "custom "])
def test_unknown_words_give_basic(word):
    assert normalise(lolli(dict(FULL, variant=word))) == normalise(lolli(dict(FULL, variant="basic")))


@pytest.mark.parametrize("word,variant", [("h", "cleveland"), ("delta", "diverging"), ("arrow", "trend"),
                                          ("en_custom", "custom"), ("fr-custom", "custom")])
def test_named_words(word, variant):
    assert normalise(lolli(dict(FULL, variant=word))) == normalise(lolli(dict(FULL, variant=variant)))


@pytest.mark.parametrize("orient", ["horizontal", "H", "Barh", "rotated"])
def test_horizontal_orientation_picks_cleveland_without_a_variant(orient):
    page = lolli(dict(FULL, orientation=orient))
    assert normalise(page) == normalise(lolli(dict(FULL, variant="cleveland", orientation=orient)))
    # no automatic quarter turn
    assert "rotate(90" not in page
    for word in ["basic", "nothing"]:
        assert normalise(lolli(dict(FULL, variant=word, orientation=orient))) == \
            normalise(lolli(dict(FULL, variant="basic", orientation=orient)))


# --- the entry --------------------------------------------------------------


@pytest.mark.parametrize("payload", ["{}", "{\"labels\": [\"a\"]}", "{\"values\": \"x\"}", "not json"])
def test_no_rows_draws_no_svg(payload, capfd):
    page = lolli(payload)
    err = capfd.readouterr().err
    assert "<svg" not in page
    if payload in ("{}", "{\"labels\": [\"a\"]}"):
        # nothing drawn, and the line says what would draw
        assert err.startswith("korvanth: lollipop: no chart drawn: variant 'basic' draws from ") and \
            err.count("\n") == 1
    else:
        assert "korvanth: failed to parse chart input JSON (" in err


def test_defaults_size_and_colour():
    root = svg_of(lolli(ROWS))
    assert (root.get("width"), root.get("height"), root.get("viewBox")) == ("900", "480", "0 0 900 480")
    # the first series colour, where no colour or palette is asked for
    assert {e.get("stroke") for e in stems(root)} == {"#636efa"}
    assert not [e for e in texts_of(root) if e.get("class") is None]  # show_values off


def test_thinning_keeps_lists_paired_and_short_lists_whole():
    vals = [float((i * 37) % 101) for i in range(500)]
    payload = {"labels": ["L%d" % i for i in range(500)], "values": vals, "max_points": 50,
               "color_groups": ["g%d" % i for i in range(20)], "palette": [1, 2, 3],
               "hover_json": json.dumps([{"title": "L%d" % i, "kv": []} for i in range(500)])}
    page = lolli(payload)
    root = svg_of(page)
    st = stems(root)
    assert len(st) == 50
    hover = hover_of(page)
    assert len(hover) == 50
    for e in st:
        assert hover[int(e.get("data-idx"))]["title"] == e.get("data-lbl")
    assert st[0].get("data-lbl") == "L0" and st[-1].get("data-lbl") == "L499"
    for mp in [0, 500, 900, 1, 2]:
        assert len(stems(svg_of(lolli(dict(payload, max_points=mp))))) == 500


def test_theme_grid_flag_is_not_switched_off_by_the_option():
    root = svg_of(lolli(dict(ROWS, gridlines=False)))
    assert all(g.get("style") == "display:none" for g in root.iter() if g.get("class") == "zk-gl")
    root = svg_of(lolli(dict(ROWS, gridlines=True)))
    assert all(g.get("style") is None for g in root.iter() if g.get("class") == "zk-gl")


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("width,height", [(0, 480), (-40, 480), (900, -1), (1, 1), (30, 30)])
def test_degenerate_sizes_draw_valid_svg(variant, width, height):
    root = svg_of(lolli(dict(FULL, variant=variant, width=width, height=height)))
    # A side of 0 or less is no size: the least page's side.
    assert root.get("width") == str(width if width > 0 else 320)
    assert root.get("height") == str(height if height > 0 else 240)
    for e in root.iter():
        for attr in ("width", "height", "r"):
            v = e.get(attr)
            if v is not None and not v.endswith("%"):
                assert float(v) >= 0, (e.tag, attr, v)


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("values", [[1, 2, 3], [0, 2, -1], [0, 0, 0], [-3, -1, -2], [5], [1e300, -1e300, 2]])
def test_every_variant_writes_well_formed_svg(variant, values):
    labels = ["<a&>", "b'\"", "ccccccccccccccccccccccccccc"][:len(values)]
    page = lolli({"labels": labels, "values": values, "variant": variant, "title": "<T&>", "show_values": True})
    root = svg_of(page)
    assert {e.get("data-idx") for e in root.iter() if "data-idx" in e.attrib} == {str(i) for i in range(len(values))}


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("values,groups", [
    ([-1e308, -1e308, 1], ["a", "b", "c"]),  # moving average and y scale overflow to -inf
    ([-1e308, -1e308, 1], ["g", "g", "h"]),  # a panel mean of -inf
    ([1e308, 1e308, -1], ["g", "g", "h"]),
])
def test_overflowing_sums_keep_coordinates_integral(variant, values, groups):
    page = lolli({"variant": variant, "values": values, "labels": ["a", "b", "c"], "color_groups": groups})
    root = svg_of(page)
    for e in root.iter():
        for attr in ("x1", "y1", "x2", "y2", "cx", "cy", "y"):
            v = e.get(attr)
            if v is not None:
                assert re.fullmatch(r"-?\d+(\.\d+)?", v), (e.tag, attr, v)
        if e.tag == NS + "path" and e.get("d"):
            assert re.fullmatch(r"[MLZ\d,.\s-]*", e.get("d")), e.get("d")


def test_labels_are_escaped():
    page = lolli(FULL)
    s = svg_text(page)
    assert 'data-lbl="Feb &amp; &lt;Mar&gt;"' in s
    assert "Sales &lt;&amp;&gt; &quot;q&quot;" in s


def test_hover_slots_reach_the_page():
    hover = hover_of(lolli(FULL))
    assert [h["title"] for h in hover] == ["r0", "r1", "r2", "r3"]


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("word,slots", [("desc", 4), ("asc", 4), ("alpha_desc", 4), ("desc", 2)])
def test_sorted_marks_keep_their_own_tooltips(variant, word, slots):
    # Slots are in input order; a short list leaves the rest to the page's own tooltips.
    payload = {"labels": ["a", "b", "c", "d"], "values": [1, 4, 2, 3], "color_groups": ["x", "y", "x", "z"],
               "variant": variant, "sort_order": word,
               "hover_json": json.dumps([{"title": t, "kv": []} for t in "abcd"[:slots]])}
    page = lolli(payload)
    hover = hover_of(page)
    seen = set()
    for e in svg_of(page).iter():
        if "data-idx" in e.attrib:
            k = int(e.get("data-idx"))
            seen.add(k)
            # the office stems' cards name their colour group too
            name, _, group = e.get("data-lbl").partition(" \u2014 ")
            assert (name, group) == ("abcd"[k], "xyxz"[k] if variant == "office" else "")
            if k < slots:
                assert hover[k]["title"] == name
    assert seen == {0, 1, 2, 3}


# --- basic --------------------------------------------------------------------


def test_basic_worked_example():
    root = svg_of(lolli(dict(ROWS, show_values=True)))
    assert root.get("data-zk") == "56,42,824,386"
    st = stems(root)
    assert [e.get("x1") for e in st] == ["138", "303", "468", "632", "797"]
    assert {e.get("y1") for e in st} == {"351"}
    assert [e.get("y2") for e in st] == ["197", "42", "428", "351", "235"]
    assert {e.get("stroke-width") for e in st} == {"1.8"}
    vals = unclassed_texts(root)
    assert [(e.get("y"), e.text) for e in vals] == [("188", "10.00"), ("33", "20.00"), ("419", "-5.00"),
                                                    ("342", "0.00"), ("226", "7.50")]
    assert [g.get("y1") for g in root.iter() if g.get("class") == "zk-gl"] == ["428", "351", "274", "197", "120", "42"]
    yt = texts_of(root, "zk-yt")
    assert [(e.get("y"), e.text) for e in yt] == [("432", "-5.00"), ("355", "0.00"), ("278", "5.00"),
                                                  ("201", "10.00"), ("124", "15.00"), ("46", "20.00")]
    xt = texts_of(root, "zk-xt")
    assert [(e.get("y"), e.text, e.get("transform")) for e in xt] == [("442", l, None) for l in "abcde"]
    hd = heads(root)
    assert [(h.get("cx"), h.get("cy"), h.get("r")) for h in hd][0] == ("138", "197", "5")
    assert st[2].get("data-y") == "-5.00"


@pytest.mark.parametrize("n,margin,rotated,labelled", [(7, 52, False, 7), (8, 72, True, 8), (30, 72, True, 10)])
def test_basic_label_rules(n, margin, rotated, labelled):
    root = svg_of(lolli({"labels": ["L%d" % i for i in range(n)], "values": list(range(n))}))
    assert root.get("data-zk").split(",")[3] == str(480 - 42 - margin)
    xt = texts_of(root, "zk-xt")
    assert len(xt) == labelled
    assert all((e.get("transform") is not None) == rotated for e in xt)
    if n == 30:
        assert [e.text for e in xt] == ["L%d" % i for i in range(0, 30, 3)]


def test_basic_label_cutting():
    root = svg_of(lolli({"labels": ["abcdefghijkl", "abcdefghijklm", "abcdefghijk\u00e9"], "values": [1, 2, 3]}))
    assert [e.text for e in texts_of(root, "zk-xt")] == ["abcdefghijkl", "abcdefghijk\u2026", "abcdefghijk\u2026"]


def test_basic_one_row_and_empty_values():
    root = svg_of(lolli({"labels": ["a"], "values": [3]}))
    assert stems(root)[0].get("x1") == str(56 + 412)
    assert "<svg" not in lolli({"labels": ["a", "b"], "values": []})


def test_basic_all_missing_draws_no_stem_and_keeps_the_categories():
    root = svg_of(lolli('{"labels": ["a", "b"], "values": [NaN, NaN], "show_values": true}'))
    assert stems(root) == [] and heads(root) == []
    assert {"a", "b"} <= {e.text for e in texts_of(root)}


def test_palette_and_groups_colour_rows():
    pal = [0x0A0B0C, 0x111111, 0x222222]
    root = svg_of(lolli({"labels": list("abc"), "values": [1, 2, 3], "color_groups": ["y", "x", "y"], "palette": pal}))
    assert [e.get("stroke") for e in stems(root)] == ["#0a0b0c", "#111111", "#0a0b0c"]
    root = svg_of(lolli({"labels": list("abc"), "values": [1, 2, 3], "color_groups": ["y", "x"], "palette": pal[:2]}))
    assert [e.get("stroke") for e in stems(root)] == ["#0a0b0c", "#111111", "#0a0b0c"]
    root = svg_of(lolli({"labels": list("abcd"), "values": [1, 2, 3, 4], "palette": pal[:2]}))
    assert [e.get("stroke") for e in stems(root)] == ["#0a0b0c", "#111111", "#0a0b0c", "#111111"]
    root = svg_of(lolli({"labels": list("ab"), "values": [1, 2], "color_hex": 0x123456}))
    assert {e.get("fill") for e in heads(root)} == {"#123456"}


def test_sort_orders():
    base = {"labels": ["b", "c", "a"], "values": [2, 3, 1]}
    lbl = lambda p: [e.get("data-lbl") for e in stems(svg_of(lolli(p)))]
    assert lbl(dict(base, sort_order="asc")) == ["a", "b", "c"]
    assert lbl(dict(base, sort_order="desc")) == ["c", "b", "a"]
    assert lbl(dict(base, sort_order="alpha_desc")) == ["c", "b", "a"]
    assert lbl(dict(base, sort_order="none")) == ["b", "c", "a"]
    assert lbl({"labels": list("abc"), "values": [1, 2], "sort_order": "asc"}) == ["a", "b"]


# --- cleveland and conditional_color -----------------------------------------


HROWS = {"labels": ["p", "q", "r", "s"], "values": [30, -10, 5, 0], "show_values": True}


def test_cleveland_worked_example():
    root = svg_of(lolli(dict(HROWS, variant="cleveland")))
    assert root.get("data-zk") == "140,42,732,394"
    st = stems(root)
    assert [e.get("y1") for e in st] == ["91", "189", "288", "386"]
    assert {e.get("x1") for e in st} == {"323"}
    assert [e.get("x2") for e in st] == ["872", "140", "414", "323"]
    assert [h.get("r") for h in heads(root)] == ["6"] * 4
    vals = unclassed_texts(root)
    # the heads at the plot's ends have no room past them (the svg's edge,
    # the row names): their values go on the stem's side
    assert [(e.get("x"), e.get("text-anchor")) for e in vals] == [("863", "end"), ("149", "start"),
                                                                  ("423", "start"), ("332", "start")]
    grid = [g.get("x1") for g in root.iter() if g.get("class") == "zk-gl"]
    assert grid == ["140", "286", "432", "579", "725", "872"]
    ticks = texts_of(root, "zk-xt")
    assert [(e.get("x"), e.get("y"), e.text) for e in ticks] == [
        ("140", "450", "-10.00"), ("286", "450", "-2.00"), ("432", "450", "6.00"),
        ("579", "450", "14.00"), ("725", "450", "22.00"), ("872", "450", "30.00")]
    guides = [e for e in tags(root, "line") if e.get("stroke-dasharray") == "2,3"]
    assert len(guides) == 4
    assert [e.text for e in texts_of(root, "zk-yt")] == list("pqrs")


def test_row_labels_cut_to_18_bytes():
    for v in ["cleveland", "conditional_color"]:
        root = svg_of(lolli({"labels": ["a" * 20, "b" * 17 + "\u00e9"], "values": [1, 2], "variant": v}))
        assert [e.text for e in texts_of(root, "zk-yt")] == ["a" * 17 + "\u2026", "b" * 17 + "\u2026"]


def test_conditional_color_worked_example():
    root = svg_of(lolli(dict(HROWS, variant="conditional_color")))
    st = stems(root)
    assert [e.get("stroke") for e in st] == ["#e69f00", "#56b4e9", "#e69f00", "#e69f00"]
    assert [e.get("x2") for e in st] == ["872", "140", "414", "323"]
    assert {e.get("stroke-width") for e in st} == {"2.2"}
    zero = [e for e in tags(root, "line") if e.get("stroke") == "#94a3b8"]
    assert [(z.get("x1"), z.get("y1"), z.get("y2")) for z in zero] == [("323", "42", "436")]
    assert [h.get("r") for h in heads(root)] == ["5"] * 4
    assert not [e for e in tags(root, "line") if e.get("stroke-dasharray") == "2,3"]


def test_conditional_color_only_negative():
    root = svg_of(lolli({"labels": ["a", "b"], "values": [-3, -1], "variant": "conditional", "show_values": True}))
    zero = [e for e in tags(root, "line") if e.get("stroke") == "#94a3b8"][0]
    assert zero.get("x1") == str(140 + 732)
    # -3 at the plot's left edge keeps off the row names, on its stem's side
    assert [e.get("text-anchor") for e in unclassed_texts(root)] == ["start", "end"]


# --- diverging ------------------------------------------------------------------


def test_diverging_worked_example():
    root = svg_of(lolli(dict(ROWS, variant="diverging", show_values=True)))
    assert root.get("data-zk") == "64,42,816,386"
    centre = [e for e in tags(root, "line") if e.get("stroke-dasharray") == "4,3"][0]
    assert (centre.get("x1"), centre.get("x2"), centre.get("y1")) == ("64", "880", "235")
    mean = [e for e in tags(root, "text") if (e.text or "").startswith("mean ")][0]
    assert (mean.get("x"), mean.get("y"), mean.text) == ("876", "229", "mean 6.50")
    st = stems(root)
    assert [e.get("x1") for e in st] == ["145", "308", "472", "635", "798"]
    assert [e.get("y2") for e in st] == ["188", "50", "392", "324", "222"]
    assert [e.get("stroke") for e in st] == ["#10b981", "#10b981", "#ef4444", "#ef4444", "#10b981"]
    labels = [e for e in unclassed_texts(root) if not e.text.startswith("mean")]
    assert [(e.get("y"), e.text) for e in labels] == [("179", "+3.50"), ("41", "+13.50"), ("406", "-11.50"),
                                                      ("338", "-6.50"), ("213", "+1.00")]
    assert [e.get("y") for e in texts_of(root, "zk-xt")] == ["442"] * 5
    assert not [g for g in root.iter() if g.get("class") == "zk-gl"]


def test_diverging_small_spread_and_short_values():
    root = svg_of(lolli({"labels": ["a", "b"], "values": [1, 1.002], "variant": "diverging", "show_values": True}))
    assert [e.get("y2") for e in stems(root)] == ["419", "50"]
    root = svg_of(lolli({"labels": ["a", "b"], "values": [1, 3, 100], "variant": "diverging"}))
    assert any(e.text == "mean 2.00" for e in tags(root, "text"))
    root = svg_of(lolli({"labels": ["a"], "values": [4], "variant": "diverging", "show_values": True}))
    assert stems(root)[0].get("stroke") == "#10b981"
    assert any(e.text == "+0.00" for e in tags(root, "text"))


# --- circular ---------------------------------------------------------------------


def test_circular_worked_example():
    root = svg_of(lolli({"labels": list("abcd"), "values": [1, 2, 3, 4], "variant": "circular"}))
    rings = [c for c in tags(root, "circle") if c.get("fill") == "none"]
    assert [r.get("r") for r in rings] == ["98.78", "133.06", "167.33", "201.60"]
    assert {(r.get("cx"), r.get("cy")) for r in rings} == {("450.00", "250.00")}
    ring_labels = [e for e in tags(root, "text") if e.get("font-size") == "8"]
    assert [(e.get("x"), e.get("y"), e.text) for e in ring_labels] == [
        ("454.00", "149.22", "1.00"), ("454.00", "114.94", "2.00"), ("454.00", "80.67", "3.00"),
        ("454.00", "46.40", "4.00")]
    sp = stems(root)
    assert [sp[0].get(k) for k in ("x1", "y1", "x2", "y2")] == ["450.00", "185.49", "450.00", "151.22"]
    assert [sp[1].get(k) for k in ("x1", "y1", "x2", "y2")] == ["514.51", "250.00", "583.06", "250.00"]
    assert sp[2].get("y2") == "417.33" and sp[3].get("x2") == "248.40"
    lbl = [e for e in tags(root, "text") if e.get("fill") == "#475569"]
    assert (lbl[0].get("x"), lbl[0].get("y")) == ("450.00", "35.40")
    assert (lbl[1].get("x"), lbl[1].get("y")) == ("667.60", "253.00")
    assert not heads(root)


def test_circular_ring_labels_and_cut():
    root = svg_of(lolli({"labels": ["x" * 17, "b"], "values": [-3, 5], "variant": "circular"}))
    assert [e.text for e in tags(root, "text") if e.get("font-size") == "8"] == ["-1.00", "1.00", "3.00", "5.00"]
    sp = stems(root)
    assert sp[0].get("data-lbl") == "x" * 17
    assert [e.text for e in tags(root, "text") if e.get("fill") == "#475569"][0] == "x" * 11 + "\u2026"


# --- office --------------------------------------------------------------------------


OFFICE = {"labels": ["Jan", "Feb", "Mar", "Apr"], "values": [1, 3, 2, 6], "color_groups": ["Q1", "Q1", "Q2", "Q3"],
          "palette": [0x636EFA, 0xEF553B, 0x00CC96], "variant": "office"}


def test_office_worked_example():
    root = svg_of(lolli(OFFICE))
    assert [g.get("y1") for g in root.iter() if g.get("class") == "zk-gl"] == ["428", "354", "280", "205", "131", "56"]
    yt = texts_of(root, "zk-yt")
    assert [(e.get("x"), e.get("y")) for e in yt][0] == ("60", "432")
    assert [e.get("y") for e in yt] == ["432", "358", "284", "209", "135", "60"]
    bg = [r for r in tags(root, "rect") if r.get("opacity") == "0.04"]
    assert [(r.get("x"), r.get("width"), r.get("fill")) for r in bg] == [
        ("64.00", "395.28", "#636efa"), ("469.00", "197.64", "#ef553b"), ("676.36", "197.64", "#00cc96")]
    means = [e for e in tags(root, "line") if e.get("stroke-width") == "4"]
    assert (means[0].get("x1"), means[0].get("x2"), means[0].get("y1")) == ("68.00", "455.28", "312")
    assert (means[2].get("y1"), means[2].get("x2")) == ("80", "870.00")
    pills = [r for r in tags(root, "rect") if r.get("rx") == "9"]
    assert (pills[0].get("x"), pills[0].get("y")) == ("223.64", "30")
    title = [e for e in tags(root, "text") if e.get("font-weight") == "600"][0]
    assert (title.get("x"), title.get("y"), title.text) == ("261.64", "43", "Q1")
    st = stems(root)
    assert [(e.get("data-idx"), e.get("x1"), e.get("y1"), e.get("y2")) for e in st[:2]] == [
        ("0", "162.82", "312", "370"), ("1", "360.46", "312", "254")]
    # a group of one row has its value on its mean: no stem to hover, its head carries the card
    assert len(st) == 2
    assert [(h.get("data-idx"), h.get("cx"), h.get("cy"), h.get("data-lbl"), h.get("data-y")) for h in heads(root)] == [
        ("2", "567.82", "312", "Mar \u2014 Q2", "2.00"), ("3", "775.18", "80", "Apr \u2014 Q3", "6.00")]


def test_office_sorted_and_plain():
    root = svg_of(lolli(dict(OFFICE, sort_order="desc")))
    titles = [e.text for e in tags(root, "text") if e.get("font-weight") == "600"]
    assert titles == ["Q3", "Q1", "Q2"]
    # data-idx names each stem's input row, so it keeps that row's tooltip.
    assert [(e.get("data-idx"), e.get("data-lbl")) for e in marks(root)] == [
        ("3", "Apr \u2014 Q3"), ("1", "Feb \u2014 Q1"), ("0", "Jan \u2014 Q1"), ("2", "Mar \u2014 Q2")]
    root = svg_of(lolli(dict(OFFICE, color_groups=["a", "b", "c"])))
    st = stems(root)
    assert [e.get("x1") for e in st] == ["165", "367", "570", "772"]
    assert {e.get("y1") for e in st} == {"428"} and {e.get("stroke-width") for e in st} == {"1.6"}
    assert [h.get("r") for h in heads(root)] == ["4"] * 4


def test_office_one_group_and_empty_palette():
    root = svg_of(lolli({"labels": list("abc"), "values": [2, 4, 3], "color_groups": ["g"] * 3, "variant": "office"}))
    bg = [r for r in tags(root, "rect") if r.get("opacity") == "0.04"]
    assert [(r.get("x"), r.get("width"), r.get("fill")) for r in bg] == [("64.00", "810.00", "#636efa")]
    # (c's value is the mean: its head carries its card)
    assert [e.get("x1") or e.get("cx") for e in marks(root)] == ["199.00", "469.00", "739.00"]
    assert [e for e in tags(root, "line") if e.get("stroke-width") == "4"][0].get("y1") == "160"


def test_office_many_groups_never_writes_negative_widths():
    n = 90
    root = svg_of(lolli({"labels": ["r%d" % i for i in range(n)], "values": list(range(n)),
                         "color_groups": ["g%d" % i for i in range(n)], "variant": "office"}))
    bg = [r for r in tags(root, "rect") if r.get("opacity") == "0.04"]
    assert len(bg) == n and all(float(r.get("width")) >= 0 for r in bg)
    assert float(bg[-1].get("x")) + float(bg[-1].get("width")) == pytest.approx(64 + 810, abs=0.02)


def test_office_escapes_group_names():
    root = svg_of(lolli(dict(OFFICE, color_groups=["a&b", "a&b", "A", "a"])))
    assert [e.text for e in tags(root, "text") if e.get("font-weight") == "600"] == ["a&b", "A", "a"]


# --- trend -----------------------------------------------------------------------------


def test_trend_worked_example():
    root = svg_of(lolli(dict(ROWS, variant="trend")))
    assert root.get("data-zk") == "56,42,820,386"
    st = stems(root)
    assert [e.get("x1") for e in st] == ["138", "302", "466", "630", "794"]
    assert [e.get("y2") for e in st] == ["197", "42", "428", "351", "235"]
    assert [e.get("stroke") for e in st] == ["#d59780", "#e05a20", "#a0c5e5", "#cbd5e1", "#d2a698"]
    assert [h.get("r") for h in heads(root)] == ["4", "6", "4", "4", "4"]
    paths = tags(root, "path")
    trend = [p for p in paths if p.get("stroke-dasharray") == "5,3"][0]
    assert trend.get("d") == "M138,120 L302,223 L466,274 L630,338 L794,293"
    arrow = [p for p in paths if p.get("marker-end")][0]
    assert arrow.get("d") == "M302,66 L302,50"
    note = [e for e in tags(root, "text") if e.get("font-weight") == "700" and e.get("class") is None][0]
    assert (note.get("y"), note.text) == ("86", "b (20.00)")
    assert root.find(".//" + NS + "marker").get("id") == "zk-lollipop-arrowhead"


def test_trend_second_example_and_short():
    root = svg_of(lolli({"labels": list("abc"), "values": [3, -8, 2], "variant": "trend"}))
    assert [e.get("stroke") for e in stems(root)] == ["#d2a698", "#2196f3", "#d0b6b0"]
    paths = tags(root, "path")
    assert [p for p in paths if p.get("stroke-dasharray") == "5,3"][0].get("d") == "M192,235 L466,183 L739,253"
    assert [p for p in paths if p.get("marker-end")][0].get("d") == "M466,404 L466,420"
    root = svg_of(lolli({"labels": list("ab"), "values": [5, -5], "variant": "trend"}))
    assert not [p for p in tags(root, "path") if p.get("stroke-dasharray") == "5,3"]
    assert [h.get("r") for h in heads(root)] == ["6", "4"]
    assert [e.get("stroke") for e in stems(root)] == ["#e05a20", "#2196f3"]


# --- custom -------------------------------------------------------------------------------


def test_custom_worked_example():
    root = svg_of(lolli({"labels": list("abc"), "values": [10, 20, 30], "variant": "custom", "show_values": True}))
    st = stems(root)
    assert [e.get("x1") for e in st] == ["193", "468", "742"]
    assert {e.get("y1") for e in st} == {"428"} and [e.get("y2") for e in st] == ["300", "171", "42"]
    assert {e.get("stroke") for e in st} == {"#94a3b8"}
    d = [p.get("d") for p in tags(root, "path")]
    assert d[0] == "M193.00,293.00L200.00,300.00L193.00,307.00L186.00,300.00Z"
    vals = [e for e in unclassed_texts(root) if e.get("font-weight") == "600"]
    assert (vals[0].get("y"), vals[0].text) == ("287", "10.00")
    assert [e.text for e in texts_of(root, "zk-yt")] == ["0.00", "6.00", "12.00", "18.00", "24.00", "30.00"]
    assert not heads(root)


def test_custom_negative_and_groups():
    root = svg_of(lolli({"labels": list("ab"), "values": [-5, 5], "variant": "custom", "show_values": True}))
    st = stems(root)
    assert (st[0].get("y1"), st[0].get("y2"), st[1].get("y2")) == ("235", "428", "42")
    assert [e for e in unclassed_texts(root)][0].get("y") == "415"
    root = svg_of(lolli({"labels": list("abc"), "values": [1, 2, 3], "variant": "custom",
                         "color_groups": ["x", "y", "x"], "palette": [1, 2, 3]}))
    assert [p.get("fill") for p in tags(root, "path")] == ["#000001", "#000002", "#000001"]


# A rim name is wider than the dot it may cross: it reads on the page over
# its width, and on a halo of the page's colour where it crosses the dot.
RIM = {"title": "Sales", "labels": ["North", "South", "East", "West", "Central", "Coast"],
       "values": [88, 40, 62, 25, 54, 71], "variant": "circular"}


@pytest.mark.parametrize("which", ["current", "earlier", "earlier2"])
@pytest.mark.parametrize("background", [None, "#111827"])
def test_circular_rim_names_read_on_the_page_and_over_their_dot(which, background):
    from test_text_ink import contrast, rgb
    payload = dict(RIM, **({"background": background} if background else {}))
    if which == "current":
        page = lolli(payload)
    else:
        import earlier_kit
        page = earlier_kit.run_json("import json, korvanth\n"
                                    f"print(json.dumps(korvanth._korv_call('lollipop', {json.dumps(payload)!r})))",
                                    which)
    page_rgb = rgb(background or "#ffffff")
    names = [t for t in texts_of(svg_of(page)) if t.text in RIM["labels"]]
    assert len(names) == len(RIM["labels"])
    poor = [(t.text, t.get("fill")) for t in names if contrast(rgb(t.get("fill")), page_rgb) < 3]
    assert not poor
    for t in names:
        if t.get("stroke"):
            assert (rgb(t.get("stroke")), t.get("paint-order")) == (page_rgb, "stroke"), t.text


def _box(t):
    # a text's box at its font size: figures about 0.55 em wide, 0.75 em tall
    px = float(t.get("font-size") or 10)
    w, x, y = 0.55 * px * len(t.text or ""), float(t.get("x")), float(t.get("y"))
    a = t.get("text-anchor") or "start"
    x0 = x - w if a == "end" else x - w / 2 if a == "middle" else x
    return x0, y - 0.75 * px, x0 + w, y


def _cross(a, b, by=1.0):
    return a[0] < b[2] - by and b[0] < a[2] - by and a[1] < b[3] - by and b[1] < a[3] - by


# Value texts of crowded lollipops keep clear of one another and of every
# head (a text on a head would need the head's ink); the row names down a
# horizontal plot need a line each; every row keeps its card.
@pytest.mark.parametrize("variant", ["basic", "cleveland", "conditional_color", "diverging", "custom"])
@pytest.mark.parametrize("count", [5, 80, 300])
def test_crowded_value_texts_keep_off_texts_and_heads(variant, count):
    labels = [f"Row {i}" for i in range(count)]
    root = svg_of(lolli({"labels": labels, "values": [((i * 37) % 23 - 9) * 1.37 for i in range(count)],
                         "variant": variant, "show_values": True}))
    values = [t for t in tags(root, "text") if re.fullmatch(r"[+-]?[\d.,]+[kMB]?", t.text or "")
              and t.get("font-size") == "10" and t.get("font-family", "").startswith("-apple-system")]
    assert values
    if count == 5:
        assert len(values) == count
    boxes = [_box(t) for t in values]
    for k, a in enumerate(boxes):
        assert not any(_cross(a, b) for b in boxes[k + 1:]), a
    dots = [(float(c.get("cx")), float(c.get("cy")), float(c.get("r"))) for c in tags(root, "circle") if c.get("r")]
    for a in boxes:
        assert not any(_cross(a, (x - r, y - r, x + r, y + r)) for x, y, r in dots), a
    if variant in ("cleveland", "conditional_color"):
        ys = [int(t.get("y")) for t in tags(root, "text") if (t.text or "").startswith("Row")]
        assert ys and all(b - a >= 13 for a, b in zip(ys, ys[1:]))
    assert {e.get("data-lbl") for e in root.iter() if e.get("data-lbl")} >= set(labels)


# A value over its head keeps clear of the other points' stems and heads:
# 61 countries' life expectancies side by side, each variant that stands its
# stems up from a line. A value that would cross one is left to its card.
@pytest.mark.parametrize("variant", ["basic", "diverging", "custom"])
def test_values_keep_clear_of_the_other_stems(variant):
    from plotly import data
    g = data.gapminder().query("year == 2007").head(61)
    root = ET.fromstring(svg_text(lolli({"labels": g.country.tolist(), "values": g.lifeExp.round(1).tolist(),
                                         "show_values": True, "variant": variant})))
    stems = [(float(e.get("x1")), *sorted((float(e.get("y1")), float(e.get("y2")))))
             for e in root.iter(NS + "line") if e.get("data-idx")]
    assert len(stems) == 61
    values = [e for e in root.iter(NS + "text")
              if e.get("text-anchor") == "middle" and re.fullmatch(r"[+-]?\d+\.\d\d", e.text or "")]
    assert values
    for t in values:
        px, x, base = float(t.get("font-size")), float(t.get("x")), float(t.get("y"))
        half = 0.3 * px * len(t.text)
        top, foot = base - 0.8 * px, base + 0.1 * px
        crossed = [s for s in stems if abs(s[0] - x) > 0.5 and x - half < s[0] < x + half and s[1] < foot and s[2] > top]
        assert crossed == [], (t.text, crossed[:3])


# More points than the plot has pixels: each stem stands at a place of its
# own along its slots, in order, where stems at whole pixels stood two and
# three at one x (or y, the rows of the horizontal variants).
@pytest.mark.parametrize("variant,along", [("basic", "x1"), ("diverging", "x1"), ("trend", "x1"), ("custom", "x1"),
                                           ("cleveland", "y1"), ("conditional_color", "y1")])
def test_more_points_than_pixels_keep_a_stem_each(variant, along):
    n = 1500
    root = svg_of(lolli({"labels": [f"p{i}" for i in range(n)], "values": [(i * 7) % 13 - 3 for i in range(n)],
                         "variant": variant}))
    at = [float(e.get(along)) for e in sorted(stems(root), key=lambda e: int(e.get("data-idx")))]
    assert len(at) == n
    assert all(a < b for a, b in zip(at, at[1:])), variant
