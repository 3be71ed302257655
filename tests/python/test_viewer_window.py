"""The native viewer window, opened through the C show functions in a child
process under a private X server with Mesa's software OpenGL."""
import glob
import http.server
import json
import os
import re
import socketserver
import subprocess
import sys
import threading
import time

import pytest

import viewerkit

PALETTE = [(0x1F, 0x77, 0xB4), (0xFF, 0x7F, 0x0E), (0x2C, 0xA0, 0x2C)]


@pytest.fixture(scope="module")
def xserver():
    xs = viewerkit.XServer()
    why = xs.start()
    if why:
        pytest.skip(f"no X display for the viewer window: {why}")
    yield xs
    xs.stop()


@pytest.fixture
def viewer(xserver, tmp_path):
    opened = []

    def open_viewer(payload, env=None):
        v = viewerkit.Viewer(xserver, tmp_path, payload, env)
        opened.append(v)
        v.wait_for("🔍 1.0x")  # the first frame is drawn
        return v

    yield open_viewer
    for v in opened:
        v.kill()


def bars_payload(**kw):
    payload = {"labels": ["A", "B", "C"], "values": [5.0, 15.0, 8.0], "title": "Three bars", "kind": 2}
    payload.update(kw)
    return payload


def plot_box(v):
    (x0, y0, _, _), = [r for r, t in v.items() if t == "##plot2d"][:1]
    # Vertical layout: side margin 40, top margin 20, plot 600 x 400.
    return x0 + 40, y0 + 20, x0 + 640, y0 + 420


def test_no_display_returns_false_at_once(run_python):
    code = ("import ctypes, korvanth, time\n"
            "lib = ctypes.CDLL(korvanth.__file__)\n"
            "lib.korv_show_chart_data.restype = ctypes.c_bool\n"
            "labels = (ctypes.c_char_p * 1)(b'A')\n"
            "values = (ctypes.c_double * 1)(1.0)\n"
            "t = time.time()\n"
            "print(lib.korv_show_chart_data(labels, values, 1, b'T', None, None), time.time() - t < 5)\n"
            "print(lib.korv_show_chart_data(None, values, 1, b'T', None, None))\n")
    r = run_python(code, env={"DISPLAY": None, "WAYLAND_DISPLAY": None})
    assert r.stdout.split() == ["False", "True", "False"], r.stderr


def test_window_shows_bars_and_closes_with_true(viewer, tmp_path):
    v = viewer(bars_payload())
    geo = v.geometry()
    assert (geo["WIDTH"], geo["HEIGHT"]) == ("1200", "600")
    v.move(1250, 790)  # off the window: nothing hovered
    time.sleep(0.8)  # the kind change from the other thread reaches the frame
    box = plot_box(v)
    shot = v.screenshot(str(tmp_path / "bars.png"))
    for k, colour in enumerate(PALETTE):
        # Bar k fills its 120 px wide slot (0.6 of 600 / 3) up to its height.
        left = box[0] + k * 300 - 60
        assert shot.count(colour, (left, box[1], left + 120, box[3])) > 2000, (k, colour)
    out, err = v.close()
    assert out.startswith("result True"), (out, err)


def test_processor_window_and_api_search(viewer, tmp_path):
    v = viewer(bars_payload())
    v.click("⚙")
    v.wait_for("Data Processing Operations")
    v.click("Compute")
    v.wait_for("Sum: 28.00")
    v.click("📚")
    v.wait_for("Korvanth v2.8.1 - API Documentation")
    for name in ("📦 Charts2D", "📦 Config", "📦 ML"):
        v.wait_for(name)
    v.click("##search")
    v.xdo("type", "--delay", "50", "BAR")
    v.wait_for("📦 Config", present=False)
    v.wait_for("📦 Charts2D")
    v.click("📦 Charts2D")
    v.wait_for("🔧 build_bar_chart")
    assert "🔧 build_line_chart" not in v.labels()
    v.screenshot(str(tmp_path / "docs.png"))
    out, _ = v.close()
    assert out.startswith("result True")


