"""Machine-learning cores against scikit-learn on the same data, in one run.

Run by hand after a build (needs python3-sklearn):
    /usr/bin/python3 bench/bench_ml_cores.py [--rows 100000,1000000] [--cols 20] [--build build]
Each core is timed fit + predict (the scaler fit + transform) by a C++ driver
and by scikit-learn at its defaults, plus n_jobs=-1 where the estimator has it.
Best of --reps runs; the ratio is scikit-learn's time over ours.
"""
import argparse
import os
import subprocess
import tempfile
import time

import numpy as np


def best_of(fn, reps):
    best = 1e300
    for _ in range(reps):
        t = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t)
    return best


def peers():
    from sklearn.linear_model import LinearRegression, LogisticRegression, Ridge, RidgeClassifier
    from sklearn.naive_bayes import GaussianNB
    from sklearn.neighbors import KNeighborsClassifier
    from sklearn.preprocessing import StandardScaler
    from sklearn.ensemble import AdaBoostClassifier, AdaBoostRegressor, RandomForestClassifier
    from sklearn.tree import DecisionTreeClassifier

    fit_predict = lambda make: (lambda x, y, q: make().fit(x, y).predict(q))
    return {
        "ridge": (fit_predict(Ridge), None),
        "ols": (fit_predict(LinearRegression), fit_predict(lambda: LinearRegression(n_jobs=-1))),
        "ridge_classifier": (fit_predict(RidgeClassifier), None),
        "logistic": (fit_predict(LogisticRegression), fit_predict(lambda: LogisticRegression(n_jobs=-1))),
        "gaussian_nb": (fit_predict(GaussianNB), None),
        "standard_scaler": (lambda x, y, q: StandardScaler().fit(x).transform(x), None),
        "knn": (fit_predict(KNeighborsClassifier), fit_predict(lambda: KNeighborsClassifier(n_jobs=-1))),
        "tree": (fit_predict(DecisionTreeClassifier), None),
        "forest": (fit_predict(RandomForestClassifier), fit_predict(lambda: RandomForestClassifier(n_jobs=-1))),
        "adaboost": (fit_predict(lambda: AdaBoostClassifier(algorithm="SAMME")), None),
        "adaboost_regressor": (fit_predict(AdaBoostRegressor), None),
    }


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rows", default="100000")
    ap.add_argument("--cols", type=int, default=20)
    ap.add_argument("--build", default="build")
    ap.add_argument("--reps", type=int, default=3)
    ap.add_argument("--cores", default="")
    a = ap.parse_args()
    driver = os.path.join(a.build, "bench", "bench_ml_cores")
    table = peers()
    chosen = a.cores.split(",") if a.cores else list(table)
    rng = np.random.default_rng(0)
    print(f"{'core':<18}{'rows':>9}{'cols':>5}{'korvanth s':>12}{'sklearn s':>11}{'ratio':>8}{'n_jobs=-1 s':>13}{'ratio':>8}")
    with tempfile.TemporaryDirectory() as tmp:
        for rows in [int(r) for r in a.rows.split(",")]:
            for core in chosen:
                cols = 8 if core == "knn" else a.cols
                n = 100000 if core == "knn" else rows
                qn = 10000 if core == "knn" else min(rows, 100000)
                x = rng.normal(size=(n, cols))
                w = rng.normal(size=cols)
                s = x @ w
                y = (s + rng.normal(size=n)) if core in ("ridge", "ols", "standard_scaler", "adaboost_regressor") else (s > 0).astype(float) + (s > 1)
                q = rng.normal(size=(qn, cols))
                paths = [os.path.join(tmp, f) for f in ("x.bin", "y.bin", "q.bin")]
                for p, v in zip(paths, (x, y, q)):
                    np.ascontiguousarray(v, dtype=np.float64).tofile(p)
                out = subprocess.run([driver, core, paths[0], str(n), str(cols), paths[1], paths[2], str(qn), str(a.reps)],
                                     check=True, capture_output=True, text=True).stdout
                ours = float(out.split()[0])
                yl = y if core in ("ridge", "ols", "standard_scaler", "adaboost_regressor") else y.astype(int)
                plain, par = table[core]
                t_plain = best_of(lambda: plain(x, yl, q), a.reps)
                line = f"{core:<18}{n:>9}{cols:>5}{ours:>12.4f}{t_plain:>11.4f}{t_plain / ours:>8.1f}"
                if par:
                    t_par = best_of(lambda: par(x, yl, q), a.reps)
                    line += f"{t_par:>13.4f}{t_par / ours:>8.1f}"
                print(line, flush=True)


if __name__ == "__main__":
    main()
