import json
import re
import xml.etree.ElementTree as ET

import pytest

import catalog_kit
import korvanth

NS = "{http://www.w3.org/2000/svg}"

VARIANTS = {
    "basic": ["default", "classic", "layers"],
    "gapped": ["spaced", "isolated", "padded"],
    "horizontal": ["h", "sideways", "left_to_right"],
    "radial": ["sunburst", "polar", "mandala"],
    "rank": ["percentile", "peer_rank", "standing"],
}

ABC = {"labels": ["A", "B", "C"], "parents": ["", "A", "A"], "values": [0, 3, 1],
       "palette": [0x636efa, 0xef553b, 0x00cc96]}


def ic(payload, name="icicle"):
    return korvanth._korv_call(name, json.dumps(payload) if not isinstance(payload, str) else payload)


def svg_of(page):
    return ET.fromstring(page[page.index("<svg"):page.rindex("</svg>") + len("</svg>")])


def normalise(page):
    return re.sub(r"zkp\d+", "zkp#", page)


def cells(root):
    return [e for e in root.iter() if e.get("data-idx") is not None]


def geom(e):
    return tuple(float(e.get(k)) for k in ("x", "y", "width", "height"))


def texts(root):
    return [e for e in root.iter(NS + "text")]


def hover_of(page):
    i = page.index("var data=") + len("var data=")
    return json.JSONDecoder().raw_decode(page[i:])[0]


def test_names_and_aliases_reach_the_icicle():
    base = normalise(ic(ABC, "build_icicle"))
    assert base
    for alias in ["icicle", "icicle_chart", "icicle_family", "icicles"]:
        assert normalise(ic(ABC, alias)) == base
    assert "build_icicle" in korvanth._korv_list()


def variant_of(word):
    return normalise(ic(dict(ABC, variant=word)))


@pytest.mark.parametrize("variant", list(VARIANTS))
def test_every_variant_word_and_alias(variant):
    base = variant_of(variant)
    for alias in VARIANTS[variant] + ["fr_" + variant, "en-" + variant]:
        assert variant_of(alias) == base, alias


@pytest.mark.parametrize("word", ["H", "Radial", "sun_burst", "fr_", "", "fr", "en_fr_radial"])
def test_other_words_give_basic(word):
    assert variant_of(word) == variant_of("basic")


def test_prefixed_aliases_of_radial():
    assert variant_of("fr_radial") == variant_of("radial") == variant_of("en-sunburst")


def test_variants_differ():
    assert len({variant_of(v) for v in VARIANTS}) == 5


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("title", ["", "Org <&> \"chart\" 'x'"])
def test_every_variant_is_well_formed_and_escapes(variant, title):
    payload = {"title": title, "variant": variant,
               "labels": ["R&D <x>", "Über", "a\"b", "deep", "deeper"],
               "parents": ["", "R&D <x>", "R&D <x>", "Über", "deep"], "values": [1, 5, 3, 2, 1]}
    page = ic(payload)
    root = svg_of(page)
    assert len(cells(root)) == 5
    assert "<x>" not in page[page.index("<svg"):page.index("</svg>")]
    lbls = [c.get("data-lbl") for c in cells(root)]
    assert "R&D <x>" in lbls and 'a"b' in lbls


def test_basic_worked_example():
    root = svg_of(ic(ABC))
    assert root.get("width") == "760" and root.get("height") == "520"
    assert root.get("data-zk") == "4,8,752,508"
    a, b, c = cells(root)
    assert geom(a) == (4, 8, 752, 254) and a.get("fill") == "#636efa"
    assert geom(b) == (4, 262, 564, 254) and b.get("fill") == "#ef553b"
    assert geom(c) == (568, 262, 188, 254) and c.get("fill") == "#00cc96"
    assert a.get("stroke") == "#fff" and a.get("stroke-width") == "1"
    labels = texts(root)
    assert [t.text for t in labels] == ["A", "B", "C"]
    # white where it reads on the cell at 3:1, else the dark ink (the green)
    for t, cell, ink in zip(labels, (a, b, c), ("#fff", "#fff", "#1a202c")):
        assert t.get("fill") == ink and t.get("font-size") == "11"
        assert float(t.get("x")) == float(cell.get("x")) + 6
        assert float(t.get("y")) == float(cell.get("y")) + 131


def test_data_attributes():
    root = svg_of(ic(ABC))
    a, _, c = cells(root)
    assert [a.get(k) for k in ("data-idx", "data-y", "data-kv-pct", "data-path", "data-lbl")] == \
        ["0", "4.00", "100.00%", ".0.", "A"]
    assert [c.get(k) for k in ("data-idx", "data-y", "data-kv-pct", "data-path", "data-lbl")] == \
        ["2", "1.00", "25.00%", ".0.2.", "C"]


