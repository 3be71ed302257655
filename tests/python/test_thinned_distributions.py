"""Distribution charts past their page's budget (violins, densities,
ridgelines, histograms, event rows, joint views) keep every number they
write the whole data's: a group's density, quartiles, mean and N are of all
its values, the groups past the page's allowance pool into one "Other (N
items)" group of all of theirs, dots, rug marks and events are a sample of
them, and a histogram bin's height is its count of all values. Each page's
numbers are read back against numpy and pandas of the whole payload.

The data is chosen so that the leading items differ from the whole: values
sorted, each group's values spread across the request (its leading items
hold one value of each name), missing values among them. Each case is drawn
in a child interpreter of its own, in both builds; test_thinned_pages.py
draws the families ported before."""
import math
import re
from functools import partial

import numpy as np
import pytest

import far_growth_kit
from test_thinned_pages import (BUILDS, NOTE, attrs, check_whole_values, draw, elements, judge, number,
                                read_in_place, thinned_lines, tips_sorted, two, unescape, verdicts)

N = 100_000
# the note of a page of framed pages, in a line under them
PAGE_NOTE = re.compile(r'<p class="zk-note"[^>]*>([^<]*)</p>')


def names_in_rounds(names=10_000, rounds=6, **extra):
    """`rounds` values of each of `names` names, a round of every name after
    another: the request's leading items hold one value of each. A value
    missing here and there, and one name of many values last."""
    labels, values = [], []
    for r in range(rounds):
        for i in range(names):
            labels.append(f"n{i}")
            values.append(float((i * 37 + r * 101) % 997) + r / 8 + i / names)
    for k in range(0, len(values), 997):
        values[k] = None
    labels += ["many"] * 3000
    values += [float(500 + (k * 13) % 700) for k in range(3000)]
    return {"labels": labels, "values": values, **extra}


def finite_groups(payload, labels="labels", values="values"):
    """{name: its finite values in input order}, first seen first."""
    import pandas as pd
    df = pd.DataFrame({"g": payload[labels], "v": pd.to_numeric(pd.Series(payload[values]), errors="coerce")})
    df = df[np.isfinite(df["v"])]
    return {g: v.to_numpy() for g, v in df.groupby("g", sort=False)["v"]}


def other_count(name):
    m = re.fullmatch(r"Other \((\d+) items\)", name)
    return int(m.group(1)) if m else None


def check_summary_card(values, card):
    """A card's Median, Q1, Q3, Mean and N rows: the whole group's."""
    v = np.sort(np.asarray(values, dtype=float))
    assert int(card["data-kv-N"]) == len(v), (card.get("data-lbl"), card["data-kv-N"], len(v))
    assert two(card["data-kv-Median"], np.median(v)), (card.get("data-lbl"), card["data-kv-Median"], np.median(v))
    assert two(card["data-kv-Q1"], np.percentile(v, 25)), card
    assert two(card["data-kv-Q3"], np.percentile(v, 75)), card
    if "data-kv-Mean" in card:
        assert two(card["data-kv-Mean"], v.mean()), (card, v.mean())


def pooled_cards(groups, cards):
    """Each card against its group, the pooled one against the groups no
    card names; (groups carded as themselves, groups, groups pooled)."""
    def name_of(c):
        return unescape(c["data-lbl"])
    drawn = {name_of(c) for c in cards}
    folded = [g for g in groups if g not in drawn]
    others = [c for c in cards if other_count(name_of(c)) is not None]
    for c in cards:
        k = other_count(name_of(c))
        if k is None:
            check_summary_card(groups[name_of(c)], c)
        else:
            assert k == len(folded)
            check_summary_card(np.concatenate([groups[g] for g in folded]), c)
    assert len(others) == (1 if folded else 0), [name_of(c) for c in others]
    # the group of most values is drawn as itself
    assert max(groups, key=lambda g: len(groups[g])) in drawn
    return len(cards) - len(others), len(groups), len(folded) or None


# --- violins: outlines of all of a group's values, the groups past the
# allowance pooled, the dots a sample ---

def violin_cards(page):
    return [c for c in elements(page, "path", "data-kv-N") if "data-idx" in c]


def outline(path_d):
    """(y, half width) of each grid point of a whole violin's outline."""
    pts = [tuple(map(int, p.split())) for p in re.findall(r"-?\d+ -?\d+", path_d)]
    half = len(pts) // 2
    right, left = pts[:half], pts[half:][::-1]
    return [(r[1], (r[0] - l[0]) / 2) for r, l in zip(right, left)]


