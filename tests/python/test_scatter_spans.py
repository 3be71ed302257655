"""Scatter-like charts (every scatter variant, bubbles, hexbins, scatter
matrices, ternary scatters) at the ends of the number line and on real data.

The catalog example of each row, its numbers multiplied by 1e-2 .. 1e-9 or
1e9, or stretched over +-1.7e308, draws its marks where the example itself
draws them (the same share of the plot, finite coordinates), and its ticks
read as distinct numbers in one form. On real data the ticks read back
within a twentieth of a step of where they stand.
"""
import json
import math
import re
from decimal import Decimal

import pytest

import catalog_kit
import korvanth
from pagekit import NS, call_chart as call, svg_of
from sign_sweep_kit import is_num
from test_axis_extremes import tick_texts, tick_value

LARGEST = 1.7976931348623157e308
# The numbers a family places on its axes where they are more than its x
# and y (ternary parts: their shares; a scatter matrix: its columns).
PLACED = {"scatter": ("x", "y", "series"), "splom": ("series",), "scatterternary": ("x", "y", "z")}
# Families of the catalog whose examples place points by x and y that the
# sweep does not apply to, and why; every other one is swept, so one added
# later is too.
NOT_SWEPT = dict.fromkeys(catalog_kit.SCRIPT_DRAWN, "a 3D scene the page's script draws: no svg marks")
NOT_SWEPT["joint"] = "a page of framed panels, each drawn by a family swept on its own"
# Cases that still fail, "family/variant xscale": the first fault each shows
# (in every build unless said). Mend the page, then drop its row.
KNOWN_FAULTS = {
    # current only
    # current only
    "plot_web/radial xhuge": "marks cover 0.00 of their share at x1",
}


def places_points(family, payload):
    """The example places points by its x and y (or by the family's own
    keys where it names them)."""
    if family in PLACED:
        return any(k in payload for k in PLACED[family])
    return all(isinstance(payload.get(k), list) and any(is_num(v) for v in payload[k]) for k in ("x", "y"))


def example_rows():
    table = json.loads(korvanth._params_json())
    for family in table:
        for variant, text in table[family].items():
            payload = catalog_kit.payload_of(text)
            if family not in NOT_SWEPT and places_points(family, payload):
                yield family, variant, catalog_kit.payload_with_variant(family, variant, payload)


ROWS = {f"{f}/{v}": (f, p) for f, v, p in example_rows()}


def stretch(values):
    """values laid affinely over -1.7e308 .. 1.7e308 (their ends there)."""
    lo, hi = min(values), max(values)
    return [(-0.85e308 + (v - lo) / (hi - lo) * 1.7e308) * 2 for v in values]


def transformed(family, payload, scale):
    out = dict(payload)
    for key in PLACED.get(family, ("x", "y")):
        if key not in out:
            continue
        v = out[key]
        nested = isinstance(v[0], list)
        if family == "splom":
            # rows of the matrix: each column on its own
            cols = [list(c) for c in zip(*v)]
            cols = [stretch(c) if scale == "huge" else [x * scale for x in c] for c in cols]
            out[key] = [list(r) for r in zip(*cols)]
        elif family == "scatterternary":
            # shares stay; the sums pass the largest double when huge
            out[key] = [x * (3e306 if scale == "huge" else scale) for x in v]
        elif nested:
            flat = [x for s in v for x in s]
            lo, hi = min(flat), max(flat)
            f = (lambda x: (-0.85e308 + (x - lo) / (hi - lo) * 1.7e308) * 2) if scale == "huge" else (lambda x: x * scale)
            out[key] = [[f(x) for x in s] for s in v]
        else:
            out[key] = stretch(v) if scale == "huge" else [x * scale for x in v]
    return out


def centres(page):
    """(x, y) of every data mark, in document order: circles' centres,
    polygons' and paths' mean points, groups' first child; a page whose
    marks carry no index (the scatter matrix) by its circles."""
    out = []
    root = svg_of(page)
    indexed = [m for m in root.iter() if m.get("data-idx") is not None]
    for m in indexed or list(root.iter(NS + "circle")):
        for e in m.iter():
            if e.get("cx") is not None:
                out.append((float(e.get("cx")), float(e.get("cy"))))
                break
            if e.get("x") is not None and e.tag == NS + "rect":
                out.append((float(e.get("x")) + float(e.get("width")) / 2, float(e.get("y")) + float(e.get("height")) / 2))
                break
            pts = e.get("points") or e.get("d")
            if pts:
                nums = [float(t) for t in re.findall(r"-?\d+(?:\.\d+)?", pts)]
                xs, ys = nums[0::2], nums[1::2]
                out.append((sum(xs) / len(xs), sum(ys) / len(ys)))
                break
    return out


