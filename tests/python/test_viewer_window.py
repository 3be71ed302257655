"""The native viewer window, opened through the C show functions in a child
process under a private X server with Mesa's software OpenGL."""
import glob
import http.server
import json
import os
import re
import select
import signal
import socketserver
import subprocess
import sys
import threading
import time

import pytest

import earlier_kit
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
    # the one that failed for the display says why, on one line
    assert r.stderr.count("korvanth: the viewer window needs a display, and DISPLAY is not set; set DISPLAY to a "
                          "running X server") == 1, r.stderr


@pytest.mark.parametrize("values,refused", [(700_000, True), (1_000, False)])
def test_a_document_past_what_the_process_can_hold_is_refused_by_name(run_python, values, refused):
    # 3 GiB of address space: 700,000 values would take about 3.5 GB in the window
    code = ("import resource\n"
            "resource.setrlimit(resource.RLIMIT_AS, (3 << 30, 3 << 30))\n"
            "import ctypes, json, korvanth\n"
            "lib = ctypes.CDLL(korvanth.__file__)\n"
            "lib.korv_show_chart_value.restype = ctypes.c_bool\n"
            f"n = {values}\n"
            "doc = json.dumps({'labels': ['v%d' % i for i in range(n)], 'values': list(range(n))})\n"
            "print(lib.korv_show_chart_value(doc.encode()))\n")
    r = run_python(code, env={"DISPLAY": None, "WAYLAND_DISPLAY": None})
    assert r.stdout.split() == ["False"], r.stderr
    said = re.findall(r"korvanth viewer: the window of (\d+) values and 0 hover rows needs about (\d+) MB to draw, "
                      r"and this process can get (\d+) MB; no window shown", r.stderr)
    if refused:
        assert len(said) == 1 and int(said[0][0]) == values and int(said[0][1]) > int(said[0][2]), r.stderr
        # what is left is the limit less what the process maps already
        assert int(said[0][2]) < 3 << 10, r.stderr
        assert "needs a display" not in r.stderr
    else:
        # within bounds it goes on to the window, which here has no display
        assert said == [] and "needs a display" in r.stderr


def test_a_document_memory_cannot_hold_answers_false_with_a_line(run_python):
    # The document is read with 60 MB to spare, far less than its tree takes.
    code = ("import ctypes, json, resource, korvanth\n"
            "lib = ctypes.CDLL(korvanth.__file__)\n"
            "lib.korv_show_chart_value.restype = ctypes.c_bool\n"
            "n = 200000\n"
            "doc = json.dumps({'labels': ['v%d' % i for i in range(n)], 'values': list(range(n)),\n"
            "                  'hover': [{'index': i, 'fields': [['k', 'v' * 20]] * 5} for i in range(n)]}).encode()\n"
            "vm = int(open('/proc/self/statm').read().split()[0]) * resource.getpagesize()\n"
            "resource.setrlimit(resource.RLIMIT_AS, (vm + (60 << 20), resource.RLIM_INFINITY))\n"
            "print(lib.korv_show_chart_value(doc))\n")
    r = run_python(code, env={"DISPLAY": None, "WAYLAND_DISPLAY": None})
    assert r.returncode == 0 and r.stdout.split() == ["False"], r.stderr
    assert r.stderr == ("korvanth viewer: memory ran out while the chart was read for the window; no window shown "
                        "(show fewer values: sample or aggregate them first)\n")


def test_window_shows_bars_and_closes_with_true(viewer, tmp_path):
    v = viewer(bars_payload())
    geo = v.geometry()
    assert (geo["WIDTH"], geo["HEIGHT"]) == ("1200", "600")
    v.move(1250, 790)  # off the window: nothing hovered
    time.sleep(0.8)  # the kind change from the other thread reaches the frame
    box = plot_box(v)
    shot = v.screenshot(str(tmp_path / "bars.png"))
    for k, colour in enumerate(PALETTE):
        # Bar k is 120 px wide (0.6 of its 200 px slot), centred in the slot, up to its height.
        left = box[0] + k * 200 + 40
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


def until(cond, limit=60.0):
    """The first true value of cond() within limit seconds, else None: a
    loaded machine may take several frames to show what a test did."""
    deadline = time.monotonic() + limit
    while True:
        got = cond()
        if got or time.monotonic() > deadline:
            return got or None
        time.sleep(0.1)


