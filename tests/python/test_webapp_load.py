"""1,000 concurrent loopback WebSocket sessions, each of which gets every push."""
import json
import resource
import selectors
import socket
import time

import pytest

import korvanth
from webapp_client import serve

SESSIONS = 1000
PUSHES = 5
LIMIT_S = 60


@pytest.fixture
def descriptors():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    want = 4 * SESSIONS + 256
    if hard != resource.RLIM_INFINITY and hard < want:
        pytest.skip(f"descriptor limit {hard} below {want}")
    resource.setrlimit(resource.RLIMIT_NOFILE, (want, hard))
    yield
    resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))


def test_thousand_sessions_each_get_every_push(descriptors):
    app = korvanth.App()
    port = serve(app)
    deadline = time.monotonic() + LIMIT_S
    socks = []
    try:
        for _ in range(SESSIONS):
            s = socket.create_connection(("127.0.0.1", port), timeout=10)
            s.sendall(b"GET /ws HTTP/1.1\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n")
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
        time.sleep(0.2)  # subscriptions follow the 101 answer on the server thread
        for i in range(PUSHES):
            app.push("o", f"push {i}")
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


CAP = 4096  # open connections the server keeps; later ones are closed at accept


def test_connections_past_the_cap_are_closed_and_service_resumes(descriptors):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    want = 2 * CAP + 512
    if hard != resource.RLIM_INFINITY and hard < want:
        pytest.skip(f"descriptor limit {hard} below {want}")
    resource.setrlimit(resource.RLIMIT_NOFILE, (want, hard))
    port = serve(korvanth.App())
    silent = []
    try:
        for _ in range(CAP):
            silent.append(socket.create_connection(("127.0.0.1", port), timeout=10))
        refused = False
        deadline = time.monotonic() + 10
        while not refused and time.monotonic() < deadline:
            c = socket.create_connection(("127.0.0.1", port), timeout=5)
            try:
                c.sendall(b"GET / HTTP/1.1\r\n\r\n")
                refused = c.recv(100) == b""
            except ConnectionResetError:  # closed at accept with the request unread
                refused = True
            c.close()
        assert refused
        for s in silent[:16]:
            s.close()
        time.sleep(0.2)
        c = socket.create_connection(("127.0.0.1", port), timeout=5)
        c.sendall(b"GET / HTTP/1.1\r\n\r\n")
        assert c.recv(100).startswith(b"HTTP/1.1 200 OK")
        c.close()
    finally:
        for s in silent:
            s.close()
