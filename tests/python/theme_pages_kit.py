"""Writes a catalog row's pages grown to many items, on its default page and
under theme words, for the browser sweeps and benches that time them.

  python3 tests/python/theme_pages_kit.py < {"family", "variant", "items", "words", "dir"}

"none" among the words is the default page. Prints one JSON list: for each
word, the page's file, its size and the seconds the call took (or the
error that left it unmade).

  python3 tests/python/theme_pages_kit.py switch < {"layout", "words", "dir"}

writes, for each word, a page of the layout ("scatter" or "bubble", marks
spaced apart; "overlap", the bubbles of a catalog row lying over one
another) on each side of the theme's switch to group filters: the same
marks on the left of the plot (the shared marks), and on the right as many
more as the page takes to switch. Prints for each word the two files and their
marks, or why there is no switch below the layout's most marks.

  python3 tests/python/theme_pages_kit.py past < {"family", "variant", "words", "factors", "dir"}

writes, for each word, the row grown (distinct items) to each factor times
the least size at which the theme gives its filters to groups of marks:
prints for each word that size and the files, or why the row has none
below PAST_MOST items."""
import json
import os
import sys
import time

import catalog_kit


def theme_words():
    """The theme words the catalog lists, but the default one."""
    import korvanth
    t = json.loads(korvanth._chart_themes_json())
    return [r["key"] for r in t["themes"] if r["key"] != t["default"]]


# The shared marks: a grid on the left of the plot, spaced past what a filter
# paints around them, with the plot's corners fixing the axes.
SHARED = [(0.04 + 0.08 * i, 0.06 + 0.11 * j) for i in range(5) for j in range(9)] + [(0.0, 0.0), (1.0, 1.0)]
# the most marks a layout draws in svg (a scatter draws on a canvas past 3000)
MOST = {"scatter": 2900, "bubble": 2900, "overlap": 2900, "crowd": 2900}


# The overlapping layout's shared marks: the bubbles of a catalog row, their
# layout squeezed onto a fifth of the plot's width and a third of its height,
# where they lie over one another.
# "crowd" takes the row grown to as many bubbles, lying over one another, as
# the theme still draws with a filter a mark (at most CROWD): overlaps past
# what the theme's groups split apart.
OVERLAP_ROW = ("bubble", "basic")
CROWD = 400


def overlap_marks(items=None):
    """The row's bubbles (x, y, size) on the left of the plot, and the row's
    least size at the plot's corners, fixing the axes and the radii."""
    _, payload = catalog_kit.demo_call(*OVERLAP_ROW)
    if items:
        payload = catalog_kit.grown(payload, items, distinct=True)
    xs, ys, sizes = payload["x"], payload["y"], payload["sizes"]
    x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
    least = min(sizes)
    pts = [(0.04 + 0.2 * (x - x0) / ((x1 - x0) or 1), 0.3 + 0.3 * (y - y0) / ((y1 - y0) or 1), s)
           for x, y, s in zip(xs, ys, sizes)]
    return pts + [(0.0, 0.0, least), (1.0, 1.0, least)], least


def switch_payload(layout, more, crowd=None):
    """The layout's payload: the shared marks (a crowd of `crowd` bubbles),
    then `more` on the right."""
    golden = 0.6180339887498949
    extra = [(0.68 + 0.32 * ((i * golden) % 1.0), (i * 0.7548776662466927) % 1.0) for i in range(more)]
    if layout in ("overlap", "crowd"):
        shared, least = overlap_marks(crowd)
        pts = shared + [(x, y, least) for x, y in extra]
        return {"title": "Switch", "x": [round(x, 5) for x, _, _ in pts], "y": [round(y, 5) for _, y, _ in pts],
                "sizes": [s for _, _, s in pts]}
    pts = SHARED + extra
    out = {"title": "Switch", "x": [round(x, 5) for x, _ in pts], "y": [round(y, 5) for _, y in pts]}
    if layout == "bubble":
        out["sizes"] = [20] * len(pts)
    return out


def last_before(lo, hi, past):
    """The largest n in [lo, hi) where `past(n)` does not hold, given that it
    holds at hi and not at lo (a switch's last size below it)."""
    while hi - lo > 1:
        mid = (lo + hi) // 2
        lo, hi = (lo, mid) if past(mid) else (mid, hi)
    return lo


def grouped_page(page):
    """Whether the theme gave its filters to groups of the page's marks."""
    return '<g class="zk-tf' in page


