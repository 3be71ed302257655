"""The earlier build's forms of the bubble, dumbbell, lollipop, candlestick,
multi-line and 3D pages and its gradient kde, bubble and scatter variants:
the same payload drawn by both builds differs in the family's own marks only
where the earlier build draws them older, and the gradient variants draw
what their scale and layout give for small worked examples."""
import json
import math
import re

import pytest

import korvanth
from earlier_kit import run_json

PTS = {"x": [1, 2, 3, 4, 5, 6, 7], "y": [3, 5, 2, 7, 6, 8, 4], "sizes": [20, 40, 15, 55, 30, 45, 25],
       "labels": list("ABCDEFG"), "x_label": "Price", "y_label": "Score"}
CATS = dict(PTS, categories=["X", "Y", "X", "Y", "Z", "X", "Z"])
# Muted texts on the white page (colour bar ends, ring values) take the ink
# rule's dark title colour: their grey reads under 3:1 there.
PAGE_INK = "#1a202c"
DUMB = {"labels": ["North", "South", "East", "West"], "start": [32, 41.5, 18, 27], "end": [48, 37, 29.5, 44],
        "series_name_start": "2020", "series_name_end": "2025", "x_label": "Share"}
LOLLI = {"labels": ["North", "South", "East", "West", "Central", "Coast"], "values": [42, 31.5, -12, 27.25, 18, 36],
         "y_label": "Value"}
OFFICE = dict(LOLLI, color_groups=["S1", "S1", "S2", "S2", "S2", "S3"], variant="office")
CANDLE = {"labels": ["D1", "D2", "D3", "D4", "D5"], "open": [100, 101.5, 104.9, 109.2, 112.9],
          "high": [102.7, 106.5, 111.2, 114.1, 116.5], "low": [98.9, 100.1, 103.2, 107.2, 111.8],
          "close": [101.5, 104.9, 109.2, 112.9, 114.9], "volume": [1300, 1715, 1934, 1860, 1530]}
XYZ = {"x": [1, 2, 3, 4, 5], "y": [2, 1, 4, 3, 5], "z": [0.5, 1.5, 1.0, 2.5, 2.0], "title": "It's 3D"}

# (case, call, payload): every page the tests below look at.
CASES = [
    *[(f"bubble_{v}", "bubble", dict(CATS if v in ("categorical", "labeled", "outlined") else PTS, variant=v))
      for v in ("basic", "categorical", "labeled", "outlined", "negative")],
    ("bubble_deluxe", "bubble", dict(PTS, theme="deluxe")),
    ("bubble_prism", "bubble", dict(PTS, theme="prism")),
    ("bubble_gradient_deluxe", "bubble", dict(PTS, theme="deluxe", variant="gradient")),
    ("bubble_split", "bubble", dict(PTS, variant="split")),
    ("bubble_half", "bubble", dict(PTS, variant="half")),
    *[(f"dumbbell_{v}", "dumbbell", dict(DUMB, variant=v, show_text=True))
      for v in ("basic", "arrow", "delta", "barbell", "glow", "dotted", "ranked")],
    *[(f"lollipop_{v}", "lollipop", dict(LOLLI, variant=v)) for v in ("basic", "cleveland", "diverging", "circular")],
    ("lollipop_basic_grid", "lollipop", dict(LOLLI, gridlines=True)),
    ("lollipop_cleveland_grid", "lollipop", dict(LOLLI, variant="cleveland", gridlines=True)),
    ("lollipop_office", "lollipop", OFFICE),
    ("lollipop_office_grid", "lollipop", dict(OFFICE, gridlines=True)),
    ("lollipop_many", "lollipop", {"labels": [f"r{i}" for i in range(10)], "values": list(range(10))}),
    *[(f"lollipop_word_{w}", "lollipop", dict(LOLLI, variant=w))
      for w in ("trend", "colormap", "custom", "diamond", "conditional_color", "threshold_color")],
    *[(f"candlestick_{v}", "candlestick", dict(CANDLE, variant=v))
      for v in ("basic", "hollow", "ohlc", "heikin", "outlined", "line", "mountain", "range", "volume", "crypto")],
    ("multiline", "multiline", {"x_labels": ["Q1", "Q2", "Q3", "Q4"], "series": [[3, 5, 2, 4], [1, 2, 4, 3]],
                                "series_names": ["2023", "2024"], "title": "Trend"}),
    ("scatter3d", "scatter3d", XYZ),
    ("scatter3d_light", "scatter3d", dict(XYZ, background="#ffffff", color_values=[0, 1, 0, 1, 2],
                                          color_labels=["a", "b", "c"])),
    ("bar3d", "bar_3d", {"labels": ["a", "b", "c"], "values": [3, 1, 2], "title": ""}),
]

DRAW = r"""
import json, korvanth
print(json.dumps({name: korvanth._korv_call(call, json.dumps(p)) for name, call, p in json.loads(%r)}))
"""


