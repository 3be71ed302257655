"""Density charts of real data drawn at other scales: the picture of the data
times 1e-13, 1e13, 1e300 or 1e-300 is the picture of the data itself, in
every variant of this module and of both earlier builds. The histogram
variant's bars count as numpy does at every scale, also over a range wider
than the largest double."""
import functools
import json
import os
import re
import sys

import pytest

import earlier_kit
import hist_kit
import korvanth
from pagekit import svg_of

np = pytest.importorskip("numpy")
datasets = pytest.importorskip("sklearn.datasets")

VARIANTS = {
    "current": ("basic", "outline", "stepped", "rug", "histogram", "normalized", "cumulative", "contour", "levels",
                "stack", "fill"),
    "earlier": ("basic", "outline", "stepped", "rug", "histogram", "normalized", "cumulative", "gradient"),
}
SCALES = (1e-13, 1e13, 1e300, 1e-300)
BUILDS = ("current",) + earlier_kit.FILES
BIG = sys.float_info.max
# Attributes that place a mark; texts are left out (their numbers follow the scale).
GEOMETRY = ("points", "d", "x", "y", "width", "height", "cx", "cy", "x1", "y1", "x2", "y2")
NUMBER = re.compile(r"-?\d+(?:\.\d+)?")


@functools.lru_cache(maxsize=None)
def data_sets():
    """(name, x, y, group labels): a column against the next one of its set,
    and iris about its mean against negative values."""
    out = []
    for name, (i, j) in (("iris", (0, 1)), ("wine", (0, 1))):
        d = getattr(datasets, "load_" + name)()
        out.append((f"{name}:{d.feature_names[i]}", d.data[:, i].astype(float), d.data[:, j].astype(float),
                    [f"g{int(g)}" for g in d.target]))
    x, y, labels = out[0][1:]
    out.append(("iris centred", x - x.mean(), -y, labels))
    return out


def payload(variant, x, y, labels, scale, grouped):
    p = {"x": (x * scale).tolist(), "y": (y * scale).tolist(), "variant": variant}
    if grouped:
        p["categories"] = labels
    return p


@functools.lru_cache(maxsize=None)
def cases(build):
    """(variant, what, scale, payload) of every variant and set, one series and
    the classes as series, at scale 1 and every other scale."""
    out = []
    for variant in VARIANTS["current" if build == "current" else "earlier"]:
        for name, x, y, labels in data_sets():
            for grouped in (False, True):
                what = f"{variant} {name}{' by class' if grouped else ''}"
                for scale in (1.0,) + SCALES:
                    out.append((variant, what, scale, payload(variant, x, y, labels, scale, grouped)))
    return out


def geometry(page):
    """[(tag, numbers)] of every drawn element but the texts, in page order;
    the histogram variant's bars apart, as their heights."""
    shapes, bars = [], []
    if "<svg" not in page:  # no chart drawn
        return shapes, bars
    for e in svg_of(page).iter():
        tag = e.tag.rpartition("}")[2]
        if tag in ("text", "tspan", "title"):
            continue
        if tag == "rect" and e.get("rx") == "1":
            bars.append(float(e.get("height")))
            continue
        nums = [float(v) for a in GEOMETRY if e.get(a) is not None for v in NUMBER.findall(e.get(a))]
        if nums:
            shapes.append((tag, nums))
    return shapes, bars


def read_all(payloads):
    return [geometry(korvanth._korv_call("kde", json.dumps(p))) for p in payloads]


def read_all_from(path):
    with open(path) as f:
        print(json.dumps(read_all(json.load(f))))


@pytest.fixture(scope="module")
def tmp(tmp_path_factory):
    return str(tmp_path_factory.mktemp("kde_scales"))


@functools.lru_cache(maxsize=None)
def pictures(build, tmp):
    payloads = [c[3] for c in cases(build)]
    if build == "current":
        return read_all(payloads)
    path = os.path.join(tmp, f"{build}.json")
    with open(path, "w") as f:
        json.dump(payloads, f)
    return earlier_kit.run_json(f"import test_kde_scales as t; t.read_all_from({path!r})", build)


def counts_of(heights, n):
    """Bar lengths back to counts: they are in proportion, n in all."""
    h = np.array(heights)
    return np.rint(h / h.sum() * n).astype(int).tolist() if h.sum() > 0 else [0] * len(h)


def numpy_counts(p, bins=10):
    """numpy's counts of each series over the padded range the chart bins."""
    x = np.array(p["x"])
    mn, mx = float(x.min()), float(x.max())
    pad = 0.12 * (mx - mn)
    labels = np.array(p.get("categories", ["a"] * len(x)))
    return [np.histogram(x[labels == g], bins, range=(mn - pad, mx + pad))[0].tolist()
            for g in dict.fromkeys(labels.tolist())]


def apart(a, b):
    """How far two pictures lie apart, in pixels; None when they differ in their elements."""
    if [t for t, _ in a] != [t for t, _ in b] or any(len(u) != len(v) for (_, u), (_, v) in zip(a, b)):
        return None
    return max((abs(p - q) for (_, u), (_, v) in zip(a, b) for p, q in zip(u, v)), default=0.0)


