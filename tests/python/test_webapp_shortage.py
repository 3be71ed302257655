"""A served App whose memory runs short at each instant of its life: every
event is answered, or its session is told (the output's note naming the
shortage, or a close with the cause), within a bound; serve() waits for
memory and serves, and ends as it ran; the shortage is said once in a
while, with a count, not once an event.

The limit (RLIMIT_AS, in a child server process) falls to what the process
maps plus a margin just before serve() is called, right after the server
listens, inside its first callback, inside a callback's re-run after a
shortage and inside a timer's tick, the server served from the main thread
and from another one. The
sessions are asked here, outside the limit; then the limit is raised, a new
session must be answered at once, and a stop must end serve() cleanly.
Each allocation of one event's path is also made the first of a lasting
shortage in turn (the `_fail_alloc` switch): the event is answered or told
while the shortage lasts.

CI takes every STRIDE-th row from KORV_SWEEP_SEED; KORV_SWEEP_WHOLE=1 takes
them all. The earlier builds have no App: only the current build is swept."""
import json
import os
import select
import socket
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

import korvanth
import pytest
import sanitizer_kit
from webapp_client import WsClient, each_allocation, free_port, mask_frame
from webapp_client import listening as wc_listening

HERE = os.path.dirname(os.path.abspath(__file__))
MODULE_DIR = os.path.dirname(os.path.abspath(korvanth.__file__))
WHOLE = os.environ.get("KORV_SWEEP_WHOLE") == "1"
SEED = int(os.environ.get("KORV_SWEEP_SEED", "0"))
# Seconds an event may wait for its answer or its session's telling, and a
# child for its server: generous, the machine may be loaded.
BOUND = 30.0
START = 60.0

NOT_SANITIZED = "an address-space limit: the address sanitizer maps terabytes of shadow memory up front"

# The child: a served App whose limit falls at `instant`. It says
# "lowered" once the limit fell; a line "r" on its input raises the limit
# again ("raised"), "s" stops the server; serve's end is its last line.
SERVER = r"""
import os, resource, socket, sys, threading, time
import korvanth as k

instant, margin, mode, port = sys.argv[1], int(sys.argv[2]) << 20, sys.argv[3], int(sys.argv[4])


def mapped():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[0]) * resource.getpagesize()


def lower():
    resource.setrlimit(resource.RLIMIT_AS, (mapped() + margin, resource.RLIM_INFINITY))
    os.write(1, b"lowered\n")


calls = [0]
ticks = [0]


def answer(v):
    calls[0] += 1
    if instant == "first callback" and calls[0] == 1:
        lower()
    if instant == "re-run" and calls[0] == 1:
        raise MemoryError  # run again alone, where the limit falls
    if instant == "re-run" and calls[0] == 2:
        lower()
    return "cb " + v


def tick():
    ticks[0] += 1
    if instant == "tick" and ticks[0] == 3:
        lower()
    return "tick"


app = k.App("s")
app.text_input("t").chart("o", "").chart("live", "")
app.add_callback(["t"], "o", answer)
app.interval(0.1, "live", tick)


def control():
    if instant == "listen":
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
                break
            except OSError:
                time.sleep(0.002)
        lower()
    while True:
        c = os.read(0, 1)
        if c == b"r":
            resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
            os.write(1, b"raised\n")
        elif c == b"s" or not c:
            app.stop()
            return


def run():
    if instant == "serve":
        lower()
    try:
        got = app.serve(port)
        os.write(1, ("serve returned %r\n" % (got,)).encode())
    except BaseException as e:
        os.write(1, ("serve raised %s: %s\n" % (type(e).__name__, e)).encode())


threading.Thread(target=control, daemon=True).start()
if mode == "main":
    run()
else:
    t = threading.Thread(target=run)
    t.start()
    t.join()
"""


def child_env(**more):
    env = {k: v for k, v in os.environ.items() if k != "MALLOC_ARENA_MAX"}
    env["PYTHONPATH"] = os.pathsep.join([MODULE_DIR, HERE])
    env.update(more)
    return sanitizer_kit.child_env(env)


