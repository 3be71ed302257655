"""Work and memory that grow with what a call is given, not with products of
it: peaks read from a child interpreter of each build."""
import html
import json
import os
import re
import subprocess
import sys

import pytest

import earlier_kit
import korvanth

HERE = os.path.dirname(os.path.abspath(__file__))
BUILDS = ["current"] + list(earlier_kit.FILES)

PEAK = """
import json, sys
import korvanth
# (the high-water mark of this process's own memory: ru_maxrss keeps the
# larger one of the process that started it across exec)
def hwm():
    with open("/proc/self/status") as f:
        return next(int(ln.split()[1]) for ln in f if ln.startswith("VmHWM:"))
base = hwm()
payload = json.loads(sys.stdin.read())
page = korvanth._korv_call(payload.pop("_call"), json.dumps(payload))
peak = hwm() - base
print(json.dumps({"peak_mb": peak / 1024, "page": len(page)}))
"""


def module_dir(build):
    if build == "current":
        return os.path.dirname(os.path.abspath(korvanth.__file__))
    return earlier_kit.module_dir(build)


def peak_of(build, call, payload):
    """(memory peak in MB past the import, page length) of one call in a child."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([module_dir(build), HERE]))
    body = json.dumps(dict(payload, _call=call))
    p = subprocess.run([sys.executable, "-c", PEAK], input=body, capture_output=True, text=True, env=env,
                       timeout=600)
    assert p.returncode == 0, p.stderr
    out = json.loads(p.stdout.strip().splitlines()[-1])
    return out["peak_mb"], out["page"]


def box_variants():
    table = json.loads(korvanth._params_json())
    return [v for v in table["boxplot"] if v != "grouped"]


@pytest.mark.parametrize("build", BUILDS)
@pytest.mark.parametrize("variant", box_variants())
def test_a_long_series_label_is_held_once(build, variant):
    # A 100,000-character label over 10,000 values was once copied per value
    # (1.3 GB); the chart now needs a few times its page.
    payload = {"labels": ["A", "B", "C" * 100000], "series": [[12, 15, 14, 18], [22, 19, 24], [9] * 10000],
               "variant": variant}
    peak, page = peak_of(build, "boxplot", payload)
    assert page > 0
    assert peak < 40 + 4 * page / 2**20, (variant, build, peak)


def area_variants():
    return sorted(json.loads(korvanth._params_json())["area"])


@pytest.mark.parametrize("build", BUILDS)
@pytest.mark.parametrize("variant", area_variants())
def test_many_short_series_under_one_long_one_stack_in_their_values(build, variant):
    # A stack once kept a row of sums per series across every label: 4,000
    # series of two values under one of 4,000 took 148 MB for a 3.6 MB page
    # (20,000 of each ran out of memory from a 766 KB request).
    n = 4000
    payload = {"variant": variant, "labels": [f"x{i}" for i in range(n)],
               "series": [[float(i % 7 + 1), float(i % 5 + 1)] for i in range(n - 1)] + [[float(i % 3 + 1)
                                                                                         for i in range(n)]],
               "series_names": [f"s{i}" for i in range(n)]}
    peak, page = peak_of(build, "area", payload)
    assert page > 0
    assert peak < 40 + 4 * page / 2**20, (variant, build, peak)


def chain_with_leaves(n):
    labels, parents = [], []
    for i in range(n):
        labels += [f"n{i}", f"l{i}"]
        parents += [f"n{i - 1}" if i else "", f"n{i}"]
    return labels, parents


@pytest.mark.parametrize("build", BUILDS)
@pytest.mark.parametrize("nodes", [20000, 40000])
def test_a_deep_parent_chain_orders_its_leaves_in_one_walk(build, nodes):
    # Leaf order once kept every leaf's whole root path: 20,000 links took
    # 613 MB and 60,000 ran out of memory. (40,000 keeps the page well within
    # its size budget: a chain past it is drawn again from
    # its leading nodes, after the first draw's peak.)
    labels, parents = chain_with_leaves(nodes // 2)
    peak, page = peak_of(build, "dendrogram", {"labels": labels, "parents": parents, "title": "chain"})
    assert page > 0
    assert peak < 40 + 4 * page / 2**20, (build, nodes, peak)


def chart(family, payload):
    return korvanth.Chart(korvanth._korv_call(family, json.dumps(payload)))


@pytest.fixture(scope="module")
def base():
    return chart("line", {"labels": [str(i) for i in range(300)], "values": [i % 17 for i in range(300)]})


def stack_chain(start, other, ways, levels):
    c = start
    for i in range(levels):
        c = getattr(c, ways[i % len(ways)])(other)
    return c


@pytest.mark.parametrize("ways", [["hstack"], ["vstack"], ["hstack", "vstack"]])
@pytest.mark.parametrize("levels", [1, 60, 400])
def test_stacks_of_stacks_hold_each_chart_once(base, ways, levels):
    # Each level once escaped every page below it again: 401 charts made a
    # page 39 times their sum.
    c = stack_chain(base, base, ways, levels)
    charts = levels + 1
    assert len(c.html) <= 2 * charts * len(base.html)
    frames = re.findall(r'srcdoc="([^"]*)"', c.html)
    assert len(frames) == charts
    assert all(html.unescape(f) == base.html for f in frames)
    assert c.html.count("<script>(function(){") == 1


def test_a_stack_on_either_side_is_laid_out_in_place(base):
    bar = chart("bar", {"labels": ["a", "b"], "values": [1, 2]})
    left = base.hstack(bar, gap=7)
    both = left.vstack(bar.vstack(base, gap=-3), gap=5)
    frames = [html.unescape(f) for f in re.findall(r'srcdoc="([^"]*)"', both.html)]
    assert frames == [base.html, bar.html, bar.html, base.html]
    # each inner stack keeps its own direction and gap
    assert "<div class='zk-hstack' style='gap:7px'><iframe" in both.html
    assert "<div class='zk-vstack' style='gap:-3px'><iframe" in both.html
    assert ".zk-vstack{display:flex;flex-direction:column;gap:5px;" in both.html
