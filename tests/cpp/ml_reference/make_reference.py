#!/usr/bin/env python3
"""Writes the generated inputs and scikit-learn's results that the C++ core
tests compare against, one text file per model family.

Run from the repository root: /usr/bin/python3 tests/cpp/ml_reference/make_reference.py
Each block is a line "name rows cols" followed by rows*cols numbers."""
import os
import sys

import numpy as np
import sklearn

HERE = os.path.dirname(os.path.abspath(__file__))


class Writer:
    def __init__(self, name):
        self.path = os.path.join(HERE, name + ".txt")
        self.lines = [f"# scikit-learn {sklearn.__version__}"]

    def put(self, name, a):
        a = np.asarray(a, dtype=np.float64)
        if a.ndim == 0:
            a = a.reshape(1, 1)
        elif a.ndim == 1:
            a = a.reshape(1, -1)
        self.lines.append(f"{name} {a.shape[0]} {a.shape[1]}")
        for row in a:
            self.lines.append(" ".join(repr(float(v)) for v in row))

    def close(self):
        tmp = self.path + ".tmp"
        with open(tmp, "w") as f:
            f.write("\n".join(self.lines) + "\n")
        os.replace(tmp, self.path)


def linear():
    from sklearn.linear_model import LinearRegression, Ridge, RidgeClassifier

    rng = np.random.default_rng(42)
    w = Writer("linear")
    x = rng.normal(size=(300, 6)) + np.array([0.5, -1, 2, 0, 0.25, 3])
    y = x @ np.array([1.5, -2, 0.5, 3, 0, -1]) + 0.7 + rng.normal(scale=0.3, size=300)
    xt = rng.normal(size=(50, 6))
    w.put("x", x)
    w.put("y", y)
    w.put("x_test", xt)
    for name, model in [
        ("ridge", Ridge(alpha=1.0)),
        ("ridge_noint", Ridge(alpha=2.5, fit_intercept=False)),
        ("ols", LinearRegression()),
        ("ols_noint", LinearRegression(fit_intercept=False)),
    ]:
        model.fit(x, y)
        w.put(name + "_coef", model.coef_)
        w.put(name + "_intercept", model.intercept_)
        w.put(name + "_pred", model.predict(xt))
    # Classes from the sign pattern of two scores: three and two classes.
    s = x @ np.array([1, -1, 0.5, 0, 2, 0]) - 1.0
    labels3 = np.where(s > 1.5, 7, np.where(s > -1.5, 2, -4))
    labels2 = np.where(s > 0, 5, 1)
    w.put("labels3", labels3)
    w.put("labels2", labels2)
    for name, lab in [("rc3", labels3), ("rc2", labels2)]:
        m = RidgeClassifier(alpha=1.0).fit(x, lab)
        w.put(name + "_coef", m.coef_)
        w.put(name + "_intercept", np.atleast_1d(m.intercept_))
        w.put(name + "_pred", m.predict(xt))
    w.close()


def scalers():
    from sklearn.preprocessing import MaxAbsScaler, MinMaxScaler, RobustScaler, StandardScaler

    rng = np.random.default_rng(7)
    w = Writer("scalers")
    x = rng.normal(size=(201, 5)) * np.array([1, 10, 0.1, 3, 1]) + np.array([0, 5, -2, 1, 0])
    x[:, 4] = 2.5  # a constant column
    xt = rng.normal(size=(40, 5)) * 3
    w.put("x", x)
    w.put("x_test", xt)
    for name, model in [
        ("standard", StandardScaler()),
        ("minmax", MinMaxScaler(feature_range=(-1, 2))),
        ("maxabs", MaxAbsScaler()),
        ("robust", RobustScaler(quantile_range=(25, 75))),
    ]:
        model.fit(x)
        w.put(name + "_out", model.transform(xt))
    w.close()


