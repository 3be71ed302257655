import copy
import html as htmlmod
import os
import json
import pickle
import re
import shutil
import sys
import types
from xml.etree import ElementTree

import pytest

import korvanth
from korvanth import Chart

PAGE = ('<!DOCTYPE html><html><head><title>t</title></head><body>'
        '<div class="chart-container"><svg width="700" height="400" data-zk="60,20,600,300">'
        '<rect data-idx="0" data-v="3" x="70" y="100" width="40" height="220"/>'
        '<circle r="2"/><path d="M0 0"/></svg></div></body></html>')


@pytest.fixture(autouse=True)
def clean_settings():
    korvanth._reset_config()
    korvanth._reset_theme()
    korvanth._set_auto_display(False)
    korvanth.clear_color_bindings()
    yield
    korvanth._reset_config()
    korvanth._reset_theme()
    korvanth._set_auto_display(False)


@pytest.fixture
def no_browser(monkeypatch):
    """The exports keep the page's own SVG: no browser draws the page."""
    monkeypatch.setenv("KORV_CHROMIUM", "/nonexistent/chromium")


def raw(page):
    """A chart holding exactly this page, past the settings Chart(html) adds."""
    c = Chart()
    c.__setstate__(page)
    return c


# --- construction and text protocol ------------------------------------------------

def test_construction_forms():
    assert Chart().html == ""
    assert Chart("x").html == Chart(html="x").html == "x"
    with pytest.raises(TypeError, match="html"):
        Chart(None)
    with pytest.raises(TypeError):
        Chart(b"bytes")
    with pytest.raises(TypeError):
        Chart("a", "b")
    with pytest.raises(TypeError):
        Chart(page="x")


def test_text_protocol_counts_bytes():
    c = raw("é")
    assert len(c) == 2
    assert repr(c) == "Chart(2 bytes)"
    assert str(c) == "é" == c.html == c.__getstate__()
    assert c.doc() == ""
    assert bool(c) and not bool(Chart())
    assert repr(Chart()) == "Chart(0 bytes)"


@pytest.mark.parametrize("protocol", [2, 3, 4, 5])
def test_pickle_round_trip(protocol):
    c = raw(PAGE + "é")
    back = pickle.loads(pickle.dumps(c, protocol=protocol))
    assert back.html == c.html
    assert back.doc() == ""
    assert copy.copy(c).html == c.html
    assert copy.deepcopy(c).html == c.html


def test_setstate_checks_its_argument():
    c = raw("abc")
    with pytest.raises(TypeError, match="state"):
        c.__setstate__(5)
    assert c.html == "abc"


# --- SVG cut and files -----------------------------------------------------------

SVG_CASES = [
    ("<p>no svg</p>", None),
    ("<svg><g>", None),
    ("</svg><svg>", None),
    ("a<svg>1</svg>b<svg>2</svg>c", "<svg>1</svg>b<svg>2</svg>"),
]


@pytest.mark.parametrize("page,want", SVG_CASES)
def test_svg_names_cut_the_same_span(page, want):
    c = raw(page)
    for name in ("to_svg", "svg", "as_svg", "get_svg"):
        assert getattr(c, name)() == want


HTML_WRITERS = ["save", "save_html", "write", "export_html"]
SVG_WRITERS = ["save_svg", "write_svg", "export_svg", "svg_export"]


def test_page_writers_write_exact_bytes(tmp_path):
    c = raw(PAGE + "é\r\n")
    for name in HTML_WRITERS:
        p = tmp_path / (name + ".html")
        assert getattr(c, name)(str(p)) is None
        assert p.read_bytes() == c.html.encode("utf-8")
    p = tmp_path / "twice.html"
    raw("first, and longer").save(str(p))
    raw("second").save(path=str(p))
    assert p.read_bytes() == b"second"
    assert sorted(os.listdir(tmp_path)) == sorted(n + ".html" for n in HTML_WRITERS + ["twice"])


