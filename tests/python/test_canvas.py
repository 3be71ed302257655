import ast
import json
import math
import os
import re
import stat

import pytest

import korvanth

Canvas = korvanth.Canvas
NAN, INF = float("nan"), float("inf")


def page(w=800, h=400, extra=""):
    return korvanth.Chart(html=f'<!DOCTYPE html><html><body><svg width="{w}" height="{h}"{extra}></svg></body></html>')


def state(cv):
    return json.loads(cv.to_json())


def elements(cv):
    return [(next(iter(e)), next(iter(e.values()))) for e in state(cv)["elements"]]


@pytest.fixture
def home(tmp_path, monkeypatch):
    monkeypatch.setenv("HOME", str(tmp_path))
    monkeypatch.delenv("USERPROFILE", raising=False)
    return tmp_path


# ---------------------------------------------------------------- pinned examples

def _placed_page():
    cv = Canvas(800, 600)
    cv.place(page(800, 400), 0, 0, 400, 300)
    return cv.build().html


def _first_arrow_marker():
    cv = Canvas(100, 100)
    cv.arrow(0, 0, 10, 10)
    return re.search(r'<marker id="(zk-arr-\d+)"', cv.build().html).group(1)


PINNED = [
    ("empty document lines", lambda: len(Canvas(800, 600).to_json().split("\n")), 13),
    ("polar 0", lambda: Canvas(1, 1).polar(100, 100, 50, 0), (100.0, 50.0)),
    ("polar 90", lambda: Canvas(1, 1).polar(100, 100, 50, 90), (150.0, 100.0)),
    ("polar 180", lambda: Canvas(1, 1).polar(100, 100, 50, 180), (100.0, 150.0)),
    ("grid names", lambda: Canvas(1, 1).grid(0, 0, 300, 200, 2, 3),
     ["cell_0_0", "cell_0_1", "cell_0_2", "cell_1_0", "cell_1_1", "cell_1_2"]),
    ("placed box", lambda: "left:0.00px;top:50.00px;width:800.00px;height:400.00px" in _placed_page(), True),
    ("placed scale", lambda: "transform:scale(0.50000000)" in _placed_page(), True),
]


@pytest.mark.parametrize("label,fn,want", PINNED, ids=[p[0] for p in PINNED])
def test_pinned_examples(label, fn, want):
    assert fn() == want


def test_grid_slot_rect_and_gaps():
    cv = Canvas(1, 1)
    cv.grid(0, 0, 300, 200, 2, 3)
    assert cv.slot_rect("cell_1_2") == (200.0, 100.0, 100.0, 100.0)
    cv.grid(10, 10, 100, 50, 1, 2, gap_x=10)
    assert cv.slot_rect("cell_0_0") == (10.0, 10.0, 45.0, 50.0)
    assert cv.slot_rect("cell_0_1") == (65.0, 10.0, 45.0, 50.0)
    assert Canvas(1, 1).grid(0, 0, 10, 10, 0, 0) == ["cell_0_0"]
    assert cv.slot_rect("nope") is None


def test_first_arrow_marker_is_numbered_from_zero():
    # Run in a fresh interpreter: the counter is process-wide.
    import subprocess, sys
    code = ("import korvanth,re\ncv=korvanth.Canvas(100,100)\ncv.arrow(0,0,10,10,head_size=4)\n"
            "h=cv.build().html\nprint(re.search(r'<marker[^>]*>', h).group(0))")
    env = dict(os.environ, PYTHONPATH=os.path.dirname(korvanth.__file__))
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env).stdout
    assert 'id="zk-arr-0"' in out
    assert 'markerWidth="10.0" markerHeight="10.0" refX="9.5" refY="5.0"' in out


# ---------------------------------------------------------------- construction

@pytest.mark.parametrize("args,kwargs,exc", [
    ((4294967296, 1), {}, OverflowError),
    ((-1, 1), {}, OverflowError),
    ((10.0, 10), {}, TypeError),
    ((10, 10), {"bg": 7}, TypeError),
    ((10,), {}, TypeError),
    ((10, 10), {"colour": "red"}, TypeError),
])
def test_constructor_refusals(args, kwargs, exc):
    with pytest.raises(exc):
        Canvas(*args, **kwargs)
    with pytest.raises(exc):
        korvanth.canvas(*args, **kwargs)


def test_constructor_size_messages():
    with pytest.raises(OverflowError, match="^out of range integral type conversion attempted$"):
        Canvas(4294967296, 1)
    with pytest.raises(TypeError, match="^argument 'width': 'float' object cannot be interpreted as an integer$"):
        Canvas(10.0, 10)


def test_constructor_forms_agree():
    assert Canvas(800, 600).to_json() == korvanth.canvas(800, 600).to_json()
    assert state(Canvas(height=300, width=400))["width"] == 400
    assert state(Canvas(4294967295, 1))["width"] == 4294967295
    assert state(Canvas(1, 1, bg="transparent"))["background"] == "transparent"
    assert Canvas.__text_signature__ == '(width, height, bg="#0a0a0f")'
    methods = [m for m in dir(Canvas) if not m.startswith("_")]
    assert len(methods) == 49


# ---------------------------------------------------------------- drawing

def test_drawing_methods_return_positions():
    cv = Canvas(800, 600)
    assert cv.text("Title", 10, 20) == 0
    assert cv.arc(0, 0, 10, 0, 90) == 1
    assert cv.gradient("g", "#fff", "#000") is None
    assert cv.wedge(0, 0, 0, 10, 0, 90) == 3
    assert cv.radial_gradient("r", "#fff", "#000") is None
    calls = [lambda: cv.line(0, 0, 1, 1), lambda: cv.curve([[0, 0], [1, 1]]), lambda: cv.connector(0, 0, 1, 1),
             lambda: cv.circle(0, 0, 1), lambda: cv.ring(0, 0, 1, 2), lambda: cv.rect(0, 0, 1, 1),
             lambda: cv.polygon([[0, 0]]), lambda: cv.path("M0 0"), lambda: cv.arrow(0, 0, 1, 1),
             lambda: cv.annotate("a", 0, 0, 1, 1), lambda: cv.ribbon(0, 0, 1, 0, 10, 20, 30)]
    assert [f() for f in calls] == list(range(5, 16))


@pytest.mark.parametrize("word,tag", [("bg", "Bg"), ("BG", "Fg"), ("Bg", "Fg"), ("background", "Fg"), ("", "Fg"),
                                      ("fg", "Fg")])
def test_layer_words(word, tag):
    cv = Canvas(1, 1)
    cv.arc(0, 0, 1, 0, 90, layer=word)
    assert elements(cv)[0][1]["layer"] == tag