def notation(text):
    """The notation of a tick: the compact one (any unit letter), the
    exponent one, or decimals by their count; a tick of 0 reads alike in all."""
    if re.fullmatch(r"-?0(\.0+)?", text):
        return None
    if text[-1] in "kMBT":
        return "compact"
    if "e" in text:
        return "exponent"
    return "decimals %d" % len(text.partition(".")[2])


def read_ticks(texts):
    """One notation, no nan or inf, strictly increasing when read back: the values."""
    assert len({f for f in map(notation, texts) if f}) <= 1, texts
    assert not any(re.search(r"nan|inf", t, re.I) for t in texts), texts
    got = [tick_value(t) for t in texts]
    assert all(a < b for a, b in zip(got, got[1:])), texts
    return got


def check_ticks_read(page):
    root = svg_of(page)
    for cls in ("zk-xt", "zk-yt"):
        texts = tick_texts(root, cls)
        if texts:
            read_ticks(texts)


SCALES = [1e-2, 1e-5, 1e-9, 1e9, "huge"]


def check_row(row, scale):
    """Asserts the row's marks at the scale keep their places and its ticks read."""
    family, payload = ROWS[row]
    base = call(family, payload)
    page = call(family, transformed(family, payload, scale))
    svg = page[page.index("<svg"):page.rindex("</svg>")]
    assert not re.search(r"\b(nan|inf|infinity)\b", svg, re.I), "the picture reads nan or inf"
    ones, got = centres(base), centres(page)
    assert len(ones) == len(got)
    assert all(math.isfinite(v) for p in got for v in p)
    if scale == "huge" and (family in ("hexbin", "splom") or row == "scatter/facet"):
        # cells snap to a lattice, panels scale on their own: the marks
        # spread over their plot as far as at x1 or further
        for axis in (0, 1):
            a, b = [p[axis] for p in ones], [p[axis] for p in got]
            if a:
                assert max(b) - min(b) >= (max(a) - min(a)) * 0.98 - 2
    elif scale == "huge" and family != "scatterternary":
        # the padded ends stop at the largest double: the marks spread as far
        # as at x1 or further, in the same order and proportions
        for axis in (0, 1):
            a = [p[axis] for p in ones]
            b = [p[axis] for p in got]
            lo, hi = min(range(len(a)), key=a.__getitem__), max(range(len(a)), key=a.__getitem__)
            if a[hi] - a[lo] < 1:
                assert max(b) - min(b) <= 2
                continue
            slope = (b[hi] - b[lo]) / (a[hi] - a[lo])
            assert slope >= 0.98, f"marks cover {slope:.2f} of their share at x1"
            for p, q in zip(a, b):
                assert abs(b[lo] + (p - a[lo]) * slope - q) <= 2.5, (row, axis, p, q)
    elif ones:
        worst = max(max(abs(p[0] - q[0]), abs(p[1] - q[1])) for p, q in zip(ones, got))
        assert worst <= 2, f"marks lie up to {worst} px from where the example draws them"
    check_ticks_read(page)


def all_faults():
    """{"family/variant xscale": the first fault} of every row with the module at hand."""
    found = {}
    for row in ROWS:
        for scale in SCALES:
            try:
                check_row(row, scale)
            except AssertionError as e:
                found[f"{row} x{scale}"] = str(e).splitlines()[0][:160]
    return found


@pytest.mark.parametrize("row,scale", [
    pytest.param(r, s, id=f"{r}-{s}", marks=[pytest.mark.xfail(reason=KNOWN_FAULTS[f"{r} x{s}"])]
                 if f"{r} x{s}" in KNOWN_FAULTS else []) for r in ROWS for s in SCALES])
def test_marks_keep_their_place_at_every_scale(row, scale):
    check_row(row, scale)


@pytest.mark.parametrize("which", ["earlier", "earlier2"])
def test_the_earlier_files_keep_every_row_at_every_scale(which):
    import earlier_kit
    code = "import json, os, test_scatter_spans as t; os.dup2(os.open(os.devnull, os.O_WRONLY), 2); " \
           "print(json.dumps(t.all_faults()))"
    found = earlier_kit.run_json(code, which)
    assert {k: v for k, v in found.items() if k not in KNOWN_FAULTS} == {}


