"""Every catalog example with its texts made 20,000 characters and its lists
10^4 items stays within 200 MB of memory a call, its lists grown by
repeating their items and, beside that, with the texts of each repeat names
of their own (so that groups, categories and names grow with the lists):
each call runs in a child interpreter of its own, which reads its peak past
its baseline after the import."""
import pytest

import catalog_kit

TEXT = 20000
ITEMS = 10000
LIMIT_MB = 200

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


@pytest.fixture(scope="module")
def sweep():
    keys = catalog_kit.grown_keys(SKIP)
    answers = catalog_kit.in_children(CHILD, [catalog_kit.grown_call(f, v, ITEMS, g, text=TEXT) for f, v, g in keys])
    return dict(zip((f"{f}/{v} {g}" for f, v, g in keys), answers))


def test_named_rows_are_catalog_rows():
    catalog_kit.check_grown_tables(SKIP, OVER)


@pytest.mark.parametrize("key", catalog_kit.grown_params(SKIP, OVER))
def test_each_example_stays_within_its_memory(sweep, key):
    out = sweep[key]
    assert "error" not in out, out.get("error")
    assert out["peak_mb"] <= LIMIT_MB, f"{key}: {out['peak_mb']:.0f} MB for a {out['page']}-byte page"
