"""The files the export methods write hold what the page shows once its
scripts have run: a headless browser draws the page and the picture is taken
from it. Without a browser, or when it fails, the file is the page's own SVG
and one stderr line names the methods whose marks it leaves out. The browser
runs shut off from the network, in a private folder that is gone afterwards,
with the interpreter lock let go."""
import base64
import http.server
import json
import os
import re
import shutil
import threading
import time
import xml.etree.ElementTree as ET

import pytest

import earlier_kit
import korvanth

SVG_NS = "{http://www.w3.org/2000/svg}"
HAVE_BROWSER = bool(shutil.which("chromium") or shutil.which("chromium-browser") or os.environ.get("KORV_CHROMIUM"))
needs_browser = pytest.mark.skipif(not HAVE_BROWSER, reason="no chromium to draw pages")

LIFE = {"labels": ["Africa", "Americas", "Asia", "Europe", "Oceania"], "values": [48.9, 64.7, 60.1, 71.9, 74.3],
        "title": "Life"}


@pytest.fixture(autouse=True)
def plain_settings():
    korvanth._reset_theme()
    korvanth._reset_config()
    yield
    korvanth._reset_theme()
    korvanth._reset_config()


def bar(**extra):
    return korvanth.Chart(korvanth._korv_call("bar", json.dumps({**LIFE, **extra})))


def annotated():
    return (bar().subtitle("mean by continent").annotate(4, "highest").hline(68.0, "#ef4444", "world")
            .moving_average(2).watermark("draft"))


def svg_of(chart, tmp_path, name="c.svg"):
    p = tmp_path / name
    chart.export_svg(str(p))
    text = p.read_text(encoding="utf-8")
    return text, ET.fromstring(text)


def texts(root):
    return ["".join(t.itertext()).strip() for t in root.iter(SVG_NS + "text")]


def fill_of(el):
    style = dict(kv.split(":", 1) for kv in (el.get("style") or "").replace(" ", "").split(";") if ":" in kv)
    return style.get("fill", el.get("fill"))


def one_line(err):
    lines = [ln for ln in err.splitlines() if ln]
    assert len(lines) == 1, err
    assert lines[0].startswith("korvanth: ")
    return lines[0]


# --- what the browser drew --------------------------------------------------------

@needs_browser
def test_the_svg_holds_every_methods_marks(tmp_path, capfd):
    text, root = svg_of(annotated(), tmp_path)
    assert capfd.readouterr().err == ""  # all of it is in the picture
    assert root.tag == SVG_NS + "svg"
    drawn = texts(root)
    for t in ("Life", "mean by continent", "highest", "world", "draft"):
        assert t in drawn, t
    lines = [ln for ln in root.iter(SVG_NS + "line") if ln.get("stroke") == "#ef4444"]
    assert len(lines) == 1 and lines[0].get("stroke-dasharray") == "6,4"
    assert [p.get("stroke") for p in root.iter(SVG_NS + "polyline")].count("#f59e0b") == 1
    assert len([r for r in root.iter(SVG_NS + "rect") if r.get("data-idx") is not None]) == 5
    # a standalone picture: SVG elements only, no script, no handlers
    for el in root.iter():
        assert el.tag.startswith(SVG_NS), el.tag
        assert el.tag != SVG_NS + "script"
        assert not any(k.lower().startswith("on") for k in el.attrib), el.attrib
    assert "<script" not in text


