"""Hostile-call fuzzing by hand: every registered call and alias, fed mutated
catalog examples, and every Chart method fed hostile arguments, in worker
interpreters that are restarted when one dies. A crash, a sanitizer report, a
call that runs past its time, an internal fault or a page that grows hundreds
of times its payload is written down with the call and the payload that did
it, so it can be replayed. Number lists and matrices get missing values
(null, NaN, the infinities) at random places and, now and then, throughout.
A share of the calls is drawn under one of the catalog's theme words.

Build the sanitizer variant beside the normal build, then run it for as long
as you have (an hour finds what a change broke). On a fresh clone, install
the packages first:

    bash scripts/setup-deps.sh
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

Growth sweep: --growth runs no mutations at random but grows every catalog
example (every registered family and variant) in steps: each list to a few
hundred and a few thousand items, every list of the payload at once (n labels
and n series), the same with every text inside a list made long, and each
list of texts as its first text repeated a thousand times and more (one
country, one label) beside the other lists grown as long. A page
above GROWTH_FACTOR times its payload (and above GROWTH_FLOOR) is reported
with the call, the growth and both sizes; the tool ends with the families
that still grow past the bound:

    /usr/bin/python3 tools/fuzz_calls.py --module build/python --growth --out /tmp/korv-growth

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

Method sweep: --inject-methods <dir> calls every Chart method on a bar, scatter,
line, pie and heatmap page with script or a closing style tag in each of its
text parameters, writes each page it returns and loads them all the same way
(--attacks sets how many attack texts each parameter meets):

    /usr/bin/python3 tools/fuzz_calls.py --module build/python --inject-methods /tmp/korv-methods

--only restricts the calls fed mutated payloads to a comma-separated list of
names and prefixes ending in '*', such as --only 'ml_*,pie,treemap' (set
--method-share 0 --csv-share 0 to fuzz those calls alone; the growth sweep
takes names alone).

Hostile CSV files (repeated and dotted header names, UTF-16, random bytes,
invalid UTF-8, NUL bytes, stray quotes, odd line ends, wide, ragged and long
files) are written and read by both CSV readers as part of every run;
--csv-share sets their share of the jobs.
"""
import argparse
import atexit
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


def decode_kw(kw):
    return {k: decode(v) for k, v in kw.items()}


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
        elif job["kind"] == "csv":
            reader = korvanth.KorvDFrame if job["reader"] == "frame" else korvanth.Table
            got = reader.from_csv(job["path"])
            res["len"] = len(repr(got))
        elif job["kind"] == "method_kw":
            base = korvanth.Chart(korvanth._korv_call(job["base"], job["base_payload"]))
            got = getattr(base, job["method"])(**decode_kw(job["kwargs"]))
            if isinstance(got, korvanth.Chart):
                res["len"] = len(got.html)
                with open(job["keep"], "w", encoding="utf-8", errors="surrogatepass") as f:
                    f.write(got.html)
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
PLAIN_BROWSER = None


def plain_browser():
    """A browser launcher without the sanitizer runtime: the exports start the
    browser from the worker, and a browser with libasan preloaded hangs until
    the export's time limit."""
    browser = os.environ.get("KORV_CHROMIUM") or shutil.which("chromium") or shutil.which("chromium-browser")
    if not browser:
        return None
    fd, path = tempfile.mkstemp(prefix="korv-fuzz-browser-", suffix=".sh")
    with os.fdopen(fd, "w") as f:
        f.write(f'#!/bin/sh\nunset LD_PRELOAD ASAN_OPTIONS UBSAN_OPTIONS\nexec "{browser}" "$@"\n')
    os.chmod(path, 0o700)
    atexit.register(lambda: os.path.exists(path) and os.unlink(path))
    return path


