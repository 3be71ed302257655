"""How a catalog row's call time grows with what it is given: the row's
example grown to n distinct, spread items (catalog_kit.grown), timed in a
child interpreter of its own at each size, the sizes taking turns so that a
load that comes and goes weighs on each alike. With `edges`, one number in
three of each list is made +1e308 or -1e308 (in pairs), so that an extreme
value cannot change how much work the call does unseen.

The growth between two sizes is read as an exponent: time(n2) / time(n1) =
(n2 / n1) ** e; n log n from 10^3 to 10^4 reads as 1.12, a square as 2."""
import json
import math
import os
import subprocess
import sys

import catalog_kit
import korvanth

HERE = os.path.dirname(os.path.abspath(__file__))
MODULE_DIR = os.path.dirname(os.path.abspath(korvanth.__file__))

CHILD = r"""
import json, sys, time
import korvanth
spec = json.loads(sys.stdin.read())
texts = spec["texts"]
best = [None] * len(texts)
for r in range(spec["reps"]):
    for i in range(len(texts)):
        j = (i + r) % len(texts)
        t0, c0 = time.perf_counter(), time.process_time()
        page = korvanth._korv_call(spec["call"], texts[j])
        w, c = time.perf_counter() - t0, time.process_time() - c0
        if best[j] is None or w < best[j][0]:
            best[j] = [w, c, len(page)]
        if w > spec["budget"]:
            # past the budget: the larger sizes are not worth timing again
            spec["reps"] = 1
print(json.dumps(best))
"""


def with_edges(value):
    """Number lists with one value in three made +1e308 or -1e308, in turn."""
    if isinstance(value, dict):
        return {k: with_edges(v) for k, v in value.items()}
    if isinstance(value, list):
        out, k = [], 0
        for v in value:
            if isinstance(v, (int, float)) and not isinstance(v, bool) and math.isfinite(v):
                if k % 3 == 1:
                    v = 1e308 if (k // 3) % 2 == 0 else -1e308
                k += 1
                out.append(v)
            else:
                out.append(with_edges(v))
        return out
    return value


def row_texts(family, variant, sizes, edges=False):
    """(call, [JSON text of the row grown to each size])."""
    call, payload = catalog_kit.demo_call(family, variant)
    payload = catalog_kit.payload_with_variant(family, variant, payload)
    texts = []
    for n in sizes:
        p = catalog_kit.grown(payload, n, distinct=True, spread=True)
        texts.append(json.dumps(with_edges(p) if edges else p))
    return call, texts


def time_row(family, variant, sizes, edges=False, reps=3, budget=20.0, timeout=900, module_dir=MODULE_DIR):
    """[[wall s, cpu s, page bytes] per size] of the row, or {"error": ...}."""
    call, texts = row_texts(family, variant, sizes, edges)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([module_dir, HERE]))
    try:
        p = subprocess.run([sys.executable, "-c", CHILD], capture_output=True, text=True, env=env, timeout=timeout,
                           input=json.dumps({"call": call, "texts": texts, "reps": reps, "budget": budget}))
    except subprocess.TimeoutExpired:
        return {"error": f"no answer in {timeout} s"}
    if p.returncode:
        return {"error": p.stderr[-400:] or f"exit {p.returncode}"}
    return json.loads(p.stdout.strip().splitlines()[-1])


def exponent(t1, t2, n1, n2, floor=2e-3):
    """e of t2 / t1 = (n2 / n1) ** e; times under `floor` read as the floor
    (a call that fast is set-up, not work)."""
    return math.log(max(t2, floor) / max(t1, floor)) / math.log(n2 / n1)
