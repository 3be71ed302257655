"""Small work maps little: the address space a fresh process grows by over one
small call (a 1,000-row CSV read, a bar chart, a line, a group-by, a small
model fit) stays under BOUND. Each case runs in its own child, so the pool's
threads are started by that call alone.

Every pool thread maps about 100 MB it mostly never touches: the C library's
heap for it (64 MB, made by the pool library's own first allocation on the
thread), the allocator's first segment (32 MB) and its stack (4 MB). The
whole pool of a 15-core machine maps 1.4 GB, which under an address-space
limit is room the caller's data no longer has. The work here is under a
megabyte of data; BOUND leaves the interpreter's own growth and two threads.
(On a machine of two cores the whole pool is one thread, and fits anyway.)
"""
import os
import subprocess
import sys

import pytest

MB = 1 << 20
BOUND = 256 * MB

CHILD = r"""
import json, os, sys
def vm():
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmSize:"):
                return int(line.split()[1]) * 1024
import korvanth as k
csv = os.path.join(sys.argv[2], "small.csv")
with open(csv, "w") as f:
    f.write("id,x,g\n")
    f.writelines(f"{i},{i * 0.5},g{i % 7}\n" for i in range(1000))
frame = k.KorvDFrame({"g": [f"g{i % 7}" for i in range(1000)], "x": [i * 0.5 for i in range(1000)]})
labels = [f"c{i}" for i in range(200)]
values = [(i * 7919 % 1000) / 10 for i in range(200)]
points = [[(i * 13 % 97) / 9, (i * 29 % 89) / 7] for i in range(500)]
work = {
    "read_csv": lambda: len(k.KorvDFrame.from_csv(csv)),
    "bar": lambda: len(k._korv_call("bar", json.dumps({"labels": labels, "values": values}))),
    "line": lambda: len(k._korv_call("line", json.dumps({"labels": labels, "values": values}))),
    "groupby": lambda: len(frame.groupby("g").sum()),
    "kmeans": lambda: len(k._korv_call("ml_kmeans_fit_predict", json.dumps({"data": points, "k": 3}))),
}[sys.argv[1]]
before = vm()
size = work()
print(vm() - before, size, len(os.listdir("/proc/self/task")))
"""

CASES = ["read_csv", "bar", "line", "groupby", "kmeans"]


@pytest.mark.parametrize("case", CASES)
def test_small_work_maps_little(case, tmp_path):
    env = dict(os.environ)
    # The allocator's own settings from the environment would measure another setup.
    for name in list(env):
        if name.startswith(("MIMALLOC_", "MALLOC_")):
            del env[name]
    out = subprocess.run([sys.executable, "-c", CHILD, case, str(tmp_path)], capture_output=True, text=True,
                         env=env, timeout=120)
    assert out.returncode == 0, out.stderr
    grown, size, tasks = (int(v) for v in out.stdout.split())
    assert size > 0
    assert grown < BOUND, f"{case}: the address space grew by {grown // MB} MB with {tasks} threads"
