"""Every value axis writes its ticks in one form, each tick within a
twentieth of a step of the value its place on the axis stands for, and no
number text on the page runs to 25 digits, reads "NaN" or "inf" or is a
saturated integer: the example of each variant of the families below at
x 1, 1e-2, 1e-6, 1e9 and stretched to +-1.7e308, a few pages at the edges
of the double range, in this module and in both earlier builds."""
import functools
import math
import re

import pytest

import catalog_kit
import earlier_kit
import test_value_spans as spans
from pagekit import NS, call_chart, svg_of

# family -> variants (None: every variant of the family)
FAMILIES = {"lollipop": None, "eventplot": None, "kde": None, "ridgeline": None, "bar": None, "boxplot": None,
            "violin": None, "line": None, "dumbbell": None, "gantt": None, "radar": None, "plot_web": {"scatter"},
            "correlogram": {"mixed", "text", "number"}, "funnel": {"compare"}}
SCALES = (1, 1e-2, 1e-6, 1e9, "stretched")
# Tick labels written without a tick class, by their fill: the earlier
# build's horizontal lollipop ticks, the web scatter's, the radar's rings
# and the waterfall's value axis.
TICK_FILLS = {"lollipop": {"#9ca3af"}, "plot_web": {"#334155"}, "radar": {"#6b7280"}, "waterfall": {"#6b7280"}}
NUMBER = re.compile(r"^(-?\d+(?:\.(\d+))?(?:e-?\d+)?)([kMBT]?)$")
UNITS = {"": 1.0, "k": 1e3, "M": 1e6, "B": 1e9, "T": 1e12}
BAD = re.compile(r"\d{25,}|(?<![A-Za-z])(?:nan|inf)(?![A-Za-z])|2147483647|4294967295|9223372036854775807"
                 r"|18446744073709551615|184467440737095516", re.I)
BIG = 1.7e308


def value_of(text):
    m = NUMBER.match(text)
    return None if m is None else float(m.group(1)) * UNITS[m.group(3)]


def form_of(text):
    """"sci" for an exponent, "unit" for a k/M/B/T text, else its decimals."""
    m = NUMBER.match(text)
    if "e" in m.group(1):
        return "sci"
    if m.group(3):
        return "unit " + m.group(3)
    return len(m.group(2) or "")


def one_form(texts):
    """All ticks but 0 in one run of decimals, or all in one unit of the
    compact form (or its exponents), with two decimals below a thousand."""
    forms = {form_of(t) for t in texts if value_of(t) != 0}
    if len(forms) <= 1:
        return True
    if len(forms - {2}) == 1 and forms - {2} <= {"unit k", "unit M", "unit B", "unit T", "sci"}:
        return all(abs(value_of(t)) < 1000 for t in texts if form_of(t) == 2)
    return False


def tick_axes(root, family=""):
    """[(tick class, [(place, text)])] of every numeric axis: x ticks share
    their y and are placed by x, y ticks share their x and are placed by y."""
    classed, loose = {}, []
    for e in root.iter(NS + "text"):
        text = "".join(e.itertext()).strip()
        cls = e.get("class") or ""
        if cls in ("zk-xt", "zk-yt"):
            key = (cls, e.get("y") if cls == "zk-xt" else e.get("x"))
            classed.setdefault(key, []).append((e, text))
        elif e.get("fill") in TICK_FILLS.get(family, ()) and value_of(text) is not None:
            loose.append((e, text))
    axes = []
    for (cls, _), ticks in classed.items():
        axes.append((cls, [(float(e.get("x" if cls == "zk-xt" else "y")), t) for e, t in ticks]))
    # loose ticks: those sharing a y are an x axis, the rest y axes by their x
    by_y = {}
    for e, t in loose:
        by_y.setdefault(e.get("y"), []).append((e, t))
    rest = {}
    for ticks in by_y.values():
        if len(ticks) >= 3:
            axes.append(("x", [(float(e.get("x")), t) for e, t in ticks]))
        else:
            for e, t in ticks:
                rest.setdefault(e.get("x"), []).append((float(e.get("y")), t))
    axes += [("y", ticks) for ticks in rest.values() if len(ticks) >= 3]
    return [(cls, ticks) for cls, ticks in axes
            if len(ticks) >= 3 and all(value_of(t) is not None for _, t in ticks)]


def runs(ticks):
    """The ticks in order of place, cut where their values turn (the two
    mirrored halves of a pyramid's axis are two runs)."""
    ticks = sorted(ticks)
    out, run, sign = [], [ticks[0]], 0
    for p, t in ticks[1:]:
        d = value_of(t) - value_of(run[-1][1])
        s = (d > 0) - (d < 0)
        if s == 0 or (sign and s != sign):
            out.append(run)
            run = [] if s == 0 else [run[-1]]
            s = 0
        sign = s
        run.append((p, t))
    return [r for r in out + [run] if len(r) >= 3]


