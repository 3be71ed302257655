"""Every machine-learning operation that works on rows, over the requests it
cannot answer: no rows (nothing given, or the rows under another operation's
key), rows of other widths, test rows of another width, and targets or
labels of another count. Each is an error reply naming the key, where a
reply of empty or padded results would pass for an answer."""
import json

import pytest

import korvanth

X = [[0, 0], [1, 1], [2, 2], [3, 3], [0, 1], [1, 0]]
LABELS = [0, 1, 0, 1, 0, 1]
TARGETS = [0.5, 1.0, 2.0, 3.5, 0.0, 1.5]

# operation, what it reads beside the rows (None, "targets" or "labels"), extra keys
TABLE_OPS = [
    ("ml_linear_regression", "targets", {}),
    ("ml_ridge", "targets", {}),
    ("ml_lasso", "targets", {}),
    ("ml_elastic_net", "targets", {}),
    ("ml_standard_scaler", None, {}),
    ("ml_minmax_scaler", None, {}),
    ("ml_robust_scaler", None, {}),
    ("ml_gaussian_nb", "labels", {}),
    ("ml_bernoulli_nb", "labels", {}),
    ("ml_multinomial_nb", "labels", {}),
    ("ml_knn_regressor", "targets", {"n_neighbors": 2}),
    ("ml_knn_classifier", "labels", {"n_neighbors": 2}),
    ("ml_nearest_centroid", "labels", {}),
    ("ml_decision_tree_regressor", "targets", {}),
    ("ml_decision_tree_classifier", "labels", {}),
    ("ml_random_forest_regressor", "targets", {"n_estimators": 3}),
    ("ml_random_forest_classifier", "labels", {"n_estimators": 3}),
    ("ml_isolation_forest", None, {"n_estimators": 3}),
    ("ml_truncated_svd", None, {}),
    ("ml_pca", None, {}),
    ("ml_adaboost_regressor", "targets", {"n_estimators": 3}),
    ("ml_adaboost_classifier", "labels", {"n_estimators": 3}),
    ("ml_gradient_boosting_regressor", "targets", {"n_estimators": 3}),
    ("ml_gradient_boosting_classifier", "labels", {"n_estimators": 3}),
    ("ml_permutation_importance", "targets", {"n_repeats": 2}),
    ("ml_linear_svc", "labels", {}),
    ("ml_linear_svr", "targets", {}),
    ("ml_sgd_regressor", "targets", {"max_iter": 5}),
    ("ml_sgd_classifier", "labels", {"max_iter": 5}),
    ("ml_ridge_classifier", "labels", {}),
    ("ml_logistic_regression", "labels", {}),
    ("ml_grid_search_cv", "targets", {"k": 2}),
    ("ml_cross_val_score", "targets", {"k": 2}),
]
TABLE_IDS = [op for op, _, _ in TABLE_OPS]

# The operations that read their rows under "data".
DATA_OPS = [
    ("ml_kmeans_fit_predict", {"k": 2}),
    ("ml_dbscan_fit_predict", {"eps": 1.5, "min_samples": 2}),
    ("ml_fit_transform", {"name": "MinMaxScaler"}),
]
DATA_IDS = [op for op, _ in DATA_OPS]

NO_TRAINING_ROWS = "no training rows: give 'x_train' (or 'x')"
NO_DATA = "no rows: give 'data'"


def call(op, req):
    return json.loads(korvanth._korv_call(op, json.dumps(req)))


def table_request(needs, extra, **rows):
    req = dict(extra, **rows)
    if needs == "targets":
        req.setdefault("y", TARGETS)
    elif needs == "labels":
        req.setdefault("y", LABELS)
    return req


@pytest.mark.parametrize("op,needs,extra", TABLE_OPS, ids=TABLE_IDS)
def test_table_operations_answer_their_rows(op, needs, extra):
    # The fixture itself is answered: the refusals below are of its faults.
    reply = call(op, table_request(needs, extra, x=X, x_test=X[:2]))
    assert "error" not in reply, reply


@pytest.mark.parametrize("op,needs,extra", TABLE_OPS, ids=TABLE_IDS)
def test_table_operations_without_training_rows(op, needs, extra, capfd):
    capfd.readouterr()
    assert call(op, {}) == {"error": NO_TRAINING_ROWS}
    assert call(op, {**extra, "x_test": X}) == {"error": NO_TRAINING_ROWS}
    assert call(op, table_request(needs, extra, x=[])) == {"error": NO_TRAINING_ROWS}
    # The rows under another operation's key: the line of unread keys says
    # which key they may be meant for (and nothing of the options the
    # operation never came to).
    assert call(op, table_request(needs, extra, data=X)) == {"error": NO_TRAINING_ROWS}
    assert capfd.readouterr().err == f"korvanth ml: {op}: 'data' is not read (did you mean 'x'?)\n"


@pytest.mark.parametrize("op,extra", DATA_OPS, ids=DATA_IDS)
def test_data_operations_without_rows(op, extra, capfd):
    assert call(op, {**extra}) == {"error": NO_DATA}
    assert call(op, {**extra, "data": []}) == {"error": NO_DATA}
    capfd.readouterr()
    for key in ("x", "x_train"):
        assert call(op, {**extra, key: X}) == {"error": NO_DATA}
        assert capfd.readouterr().err == f"korvanth ml: {op}: '{key}' is not read (did you mean 'data'?)\n"
    assert "error" not in call(op, {**extra, "data": X})


