"""ml_sgd_regressor on either side of 100,000 training rows: from there it
fits by full-batch descent, and must land where the per-sample road and
scikit-learn's SGDRegressor land (the peer check is skipped only without
scikit-learn)."""
import json

import numpy as np
import pytest

import korvanth

BETA = np.array([1.0, -2.0, 0.5, 3.0, 0.0])


def rows(n, seed, shift=0.0, intercept=0.0):
    g = np.random.default_rng(seed)
    x = g.normal(size=(n, 5)) + shift
    return x, x @ BETA + intercept + 0.1 * g.normal(size=n)


def fit(x, y, xt, **keys):
    reply = json.loads(korvanth._korv_call("ml_sgd_regressor", json.dumps(
        dict(x_train=x.tolist(), y_train=y.tolist(), x_test=xt.tolist(), **keys))))
    assert set(reply) == {"predictions", "coef", "intercept"}, reply
    return reply


def r2(truth, pred):
    return 1 - np.sum((truth - pred) ** 2) / np.sum((truth - truth.mean()) ** 2)


def ridge(x, y, alpha, intercept=True):
    """The minimiser of mean(r^2)/2 + alpha/2 |w|^2, in closed form."""
    xm, ym = (x.mean(0), y.mean()) if intercept else (np.zeros(x.shape[1]), 0.0)
    xc = x - xm
    w = np.linalg.solve(xc.T @ xc / len(x) + alpha * np.eye(x.shape[1]), xc.T @ (y - ym) / len(x))
    return w, ym - xm @ w


@pytest.mark.parametrize("shift,intercept", [(0.0, 0.0), (0.0, 40.0), (25.0, -3.0)],
                         ids=["centred", "intercept far from 0", "columns far from 0"])
def test_batch_road_reaches_the_answer(shift, intercept):
    x, y = rows(100000, 1, shift, intercept)
    xt, yt = rows(20000, 2, shift, intercept)
    got = fit(x, y, xt)
    w, b = ridge(x, y, 1e-4)
    np.testing.assert_allclose(got["coef"], w, atol=1e-5)
    assert got["intercept"] == pytest.approx(b, abs=1e-4)
    np.testing.assert_allclose(got["coef"], BETA, atol=0.002)
    assert r2(yt, np.array(got["predictions"])) > 0.999
    if shift == 0.0:
        # One row fewer takes the per-sample road to the same place.
        fewer = fit(x[:99999], y[:99999], xt)
        assert r2(yt, np.array(got["predictions"])) == pytest.approx(r2(yt, np.array(fewer["predictions"])), abs=1e-3)
        np.testing.assert_allclose(got["coef"], fewer["coef"], atol=0.004)


def test_batch_road_beside_the_peer():
    linear_model = pytest.importorskip("sklearn.linear_model")
    x, y = rows(100000, 3)
    xt, yt = rows(20000, 4)
    got = fit(x, y, xt)
    # eta0 0.01 / t^0.25 over the rows in order; their loss is r^2 / 2 where
    # ours is r^2, so their tol is halved for the same stop.
    peer = linear_model.SGDRegressor(alpha=1e-4, tol=5e-4, eta0=0.01, power_t=0.25, shuffle=False).fit(x, y)
    assert r2(yt, np.array(got["predictions"])) == pytest.approx(r2(yt, peer.predict(xt)), abs=1e-3)
    np.testing.assert_allclose(got["coef"], peer.coef_, atol=0.005)


def test_batch_road_keys():
    x, y = rows(100000, 5, intercept=2.0)
    xt = x[:3]
    # No epoch at all is refused, as the peer refuses it.
    refused = json.loads(korvanth._korv_call("ml_sgd_regressor", json.dumps(
        dict(x_train=x.tolist(), y_train=y.tolist(), x_test=xt.tolist(), max_iter=0))))
    assert refused == {"error": "max_iter 0 is out of range: it takes a whole number of 1 or more"}
    through_zero = fit(x, y, xt, fit_intercept=False)
    assert through_zero["intercept"] == 0.0
    w, _ = ridge(x, y, 1e-4, intercept=False)
    np.testing.assert_allclose(through_zero["coef"], w, atol=1e-5)
    # A heavier penalty is the penalty of the minimiser.
    heavy = fit(x, y, xt, alpha=0.5)
    np.testing.assert_allclose(heavy["coef"], ridge(x, y, 0.5)[0], atol=1e-5)


@pytest.mark.parametrize("scale_x,scale_y", [(1e300, 1.0), (1.0, 1e300)], ids=["rows near 1e300", "targets near 1e300"])
def test_batch_road_whose_spread_overflows_is_an_error(scale_x, scale_y):
    # The columns' spread overflows when squared: the weights were answered null.
    x, y = rows(100000, 6)
    reply = json.loads(korvanth._korv_call("ml_sgd_regressor", json.dumps(
        dict(x=(x * scale_x).tolist(), y=(y * scale_y).tolist(), x_test=x[:2].tolist()))))
    assert reply == {"error": "the fit diverged (its weights are not finite numbers): lower eta0 or alpha, or scale the data"}
