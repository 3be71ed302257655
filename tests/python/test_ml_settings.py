"""A numeric setting with no sound answer is refused by name, where the
peer refuses it too: each row calls scikit-learn with the same bad value
and expects its refusal, then expects korvanth's reply to be an error that
names the setting. A text where a number goes is refused as well, never
taken for the default; a fit whose weights are not finite numbers answers
an error, never null weights."""
import json
import math
import warnings

import numpy as np
import pytest

import korvanth

sk = pytest.importorskip("sklearn")
from sklearn import cluster, decomposition, ensemble, linear_model, model_selection, naive_bayes  # noqa: E402
from sklearn import neighbors, preprocessing, svm, tree  # noqa: E402
from sklearn.inspection import permutation_importance  # noqa: E402

RNG = np.random.default_rng(7)
X = RNG.normal(size=(12, 2))
Y = X @ [1.5, -2.0] + 0.3
LABELS = (X[:, 0] > 0).astype(int)
BASE = {"x_train": X.tolist(), "x_test": X[:2].tolist()}
REG = {**BASE, "y_train": Y.tolist()}
CLS = {**BASE, "y_train": LABELS.tolist()}
DATA = {"data": X.tolist()}


def fit(est, target=Y):
    return lambda: est().fit(X, target)


def fit_cls(est):
    return fit(est, LABELS)


def transform(est):
    return lambda: est().fit_transform(X)


