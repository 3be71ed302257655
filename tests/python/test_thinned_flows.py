"""Relations and flows past their budget are drawn from the whole request in
their own form, and every number the page writes is the whole payload's,
computed here with numpy and pandas: a chord's groups, a sankey's and a
parallel categories diagram's nodes, an arc diagram's and a hive's nodes
fold into "Other (N items)" with the sums of what they fold and their links
merge; a web chart draws a sample of its points over ranges of all of them
and folds its groups; an orbita draws its series and labels in blocks of
their means; a dendrogram closes the subtrees it cannot draw, each a leaf
of its own height holding its leaves. The page's note and one stderr line a
list say what was drawn, and no line blames the caller for the cut.

Each case is drawn in a child interpreter of its own, in both builds, its
data chosen so that the leading items differ from the whole (the heaviest
items last, a sink or a deep chain at the end, values sorted)."""
import html
import json
import math
import os
import re
import traceback
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pandas as pd
import pytest

import budget_cut_kit
import earlier_kit
import far_growth_kit
import growth_kit
from test_budget_first_draw import PEAK

BUILDS = {"current": growth_kit.MODULE_DIR, "earlier": earlier_kit.module_dir()}
N = 100_000

CHILD = r"""
import json, sys
import budget_cut_kit, catalog_kit
ask = json.loads(sys.stdin.read())
text = open(ask["path"]).read()
# the call's own peak, as the budget sweep counts it
with open("/proc/self/clear_refs", "w") as f:
    f.write("5")
before = budget_cut_kit.status("VmRSS")
page, err = catalog_kit.render_text(ask["call"], text)
peak = budget_cut_kit.status("VmHWM") - before
open(ask["path"] + ".html", "w").write(page or "")
print(json.dumps({"err": err, "peak": peak}))
"""

NOTE = re.compile(r'<text class="zk-note"[^>]*>([^<]*)</text>')
OTHER = re.compile(r"Other \((\d+) items\)")
JOIN = " \u2014 "
ARROW = " \u2192 "
SPAN = " \u2013 "


def attrs(tag):
    return {k: html.unescape(v) for k, v in re.findall(r'([\w:-]+)="([^"]*)"', tag)}


def marks(page, name, needs):
    """The attributes of every <name ...> of the page's svg holding `needs`."""
    svg = page[page.index("<svg"):page.rindex("</svg>")]
    return [attrs(t) for t in re.findall(rf"<{name}\b[^>]*>", svg) if needs in t]


def cards(page):
    at = page.index("var data=") + len("var data=")
    return json.JSONDecoder().raw_decode(page, at)[0]


def folded_count(name):
    m = OTHER.fullmatch(name)
    return int(m.group(1)) if m else None


def near(got, want, rel=1e-9):
    """A number the page writes (two decimals, or as given) against the whole's."""
    return abs(float(got) - want) <= 0.005 + rel * abs(want)


# --- flows: nodes fold per column, links merge ---

def continents(countries, variant="basic"):
    """Countries into continents into World: the sinks last, a large country last."""
    names = ["Africa", "Asia", "Europe", "N America", "S America", "Oceania", "Antarctica"]
    labels = [f"country {i}" for i in range(countries)] + names + ["World"]
    ei, ej, ew = [], [], []
    inflow = [0.0] * len(names)
    for i in range(countries):
        c = (i * 7919) % len(names)
        w = float(1 + (i * 37) % 50) + (10_000.0 if i == countries - 1 else 0.0)
        ei.append(i), ej.append(countries + c), ew.append(w)
        inflow[c] += w
    for c in range(len(names)):
        ei.append(countries + c), ej.append(countries + len(names)), ew.append(inflow[c])
    return {"labels": labels, "edges_i": ei, "edges_j": ej, "edges_w": ew, "variant": variant}


