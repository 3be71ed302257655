"""Every number a catalog page writes reads as its data: every family and
variant of the catalog, at x1, x1e-2, x1e-6, x1e9 and stretched to
+-1.7e308, in this module and in both earlier builds (see number_sweep_kit
for what a page must hold to pass). A family added to the catalog is swept
without a word here."""
import functools
import math
import re
from decimal import Decimal

import pytest

import catalog_kit
import earlier_kit
import number_sweep_kit as kit

# Cases that still fail, (family, variant, scale, check): a fault text each
# shows (in every build unless said). Mend the page, then drop its row.
KNOWN_FAULTS = {
    ('bubble', 'basic', 'stretched', 'tick place'):
        "zk-yt: ticks stand up to 0.05 of a step off their places: ['-1.67e308', '-1.58e308', '-1.49e308', '-1.4e308', '-1.32e308', '-1.23e308']",
    ('bubble', 'categorical', 'stretched', 'tick place'):
        "zk-yt: ticks stand up to 0.05 of a step off their places: ['-1.67e308', '-1.58e308', '-1.49e308', '-1.4e308', '-1.32e308', '-1.23e308']",
    ('bubble', 'deluxe', 'stretched', 'tick place'):
        "zk-yt: ticks stand up to 0.05 of a step off their places: ['-1.67e308', '-1.58e308', '-1.49e308', '-1.4e308', '-1.32e308', '-1.23e308']",  # earlier, earlier2 only
    ('bubble', 'labeled', 'stretched', 'tick place'):
        "zk-yt: ticks stand up to 0.05 of a step off their places: ['-1.67e308', '-1.58e308', '-1.49e308', '-1.4e308', '-1.32e308', '-1.23e308']",
    ('bubble', 'outlined', 'stretched', 'tick place'):
        "zk-yt: ticks stand up to 0.05 of a step off their places: ['-1.67e308', '-1.58e308', '-1.49e308', '-1.4e308', '-1.32e308', '-1.23e308']",
    ('bubble', 'plasma', 'stretched', 'tick place'):
        "zk-yt: ticks stand up to 0.05 of a step off their places: ['-1.67e308', '-1.58e308', '-1.49e308', '-1.4e308', '-1.32e308', '-1.23e308']",  # earlier, earlier2 only
    # (the tree's own total, a parent's value over its children's sum, which no
    # sum of the payload's lists gives: the sweep cannot derive it)
    ('sunburst', 'donut', 'stretched', 'read'):
        "'3.16e308' in '3.16e308' reads as no datum, card value or tick",
}

# Families whose svg writes no number text at x1 in any variant, and why.
# Their pages are still swept: card data and standard error hold no bad
# text at any scale.
NO_NUMBER_TEXTS = {
    "arc_diagram": "flows between named nodes; the weights stand in the cards",
    "chord": "flows between named groups; the weights stand in the cards",
    "hive": "links between named nodes; the weights stand in the cards",
    "sankey": "flows between named nodes; the amounts stand in the cards",
    "parcats": "category bands by name; the counts stand in the cards",
    "circle_pack": "circles by name; the values stand in the cards",
    "icicle": "cells by name; the values stand in the cards",
    "sunburst3d": "drawn by the page's script from its data arrays",
    "orbita": "rings and sectors by name; the values stand in the cards",
    "pulse": "day cells by name; the values stand in the cards",
    "wordcloud": "words sized by frequency; the frequencies stand in the cards",
    "splom": "a matrix of small scatters with names, no tick texts",
    "scatterternary": "a triangle of three named parts, no tick texts",
    "bar_3d": "drawn by the page's script from its data arrays",
    "bubble3d": "drawn by the page's script from its data arrays",
    "candlestick3d": "drawn by the page's script from its data arrays",
    "dumbbell3d": "drawn by the page's script from its data arrays",
    "funnel3d": "drawn by the page's script from its data arrays",
    "globe": "drawn by the page's script from its data arrays",
    "heatmap3d": "drawn by the page's script from its data arrays",
    "isosurface": "drawn by the page's script from its data arrays",
    "kde3d": "drawn by the page's script from its data arrays",
    "line_3d": "drawn by the page's script from its data arrays",
    "lollipop3d": "drawn by the page's script from its data arrays",
    "mesh3d": "drawn by the page's script from its data arrays",
    "pie3d": "drawn by the page's script from its data arrays",
    "radar3d": "drawn by the page's script from its data arrays",
    "ridgeline3d": "drawn by the page's script from its data arrays",
    "scatter_3d": "drawn by the page's script from its data arrays",
    "stacked_bar3d": "drawn by the page's script from its data arrays",
    "streamtube": "drawn by the page's script from its data arrays",
    "violin3d": "drawn by the page's script from its data arrays",
}
BUILDS = ("current",) + earlier_kit.FILES


