import json
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"

VARIANTS = {
    "basic": ["default", "classic", "flat"],
    "progress": ["percent", "completion", "filled"],
    "milestone": ["diamonds", "checkpoints", "markers"],
}

TASKS = {"labels": ["Design", "Build", "Test", "Launch"], "start": [0, 5, 12, 18], "end": [6, 14, 19, 22],
         "categories": ["Plan", "Dev", "Dev", "Plan"]}


def gantt(payload, name="gantt"):
    return korvanth._korv_call(name, json.dumps(payload) if not isinstance(payload, str) else payload)


def svg_of(page):
    return ET.fromstring(page[page.index("<svg"):page.rindex("</svg>") + len("</svg>")])


def normalise(page):
    return re.sub(r"zkp\d+", "zkp#", page)


def marks(root):
    return [e for e in root.iter() if e.get("data-idx") is not None and e.get("data-legend") is None]


def hover_of(page):
    i = page.index("var data=") + len("var data=")
    return json.JSONDecoder().raw_decode(page[i:])[0]


def legend(root):
    return [g.get("aria-label") for g in root.iter(NS + "g") if g.get("data-legend") == "1"]


def row_labels(root):
    return [t.text for t in root.iter(NS + "text") if t.get("fill") == "#374151" and t.get("text-anchor") == "end"]


def test_names_and_aliases_reach_the_gantt():
    base = normalise(gantt(TASKS, "build_gantt"))
    for alias in ["broken_barh", "gantt", "gantt_chart", "project_timeline", "timeline_chart"]:
        assert normalise(gantt(TASKS, alias)) == base
    assert "build_gantt" in korvanth._korv_list()


@pytest.mark.parametrize("name,aliases", list(VARIANTS.items()))
def test_every_word_of_a_variant_draws_the_same(name, aliases):
    base = normalise(gantt(dict(TASKS, variant=name, end=[6, 14, 19, 18])))
    for word in aliases + ["en_" + name, "fr_" + name, "en-" + name, "fr-" + name]:
        assert normalise(gantt(dict(TASKS, variant=word, end=[6, 14, 19, 18]))) == base, word


def test_variants_differ_and_unknown_words_fall_back_to_basic():
    p = dict(TASKS, end=[6, 14, 19, 18], color_values=[1, 0.5, 0, 0])
    pages = {v: normalise(gantt(dict(p, variant=v))) for v in VARIANTS}
    assert len(set(pages.values())) == 3
    for word in ["Progress", "en_en_progress", "gantt", "", "fr_"]:
        assert normalise(gantt(dict(p, variant=word))) == pages["basic"], word


@pytest.mark.parametrize("variant", list(VARIANTS))
def test_no_row_gives_no_chart(variant):
    for p in [{}, {"labels": ["a"], "start": [1]}, {"start": [1], "end": [2]}, "nope"]:
        assert "<svg" not in gantt(dict(p, variant=variant) if isinstance(p, dict) else p)


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("payload", [
    TASKS,
    {"labels": ["a"], "start": [3], "end": [3]},
    {"labels": ["a", "b", "c"], "start": [5, 1e308, -1e308], "end": [2, 0, 1], "width": 10, "height": 5},
    {"labels": [f"task {i} é" for i in range(120)], "start": list(range(120)), "end": [i + 3 for i in range(120)],
     "width": -4, "height": -3},
])
def test_every_variant_writes_well_formed_svg(variant, payload):
    root = svg_of(gantt(dict(payload, variant=variant)))
    n = min(len(payload["labels"]), len(payload["start"]), len(payload["end"]))
    assert [int(m.get("data-idx")) for m in marks(root)] == list(range(n))
    for e in root.iter():
        if e.tag == NS + "rect" and e.get("width") is not None and not e.get("width").endswith("%"):
            assert float(e.get("width")) >= 0


# --- worked examples -------------------------------------------------------


