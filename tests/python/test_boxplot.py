import json
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"

# Three categories of nine values, as labels plus series (one box per series).
DATA = {
    "title": "T",
    "labels": ["A", "B", "C"],
    "series": [[1, 2, 3, 4, 5, 6, 7, 8, 9], [2, 3, 4, 5, 6, 7, 8, 9, 30], [5, 5, 6, 6, 7, 7, 8, 8, 9]],
    "series_names": ["s1", "s2", "s3"],
}

VARIANTS = {
    "basic": ["simple", "vertical"],
    "horizontal": ["hbox", "horiz", "h"],
    "notched": ["notch", "ci", "confidence"],
    "grouped": ["group", "side_by_side", "multi"],
    "points": ["all_points", "scatter", "raw"],
    "outliers": ["outlier", "fliers", "anomalies"],
    "strip": ["jitter", "stripplot"],
    "swarm": ["beeswarm", "swarmplot"],
    "violin": ["kde_overlay", "density"],
    "letter_value": ["boxen", "lv", "tukey"],
}


def box(payload, name="boxplot"):
    return korvanth._korv_call(name, json.dumps(payload))


def svg_of(page):
    start = page.index("<svg")
    end = page.rindex("</svg>") + len("</svg>")
    return ET.fromstring(page[start:end])


def normalise(page):
    # Pages differ only in their wrapper id, which counts up per page.
    return re.sub(r"zkp[0-9]+", "zkp", page)


def marks(root, tag="rect"):
    return [e for e in root.iter(NS + tag) if "data-idx" in e.attrib]


def test_the_call_row_is_listed_once():
    assert korvanth._korv_list().count("build_boxplot") == 1


@pytest.mark.parametrize("name", ["build_boxplot", "boxplot", "box_plot"])
def test_call_names_give_the_same_page(name):
    assert normalise(box(DATA, name)) == normalise(box(DATA, "build_boxplot"))


@pytest.mark.parametrize("variant,word", [(v, w) for v, ws in VARIANTS.items() for w in [v] + ws])
@pytest.mark.parametrize("prefix", ["", "en_", "fr_"])
def test_every_variant_word_draws_a_well_formed_page(variant, word, prefix):
    page = box(dict(DATA, variant=prefix + word))
    root = svg_of(page)
    assert root.tag == NS + "svg"
    assert normalise(page) == normalise(box(dict(DATA, variant=variant)))


def test_the_variants_draw_different_pages():
    pages = {v: normalise(box(dict(DATA, variant=v))) for v in VARIANTS}
    assert len(set(pages.values())) == len(VARIANTS)


def test_unknown_words_and_orientation():
    basic = normalise(box(dict(DATA, variant="basic")))
    for word in ["Basic", "EN_basic", "nonsense", ""]:
        assert normalise(box(dict(DATA, variant=word))) == basic, word
    horizontal = normalise(box(dict(DATA, variant="horizontal")))
    for word in ["basic", "simple", "nonsense"]:
        assert normalise(box(dict(DATA, variant=word, orientation="horizontal"))) == horizontal, word
    # Neither the horizontal page nor its orientation turns it.
    assert "zk-rot-wrap" not in horizontal
    # The letter-value page is turned by a horizontal orientation.
    assert "rotate(90" in box(dict(DATA, variant="letter_value", orientation="horizontal"))


