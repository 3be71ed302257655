import json
import re
import xml.etree.ElementTree as ET

import pytest

import catalog_kit
import korvanth

NS = "{http://www.w3.org/2000/svg}"
VARIANTS = ["basic", "flat", "outlined", "bubble", "leaf_focus"]
FLAT = {"labels": ["Alpha", "Beta", "Gamma", "Delta", "Epsilon"], "values": [40, 30, 25, 20, 15]}
TREE = {"title": "T <&>", "labels": ["root", "a", "b", "a1", "a2"], "parents": ["", "root", "root", "a", "a"],
        "values": [0, 0, 5, 3, 4]}


def cp(payload, name="circle_pack"):
    return korvanth._korv_call(name, json.dumps(payload) if not isinstance(payload, str) else payload)


def svg_of(page):
    return ET.fromstring(page[page.index("<svg"):page.rindex("</svg>") + 6])


def circles(page):
    return [c for c in svg_of(page).iter(NS + "circle")]


def normalise(page):
    return re.sub(r"zkp\d+", "zkp#", page)


def test_aliases_reach_the_command():
    base = normalise(cp(dict(TREE), "build_circle_pack"))
    for alias in ["bubble_pack", "circle_pack", "circle_pack_chart", "circle_packing", "pack", "packed_circles"]:
        assert normalise(cp(dict(TREE), alias)) == base
    assert "build_circle_pack" in korvanth._korv_list()


@pytest.mark.parametrize("word,expected", [
    ("bubble", "bubble"), ("fr_bubble", "bubble"), ("en_bubble", "bubble"), ("fr-bubble", "bubble"),
    ("en-bubble", "bubble"), ("bubbles", "bubble"), ("plain", "bubble"), ("packed", "flat"), ("single", "flat"),
    ("leaves_only", "leaf_focus"), ("focus", "leaf_focus"), ("outline", "outlined"), ("en_fr_flat", "basic"),
    ("Bubble", "basic"), ("radial", "basic"), ("gradient", "basic"), ("", "basic"), ("fr_", "basic"),
])
def test_variant_words(word, expected):
    payload = dict(TREE, **FLAT, parents=["", "Alpha", "Alpha", "Beta", "Beta"])
    assert normalise(cp(dict(payload, variant=word))) == normalise(cp(dict(payload, variant=expected)))


def test_flat_worked_example():
    cs = circles(cp(dict(FLAT, variant="flat")))
    got = {c.get("data-idx"): (c.get("cx"), c.get("cy"), c.get("r")) for c in cs}
    # the ring of base 330 would put circle 0 past the right edge (531.50 +
    # 183.05 > 700): the whole ring shrinks about the centre to fit
    assert got["0"] == ("523.78", "350.00", "175.26")
    assert got["1"] == ("403.70", "515.27", "151.78")
    assert got["4"] == ("403.70", "184.73", "107.33")
    assert all(float(x) - float(r) >= 0 and float(x) + float(r) <= 700 for x, _, r in got.values())
    assert [c.get("data-idx") for c in cs] == ["0", "1", "2", "3", "4"]
    texts = list(svg_of(cp(dict(FLAT, variant="flat"))).iter(NS + "text"))
    assert [t.get("font-size") for t in texts] == ["13.00"] * 5


def test_flat_cases(capfd):
    # sizes below 1 share the drawing as the same sizes x100 do
    cs = circles(cp({"labels": ["a", "b"], "values": [0.09, 0.16], "variant": "flat"}))
    big = circles(cp({"labels": ["a", "b"], "values": [9, 16], "variant": "flat"}))
    assert [c.get("r") for c in cs] == [c.get("r") for c in big]
    one = circles(cp({"labels": ["a"], "values": [5], "variant": "flat"}))[0]
    assert (one.get("cx"), one.get("cy"), one.get("r")) == ("350.00", "350.00", "330.00")
    z = cp({"labels": ["a", "b"], "values": [0, 4], "variant": "flat"})
    assert [c.get("r") for c in circles(z) if c.get("data-idx") == "0"] == ["4.00"]
    assert len(list(svg_of(z).iter(NS + "text"))) == 1
    # a negative size is left out of the ring and of the total, and named
    capfd.readouterr()
    neg = cp({"labels": ["a", "b"], "values": [-3, 4], "variant": "flat"})
    assert [(c.get("data-idx"), c.get("r")) for c in circles(neg)] == [("1", "225.37")]
    assert "'a' (-3.00) left out" in capfd.readouterr().err
    assert len(circles(cp({"labels": list("abcde"), "values": [1, 2, 3], "variant": "flat"}))) == 3
    pal = cp({"labels": [str(i) for i in range(11)], "values": [1] * 11, "variant": "flat"})
    assert [c.get("fill") for c in circles(pal) if c.get("data-idx") == "10"] == ["#636efa"]


