"""Failing every allocation of a call in turn.

The module, imported with KORVANTH_ALLOC_FAULTS set, has the switch
`_fail_alloc(n, every=False)`: the n-th allocation of the library after it
is set fails as if memory ran out (with `every`, each one after it too);
`_fail_alloc(0)` turns it off; each setting answers how many allocations
were asked for since the last. A case is a text of Python that defines
`call()` (the call under test; its answer is compared, page ids aside, a
Chart by its page) and may define `warm()` (work the process does before
it), `state()` (what the call changes, read after it: a call that fails
must leave it as it was before or as the call leaves it) and `undo()`
(brings that state back after each call, for a call whose answer depends
on it). It runs

- cold: a child interpreter that never calls the engine forks one process
  per case, which runs the case's text and then forks one process per
  failed allocation, so that each call meets a process whose pools and
  servers never ran (the case's text itself should not draw: what it needs
  drawn is made beforehand and given as text);
- warm: a child interpreter runs `warm()` (without one: the call itself,
  and once a process a frame kernel on the pool), then fails each
  allocation in turn in that same process, its threads alive; a process
  that dies is started again past the allocation that ended it, and the
  death is the answer.

For each failed allocation the call must live and either answer as it does
without the failure or raise MemoryError("korvanth: <what> failed (...)")
naming what failed; then a second call, with nothing failing, must answer
as the first did. A failed allocation whose call does not come back within
`hang` seconds answers "hang". The interpreter's own allocations are failed
the same way, one at a time, with `_testcapi.set_nomemory`, where `call` is
a builtin (or a functools.partial of one), so that only the call allocates
under it: the first `interp` of them.

`picks` chooses the allocations: every `stride`-th from an offset `seed`
(CI takes a stride; the bench takes them all, stride 1), the first and the
last always. `every` lists the allocations from which on every allocation
fails (a shortage that lasts): a number is that allocation, a fraction
(0 < f < 1) that share of the call's count.

sweep(case, ...) runs one case; sweep_many({key: case}, ...) runs many, a
few to a child interpreter and several children side by side, and answers
{key: what sweep would}. `build` names the module's build: None for the one
this interpreter imported, "earlier" or "earlier2" for the earlier build's
files. faults(out) lists what breaks the rule."""
import json
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import korvanth
import sanitizer_kit

HERE = os.path.dirname(os.path.abspath(__file__))
MODULE_DIR = os.path.dirname(os.path.abspath(korvanth.__file__))
# A MemoryError that names what failed.
NAMED = re.compile(r"korvanth: \S.* failed \(.+\)", re.S)
# Interpreter allocations a call makes are few (its arguments, its answer,
# an exception): the first ones are failed, one at a time.
INTERP_AT = 48
# Seconds one failed allocation's call may take before it counts as hung
# (generous: CI runs on a loaded machine).
HANG = 120