def test_three_d_view_orbits_on_drag(viewer, tmp_path):
    v = viewer(bars_payload())
    v.click("🎲")
    v.click("ℹInfo")
    before = [t for t in v.labels() if t.startswith("Drag: Rotation")]
    assert before and "Orbite: 44.98°" in before[0], before
    (x0, y0, x1, y1) = v.wait_for("##plot3d")
    shot0 = v.screenshot(str(tmp_path / "3d_before.png"))
    v.drag(x0 + 300, y0 + 300, x0 + 400, y0 + 300)

    def turned():
        found = [t for t in v.labels() if t.startswith("Drag: Rotation")]
        return found and "Orbite: 44.98°" not in found[0] and found[0]
    after = until(turned) or [t for t in v.labels() if t.startswith("Drag: Rotation")][0]
    yaw = float(re.search(r"Orbite: (-?[\d.]+)°", after).group(1))
    assert 90 < yaw < 110, after  # 100 px to the right adds 1.0 rad, about 57°
    shot1 = until(lambda: (lambda s: s.rgb != shot0.rgb and s)(v.screenshot(str(tmp_path / "3d_after.png"))))
    assert shot1, "the scene did not change"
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
    box = (x0 - 60, y0, x1, y1)

    def two_left():
        shot = v.screenshot(str(tmp_path / "band.png"))
        kept = shot.count(PALETTE[1], box) > 2000 and shot.count(PALETTE[2], box) > 2000
        return shot if kept and shot.count(PALETTE[0], box) == 0 else None
    shot = until(two_left) or v.screenshot(str(tmp_path / "band.png"))
    # Two bars are left, drawn at the first two display positions.
    assert shot.count(PALETTE[1], box) > 2000
    assert shot.count(PALETTE[2], box) > 2000
    assert shot.count(PALETTE[0], box) == 0
    v.click("🔄 Reset Selection")
    v.move(1250, 790)
    assert until(lambda: v.screenshot().count(PALETTE[0], box) > 2000)
    out, _ = v.close()
    assert out.startswith("result True")


def test_show_from_another_thread_opens_nothing(xserver, tmp_path):
    v = viewerkit.Viewer(xserver, tmp_path, {"labels": ["A"], "values": [1.0], "thread": True, "report_kind": True})
    try:
        out, err = v.finish(timeout=20)
    finally:
        v.kill()
    assert out.startswith("result False"), (out, err)
    # Refused before its group steps: the kind is still the one of a fresh
    # process, not the first type of the default group (0).
    assert out.splitlines()[1] == "kind 1", out
    assert ("korvanth: the viewer window opens only on the thread that imported korvanth, not on another "
            "thread; show the chart from that thread\n") in err
    assert not os.path.exists(tmp_path / "gui_trace.txt")  # no frame was drawn


def settled_plot_box(v, timeout=20.0):
    """plot_box once the layout holds still (the top bar sizes itself over the first frames)."""
    end = time.time() + timeout
    last = None
    while time.time() < end:
        box = plot_box(v)
        if box == last:
            return box
        last = box
        time.sleep(0.25)
    raise AssertionError(f"the plot kept moving: {last}")


def bar_box(box, k, n, value, top):
    """The rectangle bar k of n fills: 60 % of its slot, centred, from the axis up."""
    slot = (box[2] - box[0]) / n
    return (box[0] + (k + 0.2) * slot, box[3] - (box[3] - box[1]) * value / top, box[0] + (k + 0.8) * slot, box[3])


def test_hover_follows_the_drawn_bars_inside_the_frame(viewer, tmp_path):
    v = viewer(bars_payload(hover=[[0, "Name", "A"], [1, "Name", "B"], [2, "Name", "C"]]))
    v.wait_for("B")  # the bar type's labels: the kind change reached the frame
    box = settled_plot_box(v)
    bars = [bar_box(box, k, 3, value, 15.0) for k, value in enumerate([5.0, 15.0, 8.0])]
    # Just inside each edge of a bar gives that bar, never its neighbour.
    for name, (x, y) in [("B", (bars[1][0] + 2, box[3] - 5)), ("B", (bars[1][2] - 2, box[3] - 5)),
                         ("A", (bars[0][0] + 2, box[3] - 5)), ("C", (bars[2][2] - 2, bars[2][1] + 3)),
                         ("B", (bars[1][0] + 2, bars[1][1] + 3))]:
        v.move(x, y)
        v.wait_for(f"Name: {name}")
    v.move(bars[0][2] + 10, box[3] - 5)  # between A and B
    v.wait_for("Name: B", present=False)
    assert not [t for t in v.labels() if t.startswith("Name: ")]
    shot = v.screenshot(str(tmp_path / "bars.png"))
    for colour in PALETTE:  # no bar reaches past the frame's sides
        assert shot.count(colour, (0, box[1], box[0], box[3])) == 0
        assert shot.count(colour, (box[2] + 1, box[1], 1280, box[3])) == 0
    out, _ = v.close()
    assert out.startswith("result True")