def test_horizontal_worked_example():
    # 900 x 500, three rows: band 134, box height 74; values span -0.74 to 31.74.
    root = svg_of(box(dict(DATA, variant="horizontal")))
    rects = marks(root)
    assert [r.get("x") for r in rects] == ["185", "206", "246"]
    assert [r.get("width") for r in rects] == ["82", "81", "41"]
    assert [r.get("height") for r in rects] == ["74", "74", "74"]
    assert [r.get("data-kv-Median") for r in rects] == ["5.00", "6.00", "7.00"]
    assert [r.get("data-kv-N") for r in rects] == ["9", "9", "9"]
    assert [r.get("fill") for r in rects] == ["#636efa", "#ef553b", "#00cc96"]
    circles = list(root.iter(NS + "circle"))
    assert [(c.get("cx"), c.get("cy")) for c in circles] == [("734", "245")]
    ticks = [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-xt"]
    assert ticks == ["-0.74", "5.76", "12.25", "18.75", "25.24", "31.74"]
    legend = [g for g in root.iter(NS + "g") if g.get("data-legend") == "1"]
    assert [g.get("data-series") for g in legend] == ["0", "1", "2"]


def test_horizontal_one_row_has_no_legend():
    root = svg_of(box({"variant": "h", "labels": ["a"] * 5, "values": [1, 3, 5, 7, 9]}))
    assert [r.get("x") for r in marks(root)] == ["323"]
    assert not [g for g in root.iter(NS + "g") if g.get("data-legend") == "1"]


@pytest.mark.parametrize("values", [
    [1, 2, 3, 4, 100],                                   # interval past both quartiles
    [1, 1, 1, 1, 2, 3, 10, 20, 30, 40, 50, 60],          # past the lower quartile only
    [float(v) for v in range(1, 401)],                   # well inside the box
])
def test_notch_is_drawn_where_the_interval_lies(values):
    np = pytest.importorskip("numpy")
    page = box({"labels": ["A"] * len(values), "values": values, "variant": "notched"})
    (poly,) = marks(svg_of(page), "polygon")
    pts = [tuple(int(c) for c in p.split(",")) for p in poly.get("points").split()]
    top, bottom, y_med = pts[0][1], pts[5][1], pts[3][1]
    q1, med, q3 = np.percentile(values, [25, 50, 75])
    c = 1.57 * (q3 - q1) / np.sqrt(len(values))
    # The value axis maps linearly (whole pixels); notch points follow it even past the box.
    px = (bottom - top) / (q3 - q1)
    hi, lo = bottom - (med + c - q1) * px, bottom - (med - c - q1) * px
    assert [pts[i][1] for i in (2, 9)] == [pts[2][1]] * 2 and [pts[i][1] for i in (4, 7)] == [pts[4][1]] * 2
    assert abs(pts[2][1] - hi) <= 2.5 and abs(pts[4][1] - lo) <= 2.5
    past = med + c > q3
    assert (pts[2][1] < top) == past and (pts[4][1] > bottom) == (med - c < q1)


@pytest.mark.parametrize("values", [
    [1, 1, 1, 1, 2, 3, 10, 20, 30, 40, 50, 60],          # interval past the lowest value
    [1.0, 1e308, 2.0, 3.0, 1e308, 4.0, 5.0, 1e308, 6.0],  # quartiles near the largest double
])
@pytest.mark.parametrize("options", [{"variant": "notched"}, {"notch": True}, {"variant": "violin", "notch": True},
                                     {"variant": "points", "notch": True}])
def test_the_value_axis_covers_the_notches(values, options):
    np = pytest.importorskip("numpy")
    root = svg_of(box(dict(options, labels=["A"] * len(values), values=values)))
    ticks = [float(t.text) for t in root.iter(NS + "text") if t.get("class") == "zk-yt"]
    q1, med, q3 = np.percentile(values, [25, 50, 75])
    c = 1.57 * (q3 / 2 - q1 / 2) / np.sqrt(len(values)) * 2
    # (a tick's digits are rounded: a thousandth of the axis)
    slack = (ticks[-1] / 2 - ticks[0] / 2) * 2e-3
    assert ticks[0] <= med - c + slack and ticks[-1] >= med + c - slack, (ticks, med - c, med + c)


@pytest.mark.parametrize("values,floor", [
    # a spread the axis squeezes into one row (an outlier stretches the axis)
    ([1 + v * 1e-6 for v in (1, 2, 3, 4, 5, 6, 7)] + [1000.0], 2),
    ([3.0] * 5, 0),                             # no spread: nothing to keep open
])
def test_notched_box_of_a_squeezed_spread_keeps_its_height(values, floor):
    (poly,) = marks(svg_of(box({"labels": ["A"] * len(values), "values": values, "variant": "notched"})), "polygon")
    pts = [tuple(int(c) for c in p.split(",")) for p in poly.get("points").split()]
    assert pts[5][1] - pts[0][1] == floor


def test_letter_value_worked_example():
    # Centres 180, 416 and 652; the four levels are 84, 63, 42 and 21 px half wide.
    root = svg_of(box(dict(DATA, variant="letter_value")))
    rects = marks(root)
    assert len(rects) == 12
    assert [r.get("width") for r in rects[:4]] == ["168", "126", "84", "42"]
    assert [r.get("x") for r in rects[::4]] == ["96", "332", "568"]
    assert [r.get("data-kv-Quantile") for r in rects[:4]] == ["50.00", "25.00", "12.50", "6.25"]
    assert [r.get("fill-opacity") for r in rects[:4]] == ["0.73", "0.59", "0.46", "0.32"]
    a = rects[:4]
    assert [(r.get("data-kv-LowerVal"), r.get("data-kv-UpperVal")) for r in a] == [
        ("5.00", "5.00"), ("3.00", "7.00"), ("2.00", "8.00"), ("1.50", "8.50")]
    assert a[0].get("height") == "2"


@pytest.mark.parametrize("depth,levels", [(None, 4), (0, 2), (1, 2), (2, 2), (3, 3), (5, 5), (7, 7), (8, 7),
                                          (100, 7)])
def test_letter_value_depth(depth, levels):
    payload = {"variant": "boxen", "labels": ["a"] * 4, "values": [1, 2, 3, 4]}
    if depth is not None:
        payload["boxen_depth"] = depth
    assert len(marks(svg_of(box(payload)))) == levels


def test_letter_value_small_values():
    root = svg_of(box({"variant": "lv", "labels": ["a"] * 3, "values": [0, 0.25, 0.5]}))
    level1 = marks(root)[1]
    assert (level1.get("data-kv-LowerVal"), level1.get("data-kv-UpperVal")) == ("0.13", "0.38")
    ticks = [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-yt"]
    # values below 1 pad by their own spread, not by a unit
    assert ticks[0] == "-0.03" and ticks[-1] == "0.53"


@pytest.mark.parametrize("variant", ["horizontal", "letter_value"])
def test_sorting_escaping_and_hover(variant):
    page = box({"variant": variant, "labels": ["hi", "<lo&", "mid"], "values": [9, 1, 5], "sort_order": "asc",
                "hover_json": json.dumps([{"title": "first", "kv": []}])})
    root = svg_of(page)
    names = []
    for r in marks(root):
        if r.get("data-lbl") not in names:
            names.append(r.get("data-lbl"))
    assert names == ["<lo&", "mid", "hi"]
    assert "first" in page


@pytest.mark.parametrize("variant", [v for v in VARIANTS if v != "grouped"])
@pytest.mark.parametrize("word", ["asc", "desc", "alpha_desc"])
def test_sorted_boxes_keep_their_own_tooltips(variant, word):
    # Slot g belongs to the g-th distinct label, whatever place its box takes.
    page = box({"variant": variant, "labels": ["hi", "hi", "lo", "lo", "lo", "mid", "mid"],
                "values": [9, 8, 1, 2, 1.5, 5, 6], "sort_order": word,
                "hover_json": json.dumps([{"title": t, "kv": []} for t in ["hi", "lo", "mid"]])})
    i = page.index("var data=") + len("var data=")
    hover = json.JSONDecoder().raw_decode(page[i:])[0]
    ms = [e for e in svg_of(page).iter() if "data-idx" in e.attrib]
    assert {e.get("data-idx") for e in ms} == {"0", "1", "2"}
    for e in ms:
        assert hover[int(e.get("data-idx"))]["title"] == e.get("data-lbl")


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("payload", [
    "{}", "not json", "[]", "null", '{"labels":["a"]}', '{"values":[1,2]}', '{"labels":[],"values":[]}',
    '{"labels":"x","values":{}}', '{"labels":["a"],"values":["q"]}',
])
def test_empty_and_bad_payloads_draw_nothing(variant, payload):
    body = payload if not payload.startswith("{") or payload == "{}" else payload[:-1] + f',"variant":"{variant}"}}'
    page = korvanth._korv_call("boxplot", body)
    assert isinstance(page, str)
    assert "<svg" not in page


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("size", [{"width": 0, "height": 0}, {"width": -40, "height": -40},
                                  {"width": 50, "height": 40}, {"width": 100000, "height": 3}])
def test_odd_sizes_keep_the_svg_valid(variant, size):
    root = svg_of(box(dict(DATA, variant=variant, **size)))
    for e in root.iter():
        for attr in ("width", "height", "r"):
            v = e.get(attr)
            assert v is None or not v.startswith("-"), (e.tag, attr, v)


POOLED = [[1, 2, 3, 4, 50], [5, 6, 7, 8, 9], [10, 11, 12]]


# Series without labels draw one box each, named by their series names or
# "S" and their number; a single series past the labels keeps the empty name.
@pytest.mark.parametrize("payload,names", [
    ({"series": POOLED}, ["S1", "S2", "S3"]),
    ({"series": POOLED, "series_names": ["p", "q"]}, ["p", "q", "S3"]),
    ({"series": POOLED, "labels": ["A"]}, ["A", "S2", "S3"]),
    ({"series": POOLED[:2], "labels": ["A"]}, ["A", ""]),
    ({"series": POOLED[:1]}, [""]),
])
def test_series_without_labels_draw_a_box_each(payload, names):
    ms = marks(svg_of(box(payload)))
    got = [(e.get("data-lbl"), e.get("data-kv-N"), e.get("data-kv-Median")) for e in ms]
    n = len(names)
    want_n = [str(len(s)) for s in payload["series"]]
    medians = [f"{sorted(s)[len(s) // 2]:.2f}" for s in payload["series"]]
    assert got == list(zip(names, want_n[:n], medians[:n]))


@pytest.mark.parametrize("variant", [v for v in VARIANTS if v != "grouped"])
def test_unlabelled_series_draw_as_the_same_series_named(variant):
    assert normalise(box({"series": POOLED, "variant": variant})) == \
        normalise(box({"series": POOLED, "labels": ["S1", "S2", "S3"], "variant": variant}))