def test_every_family_placing_points_is_swept_or_named():
    table = json.loads(korvanth._params_json())
    placing = {f for f in table for text in table[f].values() if places_points(f, catalog_kit.payload_of(text))}
    assert placing - set(NOT_SWEPT) == {r.split("/")[0] for r in ROWS}
    assert set(NOT_SWEPT) <= set(table)


# ---- real data: ticks that read back where they stand ---------------------------------

def iris():
    datasets = pytest.importorskip("sklearn.datasets")
    data = datasets.load_iris()
    species = [str(data.target_names[t]) for t in data.target]
    return data.data, species


VARIANTS = ["categorical", "continuous_hue", "dual_style", "labeled", "regression", "residual", "rug", "sized",
            "symbols", "wide_form"]


def variant_payload(variant, x, y, groups):
    p = {"x": x, "y": y, "variant": variant}
    p.update({
        "categorical": {"categories": groups}, "symbols": {"categories": groups},
        "dual_style": {"categories": groups, "categories2": groups}, "labeled": {"labels": groups},
        "continuous_hue": {"color_values": x}, "sized": {"color_values": x}, "wide_form": {"series": [y]},
    }.get(variant, {}))
    return p


def read_axis(page, cls, lo, hi, pad):
    """The ticks of one axis read back: one form, distinct, each within a
    twentieth of a step of where it stands on an axis over [lo, hi] padded
    by `pad` of its span on each side."""
    texts = tick_texts(svg_of(page), cls)
    got = read_ticks(texts)
    start, end = Decimal(lo) - Decimal(pad) * Decimal(hi - lo), Decimal(hi) + Decimal(pad) * Decimal(hi - lo)
    step = (end - start) / (len(got) - 1)
    for k, g in enumerate(got):
        assert abs(g - (start + k * step)) <= step / 20, (texts, k, float(start + k * step))
    return got


@pytest.mark.parametrize("variant", VARIANTS)
def test_iris_lifted_by_a_million_reads_its_y_ticks(variant):
    data, species = iris()
    # sepal length a million up by sepal width: y ticks 0.84 apart, which
    # whole numbers misplace by up to 0.9
    x = [float(v) for v in data[:, 1]]
    y = [float(v) + 1e6 for v in data[:, 0]]
    page = call("scatter", variant_payload(variant, x, y, species))
    read_axis(page, "zk-xt", min(x), max(x), 0.06)
    if variant != "residual":
        read_axis(page, "zk-yt", min(y), max(y), 0.08)


@pytest.fixture(scope="module")
def gapminder():
    plotly_data = pytest.importorskip("plotly.data")
    g = plotly_data.gapminder()
    return [float(v) for v in g["pop"]], [float(v) for v in g["lifeExp"]], list(g["continent"])


@pytest.mark.parametrize("variant", VARIANTS)
@pytest.mark.parametrize("axis", ["x", "y"])
def test_gapminder_population_axis_starts_at_its_data_in_one_form(gapminder, variant, axis):
    pop, life, continent = gapminder
    x, y = (pop, life) if axis == "x" else (life, pop)
    if variant in ("residual", "wide_form") and axis == "y":
        pytest.skip("this variant's y axis holds residuals or its series")
    page = call("scatter", variant_payload(variant, x, y, continent))
    got = read_axis(page, f"zk-{axis}t", min(pop), max(pop), 0.06 if axis == "x" else 0.08)
    # the first tick lies no further below the data than the axis's pad
    assert got[0] >= Decimal(min(pop)) - Decimal("0.09") * Decimal(max(pop) - min(pop))


# ---- the fit card -----------------------------------------------------------------------

def card(page):
    m = re.search(r'font-family="Menlo,Consolas,monospace"[^>]*>([^<]*)<', page)
    assert m, "no fit card"
    return m.group(1)


def numbers(text):
    return [float(t) for t in re.findall(r"-?\d+(?:\.\d+)?(?:e-?\d+)?", text.replace("R²", "").replace("x²", "x"))]


