import json
import math
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"

VARIANTS = {
    "basic": ["default", "classic", "filled"],
    "hollow": ["empty", "japanese", "white_up"],
    "ohlc": ["western", "bar", "tick"],
    "heikin": ["heikin_ashi", "ha", "smoothed"],
    "outlined": ["outline", "stroke", "wireframe"],
    "line": ["close", "lineplot", "trend"],
    "mountain": ["area", "filled_area", "shade"],
    "range": ["hl", "highlow", "spread"],
    "volume": ["crypto", "with_volume", "trading"],
}
# Marks per candle that carry data-idx.
MARKS_PER_ROW = {"basic": 2, "hollow": 2, "ohlc": 1, "heikin": 2, "outlined": 1, "line": 1, "mountain": 1,
                 "range": 1, "volume": 3}

ROWS = {"labels": ["Mon", "Tue", "Wed", "Thu"], "open": [10, 12, 11, 13], "high": [14, 16, 13, 15],
        "low": [8, 11, 9, 12], "close": [12, 15, 10, 14], "volume": [100, 300, 50, 200]}


def cs(payload, name="candlestick"):
    return korvanth._korv_call(name, json.dumps(payload) if not isinstance(payload, str) else payload)


def svg_of(page):
    return ET.fromstring(page[page.index("<svg"):page.rindex("</svg>") + len("</svg>")])


def normalise(page):
    return re.sub(r"zkp\d+|zk-cm-grad-\d+", "id#", page)


def marks(root, tag=None):
    return [e for e in root.iter() if e.get("data-idx") is not None and (tag is None or e.tag == NS + tag)]


def hover_of(page):
    i = page.index("var data=") + len("var data=")
    return json.JSONDecoder().raw_decode(page[i:])[0]


