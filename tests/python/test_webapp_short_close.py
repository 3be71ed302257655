"""A served App that runs out of memory for good while a client's request
comes in answers the failure by name, and the client reads that answer
whole and then the end of the connection, never a reset: a server that
closes with the client's body still unread resets the connection, and a
client can lose the answer to it.

Each allocation of one request (a POST with a body of some tens of KB,
sent at once or with its tail after a pause) is made the first of a lasting
shortage in turn, in a server process of its own; CI takes every STRIDE-th from KORV_SWEEP_SEED (the first always),
KORV_SWEEP_WHOLE=1 takes them all. A shortage found at the acceptor or at
the connection's first records is answered after the server's retries
(two seconds)."""
import json
import os
import subprocess
import sys

import korvanth
import pytest
import sanitizer_kit
import webapp_client

HERE = os.path.dirname(os.path.abspath(__file__))
MODULE_DIR = os.path.dirname(os.path.abspath(korvanth.__file__))
WHOLE = os.environ.get("KORV_SWEEP_WHOLE") == "1"
STRIDE = 3
SEED = int(os.environ.get("KORV_SWEEP_SEED", "0"))
WAIT = 180.0  # seconds a child may take: generous on a loaded machine
# Shortages that leave the client unanswered rather than answered short,
# told by what the server says, with why. Such a client is never reset: it
# waits, and the request after the shortage is answered.
KNOWN = {
    "the server took its clients":
        "the shortage reached the acceptor's own wait before it took the client: it tries again every 25 ms "
        "and the client waits in the backlog, unanswered, for as long as the shortage lasts",
}

CHILD = r"""
import json, os, select, socket, sys, threading, time
import korvanth as k
import webapp_client as wc

BODY = 40000
REQUEST = (b"POST /x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: %d\r\n\r\n" % BODY) + b"a" * BODY
KNOWN = json.loads(sys.argv[2])
# The request at once, or its body's tail sent after a pause (still
# arriving as the server answers).
CUT = {"at once": len(REQUEST), "tail after a pause": 8192}[sys.argv[3]]
# What the server says goes on to stderr and is kept here.
said = []
r, w = os.pipe()
err = os.dup(2)
os.dup2(w, 2)


def keep():
    with os.fdopen(r, "rb") as f:
        for line in f:
            said.append(line.decode(errors="replace"))
            os.write(err, line)


threading.Thread(target=keep, daemon=True).start()


def ask(port, cut=len(REQUEST), wait=30.0):
    # What the server answered and how the connection ended; "known" where
    # the server said it cannot take the client, and nothing came.
    c = socket.create_connection(("127.0.0.1", port), timeout=wait)
    got, end = b"", "eof"
    try:
        c.sendall(REQUEST[:cut])
        if cut < len(REQUEST):
            time.sleep(0.3)
            c.sendall(REQUEST[cut:])
        c.settimeout(0.2)
        deadline = time.monotonic() + wait
        while True:
            try:
                d = c.recv(65536)
            except socket.timeout:
                # (the server may say it after an answer still on its way)
                if not got and any(t in l for l in said for t in KNOWN) and not select.select([c], [], [], 1.0)[0]:
                    end = "known"
                    break
                if time.monotonic() > deadline:
                    raise
                continue
            if not d:
                break
            got += d
    except OSError as e:
        end = type(e).__name__
    finally:
        c.close()
    return got.decode("latin-1"), end


app = k.App("short")
app.chart("o", "")
port = wc.serve(app)
ask(port)  # the server's first request makes what every later one reuses
k._fail_alloc(1 << 62)
plain = ask(port, CUT)
count = k._fail_alloc(0)
at = int(sys.argv[1])
out = {"count": count, "plain": plain}
if at:
    k._fail_alloc(at, True)
    out["short"] = ask(port, CUT)
    k._fail_alloc(0)
    out["after"] = ask(port)
print(json.dumps(out))
"""


SHAPES = ("at once", "tail after a pause")


def run(at, shape):
    env = sanitizer_kit.child_env(
        dict(os.environ, PYTHONPATH=os.pathsep.join([MODULE_DIR, HERE]), KORVANTH_ALLOC_FAULTS="1"))
    p = subprocess.run([sys.executable, "-c", CHILD, str(at), json.dumps(list(KNOWN)), shape], env=env, capture_output=True, text=True, timeout=WAIT)
    assert p.returncode == 0, p.stderr[-2000:]
    return json.loads(p.stdout.strip().splitlines()[-1])


NOT_FOUND = "HTTP/1.1 404 Not Found"
SHORT = ("HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 46\r\n"
         "Connection: close\r\n\r\nkorvanth: the request failed (memory ran out)\n")


def picks(count):
    ats = range(1, count + 1)
    if WHOLE:
        return list(ats)
    return sorted({1} | set(ats[SEED % STRIDE::STRIDE]))


@pytest.fixture(scope="module")
def swept():
    """{shape: (allocations of its request, {allocation: what the child saw})}."""
    return webapp_client.each_allocation(run, SHAPES, picks, workers=6)


@pytest.mark.parametrize("shape", SHAPES)
def test_a_short_answer_reaches_its_client_whole_before_the_end(swept, shape):
    count, got = swept[shape]
    wrong = {}
    for at, r in got.items():
        assert r["plain"][1] == "eof" and r["plain"][0].startswith(NOT_FOUND), r["plain"]
        answer, end = r["short"]
        if end == "known":
            continue
        if answer.startswith(NOT_FOUND) and end == "eof":
            continue  # past the request's last allocation
        if (answer, end) != (SHORT, "eof"):
            wrong[at] = (answer[:60], end)
    assert not wrong, "of %d allocations, answered otherwise: %r" % (count, wrong)


@pytest.mark.parametrize("shape", SHAPES)
def test_the_server_goes_on_after_the_shortage(swept, shape):
    _, got = swept[shape]
    for at, r in got.items():
        answer, end = r["after"]
        assert answer.startswith(NOT_FOUND) and end == "eof", (at, answer[:60], end)
