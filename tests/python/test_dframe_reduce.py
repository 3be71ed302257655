"""KorvDFrame column reductions, beside pandas where both mean the same."""
import math
import random

import pytest

import korvanth as zk

nan = float("nan")
inf = float("inf")


def red(values, method, *args):
    return getattr(zk.KorvDFrame({"c": values}), method)("c", *args)


def eq(got, want):
    if isinstance(want, float) and math.isnan(want):
        return isinstance(got, float) and math.isnan(got)
    return got == want and (want != 0 or math.copysign(1, got) == math.copysign(1, want))


@pytest.mark.parametrize("values,method,args,want", [
    ([], "sum", (), -0.0),
    ([nan, nan], "sum", (), 0.0),
    ([1.0, nan, 2.0], "sum", (), 3.0),
    ([], "mean", (), nan),
    ([nan], "mean", (), nan),
    ([1.0, nan, 2.0], "mean", (), 1.5),
    ([inf, -inf, 1.0], "mean", (), nan),
    # a column without numbers has no extreme: missing
    ([], "min", (), nan),
    ([nan, nan], "max", (), nan),
    ([3.0, nan, -1.0], "min", (), -1.0),
    # a sample deviation of one value is undefined: missing, as pandas has it
    ([5.0], "std", (), nan),
    ([nan, 5.0], "var", (), nan),
    ([1.0, 2.0, 3.0, 4.0], "std", (), math.sqrt(5 / 3)),
    ([3.0, 1.0, 2.0], "median", (), 2.0),
    ([4.0, 1.0, 3.0, 2.0], "median", (), 2.5),
    ([nan, 5.0], "median", (), 5.0),
    ([nan], "median", (), nan),
    ([1.0, 2.0, 3.0, 4.0], "quantile", (0.5,), 2.5),
    ([1.0, 2.0, 3.0, 4.0], "quantile", (1 / 3,), 2.0),
    ([1.0, 2.0, 3.0, 4.0], "quantile", (-1,), 1.0),
    ([1.0, 2.0, 3.0, 4.0], "quantile", (2,), 4.0),
    ([7.0, nan], "quantile", (0.9,), 7.0),
    ([1.0, 5.0, 5.0, nan], "idxmax", (), 1),
    ([nan, 2.0, 2.0], "idxmin", (), 1),
    ([nan, 1.0], "first", (), nan),
    ([nan, 1.0], "last", (), 1.0),
    (["1", "x", "2.5"], "sum", (), 3.5),
    ([True, False, True], "sum", (), 2.0),
])
def test_reductions(values, method, args, want):
    assert eq(red(values, method, *args), want)


def test_var_is_the_square_of_std_and_errors():
    v = [1.0, 2.0, 4.0, 8.0]
    assert red(v, "var") == red(v, "std") ** 2
    for method, values, msg in (("idxmax", [], "no non-NaN values"), ("idxmin", [nan], "no non-NaN values"),
                                ("first", [], "empty column"), ("last", [], "empty column")):
        with pytest.raises(ValueError, match=msg):
            red(values, method)
    with pytest.raises(KeyError, match="no column 'z'"):
        zk.KorvDFrame({"c": [1.0]}).sum("z")
    with pytest.raises(TypeError, match="q"):
        zk.KorvDFrame({"c": [1.0]}).quantile("c", "half")


def test_agree_with_pandas_past_the_parallel_cut():
    pd = pytest.importorskip("pandas")
    rnd = random.Random(7)
    v = [rnd.gauss(0, 10) if rnd.random() > 0.05 else nan for _ in range(120000)]
    f, s = zk.KorvDFrame({"c": v}), pd.Series(v)
    assert f.sum("c") == pytest.approx(s.sum(), rel=1e-9)
    assert f.mean("c") == pytest.approx(s.mean(), rel=1e-9)
    assert f.std("c") == pytest.approx(s.std(), rel=1e-9)
    assert f.min("c") == s.min() and f.max("c") == s.max()
    assert f.median("c") == s.median()
    for q in (0.1, 0.25, 0.9):
        assert f.quantile("c", q) == pytest.approx(s.quantile(q), rel=1e-12)
    assert f.idxmax("c") == s.idxmax() and f.idxmin("c") == s.idxmin()