def test_basic_worked_example():
    root = svg_of(gantt(TASKS))
    got = [(m.get("data-idx"), m.get("data-y"), m.get("data-lbl"), m.get("x"), m.get("y"), m.get("width"),
            m.get("height"), m.get("rx"), m.get("fill")) for m in marks(root)]
    assert got == [
        ("0", "6.00", "Design — Plan", "132", "61.44", "231", "59.13", "3", "#636efa"),
        ("1", "9.00", "Build — Dev", "324", "169.44", "347", "59.13", "3", "#ef553b"),
        ("2", "7.00", "Test — Dev", "594", "276.44", "270", "59.13", "3", "#ef553b"),
        ("3", "4.00", "Launch — Plan", "825", "384.44", "155", "59.13", "3", "#636efa"),
    ]
    labels = [(t.get("x"), t.get("y")) for t in root.iter(NS + "text") if t.get("fill") == "#374151"
              and t.get("text-anchor") == "end"]
    assert labels == [("126", "94"), ("126", "202"), ("126", "309"), ("126", "417")]
    ticks = [(t.get("x"), t.text) for t in root.iter(NS + "text") if t.get("class") == "zk-xt"]
    assert ticks == [("132", "0.00"), ("273", "3.67"), ("414", "7.33"), ("556", "11.00"), ("697", "14.67"),
                     ("838", "18.33"), ("980", "22.00")]
    assert legend(root) == ["Plan", "Dev"]


def test_progress_worked_example():
    root = svg_of(gantt(dict(TASKS, variant="progress", color_values=[1.0, 0.6, 0.25, 0.0])))
    rects = [e for e in root.iter(NS + "rect") if e.get("height") == "59.13"]
    tracks = [r for r in rects if r.get("data-idx") is not None]
    fills = [r for r in rects if r.get("data-idx") is None]
    assert [(t.get("x"), t.get("width"), t.get("fill-opacity"), t.get("stroke")) for t in tracks] == [
        ("132", "231", "0.28", "#636efa"), ("324", "347", "0.28", "#ef553b"), ("594", "270", "0.28", "#ef553b"),
        ("825", "155", "0.28", "#636efa")]
    assert [(f.get("x"), f.get("width")) for f in fills] == [("132", "231"), ("324", "208"), ("594", "68")]
    pct = [(t.get("x"), t.get("y"), t.text) for t in root.iter(NS + "text") if t.get("fill") == "#64748b"]
    assert pct == [("369", "94", "100%"), ("677", "202", "60%"), ("870", "309", "25%"), ("986", "417", "0%")]


def test_milestone_worked_example():
    root = svg_of(gantt(dict(TASKS, variant="milestone", end=[6, 14, 19, 18])))
    m = marks(root)
    assert [(e.get("x"), e.get("width")) for e in m[:3]] == [("132", "267"), ("355", "401"), ("667", "313")]
    assert m[3].tag == NS + "polygon"
    assert m[3].get("points") == "935.00,377.34 971.66,414.00 935.00,450.66 898.34,414.00"
    assert (m[3].get("data-y"), m[3].get("fill"), m[3].get("stroke")) == ("0.00", "#636efa", "#fff")


@pytest.mark.parametrize("start,end", [([0, 30], [30, 30]), ([0, 5, 1e308], [6, 9, 1e308]), ([0, 0], [0, 8]),
                                       ([0, 0], [8, 0])])
def test_a_milestone_on_an_axis_end_stays_inside_the_svg(start, end):
    root = svg_of(gantt({"labels": [f"t{i}" for i in range(len(start))], "start": start, "end": end,
                         "variant": "milestone"}))
    width = float(root.get("width"))
    for p in marks(root):
        if p.tag == NS + "polygon":
            xs = [float(pt.split(",")[0]) for pt in p.get("points").split()]
            # the diamond stands on its date, narrowed where the svg ends
            assert 0 <= min(xs) and max(xs) <= width and xs[0] == xs[2], p.get("points")


@pytest.mark.parametrize("end,milestone", [(18.0000000001, True), (18.000000001, False), (17, False)])
def test_milestone_threshold(end, milestone):
    root = svg_of(gantt({"labels": ["a", "b"], "start": [0, 18], "end": [30, end], "variant": "milestone"}))
    assert (marks(root)[1].tag == NS + "polygon") == milestone


# --- frame -----------------------------------------------------------------


def test_unequal_lists_draw_the_shortest():
    root = svg_of(gantt({"labels": ["a", "b", "c"], "start": [0, 1, 2, 3, 4], "end": [1, 2, 3, 4]}))
    assert len(marks(root)) == 3


