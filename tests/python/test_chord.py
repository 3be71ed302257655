import inspect
import json
import math
import re
import xml.etree.ElementTree as ET

import pytest

import card_kit
import catalog_kit
import earlier_kit
import korvanth
from pagekit import hover_of

NS = "{http://www.w3.org/2000/svg}"
VARIANTS = {"basic": ["default", "classic"], "ribbon": ["wide", "thick"], "arc": ["ring", "outer"],
            "mono": ["monochrome", "single"], "directed": ["asymmetric", "flow_direction", "arrows"]}
SYM = {"labels": list("ABCD"), "matrix": [[0, 10, 5, 8], [10, 0, 7, 3], [5, 7, 0, 12], [8, 3, 12, 0]]}
ASYM = {"labels": list("ABCD"), "matrix": [[0, 15, 3, 6], [4, 0, 9, 2], [8, 5, 0, 11], [7, 3, 4, 0]]}


def ch(payload, name="chord"):
    return korvanth._korv_call(name, json.dumps(payload) if not isinstance(payload, str) else payload)


def svg_of(page):
    return ET.fromstring(page[page.index("<svg"):page.index("</svg>") + 6])


# Ribbons are see-through; a group's arc is not.
def groups(page):
    return [e for e in svg_of(page).iter(NS + "path") if e.get("fill-opacity") is None]


def ribbons(page):
    return [e for e in svg_of(page).iter(NS + "path") if e.get("fill-opacity") is not None]


def arrows(page):
    return list(svg_of(page).iter(NS + "polygon"))


def sig(page):
    return (len(ribbons(page)), {r.get("fill-opacity") for r in ribbons(page)}, len(arrows(page)),
            groups(page)[0].get("fill"))


def test_call_names():
    base = re.sub(r"zkp\d+", "", ch(SYM, "build_chord"))
    for alias in ["chord", "chord_chart", "chord_diagram", "chord_plot", "chords"]:
        assert re.sub(r"zkp\d+", "", ch(SYM, alias)) == base


@pytest.mark.parametrize("name,aliases", list(VARIANTS.items()))
def test_variant_words(name, aliases):
    base = sig(ch(dict(ASYM, variant=name)))
    for w in aliases + ["en_" + name, "fr-" + name]:
        assert sig(ch(dict(ASYM, variant=w))) == base
    assert (base == sig(ch(ASYM))) == (name == "basic")
    for w in ["Ribbon", "de_ribbon", "en_en_ribbon"]:
        assert sig(ch(dict(ASYM, variant=w))) == sig(ch(ASYM))


def test_worked_examples():
    page = ch(SYM)
    g0 = groups(page)[0]
    assert (g0.get("fill"), g0.get("d")) == (
        "#636efa", "M350.00,40.00A310.00,310.00 0 0 1 660.00,349.76L638.00,349.78A288.00,288.00 0 0 0 350.00,62.00Z")
    t0 = [t for t in svg_of(page).iter(NS + "text")][0]
    assert (t0.get("x"), t0.get("y"), t0.get("text-anchor"), t0.text) == ("579.01", "124.81", "start", "A")
    a = arrows(ch(dict(ASYM, variant="directed")))
    assert (a[0].get("points"), a[0].get("fill")) == ("554.73,304.88 548.16,297.34 557.53,295.28", "#636efa")


def test_variants_draw_what_they_say():
    assert sig(ch(SYM)) == (6, {"0.4"}, 0, "#636efa")
    assert sig(ch(dict(SYM, variant="ribbon")))[:2] == (6, {"0.6"})
    assert sig(ch(dict(ASYM, variant="arc")))[:3] == (0, set(), 0)
    assert len(arrows(ch(dict(SYM, variant="directed")))) == 0
    # 0<->1 is 15 vs 4 (points at 1 in A's colour); 0<->2 is 3 vs 8 (in C's colour)
    a = arrows(ch(dict(ASYM, variant="directed")))
    assert [x.get("fill") for x in a[:2]] == ["#636efa", "#00cc96"]
    mono = ch(dict(SYM, variant="mono", palette=[0xFF0000]))
    assert {e.get("fill") for e in svg_of(mono).iter(NS + "path")} == {"#6366f1"}
    # (0,2)=0 and (2,0)=5: the flow back draws that pair's ribbon, its arrow in c's colour
    m = {"labels": list("abc"), "matrix": [[0, 2, 0], [1, 0, 0], [5, 0, 0]], "variant": "directed"}
    assert len(ribbons(ch(m))) == 2 and [x.get("fill") for x in arrows(ch(m))] == ["#636efa", "#00cc96"]


