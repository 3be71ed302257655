"""Chart methods whose page script computes from the marks, on a page past
its budget: the page draws each pixel column's first, last, least and
greatest item, and every number or line such a script draws is the whole
data's, read in a headless browser (the exported SVG is the page once its
scripts have run) against numpy of the whole payload.

The methods are every Chart method of the current build that draws on the
chart's data marks (on a page with none it says "draws on ..."), each
measured (MEASURED), named in SKIP with why, or in KNOWN (strict xfails,
not mended yet). Bars of 10^5 items and a line of 3 x 10^5 points (a line
of 10^5 fits its budget), with data whose kept marks differ from the whole
(noisy values, whose columns' extremes spread wider than the data; sorted
values; one large item last; missing values), in both builds.

CI takes every STRIDE-th case (offsets moved by KORV_SWEEP_SEED);
KORV_SWEEP_WHOLE=1 takes them all."""
import json
import math
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

import numpy as np
import pytest

import earlier_kit
import korvanth

HERE = os.path.dirname(os.path.abspath(__file__))
BUILDS = {"current": os.path.dirname(os.path.abspath(korvanth.__file__)), "earlier": earlier_kit.module_dir()}
HAVE_BROWSER = bool(shutil.which("chromium") or shutil.which("chromium-browser") or os.environ.get("KORV_CHROMIUM"))
WHOLE = os.environ.get("KORV_SWEEP_WHOLE") == "1"
SEED = int(os.environ.get("KORV_SWEEP_SEED", "0"))
STRIDE = 1 if WHOLE else 8
SVG = "{http://www.w3.org/2000/svg}"
C = "#123456"  # the colour each method draws in, to find its marks

SIZES = {"bar": 100_000, "line": 300_000}


def data(kind, n):
    """The values of a case, None where missing."""
    rng = np.random.default_rng(7)
    v = 100 + 30 * rng.standard_normal(n)
    if kind == "sorted":
        v = np.sort(np.abs(v))
    elif kind == "large_last":
        v = np.abs(v)
        v[-1] = 2 * v.max()
    v = [round(float(x), 2) for x in np.abs(v)]
    if kind == "missing":
        for i in range(0, n, 7):
            v[i] = None
    return v


DATA = ("noisy", "sorted", "large_last", "missing")


def payload(family, kind):
    n = SIZES[family]
    p = {"labels": [f"L{i}" for i in range(n)], "values": data(kind, n)}
    if family == "line":
        p["variant"] = "basic"
    return p


# Every Chart method that draws on the chart's data marks, as the build
# says on a page with none; the first value tried for each required
# parameter that takes it.
POPULATION = r"""
import json, os, sys, tempfile, korvanth
docs = [r for r in json.loads(korvanth._docs_json()) if r["category"] == "chart_method"]
err = tempfile.TemporaryFile()
os.dup2(err.fileno(), 2)
out, given = [], {}
for r in docs:
    m = getattr(korvanth.Chart, r["name"], None)
    sig = getattr(m, "__text_signature__", None)
    if not sig:
        continue
    needed = [p for p in sig[1:-1].split(", ")[1:] if "=" not in p and not p.startswith(("*", "/"))]
    for tried in ([1] * len(needed), ["a"] * len(needed)):
        err.seek(0); err.truncate()
        try:
            m(korvanth.Chart(""), *tried)
        except Exception:
            continue
        err.seek(0)
        said = err.read().decode()
        if ": draws on " in said:
            out.append(r["name"])
            given[r["name"]] = tried
        break
# the methods that draw on each family's marks (the earlier build adds its
# script without a word where it finds none)
small = {f: korvanth.Chart(korvanth._korv_call(f, json.dumps(p))) for f, p in json.loads(sys.argv[1]).items()}
draws = {f: [m for m in out if getattr(korvanth.Chart, m)(c, *given[m]).html != c.html] for f, c in small.items()}
print(json.dumps({"methods": out, "draws": draws}))
"""