def test_bubble_worked_example():
    page = cp(dict(FLAT, variant="bubble", title="Demo"))
    got = [(c.get("data-idx"), c.get("cx"), c.get("cy"), c.get("r")) for c in circles(page)]
    assert got == [("0", "256.90", "319.78", "116.49"), ("1", "474.27", "319.78", "100.88"),
                   ("2", "380.00", "488.15", "92.09"), ("3", "207.22", "512.33", "82.37"),
                   ("4", "378.51", "176.64", "71.33")]
    texts = list(svg_of(page).iter(NS + "text"))
    assert texts[0].text == "Demo" and texts[0].get("x") == "350.00" and texts[0].get("class") == "zk-ttl"
    assert texts[1].get("y") == "323.78"


def test_bubble_cases():
    one = circles(cp({"labels": ["a"], "values": [3], "variant": "bubble"}))[0]
    assert (one.get("cx"), one.get("cy"), one.get("r")) == ("350.00", "350.00", "210.00")
    two = circles(cp({"labels": ["a", "b"], "values": [1, 1], "variant": "bubble"}))
    assert two[0].get("cy") == two[1].get("cy") == "350.00"
    zeros = cp({"labels": list("abcd"), "values": [0, 0, 0, 0], "variant": "bubble"})
    assert [c.get("r") for c in circles(zeros)] == ["3.00"] * 4
    assert not list(svg_of(zeros).iter(NS + "text"))
    neg = cp({"labels": list("abc"), "values": [5, -2, 3], "variant": "bubble"})
    assert all("nan" not in c.get("cx").lower() for c in circles(neg))


def bubble_values(kind, seed, n):
    g = catalog_kit.lcg(seed)
    return {
        "uniform": lambda: [1 + next(g) % 10000 / 100 for _ in range(n)],
        "ties": lambda: [[1, 2, 3, 5][next(g) % 4] for _ in range(n)],
        "equal": lambda: [7] * n,
        "skewed": lambda: [1000] + [1 + next(g) % 3 for _ in range(n - 1)],
        "mixed": lambda: [[0, -3, 4, 9, 0.5][next(g) % 5] for _ in range(n)],
        "wide": lambda: [10 ** (next(g) % 7) for _ in range(n)],
    }[kind]()


# Digests of the svg of layouts drawn by the exhaustive pair search; a faster
# search must place every circle at the very same spot. (The names' ink,
# which follows each circle's fill, is left out of the digest; every circle's
# card names it and its value, its name written or not.)
@pytest.mark.parametrize("kind,seed,n,digest", [
    ("uniform", 1, 150, "c172421b2bb8028ceae2fa7989a42767"),
    ("ties", 2, 120, "3033fb87d34e992a10c278616b1c3afa"),
    ("equal", 3, 100, "4a29762e29ac69f33c0072975977c609"),
    ("skewed", 4, 80, "0a8b2b5ba3404598de1c56aeb0940f4e"),
    # (negative values, drawn at the least size, weigh on no other circle's share)
    ("mixed", 5, 60, "aadf0ed19962943fed34a01b2f324786"),
    ("wide", 6, 90, "524a6b58f8930c065271042869c6b830"),
    ("uniform", 7, 1500, "9f232786493f4d151d8e5eec4c1d1ec4"),
    ("ties", 8, 800, "2fa42b748b4f1d738a3eca1eba567676"),
])
def test_bubble_layouts_are_pinned(kind, seed, n, digest):
    v = bubble_values(kind, seed, n)
    page = cp({"labels": [f"i{k}" for k in range(n)], "values": v, "variant": "bubble"})
    assert page[page.index("<svg"):page.rindex("</svg>")].count("<circle") == n
    assert catalog_kit.svg_digest(page, lambda svg: re.sub(r'(<text\b[^>]*?) fill="[^"]*"', r"\1", svg)) == digest


