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
import json, resource, sys, time
import korvanth
from fork_kit import call_answer, in_fork

call, text = json.loads(sys.stdin.read())
steps = json.loads(sys.argv[1])
MB = 1 << 20


def status(key):
    with open("/proc/self/status") as f:
        return next(int(l.split()[1]) for l in f if l.startswith(key + ":")) << 10


def measure(limit):
    if limit:
        resource.setrlimit(resource.RLIMIT_AS, (limit, resource.RLIM_INFINITY))
    resident = status("VmRSS")
    started = time.monotonic()
    got = call_answer(lambda: korvanth._korv_call(call, text))
    # the answer is said with the limit lifted (the hard one never was)
    resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
    # peak: what it mapped (a pool's threads map much they never touch);
    # grew: what it touched
    return {"answer": got[0], "size": got[1], "text": got[2], "peak": status("VmPeak"),
            "grew": status("VmHWM") - resident, "secs": time.monotonic() - started}


def rung(limit):
    return in_fork(lambda: measure(limit))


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
    return run_child(CHILD, [json.dumps(steps)], [call, json.dumps(payload)], MODULE_DIR, timeout)


def run_child(code, argv, item, module_dir, timeout):
    """The last line of a child interpreter running `code` with argv on the
    build in module_dir, `item` on its stdin as JSON, read as JSON with the
    end of its standard error beside it as "stderr"; {"error": ...} where
    the child failed."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([module_dir, HERE]))
    try:
        p = subprocess.run([sys.executable, "-c", code, *argv], input=json.dumps(item), capture_output=True,
                           text=True, env=env, timeout=timeout)
    except subprocess.TimeoutExpired:
        return {"error": "no answer in %d s" % timeout}
    if p.returncode != 0 or not p.stdout.strip():
        return {"error": (p.stderr or "")[-1500:] or "exit %d" % p.returncode}
    out = json.loads(p.stdout.strip().splitlines()[-1])
    out["stderr"] = p.stderr[-3000:]
    return out


def answer_fault(free, got):
    """What is wrong with a call's answer under a limit, next to the free
    call's: None for the free call's own page, or a MemoryError naming
    what ran out."""
    a = got.get("answer")
    if a == "MemoryError":
        # the text names what ran out
        if got["text"].startswith("korvanth: ") and " failed (" in got["text"]:
            return None
        return "MemoryError %r" % got["text"]
    if a != free.get("answer") or (a == "page" and got.get("text") != free.get("text")):
        return "%s (%s bytes) where free it was %s" % (a, got.get("size"), free.get("answer"))
    return None


def faults(result):
    """What a row's rungs answered that is neither its page nor MemoryError,
    as (limit MB, answer) pairs."""
    if "error" in result:
        return [(None, result["error"])]
    return [(limit // MB, bad) for limit, got in result["rungs"] if (bad := answer_fault(result["free"], got))]
