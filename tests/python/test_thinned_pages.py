"""A page past its budget thins its marks, never its numbers: the families
that declare a form draw the whole request under the page door's
allowance, and every number a thinned page writes (shares, totals, ticks,
spans, quartiles, N) is the whole data's, computed here with numpy and
pandas from the payload. The page says what it drew in a note inside its
svg, and stderr says it once a thinned list.

Each case is drawn in a child interpreter of its own, in both builds, its
data chosen so that the leading items differ from the whole (one large item
first or last, values sorted)."""
import json
import math
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import budget_cut_kit
import earlier_kit
import far_growth_kit
import growth_kit

BUILDS = {"current": growth_kit.MODULE_DIR, "earlier": earlier_kit.module_dir()}
HERE = os.path.dirname(os.path.abspath(__file__))

CHILD = r"""
import json, sys
import catalog_kit
call, path = sys.argv[1], sys.argv[2]
text = open(path).read()
page, err = catalog_kit.render_text(call, text)
open(path + ".html", "w").write(page or "")
print(json.dumps({"err": err, "request": len(text)}))
"""

NOTE = re.compile(r'<text class="zk-note"[^>]*>([^<]*)</text>')
N = 100_000


def draw(call, payload, build, path):
    path.write_text(json.dumps(payload))
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([BUILDS[build], HERE]))
    p = subprocess.run([sys.executable, "-c", CHILD, call, str(path)], capture_output=True, text=True, env=env,
                       timeout=600)
    assert p.returncode == 0, p.stderr[-2000:]
    out = json.loads(p.stdout.strip().splitlines()[-1])
    out["page"] = open(str(path) + ".html").read()
    return out


def attrs(tag):
    return dict(re.findall(r'([\w:-]+)="([^"]*)"', tag))


def elements(page, name, needs):
    """The attributes of every <name ...> of the page's svg holding `needs`."""
    svg = page[page.index("<svg"):page.rindex("</svg>")]
    return [attrs(t) for t in re.findall(rf"<{name}\b[^>]*>", svg) if needs in t]


def unescape(s):
    import html
    return html.unescape(s)


def thinned_lines(err):
    return [m.groups() for m in budget_cut_kit.THINNED.finditer(err)]


def pct(x):
    return f"{x:.2f}%"


# --- treemap: tiles fold into "Other (N items)", each share the whole's ---

def big_first(variant, **extra):
    return {"labels": ["Big"] + [f"n{i}" for i in range(N - 1)], "values": [N] + [1] * (N - 1), "variant": variant,
            **extra}