# (operation, request, setting, bad values, the peer's call with that value)
SETTINGS = [
    ("ml_elastic_net", REG, "l1_ratio", [-1, 1.5, -1e308], lambda v: fit(lambda: linear_model.ElasticNet(l1_ratio=v))),
    ("ml_elastic_net", REG, "alpha", [-1], lambda v: fit(lambda: linear_model.ElasticNet(alpha=v))),
    ("ml_elastic_net", REG, "max_iter", [-1, 0], lambda v: fit(lambda: linear_model.ElasticNet(max_iter=v))),
    ("ml_elastic_net", REG, "tol", [-1e-4], lambda v: fit(lambda: linear_model.ElasticNet(tol=v))),
    ("ml_lasso", REG, "max_iter", [-1, 0], lambda v: fit(lambda: linear_model.Lasso(max_iter=v))),
    ("ml_lasso", REG, "tol", [-1], lambda v: fit(lambda: linear_model.Lasso(tol=v))),
    ("ml_ridge", REG, "alpha", [-1], lambda v: fit(lambda: linear_model.Ridge(alpha=v))),
    # the regressor's schedule is the peer's default, inverse scaling
    ("ml_sgd_regressor", REG, "eta0", [-1, 0], lambda v: fit(lambda: linear_model.SGDRegressor(eta0=v))),
    ("ml_sgd_regressor", REG, "alpha", [-1], lambda v: fit(lambda: linear_model.SGDRegressor(alpha=v))),
    ("ml_sgd_regressor", REG, "max_iter", [-1, 0], lambda v: fit(lambda: linear_model.SGDRegressor(max_iter=v))),
    ("ml_sgd_regressor", REG, "tol", [-1], lambda v: fit(lambda: linear_model.SGDRegressor(tol=v))),
    # the classifier steps by eta0 as the peer's constant rate does
    ("ml_sgd_classifier", CLS, "eta0", [-1, 0],
     lambda v: fit_cls(lambda: linear_model.SGDClassifier(eta0=v, learning_rate="constant"))),
    ("ml_sgd_classifier", CLS, "max_iter", [0], lambda v: fit_cls(lambda: linear_model.SGDClassifier(max_iter=v))),
    ("ml_ridge_classifier", CLS, "alpha", [-1], lambda v: fit_cls(lambda: linear_model.RidgeClassifier(alpha=v))),
    ("ml_logistic_regression", CLS, "C", [0, -1], lambda v: fit_cls(lambda: linear_model.LogisticRegression(C=v))),
    ("ml_logistic_regression", CLS, "max_iter", [-1],
     lambda v: fit_cls(lambda: linear_model.LogisticRegression(max_iter=v))),
    ("ml_logistic_regression", CLS, "tol", [-1], lambda v: fit_cls(lambda: linear_model.LogisticRegression(tol=v))),
    ("ml_linear_svc", CLS, "C", [0, -1], lambda v: fit_cls(lambda: svm.LinearSVC(C=v))),
    ("ml_linear_svc", CLS, "tol", [0, -1], lambda v: fit_cls(lambda: svm.LinearSVC(tol=v))),
    ("ml_linear_svr", REG, "C", [0, -1], lambda v: fit(lambda: svm.LinearSVR(C=v))),
    ("ml_linear_svr", REG, "tol", [0], lambda v: fit(lambda: svm.LinearSVR(tol=v))),
    ("ml_linear_svr", REG, "max_iter", [-1], lambda v: fit(lambda: svm.LinearSVR(max_iter=v))),
    ("ml_linear_svr", REG, "epsilon", [-1], lambda v: fit(lambda: svm.LinearSVR(epsilon=v))),
    ("ml_decision_tree_regressor", REG, "max_depth", [0, -1],
     lambda v: fit(lambda: tree.DecisionTreeRegressor(max_depth=v))),
    ("ml_decision_tree_classifier", CLS, "min_samples_split", [0],
     lambda v: fit_cls(lambda: tree.DecisionTreeClassifier(min_samples_split=v))),
    ("ml_decision_tree_classifier", CLS, "min_samples_leaf", [0],
     lambda v: fit_cls(lambda: tree.DecisionTreeClassifier(min_samples_leaf=v))),
    ("ml_decision_tree_classifier", CLS, "max_features", [0, -1, "LOG2"],
     lambda v: fit_cls(lambda: tree.DecisionTreeClassifier(max_features=v))),
    ("ml_random_forest_regressor", REG, "n_estimators", [0],
     lambda v: fit(lambda: ensemble.RandomForestRegressor(n_estimators=v))),
    ("ml_random_forest_classifier", CLS, "n_estimators", [0],
     lambda v: fit_cls(lambda: ensemble.RandomForestClassifier(n_estimators=v))),
    ("ml_isolation_forest", BASE, "contamination", [0, 0.6],
     lambda v: fit(lambda: ensemble.IsolationForest(contamination=v))),
    ("ml_isolation_forest", BASE, "max_samples", [0], lambda v: fit(lambda: ensemble.IsolationForest(max_samples=v))),
    ("ml_isolation_forest", BASE, "n_estimators", [0], lambda v: fit(lambda: ensemble.IsolationForest(n_estimators=v))),
    ("ml_adaboost_regressor", REG, "learning_rate", [0, -1],
     lambda v: fit(lambda: ensemble.AdaBoostRegressor(learning_rate=v))),
    ("ml_adaboost_classifier", CLS, "n_estimators", [0],
     lambda v: fit_cls(lambda: ensemble.AdaBoostClassifier(n_estimators=v))),
    ("ml_adaboost_classifier", CLS, "max_depth", [0],
     lambda v: fit_cls(lambda: ensemble.AdaBoostClassifier(tree.DecisionTreeClassifier(max_depth=v)))),
    ("ml_gradient_boosting_regressor", REG, "learning_rate", [-0.1],
     lambda v: fit(lambda: ensemble.GradientBoostingRegressor(learning_rate=v))),
    ("ml_gradient_boosting_classifier", CLS, "n_estimators", [0],
     lambda v: fit_cls(lambda: ensemble.GradientBoostingClassifier(n_estimators=v))),
    ("ml_gradient_boosting_classifier", CLS, "min_samples_split", [0],
     lambda v: fit_cls(lambda: ensemble.GradientBoostingClassifier(min_samples_split=v))),
    # more neighbours than training rows: the peer refuses them when it predicts
    ("ml_knn_regressor", REG, "n_neighbors", [0, 13],
     lambda v: lambda: neighbors.KNeighborsRegressor(n_neighbors=v).fit(X, Y).predict(X[:2])),
    ("ml_knn_classifier", CLS, "n_neighbors", [13],
     lambda v: lambda: neighbors.KNeighborsClassifier(n_neighbors=v).fit(X, LABELS).predict(X[:2])),
    ("ml_gaussian_nb", CLS, "var_smoothing", [-1], lambda v: fit_cls(lambda: naive_bayes.GaussianNB(var_smoothing=v))),
    ("ml_bernoulli_nb", CLS, "alpha", [-1], lambda v: fit_cls(lambda: naive_bayes.BernoulliNB(alpha=v))),
    ("ml_bernoulli_nb", CLS, "binarize", [-1], lambda v: fit_cls(lambda: naive_bayes.BernoulliNB(binarize=v))),
    ("ml_multinomial_nb", {**CLS, "x_train": np.abs(X).tolist()}, "alpha", [-1],
     lambda v: lambda: naive_bayes.MultinomialNB(alpha=v).fit(np.abs(X), LABELS)),
    ("ml_kmeans_fit_predict", DATA, "k", [0, 13], lambda v: fit(lambda: cluster.KMeans(n_clusters=v, n_init=1))),
    ("ml_kmeans_fit_predict", DATA, "max_iter", [0], lambda v: fit(lambda: cluster.KMeans(max_iter=v, n_init=1))),
    ("ml_kmeans_fit_predict", DATA, "n_init", [0], lambda v: fit(lambda: cluster.KMeans(n_init=v))),
    ("ml_dbscan_fit_predict", DATA, "eps", [0, -1, math.inf], lambda v: fit(lambda: cluster.DBSCAN(eps=v))),
    ("ml_dbscan_fit_predict", DATA, "min_samples", [0], lambda v: fit(lambda: cluster.DBSCAN(min_samples=v))),
    # more components than min(rows, columns), or than the columns for the SVD
    ("ml_pca", BASE, "n_components", [-1, 3], lambda v: fit(lambda: decomposition.PCA(n_components=v))),
    ("ml_pca", {"x_train": X[:2].tolist()}, "n_components", [3],
     lambda v: lambda: decomposition.PCA(n_components=v).fit(X[:2])),
    ("ml_truncated_svd", BASE, "n_components", [0, 3],
     lambda v: fit(lambda: decomposition.TruncatedSVD(n_components=v))),
    ("ml_minmax_scaler", {**BASE, "feature_range_max": 0}, "feature_range_min", [1, 0],
     lambda v: transform(lambda: preprocessing.MinMaxScaler(feature_range=(v, 0)))),
    ("ml_kfold_split", {"n": 12}, "k", [1, 0], lambda v: lambda: list(model_selection.KFold(v).split(X))),
    ("ml_kfold_split", {"n": 12}, "seed", [-1],
     lambda v: lambda: list(model_selection.KFold(2, shuffle=True, random_state=v).split(X))),
    ("ml_cross_val_score", REG, "k", [1],
     lambda v: lambda: model_selection.cross_val_score(linear_model.Ridge(), X, Y, cv=model_selection.KFold(v))),
    ("ml_grid_search_cv", REG, "k", [1],
     lambda v: lambda: model_selection.GridSearchCV(linear_model.Ridge(), {"alpha": [1]}, cv=v).fit(X, Y)),
    ("ml_permutation_importance", REG, "n_repeats", [0],
     lambda v: lambda: permutation_importance(linear_model.Ridge().fit(X, Y), X, Y, n_repeats=v)),
    ("ml_fit_transform", {**DATA, "name": "KBinsDiscretizer"}, "n_bins", [1],
     lambda v: transform(lambda: preprocessing.KBinsDiscretizer(n_bins=v))),
    ("ml_fit_transform", {**DATA, "name": "QuantileTransformer"}, "n_quantiles", [0],
     lambda v: transform(lambda: preprocessing.QuantileTransformer(n_quantiles=v))),
    ("ml_fit_transform", {**DATA, "name": "PolynomialFeatures"}, "degree", [-1],
     lambda v: transform(lambda: preprocessing.PolynomialFeatures(degree=v))),
]

