"""App server against Python's peers, in one run (by hand, not in CI):

  GET / requests per second at 1, 16 and 256 concurrent clients, against
  http.server's ThreadingHTTPServer serving the same page bytes;
  the event round trip (event frame, Python callback, update frame; median and
  99th percentile) against the same callback behind python3-websockets, timed
  with one minimal blocking client used against both servers (so the client's
  own cost does not hide the servers' difference) and, for comparison, with
  the websockets library's asyncio client;
  the broadcast load: 1,000 sessions held while a 37.6 KB page is published
  at 10 Hz for 60 s (App.push against websockets.broadcast), with the
  publication-to-arrival latency over every session (median, p99), the
  server's CPU time per publication and its resident memory over time;
  short of CPU: each server pinned to one core shared with 7 busy loops,
  1,000 clients connecting at once while a 37.6 KB page is published every
  0.1 s (App.interval against an asyncio loop with websockets.broadcast):
  the time every handshake took (and how many never came), fresh GETs once a
  second, and the publications that the server managed and the sessions got.

Servers and load run in separate processes; everything stays on loopback.
The machine's load (/proc/loadavg) is printed with the figures.

  PYTHONPATH=build/python /usr/bin/python3 bench/bench_webapp.py [--only load|starved] [--seconds 60]
"""
import argparse
import asyncio
import json
import multiprocessing as mp
import os
import resource
import selectors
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
        c.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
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


# ---- broadcast load -------------------------------------------------------------

LOAD_SESSIONS = 1000
LOAD_HZ = 10
PAGE_BYTES = 37_600
CLIENT_PROCS = 8


def page_at(t):
    """A page of PAGE_BYTES whose first bytes carry its publication time."""
    head = f"<!--t={t:.6f}-->"
    return head + "x" * (PAGE_BYTES - len(head))


def more_descriptors():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))


def schedule(seconds):
    """Yields, before each publication at LOAD_HZ on fixed due times, how
    long to wait for it."""
    period = 1.0 / LOAD_HZ
    due = time.monotonic()
    end = due + seconds
    while due < end:
        yield max(0.0, due - time.monotonic())
        due += period


def run_ours_broadcast(port, start_evt, seconds):
    more_descriptors()
    import threading
    import korvanth
    app = korvanth.App("Load")
    app.chart("o", "")

    def pusher():
        start_evt.wait()
        for wait in schedule(seconds):
            time.sleep(wait)
            app.push("o", page_at(time.monotonic()))

    threading.Thread(target=pusher, daemon=True).start()
    app.serve(port)


def run_peer_broadcast(port, start_evt, seconds):
    more_descriptors()
    import websockets
    clients = set()

    async def session(ws, path=None):
        clients.add(ws)
        try:
            await ws.wait_closed()
        finally:
            clients.discard(ws)

    async def main():
        loop = asyncio.get_running_loop()
        # no keepalive pings: the load clients only read
        async with websockets.serve(session, "127.0.0.1", port, compression=None, max_queue=None,
                                    ping_interval=None):
            await loop.run_in_executor(None, start_evt.wait)
            for wait in schedule(seconds):
                await asyncio.sleep(wait)
                msg = json.dumps({"html": page_at(time.monotonic()), "id": "o-wrap", "type": "update"},
                                 sort_keys=True, separators=(",", ":"))
                websockets.broadcast(clients, msg)
            await asyncio.Future()

    asyncio.run(main())


