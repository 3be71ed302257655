"""Loopback load: 1,000 concurrent WebSocket sessions, each of which gets
every push; a server short of CPU (one core shared with busy loops) that
still takes a crowd of clients, answers pages and publishes less often; and
a server short of memory whose callbacks run again after a shortage while a
quick session and a timer keep their pace (KORV_LOAD_SWEEP=1: every limit
from 512 MB to 1 GB and a lasting shortage of 100 clients)."""
import json
import os
import selectors
import shutil
import socket
import struct
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

import korvanth
from webapp_client import UPGRADE, WsClient, free_port, mask_frame, serve

SESSIONS = 1000
PUSHES = 5
LIMIT_S = 120


def test_thousand_sessions_each_get_every_push(open_files):
    open_files(4 * SESSIONS + 256)
    app = korvanth.App()
    port = serve(app)
    deadline = time.monotonic() + LIMIT_S
    socks = []
    try:
        for _ in range(SESSIONS):
            s = socket.create_connection(("127.0.0.1", port), timeout=10)
            s.sendall(b"GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\n" + UPGRADE + b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n")
            socks.append(s)
        sel = selectors.DefaultSelector()
        bufs = {}
        for s in socks:
            s.setblocking(False)
            sel.register(s, selectors.EVENT_READ)
            bufs[s] = b""
        # every handshake answered before the pushes, so every session is subscribed
        pending = set(socks)
        while pending and time.monotonic() < deadline:
            for key, _ in sel.select(timeout=1):
                s = key.fileobj
                bufs[s] += s.recv(65536)
                if b"\r\n\r\n" in bufs[s]:
                    bufs[s] = bufs[s].split(b"\r\n\r\n", 1)[1]
                    pending.discard(s)
        assert not pending
        # a session answers a ping once it has subscribed to the updates
        for s in socks:
            s.sendall(mask_frame(9, b""))
        pending = set(socks)
        while pending and time.monotonic() < deadline:
            for key, _ in sel.select(timeout=1):
                s = key.fileobj
                bufs[s] += s.recv(65536)
                if len(bufs[s]) >= 2:
                    assert bufs[s][:2] == b"\x8a\x00"
                    bufs[s] = bufs[s][2:]
                    pending.discard(s)
        assert not pending
        # one output each: of one output's updates a session that is behind gets only the newest
        for i in range(PUSHES):
            app.push(f"o{i}", f"push {i}")
        got = {s: [] for s in socks}
        done = 0
        while done < SESSIONS and time.monotonic() < deadline:
            for key, _ in sel.select(timeout=1):
                s = key.fileobj
                bufs[s] += s.recv(65536)
                while len(bufs[s]) >= 2 and len(bufs[s]) >= 2 + bufs[s][1]:
                    n = bufs[s][1]
                    got[s].append(json.loads(bufs[s][2:2 + n])["html"])
                    bufs[s] = bufs[s][2 + n:]
                    if len(got[s]) == PUSHES:
                        done += 1
        assert all(v == [f"push {i}" for i in range(PUSHES)] for v in got.values())
    finally:
        for s in socks:
            s.close()



# ---- short of CPU ----------------------------------------------------------------

STARVED_SERVER = r"""
import sys, time, korvanth
port = int(sys.argv[1])
app = korvanth.App("S").chart("o", "")
pad = "x" * 20000
count = [0]
def tick():
    count[0] += 1
    started = time.monotonic()
    sum(range(6_000_000))  # tens of milliseconds of work: more than a period on a busy core, mostly
    return "<!--%d %.6f %.6f-->" % (count[0], started, time.monotonic()) + pad
app.interval(0.1, "o", tick)
app.serve(port)
"""
STARVED_SESSIONS = 300
BUSY_LOOPS = 7
PERIOD_S = 0.1
WINDOW_S = 6


def read_frames(buf):
    """Complete server frames at the front of buf: (payloads, rest)."""
    out = []
    while len(buf) >= 2:
        n, off = buf[1] & 0x7F, 2
        if n == 126:
            if len(buf) < 4:
                break
            n, off = struct.unpack(">H", buf[2:4])[0], 4
        elif n == 127:
            if len(buf) < 10:
                break
            n, off = struct.unpack(">Q", buf[2:10])[0], 10
        if len(buf) < off + n:
            break
        out.append(bytes(buf[off:off + n]))
        del buf[:off + n]
    return out


def timed_get(port):
    t0 = time.monotonic()
    with socket.create_connection(("127.0.0.1", port), timeout=LIMIT_S) as c:
        c.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        head = c.recv(64)
    assert head.startswith(b"HTTP/1.1 200 OK"), head
    return time.monotonic() - t0


@pytest.fixture
def one_busy_core():
    """A core shared by the started processes and seven busy loops, all
    pinned to it; everything started is ended afterwards."""
    if not shutil.which("taskset"):
        pytest.skip("no taskset")
    cpu = str(max(os.sched_getaffinity(0)))
    procs = []

    def start(args, **kw):
        p = subprocess.Popen(["taskset", "-c", cpu, *args], **kw)
        procs.append(p)
        return p

    try:
        for _ in range(BUSY_LOOPS):
            start([sys.executable, "-c", "while True: pass"])
        yield start
    finally:
        for p in procs:
            p.kill()
        for p in procs:
            p.wait()


def test_short_of_cpu_the_server_takes_clients_and_publishes_less_often(open_files, one_busy_core):
    open_files(4 * STARVED_SESSIONS + 256)
    port = free_port()
    env = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.abspath(korvanth.__file__)))
    one_busy_core([sys.executable, "-c", STARVED_SERVER, str(port)], env=env, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + LIMIT_S
    while True:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            break
        except OSError:
            assert time.monotonic() < deadline, "server did not start"
            time.sleep(0.05)
    deadline = time.monotonic() + 30  # a server that never answers them all fails here, soon
    sel = selectors.DefaultSelector()
    sent, answered, bufs = {}, {}, {}
    socks = []
    try:
        for _ in range(STARVED_SESSIONS):
            s = socket.create_connection(("127.0.0.1", port), timeout=LIMIT_S)
            s.sendall(b"GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\n" + UPGRADE + b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n")
            sent[s] = time.monotonic()
            s.setblocking(False)
            sel.register(s, selectors.EVENT_READ)
            bufs[s] = bytearray()
            socks.append(s)
        got = {s: [] for s in socks}  # (publication number, published at, arrived at)
        took = {}  # publication number: seconds its tick ran
        get_s = []
        end = None
        while end is None or time.monotonic() < end:
            assert time.monotonic() < deadline, f"{len(socks) - len(answered)} handshakes never answered"
            for key, _ in sel.select(timeout=0.2):
                s = key.fileobj
                try:
                    d = s.recv(1 << 20)
                except BlockingIOError:
                    continue
                assert d, "the server closed a session"
                now = time.monotonic()
                b = bufs[s]
                b += d
                if s not in answered:
                    if b"\r\n\r\n" not in b:
                        continue
                    assert b.startswith(b"HTTP/1.1 101"), bytes(b[:40])
                    answered[s] = now
                    del b[:b.index(b"\r\n\r\n") + 4]
                for payload in read_frames(b):
                    n, began, at = payload[len(b'{"html":"<!--'):80].split(b"-->")[0].split()
                    got[s].append((int(n), float(at), now))
                    took[int(n)] = float(at) - float(began)
            if end is None and len(answered) == len(socks):
                # every session is in: a fresh page, then the window of publications
                get_s.append(timed_get(port))
                end = time.monotonic() + WINDOW_S
        get_s.append(timed_get(port))
    finally:
        for s in socks:
            s.close()
    waits = [answered[s] - sent[s] for s in socks]
    assert max(waits) < 10, f"slowest handshake {max(waits):.1f} s"
    assert max(get_s) < 1, f"pages took {get_s}"
    window_start = end - WINDOW_S
    newest = max(n for g in got.values() for n, _, _ in g)
    published = {n: at for g in got.values() for n, at, _ in g}
    # late ticks are one, never a burst run back to back to catch up
    times = [published[n] for n in sorted(published) if published[n] >= window_start]
    gaps = [b - a for a, b in zip(times, times[1:])]
    assert gaps and min(gaps) > PERIOD_S / 2, f"ticks {min(gaps) * 1000:.0f} ms apart"
    for s in socks:
        recent = [n for n, _, arrived in got[s] if arrived >= end - WINDOW_S / 2]
        # every session keeps receiving, and what it has last is the latest state, or close to it
        assert recent, "a session received nothing in the second half of the window"
        assert published[newest] - published[max(recent)] < 2, "a session fell behind"
    rate = len(times) / WINDOW_S
    # A tick that runs past its period is followed by the next one, not by
    # the ones it missed: the rate is what the ticks' own length allows.
    # How much of the core the scheduler gives the server varies by machine,
    # so the bound is read from the ticks, not assumed.
    tick_s = sorted(took.values())[len(took) // 2]
    assert rate < 1.1 / max(PERIOD_S, tick_s), f"{rate:.1f} publications a second on a busy core, ticks of {tick_s * 1000:.0f} ms"
    print(f"\n{STARVED_SESSIONS} sessions on one core with {BUSY_LOOPS} busy loops: slowest handshake "
          f"{max(waits):.2f} s, pages {', '.join(f'{t * 1000:.0f} ms' for t in get_s)}, "
          f"{rate:.1f} publications a second (period {PERIOD_S} s, ticks of {tick_s * 1000:.0f} ms)")



# ---- short of memory -------------------------------------------------------------

# Sessions whose callbacks each ask for much memory, under an address-space
# limit that holds a few of them at once but not all: those that ran short
# beside the others run again in turn. Beside them one session asks for
# nothing and a 10 Hz timer ticks: neither may wait on the queue of re-runs.
SHORT_SERVER = r"""
import resource, sys, time
limit = int(sys.argv[1]) << 20
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
import korvanth
app = korvanth.App("m")
app.text_input("big").chart("b", "")
app.text_input("q").chart("o", "")
app.chart("live", "")
def big(v):
    held = bytearray(int(v or 0) << 20)
    time.sleep(0.3)  # work on it, as a real callback would, without the interpreter lock
    return "big %d" % len(held)
app.add_callback(["big"], "b", big)
app.add_callback(["q"], "o", lambda v: "quick " + v)
app.interval(0.1, "live", lambda: "<!--%.6f-->" % time.monotonic())
app.serve(int(sys.argv[2]))
"""
# limit MB, big sessions, events each, MB asked for (in turn over the sessions)
SHORTAGES = [
    (768, 20, 2, (64, 100, 150, 200)),
    (1024, 20, 2, (96, 200)),
]
# The whole form: every 128 MB from 512 to 1,024 MB, more sessions and
# rounds, and a lasting shortage where most of the clients never fit at once.
SHORTAGES_WHOLE = [(limit, 20, 6, (64, 100, 150, 200)) for limit in range(512, 1025, 128)] + [
    (768, 100, 2, (128,)),
]
WAIT_BOUND_S = 5  # a loaded machine still answers a quick event, and ticks, well within this
SHORT_RUN_S = 120


def big_session(port, values, deadline):
    """(what each event got, the seconds each waited) for the events of
    `values` on the input of the big callback, one after another."""
    c = WsClient(port)
    got, waits = [], []
    try:
        c.sync()
        for v in values:
            c.sock.settimeout(max(0.5, deadline - time.monotonic()))
            t0 = time.monotonic()
            c.send(1, b'{"type":"event","id":"big","value":"%s"}' % v.encode())
            while True:
                op, payload, _ = c.recv_frame()
                if op == 8:
                    got.append("closed: " + payload[2:].decode(errors="replace"))
                    return got, waits
                if op == 1 and b'"id":"b-wrap"' in payload:
                    break
            waits.append(time.monotonic() - t0)
            html = json.loads(payload)["html"]
            if html == "big %d" % (int(v) << 20):
                got.append("answered")
            elif "could not be updated" in html and "MemoryError" in html:
                got.append("named shortage")
            else:
                got.append(html[:200])
    except (OSError, EOFError) as e:
        got.append("no answer: " + repr(e))
    finally:
        c.close()
    return got, waits


def quick_and_timer(port, stop, deadline):
    """The quick session's answers and waits, and the timer's publication
    times as this session received them, until `stop` is set."""
    c = WsClient(port)
    got, waits, ticks = [], [], []
    try:
        c.sync()
        k = 0
        while not stop.is_set() and time.monotonic() < deadline:
            k += 1
            c.sock.settimeout(max(0.5, deadline - time.monotonic()))
            t0 = time.monotonic()
            c.send(1, b'{"type":"event","id":"q","value":"%d"}' % k)
            while True:
                op, payload, _ = c.recv_frame()
                if op == 8:
                    got.append("closed")
                    return got, waits, ticks
                if op == 1 and b'"id":"live-wrap"' in payload:
                    ticks.append(float(json.loads(payload)["html"][4:-3]))
                elif op == 1 and b'"id":"o-wrap"' in payload:
                    break
            waits.append(time.monotonic() - t0)
            got.append("answered" if json.loads(payload)["html"] == "quick %d" % k else payload[:200])
            time.sleep(0.05)
        # the ticks after the last answer, for a moment
        c.sock.settimeout(WAIT_BOUND_S)
        end = time.monotonic() + 0.5
        while time.monotonic() < end:
            op, payload, _ = c.recv_frame()
            if op == 1 and b'"id":"live-wrap"' in payload:
                ticks.append(float(json.loads(payload)["html"][4:-3]))
    except (OSError, EOFError) as e:
        got.append("no answer: " + repr(e))
    finally:
        c.close()
    return got, waits, ticks


def shortage(limit, sessions, rounds, sizes):
    port = free_port()
    env = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.abspath(korvanth.__file__)))
    env.pop("MALLOC_ARENA_MAX", None)
    proc = subprocess.Popen([sys.executable, "-c", SHORT_SERVER, str(limit), str(port)], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        deadline = time.monotonic() + 30
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                assert proc.poll() is None and time.monotonic() < deadline, "no server at %d MB" % limit
                time.sleep(0.05)
        deadline = time.monotonic() + SHORT_RUN_S
        stop = threading.Event()
        with ThreadPoolExecutor(max_workers=sessions + 1) as pool:
            quick = pool.submit(quick_and_timer, port, stop, deadline)
            time.sleep(0.5)  # the quick session and the timer are going before the crowd comes
            values = [[str(sizes[(i + r) % len(sizes)]) for r in range(rounds)] for i in range(sessions)]
            bigs = list(pool.map(lambda vs: big_session(port, vs, deadline), values))
            stop.set()
            q_got, q_waits, ticks = quick.result()
    finally:
        proc.kill()
        err = proc.communicate(timeout=SHORT_RUN_S)[1]
    big_got = [g for got, _ in bigs for g in got]
    gaps = [b - a for a, b in zip(ticks, ticks[1:])]
    return {
        "big": {a: big_got.count(a) for a in set(big_got)},
        "quick": {a: q_got.count(a) for a in set(q_got)},
        "slowest quick wait": max(q_waits, default=None),
        "longest tick gap": max(gaps, default=None),
        "slowest big wait": max((w for _, ws in bigs for w in ws), default=None),
    }, err[-1500:]


@pytest.mark.parametrize("limit, sessions, rounds, sizes",
                         SHORTAGES_WHOLE if os.environ.get("KORV_LOAD_SWEEP") == "1" else SHORTAGES)
def test_re_runs_after_a_shortage_hold_no_other_session_nor_the_timer(limit, sessions, rounds, sizes):
    got, err = shortage(limit, sessions, rounds, sizes)
    print(f"\n{limit} MB, {sessions} sessions of {sizes} MB: {got}")
    # every big event is answered: with its page, or a note naming the shortage
    assert set(got["big"]) <= {"answered", "named shortage"}, (got, err)
    assert sum(got["big"].values()) == sessions * rounds, (got, err)
    assert set(got["quick"]) == {"answered"}, (got, err)
    assert got["slowest quick wait"] < WAIT_BOUND_S, (got, err)
    assert got["longest tick gap"] is not None and got["longest tick gap"] < WAIT_BOUND_S, (got, err)
    assert "terminate called" not in err