@pytest.mark.parametrize("payload", [{}, {"labels": ["a"]}, {"matrix": [[1]]},
                                     {"labels": ["a", "b"], "matrix": [[0, 0], [0, 0]]},
                                     {"labels": ["a", "b"], "matrix": [[0, -3], [0, 0]]}, "x"])
def test_nothing_to_draw(payload):
    assert ch(payload) == ""


@pytest.mark.parametrize("w,h,R,r,cx,cy", [(300, 900, 110, 88, 150, 450), (180, 700, 50, 28, 90, 350)])
def test_radii(w, h, R, r, cx, cy):
    d = groups(ch(dict(SYM, width=w, height=h)))[0].get("d")
    assert f"A{R}.00,{R}.00 " in d and f"A{r}.00,{r}.00 " in d
    assert d.startswith(f"M{cx}.00,{cy - R}.00")


def test_groups_follow_labels_and_rows():
    three = {"labels": list("abc"), "matrix": SYM["matrix"]}
    assert len(groups(ch(three))) == 3
    five = {"labels": list("abcde"), "matrix": SYM["matrix"]}
    assert [t.text for t in svg_of(ch(five)).iter(NS + "text")] == list("abcd")


def test_escaping_title_and_tooltips():
    slots = [{"title": f"g{i}", "kv": []} for i in range(4)]
    page = ch(dict(SYM, labels=["<a>", "&", "c", "d"], title="T<1>", hover_json=json.dumps(slots)))
    assert "&lt;a&gt;" in page and "T&lt;1&gt;" in page
    assert [g.get("data-idx") for g in groups(page)] == ["0", "1", "2", "3"]
    assert [t for t in svg_of(ch(SYM)).iter(NS + "text") if t.get("class") == "zk-ttl"] == []


def test_large_matrix_is_drawn():
    n = 150
    m = [[(i * j) % 5 for j in range(n)] for i in range(n)]
    page = ch({"labels": [str(i) for i in range(n)], "matrix": m})
    assert len(groups(page)) == n


NOT_SQUARE = "; missing cells read as 0, and rows and cells past the labels are left out"


# (labels, matrix, groups drawn, stderr lines): a matrix that does not pair
# with its labels is drawn as before but said; past the cap of groups those
# of least flow fold into one, and it is said.
@pytest.mark.parametrize("labels,matrix,drawn,said", [
    (list("ABCD"), SYM["matrix"], 4, []),
    (list("ABC"), SYM["matrix"], 3,
     ["korvanth: chord chart: the matrix is not square for its 3 labels: 4 rows, row 0 has 4 cells" + NOT_SQUARE]),
    (list("ABCDE"), SYM["matrix"], 4,
     ["korvanth: chord chart: the matrix is not square for its 5 labels: 4 rows, row 0 has 4 cells" + NOT_SQUARE]),
    (list("ABCD"), [r[:3] if i == 2 else r for i, r in enumerate(SYM["matrix"])], 4,
     ["korvanth: chord chart: the matrix is not square for its 4 labels: row 2 has 3 cells" + NOT_SQUARE]),
    # 20,000 groups of 5-cell rows took 6 GB and 22 s in their 20,000² sub-arcs
    ([f"g{i}" for i in range(20000)], [[1, 2, 3, 4, 5]] * 20000, 1000,
     ["korvanth: chord chart: the matrix is not square for its 20000 labels: row 0 has 5 cells" + NOT_SQUARE,
      "korvanth: chord chart draws 999 of 20000 groups (19001 folded into 'Other': the cap of groups whose n by n "
      "flows it lays out)"]),
    ([f"g{i}" for i in range(1000)], [[1] * 1000] * 1000, 1000, []),
])
def test_a_matrix_that_does_not_fit_its_labels_is_said(labels, matrix, drawn, said, capfd):
    page = ch({"labels": labels, "matrix": matrix, "variant": "arc"})
    assert len(groups(page)) == drawn
    assert capfd.readouterr().err.splitlines() == said


RING_D = re.compile(r"M(-?[\d.]+),(-?[\d.]+)A[\d.]+,[\d.]+ 0 ([01]) 1 (-?[\d.]+),(-?[\d.]+)L")
MANY = [10, 180, 181, 500, 1000]


def many_groups(n, variant="arc"):
    m = [[1 + (i * 7 + j * 3) % 5 for j in range(n)] for i in range(n)]
    return {"labels": [f"g{i}" for i in range(n)], "matrix": m, "variant": variant, "width": 2000, "height": 2000}