def big_last_grouped(variant):
    # sorted small to large, the large one last, in 300 groups
    values = [1 + i // 1000 for i in range(N - 1)] + [10 * N]
    return {"labels": [f"t{i}" for i in range(N)], "values": values, "variant": variant,
            "parents": [f"g{i % 300}" for i in range(N - 1)] + ["top"]}


def check_tiles(payload, page):
    import pandas as pd
    values = np.array(payload["values"], dtype=float)
    total = values.sum()
    tiles = elements(page, "rect", "data-kv-Pct")
    # every share is of the whole
    for t in tiles:
        assert t["data-kv-Pct"] == pct(float(t["data-v"]) / total * 100), t
    names = {unescape(t["data-lbl"]): t for t in tiles}
    big = int(values.argmax())
    assert names[payload["labels"][big]]["data-kv-Pct"] == pct(values[big] / total * 100)
    # a fold carries the sum of the smallest of its own, as many as it says
    groups = pd.DataFrame({"group": payload.get("parents", [""] * len(values)), "value": values})
    by_group = groups.groupby("group")["value"]
    folds = [t for t in tiles if unescape(t["data-lbl"]).startswith("Other (")]
    assert folds
    held = 0
    for t in folds:
        n = unescape(t["data-lbl"])
        k = int(re.fullmatch(r"Other \((\d+) items\)", n).group(1))
        held += k
        group = unescape(t.get("data-kv-Group", ""))
        if group.startswith("Other ("):
            # the smallest groups, folded whole
            g = int(re.fullmatch(r"Other \((\d+) items\)", group).group(1))
            want = by_group.sum().sort_values(kind="stable").iloc[:g].sum()
        else:
            want = np.sort(by_group.get_group(group).to_numpy())[:k].sum()
        assert math.isclose(float(t["data-v"]), want, rel_tol=1e-12), (n, group, t["data-v"], want)
    own = len(tiles) - len(folds)
    return own, len(values), held


TREEMAP_VARIANTS = ("basic", "flat", "outlined", "gapped", "nested", "heat", "mono", "trend")
CASES = [(f"treemap/{v} big first", "treemap", big_first(v, **({"comparisons": [N // 2] + [2] * (N - 1)}
                                                               if v == "trend" else {})), check_tiles, "tiles")
         for v in TREEMAP_VARIANTS] + [
    (f"treemap/{v} grouped, big last", "treemap", big_last_grouped(v), check_tiles, "tiles")
    for v in ("basic", "nested")]

def number(text):
    """A tick or value text read back: its K/M/B/T suffix, its percent sign."""
    t = unescape(text).strip().replace(",", "").rstrip("%")
    scale = {"K": 1e3, "k": 1e3, "M": 1e6, "B": 1e9, "T": 1e12}.get(t[-1:], 1)
    return float(t[:-1] if scale != 1 else t) * scale


def ticks(page, cls):
    return [number(t) for t in re.findall(rf'class="{cls}">([^<]*)<', page)]


def whole_values(page):
    head = re.search(r"<svg\b[^>]*>", page).group(0)
    n, mean, median = re.search(r'data-zk-whole="([^"]*)"', head).group(1).split(",")
    return int(n), float(mean), float(median)


def check_whole_values(values, page):
    v = np.array([x for x in values if x is not None and math.isfinite(x)], dtype=float)
    n, mean, median = whole_values(page)
    assert n == len(v)
    assert math.isclose(mean, float(v.mean()), rel_tol=1e-12, abs_tol=1e-12), (mean, v.mean())
    assert math.isclose(median, float(np.median(v)), rel_tol=1e-12), (median, np.median(v))


# --- bars along an axis: each pixel column's first, last, least and greatest ---

def rising(n, big_at=-1, **extra):
    values = [float((i * 7919) % 1000) + i / n for i in range(n)]
    values[big_at] = 50.0 * 1000
    values[n // 3] = -2000.0
    return {"labels": [f"L{i}" for i in range(n)], "values": values, **extra}


def check_bars(payload, page, value_ticks=None):
    labels, values = payload["labels"], payload["values"]
    # (the earlier build's styled bars carry their value as data-y)
    marks = [m for m in elements(page, "(?:rect|line|g)", "data-") if "data-idx" in m and
             ("data-v" in m or "data-y" in m)]
    drawn = [unescape(m["data-lbl"]) for m in marks]
    order = list(range(len(values)))
    if payload.get("sort_order") == "desc":
        order = sorted(order, key=lambda i: -values[i])
    # the series' whole span: its first and last, its least and greatest
    assert drawn[0] == labels[order[0]] and drawn[-1] == labels[order[-1]], (drawn[:2], drawn[-2:])
    got = [float(m.get("data-v", m.get("data-y"))) for m in marks]
    assert max(got) == max(values) and min(got) == min(values)
    # the drawn keep their order
    place = {labels[i]: k for k, i in enumerate(order)}
    assert [place[d] for d in drawn] == sorted(place[d] for d in drawn)
    if value_ticks:
        t = ticks(page, value_ticks)
        assert max(t) >= max(values) and min(t) <= min(values), t
    if payload.get("variant", "basic") in ("basic", "circular") and "theme" not in payload:
        # a bar coloured by its place keeps the colour the whole page gives it
        palette = default_palette()
        for m in marks:
            i = int(unescape(m["data-lbl"])[1:])
            assert (m.get("fill") or m.get("stroke")) == palette[i % len(palette)], m
    check_whole_values(values, page)
    return len(marks), len(values), None


def default_palette():
    """The colours bars take by their place, read off a small page."""
    import korvanth
    page = korvanth._korv_call("bar", json.dumps({"labels": [f"L{i}" for i in range(60)], "values": [1] * 60}))
    fills = [m["fill"] for m in elements(page, "rect", "data-idx=")]
    cycle = next(k for k in range(1, 31) if fills[k:2 * k] == fills[:k])
    return fills[:cycle]


def series_payload(variant, s_count=300, c_count=1000, **extra):
    # the last series the largest, the largest column late
    series = [[float(1 + (s * 7 + c * 3) % 11) * (30 if s == s_count - 1 else 1) * (5 if c == 777 else 1)
               for c in range(c_count)] for s in range(s_count)]
    return {"labels": [f"c{c}" for c in range(c_count)], "series": series,
            "series_names": [f"s{s}" for s in range(s_count)], "variant": variant, **extra}


def segments(page):
    out = []
    for m in elements(page, "rect", "data-lbl="):
        if "data-idx" not in m or " \u2014 " not in unescape(m["data-lbl"]):
            continue
        series, category = unescape(m["data-lbl"]).split(" \u2014 ", 1)
        out.append((series, category, m))
    return out


def check_stacks(payload, page, stacked=True):
    names, cats, series = payload["series_names"], payload["labels"], np.array(payload["series"], dtype=float)
    totals = series.sum(axis=0)
    segs = segments(page)
    shown = {s for s, _, _ in segs}
    folded = [i for i, n in enumerate(names) if n not in shown]
    others = {s for s in shown if s.startswith("Other (")}
    assert len(others) <= 1
    if others:
        assert int(re.fullmatch(r"Other \((\d+) items\)", next(iter(others))).group(1)) == len(folded)
    at = {c: i for i, c in enumerate(cats)}
    by_cat = {}
    for s, c, m in segs:
        by_cat.setdefault(c, []).append((s, m))
    for c, ms in by_cat.items():
        i = at[c]
        if payload["variant"] == "relative":
            # a share of the whole column, the folded series' of their sum
            for s, m in ms:
                if s in others and m["data-v"]:
                    assert number(m["data-v"]) == round(series[folded, i].sum() / totals[i] * 100), (c, m)
            continue
        # every stack keeps its whole total, the folded series theirs
        assert math.isclose(sum(float(m["data-v"]) for _, m in ms), totals[i], rel_tol=1e-12), c
        for s, m in ms:
            if s in others:
                assert math.isclose(float(m["data-v"]), series[folded, i].sum(), rel_tol=1e-12)
    # the axis's span: the first and last columns, and the largest
    drawn = [c for _, c, _ in segs]
    assert drawn[0] == cats[0] and drawn[-1] == cats[-1] and cats[int(totals.argmax())] in by_cat
    # the value axis covers the tallest bar the whole draws: a stack of every
    # series, of an offset group's, or a single bar (the folded ones' sum)
    other_sums = series[folded].sum(axis=0) if folded else np.zeros(len(cats))
    if payload["variant"] == "stacked":
        tallest = totals.max()
    elif payload["variant"] == "grouped_stacked":
        kept = [i for i in range(len(names)) if i not in folded]
        offsets = payload["offset_groups"]
        stacks = [series[[i for i in kept if offsets[i] == g]].sum(axis=0) for g in sorted(set(offsets))]
        tallest = max(max(st.max() for st in stacks), other_sums.max())
    elif payload["variant"] != "relative":
        tallest = max(series[[i for i in range(len(names)) if i not in folded]].max(), other_sums.max())
    if payload["variant"] != "relative":
        assert max(ticks(page, "zk-yt")) >= tallest
    check_whole_values(series.ravel().tolist(), page)
    return len(by_cat), len(cats), None


def check_columns(payload, page):
    # a marimekko's columns are parts of its whole: the folded ones one column
    cats, series = payload["labels"], np.array(payload["series"], dtype=float)
    totals = series.sum(axis=0)
    segs = segments(page)
    columns = {}
    for s, c, m in segs:
        columns.setdefault(c, []).append(m)
    other = [c for c in columns if c.startswith("Other (")]
    assert len(other) == 1
    kept = [c for c in columns if c not in other]
    folded = sorted(set(range(len(cats))) - {cats.index(c) for c in kept})
    assert int(re.fullmatch(r"Other \((\d+) items\)", other[0]).group(1)) == len(folded)
    assert math.isclose(sum(float(m["data-v"]) for m in columns[other[0]]), totals[folded].sum(), rel_tol=1e-12)
    for c in kept:
        assert math.isclose(sum(float(m["data-v"]) for m in columns[c]), totals[cats.index(c)], rel_tol=1e-12)
    # its width is the folded columns' share of the whole width
    plot = float(re.search(r'<svg\b[^>]*data-zk="[^,]*,[^,]*,([^,]*),', page).group(1))
    width = float(columns[other[0]][0]["width"])
    assert abs(width - plot * len(folded) / len(cats)) <= 1, (width, plot)
    return len(kept), len(cats), len(folded)


def check_icons(payload, page):
    labels, values = payload["labels"], np.array(payload["values"], dtype=float)
    items = [m for m in elements(page, "g", "data-v=") if "data-idx" in m]
    names = [unescape(m["data-lbl"]) for m in items]
    other = [m for m in items if unescape(m["data-lbl"]).startswith("Other (")]
    assert len(other) == 1
    k = int(re.fullmatch(r"Other \((\d+) items\)", unescape(other[0]["data-lbl"])).group(1))
    # the greatest drawn as themselves, the rest one item of their parts' sum
    rest = np.sort(values)[:k]
    assert math.isclose(float(other[0]["data-v"]), rest[rest > 0].sum(), rel_tol=1e-12)
    assert labels[int(values.argmax())] in names
    return len(items) - 1, len(values), k


def check_groups(payload, page):
    # a distribution's groups of fewest values pool into one box of all theirs
    bars = [m for m in elements(page, "rect", "data-kv-N") if "data-idx" in m]
    pooled = [m for m in bars if unescape(m["data-lbl"]).startswith("Other (")]
    assert len(pooled) == 1
    lists = payload["series"]
    drawn = {unescape(m["data-lbl"]) for m in bars}
    rest = [v for name, vs in zip(payload["labels"], lists) if name not in drawn for v in vs]
    m = pooled[0]
    assert int(m["data-kv-N"]) == len(rest)
    assert number(m["data-kv-Median"]) == pytest.approx(float(np.median(rest)), rel=5e-3)
    return len(bars) - 1, len(lists), len(lists) - len(bars) + 1


def pyramid(n):
    left = [float((i * 37) % 500 + 1) for i in range(n)]
    right = [float((i * 53) % 500 + 1) for i in range(n)]
    left[-1] = 9000.0
    return {"labels": [f"age {i}" for i in range(n)], "series": [left, right], "series_names": ["men", "women"],
            "variant": "population_pyramid"}


def check_rows(payload, page):
    # a pyramid's rows: its first and last, each side's greatest
    rows = [m for m in elements(page, "rect", "data-v=") if "data-idx" in m]
    names = [unescape(m["data-lbl"]) for m in rows]
    labels = payload["labels"]
    assert labels[0] in names[0] and labels[-1] in names[-1]
    left, right = payload["series"]
    got = [float(m["data-v"]) for m in rows]
    assert max(got) == max(max(left), max(right))
    return len({n.split(" \u2014 ")[-1] for n in names}), len(labels), None


BAR_CASES = [
    ("bar/basic 10^6", "bar", rising(1_000_000), lambda p, g: check_bars(p, g, "zk-yt"), "bars"),
    ("bar/basic sorted", "bar", rising(N, sort_order="desc"), lambda p, g: check_bars(p, g, "zk-yt"), "bars"),
    ("bar/horizontal", "bar", rising(N, variant="horizontal"), check_bars, "bars"),
    ("bar/diverging", "bar", rising(N, variant="diverging"), check_bars, "bars"),
    ("bar/circular", "bar", rising(N, variant="circular"), check_bars, "bars"),
    ("bar/circular_grouped", "bar", rising(N, variant="circular_grouped",
                                           color_groups=[f"g{i * 5 // N}" for i in range(N)]), check_bars, "bars"),
    ("bar/basic deluxe", "bar", rising(N, theme="deluxe"), check_bars, "bars"),
    ("bar/stacked", "bar", series_payload("stacked"), check_stacks, "categories"),
    ("bar/grouped", "bar", series_payload("grouped"), check_stacks, "categories"),
    ("bar/relative", "bar", series_payload("relative"), check_stacks, "categories"),
    ("bar/grouped_stacked", "bar", series_payload("grouped_stacked", offset_groups=[f"o{s % 3}" for s in range(300)]),
     check_stacks, "categories"),
    ("bar/multicategory", "bar", series_payload("multicategory", super_categories=[f"G{c // 100}" for c in range(1000)]),
     check_stacks, "categories"),
    ("bar/marimekko", "bar", series_payload("marimekko"), check_columns, "columns"),
    ("bar/pictogram", "bar", rising(N, variant="pictogram"), check_icons, "items"),
    ("bar/distribution", "bar", {"labels": [f"d{i}" for i in range(20000)],
                                 "series": [[float(i % 7), float(i % 5 + 3), float(i % 3 * 2)] + [float(i)] * (i % 4)
                                            for i in range(20000)], "variant": "distribution"}, check_groups, "groups"),
    ("bar/population_pyramid", "bar", pyramid(N), check_rows, "categories"),
]
CASES += BAR_CASES

# --- box plots: boxes past the allowance pool into one, dots are a sample ---

TIPS = "/usr/share/python3-plotly/datasets/tips.csv.gz"


def tips_sorted(variant):
    """tips repeated 700 times, sorted by the bill: its leading rows are its cheapest"""
    import pandas as pd
    t = pd.concat([pd.read_csv(TIPS)] * 700).sort_values("total_bill", kind="stable")
    return {"labels": t["day"].tolist(), "values": t["total_bill"].tolist(), "variant": variant}


def many_groups(variant, groups=30000):
    # small groups first, their values rising, the largest group last
    labels, values = [], []
    for g in range(groups):
        k = 3 + g % 4
        labels += [f"g{g}"] * k
        values += [float((g * 13 + i * 7) % 101 + g / groups) for i in range(k)]
    labels += ["last"] * 5000
    values += [float(200 + (i * 37) % 400) for i in range(5000)]
    return {"labels": labels, "values": values, "variant": variant}


def groups_of(payload):
    import pandas as pd
    df = pd.DataFrame({"g": payload["labels"], "v": payload["values"]})
    return {g: v.to_numpy() for g, v in df.groupby("g", sort=False)["v"]}


def two(text, x):
    """Whether a card's two-decimal text is x's."""
    return abs(number(text) - x) <= 0.005 + 1e-9 * abs(x)


def check_box_cards(values, card):
    v = np.sort(values)
    assert int(card["data-kv-N"]) == len(v), card
    assert two(card["data-kv-Median"], np.median(v)), (card, np.median(v))
    assert two(card["data-kv-Q1"], np.percentile(v, 25)) and two(card["data-kv-Q3"], np.percentile(v, 75)), card
    if "data-kv-Mean" in card:
        assert two(card["data-kv-Mean"], v.mean()), (card, v.mean())


def boxes_drawn(page):
    return [m for m in elements(page, "(?:rect|polygon)", "data-kv-N") if "data-idx" in m]


def check_box_stats(payload, page):
    """Every box carded with its whole group's statistics, the pooled one
    with all of the groups folded into it; and a sample of the dots."""
    groups = groups_of(payload)
    boxes = boxes_drawn(page)
    drawn = {unescape(b["data-lbl"]) for b in boxes}
    folded = [g for g in groups if g not in drawn]
    for b in boxes:
        name = unescape(b["data-lbl"])
        if name.startswith("Other ("):
            assert int(re.fullmatch(r"Other \((\d+) items\)", name).group(1)) == len(folded)
            check_box_cards(np.concatenate([groups[g] for g in folded]), b)
        else:
            check_box_cards(groups[name], b)
    # the largest group is drawn as itself
    assert max(groups, key=lambda g: len(groups[g])) in drawn
    if not folded:
        # a sample of the dots: their count, and each box's least and greatest
        dots = re.findall(r'<circle cx="[^"]*" cy="([^"]*)" r="2" fill="[^"]*" fill-opacity="0.55"/>', page)
        return len(dots), len(payload["values"]), None
    return len(boxes) - 1, len(groups), len(folded)


def check_letter_values(payload, page):
    groups = groups_of(payload)
    medians = {unescape(m["data-lbl"]): m for m in elements(page, "rect", 'data-kv-Quantile="50.00"')}
    folded = [g for g in groups if g not in medians]
    for name, m in medians.items():
        v = np.concatenate([groups[g] for g in folded]) if name.startswith("Other (") else groups[name]
        assert two(m["data-kv-LowerVal"], np.median(v)), (name, m)
    return len(medians) - 1, len(groups), len(folded)


def check_dots(payload, page):
    """A strip's or swarm's dots: a sample of each box, its least and
    greatest kept; the groups past the allowance pooled into one box."""
    groups = groups_of(payload)
    dots = {}
    for m in elements(page, "circle", "data-y="):
        dots.setdefault(unescape(m["data-lbl"]), []).append(float(m["data-y"]))
    folded = [g for g in groups if g not in dots]
    for name, ys in dots.items():
        v = np.concatenate([groups[g] for g in folded]) if name.startswith("Other (") else groups[name]
        assert min(ys) == v.min() and max(ys) == v.max(), name
    return len(dots) - 1, len(groups), len(folded)


def grouped_boxes(s_count=300, c_count=300, k=4):
    # the last series the one of most values
    series = [[float((s * 31 + j * 7 + i) % 97) * (20 if s == s_count - 1 else 1) for j in range(c_count)
               for i in range(2 * k if s == s_count - 1 else k)] for s in range(s_count)]
    return {"labels": [f"c{j}" for j in range(c_count)], "series": series,
            "series_names": [f"s{s}" for s in range(s_count)], "variant": "grouped"}


def check_grouped_boxes(payload, page):
    c_count = len(payload["labels"])
    chunk = {(name, c): np.array(vals[j * (len(vals) // c_count):(j + 1) * (len(vals) // c_count)])
             for name, vals in zip(payload["series_names"], payload["series"]) for j, c in enumerate(payload["labels"])}
    boxes = boxes_drawn(page)
    cards = [unescape(b["data-lbl"]).split(" \u2014 ") for b in boxes]
    series = {s for s, _ in cards}
    cats = {c for _, c in cards}
    folded_s = [s for s in payload["series_names"] if s not in series]
    folded_c = [c for c in payload["labels"] if c not in cats]
    for (s, c), b in zip(cards, boxes):
        ss = folded_s if s.startswith("Other (") else [s]
        cs = folded_c if c.startswith("Other (") else [c]
        check_box_cards(np.concatenate([chunk[(a, b_)] for a in ss for b_ in cs]), b)
    assert payload["series_names"][-1] in series
    return len(series) - 1, len(payload["series_names"]), len(folded_s)


BOX_CASES = [
    ("boxplot/points tips x 700 sorted", "boxplot", lambda: tips_sorted("points"), check_box_stats, "points"),
    ("boxplot/basic shown points tips x 700", "boxplot", lambda: dict(tips_sorted("basic"), show_points=True),
     check_box_stats, "points"),
] + [(f"boxplot/{v} many groups", "boxplot", many_groups(v), check_box_stats, "boxes")
     for v in ("basic", "notched", "points", "outliers", "violin", "horizontal")] + [
    ("boxplot/letter_value many groups", "boxplot", many_groups("letter_value"), check_letter_values, "boxes"),
    ("boxplot/strip many groups", "boxplot", many_groups("strip"), check_dots, "boxes"),
    ("boxplot/swarm many groups", "boxplot", many_groups("swarm"), check_dots, "boxes"),
    ("boxplot/grouped", "boxplot", grouped_boxes(), check_grouped_boxes, "series"),
]
CASES += BOX_CASES

KEYS = [(name, build) for name, *_ in CASES for build in BUILDS]


@pytest.fixture(scope="module")
def rows():
    """(family, variant) of every catalog row of each build."""
    return {build: set(far_growth_kit.rows(where)) for build, where in BUILDS.items()}


@pytest.fixture(scope="module")
def drawn(tmp_path_factory):
    where = tmp_path_factory.mktemp("thinned")
    cases = {name: (call, payload) for name, call, payload, *_ in CASES}

    def one(key):
        name, build = key
        call, payload = cases[name]
        if callable(payload):
            if not os.path.exists(TIPS):
                return {"skip": "plotly's datasets are not installed"}
            payload = payload()
        out = draw(call, payload, build, where / f"{len(cases)}-{abs(hash(key))}.json")
        out["payload"] = payload
        return out

    with ThreadPoolExecutor(max_workers=4) as pool:
        return dict(zip(KEYS, pool.map(one, KEYS)))


@pytest.mark.parametrize("name,build", KEYS, ids=[f"{n} {b}" for n, b in KEYS])
def test_a_thinned_page_keeps_the_whole_datas_numbers_and_says_what_it_drew(drawn, rows, name, build):
    _, call, payload, check, items = next(c for c in CASES if c[0] == name)
    out = drawn[(name, build)]
    if "skip" in out:
        pytest.skip(out["skip"])
    payload = out["payload"]
    if (call, payload.get("variant", "basic")) not in rows[build]:
        pytest.skip(f"the {build} build has no {call} variant {payload.get('variant')!r}")
    page, err = out["page"], out["err"]
    assert far_growth_kit.verdict(far_growth_kit.facts(json.dumps(payload), page, err)) is None
    own, total, held = check(payload, page)
    assert "draws its first" not in err, err[-600:]
    # one line a thinned list, the tiles' among them: those it drew as
    # themselves (some too small to see, said so) and those its folds hold
    lines = thinned_lines(err)
    said = [(int(k), int(n)) for _, k, n, what, _, _ in lines if what == items]
    assert len(said) == 1 and said[0][1] == total, err[-600:]
    kept = said[0][0]
    small = re.search(rf": (\d+) of \d+ {items} are less than", err)
    assert own <= kept <= own + (int(small.group(1)) if small else 0), (own, kept, err[-600:])
    if held is not None:
        assert kept + held == total
    # the note inside the svg says the same
    note = " ".join(unescape(t) for t in NOTE.findall(page))
    assert f"{kept:,} of {total:,} {items} drawn" in note, note


def test_an_svg_export_of_a_thinned_page_holds_its_note(tmp_path):
    import korvanth
    n = 200_000
    page = korvanth._korv_call("bar", json.dumps({"labels": [f"L{i}" for i in range(n)],
                                                  "values": [float(i % 977) for i in range(n)]}))
    note = NOTE.findall(page)
    assert len(note) == 1 and "of 200,000 bars drawn" in note[0], note
    path = tmp_path / "thinned.svg"
    korvanth.Chart(page).export_svg(str(path))
    svg = path.read_text()
    assert [unescape(t) for t in NOTE.findall(svg)] == [unescape(note[0])]
    # and the svg's own height holds the strip the note lies in
    height = float(re.search(r'<svg\b[^>]*\sheight="([^"]+)"', svg).group(1))
    y = float(re.search(r'<text class="zk-note"[^>]*\sy="([^"]+)"', svg).group(1))
    assert y < height


def test_a_page_whose_whole_holds_its_budget_is_not_thinned():
    # Weighed on shares of its items, this grouped bar page (248 categories
    # of 124 series, 6.7 MB whole) read as past its budget, and its
    # allowance, read from that estimate, thinned it to 200 categories.
    import catalog_kit
    call, payload = catalog_kit.demo_call("bar", "grouped")
    grown = catalog_kit.grown(catalog_kit.payload_with_variant("bar", "grouped", payload), 30720, distinct=True,
                              spread=True)
    text = json.dumps(grown)
    assert len(text) > (8 << 20) // 200, "short of this no page is weighed"
    page, err = catalog_kit.render_text(call, text)
    assert 'class="zk-note"' not in page and "draws" not in err, err
    assert len(page) <= far_growth_kit.budget(len(text))
    assert page.count('<rect data-idx="') == len(grown["labels"]) * len(grown["series"])
