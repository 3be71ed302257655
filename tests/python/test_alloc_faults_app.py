"""The App and LiveStream with each allocation of a call failed in turn.

A served App allocates on its socket thread and its callback and timer
threads as well as on the caller's: wherever a failure falls, the process
lives, the session whose update it was learns of it by a note that names
what failed ("This output could not be updated: its callback raised
MemoryError: korvanth: ... failed (...)"), or is answered as without the
failure, and the server goes on serving: the next session is answered and a
session that asked nothing keeps its connection. Each case runs cold (the
server starts under the failure) and warm (the server has served several
sessions, its callback, timer and data pools have run). CI takes every
STRIDE-th allocation; the whole sweep is `cases()`, run by
bench/bench_alloc_faults.py."""
import os
from concurrent.futures import ThreadPoolExecutor

import pytest

import alloc_faults_kit as kit
import sanitizer_kit

# Tests that cannot run on the sanitizer build (KORV_SANITIZE), with the
# reason.
NOT_SANITIZED = {
    "test_threads_started_before_a_limit_never_end_the_process_under_it":
        "an address-space limit: the address sanitizer maps terabytes of shadow memory up front",
    "test_a_too_big_push_or_extend_names_what_failed":
        "an address-space limit: the address sanitizer maps terabytes of shadow memory up front",
}


@pytest.fixture(autouse=True)
def _not_sanitized(request):
    if sanitizer_kit.SANITIZED and request.node.originalname in NOT_SANITIZED:
        pytest.skip(NOT_SANITIZED[request.node.originalname])

# What every App case shares: a served App, a session that waits for its
# update, and the reading of what came back. A note of a failed callback
# becomes the exception it names, so the kit judges it as it judges a
# MemoryError raised by a call; a closed session or no answer is a fault.
SERVED = r'''
import html as html_text, json, math, re, socket
import webapp_client as wc

NOTE = re.compile(r'<div class="zk-failed"[^>]*>This output could not be updated: its (?:callback|update) raised (\w+): ?(.*)</div>', re.S)
WAIT = 20.0  # seconds a session waits for its update: generous on a loaded machine
TITLE = 'say "hi" <b>&amp; \u00e9 \\ ' * 200
served = {}


def page(v=0.0):
    """A chart page with a long escaped title, as a callback returns it."""
    xs = [i * 0.25 for i in range(400)]
    return k._korv_call("build_scatter_chart", json.dumps(
        {"title": TITLE, "x": xs, "y": [math.sin(x + float(v or 0)) for x in xs]}))


def session(port):
    c = wc.WsClient(port)
    if not c.handshake.startswith(b"HTTP/1.1 101"):
        # A server with no memory to answer says so by name.
        while c.handshake.startswith(b"HTTP/1.1 503") and not c.closed():
            pass
        c.close()
        body = c.buf.decode(errors="replace").strip()
        if c.handshake.startswith(b"HTTP/1.1 503"):
            raise MemoryError(body)
        raise ConnectionError("the handshake was answered %r" % (c.handshake + c.buf)[:300])
    c.sock.settimeout(WAIT)
    c.sync()
    return c


def update_of(c, wrap):
    """The html of the next update of `wrap`; a note raises what it names."""
    while True:
        try:
            op, payload, _ = c.recv_frame()
        except (socket.timeout, TimeoutError):
            raise TimeoutError("no update of %s in %g s" % (wrap, WAIT)) from None
        except (EOFError, ConnectionError) as e:
            raise ConnectionError("the server cut the session off: %r" % e) from None
        if op == 8:
            raise ConnectionError("the session was closed: %r" % payload)
        if op != 1:
            continue
        msg = json.loads(payload)
        if msg.get("id") != wrap:
            continue
        m = NOTE.search(msg["html"])
        if m:
            kind, text = m.group(1), html_text.unescape(m.group(2))
            raise (MemoryError if kind == "MemoryError" else RuntimeError)(
                text if kind == "MemoryError" else kind + ": " + text)
        return msg["html"]


def bystanders_answer():
    """Sessions that asked nothing are still connected."""
    for c in served.get("bystanders", []):
        c.send(9, b"")
        while True:
            try:
                op, payload, _ = c.recv_frame()
            except (OSError, EOFError) as e:
                raise ConnectionError("a session that asked nothing lost its connection: %r" % e) from None
            if op == 8:
                raise ConnectionError("a session that asked nothing was closed: %r" % payload)
            if op == 10:
                break


def serve_once(build):
    """The App served on a thread of its own, started again after a serve
    that ended; a serve that ended by raising raises that here, once."""
    import threading
    import time
    s = served.get("server")
    if s and not s["thread"].is_alive():
        del served["server"]
        if s["raised"]:
            raise s["raised"][0]
        s = None
    if s is None:
        app, port, raised = build(), wc.free_port(), []

        def run():
            try:
                app.serve(port)
            except BaseException as e:  # serve only ever ends by raising
                raised.append(e)

        t = threading.Thread(target=run, daemon=True)
        t.start()
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            if not t.is_alive():
                raise raised[0] if raised else RuntimeError("serve returned")
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.01)
        s = served["server"] = {"app": app, "port": port, "thread": t, "raised": raised}
    return s["app"], s["port"]


def said(ask):
    """ask(app, port), with a serve that ended meanwhile raising what ended it."""
    app, port = serve_once(build)
    try:
        return ask(app, port)
    except Exception:
        s = served.get("server")
        if s:
            s["thread"].join(1.0)
            if not s["thread"].is_alive() and s["raised"]:
                del served["server"]
                raise s["raised"][0] from None
        raise


def busy(build, events):
    """Several sessions at once, each asking `events`, then two that stay
    connected and ask nothing; a frame kernel runs on the data pool."""
    from concurrent.futures import ThreadPoolExecutor
    _, port = serve_once(build)

    def one(i):
        c = session(port)
        for e in events:
            c.send(1, json.dumps(e).encode())
        c.close()

    with ThreadPoolExecutor(max_workers=6) as pool:
        list(pool.map(one, range(12)))
    k.KorvDFrame({"a": [float(i % 97) for i in range(300000)]}).describe()
    served["bystanders"] = [session(port) for _ in range(2)]
'''

