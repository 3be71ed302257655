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
from functools import partial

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
call, path, out = sys.argv[1], sys.argv[2], sys.argv[3]
text = open(path).read()
page, err = catalog_kit.render_text(call, text)
open(out, "w").write(page or "")
print(json.dumps({"err": err, "request": len(text)}))
"""

NOTE = re.compile(r'<text class="zk-note"[^>]*>([^<]*)</text>')
N = 100_000


def draw(call, payload, build, path):
    path.write_text(json.dumps(payload))
    out = draw_written(call, build, path, f"{path}.html")
    out["page"] = open(out["page_path"]).read()
    return out


def draw_written(call, build, path, page_path):
    """The call drawn from the request written at `path`: its stderr, the
    request's length, and its page written at `page_path`."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([BUILDS[build], HERE]))
    p = subprocess.run([sys.executable, "-c", CHILD, call, str(path), page_path], capture_output=True, text=True,
                       env=env, timeout=600)
    assert p.returncode == 0, p.stderr[-2000:]
    out = json.loads(p.stdout.strip().splitlines()[-1])
    out["page_path"] = page_path
    return out


def attrs(tag):
    return dict(re.findall(r'([\w:-]+)="([^"]*)"', tag))


def elements(page, name, needs):
    """The attributes of every <name ...> of the page's svg holding `needs`."""
    svg = page[page.index("<svg"):page.rindex("</svg>")]
    return [attrs(t) for t in re.findall(rf"<{name}\b[^>]*>", svg) if needs in t]


