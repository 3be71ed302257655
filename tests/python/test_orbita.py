import json
import math
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"

VARIANTS = {
    "classic": ["default", "basic"],
    "bubble": ["sized", "area"],
    "trail": ["line", "connected"],
    "glow": ["neon", "light"],
    "minimal": ["thin", "clean"],
    "delta": ["change", "trend", "momentum"],
}

BASE = {"series_names": ["A", "B"], "labels": ["a", "b", "c", "d"], "matrix": [[1, 2, 3, 4], [4, 2, 3, 0]]}


def orbita(payload, name="orbita"):
    return korvanth._korv_call(name, json.dumps(payload) if not isinstance(payload, str) else payload)


def svg_text(page):
    return page[page.index("<svg"):page.rindex("</svg>") + len("</svg>")]


def svg_of(page):
    return ET.fromstring(svg_text(page))


def normalise(page):
    return re.sub(r"zkp\d+", "zkp#", page)


def dots(root):
    return [c for c in root.findall(NS + "circle") if c.get("data-idx") is not None]


def kind(page):
    root = svg_of(page)
    d = dots(root)
    if root.find(NS + "defs") is not None:
        return "glow"
    if root.find(NS + "path") is not None:
        return "trail"
    if d[0].get("stroke") == "none":
        return "minimal"
    if len({c.get("r") for c in d}) > 1:
        return "bubble"
    if any(c.get("fill") in ("#22c55e", "#ef4444") for c in d):
        return "delta"
    return "classic"


def test_names_reach_the_orbita_builder():
    base = normalise(orbita(BASE, "build_orbita"))
    for alias in ["concentric", "multi_orbit", "orbit", "orbit_chart", "orbita", "orbital"]:
        assert normalise(orbita(BASE, alias)) == base
    assert "build_orbita" in korvanth._korv_list()


@pytest.mark.parametrize("word,expected", [
    (None, "classic"), ("basic", "classic"), ("default", "classic"), ("bubble", "bubble"), ("sized", "bubble"),
    ("area", "bubble"), ("trail", "trail"), ("line", "trail"), ("connected", "trail"), ("glow", "glow"),
    ("neon", "glow"), ("light", "glow"), ("minimal", "minimal"), ("thin", "minimal"), ("clean", "minimal"),
    ("delta", "delta"), ("change", "delta"), ("trend", "delta"), ("momentum", "delta"),
    ("en_bubble", "bubble"), ("fr-bubble", "bubble"), ("EN_bubble", "classic"), ("Bubble", "classic"),
    (" bubble", "classic"), ("en_fr_glow", "classic"), ("en_", "classic"),
])
def test_variant_words(word, expected):
    payload = dict(BASE)
    if word is not None:
        payload["variant"] = word
    assert kind(orbita(payload)) == expected


@pytest.mark.parametrize("variant", list(VARIANTS))
def test_every_variant_is_well_formed_svg(variant):
    payload = dict(BASE, variant=variant, title="Orbits <&> 'x'", series_names=["A<", "B&"],
                   hover_json=json.dumps([{"title": "one"}]))
    root = svg_of(orbita(payload))
    assert len(dots(root)) == 8
    assert "Orbits <&> 'x'" in [e.text for e in root.iter(NS + "text")]


def test_classic_worked_example_dots():
    d = dots(svg_of(orbita(BASE)))
    assert [(c.get("cx"), c.get("cy")) for c in d] == [
        ("290.00", "232.00"), ("348.00", "290.00"), ("290.00", "348.00"), ("232.00", "290.00"),
        ("290.00", "196.00"), ("384.00", "290.00"), ("290.00", "384.00"), ("196.00", "290.00")]
    assert [c.get("data-idx") for c in d] == [str(i) for i in range(8)]


def test_trail_and_delta_examples():
    paths = svg_of(orbita(dict(BASE, variant="trail"))).findall(NS + "path")
    assert [p.get("d") for p in paths] == ["M290.00,235.60L348.00,290.00L290.00,351.60L224.80,290.00Z",
                                           "M290.00,188.80L384.00,290.00L290.00,387.60L203.20,290.00Z"]
    fills = [c.get("fill") for c in dots(svg_of(orbita(dict(BASE, variant="delta"))))]
    assert fills == ["#636efa"] * 4 + ["#22c55e", "#ef553b", "#ef553b", "#ef4444"]