def naive_bayes():
    from sklearn.naive_bayes import BernoulliNB, GaussianNB, MultinomialNB

    rng = np.random.default_rng(3)
    w = Writer("naive_bayes")
    labels = rng.choice([-5, 0, 3, 11], size=400)
    lam = np.array([[1, 4, 0.5, 2, 3], [3, 1, 2, 0.2, 1], [0.5, 0.5, 4, 2, 2], [2, 2, 2, 2, 0.1]])
    idx = np.searchsorted([-5, 0, 3, 11], labels)
    counts = rng.poisson(lam[idx]).astype(float)
    counts_t = rng.poisson(lam[rng.integers(0, 4, size=100)]).astype(float)
    w.put("labels", labels)
    w.put("counts", counts)
    w.put("counts_test", counts_t)
    m = MultinomialNB(alpha=0.7).fit(counts, labels)
    w.put("multinomial_class_log_prior", m.class_log_prior_)
    w.put("multinomial_feature_log_prob", m.feature_log_prob_)
    w.put("multinomial_pred", m.predict(counts_t))
    b = BernoulliNB(alpha=1.3, binarize=1.5).fit(counts, labels)
    w.put("bernoulli_class_log_prior", b.class_log_prior_)
    w.put("bernoulli_feature_log_prob", b.feature_log_prob_)
    w.put("bernoulli_pred", b.predict(counts_t))
    x = rng.normal(size=(400, 4)) + lam[idx][:, :4]
    xt = rng.normal(size=(100, 4)) + lam[rng.integers(0, 4, size=100)][:, :4]
    g = GaussianNB().fit(x, labels)
    w.put("x", x)
    w.put("x_test", xt)
    w.put("gaussian_epsilon", g.epsilon_)
    w.put("gaussian_theta", g.theta_)
    w.put("gaussian_var", g.var_)
    w.put("gaussian_pred", g.predict(xt))
    w.close()


def logistic():
    from sklearn.linear_model import LogisticRegression

    rng = np.random.default_rng(11)
    w = Writer("logistic")
    x = rng.normal(size=(300, 4))
    xt = rng.normal(size=(80, 4))
    score = x @ np.array([1.5, -1, 0.5, 0]) + 0.3 + rng.logistic(size=300)
    labels2 = np.where(score > 0, 9, 4)
    s2 = x @ np.array([0, 1, -1, 0.5]) + rng.logistic(size=300)
    labels3 = np.where(score > 1, 2, np.where(s2 > 0, -1, 6))
    w.put("x", x)
    w.put("x_test", xt)
    w.put("labels2", labels2)
    w.put("labels3", labels3)
    for name, lab, c in [("two", labels2, 1.0), ("three", labels3, 0.5)]:
        m = LogisticRegression(C=c, tol=1e-4, solver="lbfgs").fit(x, lab)
        w.put(name + "_coef", m.coef_)
        w.put(name + "_intercept", m.intercept_)
        w.put(name + "_decision", m.decision_function(xt))
        w.put(name + "_pred", m.predict(xt))
    w.close()


def decomposition():
    from sklearn.decomposition import PCA, TruncatedSVD

    rng = np.random.default_rng(5)
    w = Writer("decomposition")
    basis = rng.normal(size=(6, 6))
    x = rng.normal(size=(500, 6)) * np.array([5, 3, 2, 1, 0.5, 0.1]) @ basis + np.array([1, -2, 0, 4, 0.5, 3])
    xt = rng.normal(size=(60, 6)) @ basis
    w.put("x", x)
    w.put("x_test", xt)
    for name, whiten in [("pca", False), ("pca_white", True)]:
        m = PCA(n_components=3, whiten=whiten).fit(x)
        w.put(name + "_components", m.components_)
        w.put(name + "_mean", m.mean_)
        w.put(name + "_explained_variance", m.explained_variance_)
        w.put(name + "_ratio", m.explained_variance_ratio_)
        w.put(name + "_singular", m.singular_values_)
        w.put(name + "_out", m.transform(xt))
    full = PCA(n_components=6).fit(x)
    w.put("pca_full_ratio", full.explained_variance_ratio_)
    t = TruncatedSVD(n_components=3, algorithm="arpack").fit(x)
    w.put("svd_components", t.components_)
    w.put("svd_singular", t.singular_values_)
    w.put("svd_out", t.transform(xt))
    w.close()


def neighbors():
    from sklearn.neighbors import KNeighborsClassifier, KNeighborsRegressor, NearestCentroid

    rng = np.random.default_rng(13)
    w = Writer("neighbors")
    x = rng.normal(size=(400, 3))
    y = np.sin(x[:, 0]) + x[:, 1] ** 2 + 0.1 * rng.normal(size=400)
    labels = np.where(x[:, 0] + x[:, 1] > 0.5, 8, np.where(x[:, 2] > 0, 1, -3))
    xt = rng.normal(size=(100, 3))
    w.put("x", x)
    w.put("y", y)
    w.put("labels", labels)
    w.put("x_test", xt)
    for wt in ("uniform", "distance"):
        r = KNeighborsRegressor(n_neighbors=5, weights=wt, algorithm="brute").fit(x, y)
        w.put("knn_reg_" + wt, r.predict(xt))
        c = KNeighborsClassifier(n_neighbors=7, weights=wt, algorithm="brute").fit(x, labels)
        w.put("knn_clf_" + wt, c.predict(xt))
    w.put("centroid", NearestCentroid().fit(x, labels).predict(xt))
    w.close()


