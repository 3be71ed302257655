"""The earlier build's page forms: the same payload drawn by both builds gives
the older page skeleton, page script, shared SVG writers, bar and pie forms
in the earlier build, and otherwise the same page."""
import json
import re

import pytest

import korvanth
from earlier_kit import run_json

SALES = {"labels": ["North", "South", "East", "West"], "values": [10, 20, 30, 40]}
SERIES = {"labels": ["North", "South", "East", "West"], "series": [[3, 5, 2, 4], [1, 2, 4, 3]],
          "series_names": ["2023", "2024"], "legend_position": "right", "x_label": "Region", "y_label": "Sales"}

# (case, call, payload): one page of each form under test.
CASES = [
    ("bar", "bar", dict(SALES, title="Sales")),
    ("bar_untitled", "bar", dict(SALES)),
    ("bar_grid", "bar", dict(SALES, title="Sales", gridlines=True)),
    ("bar_relative", "bar", dict(SERIES, title="Mix", variant="relative")),
    ("bar_grouped_stacked", "bar", dict(SERIES, title="Mix", variant="grouped_stacked")),
    ("bar_marimekko", "bar", dict(SERIES, title="Mix", variant="marimekko")),
    ("bar_pictogram", "bar", dict(SALES, title="Icons", variant="pictogram")),
    ("bar_multicategory", "bar", dict(SERIES, title="Mix", variant="multicategory")),
    ("bar_grouped", "bar", dict(SERIES, title="Mix", variant="grouped")),
    ("prism", "bar", dict(SALES, title="Prism", theme="prism")),
    ("prism_grid", "bar", dict(SALES, title="Prism", theme="prism", gridlines=True)),
    ("deluxe", "bar", dict(SALES, title="Deluxe", theme="deluxe")),
    ("deluxe_grid", "bar", dict(SALES, title="Deluxe", theme="deluxe", gridlines=True)),
    ("deluxe_h", "bar", dict(SALES, title="Deluxe", theme="deluxe", orientation="h")),
    ("kde", "kde", {"x": [1, 2, 2.5, 4, 3, 3.5], "title": "Spread", "x_label": "Value"}),
    ("pie", "pie", dict(SALES, title="Share")),
    ("pie_donut", "pie", dict(SALES, title="Share", variant="donut")),
    ("pie_nightingale", "pie", dict(SALES, title="Share", variant="nightingale")),
    ("pie_rose", "pie", dict(SALES, title="Share", variant="rose")),
    ("pie_waffle", "pie", dict(SALES, title="Share", variant="waffle")),
    ("pie_squarepie", "pie", dict(SALES, title="Share", variant="squarepie")),
]

DRAW = r"""
import json, korvanth
print(json.dumps({name: korvanth._korv_call(call, json.dumps(p)) for name, call, p in json.loads(%r)}))
"""


def draw_all(which=None):
    if which is None:
        return {name: korvanth._korv_call(call, json.dumps(p)) for name, call, p in CASES}
    return run_json(DRAW % json.dumps(CASES), which)


@pytest.fixture(scope="module")
def pages():
    return {"current": draw_all(), "earlier": draw_all("earlier"), "earlier2": draw_all("earlier2")}


def ids(p):
    return re.sub(r"zkp\d+", "zkp#", p)


def svg_of(page):
    # theme effects number their filters by a per-process count of pages
    return re.sub(r"-p\d+\b", "-p#", re.search(r"<svg.*</svg>", page, re.S).group(0))


def script_of(page):
    return re.search(r"<script>\(function\(\)\{.*?\}\)\(\);</script>", page, re.S).group(0)