def misplaced(run):
    """Ticks of a run that stand more than a twentieth of a step from the
    line through the run: the ticks stand at equal parts of their axis, so
    the k-th tick's value lies on a line in k."""
    size = max(abs(value_of(t)) for _, t in run) or 1.0
    vs = [value_of(t) / size for _, t in run]  # (past 1e308 the squares would overflow)
    n = len(run)
    mk, mv = (n - 1) / 2, sum(vs) / n
    step = sum((k - mk) * (v - mv) for k, v in enumerate(vs)) / sum((k - mk) ** 2 for k in range(n))
    tolerance = abs(step) / 20 * (1 + 1e-9)
    return [t for k, ((_, t), v) in enumerate(zip(run, vs)) if abs(v - (mv + step * (k - mk))) > tolerance]


def page_faults(page, family=""):
    if "<svg" not in page:
        return []
    root = svg_of(page)
    out = []
    for cls, ticks in tick_axes(root, family):
        texts = [t for _, t in sorted(ticks)]
        if not one_form(texts):
            out.append(f"{cls} ticks in more than one form: {texts}")
        if any(re.fullmatch(r"-0(?:\.0*)?", t) for t in texts):
            out.append(f"{cls} ticks read a minus zero: {texts}")
        # (a mirrored axis, a pyramid's, writes each value twice)
        if max(texts.count(t) for t in texts) > 2:
            out.append(f"{cls} ticks repeat: {texts}")
        for run in runs(ticks):
            off = misplaced(run)
            if off:
                out.append(f"{cls} ticks off their places: {off} of {[t for _, t in run]}")
    shown = ["".join(e.itertext()) for e in root.iter(NS + "text")]
    shown += [v for e in root.iter() for k, v in e.attrib.items() if k.startswith("data-kv-")]
    bad = [s[:40] for s in shown if BAD.search(s)]
    if bad:
        out.append(f"texts read {bad[:3]}")
    return out


@functools.lru_cache(maxsize=None)
def scaled_cases():
    """(id, call, payload) of every example row of the families at every scale."""
    out = []
    for f, v in catalog_kit.rows():
        if f not in FAMILIES or (FAMILIES[f] is not None and v not in FAMILIES[f]):
            continue
        call, p = catalog_kit.demo_call(f, v)
        for scale in SCALES:
            payload = p if scale == 1 else spans.pair(p, scale)[1]
            out.append((f"{f}/{v} x{scale}", call, payload))
    return out


def _populations():
    names = ["China", "India", "United States", "Indonesia", "Brazil", "Pakistan", "Nigeria", "Bangladesh"]
    return names, [1318683096, 1110396331, 301139947, 223547000, 190010647, 169270617, 135031164, 150448339]


# Pages at the edges of the double range and of real data: (id, call,
# payload, the longest tick text the page may write).
EDGE_CASES = [
    ("cleveland lollipop of populations", "lollipop",
     {"labels": _populations()[0], "values": _populations()[1], "variant": "cleveland"}, 8),
    ("ridgeline of GDPs", "ridgeline",
     {"values": [1.4486555277606e13, 1.2e13, 9.8e12, 1.1e13, 2.1e12, 3.3e12, 2.9e12, 4.0e12],
      "categories": ["US"] * 4 + ["UK"] * 4}, 8),
    ("population pyramid of hundredths", "bar",
     {"variant": "population_pyramid", "labels": ["0-9", "10-19", "20-29", "30-39"],
      "series": [[0.22, 0.18, 0.12, 0.055], [0.21, 0.17, 0.13, 0.06]], "series_names": ["M", "F"]}, 8),
    ("web scatter near 1e300", "plot_web",
     {"x": [1e300, 2e300, 3e300, 5e300], "y": [1, 2, 3, 4], "labels": list("abcd")}, 10),
    ("web scatter across the double range", "plot_web",
     {"x": [-BIG, 0.0, BIG], "y": [-BIG, 1.0, BIG], "labels": list("abc")}, 10),
    ("web scatter of a zero tick", "plot_web", {"x": [0, 2.5, 10], "y": [0, 1, 2], "labels": list("abc")}, 10),
    ("correlogram of 1e308 cells", "correlogram",
     {"variant": "mixed", "labels": ["a", "b", "c"], "matrix": [[1e308, 1, -1e308], [1, 1e308, 0], [-1e308, 0, 1]]},
     None),
    ("radar rings of quarters", "radar",
     {"axes": ["a", "b", "c", "d"], "series": [[12.5, 3, 7, 9]], "series_names": ["s"]}, None),
    ("compare funnel near 1e308", "funnel",
     {"variant": "compare", "series": [[1.0, 1e308, 1e300], [1e308, 1e308, 1e308]], "series_names": ["a", "b"],
      "text_info": "value+percent_initial+percent_total"}, None),
    # subnormal values: a fifth of 5e-324 is no double of its own
    *[(f"{call} of subnormal values", call, payload, 12) for call, payload in [
        ("build_bar_chart", {"labels": list("abc"), "values": [5e-324, -5e-324, 0.0]}),
        ("build_hbar", {"labels": list("abc"), "values": [5e-324, -5e-324, 0.0]}),
        ("build_multiline_chart", {"x_labels": list("abc"), "series": [[1e-320, 3e-321, -2e-321]],
                                   "series_names": ["s"]}),
        ("build_grouped_bar", {"labels": list("abc"), "series": [[5e-324, -5e-324, 0.0]] * 2,
                               "series_names": ["s", "t"]}),
        ("build_stacked_bar", {"labels": list("abc"), "series": [[1e-320, 3e-321, -2e-321]] * 2,
                               "series_names": ["s", "t"]}),
        ("bar", {"variant": "grouped_stacked", "labels": list("abc"), "series": [[5e-324, -5e-324, 0.0]] * 2,
                 "series_names": ["s", "t"], "offset_groups": ["g", "h"]}),
    ]],
    # a running total through a million: "900000" beside "1.20M" read as two scales
    *[(f"{v} waterfall through a million", "waterfall",
       {"variant": v, "labels": list("abcd"), "values": [400000, 600000, -200000, 1000000]}, 8)
      for v in ("basic", "horizontal")],
    # the second sixth of -0.2 .. 1 is -2.8e-17, which reads 0
    ("line of a tick a rounding off 0", "build_multiline_chart",
     {"x_labels": list("abc"), "series": [[-0.2, 1.0, 0.5]], "series_names": ["s"]}, 8),
    ("compare funnel of a tiny first stage", "funnel",
     {"variant": "compare", "series": [[1e-300, 1e308], [2.0, 1.0]], "series_names": ["a", "b"],
      "text_info": "value+percent_previous"}, None),
]


