"""DBSCAN labels against scikit-learn on data measured to a grid, where many
pairs lie exactly eps apart as written (0.3 between 1.4 and 1.7, which
double rounding puts a hair either side of 0.3)."""
import json
import math
import re

import numpy as np
import pytest

import korvanth

sklearn_cluster = pytest.importorskip("sklearn.cluster")
datasets = pytest.importorskip("sklearn.datasets")
plotly_data = pytest.importorskip("plotly.data")


def call(name, payload):
    return korvanth._korv_call(name, json.dumps(payload))


def _sets():
    iris = datasets.load_iris().data
    tips = plotly_data.tips()
    return {
        "iris petal": iris[:, 2:4],
        "iris sepal": iris[:, 0:2],
        "tips": tips[["total_bill", "tip"]].to_numpy(float),
        "iris 3 columns": iris[:, 1:4],
        "iris 4 columns": iris,
        # one row far from the rest: cells are measured run by run
        "iris petal, one row far away": np.vstack([iris[:, 2:4], [[4e11, -3e12]]]),
        # every row shares its first value: a sweep by that value alone
        # would measure every pair
        "iris petal, shared first value": np.column_stack([np.full(150, 2.5), iris[:, 2:4]]),
        "tips, shared first value": np.column_stack([np.full(len(tips), -1.0), tips[["total_bill", "tip"]]]),
        # rows that repeat, and one column measured to 0.1: cells full of
        # rows at one place, many of them exactly eps from the next
        "iris petal length": iris[:, 2:3],
        "iris petal length, 20 times": np.tile(iris[:, 2:3], (20, 1)),
        "iris petal, 20 times": np.tile(iris[:, 2:4], (20, 1)),
        "iris 3 columns, 20 times": np.tile(iris[:, 1:4], (20, 1)),
        "wine": datasets.load_wine().data[:, [0, 1, 2, 3, 7, 8, 10, 11]],
    }


SETS = _sets()
CASES = [(name, round(0.1 * i, 1), ms) for name in SETS for i in range(1, 11) for ms in (3, 5, 10)]


def agree_with_peer(x, eps, ms, labels):
    """None when labels are the peer's: the same noise, the same core points
    in the same clusters up to renumbering, and each border point in the
    cluster of one of its core neighbours (which one the peer's order of
    expansion decides, and the nearest core point here)."""
    peer = sklearn_cluster.DBSCAN(eps=eps, min_samples=ms).fit(x)
    got, want = np.asarray(labels), peer.labels_
    if len(got) != len(want):
        return "length"
    if not np.array_equal(got < 0, want < 0):
        return f"noise {np.flatnonzero(got < 0).tolist()} != {np.flatnonzero(want < 0).tolist()}"
    core = np.zeros(len(x), bool)
    core[peer.core_sample_indices_] = True
    to_peer, back = {}, {}
    for a, b in zip(got[core], want[core]):
        if to_peer.setdefault(a, b) != b or back.setdefault(b, a) != a:
            return "core clusters differ"
    if set(got[got >= 0]) - set(to_peer):
        return "a cluster without core points"
    for i in np.flatnonzero(~core & (want >= 0)):
        near = core & (((x - x[i]) ** 2).sum(1) <= eps * eps)
        if to_peer[got[i]] not in set(want[near]):
            return f"border point {i} joins no cluster of its core neighbours"
    return None


@pytest.mark.parametrize("name,eps,ms", CASES)
def test_ml_dbscan_labels_are_the_peers(name, eps, ms):
    x = SETS[name]
    reply = json.loads(call("ml_dbscan_fit_predict", {"data": x.tolist(), "eps": eps, "min_samples": ms}))
    assert agree_with_peer(x, eps, ms, reply["labels"]) is None
    assert reply["n_noise"] == sum(v < 0 for v in reply["labels"])


# Rows at one place, or at a few: a cell whose rows lie within eps of one
# another is core whole once it holds min_samples, however many rows share
# it, in every number of columns.
COINCIDENT = {
    "one place, 1 column": np.zeros((3000, 1)),
    "one place, 3 columns": np.zeros((3000, 3)),
    "one place, 5 columns": np.full((3000, 5), -2.5),
    "five places, 1 column": (np.arange(3000) % 5).reshape(-1, 1) * 0.5,
    "five places, 3 columns": np.repeat(np.arange(5.0), 600).reshape(-1, 1) * [0.3, 0.4, 0.0],
    "two places eps apart, 2 columns": np.repeat([[0.0, 0.0], [0.3, 0.4]], 1500, axis=0),
}


