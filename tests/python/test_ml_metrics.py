"""The 37 metrics of ml_metric_score beside scikit-learn on random inputs,
and their fixed answers on degenerate input. Known differences from the peer
are the rules of this system: binary mode reads pos_label whatever classes
occur, NMI is the geometric mean. Every list a metric reads must be given,
and lists compared with each other must be of one length."""
import json
import math

import numpy as np
import pytest

import korvanth

sk = pytest.importorskip("sklearn.metrics")


def score(name, **kw):
    reply = json.loads(korvanth._korv_call("ml_metric_score", json.dumps(dict(name=name, **kw))))
    assert "value" in reply, reply
    return reply["value"]


rng = np.random.default_rng(7)
N = 300
T = rng.integers(0, 3, N)
P = np.where(rng.random(N) < 0.7, T, rng.integers(0, 3, N))
TB = rng.integers(0, 2, N)
PB = np.where(rng.random(N) < 0.8, TB, 1 - TB)
PROB = np.clip(TB * 0.6 + rng.random(N) * 0.5, 0.01, 0.99)
SCORES = rng.random(N) + TB * 0.4  # distinct scores
YT = rng.normal(size=N) * 3 + 5
YP = YT + rng.normal(size=N)
X = rng.normal(size=(120, 3)) + np.repeat(np.array([[0, 0, 0], [4, 4, 0], [0, 5, 5]]), 40, axis=0)
LAB = np.repeat([0, 1, 2], 40)
LAB[::7] = 1

CLASSIFICATION = [
    ("accuracy_score", {}, lambda: sk.accuracy_score(T, P)),
    ("balanced_accuracy_score", {}, lambda: sk.balanced_accuracy_score(T, P)),
    ("precision_score", {"average": "macro"}, lambda: sk.precision_score(T, P, average="macro")),
    ("precision_score", {"average": "weighted"}, lambda: sk.precision_score(T, P, average="weighted")),
    ("precision_score", {"pos_label": 2}, lambda: sk.precision_score(T == 2, P == 2)),
    ("recall_score", {"average": "macro"}, lambda: sk.recall_score(T, P, average="macro")),
    ("recall_score", {}, lambda: sk.recall_score(T == 1, P == 1)),
    ("f1_score", {"average": "weighted"}, lambda: sk.f1_score(T, P, average="weighted")),
    ("f1_score", {"average": "macro"}, lambda: sk.f1_score(T, P, average="macro")),
    ("fbeta_score", {"beta": 0.5, "average": "macro"}, lambda: sk.fbeta_score(T, P, beta=0.5, average="macro")),
    ("jaccard_score", {"pos_label": 1}, lambda: sk.jaccard_score(T == 1, P == 1)),
    ("matthews_corrcoef", {}, lambda: sk.matthews_corrcoef(T, P)),
    ("cohen_kappa_score", {}, lambda: sk.cohen_kappa_score(T, P)),
    ("hamming_loss", {}, lambda: sk.hamming_loss(T, P)),
    ("zero_one_loss", {}, lambda: sk.zero_one_loss(T, P)),
]


@pytest.mark.parametrize("name,kw,peer", CLASSIFICATION, ids=[f"{c[0]}-{i}" for i, c in enumerate(CLASSIFICATION)])
def test_classification_metrics(name, kw, peer):
    assert score(name, y_true=T.tolist(), y_pred=P.tolist(), **kw) == pytest.approx(peer(), rel=1e-12, abs=1e-12)


PROBABILITY = [
    ("binary_log_loss", {"y_pred": PROB.tolist()}, lambda: sk.log_loss(TB, PROB)),
    ("brier_score_loss", {"y_pred": PROB.tolist()}, lambda: sk.brier_score_loss(TB, PROB)),
    ("hinge_loss", {"y_pred": (PROB * 2 - 1).tolist()}, lambda: sk.hinge_loss(TB * 2 - 1, PROB * 2 - 1)),
    ("roc_auc_score", {"y_score": SCORES.tolist()}, lambda: sk.roc_auc_score(TB, SCORES)),
    ("average_precision_score", {"y_score": SCORES.tolist()}, lambda: sk.average_precision_score(TB, SCORES)),
]


@pytest.mark.parametrize("name,kw,peer", PROBABILITY, ids=[c[0] for c in PROBABILITY])
def test_probability_metrics(name, kw, peer):
    assert score(name, y_true=TB.tolist(), **kw) == pytest.approx(peer(), rel=1e-12, abs=1e-12)