@needs_browser
def test_styles_the_page_gives_the_chart_come_along(tmp_path):
    # a dark theme colours background and title by page rules; the legend
    # the page hides shows through a method's page rule, and another hides it
    korvanth.theme("dark")
    c = korvanth.Chart(korvanth._korv_call("area", json.dumps({
        "title": "T", "x_labels": ["a", "b", "c"], "series": [[1, 2, 3], [2, 1, 3]], "series_names": ["s1", "s2"]})))
    korvanth._reset_theme()

    def legends(chart, name):
        _, root = svg_of(chart, tmp_path, name)
        return root, [g for g in root.iter(SVG_NS + "g") if g.get("data-legend") is not None]

    root, hidden = legends(c, "a.svg")
    bg = next(r for r in root.iter(SVG_NS + "rect") if r.get("class") == "zk-bg")
    title = next(t for t in root.iter(SVG_NS + "text") if t.get("class") == "zk-ttl")
    assert fill_of(bg).replace(" ", "") == "rgb(15,23,42)"
    assert fill_of(title).replace(" ", "") == "rgb(226,232,240)"
    assert hidden == []
    _, shown = legends(c.show_legend(), "b.svg")
    assert len(shown) == 2 and {"".join(g.itertext()) for g in shown} == {"s1", "s2"}
    assert legends(c.show_legend().no_legend(), "c.svg")[1] == []


@needs_browser
def test_the_png_is_the_same_picture(tmp_path):
    pytest.importorskip("cairosvg")
    image = pytest.importorskip("PIL.Image")
    plain, marked = tmp_path / "plain.png", tmp_path / "marked.png"
    bar().export_png(str(plain), scale=1.0)
    bar().hline(30.0, "#ef4444").watermark("draft", 0.6).export_png(str(marked), scale=1.0)
    a, b = image.open(plain).convert("RGB"), image.open(marked).convert("RGB")
    assert a.size == b.size == (900, 480)
    # the reference line: the plot runs from y 36 to 432 for 0..74.3
    y = round(36 + 396 * (1 - 30.0 / 74.3))
    row = [b.getpixel((x, yy)) for x in range(60, 870) for yy in (y - 1, y, y + 1)]
    reddish = [p for p in row if p[0] > 200 and p[1] < 110 and p[2] < 110]
    assert len(reddish) > 300
    # the watermark, in the middle of the page's window (900 x 560): pixels
    # there differ from the plain chart, and nowhere far from it
    def changed(xs, ys):
        return sum(a.getpixel((x, yy)) != b.getpixel((x, yy)) for x in xs for yy in ys)
    assert changed(range(380, 520), range(220, 340)) > 800
    assert changed(range(60, 300), range(60, 200)) == 0


@needs_browser
@pytest.mark.parametrize("make,named", [
    (lambda: bar().export_button(), "the controls (export_button)"),
    (lambda: bar().range_slider().pulse(), "the controls (range_slider) and the animation (pulse; its marks are "
                                           "drawn at rest)"),
    (lambda: bar().shadow(), "the frame around the chart (shadow)"),
], ids=["button", "slider and pulse", "frame shadow"])
def test_what_a_picture_cannot_hold_is_named_once(make, named, tmp_path, capfd):
    _, root = svg_of(make(), tmp_path)
    err = capfd.readouterr().err
    assert one_line(err) == "korvanth: export_svg: the picture leaves out " + named
    assert len([r for r in root.iter(SVG_NS + "rect") if r.get("data-idx") is not None]) == 5


@needs_browser
def test_html_beside_the_chart_joins_the_picture(tmp_path):
    # the caption stands under the svg: the picture grows to hold it
    _, root = svg_of(bar().caption("source: survey"), tmp_path)
    assert "source: survey" in texts(root)
    assert float(root.get("height")) > 480
    chart = next(s for s in root.iter(SVG_NS + "svg") if s is not root)
    assert chart.get("data-zk") == "52,36,828,396"


@needs_browser
def test_a_page_of_framed_charts_is_drawn_whole(tmp_path, capfd):
    # the subplot grid holds each chart in a frame of its own
    c = bar().subplot([bar().hline(68.0, "#ef4444", "world"), bar().caption("source: survey")])
    _, root = svg_of(c, tmp_path)
    assert capfd.readouterr().err == ""
    charts = [s for s in root.iter(SVG_NS + "svg") if s.get("data-zk")]
    assert len(charts) == 3
    assert sum(1 for r in root.iter(SVG_NS + "rect") if r.get("data-idx") is not None) == 15
    assert "world" in texts(root) and "source: survey" in texts(root)
    # two to a row, as the grid lays them out: each chart's place is its
    # group's shift plus its own x and y
    placed = []
    for g in root.iter(SVG_NS + "g"):
        for s in g:
            if s.tag == SVG_NS + "svg" and s.get("data-zk"):
                e, f = map(float, g.get("transform")[len("matrix("):-1].split()[4:6])
                placed.append((round(e + float(s.get("x"))), round(f + float(s.get("y")))))
    assert len(placed) == 3
    assert len({x for x, _ in placed}) == 2 and len({y for _, y in placed}) == 2