# The earlier page from the current one by the differences of the older forms,
# writer by writer: what is left over must be the same text.
SKELETON = [
    ('<html lang="en">', "<html>"),
    ("@media (prefers-contrast: more){.zk-xt,.zk-yt,.zk-xl,.zk-yl{fill:#1f2937!important}.zk-ax-x,.zk-ax-y"
     "{stroke:#000000!important;stroke-width:1.5!important}.zk-gl{stroke:#94a3b8!important}}", ""),
    (".zk-sr-only{position:absolute;width:1px;height:1px;padding:0;margin:-1px;overflow:hidden;clip:rect(0,0,0,0);"
     "white-space:nowrap;border:0}", ""),
    (re.compile(r'<div role="main"><h1 class="zk-sr-only">[^<]*</h1>'), ""),
    ("</div></div></body></html>", "</div></body></html>"),
]
SVG_WRITERS = [
    ('<svg xmlns="http://www.w3.org/2000/svg" role="group" ', '<svg xmlns="http://www.w3.org/2000/svg" '),
    (re.compile(r"<title>[^<]*</title>"), ""),
    ('stroke="#6b7280" stroke-width="0.8" stroke-opacity="0.65" class="zk-gl" style="display:none"/>',
     'stroke="#cbd5e1" stroke-width="0.8" stroke-opacity="0.65" class="zk-gl"/>'),
    ('stroke="#6b7280" stroke-width="0.8" stroke-opacity="0.65" class="zk-gl"',
     'stroke="#cbd5e1" stroke-width="0.8" stroke-opacity="0.65" class="zk-gl"'),
    ('stroke="#6b7280" stroke-width="1" class="zk-ax-', 'stroke="#cbd5e1" stroke-width="1" class="zk-ax-'),
    ('font-size="9" fill="#6b7280" class="zk-yt"', 'font-size="9" fill="#9ca3af" class="zk-yt"'),
    ('class="zk-gl" style="display:none"/>', 'class="zk-gl"/>'),
    (re.compile(r'<g data-legend="1" style="display:none" tabindex="0" role="button" aria-label="[^"]*" '),
     '<g data-legend="1" '),
]


def older(page, rules):
    for old, new in rules:
        page = old.sub(new, page) if isinstance(old, re.Pattern) else page.replace(old, new)
    return page


SCRIPT_ACCESS = ["el.setAttribute('tabindex'", "setAttribute('role'", "aria-label", "aria-live", "aria-atomic",
                 "addEventListener('keydown',function(e){\n  var i=dpts.indexOf", "addEventListener('focus'"]


@pytest.mark.parametrize("which", ["earlier", "earlier2"])
def test_skeleton_and_script(pages, which):
    for name, _, p in CASES:
        cur, old = pages["current"][name], pages[which][name]
        title = p.get("title", "")
        assert old.startswith('<!DOCTYPE html><html><head><meta charset="utf-8"><title>%s</title>' % title), name
        assert "zk-sr-only" not in old and 'role="main"' not in old and "prefers-contrast" not in old, name
        assert re.search(r'</style></head><body><div id="zkp\d+"[ >]', old), name
        script = script_of(old)
        # one division fewer after the page script
        after = old[old.index(script) + len(script):]
        assert after.startswith("</div>") and not after.startswith("</div></div>"), name
        assert cur[cur.index(script_of(cur)) + len(script_of(cur)):].startswith("</div></div>"), name
        for piece in SCRIPT_ACCESS:
            assert piece not in script, (name, piece)
        assert piece_count(script_of(cur), SCRIPT_ACCESS) == len(SCRIPT_ACCESS)
        # the script's other steps are those of the current build
        assert ids(script) == ids(strip_access(script_of(cur))), name


def piece_count(text, pieces):
    return sum(1 for p in pieces if p in text)


def strip_access(script):
    """The current script without its access steps, cut out by their first and
    last lines."""
    cuts = [("dpts.forEach(function(el,i){\n  el.setAttribute('tabindex'", "  dpts[j].focus();\n});\n\n"),
            ("tip.setAttribute('role','status');", "tip.setAttribute('aria-atomic','true');\n"),
            ("dpts.forEach(function(el){\n  el.addEventListener('focus'",
             "el.addEventListener('blur',function(){pinned=false;hide();});\n});\n\n")]
    for a, b in cuts:
        i = script.index(a)
        j = script.index(b, i) + len(b)
        script = script[:i] + script[j:]
    return script


def test_current_build_keeps_its_default_title(pages):
    assert "<title>Korvanth Chart</title>" in pages["current"]["bar_untitled"]
    assert "<title></title>" in pages["earlier"]["bar_untitled"]
    # the empty title writes no svg title at all
    assert "<title>" not in svg_of(pages["earlier"]["bar_untitled"])
    assert "<title>Chart</title>" in svg_of(pages["current"]["bar_untitled"])


