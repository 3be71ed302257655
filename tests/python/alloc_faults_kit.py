"""Failing every allocation of a call in turn.

The module, imported with KORVANTH_ALLOC_FAULTS set, has the switch
`_fail_alloc(n, every=False)`: the n-th allocation of the library after it
is set fails as if memory ran out (with `every`, each one after it too);
`_fail_alloc(0)` turns it off; each setting answers how many allocations
were asked for since the last. A case is a text of Python that defines
`call()` (the call under test; its answer is compared, page ids aside) and
may define `warm()` (work the process does before it). It runs

- cold: a child interpreter runs the case's text, then forks one process
  per failed allocation, so that each call meets a process whose pools and
  servers never ran;
- warm: a child interpreter runs `warm()` (without one: the call itself
  and a frame kernel on the pool), then fails each allocation in turn in
  that same process, its threads alive; a process that dies is started
  again past the allocation that ended it, and the death is the answer.

For each failed allocation the call must live and either answer as it does
without the failure or raise MemoryError("korvanth: <what> failed (...)")
naming what failed; then a second call, with nothing failing, must answer
as the first did. The interpreter's own allocations are failed the same way,
one at a time, with `_testcapi.set_nomemory`, where `call` is a builtin (or
a functools.partial of one), so that only the call allocates under it.

`picks` chooses the allocations: every `stride`-th from an offset `seed`
(CI takes a stride; the bench takes them all, stride 1)."""
import json
import os
import re
import subprocess
import sys

import korvanth

HERE = os.path.dirname(os.path.abspath(__file__))
MODULE_DIR = os.path.dirname(os.path.abspath(korvanth.__file__))
# A MemoryError that names what failed.
NAMED = re.compile(r"korvanth: \S.* failed \(.+\)", re.S)
# Interpreter allocations a call makes are few (its arguments, its answer,
# an exception): the first ones are failed, one at a time.
INTERP_AT = 48

_CHILD = r'''
import gc, hashlib, json, os, re, sys
import korvanth

spec = json.loads(sys.stdin.readline())
ns = {"korvanth": korvanth, "k": korvanth, "__name__": "case"}
exec(spec["case"], ns)
call = ns["call"]
# Ids of a page's elements carry counters (zkp12, csbg-4, pw-glow4) and
# some answers a seed; the rest must not differ.
IDS = re.compile(r"(?<=[A-Za-z_-])[0-9]+|\b[0-9a-f]{16,}\b")


def norm(v):
    if isinstance(v, (bytes, bytearray, memoryview)):
        v = bytes(v).decode("latin-1")
    if isinstance(v, str):
        return IDS.sub("#", v)
    if isinstance(v, (list, tuple)):
        return [norm(x) for x in v]
    if isinstance(v, dict):
        return sorted([str(a), norm(b)] for a, b in v.items())
    if v is None or isinstance(v, (bool, int, float)):
        return v
    return norm(repr(v))


def judged(got, exc):
    if exc is None:
        return ["ok", hashlib.sha1(json.dumps(norm(got)).encode("utf-8", "surrogatepass")).hexdigest()]
    if isinstance(exc, MemoryError):
        return ["MemoryError", str(exc)[:300]]
    return [type(exc).__name__, str(exc)[:300]]


def answer():
    try:
        return judged(call(), None)
    except BaseException as e:
        return judged(None, e)


def one(at, every=False):
    korvanth._fail_alloc(at, every)
    try:
        first = answer()
    finally:
        korvanth._fail_alloc(0)
    gc.collect()
    return [at, first, answer()]


def interp(at):
    # Only the call itself runs while the hook is set (a builtin, or a
    # partial of one): nothing of this harness allocates under it.
    import _testcapi
    got = exc = None
    _testcapi.set_nomemory(at, at + 1)
    try:
        got = call()
    except BaseException as e:
        exc = e
    finally:
        _testcapi.remove_mem_hooks()
    first = judged(got, exc)
    del got, exc
    gc.collect()
    return [-at - 1, first, answer()]


def say(obj):
    sys.stdout.write(json.dumps(obj) + "\n")
    sys.stdout.flush()


def count():
    korvanth._fail_alloc(1 << 62)
    ref = answer()
    return korvanth._fail_alloc(0), ref


def picks(n):
    stride, seed = spec["stride"], spec["seed"]
    at = set(range(1 + seed % stride, n + 1, stride))
    at.update(x for x in (1, n) if x >= 1)  # the first and the last always
    return sorted(at)


def forked(fn, at):
    r, w = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(r)
        try:
            data = json.dumps(fn(at)).encode()
        except BaseException as e:
            data = json.dumps([at, ["harness", repr(e)[:300]], None]).encode()
        os.write(w, data)
        os._exit(0)
    os.close(w)
    chunks = []
    while True:
        d = os.read(r, 1 << 16)
        if not d:
            break
        chunks.append(d)
    os.close(r)
    _, st = os.waitpid(pid, 0)
    data = b"".join(chunks)
    if os.WIFSIGNALED(st):
        return [at, ["signal %d" % os.WTERMSIG(st), ""], None]
    if not data:
        return [at, ["exit %d" % os.WEXITSTATUS(st), ""], None]
    return json.loads(data)


if spec["mode"] == "cold":
    # counted in a child of its own, so that this process stays cold
    r, w = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(r)
        os.write(w, json.dumps(count()).encode())
        os._exit(0)
    os.close(w)
    got = b"".join(iter(lambda: os.read(r, 1 << 16), b""))
    _, st = os.waitpid(pid, 0)
    if not got:
        say({"count": 0, "ref": ["count died: status %d" % st, ""]})
        sys.exit(0)
    n, ref = json.loads(got)
    say({"count": n, "ref": ref})
    for at in picks(n):
        say(forked(one, at))
    for at in spec.get("every", []):
        if at <= n:
            say(forked(lambda a: one(a, True), at))
    import types
    if spec.get("interp") and not isinstance(call, types.FunctionType):
        for at in range(spec["interp"]):
            say(forked(interp, at))
else:
    if "warm" in ns:
        ns["warm"]()
    else:
        call()
        d = korvanth.KorvDFrame({"a": [float(i % 97) for i in range(300000)]}) if hasattr(korvanth, "KorvDFrame") else None
        if d is not None:
            d.describe()
    n, ref = count()
    say({"count": n, "ref": ref})
    start = spec.get("start", 0)
    for at in picks(n):
        if at < start:
            continue
        say({"trying": at})
        say(one(at))
'''


