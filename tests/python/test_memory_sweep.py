"""Every catalog example with its texts made 20,000 characters and its lists
10^4 items stays within 200 MB of memory a call, its lists grown by
repeating their items and, beside that, with the texts of each repeat names
of their own (so that groups, categories and names grow with the lists):
each call runs in a child interpreter of its own, which reads its peak past
its baseline after the import."""
import json

import pytest

import catalog_kit

TEXT = 20000
ITEMS = 10000
LIMIT_MB = 200
GROWTH = ("repeated", "distinct")

# Rows that cannot be swept, with the reason.
SKIP = {}

# Rows known to pass the limit ("family/variant growth"), with why. Strict,
# so a mend shows here.
OVER = {}

CHILD = """
import json, os, sys
import catalog_kit, korvanth
page_kb = os.sysconf("SC_PAGE_SIZE") // 1024
with open("/proc/self/statm") as f:
    base = int(f.read().split()[1]) * page_kb  # resident now, after the import
call, text = json.loads(sys.stdin.read())
page, _ = catalog_kit.render_text(call, text)
# (the high-water mark of this process's own memory: ru_maxrss keeps the
# larger one of the process that started it across exec)
with open("/proc/self/status") as f:
    peak = next(int(ln.split()[1]) for ln in f if ln.startswith("VmHWM:")) - base
print(json.dumps({"peak_mb": max(peak, 0) / 1024, "page": len(page or "")}))
"""


def grown_call(family, variant, growth):
    call, payload = catalog_kit.demo_call(family, variant)
    payload = catalog_kit.payload_with_variant(family, variant, payload)
    return call, json.dumps(catalog_kit.grown(payload, ITEMS, text=TEXT, distinct=growth == "distinct"))


@pytest.fixture(scope="module")
def sweep():
    keys = [(f, v, g) for f, v in catalog_kit.rows() if f"{f}/{v}" not in SKIP for g in GROWTH]
    answers = catalog_kit.in_children(CHILD, [grown_call(*k) for k in keys])
    return dict(zip((f"{f}/{v} {g}" for f, v, g in keys), answers))


def test_named_rows_are_catalog_rows():
    rows = {f"{f}/{v}" for f, v in catalog_kit.rows()}
    assert set(SKIP) <= rows
    assert {k.rsplit(" ", 1)[0] for k in OVER} <= rows and {k.rsplit(" ", 1)[1] for k in OVER} <= set(GROWTH)


def sweep_rows():
    for f, v in catalog_kit.rows():
        if f"{f}/{v}" in SKIP:
            continue
        for g in GROWTH:
            key = f"{f}/{v} {g}"
            if key in OVER:
                yield pytest.param(key, marks=pytest.mark.xfail(reason=OVER[key], strict=True))
            else:
                yield key


@pytest.mark.parametrize("key", sweep_rows())
def test_each_example_stays_within_its_memory(sweep, key):
    out = sweep[key]
    assert "error" not in out, out.get("error")
    assert out["peak_mb"] <= LIMIT_MB, f"{key}: {out['peak_mb']:.0f} MB for a {out['page']}-byte page"
