"""A chart call run under a ladder of address-space limits, each rung in a
process of its own: one child interpreter per catalog row imports the module
and holds the row's payload, then forks one process per rung, which sets its
limit, makes the call and says what it got. A rung that dies by a signal is
seen by its parent as such. The parent never calls into the engine itself,
so every rung starts with a pool that has never run, as a fresh process does."""
import json
import os
import subprocess
import sys

import catalog_kit
import korvanth

HERE = os.path.dirname(os.path.abspath(__file__))
MODULE_DIR = os.path.dirname(os.path.abspath(korvanth.__file__))
MB = 1 << 20
# Grown as far as the sweeps that found the aborts grew them: 10^5 items,
# their texts names of their own.
ITEMS = 10 ** 5

CHILD = r"""
import json, os, resource, sys, time
import korvanth

call, text = json.loads(sys.stdin.read())
steps = json.loads(sys.argv[1])
MB = 1 << 20


def status(key):
    with open("/proc/self/status") as f:
        return next(int(l.split()[1]) for l in f if l.startswith(key + ":")) << 10


def rung(limit):
    r, w = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(r)
        out = {}
        try:
            if limit:
                resource.setrlimit(resource.RLIMIT_AS, (limit, resource.RLIM_INFINITY))
            resident = status("VmRSS")
            started = time.monotonic()
            try:
                page = korvanth._korv_call(call, text)
                # (the str hash allocates nothing; forked rungs share its seed)
                got = ("page", len(page), str(hash(page))) \
                    if page else ("empty", 0, "")
            except MemoryError as e:
                got = ("MemoryError", 0, str(e))
            except BaseException as e:
                got = (type(e).__name__, 0, str(e)[:300])
            # the answer is said with the limit lifted (the hard one never was)
            resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
            # peak: what it mapped (a pool's threads map much they never
            # touch); grew: what it touched
            out = {"answer": got[0], "size": got[1], "text": got[2], "peak": status("VmPeak"),
                   "grew": status("VmHWM") - resident, "secs": time.monotonic() - started}
        except BaseException as e:
            out = {"answer": "child failed: " + repr(e)[:200]}
        os.write(w, json.dumps(out).encode())
        os._exit(0)
    os.close(w)
    data = b""
    while True:
        d = os.read(r, 65536)
        if not d:
            break
        data += d
    os.close(r)
    _, st = os.waitpid(pid, 0)
    if os.WIFSIGNALED(st):
        return {"answer": "signal %d" % os.WTERMSIG(st)}
    if not data:
        return {"answer": "exit %d" % os.WEXITSTATUS(st)}
    return json.loads(data)


base = status("VmSize")
free = rung(None)
limits = []
for s in steps:
    if s[0] == "ladder":
        # every `step` MB from just under what the call needs down to what
        # this interpreter maps already, `most` rungs at most (None: all),
        # and no more than the free call's time fits in `secs` (if given)
        _, step, most = s[:3]
        if len(s) > 3 and most is not None:
            most = max(1, min(most, int(s[3] / max(free.get("secs", 0), 1e-3))))
        top = (free.get("peak", base) // (step * MB)) * step * MB
        at = top if top < free.get("peak", base) else top - step * MB
        while at > base and (most is None or len(limits) < most):
            limits.append(at)
            at -= step * MB
    elif s[0] == "base":
        limits.append(base)
    elif s[0] == "above base":
        # `most` rungs every `step` MB up from what this interpreter maps,
        # where a call runs out part-way through reading or writing
        _, step, most = s[:3]
        if len(s) > 3:
            most = max(1, min(most, int(s[3] / max(free.get("secs", 0), 1e-3))))
        limits.extend(base + k * step * MB for k in range(most, 0, -1) if base + k * step * MB < free.get("peak", 0))
    elif s[0] == "at":
        limits.append(s[1] * MB)
rungs = [[l, rung(l)] for l in limits]
print(json.dumps({"base": base, "free": free, "rungs": rungs}))
"""


def row_payload(family, variant, items=ITEMS):
    call, payload = catalog_kit.demo_call(family, variant)
    payload = catalog_kit.payload_with_variant(family, variant, payload)
    return call, catalog_kit.grown(payload, items, distinct=True)


def climb(family, variant, steps, items=ITEMS, timeout=1800):
    """{"base", "free", "rungs": [[limit, answer], ...]} of one catalog row;
    `steps` lists ["ladder", step MB, most rungs or None, seconds] (down
    from the need; no more rungs than the free call's time fits in the
    seconds, when given), ["above base", step MB, rungs, seconds] (up
    from the interpreter's own, bounded the same way), ["at", MB] and
    ["base"], the rungs in that order."""
    call, payload = row_payload(family, variant, items)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([MODULE_DIR, HERE]))
    try:
        p = subprocess.run([sys.executable, "-c", CHILD, json.dumps(steps)],
                           input=json.dumps([call, json.dumps(payload)]), capture_output=True, text=True, env=env,
                           timeout=timeout)
    except subprocess.TimeoutExpired:
        return {"error": "no answer in %d s" % timeout}
    if p.returncode != 0 or not p.stdout.strip():
        return {"error": (p.stderr or "")[-1500:] or "exit %d" % p.returncode}
    out = json.loads(p.stdout.strip().splitlines()[-1])
    out["stderr"] = p.stderr[-3000:]
    return out


def faults(result):
    """What a row's rungs answered that is neither its page nor MemoryError,
    as (limit MB, answer) pairs."""
    if "error" in result:
        return [(None, result["error"])]
    free = result["free"]
    bad = []
    for limit, got in result["rungs"]:
        a = got.get("answer")
        if a == "MemoryError":
            # the text names what ran out
            if not (got["text"].startswith("korvanth: ") and " failed (" in got["text"]):
                bad.append((limit // MB, "MemoryError %r" % got["text"]))
        elif a != free.get("answer") or (a == "page" and got.get("text") != free.get("text")):
            bad.append((limit // MB, "%s (%s bytes) where free it was %s" % (a, got.get("size"), free.get("answer"))))
    return bad