def draw(cases, which):
    if which == "current":
        return {name: korvanth._korv_call(call, json.dumps(p)) for name, call, p in cases}
    return run_json(DRAW % json.dumps(cases), which)


@pytest.fixture(scope="module")
def pages():
    return {"current": draw(CASES, "current"), "earlier": draw(CASES, "earlier")}


def svg(page):
    # the styles and theme effects number their ids by a per-process count of pages
    text = page[page.index("<svg"):page.index("</svg>") + 6]
    return re.sub(r"((?:id=\"|url\(#)[A-Za-z0-9_]+)-p?\d+", r"\1-#", text)


def tags(page, pattern):
    """The opening tags (or whole text elements) of the svg matching pattern."""
    return re.findall(pattern, svg(page))


def marks(page):
    """Every element that stands for a data row: those carrying data-idx."""
    return tags(page, r"<[a-z]+ [^>]*data-idx=[^>]*>")


def two(v):
    """The two-decimal form of the markup."""
    m = int(abs(v) * 100 + 0.5)
    return ("-" if v < 0 else "") + f"{m // 100}.{m % 100:02d}"


def hexc(c):
    return "#%06x" % c


def scale_colour(c, lo, rng, low=0x636EFA, high=0xF43F5E):
    t = min(max((c - lo) / rng, 0.0), 1.0)
    out = 0
    for shift in (16, 8, 0):
        a, b = (low >> shift) & 255, (high >> shift) & 255
        out |= int(math.floor(a + t * (b - a) + 0.5)) << shift
    return out


# ---------------------------------------------------------------- catalogs

def test_catalog_rows(earlier_variants):
    rows = {f: [(v["key"], v["aliases"]) for v in earlier_variants[f]["variants"]]
            for f in ("bubble", "lollipop", "kde", "scatter", "candlestick", "dumbbell")}
    current = json.loads(korvanth._chart_variants_json())
    assert rows["bubble"] == [("basic", ["simple"]), ("categorical", ["grouped", "groups", "category"]),
                              ("gradient", ["colorscale", "continuous", "scaled"]),
                              ("labeled", ["labels", "text", "annotated"]), ("outlined", ["hollow", "ring", "open"]),
                              ("negative", ["signed", "diverging"])]
    assert [k for k, _ in rows["lollipop"]] == ["basic", "cleveland", "diverging", "circular", "highlight", "office"]
    assert rows["lollipop"][4] == ("highlight", ["spotlight", "focus", "dim"])
    assert [k for k, _ in rows["kde"]] == ["basic", "outline", "stepped", "rug", "histogram", "normalized",
                                          "cumulative", "gradient"]
    assert rows["kde"][7] == ("gradient", ["shade", "fade", "ridge"])
    assert [k for k, _ in rows["scatter"]] == ["basic", "categorical", "gradient", "symbols", "labeled", "regression"]
    assert rows["scatter"][2] == ("gradient", ["colorscale", "continuous", "scaled"])
    assert earlier_variants["candlestick"]["variants"] == current["candlestick"]["variants"][:8]
    assert earlier_variants["dumbbell"] == current["dumbbell"]
    # the rows the builds share keep their aliases
    for f in ("lollipop", "kde", "scatter"):
        now = {v["key"]: v["aliases"] for v in current[f]["variants"]}
        for key, aliases in rows[f]:
            if key in now:
                assert aliases == now[key], (f, key)


@pytest.fixture(scope="module")
def earlier_variants():
    return run_json("import korvanth\nprint(korvanth._chart_variants_json())")


@pytest.fixture(scope="module")
def earlier_tables():
    return run_json("""
import json, korvanth
print(json.dumps({f: [list(json.loads(korvanth._params_json(f))), list(json.loads(korvanth._required_params_json(f)))]
                  for f in ("bubble", "candlestick", "kde", "lollipop", "scatter")}))
""")


def test_parameter_and_demo_rows(earlier_tables):
    want = {
        "bubble": ["basic", "categorical", "deluxe", "gradient", "labeled", "negative", "outlined", "plasma"],
        "candlestick": ["basic", "heikin", "hollow", "line", "mountain", "ohlc", "outlined", "range"],
        "kde": ["basic", "cumulative", "gradient", "histogram", "normalized", "outline", "rug", "stepped"],
        "lollipop": ["basic", "circular", "cleveland", "diverging", "highlight", "office"],
        "scatter": ["basic", "categorical", "gradient", "labeled", "regression", "symbols"],
    }
    for family, (demos, params) in earlier_tables.items():
        assert demos == want[family] and params == want[family], family
    names = run_json("import json, korvanth\nprint(korvanth._required_params_json('lollipop', 'highlight'))")
    assert "highlight_index" in names
    assert "color_values" in run_json(
        "import json, korvanth\nprint(korvanth._required_params_json('bubble', 'gradient'))")


