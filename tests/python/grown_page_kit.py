"""Writes catalog rows grown to many distinct items as page files, for the
browser sweeps and benches that open them.

  python3 grown_page_kit.py < {"dir": ..., "items": 10000, "rows": ["bar/basic", ...] or null,
                               "extra": {"background": "#111827"}}

Each row is drawn in a child interpreter of its own (a row that takes all
memory or crashes is its own answer). Prints one JSON object: for each row,
its page file, the page's and the payload's bytes and what the call said on
stderr, or {"error": ...}.
"""
import json
import os
import sys

import catalog_kit

COMPACT = (",", ":")

CHILD = """
import json, sys
import catalog_kit
call, text, file = json.loads(sys.stdin.read())
page, err = catalog_kit.render_text(call, text)
with open(file, "w", encoding="utf-8") as f:
    f.write(page or "")
print(json.dumps({"bytes": len((page or "").encode("utf-8")), "err": err[-2000:]}))
"""


def grown_text(family, variant, items, extra=None):
    """(call, compact JSON text) of the row's example grown to `items`
    distinct items, with `extra` keys laid over it."""
    call, payload = catalog_kit.demo_call(family, variant)
    payload = catalog_kit.payload_with_variant(family, variant, payload)
    payload = dict(catalog_kit.grown(payload, items, distinct=True), **(extra or {}))
    return call, json.dumps(payload, separators=COMPACT)


def write_pages(folder, items, rows=None, extra=None):
    """{"family/variant": {"file", "bytes", "payload", "err"} or {"error"}}
    of the rows named that this module's catalog holds (every catalog row
    where None)."""
    catalog = [f"{f}/{v}" for f, v in catalog_kit.rows()]
    keys = catalog if rows is None else [r for r in rows if r in set(catalog)]
    jobs = []
    for k, key in enumerate(keys):
        family, variant = key.split("/", 1)
        call, text = grown_text(family, variant, items, extra)
        jobs.append((call, text, os.path.join(folder, f"{k:03d}-{family}-{variant}.html")))
    answers = catalog_kit.in_children(CHILD, jobs)
    out = {}
    for key, (_, text, file), got in zip(keys, jobs, answers):
        out[key] = got if "error" in got else dict(got, file=file, payload=len(text))
    return out


def main():
    ask = json.loads(sys.stdin.read())
    print(json.dumps(write_pages(ask["dir"], ask.get("items", 10_000), ask.get("rows"), ask.get("extra"))))


if __name__ == "__main__":
    main()