# --- without a browser ------------------------------------------------------------

@pytest.mark.parametrize("env,why", [
    ({"KORV_CHROMIUM": "/nonexistent/chromium"},
     'KORV_CHROMIUM names "/nonexistent/chromium", which is no program to run'),
    ({"KORV_CHROMIUM": None, "PATH": "EMPTY"},
     "no browser to run the page's scripts (put chromium on PATH or name one in KORV_CHROMIUM)"),
], ids=["named but missing", "none on PATH"])
def test_without_a_browser_the_missing_methods_are_named(env, why, tmp_path, monkeypatch, capfd):
    for k, v in env.items():
        if v is None:
            monkeypatch.delenv(k, raising=False)
        else:
            monkeypatch.setenv(k, str(tmp_path) if v == "EMPTY" else v)
    c = annotated()
    text, _ = svg_of(c, tmp_path)
    line = one_line(capfd.readouterr().err)
    assert line == ("korvanth: export_svg: " + why + "; the picture leaves out what the page's scripts and styles "
                    "draw for hline, moving_average, callout, subtitle and watermark")
    # the file is the page's own SVG, with the page's chart rules carried in
    carried = re.search(r"<style>[^<]*</style>", text).group(0)
    assert text.replace(carried, "", 1) == c.to_svg()
    assert "mean by continent" not in text


def test_without_a_browser_a_plain_chart_says_nothing(tmp_path, monkeypatch, capfd):
    monkeypatch.delenv("KORV_CHROMIUM", raising=False)
    monkeypatch.setenv("PATH", str(tmp_path))
    svg_of(bar(), tmp_path)
    assert capfd.readouterr().err == ""


def fake_browser(tmp_path, body):
    p = tmp_path / "fake-browser"
    p.write_text("#!/bin/sh\n" + body + "\n")
    p.chmod(0o755)
    return str(p)


@pytest.mark.parametrize("body,why", [
    ("exit 1", "ended with status 1"),
    ("echo '<html><body>no answer</body></html>'", "gave no picture of the page"),
    ("echo '<pre id=\"zkx-0\">bm90IGpzb24=</pre>'", "gave no picture of the page"),
    ("kill -9 $$", "was killed by signal 9"),
], ids=["status", "no answer", "forged answer", "signal"])
def test_a_failing_browser_leaves_the_pages_own_svg(body, why, tmp_path, monkeypatch, capfd):
    monkeypatch.setenv("KORV_CHROMIUM", fake_browser(tmp_path, body))
    c = annotated()
    text, _ = svg_of(c, tmp_path)
    line = one_line(capfd.readouterr().err)
    assert line.startswith(f'korvanth: export_svg: the browser "{tmp_path}/fake-browser" {why}; ')
    assert line.endswith("draw for hline, moving_average, callout, subtitle and watermark")
    assert c.to_svg()[-200:] in text


def answering_browser(tmp_path, answer):
    """A stand-in browser that answers under the id the page asks for."""
    blob = base64.b64encode(json.dumps(answer).encode()).decode()
    return fake_browser(tmp_path, f"""
page=$(printf '%s' "$*" | sed 's|.*file://||; s/%20/ /g')
id=$(grep -o 'zkx-[0-9a-f]\\{{24\\}}' "$page" | head -n 1)
printf '<html><pre id="%s">{blob}</pre></html>' "$id"
""")


PICTURE = '<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="4" height="4"/></svg>'