_CHILD = r'''
import gc, hashlib, json, os, re, select, signal, sys, time, types
import korvanth

spec = json.loads(sys.stdin.readline())
# What the calls print goes to stderr: stdout carries the answers alone.
OUT = os.dup(1)
os.dup2(2, 1)
# Ids of a page's elements carry counters (zkp12, csbg-4, pw-glow4), some
# answers a seed and a script's nonce is new each time; the rest must not
# differ.
IDS = re.compile(r"(?<=[A-Za-z_-])[0-9]+|\b[0-9a-f]{16,}\b|[A-Za-z0-9+/]{22}==")
call = state = undo = None


def norm(v):
    if isinstance(v, korvanth.Chart):
        v = v.html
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


# Texts already judged, by the digest of their bytes: a page the same to
# the byte as the reference's (or as its next call's) needs no pass over
# its ids, which for a page of tens of megabytes takes a second.
KNOWN = {}
last_raw = None


def judged(got, exc):
    global last_raw
    last_raw = None
    if exc is None:
        text = got.html if isinstance(got, korvanth.Chart) else got
        if isinstance(text, str):
            last_raw = hashlib.sha1(text.encode("utf-8", "surrogatepass")).hexdigest()
            if last_raw in KNOWN:
                return ["ok", KNOWN[last_raw]]
        return ["ok", hashlib.sha1(json.dumps(norm(got)).encode("utf-8", "surrogatepass")).hexdigest()]
    return [type(exc).__name__, str(exc)[:300]]


def run(at=0, every=False, counted=None):
    # Only the call runs with the switch set: what judges its answer
    # allocates with nothing failing. With `counted` (a list), the call's
    # allocations are counted into it.
    got = exc = None
    if at or counted is not None:
        korvanth._fail_alloc(at or 1 << 62, every)
    try:
        got = call()
    except BaseException as e:
        exc = e
    finally:
        if at or counted is not None:
            n = korvanth._fail_alloc(0)
            if counted is not None:
                counted.append(n)
    try:
        return judged(got, exc)
    finally:
        del got, exc


def now():
    # the state the case reads after a call (None: it reads none)
    if state is None:
        return None
    try:
        return judged(state(), None)
    except BaseException as e:
        return judged(None, e)


def undone():
    # brings back the state of before the call, for a call whose answer
    # depends on it (an add answers False the second time)
    if undo is not None:
        undo()


def one(at, every=False):
    first = run(at, every)
    seen = now()
    undone()
    gc.collect()
    info = {"every": True} if every else {}
    if seen is not None:
        info["state"] = seen
    second = run()
    undone()
    return [at, first, second, info]


def interp(at):
    # Only the call itself runs while the hook is set (a builtin, or a
    # partial of one): nothing of this harness allocates under it.
    # The module's own allocations are counted meanwhile: one that made
    # none failed before the call reached it or after it answered (the
    # interpreter boxing len()'s answer, say), which is not the module's.
    import _testcapi
    got = exc = None
    korvanth._fail_alloc(1 << 62)
    _testcapi.set_nomemory(at, at + 1)
    try:
        got = call()
    except BaseException as e:
        exc = e
    finally:
        _testcapi.remove_mem_hooks()
    ours = korvanth._fail_alloc(0)
    first = judged(got, exc)
    del got, exc
    seen = now()
    undone()
    gc.collect()
    second = run()
    undone()
    info = {"module": ours}
    if seen is not None:
        info["state"] = seen
    return [-at - 1, first, second, info]


def say(obj):
    data = (json.dumps(obj) + "\n").encode()
    while data:
        data = data[os.write(OUT, data):]


def count():
    before = now()
    counted = []
    ref = run(counted=counted)
    n, known = counted[0], [[last_raw, ref[1]]]
    after = now()
    undone()
    # and a second time, as each failed call's next call runs: its page's
    # ids run on from the first's
    again = run()
    known.append([last_raw, again[1]])
    undone()
    return n, ref, [before, after], known


def picks(n, upto=None):
    # every stride-th from the seed's offset, the stride widened to keep
    # `most` picks at most; the first and the last always
    stride, seed, most = spec["stride"], spec["seed"], spec.get("most")
    if most:
        stride = max(stride, -(-n // most))
    at = set(range(1 + seed % stride, n + 1, stride))
    at.update(x for x in (1, n) if x >= 1)
    return sorted(at)


def lasting(n):
    out = set()
    for e in spec.get("every", []):
        a = max(1, int(n * e + 0.999)) if isinstance(e, float) and 0 < e < 1 else int(e)
        if 1 <= a <= n:
            out.add(a)
    return sorted(out)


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
    chunks, until, hung = [], time.monotonic() + spec["hang"], False
    while True:
        ready, _, _ = select.select([r], [], [], max(0.0, until - time.monotonic()))
        if not ready:
            hung = True
            os.kill(pid, signal.SIGKILL)
            break
        d = os.read(r, 1 << 16)
        if not d:
            break
        chunks.append(d)
    os.close(r)
    _, st = os.waitpid(pid, 0)
    data = b"".join(chunks)
    if hung:
        return [at, ["hang", "no answer in %d s" % spec["hang"]], None]
    if os.WIFSIGNALED(st):
        return [at, ["signal %d" % os.WTERMSIG(st), ""], None]
    if not data:
        return [at, ["exit %d" % os.WEXITSTATUS(st), ""], None]
    return json.loads(data)


def setup(text):
    global call, state, undo
    ns = {"korvanth": korvanth, "k": korvanth, "__name__": "case"}
    exec(text, ns)
    call, state, undo = ns["call"], ns.get("state"), ns.get("undo")
    return ns


def cold_case(key, text):
    setup(text)
    got = forked(lambda _: list(count()), 0)
    if len(got) != 4:  # the call died, hung or failed with nothing failing
        say({"key": key, "count": 0, "ref": ["count: " + got[1][0], got[1][1]]})
        return
    n, ref, states, known = got
    KNOWN.update((raw, digest) for raw, digest in known if raw is not None)
    say({"key": key, "count": n, "ref": ref, "states": states})
    for at in picks(n):
        say({"key": key, "r": forked(one, at)})
    for at in lasting(n):
        say({"key": key, "r": forked(lambda a: one(a, True), at)})
    if spec.get("interp") and not isinstance(call, types.FunctionType):
        for at in picks(spec["interp"]):
            say({"key": key, "r": forked(interp, at - 1)})


if spec["mode"] == "cold":
    for key, text in spec["cases"]:
        # each case in a process of its own, so that no case warms another
        pid = os.fork()
        if pid == 0:
            try:
                cold_case(key, text)
            except BaseException as e:
                say({"key": key, "count": 0, "ref": ["harness", repr(e)[:300]]})
            os._exit(0)
        os.waitpid(pid, 0)
else:
    first_case, start = spec.get("start", [0, 0])
    for i, (key, text) in enumerate(spec["cases"]):
        if i < first_case:
            continue
        ns = setup(text)
        if "warm" in ns:
            ns["warm"]()
        else:
            call()
            undone()
            if i == first_case and hasattr(korvanth, "KorvDFrame"):
                # the pool runs once in each process
                korvanth.KorvDFrame({"a": [float(i % 97) for i in range(300000)]}).describe()
        n, ref, states, _ = count()
        say({"key": key, "count": n, "ref": ref, "states": states})
        for at in picks(n):
            if i == first_case and at < start:
                continue
            say({"trying": [i, at]})
            say({"key": key, "r": one(at)})
        say({"done": i})
'''


