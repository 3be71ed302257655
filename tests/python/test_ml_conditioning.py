"""Every ml_* operation on the inputs that break naive arithmetic, beside
scikit-learn and numpy: values far from zero (near 1e9 and 1e12), a constant
column, tiny variances, duplicated, one-hot and nearly collinear columns, and
columns of very different scales.

A peer works on the raw values and loses the digits of data far from zero
itself, so where an answer does not change when the inputs are shifted, the
peer's answer is taken on the data less its offset (the subtraction is exact
there). Operations whose answer does depend on the offset meet the peer on
the raw data, or only on the designs without one."""
import json
import warnings

import numpy as np
import pytest

import korvanth

sklearn = pytest.importorskip("sklearn")
# A peer that stops short says so; the checks below hold it to its answer.
pytestmark = pytest.mark.filterwarnings("ignore::sklearn.exceptions.ConvergenceWarning",
                                        "ignore:Line Search failed:UserWarning",
                                        "ignore:The line search algorithm did not converge")
from sklearn import (cluster, decomposition, linear_model, naive_bayes, neighbors,  # noqa: E402
                     preprocessing, svm)


def call(op, **req):
    reply = json.loads(korvanth._korv_call(op, json.dumps(req)))
    assert "error" not in reply, reply
    return reply


N = 80


def design(name, seed=0):
    """(training rows, test rows, offset): the offset is exactly representable
    and subtracting it from every value is exact."""
    rng = np.random.default_rng(seed)
    base = rng.normal(size=(N + 20, 3))
    shift = 0.0
    if name == "offset9":
        x, shift = base + 1e9, 1e9
    elif name == "offset12":
        x, shift = base * [1, 10, 100] + 1e12, 1e12
    elif name == "constant":
        x = base.copy()
        x[:, 1] = 7.25
    elif name == "tiny":
        x = base * 1e-10
    elif name == "tiny20":
        x = base * 1e-20 + [0, 1e-19, 0]
    elif name == "duplicate":
        x = base.copy()
        x[:, 2] = x[:, 0]
    elif name == "onehot":
        x = np.c_[np.eye(3)[rng.integers(0, 3, size=len(base))], base[:, 0]]
    elif name == "nearcollinear":
        x = base.copy()
        x[:, 2] = x[:, 0] + 1e-7 * rng.normal(size=len(base))
    elif name == "scales":
        x = base * [1e6, 1, 1e-6]
    else:
        x = base
    return x[:N], x[N:], shift


DESIGNS = ["plain", "offset9", "offset12", "constant", "tiny", "tiny20", "duplicate", "onehot", "nearcollinear",
           "scales"]
UNSHIFTED = [d for d in DESIGNS if not d.startswith("offset")]


def targets(x, shift, seed=1):
    """A real target and three class labels, functions of the data less its
    offset, each column standardised first so every design weighs alike."""
    rng = np.random.default_rng(seed)
    z = x - shift
    sd = z.std(axis=0)
    z = (z - z.mean(axis=0)) / np.where(sd > 0, sd, 1)
    w = rng.normal(size=z.shape[1])
    y = z @ w + 0.3 * rng.normal(size=len(z)) + 2.0
    cuts = np.quantile(y, [1 / 3, 2 / 3])
    return y, np.searchsorted(cuts, y).astype(int)


def close(got, want, rel, what=""):
    """Entries within rel of the answer's own scale."""
    got, want = np.asarray(got, float), np.asarray(want, float)
    assert got.shape == want.shape, (what, got.shape, want.shape)
    scale = max(np.max(np.abs(want)) if want.size else 0.0, 1e-300)
    err = np.max(np.abs(got - want)) / scale if want.size else 0.0
    assert err <= rel, f"{what}: relative error {err:.2e} > {rel:.0e}"


def agree_labels(got, want, margin, what=""):
    """Labels equal wherever the peer's decision is not a near tie."""
    got, want = np.asarray(got), np.asarray(want)
    decided = margin > 1e-6 * max(np.max(np.abs(margin)), 1e-300)
    assert decided.mean() > 0.6, what
    assert np.array_equal(got[decided], want[decided]), (what, np.flatnonzero(got[decided] != want[decided]))


def top_two_gap(scores):
    s = np.sort(np.asarray(scores, float), axis=1)
    return s[:, -1] - s[:, -2]


# --- least squares ----------------------------------------------------------