def test_three_d_view_orbits_on_drag(viewer, tmp_path):
    v = viewer(bars_payload())
    v.click("🎲")
    v.click("ℹInfo")
    before = [t for t in v.labels() if t.startswith("Drag: Rotation")]
    assert before and "Orbite: 44.98°" in before[0], before
    (x0, y0, x1, y1) = v.wait_for("##plot3d")
    shot0 = v.screenshot(str(tmp_path / "3d_before.png"))
    v.drag(x0 + 300, y0 + 300, x0 + 400, y0 + 300)
    time.sleep(0.3)
    after = [t for t in v.labels() if t.startswith("Drag: Rotation")][0]
    yaw = float(re.search(r"Orbite: (-?[\d.]+)°", after).group(1))
    assert 90 < yaw < 110, after  # 100 px to the right adds 1.0 rad, about 57°
    shot1 = v.screenshot(str(tmp_path / "3d_after.png"))
    assert shot0.rgb != shot1.rgb
    out, _ = v.close()
    assert out.startswith("result True")


def test_export_writes_the_state_of_the_shown_chart(viewer, tmp_path):
    v = viewer(bars_payload())
    time.sleep(0.8)  # the kind change from the other thread reaches the frame
    v.click("🌐")
    v.click("🌐")  # two clicks in one second must give two files
    deadline = time.time() + 20
    files = []
    while time.time() < deadline and len(files) < 2:
        files = sorted(glob.glob(str(tmp_path / "korvanth_export_*.html")))
        time.sleep(0.1)
    out, _ = v.close()
    assert out.startswith("result True")
    assert len(files) == 2, files
    page = open(files[0], encoding="utf-8").read()
    state = page.split("window.__KORVANTH_STATE__=", 1)[1].split("</script>", 1)[0]
    assert state == ('{"hover_data":{"0":{"fields":[]},"1":{"fields":[]},"2":{"fields":[]}},'
                     '"labels":["A","B","C"],"values":[5.0,15.0,8.0],"visible_count":3}')
    assert page.count('class="interactive-bar"') == 3  # the bar type's SVG marks


class PictureServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def picture_server(png):
    hits = {}

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *a):
            pass

        def do_GET(self):
            hits[self.path] = hits.get(self.path, 0) + 1
            if self.path == "/cat.png":
                self.send_response(200)
                self.send_header("Content-Length", str(len(png)))
                self.end_headers()
                self.wfile.write(png)
            elif self.path == "/stall.png":
                time.sleep(30)
            elif self.path == "/big.png":
                self.send_response(200)
                self.send_header("Content-Length", str(40 << 20))
                self.end_headers()
                try:
                    for _ in range(40):
                        self.wfile.write(b"\0" * (1 << 20))
                except OSError:
                    pass
            else:
                body = b"not here"
                self.send_response(404)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

    srv = PictureServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=srv.serve_forever, daemon=True).start()
    return srv, hits


def test_hover_pictures_are_fetched_once_and_failures_print_once(viewer, tmp_path):
    srv, hits = picture_server(viewerkit.solid_png(8, 8, (255, 0, 255)))
    base = f"http://127.0.0.1:{srv.server_address[1]}"
    payload = {"labels": ["A", "B", "C", "D"], "values": [10.0, 10.0, 10.0, 10.0], "title": "Pictures", "kind": 2,
            "hover": [[0, "image", base + "/cat.png"], [0, "Name", "Cat"], [1, "image", base + "/missing.png"],
                      [2, "image", base + "/stall.png"], [3, "image", base + "/big.png"]]}
    v = viewer(payload)
    time.sleep(0.5)
    x0, y0, x1, y1 = plot_box(v)
    slot = (x1 - x0) / 4
    for k in range(4):
        v.move(x0 + k * slot + slot / 2, y1 - 5)
        time.sleep(1.0 if k < 2 else 9.5)  # the stalled fetch waits for its time limit
        if k == 0:
            shot = v.screenshot(str(tmp_path / "picture.png"))
            assert shot.count((255, 0, 255), tol=2) >= 3000  # the 60 x 60 picture
            v.wait_for("Name: Cat")
    for k in range(4):  # hover every element again: nothing is fetched anew
        v.move(x0 + k * slot + slot / 2, y1 - 5)
        time.sleep(0.4)
    out, err = v.close()
    srv.shutdown()
    assert hits.get("/cat.png") == 1 and hits.get("/missing.png") == 1, hits
    assert hits.get("/stall.png") == 1 and hits.get("/big.png") == 1, hits
    for name in ("missing.png", "stall.png", "big.png"):
        assert sum(1 for line in err.splitlines() if name in line) == 1, err
    cached = os.listdir(tmp_path / ".korvanth_cache")
    assert len(cached) == 1 and cached[0].endswith(".png"), cached  # only the 2xx body was stored


