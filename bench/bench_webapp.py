"""App server against Python's peers, in one run (by hand, not in CI):

  GET / requests per second at 1, 16 and 256 concurrent clients, against
  http.server's ThreadingHTTPServer serving the same page bytes;
  the event round trip (event frame, Python callback, update frame; median and
  99th percentile) against the same callback behind python3-websockets, timed
  with one minimal blocking client used against both servers (so the client's
  own cost does not hide the servers' difference) and, for comparison, with
  the websockets library's asyncio client.

Servers and load run in separate processes; everything stays on loopback.

  PYTHONPATH=build/python /usr/bin/python3 bench/bench_webapp.py
"""
import asyncio
import json
import multiprocessing as mp
import os
import socket
import statistics
import sys
import time

DURATION = 2.0
ROUND_TRIPS = 2000


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    p = s.getsockname()[1]
    s.close()
    return p


def make_app():
    import korvanth
    app = korvanth.App("Bench")
    app.slider("s", 0, 100).chart("o", "<b>0</b>")
    app.add_callback(["s"], "o", handler)
    return app


def handler(v):
    return f"<b>{v}</b>"


def run_ours(port):
    make_app().serve(port)


def page_bytes(port):
    with socket.create_connection(("127.0.0.1", port)) as c:
        c.sendall(b"GET / HTTP/1.1\r\n\r\n")
        data = b""
        while (d := c.recv(65536)):
            data += d
    return data.split(b"\r\n\r\n", 1)[1]


def run_http_server(port, body):
    from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

    class H(BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *a):
            pass

    ThreadingHTTPServer.request_queue_size = 1024
    ThreadingHTTPServer(("127.0.0.1", port), H).serve_forever()


def run_websockets_peer(port):
    import websockets

    async def session(ws, path=None):
        async for msg in ws:
            ev = json.loads(msg)
            html = handler(float(ev.get("value", "")))
            await ws.send(json.dumps({"html": html, "id": "o-wrap", "type": "update"}, sort_keys=True,
                                     separators=(",", ":")))

    async def main():
        async with websockets.serve(session, "127.0.0.1", port):
            await asyncio.Future()

    asyncio.run(main())


def wait_port(port):
    for _ in range(200):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return
        except OSError:
            time.sleep(0.05)
    raise TimeoutError(port)


# ---- load -------------------------------------------------------------------

async def get_loop(port, stop_at, counter):
    while time.monotonic() < stop_at:
        try:
            r, w = await asyncio.open_connection("127.0.0.1", port)
            w.write(b"GET / HTTP/1.1\r\nHost: x\r\n\r\n")
            await r.read()
            w.close()
            counter[0] += 1
        except OSError:
            await asyncio.sleep(0.001)


def load_worker(port, tasks, duration, q):
    async def main():
        counter = [0]
        stop_at = time.monotonic() + duration
        await asyncio.gather(*(get_loop(port, stop_at, counter) for _ in range(tasks)))
        return counter[0]

    q.put(asyncio.run(main()))