# Every numeric setting above, given a text: the peer refuses it, and so do we.
ROWS = [(op, req, key, v, peer) for op, req, key, bad, peer in SETTINGS for v in bad + ["x"]]
IDS = [f"{op}-{key}={v}" for op, _, key, v, _ in ROWS]


@pytest.mark.parametrize("op,request_,key,value,peer", ROWS, ids=IDS)
def test_a_setting_the_peer_refuses_is_refused_by_name(op, request_, key, value, peer, capfd):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        with pytest.raises(Exception):
            peer(value)()
    reply = json.loads(korvanth._korv_call(op, json.dumps({**request_, key: value})))
    assert set(reply) == {"error"}, reply
    assert key in reply["error"], reply
    # The same request with the setting left out is answered.
    if key != "feature_range_min":
        assert "error" not in json.loads(korvanth._korv_call(op, json.dumps(request_)))
    capfd.readouterr()


# Where the peer takes a value at the edge, so do we (an answer, not an error).
ACCEPTED = [
    ("ml_linear_svr", REG, "max_iter", 0, lambda: svm.LinearSVR(max_iter=0).fit(X, Y)),
    ("ml_logistic_regression", CLS, "max_iter", 0, lambda: linear_model.LogisticRegression(max_iter=0).fit(X, LABELS)),
    ("ml_elastic_net", REG, "l1_ratio", 0, lambda: linear_model.ElasticNet(l1_ratio=0).fit(X, Y)),
    ("ml_elastic_net", REG, "l1_ratio", 1, lambda: linear_model.ElasticNet(l1_ratio=1).fit(X, Y)),
    ("ml_lasso", REG, "tol", 0, lambda: linear_model.Lasso(tol=0).fit(X, Y)),
    ("ml_pca", BASE, "n_components", 0, lambda: decomposition.PCA(n_components=0).fit(X)),
    ("ml_isolation_forest", BASE, "contamination", 0.5, lambda: ensemble.IsolationForest(contamination=0.5).fit(X)),
]


