"""A limit that falls at any instant of a call never ends its process.

Every catalog row of both builds, grown to 10^5 distinct items, runs in a
child interpreter of its own that has thrown nothing yet; the call is made
once free and then INSTANTS times, each in a process forked for it, while a
thread lowers the address-space limit to what the process maps at a random
share of the free call's time plus a little room (ROOMS). The call answers
its free page or a MemoryError naming what failed; a signal, an exit of its
own (127: no memory for a new thread's thread-local data) or no end at all
is a fault. The instants come from KORV_SWEEP_SEED, so a fault found is
found again.

CI takes every STRIDE-th row of each build (offsets of their own, moved by
KORV_SWEEP_SEED); KORV_SWEEP_WHOLE=1 takes every row of both builds, some
2,100 children."""
import os
import random
import subprocess
from concurrent.futures import ThreadPoolExecutor

import pytest

import earlier_kit
import far_growth_kit
import growth_kit
import instant_kit
import korvanth

WHOLE = os.environ.get("KORV_SWEEP_WHOLE") == "1"
SEED = int(os.environ.get("KORV_SWEEP_SEED", "0"))
STRIDE = 1 if WHOLE else 8
INSTANTS = 3
MB = 1 << 20
# Past what the process maps when the limit falls: none of it, a little
# (where a new thread's stack, heap and blocks no longer fit), a few threads'.
ROOMS = (1 * MB, 8 * MB, 32 * MB)
BUILDS = {"current": growth_kit.MODULE_DIR, "earlier": earlier_kit.module_dir()}

# Rows the sweep cannot run, with the reason.
SKIP = {}


def keys():
    return far_growth_kit.strided_rows(BUILDS, STRIDE, SEED, SKIP)


key_name = far_growth_kit.key_name


def instants(key):
    rnd = random.Random(f"{SEED} {key_name(key)}")
    return [[rnd.random(), ROOMS[i % len(ROOMS)]] for i in range(INSTANTS)]


KEYS = keys()


@pytest.fixture(scope="module")
def tried():
    def run(key):
        f, v, build = key
        return instant_kit.run_row(f, v, instants(key), BUILDS[build])
    with ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        return dict(zip(map(key_name, KEYS), pool.map(run, KEYS)))


# Rows where the sweep found the pool's workers splitting their first tasks
# as the limit fell, tried densely over that part of the call: a split that
# cannot allocate throws on the worker, and the throw needs the runtime's
# thread-local block, which a worker that had run no task yet did not hold
# (the process ended with status 127).
DENSE = {("boxplot", "points"): [0.15 + 0.6 * i / 47 for i in range(48)]}
DENSE_ROOMS = (0, 1 * MB, 4 * MB, 8 * MB)


def test_named_rows_are_catalog_rows():
    names = {f"{f}/{v}" for f, v in far_growth_kit.rows(growth_kit.MODULE_DIR)}
    assert set(SKIP) <= names
    assert {f"{f}/{v}" for f, v in DENSE} <= names


@pytest.mark.parametrize("row", DENSE, ids=[f"{f}/{v}" for f, v in DENSE])
def test_a_limit_falling_as_pool_workers_take_their_first_tasks(row):
    tries = [[share, room] for share in DENSE[row] for room in DENSE_ROOMS]
    out = instant_kit.run_row(*row, tries, growth_kit.MODULE_DIR)
    assert instant_kit.faults(out) == [], out.get("stderr", "")[-1500:]


@pytest.mark.parametrize("key", [key_name(k) for k in KEYS])
def test_a_limit_falling_during_a_call_leaves_its_process_to_answer(tried, key):
    out = tried[key]
    assert instant_kit.faults(out) == [], out.get("stderr", "")[-1500:]


# The one runtime that throws, catches and unwinds: the system's, which the
# pool library and RE2 throw with. A second copy inside the module could
# not carry an exception through the other's frames (its unwinder aborted
# the process in them).
RUNTIME = ("__cxa_throw", "__cxa_begin_catch", "__cxa_allocate_exception", "__cxa_get_globals", "__gxx_personality_v0",
           "_Unwind_RaiseException", "_Unwind_Resume", "_Unwind_SetGR")


def symbols(path, *flags):
    out = subprocess.run(["nm", *flags, path], capture_output=True, text=True, check=True).stdout
    return {line.split()[-1].split("@")[0]: line.split()[-2] for line in out.splitlines() if line.strip()}


@pytest.mark.parametrize("which", (None,) + earlier_kit.FILES)
def test_the_module_throws_with_the_runtime_the_pool_library_throws_with(which):
    path = korvanth.__file__ if which is None else earlier_kit.module_file(which)
    defined = {n for n, kind in symbols(path, "--defined-only").items() if kind.lower() in "tw"}
    assert defined.isdisjoint(RUNTIME), sorted(defined & set(RUNTIME))
    imported = symbols(path, "-D", "--undefined-only")
    assert {"__cxa_throw", "__gxx_personality_v0", "_Unwind_Resume"} <= set(imported)
