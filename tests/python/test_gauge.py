import json
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"

VARIANTS = {
    "basic": ["default", "half", "classic"],
    "radial": ["donut", "ring", "full"],
    "arc270": ["three_quarter", "arc", "wide"],
    "sleek": ["minimal", "clean", "flat"],
    "tick": ["tickmarks", "scaled", "ruler"],
    "segmented": ["battery", "signal", "chunked"],
    "glow": ["neon", "halo", "luminous"],
    "concentric": ["rings", "target", "dual"],
    "sparkline": ["trend", "history", "with_trend"],
}

FULL = {"title": "Load <&> \"now\" 'x'", "value": 72.5, "label": "CPU & <GPU>", "comparison": 80,
        "history": [10, 12, 11, 15]}


def gauge(payload, name="gauge"):
    return korvanth._korv_call(name, json.dumps(payload) if not isinstance(payload, str) else payload)


def svg_text(page):
    return page[page.index("<svg"):page.rindex("</svg>") + len("</svg>")]


def svg_of(page):
    return ET.fromstring(svg_text(page))


def normalise(page):
    return re.sub(r"zkp\d+", "zkp#", page)


def texts(root):
    return [e.text for e in root.iter(NS + "text")]


def hover_of(page):
    i = page.index("var data=") + len("var data=")
    return json.JSONDecoder().raw_decode(page[i:])[0]


# --- dispatch, catalog and words ------------------------------------------


def test_names_and_aliases_reach_the_gauge():
    base = normalise(gauge(FULL, "build_gauge"))
    for alias in ["gauge", "gauge_chart", "gauge_family", "gauges", "speedometer"]:
        assert normalise(gauge(FULL, alias)) == base
    assert "build_gauge" in korvanth._korv_list()


@pytest.mark.parametrize("name", list(VARIANTS))
def test_every_word_of_a_variant_draws_the_same_valid_svg(name):
    pages = {normalise(gauge(dict(FULL, variant=p + w)))
             for w in [name] + VARIANTS[name] for p in ["", "en_", "fr_", "en-", "fr-"]}
    assert len(pages) == 1
    root = svg_of(pages.pop())
    assert root.get("role") == "group" and root.get("width") == "400" and root.get("height") == "300"
    # no dial mark points into the hover data
    assert not [e for e in root.iter() if "data-idx" in e.attrib]


def test_variants_draw_different_dials():
    pages = {n: normalise(gauge(dict(FULL, variant=n))) for n in VARIANTS}
    assert len(set(pages.values())) == len(VARIANTS)


@pytest.mark.parametrize("word", ["RADIAL", "en_en_ring", "en_", "", "Sparkline", "radial ", "speedometer"])
def test_unknown_words_give_basic(word):
    assert normalise(gauge(dict(FULL, variant=word))) == normalise(gauge(FULL))


# --- the empty chart, bad input, sizes --------------------------------------


@pytest.mark.parametrize("payload", ["", "{}", "{\"value\": \"high\"}"])
def test_empty_or_bad_payload_gives_the_default_basic_gauge(payload, capfd):
    page = gauge(payload)
    err = capfd.readouterr().err
    if payload == "{}":
        assert err == ""
    else:
        assert "korvanth: failed to parse chart input JSON (" in err and "using defaults" in err
    root = svg_of(page)
    assert texts(root) == ["0.0", "0", "100"]
    assert "<title>Korvanth Chart</title>" in page
    assert len(root.findall(NS + "path")) == 3  # the zones only
    needle = root.find(NS + "line")
    assert (needle.get("x2"), needle.get("y2")) == ("117.92", "195.00")


def test_title_and_caption_are_escaped():
    page = gauge(FULL)
    s = svg_text(page)
    assert ">Load &lt;&amp;&gt; &quot;now&quot; &#39;x&#39;</text>" in s
    assert ">CPU &amp; &lt;GPU&gt;</text>" in s
    root = svg_of(page)
    assert root.findall(NS + "text")[0].get("x") == "200"


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("width,height", [(0, 300), (-40, 300), (400, -1), (1, 1)])
def test_degenerate_sizes_draw_valid_svg(variant, width, height):
    root = svg_of(gauge(dict(FULL, variant=variant, width=width, height=height)))
    # A side of 0 or less is no size: the least page's side is drawn.
    assert root.get("width") == str(width if width > 0 else 320)
    assert root.get("height") == str(height if height > 0 else 240)
    for e in root.iter():
        for attr in ("width", "height", "r", "stroke-width"):
            v = e.get(attr)
            if v is not None and not v.endswith("%"):
                assert float(v) >= 0, (e.tag, attr, v)


def test_a_width_of_zero_draws_the_dial_of_the_least_page():
    root = svg_of(gauge({"width": 0, "value": 40}))
    assert root.get("viewBox") == "0 0 320 300"
    assert not any(" A 0.00 0.00 " in p.get("d") for p in root.findall(NS + "path"))


def test_value_above_the_scale_reads_itself_on_a_full_dial():
    root = svg_of(gauge({"value": 150}))
    value_arc = root.findall(NS + "path")[3]
    assert value_arc.get("d") == "M 86.00 195.00 A 114.00 114.00 0 0 1 314.00 195.00"
    assert value_arc.get("stroke") == "#ef4444"
    assert "150.0" in texts(root)


