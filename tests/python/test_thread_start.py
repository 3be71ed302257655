"""Threads the library starts hold what they need before their starter goes
on: a limit lowered the instant after a thread was asked to start, before
the thread has run, must not end the process.

Each kind of thread the library starts (as the module lists them) runs in a
child interpreter of each build: the child holds new threads of that kind at
their entry, starts one, lowers its address-space limit below what it maps
while the thread is held, lets it go, and only then lifts the limit again
and asks for an answer. The child must live and answer, or raise a
MemoryError naming what failed."""
import json
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import pytest

import earlier_kit
import korvanth

HERE = os.path.dirname(os.path.abspath(__file__))
BUILDS = (None,) + earlier_kit.FILES  # None: the module this interpreter imported
WAIT = 120  # seconds for a held thread to show up or go on (a loaded machine included)

# The child's frame: the trigger runs on the main thread (a main-thread
# server starts a thread of its own for its sockets), the watch on another.
CHILD = r'''
import json, os, resource, sys, threading, time
import korvanth as k
KIND, WAIT = sys.argv[1], float(sys.argv[2])
INF = resource.RLIM_INFINITY
out = os.fdopen(os.dup(1), "w")
os.dup2(2, 1)

def say(**kw):
    out.write(json.dumps(kw) + "\n")
    out.flush()
    os._exit(0)

def until(what, ok):
    deadline = time.monotonic() + WAIT
    while not ok():
        if time.monotonic() > deadline:
            say(failed="the %s thread was never %s" % (KIND, what))
        time.sleep(0.005)

def mapped():
    with open("/proc/self/status") as f:
        return next(int(l.split()[1]) << 10 for l in f if l.startswith("VmSize:"))

{trigger}

def watch():
    until("held", lambda: k._held_threads()[KIND][0] > 0)
    resource.setrlimit(resource.RLIMIT_AS, (mapped(), INF))  # nothing more maps
    k._hold_threads(None)
    until("let go", lambda: k._held_threads()[KIND][1] > 0)
    time.sleep(0.3)  # its first steps run short
    resource.setrlimit(resource.RLIMIT_AS, (INF, INF))
    try:
        say(answer=TRIGGER.answer())
    except MemoryError as e:
        say(memory=str(e))
    except Exception as e:
        say(failed=repr(e))

if not hasattr(k, TRIGGER.needs):
    say(lacks=TRIGGER.needs)
TRIGGER.warm()
k._hold_threads(KIND)
threading.Thread(target=watch, daemon=True).start()
try:
    TRIGGER.start()
except MemoryError as e:
    say(memory=str(e))
threading.Event().wait()  # the watch ends the process
'''

# What starts each kind, as a class with `needs` (what of the module it
# uses), warm() (work done before, with nothing held), start() (on the main
# thread; may block) and answer() (what the process answers once the limit
# is lifted).
_BIG_PAGE = r'''
class TRIGGER:
    needs = "_korv_call"
    @staticmethod
    def warm():
        pass
    DOC = json.dumps({"labels": ["c%d" % i for i in range(200000)], "values": [i % 97 for i in range(200000)]})
    @classmethod
    def start(cls):
        cls.kept = k._korv_call("build_bar_chart", cls.DOC)  # its big blocks go back as it is written
    @classmethod
    def answer(cls):
        return len(k._korv_call("build_bar_chart", cls.DOC)) == len(cls.kept)
'''
_CLUSTER = r'''
class TRIGGER:
    needs = "_korv_call"
    @classmethod
    def warm(cls):  # each pass starts its workers anew
        k._korv_call("build_dbscan_chart", cls.DOC)
    DOC = json.dumps({"x": [float(i % 97) for i in range(20000)], "y": [float(i % 89) for i in range(20000)],
                      "eps": 1.5, "min_samples": 3})
    @classmethod
    def start(cls):
        k._korv_call("build_dbscan_chart", cls.DOC)
    @classmethod
    def answer(cls):
        return "<canvas" in k._korv_call("build_dbscan_chart", cls.DOC)
'''
# The pool grows with the memory the library's work holds: a call of a
# million items holds enough for its loops to ask the pool library for
# workers, each held as it enters the arena, before its first task.
_POOL = r'''
class TRIGGER:
    needs = "_korv_call"
    DOC = json.dumps({"labels": ["c%d" % i for i in range(1000000)], "values": [i % 89 for i in range(1000000)]})
    @staticmethod
    def warm():
        pass
    @classmethod
    def start(cls):
        cls.kept = k._korv_call("build_bar_chart", cls.DOC)
    @classmethod
    def answer(cls):
        return len(k._korv_call("build_bar_chart", cls.DOC)) == len(cls.kept)
'''
# A main-thread server with a callback and a timer; the answer is a page
# and an event's answer over a session.
_APP = r'''
import socket
sys.path.insert(0, {here!r})
from webapp_client import WsClient, free_port, mask_frame, request
class TRIGGER:
    needs = "App"
    port = free_port()
    @staticmethod
    def warm():
        pass
    @classmethod
    def start(cls):
        app = k.App("t")
        app.text_input("t").chart("o", "")
        app.chart("live", "")
        app.add_callback(["t"], "o", lambda v: "ok " + v)
        app.interval(0.05, "live", lambda: "tick")
        threading.Thread(target=cls.client, daemon=True).start()
        app.serve(cls.port)
    @classmethod
    def client(cls):
        # Asks for what starts the thread kinds a session needs, without
        # waiting for their answers.
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            try:
                cls.ws = WsClient(cls.port)
                break
            except OSError:
                time.sleep(0.02)
        cls.ws.sock.sendall(mask_frame(1, b'{{"type":"event","id":"t","value":"1"}}'))
    @classmethod
    def answer(cls):
        page = request(cls.port, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").startswith(b"HTTP/1.1 200 OK")
        until("connected", lambda: hasattr(cls, "ws"))
        # The first event may have been dropped for want of memory, its
        # session closed with the cause: a new event must be answered, on a
        # new session where the old one was told.
        cls.ws.sock.sendall(mask_frame(1, b'{{"type":"event","id":"t","value":"2"}}'))
        got = set()
        told = False
        while got != {{"o", "live"}}:
            op, payload, _ = cls.ws.recv_frame()
            if op == 8:
                assert not told and payload[:2] == b"\x03\xf3" and b"memory ran out" in payload, payload
                told = True
                cls.ws = WsClient(cls.port)
                cls.ws.sock.sendall(mask_frame(1, b'{{"type":"event","id":"t","value":"2"}}'))
            if op == 1 and b'"html":"ok 2"' in payload:
                got.add("o")
            if op == 1 and b'"html":"tick"' in payload:
                got.add("live")
        return page
'''.format(here=HERE)

