"""Pages that grew far past their payload: a panel per pair of axes, every
series drawn across every label, a label written into every mark's tooltip,
a mark per value with no end, a thread between every two groups, a density
map or a whole chart per category. Each page stays within about 200 times
its payload (never held below a megabyte, nor let past the few megabytes a
browser draws in a few seconds), and a chart that drew less says on stderr
what it left out. Beside the cases below, every catalog example
is grown both ways: its lists' items repeated, and with each repeat's texts
names of their own (so that groups, categories and names grow in number)."""
import json
import re

import pytest

import catalog_kit
import korvanth

FLOOR = 1 << 20
CEILING = 8 << 20
GROWTH = 200
BAR_VARIANTS = ["grouped", "stacked", "relative", "marimekko", "multicategory", "grouped_stacked"]


def bound(payload_text):
    return bound_of(len(payload_text))


def bound_of(size):
    # the budget is an estimate made before the page is written: a tenth of slack
    return min(max(FLOOR, GROWTH * size), CEILING) * 11 // 10


def axes_payload(n_axes, n_rows, variant="basic"):
    return {"axes": [f"axis {i}" for i in range(n_axes)], "series": [list(range(n_axes))] * n_rows,
            "variant": variant}


def web_payload(n):
    return {"labels": [f"p{i}" for i in range(n)], "categories": [f"g{i}" for i in range(n)],
            "x": [i % 50 for i in range(n)], "y": [1 + i % 7 for i in range(n)], "sizes": [5] * n,
            "variant": "radial"}


def density_payload(n, variant):
    return {"x": [(i * 37) % 101 / 10 for i in range(n)], "y": [(i * 53) % 97 / 10 for i in range(n)],
            "categories": [f"c{i}" for i in range(n)], "variant": variant}


