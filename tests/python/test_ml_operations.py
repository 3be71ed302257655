"""Operations beside the scikit-learn estimators they stand for, through
_korv_call, at the tolerances of the cores; plus the operation records in
_docs_json."""
import json

import numpy as np
import pytest

import korvanth

sklearn = pytest.importorskip("sklearn")
from sklearn import decomposition, ensemble, linear_model, naive_bayes, neighbors, preprocessing, svm, tree  # noqa: E402
from sklearn.metrics import accuracy_score, r2_score  # noqa: E402


def call(op, **req):
    reply = json.loads(korvanth._korv_call(op, json.dumps(req)))
    assert "error" not in reply, reply
    return reply


rng = np.random.default_rng(11)
X = rng.normal(size=(400, 5))
XT = rng.normal(size=(200, 5))
W = np.array([1.5, -2.0, 0.5, 0.0, 3.0])
Y = X @ W + 0.7 + rng.normal(scale=0.2, size=400)
YT = XT @ W + 0.7
C3 = np.where(X[:, 0] + X[:, 1] > 0.5, 2, np.where(X[:, 2] > 0, 1, 0))
C3T = np.where(XT[:, 0] + XT[:, 1] > 0.5, 2, np.where(XT[:, 2] > 0, 1, 0))
C2 = (X[:, 0] - X[:, 4] > 0).astype(int) * 5 - 1
C2T = (XT[:, 0] - XT[:, 4] > 0).astype(int) * 5 - 1
base = dict(x_train=X.tolist(), x_test=XT.tolist())


@pytest.mark.parametrize("name,req,peer", [
    ("ml_linear_regression", {}, linear_model.LinearRegression()),
    ("ml_ridge", {"alpha": 2.5}, linear_model.Ridge(alpha=2.5)),
    ("ml_ridge", {"alpha": 2.5, "fit_intercept": False}, linear_model.Ridge(alpha=2.5, fit_intercept=False)),
])
def test_closed_form_linear(name, req, peer):
    got = call(name, y_train=Y.tolist(), **base, **req)
    peer.fit(X, Y)
    np.testing.assert_allclose(got["coef"], peer.coef_, rtol=1e-9)
    np.testing.assert_allclose(got["predictions"], peer.predict(XT), rtol=1e-9, atol=1e-12)
    assert got["intercept"] == pytest.approx(peer.intercept_, rel=1e-9, abs=1e-12)


@pytest.mark.parametrize("name,req,peer", [
    ("ml_lasso", {"alpha": 0.05}, linear_model.Lasso(alpha=0.05, fit_intercept=False, tol=1e-12, max_iter=100000)),
    ("ml_elastic_net", {"alpha": 0.1, "l1_ratio": 0.3},
     linear_model.ElasticNet(alpha=0.1, l1_ratio=0.3, fit_intercept=False, tol=1e-12, max_iter=100000)),
])
def test_coordinate_descent(name, req, peer):
    got = call(name, y_train=Y.tolist(), fit_intercept=False, tol=1e-12, max_iter=100000, **base, **req)
    peer.fit(X, Y)
    np.testing.assert_allclose(got["coef"], peer.coef_, atol=1e-6)


def test_ridge_classifier_and_logistic():
    got = call("ml_ridge_classifier", y_train=C3.tolist(), alpha=1.0, **base)
    assert got["predictions"] == linear_model.RidgeClassifier(alpha=1.0).fit(X, C3).predict(XT).tolist()
    for labels in (C2, C3):
        got = call("ml_logistic_regression", y_train=labels.tolist(), C=0.5, **base)
        peer = linear_model.LogisticRegression(C=0.5, tol=1e-4).fit(X, labels)
        pred = np.array(got["predictions"])
        margin = np.sort(peer.predict_proba(XT), axis=1)
        clear = margin[:, -1] - margin[:, -2] > 0.05  # off the boundary
        assert (pred[clear] == peer.predict(XT)[clear]).all()
        assert got["classes"] == sorted(set(labels.tolist()))
        if len(set(labels.tolist())) == 2:
            np.testing.assert_allclose(got["coef"], peer.coef_[0], atol=1e-3)


@pytest.mark.parametrize("name,peer", [
    ("ml_gaussian_nb", naive_bayes.GaussianNB()),
    ("ml_bernoulli_nb", naive_bayes.BernoulliNB()),
])
def test_naive_bayes(name, peer):
    got = call(name, y_train=C3.tolist(), **base)
    assert got["predictions"] == peer.fit(X, C3).predict(XT).tolist()


def test_multinomial_nb():
    counts = rng.integers(0, 6, size=(300, 4))
    labels = (counts[:, 0] + counts[:, 1] > counts[:, 2] + counts[:, 3]).astype(int)
    got = call("ml_multinomial_nb", x_train=counts.tolist(), y_train=labels.tolist(), x_test=counts[:50].tolist())
    assert got["predictions"] == naive_bayes.MultinomialNB().fit(counts, labels).predict(counts[:50]).tolist()