def test_more_values_than_labels_draw_as_bars(viewer, tmp_path):
    v = viewer({"labels": [], "values": [], "document": json.dumps({"labels": ["a"], "values": [1, 2, 3]}),
                "kind": 2})
    v.wait_for("a")  # drawn by the bar type, beside two bars without labels
    v.move(1250, 790)
    box = settled_plot_box(v)
    shot = v.screenshot(str(tmp_path / "extra_values.png"))
    for k, colour in enumerate(PALETTE):
        assert shot.count(colour, bar_box(box, k, 3, k + 1, 3)) > 1000, k
    out, err = v.close()
    assert out.startswith("result True"), (out, err)


def glyph_signature(shot, rect):
    """The lit pixels of a widget, relative to their own bounding box."""
    x0, y0, x1, y1 = (int(c) for c in rect)
    lit = [(x, y) for y in range(y0 + 2, y1 - 2) for x in range(x0 + 2, x1 - 2) if sum(shot.pixel(x, y)) > 450]
    if not lit:
        return frozenset()
    mx, my = min(x for x, _ in lit), min(y for _, y in lit)
    return frozenset((x - mx, y - my) for x, y in lit)


def test_toolbar_icons_are_drawn_each_its_own(viewer, tmp_path):
    v = viewer(bars_payload())
    v.move(1250, 790)
    icons = ["➕", "➖", "⬜", "📋", "🔄", "📊", "🎲", "⚙", "🔀", "📚", "🌐", "ℹ"]
    rects = {}
    for icon in icons:
        rects[icon] = v.wait_for(icon)
    # A loaded machine may show a frame drawn before the glyphs are in: the
    # test waits for one that has them all, within a generous limit.
    deadline = time.monotonic() + 60
    while True:
        shot = v.screenshot(str(tmp_path / "toolbar.png"))
        signatures = {icon: glyph_signature(shot, r) for icon, r in rects.items()}
        # A missing glyph draws the same fallback in every button.
        same = [(a, b) for i, a in enumerate(icons) for b in icons[i + 1:] if signatures[a] == signatures[b]]
        if (all(signatures.values()) and same == []) or time.monotonic() > deadline:
            break
        time.sleep(0.5)
    assert all(signatures.values()), [i for i, s in signatures.items() if not s]
    assert same == []
    out, _ = v.close()
    assert out.startswith("result True")


def test_statistics_opens_beside_the_processor(viewer, tmp_path):
    v = viewer(bars_payload())
    v.click("⚙")
    v.click("Compute")
    stats = v.wait_for("📊 Statistics")
    processor = v.wait_for("⚙ Processor")
    v.wait_for("Sum: 28.00")
    v.screenshot(str(tmp_path / "windows.png"))
    assert stats[0] >= processor[2] or stats[2] <= processor[0] or stats[1] >= processor[3], (stats, processor)
    for button in ("Compute", "Reset All", "Apply"):
        for r in [r for r, t in v.items() if t == button]:
            assert processor[0] <= r[0] and r[2] <= processor[2], (button, r, processor)  # not cut off
            assert not (r[0] < stats[2] and r[2] > stats[0] and r[1] < stats[3] and r[3] > stats[1]), button
    out, _ = v.close()
    assert out.startswith("result True")


def test_one_close_request_closes_the_window(viewer):
    for _ in range(6):
        v = viewer(bars_payload(kind=None))
        assert v.request_close()
        out, err = v.finish(timeout=30)
        assert out.startswith("result True"), (out, err)


