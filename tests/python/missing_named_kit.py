"""How a catalog page's standard error names one number of its data that is
not finite (NaN, inf, -inf) or, in a list of sizes, negative.

For each catalog row, each number list of its example (the data lists and
the option lists that run item by item beside them) takes one such item in
its middle; the lines of the call's standard error that name it (its label
or "#index" with the value as given: 'b' (-inf), #3 (NaN)) are counted, as
are the page's marks beside those of the example itself, and whether the
item's name is still on the page. `cases_of_rows()` runs in whichever module is imported, so the earlier build
runs it in an interpreter of its own.
"""
import html
import json
import math
import random
import re

import catalog_kit
from sign_sweep_kit import VALUE_KEYS, non_negative_keys
from test_missing_values import DATA_KEYS, ITEM_OPTIONS, number_lists, with_item

NEGATIVE = -7.25
ITEMS = {"nan": math.nan, "inf": math.inf, "-inf": -math.inf, "negative": NEGATIVE}
GIVEN = {"nan": "NaN", "inf": "inf", "-inf": "-inf", "negative": "-7.25"}


def naming_lines(err, item):
    """The 'korvanth:' lines of `err` that name an item given as `item`."""
    # (an index list reads every number that is not finite as one missing
    # index, which its line names as NaN)
    given = re.escape(GIVEN[item]) if item == "negative" else r"NaN|inf|-inf"
    named = re.compile(r"(?:'(?:[^'\\]|\\.)*'|#\d+) \((?:" + given + r")\)")
    return [ln for ln in err.splitlines() if ln.startswith("korvanth:") and named.search(ln)]


NAMED_IN = re.compile(r'<text\b[^>]*>([^<]+)</text>|data-lbl="([^"]*)"')


def names_shown(page):
    """The texts a page shows: its svg texts and its marks' labels, those of
    the pages in its frames included."""
    pages = [page] + [html.unescape(m) for m in re.findall(r'srcdoc="([^"]*)"', page)]
    return {html.unescape(a or b).strip() for p in pages for a, b in NAMED_IN.findall(p)}


def name_of(payload, lst, at):
    """The item's name: the text at its position in a list of texts as long
    as its list; None where there is none."""
    for v in payload.values():
        if isinstance(v, list) and len(v) == len(lst) and isinstance(v[at], str) and v[at] \
                and all(isinstance(x, str) for x in v):
            return v[at]
    return None


def row_cases(family, variant):
    """[(list, item, lines naming it, marks, example's marks, whether the
    item's name is still shown (None where it has none), the lines)] of one
    row."""
    fam, payload = catalog_kit.demo_call(family, variant)
    payload = catalog_kit.payload_with_variant(family, variant, payload)
    clean, clean_err = catalog_kit.render(fam, payload)
    base = catalog_kit.marks(clean)
    sizes = non_negative_keys(family, variant)
    out = []
    for key, row in number_lists(payload, DATA_KEYS | ITEM_OPTIONS):
        lst = payload[key] if row is None else payload[key][row]
        at = len(lst) // 2
        where = key if row is None else f"{key}[{row}]"
        name = name_of(payload, lst, at)
        for item, value in ITEMS.items():
            if item == "negative" and not (key in sizes or "*" in sizes and key in VALUE_KEYS):
                continue
            page, err = catalog_kit.render(fam, with_item(payload, key, row, at, value))
            lines = naming_lines(err, item)
            before = len(naming_lines(clean_err, item))
            kept = None if name is None else any(name in t for t in names_shown(page))
            out.append((where, item, len(lines) - before, catalog_kit.marks(page), base, kept, lines))
    return out


def share(rows, seed, step, always):
    """Every `step`-th of the rows from an offset `seed` picks, beside the
    rows of the families `always`; every row where step is 1."""
    rnd = random.Random(seed)
    picked = set(rows[rnd.randrange(step)::step]) | {r for r in rows if r[0] in always}
    return [r for r in rows if r in picked]


def cases_of_rows(seed=0, step=1, always=(), skip=()):
    """{"family/variant": row_cases} of the share of this build's catalog
    rows, the rows `skip` names left out."""
    rows = [r for r in share(catalog_kit.rows(), seed, step, set(always)) if f"{r[0]}/{r[1]}" not in skip]
    return {f"{f}/{v}": row_cases(f, v) for f, v in rows}


if __name__ == "__main__":
    print(json.dumps(cases_of_rows()))