def assert_forward_arcs(ds, n):
    """Every ring segment (centre 1000, 1000) runs forward, and each ends
    before the next begins; the groups fill the ring less its gaps."""
    arcs = []
    for d in ds:
        x0, y0, large, x1, y1 = RING_D.match(d).groups()
        assert large == "0"
        arcs.append((math.atan2(float(y0) - 1000, float(x0) - 1000), math.atan2(float(y1) - 1000, float(x1) - 1000)))
    assert len(arcs) == n
    ahead = lambda a, b: (b - a) % (2 * math.pi)  # the clockwise turn from a to b
    for k, (a0, a1) in enumerate(arcs):
        assert 0 < ahead(a0, a1) < math.pi, (n, k)
        assert 0 < ahead(a1, arcs[(k + 1) % n][0]) < math.pi, (n, k)
    assert sum(ahead(a0, a1) for a0, a1 in arcs) == pytest.approx(2 * math.pi * (0.75 if n > 45 else 1 - n / 180),
                                                                   abs=1e-3)


# Past 180 groups the fixed 2-degree gaps took the whole ring and drew the
# arcs backwards; the gaps now share a quarter of it.
@pytest.mark.parametrize("n", MANY)
def test_many_groups_keep_forward_arcs(n):
    assert_forward_arcs([g.get("d") for g in groups(ch(many_groups(n)))], n)


# The earlier build lays its chords out the same way, its gradient ribbons too.
@pytest.mark.parametrize("which", earlier_kit.FILES)
def test_many_groups_keep_forward_arcs_in_the_earlier_build(which):
    code = ("import json, re, korvanth\n" + inspect.getsource(many_groups) +
            "print(json.dumps([re.findall(r'data-idx=\"\\d+\" d=\"([^\"]+)\"', korvanth._korv_call('chord', "
            "json.dumps(many_groups(n, v)))) for n, v in SIZES]))")
    # (past about 150 groups its gradient ribbons' n by n pass the page's size
    # budget: the ring of many groups is read off its arcs alone)
    SIZES = [(150, "gradient"), (181, "arc"), (500, "arc")]
    code = code.replace("SIZES", repr(SIZES))
    for (n, _), ds in zip(SIZES, earlier_kit.run_json(code, which)):
        assert_forward_arcs(ds, n)


def woven(n, name="g"):
    """n groups of uneven flows, as many named groups tend to be."""
    return {"labels": [f"{name}{i}" for i in range(n)], "matrix": [[(i * j) % 7 + 1 for j in range(n)] for i in range(n)]}


def text_width(s):
    """The bound on an 11 px label's width in any face: three quarters of an
    em a character, a whole em for a wide one."""
    return 11 * sum(0 if 0x80 <= b < 0xC0 else 1.0 if b >= 0xE1 else 0.75 for b in s.encode())


def label_boxes(page):
    """Each group label's estimated box, running level from its anchor."""
    out = []
    for t in svg_of(page).iter(NS + "text"):
        if t.get("class") == "zk-ttl":
            continue
        x, y = float(t.get("x")), float(t.get("y"))
        w = text_width(t.text)
        x0 = x if t.get("text-anchor") == "start" else x - w
        out.append((t.text, x0, x0 + w, y))
    return out


def own_label(shown, labels):
    """The group whose label a written text is: whole, or cut with an ellipsis."""
    if shown in labels:
        return labels.index(shown)
    assert shown.endswith("\u2026"), shown
    return next(k for k, l in enumerate(labels) if l.startswith(shown[:-1]) and l != shown[:-1])


def assert_labels_apart(page, labels):
    """No two labels' boxes meet, every one keeps inside the page as Chromium
    draws it here, and the labels are the groups' own, in group order."""
    root = svg_of(page)
    width = float(root.get("width"))
    boxes = label_boxes(page)
    names = [b[0] for b in boxes]
    owners = [own_label(n, labels) for n in names]
    assert owners == sorted(owners)
    for t in svg_of(page).iter(NS + "text"):
        if t.get("class") != "zk-ttl":
            x, w = float(t.get("x")), catalog_kit.drawn_width(t.text, 11)
            x0 = x if t.get("text-anchor") == "start" else x - w
            assert 0 <= x0 and x0 + w <= width, (t.text, x0, x0 + w)
    for i, (a, ax0, ax1, ay) in enumerate(boxes):
        for b, bx0, bx1, by in boxes[i + 1:]:
            assert not (abs(ay - by) < 13 and ax0 < bx1 and bx0 < ax1), (a, b)
    return names


