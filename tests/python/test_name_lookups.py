"""Charts that number each item's name among the names seen so far find it
by a hash of the name: the same numbers, in order of first appearance, as a
search of the list finds, with repeated, empty, non-ASCII and near-equal
names (case, a trailing space)."""
import json
import re

import pytest

import korvanth

MIXED = ["b", "a", "b", "", "é", "a", "c", "B", "b ", "é", "", "c", "a"]
CASES = [MIXED, MIXED[:9], MIXED * 3]


def call(name, payload):
    return korvanth._korv_call(name, json.dumps(payload))


def first_seen(names, skip_empty=False):
    table, index = [], []
    for g in names:
        if g not in table and not (skip_empty and g == ""):
            table.append(g)
        index.append(table.index(g) if g in table else 0)
    return table, index


def attrs(page, tag, *names):
    out = []
    for m in re.finditer(r"<%s ([^>]*)>" % tag, page):
        a = dict(re.findall(r'([\w-]+)="([^"]*)"', m.group(1)))
        if "data-idx" in a:
            out.append(tuple(a.get(k) for k in names))
    return out


def one_colour_each(index, fills):
    """One fill per number, and the fill of each item its number's."""
    seen = {}
    for k, f in zip(index, fills):
        assert seen.setdefault(k, f) == f, (k, f, seen[k])
    return seen


def legend_texts(page, x):
    return [re.sub("&#39;", "'", t) for t in re.findall(r'<text x="%s" y="\d+"[^>]*>([^<]*)</text>' % x, page)]


@pytest.mark.parametrize("groups", CASES)
def test_bar_color_groups(groups):
    n = len(groups)
    page = call("bar", {"labels": [f"l{i}" for i in range(n)], "values": [1 + i % 4 for i in range(n)],
                        "color_groups": groups})
    table, index = first_seen(groups)
    marks = attrs(page, "rect", "data-series", "fill")
    assert [m[0] for m in marks] == [str(k) for k in index]
    one_colour_each(index, [m[1] for m in marks])
    assert len({m[1] for m in marks}) == min(len(table), 10)


@pytest.mark.parametrize("groups", CASES)
@pytest.mark.parametrize("variant", ["categorical", "labeled", "outlined"])
def test_bubble_categories(groups, variant):
    n = len(groups)
    page = call("bubble", {"x": list(range(n)), "y": [(i * 7) % 5 for i in range(n)], "sizes": [1 + i for i in range(n)],
                           "categories": groups, "variant": variant})
    table, index = first_seen(groups, skip_empty=True)
    marks = sorted(attrs(page, "circle", "data-idx", "data-series", "fill"), key=lambda m: int(m[0]))
    assert len(marks) == n
    if variant == "categorical":
        assert [m[1] for m in marks] == [str(k) for k in index]
    one_colour_each(index, [m[2] for m in marks])
    if variant != "labeled":
        x = re.search(r'<text x="(\d+)" y="\d+"[^>]*>%s</text>' % re.escape(table[0]), page).group(1)
        assert legend_texts(page, x) == table


@pytest.mark.parametrize("groups", CASES)
@pytest.mark.parametrize("variant", ["basic", "progress", "milestone"])
def test_gantt_categories(groups, variant):
    n = len(groups)
    page = call("gantt", {"labels": [f"t{i}" for i in range(n)], "start": list(range(n)),
                          "end": [i + 2 for i in range(n)], "categories": groups, "variant": variant})
    table, index = first_seen(groups, skip_empty=True)
    x = re.search(r'<text x="(\d+)" y="\d+"[^>]*>%s</text>' % re.escape(table[0]), page).group(1)
    assert legend_texts(page, x) == table
    if variant == "basic":
        fills = [m[1] for m in sorted(attrs(page, "rect", "data-idx", "fill"), key=lambda m: int(m[0]))]
        named = [(k, f) for k, f, g in zip(index, fills, groups) if g]
        assert len(set(one_colour_each(*zip(*named)).values())) == min(len(table), 10)


@pytest.mark.parametrize("groups", CASES)
def test_bar3d_offset_groups(groups):
    s = len(groups)
    page = call("bar_3d", {"labels": ["q", "r"], "series": [[1 + i, 2] for i in range(s)],
                           "offset_groups": groups, "variant": "grouped_stacked"})
    table, index = first_seen(groups)
    arrays = {k: [float(v) for v in vals.split(",")] for k, vals in re.findall(r"\b(BY|BCI|BX)=\[([^\]]*)\]", page)}
    h = (len(table) - 1) / 2
    at_q = [(y, int(c)) for x, y, c in zip(arrays["BX"], arrays["BY"], arrays["BCI"]) if x == 0]
    # blocks stand group by group, in order of first appearance, members in series order
    assert [c for _, c in at_q] == sorted(range(s), key=lambda i: (index[i], i))
    assert all(y == index[c] - h for y, c in at_q)