def flow_columns(n, links):
    """Each node's column: the longest chain of links that reaches it."""
    col = np.zeros(n, dtype=np.int64)
    order = links.sort_values("s", kind="stable")
    # the links run from countries to continents to World: two passes settle it
    for _ in range(3):
        np.maximum.at(col, order["t"].to_numpy(), col[order["s"].to_numpy()] + 1)
    return col


def node_flows(n, links):
    out = links.groupby("s")["w"].sum().reindex(range(n), fill_value=0.0).to_numpy()
    into = links.groupby("t")["w"].sum().reindex(range(n), fill_value=0.0).to_numpy()
    return out, into


def through(out, into):
    both = (out > 0) & (into > 0)
    return np.where(both, np.maximum(out, into), out + into)


def check_flow_nodes(labels, col, out, into, page):
    """Every bar's number is its node's whole flow; an Other bar's the flow of
    the nodes of its column it folds."""
    bars = [m for m in marks(page, "rect", "data-lbl=") if "data-idx" in m and "data-v" in m]
    xs = sorted({float(b["x"]) for b in bars})
    at = {}
    for i, name in enumerate(labels):
        at.setdefault((int(col[i]), name), i)
    drawn = {(xs.index(float(b["x"])), b["data-lbl"]) for b in bars}
    held = own = 0
    for b in bars:
        c, name = xs.index(float(b["x"])), b["data-lbl"]
        k = folded_count(name)
        if k is None:
            i = at[(c, name)]
            assert near(b["data-v"], through(out[i:i + 1], into[i:i + 1])[0]), (name, b["data-v"])
            own += 1
            continue
        members = [i for i, nm in enumerate(labels) if col[i] == c and (c, nm) not in drawn]
        assert len(members) == k, (name, len(members))
        o, t = out[members].sum(), into[members].sum()
        want = max(o, t) if o > 0 and t > 0 else o + t
        assert near(b["data-v"], want), (name, b["data-v"], want)
        held += k
    return own, held


def check_sankey(payload, page):
    labels = payload["labels"]
    links = pd.DataFrame({"s": payload["edges_i"], "t": payload["edges_j"], "w": payload["edges_w"]})
    n = len(labels)
    col = flow_columns(n, links)
    out, into = node_flows(n, links)
    own, held = check_flow_nodes(labels, col, out, into, page)
    # World and every continent carry the whole flow into them
    bars = {m["data-lbl"]: float(m["data-v"]) for m in marks(page, "rect", "data-lbl=") if "data-v" in m}
    for name in labels[-8:]:
        i = labels.index(name)
        assert near(bars[name], into[i]), (name, bars[name], into[i])
    return own, n, held


def titanic_like(rows, variant="basic"):
    # one category per row on the first axis, two on the second, many on the third
    return {"axes": ["id", "survived", "class"], "variant": variant,
            "category_series": [[f"id{i}", "Yes" if i % 3 else "No", f"c{(i * 7) % 20000}"] for i in range(rows)]}


def check_parcats(payload, page):
    rows = pd.DataFrame(payload["category_series"])
    bars = [m for m in marks(page, "rect", "data-lbl=") if "data-v" in m]
    xs = sorted({float(b["x"]) for b in bars})
    own = held = 0
    for axis in range(rows.shape[1]):
        counts = rows[axis].value_counts()
        here = [b for b in bars if xs.index(float(b["x"])) == axis]
        named = {b["data-lbl"] for b in here if folded_count(b["data-lbl"]) is None}
        for b in here:
            k = folded_count(b["data-lbl"])
            if k is None:
                assert near(b["data-v"], counts[b["data-lbl"]]), b
                own += 1
            else:
                rest = counts[~counts.index.isin(named)]
                assert len(rest) == k and near(b["data-v"], rest.sum()), (b, len(rest), rest.sum())
                held += k
    assert {"Yes", "No"} <= {b["data-lbl"] for b in bars}
    return own, sum(rows[a].nunique() for a in range(rows.shape[1])), held


# --- chord: groups fold, their row and column the sums of theirs ---

