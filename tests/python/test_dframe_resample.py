"""Time resampling into fixed-width windows, beside pandas."""
import math

import pytest

import korvanth as k

NAN = float("nan")


def test_resample_cases():
    df = k.KorvDFrame({"t": [0, 30, 59, 60, 125], "v": [1, 2, 3, 4, 5]})
    r = df.resample("t", 60, {"v": "count", "t": "min"})
    assert r.columns() == ["t", "v_count", "t_min"]
    assert r.values() == [[0.0, 3.0, 0.0], [60.0, 1.0, 60.0], [120.0, 1.0, 125.0]]
    cases = [
        ({"t": [0, 600]}, 60, [0.0, 600.0]),
        ({"t": [-1]}, 60, [-60.0]),
        ({"t": [0.5, 1.5]}, 0, [0.0, 1.0]),
        ({"t": [3.5]}, -5, [3.0]),
        # A missing time belongs to no window.
        ({"t": [NAN, 10, 70]}, 60, [0.0, 60.0]),
        ({"t": ["2024-01-01", "5"]}, 60, [0.0]),
    ]
    for cols, w, starts in cases:
        assert k.KorvDFrame(cols).resample("t", w, {}).column("t") == starts
    nan_row = k.KorvDFrame({"t": [NAN, 10], "v": [100, 1]}).resample("t", 60, {"v": "sum"})
    assert nan_row.column("v_sum") == [1.0]
    allnan = k.KorvDFrame({"t": [1, 2], "v": [NAN, NAN]}).resample(
        "t", 60, {"v": "max"}).column("v_max")
    assert math.isnan(allnan[0])
    # "avg" is the mean under its own column name.
    pd = pytest.importorskip("pandas")
    ref = pd.DataFrame({"t": [1, 2, 70], "v": [1.0, 2.0, 4.0]})
    want = ref.groupby(ref.t // 60).v.mean().tolist()
    for word in ("mean", "avg"):
        m = k.KorvDFrame({"t": [1, 2, 70], "v": [1, 2, 4]}).resample("t", 60, {"v": word})
        assert m.columns() == ["t", f"v_{word}"] and m.column(f"v_{word}") == want
    empty = k.KorvDFrame({"t": [], "v": []}).resample("t", 60, {"v": "sum"})
    assert empty.columns() == ["t", "v_sum"] and len(empty) == 0


def test_resample_errors():
    df = k.KorvDFrame({"t": [1], "v": [1]})
    for word in ("average", "AVG", "median", ""):
        with pytest.raises(ValueError, match=f"unknown aggregate '{word}' for column 'v'; expected one of 'sum', 'mean', 'avg'"):
            df.resample("t", 60, {"v": word})
    with pytest.raises(KeyError, match="no column 'q'"):
        df.resample("q", 60, {})
    with pytest.raises(KeyError, match="no column 'z'"):
        df.resample("t", 60, {"z": "sum"})
    with pytest.raises(TypeError, match="spec"):
        df.resample("t", 60, [("v", "sum")])
    with pytest.raises(TypeError):
        df.resample("t", 60, {"v": 1})
    with pytest.raises(TypeError, match="freq_seconds"):
        df.resample("t", "60", {})


def test_resample_agrees_with_pandas():
    pd = pytest.importorskip("pandas")
    import random
    rng = random.Random(8)
    t = sorted(rng.uniform(0, 10_000) for _ in range(5000))
    v = [rng.uniform(-10, 10) for _ in t]
    got = k.KorvDFrame({"t": t, "v": v}).resample("t", 300, {"v": "sum"})
    s = pd.Series(v, index=pd.to_datetime(t, unit="s")).resample("300s").sum()
    s = s[pd.Series(v, index=pd.to_datetime(t, unit="s")).resample("300s").count() > 0]
    assert len(got) == len(s)
    for a, b in zip(got.column("v_sum"), s.tolist()):
        assert math.isclose(a, b, rel_tol=1e-9, abs_tol=1e-9)
