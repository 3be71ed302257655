"""Drives the native viewer window in a private X server: starts the show
call in a child process, reads the widget trace the window writes, clicks
with XTEST (xdotool), takes screenshots and closes the window the way a
window manager does (WM_DELETE_WINDOW)."""
import json
import os
import shutil
import struct
import subprocess
import sys
import threading
import time
import zlib

CHILD = r'''
import ctypes, json, resource, signal, sys, threading, time
payload = json.loads(sys.argv[2])
# Started with Ctrl+C ignored (a background job), Python installs no handler of its own.
signal.signal(signal.SIGINT, signal.default_int_handler)
if payload.get("exit_on_term"):  # a host whose SIGTERM handler ends it
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(3))
if payload.get("limit"):  # an address-space limit, in bytes
    resource.setrlimit(resource.RLIMIT_AS, (payload["limit"], payload["limit"]))
if payload.get("many"):  # a document of n values with fields hover rows each, made here
    n, fields = payload["many"]
    doc = {"title": "Many", "labels": ["label %d" % i for i in range(n)], "values": [float(i % 997) for i in range(n)]}
    if fields:
        doc["hover"] = [{"index": i, "fields": [["key%d" % k, "value %d of row %d" % (k, i)] for k in range(fields)]}
                        for i in range(n)]
    payload["document"] = json.dumps(doc)
    del doc
lib = ctypes.CDLL(sys.argv[1])
class Item(ctypes.Structure):
    _fields_ = [("index", ctypes.c_uint32), ("key", ctypes.c_char_p), ("value", ctypes.c_char_p)]
n = len(payload["labels"])
labels = (ctypes.c_char_p * max(n, 1))(*[l.encode() for l in payload["labels"]])
values = (ctypes.c_double * max(n, 1))(*payload["values"])
rows = [Item(i, k.encode(), v.encode()) for i, k, v in payload.get("hover", [])] + [Item(0xFFFFFFFF, None, None)]
items = (Item * len(rows))(*rows)
lib.korv_show_chart_data_full.restype = ctypes.c_bool
if payload.get("kind") is not None:
    def later():
        time.sleep(0.3)
        lib.korv_set_current_chart_kind(payload["kind"])
    threading.Thread(target=later, daemon=True).start()
t0 = time.time()
try:
    if payload.get("thread"):
        box = []
        th = threading.Thread(target=lambda: box.append(lib.korv_show_chart_data_full(
            labels, values, n, b"T", None, items, 255, 255, 255, 255, 0, 0, 0, 255)))
        lib.korv_show_chart_data_full.restype = ctypes.c_bool
        th.start()
        th.join()
        r = box[0]
    elif "document" in payload:
        lib.korv_show_chart_value.restype = ctypes.c_bool
        r = lib.korv_show_chart_value(payload["document"].encode())
    elif "hover_json" in payload:
        raw = (ctypes.c_char_p * max(n, 1))(*[None if l is None else l.encode() for l in payload["raw_labels"]])
        lib.korv_show_chart_data_json.restype = ctypes.c_bool
        r = lib.korv_show_chart_data_json(raw, values, n, payload.get("title", "Chart").encode(), None,
                                          payload["hover_json"].encode())
    else:
        r = lib.korv_show_chart_data_full(labels, values, n, payload.get("title", "Chart").encode(), None, items,
                                          255, 255, 255, 255, *payload.get("text_color", [255, 255, 255, 255]))
except KeyboardInterrupt:  # raised once the interrupted call has returned
    print("KeyboardInterrupt", round(time.time() - t0, 2), flush=True)
    sys.exit(0)
print("result", r, round(time.time() - t0, 2), flush=True)
if payload.get("report_kind"):
    print("kind", lib.korv_get_current_chart_kind(), flush=True)
if payload.get("again"):  # a second window from the same process
    r = lib.korv_show_chart_data_full(labels, values, n, b"Again", None, items, 255, 255, 255, 255, 0, 0, 0, 255)
    print("result", r, round(time.time() - t0, 2), flush=True)
'''