def chord_payload(n, variant="basic", seed=3):
    rng = np.random.default_rng(seed)
    m = (rng.random((n, n)) * 10).round(3)
    np.fill_diagonal(m, 0.0)
    m[-1] *= 40.0  # the last group the heaviest
    return {"labels": [f"g{i}" for i in range(n)], "matrix": m.tolist(), "variant": variant}


def check_chord(payload, page):
    labels, m = payload["labels"], np.array(payload["matrix"])
    index = {name: i for i, name in enumerate(labels)}
    arcs = [a for a in marks(page, "path", "data-idx=") if "data-v" not in a and "fill-opacity" not in a]
    d = len(arcs)
    slots = cards(page)
    names = [slots[k]["title"] for k in range(d)]
    folded = [i for i, name in enumerate(labels) if name not in names]
    members = {name: [index[name]] if name in index else folded for name in names}
    held = 0
    for k, name in enumerate(names):
        total = dict(slots[k]["kv"])["Total"]
        assert near(total, m[members[name]].sum()), (name, total, m[members[name]].sum())
        if folded_count(name) is not None:
            assert folded_count(name) == len(folded)
            held = len(folded)
    # every ribbon carries the whole flow each way between what its ends hold
    for slot in slots[d:]:
        for key, value in slot["kv"]:
            a, b = key.split(ARROW)
            assert near(value, m[np.ix_(members[a], members[b])].sum()), (key, value)
    assert labels[-1] in names
    return d - (1 if held else 0), len(labels), held


# --- nodes and links: arc diagrams and hives ---

def network(n, links, **extra):
    """n nodes, links from each to a few others, weights rising; the last node a hub."""
    ei, ej, ew = [], [], []
    for k in range(links):
        a = (k * 7919) % n
        b = n - 1 if k % 50 == 0 else (a * 31 + 7) % n
        if a == b:
            b = (b + 1) % n
        ei.append(a), ej.append(b), ew.append(float(1 + k % 97) + k / links)
    return {"labels": [f"n{i}" for i in range(n)], "edges_i": ei, "edges_j": ej, "edges_w": ew, **extra}


def link_totals(n, payload, keep_self=False):
    links = pd.DataFrame({"s": payload["edges_i"], "t": payload["edges_j"], "w": payload["edges_w"]})
    if not keep_self:
        links = links[links.s != links.t]
    ends = pd.concat([links[["s", "w"]].rename(columns={"s": "i"}), links[["t", "w"]].rename(columns={"t": "i"})])
    return ends.groupby("i")["w"].sum().reindex(range(n), fill_value=0.0).to_numpy(), links


def check_arc(payload, page):
    labels = payload["labels"]
    n = len(labels)
    totals, links = link_totals(n, payload)
    nodes = [m for m in marks(page, "circle", "data-lbl=")]
    named = {m["data-lbl"] for m in nodes}
    of = {}
    held = 0
    for m in nodes:
        k = folded_count(m["data-lbl"])
        if k is None:
            i = int(m["data-lbl"][1:])
            assert near(m["data-v"], totals[i]), m
            of[i] = m["data-lbl"]
        else:
            rest = [i for i, name in enumerate(labels) if name not in named]
            assert len(rest) == k and near(m["data-v"], totals[rest].sum()), (m, totals[rest].sum())
            held = k
    # each link drawn carries the whole weight between its two ends' nodes
    other = next((m["data-lbl"] for m in nodes if folded_count(m["data-lbl"])), None)
    merged = links.assign(a=[of.get(i, other) for i in links.s], b=[of.get(i, other) for i in links.t])
    merged = merged[merged.a != merged.b].groupby(["a", "b"])["w"].sum()
    drawn = [m for m in marks(page, "path", "data-lbl=") if ARROW in m["data-lbl"]]
    for m in drawn:
        a, b = m["data-lbl"].split(ARROW)
        assert near(m["data-v"], merged[(a, b)]), (m["data-lbl"], m["data-v"], merged[(a, b)])
    assert len(drawn) == len(merged)
    assert labels[-1] in named
    return len(nodes) - (1 if held else 0), n, held


