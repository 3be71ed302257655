"""Histogram counts on real data against numpy and pandas: every numeric
column of four scikit-learn data sets at several bin counts, through every
histogram variant and the deluxe look, in this module and both earlier
builds, and through the frame's `histogram` and `bin`. Real measurements sit
on the bin edges (iris widths step by 0.1 over bins 0.2 wide), where a bin
index worked out from the width alone lands one bin low."""
import functools
import json
import os

import pytest

import earlier_kit
import hist_kit
import korvanth

np = pytest.importorskip("numpy")
pd = pytest.importorskip("pandas")
datasets = pytest.importorskip("sklearn.datasets")

BINS = (5, 8, 10, 12, 20)
SETS = ("iris", "wine", "diabetes", "breast_cancer")
# Variant -> the payload keys it adds to values and bins. "paired" is the
# basic chart with a second list; "deluxe" the themed renderer.
VARIANTS = {
    "basic": {},
    "horizontal": {"variant": "horizontal"},
    "normalized": {"variant": "normalized"},
    "cumulative": {"variant": "cumulative"},
    "step": {"variant": "step"},
    "stacked": {"variant": "stacked"},
    "overlay": {"variant": "overlay"},
    "paired": {},
    "deluxe": {"theme": "deluxe"},
}
GROUPED = ("stacked", "overlay")
BUILDS = ("current",) + earlier_kit.FILES


@functools.lru_cache(maxsize=None)
def columns():
    """(name, values, group labels) of every numeric column."""
    out = []
    for name in SETS:
        d = getattr(datasets, "load_" + name)()
        groups = d.target if name != "diabetes" else d.target > np.median(d.target)
        labels = [f"g{int(g)}" for g in groups]
        for j, col in enumerate(d.feature_names):
            out.append((f"{name}:{col}", d.data[:, j].astype(float), labels))
    return out


def series_of(variant, x, labels):
    """The value lists a variant draws, in the page's series order."""
    if variant in GROUPED:
        order = list(dict.fromkeys(labels))
        lab = np.array(labels)
        return [x[lab == g] for g in order]
    if variant == "paired":
        first = np.array(labels) == labels[0]
        return [x[first], x[~first]]
    return [x]


def payload(variant, x, labels, bins):
    p = dict(VARIANTS[variant], bins=bins)
    if variant == "paired":
        a, b = series_of(variant, x, labels)
        return dict(p, values=a.tolist(), overlay=b.tolist())
    p["values"] = x.tolist()
    if variant in GROUPED:
        p["color_groups"] = labels
    return p


# Iris in tiny and huge units: bins as narrow as the data are, however
# small, and spans near the largest double.
SCALES = (1e-13, 1e-14, 1e-300, 1e300)


@functools.lru_cache(maxsize=None)
def scaled_columns():
    return [(f"{name} x{s:g}", x * s, labels) for name, x, labels in columns()[:4] for s in SCALES]


KINDS = {"real": (columns, BINS), "scaled": (scaled_columns, (8, 12))}


@functools.lru_cache(maxsize=None)
def cases(kind="real"):
    """(what, variant, payload, edges, counts per series) of every column,
    bin count and variant."""
    out = []
    cols, counts_of_bins = KINDS[kind]
    for name, x, labels in cols():
        for bins in counts_of_bins:
            counts, edges = np.histogram(x, bins)
            # pandas places every value as numpy does (the last bin closed).
            cut = pd.cut(x, bins, right=False, labels=False)
            assert np.bincount(cut, minlength=bins).tolist() == counts.tolist(), (name, bins)
            for variant in VARIANTS:
                per = [np.histogram(s, edges)[0] for s in series_of(variant, x, labels)]
                out.append((f"{name} bins={bins}", variant, payload(variant, x, labels, bins), edges, per))
    return out


@functools.lru_cache(maxsize=None)
def pages_read_by(build, tmp, kind="real"):
    payloads = [c[2] for c in cases(kind)]
    if build == "current":
        return hist_kit.read_pages(payloads)
    path = os.path.join(tmp, f"payloads-{kind}.json")
    if not os.path.exists(path):
        with open(path, "w") as f:
            json.dump(payloads, f)
    return earlier_kit.run_json(f"import hist_kit; hist_kit.read_pages_from({path!r})", build)


