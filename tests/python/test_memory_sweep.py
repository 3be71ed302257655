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

def probe(row):
    family, variant = row
    call, payload = catalog_kit.demo_call(family, variant)
    payload = catalog_kit.payload_with_variant(family, variant, payload)
    body = catalog_kit.grown(payload, ITEMS, text=TEXT)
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