def splitmix_folds(n, k, seed):
    """The k-fold assignment of the C++ split, written out so the peer runs
    on the same folds (the C++ test checks that its split agrees)."""
    mask = (1 << 64) - 1
    state = seed
    order = list(range(n))
    for j in range(n - 1, 0, -1):
        z = (state + 0x9E3779B97F4A7C15) & mask
        z ^= z >> 30
        z = (z * 0xBF58476D1CE4E5B9) & mask
        z ^= z >> 27
        z = (z * 0x94D049BB133111EB) & mask
        z ^= z >> 31
        state = z
        i = z % (j + 1)
        order[j], order[i] = order[i], order[j]
    size = n // k
    fold_of = np.zeros(n, dtype=int)
    for f in range(k):
        end = n if f == k - 1 else (f + 1) * size
        for r in order[f * size:end]:
            fold_of[r] = f
    return fold_of


def model_selection():
    from sklearn.linear_model import Ridge, RidgeClassifier
    from sklearn.model_selection import PredefinedSplit, cross_val_score

    rng = np.random.default_rng(17)
    w = Writer("model_selection")
    x = rng.normal(size=(103, 4))
    y = x @ np.array([1, -0.5, 2, 0]) + rng.normal(scale=0.5, size=103)
    labels = np.where(y > 1, 3, np.where(y > -1, 1, 0))
    fold_of = splitmix_folds(103, 5, 42)
    w.put("x", x)
    w.put("y", y)
    w.put("labels", labels)
    w.put("fold_of", fold_of)
    cv = PredefinedSplit(fold_of)
    w.put("ridge_scores", cross_val_score(Ridge(alpha=0.8), x, y, cv=cv, scoring="r2"))
    w.put("clf_scores", cross_val_score(RidgeClassifier(alpha=0.8), x, labels, cv=cv, scoring="accuracy"))
    w.close()


def curves():
    from sklearn.metrics import completeness_score, homogeneity_score, precision_recall_curve, roc_curve

    rng = np.random.default_rng(19)
    w = Writer("curves")
    y = rng.choice([2, 5], size=60)
    s = rng.permutation(np.linspace(0.01, 0.99, 60)) + 0.2 * (y == 5)
    w.put("y", y)
    w.put("score", s)
    fpr, tpr, thr = roc_curve(y, s, pos_label=5, drop_intermediate=False)
    w.put("roc_fpr", fpr)
    w.put("roc_tpr", tpr)
    w.put("roc_thr", thr[1:])
    prec, rec, pthr = precision_recall_curve(y, s, pos_label=5)
    w.put("pr_precision", prec)
    w.put("pr_recall", rec)
    w.put("pr_thr", pthr)
    a = rng.integers(0, 4, size=80)
    b = np.where(rng.random(80) < 0.7, a * 10 - 7, rng.integers(0, 6, size=80))
    w.put("labels_true", a)
    w.put("labels_pred", b)
    w.put("homogeneity", homogeneity_score(a, b))
    w.put("completeness", completeness_score(a, b))
    w.close()