def lstsq_predictions(x, y, xt, intercept=True):
    """The least-squares fit's predictions: numpy's minimum-norm lstsq, on the
    centred data for an intercept (a column of ones beside columns of tiny
    scale would make the rank rule drop them)."""
    if not intercept:
        w, *_ = np.linalg.lstsq(x, y, rcond=None)
        return xt @ w
    m = x.mean(axis=0)
    w, *_ = np.linalg.lstsq(x - m, y - y.mean(), rcond=None)
    return y.mean() + (xt - m) @ w


@pytest.mark.parametrize("name", DESIGNS)
@pytest.mark.parametrize("op,req", [
    ("ml_linear_regression", {}),
    ("ml_ridge", {"alpha": 0.0}),
])
def test_least_squares(name, op, req):
    x, xt, shift = design(name)
    y, _ = targets(x, shift)
    # Rows of the same design: predictions are fixed even where coefficients are not.
    got = call(op, x_train=x.tolist(), y_train=y.tolist(), x_test=xt.tolist(), **req)
    close(got["predictions"], lstsq_predictions(x - shift, y, xt - shift), 1e-8, name)


@pytest.mark.parametrize("seed", range(20))
@pytest.mark.parametrize("kind", ["onehot", "duplicate"])
@pytest.mark.parametrize("op,req", [("ml_linear_regression", {}), ("ml_ridge", {"alpha": 0.0})])
def test_rank_deficient_designs(seed, kind, op, req):
    # One-hot columns beside the intercept, or a column repeated: the
    # least-squares predictions are fixed though the coefficients are not.
    rng = np.random.default_rng(seed)
    n = (3, 12, 40)[seed % 3]
    if kind == "onehot":
        x = np.eye(3)[rng.integers(0, 3, size=n)]
    else:
        a = rng.normal(size=(n, 2))
        x = np.c_[a, a[:, 0]]
    y = rng.normal(size=n) + 1.0
    got = call(op, x_train=x.tolist(), y_train=y.tolist(), x_test=x.tolist(), **req)
    want = lstsq_predictions(x, y, x)
    close(got["predictions"], want, 1e-8, f"{kind} seed {seed}")
    # The minimum-norm coefficients: no weight along the dependent direction.
    null = np.ones(3) if kind == "onehot" else np.array([1.0, 0.0, -1.0])
    assert abs(np.dot(got["coef"], null)) <= 1e-8 * max(1.0, np.max(np.abs(got["coef"])))
    # Where the peer's own fit is a least-squares one, ours is that fit.
    peer = linear_model.LinearRegression().fit(x, y).predict(x)
    if np.allclose(peer, want, rtol=1e-8, atol=1e-8):
        close(got["predictions"], peer, 1e-8, f"{kind} seed {seed}")


@pytest.mark.parametrize("name", UNSHIFTED)
def test_least_squares_without_intercept(name):
    x, xt, shift = design(name)
    y, _ = targets(x, shift)
    got = call("ml_linear_regression", x_train=x.tolist(), y_train=y.tolist(), x_test=xt.tolist(),
               fit_intercept=False)
    close(got["predictions"], lstsq_predictions(x, y, xt, intercept=False), 1e-8, name)


def ridge_peer(x, t, alpha):
    """Coefficients and target means of the centred ridge problem by numpy's
    SVD (scikit-learn's svd solver drops singular values below 1e-15, which
    is every one of the tiny designs)."""
    m, tm = x.mean(axis=0), t.mean(axis=0)
    u, s, vt = np.linalg.svd(x - m, full_matrices=False)
    w = vt.T @ np.diag(s / (s * s + alpha)) @ u.T @ (t - tm)
    return w, m, tm


@pytest.mark.parametrize("name", DESIGNS)
@pytest.mark.parametrize("alpha", [1e-3, 10.0])
def test_ridge(name, alpha):
    x, xt, shift = design(name)
    y, _ = targets(x, shift)
    # The penalty acts on the raw columns: the designs of tiny scale meet it
    # with a penalty of their own scale.
    a = alpha * float(np.var(x - shift, axis=0).max()) if name.startswith("tiny") else alpha
    got = call("ml_ridge", x_train=x.tolist(), y_train=y.tolist(), x_test=xt.tolist(), alpha=a)
    w, m, tm = ridge_peer(x - shift, y, a)
    close(got["predictions"], tm + (xt - shift - m) @ w, 1e-8, name)
    close(got["coef"], w, 1e-7, name)
    if not name.startswith("tiny"):
        peer = linear_model.Ridge(alpha=a, solver="svd").fit(x - shift, y)
        close(got["predictions"], peer.predict(xt - shift), 1e-8, name)


