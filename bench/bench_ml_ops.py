"""Machine-learning operations end to end through _korv_call (the caller's
json.dumps counted) beside the scikit-learn estimator each stands for, in one
run, with the share of our time spent building and reading JSON.

Run by hand after a build (needs python3-sklearn):
    PYTHONPATH=build/python /usr/bin/python3 bench/bench_ml_ops.py [--rows 10000,100000] [--ops forest,knn]
The test rows are a tenth of the training rows (--test-div). Best of --reps runs,
ours and the peer's taken in turn so that both meet the same load; the ratio is
scikit-learn's time over ours. --call-only times the call alone on the request
text made beforehand (no dumps, no loads of the reply), with the share of it
spent reading the request. --hashes adds a hash of each reply: run it on two
builds and diff the lines to show that a change left the replies byte-identical.
Every reply is checked before it is timed: an error object, a request key
that the operation says it does not read, or a result of the wrong size stops
the run. Then its values are held to the peer's answer on the same request by
the operation's row of CHECKS (predictions, coefficients or scores within a
stated tolerance; where the two sides draw different random numbers, an
invariant that does not depend on them: accuracy or R^2 on the test truth,
label agreement, adjusted Rand index, inertia). The last column shows what was
measured beside the limit; an operation that misses its limit is reported and
not timed, and the run ends with status 1.
"""
import os
import argparse
import hashlib
import json
import math
import sys
import time
import warnings

import numpy as np

import korvanth


def best_of(fn, reps):
    return best_in_turn([fn], reps)[0]


def best_in_turn(fns, reps):
    """Best time of each function, the functions run one after another in every round."""
    best = [1e300] * len(fns)
    for _ in range(reps):
        for i, fn in enumerate(fns):
            # The peer's BLAS threads spin for a while after each call: a
            # pause lets them sleep, so neither side pays for the other.
            time.sleep(0.2)
            t = time.perf_counter()
            fn()
            best[i] = min(best[i], time.perf_counter() - t)
    return best


def load():
    return " ".join(f"{v:.1f}" for v in os.getloadavg())


