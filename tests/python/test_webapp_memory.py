"""A served App under an address-space limit, as in a container, swept over
the limit: wherever the server answers a page at all, every event whose
callback fits the memory left is answered, at each limit and not only at a
few.
Each limit runs its server in a child process of its own, served from the
main thread and from another thread, and the clients run here, outside the
limit."""
import json
import os
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

import korvanth
import pytest
from webapp_client import WsClient, free_port, listening, mask_frame, request

HERE = os.path.dirname(os.path.abspath(__file__))
MODULE_DIR = os.path.dirname(os.path.abspath(korvanth.__file__))
START = 30  # seconds a child has to start serving
RUN = 90  # seconds one limit's sessions may take, a loaded machine included
# Sessions one after another, each with an event whose callback allocates
# nothing; every 20th also asks for one that allocates 32 MB, less than the
# room the server keeps free beside its threads (touching that much for every
# session would only cost time).
SESSIONS = 60

SERVER = r"""
import resource, sys, threading
limit = int(sys.argv[1]) << 20
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
import korvanth
import pytest
app = korvanth.App("m")
app.text_input("t").chart("o", "")
app.chart("live", "")
app.add_callback(["t"], "o", lambda v: "ok %d" % len(bytearray(int(v or 0) << 20)))
app.interval(0.1, "live", lambda: "tick " + "x" * 1000)
port = int(sys.argv[2])
if sys.argv[3] == "main":
    app.serve(port)
else:
    t = threading.Thread(target=app.serve, args=(port,))
    t.start()
    t.join()
"""

# Every 10 MB over the range the limits of containers fall in, from below
# the least that serves a page here, and a few above.
LIMITS = list(range(200, 801, 10)) + [900, 1024, 1536, 2048, 4096]
# From here on every limit serves pages (the least that does lies near 100 MB).
SERVES_FROM = 300
# Closer to the least that serves pages, a server on the main thread runs its
# sockets there too, with no thread of their own; only events whose callbacks
# allocate nothing are asked there, as the room left is smaller than 32 MB.
LOW_LIMITS = list(range(150, 200, 10))


# The server shares the C library's arenas among its threads, unless the
# user chose their count: then each thread has one of its own.
ARENAS = {"shared": {}, "chosen": {"MALLOC_ARENA_MAX": "8"}}


def child_env(arenas):
    env = {k: v for k, v in os.environ.items() if k != "MALLOC_ARENA_MAX"}
    env["PYTHONPATH"] = os.pathsep.join([MODULE_DIR, HERE])
    env.update(ARENAS[arenas])
    return env


def serving(proc, port):
    return listening(port, START, lambda: proc.poll() is not None)


def one_session(port, deadline, sizes):
    """'answered', or what the session got instead, for events whose
    callbacks allocate `sizes` MB in turn."""
    c = None
    try:
        # a handshake the server drops is an answer missed, told with its stderr
        c = WsClient(port)
        c.sock.settimeout(max(0.5, deadline - time.monotonic()))
        for mb in sizes:
            c.sock.sendall(mask_frame(1, b'{"type":"event","id":"t","value":"%d"}' % mb))
            while True:
                op, payload, _ = c.recv_frame()
                if op == 8:
                    return "closed: " + payload[2:].decode(errors="replace")
                # the timer's updates reach every session too
                if op == 1 and b'"id":"o-wrap"' in payload:
                    if b'"html":"ok %d"' % (mb << 20) not in payload:
                        return payload.decode(errors="replace")[:300]
                    break
        return "answered"
    except (OSError, EOFError) as e:
        return "no answer: " + repr(e)
    finally:
        if c is not None:
            c.close()