def test_two_roots_share():
    root = svg_of(ic({"labels": ["P", "Q"], "parents": ["", ""], "values": [1, 2]}))
    assert cells(root)[1].get("data-kv-pct") == "66.67%"


def test_all_zero_values():
    root = svg_of(ic({"labels": ["A", "B"], "parents": ["", "A"], "values": [0, 0], "variant": "radial"}))
    # Zero spans are not drawn in the radial layout; the rect layouts skip them too.
    assert cells(root) == []
    root = svg_of(ic({"labels": ["A"], "parents": [""], "values": [0], "variant": "gapped"}))
    assert cells(root) == []


def test_gapped_worked_example():
    root = svg_of(ic(dict(ABC, variant="gapped")))
    a, b, c = cells(root)
    assert geom(a) == (6, 9, 748, 252) and geom(b) == (6, 263, 560, 252) and geom(c) == (570, 263, 184, 252)
    for e in (a, b, c):
        assert e.get("rx") == "3" and e.get("stroke") is None


def test_horizontal_worked_example():
    root = svg_of(ic(dict(ABC, variant="horizontal")))
    a, b, c = cells(root)
    assert geom(a) == (4, 8, 376, 508) and geom(b) == (380, 8, 376, 381) and geom(c) == (380, 389, 376, 127)
    t = texts(root)
    assert t[0].get("text-anchor") == "middle" and t[0].get("font-size") == "10"
    assert float(t[0].get("x")) == 4 + 188


def test_radial_worked_example():
    root = svg_of(ic(dict(ABC, variant="radial")))
    a, b, c = cells(root)
    assert a.get("d") == ("M 262.00,260.00 A 118.00,118.00 0 1,1 498.00,260.00 "
                          "A 118.00,118.00 0 1,1 262.00,260.00 Z")
    assert b.get("d").startswith("M 380.00,142.00 L 380.00,24.00 A 236.00,236.00 0 1,1 ")
    assert [(t.get("x"), t.get("y")) for t in texts(root)] == \
        [("380.00", "322.00"), ("505.16", "388.16"), ("254.84", "137.84")]


def test_radial_small_chart_keeps_floor_radius():
    root = svg_of(ic(dict(ABC, variant="radial", width=200, height=100)))
    assert cells(root)[0].get("d").startswith("M 85.00,50.00 A 15.00,15.00")
    assert len(texts(root)) == 3


def test_rank_worked_example():
    root = svg_of(ic(dict(ABC, variant="rank")))
    assert [e.get("fill") for e in cells(root)] == ["#ef4444", "#ef4444", "#6366f1"]
    root = svg_of(ic({"labels": ["A", "B", "C", "D"], "parents": ["", "A", "A", "nobody"],
                      "values": [0, 3, 1, 10], "variant": "rank"}))
    assert len(cells(root)) == 3
    assert cells(root)[0].get("fill") == "#6366f1"


def test_rank_with_nan_values_still_draws():
    page = ic('{"labels":["A","B","C","D"],"parents":["","A","A","A"],"values":[1,NaN,2,1],"variant":"rank"}')
    assert len(cells(svg_of(page))) >= 1


def test_depth_lightening():
    labels = ["d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7"]
    parents = [""] + labels[:-1]
    root = svg_of(ic({"labels": labels, "parents": parents, "values": [1] * 8, "palette": [0x111111, 0x636efa]}))
    fills = [e.get("fill") for e in cells(root)]
    assert fills == ["#111111", "#636efa", "#7a84fb", "#929afc", "#a9affc", "#c1c5fd", "#c4c8fd", "#c4c8fd"]


def test_title_and_sizes():
    root = svg_of(ic(dict(ABC, title="T")))
    assert root.get("data-zk") == "4,38,752,478"
    title = texts(root)[0]
    assert title.text == "T" and title.get("x") == "380" and title.get("y") == "24"
    assert title.get("font-weight") == "700"
    root = svg_of(ic(dict(ABC, width=300)))
    assert (root.get("width"), root.get("height")) == ("300", "520")


@pytest.mark.parametrize("variant", list(VARIANTS))
def test_negative_sizes_draw_the_least_page(variant):
    root = svg_of(ic(dict(ABC, variant=variant, width=-50, height=-10)))
    assert (root.get("width"), root.get("height")) == ("320", "240")
    for e in cells(root):
        for k in ("width", "height"):
            if e.get(k) is not None:
                assert not e.get(k).startswith("-")