REGRESSION = [
    ("mean_squared_error", lambda: sk.mean_squared_error(YT, YP)),
    ("root_mean_squared_error", lambda: math.sqrt(sk.mean_squared_error(YT, YP))),
    ("mean_absolute_error", lambda: sk.mean_absolute_error(YT, YP)),
    ("median_absolute_error", lambda: sk.median_absolute_error(YT, YP)),
    ("r2_score", lambda: sk.r2_score(YT, YP)),
    ("explained_variance_score", lambda: sk.explained_variance_score(YT, YP)),
    ("max_error", lambda: sk.max_error(YT, YP)),
    ("mean_absolute_percentage_error", lambda: sk.mean_absolute_percentage_error(YT, YP)),
    ("mean_squared_log_error", lambda: sk.mean_squared_log_error(np.abs(YT), np.abs(YP))),
    ("root_mean_squared_log_error", lambda: math.sqrt(sk.mean_squared_log_error(np.abs(YT), np.abs(YP)))),
    ("mean_pinball_loss", lambda: sk.mean_pinball_loss(YT, YP, alpha=0.3)),
    ("d2_absolute_error_score", lambda: sk.d2_absolute_error_score(YT, YP)),
]


@pytest.mark.parametrize("name,peer", REGRESSION, ids=[c[0] for c in REGRESSION])
def test_regression_metrics(name, peer):
    t, p = (np.abs(YT), np.abs(YP)) if "log" in name else (YT, YP)
    assert score(name, y_true=t.tolist(), y_pred=p.tolist(), alpha=0.3) == pytest.approx(peer(), rel=1e-12)


LT = rng.integers(0, 4, N)
LP = np.where(rng.random(N) < 0.6, LT, rng.integers(0, 5, N))
CLUSTERING = [
    ("silhouette_score", lambda: sk.silhouette_score(X, LAB)),
    ("davies_bouldin_score", lambda: sk.davies_bouldin_score(X, LAB)),
    ("calinski_harabasz_score", lambda: sk.calinski_harabasz_score(X, LAB)),
    ("adjusted_rand_score", lambda: sk.adjusted_rand_score(LT, LP)),
    ("normalized_mutual_info_score", lambda: sk.normalized_mutual_info_score(LT, LP, average_method="geometric")),
    ("fowlkes_mallows_score", lambda: sk.fowlkes_mallows_score(LT, LP)),
    ("homogeneity_score", lambda: sk.homogeneity_score(LT, LP)),
    ("completeness_score", lambda: sk.completeness_score(LT, LP)),
    ("v_measure_score", lambda: sk.v_measure_score(LT, LP)),
]


@pytest.mark.parametrize("name,peer", CLUSTERING, ids=[c[0] for c in CLUSTERING])
def test_clustering_metrics(name, peer):
    got = score(name, x=X.tolist(), labels=LAB.tolist(), labels_true=LT.tolist(), labels_pred=LP.tolist())
    assert got == pytest.approx(peer(), rel=1e-10)


GEOMETRIC = ["silhouette_score", "davies_bouldin_score", "calinski_harabasz_score"]


# The geometric scores do not change with the scale of the rows; far from 1
# their squared distances overflowed (a score of 0 from points near 1e308) or
# vanished.
@pytest.mark.parametrize("name", GEOMETRIC)
@pytest.mark.parametrize("scale", [2.0 ** 1000, 2.0 ** -1000, 2.0 ** 300], ids=["2^1000", "2^-1000", "2^300"])
def test_geometric_scores_keep_their_value_at_any_scale(name, scale):
    assert score(name, x=(X * scale).tolist(), labels=LAB.tolist()) == score(name, x=X.tolist(), labels=LAB.tolist())


@pytest.mark.parametrize("name", GEOMETRIC)
def test_geometric_scores_of_points_near_the_largest_double(name):
    near = [[1e308, 1e308], [0.9e308, 1e308], [-1e308, -1e308], [-0.9e308, -1e308], [0.0, 1e307]]
    labels = [0, 0, 1, 1, 1]
    got = score(name, x=near, labels=labels)
    assert got == score(name, x=[[v / 2 ** 1000 for v in r] for r in near], labels=labels)
    assert got > 0


def error(name, **kw):
    reply = json.loads(korvanth._korv_call("ml_metric_score", json.dumps(dict(name=name, **kw))))
    assert "error" in reply, reply
    return reply["error"]


# The first list a metric reads that is missing or empty is named.
def first_key(name):
    if name in ("silhouette_score", "davies_bouldin_score", "calinski_harabasz_score"):
        return "x"
    return "labels_true" if name in [c[0] for c in CLUSTERING] else "y_true"


ALL_NAMES = sorted({c[0] for c in CLASSIFICATION + PROBABILITY + REGRESSION + CLUSTERING})


