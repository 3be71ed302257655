import json
import math
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth
from pagekit import WHITE, hex_rgb, hued_fault

NS = "{http://www.w3.org/2000/svg}"

VARIANTS = {
    "basic": ["default", "classic", "bars"],
    "stepped": ["step", "staircase", "stairs"],
    "lollipop": ["stick", "popsicle", "lolly"],
    "arrowed": ["arrow", "directional", "tipped"],
    "delta": ["percent", "annotated", "pct"],
    "horizontal": ["rows", "sideways", "h"],
    "trend": ["running_total", "cumulative_line", "with_trend"],
}

LABELS = ["Start", "Q1", "Q2", "Q3", "End"]
VALUES = [100, 30, -15, 40, 155]
FULL = {"title": "Cash <&> \"flow\" 'x'", "labels": ["Start & <go>", "Q1", "Q2", "Net total"],
        "values": [100, 30, -15, 0], "hover_json": json.dumps([{"title": "t0", "kv": [["k", "v"]]}])}


def wf(payload, name="waterfall"):
    return korvanth._korv_call(name, json.dumps(payload) if not isinstance(payload, str) else payload)


def svg_text(page):
    return page[page.index("<svg"):page.rindex("</svg>") + len("</svg>")]


def svg_of(page):
    return ET.fromstring(svg_text(page))


def normalise(page):
    return re.sub(r"zkp\d+", "zkp#", page)


def marks(root):
    return [e for e in root.iter() if e.get("data-idx") is not None]


def hover_of(page):
    i = page.index("var data=") + len("var data=")
    return json.JSONDecoder().raw_decode(page[i:])[0]


# --- dispatch, catalog and words ------------------------------------------


def test_names_and_aliases_reach_the_waterfall():
    base = normalise(wf(FULL, "build_waterfall"))
    for alias in ["waterfall", "waterfall_chart", "waterfall_family", "waterfalls"]:
        assert normalise(wf(FULL, alias)) == base
    assert "build_waterfall" in korvanth._korv_list()


def signature(page):
    """What tells the variants apart: the kinds of marks and the bar opacity."""
    root = svg_of(page)
    m = marks(root)
    return (m[0].tag, m[0].get("opacity"), len(list(root.iter(NS + "polygon"))),
            len(list(root.iter(NS + "polyline"))), m[0].get("height"), m[0].get("stroke"),
            len(changes(root)))


def changes(root):
    """The delta variant's change texts: "↑ +12.50%", "↓ 5.00%"."""
    return [e for e in root.iter(NS + "text") if e.get("class") == "zk-val" and (e.text or "")[:1] in "\u2191\u2193"]


@pytest.mark.parametrize("name,aliases", list(VARIANTS.items()))
def test_every_word_of_a_variant_draws_the_same(name, aliases):
    base = signature(wf(dict(FULL, variant=name)))
    for word in aliases + ["en_" + name, "fr_" + name, "en-" + name, "fr-" + name]:
        assert signature(wf(dict(FULL, variant=word))) == base, word


def test_variants_differ_and_unknown_words_fall_back_to_basic():
    sigs = {v: signature(wf(dict(FULL, variant=v))) for v in VARIANTS}
    assert len(set(sigs.values())) == len(VARIANTS)
    basic = sigs["basic"]
    for word in ["EN_stepped", "Stepped", "fr_", "en_en_stepped", " stepped", "nope", ""]:
        assert signature(wf(dict(FULL, variant=word))) == basic, word
    assert signature(wf(FULL)) == basic


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("payload", [
    FULL,
    {"labels": LABELS, "values": VALUES, "show_text": True},
    {"labels": ["a", "b"], "values": [-50, -30], "width": 10, "height": 5},
    {"labels": ["a", "Total", "b"], "values": [float("nan"), 1e308, -1e308], "width": -40, "height": -7},
    {"labels": [f"row {i} é" * 3 for i in range(300)], "values": [(-1) ** i * i for i in range(300)]},
])
def test_every_variant_writes_well_formed_svg(variant, payload):
    page = wf(dict(payload, variant=variant))
    root = svg_of(page)
    assert int(root.get("width")) >= 0 and int(root.get("height")) >= 0
    # every row has its mark but an ordinary row whose value is missing
    rows = list(zip(payload["labels"], payload["values"]))
    n = sum(1 for label, v in rows if math.isfinite(v) or "total" in label.lower())
    assert len(marks(root)) == n
    for e in root.iter():
        for a in ("width", "height", "r"):
            if e.get(a) is not None and not e.get(a).endswith("%"):
                assert float(e.get(a)) >= 0, (e.tag, a)