def trees():
    from sklearn.metrics import accuracy_score, r2_score
    from sklearn.tree import DecisionTreeClassifier, DecisionTreeRegressor

    rng = np.random.default_rng(23)
    w = Writer("trees")
    # Whole-number features: at most 50 distinct values, so every midpoint is a bin edge.
    x = rng.integers(0, 50, size=(1500, 5)).astype(float)
    xt = rng.integers(0, 50, size=(500, 5)).astype(float)
    f = lambda a: np.sin(a[:, 0] / 8) * 3 + (a[:, 1] > 20) * 2 + 0.05 * a[:, 2]
    y = f(x) + 0.2 * rng.normal(size=1500)
    yt = f(xt) + 0.2 * rng.normal(size=500)
    g = lambda a: np.where(a[:, 0] + a[:, 3] > 55, 4, np.where(a[:, 1] > 30, 1, -2))
    labels = g(x)
    flip = rng.random(1500) < 0.05
    labels[flip] = -2
    labels_t = g(xt)
    w.put("x", x)
    w.put("y", y)
    w.put("labels", labels)
    w.put("x_test", xt)
    w.put("y_test", yt)
    w.put("labels_test", labels_t)
    r = DecisionTreeRegressor(max_depth=6, random_state=0).fit(x, y)
    w.put("reg_r2", r2_score(yt, r.predict(xt)))
    stump = DecisionTreeRegressor(max_depth=1).fit(x, y)
    w.put("reg_root", [stump.tree_.feature[0], stump.tree_.threshold[0]])
    c = DecisionTreeClassifier(max_depth=6, random_state=0).fit(x, labels)
    w.put("clf_acc", accuracy_score(labels_t, c.predict(xt)))
    cstump = DecisionTreeClassifier(max_depth=1).fit(x, labels)
    w.put("clf_root", [cstump.tree_.feature[0], cstump.tree_.threshold[0]])
    from sklearn.ensemble import GradientBoostingClassifier, RandomForestClassifier, RandomForestRegressor

    rf = RandomForestClassifier(n_estimators=50, max_features=2, random_state=0).fit(x, labels)
    w.put("forest_acc", accuracy_score(labels_t, rf.predict(xt)))
    rfr = RandomForestRegressor(n_estimators=50, max_features=2, random_state=0).fit(x, y)
    w.put("forest_r2", r2_score(yt, rfr.predict(xt)))
    gb = GradientBoostingClassifier(n_estimators=30, learning_rate=0.1, max_depth=3, random_state=0).fit(x, labels)
    w.put("boost_acc", accuracy_score(labels_t, gb.predict(xt)))
    w.close()


def adaboost():
    from sklearn.ensemble import AdaBoostClassifier, AdaBoostRegressor
    from sklearn.metrics import accuracy_score, r2_score
    from sklearn.tree import DecisionTreeClassifier, DecisionTreeRegressor

    rng = np.random.default_rng(31)
    w = Writer("adaboost")
    x = rng.normal(size=(800, 4))
    xt = rng.normal(size=(400, 4))
    g = lambda a: np.where(a[:, 0] + 0.5 * a[:, 1] > 0.3, 7, np.where(a[:, 2] > 0.5, -3, 2))
    labels, labels_t = g(x), g(xt)
    flip = rng.random(800) < 0.05
    labels[flip] = 2
    f = lambda a: np.sin(a[:, 0] * 2) + a[:, 1] ** 2 - 0.5 * a[:, 3]
    y, yt = f(x) + 0.1 * rng.normal(size=800), f(xt)
    w.put("x", x)
    w.put("x_test", xt)
    w.put("labels", labels)
    w.put("labels_test", labels_t)
    w.put("y", y)
    w.put("y_test", yt)
    stumps = AdaBoostClassifier(DecisionTreeClassifier(max_depth=1), n_estimators=50, algorithm="SAMME",
                                random_state=0).fit(x, labels)
    w.put("stump_acc", accuracy_score(labels_t, stumps.predict(xt)))
    trees = AdaBoostClassifier(DecisionTreeClassifier(max_depth=3), n_estimators=30, algorithm="SAMME",
                               random_state=0).fit(x, labels)
    w.put("tree_acc", accuracy_score(labels_t, trees.predict(xt)))
    reg = AdaBoostRegressor(DecisionTreeRegressor(max_depth=3), n_estimators=50, loss="linear",
                            random_state=0).fit(x, y)
    w.put("reg_r2", r2_score(yt, reg.predict(xt)))
    w.close()


def elastic_net():
    from sklearn.linear_model import ElasticNet, Lasso

    rng = np.random.default_rng(29)
    w = Writer("elastic_net")
    x = rng.normal(size=(200, 6))
    y = x @ np.array([2, 0, -1.5, 0, 0.3, 0]) + 0.1 * rng.normal(size=200)
    w.put("x", x)
    w.put("y", y)
    en = ElasticNet(alpha=0.1, l1_ratio=0.5, fit_intercept=False, tol=1e-12, max_iter=100000).fit(x, y)
    w.put("enet_coef", en.coef_)
    la = Lasso(alpha=0.05, fit_intercept=False, tol=1e-12, max_iter=100000).fit(x, y)
    w.put("lasso_coef", la.coef_)
    w.close()


def isolation():
    from sklearn.ensemble import IsolationForest
    from sklearn.metrics import roc_auc_score

    rng = np.random.default_rng(31)
    w = Writer("isolation")
    inliers = rng.normal(size=(950, 3))
    outliers = rng.uniform(-4, 4, size=(50, 3))
    x = np.vstack([inliers, outliers])
    planted = np.r_[np.zeros(950), np.ones(50)]
    w.put("x", x)
    w.put("planted", planted)
    m = IsolationForest(random_state=0).fit(x)
    w.put("auc", roc_auc_score(planted, -m.score_samples(x)))
    w.close()


