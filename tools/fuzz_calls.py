"""Hostile-call fuzzing by hand: every registered call and alias, fed mutated
catalog examples, and every Chart method fed hostile arguments, in worker
interpreters that are restarted when one dies. A crash, a sanitizer report, a
call that runs past its time, an internal fault or a page that grows hundreds
of times its payload is written down with the call and the payload that did
it, so it can be replayed. Number lists and matrices get missing values
(null, NaN, the infinities) at random places and, now and then, throughout.

Build the sanitizer variant beside the normal build, then run it for as long
as you have (an hour finds what a change broke):

    cmake -S . -B build-asan -G Ninja -DKORVANTH_SANITIZE="address;undefined" \\
          -DKORVANTH_TESTS=OFF -DKORVANTH_BENCH=OFF
    cmake --build build-asan -j4
    /usr/bin/python3 tools/fuzz_calls.py --module build-asan/python --minutes 60 --out /tmp/korv-fuzz

The sanitizer runtime is preloaded into the workers when the module needs it
(LD_PRELOAD of gcc's libasan.so); UBSan stops at its first report. Findings go
to <out>/findings.jsonl, one JSON object a line with the call, the mutation,
the kind and the tail of the worker's error output; the payload of each is in
<out>/payloads/<n>.json. Replay one with

    /usr/bin/python3 tools/fuzz_calls.py --module build-asan/python --replay /tmp/korv-fuzz/payloads/3.json

Threads: --threads N has each worker run N jobs at once, one a Python thread,
started together, so that calls draw and chart methods edit shared charts
while the engine works without the interpreter lock; run it on the plain and
on the sanitizer build. A crash is written down with its whole batch, and
--replay runs the batch at once again:

    /usr/bin/python3 tools/fuzz_calls.py --module build-asan/python --threads 4 --minutes 10

Injection sweep: --inject <dir> writes one page per catalog example whose every
text holds script or markup meant to run, and then loads each in headless
Chromium (tools/injection_sweep.mjs, playwright-core from tests/browser) and
reports every page where window.__pwned became set:

    /usr/bin/python3 tools/fuzz_calls.py --module build/python --inject /tmp/korv-inject
"""
import argparse
import json
import math
import os
import random
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

SCRIPT_TEXTS = [
    "</script><script>window.__pwned=1</script>",
    "\"><img src=x onerror=window.__pwned=1>",
    "'><svg onload=window.__pwned=1>",
    "</title></style></textarea><script>window.__pwned=1</script>",
    "<!--<script>window.__pwned=1//",
    "javascript:window.__pwned=1",
    "\\\"-alert(1)-\\\"",
    "');window.__pwned=1;//",
    "red;}</style><script>window.__pwned=1</script>",
    "url(javascript:window.__pwned=1)",
]
HUGE_NUMBERS = [-1, 0, 2 ** 31 - 1, 2 ** 31, 2 ** 32 + 1, 2 ** 53 + 1, 2 ** 63 - 1, 2 ** 64 - 1, -2 ** 63,
                1e308, -1e308, 5e-324, -0.0]
NONFINITE = [math.nan, math.inf, -math.inf, None]
SWAPS = [None, True, False, 0, -1, 1.5, "", "x", [], {}, [[]], [None], {"a": 1}, [1, "a", None], "1e999"]
# Option keys that size what a chart draws, tried with huge and negative counts.
SIZE_KEYS = ["width", "height", "bins", "n_bins", "levels", "max_icons_per_column", "icon_size", "units_per_icon",
             "font_size", "depth", "max_depth", "k", "n", "n_clusters", "grid_size", "resolution", "window",
             "max_words", "iterations", "bar_gap", "bargroup_gap", "corner_radius", "marker_size", "line_width",
             "decimate", "max_points", "n_init", "min_samples", "eps", "bandwidth", "rotation"]
