"""The C fast charts drawn as their data: every mark read back against the
page's own grid ticks, for values above, across and below 0 and values that
are not finite, in each module file; and a C boundary that answers its
failure value where a count asks for more memory than the process may get."""
import json
import math
import re
import subprocess
import sys
import textwrap
from decimal import Decimal

import korvanth
import pytest

from earlier_kit import module_file
from number_sweep_kit import fast_chart_kinds

# Every kind the C interface draws; of them the bar kinds and those that join
# their points.
KINDS = tuple(fast_chart_kinds())
BARS = (2, 42)
LINES = (0, 40)

# One process per file and value set draws every kind.
DRAW = textwrap.dedent("""
    import ctypes as C, json, sys
    L = C.CDLL(sys.argv[1])
    L.korv_create_fast_chart.restype = C.c_void_p
    L.korv_create_fast_chart.argtypes = [C.c_int32, C.c_char_p, C.POINTER(C.c_char_p), C.POINTER(C.c_double),
                                         C.c_uint32]
    L.korv_free_html.argtypes = [C.c_void_p]
    values = [float(v) for v in json.loads(sys.argv[2])]
    labels = (C.c_char_p * len(values))(*[b"c%d" % i for i in range(len(values))])
    vals = (C.c_double * len(values))(*values)
    out = {}
    for kind in json.loads(sys.argv[3]):
        p = L.korv_create_fast_chart(kind, b"t", labels, vals, len(values))
        out[kind] = C.string_at(p).decode() if p else None
        L.korv_free_html(p)
    print(json.dumps(out))
""")

VALUE_SETS = {
    "positive": [51.96, 260.4, 247.39, 171.83],
    "below one": [0.25, 0.5, 0.125],
    "crossing": [-5, 2, 3],
    "crossing wide": [120.5, -3000, 0, 4500.25, -1],
    "negative": [-3, -0.5, -7.25],
    "tiny negative": [-0.001, -0.0004, -0.002],
    "far below one": [-3e-9, 2e-9, -1e-9],
    "not finite": [5, math.inf, -3, math.nan],
    "only not finite": [math.nan, -math.inf, math.inf],
    # steps among the subnormal numbers are no doubles of their own
    "subnormal across zero": [5e-324, -5e-324, 0],
    "subnormal": [1e-320, 2e-320, 3e-320],
    "subnormal negative": [-2e-310, -5e-311, -1e-310],
    "one value": [7.5],
    "one value below zero": [-0.25],
    "one subnormal value": [3e-320],
    # a 0 .. top grid past 1e15 and one across the largest double
    "one near the largest double": [1, 2, 1e308],
    "across the largest double": [-1.7e308, 2, 1.7e308],
}

SUFFIX = {"k": 1e3, "K": 1e3, "M": 1e6, "B": 1e9, "T": 1e12}


def number(text):
    """A tick text's value, exactly (a tick of 2.47e-324 is no double)."""
    if text and text[-1] in SUFFIX:
        return Decimal(text[:-1]) * Decimal(SUFFIX[text[-1]])
    return Decimal(text)


def attrs(tag):
    return dict(re.findall(r'([\w-]+)="([^"]*)"', tag))


def draw(which, values, kinds=KINDS):
    path = korvanth.__file__ if which == "current" else module_file(which)
    p = subprocess.run([sys.executable, "-c", DRAW, path, json.dumps(values), json.dumps(list(kinds))],
                       capture_output=True, text=True, timeout=120)
    assert p.returncode == 0, p.stderr
    return {int(k): v for k, v in json.loads(p.stdout).items()}


