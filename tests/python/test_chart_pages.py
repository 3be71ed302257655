import html as htmlmod
import re

import pytest

import korvanth
from korvanth import Chart


def raw(page):
    c = Chart()
    c.__setstate__(page)
    return c


def meta(size):
    return '<html><head><meta name="zk-size" content="%s"></head><body></body></html>' % size


def aspect(chart):
    # The outer frame's own style comes last, after the page it holds.
    w, h = re.findall(r'aspect-ratio:(\d+)/(\d+);', chart._repr_html_())[-1]
    return int(w), int(h)


@pytest.mark.parametrize("page,size", [
    (meta("640x480"), (640, 480)),
    (meta("5000x7000"), (5000, 7000)),
    (meta("100x480"), (900, 640)),
    (meta("640x9000"), (900, 640)),
    ("", (900, 640)),
    ('<svg stroke-width="2" width="700" height="400">', (700, 480)),
    ('<svg width="3000" height="400">', (900, 480)),
    ('<svg height="400"> __zk_caption__ __zkrs__', (900, 568)),
    ('<svg height="1200">', (900, 1240)),
    ('<svg height="200">', (900, 360)),
])
def test_frame_size_follows_the_page(page, size):
    assert aspect(raw(page)) == size


def test_frame_escapes_only_ampersand_and_quote():
    page = '<html><head></head><body><p title="a">x &quot; &amp; <b>y</b></p></body></html>'
    frame = raw(page)._repr_html_()
    src = frame[len('<iframe srcdoc="'):frame.index('" scrolling=')]
    assert '"' not in src
    assert "&amp;quot; &amp;amp; <b>y</b>" in src
    assert htmlmod.unescape(src).startswith("<html><head><style>html,body{margin:0!important")


def grid_parts(page):
    size = re.search(r'<meta name="zk-size" content="(\d+)x(\d+)">', page)
    cols = re.search(r"grid-template-columns:repeat\((\d+),minmax\(0,1fr\)\);gap:12px", page)
    cells = re.findall(r"<div style='min-width:0' role=\"group\" aria-label=\"Chart (\d+)\"><iframe srcdoc=\"", page)
    return (int(size.group(1)), int(size.group(2))), int(cols.group(1)), [int(c) for c in cells]


def test_subplot_grid_layout():
    a, b, c = raw(meta("900x640")), raw(meta("450x640")), raw(meta("900x320"))
    grid = a.subplot([b, c])
    assert grid_parts(grid.html) == ((1812, 1620), 2, [1, 2, 3])
    assert aspect(grid) == (1812, 1620)  # a grid describes its own size
    assert grid_parts(a.subplot((b, c), cols=5).html)[1] == 3
    assert grid_parts(a.subplot([b], cols=0).html)[1] == 1
    assert grid_parts(a.subplot([b], cols=None).html)[1] == 2
    alone = a.subplot([])
    assert grid_parts(alone.html) == ((900, 648), 1, [1])
    assert "html,body{background:transparent;" in alone.html
    assert a.html == meta("900x640")  # inputs unchanged


def test_subplot_title():
    page = raw(meta("640x480")).subplot([], title='A & <B> "q"').html
    assert '<div style="text-align:center;margin-bottom:10px;font:600 13px/1.2 system-ui,sans-serif;color:#64748b">'\
           'A &amp; &lt;B> "q"</div>' in page
    assert 'aria-label="A &amp; <B> &quot;q&quot;"' in page
    assert grid_parts(page)[0] == (640, 480 + 34)
    blank = raw(meta("640x480")).subplot([], title="").html
    assert 'color:#64748b"></div><div role="region" aria-label="Chart grid"' in blank
    assert grid_parts(blank)[0] == (640, 488)


def test_subplot_skips_the_settings():
    korvanth.config(font_size=30, zoom=True)
    try:
        page = raw(meta("640x480")).subplot([]).html
    finally:
        korvanth._reset_config()
    assert "font-size:30px" not in page and "__zkz__" not in page


@pytest.mark.parametrize("others", ["ab", 5, None, [Chart(), 3], {"a": 1}])
def test_subplot_others_must_be_charts(others):
    with pytest.raises(TypeError, match="argument 'others'"):
        Chart().subplot(others)


def test_subplot_argument_errors():
    with pytest.raises(OverflowError):
        Chart().subplot([], cols=-1)
    with pytest.raises(TypeError, match="cols"):
        Chart().subplot([], cols=1.5)
    with pytest.raises(TypeError, match="title"):
        Chart().subplot([], title=3)

    class Bad:
        def __len__(self):
            return 1

        def __getitem__(self, i):
            raise KeyError("inside")

    with pytest.raises(KeyError, match="inside"):
        Chart().subplot(Bad())