def operations(cols=10):
    from sklearn import (cluster, decomposition, ensemble, inspection, linear_model, metrics, model_selection,
                         naive_bayes, neighbors, preprocessing, svm, tree)
    # Our forests draw ceil(sqrt(d)) features per split, theirs floor(sqrt(d)):
    # the count is given to both.
    per_split = math.ceil(math.sqrt(cols))

    def folds():
        return model_selection.KFold(5, shuffle=True, random_state=42)

    return {
        # name: (operation, extra keys, peer factory, classification)
        "ridge": ("ml_ridge", {}, lambda: linear_model.Ridge(), False),
        "linreg": ("ml_linear_regression", {}, lambda: linear_model.LinearRegression(), False),
        "ridgeclf": ("ml_ridge_classifier", {}, lambda: linear_model.RidgeClassifier(), True),
        "lasso": ("ml_lasso", {"alpha": 0.01}, lambda: linear_model.Lasso(alpha=0.01), False),
        "gnb": ("ml_gaussian_nb", {}, lambda: naive_bayes.GaussianNB(), True),
        "tree_reg": ("ml_decision_tree_regressor", {}, lambda: tree.DecisionTreeRegressor(), False),
        # Transformers: fit on the training rows, transform the test rows.
        "scaler": ("ml_standard_scaler", {}, lambda: Transform(preprocessing.StandardScaler()), False),
        "minmax": ("ml_minmax_scaler", {}, lambda: Transform(preprocessing.MinMaxScaler()), False),
        "robust": ("ml_robust_scaler", {}, lambda: Transform(preprocessing.RobustScaler()), False),
        "pca": ("ml_pca", {"n_components": 3}, lambda: Transform(decomposition.PCA(3)), False),
        "svd": ("ml_truncated_svd", {"n_components": 3}, lambda: Transform(decomposition.TruncatedSVD(3)), False),
        "logistic": ("ml_logistic_regression", {}, lambda: linear_model.LogisticRegression(), True),
        "svm": ("ml_linear_svc", {}, lambda: svm.LinearSVC(dual=False), True),
        "knn": ("ml_knn_classifier", {}, lambda: neighbors.KNeighborsClassifier(), True),
        "forest": ("ml_random_forest_classifier", {"n_estimators": 100}, lambda: ensemble.RandomForestClassifier(), True),
        "boosting": ("ml_gradient_boosting_regressor", {"n_estimators": 100},
                     lambda: ensemble.GradientBoostingRegressor(), False),
        "adaboost": ("ml_adaboost_classifier", {}, lambda: ensemble.AdaBoostClassifier(algorithm="SAMME"), True),
        # Where nothing is given the two sides' defaults agree; where ours
        # differ, ours are given to both. Our trees split on at most 256 bins
        # per feature, theirs on every distinct value.
        "enet": ("ml_elastic_net", {"alpha": 0.01},  # l1_ratio 0.5, max_iter 1000, tol 1e-4 on both
                 lambda: linear_model.ElasticNet(alpha=0.01), False),
        # Epsilon-insensitive loss, C 1, tol 1e-4, 1000 epochs; our epsilon is 0.1, theirs 0.
        "svr": ("ml_linear_svr", {"epsilon": 0.1}, lambda: svm.LinearSVR(epsilon=0.1, random_state=0), False),
        "tree_clf": ("ml_decision_tree_classifier", {}, lambda: tree.DecisionTreeClassifier(random_state=0), True),
        # Our forest regressor samples features per split like the classifier; theirs takes all.
        "forest_reg": ("ml_random_forest_regressor", {"n_estimators": 100, "max_features": per_split},
                       lambda: ensemble.RandomForestRegressor(100, max_features=per_split, random_state=0), False),
        # 50 trees of depth 3, learning rate 1, linear loss.
        "ada_reg": ("ml_adaboost_regressor", {"n_estimators": 50},
                    lambda: ensemble.AdaBoostRegressor(n_estimators=50, random_state=0), False),
        # 100 stages of depth-3 trees, one per class, learning rate 0.1, no subsampling.
        "boost_clf": ("ml_gradient_boosting_classifier", {"n_estimators": 100},
                      lambda: ensemble.GradientBoostingClassifier(random_state=0), True),
        "centroid": ("ml_nearest_centroid", {}, lambda: neighbors.NearestCentroid(), True),
        # Counts need non-negative features: both sides get |x|.
        "mnb": ("ml_multinomial_nb", {}, lambda: Counts(naive_bayes.MultinomialNB()), True),
        "bnb": ("ml_bernoulli_nb", {}, lambda: naive_bayes.BernoulliNB(), True),  # alpha 1, binarize 0
        # Hinge loss, alpha 1e-4, tol 1e-3, 1000 epochs, five epochs without
        # gain end the fit. eta0 10 makes our step 1/(alpha (t + 1000)), the
        # one their 'optimal' schedule starts from for the hinge loss at this alpha.
        "sgd_clf": ("ml_sgd_classifier", {"eta0": 10.0},
                    lambda: linear_model.SGDClassifier(alpha=1e-4, tol=1e-3, random_state=0), True),
        # eta0 0.01 / t^0.25 over the rows in order. Our epoch loss is the mean
        # r^2, theirs the mean r^2 / 2: their tol is halved for the same stop.
        "sgd_reg": ("ml_sgd_regressor", {},
                    lambda: linear_model.SGDRegressor(alpha=1e-4, tol=5e-4, eta0=0.01, power_t=0.25, shuffle=False),
                    False),
        "knn_reg": ("ml_knn_regressor", {}, lambda: neighbors.KNeighborsRegressor(), False),  # 5 neighbours, uniform
        # 100 trees of 256 rows; our contamination is 0.1, theirs 'auto'.
        "iforest": ("ml_isolation_forest", {"contamination": 0.1},
                    lambda: Unsupervised(ensemble.IsolationForest(contamination=0.1, random_state=42)), False),
        # Clustering: all the rows, no test rows, on the blobs of Data. k-means:
        # one cluster per blob, k-means++ starts, 10 starts of at most 300
        # iterations, tol 1e-4 (fixed on our side).
        "kmeans": ("ml_kmeans_fit_predict", {"k": 10},
                   lambda: Whole(blob_rows, lambda d: cluster.KMeans(10, n_init=10, max_iter=300, tol=1e-4,
                                                                     random_state=0).fit_predict(d.blobs),
                                 labelled), False),
        "dbscan": ("ml_dbscan_fit_predict", {"min_samples": 5},  # eps from the blobs' spread (Data)
                   lambda: Whole(lambda d: dict(blob_rows(d), eps=d.eps),
                                 lambda d: cluster.DBSCAN(eps=d.eps, min_samples=5).fit_predict(d.blobs),
                                 clustered), False),
        # Model selection: 5 shuffled folds, seed 42; ridge with alpha 1.
        "kfold": ("ml_kfold_split", {"k": 5, "seed": 42},
                  lambda: Whole(lambda d: dict(n=len(d.x)), lambda d: list(folds().split(d.x)), split), False),
        "cv_score": ("ml_cross_val_score", {"k": 5, "seed": 42, "alpha": 1.0},
                     lambda: Whole(fit_rows, lambda d: model_selection.cross_val_score(
                         linear_model.Ridge(alpha=1.0), d.x, d.y, cv=folds()), listed("scores", lambda d: 5)), False),
        # Both score the four penalties by mean R^2 and stop there (no refit).
        "grid": ("ml_grid_search_cv", {"k": 5, "seed": 42, "alphas": [0.01, 0.1, 1.0, 10.0]},
                 lambda: Whole(fit_rows, lambda d: model_selection.GridSearchCV(
                     linear_model.Ridge(), {"alpha": [0.01, 0.1, 1.0, 10.0]}, cv=folds(), refit=False).fit(d.x, d.y),
                     best_alpha), False),
        # Fit ridge (alpha 1), then 5 shuffles of each column scored by R^2 on the training rows.
        "perm_imp": ("ml_permutation_importance", {"n_repeats": 5, "seed": 42, "alpha": 1.0},
                     lambda: Whole(fit_rows, lambda d: inspection.permutation_importance(
                         linear_model.Ridge(alpha=1.0).fit(d.x, d.y), d.x, d.y, n_repeats=5, random_state=42),
                         listed("importances_mean", lambda d: d.x.shape[1])), False),
        # Metrics on the same vectors: one class per training row, scored by y.
        "auc": ("ml_metric_score", {"name": "roc_auc_score"},
                lambda: Whole(scored, lambda d: metrics.roc_auc_score(d.truth, d.y), unit_value), False),
        # Every distinct score is a threshold on both sides.
        "roc_curve": ("ml_metric_curve", {"name": "roc_curve"},
                      lambda: Whole(scored, lambda d: metrics.roc_curve(d.truth, d.y, drop_intermediate=False),
                                    curve), False),
        # One named transformer of ml_fit_transform, fitted on and applied to
        # the training rows. ml_save_model and ml_load_model have no peer.
        "maxabs": ("ml_fit_transform", {"name": "MaxAbsScaler"},
                   lambda: Whole(lambda d: dict(data=d.xl),
                                 lambda d: preprocessing.MaxAbsScaler().fit_transform(d.x), transformed), False),
    }