class Page:
    """The frame of one fast chart as its svg writes it."""

    def __init__(self, svg):
        self.svg = svg
        head = attrs(re.match(r"<svg[^>]*>", svg).group(0))
        self.W, self.H = int(head["width"]), int(head["height"])
        grid = re.findall(r'<line x1="(-?\d+)" y1="(-?\d+)" x2="(-?\d+)" y2="-?\d+" class="grid"/>'
                          r'<text[^>]*class="label"[^>]*>([^<]*)</text>', svg)
        assert len(grid) == 6, svg[:2000]
        self.ticks = [(number(t), int(y)) for _, y, _, t in grid]
        self.left, self.right = int(grid[0][0]) + 5, int(grid[0][2])
        axes = [attrs(a) for a in re.findall(r'<line [^>]*class="axis"/>', svg)]
        self.top, self.bottom = int(axes[0]["y1"]), int(axes[0]["y2"])

    def y_of(self, v):
        """Where v lies on the grid, from the first and last tick texts."""
        (v0, y0), (v5, y5) = self.ticks[0], self.ticks[-1]
        return float(y0 + (Decimal(v) - v0) * (y5 - y0) / (v5 - v0))

    def marks(self, tag):
        return {int(a["data-index"]): a for a in map(attrs, re.findall(rf"<{tag} [^>]*data-index[^>]*/>", self.svg))}

    def category_labels(self):
        return [(int(a["x"]), text) for a, text in
                ((attrs(t), s) for t, s in re.findall(r'(<text [^>]*class="label cat"[^>]*>)([^<]*)</text>', self.svg))]


def every_number_in_the_box(page):
    for name, v in re.findall(r' (x|y|cx|cy|x1|x2|y1|y2|width|height)="([^"]*)"', page.svg):
        f = float(v)
        assert math.isfinite(f), (name, v)
        limit = page.W if name in ("x", "cx", "x1", "x2", "width") else page.H
        assert -1 <= f <= limit + 1, (name, v)
    assert not re.search(r">[^<]*(nan|inf)[^<]*<", page.svg, re.I)


@pytest.fixture(scope="module")
def drawn():
    cache = {}

    def get(which, name):
        if (which, name) not in cache:
            cache[which, name] = draw(which, VALUE_SETS[name])
        return cache[which, name]
    return get


@pytest.mark.parametrize("which", ["current", "earlier", "earlier2"])
@pytest.mark.parametrize("name", list(VALUE_SETS))
@pytest.mark.parametrize("kind", KINDS)
def test_every_mark_reads_its_value_on_the_page_ticks(drawn, which, name, kind):
    values = VALUE_SETS[name]
    svg = drawn(which, name)[kind]
    assert svg is not None
    page = Page(svg)
    every_number_in_the_box(page)
    finite = [v for v in values if math.isfinite(v)]
    # The grid holds every finite value, and 0 (its texts within a hundredth
    # of a step of their ticks).
    lo, hi = page.ticks[0][0], page.ticks[-1][0]
    slack = (hi - lo) / 500
    assert lo - slack <= min(finite + [0]) and max(finite + [0]) <= hi + slack, page.ticks
    assert any(v == 0 for v, _ in page.ticks), page.ticks
    # The grid is as tight as its data: the value farthest from 0 lies
    # within the last step of its end of the grid (no axis floored at 1
    # under data far below it).
    if finite:
        assert max(finite) > page.ticks[-2][0] or min(finite) < page.ticks[1][0], page.ticks
    # Ticks go up the page as their values grow.
    assert all(a[1] > b[1] and a[0] < b[0] for a, b in zip(page.ticks, page.ticks[1:]))
    zero_y = page.y_of(0)
    n = len(values)
    width = page.right - page.left
    tag = "rect" if kind in BARS else "circle"
    marks = page.marks(tag)
    assert sorted(marks) == [i for i, v in enumerate(values) if math.isfinite(v)]
    for i, a in marks.items():
        v = values[i]
        if kind in BARS:
            x, y, w, h = (int(a[k]) for k in ("x", "y", "width", "height"))
            assert h >= 0 and w > 0
            # Centred in its slot, 0 at one end and the value at the other.
            assert abs(x + w / 2 - (page.left + (i + 0.5) * width / n)) <= 1
            end, base = (y, y + h) if v >= 0 else (y + h, y)
            assert abs(end - page.y_of(v)) <= 1.5, (i, v, a, page.ticks)
            assert abs(base - zero_y) <= 1.5, (i, v, a, page.ticks)
        else:
            cx, cy = int(a["cx"]), int(a["cy"])
            assert abs(cx - (page.left + i * width / max(n - 1, 1))) <= 1
            assert abs(cy - page.y_of(v)) <= 1.5, (i, v, a, page.ticks)
            assert page.top - 1 <= cy <= page.bottom + 1
    # A segment joins two neighbouring points, and none reaches a value that
    # is not finite.
    if kind in LINES:
        segments = [attrs(s) for s in re.findall(r"<line [^>]*interactive-line[^>]*/>", svg)]
        joined = sum(1 for i in range(1, n) if i in marks and i - 1 in marks)
        assert len(segments) == joined
        ends = {(int(m["cx"]), int(m["cy"])) for m in marks.values()}
        for s in segments:
            assert (int(s["x1"]), int(s["y1"])) in ends and (int(s["x2"]), int(s["y2"])) in ends
    # Each category label sits under its mark.
    xs = ({i: int(m["x"]) + int(m["width"]) / 2 for i, m in marks.items()} if kind in BARS
          else {i: int(m["cx"]) for i, m in marks.items()})
    for x, text in page.category_labels():
        i = int(text[1:])
        if i in xs:
            assert abs(x - xs[i]) <= 1, (text, x, xs[i])