def rps(port, clients):
    procs = min(clients, max(1, (os.cpu_count() or 2) // 2))
    q = mp.Queue()
    ps = [mp.Process(target=load_worker, args=(port, clients // procs + (i < clients % procs), DURATION, q))
          for i in range(procs)]
    for p in ps:
        p.start()
    total = sum(q.get() for _ in ps)
    for p in ps:
        p.join()
    return total / DURATION


# ---- round trip -----------------------------------------------------------------

def ws_connect(port, path):
    """A minimal blocking WebSocket client: the same few microseconds of
    client work against both servers, so the ratio is the servers'."""
    import base64
    c = socket.create_connection(("127.0.0.1", port))
    c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    key = base64.b64encode(os.urandom(16)).decode()
    c.sendall((f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
               f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
               "Sec-WebSocket-Version: 13\r\n\r\n").encode())
    head = b""
    while b"\r\n\r\n" not in head:
        head += c.recv(4096)
    if not head.startswith(b"HTTP/1.1 101"):
        raise RuntimeError(head[:80])
    return c, head.split(b"\r\n\r\n", 1)[1]


def ws_text_frame(text):
    data = text.encode()
    mask = os.urandom(4)
    n = len(data)
    hdr = bytes([0x81, 0x80 | n]) if n < 126 else bytes([0x81, 0xFE]) + n.to_bytes(2, "big")
    return hdr + mask + bytes(b ^ mask[i & 3] for i, b in enumerate(data))


def ws_read_frame(c, buf):
    while True:
        if len(buf) >= 2:
            n = buf[1] & 0x7F
            off = 2
            if n == 126:
                off = 4
                n = int.from_bytes(buf[2:4], "big") if len(buf) >= 4 else -1
            elif n == 127:
                off = 10
                n = int.from_bytes(buf[2:10], "big") if len(buf) >= 10 else -1
            if n >= 0 and len(buf) >= off + n:
                return buf[off:off + n], buf[off + n:]
        buf += c.recv(65536)


def round_trips_raw(port, path):
    c, buf = ws_connect(port, path)
    times = []
    for i in range(ROUND_TRIPS):
        frame = ws_text_frame(json.dumps({"type": "event", "id": "s", "value": str(i % 100)}))
        t = time.perf_counter()
        c.sendall(frame)
        _, buf = ws_read_frame(c, buf)
        times.append(time.perf_counter() - t)
    c.sendall(bytes([0x88, 0x82]) + b"\0\0\0\0" + (1000).to_bytes(2, "big"))  # close, masked with zeros
    try:
        ws_read_frame(c, buf)
    except OSError:
        pass
    c.close()
    times.sort()
    return statistics.median(times) * 1e6, times[int(len(times) * 0.99)] * 1e6


def round_trips(uri):
    import websockets

    async def main():
        async with websockets.connect(uri, compression=None) as ws:
            times = []
            for i in range(ROUND_TRIPS):
                t = time.perf_counter()
                await ws.send(json.dumps({"type": "event", "id": "s", "value": str(i % 100)}))
                await ws.recv()
                times.append(time.perf_counter() - t)
            return times

    t = asyncio.run(main())
    t.sort()
    return statistics.median(t) * 1e6, t[int(len(t) * 0.99)] * 1e6


def main():
    ours, peer_http, peer_ws = free_port(), free_port(), free_port()
    procs = [mp.Process(target=run_ours, args=(ours,), daemon=True)]
    procs[0].start()
    wait_port(ours)
    body = page_bytes(ours)
    procs.append(mp.Process(target=run_http_server, args=(peer_http, body), daemon=True))
    procs.append(mp.Process(target=run_websockets_peer, args=(peer_ws,), daemon=True))
    for p in procs[1:]:
        p.start()
    wait_port(peer_http)
    wait_port(peer_ws)
    try:
        print(f"GET / ({len(body)} bytes), requests per second over {DURATION:.0f} s")
        print(f"{'clients':>8} {'korvanth':>12} {'http.server':>12} {'ratio':>7}")
        for c in (1, 16, 256):
            a, b = rps(ours, c), rps(peer_http, c)
            print(f"{c:>8} {a:>12.0f} {b:>12.0f} {a / b:>6.1f}x")
        print(f"event round trip over {ROUND_TRIPS} events, microseconds")
        rows = [("raw socket client", round_trips_raw(ours, "/ws"), round_trips_raw(peer_ws, "/")),
                ("websockets client", round_trips(f"ws://127.0.0.1:{ours}/ws"),
                 round_trips(f"ws://127.0.0.1:{peer_ws}/"))]
        print(f"{'':>26} {'korvanth':>10} {'websockets':>11} {'ratio':>7}")
        for name, (m1, p1), (m2, p2) in rows:
            print(f"{name:>18} {'median':>7} {m1:>10.1f} {m2:>11.1f} {m1 / m2:>6.2f}")
            print(f"{'':>18} {'p99':>7} {p1:>10.1f} {p2:>11.1f} {p1 / p2:>6.2f}")
    finally:
        for p in procs:
            p.kill()


if __name__ == "__main__":
    main()