CHILD = r"""
import json, os, sys, tempfile, korvanth
spec = json.loads(sys.stdin.read())
os.dup2(os.open(os.devnull, os.O_WRONLY), 2)
out = {}
pages = {}
folder = tempfile.mkdtemp()
for key, family, payload_key, method, args in spec["cases"]:
    if not hasattr(korvanth.Chart, method):
        continue
    if payload_key not in pages:
        pages[payload_key] = korvanth._korv_call(family, json.dumps(spec["payloads"][payload_key]))
    base = korvanth.Chart(pages[payload_key])
    c = getattr(base, method)(*args)
    if c.html == base.html:
        out[key] = None  # no marks it draws on
        continue
    path = os.path.join(folder, "p.svg")
    c.export_svg(path)
    with open(path, encoding="utf-8") as f:
        out[key] = f.read()
print(json.dumps(out))
"""


def child(code, build, stdin="", args=()):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([BUILDS[build], HERE]))
    p = subprocess.run([sys.executable, "-c", code, *args], input=stdin, capture_output=True, text=True, env=env,
                       timeout=1800)
    assert p.returncode == 0, p.stderr[-3000:]
    return json.loads(p.stdout.strip().splitlines()[-1])


# --- reading what a script drew -----------------------------------------------

def present(values):
    return np.array([v for v in values if v is not None], dtype=float)


def fnum(s, default=math.nan):
    try:
        return float(s)
    except (TypeError, ValueError):
        return default


class Drawn:
    """The exported page: its kept marks and the map from values to y."""

    def __init__(self, text):
        self.root = ET.fromstring(text)
        self.all = list(self.root.iter())
        self.bars = [e for e in self.all if e.tag == SVG + "rect" and e.get("data-idx") is not None
                     and e.get("data-v") is not None]
        z = [fnum(x, 0) for x in (self.root.get("data-zk") or "").split(",")]
        self.T, self.H = (z[1], z[3]) if len(z) == 4 else (36, 360)
        pts = []
        if self.bars:
            for e in self.bars:
                v = fnum(e.get("data-v"))
                if v > 0:
                    pts.append((v, fnum(e.get("y"))))
        else:
            for p in self.all:
                if p.tag == SVG + "polyline" and p.get("data-pts"):
                    vs = p.get("data-pts").split(",")
                    xy = p.get("points").split()
                    pts += [(fnum(v), fnum(q.split(",")[1])) for v, q in zip(vs, xy)]
        a = np.array([q for q in pts if math.isfinite(q[0]) and math.isfinite(q[1])])
        self.slope, self.icept = np.polyfit(a[:, 0], a[:, 1], 1)

    def y(self, v):
        return self.icept + self.slope * v

    def values(self):
        """The kept bars' values as the scripts read them (missing as 0)."""
        return [0.0 if math.isnan(fnum(e.get("data-v"))) else fnum(e.get("data-v")) for e in self.bars]

    def whole_index(self, e):
        return int(e.get("data-lbl")[1:])

    def coloured(self, tag, attr="fill"):
        return [e for e in self.all if e.tag == SVG + tag and (e.get(attr) or "").lower() == C]

    def texts(self, pattern):
        r = re.compile(pattern)
        return [t.text for t in self.all if t.tag == SVG + "text" and t.text and r.fullmatch(t.text)]


def near(got, want, tol, what):
    assert abs(got - want) <= tol, f"{what}: drawn {got}, the whole's {want}"


def px(d, got, want, what, tol=1.0):
    near(got, d.y(want), tol, what + " (px)")


def quantile(v, p):
    return float(np.quantile(v, p))


def fit(values):
    i = np.array([k for k, v in enumerate(values) if v is not None], dtype=float)
    v = present(values)
    k, c = np.polyfit(i, v, 1)
    return k, c, i[0], i[-1]


# Each reader: (drawn page, whole payload values) -> asserts.
def read_mean(d, w):
    assert d.texts(r"μ .*") == [f"μ {present(w).mean():.2f}"]


def read_median(d, w):
    assert d.texts(r"Med .*") == [f"Med {np.median(present(w)):.2f}"]