# How a reply is held to the peer's answer. judge(reply, answer, data) gives
# the measured value (text) and a complaint, None when within the limit.
class Check:
    def __init__(self, text, judge):
        self.text, self.judge = text, judge


def _array(r, key):
    return np.asarray(r.get(key, ()), dtype=float)


def _shaped(a, b, key):
    return None if a.shape == b.shape else f"{key} of shape {a.shape}, the peer's {b.shape}"


def near(key, tol):
    """Every number within tol of the peer's, relative to the peer's largest magnitude (at least 1)."""
    def judge(r, theirs, d):
        a, b = _array(r, key), np.asarray(theirs, dtype=float)
        if _shaped(a, b, key):
            return "-", _shaped(a, b, key)
        err = float(np.max(np.abs(a - b))) / max(1.0, float(np.max(np.abs(b)))) if b.size else 0.0
        return f"{err:.1e}", None if err <= tol else f"{key} {err:.2e} from the peer's"
    return Check(f"{key} within {tol:g} (relative)", judge)


def columns_near(key, tol):
    """near() after each column's sign is matched to the peer's (components are defined up to sign)."""
    def judge(r, theirs, d):
        a, b = _array(r, key), np.asarray(theirs, dtype=float)
        if _shaped(a, b, key):
            return "-", _shaped(a, b, key)
        a = a * np.where(np.sum(a * b, axis=0) < 0, -1.0, 1.0)
        err = float(np.max(np.abs(a - b))) / max(1.0, float(np.max(np.abs(b)))) if b.size else 0.0
        return f"{err:.1e}", None if err <= tol else f"{key} {err:.2e} from the peer's"
    return Check(f"{key} within {tol:g} up to sign", judge)