def violin_density(values, lo, hi, steps=32):
    """The outline's kernel sums over the grid: a Silverman-type bandwidth
    of the population deviation and the quartile spread."""
    v = np.sort(np.asarray(values, dtype=float))
    n = len(v)
    h = 1.0
    if n >= 2:
        sd = v.std()
        q1, q3 = np.percentile(v, [25, 75])
        spread = min(sd, (q3 - q1) / 1.34) if q3 > q1 else sd
        h = n ** -0.2 * 0.9 * spread
    x = lo + (hi - lo) * np.arange(steps + 1) / steps
    d = np.zeros(steps + 1)
    for chunk in np.array_split(v, max(1, n // 20000)):
        z = (x[:, None] - chunk[None, :]) / h
        d += np.where(z * z < 16, np.exp(-z * z / 2), 0.0).sum(axis=1)
    return d


def check_violins(payload, page):
    groups = finite_groups(payload)
    cards = violin_cards(page)
    lists = {"violins": pooled_cards(groups, cards)}
    variant = payload.get("variant", "box")
    if variant in ("box", "with_box", "basic", "quartile", "mean", "points") and len(cards) <= 50:
        # each outline is the density of all of its group's values
        everything = np.concatenate(list(groups.values()))
        lo, hi = everything.min(), everything.max()
        lo, hi = lo - 0.08 * (hi - lo), hi + 0.08 * (hi - lo)
        names = [unescape(c["data-lbl"]) for c in cards]
        drawn = set(names)
        for c, name in zip(cards, names):
            values = groups[name] if other_count(name) is None else np.concatenate(
                [groups[g] for g in groups if g not in drawn])
            widths = np.array([w for _, w in outline(c["d"])])
            d = violin_density(values, lo, hi)
            want = d / d.max() * widths.max()
            assert np.abs(widths - want).max() <= 1.01, (name, widths.tolist(), want.round(1).tolist())
    if variant in ("points", "strip"):
        lists["points"] = (check_violin_dots(groups, cards, page), sum(map(len, groups.values())), None)
    return lists


def check_violin_dots(groups, cards, page):
    """Each violin's dots: a sample of its values, its least and greatest
    among them (read as the pixel rows its outline's axis gives them)."""
    svg = page[page.index("<svg"):page.rindex("</svg>")]
    names = [unescape(c["data-lbl"]) for c in cards]
    drawn = set(names)
    everything = np.concatenate(list(groups.values()))
    lo, hi = everything.min(), everything.max()
    lo, hi = lo - 0.08 * (hi - lo), hi + 0.08 * (hi - lo)
    rows = outline(cards[0]["d"])
    bottom, top = rows[0][0], rows[-1][0]
    dots = 0
    for i, (c, name) in enumerate(zip(cards, names)):
        body = re.search(rf'<g data-series="{i}">(.*?)</g>', svg).group(1)
        ys = [int(y) for y in re.findall(r'<circle cx="[^"]*" cy="(-?\d+)" r="(?:1\.80|3\.4)"', body)]
        values = groups[name] if other_count(name) is None else np.concatenate(
            [groups[g] for g in groups if g not in drawn])
        assert 0 < len(ys) <= len(values)
        for extreme, seen in ((values.min(), max(ys)), (values.max(), min(ys))):
            y = bottom - (bottom - top) * (extreme - lo) / (hi - lo)
            assert abs(seen - y) <= 1, (name, extreme, seen, y)
        dots += len(ys)
    return dots


VIOLIN_VARIANTS = ("basic", "box", "with_box", "quartile", "mean", "points", "strip", "horizontal", "split", "half")
CASES = [(f"violin/{v} 10^4 names x 6 values", "violin", partial(names_in_rounds, variant=v), check_violins)
         for v in VIOLIN_VARIANTS] + [
    (f"violin/{v} tips x 700 sorted", "violin", partial(tips_sorted, v), check_violins)
    for v in ("points", "strip")]


# --- densities: curves of all of a series' values, the series past the
# allowance pooled (a pile's pooled layer the sum of theirs), rug ticks a
# sample ---

def series_in_rounds(variant, **extra):
    p = names_in_rounds(variant=variant, **extra)
    return {"x": p.pop("values"), "categories": p.pop("labels"), **p}


def kde_curve(values, grid):
    """The Gaussian density of the finite values on the grid, its bandwidth
    Silverman's rule of the sample deviation; past 10,000 values their
    10,000 evenly spaced ranks."""
    v = np.asarray(values, dtype=float)
    v = v[np.isfinite(v)]
    n = len(v)
    h = 1.0
    if n >= 2:
        s = v.std(ddof=1)
        h = 1.06 * s * n ** -0.2 if s > 0 else 0.1 * (grid[-1] - grid[0])
    if n > 10_000:
        v = np.sort(v)[((np.arange(10_000) + 0.5) * n / 10_000).astype(int)]
    z = (grid[:, None] - v[None, :]) / h
    return np.where(z * z < 16, np.exp(-z * z / 2), 0.0).sum(axis=1) / (len(v) * h * math.sqrt(2 * math.pi))


def unit_area(d, grid):
    area = float(np.sum((grid[1:] - grid[:-1]) * (d[1:] + d[:-1]) / 2))
    return d / (area if area > 0 else 1e-12)


def plot_box(page):
    """(left, top, width, height) of the plot, from its axis lines."""
    y = attrs(re.search(r'<line [^>]*class="zk-ax-y"/>', page).group(0))
    x = attrs(re.search(r'<line [^>]*class="zk-ax-x"/>', page).group(0))
    return float(x["x1"]), float(y["y1"]), float(x["x2"]) - float(x["x1"]), float(y["y2"]) - float(y["y1"])


def series_groups(page):
    """[(name, the svg of its group)] of a density chart's series in display order."""
    svg = page[page.index("<svg"):page.rindex("</svg>")]
    return [(unescape(m.group(1)), m.group(2)) for m in
            re.finditer(r'<g data-series="\d+" data-idx="\d+" data-lbl="([^"]*)">(.*?)</g>', svg)]


def xy_points(text):
    return np.array([[float(a), float(b)] for a, b in re.findall(r"(-?[\d.]+),(-?[\d.]+)", text)])


def check_densities(payload, page):
    groups = finite_groups(payload, "categories", "x")
    drawn = series_groups(page)
    names = [n for n, _ in drawn]
    folded = [g for g in groups if g not in set(names)]
    values = {n: (np.concatenate([groups[g] for g in folded]) if other_count(n) is not None else groups[n])
              for n in names}
    pooled = [n for n in names if other_count(n) is not None]
    everything = np.concatenate(list(groups.values()))
    mn, mx = everything.min(), everything.max()
    grid = (mn - 0.12 * (mx - mn)) + (mx - mn) * 1.24 * np.arange(80) / 79
    left, top, width, height = plot_box(page)
    bottom = top + height
    xs = left + width * (grid - grid[0]) / (grid[-1] - grid[0])
    variant = payload["variant"]
    dens = {n: kde_curve(values[n], grid) for n in names}
    if variant in ("normalized", "histogram", "cumulative"):
        dens = {n: unit_area(d, grid) for n, d in dens.items()}
    if variant in ("basic", "outline", "rug", "normalized", "gradient"):
        # each curve the density of all of its series' values, on one scale
        # whose top tick is the tallest curve's peak
        top_density = max(d.max() for d in dens.values())
        assert number(re.findall(r'class="zk-yt">([^<]*)<', page)[-1]) == pytest.approx(top_density, rel=0.01)
        for n, body in drawn:
            pts = xy_points(re.search(r'<polyline points="([^"]*)"', body).group(1))
            assert np.abs(pts[:, 0] - xs).max() <= 0.006, n
            assert np.abs(pts[:, 1] - (bottom - dens[n] / top_density * height)).max() <= 0.02, n
    if variant == "stepped":
        top_density = max(d.max() for d in dens.values())
        for n, body in drawn:
            pts = xy_points(re.search(r'<path d="M([^"]*) Z"', body).group(1))[1:-1:2]
            assert np.abs(pts[:, 1] - (bottom - dens[n] / top_density * height)).max() <= 0.02, n
    if variant == "histogram":
        # each series' bars its share of all its values a bin, under its curve
        bars = {}
        for n in names:
            counts, edges = np.histogram(values[n], bins=10, range=(grid[0], grid[-1]))
            bars[n] = counts / (len(values[n]) * (edges[1] - edges[0]))
        top_density = max(max(d.max() for d in dens.values()), max(b.max() for b in bars.values()))
        for n, body in drawn:
            h = np.array([float(r["height"]) for r in elements("<svg>" + body + "</svg>", "rect", "height")])
            assert np.abs(h - bars[n] / top_density * height).max() <= 0.006, n
        curves = re.findall(r'<polyline points="([^"]*)"', page)
        assert len(curves) == len(names)
        for n, c in zip(names, curves):
            assert np.abs(xy_points(c)[:, 1] - (bottom - dens[n] / top_density * height)).max() <= 0.02, n
    if variant == "cumulative":
        # each curve runs to the whole of its series' values
        for n, body in drawn:
            pts = xy_points(re.search(r'<polyline points="([^"]*)"', body).group(1))
            c = np.concatenate([[0], np.cumsum((grid[1:] - grid[:-1]) * (dens[n][1:] + dens[n][:-1]) / 2)])
            assert np.abs(pts[:, 1] - (bottom - np.clip(c, 0, 1) * height)).max() <= 0.02, n
            assert pts[-1, 1] == pytest.approx(top, abs=0.02)
    if variant in ("stack", "fill"):
        # the pile is of every series, the pooled layer the sum of its own
        each = {g: kde_curve(v, grid) for g, v in groups.items()}
        whole = np.sum(list(each.values()), axis=0)
        run = np.zeros_like(grid)
        tops = []
        for n, _ in drawn:
            run = run + (np.sum([each[g] for g in folded], axis=0) if other_count(n) is not None else each[n])
            tops.append(run.copy())
        assert np.allclose(tops[-1], whole, rtol=1e-9)
        scale = whole.max() if variant == "stack" else None
        for (n, body), t in zip(drawn, tops):
            pts = xy_points(re.search(r'<path d="M([^"]*) Z"', body).group(1))[1:81]
            want = t / scale if scale else t / whole
            assert np.abs(pts[:, 1] - (bottom - want * height)).max() <= 0.02, n
    assert len(pooled) == (1 if folded else 0) and all(other_count(n) == len(folded) for n in pooled), pooled
    assert max(groups, key=lambda g: len(groups[g])) in names
    if variant == "rug":
        rugs = re.findall(r'<g stroke="[^"]*" stroke-width="1" stroke-opacity="0.55">(.*?)</g>', page)
        assert len(rugs) == len(names)
        ticks = 0
        for n, rug in zip(names, rugs):
            x = np.array([float(a) for a in re.findall(r'<line x1="([^"]*)"', rug)])
            want = left + width * (values[n] - grid[0]) / (grid[-1] - grid[0])
            # a sample of the series' values, its least and greatest among them
            assert 0 < len(x) <= len(values[n])
            assert x.min() == pytest.approx(want.min(), abs=0.006) and x.max() == pytest.approx(want.max(), abs=0.006)
            ticks += len(x)
        return {"series": (len(names) - len(pooled), len(groups), len(folded) or None),
                "ticks": (ticks, len(everything), None)}
    return {"series": (len(names) - len(pooled), len(groups), len(folded) or None)}


KDE_VARIANTS = ("basic", "outline", "stepped", "rug", "histogram", "normalized", "cumulative", "stack", "fill",
                "gradient")
CASES += [(f"kde/{v} 10^4 names x 6 values", "kde", partial(series_in_rounds, v), check_densities)
          for v in KDE_VARIANTS]


def pairs_in_rounds(variant, names=10_000, rounds=6):
    p = series_in_rounds(variant, names=names, rounds=rounds)
    p["y"] = [None if x is None else float((k * 7919) % 1000) / 7 - x / 3 for k, x in enumerate(p["x"])]
    return p


def check_maps(payload, page):
    """A density map's layers past the allowance pool into one of all their
    points; the points are a sample of each layer keeping its least and
    greatest x and y, the whole values on the svg all of theirs."""
    import json
    import pandas as pd
    df = pd.DataFrame({"g": payload.get("categories", ["Series"] * len(payload["x"])),
                       "x": pd.to_numeric(pd.Series(payload["x"]), errors="coerce"),
                       "y": pd.to_numeric(pd.Series(payload["y"]), errors="coerce")}).dropna()
    layers = {g: d for g, d in df.groupby("g", sort=False)}
    names = json.loads(unescape(re.search(r'data-series-names="([^"]*)"', page).group(1)))
    folded = [g for g in layers if g not in set(names)]
    dots = {}
    for c in elements(page, "circle", "data-card="):
        dots.setdefault(int(c["data-card"]), []).append((float(c["data-x"]), float(c["data-y"])))
    drawn = 0
    for i, name in enumerate(names):
        d = pd.concat([layers[g] for g in folded]) if other_count(name) is not None else layers[name]
        pts = np.array(dots[i])
        assert 0 < len(pts) <= len(d)
        for axis, col in ((0, "x"), (1, "y")):
            assert two(str(pts[:, axis].min()), d[col].min()) and two(str(pts[:, axis].max()), d[col].max()), name
        drawn += len(pts)
    pooled = [n for n in names if other_count(n) is not None]
    assert len(pooled) == (1 if folded else 0) and all(other_count(n) == len(folded) for n in pooled)
    if drawn < len(df):
        check_whole_values(df["y"].tolist(), page)
    return {"layers": (len(names) - len(pooled), len(layers), len(folded) or None), "points": (drawn, len(df), None)}


CASES += [(f"kde/{v} 10^4 names x 6 pairs", "kde", partial(pairs_in_rounds, v), check_maps)
          for v in ("contour", "levels")]


# --- ridgelines: rows of all of a category's values, those past the
# allowance pooled, rug ticks a sample ---

def rows_in_rounds(variant):
    p = names_in_rounds(variant=variant)
    return {"values": p.pop("values"), "categories": p.pop("labels"), **p}


def check_ridges(payload, page):
    groups = finite_groups(payload, "categories", "values")
    cards = [c for c in elements(page, "g", "data-kv-N") if "data-series" in c]
    lists = {"ridges": pooled_cards(groups, cards)}
    if payload["variant"] == "rug":
        # each rug a sample of its row's values, its least and greatest among them
        svg = page[page.index("<svg"):page.rindex("</svg>")]
        axis = attrs(re.search(r'<line [^>]*class="zk-ax-x"/>', svg).group(0))
        left, width = float(axis["x1"]), float(axis["x2"]) - float(axis["x1"])
        everything = np.concatenate(list(groups.values()))
        mn, mx = everything.min(), everything.max()
        lo, hi = mn - 0.12 * (mx - mn), mx + 0.12 * (mx - mn)
        drawn = {unescape(c["data-lbl"]) for c in cards}
        ticks = 0
        for c in cards:
            at = svg.index(f'<g data-series="{c["data-series"]}"')
            body = svg[at:svg.index("</g>", at)]
            name = unescape(c["data-lbl"])
            values = groups[name] if other_count(name) is None else np.concatenate(
                [groups[g] for g in groups if g not in drawn])
            x = np.array([float(a) for a in re.findall(r'<line x1="([^"]*)"[^>]*stroke-width="0.8"', body)])
            assert 0 < len(x) <= len(values), name
            want = left + width * (np.array([values.min(), values.max()]) - lo) / (hi - lo)
            assert np.abs(np.array([x.min(), x.max()]) - want).max() <= 0.006, (name, x.min(), x.max(), want)
            ticks += len(x)
        lists["ticks"] = (ticks, len(everything), None)
    return lists


RIDGE_VARIANTS = ("basic", "lines", "quartiles", "mean", "rug", "heatmap", "spaced")
CASES += [(f"ridgeline/{v} 10^4 names x 6 values", "ridgeline", partial(rows_in_rounds, v), check_ridges)
          for v in RIDGE_VARIANTS]


# --- histograms: every bin's count of all values, the groups of a stack
# past the allowance folded into one ---

def catalog_row(family, variant, items):
    def payload():
        import json
        import growth_kit
        return json.loads(growth_kit.row_texts(family, variant, [items])[1][0])
    return payload


def sorted_groups(n=N, groups=30_000, **extra):
    """Values rising, each group's spread over them, the last group the largest."""
    values = [float(i) / 7 for i in range(n)]
    labels = [f"g{(i * 7919) % groups}" if i % 3 else "big" for i in range(n)]
    values[5] = None
    return {"values": values, "color_groups": labels, **{"variant": "stacked", **extra}}


def check_stacked_bins(payload, page):
    import pandas as pd
    v = pd.to_numeric(pd.Series(payload["values"]), errors="coerce")
    g = pd.Series(payload["color_groups"][:len(v)] + [""] * (len(v) - len(payload["color_groups"])))
    keep = np.isfinite(v)
    v, g = v[keep].to_numpy(), g[keep].to_numpy()
    bins = int(np.clip(math.ceil(math.log2(len(v))) + 1, 5, 128))
    counts, edges = np.histogram(v, bins=bins)
    segs = [m for m in elements(page, "rect", "data-kv-Count") if "data-idx" in m]
    names = {unescape(m["data-lbl"]) for m in segs}
    groups = list(dict.fromkeys(g))
    folded = [x for x in groups if x not in names]
    # each bin's segments add up to its count of all values, the folded
    # groups' segment theirs
    total = np.zeros(bins, dtype=int)
    for m in segs:
        total[int(m["data-idx"]) % bins] += int(m["data-kv-Count"])
    assert total.tolist() == counts.tolist()
    other = [n for n in names if other_count(n) is not None]
    assert len(other) == (1 if folded else 0) and all(other_count(n) == len(folded) for n in other)
    if other:
        rest, _ = np.histogram(v[pd.Series(g).isin(set(folded)).to_numpy()], bins=edges)
        got = np.zeros(bins, dtype=int)
        for m in segs:
            if unescape(m["data-lbl"]) == other[0]:
                got[int(m["data-idx"]) % bins] += int(m["data-kv-Count"])
        assert got.tolist() == rest.tolist()
    assert pd.Series(g).value_counts().index[0] in names
    _, top, _, height = plot_box(page)
    if payload["variant"] == "stacked":
        # each bin as tall as its count on the axis of the tallest
        for k in range(bins):
            ys = [int(m["y"]) for m in segs if int(m["data-idx"]) % bins == k]
            if ys:
                assert abs(min(ys) - (top + height - height * counts[k] / counts.max())) <= 1, k
    else:
        # each group's bar as tall as its count on the axis of the tallest bar
        most = max(int(m["data-kv-Count"]) for m in segs)
        for m in segs:
            assert abs(int(m["y"]) - (top + height - height * int(m["data-kv-Count"]) / most)) <= 1, m
    return {"groups": (len(names) - len(other), len(groups), len(folded) or None)}


CASES += [
    ("histogram/stacked catalog row 10^5", "histogram", catalog_row("histogram", "stacked", N), check_stacked_bins),
    ("histogram/stacked catalog row 10^6", "histogram", catalog_row("histogram", "stacked", 10 * N),
     check_stacked_bins),
    ("histogram/stacked sorted", "histogram", partial(sorted_groups), check_stacked_bins),
    ("histogram/stacked sorted deluxe", "histogram", partial(sorted_groups, theme="deluxe"), check_stacked_bins),
    ("histogram/overlay sorted", "histogram", partial(sorted_groups, variant="overlay"), check_stacked_bins),
]


# --- event rows: rows past the allowance pooled, each row's events its
# pixel columns' least and greatest (a sample where its share holds fewer),
# at their own places with their own card numbers ---

def events_in_rounds(variant):
    p = names_in_rounds(variant=variant)
    return {"x": p.pop("values"), "categories": p.pop("labels"), **p}


def sorted_event_rows(variant, n=N, rows=5):
    x = [float(i) / 100 + (i % 7) for i in range(n)]
    x.sort()
    x[10] = None
    return {"x": x, "categories": [f"r{(i * 31) % rows}" for i in range(n)], "variant": variant}


def check_events(payload, page):
    import pandas as pd
    x = pd.to_numeric(pd.Series(payload["x"]), errors="coerce")
    cats = pd.Series(payload["categories"][:len(x)])
    # each event's card number on the whole page: its row's first, then its place
    order = list(dict.fromkeys(cats))
    ids = {}
    at = 0
    for name in order:
        idx = np.flatnonzero((cats == name).to_numpy())
        ids[name] = idx
        at += len(idx)
    number_of = {}
    at = 0
    for name in order:
        for k, i in enumerate(ids[name]):
            number_of[at + k] = i
        at += len(ids[name])
    groups = {g: x.iloc[i].dropna().to_numpy() for g, i in ids.items()}
    left, _, width, _ = plot_box(page)
    mn, mx = x.min(), x.max()
    lo, hi = mn - 0.05 * (mx - mn), mx + 0.05 * (mx - mn)
    ticks = {}
    for m in elements(page, "line", "data-idx="):
        i = number_of[int(m["data-idx"])]
        name = unescape(m["data-lbl"])
        # the event's own value, at its own place
        assert two(m["data-y"], x.iloc[i]), (m, x.iloc[i])
        assert other_count(name) is not None or cats.iloc[i] == name
        ticks.setdefault(name, []).append((float(m["x1"]), x.iloc[i]))
    drawn = set(ticks)
    folded = [g for g in groups if g not in drawn]
    for name, t in ticks.items():
        values = groups[name] if other_count(name) is None else np.concatenate([groups[g] for g in folded])
        got = np.array([v for _, v in t])
        assert got.min() == values.min() and got.max() == values.max(), name
        if len(t) < len(values):
            # no pixel column holds more than its least and greatest, where
            # the row's share of the allowance holds them
            cols = pd.Series(np.floor((got - lo) / (hi - lo) * width + left)).value_counts()
            assert cols.max() <= 2 or len(t) < 2 * len(np.unique(np.floor((values - lo) / (hi - lo) * width + left))), \
                name
    pooled = [n for n in drawn if other_count(n) is not None]
    assert len(pooled) == (1 if folded else 0) and all(other_count(n) == len(folded) for n in pooled)
    events = sum(map(len, ticks.values()))
    if events < x.notna().sum():
        check_whole_values(x.dropna().tolist(), page)
    if payload["variant"] == "density" and len(drawn) <= 10:
        check_event_densities(page, groups)
    return {"rows": (len(drawn) - len(pooled), len(groups), len(folded) or None),
            "events": (events, int(x.notna().sum()), None)}


def check_event_densities(page, groups):
    """Each row's curve is the density of all of its events, on its own peak."""
    everything = np.concatenate(list(groups.values()))
    mn, mx = everything.min(), everything.max()
    lo, hi = mn - 0.05 * (mx - mn), mx + 0.05 * (mx - mn)
    grid = lo + (hi - lo) * np.arange(64) / 63
    curves = re.findall(r'<polyline points="([^"]*)"', page)
    _, top, _, height = plot_box(page)
    row_h = height / len(groups)
    for i, (name, c) in enumerate(zip(groups, curves)):
        v = groups[name]
        h = 1.06 * v.std(ddof=1) * len(v) ** -0.2
        z = (grid[:, None] - v[None, :]) / h
        d = np.where(z * z < 16, np.exp(-z * z / 2), 0.0).sum(axis=1)
        base = top + (i + 1) * row_h
        assert np.abs(xy_points(c)[:, 1] - ((base - 4) - d / d.max() * 0.55 * row_h)).max() <= 0.02, name


CASES += [(f"eventplot/{v} 10^4 names x 6 events", "eventplot", partial(events_in_rounds, v), check_events)
          for v in ("basic", "connected", "density")] + [
    (f"eventplot/{v} sorted, 5 rows", "eventplot", partial(sorted_event_rows, v), check_events)
    for v in ("basic", "density")]


# --- joint views: the density panel's points a sample of all, its map and
# the margins' bins of all of them ---

def check_joint(payload, page):
    import html
    x = np.array([np.nan if v is None else v for v in payload["x"]], dtype=float)
    y = np.array([np.nan if v is None else v for v in payload["y"]], dtype=float)
    both = np.isfinite(x) & np.isfinite(y)
    x, y = x[both], y[both]
    top, main, right = (html.unescape(f) for f in re.findall(r'srcdoc="([^"]*)"', page))
    pts = np.array([[float(c["data-x"]), float(c["data-y"])] for c in elements(main, "circle", "data-card=")])
    assert 0 < len(pts) <= len(x)
    for got, want in ((pts[:, 0], x), (pts[:, 1], y)):
        assert two(str(got.min()), want.min()) and two(str(got.max()), want.max())
    # each margin's bins are its axis's count of every point
    for margin, values in ((top, x), (right, y)):
        counts = {}
        for m in elements(margin, "rect", "data-kv-Count"):
            counts[int(m["data-idx"])] = int(m["data-kv-Count"])
        assert [counts[k] for k in sorted(counts)] == np.histogram(values, bins=len(counts))[0].tolist()
    return {"points": (len(pts), len(x), None)}


CASES += [(f"joint/{v} catalog row {n:.0e}", "joint", catalog_row("joint", v, n), check_joint)
          for v in ("kde_histogram", "layered_bivariate") for n in (N, 10 * N)]

KEYS = [(name, build) for name, *_ in CASES for build in BUILDS]


@pytest.fixture(scope="module")
def rows():
    return {build: set(far_growth_kit.rows(where)) for build, where in BUILDS.items()}


def read_back(name, payload, out):
    """What the page of one case holds against its payload; fails as the
    test would."""
    _, _, _, check = next(c for c in CASES if c[0] == name)
    page, err = out["page"], out["err"]
    svg = sum(len(m) for m in re.findall(r"<svg\b.*?</svg>", page, re.S))
    assert far_growth_kit.verdict({"request": out["request"], "page": len(page), "svg": svg, "canvas": False,
                                   "err": err.splitlines()[-3:]}) is None
    lists = check(payload, page)
    assert "draws its first" not in err, err[-600:]
    note = " ".join(unescape(t) for t in NOTE.findall(page) + PAGE_NOTE.findall(page))
    said = {}
    for _, k, n, what, _, _ in thinned_lines(err):
        said.setdefault(what, []).append((int(k), int(n)))
    # the page is thinned, and says so once a list it thinned, as it drew it
    assert set(said) <= set(lists) and any(own < total for own, total, _ in lists.values()), (lists, err[-600:])
    for what, (own, total, held) in lists.items():
        if own == total:
            assert what not in said, err[-600:]
            continue
        assert said.get(what) == [(own, total)], (what, own, total, err[-600:])
        if held is not None:
            assert own + held == total
        assert f"{own:,} of {total:,} {what} drawn" in note, note


@pytest.fixture(scope="module")
def drawn(tmp_path_factory, request, rows):
    """Each case selected drawn and read back in a worker of its own, four at
    a time: only the verdict is kept (pages of 8 MB and payloads of a
    million items each)."""
    where = tmp_path_factory.mktemp("thinned-distributions")
    cases = {name: (call, payload) for name, call, payload, *_ in CASES}
    # (this file's items: another file's may take a "name" of its own)
    selected = {(i.callspec.params["name"], i.callspec.params["build"]) for i in request.session.items
                if i.module is request.module and getattr(i, "callspec", None) and "name" in i.callspec.params}

    def one(key):
        name, build = key
        call, payload = cases[name]
        # (a case is named by its catalog row first)
        family, variant = name.split(" ")[0].split("/")
        if (family, variant) not in rows[build]:
            return "skip", f"the {build} build has no {family} variant {variant!r}"
        return read_in_place(call, payload, build, where / f"{abs(hash(key))}.json", partial(read_back, name))

    return verdicts([k for k in KEYS if k in selected], one)


@pytest.mark.parametrize("name,build", KEYS, ids=[f"{n} {b}" for n, b in KEYS])
def test_a_thinned_distribution_keeps_the_whole_datas_numbers_and_says_what_it_drew(drawn, name, build):
    judge(drawn[(name, build)])


# --- cards: a mark drawn past the budget shows the card the whole page
# gives its group (a violin's, density's or ridge's by its group, an
# event's by its own number), the pooled group none of another's ---

def with_cards(call, payload, titles):
    import json
    return call, {**payload, "hover_json": json.dumps([{"title": t} for t in titles])}


def whole_titles(payload, labels, values, order=None, finite=False):
    """The whole page's card of each group: its name, in its slot (a
    violin's groups open at their first finite value)."""
    import pandas as pd
    df = pd.DataFrame({"g": payload[labels], "v": pd.to_numeric(pd.Series(payload[values]), errors="coerce")})
    names = list(dict.fromkeys(df["g"][np.isfinite(df["v"])] if finite else df["g"]))
    if order == "desc":
        means = df.groupby("g", sort=False)["v"].mean()
        names = sorted(names, key=lambda n: -means[n])
    return names


def card_cases():
    rounds = names_in_rounds()
    violin = with_cards("violin", {**rounds, "variant": "box"}, whole_titles(rounds, "labels", "values", finite=True))
    series = series_in_rounds("basic")
    kde = with_cards("kde", series, whole_titles(series, "categories", "x"))
    rows = rows_in_rounds("basic")
    ridge = with_cards("ridgeline", rows, whole_titles(rows, "categories", "values"))
    desc = {**rows, "sort_order": "desc"}
    ridge_desc = with_cards("ridgeline", desc, whole_titles(desc, "categories", "values", "desc"))
    # an event's card number: its row's first, then its place in its row
    events = events_in_rounds("basic")
    events = {**events, "categories": [f"{c}-{k % 3}" for k, c in enumerate(events["categories"])]}
    rank = {n: k for k, n in enumerate(dict.fromkeys(events["categories"]))}
    numbered = sorted(events["categories"], key=rank.__getitem__)
    event = with_cards("eventplot", events, numbered)
    # (case, request, its marks, whether a pooled group's mark shows a card:
    # an event keeps its own)
    return [("violin", violin, "path", "data-kv-N", False), ("kde", kde, "g", "data-series", False),
            ("ridgeline", ridge, "g", "data-series", False),
            ("ridgeline sorted", ridge_desc, "g", "data-series", False), ("eventplot", event, "line", "data-idx", True)]


@pytest.mark.parametrize("build", BUILDS)
@pytest.mark.parametrize("case", [c[0] for c in card_cases()])
def test_a_thinned_distributions_marks_keep_the_cards_the_whole_page_gives_them(case, build, rows, tmp_path):
    import json
    _, (call, payload), tag, needs, own = next(c for c in card_cases() if c[0] == case)
    if (call, payload.get("variant", "basic")) not in rows[build]:
        pytest.skip(f"the {build} build has no {call} variant {payload.get('variant')!r}")
    out = draw(call, payload, build, tmp_path / "cards.json")
    page = out["page"]
    cards = json.loads(re.search(r"var data=(.*?);\n", page).group(1))
    marks = [m for m in elements(page, tag, needs) if "data-idx" in m and "data-lbl" in m]
    assert thinned_lines(out["err"]), out["err"][-400:]
    titles = json.loads(payload["hover_json"])
    pooled = 0
    for m in marks:
        k, name = int(m["data-idx"]), unescape(m["data-lbl"])
        title = cards[k]["title"] if k < len(cards) else ""
        if other_count(name) is None:
            assert title == name, (k, name, title)
            continue
        pooled += 1
        if own:
            assert title == titles[k]["title"] and other_count(title) is None, (k, name, title)
        else:
            assert title == "", (name, title)
    assert pooled >= 1