def _env():
    env = dict(os.environ)
    env["KORVANTH_ALLOC_FAULTS"] = "1"
    env["PYTHONPATH"] = os.pathsep.join([MODULE_DIR, HERE])
    return env


def _run(spec, timeout):
    p = subprocess.run([sys.executable, "-c", _CHILD], input=json.dumps(spec) + "\n", capture_output=True,
                       text=True, env=_env(), timeout=timeout)
    lines = [json.loads(l) for l in p.stdout.splitlines() if l.startswith(("{", "["))]
    return p.returncode, lines, p.stderr


def sweep(case, mode="cold", stride=1, seed=0, every=(), interp=0, timeout=1200):
    """{"count": allocations of the call, "ref": its answer with nothing
    failing, "results": [[at, first answer, second answer], ...]} of the
    case run `mode`; `at` is the failed allocation (-k-1 for the interpreter's
    k-th), an answer ["signal 6", ""] where the process died."""
    spec = {"case": case, "mode": mode, "stride": stride, "seed": seed, "every": list(every), "interp": interp}
    if mode == "cold":
        rc, lines, err = _run(spec, timeout)
        if not lines or "count" not in lines[0]:
            return {"count": 0, "ref": ["harness", f"status {rc}: {err[-600:]}"], "results": []}
        return {"count": lines[0]["count"], "ref": lines[0]["ref"], "results": lines[1:]}
    results, head, start = [], None, 0
    for _ in range(10000):
        spec["start"] = start
        rc, lines, err = _run(spec, timeout)
        if not lines or "count" not in lines[0]:
            return {"count": 0, "ref": ["harness", f"status {rc}: {err[-600:]}"], "results": results}
        head = head or lines[0]
        trying = None
        for l in lines[1:]:
            if isinstance(l, dict):
                trying = l["trying"]
            else:
                results.append(l)
                trying = None
        if trying is None:
            break
        died = f"signal {-rc}" if rc < 0 else f"exit {rc}"
        results.append([trying, [died, err.strip().splitlines()[-1][:300] if err.strip() else ""], None])
        start = trying + 1
    return {"count": head["count"], "ref": head["ref"], "results": results}


def faults(out):
    """Lines naming each failed allocation whose answer breaks the rule."""
    ref = out["ref"]
    bad = []
    if ref[0] != "ok":
        return [f"without a failure the call answers {ref}"]
    for at, first, second in out["results"]:
        where = f"interpreter allocation {-at - 1}" if at < 0 else f"allocation {at} of {out['count']}"
        kind, text = first
        if kind == "ok":
            if first != ref:
                bad.append(f"{where}: answered something else than without the failure (a failure passed as success)")
        elif kind == "MemoryError":
            if not NAMED.fullmatch(text):
                bad.append(f"{where}: MemoryError({text!r}) names nothing")
        else:
            bad.append(f"{where}: {kind} {text}")
        if second is not None and second != ref:
            bad.append(f"{where}: the next call answered {second}")
    return bad