@functools.lru_cache(maxsize=None)
def faults_by_build():
    """{build: {(family, variant, scale, check): [fault texts]}}."""
    return kit.faults_in_every_build("number_sweep_kit", "faults_of_every_row")


@pytest.mark.parametrize("build", BUILDS)
def test_every_number_reads_as_its_data(build):
    new = {k: v for k, v in faults_by_build()[build].items() if k not in KNOWN_FAULTS}
    assert new == {}


def test_known_faults_still_show():
    # a mended page drops its row, so the table says what is still wrong
    shown = set().union(*(set(found) for found in faults_by_build().values()))
    assert sorted(set(KNOWN_FAULTS) - shown) == []


@functools.lru_cache(maxsize=None)
def rows_of_every_build():
    rows = set(kit.rows())
    for build in earlier_kit.FILES:
        code = "import json, number_sweep_kit as k; print(json.dumps(k.rows()))"
        rows |= {tuple(r) for r in earlier_kit.run_json(code, build)}
    return rows


def test_known_faults_name_rows_and_checks_that_exist():
    rows = rows_of_every_build()
    checks = {"bad text", "ticks repeat", "tick form", "tick place", "svg", "read"}
    for family, variant, scale, check in KNOWN_FAULTS:
        assert (family, variant) in rows and scale in kit.SCALES and check in checks, (family, variant, scale, check)


def test_families_without_number_texts_are_named():
    texts = {}
    for family, variant in catalog_kit.rows():
        texts[family] = texts.get(family, 0) + kit.number_texts(family, variant)
    assert {f for f, n in texts.items() if n == 0} == set(NO_NUMBER_TEXTS)


# --- every coordinate, with values at the edges of the number line -------------

# Cases that still fail, (family, variant, case, check): a fault text each
# shows (in every build unless said). Mend the page, then drop its row.
EDGE_FAULTS = {
}


@functools.lru_cache(maxsize=None)
def edge_faults_by_build():
    """{build: {(family, variant, case, check): [fault texts]}}."""
    return kit.faults_in_every_build("number_sweep_kit", "edge_faults_of_every_row", kit.edge_check_of)


@pytest.mark.parametrize("build", BUILDS)
def test_every_coordinate_stays_inside_its_svg(build):
    # every row with one value in three at an edge of the number line, equal
    # subnormal values and negative ones: finite, inside the svg, and number
    # texts that are numbers
    new = {k: v for k, v in edge_faults_by_build()[build].items() if k not in EDGE_FAULTS}
    assert new == {}


def test_known_edge_faults_still_show():
    shown = set().union(*(set(found) for found in edge_faults_by_build().values()))
    assert sorted(set(EDGE_FAULTS) - shown) == []


def test_edge_cases_name_rows_that_exist():
    rows = rows_of_every_build()
    cases = set(kit.EDGE_VALUES) | {"as given", "one 1e308", "equal subnormal", "negative"}
    for family, variant, case, check in EDGE_FAULTS:
        assert (family, variant) in rows and case in cases and check in ("coordinate", "bad text", "said missing")


