import json
import re

import pytest

import korvanth
from card_kit import cards
from pagekit import NS, svg_of

BASE = {"x": [0.7, 0.2, 0.1, 0.4, 0.33], "y": [0.2, 0.6, 0.1, 0.3, 0.33], "z": [0.1, 0.2, 0.8, 0.3, 0.34]}


def ternary(payload, name="ternary"):
    return korvanth._korv_call(name, json.dumps(payload))


def circles(root):
    return list(root.iter(NS + "circle"))


def kind_of(page):
    root = svg_of(page)
    if circles(root)[0].get("fill-opacity") == "0.68":
        return "bubble"
    return "labeled" if any(t.get("font-size") == "9.5" for t in root.iter(NS + "text")) else "basic"


@pytest.mark.parametrize("name", ["build_scatter_ternary", "scatter_ternary", "scatterternary", "ternary",
                                  "ternary_plot", "ternary_scatter"])
def test_call_names(name):
    assert len(circles(svg_of(ternary(BASE, name)))) == 5


@pytest.mark.parametrize("word,kind", [
    (None, "basic"), ("en_bubble", "bubble"), ("weighted", "bubble"), ("fr-labelled", "labeled"),
    ("named", "labeled"), ("dots", "basic"), ("classic", "basic"), ("Bubble", "basic"),
    ("fr_en_bubble", "basic"), ("en_", "basic"), ("sized", "bubble"), ("proportional", "bubble"),
    ("labeled", "labeled"), ("annotated", "labeled"), ("default", "basic"),
])
def test_variant_words(word, kind):
    p = dict(BASE, labels=list("abcde"))
    if word is not None:
        p["variant"] = word
    assert kind_of(ternary(p)) == kind


@pytest.mark.parametrize("point,at", [
    ((1, 0, 0), ("350.00", "50.00")), ((0, 1, 0), ("644.00", "559.22")), ((0, 0, 1), ("56.00", "559.22")),
    ((1 / 3, 1 / 3, 1 / 3), ("350.00", "389.48")), ((0.7, 0.2, 0.1), ("379.40", "202.77")),
    ((2, 2, 4), ("276.50", "431.92")), ((0, 0, 0), ("56.00", "559.22")),
])
def test_point_placement(point, at):
    root = svg_of(ternary({"title": "T", "x": [point[0]], "y": [point[1]], "z": [point[2]]}))
    c = circles(root)[0]
    assert (c.get("cx"), c.get("cy")) == at
    assert (c.get("r"), c.get("fill")) == ("4.00", "#636efa")


def test_frame_worked_example():
    root = svg_of(ternary(dict(BASE, title="T")))
    assert root.find(NS + "polygon").get("points") == "350.00,50.00 644.00,559.22 56.00,559.22"
    lines = list(root.iter(NS + "line"))
    assert len(lines) == 12
    assert [lines[0].get(k) for k in ("x1", "y1", "x2", "y2")] == ["114.80", "457.38", "585.20", "457.38"]
    labels = [(t.get("x"), t.get("y"), t.text) for t in root.iter(NS + "text") if t.get("font-size") == "12"]
    assert labels == [("350.00", "40.00", "A"), ("652.00", "563.22", "B"), ("48.00", "563.22", "C")]
    assert root.get("data-zk") is None


def test_untitled_frame_moves_up_and_corner_labels():
    root = svg_of(ternary(dict(BASE, x_label="", y_label="<b>", z_label="z & c")))
    assert root.find(NS + "polygon").get("points").endswith("56.00,533.22")
    texts = [t.text for t in root.iter(NS + "text")]
    assert texts == ["A", "<b>", "z & c"]


def test_bubble_radii_and_colours():
    root = svg_of(ternary(dict(BASE, variant="bubble", color_values=[5, 20, 45, 12, 30])))
    assert [c.get("r") for c in circles(root)] == ["4.00", "9.25", "18.00", "6.45", "12.75"]
    assert [c.get("fill") for c in circles(root)][:2] == ["#636efa", "#ef553b"]
    root = svg_of(ternary(dict(BASE, variant="bubble", color_values=[5, 20])))
    assert {c.get("r") for c in circles(root)} == {"4.00"}
    root = svg_of(ternary(dict(BASE, variant="bubble", palette=[0x111111, 0x222222])))
    assert [c.get("stroke") for c in circles(root)] == ["#111111", "#222222"] * 2 + ["#111111"]


def test_labeled_cut_and_escape():
    labels = ["A" * 19, "é" * 9, "", "<&"]
    root = svg_of(ternary(dict(BASE, variant="labeled", labels=labels)))
    texts = [t.text or "" for t in root.iter(NS + "text") if t.get("font-size") == "9.5"]
    assert texts == ["A" * 13 + "\u2026", "é" * 6 + "\u2026", "", "<&"]
    # each named point's card keeps its whole name and shows its three parts
    cards = [(c.get("data-lbl"), c.get("data-x"), c.get("data-y"), c.get("data-z")) for c in circles(root)]
    assert cards[:4] == [("A" * 19, "0.70", "0.20", "0.10"), ("é" * 9, "0.20", "0.60", "0.20"),
                         (None, "0.10", "0.10", "0.80"), ("<&", "0.40", "0.30", "0.30")]


@pytest.mark.parametrize("variant", ["basic", "bubble", "labeled"])
def test_every_point_card_names_its_label_and_shows_its_parts(variant):
    labels = ["oak", "birch", "", "<ash>", "elm"]
    page = ternary(dict(BASE, variant=variant, labels=labels, color_values=[5, 20, 45, 12, 30]))
    shown = cards(page)
    assert [c[0] for c in shown] == ["oak", "birch", "Point 3", "<ash>", "elm"]
    parts = [tuple(v for _, v in c[1]) for c in shown]
    assert parts == [("%.2f" % a, "%.2f" % b, "%.2f" % c) for a, b, c in zip(BASE["x"], BASE["y"], BASE["z"])]


def test_lengths_and_empty():
    root = svg_of(ternary({"x": [1, 2, 3, 4, 5], "y_values": [1] * 5, "z_values": [1, 1, 1]}))
    assert [c.get("data-idx") for c in circles(root)] == ["0", "1", "2"]
    assert ternary({"x": [1], "y": [1]}) == ""
    assert korvanth._korv_call("ternary", "[1]") == ""


def test_hover_items_pass_through():
    tips = [{"title": "t%d" % i, "kv": []} for i in range(7)]
    page = ternary(dict(BASE, hover_json=json.dumps(tips)))
    i = page.index("var data=") + 9
    assert [t["title"] for t in json.JSONDecoder().raw_decode(page[i:])[0]] == ["t%d" % i for i in range(7)]
    assert re.search(r"<title>Korvanth Chart</title>", page)
