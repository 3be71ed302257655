import json
import re
import subprocess
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"


def call(name, payload):
    return korvanth._korv_call(name, json.dumps(payload) if not isinstance(payload, str) else payload)


def svg_of(page):
    return ET.fromstring(page[page.index("<svg"):page.index("</svg>") + len("</svg>")])


def hover_data(page):
    m = re.search(r"var data=(\[.*?\]);", page, re.S)
    return json.loads(m.group(1))


def marked(page):
    """data-idx -> set of fills of its paths."""
    out = {}
    for p in svg_of(page).iter(NS + "path"):
        if "data-idx" in p.attrib:
            out.setdefault(int(p.get("data-idx")), set()).add(p.get("fill"))
    return out


def first_fill_of(page, idx):
    return next(iter(marked(page)[idx]))


@pytest.mark.parametrize("name", ["build_choropleth", "choropleth", "choropleth_chart", "choropleth_map",
                                  "choropleths", "geo_map"])
def test_choropleth_names(name):
    page = call(name, {"labels": ["FR"], "values": [1]})
    assert 'data-idx="0"' in page and "#0f0f1e" in page


@pytest.mark.parametrize("name", ["build_bubble_map", "bubble_map", "bubble_map_chart", "bubblemap",
                                  "geo_bubble", "geo_bubble_map"])
def test_bubble_map_names(name):
    page = call(name, {"labels": ["FR"], "values": [1]})
    assert 'data-idx="0"' in page and "#0d1117" in page


CHORO = [
    ("ramp across the ceiling", ["FR", "DE", "IT", "ES", "PT"], [0, 25, 50, 75, 100],
     ["rgb(0,0,255)", "rgb(0,127,127)", "rgb(127,255,0)", "rgb(255,127,0)", "rgb(255,0,0)"]),
    ("ceiling at least 1", ["FR", "DE"], [0.2, 0.5], ["rgb(0,102,153)", "rgb(127,255,0)"]),
    ("unlabelled values raise the ceiling", ["FR", "DE", "extra"], [10, 20, 40],
     ["rgb(0,127,127)", "rgb(127,255,0)", None]),
    ("negative is blue", ["FR"], [-5], ["rgb(0,0,255)"]),
    ("by name, any case", ["france", "GERMANY"], [0, 1], ["rgb(0,0,255)", "rgb(255,0,0)"]),
]


@pytest.mark.parametrize("case", CHORO, ids=[c[0] for c in CHORO])
def test_choropleth_colours(case):
    _, labels, values, fills = case
    page = call("choropleth", {"labels": labels, "values": values})
    got = marked(page)
    for i, f in enumerate(fills):
        if f is None:
            assert i not in got
        else:
            assert got[i] == {f}, (i, got.get(i))
    # Labels beyond the values are dropped, every kept label has its tooltip.
    assert len(hover_data(page)) == min(len(labels), len(values))


def test_choropleth_tooltips_and_unknown_labels():
    page = call("choropleth", {"labels": ["XX", "FR", "Brazil"], "values": [5, 6.5, 7]})
    data = hover_data(page)
    assert [d["title"] for d in data] == ["XX", "FR", "Brazil"]
    assert data[1]["kv"] == [["Valeur", "6.50"]]
    assert set(marked(page)) == {1, 2}
    assert "data-index" not in page
    # Every country of the map is drawn in the base layer.
    base = [p for p in svg_of(page).iter(NS + "path") if p.get("fill") == "#1a1a2e"]
    assert len(base) > 1000


def test_map_pages_from_hover_json_and_sizes():
    slots = [{"title": "custom", "kv": [["k", "v"]]}]
    for name in ("choropleth", "bubble_map"):
        page = call(name, {"labels": ["FR"], "values": [1], "hover_json": json.dumps(slots), "width": 800})
        assert hover_data(page)[0]["title"] == "custom"
        svg = svg_of(page)
        assert (svg.get("width"), svg.get("height"), svg.get("viewBox")) == ("800", "600", "0 0 800 600")
        xs = [float(v) for p in svg.iter(NS + "path") for v in re.findall(r"[ML](-?[\d.]+),", p.get("d"))]
        assert max(xs) <= 800.0 and max(xs) > 790


@pytest.mark.parametrize("name", ["choropleth", "bubble_map"])
@pytest.mark.parametrize("payload", [{}, {"labels": ["FR"]}, {"values": [1]}, {"labels": [], "values": [1]},
                                     "not json"])
def test_map_without_entries_gives_no_svg(name, payload):
    page = call(name, payload)
    assert "<svg" not in page


