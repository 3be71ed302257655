"""Series along an axis past their page's budget: lines, areas, stacks,
candlesticks, waterfalls, Gantt charts and the default line charts draw
fewer marks of their whole request, and every number the page writes is the
whole data's, computed here with numpy from the payload: the value axis,
the names along the axis, the cards of what is drawn (a merged candle's
open, high, low and close, a merged step's sum, a fold's sums), shares,
totals and the whole values a mean line reads. The page says what it drew
in its note, and stderr once a thinned list.

Each case is drawn in a child interpreter of its own, in both builds, its
data chosen so that the leading items differ from the whole: one large
item last (or first), a dip early, a run of missing values, a total row
every so often."""
import html
import json
import math
import re
from functools import partial

import numpy as np
import pytest

from test_thinned_pages import (BUILDS, NOTE, check_whole_values, judge, number, read_in_place, rows,  # noqa: F401
                                thinned_lines, verdicts)

N5, N6 = 100_000, 1_000_000


def unescape(s):
    return html.unescape(s)


def svg_of(page):
    return page[page.index("<svg"):page.rindex("</svg>")]


def tags(page, name, needs=""):
    """The attributes of every <name ...> of the page's svg holding `needs`."""
    return [dict(re.findall(r'([\w:-]+)="([^"]*)"', t)) for t in re.findall(rf"<{name}\b[^>]*>", svg_of(page))
            if needs in t]


def texts(page, cls):
    """The texts of the svg's <text> of class `cls`, whatever its attributes' order."""
    return [unescape(t) for t in re.findall(rf'<text\b[^>]*class="{cls}"[^>]*>([^<]*)</text>', svg_of(page))]


def value_ticks(page):
    return [number(t) for t in texts(page, "zk-yt")]


def plot_rect(page):
    return [float(v) for v in re.search(r'<svg\b[^>]*data-zk="([^"]*)"', page).group(1).split(",")]


def present(values):
    return np.array([np.nan if v is None else v for v in values], dtype=float)


def two(x):
    """x as the pages write two decimals."""
    return float(f"{x:.2f}")


# --- data whose leading items differ from the whole ---