@pytest.mark.parametrize("case", ["population", "tiny", "huge", "negative slope", "crossing"])
@pytest.mark.parametrize("kind", ["linear", "quadratic"])
def test_fit_card_keeps_significant_digits(gapminder, case, kind):
    np = pytest.importorskip("numpy")
    data, _ = iris()
    pop, life, _ = gapminder
    x, y = {
        "population": (pop, life),
        "tiny": ([float(v) * 1e-9 for v in data[:, 0]], [float(v) * 1e-9 for v in data[:, 2]]),
        "huge": ([float(v) for v in data[:, 0]], [float(v) * 1e12 for v in data[:, 2]]),
        "negative slope": ([float(v) for v in data[:, 2]], [-float(v) * 1e-4 for v in data[:, 1]]),
        "crossing": ([float(v) - 5.8 for v in data[:, 0]], [float(v) * 0.01 for v in data[:, 3]]),
    }[case]
    page = call("scatter", {"x": x, "y": y, "variant": "regression", "regression_type": kind})
    text = card(page)
    got = numbers(text)
    want = list(np.polyfit(x, y, 1 if kind == "linear" else 2))
    coefs = got[:len(want)]
    for g, w in zip(coefs, want):
        # three significant digits, not "0.000" for a slope of 4e-9
        assert g != 0 and abs(g - w) <= abs(w) * 6e-3, (text, want)


def test_fit_card_of_ordinary_data_keeps_three_decimals():
    page = call("scatter", {"x": [0, 1, 2], "y": [-1, 1, 3], "variant": "regression"})
    assert card(page) == "y = 2.000x + -1.000   R² = 1.000"


# ---- bubble split sizes, split and facet numbering -------------------------------------

@pytest.mark.parametrize("sizes", [[0, 5e-324, 1e-323, 1.5e-323] * 3, [0.001, 0.004, 0.002, 0.003] * 3,
                                   [0.0] * 12, [1e308, 1.7e308, 5e307, 1e307] * 3, [0, 1, 2, 3] * 3])
def test_split_bubble_sizes_stay_inside_the_svg(sizes):
    payload = {"variant": "split", "sizes": sizes, "categories": list("ABAB") * 3,
               "x_categories": list("xxyyzzxxyyzz"), "y_categories": list("pqpq") * 3}
    root = svg_of(call("bubble", payload))
    W, H = int(root.get("width")), int(root.get("height"))
    left, top, pw, ph = (int(v) for v in root.get("data-zk").split(","))
    # no half-disc or key circle wider than a cell (3 columns, 2 rows)
    cell = min(pw / 3, ph / 2)
    for p in root.iter(NS + "path"):
        assert float(re.search(r" A([\d.]+),", p.get("d")).group(1)) <= cell / 2
    for c in root.iter(NS + "circle"):
        r, cx, cy = float(c.get("r")), float(c.get("cx")), float(c.get("cy"))
        assert r <= cell / 2 and 0 <= cx <= W and 0 <= cy <= H, (r, cx, cy)
    # (the key's values: bold 10 px texts, in the ink their circles give them)
    key = [t.text for t in root.iter(NS + "text") if t.get("font-weight") == "700" and t.get("font-size") == "10"]
    assert len(key) == 5
    if max(sizes) > 0:
        # the key's values read apart, the largest as the largest size
        got = [Decimal(t) for t in key]
        assert all(a < b for a, b in zip(got, got[1:])), key
        assert abs(got[-1] - Decimal(max(sizes))) <= Decimal(max(sizes)) / 50, key


def names_grid(n, distinct):
    return [f"c{i * 7919 % distinct}" for i in range(n)]


def test_split_bubbles_stand_in_their_first_seen_cells():
    n = 400
    xs, ys, groups = names_grid(n, 37), names_grid(n, 11)[::-1], names_grid(n, 5)
    payload = {"variant": "split", "sizes": [1.0 + i % 7 for i in range(n)], "categories": groups,
               "x_categories": xs, "y_categories": ys}
    root = svg_of(call("bubble", payload))
    cols = list(dict.fromkeys(xs))
    rows = list(dict.fromkeys(ys))
    left, top, pw, ph = (int(v) for v in root.get("data-zk").split(","))
    paths = [p for p in root.iter(NS + "path") if p.get("data-idx") is not None]
    assert [int(p.get("data-idx")) for p in paths] == list(range(n))
    for i, p in enumerate(paths):
        cx, cy = (float(v) for v in re.match(r"M(-?[\d.]+),(-?[\d.]+)", p.get("d")).groups())
        assert abs(cx - ((cols.index(xs[i]) + 0.5) / len(cols) * pw + 90)) <= 0.01
        # the first group takes the left half
        assert (" 0 0,0 " in p.get("d")) == (groups[i] == groups[0])
        assert cy <= (rows.index(ys[i]) + 0.5) / len(rows) * ph + top