def ring(page):
    """Centre and outer radius of the ring, from its first arc."""
    root = svg_of(page)
    d = groups(page)[0].get("d")
    R = float(re.search(r"A([\d.]+),", d).group(1))
    return float(root.get("width")) / 2, float(root.get("height")) / 2, R


def assert_left_out_meet_larger(page, payload):
    """A group goes without its label only where that label, as it would be
    written, meets the first group's label or that of a group at least as
    large; the first group's label is written."""
    labels, m = payload["labels"], payload["matrix"]
    totals = [sum(row) for row in m]
    cx, cy, R = ring(page)
    width = float(svg_of(page).get("width"))
    written = {own_label(t, labels): (x0, x1, y) for t, x0, x1, y in label_boxes(page)}
    assert 0 in written
    for k, g in enumerate(groups(page)):
        if k in written:
            continue
        x0, y0, _, x1, y1 = RING_D.match(g.get("d")).groups()
        a0, a1 = math.atan2(float(y0) - cy, float(x0) - cx), math.atan2(float(y1) - cy, float(x1) - cx)
        mid = a0 + ((a1 - a0) % (2 * math.pi)) / 2
        x, y = math.cos(mid) * (R + 14) + cx, math.sin(mid) * (R + 14) + cy + 4
        right = math.cos(mid) >= 0
        w = min(text_width(labels[k]), (width - 2 - x) if right else (x - 2))
        bx0 = x if right else x - w
        assert any((j == 0 or totals[j] >= totals[k]) and abs(y - wy) < 13.05 and bx0 < wx1 + 2.05 and wx0 < bx0 + w + 2.05
                   for j, (wx0, wx1, wy) in written.items()), k


# (groups, their names, variant, all labelled): a ring of many groups ran their labels
# into each other near its top and bottom; now a label that would meet a larger
# group's is left out, while its arc stays.
@pytest.mark.parametrize("n,name,variant,every", [(10, "g", "basic", True), (40, "g", "basic", True),
                                                  (60, "region ", "basic", False), (200, "g", "basic", False),
                                                  (1000, "g", "arc", False)])
def test_labels_of_many_groups_keep_apart(n, name, variant, every):
    payload = dict(woven(n, name), variant=variant)
    labels = payload["labels"]
    page = ch(payload)
    names = assert_labels_apart(page, labels)
    assert len(groups(page)) == n
    assert (len(names) == n) == every
    assert_left_out_meet_larger(page, payload)
    # a group whose label is left out or cut keeps its name on its arc's card
    for name, g in zip(labels, groups(page)):
        assert g.get("data-lbl") == (None if name in names else name), name


COUNTRIES = ["People's Republic of China", "India", "United States of America", "Indonesia", "Pakistan", "Brazil",
             "Nigeria", "Bangladesh", "Russian Federation", "Mexico"]


# Ten countries of long names: the labels at the ring's sides ran past the
# page ("akistan", "razil"); now the ring shrinks for them, and a label that
# still has no room is cut at the side with an ellipsis.
@pytest.mark.parametrize("size", [(700, 700), (500, 500), (900, 400), (300, 900)])
def test_long_labels_keep_inside_the_page(size):
    w, h = size
    m = [[0 if i == j else (i + 1) * (j + 2) % 9 + 1 for j in range(10)] for i in range(10)]
    payload = {"labels": COUNTRIES, "matrix": m, "width": w, "height": h}
    page = ch(payload)
    names = assert_labels_apart(page, COUNTRIES)
    assert len(names) == 10
    # the ring keeps at least three fifths of its radius, the cut labels their start
    R0 = max(min(w, h) / 2 - 40, 50)
    assert ring(page)[2] >= min(R0, max(0.6 * R0, 50)) - 0.01
    assert all(n in COUNTRIES or len(n) >= 7 for n in names) and sum(n in COUNTRIES for n in names) >= 5


# Two hundred groups (their ribbons and the ribbons' cards within the page's
# size budget), a few of them large: their labels are written first, whatever
# their place on the ring.
def test_the_largest_groups_keep_their_labels():
    n = 200
    big = {7, 8, 9, 150, 151, 199}
    m = [[(50 if i in big else 1) for j in range(n)] for i in range(n)]
    payload = {"labels": [f"group {i}" for i in range(n)], "matrix": m}
    page = ch(payload)
    names = assert_labels_apart(page, payload["labels"])
    assert {f"group {i}" for i in big} <= set(names) and len(names) < n
    assert_left_out_meet_larger(page, payload)