# --- scalers and transformers ------------------------------------------------

@pytest.mark.parametrize("name", DESIGNS)
def test_standard_scaler(name):
    x, xt, shift = design(name)
    got = call("ml_standard_scaler", x_train=x.tolist())
    peer = preprocessing.StandardScaler().fit(x - shift)
    close(got["scale"], peer.scale_, 1e-12, name)
    close(np.array(got["mean"]) - shift, peer.mean_, 1e-12 if not shift else 1e-3, name)
    close(got["data"], peer.transform(x - shift), 1e-12, name)


@pytest.mark.parametrize("name", DESIGNS)
@pytest.mark.parametrize("op,peer", [
    ("ml_minmax_scaler", preprocessing.MinMaxScaler),
    ("ml_robust_scaler", preprocessing.RobustScaler),
])
def test_range_scalers(name, op, peer):
    if name == "tiny20":
        pytest.skip("the peer counts a range below 10 eps as none; ours floors it at 1e-15")
    x, xt, shift = design(name)
    got = call(op, x_train=x.tolist(), x_test=xt.tolist())
    close(got["data"], peer().fit(x - shift).transform(xt - shift), 1e-12, name)


@pytest.mark.parametrize("name", DESIGNS)
@pytest.mark.parametrize("transformer,kw,peer,shift_free", [
    ("StandardScaler", {}, lambda: preprocessing.StandardScaler(), True),
    ("MinMaxScaler", {}, lambda: preprocessing.MinMaxScaler(), True),
    ("RobustScaler", {}, lambda: preprocessing.RobustScaler(), True),
    ("MaxAbsScaler", {}, lambda: preprocessing.MaxAbsScaler(), False),
    # Uniform bins; the quantile rules of the discretizer and the quantile
    # transformer are their own (edges at data values, no interpolation).
    ("KBinsDiscretizer", {"n_bins": 4, "strategy": "uniform"},
     lambda: preprocessing.KBinsDiscretizer(4, encode="ordinal", strategy="uniform"), True),
])
def test_named_transformers(name, transformer, kw, peer, shift_free):
    if transformer == "KBinsDiscretizer" and name == "constant":
        pytest.skip("a constant column takes the top bin by its own rule; the peer gives bin 0")
    if transformer in ("MinMaxScaler", "RobustScaler") and name == "tiny20":
        pytest.skip("the peer counts a range below 10 eps as none; ours floors it at 1e-15")
    x, _, shift = design(name)
    got = call("ml_fit_transform", name=transformer, data=x.tolist(), **kw)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        want = peer().fit_transform(x - shift if shift_free else x)
    close(got["data"], want, 1e-12, name)


# --- naive Bayes, neighbours, centroids, ridge classifier ---------------------

def test_gaussian_nb_var_smoothing_scales_with_the_data():
    x, _, _ = design("tiny")
    y, c = targets(x, 0.0)
    got = call("ml_gaussian_nb", x_train=x.tolist(), y_train=c.tolist(), x_test=x.tolist())
    assert got["predictions"] == naive_bayes.GaussianNB().fit(x, c).predict(x).tolist()


@pytest.mark.parametrize("name", DESIGNS)
@pytest.mark.parametrize("op,peer,scores", [
    ("ml_gaussian_nb", lambda: naive_bayes.GaussianNB(), "predict_log_proba"),
    ("ml_ridge_classifier", lambda: linear_model.RidgeClassifier(solver="svd"), "decision_function"),
    ("ml_nearest_centroid", lambda: neighbors.NearestCentroid(), None),
    ("ml_knn_classifier", lambda: neighbors.KNeighborsClassifier(), "predict_proba"),
])
def test_classifiers(name, op, peer, scores):
    x, xt, shift = design(name)
    _, c = targets(x, shift)
    req = {}
    if op == "ml_ridge_classifier" and name.startswith("tiny"):
        # A penalty of the data's own scale (1 would leave nothing to decide
        # on), met by the ridge peer above, one ±1 target per class.
        req["alpha"] = float(np.var(x, axis=0).max())
        got = call(op, x_train=x.tolist(), y_train=c.tolist(), x_test=xt.tolist(), **req)
        t = np.where(c[:, None] == np.arange(3)[None, :], 1.0, -1.0)
        w, mx, tm = ridge_peer(x, t, req["alpha"])
        scored = tm + (xt - mx) @ w
        agree_labels(got["predictions"], scored.argmax(axis=1), top_two_gap(scored), name)
        return
    got = call(op, x_train=x.tolist(), y_train=c.tolist(), x_test=xt.tolist())
    m = peer().fit(x - shift, c)
    if scores:
        margin = top_two_gap(getattr(m, scores)(xt - shift))
    else:  # the gap between the two nearest centroids
        d = np.linalg.norm((xt - shift)[:, None, :] - m.centroids_[None], axis=2)
        margin = top_two_gap(-d)
    agree_labels(got["predictions"], m.predict(xt - shift), margin, name)


