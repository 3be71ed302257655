"""Every surface that writes a chart page from data holds it to the one page
budget: drawn from a million items, its page stays within the budget (a
canvas page within the bytes its numbers take), a page that drew less says
on stderr how many items it left out, and what it drew is the page its
leading items draw. Each surface is drawn in a child interpreter of its own.

CI draws each surface in one build, the two builds taking turns down the
table (moved by KORV_SWEEP_SEED); KORV_SWEEP_WHOLE=1 draws every surface in
both."""
import os
import re

import pytest

import catalog_kit
import earlier_kit
import far_growth_kit
import growth_kit

BUILDS = {"current": growth_kit.MODULE_DIR, "earlier": earlier_kit.module_dir()}
N = 1_000_000
WHOLE = os.environ.get("KORV_SWEEP_WHOLE") == "1"
SEED = int(os.environ.get("KORV_SWEEP_SEED", "0"))

# surface: (how the child draws k items, the page's form past the budget:
# "cut" to its leading items; "thinned", drawn from all of them in its
# family's form, said on the page and on stderr; "last", cut to its
# trailing ones, the newest samples; "canvas", its points held as numbers;
# "merged", its marks that share a spot drawn once; "whole", a page of the
# caller's marks written as given, and said), or its form in each build)
SURFACES = {
    "_korv_call bar": ("door('bar')", "thinned"),
    # the earlier build draws the line's points in the svg
    "_korv_call line": ("door('line')", {"current": "canvas", "earlier": "thinned"}),
    "LiveStream line": ("stream('line')", "last"),
    "LiveStream scatter": ("stream('scatter')", "canvas"),
    "korv_create_fast_chart line": ("fast_chart(0)", "thinned"),
    "korv_create_fast_chart scatter": ("fast_chart(1)", "merged"),
    "korv_create_fast_chart bar": ("fast_chart(2)", "thinned"),
    "korv_fast_build_html": ("fast_html()", "thinned"),
    "korv_html_export_build": ("html_export('korv_html_export_build')", "cut"),
    "korv_html_export_save": ("html_export('korv_html_export_save')", "cut"),
    "Chart(html)": ("handed('chart')", "whole"),
    "Canvas.build": ("canvas('build')", "whole"),
    "Canvas.dev": ("canvas('dev')", "whole"),
    "App.chart": ("handed('app_chart')", "whole"),
    "App.push": ("handed('app_push')", "whole"),
    "App.serve": ("served()", "whole"),
}

# (surface, build) not drawn, with the reason.
NOT_IN_BUILD = {
    ("App.chart", "earlier"): "the earlier build has no App",
    ("App.push", "earlier"): "the earlier build has no App",
    ("App.serve", "earlier"): "the earlier build has no App",
    ("Canvas.dev", "earlier"): "the earlier build's Canvas has no dev page",
}



def keys():
    builds = list(BUILDS)
    out = []
    for i, surface in enumerate(SURFACES):
        for b, build in enumerate(builds):
            if WHOLE or (i + SEED) % len(builds) == b:
                out.append((surface, build))
    return out


KEYS = keys()

# Surfaces that write a page, not drawn here, with the reason.
SKIPPED = {
    "the viewer's Export to HTML": "it needs a window; its page drawn from a grown snapshot is held in "
                                   "tests/cpp/viewer_logic_test.cpp (ViewerExport)",
    "Chart methods, compare and grid pages": "they edit or lay out pages already drawn",
    "plot_chart, facet and joint panels": "their builders run inside a call through the door, which holds the page",
}

