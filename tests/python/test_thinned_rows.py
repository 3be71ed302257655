"""Rows along an axis past the page's budget (lollipops, dumbbells, slopes):
each is drawn from its whole request, its rows decimated to the pixels
they share, and every number it writes (the value axis, a mean, a rank,
a panel's width) is the whole data's, computed here with numpy from the
payload; the page's note and the stderr line say what was drawn.

The data's leading items differ from the whole: its largest value last, a
low one a third in, groups of uneven sizes, rows sorted by the chart."""
import math
import re

import numpy as np
import pytest

import far_growth_kit
import test_thinned_pages as tp

N = 100_000


def rising(n=N, **extra):
    return tp.rising(n, **extra)


def uneven_groups(n=N, k=7):
    # group g holds the rows whose place's square root falls in its share
    return [f"g{int(k * (i / n) ** 2)}" for i in range(n)]


def marks(page, tag):
    """The drawn items, each once: the first of its marks carrying its card."""
    seen = {}
    for m in tp.elements(page, tag, "data-idx="):
        if "data-y" in m:
            seen.setdefault((m["data-idx"], m.get("data-series")), m)
    return list(seen.values())


def check_span(drawn_labels, got, labels, values, order=None):
    """The series' whole span: its first and last, its least and greatest,
    the drawn in their own order."""
    order = list(range(len(labels))) if order is None else order
    present = [v for v in values if v is not None and math.isfinite(v)]
    assert drawn_labels[0] == labels[order[0]] and drawn_labels[-1] == labels[order[-1]], drawn_labels[:2]
    assert max(got) == max(present) and min(got) == min(present)
    place = {labels[i]: k for k, i in enumerate(order)}
    at = [place[d] for d in drawn_labels]
    assert at == sorted(at)


def number(text):
    return tp.number(text)


def close(text, x):
    """Whether a value text as the page writes it (its own rounding) is x."""
    return math.isclose(number(text), x, rel_tol=5e-3, abs_tol=5e-3)


# --- lollipops ---

def check_lollipops(payload, page):
    labels, values = payload["labels"], payload["values"]
    heads = marks(page, "(?:circle|line)")
    if "color_groups" in payload and payload.get("variant") == "office":
        # drawn panel by panel: read in the rows' order
        heads.sort(key=lambda m: int(m["data-idx"]))
    drawn = [tp.unescape(m["data-lbl"]).split(" \u2014 ")[0] for m in heads]
    order = None
    if payload.get("sort_order") == "desc":
        order = sorted(range(len(values)), key=lambda i: -values[i])
    check_span(drawn, [float(m["data-y"]) for m in heads], labels, values, order)
    variant = payload.get("variant", "basic")
    if variant in ("basic", "trend", "custom", "office", "highlight"):
        t = tp.ticks(page, "zk-yt")
        assert max(t) >= max(values) and min(t) <= min(values), t
    if variant == "diverging":
        mean = re.search(r">mean ([^<]*)<", page).group(1)
        assert close(mean, float(np.mean(values))), (mean, np.mean(values))
    if variant == "office" and "color_groups" in payload:
        # each panel as wide as its share of all rows, the panels of fewest
        # rows folded into one of all theirs
        groups = payload["color_groups"]
        names, counts = np.unique(groups, return_counts=True)
        rows_of = dict(zip(names, counts))
        drawn_groups = {tp.unescape(m["data-lbl"]).split(" \u2014 ")[-1] for m in heads}
        other = [g for g in drawn_groups if g.startswith("Other (")]
        kept = drawn_groups - set(other)
        if other:
            assert int(re.fullmatch(r"Other \((\d+) items\)", other[0]).group(1)) == len(names) - len(kept)
            rows_of[other[0]] = len(groups) - sum(rows_of[g] for g in kept)
        seen = list(dict.fromkeys(g if g in kept else other[0] for g in groups))
        panels = re.findall(r'<rect x="([^"]+)" y="[^"]+" width="([^"]+)" height="[^"]+" fill="[^"]+" '
                            r'opacity="0.04"/>', page)
        widths = [float(w) for _, w in panels]
        assert len(widths) == len(seen)
        # the plot's width less the gaps between panels, where they fit
        # (the panels' widths are written to two decimals)
        plot = 900 - 64 - 26
        total = plot - (len(seen) - 1) * 0.012 * plot
        total = total if total >= 0 else plot
        for g, w in zip(seen, widths):
            assert abs(w - total * rows_of[g] / len(groups)) <= 0.011, (g, w, total * rows_of[g] / len(groups))
    if variant == "trend":
        # the callout names the value of greatest size
        callout = re.search(r'font-weight="700" fill="#1e293b">[^<]*\(([^)<]*)\)<', page).group(1)
        assert close(callout, max(values, key=abs)), callout
    tp.check_whole_values(values, page)
    return len(heads), len(values), None