@pytest.mark.parametrize("answer,line", [
    ({"svg": PICTURE, "left": []}, None),
    ({"svg": PICTURE, "left": [["controls", "export_button"], ["controls", None], ["animation", "pulse"]]},
     "korvanth: export_svg: the picture leaves out the controls (export_button and a page script) and the "
     "animation (pulse; its marks are drawn at rest)"),
    ({"svg": PICTURE, "left": [["frame", "shadow"], ["canvas", None], ["framed page", "no\nsuch method"]]},
     "korvanth: export_svg: the picture leaves out the frame around the chart (shadow), the canvas (a page "
     "script) and the framed page (a page script)"),
], ids=["all held", "controls and animation", "frame, canvas, framed page"])
def test_the_browsers_answer_becomes_the_file_and_the_line(answer, line, tmp_path, monkeypatch, capfd):
    monkeypatch.setenv("KORV_CHROMIUM", answering_browser(tmp_path, answer))
    text, _ = svg_of(bar(), tmp_path)
    assert text == PICTURE
    err = capfd.readouterr().err
    assert (one_line(err) if line else err) == (line or "")


@pytest.mark.parametrize("answer", [
    {"svg": '<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script></svg>', "left": []},
    {"svg": "<html>not a picture</html>", "left": []},
    {"svg": None, "left": []},
    {"left": []},
], ids=["script inside", "no svg", "no picture", "no svg key"])
def test_an_answer_that_is_no_picture_leaves_the_pages_own_svg(answer, tmp_path, monkeypatch, capfd):
    monkeypatch.setenv("KORV_CHROMIUM", answering_browser(tmp_path, answer))
    c = bar()
    text, _ = svg_of(c, tmp_path)
    assert "alert" not in text and c.to_svg()[-100:] in text
    assert "gave no picture of the page" in one_line(capfd.readouterr().err)


def test_a_page_that_fails_in_the_browser_says_so(tmp_path, monkeypatch, capfd):
    monkeypatch.setenv("KORV_CHROMIUM", answering_browser(tmp_path, {"error": "TypeError: x is undefined"}))
    svg_of(bar(), tmp_path)
    assert 'could not draw the page ("TypeError: x is undefined")' in one_line(capfd.readouterr().err)


def test_the_browser_runs_fenced_in(tmp_path, monkeypatch, capfd):
    # a stand-in browser that notes what it was given and where
    folder = tmp_path / "temp with space"
    folder.mkdir()
    notes = tmp_path / "notes"
    monkeypatch.setenv("TMPDIR", str(folder))
    monkeypatch.delenv("TEMP", raising=False)
    monkeypatch.setenv("KORV_CHROMIUM", fake_browser(tmp_path, f"""
for a in "$@"; do printf '%s\\n' "$a"; done > '{notes}'
page=$(printf '%s' "$*" | sed 's|.*file://||')
dir=$(dirname "$page" | sed 's/%20/ /g')
stat -c '%a' "$dir" >> '{notes}'
stat -c '%a' "$dir/page.html" >> '{notes}'
echo NOISE >&2
exit 3"""))
    bar().export_svg(str(tmp_path / "c.svg"))
    err = capfd.readouterr().err
    assert "NOISE" not in err  # the browser's own messages stay out of the terminal
    lines = notes.read_text().splitlines()
    *args, dir_mode, page_mode = lines
    assert (dir_mode, page_mode) == ("700", "600")
    assert "--headless" in args and "--dump-dom" in args
    proxy = next(a for a in args if a.startswith("--proxy-server="))
    assert proxy.startswith("--proxy-server=http://127.0.0.1:")
    assert "--proxy-bypass-list=<-loopback>" in args
    assert "--host-resolver-rules=MAP * ~NOTFOUND" in args
    profile = next(a for a in args if a.startswith("--user-data-dir="))[len("--user-data-dir="):]
    # one argument each, the space in the folder's name kept
    assert profile.startswith(str(folder) + "/korvanth-export-") and profile.endswith("/profile")
    assert ("--no-sandbox" in args) == (os.geteuid() == 0)
    assert args[-1].startswith("file://" + str(folder).replace(" ", "%20") + "/korvanth-export-")
    # and the private folder is gone
    assert os.listdir(folder) == []


