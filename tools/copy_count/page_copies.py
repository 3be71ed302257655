"""How many times each chart call copies its page: the copies of at least four
fifths of the page's size during the call that move the page's own bytes
(whole-page copies, the hand over to Python among them; a copy made in pieces
counts once), and all bytes moved in blocks of 4 KiB or more divided by the
page's size (which also counts big constant texts written).
Build the module (bash scripts/build.sh) and the counter, and run under it:

    gcc -O2 -shared -fPIC -o /tmp/copy_count.so tools/copy_count/copy_count.c -ldl
    LD_PRELOAD=/tmp/copy_count.so PYTHONPATH=build/python /usr/bin/python3 tools/copy_count/page_copies.py [call ...]

A page written into a reserved buffer and handed to Python shows one
whole-page copy, the Python string, or none where the page was written in the
string's own room.
"""
import ctypes
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "python"))

import korvanth  # noqa: E402
import catalog_kit  # noqa: E402

KEPT = 65536


def counter():
    """The preloaded counter, its functions typed."""
    lib = ctypes.CDLL(None)
    lib.copy_count_bytes.restype = ctypes.c_ulonglong
    lib.copy_count_calls.restype = ctypes.c_ulonglong
    lib.copy_count_size.restype = ctypes.c_size_t
    for name in ("copy_count_size", "copy_count_dst", "copy_count_src", "copy_count_head"):
        getattr(lib, name).argtypes = [ctypes.c_ulonglong]
    for name in ("copy_count_dst", "copy_count_src", "copy_count_head"):
        getattr(lib, name).restype = ctypes.c_void_p
    return lib


def whole_copies(lib, page, calls):
    """Whole-page copies among the first `calls` blocks since the counter's
    reset, page being the page's bytes: blocks that continue one another in both source and destination
    are joined into one copy; a copy counts when it is four fifths of the page
    up to its size and its first bytes are the page's own, found no later
    than its first SVG (the input's own buffers of that size are not, nor is
    the page script written after the SVG)."""
    blocks = sorted((lib.copy_count_dst(k) or 0, lib.copy_count_src(k) or 0, lib.copy_count_size(k),
                     ctypes.string_at(lib.copy_count_head(k), 32))
                    for k in range(min(calls, KEPT)))
    runs = []
    for dst, src, n, head in blocks:
        if runs and runs[-1][0] + runs[-1][2] == dst and runs[-1][1] + runs[-1][2] == src:
            runs[-1][2] += n
        else:
            runs.append([dst, src, n, head])
    size = len(page)
    # A copy of the page starts at its head, its body or its SVG; the large
    # constant texts written after the SVG (the page script) are not copies.
    svg = max(page.find(b"<svg"), 0)
    return sum(1 for _, _, n, head in runs if 5 * n >= 4 * size and n <= size and 0 <= page.find(head) <= svg)


lib = None


def measure(call, payload):
    text = json.dumps(payload)
    korvanth._korv_call(call, text)  # first call builds shared state
    lib.copy_count_reset()
    page = korvanth._korv_call(call, text)
    moved = lib.copy_count_bytes()
    calls = lib.copy_count_calls()
    data = page.encode()  # encoding copies too: only the blocks before it are read
    return len(data), moved, whole_copies(lib, data, calls)


def main(only):
    global lib
    lib = counter()
    rows = {}
    for family, variant in catalog_kit.rows():
        call, payload = catalog_kit.demo_call(family, variant)
        if only and call not in only:
            continue
        n, moved, whole = measure(call, payload)
        rows[f"{family}/{variant}"] = (n, moved / max(n, 1), whole)
    big = {"labels": [f"L{i}" for i in range(100000)], "values": [float(i % 97) for i in range(100000)]}
    n, moved, whole = measure("bar", big)
    rows["bar 100000 bars"] = (n, moved / n, whole)
    print("whole-page copies  bytes moved / page  page bytes  call")
    for name, (n, ratio, whole) in sorted(rows.items(), key=lambda kv: (-kv[1][2], -kv[1][1])):
        print(f"{whole:17d}  {ratio:17.2f}  {n:>10}  {name}")


if __name__ == "__main__":
    main(set(sys.argv[1:]))