@pytest.fixture(scope="module")
def tmp(tmp_path_factory):
    return str(tmp_path_factory.mktemp("hist_real"))


def within_text(text, want):
    """Whether a written number is `want` to the digits it shows, or to the
    rounding of a share of a bin width, where two decimals of a density
    near 1e13 show more digits than the arithmetic holds."""
    mant, _, exp = text.replace(",", "").partition("e")
    places = len(mant.partition(".")[2])
    unit = 10.0 ** (-places + (int(exp) if exp else 0))
    return abs(float(text.replace(",", "")) - want) <= max(unit / 2 * (1 + 1e-9), abs(want) * 1e-14) + 1e-300


@pytest.mark.parametrize("kind", list(KINDS))
@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("build", BUILDS)
def test_page_counts_match_numpy(build, variant, kind, tmp):
    read = pages_read_by(build, tmp, kind)
    wrong = []
    for (what, v, _, edges, per), marks in zip(cases(kind), read):
        if v != variant:
            continue
        nb = len(edges) - 1
        # The overlay numbers its marks across series, series by series.
        got = {(b % nb, s): c for b, s, c, _ in marks if c}
        want = {(b, s): int(c) for s, counts in enumerate(per) for b, c in enumerate(counts) if c}
        if got != want:
            diff = sorted(k for k in set(got) | set(want) if got.get(k) != want.get(k))
            wrong.append(f"{what}: {[(k, got.get(k, 0), want.get(k, 0)) for k in diff[:4]]}")
            continue
        if variant not in GROUPED and variant != "paired":
            # Every bin is drawn, empty ones too.
            assert sorted(b for b, _, _, _ in marks) == list(range(len(edges) - 1)), what
        n, counts = sum(per[0]), per[0]
        if variant == "normalized":
            # Density: the share of the values over the bin's width.
            share = counts / n / (edges[1] - edges[0])
        elif variant == "cumulative":
            share = np.cumsum(counts) / n
        else:
            continue
        texts = [t for _, _, _, t in sorted(marks)]
        bad = [(i, t, w) for i, (t, w) in enumerate(zip(texts, share)) if not within_text(t, w)]
        if bad:
            wrong.append(f"{what}: {variant} {bad[:3]}")
    assert not wrong, f"{len(wrong)} pages differ from numpy, e.g. " + "; ".join(wrong[:6])


@pytest.mark.parametrize("build", BUILDS)
def test_iris_sepal_width_in_twelve_bins(build, tmp):
    # 26 flowers 3.0 wide sit on the edge 3.0, in the bin 3.0-3.2; the seven
    # in 2.2-2.4 of 150 in a bin 0.2 wide are a density of 0.233.
    pinned = [1, 7, 11, 28, 10, 37, 31, 10, 9, 2, 3, 1]
    read = pages_read_by(build, tmp)
    for (what, variant, _, _, _), marks in zip(cases(), read):
        if what != "iris:sepal width (cm) bins=12" or variant in GROUPED or variant == "paired":
            continue
        assert [c for _, _, c, _ in sorted(marks)] == pinned, variant
        if variant == "normalized":
            assert sorted(marks)[1][3] == "0.23"


@pytest.mark.parametrize("kind", list(KINDS))
def test_frame_histogram_and_bin_match_numpy_and_pandas(kind):
    wrong = []
    for name, x, _ in KINDS[kind][0]():
        f = korvanth.KorvDFrame({"v": x.tolist()})
        for bins in BINS:
            counts, edges = np.histogram(x, bins)
            h = f.histogram("v", bins)
            placed = f.bin("v", bins).column("v_bin")
            cut = pd.cut(x, bins, right=False, labels=False)
            # The frame's edges are numpy's, the last one to rounding.
            assert h.column("bin_low") == edges[:-1].tolist(), (name, bins)
            assert h.column("bin_high")[:-1] == edges[1:-1].tolist(), (name, bins)
            assert h.column("bin_high")[-1] == pytest.approx(edges[-1], rel=1e-15), (name, bins)
            if h.column("count") != counts.astype(float).tolist():
                wrong.append(f"histogram {name} bins={bins}: {h.column('count')} != {counts.tolist()}")
            moved = [(v, p, c) for v, p, c in zip(x, placed, cut) if p != c]
            if moved:
                wrong.append(f"bin {name} bins={bins}: (value, bin, pandas) {moved[:3]}")
    assert not wrong, f"{len(wrong)} differ, e.g. " + "; ".join(wrong[:6])


