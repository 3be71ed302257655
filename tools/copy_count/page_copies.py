"""How many times each chart call copies its page: the bytes memcpy/memmove
move in blocks of 4 KiB or more during the call, divided by the page's size.
Build the counter and run under it:

    gcc -O2 -shared -fPIC -o /tmp/copy_count.so tools/copy_count/copy_count.c -ldl
    LD_PRELOAD=/tmp/copy_count.so PYTHONPATH=build/python /usr/bin/python3 tools/copy_count/page_copies.py [call ...]

A page written once and handed to Python moves about twice its size (the
writer's growth and the Python string); every further unit is a copy.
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


def measure(call, payload):
    text = json.dumps(payload)
    korvanth._korv_call(call, text)  # first call builds shared state
    lib.copy_count_reset()
    page = korvanth._korv_call(call, text)
    return len(page), lib.copy_count_bytes()


def main(only):
    rows = {}
    for family, variant in catalog_kit.rows():
        call, payload = catalog_kit.demo_call(family, variant)
        if only and call not in only:
            continue
        n, moved = measure(call, payload)
        rows[f"{family}/{variant}"] = (n, moved / max(n, 1))
    big = {"labels": [f"L{i}" for i in range(100000)], "values": [float(i % 97) for i in range(100000)]}
    n, moved = measure("bar", big)
    rows["bar 100000 bars"] = (n, moved / n)
    worst = sorted(rows.items(), key=lambda kv: -kv[1][1])
    for name, (n, ratio) in worst:
        print(f"{ratio:6.2f}  {n:>10}  {name}")


if __name__ == "__main__":
    main(set(sys.argv[1:]))