@pytest.mark.parametrize("cut,env,again", [
    ("server", {}, None),
    ("windowkill", {}, "result True"),
    # Xlib without an exit handler: the handler jumps out of the window's
    # process, and the next window opens in a process of its own.
    ("server", {"KORVANTH_X_NO_EXIT_HANDLER": "1"}, None),
    ("windowkill", {"KORVANTH_X_NO_EXIT_HANDLER": "1"}, "result True"),
], ids=["server stops", "window killed", "server stops, older Xlib", "window killed, older Xlib"])
def test_a_lost_x_connection_returns_false(tmp_path, cut, env, again):
    xs = viewerkit.XServer()  # a server of its own, since it may be stopped
    why = xs.start()
    if why:
        pytest.skip(f"no X display for the viewer window: {why}")
    v = None
    try:
        v = viewerkit.Viewer(xs, tmp_path, bars_payload(kind=None, again=again is not None), env)
        v.wait_for("🔍 1.0x")
        if cut == "server":
            xs.stop()
        else:
            v.xdo("windowkill", v.window_id())
        assert select.select([v.proc.stdout], [], [], 60)[0], "the show call never returned"
        first = v.proc.stdout.readline()
        assert first.startswith("result False"), (first, v.proc.stderr.read())
        if again == "result True":
            os.remove(v.trace)
            v.wait_for("🔍 1.0x")  # a fresh connection and window
            out, err = v.close()
        else:
            v.proc.wait(timeout=60)
            # read() and not communicate(), which would skip what readline() buffered.
            out, err = v.proc.stdout.read(), v.proc.stderr.read()
        assert v.proc.returncode == 0, err
        assert err.count("korvanth: the connection to the X server was lost; the viewer window is closed") == 1, err
        if again:
            assert out.startswith(again), (out, err)
    finally:
        if v:
            v.kill()
        xs.stop()


def window_process(v, timeout=60):
    """The process the viewer window runs in: the show call's child."""
    end = time.time() + timeout
    while time.time() < end:
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/status") as f:
                    if f"PPid:\t{v.proc.pid}\n" in f.read():
                        return int(entry)
            except OSError:
                continue
        time.sleep(0.05)
    raise AssertionError("no window process")


@pytest.mark.parametrize("limit_gib", [3, 2])
@pytest.mark.parametrize("many", [(100000, 0), (60000, 20)], ids=["100k values", "60k values with 20 hover rows"])
def test_a_window_under_an_address_space_limit_opens_or_says_why(xserver, tmp_path, many, limit_gib):
    # The window's graphics stack maps some 2.5 GB of address space here, and
    # these windows need hundreds of megabytes more: what is left is measured
    # once the stack is loaded, before the window is shown. Either way the
    # host goes on, with no signal.
    v = viewerkit.Viewer(xserver, tmp_path, {"labels": [], "values": [], "many": list(many), "limit": limit_gib << 30})
    try:
        end = time.time() + 300
        while not v.items() and v.proc.poll() is None and time.time() < end:
            time.sleep(0.1)
        opened = bool(v.items())
        out, err = v.close(timeout=300) if opened else v.finish(timeout=300)
    finally:
        v.kill()
    assert v.proc.returncode == 0, err[-2000:]
    if opened:
        assert out.startswith("result True"), (out, err)
    else:
        assert out.startswith("result False"), (out, err)
        assert len(err.splitlines()) == 1 and err.startswith("korvanth viewer: "), err


def test_a_window_whose_process_dies_answers_false_with_a_line(viewer):
    v = viewer(bars_payload(kind=None))
    os.kill(window_process(v), signal.SIGSEGV)  # as a driver that wrote through a null pointer
    out, err = v.finish(timeout=60)
    assert v.proc.returncode == 0, err
    assert out.startswith("result False"), (out, err)
    assert err == ("korvanth viewer: the viewer window's process ended on signal 11 (Segmentation fault) before the "
                   "window was closed; this process goes on, with no window shown\n")


def test_a_chart_type_picked_in_the_window_is_the_callers_kind(viewer):
    v = viewer(bars_payload(kind=None, report_kind=True))
    v.click("🔀")
    v.click("bar")
    v.wait_for("[bar]")
    out, err = v.close()
    assert out.splitlines()[0].startswith("result True") and out.splitlines()[1] == "kind 2", (out, err)