ML_SEED = {
    "x": [[0.0, 1.0], [1.0, 0.5], [2.0, 2.5], [3.0, 1.0], [4.0, 3.5], [5.0, 2.0]],
    "y": [0, 1, 0, 1, 0, 1],
    "x_test": [[0.5, 0.5], [4.5, 3.0]],
    "data": [[0.0, 1.0], [1.0, 0.5], [2.0, 2.5], [3.0, 1.0]],
    "labels": [0, 1, 1, 0], "labels_true": [0, 1, 1, 0], "labels_pred": [0, 1, 0, 0],
    "y_true": [0, 1, 1, 0], "y_pred": [0.1, 0.9, 0.4, 0.2], "y_score": [0.1, 0.9, 0.4, 0.2],
    "n": 6, "k": 3, "n_components": 1, "n_estimators": 5, "n_neighbors": 2, "n_repeats": 2, "n_init": 2,
    "max_iter": 50, "alpha": 1.0, "alphas": [0.1, 1.0], "classes": [0, 1],
}
ML_NAMES = {
    "ml_fit_transform": ["MinMaxScaler", "RobustScaler", "MaxAbsScaler", "StandardScaler", "SimpleImputer",
                         "KBinsDiscretizer", "QuantileTransformer", "PowerTransformer", "PolynomialFeatures"],
    "ml_metric_score": ["accuracy", "f1", "roc_auc", "log_loss", "r2", "mean_squared_error", "silhouette"],
    "ml_metric_curve": ["roc_curve", "precision_recall_curve"],
}


# ---------------------------------------------------------------------------------------------- worker side

def decode(v):
    """Arguments travel as JSON; floats JSON cannot hold travel tagged."""
    if isinstance(v, dict) and set(v) == {"__float__"}:
        return float(v["__float__"])
    if isinstance(v, list):
        return [decode(x) for x in v]
    return v


def run_job(korvanth, charts, job):
    t = time.perf_counter()
    res = {"id": job["id"], "ok": True, "len": 0}
    try:
        if job["kind"] == "call":
            page = korvanth._korv_call(job["name"], job["payload"])
            res["len"] = len(page)
            if job.get("keep"):
                with open(job["keep"], "w", encoding="utf-8", errors="surrogatepass") as f:
                    f.write(page)
        else:
            base = charts.get(job["base"])
            if base is None:
                # Threads of a batch may race to make it: the one kept is the one all use after.
                base = charts.setdefault(job["base"],
                                         korvanth.Chart(korvanth._korv_call(job["base"], job["base_payload"])))
            got = getattr(base, job["method"])(*decode(job["args"]))
            res["len"] = len(got.html) if isinstance(got, korvanth.Chart) else len(repr(got))
    except BaseException as e:  # noqa: B902 - the fault class derives from BaseException
        res["ok"] = False
        res["error"] = f"{type(e).__name__}: {str(e)[:300]}"
    res["secs"] = time.perf_counter() - t
    return res


def run_batch(korvanth, charts, batch):
    """The jobs of a batch on a thread each, started together, so that calls
    and methods (on shared charts) run at once while the engine works without
    the interpreter lock."""
    import threading
    jobs = batch["jobs"]
    results = [None] * len(jobs)
    gate = threading.Barrier(len(jobs))

    def one(i):
        gate.wait()
        results[i] = run_job(korvanth, charts, jobs[i])

    threads = [threading.Thread(target=one, args=(i,)) for i in range(len(jobs))]
    for th in threads:
        th.start()
    for th in threads:
        th.join()
    return {"id": batch["id"], "ok": True, "results": results}


def worker():
    import korvanth
    charts = {}
    out = sys.stdout
    for line in sys.stdin:
        job = json.loads(line)
        res = run_batch(korvanth, charts, job) if job["kind"] == "batch" else run_job(korvanth, charts, job)
        out.write(json.dumps(res) + "\n")
        out.flush()


# ---------------------------------------------------------------------------------------------- parent side

def needs_asan(module_dir):
    so = os.path.join(module_dir, "korvanth.cpython-311-x86_64-linux-gnu.so")
    try:
        dyn = subprocess.run(["readelf", "-d", so], capture_output=True, text=True).stdout
        syms = subprocess.run(["nm", "-D", "--undefined-only", so], capture_output=True, text=True).stdout
    except OSError:
        return False
    return "libasan" in dyn or "__asan_init" in syms


