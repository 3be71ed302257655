"""Catalog rows whose items are cells, drawn at grids of 10^3 x 10^3 and
more with names of a few lengths on each axis in turn, and read back: each
mark's rows and columns from its card (a block names its first and last of
each), its value, the lines the call said and the page's size.

A row's cells are a grid where its example gives them as one flat list as
long as two (or, a volume's, three) other lists multiplied
(catalog_kit.grid_axes), or as a square matrix beside one list of names as
long as it (a matrix between the names)."""
import html
import json
import math
import re

import catalog_kit

# the lines of a cut by the page door, and of blocks drawn as one
DOOR_CUT = re.compile(r"draws its (?:first|last) \d+ of \d+ items")
BLOCKS = re.compile(r"drawn in blocks of (\d+) x (\d+) cells")
# the page's note, which the shared writer puts in a strip under the svg
NOTE = re.compile(r'<text class="zk-note"[^>]*>([^<]*)</text>')
# how a card joins a block's two ends, and its row and column
SPAN = " \u2013 "
JOINS = (" \u00d7 ", " \u2014 ", " \u00b7 ")
# the key of the value row of a card built from a hover record
VALUE_KEYS = ("Intensite",)


def cell_form(payload):
    """(cells key, row names key, column names key[, third axis key]) of a
    payload whose items are cells, or None: a flat list of cells over two
    (three) axes, or a square matrix named by one list (its key twice)."""
    cells, axes = catalog_kit.grid_axes(payload)
    if axes:
        return (cells, *axes)
    for key, m in payload.items():
        if not (isinstance(m, list) and m and all(isinstance(r, list) and len(r) == len(m) for r in m)):
            continue
        named = [k for k, names in payload.items()
                 if isinstance(names, list) and len(names) == len(m) and all(isinstance(s, str) for s in names)]
        # (one list: the matrix is between its names, not series over axes)
        if len(named) == 1:
            return key, named[0], named[0]
    return None


def cell_rows():
    """(family, variant, form) of every catalog row of this module whose
    example's items are cells."""
    out = []
    for f, v in catalog_kit.rows():
        _, payload = catalog_kit.demo_call(f, v)
        form = cell_form(catalog_kit.payload_with_variant(f, v, payload))
        if form:
            out.append((f, v, list(form)))
    return out


def names(n, chars, tag):
    """n distinct names of `chars` characters each: single characters of
    their own, or the tag and the index filled out with x."""
    if chars == 1:
        return [chr((0x4E00 if tag == "r" else 0x7000) + i) for i in range(n)]
    return [f"{tag}{i:05d}".ljust(chars, "x") for i in range(n)]


def value(r, c, square):
    """A cell's value: leading rows and columns unlike the rest (a slope
    along the rows), in -1..1 for a matrix between names."""
    x = ((r * 7919 + c * 104729) % 1000) / 10 + r * 0.25
    return (x % 200 - 100) / 100 if square else x


def missing(r, c):
    return (r * 31 + c * 17) % 211 == 0


def grid_payload(family, variant, form, rows, cols, row_chars, col_chars, gaps=True):
    """(call, payload, row names, column names, values as rows of lists,
    None where missing) of the row's example with a grid of rows x cols
    cells (cols = rows for a square matrix)."""
    call, payload = catalog_kit.demo_call(family, variant)
    payload = catalog_kit.payload_with_variant(family, variant, payload)
    cells, row_key, col_key = form
    square = row_key == col_key
    if square:
        cols, col_chars = rows, row_chars
    rn = names(rows, row_chars, "r")
    cn = rn if square else names(cols, col_chars, "c")
    z = [[None if gaps and missing(r, c) and r != c else value(r, c, square) for c in range(cols)] for r in range(rows)]
    if square:
        for r in range(rows):
            z[r][r] = 1.0
        payload[row_key], payload[cells] = rn, z
    else:
        payload[row_key], payload[col_key] = rn, cn
        payload[cells] = [x for row in z for x in row]
    return call, payload, rn, cn, z


def _ends(text, index):
    """The first and last index a card's span names (one name: the same)."""
    parts = text.split(SPAN)
    if len(parts) == 1:
        return index[parts[0]], index[parts[0]]
    if len(parts) == 2:
        return index[parts[0]], index[parts[1]]
    raise KeyError(text)


