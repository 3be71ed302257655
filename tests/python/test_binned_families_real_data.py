"""Counts that other families draw as bars, on real data against numpy: the
density chart's histogram variant (bins over the padded range) in this module
and both earlier builds, and the hexbin marginals' x and y histograms. Real
measurements sit on the bin edges (iris sepal length 6.1 is the edge
3.868 + 5 × 0.4464 of ten bins over the padded range), where a bin index
worked out from the width alone lands one bin low."""
import functools
import json
import os
import sys

import pytest

import earlier_kit
import hist_kit
import korvanth

np = pytest.importorskip("numpy")
datasets = pytest.importorskip("sklearn.datasets")

SETS = ("iris", "wine")
DENSITY_BINS = (10, 12, 20, 30)
BUILDS = ("current",) + earlier_kit.FILES
BIG = sys.float_info.max


@functools.lru_cache(maxsize=None)
def columns():
    """(name, values, group labels) of every column of the sets."""
    out = []
    for name in SETS:
        d = getattr(datasets, "load_" + name)()
        labels = [f"g{int(g)}" for g in d.target]
        for j, col in enumerate(d.feature_names):
            out.append((f"{name}:{col}", d.data[:, j].astype(float), labels))
    return out


def padded(x, share, floor):
    """The range a chart bins over: the data's, padded by `share` of its
    spread (at least `floor`), the ends held within the double range."""
    mn, mx = float(np.min(x)), float(np.max(x))
    pad = share * max(min(mx - mn, BIG), floor)
    return max(mn - pad, -BIG), min(mx + pad, BIG)


def counts_of(heights, n):
    """Bar lengths back to counts: they are in proportion, n in all."""
    h = np.array(heights)
    return np.rint(h / h.sum() * n).astype(int).tolist() if h.sum() > 0 else [0] * len(h)


@functools.lru_cache(maxsize=None)
def density_cases():
    """(what, payload, [(series index, numpy counts)]) of every column at
    several bin counts, one series and the classes as series, and of values
    whose padded top is held at the largest double."""
    out = []
    for name, x, labels in columns():
        lo, hi = padded(x, 0.12, 1e-12)
        for bins in DENSITY_BINS:
            want = [(0, np.histogram(x, bins, range=(lo, hi))[0].tolist())]
            out.append((f"{name} bins={bins}", {"x": x.tolist(), "variant": "histogram", "bins": bins}, want))
        order = list(dict.fromkeys(labels))
        lab = np.array(labels)
        want = [(i, np.histogram(x[lab == g], 12, range=(lo, hi))[0].tolist()) for i, g in enumerate(order)]
        out.append((f"{name} by class", {"x": x.tolist(), "categories": labels, "variant": "histogram",
                                         "bins": 12}, want))
    for x in ([1e308, BIG], [1.5e308, 1.6e308, BIG, BIG]):
        x = np.array(x)
        want = [(0, np.histogram(x, 10, range=padded(x, 0.12, 1e-12))[0].tolist())]
        out.append((f"{x.tolist()}", {"x": x.tolist(), "variant": "histogram"}, want))
    return out


@functools.lru_cache(maxsize=None)
def density_pages(build, tmp):
    payloads = [c[1] for c in density_cases()]
    if build == "current":
        return hist_kit.read_pages(payloads, "kde")
    path = os.path.join(tmp, "density.json")
    if not os.path.exists(path):
        with open(path, "w") as f:
            json.dump(payloads, f)
    return earlier_kit.run_json(f"import hist_kit; hist_kit.read_pages_from({path!r}, 'kde')", build)


@pytest.fixture(scope="module")
def tmp(tmp_path_factory):
    return str(tmp_path_factory.mktemp("binned_real"))


@pytest.mark.parametrize("build", BUILDS)
def test_density_histogram_counts_match_numpy(build, tmp):
    wrong = []
    for (what, _, want), bars in zip(density_cases(), density_pages(build, tmp)):
        heights = dict((i, h) for i, h in bars)
        # Every value is data and is counted: the bars of a series hold all of it.
        got = [(i, counts_of(heights[i], sum(w))) for i, w in want]
        if got != want:
            wrong.append(f"{what}: {got} != {want}")
    assert not wrong, f"{len(wrong)} pages differ from numpy, e.g. " + "; ".join(wrong[:4])


def test_hexbin_marginal_counts_match_numpy():
    # Each column as x against the next one of its set as y: 40 bins of x and
    # 30 of y over the bounds padded by 5 %.
    wrong = []
    for name in SETS:
        cols = [c for c in columns() if c[0].startswith(name + ":")]
        for (xname, x, _), (yname, y, _) in zip(cols, cols[1:] + cols[:1]):
            xs, ys = hist_kit.read_pages([{"x": x.tolist(), "y": y.tolist(), "variant": "marginals"}], "hexbin")[0]
            for what, v, bars, bins in ((xname, x, xs, 40), (yname, y, ys, 30)):
                want = np.histogram(v, bins, range=padded(v, 0.05, 1e-9))[0].tolist()
                got = counts_of(bars, len(v))
                if got != want:
                    diff = [(i, a, b) for i, (a, b) in enumerate(zip(got, want)) if a != b]
                    wrong.append(f"{what} in {bins} bins: (bin, page, numpy) {diff[:3]}")
    assert not wrong, f"{len(wrong)} margins differ from numpy, e.g. " + "; ".join(wrong[:4])