# A callback returns a chart page; the page goes to its session.
UPDATE = SERVED + r'''

def build():
    app = k.App("faults")
    app.text_input("t").chart("o", "")
    app.add_callback(["t"], "o", page)
    return app


def warm():
    busy(build, [{"type": "event", "id": "t", "value": str(i)} for i in range(3)])
    call()


def ask(app, port):
    c = session(port)
    try:
        c.send(1, b'{"type":"event","id":"t","value":"2"}')
        return update_of(c, "o-wrap")
    finally:
        c.close()


def call():
    got = said(ask)
    bystanders_answer()
    return got
'''

# App.push of a whole page from the caller's thread reaches every session.
PUSH = SERVED + r'''
PUSHED = "<!doctype html><html><body><script>var t = \"</b>\";</script>" + TITLE * 4 + "</body></html>"


def build():
    app = k.App("faults")
    app.chart("o", "")
    return app


def warm():
    busy(build, [])
    serve_once(build)[0].push("o", PUSHED)
    call()


def ask(app, port):
    c = session(port)
    try:
        app.push("o", PUSHED)
        return update_of(c, "o-wrap")
    finally:
        c.close()


def call():
    got = said(ask)
    bystanders_answer()
    return got
'''

# A 10 Hz timer whose tick runs a callback on a timer thread; its page goes
# to every session. A tick that fails is dropped and the next one is drawn.
TIMER = SERVED + r'''

def build():
    app = k.App("faults")
    app.text_input("t").chart("o", "").chart("live", "")
    app.add_callback(["t"], "o", page)
    app.interval(0.1, "live", page)
    return app


def warm():
    busy(build, [{"type": "event", "id": "t", "value": "1"}])
    call()


def ask(app, port):
    c = session(port)
    try:
        return update_of(c, "live-wrap")
    finally:
        c.close()


def call():
    got = said(ask)
    bystanders_answer()
    return got
'''

# LiveStream: made with a long escaped title, grown by extend and append,
# drawn as its page and as a Chart, of both kinds.
LIVE = r'''
import math
TITLE = 'say "hi" <b>&amp; \u00e9 \\ ' * 3000
XS = [i * 0.5 for i in range(20000)]
YS = [math.sin(i / 50.0) for i in range(20000)]


def call():
    out = []
    for kind in ("line", "scatter"):
        s = k.LiveStream(kind=kind, title=TITLE, max_points=15000)
        s.extend(XS, YS)
        s.append(1e4, 0.5)
        out += [s.n, s.html, s.render().html]
    return out
'''

# Every STRIDE-th allocation from a seed's offset (the first and the last
# always), at most MOST of a call: a served App's call takes a second or
# more, so CI takes a sample; the bench takes them all.
STRIDE = 9
MOST = 24
SEED = int(os.environ.get("KORV_ALLOC_FAULTS_SEED", "7"))
# Lasting shortages (every allocation from the first, and from the half, on)
# are tried on LiveStream alone: a served App with every allocation failing
# can tell a session nothing.
EVERY = (1, 0.5)


