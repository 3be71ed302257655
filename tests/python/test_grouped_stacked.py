import html as htmllib
import json
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"


def call(name, payload):
    return korvanth._korv_call(name, json.dumps(payload))


def svg_of(page):
    m = re.search(r"<svg.*</svg>", page, re.S)
    assert m, "page has no svg"
    return ET.fromstring(m.group(0))


def bars(page):
    return [r for r in svg_of(page).iter(NS + "rect") if "data-idx" in r.attrib]


BASE = {"title": "Sales", "labels": ["a", "b", "c"], "values": [1, 2, 3, 4, 5, 6, 7]}


@pytest.mark.parametrize("name", ["build_grouped_bar", "group_bar", "grouped_bar", "grouped_bar_chart",
                                  "grouped_bars", "build_stacked_bar", "stack_bar", "stacked_bar",
                                  "stacked_bar_chart", "stacked_bars"])
def test_every_name_draws_a_parseable_page(name):
    page = call(name, BASE)
    root = svg_of(page)
    assert root.get("width") == "1100" and root.get("height") == "480"
    assert len(bars(page)) == 9


def test_flat_values_are_read_in_blocks_of_the_label_count():
    got = [(b.get("data-series"), b.get("data-v")) for b in bars(call("grouped_bar", BASE))]
    assert got == [("0", "1.00"), ("1", "4.00"), ("2", "7.00"),
                   ("0", "2.00"), ("1", "5.00"), ("2", "0.00"),
                   ("0", "3.00"), ("1", "6.00"), ("2", "0.00")]
    named = dict(BASE, series_names=["x", "y"])
    got = [(b.get("data-lbl"), b.get("data-v")) for b in bars(call("grouped_bar", named))]
    assert got[:2] == [("x \u2014 a", "1.00"), ("y \u2014 a", "4.00")]
    assert len(got) == 6


def test_grouped_and_stacked_differ_only_in_layout():
    g = call("grouped_bar", BASE)
    s = call("stacked_bar", BASE)
    assert [b.get("data-idx") for b in bars(g)] == [b.get("data-idx") for b in bars(s)]
    assert {b.get("fill-opacity") for b in bars(g)} == {"0.88"}
    assert all("fill-opacity" not in b.attrib for b in bars(s))
    # Stacked segments of a category share one x.
    assert len({b.get("x") for b in bars(s)[:3]}) == 1


def test_fixed_size_and_no_legend_whatever_the_payload_says():
    page = call("stacked_bar", dict(BASE, width=600, legend_position="right", series_names=["x", "y"]))
    assert svg_of(page).get("width") == "1100"
    assert not [g for g in svg_of(page).iter(NS + "g") if g.get("data-legend")]


def test_horizontal_orientation_draws_bars_without_rotating_the_page():
    page = call("grouped_bar", dict(BASE, orientation="horizontal"))
    root = svg_of(page)
    assert root.get("data-zk") == "38,120,902,322"
    assert {b.get("x") for b in bars(page)} == {"38.00"}
    assert "zk-rot-wrap" not in page


@pytest.mark.parametrize("payload", [{}, {"labels": ["a"]}, {"values": [1, 2]}, {"series_names": ["x"]}])
def test_nothing_to_draw_gives_no_chart(payload):
    page = call("grouped_bar", payload)
    assert "<svg" not in page


def test_bad_json_falls_back_to_an_empty_chart(capfd):
    page = korvanth._korv_call("stacked_bar", "{not json")
    assert "<svg" not in page
    assert "failed to parse chart input JSON" in capfd.readouterr().err


def test_texts_are_escaped_in_marks_and_title():
    page = call("grouped_bar", {"title": "<b>&", "labels": ["A<B & C"], "values": [1],
                                "series_names": ["\"q\""]})
    root = svg_of(page)
    assert bars(page)[0].get("data-lbl") == "\"q\" \u2014 A<B & C"
    assert "<b>&" not in page


def test_show_values_labels_grouped_bars_only():
    payload = dict(BASE, show_values=True)
    vals = [t.text for t in svg_of(call("grouped_bar", payload)).iter(NS + "text") if t.get("class") == "zk-val"]
    assert "7.00" in vals
    assert not [t for t in svg_of(call("stacked_bar", payload)).iter(NS + "text") if t.get("class") == "zk-val"]


