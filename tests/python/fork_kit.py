"""Work run in a process forked for it, as the children of the memory
sweeps run each call: a call that ends its process is seen by its parent as
the signal or exit status it ended with, and a call made in a fork starts
from the state its parent left (a pool that has never run, nothing thrown)."""
import json
import os
import select
import time


def call_answer(call):
    """("page", its length, its hash) of call(), ("empty", 0, "") for an
    empty page, or (the exception's name, 0, its text)."""
    try:
        page = call()
        # (the str hash allocates nothing; forked children share its seed)
        return ("page", len(page), str(hash(page))) if page else ("empty", 0, "")
    except MemoryError as e:
        return ("MemoryError", 0, str(e))
    except BaseException as e:
        return (type(e).__name__, 0, str(e)[:300])


def in_fork(work, wait=None):
    """What work() returns (a dict, read back as JSON) in a process forked
    for it, or how that process ended: {"answer": "signal N"}, {"answer":
    "exit N"} when it gave no answer, {"answer": "no end in N s"} when it
    was still running `wait` seconds on (and was killed then)."""
    r, w = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(r)
        try:
            out = work()
        except BaseException as e:
            out = {"answer": "child failed: " + repr(e)[:200]}
        os.write(w, json.dumps(out).encode())
        os._exit(0)
    os.close(w)
    data = b""
    deadline = None if wait is None else time.monotonic() + wait
    while deadline is None or time.monotonic() < deadline:
        if select.select([r], [], [], 0.5)[0]:
            d = os.read(r, 65536)
            if not d:
                break
            data += d
    os.close(r)
    while True:
        done, st = os.waitpid(pid, os.WNOHANG)
        if done:
            break
        if deadline is not None and time.monotonic() > deadline:
            os.kill(pid, 9)
            os.waitpid(pid, 0)
            return {"answer": "no end in %d s" % wait}
        time.sleep(0.01)
    if os.WIFSIGNALED(st):
        return {"answer": "signal %d" % os.WTERMSIG(st)}
    if not data:
        return {"answer": "exit %d" % os.WEXITSTATUS(st)}
    return json.loads(data)