def test_json_documents_and_null_labels(viewer, tmp_path):
    v = viewer({"labels": [], "values": [], "document": "{}"})
    v.wait_for("Chart")
    v.wait_for("No data")
    out, _ = v.close()
    assert out.startswith("result True")
    doc = json.dumps({"title": "Doc", "labels": ["P", "Q"], "values": [1, -2, 2.5, "x"],
                      "hover": [{"index": 1, "fields": [["k", "v"], ["a", "b", "c"], ["n", 2]]}]})
    v = viewer({"labels": [], "values": [1.0], "document": doc})
    v.wait_for("Doc")
    v.click("📋")
    v.wait_for("Q")
    out, _ = v.close()
    assert out.startswith("result True")
    # A NULL label keeps its place: the labels stay beside their values.
    payload = {"labels": ["", "", ""], "raw_labels": ["A", None, "C"], "values": [5.0, 15.0, 8.0], "title": "Json",
            "hover_json": json.dumps([{"index": 2, "a": "x", "b": 2}, {"index": -1, "a": "y"}])}
    v = viewer(payload)
    v.click("📋")
    v.wait_for("C")
    labels = v.labels()
    assert labels.index("A") < labels.index("C"), labels
    assert [r for r, t in v.items() if t == ""], "the empty label keeps its checkbox"
    out, _ = v.close()
    assert out.startswith("result True")


def test_show_value_rejects_unusable_documents(run_python):
    code = ("import ctypes, korvanth\n"
            "lib = ctypes.CDLL(korvanth.__file__)\n"
            "lib.korv_show_chart_value.restype = ctypes.c_bool\n"
            "lib.korv_show_chart.restype = ctypes.c_bool\n"
            "print([lib.korv_show_chart_value(d) for d in (None, b'[1]', b'3', b'{broken')], lib.korv_show_chart())\n"
            "lib.korv_set_current_chart_kind(258)\n"
            "print(lib.korv_get_current_chart_kind())\n")
    r = run_python(code, env={"DISPLAY": None})
    assert r.stdout.split("\n")[:2] == ["[False, False, False, False] True", "2"], r.stderr


def test_rubber_band_keeps_the_bars_it_overlaps(viewer, tmp_path):
    v = viewer(bars_payload(labels=["A", "B", "C", "D"], values=[10.0, 10.0, 10.0, 10.0]))
    time.sleep(0.5)
    x0, y0, x1, y1 = plot_box(v)
    slot = (x1 - x0) / 4
    # From inside slot 1 to inside slot 2, low over the bars.
    v.drag(x0 + slot * 1.4, y1 - 60, x0 + slot * 2.6, y1 - 20)
    v.move(1250, 790)
    time.sleep(0.5)
    shot = v.screenshot(str(tmp_path / "band.png"))
    # Two bars are left, drawn at the first two display positions.
    assert shot.count(PALETTE[1], (x0 - 60, y0, x1, y1)) > 2000
    assert shot.count(PALETTE[2], (x0 - 60, y0, x1, y1)) > 2000
    assert shot.count(PALETTE[0], (x0 - 60, y0, x1, y1)) == 0
    v.click("🔄 Reset Selection")
    v.move(1250, 790)
    time.sleep(0.4)
    assert v.screenshot().count(PALETTE[0], (x0 - 60, y0, x1, y1)) > 2000
    out, _ = v.close()
    assert out.startswith("result True")


def test_show_from_another_thread_opens_nothing(xserver, tmp_path):
    v = viewerkit.Viewer(xserver, tmp_path, {"labels": ["A"], "values": [1.0], "thread": True})
    try:
        out, err = v.finish(timeout=20)
    finally:
        v.kill()
    assert out.startswith("result False"), (out, err)
    assert not os.path.exists(tmp_path / "gui_trace.txt")  # no frame was drawn
