"""Whole-page copies of every chart call at 10, 1,000 and 100,000 items, and
the peak memory of a family's first call against its page.

Run by hand:
    PYTHONPATH=build/python /usr/bin/python3 bench/bench_page_copies.py [--only FAMILY ...] [--no-peak]

Builds tools/copy_count/copy_count.c into a temporary folder and runs the
calls under it. Each catalog row's demo payload is grown to n items: its
longest lists (top level, or inside a list of lists) are cycled to n, texts
made unique. A whole-page copy is a copy of four fifths of the page up to the
page's size that moves the page's own bytes, pieces of one copy joined (see
tools/copy_count/page_copies.py); the hand over to Python is one of them,
unless the page was written in the Python string's own room. The row of a family shows its
worst variant. Peak: the resident growth of the first call of the family's
first variant at 100,000 items, in a fresh interpreter, beside the page's
size (the growth holds the parsed input too, and the first call's one-time
set-up: threads, allocator arenas, the family's tables, several MB); warm:
the same after one call of that variant at 10 items. Each family runs in its
own interpreter with its address space capped; a size past the cap or the
time limit shows as "limit" (the linkage families grow as n squared).
"""
import argparse
import json
import os
import subprocess
import sys
import resource
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIZES = (10, 1_000, 100_000)
MEMORY_CAP = 6 << 30
FAMILY_SECONDS = 300

CHILD = r"""
import ctypes, json, os, resource, sys
sys.path[:0] = [ROOT_HERE + "/tests/python", ROOT_HERE + "/bench", ROOT_HERE + "/tools/copy_count"]
import korvanth, catalog_kit
from bench_page_copies import grown
from page_copies import counter, whole_copies
os.dup2(os.open(os.devnull, os.O_WRONLY), 2)
lib = counter()
mode, only, sizes = MODE_HERE, ONLY_HERE, SIZES_HERE
out = []
if mode in ("peak", "warm"):
    family, variant = only
    call, payload = catalog_kit.demo_call(family, variant)
    text = json.dumps(grown(payload, sizes[0]))
    if mode == "warm":  # the family's one-time state, threads and arenas set up first
        korvanth._korv_call(call, json.dumps(grown(payload, 10)))
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    page = korvanth._korv_call(call, text)
    after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    out.append([family, variant, len(page.encode("utf-8", "surrogatepass")), (after - before) * 1024])
else:
    for family, variant in catalog_kit.rows():
        if only and family not in only:
            continue
        call, payload = catalog_kit.demo_call(family, variant)
        for n in sizes:
            text = json.dumps(grown(payload, n))
            try:
                korvanth._korv_call(call, text)  # the first call builds shared state
                lib.copy_count_reset()
                page = korvanth._korv_call(call, text)
            except Exception:
                print(json.dumps([family, variant, n, -1, 0]), flush=True)
                continue
            calls = lib.copy_count_calls()
            data = page.encode("utf-8", "surrogatepass")
            print(json.dumps([family, variant, n, whole_copies(lib, data, calls), len(data)]), flush=True)
for row in out:
    print(json.dumps(row))
"""


def grown(payload, n):
    """The payload with its longest lists cycled to n items."""
    lists = [v for v in payload.values() if isinstance(v, list)]
    longest = max([len(v) for v in lists] + [len(x) for v in lists for x in v if isinstance(x, list)], default=0)

    def grow(v):
        if isinstance(v, list) and len(v) == longest and longest > 1:
            return [f"{v[i % longest]}{i // longest}" if isinstance(v[i % longest], str) and i >= longest
                    else v[i % longest] for i in range(n)]
        if isinstance(v, list) and v and all(isinstance(x, list) for x in v):
            return [grow(x) for x in v]
        return v

    return {k: grow(v) for k, v in payload.items()}


def capped():
    resource.setrlimit(resource.RLIMIT_AS, (MEMORY_CAP, MEMORY_CAP))


def child(lib, mode, only, sizes):
    """The rows the child printed before it ended, ran out of memory or time."""
    code = (CHILD.replace("ROOT_HERE", repr(ROOT)).replace("MODE_HERE", repr(mode))
            .replace("ONLY_HERE", repr(only)).replace("SIZES_HERE", repr(sizes)))
    env = dict(os.environ, LD_PRELOAD=lib)
    try:
        r = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True,
                           timeout=FAMILY_SECONDS, preexec_fn=capped)
        text = r.stdout
    except subprocess.TimeoutExpired as e:
        text = e.stdout.decode() if isinstance(e.stdout, bytes) else (e.stdout or "")
    return [json.loads(line) for line in text.splitlines() if line.startswith("[")]


def families():
    sys.path.insert(0, os.path.join(ROOT, "tests", "python"))
    import catalog_kit
    seen = []
    for family, _ in catalog_kit.rows():
        if family not in seen:
            seen.append(family)
    return seen


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--only", nargs="*", help="family names")
    ap.add_argument("--no-peak", action="store_true", help="skip the first-call peak memory")
    a = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        lib = os.path.join(tmp, "copy_count.so")
        subprocess.run(["gcc", "-O2", "-shared", "-fPIC", "-o", lib,
                        os.path.join(ROOT, "tools", "copy_count", "copy_count.c"), "-ldl"], check=True)
        rows = []
        for family in a.only or families():
            rows += child(lib, "copies", [family], list(SIZES))
        worst, first = {}, {}
        for family, variant, n, whole, _ in rows:
            first.setdefault(family, variant)
            cell = worst.setdefault(family, {})
            if whole > cell.get(n, (-2, ""))[0]:
                cell[n] = (whole, variant)
        peaks = {}
        if not a.no_peak:
            for family, variant in first.items():
                got = child(lib, "peak", [family, variant], [SIZES[-1]])
                warm = child(lib, "warm", [family, variant], [SIZES[-1]])
                peaks[family] = (got[0][3], got[0][2], warm[0][3] if warm else float("nan")) if got else None
    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    print(f"{'family':16}" + "".join(f"{'copies at ' + format(n, ','):>22}" for n in SIZES) +
          ("" if a.no_peak else f"{'peak MB':>9}{'page MB':>9}{'peak/page':>10}{'warm/page':>10}"))
    for family, cell in worst.items():
        row = f"{family:16}"
        for n in SIZES:
            whole, variant = cell.get(n, (-3, ""))
            text = {-3: "limit", -1: "refused"}.get(whole, f"{whole} ({variant})")
            row += f"{text:>22}"
        if not a.no_peak:
            grew, size, warm = peaks[family] or (float("nan"),) * 3
            row += f"{grew / 2**20:9.1f}{size / 2**20:9.1f}{grew / max(size, 1):10.2f}{warm / max(size, 1):10.2f}"
        print(row, flush=True)


if __name__ == "__main__":
    main()