def edge_faults(call, payload, longest):
    page = call_chart(call, payload)
    out = page_faults(page, call)
    if "<svg" in page and longest is not None:
        long = [t for _, ticks in tick_axes(svg_of(page), call) for _, t in ticks if len(t) > longest]
        if long:
            out.append(f"tick texts longer than {longest}: {long}")
    return out


def all_faults():
    """{case: faults} of every case drawn with the module at hand."""
    found = {}
    for what, call, payload in scaled_cases():
        f = page_faults(call_chart(call, payload), what.split("/")[0])
        if f:
            found[what] = f
    for what, call, payload, longest in EDGE_CASES:
        f = edge_faults(call, payload, longest)
        if f:
            found[what] = f
    return found


def test_the_cases_reach_every_family_and_scale():
    seen = {c[0].split("/")[0] for c in scaled_cases()}
    assert seen == set(FAMILIES)


@pytest.mark.parametrize("what,call,payload", scaled_cases(), ids=[c[0] for c in scaled_cases()])
def test_scaled_examples_write_one_form_an_axis_at_their_places(what, call, payload):
    assert page_faults(call_chart(call, payload), what.split("/")[0]) == []


@pytest.mark.parametrize("what,call,payload,longest", EDGE_CASES, ids=[c[0] for c in EDGE_CASES])
def test_edge_pages_write_numbers_that_read_as_theirs(what, call, payload, longest):
    assert edge_faults(call, payload, longest) == []


@pytest.mark.parametrize("which", earlier_kit.FILES)
def test_earlier_builds_write_ticks_alike(which):
    code = "import json, test_tick_forms as t; print(json.dumps(t.all_faults()))"
    assert earlier_kit.run_json(code, which) == {}


# --- the checks themselves ----------------------------------------------------


@pytest.mark.parametrize("texts,one", [
    (["0.00", "263736619.20", "527473238.40", "1.32B"], False),
    (["-520000000.00", "1386666k", "3293333k"], False),
    (["0.00", "0.06", "0.11"], True),
    (["-520M", "1.39B", "3.29B"], False),
    (["-0.52B", "1.39B", "3.29B"], True),
    (["-1k", "-500.00", "0.00", "500.00", "1k"], True),
    (["0", "5.5e-6", "1.10e-5"], True),
    (["0.000", "0.055", "0.110"], True),
    (["30.0", "184.0", "1.90"], False),
])
def test_one_form_tells_mixed_axes(texts, one):
    assert one_form(texts) is one


@pytest.mark.parametrize("texts,off", [
    (["0.00", "0.06", "0.11", "0.17", "0.22"], ["0.06", "0.17"]),  # 0.055 steps
    (["0.000", "0.055", "0.110", "0.165", "0.220"], []),
])
def test_misplaced_ticks_are_found(texts, off):
    assert misplaced([(100.0 * k, t) for k, t in enumerate(texts)]) == off
