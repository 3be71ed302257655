"""Histogram pages read back in bulk: the marks' attributes are taken from
the tags with a pattern rather than a parser, so thousands of pages read in
seconds. Runs in the current module's interpreter and in the earlier build's."""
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


def read_pages(payloads):
    """The marks of the histogram page of every payload."""
    return [page_marks(korvanth._korv_call("histogram", json.dumps(p))) for p in payloads]


def read_pages_from(path):
    with open(path) as f:
        print(json.dumps(read_pages(json.load(f))))