def hive_payload(axes, nodes, links, variant="basic"):
    p = network(nodes, links, variant=variant)
    rng = np.random.default_rng(5)
    names = [f"axis {k}" for k in range(axes)]
    p.update(axes=names, categories=[names[(i * 13) % axes] for i in range(nodes)],
             values=rng.random(nodes).round(4).tolist())
    return p


def check_hive(payload, page):
    labels, axes, cats = payload["labels"], payload["axes"], payload["categories"]
    n = len(labels)
    totals, _ = link_totals(n, payload, keep_self=True)
    nodes = [m for m in marks(page, "circle", "data-lbl=")]
    drawn_axes = {m["data-lbl"].split(JOIN)[0] for m in nodes}
    named = {m["data-lbl"].split(JOIN)[1] for m in nodes}
    folded_axes = [a for a in axes if a not in drawn_axes]

    def on(axis):
        return set(folded_axes) if folded_count(axis) is not None else {axis}

    by_axis = pd.Series(range(n)).groupby(pd.Series(cats)).apply(list).to_dict()
    own = held = 0
    for m in nodes:
        axis, name = m["data-lbl"].split(JOIN)
        k = folded_count(name)
        if k is None:
            assert cats[int(name[1:])] in on(axis)
            assert near(m["data-v"], totals[int(name[1:])]), m
            own += 1
        else:
            rest = [i for a in on(axis) for i in by_axis.get(a, []) if labels[i] not in named]
            assert len(rest) == k and near(m["data-v"], totals[rest].sum()), (m, totals[rest].sum())
            held += k
    if folded_axes:
        other = [a for a in drawn_axes if folded_count(a) is not None]
        assert len(other) == 1 and folded_count(other[0]) == len(folded_axes)
    # the links drawn carry every link's weight between them
    weights = [float(m["data-v"]) for m in marks(page, "path", "data-lbl=") if ARROW in m["data-lbl"]]
    assert math.isclose(sum(weights), sum(payload["edges_w"]), rel_tol=1e-9)
    return own, n, held


# --- web charts: a sample of the points over the whole ranges ---

def web_payload(n, variant, groups):
    x = np.sort(np.random.default_rng(7).random(n) * 1000)  # sorted: the leading points are the least
    y = (np.arange(n) * 7919 % 1000).astype(float)
    y[-1] = 1e5
    sizes = (np.arange(n) % 50 + 1).astype(float)
    return {"labels": [f"p{i}" for i in range(n)], "x": x.round(4).tolist(), "y": y.tolist(),
            "sizes": sizes.tolist(), "categories": [f"k{i % groups}" for i in range(n)], "variant": variant}


def card_parts(card):
    """A web card's group, and its rows' values and gauge percents."""
    text = card["html"]
    group = re.search(r'44">([^<]*)</div>', text).group(1)
    pcts = [int(p) for p in re.findall(r"(\d+)%;background:", text)]
    return html.unescape(group), pcts