def test_point_pairs_and_refusals():
    cv = Canvas(1, 1)
    cv.curve(points=[[0, 0], [1], [2, 3, 4], []])
    cv.curve(points=[(0, 0), (5, 5)])
    cv.polygon(points=[])
    got = [f["pts"] for _, f in elements(cv)]
    assert got == [[[0.0, 0.0], [2.0, 3.0]], [[0.0, 0.0], [5.0, 5.0]], []]
    assert '"pts": []' in cv.to_json()
    for bad in ["abc", [["a", 1]], ["ab"], 5]:
        with pytest.raises(TypeError):
            cv.curve(points=bad)
    with pytest.raises(TypeError, match="argument 'content'"):
        cv.text(float("nan"), 0, 0)
    with pytest.raises(TypeError, match="argument 'x'"):
        cv.text("a", "1", 0)
    assert len(elements(cv)) == 3


@pytest.mark.parametrize("value,text", [(1e16, "1e+16"), (250.0, "250.0"), (0.00001, "0.00001"), (0.000001, "1e-6"),
                                        (-0.0, "-0.0"), (1e15, "1000000000000000.0"), (100, "100.0")])
def test_element_number_forms(value, text):
    cv = Canvas(1, 1)
    cv.rect(value, 0, 1, 1)
    assert f'"x": {text},' in cv.to_json()


def test_text_escapes_and_groups():
    cv = Canvas(1, 1)
    cv.text('q"b\\n\nc\x01', 0, 0)
    cv.line(0, 0, 10, 10, hover_group="g1")
    cv.circle(0, 0, 1, name="a")
    cv.circle(0, 0, 2, name="a")
    doc = cv.to_json()
    assert r'"content": "q\"b\\n\nc\u0001"' in doc
    els = elements(cv)
    assert els[0][1]["group"] == "" and els[1][1]["group"] == "g1"
    assert cv.element_ref("a") == 3 and els[2][1]["name"] == "a"


# ---------------------------------------------------------------- voronoi

def test_voronoi_cells():
    cv = Canvas(1, 1)
    assert cv.voronoi([[25, 25], [75, 25]], 0, 0, 100, 50) == [0, 1]
    (t0, c0), (t1, c1) = elements(cv)
    assert (t0, c0["name"], c1["name"]) == ("Polygon", "cell0", "cell1")
    assert c0["pts"] == [[0.0, 0.0], [50.0, 0.0], [50.0, 50.0], [0.0, 50.0]]
    assert c1["pts"] == [[50.0, 0.0], [100.0, 0.0], [100.0, 50.0], [50.0, 50.0]]
    cases = [
        (dict(sites=[[10, 10]]), [("cell0", "none", [[0.0, 0.0], [100.0, 0.0], [100.0, 50.0], [0.0, 50.0]])]),
        (dict(sites=[[1], [25, 25]]), [("cell0", "none", None)]),
        (dict(sites=[[10, 10], [20, 20], [30, 30]], fills=["red"]),
         [("cell0", "red", None), ("cell1", "none", None), ("cell2", "none", None)]),
        (dict(sites=[[10, 10], [10, 10]]), [("cell0", "none", None), ("cell1", "none", None)]),
        (dict(sites=[[10, 10], [20, 20]], name_prefix=""), [("0", "none", None), ("1", "none", None)]),
        (dict(sites=[[5000, 25], [50, 25], [-5000, 25]]), [("cell1", "none", None)]),
        (dict(sites=[]), []),
    ]
    for kw, want in cases:
        cv = Canvas(1, 1)
        sites = kw.pop("sites")
        cv.voronoi(sites, 0, 0, 100, 50, **kw)
        got = [(f["name"], f["fill"], f["pts"]) for _, f in elements(cv)]
        assert [(n, fl) for n, fl, _ in got] == [(n, fl) for n, fl, _ in want], kw
        for (_, _, pts), (_, _, wpts) in zip(got, want):
            if wpts is not None:
                assert pts == wpts


def test_voronoi_cells_match_scipy():
    spatial = pytest.importorskip("scipy.spatial")
    import random
    rng = random.Random(5)
    sites = [[rng.uniform(0, 400), rng.uniform(0, 300)] for _ in range(2000)]
    cv = Canvas(1, 1)
    assert len(cv.voronoi(sites, 0, 0, 400, 300)) == len(sites)
    cells = {f["name"]: f["pts"] for _, f in elements(cv)}
    diagram = spatial.Voronoi(sites)
    checked = 0
    for i in range(len(sites)):
        region = diagram.regions[diagram.point_region[i]]
        if not region or -1 in region:
            continue
        want = [tuple(diagram.vertices[v]) for v in region]
        if not all(0 < x < 400 and 0 < y < 300 for x, y in want):
            continue
        got = cells[f"cell{i}"]
        # Every corner scipy names is one of the cell's, and every point of
        # the cell is one of scipy's corners or on a side between two.
        for x, y in want:
            assert min(math.hypot(x - a, y - b) for a, b in got) < 1e-6, i
        assert len(got) >= len(want)
        checked += 1
    assert checked > 1500


@pytest.mark.parametrize("args, words", [
    ((0, 0, 400, 300, 10000, 10000), ["10000 rows by 10000 columns", "more than 1000000 cells"]),
    ((0, 0, 400, 300, 1000, 10), ["1000 rows by 10 columns in 400 x 300 px", "cells of 40 x 0.3 px",
                                  "at least 1 px"]),
    ((0, 0, 100, 100, 2, 2, 200), ["cells of -50 x 50 px"]),
    ((0, 0, 100, 100, 1 << 40, 1 << 40), ["more than 1000000 cells"]),
])
def test_grid_refuses_cells_under_a_pixel_and_past_the_cap(args, words):
    cv = Canvas(1, 1)
    with pytest.raises(ValueError) as e:
        cv.grid(*args)
    for w in words:
        assert w in str(e.value)
    assert cv.grid(0, 0, 400, 300, 300, 400)[-1] == "cell_299_399"  # cells of exactly 1 px


def test_grid_of_the_largest_size():
    assert len(Canvas(1, 1).grid(0, 0, 1000, 1000, 1000, 1000)) == 1_000_000


# ---------------------------------------------------------------- placement and pins

@pytest.mark.parametrize("svg,box,native", [
    ('<svg width="800" height="500">', (10, 10), (800.0, 500.0)),
    ('<svg width="100%" viewBox="0 0 640 480">', (10, 10), (640.0, 480.0)),
    ('<svg width="100%" viewBox="0,0,640,480">', (10, 10), (640.0, 480.0)),
    ('<svg width="0" height="0" viewBox="0 0 640 480">', (30, 20), (30.0, 20.0)),
    ('<svg viewBox="0 0 640">', (30, 20), (30.0, 20.0)),
    ('<p>no svg</p>', (0, -5), (1.0, 1.0)),
    ('<svg stroke-width="2" width="300" height="200">', (5, 5), (300.0, 200.0)),
])
def test_chart_page_native_size(svg, box, native):
    cv = Canvas(1, 1)
    cv.place(korvanth.Chart(html=svg + "</svg>"), 0, 0, *box)
    _, f = elements(cv)[0]
    assert (f["native_w"], f["native_h"]) == native