class Child:
    """A child process whose stdout lines are read as they come."""

    def __init__(self, args, env):
        self.proc = subprocess.Popen([sys.executable, "-c", *args], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.out = b""

    def said(self, word, wait):
        deadline = time.monotonic() + wait
        while word.encode() + b"\n" not in self.out:
            left = deadline - time.monotonic()
            if left <= 0 or self.proc.poll() is not None and not select.select([self.proc.stdout], [], [], 0)[0]:
                return False
            if select.select([self.proc.stdout], [], [], min(left, 0.2))[0]:
                d = os.read(self.proc.stdout.fileno(), 4096)
                if not d:
                    return False
                self.out += d
        return True

    def tell(self, c):
        try:
            self.proc.stdin.write(c)
            self.proc.stdin.flush()
        except (BrokenPipeError, ValueError):
            pass

    def end(self, wait):
        """(return code, stdout, stderr), the child killed past `wait`."""
        try:
            out, err = self.proc.communicate(timeout=wait)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            out, err = self.proc.communicate()
        return self.proc.returncode, (self.out + out).decode(errors="replace"), err.decode(errors="replace")


def listening(port, proc, wait=START):
    """Whether a server listens on port within `wait`, its process alive."""
    return wc_listening(port, wait, lambda: proc.poll() is not None)


def heard(c, value, wait=BOUND):
    """What one event's session heard within `wait`: "answered", "note"
    (its output's note of the failure), "closed: <cause>", or "silent"."""
    c.sock.settimeout(1.0)
    deadline = time.monotonic() + wait
    while time.monotonic() < deadline:
        try:
            op, payload, _ = c.recv_frame()
        except (socket.timeout, TimeoutError):
            continue
        except (OSError, EOFError) as e:
            return "cut off: " + type(e).__name__
        if op == 8:
            return "closed: " + payload[2:].decode(errors="replace")
        if op != 1:
            continue
        msg = json.loads(payload)
        if msg.get("id") != "o-wrap":
            continue
        if msg["html"] == "cb " + value:
            return "answered"
        if "could not be updated" in msg["html"]:
            return "note"
        return "wrong: " + msg["html"][:120]
    return "silent"


SESSIONS = 3
EVENTS = 2
# Seconds a handshake is waited for while memory is short: a server short of
# memory may keep a client waiting in the backlog, answered once memory is
# back (the events it sent are what must be answered in the bound).
HANDSHAKE_WAIT = 10.0


def event(c, value):
    """What one event heard, sent on session c."""
    try:
        c.sock.sendall(mask_frame(1, json.dumps({"type": "event", "id": "t", "value": value}).encode()))
    except OSError as x:
        return "cut off: " + type(x).__name__
    return heard(c, value)


def opened(c):
    return "refused: " + c.handshake[:60].decode(errors="replace") if not c.handshake.startswith(b"HTTP/1.1 101") else None


def ask_sessions(port, tag, waiting):
    """What each event of SESSIONS sessions, EVENTS each, heard; the sessions
    whose handshake is not answered yet go on `waiting`."""
    got = []
    for i in range(SESSIONS):
        try:
            c = WsClient(port, wait=HANDSHAKE_WAIT)
        except OSError as e:
            got.append("no session: " + type(e).__name__)
            continue
        if not c.handshake:
            waiting.append(c)
            continue
        refused = opened(c)
        for e in range(EVENTS if not refused else 0):
            h = event(c, "%s%d.%d" % (tag, i, e))
            got.append(h)
            if h not in ("answered", "note"):
                break
        if refused:
            got.append(refused)
        c.close()
    return got


def answered_once_memory_is_back(port, waiting):
    """What each session heard once the limit was raised: those left waiting
    for their handshake, then a new one."""
    got = []
    for c in waiting:
        try:
            if not c.answered(BOUND):
                got.append("never let in")
            else:
                got.append(opened(c) or event(c, "w"))
        except OSError as e:
            got.append("cut off: " + type(e).__name__)
        finally:
            c.close()
    try:
        c = WsClient(port)
    except OSError as e:
        return got + ["no session: " + type(e).__name__]
    try:
        return got + [opened(c) or event(c, "b")]
    finally:
        c.close()


def shortage_run(instant, margin, mode):
    """What the events heard under the shortage, what the sessions heard once
    the limit was raised, how serve ended, and the child's end."""
    port = free_port()
    child = Child([SERVER, instant, str(margin), mode, str(port)], child_env())
    out = {"row": (instant, margin, mode), "short": [], "after": []}
    waiting = []
    try:
        ask_through(child, port, instant, out, waiting)
    finally:
        for c in waiting:
            c.close()
        child.tell(b"s")
        code, stdout, err = child.end(BOUND)
    out["serve"] = [l for l in stdout.splitlines() if l.startswith("serve ")]
    out["code"] = code
    out["stderr lines"] = len(err.splitlines())
    out["stderr"] = err[-1500:]
    return out


def ask_through(child, port, instant, out, waiting):
    # At "serve" the limit falls before the server listens: it may wait for
    # memory before it does.
    if not listening(port, child.proc, START if instant != "serve" else HANDSHAKE_WAIT) and instant != "serve":
        out["server"] = "never listened"
        return
    if instant in ("serve", "listen", "tick"):
        if not child.said("lowered", BOUND):
            out["server"] = "never lowered"
            return
        if listening(port, child.proc, 1):
            out["short"] = ask_sessions(port, "a", waiting)
    else:
        # the first event's callback lowers the limit (in its re-run for "re-run")
        out["short"] = ask_sessions(port, "a", waiting)
        if not child.said("lowered", 1):
            out["server"] = "never lowered"
    child.tell(b"r")
    if not child.said("raised", BOUND):
        out["server"] = "never raised"
        return
    if not listening(port, child.proc):
        out["server"] = "never listened once memory was back"
        return
    out["after"] = answered_once_memory_is_back(port, waiting)


INSTANTS = ("serve", "listen", "first callback", "re-run", "tick")
MARGINS_MB = (0, 4, 8, 16, 24, 32, 48, 64)
MODES = ("main", "thread")
ROWS = [(i, m, mode) for i in INSTANTS for m in MARGINS_MB for mode in MODES]
STRIDE = 1 if WHOLE else 3


def picked(rows, stride=STRIDE):
    return rows[SEED % stride::stride]


@pytest.fixture
def limited():
    """Skips a test that lowers an address-space limit on the sanitizer build."""
    if sanitizer_kit.SANITIZED:
        pytest.skip(NOT_SANITIZED)


@pytest.fixture(scope="module")
def swept():
    if sanitizer_kit.SANITIZED:
        pytest.skip(NOT_SANITIZED)
    with ThreadPoolExecutor(max_workers=4) as pool:
        return list(pool.map(lambda r: shortage_run(*r), picked(ROWS)))


def faults(r):
    bad = []
    if "server" in r:
        bad.append(r["server"])
    told = ("answered", "note")
    for h in r["short"]:
        if h not in told and not h.startswith("closed: "):
            bad.append("an event heard " + h)
    if not r["after"] or set(r["after"]) != {"answered"}:
        bad.append("once memory was back the sessions heard %s" % r["after"])
    if r["serve"] != ["serve returned None"]:
        bad.append("serve ended %s" % r["serve"])
    if r["code"] != 0:
        bad.append("the child ended with %s" % r["code"])
    return bad


def test_every_event_is_answered_or_told_at_each_instant_of_a_shortage(swept):
    bad = {r["row"]: (faults(r), r.get("short"), r["stderr"][-600:]) for r in swept if faults(r)}
    assert bad == {}, "\n".join("%s: %s" % kv for kv in bad.items())



# ---- each allocation of an event's path, the first of a lasting shortage ----

# A warm server (served from the main thread or another one) and one event
# whose allocations are counted; then a session's event with every
# allocation of the library failing from the at-th on, while it waits: it
# is answered, or its session told (what telling needs is held before it is
# needed). Once the shortage ends, a new session is answered.
FAILING = r"""
import json, os, socket, sys, threading, time
import korvanth as k
import webapp_client as wc

at, mode, wait = int(sys.argv[1]), sys.argv[2], float(sys.argv[3])
app = k.App("f")
app.text_input("t").chart("o", "")
app.add_callback(["t"], "o", lambda v: "cb " + v)


def ask(c, value, wait):
    c.sock.settimeout(wait)
    try:
        c.send(1, json.dumps({"type": "event", "id": "t", "value": value}).encode())
        while True:
            op, payload, _ = c.recv_frame()
            if op == 8:
                return "closed: " + payload[2:].decode(errors="replace")
            msg = json.loads(payload) if op == 1 else {}
            if msg.get("id") == "o-wrap":
                html = msg["html"]
                return "answered" if html == "cb " + value else "note" if "could not be updated" in html else html[:80]
    except (socket.timeout, TimeoutError):
        return "silent"
    except (OSError, EOFError) as e:
        return "cut off: " + type(e).__name__


def session(port):
    c = wc.WsClient(port)
    c.sync()
    return c


def drive(port):
    for i in range(3):
        c = session(port)
        ask(c, "w%d" % i, 30)
        c.close()
    c = session(port)
    k._fail_alloc(1 << 62)
    out = {"ref": ask(c, "x", 30), "count": k._fail_alloc(0)}
    c.close()
    if at:
        c = session(port)
        k._fail_alloc(at, True)
        out["short"] = ask(c, "y", wait)
        k._fail_alloc(0)
        c.close()
        c = session(port)
        out["after"] = ask(c, "z", 30)
        c.close()
    os.write(1, (json.dumps(out) + "\n").encode())
    os._exit(0)


if mode == "main":
    port = wc.free_port()
    threading.Thread(target=lambda: wc.listening(port) and drive(port), daemon=True).start()
    app.serve(port)
else:
    drive(wc.serve(app))
"""


def failing(at, mode):
    env = sanitizer_kit.child_env(dict(child_env(), KORVANTH_ALLOC_FAULTS="1"))
    p = subprocess.run([sys.executable, "-c", FAILING, str(at), mode, str(BOUND)], env=env, capture_output=True,
                       text=True, timeout=4 * BOUND)
    lines = p.stdout.strip().splitlines()
    if p.returncode != 0 or not lines:
        return {"ended": p.returncode, "stderr": p.stderr[-800:]}
    return json.loads(lines[-1])


@pytest.fixture(scope="module")
def failed_each():
    """{mode: (allocations of one event, {at: what the child saw})}; the
    count varies by a few allocations run to run (other threads): a few past
    it are failed too."""
    return each_allocation(failing, MODES, lambda n: picked(list(range(1, n + 3))))


@pytest.mark.parametrize("mode", MODES)
def test_a_lasting_shortage_from_each_allocation_of_an_event_answers_or_tells_it(failed_each, mode):
    count, got = failed_each[mode]
    bad = {}
    for at, r in got.items():
        short = r.get("short", "")
        if "ended" in r or r["ref"] != "answered" or r["after"] != "answered" or not (
                short in ("answered", "note") or short.startswith("closed: ")):
            bad[at] = r
    assert bad == {}, "of %d allocations: %r" % (count, bad)


# ---- a quick session beside a crowd short of memory -----------------------------

# Sessions whose callbacks each need 64-200 MB, under a limit of what the
# server maps plus 240 MB: most run short beside the others and run again,
# some alone. A session that joins once they have begun, whose callback
# needs nothing, is answered within moments at each of its events (it used
# to wait for the re-runs, 4-9 s an event).
CROWD_SERVER = r"""
import resource, sys, time
import korvanth as k
vm = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, (vm + (int(sys.argv[1]) << 20), resource.RLIM_INFINITY))
app = k.App("m")
app.text_input("big").chart("b", "")
app.text_input("q").chart("o", "")


def big(v):
    held = bytearray(int(v or 0) << 20)
    time.sleep(0.3)  # work on it, without the interpreter lock
    return "big %d" % len(held)


app.add_callback(["big"], "b", big)
app.add_callback(["q"], "o", lambda v: "quick " + v[:8])
import threading
t = threading.Thread(target=app.serve, args=(int(sys.argv[2]),))
t.start()
t.join()
"""
CROWD = 60
CROWD_ROOM_MB = 240
CROWD_SIZES = (64, 100, 150, 200)
QUICK_JOINS_S = 1.5
QUICK_BOUND_S = 5  # a loaded machine still answers a quick event well within this


def big_events(port, values, deadline):
    """What each event of one crowd session heard."""
    c = WsClient(port)
    got = []
    try:
        for v in values:
            c.sock.settimeout(max(0.5, deadline - time.monotonic()))
            c.send(1, json.dumps({"type": "event", "id": "big", "value": v}).encode())
            while True:
                op, payload, _ = c.recv_frame()
                if op == 8:
                    return got + ["closed"]
                if op == 1 and json.loads(payload).get("id") == "b-wrap":
                    html = json.loads(payload)["html"]
                    got.append("answered" if html == "big %d" % (int(v) << 20) else
                               "note" if "could not be updated" in html else html[:80])
                    break
    except (OSError, EOFError) as e:
        got.append("no answer: " + type(e).__name__)
    finally:
        c.close()
    return got


def quick_events(port, crowd_done):
    """The waits of the quick session's events until the crowd is done."""
    time.sleep(QUICK_JOINS_S)
    c = WsClient(port)
    waits = []
    try:
        c.sync()
        k = 0
        while not crowd_done.is_set():
            k += 1
            t0 = time.monotonic()
            c.send(1, json.dumps({"type": "event", "id": "q", "value": "%d" % k + "x" * 3000}).encode())
            while True:
                op, payload, _ = c.recv_frame()
                if op == 8:
                    return waits + ["closed"]
                if op == 1 and json.loads(payload).get("id") == "o-wrap":
                    break
            waits.append(time.monotonic() - t0)
            time.sleep(0.3)
    except (OSError, EOFError) as e:
        waits.append("no answer: " + type(e).__name__)
    finally:
        c.close()
    return waits


def test_a_quick_session_is_answered_within_moments_beside_a_crowd_short_of_memory(limited):
    import threading
    port = free_port()
    proc = subprocess.Popen([sys.executable, "-c", CROWD_SERVER, str(CROWD_ROOM_MB), str(port)], env=child_env(),
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    crowd_done = threading.Event()
    try:
        assert listening(port, proc), "no server"
        deadline = time.monotonic() + 4 * BOUND
        values = [[str(CROWD_SIZES[(i + r) % len(CROWD_SIZES)]) for r in range(2)] for i in range(CROWD)]
        with ThreadPoolExecutor(max_workers=CROWD + 1) as pool:
            quick = pool.submit(quick_events, port, crowd_done)
            crowd = list(pool.map(lambda vs: big_events(port, vs, deadline), values))
            crowd_done.set()
            waits = quick.result()
    finally:
        crowd_done.set()
        proc.kill()
        err = proc.communicate(timeout=BOUND)[1]
    heard = [h for got in crowd for h in got]
    assert len(heard) == 2 * CROWD and set(heard) <= {"answered", "note"}, ({h: heard.count(h) for h in set(heard)}, err[-800:])
    assert waits and all(isinstance(w, float) for w in waits), (waits, err[-800:])
    assert max(waits) < QUICK_BOUND_S, ("slowest quick event %.2f s of %d" % (max(waits), len(waits)), err[-800:])



# ---- what a lasting shortage says --------------------------------------------

# Every callback runs short (it asks for far more than the limit leaves),
# while sessions send events back to back: each event is told (its output's
# note), and stderr hears of the shortage now and then, with a count, not
# once an event (it took a traceback an event: hundreds of lines a second).
LASTING_SERVER = r"""
import resource, sys
import korvanth as k
vm = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, (vm + (64 << 20), resource.RLIM_INFINITY))
app = k.App("m")
app.text_input("t").chart("o", "")
app.add_callback(["t"], "o", lambda v: "%d" % len(bytearray(256 << 20)))
app.serve(int(sys.argv[1]))
"""
LASTING_S = 8.0
LASTING_SESSIONS = 4


def told_back_to_back(port, until):
    """How many events one session was told of (their notes), sending the
    next as each is told, until `until`; "closed" or the error that ended it."""
    c = WsClient(port)
    told = 0
    try:
        c.sync()
        while time.monotonic() < until:
            c.send(1, b'{"type":"event","id":"t","value":"1"}')
            while True:
                op, payload, _ = c.recv_frame()
                if op == 8:
                    return told, "closed"
                if op == 1 and json.loads(payload).get("id") == "o-wrap":
                    break
            if "could not be updated" not in json.loads(payload)["html"]:
                return told, "answered"
            told += 1
    except (OSError, EOFError) as e:
        return told, type(e).__name__
    finally:
        c.close()
    return told, None


def test_a_lasting_shortage_is_said_now_and_then_with_a_count(limited):
    port = free_port()
    proc = subprocess.Popen([sys.executable, "-c", LASTING_SERVER, str(port)], env=child_env(),
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        assert listening(port, proc), "no server"
        until = time.monotonic() + LASTING_S
        with ThreadPoolExecutor(max_workers=LASTING_SESSIONS) as pool:
            got = list(pool.map(lambda _: told_back_to_back(port, until), range(LASTING_SESSIONS)))
    finally:
        proc.kill()
        err = proc.communicate(timeout=BOUND)[1]
    told = sum(n for n, _ in got)
    lines = err.splitlines()
    assert all(end is None for _, end in got), (got, err[-800:])
    assert told >= 4 * LASTING_SESSIONS, (got, err[-800:])
    # a traceback and the line under it, at the start and once more within
    # the window (said every few seconds), each later one with its count
    assert len(lines) <= 20, (told, len(lines), err[:1500])
    assert any("more times since it was last said" in l for l in lines), err[:1500]


# ---- serve ends as it ran ------------------------------------------------------

# Callbacks that call the library, short of memory, on the thread that called
# serve (no callback thread fits, so they run on the server's own): each tab
# gets its note, and a clean stop ends serve as it ran, returning None (serve
# used to raise the callbacks' MemoryError as its own).
SHORT_CALLS_SERVER = r"""
import json, os, random, resource, sys, threading
import korvanth as k
random.seed(1)
x = [random.gauss(0, 1) for _ in range(1_350_000)]
TEXT = json.dumps({"title": "big", "x": x, "y": x})
del x
app = k.App("t")
app.text_input("t").chart("o", "")
app.add_callback(["t"], "o", lambda v: k._korv_call("hexbin", TEXT))


def run():
    # The thread that serves has used the library before its limit falls.
    held = k.App("held")
    vm = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
    resource.setrlimit(resource.RLIMIT_AS, (vm + (int(sys.argv[2]) << 20), resource.RLIM_INFINITY))
    try:
        got = app.serve(int(sys.argv[1]))
        os.write(1, ("serve returned %r\n" % (got,)).encode())
    except BaseException as e:
        os.write(1, ("serve raised %s: %s\n" % (type(e).__name__, e)).encode())


threading.Thread(target=lambda: (os.read(0, 1), app.stop()), daemon=True).start()
if sys.argv[3] == "main":
    run()
else:
    t = threading.Thread(target=run)
    t.start()
    t.join()
"""
SHORT_CALLS_ROOM_MB = 64


def chart_or_note(port):
    c = WsClient(port)
    try:
        c.sock.settimeout(4 * BOUND)
        c.sync()
        c.send(1, b'{"type":"event","id":"t","value":"1"}')
        while True:
            op, payload, _ = c.recv_frame()
            if op == 8:
                return "closed: " + payload[2:].decode(errors="replace")
            if op == 1 and json.loads(payload).get("id") == "o-wrap":
                html = json.loads(payload)["html"]
                return "page" if "svg" in html else "note" if "could not be updated" in html else html[:80]
    except (OSError, EOFError) as e:
        return "no answer: " + type(e).__name__
    finally:
        c.close()


@pytest.mark.parametrize("mode", MODES)
def test_serve_ends_as_it_ran_after_its_callbacks_ran_short(limited, mode):
    port = free_port()
    child = Child([SHORT_CALLS_SERVER, str(port), str(SHORT_CALLS_ROOM_MB), mode], child_env())
    answers = ["no server"]
    try:
        if listening(port, child.proc):
            with ThreadPoolExecutor(max_workers=3) as pool:
                answers = list(pool.map(lambda _: chart_or_note(port), range(3)))
    finally:
        child.tell(b"s")
        code, out, err = child.end(BOUND)
    assert set(answers) <= {"page", "note"}, (answers, out[-400:], err[-800:])
    assert code == 0 and [l for l in out.splitlines() if l.startswith("serve ")] == ["serve returned None"], (
        code, out[-400:], err[-800:])