def test_earlier_only_demos_draw_without_a_warning():
    out = run_json("""
import json, catalog_kit
rows = [("bubble", "deluxe"), ("bubble", "plasma"), ("bubble", "gradient"), ("kde", "gradient"),
        ("lollipop", "highlight"), ("scatter", "gradient")]
res = {}
for f, v in rows:
    page, err = catalog_kit.render(*catalog_kit.demo_call(f, v))
    res[f + "/" + v] = [page.count("data-idx="), err]
print(json.dumps(res))
""")
    for row, (count, err) in out.items():
        assert count > 0 and err == "", row


# ---------------------------------------------------------------- bubble

@pytest.mark.parametrize("case", ["bubble_basic", "bubble_categorical", "bubble_labeled", "bubble_outlined",
                                  "bubble_negative", "bubble_deluxe", "bubble_prism"])
def test_bubble_marks_are_the_same_in_both_builds(pages, case):
    cur, ear = pages["current"][case], pages["earlier"][case]
    assert marks(ear) and marks(ear) == marks(cur)
    assert tags(ear, r"<circle [^>]*>") == tags(cur, r"<circle [^>]*>")


def test_bubble_split_words_draw_the_basic_bubble(pages):
    ear = pages["earlier"]
    basic = marks(ear["bubble_basic"])
    assert marks(ear["bubble_split"]) == basic == marks(ear["bubble_half"])


def test_theme_styles_draw_the_gradient_variant_too(pages):
    ear = pages["earlier"]
    assert marks(ear["bubble_gradient_deluxe"]) == marks(ear["bubble_deluxe"])


GRAD = {"x": [1, 2, 3, 4], "y": [2, 4, 1, 3], "sizes": [10, 40, 20, 30], "labels": ["a", "b", "c"],
        "variant": "gradient"}


def bubble_expected(p, colours, W=900, H=500):
    """The circles and bar of the gradient bubble chart, worked out from its rules."""
    x, y, s = p["x"], p["y"], p["sizes"]
    n = min(len(x), len(y), len(s))

    def rng(v):
        pad = max(max(v[:n]) - min(v[:n]), 1e-9) * 0.08
        return min(v[:n]) - pad, (max(v[:n]) + pad) - (min(v[:n]) - pad)
    (xlo, xs), (ylo, ys) = rng(x), rng(y)
    L, T, PW, PH = 56, 38, W - 134, H - 90
    a = [abs(v) for v in s[:n]]
    srange = max(max(a) - min(a), 1e-9)
    lo, hi = min(colours), max(colours)
    crange = max(hi - lo, 1e-9)
    order = sorted(range(n), key=lambda i: -a[i])
    out = []
    for i in order:
        r = p.get("min_size", 4) + (a[i] - min(a)) / srange * (p.get("max_size", 40) - p.get("min_size", 4))
        col = hexc(scale_colour(colours[i], lo, crange))
        lbl = f' data-lbl="{p["labels"][i]}"' if i < len(p["labels"]) else ""
        out.append(f'<circle data-idx="{i}" data-y="{two(y[i])}" data-c="{two(colours[i])}"{lbl} '
                   f'cx="{L + int(PW * ((x[i] - xlo) / xs))}" cy="{T + PH - int(PH * ((y[i] - ylo) / ys))}" '
                   f'r="{two(r)}" fill="{col}" fill-opacity="0.7" stroke="{col}" stroke-width="1.50"/>')
    h = max(PH - 12, 40)
    bar = (f'<rect x="{W - 64}" y="{T + 6}" width="14" height="{h}" fill="url(#zkbg)" stroke="#475569" '
           f'stroke-width="0.5"/><text x="{W - 46}" y="{T + 14}" font-family="Arial,sans-serif" font-size="10" '
           f'fill="{PAGE_INK}">{two(hi)}</text><text x="{W - 46}" y="{T + 6 + h}" font-family="Arial,sans-serif" '
           f'font-size="10" fill="{PAGE_INK}">{two(lo)}</text>')
    return out, bar


@pytest.mark.parametrize("case,extra,colours", [
    ("own colour values", {"color_values": [5, 1, 3, 2]}, [5, 1, 3, 2]),
    # fewer colour values than bubbles: the sizes' magnitudes colour them
    ("short colour values", {"color_values": [5, 1]}, [10, 40, 20, 30]),
    ("negative sizes", {"sizes": [-10, 40, -20, 30]}, [10, 40, 20, 30]),
    ("all equal", {"color_values": [2, 2, 2, 2]}, [2, 2, 2, 2]),
    ("small canvas", {"color_values": [5, 1, 3, 2], "height": 130, "width": 400}, [5, 1, 3, 2]),
    ("radii", {"color_values": [5, 1, 3, 2], "min_size": 2, "max_size": 10, "color_low": 0x000000,
               "color_high": 0xFFFFFF}, [5, 1, 3, 2]),
])
def test_gradient_bubble_worked_examples(case, extra, colours):
    p = dict(GRAD, **extra)
    page = run_json(DRAW % json.dumps([["p", "bubble", p]]), "earlier")["p"]
    W, H = p.get("width", 900), p.get("height", 500)
    circles, bar = bubble_expected(p, colours, W, H)
    if "color_low" in p:  # the other scale ends
        circles = [re.sub(r"#[0-9a-f]{6}", "#", c) for c in circles]
        got = [re.sub(r"#[0-9a-f]{6}", "#", c) for c in tags(page, r"<circle [^>]*>")]
        assert got == circles
        assert '<stop offset="0" stop-color="#000000"/><stop offset="1" stop-color="#ffffff"/>' in page
        fills = re.findall(r'<circle [^>]*fill="(#[0-9a-f]{6})"', page)
        assert fills[0] == "#000000" and fills[-1] == "#ffffff"  # colour 1 drawn first (largest), colour 5 last
        return
    assert tags(page, r"<circle [^>]*>") == circles
    assert f'data-zk="56,38,{W - 134},{H - 90}"' in page
    assert ('<defs><linearGradient id="zkbg" x1="0" y1="1" x2="0" y2="0"><stop offset="0" stop-color="#636efa"/>'
            '<stop offset="1" stop-color="#f43f5e"/></linearGradient></defs>' + bar) in page
    if case == "all equal":
        assert set(re.findall(r'fill="(#[0-9a-f]{6})" fill-opacity', page)) == {"#636efa"}