def page_note(page):
    """What a thinned page says it drew: the lines of its svg's note, or a
    3D scene's own note."""
    scene = re.search(r"var NOTE='((?:[^'\\]|\\.)*)'", page)
    svg = " ".join(unescape(t) for t in NOTE.findall(page))
    return svg or (re.sub(r"\\(.)", r"\1", scene.group(1)) if scene else "")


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
CASES = [(f"treemap/{v} big first", "treemap", partial(big_first, v, **({"comparisons": [N // 2] + [2] * (N - 1)}
                                                                      if v == "trend" else {})), check_tiles, "tiles")
         for v in TREEMAP_VARIANTS] + [
    (f"treemap/{v} grouped, big last", "treemap", partial(big_last_grouped, v), check_tiles, "tiles")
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
    n, mean, median = re.search(r'data-zk-whole="([^"]*)"', head).group(1).split(",")[:3]
    return int(n), float(mean), float(median)


def check_whole_values(values, page):
    v = np.array([x for x in values if x is not None and math.isfinite(x)], dtype=float)
    n, mean, median = whole_values(page)
    assert n == len(v)
    assert math.isclose(mean, float(v.mean()), rel_tol=1e-12, abs_tol=1e-12), (mean, v.mean())
    assert math.isclose(median, float(np.median(v)), rel_tol=1e-12), (median, np.median(v))
    # the statistics the other page scripts read: sum, sd, least, greatest
    # and the quantiles at every whole percent (the fit over the indices
    # follows the order the family noted its values in)
    head = re.search(r"<svg\b[^>]*>", page).group(0)
    fields = [float(x) for x in re.search(r'data-zk-whole="([^"]*)"', head).group(1).split(",")]
    assert len(fields) >= 111, len(fields)
    s, sd, lo, hi = fields[3:7]
    for got, want in ((s, v.sum()), (sd, v.std()), (lo, v.min()), (hi, v.max())):
        assert math.isclose(got, float(want), rel_tol=1e-9, abs_tol=1e-9 * (1 + abs(float(want)))), (got, want)
    q = np.quantile(v, np.arange(101) / 100)
    assert np.allclose(fields[10:111], q, rtol=1e-12, atol=0), "the quantile table"


def check_whole_pairs(x, y, page):
    """The whole's pairs a thinned page of points carries for the scripts
    that read a correlation or a fitted line off its points."""
    x, y = np.asarray(x, dtype=float), np.asarray(y, dtype=float)
    head = re.search(r"<svg\b[^>]*>", page).group(0)
    got = [float(v) for v in re.search(r'data-zk-pairs="([^"]*)"', head).group(1).split(",")]
    dx, dy = x - x.mean(), y - y.mean()
    want = [len(x), x.mean(), y.mean(), (dx * dx).sum(), (dy * dy).sum(), (dx * dy).sum()]
    scale = [1, 1 + abs(x).max(), 1 + abs(y).max(), 1 + want[3], 1 + want[4], 1 + math.sqrt(want[3] * want[4])]
    for name, g, w, s in zip(("n", "mx", "my", "sxx", "syy", "sxy"), got, want, scale):
        assert abs(g - w) <= 1e-9 * s, (name, g, w)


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
    groups = payload.get("color_groups")
    if groups and payload.get("variant", "basic") in ("basic", "horizontal"):
        # a bar of a colour group keeps the number and colour the whole page
        # gives its group, whichever of its bars are drawn
        first = {}
        for i in order:
            first.setdefault(groups[i], len(first))
        palette = default_palette()
        for m in marks:
            g = first[groups[int(unescape(m["data-lbl"])[1:])]]
            assert (int(m["data-series"]), m["fill"]) == (g, palette[g % len(palette)]), m
    elif payload.get("variant", "basic") in ("basic", "circular") and "theme" not in payload:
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
    ("bar/basic 10^6", "bar", partial(rising, 1_000_000), lambda p, g: check_bars(p, g, "zk-yt"), "bars"),
    ("bar/basic sorted", "bar", partial(rising, N, sort_order="desc"), lambda p, g: check_bars(p, g, "zk-yt"), "bars"),
    ("bar/horizontal", "bar", partial(rising, N, variant="horizontal"), check_bars, "bars"),
    # groups interleaved, so the drawn bars alone would see them first in another order
    ("bar/basic color_groups", "bar", partial(rising, N, color_groups=[f"g{(i * 7919) % 37}" for i in range(N)]),
     lambda p, g: check_bars(p, g, "zk-yt"), "bars"),
    ("bar/horizontal color_groups sorted", "bar",
     partial(rising, N, variant="horizontal", sort_order="desc", color_groups=[f"g{(i * 7919) % 37}" for i in range(N)]),
     check_bars, "bars"),
    ("bar/diverging", "bar", partial(rising, N, variant="diverging"), check_bars, "bars"),
    ("bar/circular", "bar", partial(rising, N, variant="circular"), check_bars, "bars"),
    ("bar/circular_grouped", "bar", partial(rising, N, variant="circular_grouped",
                                                  color_groups=[f"g{i * 5 // N}" for i in range(N)]), check_bars, "bars"),
    ("bar/basic deluxe", "bar", partial(rising, N, theme="deluxe"), check_bars, "bars"),
    ("bar/stacked", "bar", partial(series_payload, "stacked"), check_stacks, "categories"),
    ("bar/grouped", "bar", partial(series_payload, "grouped"), check_stacks, "categories"),
    ("bar/relative", "bar", partial(series_payload, "relative"), check_stacks, "categories"),
    ("bar/grouped_stacked", "bar", partial(series_payload, "grouped_stacked", offset_groups=[f"o{s % 3}" for s in range(300)]),
     check_stacks, "categories"),
    ("bar/multicategory", "bar", partial(series_payload, "multicategory", super_categories=[f"G{c // 100}" for c in range(1000)]),
     check_stacks, "categories"),
    ("bar/marimekko", "bar", partial(series_payload, "marimekko"), check_columns, "columns"),
    ("bar/pictogram", "bar", partial(rising, N, variant="pictogram"), check_icons, "items"),
    ("bar/distribution", "bar", lambda: {"labels": [f"d{i}" for i in range(20000)],
                                         "series": [[float(i % 7), float(i % 5 + 3), float(i % 3 * 2)] + [float(i)] * (i % 4)
                                                    for i in range(20000)], "variant": "distribution"},
     check_groups, "groups"),
    ("bar/population_pyramid", "bar", partial(pyramid, N), check_rows, "categories"),
]
CASES += BAR_CASES

# --- box plots: boxes past the allowance pool into one, dots are a sample ---

TIPS = "/usr/share/python3-plotly/datasets/tips.csv.gz"


class NoDataset(Exception):
    """A case's payload is made of a dataset that is not installed."""


def tips_sorted(variant):
    """tips repeated 700 times, sorted by the bill: its leading rows are its cheapest"""
    import pandas as pd
    if not os.path.exists(TIPS):
        raise NoDataset("plotly's datasets are not installed")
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
] + [(f"boxplot/{v} many groups", "boxplot", partial(many_groups, v), check_box_stats, "boxes")
     for v in ("basic", "notched", "points", "outliers", "violin", "horizontal")] + [
    ("boxplot/letter_value many groups", "boxplot", partial(many_groups, "letter_value"), check_letter_values, "boxes"),
    ("boxplot/strip many groups", "boxplot", partial(many_groups, "strip"), check_dots, "boxes"),
    ("boxplot/swarm many groups", "boxplot", partial(many_groups, "swarm"), check_dots, "boxes"),
    ("boxplot/grouped", "boxplot", grouped_boxes, check_grouped_boxes, "series"),
]
CASES += BOX_CASES

# --- circle packs: the smallest circles fold among their siblings ---

def big_under_root(variant, n=N):
    # "Big" is half the whole, the rest small leaves beside it
    return {"labels": ["root", "Big"] + [f"n{i}" for i in range(n - 1)], "parents": [""] + ["root"] * n,
            "values": [0, n] + [1] * (n - 1), "variant": variant}


def groups_big_last(variant, groups=300):
    # leaves sorted small to large in groups under one top, the large one last
    leaves = N - groups - 2
    labels = ["top"] + [f"g{g}" for g in range(groups)] + [f"t{i}" for i in range(leaves)] + ["Big"]
    parents = [""] + ["top"] * groups + [f"g{i % groups}" for i in range(leaves)] + ["g7"]
    values = [0] * (groups + 1) + [1 + i // 1000 for i in range(leaves)] + [10 * N]
    return {"labels": labels, "parents": parents, "values": values, "variant": variant}


def flat_big_last(variant):
    # values rising, every 97th missing, the large one last
    values = [None if i % 97 == 5 else float(1 + i // 500) for i in range(N - 1)] + [float(10 * N)]
    return {"labels": [f"c{i}" for i in range(N)], "values": values, "variant": variant}


def circle_cards(page):
    """(parent, label, value, radius) of every circle the page draws."""
    out = []
    for m in elements(page, "circle", "data-lbl="):
        if "data-idx" not in m:
            continue
        parent, _, label = unescape(m["data-lbl"]).rpartition(" \u2014 ")
        out.append((parent, label, float(m["data-v"]), float(m["r"])))
    return out


def folded_count(label):
    m = re.fullmatch(r"Other \((\d+) items\)", label)
    return int(m.group(1)) if m else None


def check_tree_circles(payload, page):
    """Every circle carded with its whole subtree's sum; each fold the sum
    of its parent's smallest children that are not drawn, and their subtrees."""
    labels, parents = payload["labels"], payload["parents"]
    values = np.array([0.0 if v is None else v for v in payload["values"]], dtype=float)
    kids = {}
    for i, p in enumerate(parents):
        kids.setdefault(p, []).append(i)
    sums, sizes = values.copy(), np.ones(len(labels), dtype=int)
    # children before their parents: the leaves, the groups, the top
    at = {label: i for i, label in enumerate(labels)}
    for i in sorted(range(len(labels)), key=lambda i: -depth_of(i, parents, at)):
        if parents[i]:
            sums[at[parents[i]]] += sums[i]
            sizes[at[parents[i]]] += sizes[i]
    circles = circle_cards(page)
    drawn = {label for _, label, _, _ in circles}
    held = 0
    for parent, label, value, _ in circles:
        k = folded_count(label)
        if k is None:
            assert math.isclose(value, sums[at[label]], rel_tol=1e-12), (label, value, sums[at[label]])
            continue
        rest = [i for i in kids[parent] if labels[i] not in drawn]
        assert k == sum(sizes[i] for i in rest), (label, parent)
        assert math.isclose(value, sums[rest].sum(), rel_tol=1e-12), (label, value, sums[rest].sum())
        kept = [sums[i] for i in kids[parent] if labels[i] in drawn]
        assert not kept or max(sums[rest]) <= min(kept), (label, parent)
        held += k
    big = at["Big"]
    top = at[labels[0]]
    # the large one's share is of the whole
    assert pct(next(v for _, lb, v, _ in circles if lb == "Big") / next(v for _, lb, v, _ in circles if lb == labels[0])
               * 100) == pct(sums[big] / sums[top] * 100)
    return len(circles) - sum(folded_count(lb) is not None for _, lb, _, _ in circles), len(labels), held


def depth_of(i, parents, at):
    d = 0
    while parents[i]:
        i, d = at[parents[i]], d + 1
    return d


def check_flat_circles(payload, page):
    """The greatest circles drawn, the rest one of their sum; every area a
    share of the whole."""
    values = np.array([math.nan if v is None else v for v in payload["values"]], dtype=float)
    present = values[~np.isnan(values)]
    circles = circle_cards(page)
    others = [c for c in circles if folded_count(c[1]) is not None]
    assert len(others) == 1
    _, label, other_v, other_r = others[0]
    drawn = {lb for _, lb, _, _ in circles}
    rest = np.array([v for lb, v in zip(payload["labels"], values) if lb not in drawn and not math.isnan(v)])
    assert math.isclose(other_v, rest.sum(), rel_tol=1e-12)
    assert folded_count(label) == len(values) - (len(circles) - 1)
    # the drawn carry the whole total, the large one its share of it
    assert math.isclose(sum(v for _, _, v, _ in circles), present.sum(), rel_tol=1e-12)
    big_v, big_r = next((v, r) for _, lb, v, r in circles if v == present.max())
    assert rest.max() <= min(v for _, lb, v, _ in circles if lb != label)
    assert abs((big_r / other_r) ** 2 - big_v / other_v) <= 2e-3 * big_v / other_v, (big_r, other_r)
    return len(circles) - 1, len(values), folded_count(label)


PACK_CASES = [(f"circle_pack/{v} big beside small", "circle_pack", partial(big_under_root, v), check_tree_circles, "circles")
              for v in ("basic", "outlined", "leaf_focus", "gradient")] + [
    ("circle_pack/basic groups, big last", "circle_pack", partial(groups_big_last, "basic"), check_tree_circles, "circles"),
    ("circle_pack/basic 10^6", "circle_pack", partial(big_under_root, "basic", 1_000_000), check_tree_circles, "circles"),
] + [(f"circle_pack/{v} rising, big last", "circle_pack", partial(flat_big_last, v), check_flat_circles, "circles")
     for v in ("flat", "bubble")]
CASES += PACK_CASES

# --- venn sets: the largest drawn, each with its own size ---

def sets_big_last(variant):
    # sizes rising, every 89th missing, the largest set last
    values = [None if i % 89 == 3 else float(1 + i // 1000) for i in range(N - 1)] + [float(10 * N)]
    return {"labels": [f"s{i}" for i in range(N)], "values": values, "variant": variant}


def check_sets(payload, page):
    labels = payload["labels"]
    values = np.array([math.nan if v is None else v for v in payload["values"]], dtype=float)
    circles = [m for m in elements(page, "circle", "data-idx=")]
    drawn = {unescape(m["data-lbl"]): m for m in circles}
    at = {label: i for i, label in enumerate(labels)}
    shown = np.array([values[at[d]] for d in drawn])
    rest = np.array([v for lb, v in zip(labels, values) if lb not in drawn])
    # the largest sets are drawn, the largest of all among them
    assert labels[int(np.nanargmax(values))] in drawn
    assert np.nanmax(rest) <= np.nanmin(shown)
    whole_max = float(np.nanmax(values))
    r0 = max((min(560, 420)) / 2 - 24, 40) * 0.72
    palette = default_palette()
    for name, m in drawn.items():
        v = values[at[name]]
        if not math.isnan(v):
            assert float(m["data-v"]) == v, (name, m)
        if payload["variant"] == "euler":
            # a radius is the set's share of the whole's largest set
            want = max(math.sqrt(v / max(whole_max, 1)) if not math.isnan(v) else 0.0, 0.35) * r0
            assert abs(float(m["r"]) - want) <= 0.006, (name, m["r"], want)
        if payload["variant"] == "basic":
            # each set keeps the colour of its own place
            assert m["fill"] == palette[at[name] % len(palette)], (name, m)
    return len(drawn), len(labels), None


VENN_CASES = [(f"venn/{v} rising, largest last", "venn", partial(sets_big_last, v), check_sets, "sets")
              for v in ("basic", "euler", "filled", "minimal", "exclusive", "gradient")]
CASES += VENN_CASES

# --- word clouds: the largest words drawn, every share of the whole ---

def grown_words(variant, n=N):
    """The catalog's row grown (words of like sizes, as a cloud finds room
    for), every 97th frequency missing and the largest word last."""
    def payload():
        import catalog_kit
        call, p = catalog_kit.demo_call("wordcloud", variant)
        p = catalog_kit.grown(catalog_kit.payload_with_variant("wordcloud", variant, p), n, distinct=True, spread=True)
        f = p["frequencies"]
        for i in range(5, len(f), 97):
            f[i] = None
        f[-1] = 10 * max(x for x in f if x is not None)
        return p
    return payload


def check_words(payload, page):
    words = payload["words"]
    freq = {w: math.nan if f is None else max(float(f), 0.0) for w, f in zip(words, payload["frequencies"])}
    present = np.array([f for f in freq.values() if not math.isnan(f)])
    total = present.sum()
    cards = {}
    for m in elements(page, "(?:text|g|circle)", "data-kv-Pct="):
        cards[unescape(m["data-lbl"])] = m
    for w, m in cards.items():
        assert float(m["data-v"]) == freq[w], (w, m)
        assert m["data-kv-Pct"] == pct(freq[w] / total * 100), (w, m["data-kv-Pct"], freq[w] / total * 100)
    assert words[-1] in cards
    # the words drawn are among the largest the note keeps
    kept = int(re.search(r"([\d,]+) of [\d,]+ words drawn", page_note(page)).group(1).replace(",", ""))
    assert min(freq[w] for w in cards) >= np.sort(present)[::-1][kept - 1]
    return len(cards), len(present), None


def labelmap_points(n=1_000_000, clusters=40):
    # x sorted, y skewed: the leading points are the left end of the map
    rng = np.random.default_rng(7)
    xs = np.sort(rng.random(n))
    ys = rng.random(n) ** 2
    return {"points_x": xs.tolist(), "points_y": ys.tolist(), "category_indices": [i * clusters // n for i in range(n)],
            "cluster_labels": [f"cluster {c}" for c in range(clusters)], "variant": "labelmap"}


def check_labelmap(payload, page):
    """A sample of the points, each axis's ends among them; every cluster's
    label stands at the centre of all its points on the whole map's scale."""
    xs, ys = np.array(payload["points_x"]), np.array(payload["points_y"])
    width, height, top = 900, 500, 12.0
    px = lambda x: (x - xs.min()) / (xs.max() - xs.min()) * (width - 32.0) + 16.0
    py = lambda y: (1.0 - (y - ys.min()) / (ys.max() - ys.min())) * (height - top - 16.0) + top
    dots = re.findall(r'<circle cx="([^"]*)" cy="([^"]*)" r="1.6"', page)
    cx, cy = np.array([float(a) for a, _ in dots]), np.array([float(b) for _, b in dots])
    assert cx.min() == 16.0 and cx.max() == width - 16.0 and cy.min() == top and cy.max() == height - 16.0
    cats = np.array(payload["category_indices"])
    labels = re.findall(r'<line x1="([^"]*)" y1="([^"]*)"[^>]*/><text[^>]*>([^<]*)</text>', page)
    assert labels
    for x1, y1, name in labels:
        c = payload["cluster_labels"].index(unescape(name))
        assert abs(float(x1) - px(xs[cats == c].mean())) <= 0.006, name
        assert abs(float(y1) - py(ys[cats == c].mean())) <= 0.006, name
    return len(dots), len(xs), None


WORD_CASES = [(f"wordcloud/{v} grown, largest last", "wordcloud", grown_words(v), check_words, "words")
              for v in ("cosmos", "network")] + [
    ("wordcloud/cosmos 10^6", "wordcloud", grown_words("cosmos", 1_000_000), check_words, "words"),
    ("wordcloud/labelmap 10^6 points", "wordcloud", labelmap_points, check_labelmap, "points"),
]
CASES += WORD_CASES

# --- funnels of many series: the rest folded into one "Other" series ---

def funnel_series(variant, s_count=3000, stages=40):
    # each series falls stage by stage; the last is the largest and falls least
    series = [[float((100 - 2 * k) * (1 + (s * 7) % 5)) for k in range(stages)] for s in range(s_count - 1)]
    series.append([float(40_000 - 50 * k) for k in range(stages)])
    return {"labels": [f"stage {k}" for k in range(stages)], "series": series,
            "series_names": [f"s{s}" for s in range(s_count)], "variant": variant}


def funnel_paths(page):
    """(series, attributes) of every stage or segment, in the page's order."""
    return [(unescape(m["data-lbl"]), m) for m in elements(page, "path", "data-group=")]


def folded_series(payload, paths):
    names = payload["series_names"]
    drawn = {n for n, _ in paths}
    others = [n for n in drawn if n.startswith("Other (")]
    assert len(others) == 1
    folded = [i for i, n in enumerate(names) if n not in drawn]
    assert folded_count(others[0]) == len(folded)
    assert names[-1] in drawn
    return others[0], folded


def check_grouped_funnel(payload, page):
    """Each row as wide as its whole total, of the widest row's; the folded
    series' segment of their sum."""
    series = np.array(payload["series"], dtype=float)
    paths = funnel_paths(page)
    rows = {}
    for name, m in paths:
        rows.setdefault(unescape(m["data-kv-Stage"]), []).append((name, m))
    at = {label: k for k, label in enumerate(payload["labels"])}
    totals = series.sum(axis=0)
    scale = (800 - 280) / totals[[at[r] for r in rows]].max()
    for row, segs in rows.items():
        widths = [float(x[2]) - float(x[3]) for x in (re.findall(r"[ML]([-\d.]+),", m["d"]) for _, m in segs)]
        k = at[row]
        assert abs(sum(widths) - totals[k] * scale) <= 0.01 * len(widths) + 0.05, (row, sum(widths), totals[k] * scale)
    other, folded = folded_series(payload, paths)
    for name, m in paths:
        if name == other:
            k = at[unescape(m["data-kv-Stage"])]
            assert math.isclose(float(m["data-v"]), series[folded, k].sum(), rel_tol=1e-12), m
    return len({n for n, _ in paths}) - 1, len(series), len(folded)


def check_compared_funnels(payload, page):
    """Every funnel's stages carded as shares of its own first stage, the
    folded series' of their sums."""
    series = np.array(payload["series"], dtype=float)
    paths = funnel_paths(page)
    other, folded = folded_series(payload, paths)
    at = {n: i for i, n in enumerate(payload["series_names"])}
    stage = {}
    for name, m in paths:
        values = series[folded].sum(axis=0) if name == other else series[at[name]]
        k = stage.get(name, 0)
        stage[name] = k + 1
        share = float(re.search(r"([\d.]+)%", unescape(m["data-kv-Info"])).group(1))
        assert abs(share - values[k] / values[0] * 100) <= 0.05, (name, k, m["data-kv-Info"])
    return len(stage) - 1, len(series), len(folded)


FUNNEL_CASES = [
    ("funnel/grouped many series, largest last", "funnel", partial(funnel_series, "grouped"), check_grouped_funnel, "series"),
    ("funnel/compare many series, largest last", "funnel", partial(funnel_series, "compare"), check_compared_funnels, "series"),
]
CASES += FUNNEL_CASES

# --- the polar-area pie: its largest petals on the whole's scale ---

def petals_big_last():
    values = [None if i % 89 == 3 else float(1 + i // 1000) for i in range(N - 1)] + [float(10 * N)]
    return {"labels": [f"p{i}" for i in range(N)], "values": values, "variant": "nightingale"}


def check_petals(payload, page):
    labels = payload["labels"]
    values = np.array([math.nan if v is None else v for v in payload["values"]], dtype=float)
    at = {label: i for i, label in enumerate(labels)}
    top = float(np.nanmax(values))
    # the rings read the whole's largest value, five steps of a fifth
    rings = [number(t) for t in re.findall(r'<text class="zk-gl"[^>]*>([^<]*)<', page)]
    assert rings and max(rings) == top, rings
    petals = {unescape(m["data-lbl"]): m for m in elements(page, "path", "data-idx=")}
    shown = np.array([values[at[p]] for p in petals])
    rest = np.array([v for lb, v in zip(labels, values) if lb not in petals and not math.isnan(v)])
    assert rest.max() <= shown.min()
    radius = max(30.0, 440 * 0.5 - 56)
    palette = default_palette()
    for name, m in petals.items():
        v = values[at[name]]
        assert float(m["data-v"]) == v
        r = float(re.search(r" A([\d.]+),", m["d"]).group(1))
        assert abs(r - radius * v / top) <= 0.006, (name, r, radius * v / top)
        assert m["fill"] == palette[at[name] % len(palette)], (name, m["fill"])
    return len(petals), len(labels), None


CASES += [("pie/nightingale rising, largest last", "pie", petals_big_last, check_petals, "slices")]

# --- the zoomable sunburst: segments fold among their siblings ---

def script_arrays(page, names):
    """The zoomable page's data arrays, by name."""
    out = {}
    for name in names:
        m = re.search(rf"[ ,]{name}=(\[[^\]]*\])", page)
        out[name] = json.loads(m.group(1))
    return out


def check_zoomable(payload, page):
    """The root holds the whole total, the large one half of it, and the
    fold of the small ones the sum of those it holds."""
    values = np.array(payload["values"], dtype=float)
    total = values.sum()
    a = script_arrays(page, ("LAB", "VAL", "PCT", "Y"))
    rows = list(zip(a["LAB"], [float(v) for v in a["VAL"]], a["PCT"], a["Y"]))
    root = [r for r in rows if r[3] == 0]
    assert len(root) == 1 and math.isclose(root[0][1], total, rel_tol=1e-12), (root, total)
    big = next(r for r in rows if r[0] == "Big")
    assert big[2] == pct(values[payload["labels"].index("Big")] / total * 100), big
    assert math.isclose(sum(r[1] for r in rows if r[3] == 1), total, rel_tol=1e-12)
    folds = [r for r in rows if folded_count(r[0]) is not None]
    assert len(folds) == 1
    drawn = {r[0] for r in rows}
    rest = [v for lb, v in zip(payload["labels"], values) if lb not in drawn]
    assert folded_count(folds[0][0]) == len(rest)
    assert math.isclose(folds[0][1], sum(rest), rel_tol=1e-12)
    return len(rows) - 1, len(values), len(rest)


CASES += [("sunburst/zoomable big beside small 10^6", "sunburst", partial(big_under_root, "zoomable", 1_000_000),
           check_zoomable, "segments")]

# --- 3D radars: the series past the allowance one "Other" of their sums ---

def radar_series(s_count=800, axes=1300):
    # each series rises along its axes to its largest at the last; the last series the largest
    # (whole numbers: the page's points outgrow the request past a canvas page's allowance)
    series = [[1 + (j * 7 + s) % 50 + j // 100 for j in range(axes)] for s in range(s_count - 1)]
    series.append([500 + j for j in range(axes)])
    return {"axes": [f"a{j}" for j in range(axes)], "series": series,
            "series_names": [f"s{s}" for s in range(s_count)], "ring_gap": 0.5}


def check_radar(payload, page):
    """Each drawn polygon on its own whole row's scale, the folded series'
    of their sums."""
    import charts3d_kit
    v = charts3d_kit.page_vars(page, "X", "Y", "Z", "CL")
    series, names = np.array(payload["series"], dtype=float), payload["series_names"]
    other = [n for n in v["CL"] if folded_count(n) is not None]
    assert len(other) == 1
    folded = [i for i, n in enumerate(names) if n not in v["CL"]]
    assert folded_count(other[0]) == len(folded) and names[-1] in v["CL"]
    x, y, z = (np.array(v[k], dtype=float) for k in ("X", "Y", "Z"))
    for layer, name in enumerate(v["CL"]):
        row = series[folded].sum(axis=0) if name == other[0] else series[names.index(name)]
        radii = np.hypot(x[y == layer], z[y == layer])
        assert len(radii) == len(row), name
        assert np.abs(radii - row / row.max()).max() <= 0.008, name
    return len(v["CL"]) - 1, len(names), len(folded)


CASES += [("radar3d/basic many series, largest last", "radar3d", radar_series, check_radar, "series")]

KEYS = [(name, build) for name, *_ in CASES for build in BUILDS]


@pytest.fixture(scope="module")
def rows():
    """(family, variant) of every catalog row of each build."""
    return {build: set(far_growth_kit.rows(where)) for build, where in BUILDS.items()}


def draw_case(call, payload, build, path):
    """draw() of a case, with its payload; one made on demand made first
    (a skip where its dataset is not installed)."""
    if callable(payload):
        try:
            payload = payload()
        except NoDataset as e:
            return {"skip": str(e)}
    out = draw(call, payload, build, path)
    out["payload"] = payload
    return out


def read_in_place(call, payload, build, path, read_back):
    """The verdict of one case drawn to path and read back by
    read_back(payload, out), its files then removed: ("skip" | "fail" |
    "pass", why), so a table of many cases holds none of their pages."""
    import traceback
    out = draw_case(call, payload, build, path)
    if "skip" in out:
        return "skip", out["skip"]
    for done in (path, path.with_name(path.name + ".html")):
        done.unlink()
    try:
        read_back(out["payload"], out)
    except AssertionError:
        return "fail", traceback.format_exc(limit=-3)[-4000:]
    return "pass", ""


def verdicts(keys, one):
    """{key: one(key)}, four cases at a time."""
    with ThreadPoolExecutor(max_workers=4) as pool:
        return dict(zip(keys, pool.map(one, keys)))


def judge(verdict):
    verdict, why = verdict
    if verdict == "skip":
        pytest.skip(why)
    assert verdict == "pass", why


def read_back(name, payload, out):
    """What the page of one case holds against its payload; fails as the
    test would."""
    _, _, _, check, items = next(c for c in CASES if c[0] == name)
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
    small = re.search(rf": (\d+) of \d+ {items} (?:are less than|found no room)", err)
    assert own <= kept <= own + (int(small.group(1)) if small else 0), (own, kept, err[-600:])
    if held is not None:
        assert kept + held == total
    # the note inside the svg (a 3D scene's, under its plot) says the same
    note = page_note(page)
    assert f"{kept:,} of {total:,} {items} drawn" in note, note


@pytest.fixture(scope="module")
def drawn(tmp_path_factory, rows):
    """Each case drawn and read back in a worker of its own, four at a time:
    only the verdict is kept."""
    where = tmp_path_factory.mktemp("thinned")

    def one(key):
        name, build = key
        _, call, payload, *_ = next(c for c in CASES if c[0] == name)
        try:
            payload = payload() if callable(payload) else payload
        except NoDataset as e:
            return "skip", str(e)
        if (call, payload.get("variant", "basic")) not in rows[build]:
            return "skip", f"the {build} build has no {call} variant {payload.get('variant')!r}"
        return read_in_place(call, payload, build, where / f"{abs(hash(key))}.json", partial(read_back, name))

    return verdicts(KEYS, one)


@pytest.mark.parametrize("name,build", KEYS, ids=[f"{n} {b}" for n, b in KEYS])
def test_a_thinned_page_keeps_the_whole_datas_numbers_and_says_what_it_drew(drawn, name, build):
    judge(drawn[(name, build)])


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


# --- 3D density curves past a scene's curves: the rest pooled into one ---

DENSITY = [("kde3d", 120), ("violin3d", 100), ("ridgeline3d", 80)]


@pytest.mark.parametrize("call,grid", DENSITY, ids=[c for c, _ in DENSITY])
@pytest.mark.parametrize("build", BUILDS)
def test_density_curves_past_a_scenes_curves_pool_the_rest_of_their_values(call, grid, build, tmp_path):
    """3,000 categories, those of fewest values first, the widest spread
    last: the categories of most values each draw a curve and one curve
    'Other (N items)' holds all the others' values; the grid spans every
    value, the pooled curve is the density of all of them."""
    cats, values = [], []
    for g in range(3000):
        k = 1 + g % 3 + (40 if g == 2999 else 0)
        cats += [f"c{g}"] * k
        values += [float(g % 17 + i) * (30 if g == 2999 else 1) for i in range(k)]
    payload = {"values": values, "categories": cats}
    out = draw(call, payload, build, tmp_path / "density.json")
    import charts3d_kit
    v = charts3d_kit.page_vars(out["page"], "X", "Y", "Z", "CL")
    names = v["CL"]
    other = [n for n in names if folded_count(n) is not None]
    assert len(other) == 1 and names[-1] == other[0] and "c2999" in names
    drawn = set(names)
    rest = np.array([x for c, x in zip(cats, values) if c not in drawn])
    assert folded_count(other[0]) == 3000 - (len(names) - 1)
    assert re.search(rf"{call.replace('3d', '')}.*draws {len(names) - 1} of 3000 categories", out["err"]) or \
        f"draws {len(names) - 1} of 3000 categories" in out["err"], out["err"][-400:]
    x, y, z = (np.array(v[k], dtype=float) for k in ("X", "Y", "Z"))
    # the grid spans the whole data, padded by 12% of its range
    lo, hi = min(values), max(values)
    pad = max(hi - lo, 1.0) * 0.12
    assert abs(x.min() - (lo - pad)) <= 0.006 and abs(x.max() - (hi + pad)) <= 0.006
    # the pooled curve is the density of every value pooled in it
    layer = len(names) - 1
    gx, gz = x[y == layer], z[y == layer]
    assert len(gx) == grid
    h = 1.06 * rest.std(ddof=1) * len(rest) ** -0.2
    zz = (gx[:, None] - rest[None, :]) / h
    want = np.where(zz * zz < 16, np.exp(-zz * zz / 2), 0.0).sum(axis=1) * 0.3989422804014327 / (len(rest) * h)
    assert np.abs(gz - want).max() <= 0.006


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
