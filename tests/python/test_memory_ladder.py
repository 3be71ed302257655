"""Chart calls short of memory: under any address-space limit a call either
answers its page or raises MemoryError naming what ran out; it never ends
its process and never answers an empty page as success.

Every catalog row, grown to 10^5 distinct items, is run free once (its need:
the peak it maps) and then under the six limits every 10 MB just under that
need, the eight every 10 MB above what the interpreter maps already, and
that, which no call fits. The whole ladder, every 10 MB from the need down
to the interpreter's own, is bench/bench_memory_ladder.py, too long for CI."""
import json
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import pytest

import catalog_kit
import ladder_kit

# Rows that cannot be swept, with the reason.
SKIP = {}

# The six limits just under the need, the eight 10 MB apart above what the
# interpreter maps (where the sweeps found calls running out part-way), and
# that last; fewer of the first two where the free call takes long (each
# takes what fits 20 s of it: a call of 10^5 words lays them out for a
# minute).
RUNGS = [["ladder", 10, 6, 20], ["above base", 10, 8, 20], ["base"]]
# A call that touches this much past what the interpreter holds cannot fit
# in what is mapped already (one that touches less may, in memory freed
# before it: a word cloud of 10^5 words touching 32.0 MB answers its page
# in it).
CANNOT_FIT = 40 << 20


@pytest.fixture(scope="module")
def ladder():
    rows = [r for r in catalog_kit.rows() if f"{r[0]}/{r[1]}" not in SKIP]
    with ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        return dict(zip((f"{f}/{v}" for f, v in rows), pool.map(lambda r: ladder_kit.climb(*r, RUNGS), rows)))


def test_named_rows_are_catalog_rows():
    assert set(SKIP) <= {f"{f}/{v}" for f, v in catalog_kit.rows()}


@pytest.mark.parametrize("row", [f"{f}/{v}" for f, v in catalog_kit.rows() if f"{f}/{v}" not in SKIP])
def test_a_call_short_of_memory_answers_its_page_or_memory_error(ladder, row):
    out = ladder[row]
    assert ladder_kit.faults(out) == [], out.get("stderr", "")[-1500:]
    # the last rung leaves the call no room past what is mapped
    if out["free"].get("grew", 0) > CANNOT_FIT:
        assert out["rungs"][-1][1]["answer"] == "MemoryError", out["rungs"][-1]


# The families a user found answering '' under 350 MB, and the one that
# raised, with 1.35 million points: with 4 MB past the interpreter's own the
# payload cannot even be read, with 32 MB some run out while they draw; the
# call answers its page or MemoryError naming it, and says nothing else.
SHORT = r"""
import json, random, resource, sys, korvanth
random.seed(1)
call, n = sys.argv[1], int(sys.argv[2])
x = [random.gauss(0, 1) for _ in range(n)]
if call in ("bar", "line"):
    p = {"title": "big", "labels": ["n%d" % i for i in range(n)], "values": x}
elif call == "histogram":
    p = {"title": "big", "values": x}
elif call == "bubble":
    p = {"title": "big", "x": x, "y": x, "sizes": [abs(v) + 1 for v in x]}
else:
    p = {"title": "big", "x": x, "y": x}
text = json.dumps(p)
del x, p
vm = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, (vm + (int(sys.argv[3]) << 20), resource.RLIM_INFINITY))
try:
    page = korvanth._korv_call(call, text)
    print(json.dumps(["page", len(page)]))
except MemoryError as e:
    print(json.dumps(["MemoryError", str(e)]))
"""


@pytest.mark.parametrize("room", [4, 32])
@pytest.mark.parametrize("call", ["scatter", "bar", "bubble", "hexbin", "line", "histogram"])
def test_a_call_that_cannot_finish_raises_memory_error_naming_it(call, room):
    p = subprocess.run([sys.executable, "-c", SHORT, call, "1350000", str(room)], capture_output=True, text=True,
                       env=dict(os.environ, PYTHONPATH=ladder_kit.MODULE_DIR), timeout=600)
    assert p.returncode == 0, p.stderr[-2000:]
    answer, said = json.loads(p.stdout)
    if room == 4:
        assert answer == "MemoryError"
    if answer == "MemoryError":
        assert said.startswith(f"korvanth: {call} ") and " failed (memory ran out" in said, said
    else:
        assert said > 0
    # said once, by the exception: no line of its own beside it
    assert p.stderr == ""


# Every Chart method that takes no argument it must be given, on a page of
# 300,000 bars, with 4 MB past the memory the interpreter maps: the method
# answers a chart or raises MemoryError naming it; no empty MemoryError, no
# end of the process. Each runs in a process forked off one that drew the
# page.
METHODS = r"""
import inspect, json, os, resource, sys
import korvanth
from korvanth import Chart
n = 300000
chart = Chart(korvanth._korv_call("bar", json.dumps({"labels": ["l%d" % i for i in range(n)], "values": list(range(n))})))
names = []
for name in sorted(dir(Chart)):
    if name.startswith("_"):
        continue
    try:
        sig = inspect.signature(getattr(Chart, name))
    except (TypeError, ValueError):
        continue
    if all(p.default is not p.empty or p.kind in (p.VAR_POSITIONAL, p.VAR_KEYWORD)
           for p in list(sig.parameters.values())[1:]):
        names.append(name)
vm = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
out = {}
for name in names:
    r, w = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(r)
        resource.setrlimit(resource.RLIMIT_AS, (vm + (4 << 20), resource.RLIM_INFINITY))
        try:
            got = getattr(chart, name)()
            said = "answered"
        except MemoryError as e:
            said = "MemoryError: " + str(e)
        except BaseException as e:
            said = type(e).__name__
        resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
        os.write(w, said.encode())
        os._exit(0)
    os.close(w)
    data = b""
    while chunk := os.read(r, 4096):
        data += chunk
    os.close(r)
    _, st = os.waitpid(pid, 0)
    out[name] = "signal %d" % os.WTERMSIG(st) if os.WIFSIGNALED(st) else data.decode()
print(json.dumps(out))
"""


def test_every_chart_method_short_of_memory_answers_or_raises_naming_itself():
    p = subprocess.run([sys.executable, "-c", METHODS], capture_output=True, text=True,
                       env=dict(os.environ, PYTHONPATH=ladder_kit.MODULE_DIR), timeout=1200)
    assert p.returncode == 0, p.stderr[-2000:]
    out = json.loads(p.stdout)
    assert len(out) > 100
    bad = {name: said for name, said in out.items()
           if said != "answered" and not said.startswith(f"MemoryError: korvanth: Chart.{name}() failed (memory ran out")}
    assert bad == {}
