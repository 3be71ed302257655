"""Chart methods that read a correlation or a fitted line off a chart's
points, on a page past its budget that draws a sample of them: the sample
keeps each axis's ends, so its own correlation and fit lean on the whole's
extremes; the badge and the line are the whole data's, read in a headless
browser against numpy of the whole payload, in both builds."""
import json
import math
import re

import numpy as np
import pytest

from test_thinned_methods import BUILDS, C, CHILD, HAVE_BROWSER, SVG, child, fnum

import xml.etree.ElementTree as ET

N = 1_000_000


def pairs(method):
    """A cloud of y rising along x. For the correlation, two points far
    above and below it at mid x take half of y's variance: the sample keeps
    them (each end of y) among some 4 % of the rest, where they take nearly
    all of it (r 0.70 of the whole, about 0.2 of the sample)."""
    rng = np.random.default_rng(11)
    x = np.arange(N, dtype=float)
    y = x / N + 0.1 * rng.standard_normal(N)
    if method == "correlation_badge":
        m = math.sqrt(N * y.var() / 2)
        y[N // 2], y[N // 2 + 1] = y.mean() + m, y.mean() - m
    return [float(v) for v in x], [round(float(v), 4) for v in y]


def payloads():
    out = {}
    for method in ("correlation_badge", "scatter_regression"):
        x, y = pairs(method)
        out[f"bubble/labeled {method}"] = {"variant": "labeled", "x": x, "y": y,
                                           "sizes": [1.0 + i % 50 for i in range(N)]}
        out[f"scatter/basic {method}"] = {"variant": "basic", "x": x, "y": y}
    return out


# (build, family, payload, method, arguments)
CASES = [(b, f, f"{k} {m}", m, a) for b in BUILDS for f, k in (("bubble", "bubble/labeled"), ("scatter", "scatter/basic"))
         for m, a in (("correlation_badge", [C]), ("scatter_regression", [C, 2.0]))]


@pytest.fixture(scope="module")
def drawn():
    out = {}
    p = payloads()
    for build in BUILDS:
        cases = [["/".join((b, k, m)), f, k, m, a] for b, f, k, m, a in CASES if b == build]
        out.update(child(CHILD, build, json.dumps({"payloads": p, "cases": cases})))
    return out


class Points:
    def __init__(self, text):
        self.root = ET.fromstring(text)
        self.all = list(self.root.iter())
        self.points = [e for e in self.all if e.tag == SVG + "circle" and e.get("data-idx") is not None
                       and e.get("data-x") is not None and e.get("data-y") is not None]
        if not self.points:
            return
        # pixels from values, per axis
        d = np.array([[fnum(e.get("data-x")), fnum(e.get("cx")), fnum(e.get("data-y")), fnum(e.get("cy"))]
                      for e in self.points])
        self.px = np.polyfit(d[:, 0], d[:, 1], 1)
        self.py = np.polyfit(d[:, 2], d[:, 3], 1)


@pytest.mark.skipif(not HAVE_BROWSER, reason="no chromium to run the page scripts")
@pytest.mark.parametrize("build,family,key,method,args", CASES, ids=["/".join(c[:4]) for c in CASES])
def test_a_sampled_page_draws_the_whole_pairs_fit(drawn, build, family, key, method, args):
    page = drawn.get("/".join((build, key, method)))
    if page is None:
        pytest.skip(f"{method} finds no point marks on the {build} build's {key} page")
    d = Points(page)
    if not d.points:
        pytest.skip(f"the {build} build's {key} points carry no values: {method} reads none of them")
    assert 0 < len(d.points) < N, "the page is not a sample of its points"
    x, y = (np.array(v) for v in pairs(method))
    if method == "correlation_badge":
        want = float(np.corrcoef(x, y)[0, 1])
        (got,) = [t.text for t in d.all if t.tag == SVG + "text" and t.text and t.text.startswith("r = ")]
        assert float(got[4:]) == pytest.approx(want, abs=0.0051), f"{got}, the whole's r = {want:.4f}"
        return
    # The sample's own fit is the whole's within a pixel or so (it is most
    # of a random sample): the line is read against the whole's fit at its
    # ends, on the page's own axes.
    slope, icept = np.polyfit(x, y, 1)
    lines = [e for e in d.all if e.tag == SVG + "line" and (e.get("stroke") or "").lower() == C]
    assert len(lines) == 1
    ln = lines[0]
    for ex, ey in (("x1", "y1"), ("x2", "y2")):
        at = (fnum(ln.get(ex)) - d.px[1]) / d.px[0]
        want = d.py[0] * (slope * at + icept) + d.py[1]
        assert abs(fnum(ln.get(ey)) - want) <= 1.5, f"{ey} {ln.get(ey)}, the whole's fit at {want:.1f}"