def sweep(limit, mode, arenas, sizes=(0, 32)):
    """(limit, mode, arenas, page served, answered, what the others got, stderr)."""
    port = free_port()
    proc = subprocess.Popen([sys.executable, "-c", SERVER, str(limit), str(port), mode], env=child_env(arenas),
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    answered, other = 0, {}
    page = False
    try:
        if serving(proc, port):
            page = request(port, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").startswith(b"HTTP/1.1 200 OK")
        if page:
            deadline = time.monotonic() + RUN
            for k in range(SESSIONS):
                if time.monotonic() > deadline:
                    other["out of time"] = other.get("out of time", 0) + 1
                    continue
                got = one_session(port, deadline, sizes if k % 20 == 0 else (0,))
                if got == "answered":
                    answered += 1
                else:
                    other[got] = other.get(got, 0) + 1
            if proc.poll() is not None:
                other["server ended with %s" % proc.returncode] = 1
    finally:
        proc.kill()
        err = proc.communicate(timeout=RUN)[1]
    return limit, mode, arenas, page, answered, other, err[-1500:]


def test_every_event_is_answered_at_every_limit_that_serves_pages():
    runs = [(limit, mode, arenas) for limit in LIMITS for mode in ("main", "thread") for arenas in ARENAS]
    runs += [(limit, "main", arenas, (0,)) for limit in LOW_LIMITS for arenas in ARENAS]
    # A bounded pool, so the sweep stays within a few minutes on a loaded machine.
    with ThreadPoolExecutor(max_workers=8) as pool:
        results = list(pool.map(lambda r: sweep(*r), runs))
    failed = [r for r in results if r[3] and (r[4] != SESSIONS or "terminate called" in r[6])]
    assert failed == [], failed
    unserved = [r[:3] + r[6:] for r in results if not r[3] and r[0] >= SERVES_FROM]
    assert unserved == [], unserved


# Bursts of sessions whose callbacks each need `each` MB, under a limit that
# holds a few of them at once but not all: each is answered (those that ran
# short beside the others run again alone), and a lone callback of `lone` MB,
# answered before the burst, is answered right after it and once the threads
# the burst started have ended.
BURSTS = [
    # limit MB, sessions, MB each, MB alone
    (300, 12, 64, 96),
    (512, 40, 64, 200),
    (768, 32, 64, 400),
    (1024, 24, 64, 500),
    (1024, 40, 64, 500),
]


def one_event(port, mb, limit=RUN):
    """'answered', or what the session got instead, for one event of mb MB."""
    return one_session(port, time.monotonic() + limit, (mb,))


def threads_of(proc):
    with open("/proc/%d/status" % proc.pid) as f:
        return next(int(l.split()[1]) for l in f if l.startswith("Threads:"))


def burst(limit, sessions, each, lone, mode):
    port = free_port()
    proc = subprocess.Popen([sys.executable, "-c", SERVER, str(limit), str(port), mode], env=child_env("shared"),
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    got = {}
    try:
        assert serving(proc, port), "no server at %d MB" % limit
        got["before"] = one_event(port, lone)
        idle = threads_of(proc)
        with ThreadPoolExecutor(max_workers=sessions) as pool:
            answers = list(pool.map(lambda _: one_event(port, each), range(sessions)))
        got["burst"] = {a: answers.count(a) for a in set(answers)}
        got["right after"] = one_event(port, lone)
        # the threads the burst started end once idle
        deadline = time.monotonic() + RUN
        while threads_of(proc) > idle + 1 and time.monotonic() < deadline:
            time.sleep(0.2)
        got["threads back"] = threads_of(proc) <= idle + 1
        got["later"] = one_event(port, lone)
    finally:
        proc.kill()
        err = proc.communicate(timeout=RUN)[1]
    return got, err[-1500:]


@pytest.mark.parametrize("limit, sessions, each, lone", BURSTS)
@pytest.mark.parametrize("mode", ["main", "thread"])
def test_a_burst_of_big_callbacks_is_answered_and_gives_its_memory_back(limit, sessions, each, lone, mode):
    got, err = burst(limit, sessions, each, lone, mode)
    want = {"before": "answered", "burst": {"answered": sessions}, "right after": "answered", "threads back": True,
            "later": "answered"}
    assert got == want, err
    assert "terminate called" not in err


# Sessions that each ask at once for a chart whose call needs a good part of
# what the limit leaves: the calls that ran short beside the others raise
# MemoryError and run again alone, so every session gets the page (or, had
# even that failed, a note saying its callback raised); an output never
# goes blank. A chart call used to answer '' here, which passed for a page.
CHART_SERVER = r"""
import json, random, resource, sys
import korvanth
random.seed(1)
x = [random.gauss(0, 1) for _ in range(int(sys.argv[3]))]
TEXT = json.dumps({"title": "big", "x": x, "y": x})
del x
vm = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, (vm + (int(sys.argv[1]) << 20), resource.RLIM_INFINITY))
app = korvanth.App("m")
app.text_input("t").chart("o", "")
app.add_callback(["t"], "o", lambda v: korvanth._korv_call("hexbin", TEXT))
app.serve(int(sys.argv[2]))
"""


def chart_answer(port):
    c = WsClient(port)
    try:
        c.sock.settimeout(RUN)
        c.sync()
        c.sock.sendall(mask_frame(1, b'{"type":"event","id":"t","value":"1"}'))
        while True:
            op, payload, _ = c.recv_frame()
            if op == 8:
                return "closed: " + payload[2:].decode(errors="replace")
            if op == 1 and b'"id":"o-wrap"' in payload:
                html = json.loads(payload)["html"]
                # a whole page comes framed, its markup escaped
                if "<svg" in html or "&lt;svg" in html:
                    return "page"
                return "note" if "could not be updated" in html and "MemoryError" in html else "blank: " + html[:200]
    except (OSError, EOFError) as e:
        return "no answer: " + repr(e)
    finally:
        if c is not None:
            c.close()


# room past the server's own memory, sessions at once, points of the chart
CHART_BURSTS = [(160, 3, 1_350_000), (240, 6, 1_350_000)]


@pytest.mark.parametrize("room, sessions, points", CHART_BURSTS)
def test_chart_calls_short_of_memory_beside_others_are_run_again_alone(room, sessions, points):
    port = free_port()
    proc = subprocess.Popen([sys.executable, "-c", CHART_SERVER, str(room), str(port), str(points)],
                            env=child_env("shared"), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        assert serving(proc, port), "no server"
        with ThreadPoolExecutor(max_workers=sessions) as pool:
            answers = list(pool.map(lambda _: chart_answer(port), range(sessions)))
    finally:
        proc.kill()
        err = proc.communicate(timeout=RUN)[1]
    assert all(a in ("page", "note") for a in answers), (answers, err[-1500:])
    assert "terminate called" not in err