def test_bars_and_lines_are_kinds_the_interface_draws():
    assert set(BARS + LINES) < set(KINDS)


@pytest.mark.parametrize("which", ["current", "earlier", "earlier2"])
@pytest.mark.parametrize("kind", KINDS)
def test_a_grid_past_1e15_writes_the_ticks_the_bar_chart_writes(which, kind):
    # the C chart and the bar family share one tick rule: "2e307" ... "1e308",
    # not 310 digits of a one-decimal form
    svg = draw(which, [1, 2, 1e308], kinds=[kind])[kind]
    ticks = [v for v, _ in Page(svg).ticks]
    assert ticks == [Decimal(t) for t in ("0", "2e307", "4e307", "6e307", "8e307", "1e308")], ticks
    assert max(len(t) for t in re.findall(r'class="label"[^>]*>([^<]*)<', svg)) <= 8


@pytest.mark.parametrize("which", ["current", "earlier", "earlier2"])
def test_kinds_past_one_byte_have_no_chart(which):
    got = draw(which, [1, 2, 3], kinds=[2, 256, 258, -2**31, 2**31 - 1, -1])
    assert got[2] is not None
    assert [got[k] for k in (256, 258, -2**31, 2**31 - 1, -1)] == [None] * 5


# A process whose address space is capped well below what the counts ask:
# each call answers its failure value, a handle keeps what it held, and the
# process goes on.
IMPOSSIBLE = textwrap.dedent("""
    import ctypes as C, json, resource, sys
    L = C.CDLL(sys.argv[1])
    soft, hard = resource.getrlimit(resource.RLIMIT_AS)
    resource.setrlimit(resource.RLIMIT_AS, (4 << 30, hard))
    for name in ("korv_create_fast_chart", "korv_fast_build_html", "korv_html_export_build",
                 "korv_html_export_create", "korv_fast_export_create"):
        getattr(L, name).restype = C.c_void_p
    L.korv_create_fast_chart.argtypes = [C.c_int32, C.c_char_p, C.c_void_p, C.c_void_p, C.c_uint32]
    L.korv_fast_build_html.argtypes = [C.c_void_p, C.c_void_p, C.c_void_p, C.c_size_t]
    L.korv_html_export_set_data.argtypes = [C.c_void_p, C.c_void_p, C.c_void_p, C.c_size_t]
    L.korv_html_export_build.argtypes = [C.c_void_p]
    L.korv_free_html.argtypes = [C.c_void_p]
    labels = (C.c_char_p * 4)(b"Fri", b"Sat", b"Sun", b"Thur")
    vals = (C.c_double * 4)(51.96, 260.4, 247.39, 171.83)
    out = {}
    out["chart"] = L.korv_create_fast_chart(2, b"tips", labels, vals, 2**32 - 1)
    f = L.korv_fast_export_create(800, 600, b"t")
    out["fast"] = [L.korv_fast_build_html(f, labels, vals, n) for n in (2**62, 2**64 - 1)]
    h = L.korv_html_export_create(800, 600, b"t", 0)
    L.korv_html_export_set_data(h, labels, vals, 2)
    L.korv_html_export_set_data(h, labels, vals, 2**62)
    L.korv_html_export_set_data(h, labels, vals, 2**64 - 1)
    p = L.korv_html_export_build(h)
    page = C.string_at(p).decode()
    L.korv_free_html(p)
    out["state"] = json.loads(page.split("window.__KORVANTH_STATE__=", 1)[1].split("</script>", 1)[0])
    p = L.korv_create_fast_chart(2, b"tips", labels, vals, 4)
    out["after"] = C.string_at(p).decode().count("interactive-bar")
    L.korv_free_html(p)
    print(json.dumps(out))
""")