def module_dir(build=None):
    if build is None:
        return MODULE_DIR
    import earlier_kit
    return earlier_kit.module_dir(build)


def _env(build):
    env = dict(os.environ)
    env["KORVANTH_ALLOC_FAULTS"] = "1"
    env["PYTHONPATH"] = os.pathsep.join([module_dir(build), HERE])
    return sanitizer_kit.child_env(env)


def _run(spec, build, timeout, quiet):
    """(status, JSON lines, stderr) of one child; status "timeout" where it
    wrote no line within `quiet` seconds or did not end within `timeout`
    (its lines so far are kept)."""
    import select
    import tempfile
    import time
    with tempfile.TemporaryFile() as err:
        p = subprocess.Popen([sys.executable, "-c", _CHILD], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=err, env=_env(build))
        p.stdin.write((json.dumps(spec) + "\n").encode())
        p.stdin.close()
        lines, buf, end = [], b"", time.monotonic() + timeout
        fd = p.stdout.fileno()
        rc = None
        while True:
            wait = min(quiet, end - time.monotonic())
            ready = select.select([fd], [], [], max(0.0, wait))[0] if wait > 0 else []
            if not ready:
                p.kill()
                rc = "timeout"
                break
            d = os.read(fd, 1 << 16)
            if not d:
                break
            buf += d
            *done, buf = buf.split(b"\n")
            for line in done:
                if line.startswith(b"{"):
                    try:
                        lines.append(json.loads(line))
                    except ValueError:
                        pass  # cut short by the death of the child
        p.stdout.close()
        status = p.wait()
        err.seek(0)
        text = err.read().decode("utf-8", "replace")
    return (status if rc is None else rc), lines, text


