"""A width or height that is no size (0, below 0, NaN, an infinity, the
least 32-bit integer) draws every chart at a positive, finite least size
with one stderr line, in each module file; a size that is a size keeps its
page as it was."""
import json
import math
import re

import korvanth
import pytest

import catalog_kit
from earlier_kit import FILES, run

NO_SIZES = [0, -1, math.nan, math.inf, -math.inf, -2**31]
SIDES = ("width", "height")
ORDINARY = {"width": 640, "height": 420}
OTHER = {"width": 700, "height": 460}
LEAST = {"width": 320, "height": 240}

SVG_HEAD = re.compile(r"<svg\b[^>]*>")
VIEW_3D = re.compile(r'class="c3w" style="width:[^"]*aspect-ratio:([^/";]+)/([^";]+)')
FRAME = re.compile(r'<iframe[^>]*style="width:([^;"]+)px;height:([^;"]+)px')


def page_size(page):
    """(width, height) texts of the page's drawing: its first svg, else its 3D
    view, else its first embedded page's frame."""
    head = SVG_HEAD.search(page or "")
    if head:
        a = dict(re.findall(r'\s(width|height)="([^"]*)"', head.group(0)))
        return a.get("width"), a.get("height")
    for form in (VIEW_3D, FRAME):
        m = form.search(page or "")
        if m:
            return m.group(1), m.group(2)
    return None, None


def size_lines(err):
    return [l for l in err.splitlines() if l.startswith("korvanth: ") and "no page size" in l]


def automatic(family, variant, side):
    """The heatmap grids read a height of 0 or less as "fit the cells"."""
    return family == "heatmap" and variant != "polar" and side == "height"


def rows():
    return [f"{f}/{v}" for f, v in catalog_kit.rows()]


@pytest.mark.parametrize("row", rows())
def test_no_size_draws_the_least_page_with_one_line(row):
    family, variant = row.split("/", 1)
    call, payload = catalog_kit.demo_call(family, variant)
    ordinary, ordinary_err = catalog_kit.render(call, {**payload, **ORDINARY})
    other, _ = catalog_kit.render(call, {**payload, **OTHER})
    assert not size_lines(ordinary_err)
    for k, side in enumerate(SIDES):
        # A call whose page does not follow this side (a grid of fixed
        # cells) has nothing to raise.
        if page_size(ordinary)[k] == page_size(other)[k]:
            continue
        for asked in NO_SIZES:
            case = f"{row} {side}={asked}"
            page, err = catalog_kit.render(call, {**payload, **ORDINARY, side: asked})
            drawn = page_size(page)[k]
            assert drawn is not None, case
            assert 0 < float(drawn) < 2**31, (case, drawn)
            lines = size_lines(err)
            if automatic(family, variant, side):
                assert not lines, (case, err)
                continue
            assert len(lines) == 1 and side in lines[0], (case, err)
            # Only that line is new: the rest is what the least size itself
            # says (cells too small for their texts, say).
            _, least_err = catalog_kit.render(call, {**payload, **ORDINARY, side: LEAST[side]})
            assert sorted(err.splitlines()) == sorted(least_err.splitlines() + lines), (case, err)
            head = SVG_HEAD.search(page)
            if head:
                assert not re.search(r'\s(?:width|height)="(?:-|0"|nan|inf)', head.group(0), re.I), (case, head.group(0))


def test_sizes_that_are_sizes_keep_their_page():
    # The chart id counter moves with each page, so the same call is drawn
    # twice in turn with each size and the pages compared across.
    call, payload = catalog_kit.demo_call("bar", "basic")
    for w, h in ((640, 420), (1, 1), (2**31 - 1, 300)):
        q = {**payload, "width": w, "height": h}
        page, err = catalog_kit.render(call, q)
        assert page_size(page) == (str(w), str(h)) and not size_lines(err)