@pytest.mark.parametrize("name", DESIGNS)
def test_knn_regressor(name):
    x, xt, shift = design(name)
    y, _ = targets(x, shift)
    got = call("ml_knn_regressor", x_train=x.tolist(), y_train=y.tolist(), x_test=xt.tolist())
    close(got["predictions"], neighbors.KNeighborsRegressor().fit(x - shift, y).predict(xt - shift), 1e-12, name)


# --- decompositions -----------------------------------------------------------

def same_up_to_sign(got, want, rel, what, floor=0.0):
    """Each column (one component) on its own scale, up to its sign; floor
    is the rounding of the inputs themselves, which no projection escapes."""
    got, want = np.asarray(got, float), np.asarray(want, float)
    assert got.shape == want.shape, what
    for j in range(want.shape[1]):
        sign = 1.0 if np.dot(got[:, j], want[:, j]) >= 0 else -1.0
        err = np.max(np.abs(sign * got[:, j] - want[:, j]))
        assert err <= rel * np.max(np.abs(want[:, j])) + floor, f"{what} component {j}: error {err:.2e}"


@pytest.mark.parametrize("name", DESIGNS)
def test_pca(name):
    x, xt, shift = design(name)
    got = call("ml_pca", x_train=x.tolist(), x_test=xt.tolist(), n_components=2)
    peer = decomposition.PCA(2, svd_solver="full").fit(x - shift)
    close(got["explained_variance_ratio"], peer.explained_variance_ratio_, 1e-9, name)
    same_up_to_sign(got["components"], peer.transform(xt - shift), 1e-8, name)


@pytest.mark.parametrize("name", UNSHIFTED + ["offset9"])
def test_truncated_svd(name):
    x, xt, _ = design(name)
    got = call("ml_truncated_svd", x_train=x.tolist(), x_test=xt.tolist(), n_components=2)
    # The right singular vectors of the raw rows; projecting rows far from
    # zero rounds at their own scale, here and in the peer alike.
    _, s, vt = np.linalg.svd(x, full_matrices=False)
    same_up_to_sign(got["components"], xt @ vt[:2].T, 1e-8, name, floor=8 * np.finfo(float).eps * np.abs(xt).max())


# --- iterative linear models ----------------------------------------------------

def log_loss_objective(x, t, w, b, c=1.0):
    z = x @ w + b
    return np.mean(np.logaddexp(0, z) - t * z) + 0.5 / (len(x) * c) * np.dot(w, w)


@pytest.mark.parametrize("name", DESIGNS)
def test_logistic_regression(name):
    x, xt, shift = design(name)
    _, c = targets(x, shift)
    two = (c == 2).astype(int)
    # Two classes: the penalised log loss our weights reach against the peer's
    # Newton solver's (its quasi-Newton solver stops far off on mixed scales).
    got = call("ml_logistic_regression", x_train=x.tolist(), y_train=two.tolist(), x_test=xt.tolist(),
               max_iter=1000, tol=1e-10)
    w = np.array(got["coef"], float).ravel()
    # The intercept for the rows less the offset; rounding it at the
    # offset's scale is all the offset designs give away.
    b = got["intercept"] + shift * w.sum()
    peer = linear_model.LogisticRegression(solver="newton-cholesky", tol=1e-12, max_iter=10000).fit(x - shift, two)
    want = log_loss_objective(x - shift, two, peer.coef_.ravel(), peer.intercept_[0])
    # The reply's intercept is one double at the offset's scale: its spacing
    # moves the loss by at most a quarter of its square.
    slack = 0.25 * (4 * np.spacing(abs(got["intercept"]))) ** 2 if shift else 0.0
    assert log_loss_objective(x - shift, two, w, b) <= want * (1 + 1e-10) + slack, name
    # Three classes: the labels, wherever the peer is not near a tie. Columns
    # of tiny scale leave only the intercepts to decide, and two classes of
    # equal count tie there.
    if name.startswith("tiny"):
        return
    got = call("ml_logistic_regression", x_train=x.tolist(), y_train=c.tolist(), x_test=xt.tolist(),
               max_iter=1000, tol=1e-10)
    peer = linear_model.LogisticRegression(solver="newton-cg", tol=1e-8, max_iter=1000).fit(x - shift, c)
    agree_labels(got["predictions"], peer.predict(xt - shift), top_two_gap(peer.decision_function(xt - shift)), name)