def _gather(outs, lines):
    for l in lines:
        if "count" in l:
            # (a warm case started again past a death keeps what it had)
            outs.setdefault(l["key"], {"count": l["count"], "ref": l["ref"], "states": l.get("states"),
                                       "results": []})
        elif "r" in l:
            outs[l["key"]]["results"].append(l["r"])


def _harness(rc, err):
    return ["harness", f"status {rc}: {err[-600:]}"]


def _cold(cases, spec, build, timeout):
    rc, lines, err = _run(dict(spec, cases=cases), build, timeout, 4 * spec["hang"])
    outs = {}
    _gather(outs, lines)
    for key, _ in cases:
        outs.setdefault(key, {"count": 0, "ref": _harness(rc, err), "results": []})
    return outs


def _warm(cases, spec, build, timeout):
    outs, start = {}, [0, 0]
    while start[0] < len(cases):
        rc, lines, err = _run(dict(spec, cases=cases, start=start), build, timeout, spec["hang"])
        _gather(outs, lines)
        trying, done = None, start[0] - 1
        for l in lines:
            if "trying" in l:
                trying = l["trying"]
            elif "r" in l:
                trying = None
            elif "done" in l:
                done = l["done"]
        if rc == 0:
            break
        died = "hang" if rc == "timeout" else f"signal {-rc}" if rc < 0 else f"exit {rc}"
        last = err.strip().splitlines()[-1][:300] if err.strip() else ""
        if trying is None:
            # died between calls under test: setting a case up, warming it
            key = cases[done + 1][0]
            out = outs.setdefault(key, {"count": 0, "ref": _harness(rc, err), "results": []})
            if out["count"]:
                out["results"].append([0, [died + " between the calls", last], None])
            start = [done + 2, 0]
            continue
        i, at = trying
        outs[cases[i][0]]["results"].append([at, [died, last], None])
        start = [i, at + 1]
    for key, _ in cases:
        outs.setdefault(key, {"count": 0, "ref": ["harness", "never run"], "results": []})
    return outs


def sweep_many(cases, mode="cold", stride=1, seed=0, every=(), interp=0, build=None, workers=None, batch=8,
               hang=HANG, timeout=3600, most=None):
    """{key: {"count", "ref", "states", "results"}} of every case of `cases`
    ({key: case text}) run `mode`, `batch` cases to a child interpreter and
    `workers` children side by side; a batch holds cases of one group (the
    key up to its first space), so that a case that sets a process-wide
    setting only meets cases of its own kind in a warm process. `most`
    bounds the picks of one case (its stride widens past that)."""
    spec = {"mode": mode, "stride": stride, "seed": seed, "every": list(every), "interp": interp, "hang": hang,
            "most": most}
    chunks, last = [], None
    for item in cases.items():
        group = item[0].split(" ", 1)[0]
        if group != last or len(chunks[-1]) >= batch:
            chunks.append([])
            last = group
        chunks[-1].append(item)
    runner = _cold if mode == "cold" else _warm
    workers = workers or min(8, os.cpu_count() or 1)
    outs = {}
    with ThreadPoolExecutor(max_workers=workers) as pool:
        for got in pool.map(lambda c: runner(c, spec, build, timeout), chunks):
            outs.update(got)
    return {key: outs[key] for key in cases}


# What a case of a sweep's cases() may say besides its text.
CASE_DEFAULTS = {"build": None, "modes": ("cold", "warm"), "interp": True, "most": None, "lasting": True}