def _memory_total_mb():
    try:
        with open("/proc/meminfo") as f:
            for line in f:
                if line.startswith("MemTotal:"):
                    return int(line.split()[1]) // 1024
    except OSError:
        pass
    return 16384


WORKER_MEMORY_MB = 16384


def module_env(module_dir, asan, **extra):
    """The environment of an interpreter that imports the module from module_dir."""
    env = dict(os.environ, PYTHONPATH=module_dir, **extra)
    env.pop("LD_PRELOAD", None)
    if asan:
        env["LD_PRELOAD"] = subprocess.run(["gcc", "-print-file-name=libasan.so"], capture_output=True,
                                           text=True).stdout.strip()
        # A request past what can be allocated fails as in the plain build (std::bad_alloc), not as a report.
        # Each worker gets its share of the machine, so a runaway call fails
        # in its worker instead of the kernel killing whatever is biggest.
        mb = WORKER_MEMORY_MB
        env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1:allocator_may_return_null=1:" \
                              f"max_allocation_size_mb={mb}:malloc_limit_mb={mb}"
        env["UBSAN_OPTIONS"] = "halt_on_error=1:print_stacktrace=1"
    return env


class Worker:
    def __init__(self, args, index):
        self.args, self.index = args, index
        self.err_path = os.path.join(args.out, f"worker{index}.stderr")
        self.proc = None

    def start(self):
        env = module_env(self.args.module, self.args.asan, HOME=self.args.home, PYTHONHASHSEED="0")
        self.err = open(self.err_path, "ab")
        self.proc = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--worker"], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=self.err, env=env, cwd=self.args.home,
                                     text=True, bufsize=1)

    def run(self, job, timeout):
        """(result or None, why) for one job; restarts the worker after a death."""
        if self.proc is None or self.proc.poll() is not None:
            self.start()
        offset = os.path.getsize(self.err_path)
        try:
            self.proc.stdin.write(json.dumps(job) + "\n")
            self.proc.stdin.flush()
        except BrokenPipeError:
            pass
        end = time.monotonic() + timeout
        ready = True
        while True:
            ready, _, _ = select.select([self.proc.stdout], [], [], max(0.0, end - time.monotonic()))
            line = self.proc.stdout.readline() if ready else ""
            if not line:
                break
            try:
                res = json.loads(line)
            except ValueError:
                continue  # something the call itself printed
            if isinstance(res, dict) and res.get("id") == job["id"]:
                return res, None, ""
        why = "slow" if not ready else "crash"
        if why == "slow":
            self.proc.kill()
        self.proc.wait()
        self.err.flush()
        with open(self.err_path, "rb") as f:
            f.seek(offset)
            tail = f.read().decode("utf-8", "replace")
        self.proc = None
        return None, why, tail

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.stdin.close()
            self.proc.wait(timeout=30)


def load_seeds(module_dir, asan):
    """(call name, payload dict) of every catalog example, every registered call and every alias."""
    code = (
        "import json, sys\nsys.path[:0] = [%r]\nimport catalog_kit, korvanth\n"
        "rows = []\nfor f, v in catalog_kit.rows():\n"
        "    try:\n        call, p = catalog_kit.demo_call(f, v)\n"
        "        rows.append([call, catalog_kit.payload_with_variant(f, v, p)])\n"
        "    except Exception:\n        pass\n"
        "print(json.dumps({'examples': rows, 'calls': korvanth._korv_list(),"
        " 'aliases': korvanth._korv_aliases()}))" % os.path.join(ROOT, "tests", "python"))
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                         env=module_env(module_dir, asan), check=True)
    return json.loads(out.stdout.strip().splitlines()[-1])


def paths(v, pred, at=()):
    """Every path in v (nested lists and dicts) whose value passes pred."""
    if pred(v):
        yield at
    if isinstance(v, dict):
        for k, x in v.items():
            yield from paths(x, pred, at + (k,))
    elif isinstance(v, list):
        for i, x in enumerate(v[:50]):
            yield from paths(x, pred, at + (i,))