def test_gridlines_option_shows_the_grid():
    def hidden(page):
        return [l.get("style") for l in svg_of(page).iter(NS + "line") if l.get("class") == "zk-gl"]

    assert set(hidden(call("grouped_bar", BASE))) == {"display:none"}
    assert set(hidden(call("grouped_bar", dict(BASE, gridlines=True)))) == {None}


def test_hover_slots_reach_the_page():
    hover = json.dumps([{"title": "first"}])
    page = call("grouped_bar", dict(BASE, hover_json=hover))
    assert '"title":"first"' in page


def test_thread_gridlines_default_wins_over_an_explicit_false():
    def styles(page):
        return {l.get("style") for l in svg_of(page).iter(NS + "line") if l.get("class") == "zk-gl"}

    korvanth.config(gridlines=True)
    try:
        assert styles(call("stacked_bar", BASE)) == {None}
        assert styles(call("stacked_bar", dict(BASE, gridlines=False))) == {None}
    finally:
        korvanth.config(gridlines=False)
    assert styles(call("stacked_bar", BASE)) == {"display:none"}


def test_tooltips_follow_their_bars_through_the_category_sort():
    labels = ["small", "big"]
    names = ["x", "y"]
    hover = json.dumps([{"title": f"{n} {l}"} for l in labels for n in names])
    page = call("grouped_bar", {"labels": labels, "values": [1, 5, 2, 6], "series_names": names,
                                "sort_order": "desc", "hover_json": hover})
    m = re.search(r"var data=(\[.*?\]);", page, re.S)
    titles = [s["title"] for s in json.loads(m.group(1))]
    marks = [b.get("data-lbl").replace(" \u2014 ", " ") for b in bars(page)]
    assert marks == ["x big", "y big", "x small", "y small"]
    assert titles == marks


def test_bar_family_variants_drawn_here_parse():
    base = {"labels": ["Q1", "Q2", "Q3", "Q4"], "series": [[24, 38, 17, 42], [18, 29, 33, 21]],
            "series_names": ["2023", "2024"], "super_categories": ["H1", "H1", "H2", "H2"]}
    multi = call("bar", dict(base, variant="multicategory"))
    first = bars(multi)[0]
    assert (first.get("x"), first.get("y"), first.get("width"), first.get("height")) == ("69", "200", "70", "210")
    dist = call("bar", dict(base, variant="distribution"))
    # Two series give two categories, whatever the label count.
    assert [b.get("data-kv-N") for b in bars(dist)] == ["4", "4"]
    for v in ["grouped", "stacked"]:
        assert len(bars(call("bar", dict(base, variant=v)))) == 8


# Run under an address-space limit that the series blocks (labels x names
# doubles, 3.2 GB) cannot fit in: the page door weighs the request on shares
# of its items and cuts it to its budget, so the blocks are never allocated
# and the call answers its cut page, saying what it kept (it once ran out of
# memory, and before that answered an empty page).
OUT_OF_MEMORY = r"""
import json, resource, sys, korvanth
if "asan" in open("/proc/self/maps").read():
    print("SKIP"); sys.exit(0)
size = next(int(l.split()[1]) * 1024 for l in open("/proc/self/status") if l.startswith("VmSize"))
limit = size + (1 << 30)
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
n = 20000
try:
    page = korvanth._korv_call(sys.argv[1] if len(sys.argv) > 1 else NAME,
                               json.dumps({"labels": ["a"] * n, "series_names": ["s"] * n}))
    print("PAGE", len(page), page.startswith("<!DOCTYPE html>"))
except MemoryError as e:
    print("MemoryError", e)
"""


@pytest.mark.parametrize("name,word", [("build_grouped_bar", "grouped"), ("build_stacked_bar", "stacked")])
def test_blocks_past_the_memory_left_are_cut_to_the_budget_not_allocated(run_python, name, word):
    r = run_python(OUT_OF_MEMORY.replace("NAME", repr(name)))
    if r.stdout.strip() == "SKIP":
        pytest.skip("an address-space limit does not work under the address sanitizer")
    assert r.returncode == 0, r.stderr
    answer, size, whole = r.stdout.split()
    assert (answer, whole) == ("PAGE", "True") and 0 < int(size) <= 8 << 20, r.stdout[:300]
    assert "draws its first" in r.stderr and "of 20000 items" in r.stderr, r.stderr[-600:]
    assert "memory ran out" not in r.stderr


