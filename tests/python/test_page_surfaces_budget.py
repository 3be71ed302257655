"""Every surface that writes a chart page from data holds it to the one page
budget: drawn from a million items, its page stays within the budget (a
canvas page within the bytes its numbers take), a page that drew less says
on stderr how many items it left out, and what it drew is the page its
leading items draw. Each surface is drawn in both builds, in a child
interpreter of its own."""
import os
import re

import pytest

import catalog_kit
import earlier_kit
import far_growth_kit
import growth_kit

BUILDS = {"current": growth_kit.MODULE_DIR, "earlier": earlier_kit.module_dir()}
N = 1_000_000

# surface: (how the child draws the leading k items, the page's form past
# the budget: "cut" to its leading items; "canvas", its points held as
# numbers; "merged", its marks that share a spot drawn once), or its form in
# each build)
SURFACES = {
    "_korv_call bar": ("door('bar')", "cut"),
    # the earlier build draws every line point in the svg
    "_korv_call line": ("door('line')", {"current": "canvas", "earlier": "cut"}),
    "LiveStream line": ("stream('line')", "cut"),
    "LiveStream scatter": ("stream('scatter')", "canvas"),
    "korv_create_fast_chart line": ("fast_chart(0)", "cut"),
    "korv_create_fast_chart scatter": ("fast_chart(1)", "merged"),
    "korv_create_fast_chart bar": ("fast_chart(2)", "cut"),
    "korv_fast_build_html": ("fast_html()", "cut"),
}

# Surfaces that write a page, not drawn here, with the reason.
SKIPPED = {
    "korv_html_export_build, korv_html_export_save, the viewer's Export to HTML":
        "the marks are the svg the caller hands over, written as given; its labels and values are those marks' "
        "cards, which a cut would take from marks still drawn",
    "Canvas.build, Canvas.dev": "elements are added one call at a time, each what the caller asked for",
    "App pages, App.chart and Chart(html)": "they hold the pages handed to them, as given",
    "Chart methods, compare and grid pages": "they edit or lay out pages already drawn",
    "plot_chart, facet and joint panels": "their builders run inside a call through the door, which holds the page",
}

CHILD = r"""
import ctypes as C, json, os, sys, tempfile
import far_growth_kit, korvanth
surface, n, keep = json.loads(sys.stdin.read())
xs = [float(i) for i in range(n)]
ys = [float((i * 7919) % 1000) for i in range(n)]
labels = [f"L{i}" for i in range(n)]
lib = C.CDLL(korvanth.__file__)
lib.korv_create_fast_chart.restype = C.c_void_p
lib.korv_fast_export_create.restype = C.c_void_p
lib.korv_fast_build_html.restype = C.c_void_p
lib.korv_free_html.argtypes = [C.c_void_p]

def c_page(p):
    out = C.string_at(p).decode() if p else ""
    lib.korv_free_html(p)
    return out

def c_lists(k):
    return (C.c_char_p * k)(*[s.encode() for s in labels[:k]]), (C.c_double * k)(*ys[:k])

def door(call):
    return lambda k: korvanth._korv_call(call, json.dumps({"labels": labels[:k], "values": ys[:k]}))

def stream(kind):
    def draw(k):
        s = korvanth.LiveStream(kind=kind, max_points=n)
        s.extend(xs[:k], ys[:k])
        return s.html
    return draw

def fast_chart(kind):
    return lambda k: c_page(lib.korv_create_fast_chart(kind, b"t", *c_lists(k), k))

def fast_html():
    h = lib.korv_fast_export_create(800, 600, b"t")
    return lambda k: c_page(lib.korv_fast_build_html(C.c_void_p(h), *c_lists(k), C.c_size_t(k)))

draw = eval(surface)

def said(k):
    with tempfile.TemporaryFile(mode="w+b") as err:
        saved = os.dup(2)
        os.dup2(err.fileno(), 2)
        try:
            page = draw(k)
        finally:
            os.dup2(saved, 2)
            os.close(saved)
        err.seek(0)
        return page, err.read().decode("utf-8", "replace")

page, err = said(keep or n)
out = far_growth_kit.facts(json.dumps({"labels": labels, "values": ys}), page, err)
out["said"] = err
out["text"] = page
print(json.dumps(out))
"""


def drawn(surface, build, keep=0):
    return catalog_kit.in_child(CHILD, [SURFACES[surface][0], N, keep], BUILDS[build], timeout=600)


CUT_LINE = re.compile(r"korvanth: .+ draws its first (\d+) of (\d+) items \((\d+) left out: "
                      r"the page would pass its size budget\)")


def same_page(a, b):
    return re.sub(r"(zkp|zk-live-)\d+", "id", a) == re.sub(r"(zkp|zk-live-)\d+", "id", b)


@pytest.fixture(scope="module")
def grown():
    """The page of every surface in every build from all N items, a few at a time."""
    from concurrent.futures import ThreadPoolExecutor
    keys = [(s, b) for s in SURFACES for b in BUILDS]
    with ThreadPoolExecutor(max_workers=min(6, os.cpu_count() or 1)) as pool:
        return dict(zip(keys, pool.map(lambda k: drawn(*k), keys)))


@pytest.mark.parametrize("build", BUILDS)
@pytest.mark.parametrize("surface", SURFACES)
def test_a_grown_page_of_every_surface_holds_its_budget(grown, surface, build):
    out = grown[(surface, build)]
    assert "error" not in out, out.get("error")
    assert far_growth_kit.verdict(out) is None, (far_growth_kit.verdict(out), out["said"][-600:])
    cuts = CUT_LINE.findall(out["said"])
    form = SURFACES[surface][1]
    form = form[build] if isinstance(form, dict) else form
    if form != "cut":
        assert not cuts and out["canvas"] == (form == "canvas"), out["said"][-600:]
        return
    assert out["page"] <= far_growth_kit.CEILING and len(cuts) == 1, (out["page"], out["said"][-600:])
    keep, total, left = map(int, cuts[0])
    assert 4 <= keep < total == N and left == N - keep
    # the page cut is the page its leading items draw
    again = drawn(surface, build, keep)
    assert "error" not in again, again.get("error")
    assert not CUT_LINE.search(again["said"]), again["said"][-600:]
    assert same_page(out["text"], again["text"])