def put(v, at, new):
    if not at:
        return new
    v = dict(v) if isinstance(v, dict) else list(v)
    v[at[0]] = put(v[at[0]], at[1:], new) if len(at) > 1 else new
    return v


def is_num(x):
    return isinstance(x, (int, float)) and not isinstance(x, bool)


def is_num_list(x):
    return isinstance(x, list) and x and all(is_num(e) or e is None for e in x)


DEEP = re.compile(r'"@@deep(\d+)@@"')


def nested(depth, leaf):
    """A placeholder that to_json turns into `depth` nested lists around leaf
    (deeper than the json module can write)."""
    return f"@@deep{depth}@@"


def to_json(p, ascii_only):
    text = json.dumps(p, ensure_ascii=ascii_only)
    return DEEP.sub(lambda m: "[" * int(m.group(1)) + "1" + "]" * int(m.group(1)), text)


PAYLOAD_CAP = 64 << 20


def mutate(rng, payload, call):
    """(label, payload) of one mutation; sometimes two stacked."""
    kinds = ["swap", "count", "nonfinite", "nonfinite", "missing_matrix", "deep", "long", "markup", "scale", "drop",
             "size_key"]
    kind = rng.choice(kinds)
    p = payload
    if kind == "swap" and p:
        k = rng.choice(list(p))
        p = put(p, (k,), rng.choice(SWAPS))
        label = f"swap {k}"
    elif kind == "count":
        at = list(paths(p, is_num))
        if not at:
            return mutate(rng, payload, call)
        where = rng.choice(at)
        p = put(p, where, rng.choice(HUGE_NUMBERS))
        label = f"count {'/'.join(map(str, where))}"
    elif kind == "nonfinite":
        at = list(paths(p, is_num_list))
        if not at:
            return mutate(rng, payload, call)
        where = rng.choice(at)
        lst = list(get(p, where))
        if rng.random() < 0.3:
            # every value of the list missing, as one word or mixed
            lst = [rng.choice(NONFINITE)] * len(lst) if rng.random() < 0.5 else \
                [rng.choice(NONFINITE) for _ in lst]
            label = f"all missing {'/'.join(map(str, where))}"
        else:
            for _ in range(rng.randint(1, max(1, len(lst)))):
                lst[rng.randrange(len(lst))] = rng.choice(NONFINITE)
            label = f"nonfinite {'/'.join(map(str, where))}"
        p = put(p, where, lst)
    elif kind == "missing_matrix":
        # every row of a matrix (a list of number lists) missing
        at = list(paths(p, lambda x: isinstance(x, list) and x and all(is_num_list(r) for r in x)))
        if not at:
            return mutate(rng, payload, call)
        where = rng.choice(at)
        p = put(p, where, [[rng.choice(NONFINITE)] * len(r) for r in get(p, where)])
        label = f"missing matrix {'/'.join(map(str, where))}"
    elif kind == "deep" and p:
        k = rng.choice(list(p))
        p = put(p, (k,), nested(rng.choice([100, 126, 127, 128, 600, 5000]), 1))
        label = f"deep {k}"
    elif kind in ("long", "markup"):
        at = list(paths(p, lambda x: isinstance(x, str)))
        if not at:
            at = [(rng.choice(["title", "x_label", "y_label", "color", "background", "name"]),)]
        where = rng.choice(at)
        if kind == "long":
            new = rng.choice(["A" * 100000, "é" * 30000, "\ud800x" * 1000, "\x00" * 50, "%s" * 1000, "{" * 20000])
        else:
            new = rng.choice(SCRIPT_TEXTS)
        p = put(p, where, new)
        label = f"{kind} {'/'.join(map(str, where))}"
    elif kind == "scale":
        at = list(paths(p, lambda x: isinstance(x, list) and 0 < len(x) < 5000))
        if not at:
            return mutate(rng, payload, call)
        where = rng.choice(at)
        lst = get(p, where)
        # The payload stays under PAYLOAD_CAP, or this process holds
        # gigabytes once a long text has been repeated 100,000 times.
        per_item = len(json.dumps(lst)) / len(lst)
        sizes = [n for n in (2000, 20000, 100000) if n * per_item <= PAYLOAD_CAP]
        if not sizes:
            return mutate(rng, payload, call)
        n = rng.choice(sizes)
        p = put(p, where, (lst * (n // len(lst) + 1))[:n])
        label = f"scale {'/'.join(map(str, where))} to {n}"
    elif kind == "drop" and p:
        k = rng.choice(list(p))
        p = {x: v for x, v in p.items() if x != k}
        label = f"drop {k}"
    else:
        k = rng.choice(SIZE_KEYS)
        p = dict(p, **{k: rng.choice(HUGE_NUMBERS)})
        label = f"size {k}"
    if rng.random() < 0.2:
        more, p = mutate(rng, p, call)
        label += " + " + more
    return label, p


def get(v, at):
    for a in at:
        v = v[a]
    return v


def method_jobs(rng, module_dir, asan):
    """Chart methods with hostile arguments, on a bar and a scatter page."""
    code = ("import json, korvanth\nout = {}\nfor n in dir(korvanth.Chart):\n"
            "    f = getattr(korvanth.Chart, n)\n    s = getattr(f, '__text_signature__', None)\n"
            "    if n.startswith('_') or not s or n.startswith(('save', 'export', 'show', 'write')):\n"
            "        continue\n    out[n] = s\nprint(json.dumps(out))")
    sigs = json.loads(subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                                     env=module_env(module_dir, asan), check=True).stdout)
    bases = {"bar": json.dumps({"labels": ["a", "b", "c"], "values": [3, 1, 2], "title": "T"}),
             "scatter": json.dumps({"x": [1, 2, 3, 4], "y": [4, 1, 3, 2]})}

    def hostile():
        r = rng.random()
        if r < 0.3:
            return rng.choice(SCRIPT_TEXTS + ["", "A" * 100000, "\x00", "nan"])
        if r < 0.6:
            v = rng.choice(HUGE_NUMBERS + [math.nan, math.inf, -math.inf])
            return {"__float__": repr(v)} if isinstance(v, float) and not math.isfinite(v) else v
        if r < 0.8:
            return rng.choice([[], [2 ** 63], [-1] * 5, list(range(100000)), ["</script>"] * 3,
                               [{"__float__": "nan"}]])
        return rng.choice([None, True, {"a": 1}])

    while True:
        name = rng.choice(sorted(sigs))
        params = [p.strip() for p in sigs[name].strip("()").split(",")[1:] if p.strip() and p.strip() not in "/*"]
        args = [hostile() for _ in params]
        base = rng.choice(sorted(bases))
        yield {"kind": "method", "base": base, "base_payload": bases[base], "method": name, "args": args}, \
            f"method on {base}", f"Chart.{name}"


def call_jobs(rng, seeds):
    examples = seeds["examples"]
    calls = seeds["calls"]
    aliases = seeds["aliases"]
    by_target = {}
    for call, payload in examples:
        by_target.setdefault(call, []).append(payload)
    generic = {"labels": ["a", "b", "c"], "values": [3, 1, 2], "x": [1, 2, 3], "y": [3, 1, 2], "z": [1, 2, 3],
               "series": [[1, 2, 3], [3, 2, 1]], "matrix": [[1, 2], [3, 4]], "title": "T"}
    while True:
        r = rng.random()
        if r < 0.55 and examples:
            call, payload = rng.choice(examples)
        else:
            if r < 0.8:
                call = rng.choice(calls)
            else:
                alias, target = rng.choice(aliases)
                call = alias
            target = dict(aliases).get(call, call)
            if target.startswith("ml_"):
                payload = dict(ML_SEED)
                if target in ML_NAMES:
                    payload["name"] = rng.choice(ML_NAMES[target])
            else:
                payload = rng.choice(by_target.get(target, [generic]))
        label, p = mutate(rng, payload, call)
        text = to_json(p, rng.random() < 0.5)
        yield {"kind": "call", "name": call, "payload": text}, label, call


def signature(tail):
    """The line of a report that names what went wrong."""
    for line in tail.splitlines():
        if "runtime error:" in line or "ERROR: AddressSanitizer" in line or "SUMMARY:" in line:
            return line.strip()[:300]
    for line in tail.splitlines():
        if "Fatal Python error" in line or "terminate called" in line or "Aborted" in line:
            return line.strip()[:300]
    return tail.strip().splitlines()[-1][:300] if tail.strip() else ""


def fuzz(args):
    seeds = load_seeds(args.module, args.asan)
    rng = random.Random(args.seed)
    workers = [Worker(args, i) for i in range(args.jobs)]
    gens = [call_jobs(random.Random(rng.random()), seeds), method_jobs(random.Random(rng.random()), args.module, args.asan)]
    os.makedirs(os.path.join(args.out, "payloads"), exist_ok=True)
    findings = open(os.path.join(args.out, "findings.jsonl"), "a")
    seen, counts = set(), {"calls": 0}
    deadline = time.monotonic() + args.minutes * 60
    last_report = time.monotonic()
    pending = {}
    # One job in flight per worker; workers are served in turn.
    import concurrent.futures as cf
    pool = cf.ThreadPoolExecutor(max_workers=args.jobs)

    ids = iter(range(1, 1 << 62))

    def one(w, job, label, who):
        job = dict(job, id=next(ids))
        # Reading a payload of hundreds of megabytes takes its time too.
        size = sum(len(j.get("payload", "")) for j in job["jobs"]) if job["kind"] == "batch" else \
            len(job.get("payload", ""))
        res, why, tail = w.run(job, args.timeout + size / (1 << 20) * 5)
        return job, label, who, res, why, tail

    def next_job():
        """One job, or with --threads a batch of that many run at once by one worker."""
        if args.threads <= 1:
            return next(gens[rng.random() < args.method_share])
        picks = [next(gens[rng.random() < args.method_share]) for _ in range(args.threads)]
        batch = {"kind": "batch", "jobs": [dict(j, id=i) for i, (j, _, _) in enumerate(picks)]}
        return batch, " | ".join(label for _, label, _ in picks), " + ".join(who for _, _, who in picks)

    def record(kind, job, label, who, detail):
        counts[kind] = counts.get(kind, 0) + 1
        key = (kind, who, label.split(" ")[0], detail[:120])
        if key in seen:
            return
        seen.add(key)
        n = len(seen)
        with open(os.path.join(args.out, "payloads", f"{n}.json"), "w") as f:
            json.dump(job, f)
        findings.write(json.dumps({"n": n, "kind": kind, "call": who, "mutation": label, "detail": detail}) + "\n")
        findings.flush()
        print(f"finding {n}: {kind} {who} [{label}] {detail[:200]}", flush=True)

    def judge(job, res, label, who):
        if not res["ok"] and ("InternalFault" in res["error"] or "SystemError" in res["error"]):
            record("fault", job, label, who, res["error"])
        elif not res["ok"] and "MemoryError" in res["error"]:
            record("memory", job, label, who, res["error"])
        elif res["ok"]:
            size = len(job.get("payload", "")) or len(json.dumps(job.get("args", [])))
            if res["len"] > max(4 << 20, 300 * size):
                record("growth", job, label, who, f"{size} bytes in, {res['len']} out")
            elif res["secs"] > args.slow:
                record("slow", job, label, who, f"{res['secs']:.1f} s")

    try:
        for w in workers:
            job, label, who = next_job()
            pending[pool.submit(one, w, job, label, who)] = w
        while pending:
            done, _ = cf.wait(pending, return_when=cf.FIRST_COMPLETED)
            for fut in done:
                w = pending.pop(fut)
                job, label, who, res, why, tail = fut.result()
                if why:
                    # A crash of a batch is written down with all of it: replay runs it at once again.
                    counts["calls"] += len(job["jobs"]) if job["kind"] == "batch" else 1
                    record(why, job, label, who, signature(tail))
                elif job["kind"] == "batch":
                    for sub, r, sub_label, sub_who in zip(job["jobs"], res["results"], label.split(" | "),
                                                          who.split(" + ")):
                        counts["calls"] += 1
                        judge(sub, r, sub_label, sub_who)
                else:
                    counts["calls"] += 1
                    judge(job, res, label, who)
                if time.monotonic() < deadline:
                    job, label, who = next_job()
                    pending[pool.submit(one, w, job, label, who)] = w
            if time.monotonic() - last_report > 60:
                last_report = time.monotonic()
                print(f"{counts['calls']} calls, findings {dict((k, v) for k, v in counts.items() if k != 'calls')}",
                      flush=True)
    finally:
        for w in workers:
            try:
                w.stop()
            except Exception:
                pass
    print(json.dumps(dict(counts, distinct=len(seen))))


def replay(args):
    with open(args.replay) as f:
        job = json.load(f)
    w = Worker(args, 0)
    res, why, tail = w.run(dict(job, id=0), args.timeout)
    print(json.dumps(res) if res else why)
    if tail:
        print(tail[-4000:])
    w.stop()


def inject(args):
    """Pages whose every text holds a script or markup text, then Chromium over them."""
    seeds = load_seeds(args.module, args.asan)
    os.makedirs(args.inject, exist_ok=True)
    w = Worker(args, 0)
    n = 0
    for call, payload in seeds["examples"]:
        for t, text in enumerate(SCRIPT_TEXTS[:2] + SCRIPT_TEXTS[3:4]):
            p = payload
            for where in paths(payload, lambda x: isinstance(x, str)):
                if where and where[-1] in ("variant", "theme", "hover_json"):
                    continue
                p = put(p, where, text + " " + get(payload, where))
            for k in ("title", "x_label", "y_label"):
                if k not in p:
                    p = dict(p, **{k: text})
            out = os.path.join(args.inject, f"{n:05d}_{call}_{t}.html")
            res, why, tail = w.run({"id": n, "kind": "call", "name": call, "payload": json.dumps(p), "keep": out},
                                   args.timeout)
            if why:
                print(f"{call}: {why} {signature(tail)}")
            n += 1
    w.stop()
    print(f"{n} pages written to {args.inject}", flush=True)
    node = shutil.which("node")
    if not node:
        print("no node on PATH: load the pages with tools/injection_sweep.mjs yourself")
        return
    subprocess.run([node, os.path.join(ROOT, "tools", "injection_sweep.mjs"), args.inject], check=False)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--worker", action="store_true", help=argparse.SUPPRESS)
    ap.add_argument("--module", default=os.path.join(ROOT, "build-asan", "python"), help="folder of the module")
    ap.add_argument("--minutes", type=float, default=10.0)
    ap.add_argument("--jobs", type=int, default=2, help="worker interpreters")
    ap.add_argument("--timeout", type=float, default=300.0, help="seconds before a call counts as hung")
    ap.add_argument("--slow", type=float, default=30.0, help="seconds after which a finished call is noted")
    ap.add_argument("--seed", type=int, default=int(time.time()))
    ap.add_argument("--method-share", type=float, default=0.3, help="share of Chart method jobs")
    ap.add_argument("--threads", type=int, default=1,
                    help="jobs each worker runs at once, one a thread (a crash names the whole batch)")
    ap.add_argument("--out", default=None)
    ap.add_argument("--replay", default=None, help="a payload file of a finding")
    ap.add_argument("--inject", default=None, help="folder for the injection sweep's pages")
    ap.add_argument("--worker-mb", type=int, default=None,
                    help="allocation limit of a sanitizer worker (default: its share of the memory)")
    args = ap.parse_args()
    if args.worker:
        return worker()
    global WORKER_MEMORY_MB
    WORKER_MEMORY_MB = args.worker_mb or max(2048, _memory_total_mb() // (args.jobs + 2))
    args.module = os.path.abspath(args.module)
    args.asan = needs_asan(args.module)
    args.out = os.path.abspath(args.out or tempfile.mkdtemp(prefix="korv-fuzz-"))
    os.makedirs(args.out, exist_ok=True)
    args.home = tempfile.mkdtemp(prefix="korv-fuzz-home-")
    print(f"module {args.module} ({'sanitizers' if args.asan else 'plain'}), findings in {args.out}", flush=True)
    if args.replay:
        return replay(args)
    if args.inject:
        return inject(args)
    fuzz(args)


if __name__ == "__main__":
    main()
