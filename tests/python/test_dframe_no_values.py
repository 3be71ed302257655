"""A statistic of no present value (or of fewer values than it is defined
on) is missing, as pandas has it, wherever a frame aggregates: group-by,
agg, transform, pivot, resample, windows, reductions and describe. Only a
sum and a count of nothing are 0."""
import math

import numpy as np
import pandas as pd
import plotly.data
import pytest
from sklearn.datasets import load_iris

import korvanth as k


def tips():
    t = plotly.data.tips()
    t.loc[t.day == "Fri", "tip"] = None  # a whole group missing
    t.loc[t.index[:3], "total_bill"] = None  # and a few values of another column
    t["t"] = np.arange(len(t), dtype=float) * 10.0  # six rows a minute
    t.loc[(t.t >= 600) & (t.t < 720), "total_bill"] = None  # a whole minute missing
    return t


def iris():
    d = load_iris(as_frame=True).frame
    d["species"] = d.target.map(dict(enumerate(load_iris().target_names)))
    d = d.drop(columns="target")
    d.columns = [c.replace(" (cm)", "").replace(" ", "_") for c in d.columns]
    d.loc[d.species == "setosa", "petal_width"] = None  # a group missing
    virginica = d.index[d.species == "virginica"]
    d.loc[virginica[1:], "sepal_length"] = None  # a group of one value
    return d


DATA = {"tips": (tips, "day", "sex", ["total_bill", "tip", "size"]),
        "iris": (iris, "species", None, ["sepal_length", "sepal_width", "petal_length", "petal_width"])}


def same(got, want, what):
    got, want = np.asarray(got, dtype=float), np.asarray(want, dtype=float)
    assert got.shape == want.shape, what
    assert np.array_equal(np.isnan(got), np.isnan(want)), (what, got, want)
    ok = ~np.isnan(want)
    assert np.allclose(got[ok], want[ok], rtol=1e-9, atol=1e-12), (what, got, want)


def by_key(frame, key):
    return frame.to_pandas().set_index(key)


# Group-by statistic words and the pandas statistic each equals (the
# group-by "std" divides by n).
GROUP_WORDS = {"mean": "mean", "sum": "sum", "count": "count", "min": "min", "max": "max",
               "std": lambda s: s.std(ddof=0)}
GROUP_CASES = [(data, how, word) for data in DATA for how in ("method", "agg", "transform")
               for word in GROUP_WORDS if not (how == "method" and word == "std")]


@pytest.mark.parametrize("data, how, word", GROUP_CASES)
def test_group_statistics_of_nothing_match_pandas(data, how, word):
    make, key, _, cols = DATA[data]
    df = make()
    f = k.KorvDFrame.from_pandas(df)
    peer = df.groupby(key, sort=False)[cols].agg(GROUP_WORDS[word])
    if how == "method":
        got = by_key(getattr(f.groupby(key), word)(), key)
        for c in cols:
            same(got.loc[peer.index, c], peer[c], (word, c))
    elif how == "agg":
        got = by_key(f.groupby(key).agg({c: word for c in cols}), key)
        for c in cols:
            same(got.loc[peer.index, c], peer[c], (word, c))
    else:
        for c in cols:
            got = f.groupby(key).transform(c, word).column(f"{c}_{word}")
            same(got, df[key].map(peer[c]), (word, c))


def test_the_two_reported_groups():
    t = plotly.data.tips()
    t.loc[t.day == "Fri", "tip"] = None
    got = by_key(k.KorvDFrame.from_pandas(t).groupby("day").mean(), "day")
    assert math.isnan(got.loc["Fri", "tip"]) and got.loc["Sat", "tip"] == pytest.approx(t[t.day == "Sat"].tip.mean())
    g = k.KorvDFrame({"g": ["a", "a", "b", "b"], "v": [1.0, 2.0, None, None]}).groupby("g")
    std = by_key(g.agg({"v": "std"}), "g")
    assert std.loc["a", "v"] == 0.5 and math.isnan(std.loc["b", "v"])
    assert by_key(g.sum(), "g").loc["b", "v"] == 0.0 and by_key(g.count(), "g").loc["b", "v"] == 0.0


@pytest.mark.parametrize("word", ["mean", "sum", "count", "min", "max"])
def test_pivot_cells_of_nothing_match_pandas(word):
    df = tips()
    got = by_key(k.KorvDFrame.from_pandas(df).pivot("day", "sex", "tip", word), "day")
    # Every (day, sex) pair holds rows; Friday's tips are all missing.
    peer = df.groupby(["day", "sex"])["tip"].agg(word).unstack()
    for sex in peer.columns:
        same(got.loc[peer.index, sex], peer[sex], (word, sex))