@pytest.mark.parametrize("name", list(COINCIDENT))
@pytest.mark.parametrize("eps,ms", [(0.5, 5), (0.5, 600), (0.5, 601), (0.49, 5), (2.0, 3000), (2.0, 3001)])
def test_rows_at_a_few_places_are_the_peers(name, eps, ms):
    x = COINCIDENT[name]
    reply = json.loads(call("ml_dbscan_fit_predict", {"data": x.tolist(), "eps": eps, "min_samples": ms}))
    assert agree_with_peer(x, eps, ms, reply["labels"]) is None


def page_groups(page):
    """Each drawn group's (x, y) values, in the order of the group names."""
    names = [s.strip("'") for s in re.search(r"\bGN=\[([^\]]*)\]", page).group(1).split(",")]
    texts = re.findall(r"'([^']*)'", re.search(r"var VS=\[([^\]]*)\]", page).group(1))
    ng = len(names)
    groups = {}
    for g, name in enumerate(names):
        ys = texts[g].split(",") if texts[g] else []
        xs = texts[ng + g].split(",") if texts[ng + g] else []
        groups[name] = {(float(a), float(b)) for a, b in zip(xs, ys)}
    return groups


@pytest.mark.parametrize("name,eps,ms", [c for c in CASES if SETS[c[0]].shape[1] == 2])
def test_dbscan_chart_draws_the_peers_clusters(name, eps, ms):
    x = SETS[name]
    page = call("dbscan", {"x": x[:, 0].tolist(), "y": x[:, 1].tolist(), "eps": eps, "min_samples": ms})
    peer = sklearn_cluster.DBSCAN(eps=eps, min_samples=ms).fit(x).labels_
    k, noise = (int(v) for v in re.search(r"<title>[^<]*?(\d+) clusters, (\d+) pts bruit", page).groups())
    assert (k, noise) == (len(set(peer) - {-1}), int((peer < 0).sum()))
    groups = page_groups(page)
    assert groups.get("Bruit (Noise)", set()) == {tuple(p) for p in x[peer < 0]}
    # Each cluster drawn holds the values of one of the ML call's clusters.
    labels = np.asarray(json.loads(call("ml_dbscan_fit_predict", {"data": x.tolist(), "eps": eps,
                                                                   "min_samples": ms}))["labels"])
    drawn = sorted(sorted(v) for g, v in groups.items() if g.startswith("Cluster"))
    assert drawn == sorted(sorted({tuple(p) for p in x[labels == c]}) for c in range(k))


# min_samples past 32 bits was cut to its low bits: 2^32 acted as 0 and made
# every point core. It is read whole (no point has that many neighbours),
# and past 64 bits refused by name.
@pytest.mark.parametrize("data", [[[0, 0], [0, 0.1], [0, 0.2]], [[0, 0, 0], [0, 0, 0.1], [0, 0.1, 0]]])
@pytest.mark.parametrize("ms", [2 ** 32, 2 ** 32 + 1, 2 ** 64 - 1])
def test_min_samples_is_read_whole(data, ms):
    reply = json.loads(call("ml_dbscan_fit_predict", {"data": data, "eps": 1, "min_samples": ms}))
    assert reply["labels"] == [-1, -1, -1] and reply["n_clusters"] == 0


@pytest.mark.parametrize("chart,extra", [("dbscan", {}), ("dbscan3d", {"z": [0, 0.1, 0.2]})])
def test_chart_min_samples_is_read_whole(chart, extra):
    page = call(chart, dict({"x": [0, 0, 0], "y": [0, 0.1, 0.2], "eps": 1, "min_samples": 2 ** 32}, **extra))
    assert "0 clusters" in page or "Cluster 0" not in page


def test_min_samples_past_64_bits_is_refused_by_name():
    reply = json.loads(call("ml_dbscan_fit_predict", {"data": [[0, 0]], "min_samples": 2 ** 64}))
    assert reply["error"].startswith("min_samples 18446744073709551616 is out of range: it takes a whole number")

