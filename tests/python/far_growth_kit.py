"""Catalog rows grown far (10^5 and 10^6 distinct, spread items, the way
catalog_kit.grown grows them, their value lists given as a growth_kit.DATA
datum), each drawn in a child interpreter of its own on the build it is
asked of, and the page measured against its budget.

A page whose marks are on a canvas holds its data as numbers: one with a
<canvas> whose svg (axes, keys, texts) stays within the budget may pass it,
as long as it stays within a few bytes of page per byte of request. Every
other page stays within its budget."""
import json
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FLOOR = 1 << 20
CEILING = 8 << 20
GROWTH = 200
# A canvas page writes its numbers once, about as long as the request wrote them.
CANVAS_GROWTH = 4
SIZES = (100_000, 1_000_000)

CHILD = r"""
import json, sys
import catalog_kit, far_growth_kit, growth_kit
ask = json.loads(sys.stdin.read())
if ask.get("rows"):
    print(json.dumps(catalog_kit.rows()))
    sys.exit(0)
call, texts = growth_kit.row_texts(ask["family"], ask["variant"], [ask["items"]], datum=ask["datum"])
page, err = catalog_kit.render_text(call, texts[0])
print(json.dumps(far_growth_kit.facts(texts[0], page, err)))
"""

# What a page's budget reads of a call: the request's and the page's bytes,
# the bytes of its svg, whether it draws on a canvas, its last lines.
PLAIN_CHILD = r"""
import json, sys
import catalog_kit, far_growth_kit
call, text = json.loads(sys.stdin.read())
page, err = catalog_kit.render_text(call, text)
print(json.dumps(far_growth_kit.facts(text, page, err)))
"""


# A line saying the page holds fewer marks than its data, to hold its
# budget: cut, thinned or drawn in blocks.
LESS_SAID = re.compile(r"draws (?:its first |its last )?\d+ of \d+ [\w ]+ \(\d+ [^)]*the page would pass its size "
                       r"budget\)|are drawn in blocks of \d+ x \d+ cells")
# The door's note on a page: in a strip under its svg, in a line under the
# framed pages of a page of them (a joint view), or a scene's own.
NOTE = re.compile(r'<(text|p) class="zk-note"[^>]*>([^<]*)</\1>')
PAGE_NOTE = re.compile(r'<(?:text|p) class="zk-note"|var NOTE=\'.')


def facts(text, page, err):
    page = page or ""
    svg = sum(len(m) for m in re.findall(r"<svg\b.*?</svg>", page, re.S))
    lines = [line for line in err.splitlines() if line.startswith("korvanth:")]
    return {"request": len(text), "page": len(page), "svg": svg, "canvas": "<canvas" in page, "err": lines[-3:],
            "less": [line for line in lines if LESS_SAID.search(line)][:2], "noted": bool(PAGE_NOTE.search(page))}


def budget(request):
    return min(max(FLOOR, GROWTH * request), CEILING)


def bound(request):
    # the budget is an estimate made before the page is written: a tenth of slack
    return budget(request) * 11 // 10


def canvas_bound(request):
    return max(bound(request), CANVAS_GROWTH * request)


def verdict(out):
    """None when the page holds its promise, else why not."""
    if "error" in out:
        return out["error"]
    req, page = out["request"], out["page"]
    if page == 0:
        return "no page: " + " / ".join(out["err"])
    if out["canvas"] and out["svg"] <= bound(req):
        if page <= canvas_bound(req):
            return None
        return f"a canvas page of {page} bytes from {req}: past {canvas_bound(req)}"
    if page <= bound(req):
        return None
    return f"a page of {page} bytes (svg {out['svg']}) from {req}: past {bound(req)}"


def run_child(child, ask, module_dir, timeout, env=None, preexec=None):
    """The last line of a child interpreter running `child` on the build in
    module_dir, `ask` on its stdin, read as JSON; or what went wrong. `env`
    adds to its environment; `preexec` runs in it before it starts (its
    limits)."""
    env = dict(os.environ, **(env or {}), PYTHONPATH=os.pathsep.join([module_dir, HERE]))
    try:
        p = subprocess.run([sys.executable, "-c", child], input=json.dumps(ask), capture_output=True, text=True,
                           env=env, timeout=timeout, preexec_fn=preexec)
    except subprocess.TimeoutExpired:
        return {"error": f"no page in {timeout} s"}
    if p.returncode:
        return {"error": p.stderr[-400:] or f"exit {p.returncode}"}
    return json.loads(p.stdout.strip().splitlines()[-1])


def _run(ask, module_dir, timeout):
    return run_child(CHILD, ask, module_dir, timeout)


_ROWS = {}


def rows(module_dir):
    """(family, variant) of every catalog row of the build in module_dir
    (read once a build: a child each time)."""
    if module_dir not in _ROWS:
        out = _run({"rows": True}, module_dir, 300)
        assert isinstance(out, list), out
        _ROWS[module_dir] = [tuple(r) for r in out]
    return list(_ROWS[module_dir])