@pytest.mark.parametrize("name,labels,test,peer,margin", [
    ("ml_linear_svc", C2, C2T, svm.LinearSVC(dual=False), 0.02),
    ("ml_sgd_classifier", C3, C3T, linear_model.SGDClassifier(random_state=0), 0.05),
    ("ml_knn_classifier", C3, C3T, neighbors.KNeighborsClassifier(), 0.0),
    ("ml_nearest_centroid", C3, C3T, neighbors.NearestCentroid(), 0.0),
    ("ml_decision_tree_classifier", C3, C3T, tree.DecisionTreeClassifier(max_depth=6, random_state=0), 0.03),
    ("ml_random_forest_classifier", C3, C3T, ensemble.RandomForestClassifier(random_state=0), 0.03),
    ("ml_gradient_boosting_classifier", C3, C3T, ensemble.GradientBoostingClassifier(n_estimators=50), 0.03),
    ("ml_adaboost_classifier", C3, C3T, ensemble.AdaBoostClassifier(algorithm="SAMME", random_state=0), 0.03),
])
def test_classifiers_reach_peer_accuracy(name, labels, test, peer, margin):
    req = {"max_depth": 6} if "decision_tree" in name else {}
    if "gradient" in name:
        req = {"n_estimators": 50}
    got = call(name, y_train=labels.tolist(), **base, **req)
    mine = accuracy_score(test, got["predictions"])
    theirs = accuracy_score(test, peer.fit(X, labels).predict(XT))
    assert mine >= theirs - margin - 0.02


@pytest.mark.parametrize("name,peer", [
    ("ml_linear_svr", svm.LinearSVR(random_state=0, max_iter=10000)),
    ("ml_sgd_regressor", linear_model.SGDRegressor(random_state=0)),
    ("ml_knn_regressor", neighbors.KNeighborsRegressor()),
    ("ml_decision_tree_regressor", tree.DecisionTreeRegressor(random_state=0)),
    ("ml_random_forest_regressor", ensemble.RandomForestRegressor(random_state=0)),
    ("ml_gradient_boosting_regressor", ensemble.GradientBoostingRegressor()),
    ("ml_adaboost_regressor", ensemble.AdaBoostRegressor(tree.DecisionTreeRegressor(max_depth=3), random_state=0)),
])
def test_regressors_reach_peer_r2(name, peer):
    got = call(name, y_train=Y.tolist(), **base)
    assert r2_score(YT, got["predictions"]) >= r2_score(YT, peer.fit(X, Y).predict(XT)) - 0.02


def test_knn_same_answers_on_scan_and_tree_sizes():
    big = rng.normal(size=(6000, 3))
    lab = (big[:, 0] > 0).astype(int)
    q = rng.normal(size=(100, 3))
    got = call("ml_knn_classifier", x_train=big.tolist(), y_train=lab.tolist(), x_test=q.tolist())
    assert got["predictions"] == neighbors.KNeighborsClassifier().fit(big, lab).predict(q).tolist()


def test_scalers_and_transformers():
    got = call("ml_standard_scaler", **base)
    np.testing.assert_allclose(got["data"], preprocessing.StandardScaler().fit(X).transform(XT), rtol=1e-12, atol=1e-12)
    got = call("ml_robust_scaler", **base)
    np.testing.assert_allclose(got["data"], preprocessing.RobustScaler().fit(X).transform(XT), rtol=1e-12, atol=1e-12)
    got = call("ml_minmax_scaler", **base)
    np.testing.assert_allclose(got["data"], preprocessing.MinMaxScaler().fit(X).transform(XT), rtol=1e-12, atol=1e-12)
    small = X[:30, :3]
    for kw in ({}, {"degree": 3}, {"interaction_only": True}, {"include_bias": False}):
        got = call("ml_fit_transform", name="PolynomialFeatures", data=small.tolist(), **kw)
        np.testing.assert_allclose(got["data"], preprocessing.PolynomialFeatures(**kw).fit_transform(small), rtol=1e-12)
    got = call("ml_fit_transform", name="MaxAbsScaler", data=small.tolist())
    np.testing.assert_allclose(got["data"], preprocessing.MaxAbsScaler().fit_transform(small), rtol=1e-12)


def test_decompositions():
    got = call("ml_pca", n_components=3, **base)
    peer = decomposition.PCA(n_components=3).fit(X)
    np.testing.assert_allclose(got["explained_variance_ratio"], peer.explained_variance_ratio_, rtol=1e-9)
    np.testing.assert_allclose(np.abs(got["components"]), np.abs(peer.transform(XT)), rtol=1e-6, atol=1e-9)
    wide = rng.normal(size=(6, 10))
    got = call("ml_pca", x_train=wide.tolist(), n_components=2)
    peer = decomposition.PCA(n_components=2).fit(wide)
    # Wide data takes the power-iteration path, which stops at a step of 1e-10.
    np.testing.assert_allclose(got["explained_variance_ratio"], peer.explained_variance_ratio_, rtol=1e-5)
    got = call("ml_truncated_svd", n_components=2, **base)
    peer = decomposition.TruncatedSVD(n_components=2, algorithm="arpack").fit(X)
    np.testing.assert_allclose(np.abs(got["components"]), np.abs(peer.transform(XT)), rtol=1e-6, atol=1e-9)