def test_a_window_that_cannot_fit_beside_its_graphics_stack_is_refused_unshown(xserver, tmp_path):
    # Fifteen renderer threads map some 2.5 GB: beside them 100,000 values do
    # not fit in 3 GiB, which only shows once the stack is loaded.
    v = viewerkit.Viewer(xserver, tmp_path, {"labels": [], "values": [], "many": [100000, 0], "limit": 3 << 30},
                         {"LP_NUM_THREADS": "15"})
    try:
        out, err = v.finish(timeout=300)
    finally:
        v.kill()
    assert v.proc.returncode == 0 and out.startswith("result False"), (out, err)
    assert re.fullmatch(r"korvanth viewer: the window of 100000 values and 0 hover rows needs about \d+ MB to draw, "
                        r"and this process can get \d+ MB beside the window's graphics stack; no window shown "
                        r"\(show fewer values: sample or aggregate them first\)\n", err), err
    assert not v.items()  # no frame was drawn


def running(pid):
    """pid is a process that has not ended (an ended one not yet reaped does not count)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


MODULES = {"current": viewerkit.module_path, "earlier": lambda: earlier_kit.module_file("earlier"),
           "earlier2": lambda: earlier_kit.module_file("earlier2")}

# A loop of shows on the loading thread beside threads that take the
# chart-type registry's locks all the time: three whose shows are refused,
# two reading the chart types and two that register a type with a name of
# 4 MB, which holds the type lock a while at each call. A window whose
# process needed a lock one of them held at the fork waited for it in its
# first frame forever (the first or one of the first few shows hung so in
# every run). Each window is closed once it has drawn a frame.
BESIDE = r"""
import ctypes, os, sys, threading, time
from Xlib import X, display, protocol
lib = ctypes.CDLL(sys.argv[1])
shows = int(sys.argv[2])
trace = os.environ["KORVANTH_GUI_TRACE"]
lib.korv_show_chart_data_full.restype = ctypes.c_bool
class Item(ctypes.Structure):
    _fields_ = [("index", ctypes.c_uint32), ("key", ctypes.c_char_p), ("value", ctypes.c_char_p)]
labels = (ctypes.c_char_p * 3)(b"A", b"B", b"C")
values = (ctypes.c_double * 3)(5.0, 15.0, 8.0)
items = (Item * 1)(Item(0xFFFFFFFF, None, None))
done = threading.Event()
refused = [0]
def refused_shows():
    while not done.is_set():
        lib.korv_show_chart_data_full(labels, values, 3, b"Elsewhere", b"map", items, 255, 255, 255, 255, 0, 0, 0, 255)
        refused[0] += 1
long_name = b"n" * (4 << 20)
def registrars():  # a key of no group, so the window draws none of it
    while not done.is_set():
        lib.korv_register_chart_type(250, long_name, 2)
def readers():
    while not done.is_set():
        lib.korv_list_chart_types()
        lib.korv_get_chart_type(2)
def windows(w):
    try:
        kids = w.query_tree().children
    except Exception:
        return []
    out = []
    for c in kids:
        try:
            if c.get_wm_name() == "Korvanth":
                out.append(c)
        except Exception:
            pass
        out += windows(c)
    return out
def closer():
    d = display.Display()
    # A window that closes between the look-up and the message makes an
    # asynchronous BadWindow, which the default handler prints on stderr.
    d.set_error_handler(lambda *a, **k: None)
    protocols, delete = d.intern_atom("WM_PROTOCOLS"), d.intern_atom("WM_DELETE_WINDOW")
    while not done.is_set():
        try:  # the trace and the window may go meanwhile
            if os.path.getsize(trace) > 0:  # a frame was drawn
                for w in windows(d.screen().root):
                    w.send_event(protocol.event.ClientMessage(window=w, client_type=protocols,
                                 data=(32, [delete, X.CurrentTime, 0, 0, 0])), event_mask=X.NoEventMask,
                                 onerror=lambda *a: None)
                d.sync()
        except Exception:
            pass
        time.sleep(0.05)
for f in [refused_shows] * 3 + [readers] * 2 + [registrars] * 2 + [closer]:
    threading.Thread(target=f, daemon=True).start()
