"""Large-data helpers: histogram, sampling, quantiles, chunks, distinct counts, clip, pipe."""
import math

import pytest

import korvanth as k

NAN = float("nan")


def test_histogram():
    h = k.KorvDFrame({"v": [1, 2, 3, 4]}).histogram("v", 3)
    assert h.columns() == ["bin_low", "bin_high", "count"]
    assert (h.column("bin_low"), h.column("bin_high"), h.column("count")) == ([1, 2, 3], [2, 3, 4], [1, 1, 2])
    assert k.KorvDFrame({"v": [1, 2, NAN, 9]}).histogram("v", 1).column("count") == [3.0]
    same = k.KorvDFrame({"v": [5, 5, 5]}).histogram("v").column("count")
    assert same == [0.0] * 5 + [3.0] + [0.0] * 4  # 4.5 .. 5.5, 5 on the middle edge, as numpy
    assert k.KorvDFrame({"t": ["a", "b"]}).histogram("t").shape == (0, 3)
    with pytest.raises(KeyError, match="no column 'q'"):
        k.KorvDFrame({"v": [1]}).histogram("q")
    with pytest.raises(ValueError, match="too many bins"):
        k.KorvDFrame({"v": [1, 2]}).histogram("v", 2 ** 64 - 1)
    np = pytest.importorskip("numpy")
    vals = np.random.default_rng(3).normal(0, 1, 50_000)
    got = k.KorvDFrame({"v": vals.tolist()}).histogram("v", 25).column("count")
    want, _ = np.histogram(vals, bins=25)
    assert got == [float(c) for c in want]


def test_sampling_and_quantiles():
    df = k.KorvDFrame({"i": [0, 1, 2, 3, 4]})
    cases = [(0.5, 3), (2.0, 5), (-1.0, 0), (NAN, 0), (0.0, 0), (1.0, 5)]
    for frac, n in cases:
        assert len(df.sample_frac(frac, seed=7)) == n
    s = df.sample_frac(0.6, 11).column("i")
    assert s == sorted(s) and len(set(s)) == 3 and df.sample_frac(0.6, 11).column("i") == s
    assert k.KorvDFrame({"i": list(range(1000))}).sample_frac(0.1, 1).column("i") != \
        k.KorvDFrame({"i": list(range(1000))}).sample_frac(0.1, 2).column("i")
    q = k.KorvDFrame({"v": [1, 2, 3, 4]})
    assert [q.approx_quantile("v", x) for x in (0.5, 2.0, NAN, 0.0)] == [2.5, 4.0, 1.0, 1.0]
    assert k.KorvDFrame({"v": [7]}).approx_quantile("v", 0.9) == 7.0
    assert math.isnan(k.KorvDFrame({"v": [NAN]}).approx_quantile("v", 0.5))
    assert math.isnan(q.approx_quantile("v", 0.5, max_samples=0))
    np = pytest.importorskip("numpy")
    vals = np.random.default_rng(5).random(100_000)
    big = k.KorvDFrame({"v": vals.tolist()})
    assert big.approx_quantile("v", 0.3, max_samples=200_000) == pytest.approx(np.quantile(vals, 0.3), abs=0)
    assert abs(big.approx_quantile("v", 0.3, max_samples=5000, seed=1) - 0.3) < 0.03
    with pytest.raises(OverflowError):
        q.approx_quantile("v", 0.5, seed=-1)


def test_chunks_nunique_clip_pipe_kurtosis():
    df = k.KorvDFrame({"i": [0, 1, 2, 3, 4]})
    assert [len(c) for c in df.chunks(2)] == [2, 2, 1] and df.chunks(2)[2].column("i") == [4.0]
    assert [len(c) for c in df.chunks(0)] == [1] * 5 and k.KorvDFrame({"a": []}).chunks(3) == []
    u = k.KorvDFrame({"n": [1, 1, NAN, NAN], "z": [0.0, -0.0, 0.0, 0.0], "t": ["", "a", "", "a"],
                      "b": [True, True, True, True]})
    assert u.nunique_all() == {"n": 2, "z": 1, "t": 2, "b": 1}
    assert k.KorvDFrame({"e": []}).nunique_all() == {"e": 0}
    c = k.KorvDFrame({"x": [-1, 0.5, 2, NAN], "t": ["5", "x", "1", "0"]})
    got = c.clip("x", 0, 1).column("x")
    assert got[:3] == [0.0, 0.5, 1.0] and math.isnan(got[3])
    t = c.clip("t", 0, 1).column("t")
    assert t[0] == 1.0 and math.isnan(t[1])
    with pytest.raises(ValueError, match="lower bound 2 must not exceed upper bound 1"):
        c.clip("x", 2, 1)
    with pytest.raises(ValueError):
        c.clip("x", NAN, 1)
    assert len(k.KorvDFrame({"x": []}).clip("x", 2, 1)) == 0
    assert df.pipe(lambda d: d is df) is False and df.pipe(len) == 5
    with pytest.raises(ZeroDivisionError):
        df.pipe(lambda d: 1 / 0)
    pd = pytest.importorskip("pandas")
    vals = [1.0, 2.0, 2.5, 9.0, 4.0, 3.3, NAN]
    assert k.KorvDFrame({"v": vals}).kurtosis("v") == pytest.approx(pd.Series(vals).kurt(), rel=1e-12)
    assert math.isnan(k.KorvDFrame({"v": [1, 2, 3]}).kurtosis("v"))  # four values at least