LOLLIPOP_CASES = [
    (f"lollipop/{v}", "lollipop", rising(variant=v), check_lollipops, "lollipops")
    for v in ("basic", "cleveland", "diverging", "circular", "conditional_color", "trend", "custom", "highlight")
] + [
    ("lollipop/basic sorted", "lollipop", rising(sort_order="desc"), check_lollipops, "lollipops"),
    ("lollipop/basic 10^6", "lollipop", rising(1_000_000), check_lollipops, "lollipops"),
    ("lollipop/office uneven groups", "lollipop", rising(variant="office", color_groups=uneven_groups()),
     check_lollipops, "lollipops"),
    ("lollipop/office", "lollipop", rising(variant="office"), check_lollipops, "lollipops"),
    # a panel a row first, five large panels after
    ("lollipop/office many groups", "lollipop",
     rising(variant="office", color_groups=[f"u{i}" for i in range(N // 2)] + [f"big{i % 5}" for i in range(N // 2)]),
     check_lollipops, "lollipops"),
]

# --- dumbbells ---

def dumbbells(n=N, **extra):
    p = rising(n, **extra)
    end = [float((i * 353) % 700) for i in range(n)]
    end[n // 2] = 80_000.0
    end[7] = None
    return {"labels": p["labels"], "start": p["values"], "end": end, **extra}


def check_dumbbells(payload, page):
    labels, start, end = payload["labels"], payload["start"], payload["end"]
    dots = marks(page, "(?:circle|rect)")
    rows = list(dict.fromkeys(re.sub(r" \((?:Start|End)\)$", "", tp.unescape(m["data-lbl"])) for m in dots))
    both = [v for v in start + end if v is not None]
    order = None
    if payload.get("sort_order") == "desc":
        order = sorted(range(len(start)), key=lambda i: -start[i])
    check_span(rows, [float(m["data-y"]) for m in dots], labels, both, order)
    t = tp.ticks(page, "zk-xt")
    assert max(t) >= max(both) and min(t) <= min(both), t
    if payload.get("variant") == "ranked":
        # a row's rank is its place among all rows, counted from the bottom
        ranks = re.findall(r">#(\d+)</text><text[^>]*>([^<]*)</text>", page)
        assert len(ranks) > 10
        place = {labels[i]: k for k, i in enumerate(order or range(len(labels)))}
        for rank, name in ranks:
            assert int(rank) == len(labels) - place[tp.unescape(name)], (rank, name)
    tp.check_whole_values(start + end, page)
    return len(rows), len(labels), None


DUMBBELL_CASES = [
    (f"dumbbell/{v}", "dumbbell", dumbbells(variant=v), check_dumbbells, "rows")
    for v in ("basic", "arrow", "delta", "barbell", "glow", "dotted")
] + [
    ("dumbbell/ranked", "dumbbell", dumbbells(variant="ranked", show_text=True), check_dumbbells, "rows"),
    ("dumbbell/ranked sorted", "dumbbell", dumbbells(variant="ranked", show_text=True, sort_order="desc"),
     check_dumbbells, "rows"),
    ("dumbbell/basic 10^6", "dumbbell", dumbbells(1_000_000), check_dumbbells, "rows"),
]

# --- slopes ---

def slopes(n=N, **extra):
    p = dumbbells(n)
    return {"labels": p["labels"], "left": p["start"], "right": p["end"], **extra}


def row_ends(m):
    """A row mark's left and right heights: a line's ends, a path's first
    and last points."""
    if "y1" in m:
        return float(m["y1"]), float(m["y2"])
    xy = [float(v) for v in re.findall(r"-?\d+(?:\.\d+)?", m["d"])]
    return xy[1], xy[-1]


def bump_ranks(values):
    order = sorted(range(len(values)), key=lambda i: (values[i] is None, -(values[i] or 0)))
    ranks = [0] * len(values)
    for k, i in enumerate(order):
        ranks[i] = k + 1
    return ranks


def check_slopes(payload, page):
    labels, left, right = payload["labels"], payload["left"], payload["right"]
    variant = payload.get("variant", "basic")
    at = {name: i for i, name in enumerate(labels)}
    rows = [m for m in tp.elements(page, "(?:line|path|rect)", "data-idx=") if "data-lbl" in m]
    drawn = [tp.unescape(m["data-lbl"]) for m in rows]
    order = list(range(len(labels)))
    if payload.get("sort_order") == "desc":
        order = sorted(order, key=lambda i: -left[i])
    # the first rows drawn, in their order (a highlighted chart's movers last)
    place = {labels[i]: k for k, i in enumerate(order)}
    muted = [d for d, m in zip(drawn, rows) if m.get("stroke-width") != "3"]
    assert drawn[0] == labels[order[0]] and [place[d] for d in muted] == sorted(place[d] for d in muted)
    both = np.array([v for v in left + right if v is not None])
    change = np.array([abs(r - a) if r is not None and a is not None else np.nan for a, r in zip(left, right)])
    top, height = 56.0, 414.0
    if variant == "diverging":
        # each bar measured against the greatest change of all rows
        for m in rows:
            i = at[tp.unescape(m["data-lbl"])]
            assert abs(float(m["width"]) - max(round(change[i] / np.nanmax(change) * 220), 1)) <= 1, m
    elif variant == "bumps":
        # each row at its ranks among all rows
        rl, rr = bump_ranks(left), bump_ranks(right)
        for m in rows:
            i = at[tp.unescape(m["data-lbl"])]
            want = [top + (r - 1) * height / (len(labels) - 1) for r in (rl[i], rr[i])]
            assert all(abs(g - w) <= 1 for g, w in zip(row_ends(m), want)), (m, want)
    else:
        # each row's ends on the scale of all rows' values
        lo, hi = both.min(), both.max()
        for m in rows:
            i = at[tp.unescape(m["data-lbl"])]
            want = [top + (1 - (v - lo) / (hi - lo)) * height for v in (left[i], right[i])]
            assert all(abs(g - w) <= 1 for g, w in zip(row_ends(m), want)), (m, want)
    if variant == "highlighted":
        hot = {tp.unescape(m["data-lbl"]) for m in rows if m.get("stroke-width") == "3"}
        assert hot == {labels[i] for i in np.argsort(-np.nan_to_num(change, nan=-1), kind="stable")[:3]}, hot
    tp.check_whole_values(left + right, page)
    return len(rows), len(labels), None


SLOPE_CASES = [
    (f"slope/{v}", "slope", slopes(variant=v), check_slopes, "rows")
    for v in ("basic", "monochrome", "highlighted", "bumps", "curved", "thick", "diverging", "stepped")
] + [
    ("slope/basic sorted", "slope", slopes(sort_order="desc"), check_slopes, "rows"),
    ("slope/bumps 10^6", "slope", slopes(1_000_000, variant="bumps"), check_slopes, "rows"),
]

# --- pulses: spokes round a ring ---

def check_spokes(payload, page):
    labels, values = payload["labels"], payload["values"]
    spokes = [m for m in tp.elements(page, "(?:path|circle)", "data-idx=") if "data-v" in m]
    drawn = [tp.unescape(m["data-lbl"]) for m in spokes]
    got = [float(m["data-v"]) for m in spokes]
    at = {name: i for i, name in enumerate(labels)}
    assert all(g == values[at[d]] for g, d in zip(got, drawn))
    tp.check_whole_values(values, page)
    if payload.get("variant") == "wave":
        # one closed wave through the spokes drawn, a curve to each
        wave = re.search(r'fill-opacity="0.25" stroke="[^"]*" stroke-width="2" d="([^"]*)"', page).group(1)
        return wave.count("Q"), len(values), None
    check_span(drawn, got, labels, values)
    return len(set(drawn)), len(values), None


def spokes(n=N, **extra):
    p = rising(n, **extra)
    p["values"] = [abs(v) for v in p["values"]]
    return p


PULSE_CASES = [(f"pulse/{v}", "pulse", spokes(variant=v), check_spokes, "spokes")
               for v in ("radial", "wave", "dot", "filled", "outlined")]

# --- bullets: a panel a row down the page ---

def bullets(n=N, **extra):
    p = spokes(n, **extra)
    v = p["values"]
    # a target a row, comparisons for the first half only
    p["targets"] = [x * 1.1 + (i % 3) for i, x in enumerate(v)]
    p["comparisons"] = [x * 0.5 for x in v[: n // 2]]
    return p


def check_bullets(payload, page):
    labels, values = payload["labels"], payload["values"]
    targets, comparisons = payload["targets"], payload["comparisons"]
    at = {name: i for i, name in enumerate(labels)}
    svg = page[page.index("<svg"):page.rindex("</svg>")]
    measures = re.findall(r'(<(?:rect|circle) data-idx="[^>]*>)(?:<line x1="([^"]+)")?', svg)
    drawn = [tp.unescape(tp.attrs(m)["data-lbl"]) for m, _ in measures]
    check_span(drawn, [float(tp.attrs(m)["data-y"]) for m, _ in measures], labels, values)
    # each bullet on its own scale: its measure, target and comparison's
    plot = 640.0
    for (m, target_x), name in zip(measures, drawn):
        i = at[name]
        c = comparisons[i] if i < len(comparisons) else 0.0
        scale = max(1.0, 1.2 * max(values[i], targets[i], c))
        a = tp.attrs(m)
        if payload.get("variant", "basic") in ("basic", "compare") and float(a.get("width", 0)) > 2:
            assert abs(float(a["width"]) - values[i] / scale * plot) <= 1, (name, a, scale)
            if target_x:
                assert abs(float(target_x) - 130 - targets[i] / scale * plot) <= 1, (name, target_x, scale)
    tp.check_whole_values(values, page)
    return len(drawn), len(values), None


BULLET_CASES = [(f"bullet/{v}", "bullet", bullets(variant=v), check_bullets, "bullets")
                for v in ("basic", "stacked", "thermo", "segmented", "minimal", "dot", "progress", "compare")]

# --- a gauge's history card ---

def history(n, **extra):
    # rising, a gap a third in, the largest point last
    h = [50.0 + (i * 7919) % 1000 / 10 + i / n for i in range(n)]
    for i in range(n // 3, n // 3 + 50):
        h[i] = None
    h[-1] = 900.0
    return {"value": 60, "history": h, "variant": "sparkline", **extra}


def present_runs(values):
    runs, inside = 0, False
    for v in values:
        runs += v is not None and not inside
        inside = v is not None
    return runs


def check_history(payload, page):
    h = payload["history"]
    present = [i for i, v in enumerate(h) if v is not None]
    first, last = h[present[0]], h[present[-1]]
    # the change pill: from the first present point to the last of all
    pill = re.search(r'<text class="zk-val"[^>]*>(?:\u25b2|\u25bc) ([\d.]+)%</text>', page).group(1)
    assert float(pill) == round(abs(last - first) / abs(first) * 100, 1), pill
    lines = re.findall(r'<polyline points="([^"]*)" fill="none" stroke="#(?!ffffff)[^"]*" stroke-width="2"', page)
    # the line breaks at every gap, and runs from its first point's place to its last's
    assert len(lines) == present_runs(h)
    xs = [float(p.split(",")[0]) for line in lines for p in line.split()]
    plot = 400 - 64
    assert abs(min(xs) - (32 + present[0] / (len(h) - 1) * plot)) <= 0.01
    assert abs(max(xs) - (32 + present[-1] / (len(h) - 1) * plot)) <= 0.01
    tp.check_whole_values(h, page)
    # a gap's missing points kept where the line breaks draw nothing
    return len(xs), len(h), 2 * (present_runs(h) - 1)


# (a history of 10^5 points holds its page within the budget)
GAUGE_CASES = [("gauge/sparkline 10^6", "gauge", history(1_000_000), check_history, "points")]

# --- radars: series round axes ---

def radar(variant, axes=1000, count=300):
    # the greatest value on the last series' last axis
    series = [[float((s * 31 + j * 7) % 97 + 1) for j in range(axes)] for s in range(count)]
    series[-1][-1] = 900.0
    return {"axes": [f"a{j}" for j in range(axes)], "series": series,
            "series_names": [f"s{s}" for s in range(count)], "variant": variant}


def check_radar(payload, page):
    series = np.array(payload["series"], dtype=float)
    variant = payload["variant"]
    svg = page[page.index("<svg"):page.rindex("</svg>")]
    # the ring's scale: the greatest value of all (a stack's greatest total)
    top = series.clip(min=0).sum(axis=0).max() if variant == "stacked" else series.max()
    ring = [float(x) for x in re.findall(r'font-size="9" fill="#6b7280">([0-9.]+)<', svg)]
    assert abs(max(ring) - top) <= 0.005 * max(1.0, top), (max(ring), top)
    first = re.search(r'<g data-series="0"[^>]*>(.*?)</g>', svg).group(1)
    if variant == "polar_bar":
        own = first.count("<path")
    elif variant == "band":
        own = len(re.search(r'd="([^"]*)"', first).group(1).split("L")) // 2
    else:
        own = len(re.search(r'points="([^"]*)"', first).group(1).split())
    # the series a sample drew, as many as the note says
    note = " ".join(tp.unescape(t) for t in tp.NOTE.findall(page))
    sampled = re.search(r"([\d,]+) of ([\d,]+) series drawn", note)
    if sampled:
        drawn = set(re.findall(r'<g data-series="(\d+)"', svg))
        assert int(sampled.group(1).replace(",", "")) == len(drawn) < len(series), (sampled.group(0), len(drawn))
        if variant != "stacked" and 'data-legend="1" style="display:none"' not in svg:
            # a key shown names series drawn and counts the rest of the whole's
            entries = len(re.findall(r'<g data-legend="1"', svg))
            more = sum(int(m) for m in re.findall(r'class="zk-leg-more">\+(\d+) more<', svg))
            whole = len(series) // 2 if variant == "band" else len(series)
            assert entries + more == whole, (entries, more, whole)
    tp.check_whole_values(series.ravel().tolist(), page)
    return own, len(payload["axes"]), None


RADAR_CASES = [(f"radar/{v}", "radar", radar(v), check_radar, "axes")
               for v in ("basic", "lines", "filled", "markers", "dashed", "stacked", "polar_bar", "band")]

CASES = LOLLIPOP_CASES + DUMBBELL_CASES + SLOPE_CASES + PULSE_CASES + BULLET_CASES + GAUGE_CASES + RADAR_CASES
KEYS = [(name, build) for name, *_ in CASES for build in tp.BUILDS]


@pytest.fixture(scope="module")
def rows():
    return {build: set(far_growth_kit.rows(where)) for build, where in tp.BUILDS.items()}


@pytest.fixture(scope="module")
def drawn(tmp_path_factory, rows):
    from concurrent.futures import ThreadPoolExecutor
    where = tmp_path_factory.mktemp("thinned_rows")
    cases = {name: (call, payload) for name, call, payload, *_ in CASES}

    def one(key):
        name, build = key
        call, payload = cases[name]
        if (call, payload.get("variant", "basic")) not in rows[build]:
            return {"skip": f"the {build} build has no {call} variant {payload.get('variant')!r}"}
        out = tp.draw(call, payload, build, where / f"{abs(hash(key))}.json")
        out["payload"] = payload
        return out

    with ThreadPoolExecutor(max_workers=4) as pool:
        return dict(zip(KEYS, pool.map(one, KEYS)))


@pytest.mark.parametrize("name,build", KEYS, ids=[f"{n} {b}" for n, b in KEYS])
def test_thinned_rows_keep_the_whole_datas_numbers_and_say_what_they_drew(drawn, name, build):
    _, call, payload, check, items = next(c for c in CASES if c[0] == name)
    out = drawn[(name, build)]
    if "skip" in out:
        pytest.skip(out["skip"])
    page, err = out["page"], out["err"]
    assert far_growth_kit.verdict(far_growth_kit.facts(__import__("json").dumps(payload), page, err)) is None
    assert "draws its first" not in err, err[-600:]
    own, total, undrawn = check(payload, page)
    said = [(int(k), int(n)) for _, k, n, what, _, _ in tp.thinned_lines(err) if what == items]
    assert len(said) == 1 and said[0][1] == total, err[-600:]
    kept = said[0][0]
    assert own <= kept <= own + (undrawn or 0), (said, own)
    note = " ".join(tp.unescape(t) for t in tp.NOTE.findall(page))
    assert f"{kept:,} of {total:,} {items} drawn" in note, note