@pytest.mark.parametrize("name", DESIGNS)
@pytest.mark.parametrize("op,kw", [
    ("ml_lasso", {}),
    ("ml_elastic_net", {"l1_ratio": 0.5}),
])
def test_coordinate_descent(name, op, kw):
    x, xt, shift = design(name)
    y, _ = targets(x, shift)
    got = call(op, x_train=x.tolist(), y_train=y.tolist(), x_test=xt.tolist(), alpha=0.01, tol=1e-14,
               max_iter=1000000, **kw)
    # With an intercept the columns are standardised before the penalty.
    peer = (linear_model.Lasso(alpha=0.01, tol=1e-14, max_iter=1000000) if op == "ml_lasso" else
            linear_model.ElasticNet(alpha=0.01, l1_ratio=0.5, tol=1e-14, max_iter=1000000))
    scaler = preprocessing.StandardScaler().fit(x - shift)
    peer.fit(scaler.transform(x - shift), y)
    close(got["predictions"], peer.predict(scaler.transform(xt - shift)), 1e-9, name)


def squared_hinge_objective(x, s, w, b, c=1.0):
    return 0.5 * np.dot(w, w) + c * np.sum(np.maximum(0, 1 - s * (x @ w + b)) ** 2)


@pytest.mark.parametrize("name", DESIGNS)
def test_linear_svc(name):
    x, xt, shift = design(name)
    _, c = targets(x, shift)
    two = (c == 2).astype(int)
    got = call("ml_linear_svc", x_train=x.tolist(), y_train=two.tolist(), x_test=xt.tolist(), tol=1e-12)
    # Our intercept is not penalised; the peer's nearly so with a large intercept scaling.
    peer = svm.LinearSVC(dual=False, tol=1e-12, max_iter=100000, intercept_scaling=1e3).fit(x - shift, two)
    agree_labels(got["predictions"], peer.predict(xt - shift), np.abs(peer.decision_function(xt - shift)), name)


# --- trees and ensembles ----------------------------------------------------------

@pytest.mark.parametrize("offset", [0.0, 1e9, 1e12])
@pytest.mark.parametrize("op,kw", [
    ("ml_decision_tree_regressor", {"max_depth": 4}),
    ("ml_random_forest_regressor", {"n_estimators": 20, "max_depth": 4}),
    ("ml_gradient_boosting_regressor", {"n_estimators": 30}),
    ("ml_adaboost_regressor", {"n_estimators": 20}),
])
def test_tree_regressors_on_targets_far_from_zero(op, kw, offset):
    # Targets far from zero: a split's impurity from sums of squares would
    # lose every digit of the spread. The answer is the same fit, shifted.
    rng = np.random.default_rng(4)
    x = rng.uniform(-3, 3, size=(300, 2))
    y = np.sin(x[:, 0]) * 3 + (x[:, 1] > 0.5) + 0.1 * rng.normal(size=300)
    xt = rng.uniform(-3, 3, size=(200, 2))
    yt = np.sin(xt[:, 0]) * 3 + (xt[:, 1] > 0.5)
    far = y + offset
    got = call(op, x_train=x.tolist(), y_train=far.tolist(), x_test=xt.tolist(), **kw)
    pred = np.array(got["predictions"]) - offset
    if op in ("ml_decision_tree_regressor", "ml_gradient_boosting_regressor"):
        # Deterministic fits: the same fit as on those targets less the
        # offset (exactly), up to a few spacings of a double at the offset.
        base = call(op, x_train=x.tolist(), y_train=(far - offset).tolist(), x_test=xt.tolist(), **kw)
        err = np.max(np.abs(pred - np.array(base["predictions"])))
        assert err <= 64 * np.spacing(offset) + 1e-12 * np.max(np.abs(base["predictions"])), (op, err)
    # Resampling ensembles break near ties between splits by the last bits,
    # so they are held to the peer's quality instead.
    from sklearn.metrics import r2_score
    from sklearn.tree import DecisionTreeRegressor
    assert r2_score(yt, pred) >= r2_score(yt, DecisionTreeRegressor(max_depth=4).fit(x, y).predict(xt)) - 0.15, op


