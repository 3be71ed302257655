import json
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"
VARIANTS = {"basic": ["default", "classic"], "euler": ["proportional", "area"], "filled": ["solid", "opaque"],
            "minimal": ["outline", "thin"], "exclusive": ["unique", "distinct"]}
THREE = {"labels": ["A", "B", "C"], "values": [40, 30, 20, 15, 10, 5, 8]}


def vn(payload, name="venn"):
    return korvanth._korv_call(name, json.dumps(payload) if not isinstance(payload, str) else payload)


def svg_of(page):
    return ET.fromstring(page[page.index("<svg"):page.index("</svg>") + 6])


def sets(page):
    return [c for c in svg_of(page).iter(NS + "circle") if c.get("data-idx") is not None]


def geom(page):
    return [(c.get("cx"), c.get("cy"), c.get("r")) for c in sets(page)]


def sig(page):
    return (geom(page), [(c.get("fill"), c.get("fill-opacity"), c.get("stroke")) for c in sets(page)])


def test_call_names_and_words():
    base = re.sub(r"zkp\d+", "", vn(THREE, "build_venn"))
    for a in ["venn", "venn_chart", "venn_diagram", "set_diagram", "overlap", "euler"]:
        assert re.sub(r"zkp\d+", "", vn(THREE, a)) == base


@pytest.mark.parametrize("name,aliases", list(VARIANTS.items()))
def test_variant_words(name, aliases):
    base = sig(vn(dict(THREE, variant=name)))
    for w in aliases + ["en_" + name, "fr-" + name]:
        assert sig(vn(dict(THREE, variant=w))) == base
    assert (base == sig(vn(THREE))) == (name == "basic")
    for w in ["Euler", "de_euler", "en_en_euler"]:
        assert sig(vn(dict(THREE, variant=w))) == sig(vn(THREE))


def test_worked_examples():
    assert geom(vn(THREE)) == [("213.04", "243.48", "133.92"), ("346.96", "243.48", "133.92"),
                               ("280.00", "166.48", "133.92")]
    assert [r for _, _, r in geom(vn(dict(THREE, variant="euler")))] == ["133.92", "115.98", "94.70"]
    assert [(x, y) for x, y, _ in geom(vn({"labels": ["a", "b"]}))] == [("206.34", "210.00"), ("353.66", "210.00")]
    texts = [(t.get("x"), t.get("y"), t.text) for t in svg_of(vn(THREE)).iter(NS + "text")]
    assert texts == [("126.80", "290.60", "A"), ("126.80", "303.60", "40"), ("433.20", "290.60", "B"),
                     ("433.20", "303.60", "30"), ("280.00", "74.05", "C"), ("280.00", "87.05", "20")]


def test_layout_cases():
    one = geom(vn({"labels": ["a"]}))
    assert one == [("280.00", "210.00", "133.92")]
    assert [t.get("y") for t in svg_of(vn({"labels": ["a"]})).iter(NS + "text")] == ["147.04"]
    five = geom(vn({"labels": list("abcde")}))
    assert five[0][0] == "280.00" and float(five[0][1]) < 210 and float(five[1][0]) > 280
    titled = geom(vn({"labels": ["a"], "title": "T"}))
    assert titled == [("280.00", "221.00", "126.00")]
    assert geom(vn({"labels": ["a"], "width": 100, "height": 100}))[0][2] == "28.80"


@pytest.mark.parametrize("values,radii", [
    ([0.25, 1], ["66.96", "133.92"]),
    ([4], ["133.92", "66.96"]),               # missing value counts as 1
    ([0, float("nan")], ["46.87"]),           # floor 0.35; a missing size has no circle
    ([-3, 1], ["46.87", "133.92"]),
])
def test_euler_radii(values, radii):
    page = vn({"labels": ["a", "b"], "values": values, "variant": "euler"})
    assert [r for _, _, r in geom(page)] == radii


def test_exclusive_masks_carry_the_chart_id():
    page = vn(dict(THREE, variant="exclusive"))
    chart = re.search(r'id="zkp(\d+)"', page).group(1)
    masks = [m.get("id") for m in svg_of(page).iter(NS + "mask")]
    assert masks == [f"vex{chart}_0", f"vex{chart}_1", f"vex{chart}_2"]
    over = [c for c in svg_of(page).iter(NS + "circle") if c.get("mask")]
    assert [c.get("mask") for c in over] == [f"url(#{m})" for m in masks]
    assert {c.get("fill-opacity") for c in sets(page)} == {"0.14"}
    other = vn(dict(THREE, variant="exclusive"))
    assert set(masks).isdisjoint(m.get("id") for m in svg_of(other).iter(NS + "mask"))


def test_values_and_escaping():
    page = vn({"labels": ["<a&>", "b"], "values": [12.9, -3.7], "title": "t&"})
    texts = [t.text for t in svg_of(page).iter(NS + "text")]
    # sizes read as given, not cut to whole numbers
    assert texts == ["t&", "<a&>", "12.90", "b", "-3.70"]
    assert "&lt;a&amp;&gt;" in page
    assert vn({}) == "" and vn({"values": [1]}) == ""
    assert len([t for t in svg_of(vn({"labels": list("abc")})).iter(NS + "text")]) == 3


def test_tooltips():
    slots = [{"title": f"s{i}", "kv": []} for i in range(3)]
    page = vn(dict(THREE, hover_json=json.dumps(slots), variant="exclusive"))
    assert [c.get("data-idx") for c in sets(page)] == ["0", "1", "2"]
