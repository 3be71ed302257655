import json
import re

import pytest

import korvanth
from pagekit import NS, assert_names_draw_the_same, call_chart, hover_of, svg_of, tags


def call(payload, name="build_multiline_chart"):
    return call_chart(name, payload)


BASE = {"x_labels": ["a", "b", "c"], "series": [[1, 2, 3], [3, 2, 1]], "series_names": ["Up", "Down"]}


def test_names_and_aliases():
    assert_names_draw_the_same(call, BASE, "build_multiline_chart",
                               ["multi_line", "multi_line_chart", "multiline", "multiline_chart", "multiline_family",
                                "multilines"])


def test_page_layout():
    root = svg_of(call(BASE))
    assert (root.get("width"), root.get("height"), root.get("data-zk")) == ("1100", "480", "56,42,884,386")
    lines = tags(root, "polyline")
    assert [l.get("stroke") for l in lines] == ["#636efa", "#ef553b"]
    assert lines[0].get("points").split()[0] == "56,299" and lines[0].get("points").split()[-1] == "940,42"
    assert len(tags(root, "circle")) == 6
    legend = [g.get("aria-label") for g in root.iter(NS + "g") if g.get("data-legend")]
    assert legend == ["Up", "Down"]


def test_a_marker_takes_the_index_of_its_point_on_its_lines_cards():
    # hovering a marker or the line beside it shows the one card of that point
    root = svg_of(call(BASE))
    lines = {l.get("data-series"): l for l in tags(root, "polyline")}
    markers = tags(root, "circle")
    assert [c.get("data-idx") for c in markers] == [str(i) for i in range(6)]
    for c in markers:
        line = lines[c.get("data-series")]
        k = int(c.get("data-idx")) - int(line.get("data-idx"))
        assert 0 <= k < len(line.get("data-pts").split(","))
        assert line.get("data-pts").split(",")[k] == c.get("data-y")
    assert [l.get("data-lbl") for l in tags(root, "polyline")] == ["Up", "Down"]


@pytest.mark.parametrize("payload,drawn", [
    ({"labels": ["a"], "series": [[1]]}, False),
    ({"x_labels": [], "labels": ["a", "b"], "series": [[1, 2]]}, False),
    ({"x_labels": ["a", "b"]}, False),
    ({"labels": ["a", "b"], "series": [[1, 2]]}, True),
])
def test_guards(payload, drawn):
    assert ("<svg" in call(payload)) == drawn


@pytest.mark.parametrize("names,legend", [
    (None, []), ([], []),
    (["A", "B"], ["A", "B", "S3"]),          # a series past the names keeps a default name
    (["A", "B", "C", "D"], ["A", "B", "C"]),
])
def test_series_names(names, legend):
    p = {"x_labels": ["a", "b"], "series": [[1, 2], [2, 3], [3, 4]]}
    if names is not None:
        p["series_names"] = names
    root = svg_of(call(p))
    assert len(tags(root, "polyline")) == 3
    assert [g.get("aria-label") for g in root.iter(NS + "g") if g.get("data-legend")] == legend


def test_values_range_steps_and_shapes():
    root = svg_of(call({"x_labels": [str(i) for i in range(21)], "series": [[-2] + [0.5] * 25],
                        "show_points": True}))
    ticks = [t.text for t in tags(root, "text") if t.get("class") == "zk-yt"]
    assert ticks[0] == "-2.00" and ticks[-1] == "0.50"
    assert [c.get("data-idx") for c in tags(root, "circle")] == [str(j) for j in range(0, 21, 2)]
    assert len([t for t in tags(root, "text") if t.get("class") == "zk-xt"]) == 11
    short = svg_of(call({"x_labels": ["a", "b", "c"], "series": [[5]]}))
    # no points past the end of a short series
    assert [c.get("data-y") for c in tags(short, "circle")] == ["5.00"]
    off = svg_of(call(dict(BASE, show_points=False)))
    assert not tags(off, "circle")


def test_sort_reorders_series_and_their_tooltips():
    slots = [{"title": f"{s}{j}", "kv": []} for s in ["Up", "Down"] for j in range(3)]
    page = call(dict(BASE, series=[[1, 1, 1], [5, 5, 5]], sort_order="desc", hover_json=json.dumps(slots)))
    root = svg_of(page)
    assert [l.get("data-lbl") for l in tags(root, "polyline")] == ["Down", "Up"]
    names = {l.get("data-series"): l.get("data-lbl") for l in tags(root, "polyline")}
    hover = hover_of(page)
    for c in tags(root, "circle"):
        j = int(c.get("data-idx")) % 3
        assert hover[int(c.get("data-idx"))]["title"] == f"{names[c.get('data-series')]}{j}"


def test_decimation_thins_labels_long_series_and_tooltips_together():
    L = 2000
    slots = [{"title": f"s{s}-{j}", "kv": []} for s in range(2) for j in range(L)]
    page = call({"x_labels": [str(j) for j in range(L)],
                 "series": [[(j * 7) % 13 for j in range(L)], [j % 5 for j in range(800)]],
                 "series_names": ["a", "b"], "max_points": 500, "hover_json": json.dumps(slots)})
    root = svg_of(page)
    # the drawn lines (the unpainted ones over them name the thinned x labels' points)
    lines = [l for l in tags(root, "polyline") if l.get("stroke") != "transparent"]
    assert [len(l.get("points").split()) for l in lines] == [500, 500]
    hover = hover_of(page)
    assert len(hover) == 1000
    kept = [t.text for t in tags(root, "text") if t.get("class") == "zk-xt"]
    first = [c for c in tags(root, "circle") if c.get("data-series") == "0"]
    # marker 0..: the slot of the same kept position of the payload
    assert hover[int(first[1].get("data-idx"))]["title"].startswith("s0-")
    assert hover[0]["title"] == "s0-0" and hover[499]["title"] == f"s0-{L - 1}"
    assert kept[0] == "0"


def test_thread_gridlines_and_sizes(run_python):
    r = run_python("""
import json, korvanth
korvanth.config(gridlines=True)
p = korvanth._korv_call("build_multiline_chart", json.dumps({"x_labels": ["a", "b"], "series": [[1, 2]],
                                                               "gridlines": False, "width": 300}))
print(p.count('class="zk-gl" style="display:none"'), 'width="300"' in p)
""")
    assert r.returncode == 0, r.stderr
    assert r.stdout.split() == ["0", "True"]


def test_line_family_multi_variant_uses_the_same_renderer():
    fam = svg_of(korvanth._korv_call("line", json.dumps(dict(BASE, variant="multi", show_points=True,
                                                               width=1100))))
    own = svg_of(call(BASE))
    assert [l.get("points") for l in tags(fam, "polyline")] == [l.get("points") for l in tags(own, "polyline")]
    plain = svg_of(korvanth._korv_call("line", json.dumps(dict(BASE, variant="multi"))))
    assert not tags(plain, "circle")  # the family's show_points is off unless given