def test_gradient_bubble_grid_lines_and_ticks():
    both = run_json(DRAW % json.dumps([["on", "bubble", dict(GRAD, gridlines=True)], ["off", "bubble", GRAD]]),
                    "earlier")
    on, off = svg(both["on"]), svg(both["off"])
    assert len(re.findall(r'<line [^>]*class="zk-gl"', on)) == 11  # six vertical, five horizontal
    assert not re.findall(r'class="zk-gl"', off)
    xt = re.findall(r'<text x="(\d+)" y="462"[^>]*>([^<]*)</text>', off)
    lo, span = 1 - 3 * 0.08, 3 * 1.16
    assert xt == [(str(56 + int(766 * g / 6)), two(lo + g / 6 * span)) for g in range(7)]
    assert len(re.findall(r'class="zk-yt">', off)) == 6


def test_gradient_bubble_missing_values_are_not_drawn():
    p = dict(GRAD, color_values=[5, 1, 3, 2], y=[2, 4, None, 3], sizes=[10, 40, 20, None])
    page = run_json(DRAW % json.dumps([["p", "bubble", p]]), "earlier")["p"]
    assert re.findall(r'<circle data-idx="(\d+)"', page) == ["1", "0"]
    # the scale and its bar cover the bubbles drawn
    assert f'font-size="10" fill="{PAGE_INK}">5.00</text>' in page and f'fill="{PAGE_INK}">1.00</text>' in page
    assert not re.search(r"\b(?:nan|inf)\b", svg(page).lower())


def test_gradient_bubble_needs_every_list():
    assert run_json(DRAW % json.dumps([["p", "bubble", dict(GRAD, sizes=[])]]), "earlier")["p"].count("<circle") == 0


# ---------------------------------------------------------------- gradient scatter

SCAT = {"x": [1, 2, 3, 5], "y": [2, 4, 1, 3], "labels": ["a", "b"], "variant": "gradient"}


@pytest.mark.parametrize("extra,colours", [
    ({"color_values": [7, 1, 4, 2]}, [7, 1, 4, 2]),
    ({}, [2, 4, 1, 3]),  # no colour values: the heights
    ({"color_values": [7]}, [2, 4, 1, 3]),
    ({"color_values": [7, 1, 4, 2], "symbol": "square", "point_size": 8, "stroke_width": 2}, [7, 1, 4, 2]),
])
def test_gradient_scatter_worked_examples(extra, colours):
    p = dict(SCAT, **extra)
    page = run_json(DRAW % json.dumps([["p", "scatter", p]]), "earlier")["p"]
    s = svg(page)
    x, y = p["x"], p["y"]
    xp = max(max(x) - min(x), 1e-9) * 0.06
    yp = max(max(y) - min(y), 1e-9) * 0.08
    xlo, xs, ylo, ys = min(x) - xp, (max(x) + xp) - (min(x) - xp), min(y) - yp, (max(y) + yp) - (min(y) - yp)
    lo, hi = min(colours), max(colours)
    groups = re.findall(r'<g data-idx=[^>]*>.*?</g>', s)
    assert len(groups) == 4
    for i, g in enumerate(groups):
        lbl = f' data-lbl="{p["labels"][i]}"' if i < len(p["labels"]) else ""
        head = f'<g data-idx="{i}" data-x="{two(x[i])}" data-y="{two(y[i])}" data-c="{two(colours[i])}"{lbl}>'
        assert g.startswith(head), g
        col = hexc(scale_colour(colours[i], lo, max(hi - lo, 1e-9)))
        assert f'fill="{col}" fill-opacity="0.85" stroke="{col}"' in g
        if "symbol" not in p:
            cx, cy = 56 + int(766 * ((x[i] - xlo) / xs)), 448 - int(410 * ((y[i] - ylo) / ys))
            assert f'<circle cx="{cx}" cy="{cy}" r="5.00"' in g
        else:
            assert "<circle" not in g and 'stroke-width="2.00"' in g
    assert '"">' not in s  # the point group ends with one quote
    assert 'fill="url(#zksg)"' in s and f'fill="{PAGE_INK}">{two(hi)}</text>' in s