def facet_payload(n):
    return {"family": "bar", "facet_by": [f"f{i}" for i in range(n)], "labels": ["Q1", "Q2"] * (n // 2),
            "values": [i % 9 + 1 for i in range(n)]}


# (call, payload, a text stderr holds, or None where nothing is left out)
CASES = [
    # one series of 20,000 values is 20,000 axes, each with its line and label
    ("parallel", {"series": [[i % 7 for i in range(20000)]]}, "parallel draws "),
    ("parallel", {"series": [[i % 7 for i in range(20000)]] * 3, "variant": "ribbon"},
     "parallel draws "),
    # 300 rows of 300 axes: within 200 times the payload, past what a browser draws
    ("parallel", {"series": [[i % 7 for i in range(300)]] * 300, "variant": "smooth"},
     "parallel draws "),
    ("parallel", {"series": [[i % 7 for i in range(100)]] * 100, "variant": "smooth"}, None),
    # 300 axes and one row: 90,000 panels from 4 KB
    ("splom", axes_payload(300, 1), "splom draws "),
    ("splom", axes_payload(300, 1, "correlation"), "splom draws "),
    ("splom", axes_payload(300, 1, "regression"), "splom draws "),
    # 30 axes and a thousand rows: 870 panels of a thousand points each
    ("splom", axes_payload(30, 1000), "splom draws "),
] + [
    # 300 labels and 300 series of 6 values: 90,000 bars when short series are padded
    ("bar", {"labels": [str(i) for i in range(300)], "series": [[1, 2, 3, 4, 5, 6]] * 300, "variant": v}, None)
    for v in BAR_VARIANTS
] + [
    # n labels (or axes) and n series of 4 values: each series drawn out to the last label
    (call, {key: [str(i) for i in range(n)], "series": [[1, 2, 3, 4]] * n, "variant": v}, None)
    for call, key, n, variants in [("area", "x_labels", 300, ("basic", "stacked", "percent", "wave", "step")),
                                   ("line", "x_labels", 1000, ("multi", "filled", "dashed", "connected_scatter")),
                                   ("radar", "axes", 300, ("basic", "filled", "markers", "stacked")),
                                   ("stackplot", "x_labels", 300,
                                    ("basic", "normalized", "streamgraph", "ribbon", "radial"))]
    for v in variants
] + [
    # 100,000 stages and two short groups, one with a 60 KB name: the name was
    # written twice into each of 200,000 segments, most of them past the groups' ends
    ("funnel", {"labels": [str(i) for i in range(100000)], "series": [[1, 2, 3], [4, 5]],
                "series_names": ["a", "n" * 60000], "variant": "grouped"}, "tooltip titles keep the first 256 bytes"),
    # 300 stages of 300 groups, tall enough to hold every stage
    ("funnel", {"labels": [str(i) for i in range(300)], "series": [[1, 2, 3, 4]] * 300, "variant": "grouped",
                "height": 1240}, None),
] + [
    # one 4 KB label and 3,000 one-value series: the label in every bar's tooltip
    ("bar", {"labels": ["L" * 4000], "series": [[1]] * 3000, "variant": v}, "tooltip titles keep the first 256 bytes")
    for v in ("grouped", "stacked", "relative", "grouped_stacked")
] + [
    # one 4 KB series name and 3,000 values: the name in every bar's tooltip
    ("bar", {"labels": [str(i) for i in range(3000)], "series": [[1] * 3000], "series_names": ["N" * 4000],
             "variant": v}, "tooltip titles keep the first 256 bytes")
    for v in BAR_VARIANTS
] + [
    # five 4 KB slice names over 3,000 small pies: every name in every pie's tooltips
    ("pie", {"labels": [c * 4000 for c in "abcde"], "series": [[1, 2, 3, 4, 5]] * 3000, "variant": v},
     "tooltip titles keep the first 256 bytes")
    for v in ("subplots", "proportional")
] + [
    # a 5 KB group name on each of 20,000 points
    ("boxplot", {"labels": ["G" * 5000], "series": [[i % 97 for i in range(20000)]], "variant": v},
     "tooltip titles keep the first 256 bytes")
    for v in ("swarm", "strip")
] + [
    # one-digit values written without spaces under a long name: more page
    # per value than the budget holds
    ("boxplot", {"labels": ["G" * 300], "series": [[i % 10 for i in range(60000)]], "variant": v},
     "box plot draws 1 in every ")
    for v in ("swarm", "strip")
] + [
    # 3,000 categories of 300 series: 900,000 bars from 26 KB
    ("stacked_bar3d", {"labels": [f"Q{i}" for i in range(3000)], "series": [[3, 4, 5, 6]] * 300},
     "stacked bar 3D draws its first"),
    ("stacked_bar3d", {"labels": ["Q1", "Q2", "Q3", "Q4"], "series": [[3, 4, 5, 6]] * 3}, None),
    # 36 samples and 2,000 steps: 60,000 tube rings from 1 KB
    ("streamtube", {"x": [-1.5] * 36, "y": [-1.5, -0.5, 0.5, 1.5] * 9, "z": [0, 1, 2] * 12,
                    "u": [1.5, 0.5, -0.5, -1.5] * 9, "v": [-1.5] * 36, "w": [0.4] * 36, "n_steps": 2000},
     "stream tube request cut to 36 samples"),
] + [
    # a group a point: a thread between every two of 1,000 group peaks, 18.7 MB from 26 KB
    ("plot_web", web_payload(1000), "web chart joins its first"),
    ("plot_web", web_payload(60), None),
    ("plot_web", {**web_payload(1000), "variant": "scatter"}, None),
] + [
    # a category a point: a density map of its own for each of 1,000 points
    ("kde", density_payload(1000, v), "density chart draws its first") for v in ("levels", "contour")
] + [
    ("kde", density_payload(12, v), None) for v in ("levels", "contour")
] + [
    # a facet value a row: a whole chart page for each of 1,000 bars
    ("facet", facet_payload(1000), "facet grid draws its first"),
    ("facet", facet_payload(6), None),
]
COMPACT = (",", ":")


def case_id(case):
    call, payload, _ = case
    return f"{call}-{payload.get('variant', 'basic')}-{len(json.dumps(payload))}"


@pytest.mark.parametrize("call,payload,said", CASES, ids=[case_id(c) for c in CASES])
def test_pages_stay_within_their_budget(capfd, call, payload, said):
    text = json.dumps(payload, separators=COMPACT)
    page = korvanth._korv_call(call, text)
    err = capfd.readouterr().err
    assert page, err
    assert len(page) <= bound(text), (len(page), len(text))
    if said is None:
        assert "korvanth:" not in err
    else:
        assert said in err


@pytest.mark.parametrize("variant", BAR_VARIANTS + ["grouped_h"])
def test_a_short_series_draws_no_bars_past_its_end(variant):
    extra = {"variant": "grouped", "orientation": "h"} if variant == "grouped_h" else {"variant": variant}
    page = korvanth._korv_call("bar", json.dumps({"labels": ["a", "b", "c"], "series": [[1, 2, 3], [4]], **extra}))
    # three bars of the first series and one of the second, none for the labels it has no value for
    assert page.count("<rect data-idx=") == 4


def test_a_thinned_scatter_matrix_draws_a_sample_of_its_axes_whole(capfd):
    payload = axes_payload(300, 1)
    page = korvanth._korv_call("splom", json.dumps(payload))
    err = capfd.readouterr().err
    drawn = int(re.search(r"splom draws (\d+) of 300 axes \(\d+ left out of a sample", err).group(1))
    assert 2 <= drawn < 300 and f"{drawn} of 300 axes drawn" in page
    # the drawn axes, the first and the last among them, have their diagonal and every pair of them its panel
    assert page.count('fill="#f1f5f9"') == drawn
    assert page.count("<circle ") == drawn * (drawn - 1)
    # (each diagonal's title holds the name its panel cuts)
    names = re.findall(r'fill="#f1f5f9"><title>([^<]*)</title>', page)
    assert len(names) == drawn and names[0] == "axis 0" and names[-1] == "axis 299", names[:2] + names[-2:]


def leading_drawn(err, items, why="the page would pass its size budget"):
    # "... draws its first K of N items (N - K left out: ...)"
    m = re.search(r"its first (\d+) of (\d+) " + items + r" \((\d+) left out: " + re.escape(why) + r"\)", err)
    assert m, err
    k, n, cut = map(int, m.groups())
    assert 2 <= k < n and cut == n - k
    return k


def test_a_cut_radial_web_joins_its_leading_peaks_and_keeps_every_point(capfd):
    page = korvanth._korv_call("plot_web", json.dumps(web_payload(1000), separators=COMPACT))
    k = leading_drawn(capfd.readouterr().err, "group peaks")
    # every two of the first k peaks have their thread; every group its spoke
    # and name, every point its dot and card
    assert page.count('1c" stroke-width="1"/>') == k * (k - 1) // 2
    assert page.count("<line x1=") == 1000
    assert page.count("<circle data-idx=") == 1000


def test_a_cut_stack_says_the_named_series_it_leaves_out_beside_its_points(capfd):
    # more series than the page holds: those of least weight fold into one
    # 'Other', their names with them, and the fold is said
    payload = {"x_labels": [f"m{i}" for i in range(1000)], "series": [[1 + i % 5] * 1000 for i in range(250)],
               "series_names": [f"s{i}" for i in range(250)], "variant": "radial"}
    page = korvanth._korv_call("stackplot", json.dumps(payload, separators=COMPACT))
    err = capfd.readouterr().err
    m = re.search(r"korvanth: stackplot draws (\d+) of 250 series \((\d+) folded into 'Other': the page would pass "
                  r"its size budget\)", err)
    assert m, err
    k = int(m.group(1))
    assert k + int(m.group(2)) == 250 and 2 <= k < 250
    named = set(re.findall(r">(s\d+)<", page))
    folded = {f"s{i}" for i in range(250)} - named
    assert len(named) == k and f"Other ({250 - k} items)" in page
    weight = {f"s{i}": sum(v) for i, v in enumerate(payload["series"])}
    assert min(weight[s] for s in named) >= max(weight[s] for s in folded)


def test_a_thinned_parallel_chart_says_the_named_series_it_leaves_out_beside_its_axes(capfd):
    # as many named series as axes, their long names on every band: past the budget a sample of both is
    # drawn, each said, and every drawn line keeps its own name
    n, pad = 1000, " " + "x" * 50
    payload = {"axes": [f"axis {i}" for i in range(n)], "series": [[(i + j) % 90 for i in range(n)] for j in range(n)],
               "series_names": [f"s{i}{pad}" for i in range(n)], "variant": "ribbon"}
    page = korvanth._korv_call("parallel", json.dumps(payload, separators=COMPACT))
    err = capfd.readouterr().err
    said = dict((what, (int(k), int(total))) for k, total, what in re.findall(
        r"korvanth: parallel draws (\d+) of (\d+) (axes|lines) \(\d+ left out of a sample, every statistic of all of "
        r"them: the page would pass its size budget\)", err))
    assert set(said) == {"axes", "lines"} and all(k < total == n for k, total in said.values()), err
    names = json.loads(re.search(r'data-series-names="([^"]*)"', page).group(1).replace("&quot;", '"'))
    assert len(names) == said["lines"][0] and names == sorted(names, key=lambda s: int(s[1:].split()[0]))
    lines = re.findall(r'<polyline data-idx="\d+"[^>]*data-series="(\d+)" data-lbl="([^"]*)"', page)
    assert lines and all(names[int(s)] == name for s, name in lines)
    assert f"{said['lines'][0]:,} of {n:,} lines drawn" in page


@pytest.mark.parametrize("variant", ["levels", "contour"])
def test_a_cut_density_map_keeps_every_point_and_its_key(capfd, variant):
    page = korvanth._korv_call("kde", json.dumps(density_payload(1000, variant), separators=COMPACT))
    k = leading_drawn(capfd.readouterr().err, "density maps")
    # every category keeps its points; only maps are left out, and the keys
    # the legend row under the plot has no room for (the row names their count)
    assert page.count("<circle data-idx=") == 1000
    keys = page.count('width="9" height="9" rx="2"')
    assert 2 <= keys < 1000 and f">+{1000 - keys} more</text>" in page
    assert all(f">c{i}</text>" in page for i in range(keys))
    assert page.count("<rect x=") > 1000


# facet values, why the grid stops
@pytest.mark.parametrize("n,why", [
    (100, "the page would pass its size budget"),
    # each facet a framed page: 250 of them held the tab for half a minute
    (1000, "a grid draws at most 64, each a framed page a browser opens in turn"),
])
def test_a_cut_facet_grid_draws_its_leading_facets_whole(capfd, n, why):
    page = korvanth._korv_call("facet", json.dumps(facet_payload(n), separators=COMPACT))
    k = leading_drawn(capfd.readouterr().err, "facets", why)
    assert k <= 64
    labels = re.findall(r'<div class="zk-facet-label">([^<]*)</div>', page)
    assert labels == [f"f{i}" for i in range(k)]
    assert page.count("<iframe ") == k


def test_a_sampled_swarm_keeps_every_group_and_its_statistics(capfd):
    groups = {"labels": ["a" * 300, "b" * 300], "series": [[i % 10 for i in range(60000)], [5] * 60000],
              "variant": "swarm"}
    page = korvanth._korv_call("boxplot", json.dumps(groups, separators=COMPACT))
    err = capfd.readouterr().err
    assert "of 120000 values left out" in err
    circles = page.count("<circle data-idx=\"0\"") + page.count("<circle data-idx=\"1\"")
    assert 0 < circles < 120000
    assert page.count("<circle data-idx=\"0\"") == page.count("<circle data-idx=\"1\"")


# values, icons drawn per item, the unit each icon then stands for (None: the
# asked unit, no caption and no line)
@pytest.mark.parametrize("values,icons,unit", [
    ([10 ** 12, 3], [2000, 0], "500000000.00"),
    ([150000, 3], [1500, 0], "100.00"),
    ([1e308, 1e308], [1000, 1000], "1e305"),
    ([1.2e9, 3.8e9, 2.5e9, 3.1e9], [120, 380, 250, 310], "10000000.00"),
    ([2001, 0], [1001, 0], "2.00"),
    ([2000, -5, float("nan")], [2000, 0, 0], None),
    ([40, 3], [40, 3], None),
])
def test_a_pictogram_past_what_a_reader_counts_grows_its_unit_and_says_so(capfd, values, icons, unit):
    labels = [f"l{i}" for i in range(len(values))]
    page = korvanth._korv_call("bar", json.dumps({"labels": labels, "values": values, "variant": "pictogram"}))
    err = capfd.readouterr().err
    assert [page.count(f'<rect data-idx="{i}"') for i in range(len(values))] == icons
    # every item keeps its share of the chart's icons, and the page stays small
    assert len(page) < 400_000
    caption = re.findall(r"Each icon = ([^<]*)</text>", page)
    if unit is None:
        assert "korvanth:" not in err and caption == []
    else:
        assert caption == [unit]
        assert f"bar pictogram draws {sum(icons)} icons of " in err
        assert "a chart draws at most 2000 (units_per_icon sets the unit)" in err


# The catalog sweep: every example grown to about this many list items.
ITEMS = 3000

# Rows the catalog sweep cannot take, with the reason.
SKIP = {}

# Rows known to pass their budget ("family/variant growth"), with why.
# Strict, so a mend shows here.
OVER = {}

CHILD = """
import json, sys
import catalog_kit
call, text = json.loads(sys.stdin.read())
page, err = catalog_kit.render_text(call, text)
print(json.dumps({"page": len(page or ""), "err": err[-600:]}))
"""


@pytest.fixture(scope="module")
def grown_pages():
    keys = catalog_kit.grown_keys(SKIP)
    calls = [catalog_kit.grown_call(f, v, ITEMS, g, separators=COMPACT) for f, v, g in keys]
    answers = catalog_kit.in_children(CHILD, calls)
    return {f"{f}/{v} {g}": (len(text), out) for (f, v, g), (_, text), out in zip(keys, calls, answers)}


def test_named_catalog_rows_are_catalog_rows():
    catalog_kit.check_grown_tables(SKIP, OVER)


@pytest.mark.parametrize("key", catalog_kit.grown_params(SKIP, OVER))
def test_each_grown_example_stays_within_its_budget(grown_pages, key):
    size, out = grown_pages[key]
    assert "error" not in out, out.get("error")
    assert out["page"] <= bound_of(size), (out["page"], size, out["err"])