def test_svg_writers(tmp_path, no_browser):
    c = raw("a<svg>1</svg>b<svg>2</svg>c")
    for name in SVG_WRITERS:
        p = tmp_path / (name + ".svg")
        getattr(c, name)(str(p))
        assert p.read_bytes() == b"<svg>1</svg>b<svg>2</svg>"
    for page in ("<p>none</p>", "<svg><g>"):
        for name in SVG_WRITERS:
            with pytest.raises(ValueError, match="^No SVG in chart$"):
                getattr(raw(page), name)(str(tmp_path / "x.svg"))
    assert not (tmp_path / "x.svg").exists()


def test_svg_writers_agree_on_a_drawn_page(tmp_path):
    if not (shutil.which("chromium") or shutil.which("chromium-browser")):
        pytest.skip("no chromium to draw pages")
    c = raw(PAGE)
    files = set()
    for name in SVG_WRITERS:
        p = tmp_path / (name + ".svg")
        getattr(c, name)(str(p))
        files.add(p.read_bytes())
    assert len(files) == 1
    root = ElementTree.fromstring(files.pop())
    assert root.tag == "{http://www.w3.org/2000/svg}svg" and root.get("data-zk") == "60,20,600,300"


@pytest.mark.parametrize("name", HTML_WRITERS + SVG_WRITERS)
def test_writers_report_os_errors_and_create_nothing(tmp_path, name):
    missing = tmp_path / "no" / "such" / "f.html"
    with pytest.raises(OSError, match=r"No such file or directory \(os error 2\)$"):
        getattr(raw(PAGE), name)(str(missing))
    assert not (tmp_path / "no").exists()
    with pytest.raises(OSError, match=r"\(os error \d+\)$"):
        getattr(raw(PAGE), name)(str(tmp_path))  # a folder
    assert os.listdir(tmp_path) == []


def test_writer_argument_rules(tmp_path):
    c = raw(PAGE)
    with pytest.raises(TypeError, match="path"):
        c.save(tmp_path / "pathlib.html")
    with pytest.raises(TypeError, match="path"):
        c.save(b"bytes.html")
    with pytest.raises(ValueError):
        c.save(str(tmp_path / "a\0b"))
    assert os.listdir(tmp_path) == []


@pytest.mark.parametrize("name", HTML_WRITERS + SVG_WRITERS + ["export_png"])
def test_nul_in_a_path_is_refused_before_anything_is_written(tmp_path, name, monkeypatch):
    # A cut name would write "c.out" instead; cairosvg must not even be asked.
    called = []
    mod = types.ModuleType("cairosvg")
    mod.svg2png = lambda *a, **k: called.append(k)
    monkeypatch.setitem(sys.modules, "cairosvg", mod)
    with pytest.raises(ValueError, match="^embedded null byte$"):
        getattr(raw(PAGE), name)(str(tmp_path / "c.out\0.png"))
    with pytest.raises(ValueError, match="^embedded null byte$"):
        getattr(raw(PAGE), name)(path="\0")
    assert os.listdir(tmp_path) == [] and called == []


# --- PNG through cairosvg --------------------------------------------------------

@pytest.fixture
def fake_cairosvg(monkeypatch, tmp_path):
    monkeypatch.chdir(tmp_path)  # the PNGs it makes are saved at relative paths too
    calls = []
    mod = types.ModuleType("cairosvg")

    def svg2png(*args, **kwargs):
        calls.append((args, kwargs))
        if mod.hook:
            mod.hook()
        return b"png bytes"

    mod.svg2png = svg2png
    mod.hook = None
    monkeypatch.setitem(sys.modules, "cairosvg", mod)
    return mod, calls


