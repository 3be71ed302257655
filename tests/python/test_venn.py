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


# Radii are shares of the largest size in any unit: shares, counts and
# billionths of the same data draw one picture.
@pytest.mark.parametrize("scale", [1, 1e-2, 1e-3, 1e-9, 1e6])
def test_euler_radii_keep_their_proportions_at_any_scale(scale):
    page = vn({"labels": ["a", "b", "c"], "values": [40 * scale, 30 * scale, 20 * scale], "variant": "euler"})
    assert [r for _, _, r in geom(page)] == ["133.92", "115.98", "94.70"]


# The svg of the catalog's euler page, and of one whose largest size is
# exactly 1, as they were written before sizes under 1 kept their proportions
# (with every circle's card): a largest size of 1 or more keeps every byte.
EULER = {"title": "Euler demo", "labels": ["Python", "C++", "Rust"], "variant": "euler"}


@pytest.mark.parametrize("values,digest", [
    ([40, 30, 20], "742a367416729f7f1776ec7e86301c11d3bb02966741c46e80a9bf5fcc39d7c4"),
    ([1, 0.75, 0.5], "1787a5202670ff7db3dd5d2d6aad83e9918b8e852f57298962aff812050fcb73"),
])
def test_euler_pages_of_sizes_from_1_keep_their_bytes(values, digest):
    import hashlib
    page = vn(dict(EULER, values=values))
    assert hashlib.sha256(page[page.index("<svg"):page.index("</svg>") + 6].encode()).hexdigest() == digest


def regions(page):
    """(fill, path data) of each region drawn where its set lies alone."""
    return [(e.get("fill"), e.get("d")) for e in svg_of(page).iter(NS + "path") if e.get("fill-opacity") == "0.7"]


def outline_points(d):
    """The points a region's outline runs through: its move and arc ends."""
    nums = [float(t) for t in re.findall(r"-?[0-9.]+", d)]
    pts, k = [], 0
    for cmd in re.findall(r"[MAZ]", d):
        if cmd == "M":
            pts.append(nums[k:k + 2])
            k += 2
        elif cmd == "A":
            pts.append(nums[k + 5:k + 7])
            k += 7
    return pts


# sets, regions drawn, the line said for those left out
@pytest.mark.parametrize("n,drawn,said", [
    (1, 1, ""),
    (2, 2, ""),
    (3, 3, ""),
    (5, 5, ""),
    (9, 9, ""),
    (50, 0, "korvanth: venn: 50 of 50 exclusive regions are thinner than a pixel and are left out\n"),
    (10000, 0, "korvanth: venn: 10000 of 10000 exclusive regions are thinner than a pixel and are left out\n"),
])
def test_each_set_draws_where_it_lies_alone_once(capfd, n, drawn, said):
    page = vn({"variant": "exclusive", "labels": [f"S{i}" for i in range(n)]})
    assert capfd.readouterr().err == said
    root = svg_of(page)
    # one outline a region, no mask over every circle
    assert not list(root.iter(NS + "mask")) and not list(root.iter(NS + "use"))
    got = regions(page)
    circles = sets(page)
    assert len(got) == drawn and len(circles) == n and {c.get("fill-opacity") for c in circles} == {"0.14"}
    assert [f for f, _ in got] == [c.get("fill") for c in circles][:drawn]
    disc = [(float(c.get("cx")), float(c.get("cy")), float(c.get("r"))) for c in circles]
    for i, (_, d) in enumerate(got):
        for x, y in outline_points(d):
            # every corner is on set i's outline or inside it, and on no other circle's inside
            dist = [((x - cx) ** 2 + (y - cy) ** 2) ** 0.5 - r for cx, cy, r in disc]
            assert dist[i] <= 0.02, (i, x, y, dist[i])
            assert all(v >= -0.02 for j, v in enumerate(dist) if j != i), (i, x, y)
            assert min(abs(v) for v in dist) <= 0.02
    # a page of ten thousand sets stays near its circles' own size
    assert len(page) < 400 * n + 60_000


def test_exclusive_regions_follow_the_circles():
    page = vn(dict(THREE, variant="exclusive"))
    # the three regions of the worked example, each bounded by its own arc and the two others'
    got = regions(page)
    assert [f for f, _ in got] == ["#636efa", "#ef553b", "#00cc96"]
    assert [d.count(" A ") for _, d in got] == [3, 3, 3]
    assert all(d.startswith("M ") and d.endswith(" Z") for _, d in got)
    # they stand after the circles, before the texts
    tags = [e.tag for e in svg_of(page)]
    assert tags.index(NS + "path") > max(i for i, t in enumerate(tags) if t == NS + "circle")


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


# Every circle's card names its set and its size, its name written or not; a
# set whose size is missing shows none.
@pytest.mark.parametrize("variant", ["basic", "euler", "exclusive"])
def test_every_circle_card_names_its_set_and_size(variant):
    page = vn({"labels": ["Python", "C++", "Rust"], "values": [40, float("nan"), 2.5], "variant": variant})
    cards = [(c.get("data-lbl"), c.get("data-v")) for c in svg_of(page).iter(NS + "circle")]
    assert cards == ([("Python", "40.00"), ("Rust", "2.50")] if variant == "euler" else
                     [("Python", "40.00"), ("C++", None), ("Rust", "2.50")])