def test_edge_payloads_change_one_value_in_three():
    p = {"labels": ["a", "b", "c", "d"], "values": [1.0, 2.0, 3.0, 4.0], "series": [[5.0, 6.0], [7.0, 8.0]],
         "bins": 3}
    cases = kit.edge_payloads("bar", "basic", p)
    assert cases["nan"]["values"][0] == 1.0 and math.isnan(cases["nan"]["values"][1])
    assert cases["1e308"]["values"] == [1.0, 1e308, 3.0, 4.0] and cases["1e308"]["series"] == [[5.0, 1e308], [7.0, 8.0]]
    assert cases["equal subnormal"]["values"] == [5e-324] * 4 and cases["negative"]["values"] == [-1.0, -2.0, -3.0, -4.0]
    # one value of the first list alone, so that only sums pass the largest double
    assert cases["one 1e308"]["values"] == [1.0, 1e308, 3.0, 4.0] and cases["one 1e308"]["series"] == p["series"]
    assert kit.edge_payloads("pie", "basic", {"values": [7.0]})["one 1e308"]["values"] == [1e308]
    assert all(c["labels"] == p["labels"] and c["bins"] == 3 for c in cases.values())
    # a family whose values are sizes takes no negative case
    assert "negative" not in kit.edge_payloads("pie", "basic", {"labels": ["a"], "values": [1.0]})


SAID = "korvanth: sankey: missing value #0 (inf) left out: a link's weight is a number; the link is not drawn\n"


@pytest.mark.parametrize("values,err,faults", [
    ([1.0, 1e308], SAID, 1),        # a finite weight called missing
    ([1.0, 1e308], "korvanth: sankey: 'nodes' is not read\n", 0),
    ([math.inf, 1.0], SAID, 0),     # it is missing
    ([None, 1.0], SAID, 0),         # a null is missing too
])
def test_a_finite_value_said_missing_is_caught(values, err, faults):
    found = kit.missing_said_faults({"edges_w": values}, err)
    assert len(found) == faults and all(kit.edge_check_of(f) == "said missing" for f in found)


@pytest.mark.parametrize("name,body,caught", [
    ("a circle inside", '<circle cx="10" cy="20" r="4"/>', False),
    ("a circle past the right edge", '<circle cx="405" cy="20" r="4"/>', True),
    ("a stroke's half width past the edge", '<line x1="-1.5" y1="0" x2="401" y2="300"/>', False),
    ("a saturated pixel", '<rect x="-2147483648" y="0" width="10" height="10"/>', True),
    ("a rect whose far corner leaves", '<rect x="390" y="0" width="40" height="10"/>', True),
    ("a negative width", '<rect x="10" y="0" width="-4" height="10"/>', True),
    ("a NaN coordinate", '<circle cx="NaN" cy="20" r="4"/>', True),
    ("an infinite point", '<polygon points="0,0 10,10 inf,4"/>', True),
    ("a path that runs off the page", '<path d="M10,10L20,20L184467440737095516.15,30Z"/>', True),
    ("relative path steps inside", '<path d="M390 10 h5 v20 l-300 0 a5 5 0 0 1 10 0 z"/>', False),
    ("relative path steps that leave", '<path d="M390 10 h5 h20"/>', True),
    ("a group moved off the page", '<g transform="translate(500,0)"><circle cx="10" cy="20" r="4"/></g>', True),
    ("a group moved onto the page", '<g transform="translate(-500,0)"><circle cx="510" cy="20" r="4"/></g>', False),
    ("a radius past the page", '<circle cx="10" cy="20" r="1e9"/>', True),
    ("percentages and definitions", '<rect width="100%" height="100%"/><defs><linearGradient x1="0" x2="-900"/>'
     '</defs>', False),
    ("a rotated text", '<text x="10" y="20" transform="rotate(-45 10 20)">a</text>', False),
])
def test_coordinates_off_the_page_are_caught(name, body, caught):
    root = kit.ET.fromstring(SVG.format(body))
    assert bool(kit.coordinate_faults(root)) == caught, kit.coordinate_faults(root)


