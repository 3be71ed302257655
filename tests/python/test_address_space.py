"""Small work maps little: the address space a process grows by over one
small call (a 1,000-row CSV read, with a group-by after it, a bar chart, a
line, a group-by, a small model fit) stays under BOUND, and the call starts
no pool thread, in a bare process and in one that already holds data of its
own (numpy, pandas and scikit-learn imported, a 300 MB array). Each case
runs in its own child, so the pool's threads are started by that call alone.

Every pool thread maps about 100 MB it mostly never touches: the C library's
heap for it (64 MB, made by its first allocation there), the allocator's
first segment (32 MB) and its stack (4 MB). So the threads a call starts
follow the memory of its own work, never the host's data beside it: a
process holding 300 MB of its own once started the whole pool (1.4 GB on a
15-core machine) for a 1,000-row read, room its caller's next array no
longer had under an address-space limit. BOUND is less than one thread maps.
"""
import json
import os
import subprocess
import sys

import pytest

MB = 1 << 20
BOUND = 64 * MB

CHILD = r"""
import json, os, sys
def vm():
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmSize:"):
                return int(line.split()[1]) * 1024
def threads():
    return len(os.listdir("/proc/self/task"))
import korvanth as k
if sys.argv[3] == "holding":
    import numpy, pandas, sklearn.cluster
    own = numpy.ones(300 * 2 ** 17)  # 300 MB of the host's own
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
    "read_csv, groupby": lambda: len(k.KorvDFrame.from_csv(csv).groupby("g").sum()),
    "bar": lambda: len(k._korv_call("bar", json.dumps({"labels": labels, "values": values}))),
    "line": lambda: len(k._korv_call("line", json.dumps({"labels": labels, "values": values}))),
    "groupby": lambda: len(frame.groupby("g").sum()),
    "kmeans": lambda: len(k._korv_call("ml_kmeans_fit_predict", json.dumps({"data": points, "k": 3}))),
}[sys.argv[1]]
before, tasks = vm(), threads()
size = work()
print(vm() - before, size, threads() - tasks)
"""

CASES = ["read_csv", "read_csv, groupby", "bar", "line", "groupby", "kmeans"]
SETUPS = ["bare", "holding"]


@pytest.mark.parametrize("setup", SETUPS)
@pytest.mark.parametrize("case", CASES)
def test_small_work_maps_little(case, setup, tmp_path):
    env = dict(os.environ)
    # The allocator's own settings from the environment would measure another setup.
    for name in list(env):
        if name.startswith(("MIMALLOC_", "MALLOC_")):
            del env[name]
    out = subprocess.run([sys.executable, "-c", CHILD, case, str(tmp_path), setup], capture_output=True, text=True,
                         env=env, timeout=120)
    assert out.returncode == 0, out.stderr
    grown, size, started = (int(v) for v in out.stdout.split())
    assert size > 0
    assert (grown < BOUND, started) == (True, 0), f"{case}: the address space grew by {grown // MB} MB " \
                                                 f"and {started} threads started"


# Under an address-space limit, what the library keeps mapped once its work
# is released is no more than its threads' own: each a stack and the C
# library's heap for it (THREAD_KEEPS), which stay as long as the thread.
# The pages its allocator gave the work are handed back, and the caller
# can map them again: a pool kept 300-400 MB of them after a frame's work.
THREAD_KEEPS = 72 * MB
SLACK = 64 * MB

AT_REST = r"""
import gc, json, os, resource, sys, time
import korvanth as k
def vm():
    with open("/proc/self/status") as f:
        return next(int(l.split()[1]) << 10 for l in f if l.startswith("VmSize:"))
resource.setrlimit(resource.RLIMIT_AS, (int(sys.argv[1]) << 20, resource.RLIM_INFINITY))
before, tasks = vm(), len(os.listdir("/proc/self/task"))
n = 3 * 10 ** 6
f = k.KorvDFrame({"g": ["g%d" % (i % 1000) for i in range(n)], "x": [i * 0.5 for i in range(n)]})
for _ in range(3):
    f.groupby("g").sum(), f.sort_values("x"), f.to_json()
started = len(os.listdir("/proc/self/task")) - tasks
del f
gc.collect()
time.sleep(3)  # past the allocator's and the big blocks' delays before they hand pages back
print(json.dumps([vm() - before, started]))
"""


@pytest.mark.parametrize("limit_mb", [1500, 2500])
def test_work_released_under_a_limit_leaves_only_its_threads_mapped(limit_mb):
    env = {name: v for name, v in os.environ.items() if not name.startswith(("MIMALLOC_", "MALLOC_"))}
    out = subprocess.run([sys.executable, "-c", AT_REST, str(limit_mb)], capture_output=True, text=True, env=env,
                         timeout=600)
    assert out.returncode == 0, out.stderr[-2000:]
    kept, started = json.loads(out.stdout.strip().splitlines()[-1])
    assert started > 0, "the work started no thread"
    assert kept <= started * THREAD_KEEPS + SLACK, f"{kept // MB} MB kept by {started} threads"
