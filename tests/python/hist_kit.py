"""Histogram pages, and the bars other families count into bins, read back
in bulk: the marks' attributes are taken from the tags with a pattern rather
than a parser, so thousands of pages read in seconds. Runs in the current
module's interpreter and in the earlier build's."""
import json
import re

import korvanth

_MARK = re.compile(r'<\w+ data-idx="(\d+)"([^>]*)>')
_ATTR = re.compile(r'([\w-]+)="([^"]*)"')
# The texts a mark carries beside its count, by variant.
_SHARE = ("data-kv-Density", "data-kv-Cumulative")


def page_marks(page):
    """[(bin, series, count, share text or None)] of every mark on a page."""
    out = []
    for idx, rest in _MARK.findall(page):
        a = dict(_ATTR.findall(rest))
        share = next((a[k] for k in _SHARE if k in a), None)
        out.append((int(idx), int(a.get("data-series", 0)), int(a["data-kv-Count"]), share))
    return out


# A density chart's bars, in one group per series, and the hexbin marginals'
# bars: the x histogram's 40 above the plot, then the y histogram's beside it.
_DENSITY_GROUP = re.compile(r'<g data-series="\d+" data-idx="(\d+)"[^>]*>(.*?)</g>', re.S)
_DENSITY_BAR = re.compile(r'<rect [^>]*height="([^"]*)"[^>]*rx="1"/>')
_MARGIN_BAR = re.compile(r'<rect [^>]*width="([^"]*)" height="([^"]*)" fill="#64748b"')


def density_bars(page):
    """[(series index in the data, [bar heights])] of a density chart's histogram."""
    return [(int(i), [float(h) for h in _DENSITY_BAR.findall(body)]) for i, body in _DENSITY_GROUP.findall(page)]


def margin_bars(page):
    """The hexbin marginals' x bar heights and y bar lengths."""
    bars = _MARGIN_BAR.findall(page)
    return [float(h) for _, h in bars[:40]], [float(w) for w, _ in bars[40:]]


READERS = {"histogram": page_marks, "kde": density_bars, "hexbin": margin_bars}


def read_pages(payloads, call="histogram"):
    """What the reader of `call` finds on the page of every payload."""
    read = READERS[call]
    return [read(korvanth._korv_call(call, json.dumps(p))) for p in payloads]


def read_pages_from(path, call="histogram"):
    with open(path) as f:
        print(json.dumps(read_pages(json.load(f), call)))