def test_place_replace_refill_and_references():
    cv = Canvas(1, 1)
    assert cv.place(page(), 0, 0, 400, 300, name="a") == 0
    assert cv.text("t", 0, 0) == 1
    assert cv.place(page(), 400, 0, 400, 300) == 1
    assert cv.element_ref("a") == 0
    cv.pin(0, "p", 1, 1)
    cv.pin(1, "p", 1, 1)
    assert cv.place(page(200, 100), 10, 10, 200, 100, name="a", group="g") == 0
    assert len(elements(cv)) == 3 and cv.pin_xy(0, "p") is None and cv.pin_xy(1, "p") is not None
    _, f = elements(cv)[0]
    assert (f["x"], f["w"], f["group"], f["native_w"]) == (10.0, 200.0, "g", 200.0)
    assert cv.refill("nope", page()) is False
    assert cv.refill("a", page(640, 480)) is True
    _, f = elements(cv)[0]
    assert (f["x"], f["native_w"], f["ref_id"]) == (10.0, 640.0, 0)
    cv.text("x", 0, 0, name="t")
    assert cv.refill("t", page()) is False
    assert cv.place(page(), 0, 0, 10, 10, name="t") == 2


def test_image_sources(tmp_path):
    cv = Canvas(1, 1)
    png = tmp_path / "a.PNG"
    png.write_bytes(b"\x89PNG")
    empty = tmp_path / "e.png"
    empty.write_bytes(b"")
    other = tmp_path / "b.tiff"
    other.write_bytes(b"abc")
    cv.image("https://x/y.png", 0, 0, 1, 1)
    cv.image("data:image/png;base64,AA==", 0, 0, 1, 1)
    cv.image(str(png), 0, 0, 1, 1)
    cv.image(str(empty), 0, 0, 1, 1)
    cv.image(str(other), 0, 0, 1, 1)
    srcs = [f["src"] for _, f in elements(cv)]
    assert srcs == ["https://x/y.png", "data:image/png;base64,AA==", "data:image/png;base64,iVBORw==",
                    "data:image/png;base64,", "data:application/octet-stream;base64,YWJj"]
    with pytest.raises(OSError, match=r"^cannot read image '"):
        cv.image(str(tmp_path / "missing.png"), 0, 0, 1, 1)
    assert len(srcs) == len(elements(cv))


def test_pin_mapping_table():
    cases = [
        # (box, native page, rotation, local point, canvas point)
        ((100, 50, 400, 300), (800, 600), 0.0, (200, 100), (200.0, 100.0)),
        ((0, 0, 400, 400), (800, 400), 0.0, (0, 0), (0.0, 100.0)),
        ((0, 0, 400, 400), (800, 400), 0.0, (800, 400), (400.0, 300.0)),
        ((0, 0, 100, 100), (100, 100), 0.0005, (100, 50), (100.0, 50.0)),
    ]
    for box, native, rot, local, want in cases:
        cv = Canvas(1, 1)
        r = cv.place(page(*native), *box, rotation=rot)
        cv.pin(r, "p", *local)
        assert cv.pin_xy(r, "p") == want
    cv = Canvas(1, 1)
    r = cv.place(page(100, 100), 0, 0, 100, 100, rotation=90)
    cv.pin(r, "p", 100, 50)
    x, y = cv.pin_xy(r, "p")
    assert abs(x - 50) < 1e-9 and abs(y - 100) < 1e-9
    cv = Canvas(1, 1)
    r = cv.place(page(800, 600), 100, 50, 400, 300)
    cv.pin_frac(r, "c", 0.5, 0.5)
    assert cv.pin_xy(r, "c") == (300.0, 200.0)
    cv.pin(7, "p", 0, 0)
    assert cv.pin_xy(7, "p") is None


def test_attach_bar_and_scatter():
    cv = Canvas(1, 1)
    r = cv.place(korvanth.Chart(html="<p>plain</p>"), 0, 0, 800, 500)
    cv.attach_bar(r, [], 900, 900)
    assert elements(cv)[0][1]["native_w"] == 800.0
    cv.attach_bar(r, [1, 3], 800, 500)
    assert cv.pin_xy(r, "bar:0:bottom") == (234.0, 452.0)
    assert cv.pin_xy(r, "bar:0:top") == (234.0, 452 - 416 / 3)
    assert cv.pin_xy(r, "bar:1:top") == (598.0, 36.0)
    bars = ('<svg width="100" height="100"><rect x="0" y="0" width="100" height="100"/>'
            '<rect data-idx="2" x="40" y="10" width="10" height="90"/><rect data-idx="0" x="0" y="50" width="10" height="50"/>'
            '<rect data-idx="1" x="20" y="30" width="10" height="70"/><rect data-idx="3" x="0" y="0" width="0" height="5"/>'
            '<rect data-idx="-1" x="0" y="0" width="5" height="5"/><rect data-idx="2.5" x="0" y="0" width="5" height="5"/></svg>')
    cv = Canvas(1, 1)
    r = cv.place(korvanth.Chart(html=bars), 0, 0, 100, 100)
    cv.attach_bar(r, [1], 100, 100)
    assert cv.pin_xy(r, "bar:0:top") == (5.0, 50.0)
    assert cv.pin_xy(r, "bar:2:right") == (50.0, 55.0)
    assert cv.pin_xy(r, "bar:3:top") is None and cv.pin_xy(r, "bar:1:left") == (20.0, 65.0)
    cv = Canvas(1, 1)
    r = cv.place(korvanth.Chart(html="<p/>"), 0, 0, 600, 400)
    cv.attach_scatter(r, [0, 10], [0, 5], ["a", ""], 600, 400)
    assert cv.pin_xy(r, "point:0") == (56.0, 348.0) == cv.pin_xy(r, "a")
    assert cv.pin_xy(r, "point:1") == (580.0, 38.0)
    assert cv.pin_xy(r, "") is None


def test_annotate_at_and_connect():
    cv = Canvas(1, 1)
    r = cv.place(page(100, 100), 0, 0, 100, 100)
    cv.pin(r, "p", 10, 20)
    cv.pin(r, "q", 100, 20)
    cv.annotate_at(r, "nope", "x")
    cv.connect(r, "p", r, "nope")
    assert len(elements(cv)) == 1
    cv.annotate_at(r, "p", "x")
    tag, f = elements(cv)[1]
    assert (tag, f["ax"], f["ay"], f["tx"], f["ty"], f["line_dash"]) == ("Annotate", 10.0, 20.0, 70.0, -10.0, "3,4")
    cv2 = Canvas(1, 1)
    r = cv2.place(page(100, 100), 0, 0, 100, 100)
    cv2.pin(r, "a", 0, 0)
    cv2.pin(r, "b", 100, 0)
    cv2.connect(r, "a", r, "b", bend=0.5)
    tag, f = elements(cv2)[1]
    assert (tag, f["fill"], f["stroke"], f["sw"], f["opacity"]) == ("RawPath", "none", "#ffffff", 1.5, 0.8)
    # The curve passes through the control point (50, 50).
    assert f["d"].startswith("M 0.00,0.00 C") and f["d"].count(" C ") == 2 and "50.00,50.00" in f["d"]


# ---------------------------------------------------------------- edits, groups, derived