# Areas are shares of what is drawn: values near 1e308 neither sum past the
# largest double (which shrank every circle to the least size, all on one
# spot) nor, beside a negative value, blow the others up or make the packing
# crawl; a value that vanishes beside them is drawn at the least size.
@pytest.mark.parametrize("values,radii", [
    ([1e308] * 3, ["121.24", "121.24", "121.24"]),
    ([1e308, 1e308, 1, 2, 3], ["148.49", "148.49", "3.00", "3.00", "3.00"]),
    ([1e308, -1e308, 1e308], ["148.49", "148.49", "3.00"]),
    # as [5, 4, 2, 1] draws them, with the negative value at the least size
    ([5, 4, -3, 2, 1], ["135.55", "121.24", "85.73", "60.62", "3.00"]),
    ([5, 4, -1e308, 2, 1], ["135.55", "121.24", "85.73", "60.62", "3.00"]),
])
def test_bubble_sizes_are_shares_of_what_is_drawn(values, radii):
    page = cp({"labels": [f"i{k}" for k in range(len(values))], "values": values, "variant": "bubble"})
    got = circles(page)
    assert [c.get("r") for c in got] == radii
    spots = {(c.get("cx"), c.get("cy")) for c in got if c.get("r") != "3.00"}
    assert len(spots) == sum(r != "3.00" for r in radii)


def test_bubble_packs_thousands_of_circles():
    n = 4000
    page = cp({"labels": [f"i{k}" for k in range(n)], "values": bubble_values("uniform", 11, n), "variant": "bubble"})
    assert page.count("<circle") == n


def test_hierarchy_single_root():
    page = cp({"labels": ["r"], "parents": [""], "values": [1]})
    c = circles(page)[0]
    assert (c.get("cx"), c.get("cy"), c.get("r"), c.get("fill-opacity")) == ("350.00", "350.00", "303.60", "0.25")
    t = list(svg_of(page).iter(NS + "text"))[0]
    assert (t.get("y"), t.get("font-size"), t.get("font-weight")) == ("354.00", "13.00", "700")


def test_layout_worked_examples():
    got = {c.get("data-idx"): (c.get("cx"), c.get("cy"), c.get("r")) for c in
           circles(cp({"labels": ["r", "a", "b"], "parents": ["", "r", "r"], "values": [13, 4, 9]}))}
    assert got == {"0": ("350.00", "350.00", "303.60"), "1": ("350.00", "142.28", "89.88"),
                   "2": ("350.00", "512.78", "134.82")}
    got = {c.get("data-idx"): (c.get("cx"), c.get("cy"), c.get("r")) for c in
           circles(cp({"labels": ["a", "b"], "parents": ["", ""], "values": [4, 1]}))}
    assert got == {"0": ("350.00", "173.04", "112.20"), "1": ("350.00", "568.36", "61.71")}


def test_hierarchy_groups_and_variants():
    pal = [0x111111, 0x222222, 0x333333]
    fills = {c.get("data-idx"): c.get("fill") for c in circles(cp(dict(TREE, palette=pal)))}
    assert fills == {"0": "#111111", "1": "#111111", "2": "#111111", "3": "#222222", "4": "#222222"}
    two = {c.get("data-idx"): c.get("fill") for c in circles(cp(
        {"labels": ["x", "y", "x1", "y1", "x2"], "parents": ["", "", "x", "y", "x1"], "values": [1, 1, 1, 1, 1],
         "palette": pal}))}
    assert two == {"0": "#111111", "1": "#222222", "2": "#111111", "3": "#222222", "4": "#333333"}
    for c in circles(cp(dict(TREE, variant="outlined"))):
        assert (c.get("fill"), c.get("stroke-width")) == ("none", "2")
    page = cp(dict(TREE, variant="leaf_focus"))
    for c in circles(page):
        inner = c.get("data-idx") in ("0", "1")
        assert c.get("stroke-dasharray") == ("3,3" if inner else None)
    labels = [t.text for t in svg_of(page).iter(NS + "text")][1:]
    assert set(labels) <= {"b", "a1", "a2"} and labels
    assert not list(svg_of(cp(dict(TREE, show_text=False, title=""))).iter(NS + "text"))