def module_path():
    import korvanth
    return os.path.abspath(korvanth.__file__)


class XServer:
    def __init__(self):
        self.proc = None
        self.display = None

    def start(self):
        if shutil.which("Xvfb") is None:
            return "Xvfb is not installed"
        for num in range(140, 190):
            if os.path.exists(f"/tmp/.X{num}-lock") or os.path.exists(f"/tmp/.X11-unix/X{num}"):
                continue
            self.proc = subprocess.Popen(["Xvfb", f":{num}", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # A loaded machine can take many seconds to bring the server up.
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                if os.path.exists(f"/tmp/.X11-unix/X{num}"):
                    self.display = f":{num}"
                    time.sleep(0.2)
                    return None
                if self.proc.poll() is not None:
                    break
                time.sleep(0.05)
            self.stop()
        return "no X server could be started"

    def stop(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait(timeout=10)
            self.proc = None


class SilentDisplay:
    """A display server that takes connections and never answers: a window
    process that connects to it waits in its first steps for good."""

    def __init__(self):
        self.sock = None
        self.path = None
        self.display = None
        self.connections = []

    def start(self):
        import socket
        os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
        for num in range(200, 260):
            path = f"/tmp/.X11-unix/X{num}"
            if os.path.exists(path) or os.path.exists(f"/tmp/.X{num}-lock"):
                continue
            self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                self.sock.bind(path)
            except OSError:
                self.sock.close()
                continue
            self.sock.listen(16)
            self.path, self.display = path, f":{num}"
            threading.Thread(target=self._accept, daemon=True).start()
            return None
        return "no display number was free"

    def _accept(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.connections.append(conn)  # held open, never answered

    def stop(self):
        if self.sock:
            self.sock.close()
            os.remove(self.path)
            self.sock = None
        for c in self.connections:
            c.close()


class Viewer:
    def __init__(self, xs, workdir, payload, extra_env=None, module=None):
        self.xs = xs
        self.workdir = str(workdir)
        self.trace = os.path.join(self.workdir, "gui_trace.txt")
        if os.path.exists(self.trace):
            os.remove(self.trace)  # an earlier window's trace must not answer for this one
        env = dict(os.environ)
        env.update({"DISPLAY": xs.display, "KORVANTH_GUI_TRACE": self.trace, "TEMP": self.workdir,
                    "LIBGL_ALWAYS_SOFTWARE": "1"})
        env.update(extra_env or {})
        self.proc = subprocess.Popen([sys.executable, "-c", CHILD, module or module_path(), json.dumps(payload)],
                                     cwd=self.workdir, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     text=True)

    def items(self):
        try:
            with open(self.trace, encoding="utf-8") as f:
                text = f.read()
        except FileNotFoundError:
            return []
        out = []
        for line in text.splitlines():
            if "\t" not in line:
                continue
            rect, label = line.split("\t", 1)
            out.append((tuple(float(v) for v in rect.split()), label))
        return out

    def wait_for(self, label, timeout=60.0, present=True):
        end = time.time() + timeout
        while time.time() < end:
            found = [r for r, t in self.items() if t == label]
            if bool(found) == present:
                return found[0] if found else None
            if self.proc.poll() is not None:
                raise AssertionError("viewer exited: " + self.proc.stderr.read())
            time.sleep(0.05)
        raise AssertionError(f"{label!r} {'never appeared' if present else 'stayed'}; saw {self.labels()[:60]}")

    def labels(self):
        return [t for _, t in self.items()]

    def xdo(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env={"DISPLAY": self.xs.display}, check=True)

    def move(self, x, y):
        self.xdo("mousemove", int(x), int(y))

    def click_at(self, x, y):
        self.move(x, y)
        time.sleep(0.1)
        self.xdo("click", 1)
        time.sleep(0.15)

    def click(self, label, index=0):
        rects = []
        end = time.time() + 20
        while not rects and time.time() < end:
            rects = [r for r, t in self.items() if t == label]
            time.sleep(0.05)
        assert rects, f"no widget {label!r}; saw {self.labels()[:60]}"
        r = rects[index]
        self.click_at((r[0] + r[2]) / 2, (r[1] + r[3]) / 2)

    def drag(self, x0, y0, x1, y1, steps=10):
        self.move(x0, y0)
        time.sleep(0.1)
        self.xdo("mousedown", 1)
        for k in range(1, steps + 1):
            time.sleep(0.05)
            self.move(x0 + (x1 - x0) * k / steps, y0 + (y1 - y0) * k / steps)
        time.sleep(0.1)
        self.xdo("mouseup", 1)
        time.sleep(0.15)

    def window_id(self):
        out = subprocess.run(["xdotool", "search", "--name", "^Korvanth$"], env={"DISPLAY": self.xs.display},
                             capture_output=True, text=True).stdout.split()
        return int(out[0]) if out else None

    def geometry(self):
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(self.window_id())],
                             env={"DISPLAY": self.xs.display}, capture_output=True, text=True).stdout
        return dict(line.split("=", 1) for line in out.split())

    def screenshot(self, png_path=None):
        """The screen as rows of (r, g, b) bytes; also saved as PNG when asked."""
        from Xlib import X, display
        d = display.Display(self.xs.display)
        root = d.screen().root
        g = root.get_geometry()
        raw = root.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF).data
        d.close()
        w, h = g.width, g.height
        rgb = bytearray(w * h * 3)
        rgb[0::3] = raw[2::4]
        rgb[1::3] = raw[1::4]
        rgb[2::3] = raw[0::4]
        shot = Shot(w, h, bytes(rgb))
        if png_path:
            shot.save(png_path)
        return shot

    def request_close(self):
        """One WM_DELETE_WINDOW request, as a window manager sends it; False
        when there is no window to send it to."""
        from Xlib import X, display, protocol
        wid = self.window_id()
        if wid is None:
            return False
        d = display.Display(self.xs.display)
        win = d.create_resource_object("window", wid)
        protocols = d.intern_atom("WM_PROTOCOLS")
        delete = d.intern_atom("WM_DELETE_WINDOW")
        ev = protocol.event.ClientMessage(window=win, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        win.send_event(ev, event_mask=X.NoEventMask)
        # A connection closed right after a flush can lose its last request
        # (1 close in 12 went missing): wait for the server to have it.
        d.sync()
        d.close()
        return True

    def close(self, timeout=20):
        end = time.time() + timeout
        while self.proc.poll() is None and time.time() < end:
            self.request_close()
            try:
                self.proc.wait(timeout=2)
            except subprocess.TimeoutExpired:
                pass
        return self.finish(max(1, end - time.time()))

    def finish(self, timeout=20):
        out, err = self.proc.communicate(timeout=timeout)
        return out, err

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.communicate()


class Shot:
    def __init__(self, w, h, rgb):
        self.w, self.h, self.rgb = w, h, rgb

    def pixel(self, x, y):
        i = (int(y) * self.w + int(x)) * 3
        return tuple(self.rgb[i:i + 3])

    def count(self, colour, box=None, tol=8):
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        n = 0
        r0, g0, b0 = colour
        for y in range(int(y0), int(y1)):
            row = self.rgb[(y * self.w + int(x0)) * 3:(y * self.w + int(x1)) * 3]
            for i in range(0, len(row), 3):
                if abs(row[i] - r0) <= tol and abs(row[i + 1] - g0) <= tol and abs(row[i + 2] - b0) <= tol:
                    n += 1
        return n

    def save(self, path):
        rows = b"".join(b"\0" + self.rgb[y * self.w * 3:(y + 1) * self.w * 3] for y in range(self.h))

        def chunk(t, b):
            return struct.pack(">I", len(b)) + t + b + struct.pack(">I", zlib.crc32(t + b) & 0xFFFFFFFF)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


def solid_png(w, h, rgb):
    rows = b"".join(b"\0" + bytes(rgb) * w for _ in range(h))

    def chunk(t, b):
        return struct.pack(">I", len(b)) + t + b + struct.pack(">I", zlib.crc32(t + b) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