def test_edits():
    cv = Canvas(1, 1)
    cv.rect(0, 0, 10, 10, name="r")
    cv.circle(0, 0, 5, name="c")
    cv.path("M 0 0", name="p")
    r = cv.place(page(100, 100), 0, 0, 100, 100, name="ch")
    cv.pin(r, "k", 0, 0)
    table = [
        (lambda: cv.nudge("nope", 1, 1), False),
        (lambda: cv.nudge("r", 0, 0), False),
        (lambda: cv.resize("c", 5, 5), False),
        (lambda: cv.resize("r", -20, 5), True),
        (lambda: cv.nudge("p", 3, 3), True),
        (lambda: cv.nudge("ch", 5, 0), True),
    ]
    for fn, want in table:
        assert fn() is want
    els = elements(cv)
    assert (els[0][1]["w"], els[0][1]["h"]) == (4.0, 15.0)
    assert els[1][1]["r"] == 5.0 and els[2][1]["d"] == "M 0 0"
    assert els[3][1]["x"] == 5.0 and cv.pin_xy(r, "k") == (5.0, 0.0)
    assert cv.apply_deltas_json("{}") == 0
    assert cv.apply_deltas_json('{"r": [1, 2], "zz": {"dx": 1}}') == 1
    assert (elements(cv)[0][1]["x"], elements(cv)[0][1]["y"]) == (1.0, 2.0)
    for bad in ['{"r": {"dx": 1, "dx": 2}}', "[]", '{"r": [1,2,3,4,5]}', '{"r": {"dx": null}}', '{"r": [1]} x']:
        with pytest.raises(ValueError):
            cv.apply_deltas_json(bad)
    assert elements(cv)[0][1]["x"] == 1.0


def test_groups_and_links():
    cv = Canvas(1, 1)
    cv.image("data:,", 0, 0, 1, 1, name="img")
    cv.rect(0, 0, 1, 1, name="r")
    assert cv.link("g", ["img", "r", "none"]) == 1
    assert elements(cv)[1][1]["group"] == "g" and elements(cv)[0][1]["group"] == ""
    cv.group("G", ["r", "ghost", "r"])
    assert cv.group_members("G") == ["r", "ghost", "r"] and cv.group_members("X") == []
    assert cv.move_group("G", 1, 0) == 2 and elements(cv)[1][1]["x"] == 2.0
    cv.group("E", [])
    assert cv.move_group("E", 1, 1) == 0
    with pytest.raises(TypeError, match="Can't extract `str` to `Vec`"):
        cv.group("G", "r")
    r = cv.place(page(), 0, 0, 1, 1)
    cv.set_group(r, "hg")
    cv.set_group(99, "x")
    assert elements(cv)[2][1]["group"] == "hg"


def test_derive_and_template():
    cv = Canvas(300, 200, bg="#111111")
    cv.place(page(), 0, 0, 10, 10, name="c1")
    cv.place(page(), 0, 0, 10, 10, name="c2")
    cv.image("data:,", 0, 0, 1, 1, name="im")
    cv.text("t", 0, 0, name="t")
    cv.rect(0, 0, 1, 1, name="r")
    cv.group("mix", ["c1", "c2", "r"])
    cv.group("charts", ["c1", "c2"])
    cv.slot("s", 1, 2, 3, 4)
    cv.style("t", "color:red")
    cv.script("1")
    d = cv.derive()
    assert d.to_json() == cv.to_json()
    d.nudge("t", 5, 5)
    assert d.to_json() != cv.to_json()
    t = cv.template()
    st = state(t)
    assert [next(iter(e)) for e in st["elements"]] == ["Text", "Rect"]
    assert t.element_ref("t") == 0 and t.element_ref("c1") is None
    assert st["groups"] == {"mix": ["r"]} and st["slots"] == {"s": [1.0, 2.0, 3.0, 4.0]}
    assert st["custom_css"] == [["t", "color:red"]] and st["custom_js"] == ["1"]
    assert t.fill("s", page()) == 0
    with pytest.raises(KeyError, match="no slot named 'zz'"):
        t.fill("zz", page())


# ---------------------------------------------------------------- store

def test_state_round_trip_and_reader_rules(tmp_path):
    cv = Canvas(800, 600)
    cv.place(page(), 0, 0, 400, 300, name="c")
    cv.text("t", 1, 2, name="t")
    cv.curve([[0, 0], [1, 2]])
    cv.pin(0, "p", 1, 1)
    cv.group("g", ["t"])
    cv.style("", "x{}")
    cv.script("s")
    cv.slot("s", 1, 2, 3, 4)
    p = tmp_path / "a" / "b" / "c.json"
    cv.save(str(p))
    assert p.read_text() == cv.to_json()
    back = korvanth.canvas_load(str(p))
    assert back.to_json() == cv.to_json()
    assert back.place(page(), 0, 0, 1, 1) == 1
    doc = json.loads(cv.to_json())
    variants = [
        ({**doc, "comment": 1, "version": 7}, None),
        ({k: v for k, v in doc.items() if k != "slots"}, None),
        ({k: v for k, v in doc.items() if k != "pins"}, "missing field `pins`"),
        (list(doc.values()), None),
        (list(doc.values())[:10], None),
        (list(doc.values())[:9], "invalid length 9"),
        ({**doc, "pins": {"0::p": None}}, "invalid type"),
        ({**doc, "width": -1}, "invalid value"),
    ]
    for value, err in variants:
        q = tmp_path / "v.json"
        q.write_text(json.dumps(value))
        if err is None:
            again = korvanth.canvas_load(str(q))
            assert '"version": 1,' in again.to_json() and "comment" not in again.to_json()
        else:
            with pytest.raises(ValueError, match=re.escape(err)):
                korvanth.canvas_load(str(q))
    for text, err in [("", "EOF while parsing a value"), ("  ", "EOF while parsing a value"),
                      (cv.to_json() + " x", "trailing characters")]:
        (tmp_path / "w.json").write_text(text)
        with pytest.raises(ValueError, match=err):
            korvanth.canvas_load(str(tmp_path / "w.json"))
    with pytest.raises(OSError, match=r"^cannot read '"):
        korvanth.canvas_load(str(tmp_path / "missing.json"))
    for fn in (korvanth.canvas_load, korvanth.canvas_load_named, cv.save):
        with pytest.raises(TypeError):
            fn(tmp_path / "x.json")


def test_non_finite_numbers_refused_everywhere(home):
    # Calls refuse such numbers; moves past the largest double still make one.
    cases = [
        (lambda cv: (cv.text("a", 1.7e308, 0, name="a"), cv.nudge("a", 1.7e308, 0)), "element 0 (Text) field `x`"),
        (lambda cv: (cv.curve([[0, -1.7e308]], name="c"), cv.nudge("c", 0, -1.7e308)),
         "element 0 (Curve) field `pts`"),
    ]
    for make, where in cases:
        cv = Canvas(10, 10)
        make(cv)
        for call in (cv.to_json, lambda: cv.save(str(home / "x.json")), lambda: korvanth.canvas_save_named(cv, "n")):
            with pytest.raises(ValueError, match=re.escape(where)):
                call()
    assert not (home / "x.json").exists() and not (home / ".korvanth" / "canvas" / "index.json").exists()