@pytest.mark.parametrize("variant", list(VARIANTS))
def test_no_step_gives_no_chart(variant):
    for p in [{}, {"labels": ["a"]}, {"values": [1]}, "[1, 2]", "not json"]:
        page = wf(dict(p, variant=variant) if isinstance(p, dict) else p)
        assert "<svg" not in page


# --- basic -----------------------------------------------------------------


def test_basic_bars_connectors_and_labels():
    root = svg_of(wf({"labels": ["Start", "Q1", "Q2", "Q3", "Total"], "values": VALUES}))
    rects = [e for e in root.iter(NS + "rect") if e.get("data-idx")]
    assert [r.get("fill") for r in rects] == ["#10b981", "#10b981", "#f43f5e", "#10b981", "#636efa"]
    assert [r.get("data-idx") for r in rects] == ["0", "1", "2", "3", "4"]
    assert rects[4].get("data-y") == "155.00"
    total = rects[4]
    assert int(total.get("y")) + int(total.get("height")) == 428  # from 0 up to the running total
    conns = [e for e in root.iter(NS + "line") if e.get("stroke-dasharray") == "4,3"]
    assert len(conns) == 3  # none leads into the total row
    vals = [e.text for e in root.iter(NS + "text") if e.get("class") == "zk-val"]
    assert vals[-1] == "155.00"
    assert "Start" in [e.text for e in root.iter(NS + "text")]


@pytest.mark.parametrize("row,markup", [
    # Rising row: from 0 (y 428) up to 100 (y 304), its connector level to the next bar's left edge.
    (0, '<rect data-idx="0" data-y="100.00" data-lbl="Start" x="92" y="304" width="101" height="124" '
        'fill="#10b981" rx="2" opacity="0.9"/>'
        '<line x1="193" y1="304" x2="256" y2="304" stroke="#475569" stroke-width="1.3" stroke-dasharray="4,3"/>'
        '<text x="142" y="442" text-anchor="middle" font-family="Arial,sans-serif" font-size="9" '
        'fill="#6b7280">Start</text>'
        '<text class="zk-val" x="142" y="301" text-anchor="middle" font-family="Arial,sans-serif" font-size="12" '
        'font-weight="600" fill="#374151" pointer-events="none">100.00</text>'),
    # Falling row: hangs from the running total 130 (y 267) down to 115 (y 286).
    (2, '<rect data-idx="2" data-y="-15.00" data-lbl="Q2" x="420" y="267" width="101" height="19" '
        'fill="#f43f5e" rx="2" opacity="0.9"/>'),
])
def test_basic_rows_worked_example(row, markup):
    assert markup in svg_text(wf({"labels": LABELS, "values": VALUES}))


def test_gridlines_false_keeps_a_thread_default_on():
    if not hasattr(korvanth, "config"):
        pytest.skip("config not built")
    for variant in ["basic", "horizontal"]:
        try:
            korvanth.config(gridlines=True)
            root = svg_of(wf({"labels": LABELS, "values": VALUES, "gridlines": False, "variant": variant}))
        finally:
            korvanth.config(gridlines=False)
        gl = [e for e in root.iter(NS + "line") if e.get("class") == "zk-gl"]
        assert gl and all(e.get("style") is None for e in gl), variant