def test_scatter_words_the_earlier_build_lacks_draw_basic():
    ps = {"x": [1, 2, 3], "y": [3, 1, 2]}
    out = run_json(DRAW % json.dumps([[w, "scatter", dict(ps, variant=w)]
                                      for w in ("basic", "residual", "sized", "continuous", "en_scaled")]), "earlier")
    def norm(p): return re.sub(r"zkp\d+", "zkp#", p)
    assert norm(out["residual"]) == norm(out["sized"]) == norm(out["basic"])
    assert norm(out["continuous"]) == norm(out["en_scaled"]) and 'id="zksg"' in out["continuous"]


# ---------------------------------------------------------------- gradient kde

def kde_grid_and_densities(series, n_points=80):
    vals = [v for s in series for v in s]
    mn, mx = min(vals), max(vals)
    pad = max(mx - mn, 1e-12) * 0.12
    lo = mn - pad
    span = (mx + pad) - lo
    grid = [lo + i * span / (n_points - 1) for i in range(n_points)]
    out = []
    for s in series:
        n = len(s)
        mean = sum(s) / n
        sd = math.sqrt(sum((v - mean) ** 2 for v in s) / (n - 1))
        h = max(1.06 * sd * n ** -0.2, 1e-12)
        d = []
        for g in grid:
            t = 0.0
            for v in s:
                z = (g - v) / h
                if z * z < 16:
                    t += 0.3989422804014327 * math.exp(-z * z / 2)
            d.append(t / (n * h))
        out.append(d)
    return lo, span, grid, out


def numbers(text):
    return [float(v) for v in re.findall(r"-?\d+\.\d\d", text)]


@pytest.mark.parametrize("sizes", [(900, 420), (700, 360)])
def test_gradient_kde_worked_example(sizes):
    W, H = sizes
    a, b = [1.0, 2.0, 2.5, 4.0], [3.0, 3.5, 5.0, 6.5, 7.0]
    p = {"x": a + b, "categories": ["A"] * 4 + ["B"] * 5, "variant": "gradient", "width": W, "height": H,
         "title": "Two"}
    page = run_json(DRAW % json.dumps([["p", "kde", p]]), "earlier")["p"]
    s = svg(page)
    lo, span, grid, dens = kde_grid_and_densities([a, b])
    dmax = max(max(d) for d in dens)
    L, T, PW, PH = 56, 42, W - 196, H - 94
    for k, colour in enumerate(("#636efa", "#ef553b")):
        assert (f'<linearGradient id="zk-kdeg-{k}" x1="0" y1="0" x2="0" y2="1">'
                f'<stop offset="0%" stop-color="{colour}" stop-opacity="0.85"/>'
                f'<stop offset="60%" stop-color="{colour}" stop-opacity="0.30"/>'
                f'<stop offset="100%" stop-color="{colour}" stop-opacity="0"/></linearGradient>') in s
        group = re.search(rf'<g data-series="{k}" data-idx="{k}" data-lbl="[^"]*"><path d="([^"]*)" fill="url\(#zk-kdeg-{k}\)"/>'
                          rf'<polyline points="([^"]*)" fill="none" stroke="{colour}" stroke-width="2" '
                          r'stroke-linejoin="round"/></g>', s)
        assert group, k
        want = []
        for g, d in zip(grid, dens[k]):
            want += [L + PW * (g - lo) / span, T + PH - d / dmax * PH]
        got = numbers(group.group(2))
        assert len(got) == 160 and max(abs(u - v) for u, v in zip(got, want)) <= 0.011
        path = numbers(group.group(1))
        assert path[:2] == [float(two(L)), float(two(T + PH))] and path[-2:] == [float(two(L + PW)), float(two(T + PH))]
    assert "<defs><linearGradient" in s and s.index("</defs>") < s.index('<g data-series="0"')
    # the density scale from the baseline up, the padded value range below, and the legend at W - 128
    # (each tick within a twentieth of its step of its value, in one run of decimals)
    yt = re.findall(r'class="zk-yt">([^<]*)<', s)
    assert len(yt) == 6 and len({len(t.partition(".")[2]) for t in yt}) == 1
    assert all(abs(float(t) - dmax * j / 5) <= dmax / 5 / 20 for j, t in enumerate(yt)), yt
    xt = re.findall(rf'<text x="(\d+)" y="{T + PH + 14}"[^>]*>([^<]*)</text>', s)
    assert [int(x) for x, _ in xt] == [L + int(PW * k / 6) for k in range(7)]
    assert [float(v) for _, v in xt] == [float(two(lo + k / 6 * span)) for k in range(7)]
    assert re.findall(r'<rect x="(\d+)" y="(\d+)" width="12"', s) == [(str(W - 128), str(T)), (str(W - 128), str(T + 22))]
    assert 'data-zk=' not in s
    assert not re.search(r"<line [^>]*zk-gl", s)  # no grid line unless asked