@pytest.mark.parametrize("payload", [
    {"labels": ["A", "B"], "values": [1, 2]},
    {"labels": ["A", "B"], "parents": [], "values": [1, 2]},
    {"labels": ["A", "B"], "parents": ["x", "A"], "values": [1, 2]},
    {},
])
def test_no_tree_gives_no_chart(payload):
    assert "<svg" not in ic(payload)


def test_bad_json_gives_no_chart(capfd):
    assert "<svg" not in ic("[1, 2]")
    assert "failed to parse chart input JSON" in capfd.readouterr().err


def test_cycles_and_self_parents_end_and_are_left_out():
    root = svg_of(ic({"labels": ["R", "S", "X", "Y"], "parents": ["", "S", "Y", "X"], "values": [1, 1, 1, 1]}))
    assert [e.get("data-idx") for e in cells(root)] == ["0"]


def test_last_label_wins_and_paths():
    root = svg_of(ic({"labels": ["X", "Y", "X", "Z"], "parents": ["", "", "", "X"], "values": [1, 1, 1, 1]}))
    z = [e for e in cells(root) if e.get("data-lbl") == "Z"][0]
    assert z.get("data-path") == ".2.3."


def test_labels_are_cut_to_the_cell():
    root = svg_of(ic({"labels": ["R", "Engineering", "x"], "parents": ["", "R", "R"],
                      "values": [0, 52, 700], "width": 760 + 0, "palette": [1, 2, 3]}))
    # PW 752: the Engineering cell is 52 * 752 / 752 pixels wide; its name
    # starts 6 px in, at 11 px, and stops at the cell's edge
    eng = [t for t in texts(root) if t.text and t.text.startswith("Engin")]
    assert [t.text for t in eng] == ["Engin\u2026"]
    assert catalog_kit.drawn_width(eng[0].text, 11.0, False) <= 52 - 6 < catalog_kit.drawn_width("Engine\u2026", 11.0, False)


def test_hover_slots_and_deep_chain():
    n = 3000
    labels = [f"n{i}" for i in range(n)]
    parents = [""] + labels[:-1]
    slots = [{"title": f"t{i}"} for i in range(n)]
    page = ic({"labels": labels, "parents": parents, "values": [1] * n, "hover_json": json.dumps(slots)})
    assert hover_of(page)[5]["title"] == "t5"
    assert len(cells(svg_of(page))) == n


def test_orientation_does_not_pick_horizontal():
    page = ic(dict(ABC, orientation="h"))
    a, b, _ = cells(svg_of(page))
    assert float(b.get("y")) > float(a.get("y"))


def chain(n):
    """A chain of n nodes listed deepest first, so positions differ from depths."""
    labels = [f"n{d}" for d in reversed(range(n))]
    parents = ["" if d == 0 else f"n{d - 1}" for d in reversed(range(n))]
    return {"labels": labels, "parents": parents, "values": [1] * n}


def full_path(n, depth):
    return "." + "".join(f"{n - 1 - d}." for d in range(depth + 1))


@pytest.mark.parametrize("depth,path", [
    (0, full_path(40, 0)),
    (31, full_path(40, 31)),          # 32 positions: written in full
    (32, full_path(40, 31) + "~"),    # deeper: the path of its depth-31 ancestor and the marker
    (39, full_path(40, 31) + "~"),
])
def test_deep_paths_stop_at_a_fixed_depth(depth, path):
    root = svg_of(ic(chain(40)))
    got = {e.get("data-lbl"): e.get("data-path") for e in cells(root)}
    assert got[f"n{depth}"] == path


def test_cut_paths_keep_their_ancestors_as_prefixes_and_branches_apart():
    p = chain(40)
    # a second branch forks at depth 31 and goes on below it
    p["labels"] += ["x31", "x32"]
    p["parents"] += ["n30", "x31"]
    p["values"] += [1, 1]
    got = {e.get("data-lbl"): e.get("data-path") for e in cells(svg_of(ic(p)))}
    for d in range(31):
        assert got["n39"].startswith(got[f"n{d}"]) and got["x32"].startswith(got[f"n{d}"])
    assert got["n39"] == got["n32"] != got["n31"]
    assert not got["x32"].startswith(got["n31"]) and not got["n39"].startswith(got["x31"])


def test_a_long_chain_makes_a_bounded_page():
    # every ancestor on every cell made this 241 MB
    page = ic(chain(10000))
    assert page.count("data-path=") == 10000
    assert len(page) < 12 * 2**20