def test_basic_single_row_is_centred():
    root = svg_of(wf({"labels": ["a"], "values": [5]}))
    r = marks(root)[0]
    assert int(r.get("x")) + int(r.get("width")) // 2 == 60 + 820 // 2
    assert not [e for e in root.iter(NS + "line") if e.get("stroke-dasharray")]


def test_show_text_off_removes_value_labels():
    for v in VARIANTS:
        root = svg_of(wf({"labels": LABELS, "values": VALUES, "show_text": False, "variant": v}))
        assert not [e for e in root.iter(NS + "text") if e.get("class") == "zk-val"], v


def test_gridlines():
    hidden = svg_of(wf({"labels": LABELS, "values": VALUES}))
    gl = [e for e in hidden.iter(NS + "line") if e.get("class") == "zk-gl"]
    assert len(gl) == 6 and all(e.get("style") == "display:none" for e in gl)
    shown = svg_of(wf({"labels": LABELS, "values": VALUES, "gridlines": True}))
    assert all(e.get("style") is None for e in shown.iter(NS + "line") if e.get("class") == "zk-gl")


def test_orientation_does_not_turn_the_page():
    page = wf({"labels": LABELS, "values": VALUES, "orientation": "h"})
    assert normalise(page) == normalise(wf({"labels": LABELS, "values": VALUES}))


def test_hover_slots_keep_input_order_and_marks_use_display_order():
    slots = [{"title": t, "kv": []} for t in ["a", "b", "c"]]
    page = wf({"labels": ["a", "b", "c"], "values": [1, 3, 2], "sort_order": "desc",
               "hover_json": json.dumps(slots)})
    assert [s["title"] for s in hover_of(page)] == ["a", "b", "c"]
    assert [m.get("data-lbl") for m in marks(svg_of(page))] == ["b", "c", "a"]


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("word", ["desc", "asc", "alpha_desc"])
def test_sorted_steps_keep_their_own_tooltips(variant, word):
    labels = ["a", "b", "c", "d total"]
    page = wf({"labels": labels, "values": [1, 3, -2, 0], "sort_order": word, "variant": variant,
               "hover_json": json.dumps([{"title": t, "kv": []} for t in labels])})
    hover = hover_of(page)
    ms = marks(svg_of(page))
    assert {m.get("data-idx") for m in ms} == {"0", "1", "2", "3"}
    for m in ms:
        assert hover[int(m.get("data-idx"))]["title"] == m.get("data-lbl")


def test_title_is_escaped_and_empty_title_writes_none():
    root = svg_of(wf(FULL))
    t = [e for e in root.iter(NS + "text") if e.get("y") == "26"]
    assert t and t[0].text == FULL["title"] and t[0].get("x") == "450"
    root = svg_of(wf({"labels": LABELS, "values": VALUES}))
    assert not [e for e in root.iter(NS + "text") if e.get("font-size") == "15"]


# --- stepped, lollipop, delta ----------------------------------------------


def test_stepped_columns_touch():
    root = svg_of(wf({"labels": LABELS, "values": VALUES, "variant": "stepped"}))
    cols = marks(root)
    xs = [int(c.get("x")) for c in cols]
    assert xs == [60 + 164 * i for i in range(5)]
    assert all(c.get("width") == "164" and c.get("stroke") == "#fff" for c in cols)


def test_stepped_narrow_columns_are_two_wide():
    root = svg_of(wf({"labels": ["x"] * 500, "values": [1] * 500, "variant": "stepped"}))
    assert {c.get("width") for c in marks(root)} == {"2"}


def test_lollipop_stem_head_and_value_label_always():
    root = svg_of(wf({"labels": ["a", "b", "Total"], "values": [10, 0, 0], "variant": "lollipop"}))
    stems = marks(root)
    assert [s.tag for s in stems] == [NS + "line"] * 3
    assert stems[1].get("y1") == stems[1].get("y2")  # zero-length stem
    assert len(list(root.iter(NS + "circle"))) == 3
    assert len([e for e in root.iter(NS + "text") if e.get("class") == "zk-val"]) == 3
    conns = [e for e in root.iter(NS + "line") if e.get("stroke-dasharray") == "2,2"]
    assert len(conns) == 1