def test_gradient_kde_one_series_and_grid():
    out = run_json(DRAW % json.dumps([["one", "kde", {"x": [1, 2, 2.5, 4], "variant": "fade", "gridlines": True}],
                                      ["none", "kde", {"x": [], "variant": "gradient"}]]), "earlier")
    s = svg(out["one"])
    assert s.count("<linearGradient") == 1 and 'width="12"' not in s
    assert len(re.findall(r'<line [^>]*class="zk-gl"', s)) == 5
    assert ">Density</text>" in s and re.search(r'<g data-series="0" data-idx="0" data-lbl="[^"]*">', s)
    assert "<svg" not in out["none"]


def test_gradient_kde_reads_its_series_lists_and_point_count():
    a, b = [1.0, 2.0, 2.5, 4.0], [3.0, 3.5, 5.0, 6.5, 7.0]
    out = run_json(DRAW % json.dumps([
        ["lists", "kde", {"series": [a, b], "variant": "gradient", "n_points": 100}],
        ["grouped", "kde", {"x": a + b, "categories": ["A"] * 4 + ["B"] * 5, "variant": "gradient",
                            "n_points": 100}],
        ["few", "kde", {"series": [a, b], "variant": "gradient", "n_points": 7}],
    ]), "earlier")
    lists = svg(out["lists"])
    # the same two densities as the labelled form, on a grid of 100 points
    assert re.findall(r"<polyline[^>]*>", lists) == re.findall(r"<polyline[^>]*>", svg(out["grouped"]))
    assert [len(p.split()) for p in re.findall(r'<polyline points="([^"]*)"', lists)] == [100, 100]
    assert ">Series 1</text>" in lists and ">Series 2</text>" in lists
    # fewer points than 60 are raised to 60
    assert [len(p.split()) for p in re.findall(r'<polyline points="([^"]*)"', svg(out["few"]))] == [60, 60]


def test_gradient_kde_areas_carry_their_drawn_index_and_keep_their_tooltips():
    series = [[1.0, 2.0, 2.5], [7.0, 8.0, 9.5], [4.0, 4.5, 5.0]]
    hover = json.dumps([{"title": "low"}, {"title": "high"}, {"title": "mid"}])
    out = run_json(DRAW % json.dumps([
        [w, "kde", {"series": series, "variant": "gradient", "sort_order": w, "hover_json": hover}]
        for w in ("none", "desc", "asc")]), "earlier")
    for word, drawn in [("none", ["low", "high", "mid"]), ("desc", ["high", "mid", "low"]),
                        ("asc", ["low", "mid", "high"])]:
        page = out[word]
        assert re.findall(r'<g data-series="(\d+)" data-idx="(\d+)" data-lbl="[^"]*">', page) == [("0", "0"), ("1", "1"), ("2", "2")]
        # hover slot k is the one of the series drawn k-th
        assert re.findall(r'\{"title":"(\w+)","kv":\[\]\}', page) == drawn, word


def test_gradient_parameter_rows_in_both_builds():
    rows = [("kde", "gradient"), ("bubble", "gradient"), ("scatter", "gradient")]
    code = ("import json, korvanth\nprint(json.dumps([[json.loads(korvanth._required_params_json(f, v)),"
            " json.loads(korvanth._required_params_json(f, 'basic'))] for f, v in %r]))" % rows)
    earlier = dict(zip(rows, run_json(code, "earlier")))
    current = {r: [json.loads(korvanth._required_params_json(*r)), json.loads(korvanth._required_params_json(r[0]))]
               for r in rows}
    want_earlier = {
        ("kde", "gradient"): ["n_points", "bandwidth", "palette", "series"],
        ("bubble", "gradient"): ["color_values", "sizes", "color_low", "color_high", "x_values", "y_values", "labels",
                                 "stroke_width", "min_size", "max_size"],
        ("scatter", "gradient"): ["color_values", "y_values", "color_low", "color_high", "x_values", "labels",
                                  "symbol", "point_size", "stroke_width"],
    }
    for row in rows:
        assert earlier[row][0] == want_earlier[row], row
        # this build has no gradient form: the answer is the family's basic row, as it lists it
        got, family = current[row]
        assert "gradient" not in family and got == family["basic"], row


@pytest.mark.parametrize("family,extra", [
    ("bubble", {"sizes": [10, 40, 20, 30], "color_values": [5, 1, 3, 2]}),
    ("scatter", {"color_values": [5, 1, 3, 2]}),
])
def test_gradient_points_read_the_listed_coordinate_keys(family, extra):
    given = {"x": [1, 2, 3, 4], "y": [2, 4, 1, 3]}
    named = {"x_values": given["x"], "y_values": given["y"]}
    out = run_json(DRAW % json.dumps([[k, family, dict(p, variant="gradient", **extra)]
                                      for k, p in (("short", given), ("named", named))]), "earlier")
    assert marks(out["named"]) and marks(out["named"]) == marks(out["short"])


