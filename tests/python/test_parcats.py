import json
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"
ROWS = [["Male", "No", "3rd"], ["Female", "Yes", "1st"], ["Male", "No", "2nd"], ["Female", "Yes", "1st"],
        ["Male", "Yes", "1st"], ["Female", "No", "3rd"]]
EX = {"axes": ["gender", "survived", "class"], "category_series": ROWS}


def pc(payload, name="parcats"):
    return korvanth._korv_call(name, json.dumps(payload) if not isinstance(payload, str) else payload)


def svg_of(page):
    return ET.fromstring(page[page.index("<svg"):page.index("</svg>") + 6])


def ribbons(page):
    return list(svg_of(page).iter(NS + "path"))


def bars(page):
    return [r for r in svg_of(page).iter(NS + "rect") if r.get("data-idx") is not None]


def test_call_names():
    base = re.sub(r"zkp\d+", "", pc(EX, "build_parcats"))
    for a in ["parcats", "parcats_chart", "parallel_categories", "parallel_categories_chart"]:
        assert re.sub(r"zkp\d+", "", pc(EX, a)) == base


@pytest.mark.parametrize("word,highlight", [
    ("en_highlight", True), ("fr-spotlight", True), ("focus_flow", True), ("dominant", True),
    ("Highlight", False), ("en_en_highlight", False), ("en_", False), ("flat", False), ("basic", False),
])
def test_variant_words(word, highlight):
    ops = {r.get("fill-opacity") for r in ribbons(pc(dict(EX, variant=word)))}
    assert ops == ({"0.78", "0.10"} if highlight else {"0.45"})


def test_worked_example():
    page = pc(EX)
    r = ribbons(page)
    # ribbons number on after the seven bars, so no ribbon shares a bar's tooltip
    assert [(x.get("data-idx"), x.get("data-y"), x.get("fill")) for x in r] == [
        ("7", "2.00", "#636efa"), ("8", "1.00", "#636efa"), ("9", "1.00", "#ef553b"), ("10", "2.00", "#ef553b"),
        ("11", "2.00", "#00cc96"), ("12", "1.00", "#00cc96"), ("13", "3.00", "#ab63fa")]
    assert {x.get("data-idx") for x in r}.isdisjoint(x.get("data-idx") for x in bars(page))
    # every axis holds the six rows at once, and a ribbon of two rows is as
    # thick at both ends
    assert r[0].get("d") == ("M100.00,40.00C252.50,40.00 252.50,40.00 405.00,40.00L405.00,186.67"
                             "C252.50,186.67 252.50,186.67 100.00,186.67Z")
    assert r[3].get("d").endswith("L405.00,508.00C252.50,508.00 252.50,508.00 100.00,508.00Z")
    b = bars(page)
    assert [x.get("data-lbl") for x in b] == ["Male", "Female", "No", "Yes", "3rd", "1st", "2nd"]
    assert (b[0].get("x"), b[0].get("y"), b[0].get("width"), b[0].get("height")) == ("10.00", "40.00", "90", "220.00")
    assert b[2].get("height") == "220.00"
    assert (b[6].get("y"), b[6].get("height")) == ("434.67", "73.33")
    assert {x.get("x") for x in b} == {"10.00", "405.00", "800.00"}
    t0 = list(svg_of(page).iter(NS + "text"))[0]
    assert (t0.get("x"), t0.get("y"), t0.text) == ("55.00", "153.50", "Male")
    strong = [x.get("data-idx") for x in ribbons(pc(dict(EX, variant="highlight"))) if x.get("stroke") == "#fff"]
    assert strong == ["7", "10", "11", "13"]


@pytest.mark.parametrize("payload", [
    {"axes": ["a"], "category_series": ROWS}, {"axes": [], "category_series": ROWS}, {"axes": ["a", "b"]},
    {"axes": ["a", "b"], "category_series": [["x"], ["y"]]}, {"axes": ["a", "b"], "category_series": [[], []]}, "x",
])
def test_nothing_to_draw(payload):
    assert pc(payload) == ""


def test_rows_and_categories():
    # a short row still makes its bar (value 1, first column); surplus entries are ignored
    page = pc({"axes": ["a", "b"], "category_series": [["x", "y", "zzz"], ["x", "y"], ["w"], ["q", "x"]]})
    assert [x.get("data-lbl") for x in bars(page)] == ["x", "w", "q", "y", "x"]
    assert [x.get("data-y") for x in ribbons(page)] == ["2.00", "1.00"]
    assert bars(page)[1].get("x") == "10.00"


# a name past 14 bytes keeps 13 with an ellipsis after them, cut between characters
@pytest.mark.parametrize("label,shown", [
    ("abcdefghijklmnopq", "abcdefghijklm\u2026"), ("abcdefghijklmé", "abcdefghijklm\u2026"),
    ("abcdefghijkléx", "abcdefghijkl\u2026"), ("abcdefghijklmn", "abcdefghijklmn"), ("<&>", "<&>"),
])
def test_label_cut(label, shown):
    page = pc({"axes": ["a", "b"], "category_series": [[label, "z"]] * 3})
    assert list(svg_of(page).iter(NS + "text"))[0].text == shown


def test_palette_and_title():
    page = pc(dict(EX, palette=[0x123456], title="T<"))
    assert {x.get("fill") for x in bars(page)} | {x.get("fill") for x in ribbons(page)} == {"#123456"}
    t = [x for x in svg_of(page).iter(NS + "text") if x.get("class") == "zk-ttl"][0]
    assert (t.get("x"), t.get("y"), t.text) == ("450", "24", "T<")
    assert "var data=[]" in page