def _percent_of(part, base):
    return Decimal(part) / Decimal(base) * 100


# A change or drop of a step far past the one before: (call, payload, the
# percent a text must read as).
BIG_PERCENTS = [
    ("funnel", {"labels": ["a", "b", "c"], "values": [5e-324, 1e308, 1.0], "variant": "conversion"},
     _percent_of(Decimal(5e-324) - Decimal(1e308), 5e-324)),
    ("funnel", {"labels": ["a", "b", "c"], "values": [1.0, 1e300, 2.0], "variant": "conversion"},
     _percent_of(1 - Decimal(1e300), 1)),
    ("waterfall", {"labels": ["a", "b", "c"], "values": [5e-324, 1e308, 1.0], "variant": "delta"},
     _percent_of(1e308, 5e-324)),
    ("waterfall", {"labels": ["a", "b", "c"], "values": [1.0, 1e300, 2.0], "variant": "delta"}, _percent_of(1e300, 1)),
    ("treemap", {"labels": ["a", "b"], "parents": ["", ""], "values": [1e300, 1.0], "comparisons": [1.0, 1.0],
                 "variant": "trend", "show_text": True}, _percent_of(Decimal(1e300) - 1, 1)),
]


@pytest.mark.parametrize("call,payload,expected", BIG_PERCENTS, ids=lambda x: x if isinstance(x, str) else "")
def test_a_percent_past_any_fixed_form_keeps_its_size(call, payload, expected):
    page, _ = catalog_kit.render(call, payload)
    texts = ["".join(e.itertext()) for root in kit.svgs_of(page) for e in root.iter(kit.NS + "text")]
    percents = [t for t in texts if t.endswith("%")]
    assert percents and not [b for t in percents for b in kit.bad_texts(t)], percents
    read = [Decimal(m) for t in percents for m in re.findall(r"[-+]?\d+(?:\.\d+)?(?:e[-+]?\d+)?(?=%)", t)]
    assert any(abs(v - expected) <= abs(expected) / 100 for v in read), (percents, f"{expected:.3e}")


# --- the C fast chart kinds and the canvas calls --------------------------------

FAST_CODE = "import json, number_sweep_kit as k; print(json.dumps([k.fast_chart_kinds(), k.fast_chart_faults()]))"


@functools.lru_cache(maxsize=None)
def fast_charts(build):
    """(kinds, {"kind/values/scale": faults}) of the C fast charts of a build."""
    if build == "current":
        return kit.fast_chart_kinds(), kit.fast_chart_faults()
    return tuple(earlier_kit.run_json(FAST_CODE, build))


@pytest.mark.parametrize("build", BUILDS)
def test_every_c_fast_chart_kind_reads_as_its_data(build):
    kinds, faults = fast_charts(build)
    assert kinds and faults == {}


@pytest.mark.parametrize("build", BUILDS)
def test_every_canvas_call_writes_its_numbers_as_numbers(build):
    # each number of each element call at +-1e308 in turn: no "inf", no
    # hundreds of digits in the markup
    code = "import json, number_sweep_kit as k; print(json.dumps([sorted(k.canvas_calls()), k.canvas_faults()]))"
    calls, faults = ((sorted(kit.canvas_calls()), kit.canvas_faults()) if build == "current"
                     else earlier_kit.run_json(code, build))
    assert calls and faults == {}


@pytest.mark.parametrize("markup,caught", [
    ('<marker id="m" markerWidth="inf" markerHeight="10.0"/>', True),
    ('<line x1="' + "1" + "0" * 308 + '.00" y1="2"/>', True),
    ('<line x1="1e308" y1="-2.50"/>', False),
])
def test_markup_numbers_that_read_as_none_are_caught(markup, caught):
    assert bool(kit.markup_faults(markup)) == caught