def r2(truth, pred):
    return 1 - float(np.sum((truth - pred) ** 2)) / float(np.sum((truth - np.mean(truth)) ** 2))


def r2_near(tol, better_ok=False):
    """Held-out R^2 against the noise-free test targets within tol of the
    peer's; with better_ok, only falling short of it by more counts."""
    def judge(r, theirs, d):
        a = _array(r, "predictions")
        if _shaped(a, np.asarray(theirs), "predictions"):
            return "-", _shaped(a, np.asarray(theirs), "predictions")
        ours, peer = r2(d.yt, a), r2(d.yt, np.asarray(theirs))
        gap = peer - ours if better_ok else abs(ours - peer)
        return f"{ours - peer:+.1e}", None if gap <= tol else f"R^2 {ours:.6f}, the peer's {peer:.6f}"
    return Check(f"R2 >= peer's - {tol:g}" if better_ok else f"|R2 - peer's| <= {tol:g}", judge)


def same_labels(share):
    """At least this share of the test rows get the peer's label."""
    def judge(r, theirs, d):
        a, b = np.asarray(r.get("predictions", ())), np.asarray(theirs)
        if a.shape != b.shape:
            return "-", f"predictions of shape {a.shape}, the peer's {b.shape}"
        agree = float(np.mean(a == b)) if b.size else 1.0
        return f"{agree:.4f}", None if agree >= share else f"{agree:.2%} of the labels are the peer's"
    return Check(f"labels agree >= {share:g}", judge)


def accuracy_near(tol):
    """Test accuracy against the true test labels no more than tol below the peer's."""
    def judge(r, theirs, d):
        a, b = np.asarray(r.get("predictions", ())), np.asarray(theirs)
        if a.shape != b.shape:
            return "-", f"predictions of shape {a.shape}, the peer's {b.shape}"
        ours, peer = float(np.mean(a == d.labels_t)), float(np.mean(b == d.labels_t))
        return f"{ours - peer:+.1e}", None if peer - ours <= tol else f"accuracy {ours:.4f}, the peer's {peer:.4f}"
    return Check(f"accuracy >= peer's - {tol:g}", judge)


def flagged(points, share):
    """Outlier flags: the flagged share within `points` of the peer's, and the flags agree on `share` of the rows."""
    def judge(r, theirs, d):
        a, b = np.asarray(r.get("predictions", ())), np.asarray(theirs)
        if a.shape != b.shape:
            return "-", f"predictions of shape {a.shape}, the peer's {b.shape}"
        gap, agree = abs(float(np.mean(a == -1)) - float(np.mean(b == -1))), float(np.mean(a == b))
        ok = gap <= points and agree >= share
        return f"{gap:.3f}/{agree:.3f}", None if ok else f"flagged share {gap:.3f} off, agreement {agree:.3f}"
    return Check(f"flagged share within {points:g}, agree >= {share:g}", judge)


def inertia(x, labels):
    labels = np.asarray(labels)
    return float(sum(np.sum((x[labels == k] - x[labels == k].mean(0)) ** 2) for k in set(labels.tolist()) if k >= 0))


