"""How many times each chart call copies its page: the memcpy/memmove blocks
of at least four fifths of the page's size during the call (whole-page copies, the hand
over to Python among them), and all bytes moved in blocks of 4 KiB or more
divided by the page's size (which also counts big constant texts written).
Build the counter and run under it:

    gcc -O2 -shared -fPIC -o /tmp/copy_count.so tools/copy_count/copy_count.c -ldl
    LD_PRELOAD=/tmp/copy_count.so PYTHONPATH=build/python /usr/bin/python3 tools/copy_count/page_copies.py [call ...]

A page written into a reserved buffer and handed to Python shows one
whole-page copy: the Python string.
"""
import ctypes
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "python"))

import korvanth  # noqa: E402
import catalog_kit  # noqa: E402

lib = ctypes.CDLL(None)
lib.copy_count_bytes.restype = ctypes.c_ulonglong
lib.copy_count_calls.restype = ctypes.c_ulonglong
lib.copy_count_size.restype = ctypes.c_size_t
lib.copy_count_size.argtypes = [ctypes.c_ulonglong]


def measure(call, payload):
    text = json.dumps(payload)
    korvanth._korv_call(call, text)  # first call builds shared state
    lib.copy_count_reset()
    page = korvanth._korv_call(call, text)
    moved = lib.copy_count_bytes()
    sizes = [lib.copy_count_size(k) for k in range(min(lib.copy_count_calls(), 65536))]
    n = len(page.encode())  # after the sizes are read: encoding copies too
    whole = sum(1 for s in sizes if s * 5 >= 4 * n)
    return n, moved, whole


def main(only):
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
