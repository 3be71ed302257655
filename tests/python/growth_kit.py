"""How a catalog row's call time grows with what it is given: the row's
example grown to n distinct, spread items (catalog_kit.grown), timed in a
child interpreter of its own at each size, the sizes taking turns so that a
load that comes and goes weighs on each alike. With `edges`, one number in
three of each value list is made +1e308 or -1e308 (in pairs), so that an
extreme value cannot change how much work the call does unseen.

The growth between two sizes is read as an exponent e of the processor time:
t(n2) / t(n1) = (n2 / n1) ** e; n log n over 10x reads as about 1.1, a
square as 2. Times under a floor count as the floor (a call that quick is
its set-up, not its work)."""
import json
import math
import os
import subprocess
import sys

import korvanth

HERE = os.path.dirname(os.path.abspath(__file__))
MODULE_DIR = os.path.dirname(os.path.abspath(korvanth.__file__))
FLOOR = 5e-3

CHILD = r"""
import json, sys, time
import catalog_kit, growth_kit, korvanth
spec = json.loads(sys.stdin.read())
if spec.get("rows"):
    print(json.dumps(catalog_kit.rows()))
    sys.exit(0)
call, texts = growth_kit.row_texts(spec["family"], spec["variant"], spec["sizes"], spec["edges"])
best = [None] * len(texts)
reps = spec["reps"]
for r in range(reps):
    for i in range(len(texts)):
        j = (i + r) % len(texts)
        t0, c0 = time.perf_counter(), time.process_time()
        page = korvanth._korv_call(call, texts[j])
        w, c = time.perf_counter() - t0, time.process_time() - c0
        if best[j] is None or c < best[j][1]:
            best[j] = [w, c, len(page)]
    # a row past the budget is not worth timing again
    if max(b[0] for b in best) > spec["budget"]:
        break
print(json.dumps(best))
"""