@pytest.mark.parametrize("values,text,colour", [
    ([40, 5], "\u2191 +12.50%", "#10b981"),
    ([-40, -5], "\u2193 12.50%", "#dc2626"),
    ([40, 0], "\u2191 +0.00%", "#10b981"),
])
def test_delta_percent_labels(values, text, colour):
    root = svg_of(wf({"labels": ["a", "b"], "values": values, "variant": "delta"}))
    pct = changes(root)
    assert len(pct) == 1 and pct[0].text == text
    # the direction's colour, moved toward dark where it does not read on the page
    assert hued_fault(hex_rgb(colour), hex_rgb(pct[0].get("fill")), WHITE) is None


def test_delta_no_percent_after_zero_base_first_row_or_total():
    root = svg_of(wf({"labels": ["a", "b", "Total"], "values": [0, 5, 1], "variant": "delta"}))
    assert not changes(root) and [e.text for e in root.iter(NS + "text") if e.get("class") == "zk-val"]


# --- arrowed and trend -------------------------------------------------------


def test_arrowed_arrows_point_the_way_of_the_row():
    root = svg_of(wf({"labels": ["a", "b", "Total"], "values": [10, -4, 0], "variant": "arrowed"}))
    bars = marks(root)
    polys = list(root.iter(NS + "polygon"))
    assert len(polys) == 3
    for bar, poly, up in zip(bars, polys, [True, False, False]):
        tip = int(poly.get("points").split()[0].split(",")[1])
        top, h = int(bar.get("y")), int(bar.get("height"))
        assert tip == (top - 8 if up else top + h + 8)
        assert poly.get("fill") == bar.get("fill")
    assert polys[2].get("fill") == "#636efa"


def test_arrow_half_width_is_at_least_four():
    root = svg_of(wf({"labels": ["x"] * 300, "values": [1] * 300, "variant": "arrowed"}))
    pts = next(root.iter(NS + "polygon")).get("points").split()
    assert int(pts[2].split(",")[0]) - int(pts[1].split(",")[0]) == 8


def test_trend_line_and_markers():
    one = svg_of(wf({"labels": ["a"], "values": [1], "variant": "trend"}))
    assert not list(one.iter(NS + "polyline")) and not list(one.iter(NS + "circle"))
    root = svg_of(wf({"labels": ["a", "b", "c"], "values": [10, -3, 5], "variant": "trend"}))
    halo, line = list(root.iter(NS + "polyline"))
    assert halo.get("points") == line.get("points") and halo.get("stroke") == "#ffffff"
    assert line.get("stroke") == "#f59e0b" and line.get("opacity") is None
    assert len(list(root.iter(NS + "circle"))) == 3
    assert {m.get("opacity") for m in marks(root)} == {"0.55"}


# --- horizontal --------------------------------------------------------------


def test_horizontal_worked_example():
    root = svg_of(wf({"labels": ["a", "b"], "values": [-50, -30], "variant": "horizontal"}))
    ticks = [e for e in root.iter(NS + "text") if e.get("y") == "450"]
    assert [t.get("x") for t in ticks] == ["130", "276", "423", "570", "717", "864"]
    assert [t.text for t in ticks] == ["-80.00", "-63.80", "-47.60", "-31.40", "-15.20", "1.00"]
    zero = [e for e in root.iter(NS + "line") if e.get("stroke-width") == "0.8" and not e.get("stroke-dasharray")]
    assert zero[0].get("x1") == "854"
    bars = marks(root)
    assert [(b.get("x"), b.get("width")) for b in bars] == [("401", "453"), ("130", "271")]
    assert {b.get("fill") for b in bars} == {"#f43f5e"}
    vals = [e for e in root.iter(NS + "text") if e.get("class") == "zk-val"]
    assert [(v.get("x"), v.text) for v in vals] == [("407", "-50.00"), ("136", "-30.00")]
    conn = [e for e in root.iter(NS + "line") if e.get("stroke-dasharray") == "2,2"]
    assert len(conn) == 1 and conn[0].get("x1") == "401"