def read_stats_badge(d, w):
    g = next(e for e in d.all if e.get("class") == "zk-stats-badge")
    t = [e.text for e in g.iter(SVG + "text")]
    got = dict(zip(t[0::2], t[1::2]))
    v = present(w)
    assert got["n"] == str(len(v))
    for k, want in (("mean", v.mean()), ("median", np.median(v)), ("std", v.std()), ("min", v.min()),
                    ("max", v.max())):
        near(float(got[k]), want, 0.0051, k)


def read_sigma_bands(d, w):
    v = present(w)
    mean = next(e for e in d.all if e.get("class") == "zk-sigma-mean")
    band = next(e for e in d.all if e.get("class") == "zk-sigma-band")
    px(d, fnum(mean.get("y1")), v.mean(), "mean")
    top, h = fnum(band.get("y")), fnum(band.get("height"))
    ys = sorted([d.y(v.mean() + 2 * v.std()), d.y(v.mean() - 2 * v.std())])
    near(top, ys[0], 1.0, "band top (px)")
    near(top + h, ys[1], 1.0, "band foot (px)")


def band_of(d, low, high):
    (r,) = d.coloured("rect")
    top, h = fnum(r.get("y")), fnum(r.get("height"))
    near(top, d.y(high), 1.0, "band top (px)")
    near(top + h, d.y(low), 1.0, "band foot (px)")


def read_iqr_band(d, w):
    v = present(w)
    band_of(d, quantile(v, 0.25), quantile(v, 0.75))


def read_percentile_band(d, w):
    v = present(w)
    band_of(d, quantile(v, 0.10), quantile(v, 0.90))


def read_box_annotate(d, w):
    v = present(w)
    band_of(d, quantile(v, 0.25), quantile(v, 0.75))


def read_diff_from_mean(d, w):
    mean = present(w).mean()
    got = sorted(float(t) for t in d.texts(r"[+-]\d+\.\d"))
    want = sorted(x - mean for x in d.values())
    assert len(got) == len(want)
    assert max(abs(a - b) for a, b in zip(got, want)) <= 0.051, "labels of the kept part's mean"


def read_pct_of_total(d, w):
    tot = present(w).sum()
    got = sorted(float(t[:-1]) for t in d.texts(r"\d+\.\d+%"))
    want = sorted(x / tot * 100 for x in d.values())
    assert len(got) == len(want)
    assert max(abs(a - b) for a, b in zip(got, want)) <= 0.000051, "shares of the kept part's total"


def styled_fill(e):
    m = re.search(r"fill:\s*([^;!]+)", e.get("style") or "")
    return m.group(1).strip() if m else None


def read_outliers(d, w):
    v = present(w)
    mean, sd = v.mean(), v.std()
    marks = d.bars
    got = {e.get("data-idx") for e in marks if (styled_fill(e) or "").lower() in (C, "rgb(18, 52, 86)")}
    want = {e.get("data-idx") for e, x in zip(marks, d.values()) if abs(x - mean) / sd > 2.0}
    assert got == want, f"{len(got)} marked, the whole's {len(want)}"


def read_zscore_heat(d, w):
    v = present(w)
    mean, sd = v.mean(), v.std()
    for e, x in zip(d.bars, d.values()):
        t = max(-2, min(2, (x - mean) / sd)) / 2
        k = round(abs(t) * 255)
        want = (255, 255 - k, 255 - k) if t >= 0 else (255 - k, 255 - k, 255)
        got = tuple(int(c) for c in re.findall(r"\d+", styled_fill(e)))
        assert max(abs(a - b) for a, b in zip(got, want)) <= 1, (e.get("data-lbl"), got, want)


def read_trendline(d, w):
    k, c, i0, i1 = fit(w)
    (ln,) = d.coloured("line", "stroke")
    px(d, fnum(ln.get("y1")), c + k * i0, "trend start")
    px(d, fnum(ln.get("y2")), c + k * i1, "trend end")


def read_forecast_line(d, w):
    k, c, _, i1 = fit(w)
    dots = d.coloured("circle")
    assert len(dots) == 3
    for p, e in enumerate(dots, 1):
        px(d, fnum(e.get("cy")), c + k * (i1 + p), f"forecast {p}")


