"""Pages of many marks. Past a thousand marks a page draws still: no entry
animation and no transition of its marks, and a script that sets the marks up
as they are reached; in the earlier build, in pages nested in composite pages
and dashboards, and against the animation methods and settings. Marks smaller
than a pixel (slices, stages, tiles, segments, cells) are drawn as one or
left out, and the family says how many. The separators written into every
mark stay ASCII, and the normalized histogram's curve sums the density
estimator's samples."""
import html as htmllib
import json
import math
import random
import re

import pytest

import korvanth
from earlier_kit import run as run_earlier
from pagekit import NS, call_chart, hover_of, marks, svg_of, texts

STILL_RULE = "[data-idx]{animation:none!important;transition:none!important}"
ENTRY = "@keyframes zk-bar{"  # one of the entry rules a still page gives up
STILL_SCRIPT = "function stagger(){}"
LAZY_LABELS = "function markAccess(el){"
LIMIT = 1000


def bars(n, title="T"):
    return {"title": title, "labels": [f"c{i}" for i in range(n)], "values": [i % 7 - 3 for i in range(n)]}


def head(page):
    return page[:page.index("</head>")]


def srcdocs(page):
    return [htmllib.unescape(s) for s in re.findall(r'srcdoc="([^"]*)"', page)]


def is_still(page):
    """Still or moving, and nothing between: the head's rules and the script agree."""
    still = STILL_RULE in head(page)
    assert (ENTRY in head(page)) != still
    assert (STILL_SCRIPT in page) == still
    return still