def test_export_png_with_cairosvg(tmp_path):
    pytest.importorskip("cairosvg")
    p = tmp_path / "c.png"
    page = '<html><body><svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="5" height="5"/></svg></body></html>'
    assert raw(page).export_png(str(p)) is None
    assert p.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_export_png_passes_svg_and_float_scale_and_saves_the_png(tmp_path, fake_cairosvg, no_browser):
    _, calls = fake_cairosvg
    raw("x<svg>1</svg>y<svg>2</svg>z").export_png(str(tmp_path / "a.png"), scale=3)
    raw("<svg/></svg>").export_png(path="b.png")
    (args, kw), (args2, kw2) = calls
    assert args == ("<svg>1</svg>y<svg>2</svg>",)
    assert kw == {"scale": 3.0}
    assert type(kw["scale"]) is float
    assert kw2 == {"scale": 2.0}
    assert (tmp_path / "a.png").read_bytes() == (tmp_path / "b.png").read_bytes() == b"png bytes"
    with pytest.raises(TypeError, match="scale"):
        raw("<svg></svg>").export_png("c.png", scale=None)
    assert len(calls) == 2


def test_export_png_failures(monkeypatch, fake_cairosvg):
    mod, calls = fake_cairosvg

    def boom():
        raise ZeroDivisionError("from svg2png")

    mod.hook = boom
    with pytest.raises(ZeroDivisionError, match="from svg2png"):
        raw("<svg></svg>").export_png("p.png")
    monkeypatch.setitem(sys.modules, "cairosvg", None)  # import fails
    with pytest.raises(ImportError, match="^PNG export requires cairosvg: pip install cairosvg$"):
        raw("<svg></svg>").export_png("p.png")
    # The SVG checks come first, so they hold without cairosvg too.
    with pytest.raises(ValueError, match="^No SVG in chart$"):
        raw("<p>none</p>").export_png("p.png")
    with pytest.raises(ValueError, match="^Malformed SVG$"):
        raw("<svg><g>").export_png("p.png")


# --- notebook display ------------------------------------------------------------

def srcdoc_of(frame):
    m = re.fullmatch(r'<iframe srcdoc="([^"]*)" scrolling="no" style="width:100%;max-width:100%;'
                     r'aspect-ratio:(\d+)/(\d+);border:none;display:block;border-radius:8px;overflow:hidden" '
                     r'frameborder="0" loading="lazy"></iframe>', frame)
    assert m, frame[:200]
    return htmlmod.unescape(m.group(1)), (int(m.group(2)), int(m.group(3)))


def test_repr_html_is_iframe_with_escaped_page():
    page = PAGE.replace("<title>t</title>", '<title>a "q" &amp; b</title>')
    doc, size = srcdoc_of(raw(page)._repr_html_())
    assert size == (700, 480)
    reset = doc[doc.index("<style>html,body{margin:0!important"):doc.index("</head>")]
    assert doc.replace(reset, "") == page


@pytest.fixture
def fake_ipython(monkeypatch):
    shown = []
    ipy = types.ModuleType("IPython")
    disp = types.ModuleType("IPython.display")

    class HTML:
        def __init__(self, text):
            self.text = text
            if disp.hook:
                disp.hook()

    disp.HTML = HTML
    disp.display = lambda obj: shown.append(obj.text)
    disp.hook = None
    ipy.display = disp
    ipy.shell = object()
    ipy.get_ipython = lambda: ipy.shell
    monkeypatch.setitem(sys.modules, "IPython", ipy)
    monkeypatch.setitem(sys.modules, "IPython.display", disp)
    return ipy, disp, shown


def test_show_and_display_hook(fake_ipython):
    _, _, shown = fake_ipython
    c = raw(PAGE)
    assert c.show() is None
    assert c._ipython_display_(metadata={}, include=None) is None
    assert shown == [c._repr_html_()] * 2
    with pytest.raises(TypeError):
        c._ipython_display_(1)
    with pytest.raises(TypeError):
        c.show(1)