TRIGGERS = {
    "purge": _BIG_PAGE,
    "cluster": _CLUSTER,
    "pool": _POOL,
    "callback": _APP,
    "timer": _APP,
    "sockets": _APP,
    "pool watcher": _APP,
}
# CI runs the rows of these kinds; KORV_SWEEP_WHOLE=1 runs every row.
IN_CI = set(TRIGGERS)
WHOLE = os.environ.get("KORV_SWEEP_WHOLE") == "1"
# What a build lacks that a kind's start needs, and why that leaves the row out.
LACKING = {
    "App": "the earlier build (2.7.25) has no App: its servers' threads are the current build's alone",
}
# Kinds the sweep cannot start, and why.
SKIPPED = {
    "image export": "started from the native viewer's Export menu, reached only by clicks in a window on a "
                    "private X server; it starts through the same start_thread as the purge thread",
}


def child_env(build, faults=True):
    env = dict(os.environ)
    path = os.path.dirname(os.path.abspath(korvanth.__file__)) if build is None else earlier_kit.module_dir(build)
    env["PYTHONPATH"] = os.pathsep.join([path, HERE])
    if faults:
        env["KORVANTH_ALLOC_FAULTS"] = "1"
    return env


def kinds(build):
    """The kinds of thread the build starts, as its module lists them."""
    code = "import json, korvanth; print(json.dumps(sorted(korvanth._held_threads())))"
    p = subprocess.run([sys.executable, "-c", code],
                       capture_output=True, text=True, env=child_env(build), timeout=120)
    assert p.returncode == 0, p.stderr[-500:]
    return json.loads(p.stdout)


def run_child(kind, build):
    code = CHILD.replace("{trigger}", TRIGGERS[kind].strip())
    try:
        p = subprocess.run([sys.executable, "-c", code, kind, str(WAIT)], capture_output=True, text=True,
                           env=child_env(build), timeout=WAIT * 3)
    except subprocess.TimeoutExpired:
        return {"failed": "no answer in time"}
    lines = p.stdout.strip().splitlines()
    if p.returncode != 0 or not lines:
        return {"failed": "ended with %s: %s" % (p.returncode, p.stderr.strip()[-300:])}
    return json.loads(lines[-1])


@pytest.fixture(scope="module")
def outcomes():
    """{(kind, build): what its child answered}, the children side by side."""
    rows = [(kind, build) for build in BUILDS for kind in kinds(build) if kind in TRIGGERS and (WHOLE or kind in IN_CI)]
    with ThreadPoolExecutor(4) as pool:
        got = list(pool.map(lambda r: run_child(*r), rows))
    return dict(zip(rows, got))


@pytest.mark.parametrize("build", BUILDS)
def test_every_kind_is_started_or_named_as_skipped(build):
    listed = set(kinds(build))
    assert listed, "the module lists no thread kinds"
    assert listed == set(TRIGGERS) | set(SKIPPED)


def test_a_limit_lowered_before_a_new_thread_runs_leaves_the_process_alive(outcomes):
    bad = {f"{kind} ({build or 'current'})": got for (kind, build), got in outcomes.items()
           if got != {"answer": True} and not ("memory" in got and " failed (" in got["memory"])
           and not (build is not None and got.get("lacks") in LACKING)}
    assert not bad


# The plain case, with no hold: a limit lowered just after a call returns
# that started the purge thread on its way out (frames are the current
# build's).
PLAIN = r'''
import resource, time, korvanth as k
f = k.KorvDFrame({"a": ['say "hi" %d' % i for i in range(100000)], "b": list(range(100000))})
r = f.to_json()
with open("/proc/self/status") as s:
    vm = next(int(l.split()[1]) << 10 for l in s if l.startswith("VmSize:"))
resource.setrlimit(resource.RLIMIT_AS, (vm, resource.RLIM_INFINITY))
time.sleep(1)
resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
print(len(f.to_json()) == len(r))
'''


def test_a_limit_lowered_after_a_call_that_started_a_thread():
    p = subprocess.run([sys.executable, "-c", PLAIN], capture_output=True, text=True, env=child_env(None, False),
                       timeout=300)
    assert (p.returncode, p.stdout.strip()) == (0, "True"), p.stderr[-500:]