def clusters(ari, inertia_share=None, noise_share=None):
    """Labels against the peer's by adjusted Rand index, and the inertia of
    both labellings (k-means) or their noise counts (DBSCAN) close."""
    from sklearn.metrics import adjusted_rand_score

    def judge(r, theirs, d):
        a = np.asarray(r.get("labels", ()))
        if a.shape != np.asarray(theirs).shape:
            return "-", f"labels of shape {a.shape}, the peer's {np.asarray(theirs).shape}"
        score = adjusted_rand_score(theirs, a)
        if inertia_share is not None:
            mine, peer = inertia(d.blobs, a), inertia(d.blobs, theirs)
            gap = abs(mine - peer) / peer
            ok, extra = score >= ari and gap <= inertia_share, f"/{gap:.1e}"
        else:
            gap = abs(int(np.sum(a == -1)) - int(np.sum(np.asarray(theirs) == -1))) / len(a)
            ok, extra = score >= ari and gap <= noise_share, f"/{gap:.1e}"
        return f"{score:.4f}{extra}", None if ok else f"ARI {score:.4f}, inertia or noise {gap:.2e} off"
    text = f"ARI >= {ari:g}, " + (f"inertia within {inertia_share:.0%}" if inertia_share is not None else
                                  f"noise within {noise_share:.0%} of rows")
    return Check(text, judge)


def fold_sizes():
    """Shuffled folds of other random draws: the same test-fold sizes as the peer's."""
    def judge(r, theirs, d):
        ours, peer = sorted(len(f["test"]) for f in r), sorted(len(t) for _, t in theirs)
        return "same" if ours == peer else "differ", None if ours == peer else f"fold sizes {ours}, the peer's {peer}"
    return Check("test-fold sizes = peer's", judge)


def mean_score(tol):
    """Folds of other random draws: the mean fold score within tol of the peer's."""
    def judge(r, theirs, d):
        gap = abs(float(np.mean(r.get("scores", [np.nan]))) - float(np.mean(theirs)))
        return f"{gap:.1e}", None if gap <= tol else f"mean score {gap:.2e} from the peer's"
    return Check(f"|mean score - peer's| <= {tol:g}", judge)


def grid_choice(tol):
    """Folds of other random draws may rank close penalties otherwise: the
    peer's own mean score at our best alpha is within tol of its best."""
    def judge(r, theirs, d):
        scores = {p["alpha"]: s for p, s in zip(theirs.cv_results_["params"], theirs.cv_results_["mean_test_score"])}
        if r.get("best_alpha") not in scores:
            return "-", "best_alpha not one of the grid"
        gap = float(max(scores.values()) - scores[r["best_alpha"]])
        return f"{gap:.1e}", None if gap <= tol else f"alpha {r['best_alpha']} scores {gap:.2e} below the peer's best"
    return Check(f"peer score at our alpha >= best - {tol:g}", judge)


def importances(share):
    """Shuffles of other random draws: each mean importance within `share` of the peer's largest."""
    def judge(r, theirs, d):
        a, b = _array(r, "importances_mean"), np.asarray(theirs.importances_mean)
        if _shaped(a, b, "importances_mean"):
            return "-", _shaped(a, b, "importances_mean")
        err = float(np.max(np.abs(a - b))) / float(np.max(np.abs(b)))
        return f"{err:.1e}", None if err <= share else f"importances {err:.2e} of the largest from the peer's"
    return Check(f"importances within {share:g} of the largest", judge)


def value_near(tol):
    def judge(r, theirs, d):
        gap = abs(float(r.get("value", np.nan)) - float(theirs))
        return f"{gap:.1e}", None if gap <= tol else f"value {r.get('value')}, the peer's {theirs}"
    return Check(f"value within {tol:g}", judge)


def roc(tol):
    """Our curve starts with one more (0, 0) point, and the peer's thresholds
    with one above every score: the rest point for point."""
    def judge(r, theirs, d):
        fpr, tpr, thr = theirs
        parts = [(_array(r, "fpr")[1:], fpr), (_array(r, "tpr")[1:], tpr), (_array(r, "thresholds"), thr[1:])]
        if any(a.shape != b.shape for a, b in parts):
            return "-", "curve not of the peer's length"
        err = max(float(np.max(np.abs(a - b))) if b.size else 0.0 for a, b in parts)
        return f"{err:.1e}", None if err <= tol else f"curve {err:.2e} from the peer's"
    return Check(f"curve within {tol:g}", judge)