def cases():
    """{key: case} of the App and LiveStream (the bench's convention); each
    key is a group of its own, so that no server of one case serves on in
    another's warm process. The interpreter's allocations are failed where
    the call is a builtin: none of these is."""
    served = {"interp": False, "lasting": False}
    return {"App.update": dict(served, case=UPDATE), "App.push": dict(served, case=PUSH),
            "App.interval": dict(served, case=TIMER), "LiveStream": {"case": LIVE, "interp": False}}


@pytest.fixture(scope="module")
def swept():
    return kit.sweep_cases(cases(), stride=STRIDE, seed=SEED, most=MOST, every=EVERY)


@pytest.mark.parametrize("key", list(cases()))
def test_each_failed_allocation_is_named_or_answered_and_the_server_goes_on(swept, key):
    bad = []
    for mode, out in swept[key].items():
        assert out["count"] > 0, (mode, out["ref"])
        bad += [f"{key} ({mode}): {line}" for line in kit.faults(out)]
    assert bad == [], "\n".join(bad[:40])


# ---- the interpreter's state of the threads that run ticks -------------------

HERE = os.path.dirname(os.path.abspath(__file__))
CHILD_ENV = sanitizer_kit.child_env(dict(os.environ, PYTHONPATH=os.pathsep.join([kit.MODULE_DIR, HERE])))

# A served App with a 10 Hz timer whose tick writes "t" and returns a page;
# from the `first`-th on, every allocation of the interpreter fails (any
# thread), either once a tick has run ("ticking") or from before the server
# starts ("starting"). The main thread waits in a read that allocates
# nothing; the parent lets it go once ticks have run or failed since, and it
# takes the failures away and asks for a tick with a new session.
SEATED = r'''
import json, os, sys, threading
import _testcapi
import korvanth as k
import webapp_client as wc

first, when = int(sys.argv[1]), sys.argv[2]
app = k.App("seats")
app.chart("live", "")
app.interval(0.1, "live", lambda: os.write(1, b"t\n") and "tick")
# Served and stopped once, so that what a first serve registers is there.
wc.serve(app)
app.stop()
hold = open(0, "rb", buffering=0)
gate = bytearray(1)
rm = _testcapi.remove_mem_hooks
raised = []
if when == "ticking":
    port = wc.serve(app)
    c = wc.WsClient(port)
    c.sync()
    os.write(1, b"armed\n")
    _testcapi.set_nomemory(first, 0)
else:
    port = wc.free_port()
    go = threading.Lock()
    go.acquire()

    def run():
        go.acquire()
        try:
            _testcapi.set_nomemory(first, 0)
            app.serve(port)
        except BaseException as e:
            raised.append(e)

    threading.Thread(target=run, daemon=True).start()
    os.write(1, b"armed\n")
    go.release()
hold.readinto(gate)
rm()
for e in raised:
    print("serve raised %s: %s" % (type(e).__name__, e), flush=True)
    port = wc.serve(app)
c = wc.WsClient(port)
c.sync()
while True:
    op, payload, _ = c.recv_frame()
    if op == 1 and json.loads(payload).get("id") == "live-wrap":
        break
os.write(1, b"served\n")
os._exit(0)
'''


def seated(first, when, wait=60.0):
    """(exit status, what the child wrote, its stderr's end)."""
    import select
    import subprocess
    import sys
    import time
    p = subprocess.Popen([sys.executable, "-c", SEATED, str(first), when], stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=CHILD_ENV)
    out = err = b""
    let_go = False
    deadline = time.monotonic() + wait
    open_ = [p.stdout, p.stderr]
    while open_ and time.monotonic() < deadline:
        ready, _, _ = select.select(open_, [], [], 0.5)
        for f in ready:
            d = os.read(f.fileno(), 1 << 16)
            if not d:
                open_.remove(f)
            elif f is p.stdout:
                out += d
            else:
                err += d
        # three ticks have run since the failures began (the first may have
        # entered the interpreter before), or one has said it failed
        if not let_go and b"armed\n" in out and (out.split(b"armed\n", 1)[1].count(b"t\n") >= 3 or err.strip()):
            try:
                p.stdin.write(b"x")
                p.stdin.flush()
            except BrokenPipeError:
                pass
            let_go = True
    p.kill()
    o, e = p.communicate()
    return p.returncode, (out + o).decode(errors="replace"), (err + e).decode(errors="replace")[-1500:]


FIRST_FAILING = [1, 2, 3, 5, 8, 20, 60]


