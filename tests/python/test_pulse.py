import json
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"

VARIANTS = {
    "radial": ["default", "classic"],
    "wave": ["sine", "smooth"],
    "dot": ["scatter", "bubble"],
    "filled": ["area", "solid"],
    "outlined": ["outline", "stroke", "clean"],
}

BASE = {"labels": ["a", "b", "c", "d"], "values": [2, 4, 1, 3]}


def pulse(payload, name="pulse"):
    return korvanth._korv_call(name, json.dumps(payload) if not isinstance(payload, str) else payload)


def svg_text(page):
    return page[page.index("<svg"):page.rindex("</svg>") + len("</svg>")]


def svg_of(page):
    return ET.fromstring(svg_text(page))


def normalise(page):
    return re.sub(r"zkp\d+", "zkp#", page)


def kind(page):
    """Which renderer drew the page, read from its marks."""
    root = svg_of(page)
    paths = root.findall(NS + "path")
    if root.findall(NS + "line"):
        return "dot"
    if len(paths) == 1 and "Q" in paths[0].get("d"):
        return "wave"
    opening = paths[0]
    if opening.get("fill") == "none":
        return "outlined"
    return "filled" if opening.get("fill-opacity") == "0.92" else "radial"


def test_names_reach_the_pulse_builder():
    base = normalise(pulse(BASE, "build_pulse"))
    for alias in ["clock_chart", "pulse", "pulse_chart", "radial_bar", "radial_rhythm", "rhythm"]:
        assert normalise(pulse(BASE, alias)) == base
    assert "build_pulse" in korvanth._korv_list()


@pytest.mark.parametrize("word,expected", [
    (None, "radial"), ("radial", "radial"), ("default", "radial"), ("classic", "radial"),
    ("wave", "wave"), ("sine", "wave"), ("smooth", "wave"), ("dot", "dot"), ("scatter", "dot"),
    ("bubble", "dot"), ("filled", "filled"), ("area", "filled"), ("solid", "filled"),
    ("outlined", "outlined"), ("outline", "outlined"), ("stroke", "outlined"), ("clean", "outlined"),
    ("en_filled", "filled"), ("fr-filled", "filled"), ("EN_filled", "radial"), ("Filled", "radial"),
    (" filled", "radial"), ("fr_en_dot", "radial"), ("en-", "radial"), ("nothing", "radial"),
])
def test_variant_words(word, expected):
    payload = dict(BASE)
    if word is not None:
        payload["variant"] = word
    assert kind(pulse(payload)) == expected


@pytest.mark.parametrize("variant", list(VARIANTS))
def test_every_variant_is_well_formed_svg(variant):
    payload = dict(BASE, variant=variant, title="Week <&> 'x'", labels=["<a>", "b&c", "", "d"],
                   hover_json=json.dumps([{"title": "one", "kv": [["k", "v"]]}]))
    root = svg_of(pulse(payload))
    assert root.tag == NS + "svg"
    assert "Week <&> 'x'" in [e.text for e in root.iter(NS + "text")]


def test_radial_worked_example_first_sector():
    root = svg_of(pulse(BASE))
    first = root.findall(NS + "path")[0]
    assert first.get("d") == ("M280.00,220.00A60.00,60.00 0 0,1 337.62,263.26L418.28,239.83"
                              "A144.00,144.00 0 0,0 280.00,136.00Z")
    assert first.get("data-idx") == "0"
    assert [c.get("r") for c in root.findall(NS + "circle")] == ["60.00", "228.00"]
    assert root.get("width") == "560" and root.get("height") == "560"


def test_dot_and_wave_worked_examples():
    dots = svg_of(pulse(dict(BASE, variant="dot"))).findall(NS + "circle")[2:]
    assert [(c.get("cx"), c.get("cy"), c.get("r")) for c in dots] == [
        ("280.00", "136.00", "5.50"), ("508.00", "280.00", "8.50"),
        ("280.00", "382.00", "4.00"), ("94.00", "280.00", "7.00")]
    wave = svg_of(pulse({"labels": list("abcd"), "values": [1, 2, 3, 4], "variant": "wave"}))
    assert wave.find(NS + "path").get("d") == (
        "M280.00,178.00Q280.00,178.00 352.00,229.00Q424.00,280.00 352.00,373.00"
        "Q280.00,466.00 166.00,373.00Q52.00,280.00 166.00,229.00Z")