# Cases whose SVG is written by the shared writers and the renderers' own
# markup that neither build changes: the older writers turn the current SVG
# into the earlier one exactly.
SHARED_ONLY = ["bar", "bar_untitled", "bar_grid", "bar_relative", "bar_grouped_stacked", "bar_marimekko",
               "bar_pictogram", "bar_multicategory", "bar_grouped", "pie", "pie_donut"]


@pytest.mark.parametrize("name", SHARED_ONLY)
def test_svg_differs_only_by_the_older_writers(pages, name):
    cur, old = svg_of(pages["current"][name]), svg_of(pages["earlier"][name])
    assert older(cur, SVG_WRITERS) == old
    assert 'role="group"' not in old[:200] and "<title>" not in old
    assert "tabindex" not in old and 'aria-label' not in old


def test_value_ticks_under_the_plot_take_the_older_fill(pages):
    # the shared x tick writer (a density chart's value axis); category labels keep their own fill
    cur, old = svg_of(pages["current"]["kde"]), svg_of(pages["earlier"]["kde"])
    x_ticks = [('font-size="9" fill="#6b7280" class="zk-xt"', 'font-size="9" fill="#9ca3af" class="zk-xt"')]
    assert older(cur, SVG_WRITERS + x_ticks) == old
    assert len(re.findall(r'fill="#9ca3af" class="zk-xt"', old)) == 7


def test_legend_entries_show_as_written(pages):
    old = svg_of(pages["earlier"]["bar_relative"])
    entries = re.findall(r'<g data-legend="1"[^>]*>', old)
    assert entries == ['<g data-legend="1" data-series="0">', '<g data-legend="1" data-series="1">']
    assert len(re.findall(r'<g data-legend="1" style="display:none" tabindex="0" role="button"',
                          pages["current"]["bar_relative"])) == 2


def test_grid_lines_are_always_visible(pages):
    for name in ("bar", "bar_relative"):
        old = svg_of(pages["earlier"][name])
        assert 'class="zk-gl"' in old and "display:none" not in old, name
        assert 'class="zk-gl" style="display:none"' in pages["current"][name] or name == "bar", name


# Theme-styled bars: the earlier form per (case, current text, earlier text).
STYLED = [
    ('data-v="', 'data-y="'),
    ('font-size="10" fill="#6b7280">', 'font-size="10" fill="#94a3b8">'),
]


@pytest.mark.parametrize("name", ["prism", "prism_grid", "deluxe", "deluxe_grid", "deluxe_h"])
def test_styled_bars(pages, name):
    cur, old = svg_of(pages["current"][name]), svg_of(pages["earlier"][name])
    assert 'data-v="' not in old and old.count('data-y="') == 4
    assert ' fill="#94a3b8">North</text>' in old
    expect = older(cur, SVG_WRITERS + STYLED)
    if name.startswith("prism"):
        expect = expect.replace('stroke="#6b7280" stroke-width="1.5"/>', 'stroke="#cbd5e1" stroke-width="1.5"/>')
    else:
        assert 'stroke="#64748b" stroke-width="1.5"/>' in old or name == "deluxe_h"
    if name in ("prism", "deluxe"):
        # grid off: the value axis writes its tick labels only
        expect = re.sub(r'<line x1="\d+" y1="\d+" x2="\d+" y2="\d+" stroke="#cbd5e1" stroke-width="0.8" '
                        r'stroke-opacity="0.65" class="zk-gl"/>', "", expect)
        assert "zk-gl" not in old and old.count('class="zk-yt"') == 6
    if name == "deluxe_h":
        # its own grid: no class, always shown
        expect = expect.replace('<line class="zk-gl" x1=', "<line x1=").replace(
            'stroke="#1e293b" stroke-width="1" style="display:none"/>', 'stroke="#1e293b" stroke-width="1"/>')
        assert old.count('stroke="#1e293b" stroke-width="1"/>') == 6 and "zk-gl" not in old
    if name in ("prism_grid", "deluxe_grid"):
        assert old.count('class="zk-gl"') == 5 and "display:none" not in old
    assert expect == old