@pytest.mark.parametrize("op,request_,key,value,peer", ACCEPTED, ids=[f"{r[0]}-{r[2]}={r[3]}" for r in ACCEPTED])
def test_a_value_at_the_edge_the_peer_takes_is_answered(op, request_, key, value, peer, capfd):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        peer()
    reply = json.loads(korvanth._korv_call(op, json.dumps({**request_, key: value})))
    assert "error" not in reply, reply
    capfd.readouterr()


@pytest.mark.parametrize("op,request_", [
    ("ml_elastic_net", REG), ("ml_lasso", REG), ("ml_sgd_regressor", REG), ("ml_linear_svr", REG),
    ("ml_logistic_regression", CLS), ("ml_linear_svc", CLS), ("ml_kfold_split", {"n": 12}),
])
@pytest.mark.parametrize("value", [None, "null"])
def test_a_setting_left_null_takes_its_default(op, request_, value):
    # null is "not given" (what None becomes): the default, as the key left out.
    plain = korvanth._korv_call(op, json.dumps(request_))
    for key in ("max_iter", "tol", "k"):
        assert korvanth._korv_call(op, json.dumps({**request_, key: None})) == plain


# Fits whose weights cannot be finite numbers: an error naming what to change.
DIVERGED = [
    ("ml_logistic_regression", {**CLS, "C": 1e-320}, "raise C"),
    ("ml_logistic_regression", {**CLS, "y_train": (LABELS + (X[:, 1] > 0)).tolist(), "C": 1e-320}, "raise C"),
    ("ml_linear_svc", {**CLS, "C": 1e308}, "lower C"),
    ("ml_sgd_regressor", {**REG, "eta0": 1e10}, "lower eta0"),
    ("ml_sgd_classifier", {**CLS, "alpha": 1e308}, "lower eta0"),
    ("ml_linear_regression", {**REG, "x_train": (X * 1e-300).tolist(), "y_train": (Y * 1e300).tolist()},
     "scale the data"),
    ("ml_ridge", {**REG, "x_train": (X * 1e150).tolist(), "y_train": (Y * 1e300).tolist()}, "scale the data"),
    # stages scaled past the largest double: predictions that overflowed
    ("ml_adaboost_regressor", {**REG, "learning_rate": 1e308}, "lower learning_rate"),
    ("ml_gradient_boosting_regressor", {**REG, "learning_rate": 1e308}, "lower learning_rate"),
]


@pytest.mark.parametrize("op,request_,advice", DIVERGED, ids=[f"{r[0]}-{r[2]}" for r in DIVERGED])
def test_weights_that_are_not_finite_never_reach_a_reply(op, request_, advice):
    reply = korvanth._korv_call(op, json.dumps(request_))
    assert "null" not in reply
    got = json.loads(reply)
    assert got["error"].startswith("the fit diverged (its weights are not finite numbers): ") and advice in got["error"]