CHILD = r"""
import ctypes as C, json, os, sys, tempfile
import far_growth_kit, korvanth
surface, n, keep, tail = json.loads(sys.stdin.read())
# the k items a draw takes: the leading ones, or with tail the trailing
pick = lambda k: slice(n - k, n) if tail else slice(0, k)
xs = [float(i) for i in range(n)]
ys = [float((i * 7919) % 1000) for i in range(n)]
labels = [f"L{i}" for i in range(n)]
lib = C.CDLL(korvanth.__file__)
lib.korv_create_fast_chart.restype = C.c_void_p
lib.korv_fast_export_create.restype = C.c_void_p
lib.korv_fast_build_html.restype = C.c_void_p
lib.korv_free_html.argtypes = [C.c_void_p]
lib.korv_html_export_create.restype = C.c_void_p
lib.korv_html_export_build.restype = C.c_void_p
lib.korv_html_export_save.restype = C.c_bool

def c_page(p):
    out = C.string_at(p).decode() if p else ""
    lib.korv_free_html(p)
    return out

def c_lists(k):
    return (C.c_char_p * k)(*[s.encode() for s in labels[pick(k)]]), (C.c_double * k)(*ys[pick(k)])

def door(call):
    return lambda k: korvanth._korv_call(call, json.dumps({"labels": labels[pick(k)], "values": ys[pick(k)]}))

def stream(kind):
    def draw(k):
        s = korvanth.LiveStream(kind=kind, max_points=n)
        s.extend(xs[pick(k)], ys[pick(k)])
        return s.html
    return draw

def html_export(call):
    # the caller's own marks are a small svg; the labels and values are ours
    def draw(k):
        h = C.c_void_p(lib.korv_html_export_create(800, 600, b"t", 0))
        lib.korv_html_export_set_svg(h, b'<svg width="800" height="600"><rect width="10" height="10"/></svg>')
        lib.korv_html_export_set_data(h, *c_lists(k), C.c_size_t(k))
        if call == "korv_html_export_build":
            page = c_page(lib.korv_html_export_build(h))
        else:
            with tempfile.TemporaryDirectory() as d:
                path = os.path.join(d, "p.html")
                page = open(path).read() if lib.korv_html_export_save(h, path.encode()) else ""
        lib.korv_html_export_free(h)
        return page
    return draw

def handed(call):
    # a page of k marks drawn by the caller
    def draw(k):
        page = "<html><body><svg>" + "".join(f'<rect x="{x:g}" height="{y:g}"/>' for x, y in
                                             zip(xs[pick(k)], ys[pick(k)])) + "</svg></body></html>"
        if call == "chart":
            return korvanth.Chart(page).html
        app = korvanth.App()
        if call == "app_chart":
            app.chart("c", page)
        else:
            app.chart("c", "")
            app.push("c", page)
        return page
    return draw

def served():
    # outputs of the caller's marks, each far under the budget, past it
    # together in the page the App serves
    import socket, webapp_client
    def draw(k):
        app = korvanth.App()
        step = max(1, k // 8)
        for i in range(0, k, step):
            app.chart(f"c{i}", "<svg>" + "".join(f'<rect x="{x:g}" height="{y:g}"/>' for x, y in
                                                 zip(xs[pick(k)][i:i + step], ys[pick(k)][i:i + step])) + "</svg>")
        port = webapp_client.serve(app)
        c = socket.create_connection(("127.0.0.1", port), timeout=webapp_client.TIMEOUT)
        c.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        raw = bytearray()
        while d := c.recv(1 << 20):
            raw += d
        c.close()
        return bytes(raw).partition(b"\r\n\r\n")[2].decode()
    return draw

def canvas(call):
    def draw(k):
        c = korvanth.Canvas(800, 600)
        for x, y in zip(xs[pick(k)], ys[pick(k)]):
            c.circle(x % 800, y % 600, 2.0)
        return getattr(c, call)().html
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


def drawn(surface, build, keep=0, tail=False):
    return catalog_kit.in_child(CHILD, [SURFACES[surface][0], N, keep, tail], BUILDS[build], timeout=600)


CUT_LINE = re.compile(r"korvanth: .+ draws its first (\d+) of (\d+) items \((\d+) left out: "
                      r"the page would pass its size budget\)")
LAST_LINE = re.compile(r"korvanth: .+ draws its last (\d+) of (\d+) items \((\d+) older left out: "
                       r"the page would pass its size budget\)")
THINNED_LINE = re.compile(r"korvanth: .+ draws (\d+) of (\d+) (bars|points) \((\d+) left out between each pixel "
                          r"column's first, last, least and greatest: the page would pass its size budget\)")
WHOLE_LINE = re.compile(r"korvanth: (\S+) writes its page whole past its size budget \((\d+) of (\d+) bytes\): "
                        r"its marks are the caller's own, not cut")


def same_page(a, b):
    a, b = far_growth_kit.without_door_notes(a, b)
    return re.sub(r"(zkp|zk-live-)\d+", "id", a) == re.sub(r"(zkp|zk-live-)\d+", "id", b)


@pytest.fixture(scope="module")
def grown():
    """The page of every surface in every build from all N items, a few at a time."""
    from concurrent.futures import ThreadPoolExecutor
    keys = [k for k in KEYS if k not in NOT_IN_BUILD]
    with ThreadPoolExecutor(max_workers=min(6, os.cpu_count() or 1)) as pool:
        return dict(zip(keys, pool.map(lambda k: drawn(*k), keys)))


@pytest.mark.parametrize("surface, build", KEYS, ids=[f"{s}-{b}" for s, b in KEYS])
def test_a_grown_page_of_every_surface_holds_its_budget(grown, surface, build):
    if (surface, build) in NOT_IN_BUILD:
        pytest.skip(NOT_IN_BUILD[(surface, build)])
    out = grown[(surface, build)]
    assert "error" not in out, out.get("error")
    form = SURFACES[surface][1]
    form = form[build] if isinstance(form, dict) else form
    if form == "whole":
        # past the budget, written as handed in, and said once
        whole = WHOLE_LINE.findall(out["said"])
        assert out["page"] > far_growth_kit.CEILING, out["page"]
        assert [(name, int(past) > far_growth_kit.CEILING, int(ceiling)) for name, past, ceiling in whole] == [
            (surface, True, far_growth_kit.CEILING)], out["said"][-600:]
        return
    assert far_growth_kit.verdict(out) is None, (far_growth_kit.verdict(out), out["said"][-600:])
    if form == "thinned":
        # drawn from every item: the page's note and one line say how, and
        # the series keeps its last item (a bar's, or a line point's card
        # name, a fast chart's last mark, the fast page's state)
        thinned = THINNED_LINE.findall(out["said"])
        assert len(thinned) == 1 and not CUT_LINE.search(out["said"]), out["said"][-600:]
        keep, total, items, left = thinned[0]
        keep, total, left = int(keep), int(total), int(left)
        assert 4 <= keep < total == N and left == N - keep
        assert f"{keep:,} of {N:,} {items} drawn" in out["text"]
        assert any(last in out["text"] for last in (f'data-lbl="L{N - 1}"', f"&quot;L{N - 1}&quot;]",
                                                    f'data-index="{N - 1}"', f'"L{N - 1}"]')), out["text"][-300:]
        return
    cuts = CUT_LINE.findall(out["said"])
    lasts = LAST_LINE.findall(out["said"])
    if form not in ("cut", "last"):
        assert not cuts and not lasts and out["canvas"] == (form == "canvas"), out["said"][-600:]
        return
    said = cuts if form == "cut" else lasts
    assert not (lasts if form == "cut" else cuts), out["said"][-600:]
    assert out["page"] <= far_growth_kit.CEILING and len(said) == 1, (out["page"], out["said"][-600:])
    keep, total, left = map(int, said[0])
    assert 4 <= keep < total == N and left == N - keep
    if form == "last":
        # a stream's reader sees its newest sample: the last label of its points
        assert f"&quot;{N - 1}&quot;]" in out["text"]
    # the page cut is the page its leading (or newest) items draw
    again = drawn(surface, build, keep, tail=form == "last")
    assert "error" not in again, again.get("error")
    assert not CUT_LINE.search(again["said"]) and not LAST_LINE.search(again["said"]), again["said"][-600:]
    assert same_page(out["text"], again["text"])
