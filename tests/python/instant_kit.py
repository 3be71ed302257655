"""A chart call whose address-space limit falls at a chosen instant: one
child interpreter per catalog row imports the module and holds the row's
payload, grown, without calling into the engine (so nothing has been thrown
in it yet); it forks one process that makes the call free (its time and
answer), then one process per instant, in which a thread lowers the limit
to what the process maps at that instant plus a little room while the call
runs. Each says what the call answered, or its parent sees the signal or
the exit status it ended with."""
import json
import os
import subprocess
import sys

import ladder_kit

HERE = os.path.dirname(os.path.abspath(__file__))
MB = 1 << 20

CHILD = r"""
import json, os, resource, select, sys, threading, time
import korvanth

call, text, instants, wait = json.loads(sys.stdin.read())
INF = resource.RLIM_INFINITY


def mapped():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[0]) * resource.getpagesize()


def threads():
    return len(os.listdir("/proc/self/task"))


def attempt(at, room):
    r, w = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(r)
        out = {}
        try:
            if at is not None:
                def lower():
                    time.sleep(at)
                    resource.setrlimit(resource.RLIMIT_AS, (mapped() + room, INF))
                lowering = threading.Thread(target=lower)
                lowering.start()
            started = time.monotonic()
            try:
                page = korvanth._korv_call(call, text)
                got = ("page", len(page), str(hash(page))) if page else ("empty", 0, "")
            except MemoryError as e:
                got = ("MemoryError", 0, str(e))
            except BaseException as e:
                got = (type(e).__name__, 0, str(e)[:300])
            secs = time.monotonic() - started
            if at is not None:
                lowering.join()
            resource.setrlimit(resource.RLIMIT_AS, (INF, INF))
            out = {"answer": got[0], "size": got[1], "text": got[2], "secs": secs, "threads": threads()}
        except BaseException as e:
            out = {"answer": "child failed: " + repr(e)[:200]}
        os.write(w, json.dumps(out).encode())
        os._exit(0)
    os.close(w)
    data = b""
    deadline = time.monotonic() + wait
    while time.monotonic() < deadline:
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
        if time.monotonic() > deadline:
            os.kill(pid, 9)
            os.waitpid(pid, 0)
            return {"answer": "no end in %d s" % wait}
        time.sleep(0.05)
    if os.WIFSIGNALED(st):
        return {"answer": "signal %d" % os.WTERMSIG(st)}
    if not data:
        return {"answer": "exit %d" % os.WEXITSTATUS(st)}
    return json.loads(data)


free = attempt(None, 0)
secs = free.get("secs", 0.0)
print(json.dumps({"free": free, "tries": [[share, room, attempt(share * secs, room)] for share, room in instants]}))
"""


# The row's call and grown payload text, read from the build's own catalog
# in an interpreter of that build.
PAYLOAD = r"""
import json, sys
import ladder_kit
family, variant, items = json.loads(sys.stdin.read())
call, payload = ladder_kit.row_payload(family, variant, items)
print(json.dumps([call, json.dumps(payload)]))
"""


def run_row(family, variant, instants, module_dir, items=ladder_kit.ITEMS, timeout=1800):
    """{"free": answer, "tries": [[share, room, answer], ...]} of one catalog
    row of the build in module_dir: each instant is (share of the free call's
    time at which the limit falls, room in bytes it leaves past what is
    mapped then)."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([module_dir, HERE]))
    p = subprocess.run([sys.executable, "-c", PAYLOAD], input=json.dumps([family, variant, items]),
                       capture_output=True, text=True, env=env, timeout=600)
    if p.returncode != 0:
        return {"error": "no payload: " + p.stderr[-800:]}
    call, text = json.loads(p.stdout.strip().splitlines()[-1])
    # A late child waits for its call at most this long: the free call's
    # own time is unknown before it runs.
    wait = max(120, timeout // (len(instants) + 2))
    try:
        p = subprocess.run([sys.executable, "-c", CHILD], input=json.dumps([call, text, instants, wait]),
                           capture_output=True, text=True, env=env, timeout=timeout)
    except subprocess.TimeoutExpired:
        return {"error": "no answer in %d s" % timeout}
    if p.returncode != 0 or not p.stdout.strip():
        return {"error": (p.stderr or "")[-1500:] or "exit %d" % p.returncode}
    out = json.loads(p.stdout.strip().splitlines()[-1])
    out["stderr"] = p.stderr[-3000:]
    return out


def ended(answer):
    """Whether a try ended its process (a signal, an exit with no answer, or
    no end at all) rather than answering."""
    a = answer.get("answer", "")
    return a.startswith(("signal ", "exit ", "no end", "child failed"))


def faults(result):
    """What the tries of a row answered that is neither the free call's page
    nor a MemoryError naming what failed, as (share, room MB, answer)."""
    if "error" in result:
        return [(None, None, result["error"])]
    free = result["free"]
    bad = []
    if free.get("answer") not in ("page", "MemoryError"):
        bad.append((None, None, "free: %s" % free.get("answer")))
    for share, room, got in result["tries"]:
        a = got.get("answer")
        if a == "MemoryError":
            if not (got["text"].startswith("korvanth: ") and " failed (" in got["text"]):
                bad.append((share, room // MB, "MemoryError %r" % got["text"]))
        elif a != free.get("answer") or (a == "page" and got.get("text") != free.get("text")):
            bad.append((share, room // MB, "%s (%s bytes) where free it was %s" % (a, got.get("size"), free.get("answer"))))
    return bad