# Many passes over many rows end with a named error, not minutes of work: a
# fit that would go on past its grant (passes adding up to the work cap).
def rows_of(n, d, classes=0, noise=5.0):
    rng = np.random.default_rng(11)
    x = rng.uniform(-10, 10, size=(n, d)).round(3)
    y = (x.sum(1) + rng.normal(0, noise, n)).round(3)
    if classes:
        y = (y > 0).astype(int) + ((x[:, 0] > 3).astype(int) if classes > 2 else 0)
    return {"x_train": x.tolist(), "y_train": y.tolist(), "x_test": x[:2].tolist()}


# (the logistic rows are separable: its weights grow without end)
UNBOUNDED = [
    ("ml_linear_svr", 2000, 2, 0, {"tol": 1e-300}),
    ("ml_sgd_regressor", 2000, 2, 0, {"tol": 0}),
    ("ml_lasso", 20000, 2, 0, {"tol": 0}),
    ("ml_elastic_net", 20000, 2, 0, {"tol": 0}),
    ("ml_logistic_regression", 20000, 2, 2, {"tol": 0}),
]


@pytest.mark.parametrize("op,n,d,classes,settings", UNBOUNDED, ids=[r[0] for r in UNBOUNDED])
def test_many_passes_over_many_rows_end_at_the_work_cap(op, n, d, classes, settings):
    request_ = {**rows_of(n, d, classes, noise=0.0), **settings}
    got = json.loads(korvanth._korv_call(op, json.dumps({**request_, "max_iter": 1000000})))
    assert got["error"].startswith(f"max_iter 1000000 is above the work cap for {n} rows of {d} columns: the fit "
                                   "did not converge within the "), got
    # The fit as it stands at its grant is had by asking for no more.
    granted = int(got["error"].split("within the ")[1].split()[0])
    assert granted >= (100 if op == "ml_logistic_regression" else 1000)
    if granted <= 100000:
        fitted = json.loads(korvanth._korv_call(op, json.dumps({**request_, "max_iter": granted})))
        assert "predictions" in fitted, fitted


CONVERGING = [
    ("ml_linear_svr", rows_of(500, 3), {"tol": 0.01}),
    ("ml_sgd_regressor", rows_of(2000, 5), {}),
    ("ml_sgd_classifier", rows_of(2000, 5, 3), {}),
    ("ml_lasso", rows_of(20000, 5), {"alpha": 0.1}),
    ("ml_elastic_net", rows_of(20000, 5), {}),
    ("ml_logistic_regression", rows_of(20000, 5, 2), {}),
]


@pytest.mark.parametrize("op,request_,settings", CONVERGING, ids=[r[0] for r in CONVERGING])
def test_a_fit_that_converges_answers_the_same_under_any_max_iter(op, request_, settings):
    plain = korvanth._korv_call(op, json.dumps({**request_, **settings}))
    assert "error" not in json.loads(plain)
    assert korvanth._korv_call(op, json.dumps({**request_, **settings, "max_iter": 1000000})) == plain


# A setting or a list written with a bare NaN or Infinity (json.dumps writes
# them) reads as no JSON: the error names the key that holds the word.
NON_FINITE = [
    ("ml_knn_regressor", REG, "n_neighbors", math.nan, "'n_neighbors' is NaN, not a finite number"),
    ("ml_adaboost_regressor", REG, "learning_rate", math.inf, "'learning_rate' is Infinity, not a finite number"),
    ("ml_ridge", REG, "alpha", -math.inf, "'alpha' is -Infinity, not a finite number"),
    ("ml_pca", BASE, "n_components", math.nan, "'n_components' is NaN, not a finite number"),
    ("ml_cross_val_score", REG, "k", math.inf, "'k' is Infinity, not a finite number"),
    ("ml_ridge", REG, "y_train", Y[:11].tolist() + [math.nan],
     "'y_train' holds NaN: its values are finite numbers (drop or fill the missing values first)"),
]


@pytest.mark.parametrize("op,request_,key,value,why", NON_FINITE, ids=[f"{r[0]}-{r[2]}" for r in NON_FINITE])
def test_a_non_finite_word_is_named_by_its_key(op, request_, key, value, why):
    reply = json.loads(korvanth._korv_call(op, json.dumps({**request_, key: value})))
    assert reply == {"error": "the request does not read: " + why}


