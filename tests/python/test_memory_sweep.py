"""Every catalog example with its texts made 20,000 characters and its lists
10^4 items stays within 200 MB of memory a call: each call runs in a child
interpreter of its own, which reads its peak past its baseline after the
import."""
import json
import os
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
OVER = {
    **{f"dumbbell/{v}": "series_name_start and series_name_end are written into every row's tooltip"
       for v in ("arrow", "basic", "delta", "dotted", "glow", "ranked")},
    **{f"plot_web/{v}": "the axis titles are written into every point's tooltip" for v in ("radial", "scatter")},
}

CHILD = """
import json, resource, sys
import catalog_kit, korvanth
base = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
call, payload = json.loads(sys.stdin.read())
page, _ = catalog_kit.render(call, payload)
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - base
print(json.dumps({"peak_mb": peak / 1024, "page": len(page or "")}))
"""


def long_text(s):
    return (s * (TEXT // max(len(s), 1) + 1))[:TEXT] if s else "x" * TEXT


def cycled(items):
    return [items[i % len(items)] for i in range(ITEMS)]


def enlarged(value, key=None):
    """Scalar texts made TEXT characters (the variant word kept, so each row
    draws its own variant); lists of scalars or records made ITEMS items;
    a list of lists keeps its count and each inner list grows."""
    if isinstance(value, str):
        return value if key == "variant" else long_text(value)
    if isinstance(value, dict):
        return {k: enlarged(v, k) for k, v in value.items()}
    if isinstance(value, list):
        if not value:
            return value
        if all(isinstance(v, list) for v in value):
            return [enlarged(v) for v in value]
        if all(isinstance(v, dict) for v in value):
            return cycled([enlarged(v) for v in value])
        return cycled(value)
    return value


def probe(row):
    family, variant = row
    call, payload = catalog_kit.demo_call(family, variant)
    payload = catalog_kit.payload_with_variant(family, variant, payload)
    body = enlarged(payload)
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