def test_model_selection():
    from sklearn.model_selection import PredefinedSplit, cross_val_score
    folds = call("ml_kfold_split", n=400, k=4, seed=3)
    assert sorted(i for f in folds for i in f["test"]) == list(range(400))
    test_fold = np.empty(400, dtype=int)
    for i, f in enumerate(folds):
        test_fold[f["test"]] = i
    got = call("ml_cross_val_score", x=X.tolist(), y=Y.tolist(), k=4, seed=3, alpha=2.0)
    peer = cross_val_score(linear_model.Ridge(alpha=2.0), X, Y, cv=PredefinedSplit(test_fold))
    np.testing.assert_allclose(got["scores"], peer, rtol=1e-9)
    grid = call("ml_grid_search_cv", x=X.tolist(), y=Y.tolist(), k=4, seed=3, alphas=[100, 0.1, 2.0])
    assert grid["best_alpha"] == 0.1
    strat = call("ml_kfold_split", stratified=True, k=2, y=[0, 0, 0, 1, 1])
    assert [sorted(len([i for i in f["test"] if i < 3]) for f in strat)] == [[1, 2]]
    assert all(len([i for i in f["test"] if i >= 3]) == 1 for f in strat)


def test_isolation_forest_finds_planted_outliers():
    from sklearn.metrics import roc_auc_score
    inliers = rng.normal(size=(500, 2))
    outliers = rng.uniform(6, 8, size=(20, 2)) * rng.choice([-1, 1], size=(20, 2))
    data = np.vstack([inliers, outliers])
    got = call("ml_isolation_forest", x=data.tolist(), contamination=0.04)
    truth = np.r_[np.zeros(500), np.ones(20)]
    mine = roc_auc_score(truth, -np.array(got["predictions"]))
    assert mine > 0.95
    assert sum(1 for p in got["predictions"] if p == -1) == round(520 * 0.04) - 1


def test_permutation_importance_ranks_features():
    got = call("ml_permutation_importance", x=X.tolist(), y=Y.tolist(), n_repeats=3)
    order = np.argsort(got["importances_mean"])[::-1]
    assert order[0] == 4 and order[-1] == 3
    assert call("ml_permutation_importance", x=X.tolist(), y=Y.tolist(), n_repeats=3) == got


def test_clustering_operations_match_the_peer():
    from sklearn.cluster import DBSCAN
    blobs = np.vstack([rng.normal(size=(50, 3)) * 0.2 + c for c in ([0, 0, 0], [3, 3, 3])])
    got = call("ml_dbscan_fit_predict", data=blobs.tolist(), eps=0.6, min_samples=4)
    assert got["labels"] == DBSCAN(eps=0.6, min_samples=4).fit_predict(blobs).tolist()
    km = call("ml_kmeans_fit_predict", data=blobs.tolist(), k=2)
    assert len(set(km["labels"][:50])) == 1 and len(set(km["labels"][50:])) == 1


def test_docs_records():
    recs = {r["name"]: r for r in json.loads(korvanth._docs_json()) if r["name"].startswith("ml_")}
    names = set(korvanth._korv_list()) if hasattr(korvanth, "_korv_list") else set()
    ml_calls = {n for n in names if n.startswith("ml_")}
    assert len(recs) == 41 and (not ml_calls or set(recs) == ml_calls)
    for r in recs.values():
        assert r["params"] == [] and r["aliases"] == []
    assert recs["ml_save_model"]["fr"] == "Sauvegarder le modèle dans le registre en mémoire avec nom, version et métadonnées."
    assert recs["ml_linear_svc"]["file"] == recs["ml_linear_svr"]["file"] == "svm.md"
    assert recs["ml_gaussian_nb"]["en"] == "Gaussian Naive Bayes — likelihood modelled as Gaussian per class per feature."
    assert recs["ml_permutation_importance"]["category"] == "Model Selection"
    assert {r["file"] for r in recs.values() if r["category"] == "Neighbors"} == {"knn.md"}


@pytest.mark.parametrize("name,rows,labels", [
    ("ml_adaboost_classifier", 64, True), ("ml_adaboost_regressor", 64, False),
    ("ml_knn_classifier", 64, True), ("ml_knn_regressor", 64, False),
    ("ml_nearest_centroid", 256, True), ("ml_gradient_boosting_regressor", 256, False),
    ("ml_random_forest_classifier", 64, True), ("ml_random_forest_regressor", 256, False),
    ("ml_linear_svc", 512, True), ("ml_logistic_regression", 512, True), ("ml_sgd_classifier", 256, True),
])
def test_sequential_and_parallel_rows_agree(name, rows, labels):
    q = rng.normal(size=(rows, 5))
    y = (C3 if labels else Y).tolist()
    whole = call(name, x_train=X.tolist(), y_train=y, x_test=q.tolist(), n_estimators=10)["predictions"]
    short = call(name, x_train=X.tolist(), y_train=y, x_test=q[:-1].tolist(), n_estimators=10)["predictions"]
    assert whole[:-1] == short