# The seeding of every k-means restart runs whatever the tolerance: many
# restarts of many clusters over many rows are refused past the work cap,
# with the most restarts (or clusters) that it allows.
@pytest.mark.parametrize("n,d,k,n_init,advice", [
    (5000, 2, 5000, 1000, "n_init"),
    (2000, 3, 1000, 200, "n_init"),
    (12000, 10, 12000, 1, "k"),
])
def test_kmeans_restarts_past_the_work_cap_are_refused(n, d, k, n_init, advice):
    data = np.random.default_rng(3).uniform(0, 100, size=(n, d)).round(2).tolist()
    kmeans = lambda **s: json.loads(korvanth._korv_call("ml_kmeans_fit_predict", json.dumps({"data": data, **s})))
    got = kmeans(k=k, n_init=n_init)
    assert got["error"].startswith(f"n_init {n_init} with k {k} is above the work cap for {n} rows of {d} columns: "
                                   "seeding its restarts takes "), got
    most = int(got["error"].split(f"lower {advice} to ")[1].split()[0])
    assert 1 <= most < (n_init if advice == "n_init" else k)
    if advice == "n_init":
        # the advised count is answered, one more is not
        assert "labels" in kmeans(k=k, n_init=most)
        assert "error" in kmeans(k=k, n_init=most + 1)


# Every whole-number setting says the same words for a whole number out of
# its range, whichever reader took it: the typed requests answered "invalid
# value: integer `-1`, expected u64" where the others named the range.
# (operation, request, setting, least)
WHOLE = [
    ("ml_dbscan_fit_predict", DATA, "min_samples", 1),
    ("ml_kmeans_fit_predict", DATA, "k", 1),
    ("ml_kmeans_fit_predict", DATA, "max_iter", 1),
    ("ml_kmeans_fit_predict", DATA, "n_init", 1),
    ("ml_pca", BASE, "n_components", 0),
    ("ml_truncated_svd", BASE, "n_components", 1),
    ("ml_fit_transform", {**DATA, "name": "KBinsDiscretizer"}, "n_bins", 2),
    ("ml_fit_transform", {**DATA, "name": "QuantileTransformer"}, "n_quantiles", 1),
    ("ml_fit_transform", {**DATA, "name": "PolynomialFeatures"}, "degree", 0),
    ("ml_adaboost_regressor", REG, "n_estimators", 1),
    ("ml_gradient_boosting_regressor", REG, "max_depth", 1),
    ("ml_gradient_boosting_classifier", CLS, "min_samples_leaf", 1),
    ("ml_decision_tree_regressor", REG, "min_samples_split", 1),
    ("ml_random_forest_regressor", REG, "n_estimators", 1),
    ("ml_isolation_forest", BASE, "max_samples", 1),
    ("ml_isolation_forest", BASE, "seed", 0),
    ("ml_knn_classifier", CLS, "n_neighbors", 1),
    ("ml_kfold_split", {"n": 10}, "k", 2),
    ("ml_kfold_split", {"n": 10}, "seed", 0),
    ("ml_permutation_importance", {**REG, "model": "LinearRegression"}, "n_repeats", 1),
]
WHOLE_ROWS = [(op, req, key, least, v) for op, req, key, least in WHOLE
              for v in sorted({-1, -(2 ** 63), least - 1} - ({-1} if least == 0 else set()))]


@pytest.mark.parametrize("op,request_,key,least,value", WHOLE_ROWS,
                         ids=[f"{r[0]}-{r[2]}={r[4]}" for r in WHOLE_ROWS])
def test_a_whole_number_out_of_range_is_said_alike(op, request_, key, least, value):
    if value < 0 or value < least:
        reply = json.loads(korvanth._korv_call(op, json.dumps({**request_, key: value})))
        assert reply.get("error") == f"{key} {value} is out of range: it takes a whole number of {least} or more"


@pytest.mark.parametrize("op,request_,key,least", WHOLE, ids=[f"{r[0]}-{r[2]}" for r in WHOLE])
def test_a_whole_number_past_64_bits_is_refused_by_name(op, request_, key, least):
    reply = json.loads(korvanth._korv_call(op, json.dumps({**request_, key: 2 ** 64})))
    assert reply.get("error") == (f"{key} 18446744073709551616 is out of range: it takes a whole number of "
                                  f"{least} or more up to 18446744073709551615")