@pytest.mark.parametrize("name", ALL_NAMES)
def test_a_request_without_its_lists_is_refused(name):
    key = first_key(name)
    assert error(name) == f"no {'rows' if key == 'x' else 'values'}: give '{key}'"
    assert error(name, **{key: []}) == f"no {'rows' if key == 'x' else 'values'}: give '{key}'"


@pytest.mark.parametrize("name,kw,message", [
    ("adjusted_rand_score", {"labels_true": [0, 0]}, "no values: give 'labels_pred'"),
    ("v_measure_score", {"labels_true": [0, 1], "labels_pred": [0]},
     "labels_pred has 1 value for 2 values of labels_true"),
    ("fowlkes_mallows_score", {"labels_true": [0], "labels_pred": [0, 1, 1]},
     "labels_pred has 3 values for 1 value of labels_true"),
    ("accuracy_score", {"y_true": [0, 1, 1], "y_pred": [0]}, "y_pred has 1 value for 3 values of y_true"),
    ("r2_score", {"y_true": [0, 1, 2], "y_pred": [0]}, "y_pred has 1 value for 3 values of y_true"),
    ("precision_score", {"y_true": [], "y_pred": [1, 2], "average": "weighted"}, "no values: give 'y_true'"),
    ("d2_absolute_error_score", {"y_true": [1, 2, 3]}, "no values: give 'y_pred'"),
    ("binary_log_loss", {"y_true": [1, 0], "y_pred": [0.5, 0.5, 0.5]}, "y_pred has 3 values for 2 values of y_true"),
    ("roc_auc_score", {"y_true": [1, 0], "y_score": [0.5]}, "y_score has 1 value for 2 values of y_true"),
    ("silhouette_score", {"x": [], "labels": [0, 1]}, "no rows: give 'x'"),
    ("silhouette_score", {"x": [[0], [1]]}, "no values: give 'labels'"),
    ("davies_bouldin_score", {"x": [[0], [1], [2]], "labels": [0, 1]}, "labels has 2 values for 3 rows of x"),
    ("calinski_harabasz_score", {"x": [[0, 0], [1], [2, 2]], "labels": [0, 1, 1]}, "x row 1 has 1 value, expected 2"),
    # a geometric score of one cluster, or of as many clusters as rows, is undefined: refused, not answered 0
    ("davies_bouldin_score", {"x": [[1, 1], [1, 1]], "labels": [0, 1]},
     "davies_bouldin_score needs 2 to n_samples - 1 clusters (n_samples is 2), and the labels name 2"),
    ("calinski_harabasz_score", {"x": [[0], [1]], "labels": [0, 1]},
     "calinski_harabasz_score needs 2 to n_samples - 1 clusters (n_samples is 2), and the labels name 2"),
    ("silhouette_score", {"x": [[0], [1], [2]], "labels": [7, 7, 7]},
     "silhouette_score needs 2 to n_samples - 1 clusters (n_samples is 3), and the labels name 1"),
])
def test_lists_that_do_not_pair_up_are_named(name, kw, message):
    assert error(name, **kw) == message


@pytest.mark.parametrize("name,kw,value", [
    ("f1_score", {"y_true": [1, 0, 1], "y_pred": [1, 0, 1], "average": "macro"}, 1),
    ("precision_score", {"y_true": [0, 2], "y_pred": [0, 2]}, 0),  # pos_label 1 absent
    ("matthews_corrcoef", {"y_true": [3, 3], "y_pred": [3, 3]}, 0),
    ("cohen_kappa_score", {"y_true": [3, 3], "y_pred": [3, 3]}, 0),
    ("accuracy_score", {"y_true": [1.9, -1.9], "y_pred": [1, -1]}, 1),
    ("roc_auc_score", {"y_true": [1, 1], "y_score": [0.2, 0.4]}, 0.5),
    ("average_precision_score", {"y_true": [0, 0], "y_score": [0.2, 0.4]}, 0),
    ("fbeta_score", {"y_true": [1, 0, 1, 1], "y_pred": [1, 1, 0, 1], "beta": 0}, 2 / 3),
    ("binary_log_loss", {"y_true": [1], "y_pred": [1], "eps": 0}, None),
    ("mean_squared_log_error", {"y_true": [-1, 3], "y_pred": [2, 3]}, 0),
    ("median_absolute_error", {"y_true": [0, 0, 0, 0], "y_pred": [1, 2, 3, 10]}, 2.5),
    ("r2_score", {"y_true": [2, 2], "y_pred": [1, 3]}, 0),
    ("homogeneity_score", {"labels_true": [0, 0, 0], "labels_pred": [0, 1, 2]}, 1),
    ("completeness_score", {"labels_true": [0, 0, 0], "labels_pred": [0, 1, 2]}, 0),
    ("adjusted_rand_score", {"labels_true": [5, 5], "labels_pred": [5, 5]}, 1),
    ("fowlkes_mallows_score", {"labels_true": [5, 5], "labels_pred": [5, 5]}, 1),
])
def test_degenerate_and_edge_rules(name, kw, value):
    assert score(name, **kw) == (pytest.approx(value) if value is not None else None)