# --- clustering and model selection ----------------------------------------------

def blobs(shift, seed=2):
    rng = np.random.default_rng(seed)
    centres = np.array([[0, 0], [6, 0], [0, 6]], float)
    x = np.concatenate([c + rng.normal(size=(40, 2)) for c in centres])
    return x + shift


@pytest.mark.parametrize("shift", [0.0, 1e9, 1e12])
def test_kmeans_and_dbscan_on_offset_blobs(shift):
    x = blobs(shift)
    got = call("ml_kmeans_fit_predict", data=x.tolist(), n_clusters=3)
    peer = cluster.KMeans(3, n_init=3, random_state=0).fit(x - shift)
    # The centroids are doubles at the offset's scale.
    close([got["inertia"]], [peer.inertia_], 1e-9 + 8 * np.spacing(shift), "inertia")
    from sklearn.metrics import adjusted_rand_score
    assert adjusted_rand_score(got["labels"], peer.labels_) == 1.0
    got = call("ml_dbscan_fit_predict", data=x.tolist(), eps=1.0, min_samples=5)
    peer = cluster.DBSCAN(eps=1.0, min_samples=5).fit(x - shift)
    assert adjusted_rand_score(got["labels"], peer.labels_) == 1.0
    assert got["n_noise"] == int(np.sum(peer.labels_ == -1))


# One point far from the rest, above or below it on either axis: the rest
# keep their clusters (single precision taken from the far point would have
# merged them) and the far point is noise, as the peer finds.
@pytest.mark.parametrize("far", [[1e9, 1e9], [-1e9, 3.0], [3.0, -1e12], [1e30, -1e30], [-3e38, 3e38]])
def test_dbscan_beside_one_far_point(far):
    from sklearn.metrics import adjusted_rand_score
    x = np.vstack([blobs(0.0), [far]])
    got = call("ml_dbscan_fit_predict", data=x.tolist(), eps=1.0, min_samples=5)
    peer = cluster.DBSCAN(eps=1.0, min_samples=5).fit(x)
    assert adjusted_rand_score(got["labels"], peer.labels_) == 1.0
    assert got["labels"][-1] == -1 and got["n_noise"] == int(np.sum(peer.labels_ == -1))
    assert got["n_clusters"] == len(set(peer.labels_) - {-1})


@pytest.mark.parametrize("name", DESIGNS)
def test_cross_validated_ridge(name):
    from sklearn.model_selection import cross_val_score
    x, _, shift = design(name)
    y, _ = targets(x, shift)
    if name.startswith("tiny"):
        pytest.skip("a penalty of 1 swamps columns of tiny scale in every fold, here and in the peer")
    split = call("ml_kfold_split", n=len(x), k=4)
    folds = [(np.array(f["train"]), np.array(f["test"])) for f in split]
    got = call("ml_cross_val_score", x_train=x.tolist(), y_train=y.tolist(), k=4)
    want = cross_val_score(linear_model.Ridge(alpha=1.0, solver="svd"), x - shift, y, cv=folds)
    close(got["scores"], want, 1e-9, name)


@pytest.mark.parametrize("name", DESIGNS)
@pytest.mark.parametrize("op,kw", [
    ("ml_decision_tree_classifier", {"max_depth": 4}),
    ("ml_random_forest_classifier", {"n_estimators": 30}),
    ("ml_gradient_boosting_classifier", {"n_estimators": 30}),
    ("ml_adaboost_classifier", {}),
])
def test_tree_classifiers(name, op, kw):
    # Splits fall between neighbouring values whatever their offset or scale:
    # the fit on the raw rows scores as the peer's on the rows less the offset.
    from sklearn.tree import DecisionTreeClassifier
    x, xt, shift = design(name)
    _, c = targets(np.r_[x, xt], shift)
    got = call(op, x_train=x.tolist(), y_train=c[:N].tolist(), x_test=xt.tolist(), **kw)
    peer = DecisionTreeClassifier(max_depth=4, random_state=0).fit(x - shift, c[:N])
    assert np.mean(np.array(got["predictions"]) == c[N:]) >= peer.score(xt - shift, c[N:]) - 0.25, name