def load_client(port, path, n, ready_q, start_evt, stop_evt, out_q):
    """n sessions in one process: handshake, report ready, then read every
    frame and note how long after its publication it arrived."""
    more_descriptors()
    import base64
    socks = []
    for _ in range(n):
        c = socket.create_connection(("127.0.0.1", port), timeout=60)
        key = base64.b64encode(os.urandom(16)).decode()
        c.sendall((f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                   f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        socks.append(c)
    sel = selectors.DefaultSelector()
    bufs = {}
    for c in socks:
        head = b""
        while b"\r\n\r\n" not in head:
            head += c.recv(4096)
        if not head.startswith(b"HTTP/1.1 101"):
            raise RuntimeError(head[:80])
        c.setblocking(False)
        bufs[c] = bytearray(head.split(b"\r\n\r\n", 1)[1])
        sel.register(c, selectors.EVENT_READ)
    ready_q.put(n)
    start_evt.wait()
    lat = []
    quiet = 0
    # after the run, read on until the sockets are quiet, so no session is
    # cut while the server still writes to it
    while not stop_evt.is_set() or quiet < 5:
        ready = sel.select(timeout=0.2)
        quiet = 0 if ready else quiet + 1
        for key, _ in ready:
            c = key.fileobj
            try:
                d = c.recv(1 << 20)
            except BlockingIOError:
                continue
            if not d:
                sel.unregister(c)
                continue
            now = time.monotonic()
            b = bufs[c]
            b += d
            while len(b) >= 4:
                ln = b[1] & 0x7F
                off = 2
                if ln == 126:
                    ln = int.from_bytes(b[2:4], "big")
                    off = 4
                elif ln == 127:
                    if len(b) < 10:
                        break
                    ln = int.from_bytes(b[2:10], "big")
                    off = 10
                if len(b) < off + ln:
                    break
                head = bytes(b[off:off + 40])
                i = head.find(b"t=")
                if i >= 0:
                    lat.append(now - float(head[i + 2:head.index(b"-->", i)]))
                del b[:off + ln]
    out_q.put(lat)
    for c in socks:
        c.close()


def proc_stat(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    with open(f"/proc/{pid}/status") as f:
        rss = next(int(line.split()[1]) for line in f if line.startswith("VmRSS:")) / 1024
    return cpu, rss


def loadavg():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def broadcast_run(name, target, path, seconds):
    port = free_port()
    start_evt, stop_evt = mp.Event(), mp.Event()
    server = mp.Process(target=target, args=(port, start_evt, seconds), daemon=True)
    server.start()
    wait_port(port)
    ready_q, out_q = mp.Queue(), mp.Queue()
    per = LOAD_SESSIONS // CLIENT_PROCS
    clients = [mp.Process(target=load_client, args=(port, path, per, ready_q, start_evt, stop_evt, out_q),
                          daemon=True) for _ in range(CLIENT_PROCS)]
    for c in clients:
        c.start()
    for _ in clients:
        ready_q.get(timeout=120)
    cpu0, rss0 = proc_stat(server.pid)
    load0 = loadavg()
    start_evt.set()
    t0 = time.monotonic()
    samples = []
    while time.monotonic() - t0 < seconds:
        time.sleep(1)
        samples.append((time.monotonic() - t0, proc_stat(server.pid)[1]))
    time.sleep(1)  # the last publications reach their clients
    cpu1, rss1 = proc_stat(server.pid)
    stop_evt.set()
    lat = []
    for _ in clients:
        lat.extend(out_q.get(timeout=120))
    for c in clients:
        c.join(30)
    server.kill()
    lat.sort()
    pubs = seconds * LOAD_HZ
    print(f"{name}: {len(lat)} updates arrived at {per * CLIENT_PROCS} sessions ({pubs} publications); "
          f"load before {load0}, after {loadavg()}")
    if lat:
        print(f"  latency ms: median {statistics.median(lat) * 1e3:.1f}, p99 {lat[int(len(lat) * 0.99)] * 1e3:.1f}, "
              f"max {lat[-1] * 1e3:.1f}")
    print(f"  server CPU per publication: {(cpu1 - cpu0) / pubs * 1e3:.1f} ms")
    print("  server RSS MB: start %.0f; " % rss0 + ", ".join(
        f"{t:.0f}s {r:.0f}" for t, r in samples if round(t) % 10 == 0 or t == samples[-1][0]))
    return lat


def load_main(seconds):
    print(f"broadcast load: {LOAD_SESSIONS} sessions, {PAGE_BYTES / 1000:.1f} KB page at {LOAD_HZ} Hz for "
          f"{seconds} s")
    broadcast_run("korvanth App.push", run_ours_broadcast, "/ws", seconds)
    broadcast_run("websockets.broadcast", run_peer_broadcast, "/", seconds)


# ---- short of CPU -------------------------------------------------------------

STARVED_BUSY = 7
STARVED_WINDOW_S = 20
STARVED_HANDSHAKE_S = 30  # a handshake not answered by then counts as never


def pin(cpu):
    os.sched_setaffinity(0, {cpu})


def busy_loop(cpu):
    pin(cpu)
    while True:
        pass


def run_ours_starved(port, cpu):
    pin(cpu)
    more_descriptors()
    import korvanth
    app = korvanth.App("Load")
    app.chart("o", "")
    app.interval(1.0 / LOAD_HZ, "o", lambda: page_at(time.monotonic()))
    app.serve(port)


def run_ours_starved_push(port, cpu):
    """The same publications from a Python thread through App.push."""
    pin(cpu)
    more_descriptors()
    import threading
    import korvanth
    app = korvanth.App("Load")
    app.chart("o", "")

    def pusher():
        for wait in schedule(3600):
            time.sleep(wait)
            app.push("o", page_at(time.monotonic()))

    threading.Thread(target=pusher, daemon=True).start()
    app.serve(port)


def run_peer_starved(port, cpu):
    pin(cpu)
    more_descriptors()
    import websockets
    clients = set()

    async def session(ws, path=None):
        clients.add(ws)
        try:
            await ws.wait_closed()
        finally:
            clients.discard(ws)

    async def main():
        async with websockets.serve(session, "127.0.0.1", port, compression=None, max_queue=None,
                                    ping_interval=None):
            while True:
                await asyncio.sleep(1.0 / LOAD_HZ)
                msg = json.dumps({"html": page_at(time.monotonic()), "id": "o-wrap", "type": "update"},
                                 sort_keys=True, separators=(",", ":"))
                websockets.broadcast(clients, msg)

    asyncio.run(main())


def starved_client(port, path, n, cpus, start_evt, out_q):
    """n sessions opened at once: how long each handshake took (None when it
    never came), then every publication each session received."""
    os.sched_setaffinity(0, cpus)
    more_descriptors()
    import base64
    start_evt.wait()
    sel = selectors.DefaultSelector()
    t0 = time.monotonic()
    socks, bufs, shook, got = [], {}, {}, {}
    for _ in range(n):
        c = socket.socket()
        c.setblocking(False)
        try:
            c.connect(("127.0.0.1", port))
        except BlockingIOError:
            pass
        socks.append(c)
        bufs[c] = bytearray()
        got[c] = []
        sel.register(c, selectors.EVENT_WRITE)
    key = base64.b64encode(os.urandom(16)).decode()
    req = (f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode()
    end = t0 + STARVED_HANDSHAKE_S + STARVED_WINDOW_S
    while time.monotonic() < end:
        for k, ev in sel.select(timeout=0.2):
            c = k.fileobj
            if ev & selectors.EVENT_WRITE:
                try:
                    c.send(req)
                except OSError:
                    sel.unregister(c)
                    continue
                sel.modify(c, selectors.EVENT_READ)
                continue
            try:
                d = c.recv(1 << 20)
            except BlockingIOError:
                continue
            except OSError:
                d = b""
            if not d:
                sel.unregister(c)
                continue
            now = time.monotonic()
            b = bufs[c]
            b += d
            if c not in shook:
                if b"\r\n\r\n" not in b:
                    continue
                shook[c] = now - t0
                del b[:b.index(b"\r\n\r\n") + 4]
            while len(b) >= 4:
                ln, off = b[1] & 0x7F, 2
                if ln == 126:
                    ln, off = int.from_bytes(b[2:4], "big"), 4
                elif ln == 127:
                    if len(b) < 10:
                        break
                    ln, off = int.from_bytes(b[2:10], "big"), 10
                if len(b) < off + ln:
                    break
                head = bytes(b[off:off + 40])
                i = head.find(b"t=")
                if i >= 0:
                    got[c].append((float(head[i + 2:head.index(b"-->", i)]), now))
                del b[:off + ln]
    out_q.put(([shook.get(c) for c in socks], [got[c] for c in socks]))
    for c in socks:
        c.close()


def starved_get(port, limit=10.0):
    t0 = time.monotonic()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=limit) as c:
            c.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            # any answer counts: the peer, a WebSocket server only, refuses plain GETs
            if not c.recv(16).startswith(b"HTTP/1.1 "):
                return None
    except OSError:
        return None
    return time.monotonic() - t0


def starved_run(name, target, path):
    cpus = sorted(os.sched_getaffinity(0))
    cpu, rest = cpus[-1], set(cpus[:-1]) or {cpus[-1]}
    pin_main = set(rest)
    os.sched_setaffinity(0, pin_main)
    port = free_port()
    busy = [mp.Process(target=busy_loop, args=(cpu,), daemon=True) for _ in range(STARVED_BUSY)]
    server = mp.Process(target=target, args=(port, cpu), daemon=True)
    start_evt, out_q = mp.Event(), mp.Queue()
    per = LOAD_SESSIONS // CLIENT_PROCS
    clients = [mp.Process(target=starved_client, args=(port, path, per, rest, start_evt, out_q), daemon=True)
               for _ in range(CLIENT_PROCS)]
    try:
        server.start()
        wait_port(port)
        for p in busy:
            p.start()
        for c in clients:
            c.start()
        time.sleep(1)  # the busy loops are running
        load0 = loadavg()
        t0 = time.monotonic()
        start_evt.set()
        gets = []
        while time.monotonic() - t0 < STARVED_HANDSHAKE_S + STARVED_WINDOW_S - 1:
            gets.append(starved_get(port))
            time.sleep(1)
        results = [out_q.get(timeout=120) for _ in clients]
        rss = proc_stat(server.pid)[1]
    finally:
        for p in [server] + busy + clients:
            if p.pid is not None:
                p.kill()
        os.sched_setaffinity(0, set(cpus))
    shakes = [t for r in results for t in r[0]]
    got = [g for r in results for g in r[1]]
    answered = sorted(t for t in shakes if t is not None)
    stamps = sorted({p for g in got for p, _ in g})
    window = [p for p in stamps if p >= t0 + STARVED_HANDSHAKE_S]
    lat = sorted(a - p for g in got for p, a in g)
    served = [t for t in gets if t is not None]
    print(f"{name}: {len(shakes)} clients; load before {load0}, after {loadavg()}")
    print(f"  handshakes answered {len(answered)}, never {len(shakes) - len(answered)}; "
          + (f"median {statistics.median(answered):.2f} s, slowest {answered[-1]:.2f} s" if answered else ""))
    print(f"  GET /: {len(served)} of {len(gets)} answered within 10 s"
          + (f", median {statistics.median(served) * 1e3:.0f} ms, slowest {max(served) * 1e3:.0f} ms" if served else ""))
    if len(window) > 1:
        gaps = [b - a for a, b in zip(window, window[1:])]
        print(f"  publications over the last {STARVED_WINDOW_S} s: {len(window) / STARVED_WINDOW_S:.1f} a second "
              f"(due {LOAD_HZ}); closest two {min(gaps) * 1e3:.0f} ms apart")
    behind = [window[-1] - max(p for p, _ in g) for g in got if g] if window else []
    if lat:
        print(f"  arrival latency ms: median {statistics.median(lat) * 1e3:.0f}, p99 {lat[int(len(lat) * 0.99)] * 1e3:.0f}; "
              f"sessions with no update {sum(1 for g in got if not g)}; newest state held, seconds behind the "
              f"newest publication: max {max(behind) if behind else float('nan'):.2f}")
    print(f"  server RSS {rss:.0f} MB")


def starved_main():
    print(f"short of CPU: each server on one core with {STARVED_BUSY} busy loops, {LOAD_SESSIONS} clients connecting "
          f"at once, a {PAGE_BYTES / 1000:.1f} KB page due every {1 / LOAD_HZ} s")
    starved_run("korvanth App.interval", run_ours_starved, "/ws")
    starved_run("korvanth App.push from a thread", run_ours_starved_push, "/ws")
    starved_run("websockets.broadcast", run_peer_starved, "/")


# ---- slow callbacks in a burst, and Ctrl+C during one ---------------------------

BURST_SLOW_S = 3.0
BURST_WINDOW_S = 5.0


def burst_handler(v):
    if float(v) >= 50:
        time.sleep(BURST_SLOW_S)
    return f"<b>{v}</b>"


def burst_tick():
    return f"<!--{time.monotonic():.6f}-->"


def run_ours_burst(port):
    import korvanth
    app = korvanth.App("Burst")
    app.slider("s", 0, 100).chart("o", "x").chart("t", "x")
    app.add_callback(["s"], "o", burst_handler)
    app.interval(0.1, "t", burst_tick)
    app.serve(port)


# Threads the App gives event callbacks at once.
BURST_THREADS = 32


def run_peer_burst(port):
    """The same callbacks behind websockets: each session's events one at a
    time on a pool of as many threads as ours gives callbacks, the 10 Hz tick
    on it too."""
    import concurrent.futures
    import websockets
    pool = concurrent.futures.ThreadPoolExecutor(BURST_THREADS)
    clients = set()

    async def session(ws, path=None):
        clients.add(ws)
        loop = asyncio.get_running_loop()
        try:
            async for msg in ws:
                ev = json.loads(msg)
                html = await loop.run_in_executor(pool, burst_handler, ev["value"])
                await ws.send(json.dumps({"html": html, "id": "o-wrap", "type": "update"}, sort_keys=True,
                                         separators=(",", ":")))
        finally:
            clients.discard(ws)

    async def main():
        loop = asyncio.get_running_loop()
        async with websockets.serve(session, "127.0.0.1", port, ping_interval=None):
            while True:
                await asyncio.sleep(0.1)
                html = await loop.run_in_executor(pool, burst_tick)
                websockets.broadcast(clients, json.dumps({"html": html, "id": "t-wrap", "type": "update"},
                                                         sort_keys=True, separators=(",", ":")))

    asyncio.run(main())


def burst_event(c, buf, value):
    """Sends one event and reads up to its reply, past the ticks."""
    c.sendall(ws_text_frame(json.dumps({"type": "event", "id": "s", "value": value})))
    while True:
        payload, buf = ws_read_frame(c, buf)
        if json.loads(payload)["id"] == "o-wrap":
            return buf


def burst_run(target, path, slow, known_quick):
    """A quick session sends an event every 0.1 s; `slow` other sessions send
    a 3 s event at once, fresh or after quick events of their own: the quick
    session's slowest round trip and the longest gap between ticks it got,
    over the 5 s from the burst."""
    port = free_port()
    server = mp.Process(target=target, args=(port,), daemon=True)
    server.start()
    try:
        wait_port(port)
        quick, qbuf = ws_connect(port, path)
        others = [ws_connect(port, path) for _ in range(slow)]
        # the quick session has been at work before the burst, as a user's is
        for _ in range(3):
            qbuf = burst_event(quick, qbuf, "1")
        if known_quick:
            for c, buf in others:
                for _ in range(3):
                    buf = burst_event(c, buf, "1")
        time.sleep(0.5)
        frame = ws_text_frame(json.dumps({"type": "event", "id": "s", "value": "90"}))
        t0 = time.monotonic()
        for c, _ in others:
            c.sendall(frame)
        rts, ticks = [], []
        while time.monotonic() - t0 < BURST_WINDOW_S:
            sent = time.monotonic()
            quick.sendall(ws_text_frame(json.dumps({"type": "event", "id": "s", "value": "1"})))
            while True:
                payload, qbuf = ws_read_frame(quick, qbuf)
                m = json.loads(payload)
                if m["id"] == "t-wrap":
                    ticks.append(time.monotonic())
                    continue
                break
            rts.append(time.monotonic() - sent)
            time.sleep(max(0.0, 0.1 - (time.monotonic() - sent)))
        # a timer that stopped for good shows as the gap up to the window's end
        marks = [t0] + ticks + [time.monotonic()]
        gaps = [b - a for a, b in zip(marks, marks[1:])]
        for c, _ in others:
            c.close()
        quick.close()
        return max(rts), max(gaps)
    finally:
        server.kill()


def burst_main():
    print(f"machine load {loadavg()}")
    print(f"slow callbacks in a burst: N sessions, fresh or known quick (3 quick events each before), send a "
          f"{BURST_SLOW_S:.0f} s callback at once; a quick session's slowest round trip and the longest gap between "
          f"10 Hz ticks, over {BURST_WINDOW_S:.0f} s, seconds")
    print(f"{'N':>4} {'sessions':>12} {'korvanth rt':>12} {'tick gap':>9} {'websockets rt':>14} {'tick gap':>9}")
    for known_quick in (False, True):
        for n in (8, 16, 40):
            a = burst_run(run_ours_burst, "/ws", n, known_quick)
            b = burst_run(run_peer_burst, "/", n, known_quick)
            name = "known quick" if known_quick else "fresh"
            print(f"{n:>4} {name:>12} {a[0]:>12.2f} {a[1]:>9.2f} {b[0]:>14.2f} {b[1]:>9.2f}")


INTERRUPT_OURS = r"""
import signal, sys, time, korvanth
signal.signal(signal.SIGINT, signal.default_int_handler)
app = korvanth.App()
app.slider("s", 0, 10).chart("o", "x")
app.add_callback(["s"], "o", lambda v: time.sleep(30) or "late")
app.serve(int(sys.argv[1]))
"""

INTERRUPT_PEER = r"""
import asyncio, signal, sys, time, websockets
signal.signal(signal.SIGINT, signal.default_int_handler)
async def session(ws, path=None):
    async for msg in ws:
        await asyncio.get_running_loop().run_in_executor(None, time.sleep, 30)
        await ws.send("late")
async def main():
    async with websockets.serve(session, "127.0.0.1", int(sys.argv[1])):
        await asyncio.Future()
asyncio.run(main())
"""


def interrupt_run(script, path):
    """Seconds from Ctrl+C, sent while a 30 s callback runs, to the server
    process's exit, and whether its session got a close frame."""
    import subprocess
    port = free_port()
    p = subprocess.Popen([sys.executable, "-c", script, str(port)], stderr=subprocess.DEVNULL)
    try:
        wait_port(port)
        c, buf = ws_connect(port, path)
        c.sendall(ws_text_frame(json.dumps({"type": "event", "id": "s", "value": "9"})))
        time.sleep(0.5)
        t0 = time.monotonic()
        p.send_signal(2)
        p.wait(60)
        took = time.monotonic() - t0
        try:
            c.settimeout(1)
            payload, _ = ws_read_frame(c, buf)
            closed = f"close {int.from_bytes(payload[:2], 'big')}" if payload[:2] else "close"
        except (OSError, ValueError):
            closed = "bare"
        return took, closed
    finally:
        p.kill()


def interrupt_main():
    print(f"machine load {loadavg()}")
    a = interrupt_run(INTERRUPT_OURS, "/ws")
    b = interrupt_run(INTERRUPT_PEER, "/")
    print("Ctrl+C while a 30 s callback runs: seconds to the process's exit, what the session got")
    print(f"  korvanth   {a[0]:6.2f} s  {a[1]}")
    print(f"  websockets {b[0]:6.2f} s  {b[1]}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--only", choices=["requests", "load", "starved", "starved-push", "burst", "interrupt"])
    ap.add_argument("--seconds", type=int, default=60, help="length of the broadcast load run")
    args = ap.parse_args()
    if args.only in (None, "requests"):
        requests_main()
    if args.only in (None, "load"):
        load_main(args.seconds)
    if args.only in (None, "starved"):
        starved_main()
    if args.only == "starved-push":
        starved_run("korvanth App.push from a thread", run_ours_starved_push, "/ws")
    if args.only in (None, "burst"):
        burst_main()
    if args.only in (None, "interrupt"):
        interrupt_main()


def requests_main():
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
        print(f"machine load {loadavg()}")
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