def waves(n, gap=True, big=20000.0):
    """Quarters rising and falling, a dip a third in, a large item last and,
    with gap, a run of missing values in the middle."""
    v = [((i * 7919) % 1000) / 4 for i in range(n)]
    v[n // 3] = -500.0
    v[-1] = big
    if gap:
        for i in range(n // 2, n // 2 + max(n // 100, 3)):
            v[i] = None
    return v


def grid(s_count, n, big_at=-1, dip_at=0):
    """Series of quarters, the one at big_at the largest, the one at dip_at
    holding the least value."""
    out = [[((s * 31 + i * 7) % 97) / 4 for i in range(n)] for s in range(s_count)]
    out[big_at] = [v * 40 + 1000 for v in out[big_at]]
    out[dip_at][n // 3] = -300.0
    return out


def single(variant, n=N6, **extra):
    return {"labels": [f"L{i}" for i in range(n)], "values": waves(n), "variant": variant, **extra}


def multi(variant, s_count=300, n=2000, **extra):
    return {"x_labels": [f"L{i}" for i in range(n)], "series": grid(s_count, n),
            "series_names": [f"s{s}" for s in range(s_count)], "variant": variant, **extra}


def bands(count=200, n=1000):
    return {**multi("band", 2 * count, n), "legend_position": "right",
            "series_names": [f"b{s // 2}{'_low' if s % 2 == 0 else ''}" for s in range(2 * count)]}


def later(make, *args, **kw):
    """A case's payload, built when it is drawn (a million items each)."""
    return lambda: make(*args, **kw)


# --- what every thinned page reads back ---

def card_points(page):
    """(series name, point name, value) of every point a line's cards carry,
    from the names the svg writes once."""
    head = tags(page, "g", "zk-card-names")
    if not head:
        return []
    names = json.loads(unescape(head[0]["data-names"]))
    series = json.loads(unescape(head[0]["data-series-names"]))
    out = []
    for p in tags(page, "polyline", "data-card="):
        if "data-pts" not in p:
            continue
        s, a = map(int, p["data-card"].split(","))
        for j, v in enumerate(p["data-pts"].split(",")):
            out.append((series[s] if s < len(series) else "", names[a + j], float(v), s, a))
    return out


def runs_of(page):
    """The point names of each run of a line's cards, in order."""
    head = tags(page, "g", "zk-card-names")
    names = json.loads(unescape(head[0]["data-names"]))
    out = []
    for p in tags(page, "polyline", "data-card="):
        if "data-pts" in p:
            s, a = map(int, p["data-card"].split(","))
            out.append((s, [names[a + j] for j in range(len(p["data-pts"].split(",")))]))
    return out


def index_of(name):
    return int(re.fullmatch(r"\D*(\d+)", name).group(1))


def check_axis_names(page, n, cls="zk-xt"):
    """The names along the axis are the whole's: every k-th from the first,
    up to the whole's last k-th."""
    # (the stepped line writes them with no class)
    names = texts(page, cls) or [t for t in re.findall(r'font-size="9" fill="#6b7280">([A-Z]\d+)</text>', svg_of(page))]
    at = [index_of(t) for t in names]
    assert len(at) >= 2, names
    k = at[1] - at[0]
    assert at == [j * k for j in range(len(at))] and at[-1] + k >= n, (at[:3], at[-3:], n)


def check_cards_match(page, lookup):
    """Every drawn point's card value is the whole's value of the point it names."""
    got = card_points(page)
    assert got
    for series, name, v, *_ in got:
        want = lookup(series, name)
        assert v == two(want), (series, name, v, want)
    return got


def check_span(page, xs, left=None, width=None):
    """The drawn marks reach both ends of the plot: the whole span."""
    if left is None:
        left, _, width, _ = plot_rect(page)
    assert min(xs) <= left + 1 and max(xs) >= left + width - 1, (min(xs), max(xs), left, width)


def card_xs(page):
    xs = []
    for p in tags(page, "polyline", "data-card="):
        xs += [float(q.split(",")[0]) for q in p["points"].split()]
    return xs


def check_single_line(payload, page):
    labels, values = payload["labels"], present(payload["values"])
    at = {name: i for i, name in enumerate(labels)}
    got = check_cards_match(page, lambda s, name: values[at[name]])
    t = value_ticks(page)
    assert math.isclose(max(t), np.nanmax(values), rel_tol=1e-3) and min(t) <= np.nanmin(values), t
    check_axis_names(page, len(labels))
    check_span(page, card_xs(page))
    # the missing run breaks the line where it is drawn: no run spans it
    gap = [i for i, v in enumerate(payload["values"]) if v is None]
    for _, names in runs_of(page):
        idx = [at[x] for x in names]
        assert not (min(idx) < gap[0] and max(idx) > gap[-1]), (idx[0], idx[-1])
    check_whole_values(payload["values"], page)
    return len({name for _, name, *_ in got} | set()), len(labels)


def sawtooth(n, period=1000):
    return {"labels": [f"L{i}" for i in range(n)], "values": [float(i % period) / 10 for i in range(n)],
            "variant": "gapped", "gap_threshold": 50}


def check_gapped(payload, page):
    # a step past the threshold breaks the line in the whole: no drawn run
    # holds both its sides, and every run is the whole's points in order
    labels = payload["labels"]
    at = {name: i for i, name in enumerate(labels)}
    breaks = [i for i in range(1, len(labels)) if i % 1000 == 0]
    drawn = 0
    for _, names in runs_of(page):
        idx = [at[x] for x in names]
        assert idx == sorted(idx)
        assert not any(idx[0] < b <= idx[-1] for b in breaks), (idx[0], idx[-1])
        drawn += len(idx)
    values = present(payload["values"])
    check_cards_match(page, lambda s, name: values[at[name]])
    return drawn, len(labels)


def series_lookup(payload, names_key="series_names"):
    at = {name: i for i, name in enumerate(payload["x_labels"])}
    by_name = dict(zip(payload[names_key], payload["series"]))
    return at, by_name


def check_sampled_lines(payload, page, items="series"):
    """A sample of the series, holding those with the least and the greatest
    value; each drawn point the whole's; the value axis the whole's."""
    at, by_name = series_lookup(payload)
    got = check_cards_match(page, lambda s, name: by_name[s][at[name]])
    drawn = {s for s, *_ in got}
    whole = np.array(payload["series"], dtype=float)
    names = payload["series_names"]
    assert names[int(whole.max(axis=1).argmax())] in drawn and names[int(whole.min(axis=1).argmin())] in drawn
    t = value_ticks(page)
    assert max(t) >= whole.max() - 1e-9 and min(t) <= whole.min() + 1e-9, t
    check_axis_names(page, len(payload["x_labels"]))
    check_span(page, card_xs(page))
    check_whole_values(whole.ravel().tolist(), page)
    return len({name for _, name, *_ in got}), len(payload["x_labels"])


def check_folded_stack(payload, page):
    """A stack's least series fold into 'Other' of their sums; the axis
    covers the whole's running sums."""
    at, by_name = series_lookup(payload)
    whole = np.array(payload["series"], dtype=float)
    drawn = {s for s, *_ in card_points(page)}
    others = [s for s in drawn if s.startswith("Other (")]
    assert len(others) == 1
    folded = [i for i, n in enumerate(payload["series_names"]) if n not in drawn]
    assert int(re.fullmatch(r"Other \((\d+) items\)", others[0]).group(1)) == len(folded)
    other = whole[folded].sum(axis=0)
    check_cards_match(page, lambda s, name: other[at[name]] if s == others[0] else by_name[s][at[name]])
    assert max(value_ticks(page)) >= np.cumsum(whole, axis=0).max() - 1e-6
    return None, None


def check_band(payload, page):
    """Bands past the allowance: a sample holding the least and greatest
    edge; each drawn point's centre the whole's; the axis the whole's padded
    range."""
    names = [re.sub(r"(_low| low|Low)+$", "", n) for n in payload["series_names"][0::2]]
    series = np.array(payload["series"], dtype=float)
    lows, ups = series[0::2], series[1::2]
    at = {name: i for i, name in enumerate(payload["x_labels"])}
    drawn = {}
    for c in tags(page, "circle", "data-x="):
        band = names.index(unescape(c["data-lbl"]))
        i = at[unescape(c["data-x"])]
        assert math.isclose(float(c["data-y"]), (lows[band, i] + ups[band, i]) / 2, rel_tol=1e-9, abs_tol=1e-9)
        drawn.setdefault(band, set()).add(i)
    assert int(series.max(axis=1).argmax()) // 2 in drawn and int(series.min(axis=1).argmin()) // 2 in drawn
    lo, hi = series.min(), series.max()
    pad = 0.08 * (hi - lo)
    t = value_ticks(page)
    assert math.isclose(max(t), hi + pad, rel_tol=2e-3) and math.isclose(min(t), lo - pad, rel_tol=2e-3), t
    points = set().union(*drawn.values())
    assert 0 in points and len(payload["x_labels"]) - 1 in points
    return len(points), len(payload["x_labels"])


def sparkline_series(s_count=500, n=2000):
    series = grid(s_count, n)
    # a last value that only the whole holds: a missing run at each end
    for s in range(0, s_count, 7):
        for i in range(n - 40, n - 3):
            series[s][i] = None
    return {"series": series, "series_names": [f"s{s}" for s in range(s_count)], "variant": "sparkline"}


def check_sparklines(payload, page):
    """Each drawn cell's corner value is its whole series' last present value."""
    names = [unescape(t) for t in re.findall(r'font-weight="600" fill="#475569">([^<]*)</text>', svg_of(page))]
    values = [number(t) for t in re.findall(r'font-weight="700" fill="#1f2937">([^<]*)</text>', svg_of(page))]
    assert len(names) == len(values) > 0
    by_name = dict(zip(payload["series_names"], payload["series"]))
    for name, v in zip(names, values):
        last = next(x for x in reversed(by_name[name]) if x is not None)
        assert math.isclose(v, last, rel_tol=1e-3), (name, v, last)
    return None, None


def check_markers(payload, page, every, x_key="x_labels"):
    """A multi-line chart's markers are the whole's: every k-th point of
    each drawn series, its value the whole's."""
    at, by_name = series_lookup(payload) if "series" in payload else ({}, {})
    names = json.loads(unescape(tags(page, "g", "zk-card-names")[0]["data-names"]))
    series = json.loads(unescape(tags(page, "g", "zk-card-names")[0]["data-series-names"]))
    n = len(payload[x_key])
    k = max(1, (n + every - 1) // every)
    seen = {}
    for c in tags(page, "circle", "data-card="):
        r, d = map(int, c["data-card"].split(","))
        i = at[names[d]]
        assert i % k == 0 and float(c["data-y"]) == two(by_name[series[r]][i]), (series[r], names[d], c)
        seen.setdefault(series[r], set()).add(i)
    for s, got in seen.items():
        assert got == {i for i in range(0, n, k) if by_name[s][i] is not None}, s
    check_sampled_lines(payload, page)
    return len(names), n


def check_default_line(payload, page):
    """The default line's 30 markers, its names and its scale are the whole's."""
    labels, values = payload["labels"], present(payload["values"])
    n = len(labels)
    s = max(1, (n + 29) // 30)
    got = [(int(unescape(m["data-lbl"])[1:]), float(m["data-y"])) for m in tags(page, "circle", "data-lbl=")]
    assert [i for i, _ in got] == [i for i in range(0, n, s) if not np.isnan(values[i])]
    assert all(v == two(values[i]) for i, v in got)
    assert max(value_ticks(page)) >= np.nanmax(values)
    at = {name: i for i, name in enumerate(labels)}
    cards = check_cards_match(page, lambda _, name: values[at[name]])
    check_axis_names(page, n)
    # (its plot runs from x = 52 to 20 px short of the svg's 900)
    check_span(page, card_xs(page), 52, 900 - 72)
    check_whole_values(payload["values"], page)
    return len({name for _, name, *_ in cards}), n


LINE_CASES = [
    (f"line/{v} 10^6", "line", later(single, v), check_single_line, "points")
    for v in ("spline", "stepped", "dashed", "filled", "connected_scatter", "gapped")] + [
    ("line/gapped past its threshold", "line", later(sawtooth, N6), check_gapped, "points"),
    ("line/basic 10^6", "line", later(single, "basic", show_points=True), check_default_line, "points"),
    ("build_line_chart 10^6", "build_line_chart", later(single, "basic"), check_default_line, "points"),
    ("line/dashed 3000 series", "line", later(multi, "dashed", 3000, 200, legend_position="right"), check_sampled_lines,
     "series"),
    ("line/connected_scatter 3000 series", "line", later(multi, "connected_scatter", 3000, 200), check_sampled_lines,
     "series"),
    ("line/filled stacked 3000 series", "line", later(multi, "filled", 3000, 200, stack_fill=True), check_folded_stack,
     "series"),
    ("line/multi 300 series", "line", later(multi, "multi", show_points=True), lambda p, g: check_markers(p, g, 20),
     "points"),
    ("build_multiline_chart 300 series", "build_multiline_chart", later(multi, "multi"),
     lambda p, g: check_markers(p, g, 20), "points"),
    ("line/band 200 bands", "line", later(bands), check_band, "bands"),
    ("line/sparkline 500 series", "line", later(sparkline_series), check_sparklines, "points"),
]


# --- areas and stacks: totals and shares the whole's ---

def big_first_stack(variant, s_count=3000, n=200):
    # the large series first: the leading cut drew it at 97.4 % where it is 90.9 %
    series = [[29990.0] * n] + [[1.0] * n for _ in range(s_count - 1)]
    return {"x_labels": [f"x{i}" for i in range(n)], "series": series,
            "series_names": [f"s{s}" for s in range(s_count)], "variant": variant}


def first_top(page, tag, key, value):
    """The first point of the top edge of the path whose `key` is value."""
    for p in tags(page, tag, f'{key}="{value}"'):
        if "d" in p:
            m = re.match(r"M\s*([-\d.]+),([-\d.]+)", p["d"])
            if m:
                return float(m.group(1)), float(m.group(2))
    raise AssertionError(f"no {tag} with {key}={value}")


def check_share(tag, key):
    def check(payload, page):
        series = np.array(payload["series"], dtype=float)
        share = series[0, 0] / series[:, 0].sum()
        left, top, width, height = plot_rect(page)
        _, y = first_top(page, tag, key, 0)
        # the large series' band reaches its whole share of the plot
        assert abs((1 - (y - top) / height) - share) * height <= 1.0, (y, share)
        return None, None
    return check


def area_legend(page):
    return [unescape(t) for t in re.findall(r'<g data-legend="1"[^>]*>.*?<text[^>]*>([^<]*)</text>', svg_of(page))]


def check_area_stack(payload, page):
    """The top tick holds the whole's tallest total; the folded series'
    markers carry their sums."""
    series = np.array(payload["series"], dtype=float)
    totals = np.clip(series, 0, None).sum(axis=0)
    t = value_ticks(page)
    assert max(t) >= totals.max() - 1e-6, (max(t), totals.max())
    legend = area_legend(page)
    other = [n for n in legend if n.startswith("Other (")]
    assert len(other) == 1
    folded = [i for i, n in enumerate(payload["series_names"]) if n not in legend]
    at = {name: i for i, name in enumerate(payload["x_labels"])}
    sums = np.clip(series[folded], 0, None).sum(axis=0)
    marks = [m for m in tags(page, "circle", "data-series=") if m["data-series"] == str(len(legend) - 1)]
    assert marks
    for m in marks:
        i = at[unescape(m["data-lbl"]).split(" \u2014 ")[-1]]
        assert math.isclose(float(m["data-y"]), sums[i], rel_tol=1e-9), (m, sums[i])
    # a mean line reads every series' own values, the folded ones' too
    check_whole_values(series.ravel().tolist(), page)
    return None, None


def check_area_points(payload, page):
    """An area of a million points spans the whole: its markers are the
    whole's every m-th, the last of them near the end."""
    values = present(payload["values"])
    n = len(values)
    m = max(1, (n + 29) // 30)
    got = [(int(unescape(c["data-lbl"]).split("L")[-1]), float(c["data-y"])) for c in tags(page, "circle", "data-y=")]
    assert [i for i, _ in got] == [i for i in range(0, n, m) if not np.isnan(values[i])], got[-3:]
    assert all(v == two(values[i]) for i, v in got)
    check_axis_names(page, n)
    t = value_ticks(page)
    assert max(t) >= np.nanmax(values) and min(t) <= np.nanmin(values)
    return None, None


def stack_totals_ticks(payload, page):
    series = np.array(payload["series"], dtype=float)
    assert max(value_ticks(page)) >= np.clip(series, 0, None).sum(axis=0).max() - 1e-6
    check_whole_values(series.ravel().tolist(), page)
    return None, None


def check_ring_totals(payload, page):
    """A radial stack's rings carry their whole series' totals, the folded
    ones' ring the sum of theirs."""
    series = np.array(payload["series"], dtype=float)
    names = payload["series_names"]
    rings = {unescape(p["data-lbl"]): float(p["data-v"]) for p in tags(page, "path", "data-v=") if "data-lbl" in p}
    other = [n for n in rings if n.startswith("Other (")]
    assert len(other) == 1
    folded = [i for i, n in enumerate(names) if n not in rings]
    assert int(re.fullmatch(r"Other \((\d+) items\)", other[0]).group(1)) == len(folded)
    for name, v in rings.items():
        want = np.clip(series[folded], 0, None).sum() if name in other else series[names.index(name)].sum()
        assert math.isclose(v, want, rel_tol=1e-9), (name, v, want)
    return None, None


def big_last_stack(variant, s_count=600, n=1666):
    series = grid(s_count, n)
    return {"x_labels": [f"x{i}" for i in range(n)], "series": series,
            "series_names": [f"s{s}" for s in range(s_count)], "variant": variant}


AREA_CASES = [
    ("area/percent 3000 series big first", "area", later(big_first_stack, "percent"), check_share("path", "data-series"),
     "series"),
    ("area/ribbon 3000 series big first", "area", later(big_first_stack, "ribbon"), check_share("path", "data-series"),
     "series"),
    ("area/stacked 600 series big last", "area", later(big_last_stack, "stacked"), check_area_stack, "series"),
    ("area/wave 600 series", "area", later(big_last_stack, "wave"),
     lambda p, g: (check_sampled_ticks_signed(p, g), (None, None))[1], "series"),
    ("area/basic 10^6 points", "area", later(lambda: {"x_labels": [f"L{i}" for i in range(N6)], "values": waves(N6)}),
     check_area_points, "points"),
    ("area/spline 3000 series", "area", later(big_last_stack, "spline", 3000, 200),
     lambda p, g: (check_sampled_ticks(p, g), (None, None))[1], "series"),
    ("stackplot/normalized 3000 series big first", "stackplot", later(big_first_stack, "normalized"),
     check_share("path", "data-idx"), "series"),
    ("stackplot/basic 600 series big last", "stackplot", later(big_last_stack, "basic"), stack_totals_ticks, "series"),
    ("stackplot/streamgraph 600 series", "stackplot", later(big_last_stack, "streamgraph"),
     lambda p, g: (check_stream_ticks(p, g), (None, None))[1], "series"),
    ("stackplot/ribbon 600 series big last", "stackplot", later(big_last_stack, "ribbon"), stack_totals_ticks, "series"),
    ("stackplot/radial 600 series", "stackplot", later(big_last_stack, "radial"), check_ring_totals, "series"),
]


def check_sampled_ticks(payload, page):
    series = np.array(payload["series"], dtype=float)
    t = value_ticks(page)
    assert max(t) >= series.max() and min(t) <= min(series.min(), 0)
    legend = area_legend(page)
    names = payload["series_names"]
    assert names[int(series.max(axis=1).argmax())] in legend and names[int(series.min(axis=1).argmin())] in legend


def check_sampled_ticks_signed(payload, page):
    series = np.array(payload["series"], dtype=float)
    run = np.cumsum(series, axis=0)
    t = value_ticks(page)
    assert max(t) >= run.max() - 1e-6 and min(t) <= run.min() + 1e-6, (t, run.max(), run.min())


def check_stream_ticks(payload, page):
    totals = np.clip(np.array(payload["series"], dtype=float), 0, None).sum(axis=0)
    t = value_ticks(page)
    assert max(t) >= totals.max() / 2 - 1e-6 and min(t) <= -totals.max() / 2 + 1e-6, t


# --- candlesticks: a candle a pixel column, its prices the whole's ---

def prices(n, variant):
    close = [100 + ((i * 37) % 400) / 4 for i in range(n)]
    opens = [c - 1 for c in close]
    high = [c + 2 for c in close]
    low = [o - 2 for o in opens]
    high[-1] = 5000.0  # the spike last
    low[n // 7] = 1.0  # the dip early
    close[n // 5] = 900.0  # a close line's peak
    vol = [float(1 + i % 13) for i in range(n)]
    return {"labels": [f"D{i}" for i in range(n)], "open": opens, "high": high, "low": low, "close": close,
            "volume": vol, "variant": variant}


def span_of(label):
    m = re.fullmatch(r"D(\d+) to D(\d+)", label)
    return (int(m.group(1)), int(m.group(2))) if m else (int(label[1:]), int(label[1:]))


def check_candles(payload, page):
    """Each drawn candle is its rows merged: the open of its first, the
    close of its last, the high and low of all; the rows it stands for
    follow one another and cover the whole; the price axis holds them all."""
    o, h, lo, c = (np.array(payload[k]) for k in ("open", "high", "low", "close"))
    vol = np.array(payload["volume"])
    marks = tags(page, r"\w+", "data-kv-Open=")
    spans = []
    for m in marks:
        a, b = span_of(unescape(m["data-lbl"]))
        if spans and spans[-1] == (a, b):
            continue
        spans.append((a, b))
        assert number(m["data-kv-Open"]) == pytest.approx(o[a]) and number(m["data-kv-Close"]) == pytest.approx(c[b])
        assert number(m["data-kv-High"]) == pytest.approx(h[a:b + 1].max())
        assert number(m["data-kv-Low"]) == pytest.approx(lo[a:b + 1].min())
    assert spans[0][0] == 0 and spans[-1][1] == len(o) - 1
    assert all(p[1] + 1 == q[0] for p, q in zip(spans, spans[1:]))
    for m in tags(page, "rect", "data-kv-Volume="):
        a, b = span_of(unescape(m["data-lbl"]))
        assert number(m["data-kv-Volume"]) == pytest.approx(vol[a:b + 1].sum(), rel=1e-12)
    t = value_ticks(page)
    assert max(t) >= h.max() and min(t) <= lo.min(), t
    check_axis_names(page, len(o))
    return len(spans), len(o)


def check_close_line(payload, page):
    """A close line's dots are rows of the whole, its greatest and least
    close among them, each card the row's own."""
    c = np.array(payload["close"])
    dots = tags(page, "circle", "data-kv-Close=")
    rows_drawn = [int(unescape(d["data-lbl"])[1:]) for d in dots]
    assert rows_drawn == sorted(rows_drawn) and rows_drawn[0] == 0 and rows_drawn[-1] == len(c) - 1
    for d, i in zip(dots, rows_drawn):
        assert number(d["data-kv-Close"]) == pytest.approx(c[i])
    assert int(c.argmax()) in rows_drawn and int(c.argmin()) in rows_drawn
    check_axis_names(page, len(c))
    return len(dots), len(c)


CANDLE_CASES = [
    (f"candlestick/{v} 10^6", "candlestick", later(prices, N6, v), check_candles, "candles")
    for v in ("basic", "hollow", "ohlc", "heikin", "outlined", "range", "volume")] + [
    (f"candlestick/{v} 10^6", "candlestick", later(prices, N6, v), check_close_line, "candles")
    for v in ("line", "mountain")]


# --- waterfalls: merged steps keep the running total ---

def steps(n, variant):
    values = [float((i * 13) % 21 - 10) for i in range(n)]
    labels = [f"S{i}" for i in range(n)]
    for i in range(999, n, 1000):
        labels[i] = f"Total {i}"
    values[n // 4] = 250000.0  # the running total's peak, a quarter in
    labels[-1] = "Final total"
    return {"labels": labels, "values": values, "variant": variant}


def check_steps(payload, page):
    """Each drawn step is the whole's: a step alone its value, merged steps
    the sum of theirs, a total row the running total there; the steps
    follow one another and the last total is the whole's."""
    labels, values = payload["labels"], np.array(payload["values"])
    totals = np.array(["total" in l.lower() for l in labels])
    run = np.cumsum(np.where(totals, 0.0, values))
    pos = {l: i for i, l in enumerate(labels)}
    spans = []
    for m in tags(page, "(?:rect|circle|line|polygon)", "data-y="):
        label = unescape(m["data-lbl"])
        a, b = (pos[p] for p in label.split(" to ")) if " to " in label else (pos[label], pos[label])
        if spans and spans[-1] == (a, b):
            continue
        spans.append((a, b))
        want = run[a] if totals[a] and a == b else values[a:b + 1][~totals[a:b + 1]].sum()
        assert float(m["data-y"]) == pytest.approx(want, abs=1e-9), (label, m["data-y"], want)
    assert spans[0][0] == 0 and spans[-1] == (len(labels) - 1, len(labels) - 1)
    assert all(p[1] < q[0] for p, q in zip(spans, spans[1:]))
    # the value axis's ticks: its texts of numbers at 9 px
    t = [number(x) for x in re.findall(r'<text\b[^>]*font-size="9" fill="#6b7280"[^>]*>(-?[\d.,]+[KMBT]?)</text>',
                                       svg_of(page))]
    assert max(t) >= run.max() and min(t) <= min(run.min(), 0), (t, run.max())
    return len(spans), len(labels)


WATERFALL_CASES = [
    (f"waterfall/{v} 10^6", "waterfall", later(steps, N6, v), check_steps, "steps")
    for v in ("basic", "stepped", "lollipop", "arrowed", "delta", "trend", "horizontal")]


# --- Gantt charts: rows of tasks, the time axis the whole's ---

def tasks(n, variant, categories=7):
    start = [float(i) for i in range(n)]
    end = [s + 3 + i % 5 for i, s in enumerate(start)]
    start[-1], end[-1] = -1000.0, n + 5000.0  # the earliest start and latest end, last
    return {"labels": [f"T{i}" for i in range(n)], "start": start, "end": end,
            "categories": [f"c{i % categories}" for i in range(n)], "variant": variant,
            **({"color_values": [(i % 10) / 10 for i in range(n)]} if variant == "progress" else {})}


def check_tasks(payload, page):
    """Each bar is its task's; the earliest and latest are drawn; the time
    axis spans them; the names along the rows are the whole's."""
    start, end = np.array(payload["start"]), np.array(payload["end"])
    bars = [m for m in tags(page, "(?:rect|polygon)", "data-y=") if "data-lbl" in m]
    drawn = []
    for m in bars:
        i = int(unescape(m["data-lbl"]).split(" \u2014 ")[0][1:])
        assert float(m["data-y"]) == pytest.approx(end[i] - start[i]), m
        drawn.append(i)
    assert drawn == sorted(drawn) and 0 in drawn and len(start) - 1 in drawn
    t = [number(x) for x in texts(page, "zk-xt")]
    assert min(t) <= start.min() and max(t) >= end.max(), t
    names = [int(x[1:]) for x in re.findall(r'text-anchor="end" font-family="Arial,sans-serif" font-size="10" '
                                             r'fill="#374151">(T\d+)</text>', svg_of(page))]
    k = names[1] - names[0]
    assert names == list(range(0, len(start), k)), names[-3:]
    distinct = len(set(payload["categories"]))
    more = re.findall(r'class="zk-leg-more">\+(\d+) more', page)
    keyed = len(tags(page, "g", 'data-legend="1"'))
    assert keyed + sum(map(int, more)) == distinct, (keyed, more, distinct)
    return len(drawn), len(start)


GANTT_CASES = [
    (f"gantt/{v} 10^6", "gantt", later(tasks, N6, v), check_tasks, "tasks")
    for v in ("basic", "progress", "milestone")] + [
    ("gantt/basic 10^5 tasks of their own categories", "gantt", later(tasks, N5, "basic", categories=N5),
     check_tasks, "tasks"),
]

CASES = LINE_CASES + AREA_CASES + CANDLE_CASES + WATERFALL_CASES + GANTT_CASES
KEYS = [(name, build) for name, *_ in CASES for build in BUILDS]
CALL_ROWS = {"build_line_chart": ("line", "basic"), "build_multiline_chart": ("line", "multi")}


def row_of(call, payload):
    return CALL_ROWS.get(call, (call, payload.get("variant", "basic")))


def read_back(name, payload, out):
    """What the page of one case holds against its payload; fails as the
    test would."""
    _, _, _, check, items = next(c for c in CASES if c[0] == name)
    import far_growth_kit
    page, err = out["page"], out["err"]
    assert far_growth_kit.verdict(far_growth_kit.facts(json.dumps(payload), page, err)) is None
    assert "draws its first" not in err and "keeps the first" not in err, err[-600:]
    drawn, total = check(payload, page)
    # one line a thinned list, and the page's note says the same
    lines = [(int(k), int(n), what) for _, k, n, what, _, _ in thinned_lines(err)]
    assert lines and len({what for *_, what in lines}) == len(lines), err[-600:]
    note = " ".join(unescape(t) for t in NOTE.findall(page))
    for k, n, what in lines:
        assert k < n and f"{k:,} of {n:,} {what} drawn" in note, (note, err[-600:])
    said = {what: (k, n) for k, n, what in lines}
    assert items in said, (items, said)
    if drawn is not None and items in ("points", "candles", "steps", "tasks"):
        assert said[items][1] == total and drawn <= said[items][0], (drawn, said[items], total)


@pytest.fixture(scope="module")
def series_pages(tmp_path_factory, rows):
    """Each case drawn and read back in a worker of its own, four at a time:
    only the verdict is kept (pages and payloads of a million items each)."""
    where = tmp_path_factory.mktemp("thinned-series")

    def one(key):
        name, build = key
        _, call, make, *_ = next(c for c in CASES if c[0] == name)
        payload = make()
        if row_of(call, payload) not in rows[build]:
            return "skip", "the {} build has no {} variant {!r}".format(build, *row_of(call, payload))
        return read_in_place(call, payload, build, where / f"{abs(hash(key))}.json", partial(read_back, name))

    return verdicts(KEYS, one)


@pytest.mark.parametrize("name,build", KEYS, ids=[f"{n} {b}" for n, b in KEYS])
def test_a_thinned_series_keeps_the_whole_datas_numbers_and_says_what_it_drew(series_pages, name, build):
    judge(series_pages[(name, build)])