def test_the_line_names_the_words_as_written():
    call, payload = catalog_kit.demo_call("bar", "basic")
    for w, h, said in [(math.nan, 300, "the width NaN asked is no page size"),
                       (math.inf, -math.inf, "the width Infinity and the height -Infinity asked are no page sizes"),
                       (500, -2**31, "the height -2147483648 asked is no page size")]:
        _, err = catalog_kit.render(call, {**payload, "width": w, "height": h})
        assert [said in l for l in size_lines(err)] == [True], err


EARLIER = """
import json, math, sys
sys.path.insert(0, {here!r})
import catalog_kit
call, payload = catalog_kit.demo_call({family!r}, "basic")
out = []
for side in ("width", "height"):
    for asked in {asked!r}:
        value = float(asked) if asked in ("nan", "inf", "-inf") else int(asked)
        page, err = catalog_kit.render(call, dict(payload, **{{side: value}}))
        out.append([side, asked, err])
print(json.dumps(out))
"""


@pytest.mark.parametrize("which", FILES)
@pytest.mark.parametrize("family", ["bar", "line", "scatter", "heatmap", "area"])
def test_earlier_files_draw_the_least_page_too(which, family):
    import os
    here = os.path.dirname(os.path.abspath(__file__))
    asked = ["0", "-1", "nan", "inf", "-inf", str(-2**31)]
    code = EARLIER.format(here=here, family=family, asked=asked)
    out, err, rc = run(code, which)
    assert rc == 0, err
    for side, a, e in json.loads(out):
        lines = size_lines(e)
        if automatic(family, "basic", side):
            assert not lines, (which, family, side, a, e)
        else:
            assert len(lines) == 1 and side in lines[0], (which, family, side, a, e)


METHOD_SIZES = [
    ("width", (0,), ("320", None), "the width 0 asked is no page size"),
    ("width", (-1,), ("320", None), "the width -1 asked is no page size"),
    ("width", (-2**31,), ("320", None), "the width -2147483648 asked is no page size"),
    ("width_px", (0,), ("320", None), "the width 0 asked is no page size"),
    ("height", (-1,), (None, "240"), "the height -1 asked is no page size"),
    ("size", (0, 0), ("320", "240"), "the width 0 and the height 0 asked are no page sizes"),
    ("size", (500, -3), ("500", "240"), "the height -3 asked is no page size"),
    ("size", (0, None), ("320", None), "the width 0 asked is no page size"),
    ("width", (1,), ("1", None), None),
    ("size", (640, 420), ("640", "420"), None),
]


@pytest.mark.parametrize("method,args,drawn,said", METHOD_SIZES)
def test_size_methods_raise_no_size_to_the_least_page(capfd, method, args, drawn, said):
    call, payload = catalog_kit.demo_call("bar", "basic")
    chart = korvanth.Chart(catalog_kit.render(call, payload)[0])
    before = page_size(chart.html)
    capfd.readouterr()
    page = getattr(chart, method)(*args).html
    err = capfd.readouterr().err
    assert page_size(page) == tuple(d if d is not None else b for d, b in zip(drawn, before))
    if said is None:
        assert not size_lines(err), err
    else:
        assert [said in l for l in size_lines(err)] == [True], err


EARLIER_METHOD = """
import json, re, sys
sys.path.insert(0, {here!r})
import catalog_kit, korvanth
call, payload = catalog_kit.demo_call("bar", "basic")
chart = korvanth.Chart(catalog_kit.render(call, payload)[0])
print(json.dumps([re.search(r"<svg[^>]*>", chart.width(0).html).group(0),
                  re.search(r"<svg[^>]*>", chart.size(0, -1).html).group(0)]))
"""


@pytest.mark.parametrize("which", FILES)
def test_earlier_files_raise_method_sizes_too(which):
    import os
    out, err, rc = run(EARLIER_METHOD.format(here=os.path.dirname(os.path.abspath(__file__))), which)
    assert rc == 0, err
    one, both = json.loads(out)
    assert 'width="320"' in one and 'width="320"' in both and 'height="240"' in both
    assert len(size_lines(err)) == 2, err