def test_hierarchy_edge_cases():
    neg = {c.get("data-idx"): c.get("r") for c in circles(cp(
        {"labels": ["r", "a", "b"], "parents": ["", "r", "r"], "values": [0, -5, 9]}))}
    assert float(neg["1"]) > 2
    tiny = cp({"labels": ["r", "a"], "parents": ["", "zz"], "values": [1, 0]})
    assert [c.get("r") for c in circles(tiny) if c.get("data-idx") == "1"] == ["2.00"]
    assert len(circles(cp({"labels": list("abcde"), "parents": ["", "a", "a", "a"], "values": [1, 2, 3]}))) == 3
    loop = cp({"labels": ["a", "b", "c"], "parents": ["b", "a", "c"], "values": [1, 1, 1]})
    assert len(circles(loop)) == 3
    deep = 3000
    chain = cp({"labels": [f"n{i}" for i in range(deep)], "parents": [""] + [f"n{i}" for i in range(deep - 1)],
                "values": [1] * deep})
    assert len(circles(chain)) == deep


def test_sizes_and_empty_input():
    root = svg_of(cp(dict(FLAT, variant="flat", width=300)))
    assert (root.get("width"), root.get("height")) == ("300", "700")
    root = svg_of(cp(dict(TREE, width=-50, height=-5)))
    assert (root.get("width"), root.get("height")) == ("320", "240")  # no sizes: the least page
    for v in VARIANTS:
        assert "<svg" not in cp({"variant": v})
    assert "<svg" not in cp("[1, 2]")


@pytest.mark.parametrize("variant", VARIANTS)
def test_every_variant_is_well_formed_and_escaped(variant):
    payload = {"title": "A <&> \"q\"", "labels": ["<r&>", "a", "b"], "parents": ["", "<r&>", "<r&>"],
               "values": [5, 2, 3], "variant": variant,
               "hover_json": json.dumps([{"title": "t0", "kv": [["k", "v"]]}])}
    page = cp(payload)
    root = svg_of(page)
    assert len([e for e in root.iter() if e.get("data-idx") is not None]) == 3
    assert "<r&>" not in page[page.index("<svg"):page.rindex("</svg>")]
    assert '"title":"t0"' in page


PATHS = {"labels": ["World", "Europe", "France", "Spain", "Asia", "Japan"],
        "parents": ["", "World", "Europe", "Europe", "World", "Asia"], "values": [0, 0, 3, 2.5, 0, float("nan")]}


# Every circle's card names its path and its value, its name written or not:
# a parent its children's sum; a circle without a value is not drawn.
@pytest.mark.parametrize("variant,cards", [
    ("basic", {"World": "5.50", "World \u2014 Europe": "5.50", "Europe \u2014 France": "3.00",
               "Europe \u2014 Spain": "2.50", "World \u2014 Asia": "0.00"}),
    ("outlined", {"World": "5.50", "World \u2014 Europe": "5.50", "Europe \u2014 France": "3.00",
                  "Europe \u2014 Spain": "2.50", "World \u2014 Asia": "0.00"}),
    ("flat", {"World": "0.00", "World \u2014 Europe": "0.00", "Europe \u2014 France": "3.00",
              "Europe \u2014 Spain": "2.50", "World \u2014 Asia": "0.00"}),
    ("bubble", {"World": "0.00", "World \u2014 Europe": "0.00", "Europe \u2014 France": "3.00",
                "Europe \u2014 Spain": "2.50", "World \u2014 Asia": "0.00"}),
])
def test_every_circle_card_names_its_path_and_value(variant, cards):
    page = cp(dict(PATHS, variant=variant, show_text=False))
    got = {c.get("data-lbl"): c.get("data-v") for c in svg_of(page).iter(NS + "circle")}
    assert got == cards