def read_cumulative_line(d, w):
    v = np.array([0.0 if x is None else x for x in w])
    run = np.cumsum(v)
    dots = d.coloured("circle")
    assert len(dots) == len(d.bars)
    for e, b in zip(dots, d.bars):
        near(fnum(e.get("cy")), d.T + d.H - run[d.whole_index(b)] / run[-1] * d.H, 1.0, b.get("data-lbl"))


def read_rank_badges(d, w):
    order = sorted(range(len(w)), key=lambda i: (-(w[i] if w[i] is not None else -math.inf), i))
    by_mid = {round(fnum(b.get("x")) + fnum(b.get("width")) / 2, 2): b for b in d.bars}
    ranks = [t for t in d.texts(r"\d+") if t in ("1", "2", "3")]
    dots = d.coloured("circle")
    assert len(dots) == len(ranks) == 3
    for rank, e in zip(ranks, dots):
        b = by_mid[round(fnum(e.get("cx")), 2)]
        assert d.whole_index(b) == order[int(rank) - 1], f"badge {rank} on {b.get('data-lbl')}"


def read_delta_labels(d, w):
    want = []
    for b in d.bars:
        i = d.whole_index(b)
        if i and w[i - 1] not in (None, 0) and w[i] is not None:
            want.append((w[i] - w[i - 1]) / abs(w[i - 1]) * 100)
    got = sorted(float(t[:-1]) for t in d.texts(r"[+-]\d+\.\d%"))
    assert len(got) == len(want)
    assert max(abs(a - b) for a, b in zip(got, sorted(want))) <= 0.051


def read_pareto_marker(d, w):
    v = np.array([0.0 if x is None else x for x in w])
    order = sorted(range(len(v)), key=lambda i: (-v[i], i))
    run = np.cumsum(v[order])
    cut = order[int(np.searchsorted(run / run[-1] * 100, 80.0))]
    (ln,) = [e for e in d.all if e.tag == SVG + "line" and (e.get("stroke") or "").lower() == C]
    x = fnum(ln.get("x1"))
    b = min(d.bars, key=lambda b: abs(fnum(b.get("x")) + fnum(b.get("width")) - x))
    assert d.whole_index(b) == cut, f"marker at {b.get('data-lbl')}, the whole's cut L{cut}"


# method: (arguments, reader)
MEASURED = {
    "mean": ((C,), read_mean),
    "median": ((C,), read_median),
    "stats_badge": ((C,), read_stats_badge),
    "sigma_bands": ((2.0, C), read_sigma_bands),
    "iqr_band": ((C,), read_iqr_band),
    "percentile_band": ((10, 90, C), read_percentile_band),
    "box_annotate": ((C,), read_box_annotate),
    "diff_from_mean": ((), read_diff_from_mean),
    "pct_of_total": ((4,), read_pct_of_total),
    "outliers": ((2.0, C), read_outliers),
    "zscore_heat": ((), read_zscore_heat),
    "trendline": ((C,), read_trendline),
    "forecast_line": ((3, C), read_forecast_line),
    "cumulative_line": ((C,), read_cumulative_line),
    "rank_badges": ((3, C), read_rank_badges),
    "delta_labels": ((), read_delta_labels),
    "pareto_marker": ((80.0, C), read_pareto_marker),
}

# Not mended yet (a method, or a method on one kind of data): what the page
# would need to carry.
KNOWN = {
}