@pytest.mark.parametrize("name", ["plain", "constant", "duplicate", "onehot", "nearcollinear"])
@pytest.mark.parametrize("op,peer,classify", [
    ("ml_sgd_regressor", lambda: linear_model.SGDRegressor(random_state=0), False),
    ("ml_sgd_classifier", lambda: linear_model.SGDClassifier(random_state=0), True),
    ("ml_linear_svr", lambda: svm.LinearSVR(random_state=0, max_iter=10000), False),
])
def test_gradient_fits_reach_the_peer(name, op, peer, classify):
    # Stochastic and dual fits depend on the offset (the peer's too), so only
    # the designs without one: quality beside the peer's on held-out rows.
    x, xt, shift = design(name)
    rng = np.random.default_rng(9)
    xt = np.r_[xt, x[:20] + 0.1 * rng.normal(size=(20, x.shape[1]))]
    y, c = targets(np.r_[x, xt], shift)
    t = c if classify else y
    got = np.array(call(op, x_train=x.tolist(), y_train=t[:N].tolist(), x_test=xt.tolist())["predictions"])
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        m = peer().fit(x, t[:N])
    if classify:
        assert np.mean(got == t[N:]) >= m.score(xt, t[N:]) - 0.2, name
    else:
        from sklearn.metrics import r2_score
        assert r2_score(t[N:], got) >= m.score(xt, t[N:]) - 0.2, name


@pytest.mark.parametrize("shift", [0.0, 1e9, 1e12])
def test_isolation_forest_finds_planted_outliers_far_from_zero(shift):
    rng = np.random.default_rng(6)
    x = np.r_[rng.normal(size=(200, 2)), rng.normal(size=(6, 2)) * 0.3 + 8] + shift
    got = np.array(call("ml_isolation_forest", x_train=x.tolist(), x_test=x.tolist(), contamination=0.05)["predictions"])
    assert set(np.flatnonzero(got == -1)) >= set(range(200, 206)), shift


@pytest.mark.parametrize("name", ["plain", "offset9", "offset12", "scales"])
def test_permutation_importance_and_grid_search(name):
    x, _, shift = design(name)
    y, _ = targets(x, shift)
    got = call("ml_permutation_importance", x_train=x.tolist(), y_train=y.tolist(), n_repeats=3)
    base = call("ml_permutation_importance", x_train=(x - shift).tolist(), y_train=y.tolist(), n_repeats=3)
    # The same importances as for the rows less the offset.
    close(got["importances_mean"], base["importances_mean"], 1e-8, name)
    from sklearn.model_selection import GridSearchCV
    alphas = [0.01, 1.0, 100.0]
    got = call("ml_grid_search_cv", x_train=x.tolist(), y_train=y.tolist(), alphas=alphas, k=4)
    split = call("ml_kfold_split", n=len(x), k=4)
    folds = [(np.array(f["train"]), np.array(f["test"])) for f in split]
    peer = GridSearchCV(linear_model.Ridge(solver="svd"), {"alpha": alphas}, cv=folds).fit(x - shift, y)
    assert got["best_alpha"] == peer.best_params_["alpha"], name
    close([got["best_score"]], [peer.best_score_], 1e-9, name)


# --- metrics ------------------------------------------------------------------

def metric(name, **kw):
    return call("ml_metric_score", name=name, **kw)["value"]


REGRESSION_METRICS = ["mean_squared_error", "mean_absolute_error", "median_absolute_error", "r2_score",
                      "explained_variance_score", "max_error", "d2_absolute_error_score"]


@pytest.mark.parametrize("scale,shift", [(1.0, 0.0), (1.0, 1e9), (1.0, 1e12), (1e-10, 0.0), (1e-20, 0.0),
                                         (1e-10, 1.0)])