@pytest.mark.parametrize("call, args, kwargs, name", [
    ("rect", (NAN, 0, 10, 10), {}, "x"),
    ("rect", (0, 0, INF, 10), {}, "w"),
    ("rect", (0, 0, 10, 10), {"rotation": -INF}, "rotation"),
    ("slot", ("s", 0, -INF, 10, 10), {}, "y"),
    ("slot", ("s", 0, 0, 10, NAN), {}, "h"),
    ("text", ("a", 0, NAN), {}, "y"),
    ("text", ("a", 0, 0), {"size": INF}, "size"),
    ("curve", ([[0, 0], [1, INF]],), {}, "points[1]"),
    ("curve", ([[NAN, 0]],), {}, "points[0]"),
    ("polygon", ([[0, 0], [1, 1], [-INF, 2]],), {}, "points[2]"),
    ("line", (0, 0, NAN, 0), {}, "x2"),
    ("circle", (0, 0, INF), {}, "r"),
    ("arrow", (0, 0, 1, 1), {"width": NAN}, "width"),
    ("annotate", ("t", 0, 0, INF, 0), {}, "tx"),
    ("image", ("data:,", 0, NAN, 1, 1), {}, "y"),
    ("place", (page(), 0, 0, INF, 10), {}, "w"),
    ("nudge", ("r", INF, 0), {}, "dx"),
    ("resize", ("r", 0, NAN), {}, "dh"),
    ("move_group", ("g", NAN, 0), {}, "dx"),
], ids=lambda v: v if isinstance(v, str) else None)
def test_positions_that_are_not_numbers_are_refused_at_the_call_by_name(home, call, args, kwargs, name):
    cv = Canvas(400, 300)
    cv.rect(10, 10, 50, 50, name="r")
    cv.group("g", ["r"])
    cv.slot("kept", 1, 2, 3, 4)
    before = cv.to_json()
    with pytest.raises(ValueError, match=rf"^{call}: {re.escape(name)} is \(?[-\w, ]*\)?, not a finite (number|point)"):
        getattr(cv, call)(*args, **kwargs)
    # nothing stored, and every save still works
    assert cv.to_json() == before
    cv.save(str(home / "after.json"))
    assert korvanth.canvas_load(str(home / "after.json")).to_json() == before


def test_named_store(home):
    folder = home / ".korvanth" / "canvas"
    assert korvanth.canvas_default_dir() == str(folder)
    with pytest.raises(KeyError, match="no saved canvas named 'a'"):
        korvanth.canvas_load_named("a")
    cv = Canvas(30, 20)
    cv.text("x", 1, 1, name="x")
    path = korvanth.canvas_save_named(cv, "a")
    assert path == str(folder / "a.json")
    korvanth.canvas_save_named(Canvas(1, 1), "b")
    korvanth.canvas_save_named(cv, "a")
    idx = json.loads((folder / "index.json").read_text())
    assert idx["version"] == 1 and sorted(idx["canvases"]) == ["a", "b"]
    assert korvanth.canvas_load_named("a").to_json() == cv.to_json()
    assert sorted(os.listdir(folder)) == [".index.lock", "a.json", "b.json", "index.json"]


def test_named_store_without_home(run_python, tmp_path):
    out = run_python("import korvanth; print(korvanth.canvas_default_dir())", env={"HOME": None, "USERPROFILE": None})
    assert out.stdout.strip() == "./.korvanth/canvas"


def _point_entry(folder, name, path):
    idx = json.loads((folder / "index.json").read_text())
    idx["canvases"][name]["path"] = str(path)
    (folder / "index.json").write_text(json.dumps(idx))


# How an index entry may point: (place the entry names, made from home and
# folder; None where it loads, else the error). A link is never followed,
# wherever it leads: a folder swapped for one mid-load would lead the load out.
OUTSIDE = (ValueError, "saved canvas 'a' points to '{path}', which is not inside the canvas folder '{folder}'; "
                       "only documents inside it are loaded")
LINKED = (OSError, "cannot read '{path}': it is a symbolic link, which a store does not follow")
ENTRY_PLACES = [
    ("parent by ..", lambda home, folder: folder / ".." / ".." / "out.json", OUTSIDE),
    ("absolute, elsewhere", lambda home, folder: home / "out.json", OUTSIDE),
    ("relative, from the current folder", lambda home, folder: "out.json", OUTSIDE),
    ("link out", lambda home, folder: _link(folder / "link.json", home / "out.json"), LINKED),
    ("folder link out", lambda home, folder: _link(folder / "sub", home, True) / "out.json",
     (OSError, "cannot read '{path}': its folder 'sub' is a symbolic link, which a store does not follow")),
    ("the folder itself", lambda home, folder: folder, OUTSIDE),
    ("inside, by a detour", lambda home, folder: folder / ".." / "canvas" / "a.json", None),
    ("in a folder inside", lambda home, folder: _copy(folder / "a.json", folder / "sub" / "a.json"), None),
    ("link to a document inside", lambda home, folder: _link(folder / "alias.json", folder / "a.json"), LINKED),
]


def _link(at, to, is_dir=False):
    os.symlink(to, at, target_is_directory=is_dir)
    return at


def _copy(src, to):
    to.parent.mkdir()
    to.write_bytes(src.read_bytes())
    return to


@pytest.mark.parametrize("place,error", [(p, e) for _, p, e in ENTRY_PLACES], ids=[i for i, _, _ in ENTRY_PLACES])
def test_named_load_reads_only_documents_inside_the_folder(home, monkeypatch, place, error):
    folder = home / ".korvanth" / "canvas"
    mine, theirs = Canvas(3, 3), Canvas(9, 9)
    korvanth.canvas_save_named(mine, "a")
    theirs.save(str(home / "out.json"))
    monkeypatch.chdir(home)
    path = place(home, folder)
    _point_entry(folder, "a", path)
    if error is None:
        assert korvanth.canvas_load_named("a").to_json() == mine.to_json()
        return
    with pytest.raises(error[0]) as e:
        korvanth.canvas_load_named("a")
    assert str(e.value) == error[1].format(path=path, folder=folder)


@pytest.mark.parametrize("read, said", [
    ("korvanth.canvas_load(p)", "cannot read '{path}': "),
    ("korvanth.Canvas(10, 10).image(p, 0, 0, 1, 1)", "cannot read image '{path}': "),
], ids=["canvas_load", "image"])
def test_load_reads_only_a_regular_file_of_bounded_size(run_python, tmp_path, read, said):
    fifo = tmp_path / "pipe.json"
    os.mkfifo(fifo)
    big = tmp_path / "big.json"
    with open(big, "wb") as f:
        f.truncate((256 << 20) + 1)
    cases = [("/dev/zero", "it is a character device, not a regular file"), (str(fifo), "it is a FIFO, not a regular file"),
             (str(big), f"it holds {(256 << 20) + 1} bytes, more than the {256 << 20} bytes that are read"),
             (str(tmp_path), "Is a directory")]
    # In a child: /dev/zero was read until memory ran out, a FIFO waited.
    code = (f"import korvanth, sys\nfor p in sys.argv[1:]:\n    try:\n        {read}\n"
            "    except OSError as e:\n        print(e)\n")
    r = run_python(f"import sys; sys.argv += {[p for p, _ in cases]!r}\n" + code, env={"KORV_X": "1"})
    assert r.returncode == 0, r.stderr
    lines = r.stdout.splitlines()
    assert len(lines) == len(cases)
    for line, (path, why) in zip(lines, cases):
        assert line.startswith(said.format(path=path)) and why in line, line


