"""merge / join and the nearest-key joins, beside pandas."""
import math
import random

import pytest

import korvanth as k

NAN = float("nan")


def test_merge_cases():
    left = k.KorvDFrame({"k": [1, 2, 3], "x": ["a", "b", "c"]})
    right = k.KorvDFrame({"k": [2, 2, 4], "x": ["p", "q", "r"], "y": [True, False, True]})
    inner = left.merge(right, "k")
    assert inner.columns() == ["k", "x", "right_x", "y"]
    assert inner.values() == [[2.0, "b", "p", True], [2.0, "b", "q", False]]
    lj = left.join(right, on=["k"], how="left")
    assert lj.column("x") == ["a", "b", "b", "c"] and lj.column("right_x") == ["", "p", "q", ""]
    assert lj.column("y") == [False, True, False, False]
    cross = k.KorvDFrame({"a": [1, 2]}).merge(k.KorvDFrame({"a": [7, 8], "b": ["u", "v"]}), [])
    assert cross.columns() == ["a", "right_a", "b"]
    assert cross.values() == [[1.0, 7.0, "u"], [1.0, 8.0, "v"], [2.0, 7.0, "u"], [2.0, 8.0, "v"]]
    # Keys of different kinds never match.
    mixed = k.KorvDFrame({"k": [True]}).merge(k.KorvDFrame({"k": [1], "v": [5]}), "k", "left")
    assert mixed.column("k") == [True] and math.isnan(mixed.column("v")[0])
    assert len(k.KorvDFrame({"k": [True]}).merge(k.KorvDFrame({"k": [1]}), "k")) == 0
    z = k.KorvDFrame({"k": [0.0, NAN]}).merge(k.KorvDFrame({"k": [-0.0, NAN], "v": [1, 2]}), "k")
    assert z.column("v") == [1.0, 2.0]


def test_merge_errors():
    a = k.KorvDFrame({"k": [1]})
    b = k.KorvDFrame({"j": [1]})
    # Joins that are not built are refused rather than run as another join.
    for how in ("outer", "right", "Inner", ""):
        with pytest.raises(ValueError, match=f"unknown how '{how}'; expected 'inner' or 'left'"):
            a.merge(a, "k", how)
    with pytest.raises(KeyError, match="no column 'j'"):
        a.merge(b, "j")
    with pytest.raises(KeyError, match="no column 'k'"):
        a.merge(b, "k")
    with pytest.raises(TypeError, match="other"):
        a.merge(5, "k")
    with pytest.raises(TypeError, match="failed to extract enum GroupKeys"):
        a.merge(a, 3)


def test_right_prefix_never_hides_a_column():
    a = k.KorvDFrame({"k": [1], "x": [1], "right_x": [2]})
    b = k.KorvDFrame({"k": [1], "x": [3]})
    m = a.merge(b, "k")
    assert m.columns() == ["k", "x", "right_x", "right_x.1"] and m.values() == [[1.0, 1.0, 2.0, 3.0]]


def test_join_asof_cases():
    right = k.KorvDFrame({"t": [1, 2, 2, 3], "pos": [0, 1, 2, 3]})
    cases = [(2, "backward", 2), (2, "forward", 2), (2, "nearest", 2), (2.5, "backward", 2), (2.5, "forward", 3),
             (2.5, "nearest", 2), (0.5, "backward", None), (0.5, "forward", 0), (0.5, "nearest", 0),
             (4, "backward", 3), (4, "forward", None), (4, "nearest", 3), (NAN, "backward", None),
             (NAN, "forward", 0), (NAN, "nearest", 0)]
    for l, d, want in cases:
        got = k.KorvDFrame({"t": [l]}).join_asof(right, "t", direction=d).column("pos")[0]
        assert (math.isnan(got) if want is None else got == want), (l, d)
    left = k.KorvDFrame({"t": [1.5], "u": ["x"]})
    out = left.merge_asof(k.KorvDFrame({"u": [1], "t": ["r"]}), "t", right_on="u")
    assert out.columns() == ["t", "u", "right_t"]
    assert left.asof_join(k.KorvDFrame({"t": []}), "t").columns() == ["t", "u"]
    with pytest.raises(ValueError, match="^join_asof: other's 't' column must be sorted ascending$"):
        left.join_asof(k.KorvDFrame({"t": [3, 1]}), "t")
    assert len(left.join_asof(k.KorvDFrame({"t": [1, NAN, 0]}), "t")) == 1
    with pytest.raises(ValueError, match="unknown direction 'back'"):
        left.join_asof(right, "t", direction="back")