# ---------------------------------------------------------------- dumbbell

def test_dumbbell_connectors_and_rank(pages):
    cur, ear = pages["current"], pages["earlier"]
    for v in ("basic", "arrow", "delta", "barbell", "glow", "dotted", "ranked"):
        case = f"dumbbell_{v}"
        assert marks(ear[case]) == marks(cur[case]), v
        c, e = svg(cur[case]), svg(ear[case])
        if v == "basic":
            c = c.replace('stroke="#6b7280" stroke-width="2" stroke-linecap="round"',
                          'stroke="#9ca3af" stroke-width="2" stroke-linecap="round"')
        if v == "glow":
            c = c.replace('stroke="#6b7280" stroke-width="1.4"', 'stroke="#cbd5e1" stroke-width="1.4"')
        if v == "ranked":
            assert c.count('<text class="zk-val" x="') == 4 and 'class="zk-val"' not in e
            c = c.replace('<text class="zk-val" x="', '<text x="')
        def connectors(t): return [x for x in re.findall(r'<line x1="\d+" y1="\d+" x2="\d+" y2="\d+" stroke=[^>]*>', t)
                                   if "class=" not in x]
        assert connectors(e) == connectors(c), v
        assert connectors(e) or v not in ("basic", "glow", "ranked"), v
        rank = r'<text x="\d+" y="\d+" font-family="Arial,sans-serif" font-size="12" font-weight="700" fill="#6366F1">#\d</text>'
        assert re.findall(rank, e) == re.findall(rank, c)


# ---------------------------------------------------------------- lollipop

def grid_lines(page):
    return re.findall(r'<line [^>]*class="zk-gl"[^>]*>', svg(page))


def test_lollipop_grid_lines_are_left_out_when_off(pages):
    cur, ear = pages["current"], pages["earlier"]
    for case in ("lollipop_basic", "lollipop_cleveland", "lollipop_office"):
        assert len(grid_lines(cur[case])) == 6 and grid_lines(ear[case]) == [], case
        on = case.replace("lollipop_", "lollipop_") + "_grid"
        assert len(grid_lines(ear[on])) == 6 and all("display:none" not in g for g in grid_lines(ear[on])), on


def test_lollipop_labels_ticks_pills_and_rings(pages):
    cur, ear = pages["current"], pages["earlier"]
    for case in ("lollipop_basic", "lollipop_diverging", "lollipop_many"):
        c, e = svg(cur[case]), svg(ear[case])
        assert 'class="zk-xt"' in c and 'class="zk-xt"' not in e, case
        labels = r'<text x="\d+" y="\d+"(?: transform="[^"]*")? text-anchor="(?:middle|end)" font-family="-apple-system,Arial,sans-serif" font-size="(?:10|9)" fill="#6b7280"'
        assert re.findall(labels, e) == re.findall(labels, c) and re.findall(labels, e), case
    c, e = svg(cur["lollipop_cleveland"]), svg(ear["lollipop_cleveland"])
    assert 'class="zk-yt"' not in e and c.count('fill="#374151" class="zk-yt">') == 6
    assert e.count('font-size="10" fill="#9ca3af">') == 6 and 'fill="#6b7280" class="zk-xt">' in c
    assert 'height="18" rx="4"' in ear["lollipop_office"] and 'height="18" rx="9"' in cur["lollipop_office"]
    assert 'rx="9"' not in svg(ear["lollipop_office"])
    c, e = svg(cur["lollipop_circular"]), svg(ear["lollipop_circular"])
    assert c.count(f'font-size="8" fill="{PAGE_INK}"') == 4 and 'font-size="8"' not in e
    # the row label of the first spoke (straight up) stands on the rim itself;
    # the current page's 16 beyond it, and below a title's line at 34
    R = min(900, 480) * 0.42
    cy = 480 * 0.5 + 10
    rc = min(R, cy - (34 if 'class="zk-ttl"' in c else 0) - 16 - 5)
    assert f'<text x="450.00" y="{two(cy - R + 3)}"' in e and f'<text x="450.00" y="{two(cy - rc - 16 + 3)}"' in c
    for case in ("lollipop_basic", "lollipop_cleveland", "lollipop_diverging", "lollipop_circular", "lollipop_office"):
        assert marks(ear[case]) == marks(cur[case]), case


def test_current_only_lollipop_words_draw_basic(pages):
    ear = pages["earlier"]
    basic = marks(ear["lollipop_basic"])
    for w in ("trend", "colormap", "custom", "diamond", "conditional_color", "threshold_color"):
        assert marks(ear[f"lollipop_word_{w}"]) == basic, w


def highlight(payload):
    return run_json(DRAW % json.dumps([["p", "lollipop", dict(payload, variant="highlight")]]), "earlier")["p"]