def test_the_canvas_calls_are_taken_from_the_class():
    calls = kit.canvas_calls()
    for name in ("arrow", "line", "rect", "circle", "text", "polygon", "wedge"):
        assert name in calls, name
    assert "head_size" in calls["arrow"][0] and "points" in calls["polygon"][1]


# --- densities of values among the subnormal numbers ----------------------------

# Their densities pass the largest double (1 / 1e-320): every variant of the
# families that draw a density of one list of values.
SUBNORMAL = [0.0, 1e-320, 2e-320, 3e-320]
# (their one list: a histogram's values, a density's x; a density of x and y is a map)
DENSITY_ROWS = [(f, v) for f, v in catalog_kit.rows() if f in ("histogram", "kde") and "y" not in kit.example(f, v)[1]]


@pytest.mark.parametrize("family,variant", DENSITY_ROWS)
def test_densities_of_subnormal_values_read_apart(family, variant):
    call, example = kit.example(family, variant)
    p = {k: v for k, v in example.items() if not isinstance(v, list)}
    p["values" if "values" in example else "x"] = SUBNORMAL
    page, err = catalog_kit.render(call, p)
    assert "<svg" in page and not kit.bad_texts(err)
    # (read as decimals: the densities pass the double range, the values lie below the unit the sweep reads in)
    ticks = re.findall(r'class="zk-yt"[^>]*>([^<]*)<', page)
    assert ticks and not [b for t in ticks for b in kit.bad_texts(t)], ticks
    values = [Decimal(t.replace(",", "")) for t in ticks]
    steps = [b - a for a, b in zip(values, values[1:])]
    # evenly apart, going up, the top one over what the bars and curves reach
    assert min(steps) > 0 and max(steps) - min(steps) <= max(steps) / 50, ticks
    for root in kit.svgs_of(page):
        for e in root.iter(kit.NS + "text"):
            assert not kit.bad_texts("".join(e.itertext()))


# --- the checks themselves, on small pages ------------------------------------

SVG = '<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300">{}</svg>'


def ticks(cls, texts, places, along="y", at=50):
    out = []
    for t, p in zip(texts, places):
        x, y = (at, p) if along == "y" else (p, at)
        out.append(f'<text class="{cls}" x="{x}" y="{y}">{t}</text>')
    return "".join(out)


PAYLOAD = {"labels": ["a", "b", "c"], "values": [0.45, 0.3, 0.25]}
EVEN = [250, 200, 150, 100, 50]


@pytest.mark.parametrize("name,body,payload,check", [
    ("ticks at fifths of a count written whole",
     ticks("zk-yt", ["0", "3", "6", "10", "13"], EVEN), {"values": [16]}, "tick place"),
    ("ticks of two forms", ticks("zk-yt", ["0.00", "263736619.20", "527473238.40", "0.79B", "1.05B"], EVEN),
     {"values": [1.3e9]}, "tick form"),
    ("ticks that repeat", ticks("zk-yt", ["0", "0", "0", "1", "1"], EVEN), {"values": [1]}, "ticks repeat"),
    ("values cut to whole numbers", '<text x="10" y="10">0</text><text x="90" y="40">0</text>', PAYLOAD, "read"),
    ("values cut down", '<text x="10" y="10">2</text><text x="90" y="40">1</text><text x="50" y="80">0</text>',
     {"values": [2.5, 1.5, 0.6]}, "read"),
    ("a value off its datum", '<text x="10" y="10">0.6</text>', PAYLOAD, "read"),
    ("a readout cut to its first digit", '<text class="zk-val" x="10" y="10">1</text>', {"value": 0.725}, "read"),
    ("a saturated tick", ticks("zk-xt", ["0", "2147483647k", "4294967295k"], [50, 150, 250], "x"),
     {"values": [1]}, "bad text"),
    ("an endless text", '<text class="zk-val" x="10" y="10">1' + "0" * 30 + '</text>', {"values": [1e30]},
     "bad text"),
    ("NaN and inf", ticks("zk-yt", ["NaN", "inf", "-inf"], EVEN), {"values": [1]}, "bad text"),
    ("a share of no total", '<text x="10" y="10">37.5%</text>', PAYLOAD, "read"),
    ("a 0-1 dial labelled in whole numbers", "".join(
        f'<text x="{200 - 100 * math.cos(a * math.pi / 4):.2f}" y="{200 - 100 * math.sin(a * math.pi / 4):.2f}">'
        f'{t}</text>' for a, t in enumerate(["0", "0", "0", "1", "1"])), {"value": 0.72, "min_val": 0, "max_val": 1},
     "ticks repeat"),
])
def test_a_page_that_misreads_its_data_is_caught(name, body, payload, check):
    faults = kit.page_faults(SVG.format(body), "", payload)
    assert check in {kit.check_of(f) for f in faults}, faults