# Calls whose mark count follows n, at or just past the limit.
SIZED = [
    ("bar", bars),
    ("scatter", lambda n: {"x": list(range(n)), "y": [i % 5 for i in range(n)]}),
    ("grouped_bar", lambda n: {"labels": [f"c{i}" for i in range(n // 2)], "values": list(range(n)),
                               "series_names": ["a", "b"]}),
    ("heatmap", lambda n: {"labels": ["r0", "r1"], "col_labels": [f"c{i}" for i in range(n // 2)],
                           "values": [i % 11 for i in range(n // 2 * 2)]}),
    ("treemap", lambda n: {"labels": [f"t{i}" for i in range(n)], "values": [1 + i % 3 for i in range(n)]}),
]


@pytest.mark.parametrize("name, payload", SIZED, ids=[s[0] for s in SIZED])
@pytest.mark.parametrize("n", [LIMIT, LIMIT + 2])
def test_a_page_past_a_thousand_marks_draws_still(name, payload, n):
    page = call_chart(name, payload(n))
    count = page.count('data-idx="')
    assert abs(count - n) <= 20, count  # the payload reaches the size it is meant to
    assert is_still(page) == (count > LIMIT)
    if count > LIMIT:
        # marks take their labels as focus reaches them; only the first is a tab stop
        assert LAZY_LABELS in page and "dpts.forEach(function(el,i){\n  el.setAttribute('tabindex'" not in page
        assert "el.addEventListener('focus'" not in page


def rings(n):
    """A zoomable sunburst of n rings: ten groups sharing the rest."""
    groups = [f"g{k}" for k in range(10)]
    return {"labels": groups + [f"r{k}" for k in range(n - 10)],
            "parents": [""] * 10 + [groups[k % 10] for k in range(n - 10)],
            "values": [0] * 10 + [1 + k % 3 for k in range(n - 10)], "variant": "zoomable"}


@pytest.mark.parametrize("n", [LIMIT, LIMIT + 1])
def test_a_page_whose_script_makes_its_marks_draws_still_past_a_thousand(n):
    # the zoomable sunburst's rings are paths its script makes, none in the page's text
    page = call_chart("sunburst", rings(n))
    assert 'data-idx="' not in page[page.index("<svg"):page.index("</svg>")]
    assert is_still(page) == (n > LIMIT)


def test_the_still_head_is_the_moving_head_with_its_motion_and_hover_rules_blanked():
    moving, still = (head(call_chart("bar", bars(n, "Same"))) for n in (LIMIT, LIMIT + 1))
    moving, still = (re.sub(r"zkp\d+", "zkp#", h) for h in (moving, still))
    # The same length, so that edits holding places in the head keep them.
    assert len(still) == len(moving)
    motion = moving[moving.index("@keyframes zk-i{"):moving.index(".zk-bg{fill:#ffffff}")]
    hover = "[data-idx]:hover{filter:brightness(1.12) saturate(1.08)}"
    assert moving.count(hover) == 1
    assert still == moving.replace(motion, STILL_RULE.ljust(len(motion))).replace(hover, " " * len(hover))


# The options, and the most bars a page of them draws moving: a theme word's
# page draws still once its filters go to groups of its marks (a few hundred
# bars), which move on no layer of their own.
@pytest.mark.parametrize("options, most", [({"background": "#101820"}, LIMIT), ({"bg_color": "black"}, LIMIT),
                                           ({"background": "#101820", "theme": "dark", "legend_position": "bottom"},
                                            100)])
def test_a_still_page_keeps_what_the_finisher_adds(options, most):
    moving, still = (call_chart("bar", dict(bars(n), **options)) for n in (most, LIMIT + 1))
    assert not is_still(moving) and is_still(still)
    # (the theme's class: its rules are a mark's on the one page, a group's on the other)
    for text in (".zk-bg{fill:", "html,body{background:", "window.__zk_legend_pos__", 'class="zk-t-deluxe"'):
        assert moving.count(text) == still.count(text), text


def test_the_earlier_build_draws_still_past_a_thousand_marks():
    code = ("import json, korvanth\n"
            f"for n in ({LIMIT}, {LIMIT + 1}):\n"
            "    p = korvanth._korv_call('bar', json.dumps({'labels': [str(i) for i in range(n)],"
            " 'values': [i % 5 + 1 for i in range(n)]}))\n"
            f"    print({STILL_RULE!r} in p, {ENTRY!r} in p, {STILL_SCRIPT!r} in p, 'markAccess' in p)\n")
    out, err, rc = run_earlier(code)
    assert rc == 0, err
    # the earlier page script has no access steps, lazy or not
    assert out.split("\n")[:2] == ["False True False False", "True False True False"]


def test_animate_leaves_a_still_page_as_it_is_and_says_so(capfd):
    small, big = (korvanth.Chart(call_chart("bar", bars(n))) for n in (LIMIT, LIMIT + 1))
    capfd.readouterr()
    assert big.animate(300).html == big.html
    err = capfd.readouterr().err
    assert err == ("korvanth: animate: a page of more than 1000 marks draws them still (an entrance of so many "
                   "holds the browser); the chart is unchanged\n")
    moved = small.animate(300).html
    assert "animation:zk-in 300ms" in moved and "window.__zka__" in moved
    assert capfd.readouterr().err == ""


@pytest.fixture
def clean_settings():
    korvanth._reset_config()
    yield
    korvanth._reset_config()


def test_the_animation_setting_passes_over_a_still_page(clean_settings):
    pages = [call_chart("bar", bars(n)) for n in (LIMIT, LIMIT + 1)]
    korvanth.config(animation=True, animation_duration=250, crosshair=True)
    small, big = (korvanth.Chart(p).html for p in pages)
    assert "animation:zk-in 250ms" in small and "window.__zka__" in small
    assert "zk-in" not in big and "window.__zka__" not in big
    # the other settings still reach it
    assert "window.__zkc__" in big and "window.__zkc__" in small


def test_composite_pages_and_dashboards_hold_their_still_pages():
    small, big = (call_chart("bar", bars(n)) for n in (10, LIMIT + 1))
    grid = call_chart("build_grid", {"charts": [small, big], "cols": 2})
    show = call_chart("build_slideshow", {"charts": [small, big]})
    facet = call_chart("build_facet", {"family": "bar", "facet_by": ["a"] * 5 + ["b"] * 1005,
                                       "labels": [f"c{i}" for i in range(1010)], "values": [1] * 1010})
    cv = korvanth.Canvas(1200, 600)
    cv.place(korvanth.Chart(small), 0, 0, 600, 300)
    cv.place(korvanth.Chart(big), 600, 0, 600, 300)
    for page in (grid, show, facet, cv.build().html):
        inner = srcdocs(page)
        assert [is_still(p) for p in inner] == [False, True], page[:80]
    # an animation asked for on the composite moves the small chart only
    moved = srcdocs(korvanth.Chart(grid).animate(200).html)
    assert ["zk-in 200ms" in p for p in moved] == [True, False]


# ---- marks smaller than a pixel

def legend_rows(page):
    return re.findall(r'<g data-legend="1" style="display:none" data-series="(\d+)"><rect[^>]*fill="(#[0-9a-f]+)"/>'
                      r'<text[^>]*>([^<]*)</text></g>', page)


def slices(page):
    return [(int(m.get("data-idx")), m.get("data-lbl"), m.get("data-v"), m.get("fill")) for m in marks(svg_of(page))]


@pytest.mark.parametrize("variant", ["basic", "donut", "pattern", "exploded"])
def test_slices_narrower_than_a_pixel_are_drawn_as_one(variant, capfd):
    tips = [{"title": f"tip {i}", "kv": []} for i in range(5)]
    page = call_chart("pie", {"labels": ["a", "b", "c", "d", "e"], "values": [100, 50, 0.001, 0.002, 30],
                              "variant": variant, "hover_json": json.dumps(tips)})
    got = slices(page)
    # the kept slices keep their index, label and colour; the merged one comes last
    assert [(i, lbl, v) for i, lbl, v, _ in got] == [(0, "a", "100.00"), (1, "b", "50.00"), (4, "e", "30.00"),
                                                     (5, "Other (2 slices)", "0.003")]
    assert got[-1][3] == "#9ca3af"
    # its tooltip is its own: no slot stands at its index, slot 4 stays with 'e'
    assert len(hover_of(page)) == 5 and hover_of(page)[4]["title"] == "tip 4"
    assert [(k, t) for k, _, t in legend_rows(page)] == [("0", "a (55.55%)"), ("1", "b (27.78%)"),
                                                         ("4", "e (16.67%)"), ("5", "Other (2 slices) (0.00%)")]
    assert capfd.readouterr().err == ("korvanth: pie: 2 of 5 slices are narrower than a pixel and are drawn as one "
                                      "slice, 'Other (2 slices)' (0.00% of the total)\n")


# The merged slice carries the sum of its slices, without the sum's rounding noise.
@pytest.mark.parametrize("thin,value", [([0.001, 0.002, 0.0004], "0.0034"), ([0.1, 0.2], "0.30"),
                                        ([1e-9, 2e-9, 4e-10], "3.4e-9")])
def test_the_merged_slice_reads_its_sum(thin, value):
    page = call_chart("pie", {"labels": [f"s{i}" for i in range(len(thin) + 2)], "values": [1e6, 5e5, *thin]})
    assert slices(page)[-1][1:3] == (f"Other ({len(thin)} slices)", value)


def test_one_thin_slice_stays_and_a_hundred_thousand_make_one(capfd):
    page = call_chart("pie", {"labels": ["a", "b", "c"], "values": [100, 50, 0.001]})
    assert [lbl for _, lbl, _, _ in slices(page)] == ["a", "b", "c"]
    assert capfd.readouterr().err == ""
    n = 100_000
    page = call_chart("pie", {"labels": [f"s{i}" for i in range(n)], "values": [1 + i % 9 for i in range(n)]})
    assert [(i, lbl) for i, lbl, _, _ in slices(page)] == [(n, f"Other ({n} slices)")]
    assert len(legend_rows(page)) == 1 and len(page) < 100_000
    assert "100000 of 100000 slices" in capfd.readouterr().err


def test_small_pies_of_a_grid_merge_each_their_own_and_say_it_once(capfd):
    thin = [100, 0.001, 0.002, 50]
    page = call_chart("pie", {"labels": list("abcd"), "series": [thin, thin, [5, 5, 5, 5]], "variant": "subplots"})
    others = [m for m in marks(svg_of(page)) if (m.get("data-lbl") or "").startswith("Other")]
    assert [m.get("data-lbl") for m in others] == ["Other (2 slices)"] * 2
    assert capfd.readouterr().err == ("korvanth: pie: 4 of 12 slices are narrower than a pixel and are drawn as one "
                                      "slice 'Other' in each of the 2 pies that hold them\n")


@pytest.mark.parametrize("variant", ["basic", "stepped", "rounded", "inverted", "conversion", "pyramid"])
def test_stages_past_what_the_plot_holds_are_left_out(variant, capfd):
    n = 300
    labels = [f"s{i}" for i in range(n)]
    tips = [{"title": f"tip {i}", "kv": []} for i in range(n)]
    page = call_chart("funnel", {"labels": labels, "values": [float(n - i) for i in range(n)], "variant": variant,
                                 "sort_order": "asc", "hover_json": json.dumps(tips)})
    # 414 px of plot hold 104 stages of 1 px and a 3 px gap
    shapes = marks(svg_of(page))
    assert len(shapes) == 104 and all(int(m.get("height", "1")) >= 0 for m in shapes)
    # the first stages in drawing order, each with the tooltip of its own item
    kept = sorted(int(m.get("data-idx")) for m in shapes)
    assert kept == list(range(104))
    assert {m.get("data-lbl") for m in shapes} == {f"s{n - 1 - k}" for k in range(104)}
    assert [s["title"] for s in hover_of(page)[:3]] == ["tip 299", "tip 298", "tip 297"]
    assert capfd.readouterr().err == ("korvanth: funnel: 196 of 300 stages are left out: the plot's 414 px hold 104 "
                                      "stages of a pixel or more, and the first 104 are drawn (a taller height "
                                      "holds more)\n")


def test_a_funnel_that_fits_or_has_no_room_keeps_its_stages(capfd):
    assert len(marks(svg_of(call_chart("funnel", {"labels": list("abc"), "values": [3, 2, 1]})))) == 3
    # a plot too low for a single stage draws them all, as before
    low = call_chart("funnel", {"labels": list("ab"), "values": [2, 1], "height": 60})
    assert len(marks(svg_of(low))) == 2
    assert capfd.readouterr().err == ""


def tree(n, groups=10):
    g = [f"g{k}" for k in range(groups)]
    return {"labels": g + [f"i{k}" for k in range(n)], "parents": [""] * groups + [g[k % groups] for k in range(n)],
            "values": [0] * groups + [1 + k % 4 for k in range(n)]}


@pytest.mark.parametrize("name, variant, items, what", [
    ("treemap", "basic", "tiles", "are less than half a pixel across and are left out"),
    ("treemap", "nested", "tiles", "are less than half a pixel across and are left out"),
    ("sunburst", "basic", "segments", "are narrower than a pixel and are left out"),
    ("sunburst", "gapped", "segments", "are narrower than their gaps or than a pixel and are left out"),
    ("icicle", "basic", "cells", "are narrower than half a pixel and are left out"),
    ("icicle", "horizontal", "cells", "are lower than half a pixel and are left out"),
    ("icicle", "gapped", "cells", "are narrower than 5 px and are left out"),
    ("icicle", "radial", "cells", "span less than 0.08% of the turn and are left out"),
])
def test_hierarchies_say_how_many_marks_they_leave_out(name, variant, items, what, capfd):
    payload = dict(tree(100_000), variant=variant, width=300, height=200)
    page = call_chart(name, payload)
    drawn = len(marks(svg_of(page)))
    err = capfd.readouterr().err
    # a tree whose page would pass its budget is drawn from its leading items
    # (a treemap's smallest tiles fold into 'Other' tiles instead), and says
    # that too: the marks it leaves out are of the tree it draws
    m = re.fullmatch(rf"korvanth: {name}: (\d+) of (\d+) {items} {re.escape(what)}\n"
                     rf"(korvanth: {name} draws (?:its first \d+ of 100010 items \(\d+ left out|"
                     rf"\d+ of 100000 {items} \(\d+ folded into 'Other'): the page would pass its size budget\)\n)?",
                     err)
    assert m, err
    left, total = int(m.group(1)), int(m.group(2))
    assert left > 0 and left + drawn == total
    # a small tree draws every mark and says nothing
    page = call_chart(name, dict(tree(20, 4), variant=variant))
    # (the treemap draws the leaves alone)
    assert len(marks(svg_of(page))) == (20 if name == "treemap" else 24) and capfd.readouterr().err == ""


def test_a_sunburst_draws_no_segment_narrower_than_a_pixel():
    payload = tree(1200)
    segs = marks(svg_of(call_chart("sunburst", payload)))
    leaves = [s for s in segs if s.get("data-lbl").startswith("i")]
    rim = max(float(r) for s in leaves for r in re.findall(r"A (\S+) ", s.get("d")))
    total = sum(payload["values"])
    arc = {v: v / total * 2 * math.pi * rim for v in (1, 2, 3, 4)}
    # a leaf is drawn when its arc at the rim reaches a pixel, and only then
    assert arc[1] < 1 <= arc[2]
    assert sorted({float(s.get("data-y")) for s in leaves}) == [2.0, 3.0, 4.0]
    assert len(leaves) == sum(1 for v in payload["values"][10:] if arc[v] >= 1)


# ---- bars narrower than a pixel

@pytest.mark.parametrize("orientation", ["v", "h"])
def test_bars_narrower_than_a_pixel_keep_their_marks_and_thin_their_labels(orientation):
    n = 10_000
    payload = dict(bars(n), orientation=orientation) if orientation == "h" else bars(n)
    root = svg_of(call_chart("bar", payload))
    rects = [m for m in marks(root) if m.tag == NS + "rect"]
    assert len(rects) == n
    # each in its own slot, narrower than a pixel where the slots are, never of no area
    along, across = ("width", "height") if orientation == "h" else ("height", "width")
    assert all(float(r.get(along)) >= 1 and float(r.get(across)) > 0 for r in rects if r.get("data-v") != "0.00")
    assert len({r.get("y" if orientation == "h" else "x") for r in rects}) == n
    labels = [t for t in root.iter(NS + "text") if t.text and t.text.startswith("c")]
    # labels stand apart (every k-th category, from the first), readable
    assert 10 <= len(labels) <= 60 and labels[0].text == "c0"
    step = int(labels[1].text[1:])
    assert all(int(t.text[1:]) == k * step for k, t in enumerate(labels))
    # a bar chart of a few bars labels every bar as before
    root = svg_of(call_chart("bar", bars(30)))
    assert len(texts(root, "zk-xt")) == 30


# ---- ASCII pages

@pytest.mark.parametrize("name, payload", [
    ("grouped_bar", {"labels": ["a", "b"], "values": [1, 2, 3, 4], "series_names": ["x", "y"]}),
    ("stacked_bar", {"labels": ["a", "b"], "values": [1, 2, 3, 4], "series_names": ["x", "y"]}),
    ("bar", {"labels": ["a", "b"], "series": [[1, 2], [3, 4]], "series_names": ["x", "y"], "variant": "grouped"}),
    ("bar", {"labels": ["a", "b"], "series": [[1, 2], [3, 4]], "series_names": ["x", "y"], "variant": "relative"}),
    ("bar", {"labels": ["a", "b"], "series": [[1, 2], [3, 4]], "series_names": ["x", "y"],
             "variant": "grouped_stacked"}),
    ("histogram", {"values": [1, 2, 2, 3, 3, 3]}),
    ("histogram", {"values": [1, 2, 2, 3, 3, 3], "variant": "cumulative"}),
    ("histogram", {"values": [1, 2, 2, 3, 3, 3], "variant": "normalized"}),
])
def test_separators_in_every_mark_keep_the_page_ascii(name, payload):
    page = call_chart(name, payload)
    assert page.isascii()
    lbls = [m.get("data-lbl") for m in marks(svg_of(page)) if m.get("data-lbl")]
    # the document reads the same dashes as before
    assert lbls and all(re.fullmatch(r"[xy] \u2014 [ab]|[\d.]+\u2013[\d.]+|\u2264 [\d.]+", t) for t in lbls), lbls


# ---- the normalized histogram's curve

def test_the_normalized_curve_past_ten_thousand_values_is_scipys_within_a_pixel():
    stats = pytest.importorskip("scipy.stats")
    np = pytest.importorskip("numpy")
    rng = random.Random(11)
    xs = [rng.gammavariate(2.0, 1.5) for _ in range(200_000)]
    root = svg_of(call_chart("histogram", {"values": xs, "variant": "normalized"}))
    [curve] = [p for p in root.iter(NS + "path") if p.get("stroke") == "#f59e0b"]
    pts = [float(t) for t in curve.get("d").replace("M", " ").replace("L", " ").split()]
    ys = np.array(pts[1::2])
    rects = [r for r in marks(root) if r.tag == NS + "rect"]
    bottom = int(rects[0].get("y")) + int(rects[0].get("height"))
    ph = int(root.get("height")) - 82
    counts = np.array([int(r.get("data-kv-Count")) for r in rects])
    lo, hi = min(xs), max(xs)
    bar_top = (counts / counts.sum() / ((hi - lo) / len(counts))).max()
    # the full sample, with the histogram's bandwidth (population spread)
    n = len(xs)
    ref = stats.gaussian_kde(xs, bw_method=1.06 * n ** -0.2 * ((n - 1) / n) ** 0.5)(np.linspace(lo, hi, 96))
    want = bottom - np.trunc(ph * ref / max(bar_top, ref.max()))
    assert np.abs(ys - want).max() <= 1