def _edged(value, k):
    """value with one number in three made +1e308 or -1e308, in turn; k
    counts the numbers met so far."""
    if isinstance(value, list):
        out = []
        for v in value:
            if isinstance(v, (int, float)) and not isinstance(v, bool) and math.isfinite(v):
                if k[0] % 3 == 1:
                    v = 1e308 if (k[0] // 3) % 2 == 0 else -1e308
                k[0] += 1
                out.append(v)
            else:
                out.append(_edged(v, k))
        return out
    return value


def with_edges(payload):
    """The payload with one number in three of its value lists (values,
    series, x, sizes, frequencies ...: not indices) made +-1e308."""
    from sign_sweep_kit import VALUE_KEYS
    return {key: _edged(v, [0]) if key in VALUE_KEYS else v for key, v in payload.items()}


# How a row's grown value lists are given (with_datum): the spread items
# as grown, then data whose leading items differ from the whole.
DATA = ("spread", "sorted", "large last", "missing", "bare NaN")


def _number_lists(value):
    """The flat lists of numbers in a value, at every depth."""
    if isinstance(value, list):
        if value and all(isinstance(x, (int, float)) and not isinstance(x, bool) for x in value):
            yield value
        else:
            for x in value:
                yield from _number_lists(x)


def with_datum(payload, datum):
    """The payload with every list of numbers under a value key given the
    datum: "sorted" ascending; "large last", its last number as large as all
    the others together; "missing", a third of its leading half null; "bare
    NaN", the middle number of the longest list NaN (json.dumps writes it
    bare); "spread", as it is."""
    from sign_sweep_kit import VALUE_KEYS
    if datum == "spread":
        return payload
    out = json.loads(json.dumps(payload))
    lists = [v for k, x in out.items() if k in VALUE_KEYS for v in _number_lists(x)]
    if datum == "bare NaN":
        if lists:
            longest = max(lists, key=len)
            longest[len(longest) // 2] = math.nan
        return out
    for v in lists:
        if datum == "sorted":
            v.sort()
        elif datum == "large last" and len(v) > 1:
            v[-1] = sum(abs(x) for x in v[:-1]) or 1.0
        elif datum == "missing":
            for i in range(1, len(v) // 2, 3):
                v[i] = None
    return out


def row_texts(family, variant, sizes, edges=False, datum="spread"):
    """(call, [JSON text of the row grown to each size]), in the module this
    interpreter imports; with `datum`, its value lists given as DATA names."""
    import catalog_kit
    call, payload = catalog_kit.demo_call(family, variant)
    payload = catalog_kit.payload_with_variant(family, variant, payload)
    texts = []
    for n in sizes:
        p = with_datum(catalog_kit.grown(payload, n, distinct=True, spread=True), datum)
        texts.append(json.dumps(with_edges(p) if edges else p))
    return call, texts


def _child(spec, module_dir, timeout):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([module_dir, HERE]))
    p = subprocess.run([sys.executable, "-c", CHILD], capture_output=True, text=True, env=env, timeout=timeout,
                       input=json.dumps(spec))
    if p.returncode:
        raise RuntimeError(p.stderr[-400:] or f"exit {p.returncode}")
    return json.loads(p.stdout.strip().splitlines()[-1])


def rows(module_dir=MODULE_DIR):
    """(family, variant) of every catalog row of the build in module_dir."""
    return [tuple(r) for r in _child({"rows": True}, module_dir, 300)]


def time_row(family, variant, sizes, edges=False, reps=3, budget=20.0, timeout=900, module_dir=MODULE_DIR):
    """[[wall s, processor s, page bytes] per size] of the row (the least
    processor time of `reps` rounds), or {"error": ...}."""
    spec = {"family": family, "variant": variant, "sizes": list(sizes), "edges": edges, "reps": reps,
            "budget": budget}
    try:
        return _child(spec, module_dir, timeout)
    except subprocess.TimeoutExpired:
        return {"error": f"no answer in {timeout} s"}
    except RuntimeError as e:
        return {"error": str(e)}


def exponent(t1, t2, n1, n2, floor=FLOOR):
    """e of t2 / t1 = (n2 / n1) ** e, times under `floor` read as the floor."""
    return math.log(max(t2, floor) / max(t1, floor)) / math.log(n2 / n1)


# --- each list grown in turn and together ----------------------------------

def _numbers(items):
    return bool(items) and all(isinstance(x, (int, float)) and not isinstance(x, bool) for x in items)


def series_lists(payload):
    """(key of the payload's list of series, [keys of its x names], [keys
    of its series names]), or None where it has no list of value lists. A
    list of texts as long as a series names the points, one as long as the
    list of series names the series (a key that says "series" or "name"
    decides where both lengths agree)."""
    keys = [k for k, v in payload.items()
            if isinstance(v, list) and v and all(isinstance(s, list) and _numbers(s) for s in v)]
    if not keys:
        return None
    key = "series" if "series" in keys else keys[0]
    s, p = len(payload[key]), max(len(r) for r in payload[key])
    xs, ss = [], []
    for k, v in payload.items():
        if not (isinstance(v, list) and v and all(isinstance(t, str) for t in v)):
            continue
        by_name = "series" in k or "name" in k
        if len(v) == s and (by_name or len(v) != p):
            ss.append(k)
        elif len(v) == p:
            xs.append(k)
    return key, xs, ss


def _names(names, n, width=None):
    import catalog_kit
    out = [names[i % len(names)] + (f" {i // len(names)}" if i >= len(names) else "") for i in range(n)]
    return [catalog_kit.long_text(t, width) + str(i) for i, t in enumerate(out)] if width else out


def _series(rows, s, p):
    import catalog_kit
    out = []
    for i in range(s):
        row = rows[i % len(rows)]
        # a repeat of the example's series lies a step above it
        out.append([x + i // len(rows) for x in (catalog_kit._spread(row, p) if len(row) < p else row[:p])])
    return out


# (axis, series, points, series name width): the series grown, the points
# grown, both, and a long series name over many points. None keeps the
# example's count.
LIST_AXES = [
    ("series", 300, None, None),
    ("points", None, 1000, None),
    ("together", 100, 300, None),
    ("long names", 1, 10_000, 2000),
]


# (series, points) of the span a row's call is timed over: ten times the
# items from its first size to its second.
LIST_SPAN = [(30, 100), (100, 300)]


def list_grown(payload, axes=LIST_AXES):
    """{axis: the payload with its series and points grown as the axis
    says}, names growing with the lists they name; {} for a payload with no
    list of series. The long names axis is there only for a payload that
    names its series."""
    found = series_lists(payload)
    if not found:
        return {}
    key, xs, ss = found
    s0, p0 = len(payload[key]), max(len(r) for r in payload[key])
    out = {}
    for axis, s, p, width in axes:
        if width and not ss:
            continue
        s, p = s or s0, p or p0
        grown = dict(payload)
        grown[key] = _series(payload[key], s, p)
        for k in xs:
            grown[k] = _names(payload[k], p)
        for k in ss:
            grown[k] = _names(payload[k], s, width)
        out[axis] = grown
    return out


LIST_CHILD = r"""
import json, sys, time
import catalog_kit, growth_kit
spec = json.loads(sys.stdin.read())
out = {}
if spec == "axes":
    # the axes each row of this build grows along
    for family, variant in catalog_kit.rows():
        call, payload = catalog_kit.demo_call(family, variant)
        payload = catalog_kit.payload_with_variant(family, variant, payload)
        axes = list(growth_kit.list_grown(payload))
        if axes:
            out[f"{family}/{variant}"] = axes
    print(json.dumps(out))
    sys.exit(0)
for family, variant in spec:
    call, payload = catalog_kit.demo_call(family, variant)
    payload = catalog_kit.payload_with_variant(family, variant, payload)
    for axis, grown in growth_kit.list_grown(payload).items():
        text = json.dumps(grown, separators=(",", ":"))
        c0 = time.process_time()
        page, err = catalog_kit.render_text(call, text)
        out[f"{family}/{variant} {axis}"] = [len(text), len(page or ""), time.process_time() - c0, err[-300:]]
    # the call's time over a span of the series and points grown together,
    # the least of a few rounds, the sizes taking turns
    texts = [json.dumps(growth_kit.list_grown(payload, [("span", s, p, None)])["span"], separators=(",", ":"))
             for s, p in growth_kit.LIST_SPAN]
    best = [float("inf")] * len(texts)
    for r in range(3):
        for i in range(len(texts)):
            j = (i + r) % len(texts)
            c0 = time.process_time()
            catalog_kit.render_text(call, texts[j])
            best[j] = min(best[j], time.process_time() - c0)
    out[f"{family}/{variant} span"] = best
print(json.dumps(out))
"""


def list_axes(module_dir=MODULE_DIR):
    """{"family/variant": [axis ...]} of every catalog row of the build in
    module_dir whose example holds a list of series."""
    return _child_of(LIST_CHILD, "axes", module_dir, 300)


def list_pages(rows, module_dir=MODULE_DIR, timeout=900):
    """{"family/variant axis": [payload bytes, page bytes, processor s,
    stderr's tail]} of the rows' examples grown along each list axis, in
    the build in module_dir ({"error": ...} where the child failed)."""
    try:
        return _child_of(LIST_CHILD, [list(r) for r in rows], module_dir, timeout)
    except subprocess.TimeoutExpired:
        return {"error": f"no answer in {timeout} s"}
    except RuntimeError as e:
        return {"error": str(e)}


def _child_of(code, spec, module_dir, timeout):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([module_dir, HERE]))
    p = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env, timeout=timeout,
                       input=json.dumps(spec))
    if p.returncode:
        raise RuntimeError(p.stderr[-400:] or f"exit {p.returncode}")
    return json.loads(p.stdout.strip().splitlines()[-1])