def test_joins_agree_with_pandas():
    pd = pytest.importorskip("pandas")
    rng = random.Random(4)
    ld = {"k": [float(rng.randint(0, 300)) for _ in range(4000)], "g": [rng.choice("abc") for _ in range(4000)],
          "v": [rng.random() for _ in range(4000)]}
    rd = {"k": [float(rng.randint(0, 300)) for _ in range(900)], "g": [rng.choice("abc") for _ in range(900)],
          "w": [rng.random() for _ in range(900)]}
    L, R = k.KorvDFrame(ld), k.KorvDFrame(rd)
    pl, pr = pd.DataFrame(ld), pd.DataFrame(rd)
    for on in (["k"], ["k", "g"]):
        for how in ("inner", "left"):
            got = L.merge(R, on, how)
            want = pl.merge(pr, on=on, how=how, sort=False)
            assert len(got) == len(want)
            # pandas orders an inner join by left row too; compare as sorted rows.
            gw = sorted(zip(got.column("v"), [0 if math.isnan(x) else x for x in got.column("w")]))
            ww = sorted(zip(want.v, want.w.fillna(0)))
            assert gw == ww
    lt = pd.DataFrame({"t": sorted(rng.uniform(0, 100) for _ in range(500))})
    rt = pd.DataFrame({"t": sorted(rng.uniform(0, 100) for _ in range(200)), "w": list(range(200))})
    for d in ("backward", "forward", "nearest"):
        got = k.KorvDFrame({"t": lt.t.tolist()}).join_asof(k.KorvDFrame({"t": rt.t.tolist(), "w": rt.w.tolist()}),
                                                           "t", direction=d).column("w")
        want = pd.merge_asof(lt, rt, on="t", direction=d).w.tolist()
        assert [None if math.isnan(x) else x for x in got] == [None if math.isnan(x) else x for x in want], d


def _rows(f, *cols):
    return sorted(zip(*[[0.0 if isinstance(x, float) and math.isnan(x) else x for x in f[c]] for c in cols]))


# -0.0 and 0.0 are one key wherever keys are matched, as pandas has them; the
# key column keeps the value each row held. The last rows run the joins over
# enough rows for the partitioned, parallel path.
ZERO_KEY_CASES = [
    ("merge", lambda L, R: L.merge(R.select(["k", "w"]), "k"), lambda L, R: L.merge(R[["k", "w"]], on="k"),
     ("v", "w")),
    ("merge two keys, left", lambda L, R: L.merge(R, ["k", "c"], "left"),
     lambda L, R: L.merge(R, on=["k", "c"], how="left"), ("v", "w")),
    ("join", lambda L, R: L.join(R.select(["k", "w"]), on="k"), lambda L, R: L.merge(R[["k", "w"]], on="k"),
     ("v", "w")),
    ("drop_duplicates", lambda L, R: L.drop_duplicates(["k"]), lambda L, R: L.drop_duplicates(subset=["k"]),
     ("v",)),
    ("dedupe two keys", lambda L, R: L.dedupe(["k", "c"]), lambda L, R: L.drop_duplicates(subset=["k", "c"]),
     ("v",)),
    ("groupby two keys", lambda L, R: L.groupby(["k", "c"]).sum(),
     lambda L, R: L.groupby(["k", "c"], as_index=False).v.sum(), ("c", "v")),
    ("groupby one key", lambda L, R: L.groupby("k").sum(), lambda L, R: L.groupby("k", as_index=False).v.sum(),
     ("v",)),
]