@needs_browser
def test_the_page_reaches_no_network(tmp_path):
    hits = []

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            hits.append(self.path)
            self.send_response(200)
            self.end_headers()

        def log_message(self, *a):
            pass

    srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=srv.serve_forever, daemon=True).start()
    try:
        port = srv.server_address[1]
        js = (f"fetch('http://127.0.0.1:{port}/fetch').catch(function(){{}});"
              f"new Image().src='http://localhost:{port}/img';")
        bar().inject_js(js).image_bg(f"http://127.0.0.1:{port}/bg.png").export_svg(str(tmp_path / "c.svg"))
        time.sleep(0.5)
        assert hits == []
    finally:
        srv.shutdown()
        srv.server_close()


def test_other_threads_run_while_the_browser_works(tmp_path, monkeypatch):
    monkeypatch.setenv("KORV_CHROMIUM", fake_browser(tmp_path, "sleep 2; exit 1"))
    c = bar()
    done = threading.Event()
    t = threading.Thread(target=lambda: (c.export_svg(str(tmp_path / "c.svg")), done.set()))
    t.start()
    ticks = 0
    while not done.is_set():
        ticks += 1
        time.sleep(0.01)
    t.join()
    assert ticks > 50  # with the lock held for the whole call the loop could not have run


@needs_browser
def test_the_earlier_build_exports_the_drawn_page_too(tmp_path):
    out = tmp_path / "e.svg"
    code = f"""
import json, korvanth
c = korvanth.Chart(korvanth._korv_call("bar", json.dumps({LIFE!r})))
c.subtitle("mean by continent").hline(68.0, "#ef4444", "world").export_svg({str(out)!r})
"""
    _, err, rc = earlier_kit.run(code)
    assert rc == 0, err
    text = out.read_text()
    assert "mean by continent" in text and "world" in text


# --- charts drawn on a canvas -----------------------------------------------------

def _walk(n, seed):
    import random
    rnd = random.Random(seed)
    out, v = [], 0.0
    for _ in range(n):
        v += rnd.gauss(0, 1)
        out.append(v)
    return out


# (name, call, payload, canvas size): the long point sets each family draws on a canvas
CANVAS_PAGES = [
    ("line", "line", {"title": "Walk", "values": _walk(3500, 1)}, (900, 480)),
    ("bubble", "bubble", {"title": "Cloud", "x": _walk(3500, 2), "y": _walk(3500, 3)}, (900, 500)),
    ("scatter", "scatter", {"title": "Cloud", "x": _walk(5000, 4), "y": _walk(5000, 5)}, None),
]


def canvas_chart(call, payload):
    c = korvanth.Chart(korvanth._korv_call(call, json.dumps(payload)))
    assert "<svg" not in c.html and "<canvas" in c.html
    return c


def canvas_size(page):
    m = re.search(r'<canvas id="zkcv\d+"[^>]*? width="(\d+)" height="(\d+)"', page)
    return int(m.group(1)), int(m.group(2))


@needs_browser
@pytest.mark.parametrize("name,call,payload,size", CANVAS_PAGES, ids=[c[0] for c in CANVAS_PAGES])
def test_a_canvas_chart_exports_as_the_canvas_the_page_drew(name, call, payload, size, tmp_path, capfd):
    from PIL import Image
    import io
    c = canvas_chart(call, payload)
    want = size or canvas_size(c.html)
    text, root = svg_of(c, tmp_path)
    assert capfd.readouterr().err == ""
    images = list(root.iter(SVG_NS + "image"))
    assert len(images) == 1
    href = images[0].get("{http://www.w3.org/1999/xlink}href")
    assert href.startswith("data:image/png;base64,")
    png = Image.open(io.BytesIO(base64.b64decode(href.split(",", 1)[1]))).convert("RGB")
    assert png.size == want
    assert (float(images[0].get("width")), float(images[0].get("height"))) == want
    # the marks were drawn into it: many pixels of the series colour, not a blank canvas
    blue = sum(1 for r, g, b in png.getdata() if b > 200 and r < 160 and g < 160)
    assert blue > 500, blue