# One long first row and many short ones would ask for far more memory than
# the request holds if they were padded: the first short row is named.
@pytest.mark.parametrize("op,extra,key", [
    ("ml_metric_score", {"name": "silhouette_score", "labels": [0, 1] * 2500}, "x"),
    ("ml_fit_transform", {"name": "MinMaxScaler"}, "data"),
    ("ml_kmeans_fit_predict", {}, "data"),
])
def test_rows_shorter_than_the_first_are_named(op, extra, key):
    req = dict(extra, **{key: [[0.0] * 5000] + [[1.0]] * 5000})
    reply = json.loads(korvanth._korv_call(op, json.dumps(req)))
    assert reply == {"error": f"{key} row 1 has 1 value, expected 5000"}


def test_x_is_read_only_by_the_metrics_of_a_matrix():
    # ragged rows beside a metric that reads no matrix are not copied anywhere
    assert score("accuracy_score", y_true=[0, 1], y_pred=[0, 1], x=[[1], [2, 3, 4, 5, 6, 7, 8, 9]]) == 1


def test_x_rows_of_other_widths_are_named():
    req = {"name": "calinski_harabasz_score", "x": [[0, 0, 0], [4], [5, 6, 7, 8], [1, 1, 1]], "labels": [0, 1, 0, 1]}
    assert error(**req) == "x row 1 has 1 value, expected 3"
    req["x"][1] = [4, 0, 0]
    assert error(**req) == "x row 2 has 4 values, expected 3"
    req["x"][2] = [5, 6, 7]
    assert score(**req) == pytest.approx(sk.calinski_harabasz_score(req["x"], req["labels"]))


# Labelings whose scores are 0 / 0 by their formulas, beside the peer: two
# labelings that group the same pairs agree perfectly (ARI 1), one cluster in
# both shares everything there is (NMI 1). Fowlkes-Mallows answers 0 when no
# pair is grouped, as the peer does.
DEGENERATE_LABELINGS = [
    ([1, 2], [1, 2]),
    ([0, 1, 2], [0, 1, 2]),
    ([0, 0], [0, 0]),
    ([3, 3, 3], [7, 7, 7]),
    ([0], [0]),
    ([5], [7]),
    ([0, 0], [0, 1]),
    ([0, 1], [0, 0]),
    ([0, 0, 0], [0, 1, 2]),
    ([0, 1, 2], [0, 0, 0]),
    ([0, 0, 1, 1], [0, 1, 0, 1]),
    ([0, 0, 1, 1], [1, 1, 0, 0]),
]
LABELING_SCORES = [
    ("adjusted_rand_score", sk.adjusted_rand_score),
    ("normalized_mutual_info_score", lambda a, b: sk.normalized_mutual_info_score(a, b, average_method="geometric")),
    ("fowlkes_mallows_score", sk.fowlkes_mallows_score),
    ("homogeneity_score", sk.homogeneity_score),
    ("completeness_score", sk.completeness_score),
    ("v_measure_score", sk.v_measure_score),
]


@pytest.mark.parametrize("name,peer", LABELING_SCORES, ids=[c[0] for c in LABELING_SCORES])
@pytest.mark.parametrize("t,p", DEGENERATE_LABELINGS, ids=[f"{t}-{p}" for t, p in DEGENERATE_LABELINGS])
def test_degenerate_labelings_score_as_the_peer(name, peer, t, p):
    assert score(name, labels_true=t, labels_pred=p) == pytest.approx(peer(t, p), abs=1e-12)


# The geometric scores where the peer answers: clusters that are single
# points (no spread within them) and clusters with one centroid.
DEGENERATE_GEOMETRY = [
    ([[0, 0], [0, 0], [1, 1], [1, 1]], [0, 0, 1, 1]),
    ([[0, 0], [0, 0], [0, 0], [0, 0]], [0, 0, 1, 1]),
    ([[0, 0], [2, 2], [0, 0], [2, 2]], [0, 0, 1, 1]),
    ([[0, 0], [1, 1], [2, 2], [3, 3]], [0, 0, 1, 2]),
]