def module_env(module_dir, asan, **extra):
    """The environment of an interpreter that imports the module from module_dir."""
    env = dict(os.environ, PYTHONPATH=module_dir, **extra)
    env.pop("LD_PRELOAD", None)
    if asan:
        env["LD_PRELOAD"] = subprocess.run(["gcc", "-print-file-name=libasan.so"], capture_output=True,
                                           text=True).stdout.strip()
        global PLAIN_BROWSER
        if PLAIN_BROWSER is None:
            PLAIN_BROWSER = plain_browser() or ""
        if PLAIN_BROWSER:
            env["KORV_CHROMIUM"] = PLAIN_BROWSER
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
        limit = None
        if getattr(self.args, "growth", False) and not self.args.asan:
            # A page that grows without bound fails in its worker, not the machine.
            def limit():
                import resource
                cap = WORKER_MEMORY_MB << 20
                resource.setrlimit(resource.RLIMIT_AS, (cap, cap))
        self.proc = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--worker"], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=self.err, env=env, cwd=self.args.home,
                                     text=True, bufsize=1, preexec_fn=limit)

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
        "t = json.loads(korvanth._chart_themes_json()) if hasattr(korvanth, '_chart_themes_json') else {'themes': []}\n"
        "print(json.dumps({'examples': rows, 'calls': korvanth._korv_list(),"
        " 'aliases': korvanth._korv_aliases(),"
        " 'themes': [w for r in t['themes'] for w in [r['key']] + r.get('aliases', [])]}))"
        % os.path.join(ROOT, "tests", "python"))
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
# Share of mutated calls drawn under a theme word of the catalog's (a key or an alias).
THEME_SHARE = 0.3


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
    themes = seeds.get("themes", [])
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
            # --only may leave no alias that reaches the calls it names
            if r < 0.8 or not aliases:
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
        if themes and isinstance(p, dict) and rng.random() < THEME_SHARE:
            # A theme's own drawing (filters, groups of marks) is reached only through its word.
            word = rng.choice(themes)
            p = dict(p, theme=word)
            label += f" + theme {word}"
        text = to_json(p, rng.random() < 0.5)
        yield {"kind": "call", "name": call, "payload": text}, label, call


def hostile_csv(rng):
    """(label, bytes) of one hostile CSV file."""
    n = rng.choice([1, 3, 50, 2000, 20000])
    kind = rng.choice(["repeated_names", "dotted_names", "utf16", "random_bytes", "bad_utf8", "nul", "quotes",
                       "line_ends", "long_field", "wide", "ragged", "numbers", "tiny", "many_rows", "bom"])
    cells = ["1", "-0", "nan", "NaN", "inf", "-Infinity", "1e999", "18446744073709551616", "0x1F", "+5", "1,5",
             "", " ", "\"", "a\"b", "=1+1", "2024-02-30", "19-Sep-03", "\u00e9", "\U0001F600"]
    if kind == "repeated_names":
        body = ",".join(rng.choice(["", "a", "a"]) for _ in range(n)) + "\n" + ",".join("1" * 1 for _ in range(n))
    elif kind == "dotted_names":
        names = [rng.choice(["a", "a.1", "a.2", "a.1.1", "", ".1", "b"]) for _ in range(n)]
        body = ",".join(names) + "\n" + ",".join("1" for _ in names)
    elif kind == "utf16":
        text = "name,value\n" + "".join(f"r{i},{i}\n" for i in range(n))
        return kind, text.encode(rng.choice(["utf-16", "utf-16-le", "utf-16-be", "utf-32"]))
    elif kind == "random_bytes":
        return kind, bytes(rng.randrange(256) for _ in range(rng.choice([1, 100, 10000])))
    elif kind == "bad_utf8":
        bad = rng.choice([b"\xff\xfe", b"\xc3", b"\xed\xa0\x80", b"\xf4\x90\x80\x80", b"\xc0\xaf", b"\x80"])
        return kind, b"a,b\n" + b"".join(b"x" + bad + b",1\n" for _ in range(n))
    elif kind == "nul":
        return kind, b"a,b\x00c\n" + b"".join(b"1\x00,2\n" for _ in range(n))
    elif kind == "quotes":
        body = "a,b\n" + "".join(rng.choice(['"x,1\n', '"x""y",2\n', 'x"y,3\n', '"unterminated\n', '"",""\n',
                                              '"a"b,4\n']) for _ in range(n))
    elif kind == "line_ends":
        sep = rng.choice(["\r", "\r\n", "\n\r", "\r\r\n"])
        body = sep.join(["a,b"] + [f"{i},{i}" for i in range(n)]) + rng.choice(["", sep])
    elif kind == "long_field":
        body = "a,b\n" + "x" * rng.choice([1 << 16, 1 << 20, 10 << 20]) + ",1\n"
    elif kind == "wide":
        w = rng.choice([1000, 100000])
        body = ",".join(f"c{i}" for i in range(w)) + "\n" + ",".join("1" for _ in range(w)) + "\n"
    elif kind == "ragged":
        body = "a,b,c\n" + "".join(",".join("1" for _ in range(rng.choice([0, 1, 2, 3, 4, 50]))) + "\n"
                                   for _ in range(n))
    elif kind == "numbers":
        body = "a,b,c\n" + "".join(",".join(rng.choice(cells) for _ in range(3)) + "\n" for _ in range(n))
    elif kind == "tiny":
        return kind, rng.choice([b"", b"\n", b",", b"\xef\xbb\xbf", b"a", b'"', b"a\n\n\n", b",,,\n,,,"])
    elif kind == "many_rows":
        body = "a\n" + "1\n" * rng.choice([100000, 1000000])
    else:
        body = "\ufeffa,\ufeffb\n1,2\n\ufeff3,4\n"
    return kind, body.encode("utf-8", "surrogatepass")