@pytest.mark.parametrize("name", REGRESSION_METRICS)
def test_regression_metrics(name, scale, shift):
    # Scores of targets far from zero or in small units: the peer's on the
    # targets less the offset, in their own units (every score here is the
    # same under a shift; the errors scale with the targets).
    from sklearn import metrics
    rng = np.random.default_rng(3)
    t = rng.normal(size=60) * scale
    p = t + rng.normal(size=60) * scale * 0.3
    got = metric(name, y_true=(t + shift).tolist(), y_pred=(p + shift).tolist())
    tr, pr = (t + shift) - shift, (p + shift) - shift
    want = getattr(metrics, name)(tr, pr)
    unitless = name in ("r2_score", "explained_variance_score", "d2_absolute_error_score")
    # Values near shift are doubles at its scale: their rounding bounds what
    # any score of their differences can hold.
    slack = 0.0 if not shift else 4 * np.spacing(shift) / (np.std(tr) if unitless else 1.0)
    assert abs(got - want) <= 1e-12 * abs(want) + slack * (1 if unitless else max(abs(want), np.max(np.abs(tr - pr)))), \
        (got, want)


def test_constant_targets_are_degenerate_at_any_scale():
    for value in (7.25, 0.1, 1e9 + 0.5, 1e-12):
        for name in ("r2_score", "explained_variance_score", "d2_absolute_error_score"):
            assert metric(name, y_true=[value] * 7, y_pred=[value * 1.5] * 7) == 0, (name, value)


@pytest.mark.parametrize("scale,shift", [(1.0, 0.0), (1.0, 1e9), (1.0, 1e12), (1e-10, 0.0), (1e-20, 0.0)])
@pytest.mark.parametrize("name", ["silhouette_score", "davies_bouldin_score", "calinski_harabasz_score"])
def test_clustering_metrics(name, scale, shift):
    from sklearn import metrics
    x = blobs(0.0) * scale
    labels = np.repeat([0, 1, 2], 40)
    got = metric(name, x=(x + shift).tolist(), labels=labels.tolist())
    # The three are the same at any scale; the peer's own is taken on the
    # rows in units (it calls every spread below 1e-8 none).
    want = getattr(metrics, name)(((x + shift) - shift) / scale, labels)
    # Centroids and distances of rows far from zero round at the offset's scale.
    slack = 64 * np.spacing(shift) / scale
    assert abs(got - want) <= 1e-10 * abs(want) + slack * abs(want), (got, want)


# --- the count models and the curves ----------------------------------------

@pytest.mark.parametrize("name", DESIGNS)
def test_bernoulli_nb(name):
    # Its answer depends on the offset (values are binarised at 0): the peer
    # meets it on the raw data.
    x, xt, shift = design(name)
    _, c = targets(x, shift)
    got = call("ml_bernoulli_nb", x_train=x.tolist(), y_train=c.tolist(), x_test=xt.tolist())
    m = naive_bayes.BernoulliNB().fit(x, c)
    if shift:
        # Every value binarises to 1: each row is scored by the priors alone,
        # two of them tied, and the tie goes to the first class, as the peer's.
        assert got["predictions"] == m.predict(xt).tolist()
        return
    agree_labels(got["predictions"], m.predict(xt), top_two_gap(m.predict_log_proba(xt)), name)


@pytest.mark.parametrize("scale", [1.0, 1e6, 1e9, 1e12, 1e-10])
def test_multinomial_nb_counts_of_any_scale(scale):
    rng = np.random.default_rng(3)
    counts = rng.poisson(3, size=(100, 4)) * scale
    counts[:, 2] = 5 * scale  # a constant column
    labels = rng.integers(0, 3, 100)
    got = call("ml_multinomial_nb", x_train=counts.tolist(), y_train=labels.tolist(), x_test=counts[:40].tolist())
    m = naive_bayes.MultinomialNB().fit(counts, labels)
    agree_labels(got["predictions"], m.predict(counts[:40]), top_two_gap(m.predict_log_proba(counts[:40])), scale)


@pytest.mark.parametrize("curve", ["roc_curve", "precision_recall_curve"])
def test_curves_do_not_move_with_an_offset(curve):
    # Scores near 1e6 or 1e9 keep their order here, so the curve is the
    # same one.
    rng = np.random.default_rng(5)
    y = rng.integers(0, 2, 200)
    s = rng.normal(size=200) + y
    base = call("ml_metric_curve", name=curve, y_true=y.tolist(), y_score=s.tolist())
    for shift in (1e6, 1e9):
        shifted = call("ml_metric_curve", name=curve, y_true=y.tolist(), y_score=(s + shift).tolist())
        assert np.array_equal(np.argsort(s + shift, kind="stable"), np.argsort(s, kind="stable"))
        for k in base:
            if k != "thresholds":
                close(shifted[k], base[k], 0.0, f"{curve} {k} at {shift:g}")
