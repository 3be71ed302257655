"""Column kernels on inputs large enough to run on the pool."""
import collections
import re

import pytest

import korvanth as zk


def text_of(x):
    if isinstance(x, str):
        return x
    if isinstance(x, bool):
        return "true" if x else "false"
    return str(int(x)) if float(x).is_integer() else repr(x)


@pytest.mark.parametrize("values", [
    [float(i % 70000) + 0.5 for i in range(200000)],   # many distinct numbers
    [float((i * 7919) % 13) for i in range(120000)],   # few whole numbers
    [i % 3 == 0 for i in range(100000)],               # flags
    ["k%d" % ((i * 31) % 977) for i in range(150000)],  # texts
])
def test_counts_of_every_kind(values):
    f = zk.KorvDFrame({"v": values})
    want = collections.Counter(text_of(v) for v in values)
    order = sorted(want, key=lambda t: -want[t])  # stable: first appearance breaks ties
    vc = f.value_counts("v")
    assert vc.column("v") == order
    assert vc.column("count") == [float(want[t]) for t in order]
    assert [text_of(u) for u in f.unique("v")] == list(want)
    top = max(want.values())
    assert [text_of(m) for m in f.mode("v")] == [t for t in want if want[t] == top]


def test_groupby_many_keys_matches_counter():
    n = 300000
    keys = ["g%d" % ((i * 2654435761) % 5003) for i in range(n)]
    vals = [float(i % 17) for i in range(n)]
    g = zk.KorvDFrame({"k": keys, "x": vals}).groupby("k")
    first = list(dict.fromkeys(keys))
    sums = collections.defaultdict(float)
    for k, x in zip(keys, vals):
        sums[k] += x
    s = g.sum()
    assert s.column("k") == first
    assert s.column("x") == [sums[k] for k in first]
    assert g.size().column("size") == [float(c) for c in collections.Counter(keys).values()]


@pytest.mark.parametrize("pattern", [r"-\d+$", r"^a", r"b|c", r"x{3}"])
def test_regex_match_per_row(pattern):
    words = ["alpha-12", "beta 7", "gamma", "delta-3x", "xxx-9", "cab", ""]
    t = [words[(i * 7) % len(words)] + ("-%d" % (i % 5) if i % 11 == 0 else "") for i in range(100000)]
    got = zk.KorvDFrame({"t": t}).str_match("t", pattern)
    assert got == [re.search(pattern, s) is not None for s in t]