def test_wave_with_one_value_is_the_radial_page():
    one = {"labels": ["x"], "values": [3]}
    assert normalise(pulse(dict(one, variant="wave"))) == normalise(pulse(one))


def test_documented_but_unread_keys_change_nothing():
    plain = normalise(pulse(BASE))
    assert normalise(pulse(dict(BASE, inner_r=5, show_labels=False, hover=[1]))) == plain


def test_size_and_palette():
    root = svg_of(pulse(dict(BASE, width=300, height=200)))
    assert (root.get("width"), root.get("height")) == ("300", "200")
    same = normalise(pulse(dict(BASE, palette=[])))
    assert same == normalise(pulse(BASE))
    assert svg_of(pulse(BASE)).findall(NS + "path")[0].get("fill") == "#636efa"
    own = svg_of(pulse(dict(BASE, palette=[0x112233])))
    assert {p.get("fill") for p in own.findall(NS + "path")} == {"#112233"}


def test_negative_size_stays_valid():
    root = svg_of(pulse(dict(BASE, width=-40, height=-5, variant="dot")))
    assert (root.get("width"), root.get("height")) == ("320", "240")


def test_negative_values_give_no_negative_radius():
    for variant in ["radial", "dot"]:
        svg = svg_text(pulse({"values": [1, -2, 3], "width": 300, "height": 200, "variant": variant}))
        assert 'r="-' not in svg and "A-" not in svg


@pytest.mark.parametrize("variant", ["radial", "filled", "outlined", "dot", "wave"])
def test_missing_data_still_goes_through_the_finisher(variant):
    page = pulse({"variant": variant})
    assert "<svg" not in page
    assert isinstance(page, str)


def test_unreadable_payload_warns_and_draws_nothing(capfd):
    page = pulse("{not json")
    assert "<svg" not in page
    assert "failed to parse chart input JSON" in capfd.readouterr().err


def test_hover_slots_reach_the_page():
    page = pulse(dict(BASE, hover_json=json.dumps([{"title": "<b>", "kv": [["a", "1"]]}])))
    assert '[{"title":"\\u003cb>","kv":[["a","1"]]}]' in page or '\\u003cb' in page


@pytest.mark.parametrize("variant", ["radial", "dot", "filled", "outlined"])
@pytest.mark.parametrize("extra", [{}, {"show_labels": False}, {"labels": ["a" * 300, "b", "c", "d"]}])
def test_every_mark_card_names_its_label_and_shows_its_value(variant, extra):
    # a missing value draws no mark; a long name is cut on the card as on every title
    p = dict(BASE, values=[2, None, 1, 3], variant=variant, **extra)
    root = svg_of(pulse(p))
    got = [(e.get("data-idx"), e.get("data-lbl"), e.get("data-v")) for e in root.iter() if e.get("data-idx")]
    want = [(str(i), p["labels"][i][:256], f"{v:.2f}") for i, v in enumerate(p["values"]) if v is not None]
    assert got == want


@pytest.mark.parametrize("values", [[1 + i % 5 for i in range(300)], [None if i % 7 == 0 else 2 for i in range(300)]])
def test_a_crowded_wave_names_each_spoke_it_leaves_unnamed_on_a_dot_of_its_own(values):
    labels = [f"spoke {i}" for i in range(len(values))]
    root = svg_of(pulse({"labels": labels, "values": values, "variant": "wave"}))
    # a name cut at the page's edge is whole in its title
    written = {e.findtext(NS + "title") or e.text for e in root.iter(NS + "text")}
    dots = {e.get("data-lbl"): e.get("data-idx") for e in root.iter(NS + "circle") if e.get("data-idx")}
    # a missing value's dot names its spoke and shows no value
    assert all((values[int(e.get("data-idx"))] is None) == (e.get("data-v") is None)
               for e in root.iter(NS + "circle") if e.get("data-idx"))
    # the crowd is thinned, and every spoke is named once, on the page or on its dot's card
    assert 1 < len(written & set(labels)) < len(labels)
    assert written.isdisjoint(dots) and written | set(dots) >= set(labels)
    assert all(labels[int(i)] == name for name, i in dots.items())