@pytest.mark.parametrize("name", ["silhouette_score", "davies_bouldin_score", "calinski_harabasz_score"])
@pytest.mark.parametrize("x,labels", DEGENERATE_GEOMETRY, ids=[str(i) for i in range(len(DEGENERATE_GEOMETRY))])
def test_degenerate_geometry_scores_as_the_peer(name, x, labels):
    assert score(name, x=x, labels=labels) == pytest.approx(getattr(sk, name)(x, labels), abs=1e-12)


# --- non-finite inputs -------------------------------------------------------
# A NaN in a list the metric reads is an error naming the list and the row;
# an infinity stands as one: in a class or a coordinate it is an error too,
# in real values and scores it goes into the score (a non-finite score is
# written null), and infinite scores rank as the largest and smallest.

def reply(name, **kw):
    text = json.dumps(dict(name=name, **kw))  # bare NaN / Infinity, as json.dumps writes them
    return json.loads(korvanth._korv_call("ml_metric_score", text))


INF, NAN = math.inf, math.nan


@pytest.mark.parametrize("name,kw,error", [
    ("mean_squared_error", {"y_true": [1.0, 0.0, 2.0], "y_pred": [1.0, NAN, 2.0]}, "y_pred row 1 is NaN"),
    ("median_absolute_error", {"y_true": [1.0, 0.0, 2.0], "y_pred": [NAN, 0.0, 2.0]}, "y_pred row 0 is NaN"),
    ("max_error", {"y_true": [1.0, 0.0, 2.0], "y_pred": [1.0, 0.0, NAN]}, "y_pred row 2 is NaN"),
    ("r2_score", {"y_true": [1.0, 0.0, NAN], "y_pred": [1.0, 0.0, 2.0]}, "y_true row 2 is NaN"),
    ("binary_log_loss", {"y_true": [1, 0], "y_pred": [0.9, NAN]}, "y_pred row 1 is NaN"),
    ("accuracy_score", {"y_true": [1, 0], "y_pred": [INF, 0]}, "y_pred row 0 is Infinity"),
    ("f1_score", {"y_true": [1, -INF], "y_pred": [1, 0]}, "y_true row 1 is -Infinity"),
    ("roc_auc_score", {"y_true": [1, 0, 1], "y_score": [0.9, NAN, 0.2]}, "y_score row 1 is NaN"),
    ("silhouette_score", {"x": [[0, 0], [1, 1], [5, INF]], "labels": [0, 0, 1]}, "x row 2 holds Infinity"),
    ("adjusted_rand_score", {"labels_true": [0, 1], "labels_pred": [0, NAN]}, "labels_pred row 1 is NaN"),
])
def test_non_finite_inputs_are_named(name, kw, error):
    assert reply(name, **kw) == {"error": error}


@pytest.mark.parametrize("name,kw,peer", [
    # Infinite scores order as infinities: the peer's answer with them as
    # the largest and smallest finite scores.
    ("roc_auc_score", {"y_true": [1, 0, 1, 0, 1], "y_score": [INF, 0.3, 0.5, -INF, 0.1]},
     lambda: sk.roc_auc_score([1, 0, 1, 0, 1], [np.finfo(float).max, 0.3, 0.5, -np.finfo(float).max, 0.1])),
    ("average_precision_score", {"y_true": [0, 1, 1, 0], "y_score": [INF, 0.4, 0.5, -INF]},
     lambda: sk.average_precision_score([0, 1, 1, 0], [np.finfo(float).max, 0.4, 0.5, -np.finfo(float).max])),
    # Infinite values go into the score as numpy takes them.
    ("mean_squared_error", {"y_true": [1.0, 2.0], "y_pred": [INF, 2.0]}, lambda: np.mean((np.array([1.0, 2.0]) - [INF, 2.0]) ** 2)),
    ("max_error", {"y_true": [1.0, 2.0], "y_pred": [-INF, 2.0]}, lambda: np.max(np.abs(np.array([1.0, 2.0]) - [-INF, 2.0]))),
    ("median_absolute_error", {"y_true": [0.0, 0.0, 0.0], "y_pred": [0.0, 0.5, INF]},
     lambda: np.median(np.abs(np.array([0.0, 0.0, 0.0]) - [0.0, 0.5, INF]))),
    ("hinge_loss", {"y_true": [1, 0], "y_pred": [INF, -INF]}, lambda: 0.0),
])
def test_infinities_stand_as_infinities(name, kw, peer):
    want = float(peer())
    assert reply(name, **kw) == {"value": want if math.isfinite(want) else None}