def test_one_instant_spans_one():
    root = svg_of(gantt({"labels": ["a", "b"], "start": [5, 5], "end": [5, 5]}))
    ticks = [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-xt"]
    assert ticks[0] == "5.00" and ticks[-1] == "6.00"


def test_reversed_task_enters_the_range_and_draws_two_wide():
    root = svg_of(gantt({"labels": ["a", "b"], "start": [5, 0], "end": [2, 10]}))
    m = marks(root)
    assert (m[0].get("width"), m[0].get("data-y")) == ("2", "-3.00")
    assert m[0].get("x") == str(132 + int(5 / 10 * 848))


def test_categories_and_palette_colours():
    p = {"labels": list("wxyz"), "start": [0, 1, 2, 3], "end": [1, 2, 3, 4], "categories": ["a", "", "b", "a"]}
    root = svg_of(gantt(p))
    assert [m.get("fill") for m in marks(root)] == ["#636efa", "#ef553b", "#ef553b", "#636efa"]
    assert legend(root) == ["a", "b"]
    root = svg_of(gantt(dict(p, palette=[0x111111, 0x222222, 0x333333])))
    assert [m.get("fill") for m in marks(root)] == ["#111111", "#222222", "#222222", "#111111"]


def test_short_categories_and_progress_fall_back_per_row():
    # One entry short: the rows that have one keep it; only the last row goes
    # uncategorised with no progress.
    p = dict(TASKS, categories=["Plan", "Dev", "Dev"], color_values=[1.0, 0.6, 0.25], variant="progress")
    root = svg_of(gantt(p))
    assert [m.get("fill") for m in marks(root)] == ["#636efa", "#ef553b", "#ef553b", "#ab63fa"]
    assert legend(root) == ["Plan", "Dev"]
    pct = [t.text for t in root.iter(NS + "text") if t.get("fill") == "#64748b"]
    assert pct == ["100%", "60%", "25%", "0%"]


@pytest.mark.parametrize("fractions,widths,texts", [
    ([-0.5, 0.3, 7, 0], [0, 104, 270], ["0%", "30%", "100%", "0%"]),
    ([0.5, 0.5, 0.5, 0.5], [116, 174, 135, 78], ["50%"] * 4),
])
def test_progress_fractions_are_clamped(fractions, widths, texts):
    root = svg_of(gantt(dict(TASKS, variant="progress", color_values=fractions)))
    fills = [int(r.get("width")) for r in root.iter(NS + "rect") if r.get("data-idx") is None
             and r.get("height") == "59.13"]
    assert fills == [w for w in widths if w > 0]
    assert [t.text for t in root.iter(NS + "text") if t.get("fill") == "#64748b"] == texts


def test_progress_rounding_on_a_short_track_and_labels_vanish_on_many_rows():
    p = {"labels": ["a", "b"], "start": [0, 0], "end": [0, 100], "variant": "progress"}
    root = svg_of(gantt(dict(p, color_values=[0.25, 0])))
    assert [r.get("width") for r in root.iter(NS + "rect") if r.get("data-idx") is None
            and r.get("height") is not None and r.get("rx") == "3"] == ["1"]
    root = svg_of(gantt(dict(p, color_values=[0.2, 0])))
    assert not [r for r in root.iter(NS + "rect") if r.get("data-idx") is None and r.get("rx") == "3"]
    n = 24
    many = {"labels": [str(i) for i in range(n)], "start": list(range(n)), "end": [i + 2 for i in range(n)],
            "variant": "progress"}
    assert not [t for t in svg_of(gantt(many)).iter(NS + "text") if t.get("fill") == "#64748b"]
    many = {k: v[:23] if isinstance(v, list) else v for k, v in many.items()}
    assert len([t for t in svg_of(gantt(many)).iter(NS + "text") if t.get("fill") == "#64748b"]) == 23


def test_grid_and_sizes():
    root = svg_of(gantt(dict(TASKS, width=700)))
    assert (root.get("width"), root.get("height"), root.get("data-zk")) == ("700", "520", "132,38,548,430")
    grid = [e for e in root.iter(NS + "line") if e.get("class") == "zk-gl"]
    assert len(grid) == 6 and {g.get("style") for g in grid} == {"display:none"}
    grid = [e for e in svg_of(gantt(dict(TASKS, gridlines=True))).iter(NS + "line") if e.get("class") == "zk-gl"]
    assert {g.get("style") for g in grid} == {None}


def test_titles_are_escaped():
    page = gantt(dict(TASKS, title="Plan <&>", x_label="Week <n>", y_label="Task",
                      labels=["<b>", "Build", "Test", "Launch"]))
    root = svg_of(page)
    assert row_labels(root)[0] == "<b>"
    assert "<title>Plan &lt;&amp;&gt;</title>" in page
    assert [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-xl"] == ["Week <n>"]


# --- sorting, thinning and the tooltips that follow -------------------------


def slots(labels):
    return json.dumps([{"title": "tip " + t, "kv": [["k", t]]} for t in labels])


def test_sorting_moves_rows_with_their_lists_and_tooltips():
    p = dict(TASKS, sort_order="desc", color_values=[1.0, 0.6, 0.25, 0.0], variant="progress",
             hover_json=slots(TASKS["labels"]))
    page = gantt(p)
    root = svg_of(page)
    assert row_labels(root) == ["Launch", "Test", "Build", "Design"]
    assert [m.get("data-y") for m in marks(root)] == ["4.00", "7.00", "9.00", "6.00"]
    assert [t.text for t in root.iter(NS + "text") if t.get("fill") == "#64748b"] == ["0%", "25%", "60%", "100%"]
    assert [s["title"] for s in hover_of(page)] == ["tip Launch", "tip Test", "tip Build", "tip Design"]
    assert legend(root) == ["Plan", "Dev"]


def long_tasks(n):
    return {"labels": [f"t{i}" for i in range(n)], "start": [(i * 7) % 13 for i in range(n)],
            "end": [(i * 7) % 13 + 1 + i % 3 for i in range(n)], "categories": [f"c{i % 3}" for i in range(n)],
            "color_values": [(i % 10) / 10 for i in range(n)]}


@pytest.mark.parametrize("max_points,kept", [(0, 80), (80, 80), (200, 80), (2, 80), (10, 10)])
def test_max_points_thins_every_list_together(max_points, kept):
    p = long_tasks(80)
    page = gantt(dict(p, max_points=max_points, variant="progress", hover_json=slots(p["labels"])))
    root = svg_of(page)
    m = marks(root)
    assert len(m) == kept
    hover = hover_of(page)
    for e in m:
        task, lane = e.get("data-lbl").split(" \u2014 ")
        i = int(task[1:])
        assert lane == f"c{i % 3}"
        assert e.get("data-y") == f"{1 + i % 3}.00"
        assert hover[int(e.get("data-idx"))]["title"] == f"tip t{i}"


def test_thinning_cuts_lists_to_their_common_length():
    p = long_tasks(80)
    p["start"] = p["start"] + [100.0] * 30
    root = svg_of(gantt(dict(p, max_points=10)))
    for e in marks(root):
        task, lane = e.get("data-lbl").split(" \u2014 ")
        i = int(task[1:])
        assert lane == f"c{i % 3}"
        assert e.get("data-y") == f"{1 + i % 3}.00"


@pytest.mark.parametrize("start,end,said", [
    (3, 1, "negative value 'b' (-2.00) (not drawn as given)"),
    # a span past the largest double between two finite ends still ends before it starts
    (1e308, -1e308, "negative value 'b' (-1.7976931348623157e308) (not drawn as given)"),
    # a missing end is no negative span: its task keeps its slot and name, and nothing is said
    (float("inf"), 1, None), (1, float("-inf"), None), (float("nan"), 1, None),
])
def test_only_a_finite_task_that_ends_before_it_starts_is_named(start, end, said):
    import catalog_kit
    _, err = catalog_kit.render("gantt", {"labels": ["a", "b"], "start": [0, start], "end": [1, end]})
    lines = [ln for ln in err.splitlines() if "end - start" in ln]
    assert lines == ([f"korvanth: gantt: {said}: a task's end - start takes values of 0 or more"] if said else [])


# More tasks than the plot has pixel rows (430): each bar keeps a row of its
# own, in order and no taller than it, where rows at whole pixels stood two
# and three at one y under bars of 6 px.
@pytest.mark.parametrize("variant", ["basic", "milestone", "progress"])
@pytest.mark.parametrize("n", [60, 430, 1500])
def test_more_tasks_than_pixels_keep_a_row_each(variant, n):
    payload = {"labels": [f"t{i}" for i in range(n)], "start": [i % 17 for i in range(n)],
               "end": [i % 17 + 3 + i % 5 for i in range(n)], "progress": [0.5] * n, "variant": variant}
    bars = sorted((int(e.get("data-idx")), float(e.get("y")), float(e.get("height")))
                  for e in marks(svg_of(gantt(payload))) if e.tag == NS + "rect")
    assert len(bars) == n
    tops = [y for _, y, _ in bars]
    assert all(a < b for a, b in zip(tops, tops[1:])), variant
    # no bar taller than the rows' pitch, which would cover its neighbours
    assert max(h for *_, h in bars) <= max(b - a for a, b in zip(tops, tops[1:])) + 0.011