def test_equal_bounds_give_an_all_or_nothing_dial():
    assert len(svg_of(gauge({"min_val": 50, "max_val": 50, "value": 50})).findall(NS + "path")) == 3
    assert len(svg_of(gauge({"min_val": 50, "max_val": 50, "value": 51})).findall(NS + "path")) == 4


@pytest.mark.parametrize("variant", [v for v in VARIANTS if v != "sparkline"])
def test_history_and_base_style_matter_only_to_the_sparkline(variant):
    plain = normalise(gauge({"value": 30, "variant": variant}))
    assert normalise(gauge({"value": 30, "variant": variant, "history": [1, 5, 2],
                            "base_style": "radial"})) == plain


def test_two_calls_differ_only_in_the_wrapper_id():
    a, b = gauge(FULL), gauge(FULL)
    ia = re.search(r'id="zkp(\d+)"', a).group(1)
    ib = re.search(r'id="zkp(\d+)"', b).group(1)
    assert int(ib) > int(ia)
    assert normalise(a) == normalise(b)


# --- page finishing, hover data, values -----------------------------------


def test_hover_slots_reach_the_page_data():
    slots = [{"title": "Now", "kv": [["Load", "72.5"]]}]
    page = gauge(dict(FULL, hover_json=json.dumps(slots)))
    assert hover_of(page) == [{"title": "Now", "kv": [["Load", "72.5"]]}]
    assert hover_of(gauge(FULL)) == []


@pytest.mark.parametrize("variant,shown", [
    ("basic", ["72.5"]), ("radial", ["72.5", "72%"]), ("arc270", ["72.5"]), ("sleek", ["72"]), ("tick", ["72.5"]),
    ("segmented", ["72.5"]), ("glow", ["72.5"]), ("concentric", ["72.5", "vs 80"]),
    ("sparkline", ["72.5", "\u25b2 50.0%"])])
def test_displayed_values_carry_the_value_class(variant, shown):
    # the value-hiding option of the page finisher hides exactly these
    root = svg_of(gauge(dict(FULL, variant=variant)))
    assert [e.text for e in root.iter(NS + "text") if e.get("class") == "zk-val"] == shown


@pytest.mark.parametrize("variant,payload,shown", [
    # a value below the dial's whole steps keeps its own digits, never
    # another number ("1" for 0.8, "1%" for 0.725%)
    ("sleek", {"value": 0.725}, ["0.7"]),
    ("concentric", {"value": 0.725, "comparison": 0.8}, ["0.7", "vs 0.8"]),
    ("radial", {"value": 0.725}, ["0.7", "0.7%"]),
    ("sleek", {"value": 1.4}, ["1.4"]),
    ("sleek", {"value": 3.0}, ["3"]),
    ("basic", {"value": 0.0000725}, ["0.00007"]),
])
def test_readouts_show_the_value_own_digits(variant, payload, shown):
    root = svg_of(gauge(dict(payload, variant=variant)))
    assert [e.text for e in root.iter(NS + "text") if e.get("class") == "zk-val"] == shown


def test_radial_percentage_and_ring():
    root = svg_of(gauge({"variant": "donut", "value": 50}))
    ring = [c for c in root.findall(NS + "circle") if c.get("stroke-dasharray")]
    assert ring[0].get("stroke-dasharray") == "339.29 678.58" and ring[0].get("stroke") == "#10b981"
    assert "50%" in texts(root)


def test_concentric_secondary_text():
    assert "vs 80" in texts(svg_of(gauge({"variant": "concentric", "value": 72.5, "comparison": 80})))
    assert "72/100" in texts(svg_of(gauge({"variant": "concentric", "value": 72.5})))


# --- sparkline ---------------------------------------------------------------


def test_sparkline_worked_example():
    root = svg_of(gauge({"variant": "sparkline", "history": [10, 12, 11, 15]}))
    lines = root.findall(NS + "polyline")
    assert [l.get("points") for l in lines] == ["32.00,278.00 144.00,252.40 256.00,265.20 368.00,214.00"] * 2
    assert [l.get("stroke") for l in lines] == ["#ffffff", "#10b981"]
    assert "\u25b2 50.0%" in texts(root) and "HISTORY" in texts(root)
    pill = [r for r in root.findall(NS + "rect") if r.get("class") == "zk-val"][0]
    assert (pill.get("x"), pill.get("width"), pill.get("fill")) == ("314.00", "56.00", "#10B981")


def test_sparkline_falling_history_and_flat_history():
    root = svg_of(gauge({"variant": "trend", "value": 72.5, "history": [-20, -25, -30]}))
    assert "\u25bc 50.0%" in texts(root)
    assert root.findall(NS + "polyline")[1].get("stroke") == "#f59e0b"
    flat = svg_of(gauge({"variant": "sparkline", "history": [5, 5, 5]}))
    assert not flat.findall(NS + "polyline") and "HISTORY" not in texts(flat)


@pytest.mark.parametrize("base", ["radial", "arc", "sleek", "tick", "segmented", "glow", "concentric", "basic",
                                  "sparkline", "Radial", "nothing"])
def test_sparkline_draws_each_base_dial(base):
    page = gauge({"variant": "sparkline", "base_style": base, "history": [3, 1, 4, 1, 5], "value": 64})
    root = svg_of(page)
    assert "HISTORY" in texts(root)
