import json
import re

import pytest

import korvanth
from pagekit import NS, assert_names_draw_the_same, svg_of


def ev(payload, name="eventplot"):
    return korvanth._korv_call(name, json.dumps(payload))


def ticks(root):
    return [e for e in root.iter(NS + "line") if e.get("data-idx") is not None]


def polylines(root):
    return list(root.iter(NS + "polyline"))


ONE_ROW = {"x_values": [1, 2, 3], "categories": ["a", "a", "a"], "palette": [0xFF0000]}


def test_names_and_aliases():
    assert_names_draw_the_same(ev, ONE_ROW, "build_eventplot", ["event_plot", "eventplot", "raster_plot", "spike_plot"])


@pytest.mark.parametrize("word,variant", [
    ("basic", "basic"), ("ticks", "basic"), ("classic", "basic"), ("default", "basic"), ("KDE", "basic"),
    ("Density", "basic"), ("en_", "basic"), ("density", "density"), ("en_kde", "density"), ("rug", "density"),
    ("smoothed", "density"), ("connected", "connected"), ("fr-path", "connected"), ("sequence", "connected"),
    ("trajectory", "connected")])
def test_variant_words(word, variant):
    root = svg_of(ev(dict(ONE_ROW, variant=word)))
    widths = {t.get("stroke-width") for t in ticks(root)}
    got = "density" if widths == {"1.2"} else "connected" if polylines(root) else "basic"
    assert got == variant


def test_worked_example():
    root = svg_of(ev(ONE_ROW))
    t = ticks(root)
    assert [(e.get("data-idx"), e.get("data-y"), e.get("x1"), e.get("y1"), e.get("y2"), e.get("stroke"))
            for e in t] == [("0", "1.00", "135.45", "120.00", "366.00", "#ff0000"),
                            ("1", "2.00", "490.00", "120.00", "366.00", "#ff0000"),
                            ("2", "3.00", "844.55", "120.00", "366.00", "#ff0000")]
    label = [e for e in root.iter(NS + "text") if e.get("fill") == "#374151"][0]
    assert (label.get("x"), label.get("y")) == ("94", "246.00")
    assert root.get("data-zk") == "100,38,780,410"


def test_rows_numbering_and_unequal_lists():
    root = svg_of(ev({"x_values": [5, 1, 2, 99], "categories": ["b", "a", "b"]}))
    t = ticks(root)
    assert [e.get("data-idx") for e in t] == ["0", "1", "2"]
    assert [e.get("data-y") for e in t] == ["5.00", "2.00", "1.00"]
    labels = [e.text for e in root.iter(NS + "text") if e.get("fill") == "#374151"]
    assert labels == ["b", "a"]
    # The unpaired 99 still widens the axis.
    assert [e.text for e in root.iter(NS + "text") if e.get("class") == "zk-xt"][-1] == "103.90"


def test_empty_inputs_give_no_chart():
    for p in [{}, {"x_values": [1]}, {"categories": ["a"]}, {"x_values": [], "categories": []}]:
        assert "<svg" not in ev(p)


def test_x_key_is_the_same_list():
    a = re.sub(r"zkp\d+", "", ev({"x_values": [1, 2], "categories": ["a", "b"]}))
    b = re.sub(r"zkp\d+", "", ev({"x": [1, 2], "categories": ["a", "b"]}))
    assert a == b


def test_all_equal_values_and_colours_repeat():
    root = svg_of(ev({"x_values": [0] * 11, "categories": [f"c{i}" for i in range(11)]}))
    t = ticks(root)
    assert {e.get("x1") for e in t} == {"490.00"}  # mid-axis
    assert t[0].get("stroke") == t[10].get("stroke") == "#636efa"


def test_connected_sorts_the_line_not_the_ticks():
    root = svg_of(ev({"x_values": [3, 1, 2, 7], "categories": ["a", "a", "a", "b"], "variant": "connected"}))
    lines = polylines(root)
    assert len(lines) == 1   # row b has one event
    xs = [float(p.split(",")[0]) for p in lines[0].get("points").split()]
    assert xs == sorted(xs)
    assert [e.get("data-y") for e in ticks(root)][:3] == ["3.00", "1.00", "2.00"]