def checks():
    """The tolerance each operation is held to (keys as in operations())."""
    return {
        # Closed forms and exact transforms: the same numbers but for rounding.
        "ridge": near("predictions", 1e-9), "linreg": near("predictions", 1e-9),
        "scaler": near("data", 1e-9), "minmax": near("data", 1e-9), "robust": near("data", 1e-9),
        "maxabs": near("data", 1e-12), "knn_reg": near("predictions", 1e-9),
        "pca": columns_near("components", 1e-6), "auc": value_near(1e-12), "roc_curve": roc(1e-12),
        # Converged iterative fits: both sides stop at tol, close to the same minimiser.
        "lasso": near("predictions", 1e-3), "enet": near("predictions", 1e-3),
        # Their truncated SVD is randomised (5 power iterations).
        "svd": columns_near("components", 1e-3),
        "svr": r2_near(1e-3), "sgd_reg": r2_near(1e-3),
        # Decision rules of closed forms or fixed statistics: a label can flip only at a near tie.
        "ridgeclf": same_labels(0.999), "gnb": same_labels(0.999), "knn": same_labels(0.999),
        "centroid": same_labels(0.999), "mnb": same_labels(0.999), "bnb": same_labels(0.999),
        "logistic": same_labels(0.99), "svm": same_labels(0.99),
        # Trees split on at most 256 bins here, on every value there, and draw
        # other random numbers: held to the truth, not to the peer's numbers,
        # and doing better than the peer is no fault. (At 600 rows the test
        # has 60: one row is 0.017 of accuracy.)
        "tree_reg": r2_near(0.05, True), "boosting": r2_near(0.02, True), "forest_reg": r2_near(0.03, True),
        "ada_reg": r2_near(0.05, True),
        "forest": accuracy_near(0.05), "adaboost": accuracy_near(0.05), "tree_clf": accuracy_near(0.05),
        "boost_clf": accuracy_near(0.05), "sgd_clf": accuracy_near(0.05),
        "iforest": flagged(0.02, 0.9),
        "kmeans": clusters(0.95, inertia_share=0.01), "dbscan": clusters(0.99, noise_share=0.01),
        "kfold": fold_sizes(), "cv_score": mean_score(1e-3), "grid": grid_choice(1e-4),
        "perm_imp": importances(0.1),
    }


class Transform:
    """A transformer in the estimators' fit / predict shape."""

    def __init__(self, t):
        self.t = t

    def fit(self, x, y):
        self.t.fit(x)
        return self

    def predict(self, x):
        return self.t.transform(x)


class Unsupervised:
    """An estimator fitted without targets (so the request carries none)."""

    def __init__(self, e):
        self.e = e

    def fit(self, x, y):
        self.e.fit(x)
        return self

    def predict(self, x):
        return self.e.predict(x)


class Data:
    """The rows of one size as arrays and as the lists the requests carry."""

    def __init__(self, x, xt, y, labels):
        self.x, self.xt, self.y, self.labels = x, xt, y, labels
        self.xl, self.xtl = x.tolist(), xt.tolist()
        self.truth = (labels > 0).astype(int)
        self.counts, self.counts_t = np.abs(x), np.abs(xt)
        # The blobs of bench_dbscan_dims in as many columns as x, from a
        # generator of their own so that the other rows stay as they were.
        g = np.random.default_rng(0)
        n, cols = x.shape
        centres = g.uniform(0, 30, size=(10, cols))
        self.blobs = centres[g.integers(0, 10, size=n)] + g.normal(0, 1.0, size=(n, cols))
        self.blob_list = self.blobs.tolist()
        # Two rows of one blob lie about sqrt(2 cols) apart: three quarters of
        # that puts a few per cent of its blob within reach of each row, so
        # DBSCAN finds the ten blobs with little noise. (The eps 3 of
        # bench_dbscan_dims leaves nearly every row noise in 20 columns.)
        self.eps = 0.75 * math.sqrt(2 * cols)


