"""Pages that grew far past their payload: a panel per pair of axes, every
series drawn across every label, a label written into every mark's tooltip,
a mark per value with no end. Each page stays within about 200 times its
payload (never held below a megabyte), and a chart that drew less says on
stderr what it left out."""
import json
import re

import pytest

import korvanth

FLOOR = 1 << 20
GROWTH = 200
BAR_VARIANTS = ["grouped", "stacked", "relative", "marimekko", "multicategory", "grouped_stacked"]


def bound(payload_text):
    # the budget is an estimate made before the page is written: a tenth of slack
    return max(FLOOR, GROWTH * len(payload_text)) * 11 // 10


def axes_payload(n_axes, n_rows, variant="basic"):
    return {"axes": [f"axis {i}" for i in range(n_axes)], "series": [list(range(n_axes))] * n_rows,
            "variant": variant}


# (call, payload, a text stderr holds, or None where nothing is left out)
CASES = [
    # one series of 20,000 values is 20,000 axes, each with its line and label
    ("parallel", {"series": [[i % 7 for i in range(20000)]]}, "parallel chart draws its first"),
    ("parallel", {"series": [[i % 7 for i in range(20000)]] * 3, "variant": "ribbon"},
     "parallel chart draws its first"),
    ("parallel", {"series": [[i % 7 for i in range(300)]] * 300, "variant": "smooth"}, None),
    # 300 axes and one row: 90,000 panels from 4 KB
    ("splom", axes_payload(300, 1), "scatter matrix draws its first"),
    ("splom", axes_payload(300, 1, "correlation"), "scatter matrix draws its first"),
    ("splom", axes_payload(300, 1, "regression"), "scatter matrix draws its first"),
    # 30 axes and a thousand rows: 870 panels of a thousand points each
    ("splom", axes_payload(30, 1000), "scatter matrix draws its first"),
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
     "box plot draws 1 in every 2 values of each group")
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


def test_a_cut_scatter_matrix_draws_its_leading_axes_whole(capfd):
    payload = axes_payload(300, 1)
    page = korvanth._korv_call("splom", json.dumps(payload))
    err = capfd.readouterr().err
    drawn = int(err.split("draws its first ")[1].split(" ")[0])
    assert 2 <= drawn < 300
    assert f"{drawn} of 300 axes ({300 - drawn} left out" in err
    # the drawn axes have their diagonal and every pair of them its panel
    assert page.count('fill="#f1f5f9"') == drawn
    assert page.count("<circle ") == drawn * (drawn - 1)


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