@pytest.mark.parametrize("word", ["mean", "sum", "count", "min", "max"])
def test_resample_windows_of_nothing_match_pandas(word):
    df = tips()
    got = k.KorvDFrame.from_pandas(df).resample("t", 60.0, {"total_bill": word}).to_pandas()
    peer = df.groupby(df.t // 60 * 60)["total_bill"].agg(word)
    same(got.t, peer.index, "starts")
    same(got[f"total_bill_{word}"], peer, word)


# (method, column, window or None, the pandas statistic). The rolling
# windows hold no missing value or are wholly missing, where the windows
# agree: a window with a missing value is missing in both.
WINDOW_CASES = [
    ("rolling_std", "size", 1, lambda s: s.rolling(1).std()),
    ("rolling_std", "size", 4, lambda s: s.rolling(4).std()),
    ("rolling_mean", "tip", 3, lambda s: s.rolling(3).mean()),
    ("rolling_std", "tip", 3, lambda s: s.rolling(3).std()),
    ("expanding_std", "size", None, lambda s: s.expanding().std()),
    ("expanding_mean", "size", None, lambda s: s.expanding().mean()),
    # running statistics leave a missing value out
    ("expanding_mean", "total_bill", None, lambda s: s.expanding().mean()),
    ("expanding_std", "total_bill", None, lambda s: s.expanding().std()),
    ("expanding_std", "tip", None, lambda s: s.expanding().std()),
    ("expanding_sum", "tip", None, lambda s: s.expanding().sum()),
]


def test_a_running_sum_of_nothing_is_zero():
    # pandas writes NaN before the first value; a sum of nothing is 0 here,
    # as in every other sum.
    got = k.KorvDFrame({"v": [None, None, 2.0, None, 3.0]}).expanding_sum("v").column("v_expanding_sum")
    assert got == [0.0, 0.0, 2.0, 2.0, 5.0]


@pytest.mark.parametrize("method, col, window, peer", WINDOW_CASES,
                         ids=[f"{m}-{c}-{w}" for m, c, w, _ in WINDOW_CASES])
def test_windows_of_too_few_values_match_pandas(method, col, window, peer):
    df = tips()
    f = k.KorvDFrame.from_pandas(df)
    args = (col,) if window is None else (col, window)
    out = getattr(f, method)(*args)
    name = out.columns()[-1]
    same(out.column(name), peer(df[col].astype(float)), method)


COLUMNS = {"none": [None, None, None], "one": [None, 4.0, None], "two": [1.0, None, 3.0],
           "three": [1.0, 2.0, 7.0], "four": [1.0, 2.0, 7.0, 3.0]}
REDUCTIONS = ["mean", "sum", "min", "max", "median", "std", "var", "sem", "skew", "kurt"]


@pytest.mark.filterwarnings("ignore:Mean of empty slice")
@pytest.mark.parametrize("method", REDUCTIONS)
@pytest.mark.parametrize("column", COLUMNS)
def test_reductions_of_too_few_values_match_pandas(method, column):
    v = pd.Series(COLUMNS[column], dtype=float)
    f = k.KorvDFrame({"v": v.tolist()})
    same([getattr(f, method)("v")], [getattr(v, method)()], (method, column))


@pytest.mark.parametrize("word", ["mean", "sum", "count", "min", "max"])
@pytest.mark.parametrize("column", COLUMNS)
def test_frame_agg_of_too_few_values_matches_pandas(word, column):
    v = pd.Series(COLUMNS[column], dtype=float)
    got = k.KorvDFrame({"v": v.tolist()}).agg({"v": word}).column("v")
    same(got, [v.agg(word)], (word, column))


@pytest.mark.parametrize("data", DATA)
def test_describe_keeps_a_column_with_nothing_in_it(data):
    make, _, _, cols = DATA[data]
    df = make()[cols]
    df.insert(1, "gone", np.nan)
    got = by_key(k.KorvDFrame.from_pandas(df).describe(), "column")
    peer = df.describe().T
    assert list(got.index) == list(df.columns)
    for stat in ("count", "mean", "min", "max", "std"):
        same(got.loc[peer.index, stat], peer[stat], stat)
    assert got.loc["gone", "count"] == 0.0



PAIRS = {"no pair": ([1.0, None, 3.0], [None, 5.0, None]), "one pair": ([1.0, None, 3.0], [2.0, 5.0, None]),
         "two pairs": ([1.0, 2.0, 3.0], [2.0, None, 7.0])}


@pytest.mark.filterwarnings("ignore::RuntimeWarning")
@pytest.mark.parametrize("method", ["corr", "cov"])
@pytest.mark.parametrize("pair", PAIRS)
def test_pair_statistics_of_too_few_pairs_match_pandas(method, pair):
    a, b = (pd.Series(v, dtype=float) for v in PAIRS[pair])
    f = k.KorvDFrame({"a": a.tolist(), "b": b.tolist()})
    same([getattr(f, method)("a", "b")], [getattr(a, method)(b)], (method, pair))