@pytest.mark.parametrize("file,message", [
    ("a.json", "cannot read '{folder}/a.json': it is a FIFO, not a regular file"),
    ("index.json", "cannot read canvas index at '{folder}/index.json': it is a FIFO, not a regular file"),
], ids=["document", "index"])
def test_named_load_refuses_a_fifo_at_once(run_python, home, file, message):
    # In a child: the read of a FIFO once waited for a writer for ever.
    folder = home / ".korvanth" / "canvas"
    korvanth.canvas_save_named(Canvas(3, 3), "a")
    (folder / file).unlink()
    os.mkfifo(folder / file)
    r = run_python("import korvanth\ntry:\n    korvanth.canvas_load_named('a')\nexcept OSError as e:\n    print(e)\n",
                   env={"HOME": str(home), "USERPROFILE": None})
    assert r.returncode == 0, r.stderr
    assert r.stdout.strip() == message.format(folder=folder)


def test_named_load_refuses_a_document_past_the_read_size(home):
    folder = home / ".korvanth" / "canvas"
    korvanth.canvas_save_named(Canvas(3, 3), "a")
    with open(folder / "a.json", "r+b") as f:
        f.truncate((256 << 20) + 1)
    with pytest.raises(OSError) as e:
        korvanth.canvas_load_named("a")
    assert str(e.value) == (f"cannot read '{folder}/a.json': it holds {(256 << 20) + 1} bytes, "
                            f"more than the {256 << 20} bytes that are read")


def test_named_load_inside_a_linked_home(tmp_path, monkeypatch):
    # The folder reached through a link is still the folder.
    real = tmp_path / "real"
    real.mkdir()
    os.symlink(real, tmp_path / "home")
    monkeypatch.setenv("HOME", str(tmp_path / "home"))
    monkeypatch.delenv("USERPROFILE", raising=False)
    korvanth.canvas_save_named(Canvas(4, 4), "a")
    assert korvanth.canvas_load_named("a").to_json() == Canvas(4, 4).to_json()
    (real / ".korvanth" / "canvas" / "a.json").unlink()
    with pytest.raises(OSError, match=f"^cannot read '{tmp_path / 'home' / '.korvanth' / 'canvas' / 'a.json'}': "):
        korvanth.canvas_load_named("a")


@pytest.mark.parametrize("name", ["../x", "a/b", "..", "", "a\0b", "/tmp/abs", "a\\b", ".", "a\nb", "a\rb", "\n"])
def test_hostile_names_refused(home, name):
    with pytest.raises(ValueError, match="invalid canvas name"):
        korvanth.canvas_save_named(Canvas(1, 1), name)
    assert not (home / ".korvanth").exists()
    assert not (home / "x.json").exists()


def test_index_name_is_refused_and_the_store_stays_whole(home):
    folder = home / ".korvanth" / "canvas"
    korvanth.canvas_save_named(Canvas(3, 3), "a")
    before = (folder / "index.json").read_bytes()
    for name in ("index", "INDEX", "Index"):  # one file on a file system that ignores case
        with pytest.raises(ValueError, match=f"invalid canvas name '{name}': it is the name of the canvas index"):
            korvanth.canvas_save_named(Canvas(1, 1), name)
    assert (folder / "index.json").read_bytes() == before
    assert korvanth.canvas_load_named("a").to_json() == Canvas(3, 3).to_json()
    korvanth.canvas_save_named(Canvas(1, 1), "index2")
    korvanth.canvas_save_named(Canvas(1, 1), "my index")
    assert sorted(json.loads((folder / "index.json").read_text())["canvases"]) == ["a", "index2", "my index"]


@pytest.mark.parametrize("damage", ["{}", "", '{"version": 1, "canvases": {"a": {"pa', "\x00\x01"])
@pytest.mark.parametrize("first", ["load", "save"])
def test_corrupt_index_is_moved_aside_and_rebuilt(home, capfd, damage, first):
    folder = home / ".korvanth" / "canvas"
    a, b = Canvas(30, 20), Canvas(5, 5)
    a.text("x", 1, 1, name="x")
    korvanth.canvas_save_named(a, "a")
    korvanth.canvas_save_named(b, "b")
    (folder / "notes.json").write_text('{"not": "a canvas"}')  # not a document: no entry
    (folder / "index.json").write_text(damage)
    index_path = str(folder / "index.json")
    if first == "save":
        korvanth.canvas_save_named(Canvas(7, 7), "c")
    assert korvanth.canvas_load_named("a").to_json() == a.to_json()
    assert korvanth.canvas_load_named("b").to_json() == b.to_json()
    err = capfd.readouterr().err.splitlines()
    assert len(err) == 1, err  # mended once, then read
    assert err[0].startswith(f"korvanth: canvas index at '{index_path}' was corrupted (")
    assert err[0].endswith("and rebuilt from the 2 documents in the folder")
    aside = err[0].split("it was moved to '", 1)[1].split("'", 1)[0]
    assert open(aside, encoding="utf-8").read() == damage
    idx = json.loads((folder / "index.json").read_text())
    want = ["a", "b", "c"] if first == "save" else ["a", "b"]
    assert sorted(idx["canvases"]) == want and idx["version"] == 1
    assert idx["canvases"]["a"]["path"] == str(folder / "a.json")
    assert abs(idx["canvases"]["a"]["updated_at"] - os.stat(folder / "a.json").st_mtime) < 2
    with pytest.raises(KeyError):
        korvanth.canvas_load_named("notes")


@pytest.mark.skipif(os.geteuid() == 0 and not os.path.exists("/usr/bin/setpriv"), reason="needs an unprivileged user")
def test_read_only_folder_keeps_old_files(monkeypatch):
    import shutil, subprocess, sys, tempfile
    # A home the unprivileged user can reach (pytest's own folder is private).
    base = tempfile.mkdtemp(prefix="korv-ro-")
    try:
        os.chmod(base, 0o755)
        monkeypatch.setenv("HOME", base)
        monkeypatch.delenv("USERPROFILE", raising=False)
        folder = os.path.join(base, ".korvanth", "canvas")
        korvanth.canvas_save_named(Canvas(1, 1), "a")
        names = ("a.json", "index.json")
        before = {n: open(os.path.join(folder, n), "rb").read() for n in names}
        for d in (os.path.join(base, ".korvanth"), folder):
            os.chmod(d, 0o755)
        os.chmod(os.path.join(folder, ".index.lock"), 0o666)
        code = ("import korvanth\ntry:\n    korvanth.canvas_save_named(korvanth.Canvas(2, 2), 'a')\n"
                "except OSError as e:\n    print('OSError', e)\n")
        env = dict(os.environ, PYTHONPATH=os.path.dirname(korvanth.__file__), HOME=base)
        cmd = [sys.executable, "-c", code]
        if os.geteuid() == 0:
            cmd = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + cmd
        else:
            os.chmod(folder, 0o555)
        out = subprocess.run(cmd, capture_output=True, text=True, env=env, cwd="/")
        assert out.stdout.startswith("OSError cannot write '"), out.stdout + out.stderr
        assert {n: open(os.path.join(folder, n), "rb").read() for n in names} == before
        assert sorted(os.listdir(folder)) == [".index.lock", "a.json", "index.json"]
    finally:
        os.chmod(base, 0o755)
        if os.path.isdir(os.path.join(base, ".korvanth", "canvas")):
            os.chmod(os.path.join(base, ".korvanth", "canvas"), 0o755)
        shutil.rmtree(base, ignore_errors=True)