def ticks(root):
    return [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-yt"]


def period_labels(root):
    return [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-xt"]


# --- dispatch, catalog and words ------------------------------------------


def test_names_and_aliases_reach_the_candlestick():
    base = normalise(cs(ROWS, "build_candlestick"))
    for alias in ["candlestick", "candlestick_chart", "candlestick_family", "candlesticks", "ohlc", "ohlc_chart"]:
        assert normalise(cs(ROWS, alias)) == base
    assert "build_candlestick" in korvanth._korv_list()


@pytest.mark.parametrize("name,aliases", list(VARIANTS.items()))
def test_every_word_of_a_variant_draws_the_same(name, aliases):
    base = normalise(cs(dict(ROWS, variant=name)))
    for word in aliases + ["en_" + name, "fr_" + name, "en-" + name, "fr-" + name]:
        assert normalise(cs(dict(ROWS, variant=word))) == base, word


def test_variants_differ_and_unknown_words_fall_back_to_basic():
    pages = {v: normalise(cs(dict(ROWS, variant=v))) for v in VARIANTS}
    assert len(set(pages.values())) == len(VARIANTS)
    for word in ["Hollow", "en_en_hollow", "candle", "fr_", "", "nope"]:
        assert normalise(cs(dict(ROWS, variant=word))) == pages["basic"], word
    assert normalise(cs(ROWS)) == pages["basic"]


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("payload", [
    ROWS,
    {"labels": ["a"], "open": [1], "high": [2], "low": [0], "close": [1.5], "volume": [0]},
    {"labels": ["a", "b", "c"], "open": [0, 1, 2], "high": [3, 0, 1e308], "low": [-1e308, 0, 5],
     "close": [1, 0, 2], "width": 40, "height": 20},
    {"labels": [f"day {i} é" for i in range(200)], "open": [math.sin(i) for i in range(200)],
     "high": [math.sin(i) + 1 for i in range(200)], "low": [math.sin(i) - 1 for i in range(200)],
     "close": [math.cos(i) for i in range(200)], "volume": list(range(200)), "width": -5, "height": -9},
])
def test_every_variant_writes_well_formed_svg(variant, payload):
    page = cs(dict(payload, variant=variant))
    root = svg_of(page)
    n = min(len(payload[k]) for k in ["labels", "open", "high", "low", "close"])
    assert {int(m.get("data-idx")) for m in marks(root)} == set(range(n))
    for e in root.iter():
        for a in ("width", "height", "r"):
            if e.get(a) is not None and not e.get(a).endswith("%"):
                assert float(e.get(a)) >= 0, (e.tag, a)


@pytest.mark.parametrize("variant", list(VARIANTS))
def test_no_candle_gives_no_chart(variant):
    no_labels = {k: v for k, v in ROWS.items() if k != "labels"}
    for p in [{}, no_labels, dict(ROWS, close=[]), "[1]", "not json"]:
        page = cs(dict(p, variant=variant) if isinstance(p, dict) else p)
        assert "<svg" not in page


# --- frame: scale, labels, colours, grid -----------------------------------


@pytest.mark.parametrize("prices,expected", [
    # A flat series is padded by a share of its size, the candles mid-plot.
    ((100, 100, 100, 100), ["92.00", "94.00", "96.00", "98.00", "100.00", "102.00", "104.00", "106.00", "108.00"]),
    # A range under 1 is its own: 0.092 .. 0.208, in the decimals that keep
    # each tick within a twentieth of its step of its price.
    ((0.10, 0.20, 0.10, 0.20), ["0.092", "0.106", "0.121", "0.136", "0.150", "0.165", "0.179", "0.194", "0.208"]),
    # Whole numbers from 1000 would put "1015" on 1015.80, off by more than a
    # twentieth of the step: the axis keeps two decimals throughout.
    ((990, 1030, 990, 1030), ["986.80", "992.60", "998.40", "1004.20", "1010.00", "1015.80", "1021.60",
                              "1027.40", "1033.20"]),
    # Where they would not, the axis keeps two decimals throughout.
    ((999, 1001.9, 999, 1001.9), ["998.77", "999.19", "999.61", "1000.03", "1000.45", "1000.87", "1001.29",
                                  "1001.71", "1002.13"]),
])
def test_price_scale_ticks(prices, expected):
    o, h, l, c = prices
    root = svg_of(cs({"labels": ["a", "b"], "open": [o, o], "high": [h, h], "low": [l, l], "close": [c, c]}))
    assert ticks(root) == expected


def test_nan_and_infinity_tokens_are_missing_prices():
    page = cs('{"labels":["a","b"],"open":[NaN,2],"high":[Infinity,3],"low":[-Infinity,1],"close":[1,2]}')
    root = svg_of(page)
    # The candle with missing prices is not drawn; its period label stays.
    assert {e.get("data-idx") for e in marks(root)} == {"1"}
    assert period_labels(root) == ["a", "b"]


@pytest.mark.parametrize("n,shown", [(1, 1), (23, 23), (24, 12), (60, 12), (61, 13)])
def test_period_label_step(n, shown):
    p = {"labels": [f"d{i}" for i in range(n)], "open": [1] * n, "high": [2] * n, "low": [0] * n, "close": [1] * n}
    labels = period_labels(svg_of(cs(p)))
    assert len(labels) == shown
    if shown:
        step = max(n // 12, 1)
        assert labels == [f"d{i}" for i in range(0, n, step)]


def test_period_labels_cut_at_ten_bytes_on_a_character_boundary():
    p = {"labels": ["abcdefghijkl", "abcdefghé<"], "open": [1, 1], "high": [2, 2], "low": [0, 0], "close": [1, 1]}
    assert period_labels(svg_of(cs(p))) == ["abcdefghi\u2026", "abcdefgh\u2026"]


def test_single_candle_is_centred_and_wide():
    root = svg_of(cs({"labels": ["a"], "open": [10], "high": [14], "low": [8], "close": [12]}))
    wick, body = marks(root)
    assert wick.get("x1") == "574" and body.get("x") == "564" and body.get("width") == "20"


def test_colours_direction_and_palette():
    p = {"labels": ["up", "flat", "down", "down"], "open": [1, 2, 3, 2], "high": [5, 5, 5, 5],
         "low": [0, 0, 0, 0], "close": [2, 2, 1, 1.99]}
    fills = [r.get("fill") for r in marks(svg_of(cs(p)), "rect")]
    assert fills == ["#22c55e", "#22c55e", "#ef4444", "#ef4444"]
    fills = [r.get("fill") for r in marks(svg_of(cs(dict(p, palette=[0x0000ff, 0xff0000]))), "rect")]
    assert fills == ["#0000ff", "#0000ff", "#ff0000", "#ff0000"]
    # One colour is not a pair: the family's own colours stay.
    fills = [r.get("fill") for r in marks(svg_of(cs(dict(p, palette=[0x0000ff]))), "rect")]
    assert fills[0] == "#22c55e"


def test_grid_lines_follow_option_and_thread_default():
    def hidden():
        root = svg_of(cs(ROWS))
        lines = [e for e in root.iter(NS + "line") if e.get("class") == "zk-gl"]
        assert len(lines) == 8
        return {e.get("style") for e in lines}
    assert hidden() == {"display:none"}
    root = svg_of(cs(dict(ROWS, gridlines=True)))
    assert {e.get("style") for e in root.iter(NS + "line") if e.get("class") == "zk-gl"} == {None}
    korvanth.config(gridlines=True)
    try:
        root = svg_of(cs(dict(ROWS, gridlines=False)))
        assert {e.get("style") for e in root.iter(NS + "line") if e.get("class") == "zk-gl"} == {None}
    finally:
        korvanth._reset_theme()


def test_size_defaults_and_axis_titles():
    root = svg_of(cs(dict(ROWS, width=800, x_label="Day <1>", y_label="Price")))
    assert root.get("width") == "800" and root.get("height") == "500"
    xl = [t for t in root.iter(NS + "text") if t.get("class") == "zk-xl"]
    yl = [t for t in root.iter(NS + "text") if t.get("class") == "zk-yl"]
    assert xl[0].text == "Day <1>" and xl[0].get("y") == "490" and yl[0].text == "Price"


def test_tooltip_attributes_and_title_escaping():
    page = cs(dict(ROWS, title="A <b> & 'c'", labels=["<m>", "Tue", "Wed", "Thu"]))
    assert "<title>A &lt;b&gt; &amp; &#39;c&#39;</title>" in page
    wick = marks(svg_of(page))[0]
    assert (wick.get("data-lbl"), wick.get("data-kv-Open"), wick.get("data-kv-High"), wick.get("data-kv-Low"),
            wick.get("data-kv-Close")) == ("<m>", "10.00", "14.00", "8.00", "12.00")
    assert 'var kvKeys=["Open","High","Low","Close"]' in page


# --- sorting, thinning and the tooltips that follow -------------------------


def slots(labels):
    return json.dumps([{"title": "tip " + t, "kv": [["k", t]]} for t in labels])


def test_sort_orders_candles_and_their_tooltips():
    page = cs(dict(ROWS, sort_order="desc", hover_json=slots(ROWS["labels"])))
    bodies = marks(svg_of(page), "rect")
    assert [b.get("data-lbl") for b in bodies] == ["Tue", "Thu", "Mon", "Wed"]
    assert [b.get("data-idx") for b in bodies] == ["0", "1", "2", "3"]
    # Slot k is the tooltip of the candle drawn at k.
    assert [s["title"] for s in hover_of(page)] == ["tip Tue", "tip Thu", "tip Mon", "tip Wed"]


def test_short_hover_list_stays_as_given():
    page = cs(dict(ROWS, sort_order="desc", hover_json=slots(["Mon", "Tue"])))
    assert [s["title"] for s in hover_of(page)] == ["tip Mon", "tip Tue"]


def long_series(n):
    return {"labels": [f"t{i}" for i in range(n)], "open": [i % 7 for i in range(n)],
            "high": [i % 7 + 3 for i in range(n)], "low": [i % 7 - 3 for i in range(n)],
            "close": [(i * 37) % 11 for i in range(n)], "volume": [i * 10 for i in range(n)]}


@pytest.mark.parametrize("max_points,kept", [(0, 100), (100, 100), (500, 100), (1, 100), (2, 100), (10, 10)])
def test_max_points_thins_every_list_together(max_points, kept):
    p = long_series(100)
    page = cs(dict(p, max_points=max_points, hover_json=slots(p["labels"])))
    bodies = marks(svg_of(page), "rect")
    assert len(bodies) == kept
    for b in bodies:
        i = int(b.get("data-lbl")[1:])
        assert b.get("data-kv-Open") == f"{i % 7}.00" and b.get("data-kv-Close") == f"{(i * 37) % 11}.00"
    hover = hover_of(page)
    assert [hover[int(b.get("data-idx"))]["title"] for b in bodies] == ["tip " + b.get("data-lbl") for b in bodies]


def test_thinning_cuts_lists_to_their_common_length():
    # A close list longer than the labels used to be thinned on its own and
    # paired with labels of other rows.
    p = long_series(100)
    p["close"] = p["close"] + [50.0] * 40
    bodies = marks(svg_of(cs(dict(p, max_points=10))), "rect")
    assert len(bodies) == 10
    for b in bodies:
        i = int(b.get("data-lbl")[1:])
        assert b.get("data-kv-Close") == f"{(i * 37) % 11}.00"


def test_thinned_volume_stays_with_its_candle_and_a_short_one_draws_no_panel():
    p = long_series(100)
    root = svg_of(cs(dict(p, variant="volume", max_points=10)))
    bars = [m for m in marks(root, "rect") if m.get("data-kv-Volume") is not None]
    assert len(bars) == 10
    for b in bars:
        assert b.get("data-kv-Volume") == f"{int(b.get('data-lbl')[1:]) * 10}.00"
    p["volume"] = p["volume"][:50]
    root = svg_of(cs(dict(p, variant="volume", max_points=10)))
    assert not [m for m in marks(root, "rect") if m.get("data-kv-Volume") is not None]


# --- variants ----------------------------------------------------------------


def test_hollow_bodies():
    bodies = marks(svg_of(cs(dict(ROWS, variant="hollow"))), "rect")
    assert (bodies[0].get("fill"), bodies[0].get("stroke"), bodies[0].get("stroke-width")) == \
        ("#ffffff", "#22c55e", "1.5")
    assert (bodies[2].get("fill"), bodies[2].get("stroke")) == ("#ef4444", None)


@pytest.mark.parametrize("width,tick", [(88 + 5, 2), (88 + 9, 2), (88 + 10, 3), (88 + 34, 10)])
def test_ohlc_ticks(width, tick):
    # One candle: candle width 3, 6 and 20.
    root = svg_of(cs({"labels": ["a"], "open": [10], "high": [14], "low": [8], "close": [12],
                      "variant": "ohlc", "width": width}))
    lines = [e for e in root.iter(NS + "line") if e.get("stroke-width") == "1.6"]
    assert len(lines) == 3 and lines[0].get("data-idx") == "0"
    cx = int(lines[0].get("x1"))
    assert int(lines[1].get("x1")) == cx - tick and int(lines[2].get("x2")) == cx + tick


def ha_bodies(p):
    root = svg_of(cs(dict(p, variant="heikin")))
    return marks(root, "rect"), root


def test_heikin_ashi_worked_example():
    p = {"labels": ["a", "b"], "open": [10, 12], "high": [14, 16], "low": [8, 11], "close": [12, 15]}
    bodies, root = ha_bodies(p)
    # The tooltips keep the input prices.
    assert bodies[1].get("data-kv-Open") == "12.00"
    # HO1 = 11, HC1 = 13.5, on the frame's scale (7.36 .. 16.64 over 410 px).
    span = 16.64 - 7.36
    y = lambda v: 38 + int((1 - (v - 7.36) / span) * 410)
    assert abs(int(bodies[1].get("y")) - y(13.5)) <= 1
    assert abs(int(bodies[1].get("y")) + int(bodies[1].get("height")) - y(11)) <= 1
    assert bodies[1].get("fill") == "#22c55e"
    # A single candle: HC = HO = 11, a flat rising body.
    bodies, _ = ha_bodies({"labels": ["a"], "open": [10], "high": [14], "low": [8], "close": [12]})
    assert bodies[0].get("height") == "1" and bodies[0].get("fill") == "#22c55e"


def test_line_variant_points_and_radius():
    root = svg_of(cs(dict(ROWS, variant="line")))
    poly = next(root.iter(NS + "polyline"))
    circles = marks(root, "circle")
    assert poly.get("points") == " ".join(f"{c.get('cx')},{c.get('cy')}" for c in circles)
    assert {c.get("r") for c in circles} == {"10"} and {c.get("fill") for c in circles} == {"#fff"}


def test_mountain_area_and_gradient_ids_are_per_chart():
    p1, p2 = cs(dict(ROWS, variant="mountain")), cs(dict(ROWS, variant="mountain"))
    ids = []
    for page in (p1, p2):
        root = svg_of(page)
        grad = next(root.iter(NS + "linearGradient"))
        poly = next(root.iter(NS + "polygon"))
        assert poly.get("fill") == f"url(#{grad.get('id')})"
        pts = poly.get("points").split(" ")
        assert pts[0].endswith(",448") and pts[-1].endswith(",448") and len(pts) == 6
        ids.append(grad.get("id"))
    # Two charts in one document must not share a gradient.
    assert ids[0] != ids[1]


@pytest.mark.parametrize("high,low,height", [(10, 10, 2), (10, 9.99, 2), (14, 8, None), (8, 14, 2)])
def test_range_bars(high, low, height):
    p = {"labels": ["a", "b"], "open": [10, 10], "high": [high, 14], "low": [low, 8], "close": [10, 10],
         "variant": "range"}
    bar = marks(svg_of(cs(p)), "rect")[0]
    if height is not None:
        assert bar.get("height") == str(height)
    else:
        assert int(bar.get("height")) >= 3
    assert (bar.get("rx"), bar.get("fill-opacity")) == ("3", "0.65")


def test_volume_panel_layout():
    root = svg_of(cs(dict(ROWS, variant="volume")))
    sep = [e for e in root.iter(NS + "line") if e.get("stroke") == "#e5e7eb" and e.get("class") is None]
    assert sep[0].get("y1") == "358"
    bars = [m for m in marks(root, "rect") if m.get("data-kv-Volume") is not None]
    assert [int(b.get("y")) + int(b.get("height")) for b in bars] == [448] * 4
    assert bars[1].get("height") == "90"  # the largest volume fills the panel
    # The price ticks cover the price panel only.
    yt = [int(t.get("y")) for t in root.iter(NS + "text") if t.get("class") == "zk-yt"]
    assert max(yt) == 38 + 310 + 3


@pytest.mark.parametrize("volume,height,text", [(0.5, 45, "0.50"), (-3, 1, "0.00"), (0, 1, "0.00")])
def test_volume_bar_heights(volume, height, text):
    p = {"labels": ["a", "b"], "open": [1, 1], "high": [2, 2], "low": [0, 0], "close": [1, 1],
         "volume": [volume, 1], "variant": "volume"}
    bar = [m for m in marks(svg_of(cs(p)), "rect") if m.get("data-kv-Volume") is not None][0]
    assert (bar.get("height"), bar.get("data-kv-Volume")) == (str(height), text)


def test_volume_bars_follow_their_candles_through_sorting():
    root = svg_of(cs(dict(ROWS, variant="volume", sort_order="asc")))
    bars = [m for m in marks(root, "rect") if m.get("data-kv-Volume") is not None]
    assert [(b.get("data-lbl"), b.get("data-kv-Volume")) for b in bars] == \
        [("Wed", "50.00"), ("Mon", "100.00"), ("Thu", "200.00"), ("Tue", "300.00")]


def test_volume_without_enough_volumes_uses_the_whole_plot():
    root = svg_of(cs(dict(ROWS, variant="volume", volume=[1, 2])))
    assert not [m for m in marks(root, "rect") if m.get("data-kv-Volume") is not None]
    yt = [int(t.get("y")) for t in root.iter(NS + "text") if t.get("class") == "zk-yt"]
    assert max(yt) == 448 + 3


def candle_places(root):
    """x of each candle's first mark (its body, wick or dot), in candle order."""
    first = {}
    for e in root.iter():
        i = e.get("data-idx")
        if i is None or i in first:
            continue
        x = e.get("x")
        if x is not None:  # a body: its middle
            first[i] = float(x) + float(e.get("width")) / 2
        else:
            first[i] = float(e.get("x1") if e.get("x1") is not None else e.get("cx"))
    return [first[k] for k in sorted(first, key=int)]


# More candles than the plot has pixels (800 px): each keeps a place of its
# own in order, where candles at whole pixels stood two at one x.
@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("n", [800, 1500])
def test_more_candles_than_pixels_keep_a_place_each(variant, n):
    opens = [100 + math.sin(i / 9) * 5 for i in range(n)]
    closes = [o + (1 if i % 3 else -1) for i, o in enumerate(opens)]
    payload = {"labels": [f"d{i}" for i in range(n)], "open": opens, "close": closes,
               "high": [max(o, c) + 1 for o, c in zip(opens, closes)],
               "low": [min(o, c) - 1 for o, c in zip(opens, closes)], "volume": [1000 + i for i in range(n)],
               "variant": variant}
    places = candle_places(svg_of(cs(payload)))
    assert len(places) == n
    assert all(a < b for a, b in zip(places, places[1:])), variant