# Methods of the population this sweep does not measure, with why.
SKIP = {
    "hline": "draws at the caller's value: no statistic of the marks",
    "grid_at": "draws at the caller's value: no statistic of the marks",
    "reference_band": "draws between the caller's values: no statistic of the marks",
    "highlight_range": "spans the caller's indices: no statistic of the marks",
    "annotate_gap": "joins the caller's two indices: no statistic of the marks",
    "error_bars": "draws the caller's spread on each bar: no statistic of the marks",
    "value_labels": "writes each drawn bar's own value",
    "dim_above": "dims each drawn mark by the caller's threshold",
    "dim_below": "dims each drawn mark by the caller's threshold",
    "cut_bars": "breaks each drawn bar at the caller's step",
    "log_scale": "re-plots the drawn bars on a log axis from their own least and greatest, which the page "
                 "keeps (each column's least and greatest)",
    "annotate_max": "marks the greatest drawn value: each pixel column keeps its greatest, so it is the whole's",
    "annotate_min": "marks the least drawn value: each pixel column keeps its least, so it is the whole's",
    "growth_badge": "reads the first and last items, which the page keeps",
    "fill_between": "fills under the drawn line: no statistic",
    "moving_average": "a window of the caller's length over neighbouring items: the page holds each pixel "
                      "column's extremes, and every window's mean would carry the whole series",
    "rolling_median": "a window over neighbouring items, as moving_average",
    "rolling_std_band": "a window over neighbouring items, as moving_average",
    "change_points": "differences between neighbouring items, most of which are not drawn",
    "turning_points": "compares each item with its neighbours, most of which are not drawn",
    "threshold_crossings": "a marker between each pair of neighbouring items that crosses: the whole's "
                           "crossings inside a pixel column are more than the page draws",
    "cluster": "groups drawn marks by distance: points pages, sampled, are not this sweep's bars and line",
    "correlation_badge": "draws on point marks: measured on sampled points in test_thinned_point_methods.py",
    "scatter_regression": "draws on point marks: measured on sampled points in test_thinned_point_methods.py",
}


SMALL = {"bar": {"labels": ["a", "b", "c", "d"], "values": [3, 12, 4, 7]},
         "line": {"variant": "basic", "labels": ["a", "b", "c", "d"], "values": [1, 4, 2, 5]}}


@pytest.fixture(scope="module")
def population():
    return child(POPULATION, "current", args=[json.dumps(SMALL)])


def test_every_method_that_reads_the_marks_is_measured_or_named(population):
    heads = set(population["methods"])
    assert heads, "no method says it draws on the chart's marks"
    aliases = {a for r in json.loads(korvanth._docs_json()) for a in r.get("aliases", [])}
    unnamed = heads - set(MEASURED) - set(SKIP) - aliases
    assert not unnamed, f"methods that read the marks, neither measured nor skipped: {sorted(unnamed)}"
    assert not (set(MEASURED) | set(SKIP)) - heads, "a named method that reads no marks"
    assert {k if isinstance(k, str) else k[0] for k in KNOWN} <= set(MEASURED)


CASES = [(build, family, kind, method) for build in BUILDS for family in SIZES for kind in DATA
         for method in MEASURED]
CHOSEN = [c for i, c in enumerate(CASES) if (i + SEED) % STRIDE == 0]


@pytest.fixture(scope="module")
def drawn():
    """{case: exported svg, None where the method finds no marks}."""
    out = {}
    for build in BUILDS:
        cases = [c for c in CHOSEN if c[0] == build]
        payloads = {f"{f}/{k}": payload(f, k) for _, f, k, _ in cases}
        spec = {"payloads": payloads,
                "cases": [["/".join(c), c[1], f"{c[1]}/{c[2]}", c[3], list(MEASURED[c[3]][0])] for c in cases]}
        out.update(child(CHILD, build, json.dumps(spec)))
    return out


def marks(case):
    build, family, kind, method = case
    why = KNOWN.get(method) or KNOWN.get((method, kind))
    if why:
        return pytest.param(*case, marks=pytest.mark.xfail(strict=True, reason=why))
    return pytest.param(*case)


@pytest.mark.skipif(not HAVE_BROWSER, reason="no chromium to run the page scripts")
@pytest.mark.parametrize("build,family,kind,method", [marks(c) for c in CHOSEN])
def test_a_thinned_page_draws_the_whole_datas_statistic(population, drawn, build, family, kind, method):
    if method not in population["draws"][family]:
        pytest.skip(f"{method} draws on no mark of a {family} page")
    key = "/".join((build, family, kind, method))
    if key not in drawn:
        pytest.skip(f"the {build} build has no {method}")
    if drawn[key] is None:
        pytest.skip(f"{method} draws on no mark of a {family} page")
    d = Drawn(drawn[key])
    w = payload(family, kind)["values"]
    assert d.root.get("data-zk-whole"), "the page is drawn thinned"
    MEASURED[method][1](d, w)
