"""Loopback load: 1,000 concurrent WebSocket sessions, each of which gets
every push; and a server short of CPU (one core shared with busy loops) that
still takes a crowd of clients, answers pages and publishes less often."""
import json
import os
import selectors
import shutil
import socket
import struct
import subprocess
import sys
import time

import pytest

import korvanth
from webapp_client import UPGRADE, free_port, mask_frame, serve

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
    sum(range(2_000_000))  # some milliseconds of work: more than a period on a busy core
    return "<!--%d %.6f-->" % (count[0], time.monotonic()) + pad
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
                    n, at = payload[len(b'{"html":"<!--'):64].split(b"-->")[0].split()
                    got[s].append((int(n), float(at), now))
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
    assert rate < 0.9 / PERIOD_S, f"{rate:.1f} publications a second on a busy core"
    print(f"\n{STARVED_SESSIONS} sessions on one core with {BUSY_LOOPS} busy loops: slowest handshake "
          f"{max(waits):.2f} s, pages {', '.join(f'{t * 1000:.0f} ms' for t in get_s)}, "
          f"{rate:.1f} publications a second (period {PERIOD_S} s)")