def test_horizontal_rows_and_labels():
    root = svg_of(wf({"labels": ["Marketing and advertising"], "values": [5], "variant": "h"}))
    bar = marks(root)[0]
    assert bar.get("height") == "382" and bar.get("data-lbl") == "Marketing and advertising"
    assert "Marketing and adv\u2026" in [e.text for e in root.iter(NS + "text")]
    root = svg_of(wf({"labels": ["x"] * 40, "values": [1] * 40, "variant": "h"}))
    ys = [int(m.get("y")) for m in marks(root)]
    assert ys[1] - ys[0] == 14 and marks(root)[0].get("height") == "6"


def test_horizontal_ticks_and_value_texts():
    root = svg_of(wf({"labels": ["a", "b", "Total"], "values": [2000, 3000, 1], "variant": "horizontal"}))
    ticks = [e.text for e in root.iter(NS + "text") if e.get("y") == "450"]
    assert ticks == ["0.00", "1000", "2000", "3000", "4000", "5000"]
    vals = [e.text for e in root.iter(NS + "text") if e.get("class") == "zk-val"]
    assert vals == ["2.00k", "3.00k", "5.00k"]
    gl = [e for e in root.iter(NS + "line") if e.get("class") == "zk-gl"]
    assert len(gl) == 5 and all(e.get("style") == "display:none" for e in gl)
    small = svg_of(wf({"labels": ["a", "b"], "values": [0.3, 0.2], "variant": "horizontal"}))
    # a total of 0.5 spans the whole axis, as a total of 5000 does
    assert [e.text for e in small.iter(NS + "text") if e.get("y") == "450"] == \
        ["0.00", "0.10", "0.20", "0.30", "0.40", "0.50"]


# Rows past what the height holds at 14 px each make the horizontal svg
# taller: every bar and text lies on it.
@pytest.mark.parametrize("count,height,svg_height", [(29, 500, 500), (30, 500, 510), (300, 500, 4290), (10, 200, 230)])
def test_horizontal_rows_stay_on_a_taller_svg(count, height, svg_height):
    root = svg_of(wf({"labels": [f"Step {i}" for i in range(count)], "values": [(i % 7) * 10 - 20 for i in range(count)],
                      "variant": "horizontal", "height": height, "show_text": True}))
    assert int(root.get("height")) == svg_height
    bars = marks(root)
    assert len(bars) == count and int(bars[-1].get("y")) + int(bars[-1].get("height")) <= svg_height
    assert all(0 < int(float(t.get("y"))) <= svg_height for t in root.iter(NS + "text"))


# Names under the vertical steps closer than their width write every k-th;
# value texts never cross one another; each step keeps its card.
@pytest.mark.parametrize("variant", ["basic", "arrowed", "delta", "stepped", "trend", "lollipop"])
@pytest.mark.parametrize("count", [6, 60, 300])
def test_crowded_steps_thin_names_and_values(variant, count):
    labels = [f"Step {i}" for i in range(count)]
    root = svg_of(wf({"labels": labels, "values": [((i * 37) % 11 - 5) * 40 for i in range(count)],
                      "variant": variant, "show_text": True}))
    names = [t for t in root.iter(NS + "text") if t.get("fill") == "#6b7280" and (t.text or "").startswith("Step")]
    xs = [int(t.get("x")) for t in names]
    assert names and names[0].text == "Step 0" and all(b - a >= 30 for a, b in zip(xs, xs[1:])), xs[:6]
    if count == 6:
        assert len(names) == count
    boxes = []
    for t in root.iter(NS + "text"):
        if t.get("class") != "zk-val":
            continue
        w, x, y = 6.0 * len(t.text), float(t.get("x")), float(t.get("y"))
        boxes.append((x - w / 2, y - 9, x + w / 2, y))
    for k, a in enumerate(boxes):
        for b in boxes[k + 1:]:
            assert not (a[0] < b[2] - 2 and b[0] < a[2] - 2 and a[1] < b[3] - 2 and b[1] < a[3] - 2), (a, b)
    assert {e.get("data-lbl") for e in marks(root)} == set(labels)