def check_web(payload, page):
    labels = payload["labels"]
    x, y, s = (np.array(payload[k]) for k in ("x", "y", "sizes"))
    index = {name: i for i, name in enumerate(labels)}
    dots = marks(page, "circle", "data-idx=")
    slots = cards(page)
    drawn = [index[slots[int(d["data-idx"])]["title"]] for d in dots]
    # every extreme drawn, each card's gauges read against the whole ranges
    for v in (x, y, s):
        assert {int(v.argmin()), int(v.argmax())} <= set(drawn)
    radial = payload["variant"] == "radial"
    groups = {g for g in payload["categories"]}
    shown_groups = set()
    spans = [(v, v.min(), v.max()) for v in (x, y, s)]
    median = np.sort(x)[len(x) // 2]
    for d, i in zip(dots, drawn):
        group, pcts = card_parts(slots[int(d["data-idx"])])
        shown_groups.add(group)
        for (v, lo, hi), p in zip(spans, pcts):
            want = (v[i] - lo) / (hi - lo) * 100
            assert abs(p - want) <= 1, (labels[i], p, want)
        if radial:
            assert group == payload["categories"][i] or folded_count(group) is not None
        else:
            # a point's place beside the whole data's median
            note = re.search(r'>(?:x([0-9.]+) vs|([0-9.]+)x sous) mediane<', slots[int(d["data-idx"])]["html"])
            above = note.group(1) is not None
            rho = x[i] / median if above else median / x[i]
            assert abs(float(note.group(1 if above else 2)) - rho) <= 0.051, (labels[i], note.group(0), rho)
    if radial:
        # a spoke a group drawn, one of them the groups folded
        spokes = len(re.findall(r'<line [^>]*stroke="#[0-9a-f]{6}22" stroke-width="1.5"/>', page))
        other = [g for g in shown_groups if folded_count(g) is not None]
        assert len(other) == 1 and folded_count(other[0]) == len(groups) - (spokes - 1), (other, spokes)
    return len(dots), len(labels), None


# --- orbita: series and labels in blocks of their means ---

def orbita_payload(s_count, l_count, variant):
    m = np.arange(s_count * l_count, dtype=float).reshape(s_count, l_count) % 97
    m[-1, -1] = 10_000.0  # the largest value last
    m[3, 5] = np.nan
    return {"series_names": [f"s{i}" for i in range(s_count)], "labels": [f"l{j}" for j in range(l_count)],
            "matrix": [[None if math.isnan(v) else v for v in row] for row in m], "variant": variant}


def run_size(name):
    """The size of a run named by its ends ("s0 – s2")."""
    if SPAN not in name:
        return 1
    a, b = name.split(SPAN)
    return int(b[1:]) - int(a[1:]) + 1


def check_orbita(payload, page):
    m = np.array([[np.nan if v is None else v for v in row] for row in payload["matrix"]])
    dots = marks(page, "circle", "data-lbl=")
    first = next(d for d in dots if d["data-idx"] == "0")
    series, label = first["data-lbl"].split(JOIN)
    ks, kl = run_size(series), run_size(label)
    rings = math.ceil(m.shape[0] / ks)
    for d in dots:
        series, label = d["data-lbl"].split(JOIN)
        a, b = int(series.split(SPAN)[0][1:]) // ks, int(label.split(SPAN)[0][1:]) // kl
        block = m[a * ks:(a + 1) * ks, b * kl:(b + 1) * kl]
        assert math.isclose(float(d["data-v"]), np.nanmean(block), rel_tol=1e-9, abs_tol=1e-9), (d, np.nanmean(block))
        if payload["variant"] == "bubble":
            # sized against the whole matrix's largest value
            want = min(np.nanmean(block) / np.nanmax(m) * 8 + 2.5, 14)
            assert abs(float(d["r"]) - want) <= 0.006, (d["r"], want)
    assert len(dots) == rings * math.ceil(m.shape[1] / kl)
    return rings, m.shape[0], None


# --- dendrograms: subtrees closed at their heights ---

def deep_tree(groups=300, leaves=330, chain=40, variant="vertical"):
    """One tree: a root, its groups, their leaves, and a deep chain last."""
    labels, parents = ["R"], [""]
    for g in range(groups):
        labels.append(f"c{g}"), parents.append("R")
        for j in range(leaves + g % 7):
            labels.append(f"l{g}_{j}"), parents.append(f"c{g}")
    for k in range(chain):
        labels.append(f"d{k}"), parents.append("R" if k == 0 else f"d{k - 1}")
    return {"labels": labels, "parents": parents, "variant": variant}


def forest(trees, variant="vertical"):
    """Many small trees, the largest last."""
    labels, parents = [], []
    for t in range(trees):
        labels.append(f"r{t}"), parents.append("")
        for j in range(1 + (20 if t == trees - 1 else t % 3)):
            labels.append(f"r{t}_{j}"), parents.append(f"r{t}")
    return {"labels": labels, "parents": parents, "variant": variant}


def whole_tree(payload):
    labels, parents = payload["labels"], payload["parents"]
    index = {name: i for i, name in enumerate(labels)}
    parent = [index.get(p, -1) for p in parents]
    depth = [0] * len(labels)
    for i in range(len(labels)):  # parents come before their children here
        depth[i] = 0 if parent[i] < 0 else depth[parent[i]] + 1
    dmax = max(max(depth), 1)
    kids = np.zeros(len(labels), dtype=int)
    for p in parent:
        if p >= 0:
            kids[p] += 1
    count = (kids == 0).astype(int)
    for i in reversed(range(len(labels))):
        if parent[i] >= 0:
            count[parent[i]] += count[i]
    return index, [dmax - d for d in depth], count, kids


def check_tree(payload, page):
    index, height, count, kids = whole_tree(payload)
    nodes = {m["data-idx"]: m for m in marks(page, "(?:circle|path)", "data-lbl=") if "data-idx" in m}
    shown = held = 0
    for m in nodes.values():
        k = folded_count(m["data-lbl"])
        if k is not None:
            # the trees folded whole, as high as the highest of them
            assert int(m["data-kv-members"]) == k and near(m["data-v"], max(height)), m
            held += k
            continue
        i = index[m["data-lbl"]]
        assert near(m["data-v"], height[i]), (m, height[i])
        if kids[i]:
            assert int(m["data-kv-members"]) == count[i], (m, count[i])
    drawn = {index[m["data-lbl"]] for m in nodes.values() if folded_count(m["data-lbl"]) is None}
    # a closed subtree is a drawn join none of whose children is drawn
    children = {}
    for c, p in enumerate(payload["parents"]):
        if p:
            children.setdefault(index[p], []).append(c)
    for i in drawn:
        if not kids[i]:
            shown += 1
        elif not any(c in drawn for c in children[i]):
            held += count[i]
    return shown, int((kids == 0).sum()), held


# Each family's case at 10^5 items, for any variant of it.
FAMILY_CASES = {
    "sankey": (lambda v: continents(N - 8, v), check_sankey, "nodes", "countries into World"),
    "parcats": (lambda v: titanic_like(N, v), check_parcats, "categories", "10^5 rows"),
    "chord": (lambda v: chord_payload(300, v), check_chord, "groups", "300 groups"),
    "arc_diagram": (lambda v: network(N, N, variant=v), check_arc, "nodes", "10^5 links"),
    "hive": (lambda v: hive_payload(3, N, N, v), check_hive, "nodes", "3 axes"),
    "plot_web": (lambda v: web_payload(N, v, 40 if v == "scatter" else 5000), check_web, "points", "10^5 points"),
    "orbita": (lambda v: orbita_payload(245, 408, v), check_orbita, "series", "10^5 cells"),
    "dendrogram": (lambda v: deep_tree(variant=v), check_tree, "leaves", "deep tree"),
}


def catalog_variants():
    """Each family's variants, in any build's catalog."""
    out = {}
    for where in BUILDS.values():
        for family, variant in far_growth_kit.rows(where):
            if family in FAMILY_CASES:
                out.setdefault(family, set()).add(variant)
    return out


# Catalog rows whose page does not pass its budget however their data grows,
# with why; their numbers are read in a test of their own.
NEVER_PAST = {
    "chord/arc": "its ring of at most 1000 arcs, no ribbons, stays near 240 KB: read past its cap of groups below",
}

CASES = [
    (f"{family}/{v} {what}", family, lambda make=make, v=v: make(v), check, items)
    for family, variants in sorted(catalog_variants().items())
    for make, check, items, what in [FAMILY_CASES[family]] for v in sorted(variants)
    if f"{family}/{v}" not in NEVER_PAST
] + [
    # each grown past where a rule switches
    ("sankey/basic 10^6 links", "sankey", lambda: continents(1_000_000 - 8), check_sankey, "nodes"),
    ("chord/basic 1000 groups", "chord", lambda: chord_payload(1000), check_chord, "groups"),
    ("chord/basic 1200 groups, past the cap", "chord", lambda: chord_payload(1200), check_chord, "groups"),
    ("arc_diagram/basic 10^6 links", "arc_diagram", lambda: network(200_000, 1_000_000), check_arc, "nodes"),
    ("hive/basic 20000 axes", "hive", lambda: hive_payload(20_000, N, N), check_hive, "nodes"),
    ("plot_web/scatter 10^6", "plot_web", lambda: web_payload(1_000_000, "scatter", 40), check_web, "points"),
    ("orbita/classic 10^6", "orbita", lambda: orbita_payload(775, 1291, "classic"), check_orbita, "series"),
    ("orbita/minimal 10^6", "orbita", lambda: orbita_payload(775, 1291, "minimal"), check_orbita, "series"),
    ("dendrogram/vertical forest", "dendrogram", lambda: forest(60_000), check_tree, "leaves"),
]

KEYS = [(name, build) for name, *_ in CASES for build in BUILDS]

# Past its cap of groups a chord folds those of least flow whether or not
# its page passes the budget (an arc chord of 1200 groups is well within it).
CAP_CASES = [(f"chord/{v} 1200 groups", "chord", lambda v=v: chord_payload(1200, v), check_chord, "groups")
             for v in sorted(catalog_variants()["chord"])]
CAP_KEYS = [(name, build) for name, *_ in CAP_CASES for build in BUILDS]
CAP_LINE = re.compile(r"korvanth: chord chart draws (\d+) of (\d+) groups \((\d+) folded into 'Other': the cap of "
                      r"groups whose n by n flows it lays out\)")


@pytest.fixture(scope="module")
def rows():
    """(family, variant) of every catalog row of each build."""
    return {build: set(far_growth_kit.rows(where)) for build, where in BUILDS.items()}


@pytest.fixture(scope="module")
def drawn(tmp_path_factory, rows):
    """What each case's page shows, read as it is drawn: the pages and
    payloads are dropped once read, so the run holds four at a time."""
    where = tmp_path_factory.mktemp("thinned_flows")
    cases = {name: (call, make, check) for name, call, make, check, _ in CASES + CAP_CASES}

    def one(key):
        name, build = key
        call, make, check = cases[name]
        payload = make()
        if (call, payload.get("variant", "basic")) not in rows[build]:
            return {"skip": f"the {build} build has no {call} variant {payload.get('variant')!r}"}
        path = where / f"{abs(hash(key))}.json"
        path.write_text(json.dumps(payload))
        out = far_growth_kit.run_child(CHILD, {"call": call, "path": str(path)}, BUILDS[build], 900)
        page = open(str(path) + ".html").read() if "err" in out else ""
        out["request"] = os.path.getsize(path)
        os.remove(path)
        if os.path.exists(str(path) + ".html"):
            os.remove(str(path) + ".html")
        out["page"] = len(page)
        out["edges"] = len(payload.get("edges_i", ()))
        out["note"] = " ".join(html.unescape(t) for t in NOTE.findall(page))
        if "error" not in out:
            try:
                out["read"] = check(payload, page)
            except Exception:
                out["misread"] = traceback.format_exc()[-3000:]
        return out

    with ThreadPoolExecutor(max_workers=4) as pool:
        return dict(zip(KEYS + CAP_KEYS, pool.map(one, KEYS + CAP_KEYS)))


@pytest.mark.parametrize("name,build", KEYS, ids=[f"{n} {b}" for n, b in KEYS])
def test_a_thinned_flow_keeps_the_whole_datas_numbers_and_says_what_it_drew(drawn, name, build):
    items = next(c for c in CASES if c[0] == name)[4]
    out = drawn[(name, build)]
    if "skip" in out:
        pytest.skip(out["skip"])
    assert "error" not in out, out["error"]
    err = out["err"]
    facts = {"request": out["request"], "page": out["page"], "svg": 0, "canvas": False, "err": []}
    assert far_growth_kit.verdict(facts) is None, err[-600:]
    assert "misread" not in out, out["misread"]
    own, total, held = out["read"]
    # drawn from the whole request: no leading cut, no line blaming the caller's lists
    assert "draws its first" not in err and "hold indices" not in err and "keeps the first" not in err, err[-600:]
    lines = [m.groups() for m in budget_cut_kit.THINNED.finditer(err)]
    said = [(int(k), int(n)) for _, k, n, what, _, _ in lines if what == items]
    assert lines, err[-600:]
    # the links said of are every link of the request (each has its ends and a weight)
    assert [int(n) for _, _, n, what, _, _ in lines if what == "links"] in ([], [out["edges"]]), err[-600:]
    if own == total and held is None:
        # drawn whole beside another list thinned (an orbita's series beside
        # its labels): nothing said of it
        assert not said and f"of {total:,} {items} drawn" not in out["note"], (err[-600:], out["note"])
        return
    assert len(said) == 1 and said[0][1] == total, err[-600:]
    kept = said[0][0]
    assert kept == own, (kept, own, err[-600:])
    if held is not None:
        assert kept + held == total, (kept, held, total)
    note = out["note"]
    assert f"{kept:,} of {total:,} {items} drawn" in note, note


# Cases past the memory a cut page may take ("case build"), with why. Strict,
# so a mend shows here.
PEAK_KNOWN = {
    f"plot_web/radial 10^5 points {b}": "the shares the door weighs a web of 5000 groups by grow as slowly "
                                        "as its threads, which it caps to the page, so it reads as a chart that "
                                        "caps its own marks and is drawn whole first: 334 MB, as its leading cut "
                                        "took 338"
    for b in BUILDS
}


@pytest.mark.parametrize("name,build", [
    pytest.param(n, b, id=f"{n} {b}", marks=pytest.mark.xfail(reason=PEAK_KNOWN[f"{n} {b}"], strict=True)
                 if f"{n} {b}" in PEAK_KNOWN else ()) for n, b in KEYS])
def test_a_thinned_flow_stays_within_the_memory_of_a_cut_page(drawn, name, build):
    out = drawn[(name, build)]
    if "skip" in out or "error" in out:
        pytest.skip(out.get("skip") or "no page: the case's own test says why")
    bound = PEAK * (far_growth_kit.budget(out["request"]) + out["request"])
    assert out["peak"] <= bound, (out["peak"] >> 20, bound >> 20)


@pytest.mark.parametrize("name,build", CAP_KEYS, ids=[f"{n} {b}" for n, b in CAP_KEYS])
def test_a_chord_past_its_cap_folds_its_groups_of_least_flow_into_one(drawn, name, build):
    out = drawn[(name, build)]
    if "skip" in out:
        pytest.skip(out["skip"])
    assert "error" not in out, out["error"]
    # every group's total its whole row, the folded ones' the sum of theirs
    assert "misread" not in out, out["misread"]
    own, total, held = out["read"]
    assert total == 1200 and own + held == total and own < 1000, out["read"]
    err = out["err"]
    assert "cut to the first" not in err, err[-600:]
    thinned = [(int(k), int(n)) for _, k, n, what, _, _ in budget_cut_kit.THINNED.findall(err) if what == "groups"]
    capped = [(int(k), int(n)) for k, n, _ in CAP_LINE.findall(err)]
    assert thinned + capped == [(own, total)], err[-600:]


def test_the_tables_name_catalog_rows_and_cases():
    variants = catalog_variants()
    assert all(v in variants.get(f) for f, v in (k.split("/") for k in NEVER_PAST))
    assert set(PEAK_KNOWN) <= {f"{n} {b}" for n, b in KEYS}