_MARK = re.compile(r'<(\w+)\b([^>]*\sdata-idx="(\d+)"[^>]*)>')
_ATTR = re.compile(r'\s([\w-]+)="([^"]*)"')
_CARD_NAMES = re.compile(r'<g class="zk-card-names" data-names="([^"]*)" data-series-names="([^"]*)"')
_HOVER = re.compile(r"\bvar data=")


def cards_read(page):
    """(data-idx, title, value text) of each mark's card, as the page's script
    composes it: its hover record (its title, the first row's value), else
    its data-card's row and column among the svg's name lists, else its
    data-r and data-c; the value from data-v."""
    m = _HOVER.search(page)
    hover = json.JSONDecoder().raw_decode(page[m.end():])[0] if m else []
    names = _CARD_NAMES.search(page)
    cols, rows = ([json.loads(html.unescape(g)) for g in names.groups()] if names else ([], []))
    seen, out = set(), []
    for mark in _MARK.finditer(page):
        idx = int(mark.group(3))
        if idx in seen:
            continue
        seen.add(idx)
        a = {k: html.unescape(v) for k, v in _ATTR.findall(mark.group(2))}
        if idx < len(hover) and isinstance(hover[idx], dict) and hover[idx].get("title"):
            kv = [p[1] for p in hover[idx].get("kv") or () if p[0] in VALUE_KEYS]
            out.append((idx, hover[idx]["title"], kv[0] if kv else None))
        elif "data-card" in a:
            r, c = (int(x) for x in a["data-card"].split(","))
            out.append((idx, f"{rows[r]}{JOINS[1]}{cols[c]}", a.get("data-v")))
        elif "data-r" in a:
            out.append((idx, f"{a['data-r']}{JOINS[0]}{a.get('data-c', '')}", a.get("data-v")))
    return out


def marks_read(page, rn, cn):
    """[(first row, last row, first column, last column, value, data-idx)]
    of every mark with a card, from the card's title and value."""
    ri = {n: i for i, n in enumerate(rn)}
    ci = {n: i for i, n in enumerate(cn)}
    out = []
    for idx, title, v in cards_read(page):
        join = next(j for j in JOINS if j in title)
        row, col = title.split(join, 1)
        r0, r1 = _ends(row, ri)
        c0, c1 = _ends(col, ci)
        out.append((r0, r1, c0, c1, None if v is None else float(v.split()[0]), idx))
    return out


ALL_CELLS = frozenset((-1, 0, 1))


def side(r, c):
    """Where a cell lies against the diagonal: -1 under it, 0 on it, 1 over it."""
    return (c > r) - (c < r)


def sides_drawn(family, variant, form):
    """The sides of the diagonal whose cells a row's page draws (a layout
    may draw one triangle, or leave out the diagonal), read from a small
    grid drawn whole."""
    call, payload, rn, cn, _ = grid_payload(family, variant, form, 6, 6, 10, 10, gaps=False)
    page, _ = catalog_kit.render(call, payload)
    return frozenset(side(m[0], m[2]) for m in marks_read(page, rn, cn))


def mean_of(z, r0, r1, c0, c1, sides=ALL_CELLS):
    xs = [z[r][c] for r in range(r0, r1 + 1) for c in range(c0, c1 + 1)
          if z[r][c] is not None and side(r, c) in sides]
    return math.fsum(xs) / len(xs) if xs else None


def span_of(spans, n):
    """For each of n indices, the span (first, last) that holds it (None:
    none does), or None where two spans overlap."""
    at = [None] * n
    for a, b in spans:
        for i in range(a, b + 1):
            if at[i] is not None:
                return None
            at[i] = (a, b)
    return at


def tiled(marks, z, sides):
    """Whether the marks' blocks are disjoint and every cell that holds a
    value on a drawn side lies in the block of a mark."""
    rows_ = span_of({m[:2] for m in marks}, len(z))
    cols_ = span_of({m[2:4] for m in marks}, len(z[0]) if z else 0)
    if rows_ is None or cols_ is None:
        return False
    held = {m[:4] for m in marks}
    return all(rows_[r] is not None and cols_[c] is not None and rows_[r] + cols_[c] in held
               for r, row in enumerate(z) for c, x in enumerate(row) if x is not None and side(r, c) in sides)