# A bar wider than its slot covers its neighbour (and a value text over it
# would lie on the next bar): bars of narrow slots keep inside them.
@pytest.mark.parametrize("variant", ["basic", "delta", "arrowed", "trend"])
@pytest.mark.parametrize("steps", [5, 150, 300, 700])
def test_bars_keep_inside_their_slots(variant, steps):
    page = wf({"labels": [f"s{i}" for i in range(steps)], "values": [(-1) ** i * (i % 7 + 1) for i in range(steps)],
               "variant": variant})
    bars = sorted((float(e.get("x")), float(e.get("width"))) for e in marks(svg_of(page)) if e.tag == NS + "rect")
    assert bars, variant
    for (x0, w0), (x1, _) in zip(bars, bars[1:]):
        assert w0 > 0 and x0 + w0 <= x1, (variant, steps, x0, w0, x1)


def step_places(root):
    """(left, right) of each step's mark across the plot, in display order."""
    out = []
    for e in marks(root):
        if e.tag == NS + "rect":
            x = float(e.get("x"))
            out.append((x, x + float(e.get("width"))))
        elif e.tag == NS + "line":
            out.append((float(e.get("x1")), float(e.get("x1"))))
    return out


# Past one step a pixel (the plot is 820 px) a slot is under a pixel: each
# step keeps a slot of its own across the whole plot, where slots of whole
# pixels were 0 px and every mark stood at x = 60.
@pytest.mark.parametrize("variant", [v for v in VARIANTS if v != "horizontal"])
@pytest.mark.parametrize("steps", [820, 821, 1704])
def test_more_steps_than_pixels_keep_a_place_each(variant, steps):
    vals = [round(math.sin(i * 0.37) * 5 + (i % 11) - 5, 3) for i in range(steps)]
    root = svg_of(wf({"labels": [f"step {i}" for i in range(steps)], "values": vals, "variant": variant}))
    places = step_places(root)
    assert len(places) == steps
    lefts = [a for a, _ in places]
    assert all(a < b for a, b in zip(lefts, lefts[1:])), variant
    # the steps run over the plot: the first in its first pixels, the last in its last
    assert lefts[0] < 61 and places[-1][1] > 878, (lefts[0], places[-1])
    if variant != "lollipop":
        # bars touch or stand apart, none over its neighbour by more than the
        # pixel a stepped column of a pixel's slot keeps (it is 2 px wide)
        over = 1.0 if variant == "stepped" else 0.011
        assert all(r <= a + over for (_, r), a in zip(places, lefts[1:]))
        assert all(r > a for a, r in places)


def test_the_catalog_row_grown_to_a_hundred_thousand_steps_keeps_a_place_each():
    # past its budget the steps are merged, as many as the page says, each
    # in a place of its own across the plot: once all at x = 60
    import catalog_kit
    call, payload = catalog_kit.demo_call("waterfall", "basic")
    page, err = catalog_kit.render(call, catalog_kit.grown(payload, 100_000, distinct=True, spread=True))
    lefts = [a for a, _ in step_places(svg_of(page))]
    said = re.search(r"waterfall draws (\d+) of 100000 steps \(\d+ merged into steps that keep the running total", err)
    assert said and "draws its first" not in err, err
    assert 1000 < len(lefts) <= int(said.group(1))
    assert all(a < b for a, b in zip(lefts, lefts[1:]))
    assert lefts[0] < 61 and lefts[-1] > 878