def test_facet_points_come_facet_by_facet_in_index_order():
    n = 600
    hue = names_grid(n, 23)
    hue[5] = ""  # an unnamed point belongs to no facet
    payload = {"x": [float(i % 13) for i in range(n)], "y": [float(i % 17) for i in range(n)], "categories": hue,
               "variant": "facet"}
    root = svg_of(call("scatter", payload))
    got = [int(c.get("data-idx")) for c in root.iter(NS + "circle") if c.get("data-idx") is not None]
    facets = [h for h in dict.fromkeys(hue) if h]
    want = [i for f in facets for i in range(n) if hue[i] == f]
    assert got == want


def evenly_read(texts):
    """Ticks at even steps read back evenly: each within a twentieth of a
    step of the line through the end ticks."""
    got = read_ticks(texts)
    step = (got[-1] - got[0]) / (len(got) - 1)
    for k, g in enumerate(got):
        assert abs(g - (got[0] + k * step)) <= step / 20, texts


# (call, payload of a column a million up, tick class): frames of other
# families whose ticks are written one by one, at steps below 1
LIFTED = [
    ("bubble", lambda x, y: {"x": x, "y": y, "sizes": [1.0] * len(x)}, "zk-yt"),
    ("hexbin", lambda x, y: {"x": x, "y": y}, "zk-yt"),
    ("boxplot", lambda x, y: {"labels": ["a", "b"], "series": [y[:75], y[75:]]}, "zk-yt"),
    ("histogram", lambda x, y: {"values": y, "bins": 8}, "zk-xt"),
    ("scatter", lambda x, y: {"x": y, "y": x, "variant": "rug"}, "zk-xt"),
]


@pytest.mark.parametrize("name,make,cls", LIFTED)
def test_ticks_written_one_by_one_keep_their_digits(name, make, cls):
    data, _ = iris()
    x = [float(v) for v in data[:, 1]]
    y = [float(v) + 1e6 for v in data[:, 0]]
    evenly_read(tick_texts(svg_of(call(name, make(x, y))), cls))


def test_the_earlier_files_draw_huge_spans_and_lifted_data_alike():
    # The earlier build shares these renderers: its scatter variants and
    # bubbles map a span past the largest double onto their plot, and read
    # iris a million up within a twentieth of a step.
    import earlier_kit
    data, species = iris()
    x = [float(v) for v in data[:, 1]]
    y = [float(v) + 1e6 for v in data[:, 0]]
    huge = [-1.7e308, 1.7e308, 0.0, 1e308]
    cases = {}
    for v in ("categorical", "gradient", "symbols", "labeled", "regression"):
        cases[f"iris {v}"] = ("scatter", dict(variant_payload(v, x, y, species), variant=v))
        cases[f"huge {v}"] = ("scatter", {"x": huge, "y": [1.0, 2.0, 3.0, 4.0], "variant": v,
                                          "categories": list("ABAB"), "labels": list("abcd")})
    cases["iris bubble"] = ("bubble", {"x": x, "y": y, "sizes": [1.0] * len(x)})
    cases["huge bubble"] = ("bubble", {"x": huge, "y": [1.0, 2.0, 3.0, 4.0], "sizes": [1, 2, 3, 4]})
    for which in earlier_kit.FILES:
        pages = earlier_kit.run_json(
            "import json, korvanth\n"
            f"cases = json.loads({json.dumps(json.dumps(cases))})\n"
            "print(json.dumps({k: korvanth._korv_call(n, json.dumps(p)) for k, (n, p) in cases.items()}))", which)
        for key, page in pages.items():
            if key.startswith("iris"):
                read_axis(page, "zk-yt", min(y), max(y), 0.08)
                continue
            root = svg_of(page)
            left, _, pw, _ = (int(v) for v in root.get("data-zk").split(","))
            xs = sorted(p[0] for p in centres(page))
            # the four points spread over the plot
            assert len(xs) == 4 and xs[-1] - xs[0] >= pw * 0.85, (which, key, xs)
            check_ticks_read(page)


ACROSS = [-52000.0, -31000.0, 5000.0, 12000.0, 48000.0, 20000.0]