def report(text, page, err, rn, cn, z, reordered, sides=ALL_CELLS):
    """What the sweep checks of one page: its sizes and lines, whether the
    door cut it, whether its marks' blocks tile the whole grid, and the
    marks whose value is not their cells' mean (for a grid whose rows and
    columns keep their order; a reordered one, its blocks' weighted sum
    against the grid's)."""
    import far_growth_kit
    page = page or ""
    lines = [line for line in err.splitlines() if line.startswith("korvanth:")]
    out = far_growth_kit.facts(text, page, err)
    out.update(lines=lines[:6], cut=any(DOOR_CUT.search(line) for line in lines))
    blocks = [tuple(map(int, m.groups())) for m in map(BLOCKS.search, lines) if m]
    out["blocks"] = blocks[0] if blocks else [1, 1]
    # what the page says of them, in the note's strip under its svg
    out["notes"] = [html.unescape(t) for t in NOTE.findall(page)]
    try:
        marks = marks_read(page, rn, cn)
    except (KeyError, StopIteration, ValueError) as e:
        out.update(tiled=False, wrong=[f"a card names no block of the grid: {e!r}"], marks=0)
        return out
    out["marks"] = len(marks)
    wrong = []
    if reordered:
        # Rows and columns taken in another order (a card's ends are not
        # the ends of a run of the given order): block i, j of kx x ky holds
        # the cells at places i * ky.., j * kx.. of that order, every cell a
        # value, so the blocks' means weighted by their cells sum to the
        # grid's sum.
        (kx, ky), R, C = out["blocks"], len(z), len(z[0])
        nr, nc = -(-R // ky), -(-C // kx)
        out["tiled"] = sorted(m[5] for m in marks) == list(range(nr * nc))
        area = {i * nc + j: (min(R, (i + 1) * ky) - i * ky) * (min(C, (j + 1) * kx) - j * kx)
                for i in range(nr) for j in range(nc)}
        whole = math.fsum(x for row in z for x in row)
        drawn = math.fsum(m[4] * area.get(m[5], 0) for m in marks)
        if not math.isclose(whole, drawn, rel_tol=1e-9):
            wrong.append(f"blocks sum to {drawn}, the grid to {whole}")
    else:
        out["tiled"] = tiled(marks, z, sides)
        for a, b, c, d, v, _ in marks:
            want = mean_of(z, a, b, c, d, sides)
            if v is None or want is None or not math.isclose(v, want, rel_tol=1e-9, abs_tol=1e-12):
                wrong.append(f"rows {a}-{b} columns {c}-{d}: {v}, its cells' mean {want}")
                if len(wrong) >= 3:
                    break
    out["wrong"] = wrong
    return out


CHILD = r"""
import json, sys, time
import catalog_kit, cell_blocks_kit
ask = json.loads(sys.stdin.read())
if ask.get("catalog"):
    print(json.dumps(cell_blocks_kit.cell_rows()))
    sys.exit(0)
f, v, form = ask["family"], ask["variant"], ask["form"]
reordered = v == "cluster"
sides = cell_blocks_kit.sides_drawn(f, v, form)
call, payload, rn, cn, z = cell_blocks_kit.grid_payload(f, v, form, ask["rows"], ask["cols"], ask["row_chars"],
                                                        ask["col_chars"], gaps=not reordered)
text = json.dumps(payload)
t0 = time.perf_counter()
page, err = catalog_kit.render_text(call, text)
wall = time.perf_counter() - t0
out = cell_blocks_kit.report(text, page, err, rn, cn, z, reordered, sides)
out["wall"] = wall
print(json.dumps(out))
"""


def run(ask, module_dir, timeout=900):
    import far_growth_kit
    return far_growth_kit.run_child(CHILD, ask, module_dir, timeout)


def rows_of(module_dir):
    out = run({"catalog": True}, module_dir, 300)
    assert isinstance(out, list), out
    return [(f, v, tuple(form)) for f, v, form in out]


def verdict(out):
    """None where the page holds the rule, else why not."""
    import far_growth_kit
    if "error" in out:
        return out["error"]
    why = far_growth_kit.verdict(out)
    if why:
        return why
    if out["cut"]:
        return "the page door cut its cells: " + " / ".join(out["lines"])
    kx, ky = out["blocks"]
    if (kx, ky) != (1, 1) and not any(f"{kx} \u00d7 {ky} values" in n for n in out.get("notes", ())):
        return f"drawn in blocks of {kx} x {ky} but its page says {out.get('notes')}"
    if not out["tiled"]:
        return f"its {out['marks']} marks do not tile the whole grid: " + " / ".join(out["lines"])
    if out["wrong"]:
        return "; ".join(out["wrong"])
    return None
