"""Every catalog example with its texts made 20,000 characters and its lists
10^4 items stays within 200 MB of memory a call: each call runs in a child
interpreter of its own, which reads its peak past its baseline after the
import."""
import itertools
import json
import math
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import pytest

import catalog_kit
import korvanth

HERE = os.path.dirname(os.path.abspath(__file__))
TEXT = 20000
ITEMS = 10000
LIMIT_MB = 200

# Rows that cannot be swept, with the reason.
SKIP = {}

# Rows known to pass the limit: each writes a caller's text once per value.
# Strict, so a mend shows here.
OVER = {}

CHILD = """
import json, os, sys
import catalog_kit, korvanth
page_kb = os.sysconf("SC_PAGE_SIZE") // 1024
with open("/proc/self/statm") as f:
    base = int(f.read().split()[1]) * page_kb  # resident now, after the import
call, payload = json.loads(sys.stdin.read())
page, _ = catalog_kit.render(call, payload)
# (the high-water mark of this process's own memory: ru_maxrss keeps the
# larger one of the process that started it across exec)
with open("/proc/self/status") as f:
    peak = next(int(ln.split()[1]) for ln in f if ln.startswith("VmHWM:")) - base
print(json.dumps({"peak_mb": max(peak, 0) / 1024, "page": len(page or "")}))
"""

# A text the chart matches against its own words (a variant, an
# orientation, a family to draw) stays as it is.
CHOICE = re.compile(r"[a-z][a-z0-9_]*")


def long_text(s):
    return (s * (TEXT // max(len(s), 1) + 1))[:TEXT] if s else "x" * TEXT


def leaves(value):
    """Items of a list, counting those of its inner lists."""
    if isinstance(value, list):
        return sum(leaves(v) if isinstance(v, list) else 1 for v in value)
    if isinstance(value, dict):
        return max([leaves(v) for v in value.values()] or [0])
    return 0


def enlarged(value, factor, in_list=False):
    """Texts made TEXT characters, save those in lists (10^4 of them would
    make a 200 MB payload); every list at every depth made `factor` times as
    long by repeating its items, so that lists that go together stay in step."""
    if isinstance(value, str):
        return value if in_list or CHOICE.fullmatch(value) else long_text(value)
    if isinstance(value, dict):
        return {k: enlarged(v, factor, in_list) for k, v in value.items()}
    if isinstance(value, list):
        items = [enlarged(v, factor, True) for v in value]
        if not items:
            return items
        n = max(len(items), round(len(items) * factor))
        return [items[i % len(items)] for i in range(n)]
    return value


def repeated(items, n):
    return [items[i % len(items)] for i in range(n)] if items else items


def grid_axes(payload):
    """Keys of the lists whose lengths multiply to the longest flat list's (a
    grid's axes and its cells in one list), with that list's key."""
    flat = {k: len(v) for k, v in payload.items()
            if isinstance(v, list) and len(v) > 1 and not any(isinstance(x, (list, dict)) for x in v)}
    if not flat:
        return None, ()
    cells = max(flat, key=flat.get)
    others = [k for k in flat if k != cells]
    for size in (2, 3):
        for axes in itertools.combinations(others, size):
            if math.prod(flat[k] for k in axes) == flat[cells]:
                return cells, axes
    return None, ()


def grown(payload):
    """The payload with its longest list (inner lists' items counted) at
    about ITEMS items: a flat list grows to ITEMS, a square matrix or a grid
    of cells given in one list to ITEMS cells."""
    most = leaves(payload)
    cells, axes = grid_axes(payload)
    depth = len(axes) if axes else 1
    for v in payload.values():
        if isinstance(v, list) and v and all(isinstance(x, list) for x in v):
            depth = max(depth, 2)
    factor = max((ITEMS / most) ** (1 / depth) if most else 1, 1)
    out = enlarged(payload, factor)
    if axes:
        out[cells] = repeated(out[cells], math.prod(len(out[k]) for k in axes))
    return out


def probe(row):
    family, variant = row
    call, payload = catalog_kit.demo_call(family, variant)
    payload = catalog_kit.payload_with_variant(family, variant, payload)
    body = grown(payload)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([os.path.dirname(os.path.abspath(korvanth.__file__)), HERE]))
    p = subprocess.run([sys.executable, "-c", CHILD], input=json.dumps([call, body]), capture_output=True,
                       text=True, env=env, timeout=900)
    if p.returncode != 0:
        return {"error": p.stderr[-400:] or f"exit {p.returncode}"}
    return json.loads(p.stdout.strip().splitlines()[-1])


@pytest.fixture(scope="module")
def sweep():
    rows = [r for r in catalog_kit.rows() if f"{r[0]}/{r[1]}" not in SKIP]
    with ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        return dict(zip((f"{f}/{v}" for f, v in rows), pool.map(probe, rows)))


def test_named_rows_are_catalog_rows():
    rows = {f"{f}/{v}" for f, v in catalog_kit.rows()}
    assert set(SKIP) <= rows and set(OVER) <= rows


def sweep_rows():
    for f, v in catalog_kit.rows():
        row = f"{f}/{v}"
        if row in OVER:
            yield pytest.param(row, marks=pytest.mark.xfail(reason=OVER[row], strict=True))
        elif row not in SKIP:
            yield row


@pytest.mark.parametrize("row", sweep_rows())
def test_each_example_stays_within_its_memory(sweep, row):
    out = sweep[row]
    assert "error" not in out, out.get("error")
    assert out["peak_mb"] <= LIMIT_MB, f"{row}: {out['peak_mb']:.0f} MB for a {out['page']}-byte page"
