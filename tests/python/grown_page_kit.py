"""Writes catalog rows grown to many distinct items as page files, for the
browser sweeps and benches that open them.

  python3 grown_page_kit.py < {"dir": ..., "items": 10000, "rows": ["bar/basic", ...] or null,
                               "extra": {"background": "#111827"}, "spread": false, "canvas_only": false}

Each row is drawn in a child interpreter of its own (a row that takes all
memory or crashes is its own answer). Prints one JSON object: for each row,
its page file, the page's and the payload's bytes, whether it holds a
canvas and what the call said on stderr, or {"error": ...}. With `spread`,
lists of real numbers grow into values of their own (as the far growth
sweeps grow them); with `canvas_only`, a page that holds no canvas is
measured but not written (its "file" is null).
"""
import json
import os
import sys

import catalog_kit

COMPACT = (",", ":")

# (each child grows its own row's request: a thousand of 10^6 items each
# would not fit in one interpreter)
CHILD = """
import json, sys
import catalog_kit, grown_page_kit
family, variant, items, extra, spread, file, canvas_only = json.loads(sys.stdin.read())
call, text = grown_page_kit.grown_text(family, variant, items, extra, spread)
page, err = catalog_kit.render_text(call, text)
page = page or ""
canvas = "<canvas" in page
if canvas or not canvas_only:
    with open(file, "w", encoding="utf-8") as f:
        f.write(page)
else:
    file = None
print(json.dumps({"bytes": len(page.encode("utf-8")), "canvas": canvas, "file": file, "payload": len(text),
                  "err": err[-2000:]}))
"""


def grown_text(family, variant, items, extra=None, spread=False):
    """(call, compact JSON text) of the row's example grown to `items`
    distinct items (spread, where asked), with `extra` keys laid over it."""
    call, payload = catalog_kit.demo_call(family, variant)
    payload = catalog_kit.payload_with_variant(family, variant, payload)
    payload = dict(catalog_kit.grown(payload, items, distinct=True, spread=spread), **(extra or {}))
    # (spread, the text is written as the far growth sweeps write theirs: a
    # canvas page's bound is read from the request's bytes)
    return call, json.dumps(payload, separators=None if spread else COMPACT)


def write_pages(folder, items, rows=None, extra=None, spread=False, canvas_only=False):
    """{"family/variant": {"file", "bytes", "canvas", "payload", "err"} or
    {"error"}} of the rows named that this module's catalog holds (every
    catalog row where None)."""
    catalog = [f"{f}/{v}" for f, v in catalog_kit.rows()]
    keys = catalog if rows is None else [r for r in rows if r in set(catalog)]
    jobs = []
    for k, key in enumerate(keys):
        family, variant = key.split("/", 1)
        jobs.append((family, variant, items, extra, spread, os.path.join(folder, f"{k:03d}-{family}-{variant}.html"),
                     canvas_only))
    return dict(zip(keys, catalog_kit.in_children(CHILD, jobs)))


def main():
    ask = json.loads(sys.stdin.read())
    print(json.dumps(write_pages(ask["dir"], ask.get("items", 10_000), ask.get("rows"), ask.get("extra"),
                                 ask.get("spread", False), ask.get("canvas_only", False))))


if __name__ == "__main__":
    main()