@pytest.mark.parametrize("extra,lit,colour", [
    ({"highlight_index": 2}, 2, "#ef4444"),
    ({"highlight_index": 2, "color_hex": 0x2563EB}, 2, "#2563eb"),
    ({"values": [3, 9, 9, 1, 2], "labels": list("abcde")}, 1, "#ef4444"),
    ({"values": [None, 5, 8, None, 8], "labels": list("abcde")}, 2, "#ef4444"),
    ({"highlight_index": 7}, None, None),
    ({"variant_word": "spotlight"}, 1, "#ef4444"),
])
def test_lollipop_highlight(extra, lit, colour):
    p = {"labels": list("abcde"), "values": [4, 9, 2, 7, 5], "show_values": True}
    p.update({k: v for k, v in extra.items() if k != "variant_word"})
    if "variant_word" in extra:
        page = run_json(DRAW % json.dumps([["p", "lollipop", dict(p, variant="fr_spotlight")]]), "earlier")["p"]
    else:
        page = highlight(p)
    s = svg(page)
    stems = re.findall(r'<line data-idx="(\d+)"[^>]* x1="\d+" y1="\d+" x2="\d+" y2="\d+"( [^>]*)/>', s)
    heads = re.findall(r'<circle data-idx="(\d+)"[^>]* r="(\d+)" fill="(#[0-9a-f]{6})"/>', s)
    present = [i for i, v in enumerate(p["values"]) if v is not None]
    assert [int(i) for i, _ in stems] == present == [int(i) for i, _, _ in heads]
    for (i, rest), (_, r, fill) in zip(stems, heads):
        if lit is not None and int(i) == lit:
            assert rest == f' stroke="{colour}" stroke-width="2.6"' and (r, fill) == ("7", colour)
        else:
            assert rest == ' stroke="#cbd5e1" stroke-width="1.4" opacity="0.7"' and (r, fill) == ("4", "#cbd5e1")
    values = re.findall(r'font-weight="700" font-size="11" fill="(#[0-9a-f]{6})">([^<]*)</text>', s)
    assert values == ([] if lit is None else [(colour, two(p["values"][lit]))])
    assert '""' not in s and not grid_lines(page)


def test_lollipop_highlight_grid_and_frame():
    s = svg(highlight({"labels": list("abc"), "values": [1, 3, 2], "gridlines": True, "y_label": "V"}))
    assert len(re.findall(r'<line [^>]*class="zk-gl"', s)) == 6
    assert s.count('class="zk-yt"') == 6 and ">V</text>" in s and 'class="zk-xt"' not in s
    assert 'data-zk="56,42,824,386"' in s


# ---------------------------------------------------------------- candlestick, multi-line

def test_candlestick_without_volume(pages):
    cur, ear = pages["current"], pages["earlier"]
    for v in ("basic", "hollow", "ohlc", "heikin", "outlined", "line", "mountain", "range"):
        assert marks(ear[f"candlestick_{v}"]) == marks(cur[f"candlestick_{v}"]) != [], v
    basic = marks(ear["candlestick_basic"])
    assert marks(ear["candlestick_volume"]) == basic == marks(ear["candlestick_crypto"])
    assert marks(cur["candlestick_volume"]) != marks(cur["candlestick_basic"])


def test_multiline_marks_are_the_current_ones(pages):
    cur, ear = pages["current"]["multiline"], pages["earlier"]["multiline"]
    assert marks(ear) == marks(cur) != []
    assert tags(ear, r"<(?:polyline|path) [^>]*>") == tags(cur, r"<(?:polyline|path) [^>]*>")


# ---------------------------------------------------------------- 3D page

def older_3d(page):
    """The current 3D page in the earlier build's form."""
    page = re.sub(r' role="img" aria-label="[^"]*"', "", page, count=1)
    page = page.replace("-webkit-backdrop-filter:blur(8px);", "", 1)
    start = page.index("var MC=[[68,1,84]")
    page = page[:start] + page[page.index("MODES=[", start):]
    page = page.replace(",rBb,rMesh];", ",rBb];", 1)
    tick = "var tx=DK?'rgba(244,114,182,0.55)':'#6b7280',ty=DK?'rgba(34,211,238,0.55)':'#6b7280',tz=DK?'rgba(251,191,36,0.55)':'#6b7280';"
    assert tick in page
    return page.replace(tick, tick.replace("#6b7280", "#9ca3af"))


@pytest.mark.parametrize("case", ["scatter3d", "scatter3d_light", "bar3d"])
def test_3d_page_is_the_current_one_in_its_older_form(pages, case):
    def ids(p): return re.sub(r"c3d\d+", "c3d#", p)
    cur, ear = pages["current"][case], pages["earlier"][case]
    assert ids(ear) == ids(older_3d(cur))
    assert "rMesh" not in ear and "meshCmap" not in ear and "aria-label" not in ear and "-webkit-" not in ear
    assert 'role="img" aria-label="' + ("It&#39;s 3D" if case != "bar3d" else "3D chart") + '"' in cur