def test_show_reports_ipython_failures(monkeypatch, fake_ipython):
    _, disp, _ = fake_ipython
    disp.hook = lambda: (_ for _ in ()).throw(KeyError("html failed"))
    with pytest.raises(KeyError, match="html failed"):
        raw(PAGE).show()
    monkeypatch.setitem(sys.modules, "IPython.display", None)
    with pytest.raises(ImportError):
        raw(PAGE).show()


def test_methods_hold_their_borrow(fake_ipython, fake_cairosvg):
    """A callback into Python while a method reads the page cannot replace it."""
    _, disp, _ = fake_ipython
    mod, _ = fake_cairosvg
    c = raw("<svg></svg>")
    errors = []

    def replace():
        try:
            c.__setstate__("changed")
        except RuntimeError as e:
            errors.append(str(e))

    disp.hook = replace
    c.show()
    mod.hook = replace
    c.export_png("p.png")
    assert errors == ["Already borrowed", "Already borrowed"]
    assert c.html == "<svg></svg>"
    c.__setstate__("free again")
    assert c.html == "free again"


# --- chart_info -------------------------------------------------------------------

INFO_CASES = [
    ("", {"circles": 0, "has_svg": False, "paths": 0, "rects": 0, "size": 0}),
    (PAGE, {"circles": 1, "has_svg": True, "paths": 1, "rects": 1, "size": len(PAGE)}),
    ("<rectangle/><rect/><circles/><pathway/>é", {"circles": 1, "has_svg": False, "paths": 1, "rects": 2, "size": 41}),
    ('<svg><iframe srcdoc="&lt;rect/&gt;&lt;circle/&gt;"></iframe></svg>',
     {"circles": 0, "has_svg": True, "paths": 0, "rects": 0, "size": 66}),
]


@pytest.mark.parametrize("page,want", INFO_CASES)
def test_chart_info_counts(page, want):
    import json
    text = korvanth.chart_info(raw(page))
    assert json.loads(text) == want
    assert text == json.dumps(want, separators=(",", ":"), sort_keys=True)


def test_chart_info_refuses_non_charts():
    with pytest.raises(TypeError) as e:
        korvanth.chart_info(5)
    assert str(e.value) == "argument 'chart': 'int' object cannot be converted to 'Chart'"
    for bad in ("<svg>", None, {}):
        with pytest.raises(TypeError, match="argument 'chart'"):
            korvanth.chart_info(bad)
    assert korvanth.chart_info(chart=raw("<svg>")).startswith('{"circles":0,"has_svg":true')


def test_show_in_a_real_ipython_shell(run_python):
    pytest.importorskip("IPython")
    r = run_python(
        "import json, korvanth\n"
        "from IPython.core.interactiveshell import InteractiveShell\n"
        "from IPython.utils.capture import capture_output\n"
        "InteractiveShell.instance()\n"
        "c = korvanth.Chart(korvanth._korv_call('bar', json.dumps({'labels': ['a&b'], 'values': [1]})))\n"
        "with capture_output() as cap:\n"
        "    c.show()\n"
        "    c._ipython_display_()\n"
        "htmls = [o.data['text/html'] for o in cap.outputs]\n"
        "print(len(htmls), all(h.startswith('<iframe srcdoc=\"') for h in htmls), 'a&amp;amp;b' in htmls[0])\n")
    assert r.returncode == 0, r.stderr
    assert r.stdout.split() == ["2", "True", "True"]


@pytest.mark.parametrize("name", HTML_WRITERS + SVG_WRITERS + ["export_png"])
def test_the_empty_page_of_a_call_that_drew_nothing_is_not_written(tmp_path, name, fake_cairosvg):
    # The text a call that drew nothing returns still makes a Chart.
    empty = korvanth.Chart(korvanth._korv_call("line", json.dumps({"series": [[1, 2, 3]]})))
    with pytest.raises(ValueError, match="^the chart is empty$"):
        getattr(empty, name)(str(tmp_path / "c.out"))
    assert os.listdir(tmp_path) == [] and fake_cairosvg[1] == []