def test_bubble_map_colours_codes_and_tooltips():
    page = call("bubble_map", {"labels": ["FR", "de", "Brazil"], "values": [1, 2, 3]})
    assert marked(page) == {0: {"rgb(99,102,241)"}, 1: {"rgb(244,63,94)"}, 2: {"rgb(16,185,129)"}}
    texts = [t.text for t in svg_of(page).iter(NS + "text")]
    assert texts[-3:] == ["FR", "DE", "BR"]
    assert [d["kv"] for d in hover_data(page)] == [[["Valeur", "1.00"]], [["Valeur", "2.00"]], [["Valeur", "3.00"]]]
    page = call("bubble_map", {"labels": ["XX", "FR"], "values": [5, 6]})
    assert marked(page) == {1: {"rgb(244,63,94)"}}
    assert len(hover_data(page)) == 2
    # Three labels, two values: the third label is not drawn.
    page = call("bubble_map", {"labels": ["FR", "DE", "IT"], "values": [1, 2]})
    assert set(marked(page)) == {0, 1}


def test_bubble_map_code_label_sits_on_the_country():
    page = call("bubble_map", {"labels": ["FR"], "values": [1], "width": 1010, "height": 666})
    t = [t for t in svg_of(page).iter(NS + "text") if t.text == "FR"][0]
    # Mainland France spans about 478..492 by 155..185 in this frame.
    assert 470 < int(t.get("x")) < 495 and 150 < int(t.get("y")) < 190


def test_map_label_text_is_escaped():
    page = call("choropleth", {"title": "<b>&", "labels": ["<FR>"], "values": [1]})
    assert "<b>&" not in page
    assert hover_data(page)[0]["title"] == "<FR>"


def globe_vars(page):
    """The header values of the 3D page, run in node as the browser would."""
    start = page.index("<script>(function(){") + len("<script>(function(){")
    body = page[start:page.index("\nvar yaw=0.785,pitch=0.6,zoom=1.0")]
    code = ("process.stdout.write(JSON.stringify((function(){" + body
            + "\nreturn {X:X,Y:Y,Z:Z,C:C,CL:CL,SCENE:SCENE,BG:BG,M:M};})()));")
    r = subprocess.run(["node"], input=code, capture_output=True, text=True, timeout=30)
    assert r.returncode == 0, r.stderr
    return json.loads(r.stdout)


@pytest.mark.parametrize("name", ["build_globe3d_chart", "globe", "globe3d", "globe3d_chart", "globe_3d"])
def test_globe_names(name):
    page = call(name, {"lats": [10, 20, -10], "lons": [5, 15, -20], "values": [100, 200, 150]})
    assert "var MAP=[[" in page and "<canvas" in page


GLOBE = [
    ("shortest list wins", {"lats": [1, 2, 3, 4, 5], "lons": [1, 2, 3], "values": [1, 2, 3, 4]},
     {"X": [1, 2, 3], "CL": ["Point 1", "Point 2", "Point 3"], "C": [0, 1, 2], "SCENE": "default", "M": 15}),
    ("empty point labels make their own", {"lats": [1], "lons": [2], "values": [3], "point_labels": []},
     {"X": [2], "Y": [1], "Z": [3], "CL": ["Point 1"]}),
    ("point labels passed whatever their length", {"lats": [1, 2, 3], "lons": [1, 2, 3], "values": [1, 2, 3],
                                                  "point_labels": ["a"]}, {"CL": ["a"]}),
    ("terrain", {"lats": [1], "lons": [1], "values": [1], "scene": "mountain"}, {"SCENE": "terrain"}),
    ("background", {"lats": [1], "lons": [1], "values": [1], "bg_color": "#101010"}, {"BG": "#101010"}),
    ("no background", {"lats": [1], "lons": [1], "values": [1], "background": "none"}, {"BG": "transparent"}),
]


@pytest.mark.parametrize("case", GLOBE, ids=[c[0] for c in GLOBE])
def test_globe_payload(case):
    _, payload, want = case
    got = globe_vars(call("globe", payload))
    for k, v in want.items():
        assert got[k] == v, k


@pytest.mark.parametrize("payload", [{"lons": [1], "values": [1]}, {"lats": [1], "values": [1]},
                                     {"lats": [1], "lons": [1]}, "nope"])
def test_globe_without_points_writes_no_scene(payload):
    assert "<canvas" not in call("globe", payload)


def test_globe_texts_stay_inside_the_script():
    page = call("globe", {"title": "</script><b>", "lats": [1], "lons": [1], "values": [1],
                          "point_labels": ["</script>\"'\n"]})
    assert page.count("</script>") == page.count("<script")
    assert globe_vars(page)["CL"] == ["</script>\"'\n"]