@pytest.mark.parametrize("n", [4, 70_000])
@pytest.mark.parametrize("name,ours,theirs,cols", ZERO_KEY_CASES, ids=[c[0] for c in ZERO_KEY_CASES])
def test_negative_zero_is_the_key_zero(name, ours, theirs, cols, n):
    pd = pytest.importorskip("pandas")
    base = {"k": [-0.0, 1.0, 0.0, -0.0], "c": ["x", "x", "x", "y"], "v": [1.0, 2.0, 3.0, 4.0]}
    ld = {c: (v * (n // 4)) for c, v in base.items()}
    ld["v"] = [float(i) for i in range(n)]
    rd = {"k": [0.0, 1.0], "c": ["x", "x"], "w": [10.0, 20.0]}
    got = ours(k.KorvDFrame(ld), k.KorvDFrame(rd))
    want = theirs(pd.DataFrame(ld), pd.DataFrame(rd))
    assert _rows({c: got.column(c) for c in cols}, *cols) == _rows({c: want[c].tolist() for c in cols}, *cols)
    if "k" in got.columns() and name.startswith(("merge", "join", "drop", "dedupe")):
        # Each row keeps its own key: the signs of the kept keys are pandas'.
        assert _rows({"v": got.column("v"), "s": [math.copysign(1, x) for x in got.column("k")]}, "v", "s") == \
            _rows({"v": want.v.tolist(), "s": [math.copysign(1, x) for x in want.k]}, "v", "s")


@pytest.mark.parametrize("nr", [8000, 120_000])
def test_merge_order_across_probe_blocks(nr):
    # Enough left rows for several probe blocks, right keys repeated and some
    # missing, and enough right rows to be hashed into several partitions:
    # every match in left row order, right row order within a row.
    rng = random.Random(9)
    n = 100_000
    lk = [float(rng.randint(0, 5000)) for _ in range(n)]
    lg = [rng.choice("ab") for _ in range(n)]
    rk = [float(rng.randint(0, nr * 3 // 4)) for _ in range(nr)] + [NAN]
    rg = [rng.choice("ab") for _ in range(len(rk))]
    L = k.KorvDFrame({"k": lk, "g": lg, "i": [float(i) for i in range(n)]})
    R = k.KorvDFrame({"k": rk, "g": rg, "j": [float(j) for j in range(len(rk))]})
    for on in (["k"], ["k", "g"]):
        by = {}
        for j in range(len(rk)):
            by.setdefault(tuple((rk, rg)[c == "g"][j] for c in on), []).append(float(j))
        for how in ("inner", "left"):
            want_i, want_j = [], []
            for i in range(n):
                js = by.get(tuple((lk, lg)[c == "g"][i] for c in on), [])
                if not js and how == "left":
                    js = [None]
                want_i += [float(i)] * len(js)
                want_j += js
            got = L.merge(R, on, how)
            assert got.column("i") == want_i, (on, how)
            assert [None if math.isnan(x) else x for x in got.column("j")] == want_j, (on, how)


def naive_join(lk, rk, how):
    by = {}
    for j, key in enumerate(rk):
        by.setdefault(key, []).append(float(j))
    want_i, want_j = [], []
    for i, key in enumerate(lk):
        js = by.get(key, [None] if how == "left" else [])
        want_i += [float(i)] * len(js)
        want_j += js
    return want_i, want_j


N_ONE = 70_000  # past one block of left rows


@pytest.mark.parametrize("name,swap", [
    ("every row once", None),
    # as many pairs as left rows, but one row twice and one not at all: in
    # one block, and in two blocks
    ("twice and none, one block", (10, 11)),
    ("twice and none, two blocks", (10, N_ONE - 5)),
    # one partner at most: the rows without one dropped from an inner join
    # in every block
    ("a tenth without partner", "drop"),
])
@pytest.mark.parametrize("how", ["inner", "left"])
def test_merge_with_one_partner_a_row_keeps_every_row(name, swap, how):
    rng = random.Random(3)
    lk = [float(i) for i in range(N_ONE)]
    rng.shuffle(lk)
    rk = sorted(lk, key=lambda _: rng.random())
    if swap == "drop":
        rk = [key for key in rk if key % 10 != 3]
    elif swap:
        # the right key of one left row given to another: that row matches twice, the first not at all
        a, b = swap
        rk[rk.index(lk[a])] = lk[b]
    L = k.KorvDFrame({"k": lk, "i": [float(i) for i in range(N_ONE)], "t": [f"t{i % 9}" for i in range(N_ONE)]})
    R = k.KorvDFrame({"k": rk, "j": [float(j) for j in range(len(rk))]})
    want_i, want_j = naive_join(lk, rk, how)
    # The same keys as numbers and as texts (whose hashes do not decide).
    for got in (L.merge(R, "k", how),
                L.assign("s", [f"s{key:g}" for key in lk]).merge(R.assign("s", [f"s{key:g}" for key in rk]), "s", how)):
        assert got.column("i") == want_i
        assert [None if math.isnan(x) else x for x in got.column("j")] == want_j
        assert got.column("t") == [f"t{int(i) % 9}" for i in want_i]