@pytest.mark.parametrize("which", ["current", "earlier", "earlier2"])
def test_counts_no_memory_can_hold_answer_the_failure_value(which):
    path = korvanth.__file__ if which == "current" else module_file(which)
    p = subprocess.run([sys.executable, "-c", IMPOSSIBLE, path], capture_output=True, text=True, timeout=120)
    assert p.returncode == 0, p.stderr
    got = json.loads(p.stdout)
    assert got["chart"] is None and got["fast"] == [None, None]
    assert got["state"] == {"labels": ["Fri", "Sat"], "values": [51.96, 260.4]}
    assert got["after"] == 4
    lines = p.stderr.splitlines()
    assert len(lines) == 5 and all(l.startswith("korvanth: ") for l in lines), p.stderr


# The fast export page of each value set: one bar a value on a 500 px band
# (y 50 to 550).
EXPORT = textwrap.dedent("""
    import ctypes as C, json, sys
    L = C.CDLL(sys.argv[1])
    L.korv_fast_export_create.restype = C.c_void_p
    L.korv_fast_build_html.restype = C.c_void_p
    L.korv_fast_build_html.argtypes = [C.c_void_p, C.c_void_p, C.c_void_p, C.c_size_t]
    L.korv_fast_export_destroy.argtypes = [C.c_void_p]
    L.korv_free_html.argtypes = [C.c_void_p]
    values = [float(v) for v in json.loads(sys.argv[2])]
    labels = (C.c_char_p * len(values))(*[b"c%d" % i for i in range(len(values))])
    vals = (C.c_double * len(values))(*values)
    h = L.korv_fast_export_create(1200, 600, b"t")
    p = L.korv_fast_build_html(h, labels, vals, len(values))
    print(C.string_at(p).decode())
    L.korv_free_html(p)
    L.korv_fast_export_destroy(h)
""")

EXPORT_SETS = dict(VALUE_SETS, **{
    "near the largest": [-1e308, 5, 1e308],
    "largest below": [-1e308, 2, 3],
    "single negative": [-5],
})