def sgd():
    from sklearn.linear_model import SGDClassifier, SGDRegressor
    from sklearn.metrics import accuracy_score, r2_score

    rng = np.random.default_rng(37)
    w = Writer("sgd")
    x = rng.normal(size=(3000, 5))
    xt = rng.normal(size=(1000, 5))
    f = lambda a: a @ np.array([1.0, -2.0, 0.5, 0.0, 1.5])
    y = f(x) + 0.3 * rng.normal(size=3000)
    yt = f(xt) + 0.3 * rng.normal(size=1000)
    lab = lambda s, a: np.where(s > 1, 6, np.where(a[:, 3] > 0, 2, -1))
    labels = lab(f(x) + 0.3 * rng.normal(size=3000), x)
    labels_t = lab(f(xt), xt)
    labels2 = np.where(f(x) + 0.3 * rng.normal(size=3000) > 0, 1, 0)
    labels2_t = np.where(f(xt) > 0, 1, 0)
    for name, v in [("x", x), ("x_test", xt), ("y", y), ("y_test", yt), ("labels", labels), ("labels_test", labels_t),
                    ("labels2", labels2), ("labels2_test", labels2_t)]:
        w.put(name, v)
    accs = []
    for seed in range(5):
        accs.append(accuracy_score(labels_t, SGDClassifier(random_state=seed).fit(x, labels).predict(xt)))
    w.put("clf3_acc", np.mean(accs))
    accs = [accuracy_score(labels2_t, SGDClassifier(random_state=s).fit(x, labels2).predict(xt)) for s in range(5)]
    w.put("clf2_acc", np.mean(accs))
    w.put("reg_r2", r2_score(yt, SGDRegressor(random_state=0).fit(x, y).predict(xt)))
    w.close()


def svm():
    from sklearn.metrics import accuracy_score
    from sklearn.svm import LinearSVC

    rng = np.random.default_rng(41)
    w = Writer("svm")
    x = rng.normal(size=(2000, 4))
    xt = rng.normal(size=(800, 4))
    f = lambda a: a @ np.array([1.5, -1.0, 0.5, 0.0])
    lab = lambda s, a: np.where(s > 0.8, 5, np.where(a[:, 3] > 0.2, 1, -2))
    labels = lab(f(x) + 0.3 * rng.normal(size=2000), x)
    labels_t = lab(f(xt), xt)
    labels2 = np.where(f(x) + 0.3 * rng.normal(size=2000) > 0, 3, 0)
    labels2_t = np.where(f(xt) > 0, 3, 0)
    for name, v in [("x", x), ("x_test", xt), ("labels", labels), ("labels_test", labels_t), ("labels2", labels2),
                    ("labels2_test", labels2_t)]:
        w.put(name, v)
    w.put("acc3", accuracy_score(labels_t, LinearSVC(random_state=0, max_iter=10000).fit(x, labels).predict(xt)))
    w.put("acc2", accuracy_score(labels2_t, LinearSVC(random_state=0, max_iter=10000).fit(x, labels2).predict(xt)))
    w.close()


def transformers():
    from sklearn.preprocessing import PolynomialFeatures

    rng = np.random.default_rng(43)
    w = Writer("transformers")
    x = rng.normal(size=(30, 3))
    w.put("x", x)
    for name, kw in [("poly3", dict(degree=3)), ("poly2_inter", dict(degree=2, interaction_only=True)),
                     ("poly2_nobias", dict(degree=2, include_bias=False))]:
        m = PolynomialFeatures(**kw).fit(x)
        w.put(name + "_powers", m.powers_)
        w.put(name + "_out", m.transform(x))
    w.close()


FAMILIES = {
    "linear": linear,
    "transformers": transformers,
    "svm": svm,
    "sgd": sgd,
    "isolation": isolation,
    "elastic_net": elastic_net,
    "trees": trees,
    "adaboost": adaboost,
    "model_selection": model_selection,
    "curves": curves,
    "neighbors": neighbors,
    "scalers": scalers,
    "naive_bayes": naive_bayes,
    "logistic": logistic,
    "decomposition": decomposition,
}

if __name__ == "__main__":
    for name in sys.argv[1:] or FAMILIES:
        FAMILIES[name]()