@pytest.mark.parametrize("op,request_text,error", [
    ("ml_kfold_split", "{}", "no samples: give 'n'"),
    ("ml_kfold_split", '{"n":0}', "no samples: give 'n'"),
    ("ml_kfold_split", '{"stratified":true}', "no samples: give 'y_train' (or 'y')"),
    ("ml_metric_score", '{"name":"r2_score"}', "no values: give 'y_true'"),
    ("ml_metric_score", '{"name":"silhouette_score","labels":[0,1]}', "no rows: give 'x'"),
    ("ml_metric_curve", '{"name":"precision_recall_curve"}', "no values: give 'y_true'"),
    ("ml_metric_curve", '{"name":"roc_curve","y_true":[0,1]}', "no values: give 'y_score'"),
    # a request that does not read has nothing in it to work on
    ("ml_ridge", "{'x': [[1]]}", "the request does not read: key must be a string at line 1 column 2"),
    ("ml_kmeans_fit_predict", '{"data":[[1]],"k":"2"}',
     'the request does not read: \'k\': invalid type: string "2", expected u64'),
    ("ml_kfold_split", '{"n":4', "the request does not read: EOF while parsing an object at line 1 column 6"),
])
def test_other_operations_without_their_data(op, request_text, error):
    assert json.loads(korvanth._korv_call(op, request_text)) == {"error": error}


@pytest.mark.parametrize("op,needs,extra", TABLE_OPS, ids=TABLE_IDS)
@pytest.mark.parametrize("key", ["x", "x_train"])
def test_table_rows_of_other_widths(op, needs, extra, key):
    rows = [r[:] for r in X]
    rows[3] = [3]
    assert call(op, table_request(needs, extra, **{key: rows})) == {"error": f"{key} row 3 has 1 value, expected 2"}
    wide = [r[:] for r in X]
    wide[5] = [1, 0, 7]
    assert call(op, table_request(needs, extra, **{key: wide})) == {"error": f"{key} row 5 has 3 values, expected 2"}


@pytest.mark.parametrize("op,needs,extra", TABLE_OPS, ids=TABLE_IDS)
def test_test_rows_of_another_width(op, needs, extra):
    req = table_request(needs, extra, x=X, x_test=[[1, 2], [3]])
    assert call(op, req) == {"error": "x_test row 1 has 1 value, expected 2"}
    req = table_request(needs, extra, x=X, test_x=[[1, 2, 3]])
    assert call(op, req) == {"error": "test_x row 0 has 3 values, expected 2"}


@pytest.mark.parametrize("op,needs,extra", [c for c in TABLE_OPS if c[1]], ids=[c[0] for c in TABLE_OPS if c[1]])
def test_targets_of_another_count(op, needs, extra):
    given = TARGETS if needs == "targets" else LABELS
    assert call(op, table_request(needs, extra, x=X, y=given[:3])) == {"error": "y has 3 values for 6 training rows"}
    assert call(op, table_request(needs, extra, x=X, y_train=given + given[:1])) == \
        {"error": "y_train has 7 values for 6 training rows"}
    assert call(op, table_request(needs, extra, x=X[:1], y=given[:2])) == {"error": "y has 2 values for 1 training row"}


@pytest.mark.parametrize("op,extra", DATA_OPS, ids=DATA_IDS)
def test_data_rows_of_other_widths(op, extra):
    # rows of lengths 2, 1 and 3 are neither padded nor cut
    assert call(op, {**extra, "data": [[1, 2], [3], [4, 5, 6]]}) == {"error": "data row 1 has 1 value, expected 2"}
    assert call(op, {**extra, "data": [[1, 2], [3, 4], [4, 5, 6]]}) == {"error": "data row 2 has 3 values, expected 2"}


@pytest.mark.parametrize("request_text,reply", [
    # the named transformers read the bare number words as the metric requests do
    ('{"name":"MinMaxScaler","data":[[1,NaN],[3,4]]}',
     {"error": "data row 0 column 1 is NaN; only SimpleImputer fills missing values"}),
    ('{"name":"StandardScaler","data":[[1,2],[3,-Infinity]]}', {"error": "data row 1 column 1 is -Infinity"}),
    ('{"name":"SimpleImputer","data":[[1,2],[Infinity,4]]}', {"error": "data row 1 column 0 is Infinity"}),
    ('{"name":"SimpleImputer","data":[[1,NaN],[3,4],[5,6]]}',
     {"data": [[1.0, 5.0], [3.0, 4.0], [5.0, 6.0]], "n": 3, "cols": 2, "statistics": [3.0, 5.0]}),
    ('{"name":"MaxAbsScaler","data":[[1,2],[-4,4]],"note":NaN}',
     {"data": [[0.25, 0.5], [-1.0, 1.0]], "n": 2, "cols": 2}),
    ('{"name":"NaN","data":[[1]]}', {"error": "unknown transformer: NaN"}),
])
def test_fit_transform_reads_number_words(request_text, reply):
    assert json.loads(korvanth._korv_call("ml_fit_transform", request_text)) == reply