def switch_pages(layout, word, folder):
    import re
    call = "bubble" if layout in ("overlap", "crowd") else layout
    crowd = None
    if layout == "crowd":
        alone = lambda k: grouped_page(catalog_kit.render(call, dict(switch_payload(layout, 0, k), theme=word))[0])
        crowd = last_before(1, CROWD, alone) if alone(CROWD) else CROWD
    grouped = lambda n: grouped_page(catalog_kit.render(call, dict(switch_payload(layout, n, crowd), theme=word))[0])
    shared = len(switch_payload(layout, 0, crowd)["x"])
    most = MOST[layout] - shared
    if not grouped(most):
        return {"word": word, "none": f"no switch below {MOST[layout]} marks"}
    if grouped(0):
        return {"word": word, "none": "grouped with the shared marks alone"}
    lo = last_before(0, most, grouped)  # per mark at lo, grouped at lo + 1
    hi = lo + 1
    out = {"word": word}
    for side, n in (("below", lo), ("above", hi)):
        page = catalog_kit.render(call, dict(switch_payload(layout, n, crowd), theme=word))[0]
        name = os.path.join(folder, f"switch-{layout}-{word}-{side}.html")
        with open(name, "w", encoding="utf-8") as f:
            f.write(page)
        out[side] = {"file": name, "marks": shared + n, "grouped": grouped_page(page),
                     "circles": len(re.findall(r"<circle\b[^>]*data-idx=", page))}
    return out


# The most items a row is grown to when its switch is looked for: past it a
# page is a canvas, a cut page or one too large to open in a few seconds.
PAST_MOST = 20000


def past_pages(family, variant, words, factors, folder):
    call, payload = catalog_kit.demo_call(family, variant)
    payload = catalog_kit.payload_with_variant(family, variant, payload)
    least = catalog_kit.leaves(payload)
    out = []
    for word in words:
        def page(n):
            return catalog_kit.render(call, dict(catalog_kit.grown(payload, n, distinct=True), theme=word))[0]
        if grouped_page(page(least)):
            out.append({"word": word, "none": "grouped at the catalog's own size"})
            continue
        if not grouped_page(page(PAST_MOST)):
            out.append({"word": word, "none": f"no switch below {PAST_MOST} items"})
            continue
        switch = last_before(least, PAST_MOST, lambda n: grouped_page(page(n))) + 1
        got = {"word": word, "switch": switch, "pages": []}
        for k in factors:
            n = round(switch * k)
            text = page(n)
            name = os.path.join(folder, f"past-{family}-{variant}-{word}-{k}.html")
            with open(name, "w", encoding="utf-8") as f:
                f.write(text)
            got["pages"].append({"factor": k, "items": n, "file": name, "grouped": grouped_page(text)})
        out.append(got)
    return out


def main():
    ask = json.loads(sys.stdin.read())
    call, payload = catalog_kit.demo_call(ask["family"], ask["variant"])
    payload = catalog_kit.grown(catalog_kit.payload_with_variant(ask["family"], ask["variant"], payload),
                                int(ask["items"]), distinct=True)
    out = []
    for word in ask["words"]:
        name = os.path.join(ask["dir"], f"{ask['family']}-{ask['variant']}-{word}.html")
        try:
            t = time.perf_counter()
            page = catalog_kit.render(call, payload if word == "none" else dict(payload, theme=word))[0]
            took = time.perf_counter() - t
            with open(name, "w", encoding="utf-8") as f:
                f.write(page)
            out.append({"word": word, "file": name, "bytes": len(page.encode("utf-8")), "seconds": took})
        except Exception as e:  # the row's page is unmade: said, not raised
            out.append({"word": word, "error": f"{type(e).__name__}: {e}"[:300]})
    print(json.dumps(out))


if __name__ == "__main__":
    if sys.argv[1:] == ["switch"]:
        ask = json.loads(sys.stdin.read())
        print(json.dumps([switch_pages(ask["layout"], w, ask["dir"]) for w in ask["words"]]))
    elif sys.argv[1:] == ["past"]:
        ask = json.loads(sys.stdin.read())
        print(json.dumps(past_pages(ask["family"], ask["variant"], ask["words"], ask["factors"], ask["dir"])))
    elif sys.argv[1:] == ["words"]:
        print(json.dumps(theme_words()))
    elif sys.argv[1:] == ["rows"]:
        print(json.dumps([f"{f}/{v}" for f, v in catalog_kit.rows()]))
    else:
        main()