def test_density_rows():
    root = svg_of(ev({"x_values": [1, 2, 3, 5, 5], "categories": ["a", "a", "a", "b", "b"], "variant": "density"}))
    curves = polylines(root)
    assert len(curves) == 2 and all(len(c.get("points").split()) == 64 for c in curves)
    assert {e.get("stroke-opacity") for e in ticks(root)} == {"0.7"}


def row_names(root):
    return [e for e in root.iter(NS + "text") if e.get("fill") == "#374151"]


# (row names, the plot's left edge, the names as written): the margin grows
# for long names up to a third of the page (800 wide), and a name wider
# still is cut to it, whole in its title.
ROW_NAME_CASES = [
    (["Neuron A", "<é" * 3], "100", ["Neuron A", "<é" * 3]),
    (["ABCDEFGHIJKLMNOPQRSTUVWX"], None, ["ABCDEFGHIJKLMNOPQRSTUVWX"]),
    (["Afghanistan Federal Democratic Republic of the Northern Provinces"], "266", None),
]


@pytest.mark.parametrize("names,left,written", ROW_NAME_CASES)
def test_row_names_widen_the_margin_then_are_cut_with_their_title(names, left, written):
    root = svg_of(ev({"x_values": list(range(len(names))), "categories": names, "width": 800}))
    texts = row_names(root)
    assert [e.findtext(NS + "title") or e.text for e in texts] == names
    x = int(texts[0].get("x"))
    if left is not None:
        assert x == int(left) - 6
    else:
        assert 100 - 6 < x < 266 - 6
    if written is not None:
        assert [e.text for e in texts] == written and all(e.find(NS + "title") is None for e in texts)
    else:
        cut = texts[0].text
        assert cut.endswith("\u2026") and names[0].startswith(cut[:-1]) and len(cut) < len(names[0])
    assert "&lt;" in ev({"x_values": [1], "categories": ["<"]})


def test_width_zero_draws_the_least_page_and_grid_default():
    root = svg_of(ev(dict(ONE_ROW, width=0)))
    assert root.get("width") == "320"
    grid = [l for l in svg_of(ev(ONE_ROW)).iter(NS + "line") if l.get("class") == "zk-gl"]
    assert len(grid) == 6 and all("display:none" in l.get("style") for l in grid)
    if hasattr(korvanth, "config"):
        try:
            korvanth.config(gridlines=True)
            grid = [l for l in svg_of(ev(dict(ONE_ROW, gridlines=False))).iter(NS + "line")
                    if l.get("class") == "zk-gl"]
            assert not any(l.get("style") for l in grid)
        finally:
            korvanth.config(gridlines=False)


def test_density_of_equal_events_is_a_visible_bump():
    root = svg_of(ev({"x_values": [2, 2, 2, 0, 10], "categories": ["a", "a", "a", "b", "b"], "variant": "density"}))
    curve = polylines(root)[0]
    ys = [float(p.split(",")[1]) for p in curve.get("points").split()]
    assert max(ys) - min(ys) > 20


@pytest.mark.parametrize("variant", ["basic", "connected", "density"])
@pytest.mark.parametrize("rows", [2, 90])
def test_every_tick_card_names_its_row(variant, rows):
    # 90 rows are too close to name each beside it: their ticks' cards still do
    p = {"x_values": [float(i % 7) for i in range(2 * rows)], "categories": [f"r{i % rows}" for i in range(2 * rows)],
         "variant": variant}
    root = svg_of(ev(p))
    written = {t.text for t in root.iter(NS + "text")}
    got = sorted((e.get("data-lbl"), e.get("data-y")) for e in ticks(root))
    assert got == sorted((f"r{i % rows}", f"{i % 7:.2f}") for i in range(2 * rows))
    assert (rows == 2) == ({f"r{i}" for i in range(rows)} <= written)