def csv_jobs(rng, out):
    folder = os.path.join(out, "csv")
    os.makedirs(folder, exist_ok=True)
    n = 0
    while True:
        label, data = hostile_csv(rng)
        path = os.path.join(folder, f"{n % 64}.csv")
        n += 1
        with open(path, "wb") as f:
            f.write(data)
        reader = rng.choice(["frame", "table"])
        yield {"kind": "csv", "reader": reader, "path": path, "size": len(data)}, f"csv {label}", \
            f"{'KorvDFrame' if reader == 'frame' else 'Table'}.from_csv"


def job_size(job):
    """The bytes a job brings in: its payload, its file or its arguments; a batch's all together."""
    if job["kind"] == "batch":
        return sum(job_size(j) for j in job["jobs"])
    return job.get("size") or len(job.get("payload", "")) or len(json.dumps(job.get("args", [])))


def signature(tail):
    """The line of a report that names what went wrong."""
    for line in tail.splitlines():
        if "runtime error:" in line or "ERROR: AddressSanitizer" in line or "SUMMARY:" in line:
            return line.strip()[:300]
    for line in tail.splitlines():
        if "Fatal Python error" in line or "terminate called" in line or "Aborted" in line:
            return line.strip()[:300]
    return tail.strip().splitlines()[-1][:300] if tail.strip() else ""


def only_seeds(seeds, only):
    """The seeds of the calls `only` names: call names, or prefixes ending in '*'
    (ml_*), matched against the call an alias reaches too."""
    names = [w for w in only.split(",") if w]
    target_of = dict(seeds["aliases"])
    names_of = {}
    for alias, target in seeds["aliases"]:
        names_of.setdefault(target, set()).add(alias)

    def hit(name):
        return any(name.startswith(w[:-1]) if w.endswith("*") else name == w for w in names)

    def wanted(call):
        # a word picks a registered call by its own name or any alias of it
        target = target_of.get(call, call)
        return any(hit(n) for n in {call, target} | names_of.get(target, set()))
    return {"examples": [e for e in seeds["examples"] if wanted(e[0])],
            "calls": [c for c in seeds["calls"] if wanted(c)],
            "aliases": [a for a in seeds["aliases"] if wanted(a[0])], "themes": seeds.get("themes", [])}