for i in range(shows):
    if os.path.exists(trace):
        os.remove(trace)
    r = lib.korv_show_chart_data_full(labels, values, 3, b"Beside", None, items, 255, 255, 255, 255, 0, 0, 0, 255)
    print("show", i, r, flush=True)
done.set()
print("refused", refused[0], "kind", lib.korv_get_current_chart_kind(), flush=True)
"""


@pytest.mark.parametrize("which", list(MODULES))
def test_shows_beside_threads_that_hold_the_chart_types_all_return(xserver, tmp_path, which):
    module = MODULES[which]()
    assert os.path.exists(module), f"{module} is missing: build with scripts/build.sh"
    shows = 24
    env = dict(os.environ, DISPLAY=xserver.display, KORVANTH_GUI_TRACE=str(tmp_path / "gui_trace.txt"),
               TEMP=str(tmp_path), LIBGL_ALWAYS_SOFTWARE="1")
    p = subprocess.Popen([sys.executable, "-c", BESIDE, module, str(shows)], cwd=tmp_path, env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        out, err = p.communicate(timeout=300)
    except subprocess.TimeoutExpired:
        p.kill()
        out, err = p.communicate()
        pytest.fail(f"a show never returned; returned: {out.splitlines()[-3:]}")
    lines = out.splitlines()
    assert lines[:shows] == [f"show {i} True" for i in range(shows)], (out, err[-2000:])
    # The refused shows ran all along and changed nothing: the kind is still
    # the default group's first (0), not the map group's (20).
    refused, kind = lines[shows].split()[1::2]
    assert int(refused) > 0 and kind == "0", lines[shows]
    assert set(err.splitlines()) == {"korvanth: the viewer window opens only on the thread that imported korvanth, "
                                     "not on another thread; show the chart from that thread"}, err[-2000:]


@pytest.fixture
def silent_display():
    d = viewerkit.SilentDisplay()
    why = d.start()
    if why:
        pytest.skip(why)
    yield d
    d.stop()


def stuck_window(silent_display, tmp_path, payload=None, env=None):
    """A show whose window process waits for a display that never answers;
    gives the viewer and its window's process once that one has connected."""
    v = viewerkit.Viewer(silent_display, tmp_path, dict({"labels": ["A"], "values": [1.0]}, **(payload or {})), env)
    pid = window_process(v)
    assert until(lambda: silent_display.connections), v.proc.poll()
    return v, pid


# What ends the wait of a host whose window is stuck before its first frame,
# and how the host ends: Ctrl+C and a SIGTERM handler that exits return from
# the show (the handler's exception raised once it has returned); a SIGTERM
# without a handler and SIGKILL end the host at once. The window's process
# goes with the wait in every case.
@pytest.mark.parametrize("sig, payload, returncode, out", [
    (signal.SIGINT, {}, 0, "KeyboardInterrupt"),
    (signal.SIGTERM, {"exit_on_term": True}, 3, ""),
    (signal.SIGTERM, {}, -signal.SIGTERM, ""),
    (signal.SIGKILL, {}, -signal.SIGKILL, ""),
], ids=["ctrl-c", "term-handler", "term", "kill"])
def test_a_waiting_host_answers_its_signals_and_its_window_goes_with_it(silent_display, tmp_path, sig, payload,
                                                                         returncode, out):
    v, pid = stuck_window(silent_display, tmp_path, payload)
    try:
        os.kill(v.proc.pid, sig)
        got, err = v.finish(timeout=60)
    finally:
        v.kill()
    assert v.proc.returncode == returncode and got.startswith(out), (v.proc.returncode, got, err)
    if returncode >= 0:
        assert err == ("korvanth viewer: a signal handler of this process ended the wait for the viewer window; "
                       "the window is closed\n"), err
    assert until(lambda: not running(pid), 30), f"the window's process {pid} outlived its host"


def test_a_window_that_draws_no_first_frame_is_ended_at_its_deadline(silent_display, tmp_path):
    v, pid = stuck_window(silent_display, tmp_path, env={"KORVANTH_VIEWER_FIRST_FRAME_SECONDS": "2"})
    try:
        out, err = v.finish(timeout=120)
    finally:
        v.kill()
    assert v.proc.returncode == 0 and out.startswith("result False"), (out, err)
    assert err == ("korvanth viewer: the viewer window's process drew no frame in 2 s; it is ended and no window "
                   "is shown\n"), err
    assert not running(pid)