@pytest.mark.parametrize("when", ["ticking", "starting"])
@pytest.mark.parametrize("first", FIRST_FAILING)
def test_no_thread_of_the_server_first_enters_the_interpreter_when_memory_is_short(first, when):
    code, out, err = seated(first, when)
    assert code == 0 and "served" in out, (code, out[-300:], err)
    for line in out.splitlines():
        if line.startswith("serve raised"):
            assert kit.NAMED.search(line) and line.startswith("serve raised MemoryError"), line


# ---- threads started before the address space ran short ----------------------

# A process whose data pool ran once with room to spare, then its limit
# lowered at once to just past what it maps, and more work on the pool: the
# pool's threads, started before, find their thread-local block and stacks
# there already, and none is started later where it would not fit (the
# pool went on starting the threads its first loop asked for, and the C
# library or the pool ended the process: "cannot allocate memory for
# thread-local data", "pthread_create has failed"). It lives, whatever the
# work answers.
STARTED_BEFORE = r'''
import resource, sys
import korvanth as k

margin = int(sys.argv[1]) << 20


def mapped():
    with open("/proc/self/status") as f:
        return next(int(l.split()[1]) for l in f if l.startswith("VmSize:")) << 10


frame = k.KorvDFrame({"a": [float(i % 97) for i in range(300000)], "b": [float(i % 13) for i in range(300000)]})
frame.describe()
resource.setrlimit(resource.RLIMIT_AS, (mapped() + margin, resource.RLIM_INFINITY))
for i in range(20):
    try:
        more = k.KorvDFrame({"a": [float(j % 97) for j in range(200000 + i * 1000)]})
        more.describe()
        more.sort_values("a")
    except MemoryError:
        pass
print("lived", flush=True)
'''
MARGINS_MB = [1, 2, 3, 5, 8]
REPEATS = 8


def started_before(margin):
    import subprocess
    import sys
    p = subprocess.run([sys.executable, "-c", STARTED_BEFORE, str(margin)], capture_output=True, text=True,
                       env=CHILD_ENV, timeout=600)
    return p.returncode, p.stdout.strip(), p.stderr[-600:]


@pytest.mark.parametrize("margin", MARGINS_MB)
def test_threads_started_before_a_limit_never_end_the_process_under_it(margin):
    with ThreadPoolExecutor(max_workers=REPEATS) as pool:
        runs = list(pool.map(started_before, [margin] * REPEATS))
    died = [r for r in runs if r[0] != 0 or r[1] != "lived"]
    assert died == [], died


# ---- what a shortage of the App and LiveStream says ---------------------------

# A page of 72 MB pushed (to no session, or to a served one) and 1.5 million
# points given to a LiveStream, under limits where some fit and some do not:
# each answers or raises MemoryError naming the method, never MemoryError('').
TOO_BIG = r'''
import resource, sys
import korvanth as k
import webapp_client as wc

what, limit = sys.argv[1], int(sys.argv[2]) << 20
xs = [i * 0.5 for i in range(1_500_000)]
ys = [float(i % 100) for i in range(1_500_000)]
page = "<!doctype html><html><body>" + 'say "hi" ' * 8_000_000 + "</body></html>"
app = k.App("big")
app.chart("o", "")
stream = k.LiveStream(max_points=2_000_000)
if what == "push to a session":
    c = wc.WsClient(wc.serve(app))
    c.sync()
resource.setrlimit(resource.RLIMIT_AS, (limit, resource.RLIM_INFINITY))
try:
    if what == "extend":
        stream.extend(xs, ys)
    else:
        app.push("o", page)
    print("answered")
except MemoryError as e:
    print("MemoryError: " + str(e))
'''
TOO_BIG_ROWS = [(what, mb) for what in ("push", "push to a session", "extend") for mb in (150, 200, 260, 320, 480)]


@pytest.mark.parametrize("what, mb", TOO_BIG_ROWS)
def test_a_too_big_push_or_extend_names_what_failed(what, mb):
    import subprocess
    import sys
    p = subprocess.run([sys.executable, "-c", TOO_BIG, what, str(mb)], capture_output=True, text=True, env=CHILD_ENV,
                       timeout=600)
    assert p.returncode == 0, (p.returncode, p.stderr[-1500:])
    said = p.stdout.strip().splitlines()[-1]
    method = "LiveStream.extend()" if what == "extend" else "App.push()"
    assert said in ("answered", "MemoryError: korvanth: %s failed (memory ran out)" % method), said


def test_the_sanitizer_table_names_tests_that_exist():
    assert set(NOT_SANITIZED) <= {n for n in globals() if n.startswith("test_")}