@pytest.mark.parametrize("which", ["current", "earlier", "earlier2"])
@pytest.mark.parametrize("name", list(EXPORT_SETS))
def test_fast_export_bars_stand_on_their_side_of_zero(which, name):
    values = EXPORT_SETS[name]
    path = korvanth.__file__ if which == "current" else module_file(which)
    p = subprocess.run([sys.executable, "-c", EXPORT, path, json.dumps(values)], capture_output=True, text=True,
                       timeout=120)
    assert p.returncode == 0, p.stderr
    bars = [attrs(t) for t in re.findall(r"<rect x=[^>]*>", p.stdout)]
    assert len(bars) == len(values)
    ys = [(int(b["y"]), int(b["height"])) for b in bars]
    assert all(h >= 0 and 50 <= y and y + h <= 550 for y, h in ys), ys
    # One line that every bar starts from: positive bars end on it, negative
    # ones hang from it, a value that is not finite has no bar.
    zero = {y + h for (y, h), v in zip(ys, values) if math.isfinite(v) and v > 0}
    zero |= {y for (y, h), v in zip(ys, values) if math.isfinite(v) and v < 0}
    assert len(zero) <= 1, ys
    for (y, h), v in zip(ys, values):
        if not math.isfinite(v):
            assert h == 0
        elif v != 0:
            assert h > 0
    # Heights as the values' sizes, within a pixel of rounding.
    sized = [(abs(v), h) for (_, h), v in zip(ys, values) if math.isfinite(v) and v != 0]
    if sized:
        big_v, big_h = max(sized)
        for v, h in sized:
            assert abs(h - v / big_v * big_h) <= 1.01, (v, h, big_v, big_h)
    if all(v >= 0 for v in values if math.isfinite(v)):
        top = max([v for v in values if math.isfinite(v)] + [1.0])
        # values at or above 0 keep their page: standing on 550, the largest reaching 50, a value
        # above 0 a pixel at least
        assert [h for _, h in ys] == [max(int(v * (500.0 / top)), int(v > 0)) if math.isfinite(v) else 0
                                      for v in values]
        assert all(y + h == 550 for y, h in ys)


# Every call that takes a handle, given one that was freed (or one of another
# kind), answers as for NULL with one line, in a process that goes on; a
# second free is one such call too.
FREED = textwrap.dedent("""
    import ctypes as C, json, sys
    L = C.CDLL(sys.argv[1])
    P = C.c_void_p
    for name in ("korv_html_export_create", "korv_html_export_build", "korv_html_export_build_fast",
                 "korv_fast_export_create", "korv_fast_build_html", "korv_state_storage_create",
                 "korv_state_storage_load"):
        getattr(L, name).restype = P
    for name in ("korv_html_export_free", "korv_html_export_build", "korv_html_export_build_fast",
                 "korv_fast_export_destroy", "korv_state_storage_free"):
        getattr(L, name).argtypes = [P]
    L.korv_html_export_set_data.argtypes = [P, P, P, C.c_size_t]
    L.korv_html_export_set_state_json.argtypes = [P, C.c_char_p]
    L.korv_html_export_set_state_json.restype = C.c_bool
    L.korv_html_export_set_svg.argtypes = [P, C.c_char_p]
    L.korv_html_export_set_title.argtypes = [P, C.c_char_p]
    L.korv_html_export_save.argtypes = [P, C.c_char_p]
    L.korv_html_export_save.restype = C.c_bool
    L.korv_fast_build_html.argtypes = [P, P, P, C.c_size_t]
    L.korv_state_storage_save.argtypes = [P, C.c_char_p, C.c_char_p]
    L.korv_state_storage_save.restype = C.c_bool
    L.korv_state_storage_load.argtypes = [P, C.c_char_p]
    L.korv_free_html.argtypes = [P]
    labels = (C.c_char_p * 2)(b"a", b"b")
    vals = (C.c_double * 2)(1, 2)
    state = (b'{"labels":["a","b"],"values":[1,2.5],"title":"t","hover_data":[{"k":"x"}],'
             b'"tooltip_bg_color":[0,0,0,255],"tooltip_text_color":[255,255,255,255],"orientation":true,'
             b'"sort_mode":1,"current_chart_kind":2,"is_3d_mode":false,"zoom":1.5,"filter_threshold":0,'
             b'"visible_elements":[true,true],"limit_value":0,"images_base64":[]}')
    for name in ("korv_html_export_set_data", "korv_html_export_set_svg", "korv_html_export_set_title",
                 "korv_html_export_free", "korv_fast_export_destroy", "korv_state_storage_free"):
        getattr(L, name).restype = None

    def calls(phase, h, f, s):
        out = {}
        def call(name, fn, *args):
            sys.stderr.write("-- %s %s\\n" % (phase, name))
            sys.stderr.flush()
            out[name] = fn(*args)
        call("build", L.korv_html_export_build, h)
        call("build_fast", L.korv_html_export_build_fast, h)
        call("set_data", L.korv_html_export_set_data, h, labels, vals, 2)
        call("set_state_json", L.korv_html_export_set_state_json, h, state)
        call("set_svg", L.korv_html_export_set_svg, h, b"<svg/>")
        call("set_title", L.korv_html_export_set_title, h, b"t")
        call("save", L.korv_html_export_save, h, sys.argv[2].encode())
        call("fast_build", L.korv_fast_build_html, f, labels, vals, 2)
        call("storage_save", L.korv_state_storage_save, s, b"k", state)
        call("storage_load", L.korv_state_storage_load, s, b"k")
        return out

    def frees(phase, h, f, s):
        calls = {"html_free": (L.korv_html_export_free, h), "fast_free": (L.korv_fast_export_destroy, f),
                 "storage_free": (L.korv_state_storage_free, s)}
        for name, (fn, handle) in calls.items():
            sys.stderr.write("-- %s %s\\n" % (phase, name))
            sys.stderr.flush()
            fn(handle)

    h, f, s = L.korv_html_export_create(8, 8, b"t", 0), L.korv_fast_export_create(8, 8, b"t"), \
        L.korv_state_storage_create()
    live = calls("live", h, f, s)
    for p in (live["build"], live["build_fast"], live["fast_build"], live["storage_load"]):
        L.korv_free_html(p)
    result = {"live": {k: bool(v) for k, v in live.items()}}
    result["kinds"] = {k: bool(v) for k, v in calls("kinds", s, h, f).items()}
    frees("first", h, f, s)
    result["freed"] = {k: bool(v) for k, v in calls("freed", h, f, s).items()}
    frees("again", h, f, s)
    print(json.dumps(result))
""")