def strided_rows(builds, stride, seed, skip=(), rows_of=None, shift=0):
    """(family, variant, build) of every stride-th catalog row of each build
    of `builds` ({build: module dir}, its rows read by rows_of(dir), rows by
    default), from an offset of its own that seed (and shift, for another
    share of the same sweep) moves, leaving out the rows named in skip
    ("family/variant")."""
    rows_of = rows_of or rows
    out = []
    for b, (build, where) in enumerate(builds.items()):
        at = (seed + b * stride // 2 + shift) % stride
        out += [(f, v, build) for f, v in rows_of(where)[at::stride] if f"{f}/{v}" not in skip]
    return out


def measure(family, variant, items, module_dir, datum="spread", timeout=900):
    """The facts of the row grown to `items`, its value lists given as the
    growth_kit.DATA name `datum` says."""
    return _run({"family": family, "variant": variant, "items": items, "datum": datum}, module_dir, timeout)


def measure_many(cases, workers=None, timeout=900):
    """measure() of each (family, variant, items, module_dir[, datum]), several at a time."""
    from concurrent.futures import ThreadPoolExecutor
    with ThreadPoolExecutor(max_workers=workers or min(6, os.cpu_count() or 1)) as pool:
        return list(pool.map(lambda c: measure(*c, timeout=timeout), cases))


def leading(payload, keep):
    """The payload as the page door cuts it: every list to its leading `keep`
    items at every depth, a grid's cells to those of its kept rows and
    columns (two axes row by row; three, x fastest)."""
    import catalog_kit
    cells, axes = catalog_kit.grid_axes(payload)

    def cut(v):
        return [cut(x) for x in v[:keep]] if isinstance(v, list) else (
            {k: cut(x) for k, x in v.items()} if isinstance(v, dict) else v)

    out = {k: cut(v) for k, v in payload.items() if k != cells}
    if axes:
        n = [len(payload[a]) for a in axes]
        k = [min(m, keep) for m in n]
        vals = payload[cells]
        if len(axes) == 2:
            out[cells] = [vals[r * n[1] + c] for r in range(k[0]) for c in range(k[1])]
        else:
            out[cells] = [vals[x + n[0] * (y + n[1] * z)] for z in range(k[2]) for y in range(k[1]) for x in range(k[0])]
        out = {key: out[key] for key in payload}
    return out


# An element id and its references (in a framed page's srcdoc too): a
# family's ids count the pages it drew before ("zkp12", "c3d1", "zkschg5",
# "zk-cm-grad-5", url(#csbg-4), 'pw4').
PAGE_ID = re.compile(r"""(?<=[#"';])([A-Za-z][A-Za-z_-]*)\d+""")


# What the page door writes on a page it cut: the note (in a strip under
# the svg, which grows the root svg's height and view box; or a scene's own
# note), "The first 34 of 60 items drawn; the rest left out".
CUT_NOTE = r"The (?:first|last) [\d,]+ of [\d,]+ items drawn; the (?:rest|older) left out"
SCENE_NOTE = re.compile(rf"var NOTE='{CUT_NOTE}';|(?<=var NOTE='){CUT_NOTE} (?:\u00b7|\\u00b7|\\xb7) ")
ROOT_SVG = re.compile(r"<svg[ >][^>]*>")
BOX_ATTR = re.compile(r' (?:height|viewBox)="[^"]*"')


def without_note(page):
    """The page as drawn before the door wrote its note on it, its root
    svg's height and view box left out."""
    page = ROOT_SVG.sub(lambda m: BOX_ATTR.sub("", m.group(0)), NOTE.sub("", page), count=1)
    return SCENE_NOTE.sub("", page)


def without_door_notes(a, b):
    """Two pages to compare, each without the door's note where either holds it."""
    if any(NOTE.search(p) or SCENE_NOTE.search(p) for p in (a, b)):
        return without_note(a), without_note(b)
    return a, b


def same_page(a, b):
    """Whether two pages are one page drawn at different times: the same
    but for the numbers of their element ids. Where either holds the door's
    note, the other is the page without it (its svg's height and view box,
    which the note's strip grows, not compared)."""
    def plain(page):
        return PAGE_ID.sub(r"\1#", re.sub(r"(zkp|c3d)\d+", "id", page))
    a, b = without_door_notes(a, b)
    return plain(a) == plain(b)


def key_name(key):
    """ "family/variant build", and its datum but the spread items as grown
    (a key (family, variant, build[, datum]))."""
    f, v, build, *datum = key
    return f"{f}/{v} {build}" + ("".join(f" {d}" for d in datum if d != "spread"))


def key_params(keys, known):
    """The keys' names as test parameters, those named in known strict xfails
    with their reason."""
    import pytest
    return [pytest.param(key_name(k), marks=pytest.mark.xfail(reason=known[key_name(k)], strict=True))
            if key_name(k) in known else key_name(k) for k in keys]
