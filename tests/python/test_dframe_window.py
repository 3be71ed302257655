"""Rolling, expanding and exponential windows, beside pandas where they agree."""
import math
import random

import pytest

import korvanth as k

NAN = float("nan")
INF = math.inf


def out(df, method, *args):
    res = getattr(df, method)("v", *args)
    return res.columns()[-1], ["nan" if isinstance(x, float) and math.isnan(x) else round(x, 12)
                               for x in res.column(res.columns()[-1])]


def test_window_cases():
    r = lambda v: round(v, 12)
    cases = [
        ([1, 2, 3, 4], "rolling_mean", (2,), "v_roll2_mean", ["nan", 1.5, 2.5, 3.5]),
        ([1, 2, 3, 4], "rolling_std", (2,), "v_roll2_std", ["nan", r(0.5 ** 0.5)] + [r(0.5 ** 0.5)] * 2),
        ([1, NAN, 3], "rolling_sum", (0,), "v_roll0_sum", [1, "nan", 3]),
        # a window of one value has no sample deviation
        ([1, 5, 3], "rolling_std", (0,), "v_roll0_std", ["nan"] * 3),
        ([1, 2, 3], "rolling_mean", (4,), "v_roll4_mean", ["nan"] * 3),
        ([1, 2, 3], "rolling_sum", (3,), "v_roll3_sum", ["nan", "nan", 6]),
        ([NAN, 5, NAN], "rolling_max", (2,), "v_roll2_max", ["nan", 5, 5]),
        ([NAN, 5, NAN], "rolling_min", (2,), "v_roll2_min", ["nan", 5, 5]),
        ([NAN, 5, NAN], "rolling_sum", (2,), "v_roll2_sum", ["nan"] * 3),
        # A window with no number has no extreme: missing, not an infinity.
        ([NAN, NAN], "rolling_max", (2,), "v_roll2_max", ["nan", "nan"]),
        ([NAN, 2], "rolling_min", (0,), "v_roll0_min", ["nan", 2]),
        ([1, 2, 3, 4], "expanding_std", (), "v_expanding_std", ["nan", r(0.5 ** 0.5), 1, r((5 / 3) ** 0.5)]),
        # a missing value takes no part in a running statistic
        ([NAN, 1, 2], "expanding_std", (), "v_expanding_std", ["nan", "nan", r(0.5 ** 0.5)]),
        ([1, NAN, 2], "expanding_sum", (), "v_expanding_sum", [1, 1, 3]),
        ([NAN, 2, NAN, 4], "expanding_mean", (), "v_expanding_mean", ["nan", 2, 2, 3]),
        ([2, 4, 6], "expanding_mean", (), "v_expanding_mean", [2, 3, 4]),
        ([1, 3, NAN, 5, 7], "ewm_mean", (0.5,), "v_ewm_mean", [1, 2, "nan", 5, 6]),
        ([1, 3, 5], "ewm_mean", (1,), "v_ewm_mean", [1, 3, 5]),
        (["1", "2", "x"], "rolling_sum", (1,), "v_roll1_sum", [1, 2, "nan"]),
        ([True, False], "expanding_sum", (), "v_expanding_sum", [1, 1]),
        ([], "rolling_mean", (3,), "v_roll3_mean", []),
    ]
    for vals, method, args, name, want in cases:
        got_name, got = out(k.KorvDFrame({"v": vals, "other": list(range(len(vals)))}), method, *args)
        assert (got_name, got) == (name, want), (vals, method, args)


def test_window_frame_shape_and_errors():
    df = k.KorvDFrame({"v": [1, 2, 3], "w": ["a", "b", "c"]})
    once = df.rolling_mean("v", 2)
    assert once.columns() == ["v", "w", "v_roll2_mean"] and len(once) == 3
    twice = once.rolling_mean("v", 2)
    assert twice.columns() == once.columns()
    moved = once.assign("z", [0, 0, 0]).rolling_mean("v", 2)
    assert moved.columns() == ["v", "w", "v_roll2_mean", "z"]
    assert df.columns() == ["v", "w"]
    with pytest.raises(KeyError, match="no column 'q'"):
        df.rolling_sum("q", 2)
    with pytest.raises(OverflowError):
        df.rolling_sum("v", -1)
    with pytest.raises(TypeError, match="window"):
        df.rolling_sum("v", 1.5)
    with pytest.raises(TypeError, match="alpha"):
        df.ewm_mean("v", "x")


def test_windows_agree_with_pandas():
    pd = pytest.importorskip("pandas")
    rng = random.Random(9)
    vals = [rng.uniform(-100, 100) for _ in range(20000)]
    df = k.KorvDFrame({"v": vals})
    s = pd.Series(vals)
    cases = [
        (df.rolling_mean("v", 30), s.rolling(30).mean()),
        (df.rolling_sum("v", 7), s.rolling(7).sum()),
        (df.rolling_min("v", 12), s.rolling(12).min()),
        (df.rolling_max("v", 12), s.rolling(12).max()),
        (df.rolling_std("v", 25), s.rolling(25).std()),
        (df.expanding_mean("v"), s.expanding().mean()),
        (df.expanding_sum("v"), s.expanding().sum()),
        (df.expanding_std("v"), s.expanding().std()),
        (df.ewm_mean("v", 0.3), s.ewm(alpha=0.3, adjust=False).mean()),
    ]
    for got, want in cases:
        g = got.column(got.columns()[-1])
        for x, y in zip(g, want.tolist()):
            assert (math.isnan(x) and math.isnan(y)) or math.isclose(x, y, rel_tol=1e-9, abs_tol=1e-9)
