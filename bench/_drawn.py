"""What a chart call's page holds of its whole request, for the benches
whose answer is the marks a page draws. Past its budget the page door
draws fewer: a family that thins its marks writes "K of N <items> drawn"
on the page (and the whole values' N, mean and median in data-zk-whole
where Chart methods read them), any other draws its first K items and
says so on stderr. A check reads which of these the page is and compares
the marks it kept with the whole request's items, so an answer of the
kept part fails as surely as a lost mark."""
import html
import math
import os
import re
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "python"))
from budget_cut_kit import KEPT  # noqa: E402
from catalog_kit import render_text  # noqa: E402

NOTE = re.compile(r'<text class="zk-note"[^>]*>([\d,]+) of ([\d,]+) (\w+) drawn')
WHOLE = re.compile(r'data-zk-whole="(\d+),([^,"]+),([^"]+)"')


class Drawn:
    """How much of a request of n items a page drew: "whole", "first" (its
    leading `kept`) or "thinned" (`kept` of them, in the family's form)."""

    def __init__(self, page, err, n):
        self.page, self.n = page, n
        notes = [(int(k.replace(",", "")), int(t.replace(",", "")), what) for k, t, what in NOTE.findall(page)]
        first = KEPT.search(err)
        if notes:
            self.kind, (self.kept, self.total, self.items) = "thinned", max(notes)
        elif first:
            self.kind, self.kept, self.total, self.items = "first", int(first[1]), int(first[2]), "items"
        else:
            self.kind, self.kept, self.total, self.items = "whole", n, n, "items"

    def __str__(self):
        if self.kind == "whole":
            return "whole"
        if self.kind == "first":
            return f"its first {self.kept:,} of {self.total:,} items"
        return f"{self.kept:,} of {self.total:,} {self.items} drawn"


def drawn(call, text, n):
    """The page of one call of `call` on `text`, a request of n items, and
    what the page door said it drew of them."""
    page, err = render_text(call, text)
    return Drawn(page or "", err, n)


def marks_agree(d, marks, order, want):
    """Whether the marks a page drew (each a (key, attributes) pair) are the
    request's items: every item where it was drawn whole, its first `kept`
    (`order` lists the items' keys in the request's order) where it was cut
    to them, and `kept` distinct items of it where it was thinned; each
    mark's attributes (as the caller read them) those want(key) gives (None
    for no such item)."""
    if d.total != d.n or len(marks) != d.kept or (d.kind != "whole" and not d.kept < d.n):
        return False
    keys = [html.unescape(k) for k, _ in marks]
    if len(set(keys)) != len(keys):
        return False
    if d.kind != "thinned" and set(keys) != set(order[:d.kept]):
        return False
    return all(want(k) == tuple(attrs) for k, (_, attrs) in zip(keys, marks))


def whole_values_agree(d, values):
    """Where a thinned page writes the whole values' N, mean and median,
    whether they are those of all `values` (every one present)."""
    m = WHOLE.search(d.page)
    if d.kind != "thinned" or not m:
        return True
    return (int(m[1]) == len(values) and math.isclose(float(m[2]), statistics.fmean(values), rel_tol=1e-12)
            and float(m[3]) == statistics.median(values))


def shown(x):
    """A number as the marks' data attributes write it."""
    return f"{x:.2f}"