@pytest.mark.parametrize("which", ["current", "earlier", "earlier2"])
def test_calls_on_freed_handles_answer_their_failure_value(which, tmp_path):
    path = korvanth.__file__ if which == "current" else module_file(which)
    p = subprocess.run([sys.executable, "-c", FREED, path, str(tmp_path / "page.html")], capture_output=True,
                       text=True, timeout=120)
    assert p.returncode == 0, p.stderr
    got = json.loads(p.stdout)
    # (set_* return nothing: their None reads as False everywhere)
    answering = {"build", "build_fast", "set_state_json", "save", "fast_build", "storage_save", "storage_load"}
    assert {k for k, v in got["live"].items() if v} == answering
    assert not any(got["kinds"].values()) and not any(got["freed"].values())
    said = {}
    for line in p.stderr.splitlines():
        if line.startswith("-- "):
            part = tuple(line[3:].split())
            said[part] = []
        else:
            said[part].append(line)
    # live handles and their first free say nothing; every other call one line
    for (phase, name), lines in said.items():
        if phase in ("live", "first"):
            assert lines == [], (phase, name, lines)
        else:
            assert len(lines) == 1 and lines[0].startswith("korvanth: korv_") and "freed" in lines[0], \
                (phase, name, lines)
    assert len(said) == 10 * 3 + 3 * 2