@pytest.mark.parametrize("name,body,payload", [
    ("even ticks", ticks("zk-yt", ["0", "0.25", "0.50", "0.75", "1.00"], EVEN), {"values": [1]}),
    ("compact ticks and a plain zero", ticks("zk-yt", ["0", "7.2B", "14.4B", "21.6B", "28.8B"], EVEN),
     {"values": [3e10]}),
    ("exponent ticks past the largest double", ticks("zk-yt", ["0", "8.63e307", "1.73e308", "2.59e308",
                                                              "3.45e308"], EVEN), {"values": [1.7e308]}),
    ("a log axis", ticks("zk-xt", ["1", "10", "100", "1000"], [50, 150, 250, 350], "x"), {"values": [500]}),
    ("values, their total and shares", '<text x="10" y="10">0.45</text><text x="10" y="40">1.00</text>'
     '<text x="10" y="70">30%</text><text x="10" y="90">b (25.00%)</text>', PAYLOAD),
    ("a dial's labels round its arc", "".join(
        f'<text x="{200 - 100 * math.cos(a * math.pi / 4):.2f}" y="{200 - 100 * math.sin(a * math.pi / 4):.2f}">'
        f'{25 * a}</text>' for a in range(5)), {"value": 72.5}),
])
def test_a_page_that_reads_as_its_data_passes(name, body, payload):
    assert kit.page_faults(SVG.format(body), "", payload) == []


def test_an_svg_that_does_not_parse_is_a_fault():
    faults = kit.page_faults('<svg xmlns="http://www.w3.org/2000/svg"><text>1</svg>', "", {"values": [1]})
    assert [kit.check_of(f) for f in faults] == ["svg"]


def test_standard_error_is_read_for_bad_texts():
    faults = kit.page_faults(SVG.format(""), "korvanth: bar: total is inf\n", {"values": [1]})
    assert faults == ["stderr holds 'inf'"]


@pytest.mark.parametrize("scale", kit.SCALES)
def test_scaled_payloads_keep_their_shape(scale):
    p = {"title": "t", "labels": ["a", "b"], "values": [2.0, 4.0], "series": [[1.0, 3.0]], "bins": 4,
         "gap_threshold": 1.0}
    q = kit.scaled(p, scale)
    assert q["labels"] == p["labels"] and q["bins"] == 4
    if scale == "stretched":
        assert max(kit.numbers(q["values"] + q["series"])) == pytest.approx(1.7e308)
        assert min(kit.numbers(q["values"] + q["series"])) == pytest.approx(-1.7e308)
        assert q["gap_threshold"] == pytest.approx(1.7e308 / 1.5)
    else:
        assert q["values"] == [2.0 * float(scale), 4.0 * float(scale)]
        assert q["gap_threshold"] == pytest.approx(float(scale))