class Whole:
    """An operation outside the fit / predict shape: the request is built from
    the data, the peer's whole job is timed, and `check` looks at our reply."""

    def __init__(self, request, run, check):
        self.request, self.run, self.check = request, run, check


class Counts(Whole):
    """A classifier of counts, fitted and asked on |x| on both sides."""

    def __init__(self, e):
        super().__init__(lambda d: dict(x_train=d.counts.tolist(), x_test=d.counts_t.tolist(),
                                        y_train=d.labels.tolist()),
                         lambda d: e.fit(d.counts, d.labels).predict(d.counts_t), predicted)


def fit_rows(d):
    return dict(x_train=d.xl, y_train=d.y.tolist())


def blob_rows(d):
    return dict(data=d.blob_list)


def scored(d):
    return dict(y_true=d.truth.tolist(), y_score=d.y.tolist())


# Checks of a reply: the complaint, or None when it is of the right size.
def predicted(r, d):
    return None if len(r.get("predictions", ())) == len(d.xt) else "not one prediction per test row"


def labelled(r, d):
    return None if len(r.get("labels", ())) == len(d.x) else "not one label per row"


def clustered(r, d):
    if labelled(r, d):
        return labelled(r, d)
    if r.get("n_clusters", 0) < 1 or r.get("n_noise", len(d.x)) * 2 > len(d.x):
        return "no real clusters (most rows noise)"
    return None


def split(r, d):
    n = len(d.x)
    if len(r) != 5 or sorted(i for f in r for i in f["test"]) != list(range(n)):
        return "not five folds testing each row once"
    return None if all(len(f["test"]) + len(f["train"]) == n for f in r) else "a fold leaves rows out"


def listed(key, size):
    return lambda r, d: None if len(r.get(key, ())) == size(d) else f"{key} not of {size(d)} values"


def best_alpha(r, d):
    return None if r.get("best_alpha") in (0.01, 0.1, 1.0, 10.0) else "best_alpha not one of the grid"


def unit_value(r, d):
    v = r.get("value")
    return None if isinstance(v, (int, float)) and 0 <= v <= 1 else "value not in [0, 1]"


def curve(r, d):
    t = len(set(d.y.tolist()))
    if len(r.get("thresholds", ())) != t or not len(r.get("fpr", ())) == len(r.get("tpr", ())) == t + 2:
        return "not one threshold per distinct score"
    return None


def transformed(r, d):
    return None if r.get("n") == len(d.x) and r.get("cols") == d.x.shape[1] else "not the shape of the rows"


def watched_call(op, text):
    """The reply and what the call wrote to standard error (where our
    operations name the request keys they do not read)."""
    import tempfile
    with tempfile.TemporaryFile() as err:
        saved = os.dup(2)
        os.dup2(err.fileno(), 2)
        try:
            reply = korvanth._korv_call(op, text)
        finally:
            os.dup2(saved, 2)
            os.close(saved)
        err.seek(0)
        return reply, err.read().decode(errors="replace")