def test_two_processes_keep_every_entry(home):
    import subprocess, sys
    code = ("import korvanth, sys\ncv = korvanth.Canvas(5, 5)\n"
            "for i in range(100):\n    korvanth.canvas_save_named(cv, sys.argv[1] + str(i))\n")
    env = dict(os.environ, PYTHONPATH=os.path.dirname(korvanth.__file__), HOME=str(home))
    env.pop("USERPROFILE", None)
    procs = [subprocess.Popen([sys.executable, "-c", code, p], env=env) for p in ("a", "b")]
    assert [p.wait(timeout=120) for p in procs] == [0, 0]
    idx = json.loads((home / ".korvanth" / "canvas" / "index.json").read_text())
    assert len(idx["canvases"]) == 200


# ---------------------------------------------------------------- pages

def test_page_structure_and_safety():
    cv = Canvas(640, 480, bg='red;}</style><script>alert(1)</script>')
    cv.text("a<b & c", 10, 20, color='red" onload="alert(1)', name='n"><x')
    cv.rect(0, 0, 100, 50, rotation=45)
    cv.place(page(), 0, 0, 400, 300, clip="hex", group='x"><script>alert(2)</script>', name="c&1")
    cv.style('q"]{}x', "color:red</style>")
    html = cv.build().html
    assert "<script>alert" not in html and 'onload="' not in html
    assert "background:#0a0a0f;width:100%" in html
    assert "a&lt;b &amp; c</tspan>" in html
    assert 'fill="red&quot; onload=&quot;alert(1)"' in html
    assert 'transform="rotate(45.00,50.00,25.00)"' in html
    assert "clip-path:polygon(25% 0%, 75% 0%" in html
    assert 'data-zk-name="c&amp;1" data-zk-x="0.00" data-zk-y="0.00" data-zk-w="400.00" data-zk-h="300.00"' in html
    assert "@keyframes zk-sat-pulse" in html
    assert html.endswith("</body>\n</html>")
    import html as htmllib
    chart_page = '<svg width="10" height="10"><text>a "b" & <c> \'d\'</text></svg>'
    cv2 = Canvas(10, 10)
    cv2.place(korvanth.Chart(html=chart_page), 0, 0, 10, 10)
    cv2.style("", "a{}")
    cv2.style("n", "b:1")
    cv2.style("n", "c:2")
    out2 = cv2.build().html
    assert htmllib.unescape(re.search(r'srcdoc="([^"]*)"', out2).group(1)) == chart_page
    assert "a{}\n[data-zk-name='n']{b:1}\n[data-zk-name='n']{c:2}\n</style>" in out2
    plain = Canvas(10, 10)
    plain.image("data:,", 0, 0, 1, 1, group="g")
    out = plain.build().html
    assert "zk-sat-pulse" not in out and 'data-zk-grp="g"' in out


@pytest.mark.parametrize("rot,opacity,clip,want,absent", [
    (0.001, 0.9999, "Circle", [], ["rotate(", "opacity:", "clip-path"]),
    (-0.0011, 0.99989, "circle", ["rotate(-0.0011deg)", "opacity:0.9999;", "clip-path:circle(50%)"], []),
])
def test_box_rules(rot, opacity, clip, want, absent):
    cv = Canvas(10, 10)
    cv.place(page(), 0, 0, 10, 10, rotation=rot, opacity=opacity, clip=clip)
    box = re.search(r'<div style="position:absolute[^"]*"', cv.build().html).group(0)
    for w in want:
        assert w in box
    for a in absent:
        assert a not in box


def test_svg_markup_examples():
    cv = Canvas(100, 100)
    cv.text("a\nb", 10, 0, size=10)
    cv.ring(0, 0, 20, 10, name="r1")
    cv.ring(0, 0, 10, 20)
    cv.arc(0, 0, 10, 0, 90)
    cv.arc(0, 0, 10, 90, 0)
    cv.wedge(0, 0, 0, 10, 0, 90)
    cv.annotate("ab", 0, 0, 50, 50, size=10, bg="#000")
    cv.curve([[0, 0], [1, 1]])
    cv.rect(0.125, 0.375, -0.001, 1)
    html = cv.build().html
    assert '<tspan x="10.00" dy="0.00">a</tspan><tspan x="10.00" dy="12.50">b</tspan>' in html
    rings = re.findall(r'<path d="(M [^"]*Z)" fill="#ffffff" fill-rule', html)
    assert len(rings) == 2 and rings[0] == rings[1]
    assert 'd="M 0.00,-10.00 A 10.00,10.00 0 0,1 10.00,0.00"' in html
    assert 'd="M 10.00,0.00 A 10.00,10.00 0 0,0 0.00,-10.00"' in html
    assert 'd="M 0.00,0.00 L 0.00,-10.00 A' in html
    assert 'width="21.60" height="19.00"' in html and 'x="45.00" y="41.50"' in html
    assert html.count(" C ") == 1
    assert 'x="0.12" y="0.38" width="-0.00"' in html


def test_dev_page_carries_overlay_once_per_document():
    inner = Canvas(50, 50)
    inner.rect(0, 0, 5, 5, name="r")
    cv = Canvas(200, 200)
    cv.place(inner.build(), 0, 0, 100, 100, name="inner")
    cv.place(page(), 100, 0, 100, 100)
    html = cv.dev().html
    # The outer page, the inner canvas page and the chart page each carry it.
    assert html.count("if(window.__zkcvdev__)return;") == 3
    assert "</script></body>" in html
    assert cv.build().html.count("__zkcvdev__") == 0