def fuzz(args):
    seeds = load_seeds(args.module, args.asan)
    if args.only:
        seeds = only_seeds(seeds, args.only)
        if not seeds["calls"]:
            sys.exit(f"--only {args.only!r} names no registered call")
    rng = random.Random(args.seed)
    workers = [Worker(args, i) for i in range(args.jobs)]
    gens = [call_jobs(random.Random(rng.random()), seeds), method_jobs(random.Random(rng.random()), args.module, args.asan),
            csv_jobs(random.Random(rng.random()), args.out)]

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
        res, why, tail = w.run(job, args.timeout + job_size(job) / (1 << 20) * 5)
        return job, label, who, res, why, tail

    def next_job():
        """One job, or with --threads a batch of that many run at once by one worker."""
        def pick():
            r = rng.random()
            return next(gens[1 if r < args.method_share else 2 if r < args.method_share + args.csv_share else 0])
        if args.threads <= 1:
            return pick()
        picks = [pick() for _ in range(args.threads)]
        batch = {"kind": "batch", "jobs": [dict(j, id=i) for i, (j, _, _) in enumerate(picks)]}
        return batch, " | ".join(label for _, label, _ in picks), " + ".join(who for _, _, who in picks)

    def record(kind, job, label, who, detail):
        counts[kind] = counts.get(kind, 0) + 1
        key = (kind, who, label.split(" ")[0], detail[:120])
        if key in seen:
            return
        seen.add(key)
        n = len(seen)
        if job["kind"] == "csv":
            # The file is reused by later jobs: keep this one's bytes beside its finding.
            kept = os.path.join(args.out, "payloads", f"{n}.csv")
            shutil.copyfile(job["path"], kept)
            job = dict(job, path=kept)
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
            size = job_size(job)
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


# A page may be this many times its payload, and never needs to be below the floor.
GROWTH_FACTOR = 200
GROWTH_FLOOR = 1 << 20
GROWTH_SIZES = (300, 3000)
REPEAT_SIZES = (1000, 3000)
# Words that pick a form rather than hold data: a long one only fails the call.
FIXED_TEXT_KEYS = {"variant", "theme", "orientation", "colorscale", "sort_order", "legend_position", "hover_json",
                   "name", "palette", "mode", "kind", "method", "shape", "symbol", "style"}