# Series given as lists: the commands draw them as the bar family's grouped
# and stacked variants do, in both builds; a flat `values` beside them is not
# read, and an empty `series` leaves the flat values to draw.
SERIES_CASES = [
    # payload, the (series, value, label) of every mark in drawing order, bar's own marks the same
    ({"labels": ["a", "b", "c"], "series": [[1, 2, 3], [4, 5, 6]], "series_names": ["x", "y"]},
     [(0, 1, "x \u2014 a"), (1, 4, "y \u2014 a"), (0, 2, "x \u2014 b"), (1, 5, "y \u2014 b"),
      (0, 3, "x \u2014 c"), (1, 6, "y \u2014 c")], True),
    ({"labels": ["a", "b"], "series": [[1.5, 2], [3, 4.25]]},
     [(0, 1.5, "S1 \u2014 a"), (1, 3, "S2 \u2014 a"), (0, 2, "S1 \u2014 b"), (1, 4.25, "S2 \u2014 b")], True),
    # A short series draws the positions it reaches.
    ({"labels": ["a", "b", "c"], "series": [[1, 2], [3, 4, 5]], "series_names": ["x"]},
     [(0, 1, "x \u2014 a"), (1, 3, "S2 \u2014 a"), (0, 2, "x \u2014 b"), (1, 4, "S2 \u2014 b"), (1, 5, "S2 \u2014 c")],
     True),
    ({"labels": ["a", "b"], "series": [[1, 2]], "values": [9, 9, 9, 9], "series_names": ["x", "y"]},
     [(0, 1, "x \u2014 a"), (0, 2, "x \u2014 b")], True),
    ({"labels": ["a", "b"], "series": [], "values": [5, 6, 7], "series_names": ["x", "y"]},
     [(0, 5, "x \u2014 a"), (1, 7, "y \u2014 a"), (0, 6, "x \u2014 b"), (1, 0, "y \u2014 b")], False),
]

MARK_RE = r'<rect data-idx="\d+" data-series="(\d+)" data-v="([^"]*)" data-lbl="([^"]*)"'
MARKS_CODE = r"""
import html, json, re, korvanth
out = []
for name, payload in json.loads(%r):
    page = korvanth._korv_call(name, json.dumps(payload))
    out.append([[int(s), float(v), html.unescape(l)] for s, v, l in re.findall(%r, page)])
print(json.dumps(out))
"""


def _calls():
    calls = []
    for payload, _, _ in SERIES_CASES:
        for name, variant in (("grouped_bar", "grouped"), ("stacked_bars", "stacked")):
            calls.append((name, payload))
            calls.append(("bar", dict(payload, variant=variant)))
    return calls


@pytest.mark.parametrize("which", ["current", "earlier"])
def test_series_lists_draw_as_the_bar_variants_draw_them(which):
    calls = _calls()
    if which == "current":
        # the labels as the document reads them
        marks = [[[int(s), float(v), htmllib.unescape(l)] for s, v, l in re.findall(MARK_RE, call(name, payload))]
                 for name, payload in calls]
    else:
        import earlier_kit
        marks = earlier_kit.run_json(MARKS_CODE % (json.dumps(calls), MARK_RE))
    it = iter(marks)
    for payload, want, as_bar in SERIES_CASES:
        for _ in range(2):
            ours, bars_own = next(it), next(it)
            assert [tuple(m) for m in ours] == want, payload
            if as_bar:
                assert ours == bars_own, payload


@pytest.mark.parametrize("payload,said", [
    ({"labels": ["a", "b"], "series": [[1, 2]], "values": [9, 9]}, "'values' is not read ('series' is drawn instead)"),
    ({"labels": ["a", "b"], "series": [[1, 2]], "serie": [[1]]}, "'serie' is not read (did you mean 'series'?)"),
    # A hint names only a key the command reads.
    ({"labels": ["a", "b"], "values": [1, 2], "matrx": [[1]]}, "'matrx' is not read\n"),
    ({"labels": ["a", "b"], "series": [[1, 2]]}, None),
])
def test_what_the_commands_leave_unread_is_named(capfd, payload, said):
    for name in ("grouped_bar", "build_stacked_bar"):
        capfd.readouterr()
        assert len(bars(call(name, payload))) == 2
        err = capfd.readouterr().err
        if said is None:
            assert err == ""
        else:
            assert err.startswith(f"korvanth: {name}: ") and said in err