def test_loaded_names_and_pins_past_the_list_act_as_absent(tmp_path):
    cv = Canvas(10, 10)
    cv.rect(0, 0, 1, 1, name="r")
    r = cv.place(page(), 0, 0, 5, 5, name="c")
    cv.pin(r, "p", 0, 0)
    doc = json.loads(cv.to_json())
    doc["names"] = {"r": 0, "ghost": 99, "c": 1}
    doc["elements"][1]["Chart"]["ref_id"] = 7
    doc["groups"] = {"g": ["ghost", "r"]}
    p = tmp_path / "c.json"
    p.write_text(json.dumps(doc))
    back = korvanth.canvas_load(str(p))
    assert back.element_ref("ghost") is None and back.element_ref("r") == 0
    assert [back.nudge("ghost", 1, 1), back.resize("ghost", 1, 1), back.link("h", ["ghost"])] == [False, False, 0]
    assert back.move_group("g", 1, 0) == 1
    assert back.apply_deltas_json('{"ghost": [1, 1]}') == 0
    assert back.nudge("c", 1, 1) is True and back.refill("c", page()) is True
    back.set_group(0, "x")
    assert "Rect" in back.template().to_json() and back.build().html and back.dev().html
    back.place(page(), 0, 0, 1, 1, name="ghost")
    assert back.element_ref("ghost") == 2


def test_borrows_and_signatures():
    cv = Canvas(10, 10)

    class Sneaky:
        def __float__(self):
            cv.text("inner", 0, 0)
            return 1.0

    with pytest.raises(RuntimeError, match="Already borrowed"):
        cv.rect(Sneaky(), 0, 1, 1)
    assert cv.to_json() == Canvas(10, 10).to_json()
    with pytest.raises(TypeError, match="cannot be converted to 'Canvas'"):
        korvanth.canvas_save_named(object(), "a")
    with pytest.raises(TypeError, match="argument 'chart'"):
        cv.place("page", 0, 0, 1, 1)
    assert Canvas.place.__text_signature__ == (
        '($self, chart, x, y, w, h, rotation=0.0, opacity=1.0, clip="", group="", name="")')
    assert Canvas.annotate_at.__text_signature__.startswith("($self, chart_ref, pin_name, text, offset_x=60.0, offset_y=...,")
    assert Canvas.build.__text_signature__ == "($self)"
    assert korvanth.canvas.__text_signature__ == '(width, height, bg="#0a0a0f")'
    assert korvanth.__all__[2:7] == ["canvas", "canvas_load", "canvas_save_named", "canvas_load_named",
                                     "canvas_default_dir"]


# ---------------------------------------------------------------- sites and areas that are not numbers

def _inside(p, poly):
    """p lies inside or on the convex polygon, measured exactly."""
    from fractions import Fraction as Fr
    sign = 0
    for (ax, ay), (bx, by) in zip(poly[-1:] + poly[:-1], poly):
        cross = (Fr(bx) - Fr(ax)) * (Fr(p[1]) - Fr(ay)) - (Fr(by) - Fr(ay)) * (Fr(p[0]) - Fr(ax))
        if cross:
            if sign and (cross > 0) != (sign > 0):
                return False
            sign = 1 if cross > 0 else -1
    return True


def _misplaced(sites, area, n=17):
    """Probe points of the area that lie in no cell, or in the cell of a site
    that is not (within 1e-9) the nearest, by exact distances."""
    from fractions import Fraction as Fr
    cv = Canvas(1, 1)
    cv.voronoi(sites, *area)
    cells = {int(f["name"][4:]): f["pts"] for _, f in elements(cv)}
    x, y, w, h = (Fr(v) for v in area)
    bad = []
    for a in range(n):
        for b in range(n):
            p = (float(x + w * Fr(2 * a + 1, 2 * n)), float(y + h * Fr(2 * b + 1, 2 * n)))
            d = {i: (Fr(s[0]) - Fr(p[0])) ** 2 + (Fr(s[1]) - Fr(p[1])) ** 2 for i, s in enumerate(sites)
                 if math.isfinite(s[0]) and math.isfinite(s[1])}
            near = min(d.values())
            want = {i for i, v in d.items() if v <= near * (1 + Fr(1, 10 ** 9))}
            holds = {i for i, pts in cells.items() if _inside(p, pts)}
            if not holds or not holds <= want:
                bad.append((p, sorted(want), sorted(holds)))
    return bad[:3]




@pytest.mark.parametrize("sites, area", [
    ([[100, 100], [200, 200], [700, 100]], (0, 0, 800, 600)),
    # sites near the largest double: their bisectors overflowed, one cell
    # covered its neighbour's and another lost its corners
    ([[100, 100], [1e308, 1e308], [300, 300]], (0, 0, 800, 600)),
    ([[100, 100], [1.7e308, -1.7e308], [-1.7e308, 1.7e308], [300, 300]], (0, 0, 800, 600)),
    ([[400, 300], [1.5e308, 300], [-1.5e308, 300]], (-1e308, -1e308, 1.7e308, 1.7e308)),
    ([[1e307, 1e307], [-1e307, -1e307], [1e307, -1e307]], (-1e308, -1e308, 1.7e308, 1.7e308)),
    # a site that is not a point leaves the others their cells
    ([[1, 1], [NAN, 2], [300, 300]], (0, 0, 800, 600)),
    ([[100, 100], [INF, 2], [-INF, INF], [300, 300]], (0, 0, 800, 600)),
])
def test_voronoi_cells_hold_the_points_nearest_their_site(sites, area):
    assert _misplaced(sites, area) == []


def test_voronoi_leaves_out_sites_that_are_not_points_and_says_so(capfd):
    cv = Canvas(800, 600)
    assert cv.voronoi([[1, 1], [NAN, 2], [300, 300], [5, -INF]], 0, 0, 800, 600, fills=["a", "b", "c", "d"]) == [0, 1]
    # the others keep their numbers, and their fills
    assert [(f["name"], f["fill"]) for _, f in elements(cv)] == [("cell0", "a"), ("cell2", "c")]
    err = capfd.readouterr().err.splitlines()
    assert err == ["korvanth: voronoi: 2 sites are not finite points and have no cell "
                   "(site 1 (NaN, 2), site 3 (5, -inf)); give each site finite x and y"]
    json.loads(cv.to_json())  # the canvas is still written whole


@pytest.mark.parametrize("call, args, name", [
    ("grid", (0, 0, INF, 100, 3, 3), "w"),
    ("grid", (NAN, 0, 100, 100, 1, 1), "x"),
    ("grid", (0, -INF, 100, 100, 1, 1), "y"),
    ("grid", (0, 0, 100, NAN, 1, 1), "h"),
    ("grid", (0, 0, 100, 100, 2, 2, INF), "gap_x"),
    ("grid", (0, 0, 100, 100, 2, 2, 0, NAN), "gap_y"),
    ("grid", (1e308, 0, 1.7e308, 100, 1, 1), "x + w"),
    ("voronoi", ([[1, 1]], 0, 0, INF, 10), "w"),
    ("voronoi", ([[1, 1]], 0, NAN, 10, 10), "y"),
    ("voronoi", ([[1, 1]], 0, 1e308, 10, 1.7e308), "y + h"),
])
def test_areas_that_are_not_numbers_are_refused_by_name_before_anything_is_stored(call, args, name):
    cv = Canvas(400, 300)
    cv.rect(10, 10, 50, 50)
    before = cv.to_json()
    with pytest.raises(ValueError, match=rf"^{call}: {re.escape(name)} is .*, not a finite number"):
        getattr(cv, call)(*args)
    assert cv.to_json() == before