def test_frame_bin_of_iris_sepal_width_edges():
    x = columns()[1][1]
    f = korvanth.KorvDFrame({"v": x.tolist()})
    placed = dict(zip(x.tolist(), f.bin("v", 12).column("v_bin")))
    # 2.4 is the edge 2 + 2 × 0.2 and starts bin 2; the written edges
    # 3.6000000000000005 and 4.2000000000000002 lie above 3.6 and 4.2.
    assert [placed[v] for v in (2.0, 2.4, 3.0, 3.6, 4.2, 4.4)] == [0, 2, 5, 7, 10, 11]
    assert np.bincount(np.array(list(f.bin("v", 12).column("v_bin")), dtype=int)).tolist() == \
        f.histogram("v", 12).column("count")


INF, NAN = float("inf"), float("nan")


@pytest.mark.parametrize("col,row,sign", [([1, 2, 3, INF, 4, 5], 3, ""), ([1, 2, 3, -INF, 4, 5], 3, "-"),
                                          ([NAN, INF], 1, ""), ([-INF, 1.0, INF], 0, "-")])
def test_frame_bins_refuse_an_infinite_value_as_numpy_does(col, row, sign):
    with pytest.raises(ValueError, match="is not finite"):
        np.histogram(col, 3)
    f = korvanth.KorvDFrame({"v": col})
    for call in ("histogram", "bin"):
        with pytest.raises(ValueError, match=f"^{call}: row {row} of column 'v' is {sign}Infinity"):
            getattr(f, call)("v", 3)


@pytest.mark.parametrize("col", [[-9e307, 9e307, 0.0], [-1.7e308, 1.7e308, 1e308, -5e307, 0.0, 3.0]])
@pytest.mark.parametrize("bins", [3, 7])
def test_frame_bins_of_a_span_past_the_largest_double(col, bins):
    # numpy cannot span these; halving is exact, so the bins of the halved
    # values are the answer, edges doubled.
    half = np.array(col) / 2
    counts, edges = np.histogram(half, bins)
    f = korvanth.KorvDFrame({"v": col})
    h = f.histogram("v", bins)
    assert h.column("count") == counts.astype(float).tolist()
    assert h.column("bin_low") == (edges[:-1] * 2).tolist()
    placed = f.bin("v", bins).column("v_bin")
    assert placed == pd.cut(half, bins, right=False, labels=False).astype(float).tolist()


def test_frame_bins_refuse_zero_bins_as_numpy_does():
    with pytest.raises(ValueError):
        np.histogram([1.0, 2.0], 0)
    f = korvanth.KorvDFrame({"v": [1.0, 2.0, 3.0]})
    with pytest.raises(ValueError, match="histogram: bins must be at least 1"):
        f.histogram("v", 0)
    with pytest.raises(ValueError, match="bin: n_bins must be at least 1"):
        f.bin("v", 0)


@pytest.mark.parametrize("v", [0.0, 5.0, -1e6, 2.0, 1e300, -1.7e308, 1e-300])
@pytest.mark.parametrize("bins", [1, 3, 4, 10])
def test_frame_bins_of_a_constant_column_at_every_scale(v, bins):
    # A constant column is binned over v - 0.5 .. v + 0.5 as numpy bins it
    # (wider where 0.5 would vanish in v's rounding, where numpy fails):
    # bins that part, v on the middle edge, as pandas.cut places it too.
    f = korvanth.KorvDFrame({"v": [v] * 3})
    h = f.histogram("v", bins)
    edges = h.column("bin_low") + h.column("bin_high")[-1:]
    assert edges == sorted(set(edges)) and edges[0] < v < edges[-1], edges
    want = [0.0] * bins
    want[bins // 2] = 3.0
    assert h.column("count") == want
    if abs(v) < 1e10:
        counts, np_edges = np.histogram([v] * 3, bins)
        assert edges == np_edges.tolist() and h.column("count") == counts.astype(float).tolist()
    placed = f.bin("v", bins).column("v_bin")
    assert placed == [float(bins // 2)] * 3
    assert placed == pd.cut([v] * 3, bins, right=False, labels=False).astype(float).tolist()