@pytest.mark.parametrize("build", BUILDS)
def test_density_pictures_are_the_same_at_every_scale(build, tmp):
    wrong = []
    base = {}
    for (variant, what, scale, p), (shapes, bars) in zip(cases(build), pictures(build, tmp)):
        if variant == "histogram":
            want = numpy_counts(p)
            got = [counts_of(h, sum(w)) for h, w in zip(np.array_split(bars, len(want)), want)]
            if got != want:
                wrong.append(f"{what} x {scale:g}: bars count {got}, numpy {want}")
        if scale == 1.0:
            assert shapes, what
            base[what] = (shapes, numpy_counts(p) if variant == "histogram" else None)
            continue
        ref, counts = base[what]
        # (a value on a bin edge at one scale may lie beside it at another:
        # its y scale may then differ with its bars)
        if counts is not None and numpy_counts(p) != counts:
            continue
        d = apart(ref, shapes)
        if d is None or d > 1.0:
            wrong.append(f"{what} x {scale:g}: " + ("other elements" if d is None else f"{d:.2f} px apart"))
    assert not wrong, f"{len(wrong)} pictures differ, e.g. " + "; ".join(wrong[:6])


# Every column of iris spread over a range wider than the largest double.
@pytest.mark.parametrize("build", BUILDS)
@pytest.mark.parametrize("bins", [10, 12])
def test_density_histogram_wider_than_the_largest_double(build, bins, tmp):
    iris = datasets.load_iris()
    payloads, wants = [], []
    for j, col in enumerate(iris.feature_names):
        x = iris.data[:, j]
        mid, half = (x.max() + x.min()) / 2, (x.max() - x.min()) / 2
        w = (x - mid) / half * 1.6e308
        payloads.append({"x": w.tolist(), "variant": "histogram", "bins": bins})
        # numpy over the same bins at a quarter scale, where nothing of its
        # own passes the largest double; the padded ends are held at it
        lo, hi = float(w.min()), float(w.max())
        pad = 0.12 * min(hi - lo, BIG)
        wants.append((col, np.histogram(w / 4, bins, range=(max(lo - pad, -BIG) / 4,
                                                            min(hi + pad, BIG) / 4))[0].tolist()))
    if build == "current":
        pages = hist_kit.read_pages(payloads, "kde")
    else:
        path = os.path.join(tmp, f"wide_{build}_{bins}.json")
        with open(path, "w") as f:
            json.dump(payloads, f)
        pages = earlier_kit.run_json(f"import hist_kit; hist_kit.read_pages_from({path!r}, 'kde')", build)
    for (col, want), [(_, heights)] in zip(wants, pages):
        assert counts_of(heights, sum(want)) == want, (col, heights)


def drawn_points(page):
    """[(x, y)] of every curve and area point and bar top, and the x of each
    curve's points."""
    root = svg_of(page)
    points, curves = [], []
    for e in root.iter():
        if e.tag.endswith("rect") and e.get("rx") == "1":
            points.append((float(e.get("x")), float(e.get("y"))))
        text = e.get("points") or (e.get("d") if e.tag.endswith("path") else None)
        if text is None:
            continue
        nums = [float(v) for v in NUMBER.findall(text)]
        pairs = list(zip(nums[::2], nums[1::2]))
        points += pairs
        if e.get("points"):
            curves.append([x for x, _ in pairs])
    return points, curves


def read_points(payloads):
    return [drawn_points(korvanth._korv_call("kde", json.dumps(p))) for p in payloads]


def read_points_from(path):
    with open(path) as f:
        print(json.dumps(read_points(json.load(f))))


# The one-dimensional variants of iris sepal length spread over a range wider
# than the largest double: the curves run across the plot, inside it.
@pytest.mark.parametrize("build", BUILDS)
def test_density_curves_over_a_range_wider_than_the_largest_double(build, tmp):
    iris = datasets.load_iris()
    x = iris.data[:, 0]
    w = ((x - (x.max() + x.min()) / 2) / ((x.max() - x.min()) / 2) * 1.6e308).tolist()
    labels = [f"g{int(g)}" for g in iris.target]
    flat = [v for v in VARIANTS["current" if build == "current" else "earlier"] if v not in ("contour", "levels")]
    payloads = [dict({"x": w, "variant": v}, **({"categories": labels} if grouped else {}))
                for v in flat for grouped in (False, True)]
    if build == "current":
        drawn = read_points(payloads)
    else:
        path = os.path.join(tmp, f"wide_curves_{build}.json")
        with open(path, "w") as f:
            json.dump(payloads, f)
        drawn = earlier_kit.run_json(f"import test_kde_scales as t; t.read_points_from({path!r})", build)
    for p, (points, curves) in zip(payloads, drawn):
        what = (p["variant"], "categories" in p)
        right = 56 + (704 if "categories" in p else 824)
        assert points and all(56 <= px <= right and 42 <= py <= 368 for px, py in points), what
        assert min(py for _, py in points) <= 43, what  # the tallest reaches the top
        for xs in curves:
            assert xs[0] == 56 and xs[-1] == right and all(a < b for a, b in zip(xs, xs[1:])), what