def grown(items, n):
    return (items * (n // len(items) + 1))[:n]


def long_texts(v, key=None, in_list=False):
    """v with every text inside a list 4,000 characters long (a label, a name)."""
    if isinstance(v, dict):
        return {k: (x if k in FIXED_TEXT_KEYS else long_texts(x, k)) for k, x in v.items()}
    if isinstance(v, list):
        return [long_texts(x, key, True) for x in v]
    if isinstance(v, str) and in_list:
        return (v or "t") * (4000 // max(1, len(v or "t")))
    return v


# Calls the catalog has no example of, whose labels must name something to draw.
GROWTH_SEEDS = [("build_choropleth", {"labels": ["RUS", "USA", "FR"], "values": [1, 2, 3]}),
                ("build_bubble_map", {"labels": ["RUS", "USA", "FR"], "values": [1, 2, 3]})]
# Every map page carries the world's outlines (1.3 MB) whatever its payload.
GROWTH_FLOORS = {"build_choropleth": 2 << 20, "build_bubble_map": 2 << 20}


def growth_jobs(seeds, only=None):
    """(job, growth label, family/variant) of every step of every example."""
    for call, payload in seeds["examples"] + GROWTH_SEEDS:
        if only and call not in only:
            continue
        who = f"{call}/{payload.get('variant', '-')}"
        tops = [k for k, v in payload.items() if isinstance(v, list) and v]
        for n in GROWTH_SIZES:
            # one list at a time, nested ones too (a series' own points)
            for where in paths(payload, lambda x: isinstance(x, list) and 0 < len(x)):
                if not where or len(where) > 2:
                    continue
                p = put(payload, where, grown(get(payload, where), n))
                yield {"kind": "call", "name": call, "payload": json.dumps(p)}, \
                    f"scale {'/'.join(map(str, where))} to {n}", who
            if len(tops) > 1:
                every = dict(payload, **{k: grown(payload[k], n) for k in tops})
                yield {"kind": "call", "name": call, "payload": json.dumps(every)}, f"scale every list to {n}", who
                yield {"kind": "call", "name": call, "payload": json.dumps(long_texts(every))}, \
                    f"scale every list to {n} with long texts", who
            for k in tops:
                p = long_texts(dict(payload, **{k: grown(payload[k], n)}))
                yield {"kind": "call", "name": call, "payload": json.dumps(p)}, f"scale {k} to {n} with long texts", who
        for n in REPEAT_SIZES:
            # one label (a country, a category, a name) n times, beside every other list grown to n
            for k in tops:
                if not all(isinstance(x, str) for x in payload[k]):
                    continue
                p = dict(payload, **{t: [payload[k][0]] * n if t == k else grown(payload[t], n) for t in tops})
                yield {"kind": "call", "name": call, "payload": json.dumps(p)}, f"repeat {k}[0] {n} times", who


def growth(args):
    """Every example grown step by step; pages past the bound are findings."""
    seeds = load_seeds(args.module, args.asan)
    os.makedirs(os.path.join(args.out, "payloads"), exist_ok=True)
    findings = open(os.path.join(args.out, "findings.jsonl"), "w")
    import concurrent.futures as cf
    workers = [Worker(args, i) for i in range(args.jobs)]
    free = list(workers)
    jobs = growth_jobs(seeds, set(args.only.split(",")) if args.only else None)
    worst, calls, n = {}, 0, 0
    with cf.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        pending = {}

        def submit():
            nonlocal calls
            for job, label, who in jobs:
                calls += 1
                w = free.pop()
                job = dict(job, id=calls)
                pending[pool.submit(w.run, job, args.timeout + len(job["payload"]) / (1 << 20) * 5)] = \
                    (w, job, label, who)
                return True
            return False

        while free and submit():
            pass
        while pending:
            done, _ = cf.wait(pending, return_when=cf.FIRST_COMPLETED)
            for fut in done:
                w, job, label, who = pending.pop(fut)
                free.append(w)
                res, why, tail = fut.result()
                size = len(job["payload"])
                out = res["len"] if res and res["ok"] else 0
                if why or out > max(GROWTH_FLOORS.get(job["name"], GROWTH_FLOOR), GROWTH_FACTOR * size):
                    n += 1
                    with open(os.path.join(args.out, "payloads", f"{n}.json"), "w") as f:
                        json.dump(job, f)
                    detail = why and f"{why}: {signature(tail)}" or f"{size} bytes in, {out} out ({out / size:.0f}x)"
                    findings.write(json.dumps({"n": n, "call": who, "growth": label, "detail": detail}) + "\n")
                    findings.flush()
                    print(f"finding {n}: {who} [{label}] {detail}", flush=True)
                    ratio = out / size if not why else float("inf")
                    if ratio > worst.get(who, (0, ""))[0]:
                        worst[who] = (ratio, label)
                submit()
    for w in workers:
        w.stop()
    print(f"{calls} calls; families past {GROWTH_FACTOR}x their payload: {len(worst)}")
    for who, (ratio, label) in sorted(worst.items()):
        print(f"  {who}: {ratio:.0f}x [{label}]")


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


STYLE_TEXTS = [
    "</style><script>window.__pwned=1</script>",
    "</STYLE ><script>window.__pwned=1</script>",
    "</style\n><svg onload=window.__pwned=1>",
    "a{}</style><img src=x onerror=window.__pwned=1>",
]


def guess_argument(name):
    """A plain value for a required parameter, from its name, so the hostile one is what the method meets."""
    n = name.lower()
    if "color" in n or "colour" in n:
        return "#336699"
    if n in ("frames", "values", "indices", "labels", "series", "points", "xs", "ys", "data", "colors", "names",
             "weights", "bands", "ranges", "events", "thresholds", "levels") or n.endswith("s") and len(n) > 3:
        return [1, 2, 3]
    if any(k in n for k in ("index", "idx", "window", "period", "count", "n_", "size", "step")) or n in ("n", "k", "i"):
        return 1
    if any(k in n for k in ("threshold", "value", "x", "y", "min", "max", "level", "alpha", "opacity", "width")):
        return 1.0
    return "t"


def inject_methods(args):
    """Every Chart method's text parameters given script or markup, the pages loaded in Chromium."""
    code = ("import inspect, json, korvanth\nout = {}\nfor n in dir(korvanth.Chart):\n"
            "    f = getattr(korvanth.Chart, n)\n"
            "    if n.startswith('_') or not getattr(f, '__text_signature__', None) or "
            "n.startswith(('save', 'export', 'show', 'write', 'open', 'serve')):\n        continue\n"
            "    try:\n        ps = list(inspect.signature(f).parameters.values())[1:]\n"
            "    except (ValueError, TypeError):\n        continue\n"
            "    out[n] = [[p.name, p.default is inspect.Parameter.empty,"
            " p.default if isinstance(p.default, (str, type(None))) else 0] for p in ps"
            " if p.kind in (p.POSITIONAL_OR_KEYWORD, p.KEYWORD_ONLY)]\n"
            "print(json.dumps(out))")
    sigs = json.loads(subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                                     env=module_env(args.module, args.asan), check=True).stdout)
    bases = {"bar": {"labels": ["a", "b", "c"], "values": [3, 1, 2], "title": "T"},
             "scatter": {"x": [1, 2, 3, 4], "y": [4, 1, 3, 2]},
             "line": {"labels": ["a", "b", "c", "d"], "values": [1, 3, 2, 4]},
             "pie": {"labels": ["a", "b"], "values": [1, 2]},
             "heatmap": {"labels": ["r1", "r2"], "col_labels": ["a", "b"], "values": [1, 2, 3, 4]}}
    attacks = SCRIPT_TEXTS + STYLE_TEXTS
    # Their argument is script by design: running it is their job.
    for name in ("js", "inject_js", "custom_js"):
        sigs.pop(name, None)
    os.makedirs(args.inject_methods, exist_ok=True)
    w = Worker(args, 0)
    n = pairs = pages = 0
    for name in sorted(sigs):
        params = sigs[name]
        text_params = [p for p in params if p[1] or isinstance(p[2], str) or p[2] is None]
        for pname, _, _ in text_params:
            pairs += 1
            base = sorted(bases)[pairs % len(bases)]
            # Every pair meets a share of the attacks, and the attacks go round so that all are used.
            for a in range(args.attacks):
                attack = attacks[(pairs * args.attacks + a) % len(attacks)]
                kwargs = {p: guess_argument(p) for p, required, _ in params if required}
                kwargs[pname] = attack
                out = os.path.join(args.inject_methods, f"{n:05d}_{name}_{pname}_{base}.html")
                n += 1
                job = {"id": n, "kind": "method_kw", "base": base, "base_payload": json.dumps(bases[base]),
                       "method": name, "kwargs": kwargs, "keep": out}
                res, why, tail = w.run(job, args.timeout)
                if why:
                    print(f"Chart.{name}({pname}=...): {why} {signature(tail)}", flush=True)
                elif res["ok"] and os.path.exists(out):
                    pages += 1
    w.stop()
    print(f"{pairs} method/parameter pairs, {n} calls, {pages} pages written to {args.inject_methods}", flush=True)
    node = shutil.which("node")
    if not node:
        print("no node on PATH: load the pages with tools/injection_sweep.mjs yourself")
        return
    subprocess.run([node, os.path.join(ROOT, "tools", "injection_sweep.mjs"), args.inject_methods], check=False)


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
    ap.add_argument("--csv-share", type=float, default=0.1, help="share of hostile CSV files read by both readers")
    ap.add_argument("--threads", type=int, default=1,
                    help="jobs each worker runs at once, one a thread (a crash names the whole batch)")
    ap.add_argument("--out", default=None)
    ap.add_argument("--replay", default=None, help="a payload file of a finding")
    ap.add_argument("--inject", default=None, help="folder for the injection sweep's pages")
    ap.add_argument("--growth", action="store_true", help="grow every catalog example, report pages past the bound")
    ap.add_argument("--only", default=None,
                    help="the calls to fuzz, comma-separated, prefixes ending in '*' (ml_*); the calls to grow")
    ap.add_argument("--inject-methods", default=None,
                    help="folder for the pages of every Chart method given script in its text parameters")
    ap.add_argument("--attacks", type=int, default=4, help="attack texts tried per method parameter")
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
    try:
        if args.replay:
            return replay(args)
        if args.inject:
            return inject(args)
        if args.growth:
            return growth(args)
        if args.inject_methods:
            return inject_methods(args)
        fuzz(args)
    finally:
        # the workers' home: what the calls wrote there is not a finding
        shutil.rmtree(args.home, ignore_errors=True)


if __name__ == "__main__":
    main()