def case_options(case):
    """(text, options) of a value of cases(): a case's text, or a dict of
    its "case" text and the options of CASE_DEFAULTS ("build": None or
    "earlier"; "modes": the modes it runs; "interp": False where the
    interpreter's allocations are not failed; "most": fewer picks than the
    sweep's for a case whose call is slow; "lasting": False where no
    shortage that lasts is tried, for a call that could tell nothing under
    one, a served App's session)."""
    if isinstance(case, str):
        return case, dict(CASE_DEFAULTS)
    opts = dict(CASE_DEFAULTS)
    opts.update({k: v for k, v in case.items() if k != "case"})
    return case["case"], opts


def sweep_cases(cases, stride=1, seed=0, most=None, every=(), interp=INTERP_AT, workers=None, hang=HANG):
    """{key: {mode: out}} of the values of a cases() function ({key: case},
    see case_options), each run in its modes: cold with the interpreter's
    first `interp` allocations and the lasting shortages `every` besides,
    warm; every allocation picked as `stride`, `seed` and `most` say."""
    groups = {}
    for key, case in cases.items():
        text, opts = case_options(case)
        fewest = min(x for x in (most, opts["most"]) if x) if most or opts["most"] else None
        for mode in opts["modes"]:
            groups.setdefault((mode, opts["build"], bool(opts["interp"]), fewest, bool(opts["lasting"])), {})[key] = text
    outs = {key: {} for key in cases}
    for (mode, build, with_interp, fewest, lasts), part in groups.items():
        cold = mode == "cold"
        got = sweep_many(part, mode, stride, seed, every if cold and lasts else (),
                         interp if cold and with_interp else 0, build, workers, hang=hang, most=fewest)
        for key, out in got.items():
            outs[key][mode] = out
    return outs


def sweep(case, mode="cold", stride=1, seed=0, every=(), interp=0, timeout=1200, build=None, hang=HANG):
    """{"count": allocations of the call, "ref": its answer with nothing
    failing, "results": [[at, first answer, second answer], ...]} of the
    case run `mode`; `at` is the failed allocation (-k-1 for the interpreter's
    k-th; a fourth item "every" where each allocation from it on failed), an
    answer ["signal 6", ""] where the process died."""
    return sweep_many({"case": case}, mode, stride, seed, every, interp, build, workers=1, hang=hang,
                      timeout=timeout)["case"]


def faults(out):
    """Lines naming each failed allocation whose answer breaks the rule: the
    call lives, answers as without the failure or raises MemoryError naming
    what failed, leaves the state its case reads as it was before the call
    or as the call leaves it, and the next call answers as the first."""
    ref = out["ref"]
    bad = []
    if ref[0] != "ok":
        return [f"without a failure the call answers {ref}"]
    before, after = out.get("states") or (None, None)
    for r in out["results"]:
        at, first, second = r[:3]
        info = r[3] if len(r) > 3 and isinstance(r[3], dict) else {}
        where = (f"interpreter allocation {-at - 1}" if at < 0 else
                 f"every allocation from {at} of {out['count']} on" if info.get("every") else
                 f"allocation {at} of {out['count']}")
        kind, text = first
        if kind == "ok":
            if first != ref:
                bad.append(f"{where}: answered something else than without the failure (a failure passed as success)")
        elif kind == "MemoryError":
            # (the interpreter's own, where the module allocated nothing)
            if not NAMED.fullmatch(text) and not (at < 0 and info.get("module") == 0):
                bad.append(f"{where}: MemoryError({text!r}) names nothing")
        else:
            bad.append(f"{where}: {kind} {text}")
        if "state" in info:
            seen = info["state"]
            if seen != after and (kind == "ok" or seen != before):
                bad.append(f"{where}: left the state {seen} (before the call {before}, after it {after})")
        if second is not None and second != ref:
            bad.append(f"{where}: the next call answered {second}")
    return bad