def test_styled_bar_worked_example(pages):
    # width 900, height 480, values 10..40: bars at x 85, 292, 499, 706
    old = svg_of(pages["earlier"]["prism"])
    bodies = re.findall(r'<rect data-idx="(\d)" data-lbl="(\w+)" data-y="([\d.]+)" x="(\d+)" y="(\d+)" '
                        r'width="(\d+)" height="(\d+)"', old)
    assert bodies == [("0", "North", "10.00", "85", "331", "140", "97"),
                      ("1", "South", "20.00", "292", "233", "140", "195"),
                      ("2", "East", "30.00", "499", "136", "140", "292"),
                      ("3", "West", "40.00", "706", "38", "140", "390")]
    assert old.count('stroke="#cbd5e1" stroke-width="1.5"/>') == 2


@pytest.mark.parametrize("word", ["nightingale", "waffle"])
def test_pie_words_of_absent_variants_draw_the_basic_pie(pages, word):
    alias = {"nightingale": "rose", "waffle": "squarepie"}[word]
    for name in ("pie_" + word, "pie_" + alias):
        assert ids(svg_of(pages["earlier"][name])).replace("Share", "") == ids(svg_of(pages["earlier"]["pie"])).replace(
            "Share", ""), name
        assert ids(pages["current"][name]) != ids(pages["current"]["pie"]), name


CATALOG = r"""
import json, korvanth
print(json.dumps({"variants": json.loads(korvanth._chart_variants_json()),
                  "params": json.loads(korvanth._params_json()),
                  "required": json.loads(korvanth._required_params_json()),
                  "bar_deluxe": json.loads(korvanth._required_params_json("bar", "deluxe")),
                  "demo_waffle": korvanth._demo("pie", "waffle"),
                  "demo_pattern": korvanth._demo("pie", "pattern")}))
"""

BAR_EARLIER = ["basic", "horizontal", "grouped", "stacked", "relative", "grouped_stacked", "marimekko", "pictogram",
               "multicategory"]
PIE_EARLIER = ["basic", "donut", "exploded", "subplots", "proportional", "semi", "kpi", "nested", "pattern"]
STYLED_PARAMS = ["labels", "values", "title", "width", "height", "palette", "color_hex", "gridlines", "show_text",
                 "hover"]


@pytest.fixture(scope="module")
def catalog():
    return run_json(CATALOG)


def test_catalog_and_tables_list_the_earlier_variants(catalog):
    current = json.loads(korvanth._chart_variants_json())
    pie = catalog["variants"]["pie"]
    assert [v["key"] for v in pie["variants"]] == PIE_EARLIER and pie["default"] == "basic"
    assert pie["variants"] == current["pie"]["variants"][:9]
    assert sorted(catalog["params"]["bar"]) == sorted(BAR_EARLIER)
    assert sorted(catalog["params"]["pie"]) == sorted(PIE_EARLIER)
    assert sorted(catalog["required"]["bar"]) == sorted(BAR_EARLIER + ["deluxe", "prism"])
    assert sorted(catalog["required"]["pie"]) == sorted(PIE_EARLIER)
    assert catalog["required"]["bar"]["prism"] == catalog["bar_deluxe"] == STYLED_PARAMS
    assert catalog["demo_waffle"] is None and "variant=\"pattern\"" in catalog["demo_pattern"]
    # the current build lists its own variants and no theme-styled rows
    required = json.loads(korvanth._required_params_json())
    assert "deluxe" not in required["bar"] and "prism" not in required["bar"]
    assert len(required["bar"]) == 14 and len(required["pie"]) == 11
    assert len(json.loads(korvanth._params_json())["bar"]) == 14
    # every other family's rows are the same in both builds
    cur_params = json.loads(korvanth._params_json())
    # (the hierarchy, relation, flow, parallel and gauge rows are tested with their pages)
    # (and the bubble, candlestick, kde, lollipop and scatter rows in test_earlier_marks.py)
    own = ("bar", "pie", "dendrogram", "circle_pack", "arc_diagram", "hive", "venn", "chord", "sankey", "parallel",
           "gauge", "bubble", "candlestick", "kde", "lollipop", "scatter")
    for fam, rows in catalog["params"].items():
        if fam not in own:
            assert rows == cur_params[fam], fam