@pytest.mark.parametrize("which", earlier_kit.FILES)
def test_labels_of_many_groups_keep_apart_in_the_earlier_build(which):
    code = ("import json, korvanth\n" + inspect.getsource(woven) +
            "print(json.dumps(korvanth._korv_call('chord', json.dumps(dict(woven(150), variant='gradient')))))")
    # the same labels as this build writes, the gradient ribbons laid out
    # alike (past about 150 groups they pass the page's size budget)
    labels = woven(150)["labels"]
    names = assert_labels_apart(earlier_kit.run_json(code, which), labels)
    assert names == assert_labels_apart(ch(woven(150)), labels) and len(names) < 150


# Where the payload gives no cards, a group's arc names it and its row's
# total; a ribbon names its two groups and the flow each way it carries (a
# flow of 0 back is no row). Missing and negative cells count as no flow.
@pytest.mark.parametrize("variant,drawn", [("basic", True), ("directed", True), ("arc", False)])
def test_cards_name_groups_and_ribbons(variant, drawn):
    page = ch({"labels": ["N", "S", "E"], "matrix": [[2, 5, float("nan")], [3, 0, -4], [0, 0, 4]],
               "variant": variant})
    cards = [(c["title"], c["kv"]) for c in hover_of(page)]
    arcs = [("N", [["Total", "7.00"]]), ("S", [["Total", "3.00"]]), ("E", [["Total", "4.00"]])]
    links = [("N", [["N \u2192 N", "2.00"]]),
             ("N \u2014 S", [["N \u2192 S", "5.00"], ["S \u2192 N", "3.00"]]), ("E", [["E \u2192 E", "4.00"]])]
    assert cards == arcs + (links if drawn else [])
    # each ribbon's mark reads its own card
    assert [r.get("data-idx") for r in ribbons(page)] == (["3", "4", "5"] if drawn else [])


# A flow that runs only back (from j to i, none from i to j) draws its pair's
# ribbon as the same flow forward does, its card named from its source.
@pytest.mark.parametrize("variant", ["basic", "ribbon", "mono", "directed"])
def test_a_flow_only_back_draws_its_ribbon(variant):
    m = [[0, 0, 0], [5, 0, 0], [2, 3, 0]]
    back = ch({"labels": ["N", "S", "E"], "matrix": m, "variant": variant})
    forward = ch({"labels": ["N", "S", "E"], "matrix": [list(r) for r in zip(*m)], "variant": variant})
    assert len(ribbons(back)) == len(ribbons(forward)) == 3
    assert len(arrows(back)) == len(arrows(forward))
    cards = [(c["title"], c["kv"]) for c in hover_of(back)][3:]
    assert cards == [("S \u2014 N", [["S \u2192 N", "5.00"]]), ("E \u2014 N", [["E \u2192 N", "2.00"]]),
                     ("E \u2014 S", [["E \u2192 S", "3.00"]])]
    assert [r.get("data-idx") for r in ribbons(back)] == ["3", "4", "5"]


# A ribbon's rows name both groups of each flow, long names (70 and 80 CJK
# characters: the two together pass a card's room) each whole or cut with
# the ellipsis; a self-flow's row names its group twice.
@pytest.mark.parametrize("variant", ["basic", "directed"])
def test_ribbon_rows_name_both_groups_of_long_names(variant):
    long0, long1 = "\u6771\u4eac" * 35, "\u5927\u962a" * 40
    labels = [long0, long1, "E"]
    page = ch({"labels": labels, "matrix": [[2, 5, 0], [3, 0, 1], [0, 0, 4]], "variant": variant})
    rows = [kv[0] for c in hover_of(page)[3:] for kv in c["kv"]]
    flows = [(long0, long0), (long0, long1), (long1, long0), (long1, "E"), ("E", "E")]
    assert len(rows) == len(flows), rows
    for key, (a, b) in zip(rows, flows):
        assert card_kit.joined_ends_named(key, a, b, " \u2192 "), key


def test_cards_of_the_payload_are_kept():
    slots = [{"title": f"t{i}", "kv": []} for i in range(3)]
    page = ch({"labels": ["N", "S", "E"], "matrix": [[0, 5, 1], [5, 0, 2], [1, 2, 0]], "hover_json": json.dumps(slots)})
    assert [c["title"] for c in hover_of(page)] == ["t0", "t1", "t2"]
    assert all(r.get("data-idx") is None for r in ribbons(page))