def check_reply(key, op, reply, stderr, problem):
    """Stops the run on an error reply, a key that the operation does not
    read (the settings would not be the peer's), or a result of the wrong size."""
    if "is not read" in stderr:
        raise SystemExit(f"{key}: {op}: {stderr.strip()}")
    print(stderr, end="", file=sys.stderr)
    if reply.startswith('{"error"'):
        raise SystemExit(f"{key}: {op} answered {reply[:300]}")
    complaint = problem(json.loads(reply))
    if complaint:
        raise SystemExit(f"{key}: {op}: {complaint}; reply {reply[:300]}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rows", default="10000,100000")
    ap.add_argument("--cols", type=int, default=10)
    ap.add_argument("--reps", type=int, default=2)
    ap.add_argument("--ops", default="")
    ap.add_argument("--call-only", action="store_true")
    ap.add_argument("--test-div", type=int, default=10, help="test rows: the training rows over this")
    ap.add_argument("--hashes", action="store_true", help="print a hash of each reply")
    a = ap.parse_args()
    table = operations(a.cols)
    held = checks()
    assert set(held) == set(table), set(held) ^ set(table)
    from sklearn.exceptions import ConvergenceWarning
    # Both sides stop at the same iteration limits; the warning would only break up the table.
    warnings.filterwarnings("ignore", category=ConvergenceWarning)
    chosen = a.ops.split(",") if a.ops else list(table)
    rng = np.random.default_rng(0)
    print(f"load average {load()}, {a.cols} columns")
    print(f"{'operation':<10} {'rows':>8} {'ours s':>9} {'json %':>7} {'sklearn s':>10} {'ratio':>7}"
          + ("  reply hash      " if a.hashes else "") + f"  {'measured':>15}  limit")
    failed = []
    for rows in (int(r) for r in a.rows.split(",")):
        x = rng.normal(size=(rows, a.cols))
        xt = rng.normal(size=(rows // a.test_div, a.cols))
        w = rng.normal(size=a.cols)  # drawn before the noise, as it always was
        y = x @ w + 0.1 * rng.normal(size=rows)
        labels = (x[:, 0] + x[:, 1] > 0).astype(int) + (x[:, 2] > 1)
        data = Data(x, xt, y, labels)
        # The test rows' truth, for the checks held to it.
        data.yt = xt @ w
        data.labels_t = (xt[:, 0] + xt[:, 1] > 0).astype(int) + (xt[:, 2] > 1)
        xl, xtl = data.xl, data.xtl
        for key in chosen:
            op, extra, peer, classify = table[key]
            shape = peer()
            if isinstance(shape, Whole):
                request = dict(shape.request(data), **extra)
                # The rows (or numbers) that the request carries, for the JSON share.
                carried = request.get("x_train", request.get("data")) or [
                    v for k in ("y_true", "y_score") for v in request.get(k, ())]
            else:
                target = labels.tolist() if classify else y.tolist()
                request = dict(x_train=xl, x_test=xtl, **extra)
                if not isinstance(shape, (Transform, Unsupervised)):
                    request["y_train"] = target
                carried = xl

            text = json.dumps(request)
            if a.call_only:
                def ours():
                    return korvanth._korv_call(op, text)
            else:
                def ours():
                    return json.loads(korvanth._korv_call(op, json.dumps(request)))

            reply, stderr = watched_call(op, text)
            check_reply(key, op, reply, stderr, lambda r: shape.check(r, data) if isinstance(shape, Whole) else
                        None if "predictions" not in r else predicted(r, data))
            digest = "  " + hashlib.sha256(reply.encode()).hexdigest()[:16] if a.hashes else ""

            if isinstance(shape, Whole):
                def theirs():
                    return peer().run(data)
            else:
                def theirs():
                    return peer().fit(x, labels if classify else y).predict(xt)

            # The values, against the peer's answer to the same request, before any timing.
            measured, complaint = held[key].judge(json.loads(reply), theirs(), data)
            verdict = f"  {measured:>15}  {held[key].text}"
            if complaint:
                failed.append(f"{key} at {rows} rows: {complaint}")
                print(f"{key:<10} {rows:>8} {'-':>9} {'-':>7} {'-':>10} {'-':>7}{digest}{verdict}  FAILED: {complaint}",
                      flush=True)
                continue
            # JSON share: the caller's dumps (unless call only) plus our reading
            # of the training rows, timed through the scaler on them alone
            # (its fit is one pass over the read values).
            t_dumps = 0.0 if a.call_only else best_of(lambda: json.dumps(request), a.reps)
            read_text = json.dumps(dict(x_train=carried, x_test=carried[:1]))

            t_ours, t_read, t_peer = best_in_turn(
                [ours, lambda: korvanth._korv_call("ml_standard_scaler", read_text), theirs], a.reps)
            share = min(100.0, 100.0 * (t_dumps + t_read) / t_ours)
            print(f"{key:<10} {rows:>8} {t_ours:>9.3f} {share:>6.0f}% {t_peer:>10.3f} {t_peer / t_ours:>6.2f}x{digest}"
                  f"{verdict}", flush=True)
    print(f"load average {load()}")
    if failed:
        print("answers off the peer's, not timed:\n  " + "\n  ".join(failed), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