# A million items past the page budget, their leading ones unlike the whole:
# ascending, so a page of the leading items would end its grid far short of
# the greatest; and a dip to the least at three quarters, which only a page
# drawn from every item holds.
GROWN = textwrap.dedent("""
    import ctypes as C, json, os, sys, tempfile
    L = C.CDLL(sys.argv[1])
    for f in ("korv_create_fast_chart", "korv_fast_export_create", "korv_fast_build_html"):
        getattr(L, f).restype = C.c_void_p
    L.korv_free_html.argtypes = [C.c_void_p]
    n = int(sys.argv[2])
    values = [float(i % 1000 + i // 1000) for i in range(n)]
    values[3 * n // 4] = -250.0
    values[n // 2] = float("nan")
    labels = (C.c_char_p * n)(*[b"c%d" % i for i in range(n)])
    vals = (C.c_double * n)(*values)
    out = {}
    def said(draw):
        with tempfile.TemporaryFile(mode="w+b") as err:
            saved = os.dup(2)
            os.dup2(err.fileno(), 2)
            try:
                p = draw()
            finally:
                os.dup2(saved, 2)
                os.close(saved)
            err.seek(0)
            page = C.string_at(p).decode() if p else None
            L.korv_free_html(p)
            return page, err.read().decode()
    for kind in json.loads(sys.argv[3]):
        out[kind] = said(lambda: L.korv_create_fast_chart(kind, b"t", labels, vals, n))
        # the grid of the whole, from its least and greatest alone
        ends = (C.c_double * 2)(min(v for v in values if v == v), max(values))
        out[f"ends {kind}"] = said(lambda: L.korv_create_fast_chart(kind, b"t", labels, ends, 2))
    h = L.korv_fast_export_create(800, 600, b"t")
    out["html"] = said(lambda: L.korv_fast_build_html(C.c_void_p(h), labels, vals, C.c_size_t(n)))
    print(json.dumps({"values": values, "pages": out}))
""")
THINNED = re.compile(r"korvanth: .+ draws (\d+) of (\d+) (bars|points) \((\d+) left out between each pixel "
                     r"column's first, last, least and greatest: the page would pass its size budget\)")


@pytest.fixture(scope="module")
def grown():
    out = {}
    for which in ("current", "earlier"):
        path = korvanth.__file__ if which == "current" else module_file(which)
        p = subprocess.run([sys.executable, "-c", GROWN, path, "1000000", json.dumps(list(BARS + LINES))],
                           capture_output=True, text=True, timeout=900)
        assert p.returncode == 0, p.stderr[-2000:]
        out[which] = json.loads(p.stdout)
    return out


@pytest.mark.parametrize("which", ["current", "earlier"])
@pytest.mark.parametrize("kind", BARS + LINES)
def test_a_grown_fast_chart_draws_fewer_marks_of_the_whole(grown, which, kind):
    values = grown[which]["values"]
    svg, err = grown[which]["pages"][str(kind)]
    (line,) = THINNED.findall(err)
    drawn, total, items = int(line[0]), int(line[1]), line[2]
    assert total == len(values) and items == ("bars" if kind in BARS else "points"), err
    assert f"{drawn:,} of {total:,} {items} drawn" in svg
    page = Page(svg)
    # the grid is the whole's: the grid of its least and greatest alone
    assert page.ticks == Page(grown[which]["pages"][f"ends {kind}"][0]).ticks
    marks = page.marks("rect" if kind in BARS else "circle")
    assert len(marks) == drawn - 1  # the missing item draws none
    # each mark is its whole item, its end on the grid at that item's value,
    # the last and the least among them
    assert {len(values) - 1, 3 * len(values) // 4} <= set(marks) and len(values) // 2 not in marks
    for i, a in list(marks.items())[:: max(len(marks) // 400, 1)]:
        v = values[i]
        end = int(a["y"]) if kind in BARS and v >= 0 else (int(a["y"]) + int(a["height"]) if kind in BARS else
                                                           int(a["cy"]))
        assert abs(end - page.y_of(v)) <= 1.5, (i, v, a)


@pytest.mark.parametrize("which", ["current", "earlier"])
def test_a_grown_fast_export_page_states_the_whole_items_it_draws(grown, which):
    values = grown[which]["values"]
    html, err = grown[which]["pages"]["html"]
    (line,) = THINNED.findall(err)
    drawn, total = int(line[0]), int(line[1])
    assert total == len(values) and f"{drawn:,} of {total:,} bars drawn" in html
    state = json.loads(re.search(r"window.__KORVANTH_STATE__=(.*?)</script>", html, re.S).group(1))
    labels, kept = state["l"], state["v"]
    assert len(labels) == len(kept) == drawn and labels[-1] == f"c{total - 1}", str(state)[:300]
    assert f"c{3 * total // 4}" in labels
    # each stated item is its whole item
    for name, v in zip(labels, kept):
        want = values[int(name[1:])]
        assert (v is None) if math.isnan(want) else v == round(want, 2), (name, v, want)
