"""App server against Python's peers, in one run (by hand, not in CI):

  GET / requests per second at 1, 16 and 256 concurrent clients, against
  http.server's ThreadingHTTPServer serving the same page bytes;
  the event round trip (event frame, Python callback, update frame; median and
  99th percentile) against the same callback behind python3-websockets.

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
        m1, p1 = round_trips(f"ws://127.0.0.1:{ours}/ws")
        m2, p2 = round_trips(f"ws://127.0.0.1:{peer_ws}/")
        print(f"{'':>8} {'korvanth':>12} {'websockets':>12} {'ratio':>7}")
        print(f"{'median':>8} {m1:>12.1f} {m2:>12.1f} {m1 / m2:>6.2f}")
        print(f"{'p99':>8} {p1:>12.1f} {p2:>12.1f} {p1 / p2:>6.2f}")
    finally:
        for p in procs:
            p.kill()


if __name__ == "__main__":
    main()
