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
"""
import os
import argparse
import hashlib
import json
import time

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


def operations():
    from sklearn import decomposition, ensemble, linear_model, naive_bayes, neighbors, preprocessing, svm, tree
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
    table = operations()
    chosen = a.ops.split(",") if a.ops else list(table)
    rng = np.random.default_rng(0)
    print(f"load average {load()}, {a.cols} columns")
    print(f"{'operation':<10} {'rows':>8} {'ours s':>9} {'json %':>7} {'sklearn s':>10} {'ratio':>7}"
          + ("  reply hash" if a.hashes else ""))
    for rows in (int(r) for r in a.rows.split(",")):
        x = rng.normal(size=(rows, a.cols))
        xt = rng.normal(size=(rows // a.test_div, a.cols))
        y = x @ rng.normal(size=a.cols) + 0.1 * rng.normal(size=rows)
        labels = (x[:, 0] + x[:, 1] > 0).astype(int) + (x[:, 2] > 1)
        xl, xtl = x.tolist(), xt.tolist()
        for key in chosen:
            op, extra, peer, classify = table[key]
            target = labels.tolist() if classify else y.tolist()
            request = dict(x_train=xl, x_test=xtl, **extra)
            if not isinstance(peer(), Transform):
                request["y_train"] = target

            text = json.dumps(request)
            if a.call_only:
                def ours():
                    return korvanth._korv_call(op, text)
            else:
                def ours():
                    return json.loads(korvanth._korv_call(op, json.dumps(request)))

            reply = korvanth._korv_call(op, text)
            digest = "  " + hashlib.sha256(reply.encode()).hexdigest()[:16] if a.hashes else ""
            # JSON share: the caller's dumps (unless call only) plus our reading
            # of the training rows, timed through the scaler on them alone
            # (its fit is one pass over the read values).
            t_dumps = 0.0 if a.call_only else best_of(lambda: json.dumps(request), a.reps)
            read_text = json.dumps(dict(x_train=xl, x_test=xtl[:1]))

            def theirs():
                return peer().fit(x, labels if classify else y).predict(xt)

            t_ours, t_read, t_peer = best_in_turn(
                [ours, lambda: korvanth._korv_call("ml_standard_scaler", read_text), theirs], a.reps)
            share = min(100.0, 100.0 * (t_dumps + t_read) / t_ours)
            print(f"{key:<10} {rows:>8} {t_ours:>9.3f} {share:>6.0f}% {t_peer:>10.3f} {t_peer / t_ours:>6.2f}x{digest}",
                  flush=True)
    print(f"load average {load()}")


if __name__ == "__main__":
    main()
