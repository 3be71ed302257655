"""App server under hostile and careless clients, against real servers on
loopback: what one client can make the server hold, the interpreter's exit
while sessions are busy, Ctrl+C and App.stop, slow and piled-up connections,
forged Host names, refused frames and repeated failed logins."""
import base64
import json
import os
import signal
import socket
import struct
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

import korvanth
from webapp_client import UPGRADE, WsClient, free_port, mask_frame, request, serve

HERE = os.path.dirname(os.path.abspath(__file__))
MODULE_DIR = os.path.dirname(os.path.abspath(korvanth.__file__))
LIMIT = 60  # seconds any condition is waited for


def child_env():
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join([MODULE_DIR, HERE])
    return env


def wait_for(cond, limit=LIMIT, step=0.05):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        v = cond()
        if v:
            return v
        time.sleep(step)
    raise TimeoutError("condition not met in time")


def accepts(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        return True
    except OSError:
        return False


def port_is_free(port):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        s.bind(("127.0.0.1", port))
        s.listen()
        return True
    except OSError:
        return False
    finally:
        s.close()


def closed_by_server(sock, limit=LIMIT):
    """True once the server has closed sock (reads until EOF or reset)."""
    sock.settimeout(limit)
    try:
        while sock.recv(65536):
            pass
        return True
    except (ConnectionResetError, BrokenPipeError):
        return True
    except socket.timeout:
        return False


def event(id="s", value="1"):
    return json.dumps({"type": "event", "id": id, "value": value}).encode()


# ---- what one client can make the server hold ---------------------------------

MEMORY_SERVER = r"""
import sys, threading, time, korvanth
port, mode = int(sys.argv[1]), sys.argv[2]
app = korvanth.App("M")
app.slider("s", 0, 10).chart("o", "")
reply = "r" * 100_000
app.add_callback(["s"], "o", lambda v: reply)
if mode == "slow reader":
    page = "p" * 1_000_000
    def pusher():
        i = 0
        while True:
            i += 1
            app.push("o", "%09d" % i + page)
            time.sleep(0.02)
    threading.Thread(target=pusher, daemon=True).start()
app.serve(port)
"""


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def slow_reader(c, stop):
    c.sock.settimeout(LIMIT)
    while not stop.is_set():
        c.sock.recv(262144)
        time.sleep(0.1)


def ping_flood(c, stop):
    batch = mask_frame(9, b"p" * 125) * 4096
    c.sock.settimeout(5)
    try:
        for _ in range(200):
            if stop.is_set():
                break
            c.sock.sendall(batch)
    except OSError:  # the server may stop reading; it need not take everything
        pass


def event_flood(c, stop):
    c.sock.settimeout(5)
    try:
        c.sock.sendall(b"".join(mask_frame(1, event()) for _ in range(3000)))
    except OSError:
        pass


@pytest.fixture
def memory_server():
    procs = []

    def start(mode):
        port = free_port()
        p = subprocess.Popen([sys.executable, "-c", MEMORY_SERVER, str(port), mode], env=child_env(),
                             stderr=subprocess.DEVNULL)
        procs.append(p)
        wait_for(lambda: accepts(port))
        return p, port

    yield start
    for p in procs:
        p.kill()
        p.wait()


# Growth the server may show while abused: the shared last 64 updates of the
# slow-reader case are in the baseline, so this is noise and allocator slack.
GROWTH_KB = 48 * 1024
WINDOW_S = 8


@pytest.mark.parametrize("mode,abuse", [
    ("slow reader", slow_reader),  # reads a little while 200 KB updates go out at 50 Hz
    ("ping flood", ping_flood),    # 800,000 pings, nothing read
    ("event flood", event_flood),  # 3,000 events with 100 KB answers, nothing read
])
def test_a_client_that_does_not_keep_up_holds_the_server_flat(memory_server, mode, abuse):
    proc, port = memory_server(mode)
    c = WsClient(port)
    if mode == "slow reader":
        c.sock.settimeout(LIMIT)
        c.recv_frame()
        time.sleep(2)  # the channel's last 64 updates are held from here on
    base = rss_kb(proc.pid)
    stop = threading.Event()
    t = threading.Thread(target=abuse, args=(c, stop), daemon=True)
    t.start()
    peak = base
    deadline = time.monotonic() + WINDOW_S
    while time.monotonic() < deadline and peak - base < GROWTH_KB:
        peak = max(peak, rss_kb(proc.pid))
        time.sleep(0.1)
    stop.set()
    assert peak - base < GROWTH_KB, f"{mode}: grew {(peak - base) // 1024} MB"
    # a fresh client is still served promptly, and gets what is new
    if mode == "slow reader":
        before = request(port, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").split(b'aria-atomic="true">')[2][:9]
    fresh = WsClient(port)
    fresh.sock.settimeout(LIMIT)
    if mode == "slow reader":
        got = json.loads(fresh.recv_frame()[1])["html"][:9]
        assert int(got) > int(before)
    else:
        fresh.send(1, event())
        assert json.loads(fresh.recv_frame()[1])["html"] == "r" * 100_000
    t.join(LIMIT)
    c.close()
    fresh.close()


@pytest.fixture
def lagging():
    """A served App and a session of it that reads nothing yet."""
    app = korvanth.App()
    c = WsClient(serve(app))
    c.sock.settimeout(LIMIT)
    c.sync()
    yield app, c
    c.close()


PAD = "x" * 200_000  # 400 of them: far more than the socket buffers hold


def test_a_lagging_session_keeps_the_newest_64_updates(lagging):
    app, c = lagging
    pad = PAD
    n = 400
    for i in range(1, n + 1):
        app.push("o", f"{i:05d}{pad}")
    seen = []
    while not seen or seen[-1] != n:
        seen.append(int(json.loads(c.recv_frame()[1])["html"][:5]))
    assert seen == sorted(set(seen)) and len(seen) < n
    run = 1
    while run < len(seen) and seen[-run - 1] == seen[-run] - 1:
        run += 1
    # after the last gap: at most the 64 the channel held, and the one that was being written
    assert run <= 65


def test_a_lagging_session_gets_the_newest_update_of_an_output_not_the_ones_it_replaced(lagging):
    app, c = lagging
    pad = PAD
    n = 400  # the session falls behind at once
    for i in range(1, n + 1):
        app.push("o", f"{i:05d}{pad}")
        app.push("other", f"{i:05d}")
    seen = {"o-wrap": [], "other-wrap": []}
    while not seen["o-wrap"] or seen["o-wrap"][-1] != n or not seen["other-wrap"] or seen["other-wrap"][-1] != n:
        m = json.loads(c.recv_frame()[1])
        seen[m["id"]].append(int(m["html"][:5]))
    for got in seen.values():
        assert got == sorted(set(got))
    # what sat in the socket buffers when the client began to read, then the
    # newest: not a run through the 64 the channel held
    o = seen["o-wrap"]
    assert o[-2] < n - 1, o[-70:]


# ---- the interpreter's exit with sessions at work ------------------------------

EXIT_SCRIPT = r"""
import sys, threading, time, korvanth
from webapp_client import WsClient, serve
mode = sys.argv[1]
app = korvanth.App()
app.slider("s", 0, 10).chart("o", "")
handled = [0]
def handler(v):
    handled[0] += 1
    return "<b>%s</b>" % v
app.add_callback(["s"], "o", handler)
if mode == "timer":
    app.interval(0, "t", lambda: "tick")
port = serve(app)
def client():
    try:
        c = WsClient(port)
        while True:
            c.send(1, b'{"type":"event","id":"s","value":"3"}')
            c.recv_frame()
    except Exception:
        pass
for _ in range(20):
    threading.Thread(target=client, daemon=True).start()
if mode == "push":
    def pusher():
        while True:
            app.push("o", "pushed")
    threading.Thread(target=pusher, daemon=True).start()
deadline = time.monotonic() + 60
while handled[0] < 200 and time.monotonic() < deadline:
    time.sleep(0.005)
sys.exit(0)
"""


@pytest.mark.parametrize("mode", ["events", "timer", "push"])
def test_exit_while_sessions_send_events_ends_cleanly(mode):
    def run(_):
        return subprocess.run([sys.executable, "-c", EXIT_SCRIPT, mode], env=child_env(), capture_output=True,
                              text=True, timeout=120)

    with ThreadPoolExecutor(4) as pool:
        results = list(pool.map(run, range(12)))
    for r in results:
        assert r.returncode == 0, r.stderr[-2000:]
        assert "Fatal" not in r.stderr and "terminate" not in r.stderr


# ---- Ctrl+C and App.stop -------------------------------------------------------

SIGINT_SCRIPT = r"""
import signal, socket, sys, korvanth
# An interpreter started with SIGINT ignored (as a background job's is) keeps
# it ignored; a user at a terminal has Python's own handler.
signal.signal(signal.SIGINT, signal.default_int_handler)
port, busy = int(sys.argv[1]), sys.argv[2] == "busy"
app = korvanth.App()
app.chart("o", "x")
if busy:
    app.interval(0, "o", lambda: sum(range(200000)) and "tick")
print("serving", flush=True)
try:
    app.serve(port)
except KeyboardInterrupt:
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", port))
    s.listen()
    print("interrupted, port free", flush=True)
"""


@pytest.mark.parametrize("busy", ["idle", "busy"])
def test_ctrl_c_raises_keyboard_interrupt_from_serve_and_frees_the_port(busy):
    port = free_port()
    p = subprocess.Popen([sys.executable, "-c", SIGINT_SCRIPT, str(port), busy], env=child_env(),
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert p.stdout.readline() == "serving\n"
        wait_for(lambda: accepts(port))
        session = WsClient(port)
        p.send_signal(signal.SIGINT)
        out, err = p.communicate(timeout=LIMIT)
        assert p.returncode == 0, err
        assert out == "interrupted, port free\n"
        assert close_frame_of(session) == GOING_AWAY
        assert closed_by_server(session.sock)
    finally:
        p.kill()
        p.wait()


SLOW_SIGINT_SCRIPT = r"""
import signal, sys, time, korvanth
signal.signal(signal.SIGINT, signal.default_int_handler)
port = int(sys.argv[1])
app = korvanth.App()
app.slider("s", 0, 10).chart("o", "x")
def slow_draw(v):
    print("began", flush=True)
    time.sleep(120)
    return "late"
app.add_callback(["s"], "o", slow_draw)
print("serving", flush=True)
try:
    app.serve(port)
except KeyboardInterrupt:
    print("interrupted", flush=True)
"""

GOING_AWAY = (8, struct.pack(">H", 1001))


def close_frame_of(c):
    """The close frame the server sends c, past any other frames."""
    while True:
        op, payload, _ = c.recv_frame()
        if op == 8:
            return op, payload


def test_ctrl_c_during_a_slow_callback_ends_serve_soon_and_names_the_callback():
    port = free_port()
    p = subprocess.Popen([sys.executable, "-c", SLOW_SIGINT_SCRIPT, str(port)], env=child_env(),
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert p.stdout.readline() == "serving\n"
        wait_for(lambda: accepts(port))
        busy, idle = WsClient(port), WsClient(port)
        busy.sync()
        idle.sync()
        busy.send(1, event("s", "9"))
        assert p.stdout.readline() == "began\n"
        t0 = time.monotonic()
        p.send_signal(signal.SIGINT)
        out, err = p.communicate(timeout=LIMIT)
        took = time.monotonic() - t0
        assert p.returncode == 0, err
        assert out == "interrupted\n"
        # the callback sleeps two minutes: the stop waited a moment for it, not its end
        assert took < 30, took
        assert ("korvanth webapp: callback 'slow_draw' for output 'o' did not return within 2 s of the server's "
                "stop; it is left running on its own thread\n") in err
        for c in (busy, idle):
            assert close_frame_of(c) == GOING_AWAY
    finally:
        p.kill()
        p.wait()


def test_stop_during_a_slow_callback_returns_soon_and_serving_again_works(capfd):
    app = korvanth.App()
    app.slider("s", 0, 10).chart("o", "x")
    release, began = threading.Event(), threading.Event()

    def held(v):
        began.set()
        release.wait(LIMIT)
        return "late"

    app.add_callback(["s"], "o", held)
    port = free_port()
    t, result = served_in_thread(app, port)
    try:
        c = WsClient(port)
        c.sync()
        c.send(1, event("s", "9"))
        assert began.wait(LIMIT)
        t0 = time.monotonic()
        assert app.stop() is None
        took = time.monotonic() - t0
        t.join(LIMIT)
        assert result == {"value": None}
        assert took < 20, took  # two seconds' grace when unloaded
        assert port_is_free(port)
        assert close_frame_of(c) == GOING_AWAY
        err = capfd.readouterr().err
        assert "korvanth webapp: callback 'test_stop_during_a_slow_callback_returns_soon_and_serving_again_works." \
               "<locals>.held' for output 'o' did not return within 2 s" in err
    finally:
        release.set()
    t, result = served_in_thread(app, port)
    assert b"<input" in request(port, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
    app.stop()
    t.join(LIMIT)
    assert result == {"value": None}


def served_in_thread(app, port):
    result = {}

    def run():
        try:
            result["value"] = app.serve(port)
        except BaseException as e:  # whatever serve ends with is the result
            result["error"] = e

    t = threading.Thread(target=run, daemon=True)
    t.start()
    wait_for(lambda: accepts(port) or "error" in result)
    return t, result


@pytest.mark.parametrize("who", ["another thread", "a handler"])
def test_stop_returns_serve_closes_its_sockets_and_serving_again_works(who):
    app = korvanth.App()
    app.slider("s", 0, 10).chart("o", "x")  # drawn: the stopping callback is not run at the start
    app.add_callback(["s"], "o", lambda v: app.stop() or "stopping")
    port = free_port()
    t, result = served_in_thread(app, port)
    session = WsClient(port)
    if who == "another thread":
        assert app.stop() is None
        assert port_is_free(port)  # stop() returns once the server's sockets are closed
    else:
        session.send(1, event())
    t.join(LIMIT)
    assert not t.is_alive() and result == {"value": None}
    if who == "another thread":
        assert close_frame_of(session) == GOING_AWAY
    assert closed_by_server(session.sock)
    assert port_is_free(port)
    app.button("b", "B")  # the App is free again
    t, result = served_in_thread(app, port)
    assert b"<button" in request(port, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
    app.stop()
    t.join(LIMIT)
    assert result == {"value": None}


def test_stop_when_not_serving_does_nothing():
    app = korvanth.App()
    assert app.stop() is None
    assert app.button("b", "B") is app


# ---- slow and piled-up connections ---------------------------------------------

@pytest.mark.parametrize("start,trickle", [
    (b"", None),                                      # connects and says nothing
    (b"GET / HTTP/1.1\r\n", b"X"),                    # a head that never ends, one byte a second
    (b"GET /ws HTTP/1.1\r\nSec-WebSocket-Key: a\r\n", b"Y"),
])
def test_a_request_head_that_does_not_arrive_in_time_is_closed(start, trickle):
    port = serve(korvanth.App())
    socks = [socket.create_connection(("127.0.0.1", port)) for _ in range(200)]
    for s in socks:
        s.sendall(start)
    stop = threading.Event()

    def drip():
        while not stop.is_set():
            for s in socks:
                try:
                    s.send(trickle)
                except OSError:
                    pass
            stop.wait(1)

    if trickle:
        threading.Thread(target=drip, daemon=True).start()
    try:
        assert all(closed_by_server(s) for s in socks)
        assert request(port, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").startswith(b"HTTP/1.1 200 OK")
    finally:
        stop.set()
        for s in socks:
            s.close()


CAP = 4096  # open connections the server keeps


def ws_handshake(port):
    s = socket.create_connection(("127.0.0.1", port), timeout=LIMIT)
    s.sendall(b"GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\n" + UPGRADE + b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
              b"Authorization: Basic " + base64.b64encode(b"u:p") + b"\r\n\r\n")
    return s


def wait_101(s):
    head = b""
    while b"\r\n\r\n" not in head:
        d = s.recv(4096)
        assert d, "closed before the handshake was answered"
        head += d
    assert head.startswith(b"HTTP/1.1 101")


@pytest.mark.parametrize("crowd", ["websocket sessions", "silent connections"])
def test_at_the_cap_a_new_client_takes_the_place_of_the_oldest_idle_one(open_files, crowd):
    open_files(2 * CAP + 512)
    app = korvanth.App("T").auth("u", "p")
    port = serve(app)
    held = []
    try:
        if crowd == "websocket sessions":
            for _ in range(CAP):
                held.append(ws_handshake(port))
            for s in held:
                wait_101(s)
            # every session but the first is heard from: the first is the one idle longest
            for s in held[1:]:
                s.sendall(mask_frame(9, b""))
            for s in held[1:]:
                assert s.recv(2) == b"\x8a\x00"
        else:
            for _ in range(CAP):
                held.append(socket.create_connection(("127.0.0.1", port), timeout=LIMIT))
        raw = request(port, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic " + base64.b64encode(b"u:p") + b"\r\n\r\n")
        assert raw.startswith(b"HTTP/1.1 200 OK")
        assert closed_by_server(held[0])
    finally:
        for s in held:
            s.close()


# ---- Host names, frames, logins ------------------------------------------------

HOSTS = [
    (None, 400), (b"localhost", 200), (b"LocalHost:8787", 200), (b"127.0.0.1", 200), (b"127.9.8.7:80", 200),
    (b"[::1]", 200), (b"[::1]:8787", 200),
    (b"evil.example", 421), (b"localhost.evil.example", 421), (b"127.0.0.1.nip.io", 421), (b"10.0.0.1", 421),
    (b"", 421), (b"localhost:", 421), (b"localhost:80x", 421), (b"[::2]", 421), (b"[::1", 421),
]


@pytest.fixture(scope="module")
def host_port():
    return serve(korvanth.App("T"))


@pytest.mark.parametrize("host,status", HOSTS)
@pytest.mark.parametrize("target", [b"/", b"/ws"])
def test_served_on_the_loopback_only_loopback_host_names_are_answered(host_port, host, status, target):
    hdr = b"" if host is None else b"Host: " + host + b"\r\n"
    raw = request(host_port, b"GET " + target + b" HTTP/1.1\r\n" + hdr + UPGRADE +
                  b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n")
    if status == 400:  # HTTP/1.1 names its Host
        assert raw.startswith(b"HTTP/1.1 400 Bad Request\r\n")
    elif status == 421:
        assert raw == (b"HTTP/1.1 421 Misdirected Request\r\nContent-Type: text/plain\r\nContent-Length: 23\r\n"
                       b"Connection: close\r\n\r\n421 Misdirected Request")
    else:
        assert raw.startswith(b"HTTP/1.1 101" if target == b"/ws" else b"HTTP/1.1 200 OK")


def rsv(bits, frame):
    return bytes([frame[0] | bits]) + frame[1:]


def unmasked(opcode, payload):
    return bytes([0x80 | opcode, len(payload)]) + payload


FRAMES = [
    ("unmasked text frame", unmasked(1, event()), 1002),
    ("ping of 126 bytes", mask_frame(9, b"p" * 126), 1002),
    ("ping of 1 MB", mask_frame(9, b"p" * (1 << 20)), 1002),
    ("fragmented ping", mask_frame(9, b"p", fin=False), 1002),
    ("close of one byte", mask_frame(8, b"\x03"), 1002),
    ("close 999", mask_frame(8, struct.pack(">H", 999)), 1002),
    ("close 1005", mask_frame(8, struct.pack(">H", 1005)), 1002),
    ("close 1016", mask_frame(8, struct.pack(">H", 1016)), 1002),
    ("close 5000", mask_frame(8, struct.pack(">H", 5000)), 1002),
    ("close with a reason not UTF-8", mask_frame(8, struct.pack(">H", 1000) + b"\xff"), 1007),
    ("close 3000 with a reason", mask_frame(8, struct.pack(">H", 3000) + "au revoir é".encode()), 3000),
    ("close 1001", mask_frame(8, struct.pack(">H", 1001)), 1001),
    ("close without status", mask_frame(8, b""), None),
    ("text not UTF-8", mask_frame(1, b"\xff\xfe"), 1007),
    ("text not UTF-8 in its last fragment", mask_frame(1, b'{"id":"s","value":"\xc3', fin=False) +
     mask_frame(0, b'\xff"}'), 1007),
    ("text cut inside a character", mask_frame(1, b'{"id":"s","value":"\xc3', fin=False) + mask_frame(0, b""), 1007),
    ("continuation without a first frame", mask_frame(0, event()), 1002),
    ("text frame inside a fragmented message", mask_frame(1, b"{", fin=False), 1002),
    ("binary frame inside a fragmented message", mask_frame(2, b"{", fin=False) + mask_frame(2, b"x"), 1002),
    ("RSV1 with no extension agreed", rsv(0x40, mask_frame(1, event())), 1002),
    ("RSV2", rsv(0x20, mask_frame(1, event())), 1002),
    ("RSV3 on a ping", rsv(0x10, mask_frame(9, b"")), 1002),
] + [(f"reserved opcode {op:#x}", mask_frame(op, b""), 1002) for op in (3, 4, 5, 6, 7, 0xB, 0xC, 0xD, 0xE, 0xF)]


@pytest.fixture(scope="module")
def frame_port():
    app = korvanth.App()
    app.add_callback(["s"], "o", lambda v: "handled")
    return serve(app)


@pytest.mark.parametrize("name,frame,code", FRAMES, ids=[f[0] for f in FRAMES])
def test_frames_are_refused_or_answered_as_the_protocol_says(frame_port, name, frame, code):
    c = WsClient(frame_port)
    c.sock.settimeout(LIMIT)
    try:
        c.sock.sendall(frame + mask_frame(1, event()))
    except (BrokenPipeError, ConnectionResetError):
        pass
    op, payload, _ = c.recv_frame()
    assert op == 8
    assert payload[:2] == (b"" if code is None else struct.pack(">H", code))
    assert c.closed()


def test_a_character_split_across_fragments_is_one_character(frame_port):
    c = WsClient(frame_port)
    text = '{"id":"s","value":"é✓"}'.encode()
    cut = text.index("é".encode()) + 1  # inside the two bytes of é
    c.send(1, text[:cut], fin=False)
    c.send(0, text[cut:cut + 3], fin=False)  # inside the three bytes of ✓
    c.send(0, text[cut + 3:])
    c.send(2, b"\xff binary is not text")  # ignored, not refused
    assert c.recv_frame()[1] == b'{"html":"handled","id":"o-wrap","type":"update"}'


def test_repeated_failed_logins_from_one_address_wait_longer_each_time(capfd):
    port = serve(korvanth.App("T").auth("user", "s3cret-word"))

    def get(cred):
        hdr = b"" if cred is None else b"Authorization: Basic " + base64.b64encode(cred) + b"\r\n"
        return request(port, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n" + hdr + b"\r\n")

    for _ in range(5):
        assert get(b"user:guess").startswith(b"HTTP/1.1 401 Unauthorized\r\n")
    refused = get(b"user:s3cret-word")  # even the right password waits its turn
    assert refused.startswith(b"HTTP/1.1 429 Too Many Requests\r\nRetry-After: ")
    assert int(refused.split(b"Retry-After: ")[1].split(b"\r\n")[0]) >= 1
    assert get(None).startswith(b"HTTP/1.1 401 Unauthorized\r\n")  # asking without a password is no attempt
    wait_for(lambda: get(b"user:s3cret-word").startswith(b"HTTP/1.1 200 OK"), step=0.25)
    # a success forgives the failures
    assert get(b"user:guess").startswith(b"HTTP/1.1 401 Unauthorized\r\n")
    assert get(b"user:s3cret-word").startswith(b"HTTP/1.1 200 OK")
    err = capfd.readouterr().err
    assert "s3cret" not in err and "guess" not in err


# A served App whose process may map only `limit` MB, served from a thread
# or from the main thread: ticks, sessions, pages and the stop run short of
# memory, and what runs short must fail alone.
SHORT_OF_MEMORY = r"""
import resource, sys, threading, time
limit = int(sys.argv[1]) << 20
on_main = sys.argv[2] == "main"
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))


def drive(port):
    try:
        for i in range(20):
            c = WsClient(port)
            c.send(1, b'{"id":"s","value":"%d"}' % (i % 10))
            request(port, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
    except Exception:
        pass  # short of memory the client may fail too; the server must not die
    time.sleep(0.5)
    for _ in range(100):  # the call itself may find no memory in the interpreter
        try:
            app.stop()
            return
        except Exception:
            time.sleep(0.05)


try:
    import korvanth
    from webapp_client import WsClient, free_port, request, serve
    app = korvanth.App("T")
    app.slider("s", 0, 10).chart("o", "")
    app.add_callback(["s"], "o", lambda v: f"<b>{v}</b>" * 2000)
    app.interval(0.02, "big", lambda: "x" * 200000)
    app.interval(0.05, "small", lambda: "<i>tick</i>")
    if on_main:
        port = free_port()
        threading.Thread(target=lambda: (time.sleep(0.5), drive(port))).start()
        try:
            app.serve(port)
        except RuntimeError:
            pass  # stopped
    else:
        drive(serve(app))
except Exception as e:  # the interpreter itself runs short too
    print(type(e).__name__)
print("ended")
"""


@pytest.mark.parametrize("where", ["thread", "main"])
def test_a_server_short_of_memory_fails_the_step_that_ran_short_and_never_aborts(where):
    for limit in (256, 260, 264, 268, 272):
        p = subprocess.run([sys.executable, "-c", SHORT_OF_MEMORY, str(limit), where], env=child_env(),
                           capture_output=True, text=True, timeout=LIMIT * 2)
        assert p.returncode >= 0 and "terminate called" not in p.stderr, (limit, p.returncode, p.stderr[-2000:])
        assert "ended" in p.stdout, (limit, p.stdout, p.stderr[-2000:])
        for line in p.stderr.splitlines():
            if "memory ran out" in line:
                assert line.startswith("korvanth webapp: "), line


# 240 sessions whose callbacks each make a megabyte, in a process that may
# map only `limit` MB. The server's threads fit what is left, and past that
# callbacks run on a thread there is already, so every event is answered; an
# event that could not run would be told to its session (a close with 1011
# and the cause), never left waiting.
MANY_SHORT_OF_MEMORY = r"""
import resource, socket, struct, sys, time
limit = int(sys.argv[1]) << 20
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
import korvanth
from webapp_client import WsClient, mask_frame, serve
app = korvanth.App("M")
app.slider("s", 0, 10).chart("o", "")
app.add_callback(["s"], "o", lambda v: ("x" * 1_000_000)[:8] + "%g" % v)
port = serve(app)
clients = [WsClient(port) for _ in range(240)]
for c in clients:
    c.sock.sendall(mask_frame(1, b'{"id":"s","value":"3"}'))
deadline = time.monotonic() + 120
counts = {"update": 0, "told": 0, "silent": 0}
for c in clients:
    c.sock.settimeout(max(0.1, deadline - time.monotonic()))
    try:
        op, payload, _ = c.recv_frame()
    except (socket.timeout, EOFError, ConnectionError):
        counts["silent"] += 1
        continue
    if op == 1 and payload == b'{"html":"xxxxxxxx3","id":"o-wrap","type":"update"}':
        counts["update"] += 1
    elif op == 8 and payload[:2] == struct.pack(">H", 1011) and len(payload) > 2:
        counts["told"] += 1
        print("told:", payload[2:].decode(), flush=True)
    else:
        counts["silent"] += 1
print(counts, flush=True)
"""


@pytest.mark.parametrize("limit", [512, 384, 300, 256])
def test_short_of_memory_every_event_is_answered_or_told(limit):
    p = subprocess.run([sys.executable, "-c", MANY_SHORT_OF_MEMORY, str(limit)], env=child_env(),
                       capture_output=True, text=True, timeout=LIMIT * 4)
    assert p.returncode == 0, (limit, p.stdout[-2000:], p.stderr[-2000:])
    counts = eval(p.stdout.splitlines()[-1])
    assert counts["silent"] == 0, (limit, counts, p.stderr[-2000:])
    assert counts["update"] == 240, (counts, p.stderr[-2000:])
    told = {line for line in p.stdout.splitlines() if line.startswith("told:")}
    assert told <= {"told: memory ran out while this event's callbacks ran",
                    "told: no thread could be started to run this event's callbacks"}, told