@pytest.mark.parametrize("matrix", [
    [[1, 2, 3, 4], [4, 2, 3, 0]],
    [[-1, 2, 3, 4], [4, 2, 3, 0]],
    [[-1e18, 2, 3, 4], [4, 2, 3, 0]],
    [[-1, -2, -3, -4], [-4, -2, -3, -1]],
    [[-1e308, 1e308, 3, 4], [4, -2, 3, 0]],
    [[5e-324, 0, 0, 1e-320], [0, 0, 0, 0]],
])
def test_a_trail_point_stays_on_its_spoke_beside_its_orbit(matrix):
    # a negative value lies nearer the centre than 0, on its own spoke, never
    # on the far side of the centre or past the page; the largest value lies
    # (above 0) 0.2 of a gap outside its orbit as ever
    root = svg_of(orbita(dict(BASE, matrix=matrix, variant="trail")))
    rings = [c for c in root.findall(NS + "circle") if c.get("fill") == "none"]
    cx, cy = float(rings[0].get("cx")), float(rings[0].get("cy"))
    radii = [float(c.get("r")) for c in rings]
    gap = radii[1] - radii[0]
    values = [v for row in matrix for v in row]
    for path, rs, row in zip(root.findall(NS + "path"), radii, matrix):
        points = [tuple(map(float, p.split(","))) for p in re.findall(r"-?[\d.]+,-?[\d.]+", path.get("d"))]
        for j, ((x, y), v) in enumerate(zip(points, row)):
            a = j * 2 * math.pi / len(row) - math.pi / 2
            along, across = (x - cx) * math.cos(a) + (y - cy) * math.sin(a), (y - cy) * math.cos(a) - (x - cx) * math.sin(a)
            assert abs(across) <= 0.02 and rs - 0.2 * gap - 0.01 <= along <= rs + 0.2 * gap + 0.01, (j, v, along)
            if v == max(values) > 0:
                assert abs(along - (rs + 0.2 * gap)) <= 0.01


def test_matrix_rows_are_laid_end_to_end():
    page = orbita({"series_names": ["A"], "labels": ["a", "b", "c", "d", "e"], "matrix": [[1, 2], [3, 4, 5]],
                   "variant": "bubble"})
    radii = [c.get("r") for c in dots(svg_of(page))]
    assert radii == ["4.10", "5.70", "7.30", "8.90", "10.50"]


def test_documented_but_unread_keys_change_nothing():
    plain = normalise(orbita(BASE))
    assert normalise(orbita(dict(BASE, inner_r=5, orbit_gap=2, show_labels=False, hover=[1]))) == plain


def test_size_and_palette():
    root = svg_of(orbita(BASE))
    assert (root.get("width"), root.get("height")) == ("580", "580")
    assert normalise(orbita(dict(BASE, palette=[]))) == normalise(orbita(BASE))
    own = dots(svg_of(orbita(dict(BASE, palette=[0xABCDEF]))))
    assert {c.get("fill") for c in own} == {"#abcdef"}


def test_negative_size_and_values_stay_valid():
    root = svg_of(orbita(dict(BASE, width=-10, height=-20)))
    assert (root.get("width"), root.get("height")) == ("320", "240")
    svg = svg_text(orbita({"series_names": ["A"], "labels": ["a", "b"], "matrix": [[-1, 3]], "variant": "bubble"}))
    assert 'r="-' not in svg


@pytest.mark.parametrize("payload", [
    {"series_names": ["A"], "labels": ["a"]},
    {"labels": ["a"], "matrix": [[1]]},
    {"series_names": ["A"], "matrix": [[1]]},
    {"series_names": ["A", "B"], "labels": ["a", "b"], "matrix": [[1, 2, 3]]},
])
def test_missing_data_gives_no_chart(payload):
    assert "<svg" not in orbita(payload)


def test_unreadable_payload_warns(capfd):
    assert "<svg" not in orbita("[1, 2")
    assert "failed to parse chart input JSON" in capfd.readouterr().err


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("extra", [{}, {"show_labels": False}, {"series_names": ["A", "B" * 300]}])
def test_every_dot_card_names_its_ring_and_spoke_and_shows_its_value(variant, extra):
    # a missing value draws no dot; a long ring name is cut on the card as on every title
    p = dict(BASE, matrix=[[1, None, 3, 4], [4, 2, 3, 0]], variant=variant, **extra)
    rings, spokes, m = p["series_names"], p["labels"], p["matrix"]
    got = [(d.get("data-idx"), d.get("data-lbl"), d.get("data-v")) for d in dots(svg_of(orbita(p)))]
    want = [(str(s * 4 + j), f"{rings[s][:256]} \u2014 {spokes[j]}", f"{m[s][j]:.2f}")
            for s in range(2) for j in range(4) if m[s][j] is not None]
    assert got == want
