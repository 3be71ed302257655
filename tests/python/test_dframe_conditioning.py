"""Frame and table statistics on values far from zero (near 1e9 and 1e12),
in tiny units and constant, beside numpy and pandas.

Numpy and pandas take the mean of the raw values first and lose digits of a
spread far from zero themselves, so their answer is taken on the values less
the offset, which no statistic here depends on (the subtraction is exact
there); the tolerance is 1e-12 relative."""
import math

import numpy as np
import pytest

import korvanth as k

pd = pytest.importorskip("pandas")

N = 500


def column(case, seed=0):
    """(values, offset) with the offset exactly representable and subtracting
    it exact for every value."""
    rng = np.random.default_rng(seed)
    base = rng.normal(size=N)
    if case == "offset9":
        return base + 1e9, 1e9
    if case == "offset12":
        return base * 3 + 1e12, 1e12
    if case == "tiny":
        return base * 1e-10, 0.0
    if case == "tiny20":
        return base * 1e-20, 0.0
    if case == "skewed":
        return rng.exponential(size=N) + 1.7e9, 1.7e9
    return base, 0.0


CASES = ["plain", "offset9", "offset12", "tiny", "tiny20", "skewed"]
def unit_scaled(v):
    # Skewness and kurtosis do not change with the units; pandas calls any
    # second moment below 1e-14 none, so it meets them in units near 1.
    return v / np.max(np.abs(v))


SINGLES = [
    # method, the peer on the values less the offset
    ("std", lambda v: np.std(v, ddof=1)),
    ("var", lambda v: np.var(v, ddof=1)),
    ("sem", lambda v: pd.Series(v).sem()),
    ("skew", lambda v: pd.Series(unit_scaled(v)).skew()),
    ("kurt", lambda v: pd.Series(unit_scaled(v)).kurt()),
    ("kurtosis", lambda v: pd.Series(unit_scaled(v)).kurt()),
]


def near(got, want, rel=1e-12):
    assert math.isclose(got, want, rel_tol=rel, abs_tol=0.0), (got, want)


@pytest.mark.parametrize("case", CASES)
@pytest.mark.parametrize("method,peer", SINGLES, ids=[s[0] for s in SINGLES])
def test_column_statistics(case, method, peer):
    v, shift = column(case)
    df = k.KorvDFrame({"v": v.tolist()})
    # Third and fourth moments lose a little more to the rounding of the
    # offset values themselves.
    near(getattr(df, method)("v"), peer(v - shift), 1e-12 if method in ("std", "var", "sem") else 1e-9)


@pytest.mark.parametrize("case", CASES)
def test_describe_and_agg_std(case):
    v, shift = column(case)
    df = k.KorvDFrame({"v": v.tolist(), "w": (v * 2).tolist()})
    rows = {r[0]: r for r in df.describe().values()}
    near(rows["v"][5], np.std(v - shift, ddof=1))
    near(rows["w"][5], np.std(2 * v - 2 * shift, ddof=1))


@pytest.mark.parametrize("case", CASES)
def test_corr_and_cov(case):
    v, shift = column(case)
    rng = np.random.default_rng(1)
    w = (v - shift) * 0.5 + rng.normal(size=N) * np.std(v - shift) + shift
    df = k.KorvDFrame({"v": v.tolist(), "w": w.tolist()})
    a, b = v - shift, w - shift
    near(df.cov("v", "w"), np.cov(a, b)[0, 1])
    near(df.corr("v", "w"), np.corrcoef(a, b)[0, 1], 1e-11)


@pytest.mark.parametrize("case", CASES)
def test_group_std(case):
    v, shift = column(case)
    g = np.arange(N) % 3
    df = k.KorvDFrame({"g": g.tolist(), "v": v.tolist()})
    got = dict(df.groupby("g").agg({"v": "std"}).values())
    # Population deviation, each group's own.
    want = pd.DataFrame({"g": g, "v": v - shift}).groupby("g").v.std(ddof=0)
    for key, value in want.items():
        near(got[str(key)], value)


@pytest.mark.parametrize("case", CASES)
def test_rolling_and_expanding_std(case):
    v, shift = column(case)
    df = k.KorvDFrame({"v": v.tolist()})
    got = np.array(df.rolling_std("v", 20).column("v_roll20_std"))
    want = pd.Series(v - shift).rolling(20).std().to_numpy()
    assert np.all(np.isnan(got[:19])) and np.all(np.isnan(want[:19]))
    np.testing.assert_allclose(got[19:], want[19:], rtol=1e-10, atol=0)
    got = np.array(df.expanding_std("v").column("v_expanding_std"))
    want = pd.Series(v - shift).expanding().std().to_numpy()
    np.testing.assert_allclose(got[1:], want[1:], rtol=1e-10, atol=0)


@pytest.mark.parametrize("value", [7.25, 0.1, 1e9 + 0.5, 1e-300, 3e12])
def test_constant_columns_have_no_spread(value):
    df = k.KorvDFrame({"v": [value] * 40})
    for method in ("std", "var", "sem", "skew", "kurt"):
        assert getattr(df, method)("v") == 0.0, (method, value)
    assert df.describe().values()[0][5] == 0.0
    assert df.rolling_std("v", 5).column("v_roll5_std")[-1] == 0.0
    assert df.expanding_std("v").column("v_expanding_std")[-1] == 0.0


@pytest.mark.parametrize("case", CASES)
def test_normalize_spans_zero_to_one(case):
    v, shift = column(case)
    got = np.array(k.KorvDFrame({"v": v.tolist()}).normalize("v").column("v_norm"))
    a = v - shift
    np.testing.assert_allclose(got, (a - a.min()) / (a.max() - a.min()), rtol=0, atol=1e-12 if not shift else 1e-6)


@pytest.mark.parametrize("case", CASES)
def test_table_and_dataset_statistics(case):
    v, shift = column(case)
    a = v - shift
    t = k.Table({"v": v.tolist()})
    near(t.describe().column("std")[0], np.std(a))
    z = np.array(t.zscore("v").column("v_zscore"))
    np.testing.assert_allclose(z, (a - a.mean()) / np.std(a), rtol=0, atol=1e-12)
    d = k.Dataset.from_list(v.tolist())
    near(d.par_stats().std_dev, np.std(a, ddof=1))
