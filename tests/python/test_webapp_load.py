"""1,000 concurrent loopback WebSocket sessions, each of which gets every push."""
import json
import selectors
import socket
import time

import korvanth
from webapp_client import mask_frame, serve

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