@pytest.mark.parametrize("name,payload,cls", [
    ("kde", {"values": ACROSS}, "zk-xt"),
    ("scatter", {"x": ACROSS, "y": [1, 2, 3, 4, 5, 6], "variant": "rug"}, "zk-xt"),
    ("bubble", {"x": ACROSS, "y": [1, 2, 3, 4, 5, 6], "sizes": [1] * 6}, "zk-xt"),
    ("hexbin", {"x": ACROSS, "y": [1, 2, 3, 4, 5, 6]}, "zk-xt"),
])
def test_x_ticks_across_zero_take_one_notation(name, payload, cls):
    # the x rule writes negatives in two decimals and thousands with "k":
    # "-43333.33" beside "18k" on one axis
    evenly_read(tick_texts(svg_of(call(name, payload)), cls))


# ---- points of which none has both coordinates ------------------------------------------

def nothing_finite_cases():
    """(row, payload) of every scatter, bubble and hexbin example placed by x
    and y, with x or y all NaN, all infinite or both kinds."""
    fills = {"nan": [math.nan], "inf": [math.inf, -math.inf], "mixed": [math.nan, math.inf]}
    for family, variant, payload in example_rows():
        if family not in ("scatter", "bubble", "hexbin") or "x" not in payload or "y" not in payload:
            continue
        for key in ("x", "y"):
            for name, fill in fills.items():
                n = len(payload[key])
                yield f"{family}/{variant}/{key}={name}", family, dict(payload, **{key: (fill * n)[:n]})


NOTHING_FINITE = list(nothing_finite_cases())
# Run in each module file: {case: (page, standard error)}.
DRAW_NOTHING_FINITE = r"""
import json
import catalog_kit, korvanth
table = json.loads(korvanth._params_json())
# the families and variants this file has
cases = [c for c in json.loads(%s) if c[0].split("/")[1] in table.get(c[1], {})]
out = {k: catalog_kit.render(f, p) for k, f, p in cases}
out["bar"] = catalog_kit.render("bar", {"labels": ["a", "b"], "values": [float("nan")] * 2})
print(json.dumps(out))
"""


@pytest.mark.parametrize("which", ["current", "earlier", "earlier2"])
def test_points_with_nothing_finite_draw_no_chart_and_say_so(which):
    import earlier_kit
    cases = [(k, f, p) for k, f, p in NOTHING_FINITE]
    assert {f for _, f, _ in cases} == {"scatter", "bubble", "hexbin"}
    if which == "current":
        got = {k: catalog_kit.render(f, p) for k, f, p in cases}
        got["bar"] = catalog_kit.render("bar", {"labels": ["a", "b"], "values": [math.nan] * 2})
    else:
        got = earlier_kit.run_json(DRAW_NOTHING_FINITE % repr(json.dumps(cases, allow_nan=True)), which)
    # as the bar chart of nothing finite answers: no page, and the one line
    # why where the file writes such lines (the earlier files write none)
    bar_page, bar_err = got.pop("bar")
    assert bar_page == ""
    speaks = bar_err != ""
    assert speaks == (which == "current")
    # the earlier files have no hexbin
    assert {k.split("/")[0] for k in got} >= {"scatter", "bubble"}
    for key, (page, err) in got.items():
        # no frame of saturated ticks
        assert page == "", (key, page[:200])
        lines = err.splitlines()
        if not speaks:
            assert lines == [], (key, err)
            continue
        assert len(lines) == 1 and "no chart drawn" in lines[0], (key, err)
        variant = key.split("/")[1]
        if variant != "basic":
            assert f"variant '{variant}'" in lines[0], (key, err)


@pytest.mark.parametrize("case", ["one point", "disjoint halves"])
def test_a_point_with_both_coordinates_still_draws(case):
    # one present pair is a chart; lists whose present values never meet are not
    x, y = {"one point": ([math.nan, 2.0, math.inf], [1.0, 3.0, math.nan]),
            "disjoint halves": ([1.0, 2.0, math.nan, math.nan], [math.nan, math.nan, 3.0, 4.0])}[case]
    for family in ("scatter", "bubble", "hexbin"):
        payload = {"x": x, "y": y}
        if family == "bubble":
            payload["sizes"] = [1.0] * len(x)
        page, err = catalog_kit.render(family, payload)
        assert (page != "") == (case == "one point"), (family, case, err)
        if case == "one point":
            texts = tick_texts(svg_of(page), "zk-xt") + tick_texts(svg_of(page), "zk-yt")
            assert not any(re.search(r"nan|inf|2147483647|18446744", t, re.I) for t in texts), (family, texts)