@pytest.mark.parametrize("env,why", [
    ({"KORV_CHROMIUM": "/nonexistent/chromium"}, 'KORV_CHROMIUM names "/nonexistent/chromium"'),
    ({"KORV_CHROMIUM": None, "PATH": "EMPTY"}, "no browser to run the page's scripts"),
    ({"KORV_CHROMIUM": "FAKE:exit 1"}, "ended with status 1"),
], ids=["unusable", "none", "failing"])
@pytest.mark.parametrize("method", ["export_svg", "save_svg", "export_png"])
def test_a_canvas_chart_without_a_picture_says_why(env, why, method, tmp_path, monkeypatch, fake_cairosvg):
    for k, v in env.items():
        if v is None:
            monkeypatch.delenv(k, raising=False)
        elif v == "EMPTY":
            monkeypatch.setenv(k, str(tmp_path / "empty"))
        elif v.startswith("FAKE:"):
            monkeypatch.setenv(k, fake_browser(tmp_path, v[5:]))
        else:
            monkeypatch.setenv(k, v)
    c = canvas_chart("line", {"values": _walk(3500, 1)})
    out = tmp_path / "c.out"
    with pytest.raises(ValueError) as e:
        getattr(c, method)(str(out))
    msg = str(e.value)
    assert msg.startswith(method + ": the chart is drawn on a canvas, which only a browser can turn into a picture")
    assert why in msg and msg.endswith("save_html writes the page itself")
    assert not out.exists() and fake_cairosvg[1] == []


@pytest.fixture
def fake_cairosvg(monkeypatch):
    import sys
    import types
    calls = []
    mod = types.ModuleType("cairosvg")
    mod.svg2png = lambda *a, **k: calls.append((a, k)) or b"png bytes"
    monkeypatch.setitem(sys.modules, "cairosvg", mod)
    return mod, calls


@needs_browser
def test_a_canvas_chart_reaches_the_png_writer_as_its_picture(tmp_path, fake_cairosvg):
    c = canvas_chart("line", {"values": _walk(3500, 1)})
    c.export_png(str(tmp_path / "c.png"), scale=1)
    [(args, kwargs)] = fake_cairosvg[1]
    root = ET.fromstring(args[0])
    [image] = root.iter(SVG_NS + "image")
    assert image.get("{http://www.w3.org/1999/xlink}href").startswith("data:image/png;base64,")
    assert kwargs == {"scale": 1.0}
    assert (tmp_path / "c.png").read_bytes() == b"png bytes"


# A 3D scene without a background is drawn on a transparent canvas over the
# page; its picture was 90 % transparent, and its title white. Taken as a
# picture it now lies on the page's white, and its title is dark there.
@needs_browser
@pytest.mark.parametrize("call", ["scatter3d", "pie3d"])
def test_a_transparent_3d_scene_exports_on_the_pages_background(call, tmp_path):
    pytest.importorskip("cairosvg")
    image = pytest.importorskip("PIL.Image")
    c = korvanth.Chart(korvanth._korv_call(call, json.dumps(
        {"title": "Sample cloud", "x": _walk(200, 1), "y": _walk(200, 2), "z": _walk(200, 3),
         "labels": ["a", "b", "c"], "values": [3, 1, 2]})))
    out = tmp_path / "scene.png"
    c.export_png(str(out), scale=1.0)
    png = image.open(out).convert("RGBA")
    px = list(png.getdata())
    assert sum(1 for p in px if p[3] < 255) == 0
    assert png.getpixel((2, 2)) == (255, 255, 255, 255)
    # the title's band, centred near the top: dark ink on the white
    w = png.size[0]
    band = [png.getpixel((x, y)) for x in range(w // 2 - 60, w // 2 + 60) for y in range(10, 28)]
    assert sum(1 for r, g, b, _ in band if r + g + b < 300) > 30