# Data sets such as gapminder key countries by three-letter codes.
@pytest.mark.parametrize("name", ["choropleth", "bubble_map"])
def test_three_letter_codes_mark_the_same_countries_as_two_letter_ones(name, capfd):
    values = [3, 2, 1]
    by_three = call(name, {"labels": ["USA", "fra", "DEU"], "values": values})
    by_two = call(name, {"labels": ["US", "FR", "DE"], "values": values})
    assert set(marked(by_three)) == {0, 1, 2}
    assert [first_fill_of(by_three, i) for i in range(3)] == [first_fill_of(by_two, i) for i in range(3)]
    assert capfd.readouterr().err == ""


@pytest.mark.parametrize("name,call_name", [("choropleth", "build_choropleth"), ("bubble_map", "build_bubble_map")])
@pytest.mark.parametrize("labels,line", [
    (["FR", "Atlantis", "DE"], "1 of 3 labels name no country ('Atlantis')"),
    (["Atlantis"], "1 of 1 label names no country ('Atlantis')"),
    (["a", "FRA", "b\nc", "d", "e"], "4 of 5 labels name no country ('a', 'b\\nc', 'd', ...)"),
    # each label cut as a parse failure cuts a text it quotes
    (["x" * 100000, "y" * 100000, "z" * 100000], "3 of 3 labels name no country (" + ", ".join(
        f"'{c * 200}\u2026' (cut to its first 200 characters of 100000 bytes)" for c in "xyz") + ")"),
])
def test_labels_that_name_no_country_are_counted_on_one_line(name, call_name, labels, line, capfd):
    page = call(name, {"labels": labels, "values": [1] * len(labels)})
    assert page
    err = [ln for ln in capfd.readouterr().err.splitlines() if ln]
    assert err == [f"korvanth: {call_name}: {line}; a label is a country's English name or its ISO 3166-1 two- or "
                   "three-letter code"]


# Rows that name the same country: the country is drawn once, from its last
# row, and that row's tooltip lists the others (the last few of many).
REPEATED = [
    ("RUS", ["RUS"] * 10000, {"RU": 10000}),
    ("USA", ["USA"] * 10000, {"US": 10000}),
    ("mixed", ["RUS", "USA", "FR", "Atlantis", "de"] * 2000, {"RU": 2000, "US": 2000, "FR": 2000, "DE": 2000}),
]


@pytest.mark.parametrize("name,call_name", [("choropleth", "build_choropleth"), ("bubble_map", "build_bubble_map")])
@pytest.mark.parametrize("case", REPEATED, ids=[c[0] for c in REPEATED])
def test_a_country_named_by_many_rows_is_drawn_once(name, call_name, case, capfd):
    _, labels, rows = case
    text = json.dumps({"labels": labels, "values": list(range(len(labels)))}, separators=(",", ":"))
    page = call(name, text)
    err = capfd.readouterr().err
    assert len(page) <= max(1 << 20, 200 * len(text))
    # one mark per country, from the last row naming it
    last = {}
    for i, label in enumerate(labels):
        if label != "Atlantis":
            last[label.upper()] = i
    assert set(marked(page)) == set(last.values())
    if name == "bubble_map":
        codes = [t.text for t in svg_of(page).iter(NS + "text")]
        assert sorted(codes) == sorted(rows)
    tips = hover_data(page)
    assert len(tips) == len(labels)
    for label, i in last.items():
        kv = dict(tips[i]["kv"])
        assert kv["Valeur"] == f"{i}.00"
        assert kv["Rows"] == f"{[x.upper() for x in labels].count(label)} (the last 8 listed)"
        # the rows just before the drawn one, by their place in the lists
        listed = [k for k, _ in tips[i]["kv"] if k.startswith("Row ")]
        assert len(listed) == 7 and kv[listed[-1]] == f"{int(listed[-1][4:])}.00"
        assert all(labels[int(k[4:])].upper() == label for k in listed)
    said = [ln for ln in err.splitlines() if "more than one row" in ln]
    assert len(said) == 1
    for code, n in list(rows.items())[:3]:
        assert f"{code} {n} rows" in said[0]
    assert said[0].startswith(f"korvanth: {call_name}: {len(rows)} countr")


def test_two_rows_of_one_country_list_both():
    page = call("choropleth", {"labels": ["FR", "DE", "fr"], "values": [10, 20, 30]})
    assert set(marked(page)) == {1, 2}
    assert hover_data(page)[2]["kv"] == [["Valeur", "30.00"], ["Rows", "2"], ["Row 0", "10.00"]]
    # the colour is the last row's, as when the last row lay on top
    assert first_fill_of(page, 2) == "rgb(255,0,0)"
