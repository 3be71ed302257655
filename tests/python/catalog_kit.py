"""Reading an example argument text into a payload and telling whether the
page drawn from it shows marks."""
import ast
import hashlib
import html
import itertools
import json
import math
import os
import re
import subprocess
import sys
import tempfile

import korvanth

SCENE_WORDS = {"default", "classic", "categorical", "terrain", "mountain", "dense", "tower", "cylinder", "skyline",
               "radial", "circular", "polar", "podium", "stepped", "amphitheater"}
FALLBACK = "failed to parse chart input JSON"
# Families whose page is a 3D scene the page's script draws from its data
# arrays (no svg of its own).
SCRIPT_DRAWN = ("bar_3d", "bubble3d", "candlestick3d", "dumbbell3d", "funnel3d", "globe", "heatmap3d", "isosurface",
                "kde3d", "line_3d", "lollipop3d", "mesh3d", "pie3d", "radar3d", "ridgeline3d", "scatter_3d",
                "stacked_bar3d", "streamtube", "sunburst3d", "violin3d")
SHAPES = re.compile(r'<(?:path|rect|circle|polygon|polyline|line|ellipse)\b(?![^>]*class="zk-bg")')
DATA_VAR = re.compile(r"var [A-Z][A-Z0-9]*=\[(?:-?[0-9.]|\[)")


_FACES = {}


def drawn_width(text, px, bold=False):
    """The width of a text as Chromium draws the pages' "Arial,sans-serif"
    on this machine: in the face fontconfig gives for Arial."""
    if bold not in _FACES:
        from PIL import ImageFont
        path = subprocess.run(["fc-match", "-f", "%{file}", "Arial:bold" if bold else "Arial"],
                              capture_output=True, text=True, check=True).stdout
        _FACES[bold] = ImageFont.truetype(path, 1000)
    return _FACES[bold].getlength(text) * px / 1000


def payload_of(text):
    """The keyword arguments of an example text, as a dict of plain values."""
    call = ast.parse("f(" + text + ")", mode="eval").body
    assert not call.args, "examples hold keyword arguments only"
    return {kw.arg: ast.literal_eval(kw.value) for kw in call.keywords}


# Lines of a call whose page shows not the chart its payload asks for.
NOTHING_DRAWN = ("no chart drawn", "is not read by variant")


def variant_words():
    """{family: (default variant, its variant names)} of the catalog."""
    if not _VARIANT_WORDS:
        for fam, entry in json.loads(korvanth._chart_variants_json()).items():
            _VARIANT_WORDS[fam] = (entry.get("default"), {v["key"] for v in entry.get("variants", ())})
    return _VARIANT_WORDS


_VARIANT_WORDS = {}


def payload_with_variant(family, variant, payload):
    """The payload with the argument `_demo` adds for this row; a row of a
    family that reads a variant word holds its own (its example would draw
    another variant otherwise)."""
    default, names = variant_words().get(family, (None, ()))
    assert "variant" in payload or variant in ("basic", "default", default) or variant not in names, (
        f"the example of {family}/{variant} has no variant argument: it draws another variant")
    out = dict(payload)
    if variant not in ("basic", "default") and "variant" not in out:
        out["variant"] = variant
    return out


def marks(page):
    """Data marks of a page: hover-indexed elements, else drawn shapes of the
    SVG, else the numbers of a 3D page's data arrays; nested pages count."""
    if not page:
        return 0
    if "<svg" not in page and "srcdoc=" in page:
        return sum(marks(html.unescape(m)) for m in re.findall(r'srcdoc="([^"]*)"', page))
    if "<svg" in page:
        svg = page[page.index("<svg"):page.rindex("</svg>")]
        n = svg.count("data-idx=") or len(SHAPES.findall(svg)) or svg.count('class="zk-val"')
        if n:
            return n
    # drawn by the page script from its data arrays
    return len(DATA_VAR.findall(page))


def render(call, payload):
    """(page, standard error text) of one chart call."""
    return render_text(call, json.dumps(payload))


def render_text(call, text):
    """(page, standard error text) of one chart call on its JSON text."""
    with tempfile.TemporaryFile(mode="w+b") as err:
        saved = os.dup(2)
        os.dup2(err.fileno(), 2)
        try:
            page = korvanth._korv_call(call, text)
        finally:
            os.dup2(saved, 2)
            os.close(saved)
        err.seek(0)
        return page, err.read().decode("utf-8", "replace")


def draws(call, payload):
    page, err = render(call, payload)
    return FALLBACK not in err and "no chart drawn" not in err and marks(page) > 0


def row_draws(call, payload):
    """(whether a catalog row's own payload draws its chart, the call's
    standard error): marks on the page and no line saying the variant drawn
    is not the one the payload's keys are for."""
    page, err = render(call, payload)
    return FALLBACK not in err and not any(w in err for w in NOTHING_DRAWN) and marks(page) > 0, err


def rows():
    """(family, variant) of every example row, in table order."""
    table = json.loads(korvanth._params_json())
    return [(f, v) for f in table for v in table[f]]


def in_child(code, item, module_dir=None, timeout=900, env=None):
    """The answer of `code` run on `item` in a child interpreter that loads
    the module of module_dir (this run's where None), the kits beside it:
    the item is written to its stdin as JSON and the last line of its
    stdout read back as JSON ({"error": ...} where the child failed). `env`
    adds to the child's environment."""
    here = os.path.dirname(os.path.abspath(__file__))
    module_dir = module_dir or os.path.dirname(os.path.abspath(korvanth.__file__))
    env = dict(os.environ, **(env or {}), PYTHONPATH=os.pathsep.join([module_dir, here]))
    p = subprocess.run([sys.executable, "-c", code], input=json.dumps(item), capture_output=True, text=True,
                       env=env, timeout=timeout)
    if p.returncode != 0:
        return {"error": p.stderr[-800:] or f"exit {p.returncode}"}
    return json.loads(p.stdout.strip().splitlines()[-1])


def in_children(code, inputs, timeout=900):
    """in_child of each input, several at a time. A row that takes all
    memory or crashes is its own answer, and each child's memory is its own
    row's."""
    from concurrent.futures import ThreadPoolExecutor
    with ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        return list(pool.map(lambda item: in_child(code, item, timeout=timeout), inputs))


def lcg(seed):
    """Numbers of a 64-bit linear congruential generator from seed: the same
    on every machine and Python, for inputs whose pages are pinned."""
    x = seed
    while True:
        x = (x * 6364136223846793005 + 1442695040888963407) % 2**64
        yield x >> 11


def svg_digest(page, edit=None):
    """The first 32 hex digits of the sha256 of the page's svg (its first
    <svg to its last </svg>), after edit(svg) where edit is given."""
    svg = page[page.index("<svg"):page.rindex("</svg>")]
    if edit is not None:
        svg = edit(svg)
    return hashlib.sha256(svg.encode()).hexdigest()[:32]


def demo_call(family, variant):
    """(call name, payload) of the program `_demo` answers for the row."""
    payload_with_variant(family, variant, payload_of(json.loads(korvanth._params_json(family, variant))))
    src = korvanth._demo(family, variant)
    call = ast.parse(src).body[-1].value
    assert call.func.attr == family
    payload = {"title": ast.literal_eval(call.args[0])}
    payload.update({kw.arg: ast.literal_eval(kw.value) for kw in call.keywords})
    return family, payload


def demo_pages():
    """{"family/variant": page} of every demo."""
    return {f"{f}/{v}": render(*demo_call(f, v))[0] for f, v in rows()}


# A text the chart matches against its own words (a variant, an
# orientation, a family to draw) stays as it is.
CHOICE = re.compile(r"[a-z][a-z0-9_]*")


def long_text(s, size):
    return (s * (size // max(len(s), 1) + 1))[:size] if s else "x" * size


def leaves(value):
    """Items of a list, counting those of its inner lists."""
    if isinstance(value, list):
        return sum(leaves(v) if isinstance(v, list) else 1 for v in value)
    if isinstance(value, dict):
        return max([leaves(v) for v in value.values()] or [0])
    return 0


def _copy(item, block, distinct):
    """An item of a list's block-th repeat: a text of a later repeat is a
    name of its own where `distinct` asks for one (repeats within one block
    stay alike, so that a list's groups stay groups). Texts in lists are
    data (names, words, categories), lower-case ones too."""
    if distinct and block and isinstance(item, str) and item:
        return f"{item} {block}"
    return item


def _spread(items, n):
    """A list of numbers made n long where its later repeats are values of
    their own: the b-th repeat of item i lies b/blocks of the way to item
    i + 1, so that lists that go together (the x and y of points) grow into
    points along the example's own path, denser where it turns."""
    blocks = -(-n // len(items))
    out = []
    for k in range(n):
        i, b = k % len(items), k // len(items)
        a, z = items[i], items[(i + 1) % len(items)]
        out.append(a + (z - a) * b / blocks if b else a)
    return out


def _real_numbers(items):
    """A list of numbers of which some are not whole (whole ones may be
    indices or codes, which keep their values)."""
    return (all(isinstance(v, (int, float)) and not isinstance(v, bool) and math.isfinite(v) for v in items)
            and any(isinstance(v, float) and not v.is_integer() for v in items))


def enlarged(value, factor, text=None, distinct=False, in_list=False, spread=False):
    """Texts made `text` characters (None: kept), save those in lists (10^4
    of them would make a 200 MB payload); every list at every depth made
    `factor` times as long by repeating its items, so that lists that go
    together stay in step (with `spread`, lists of real numbers take values
    of their own in their repeats)."""
    if isinstance(value, str):
        return value if text is None or in_list or CHOICE.fullmatch(value) else long_text(value, text)
    if isinstance(value, dict):
        return {k: enlarged(v, factor, text, distinct, in_list, spread) for k, v in value.items()}
    if isinstance(value, list):
        items = [enlarged(v, factor, text, distinct, True, spread) for v in value]
        if not items:
            return items
        n = max(len(items), round(len(items) * factor))
        if spread and _real_numbers(items):
            return _spread(items, n)
        return [_copy(items[i % len(items)], i // len(items), distinct) for i in range(n)]
    return value


# The two ways the growth sweeps grow an example's lists: their items
# repeated, or with the texts of each repeat names of their own.
GROWN_BY = ("repeated", "distinct")


def grown_call(family, variant, items, growth, text=None, separators=None):
    """(call name, JSON text) of the row's example grown to about `items`
    list items, the way `growth` names."""
    call, payload = demo_call(family, variant)
    payload = payload_with_variant(family, variant, payload)
    return call, json.dumps(grown(payload, items, text=text, distinct=growth == "distinct"), separators=separators)


def grown_keys(skip):
    """(family, variant, growth) of every row not named in skip, grown each way."""
    return [(f, v, g) for f, v in rows() if f"{f}/{v}" not in skip for g in GROWN_BY]


def grown_params(skip, over):
    """Test keys "family/variant growth" of grown_keys(skip); those named in
    over are strict xfails with their reason."""
    import pytest
    keys = (f"{f}/{v} {g}" for f, v, g in grown_keys(skip))
    return [pytest.param(k, marks=pytest.mark.xfail(reason=over[k], strict=True)) if k in over else k for k in keys]


def check_grown_tables(skip, over):
    """Rows named in a sweep's tables are catalog rows (and growths)."""
    names = {f"{f}/{v}" for f, v in rows()}
    assert set(skip) <= names
    assert {k.rsplit(" ", 1)[0] for k in over} <= names and {k.rsplit(" ", 1)[1] for k in over} <= set(GROWN_BY)


def repeated(items, n, distinct=False):
    return [_copy(items[i % len(items)], i // len(items), distinct) for i in range(n)] if items else items


def grid_axes(payload):
    """Keys of the lists whose lengths multiply to the longest flat list's (a
    grid's axes and its cells in one list), with that list's key."""
    flat = {k: len(v) for k, v in payload.items()
            if isinstance(v, list) and len(v) > 1 and not any(isinstance(x, (list, dict)) for x in v)}
    if not flat:
        return None, ()
    cells = max(flat, key=flat.get)
    others = [k for k in flat if k != cells]
    for size in (2, 3):
        for axes in itertools.combinations(others, size):
            if math.prod(flat[k] for k in axes) == flat[cells]:
                return cells, axes
    return None, ()


def grown(payload, items, text=None, distinct=False, spread=False):
    """The payload with its longest list (inner lists' items counted) at
    about `items` items: a flat list grows to `items`, a square matrix or a
    grid of cells given in one list to `items` cells. Texts outside lists
    are made `text` characters long (None: kept); with `distinct`, the texts
    of each repeat of a list are names of their own (so a chart's groups,
    categories and names grow with it) rather than the example's again;
    with `spread`, lists of real numbers grow into values of their own (a
    point cloud into more points along its path, with counts that differ)."""
    most = leaves(payload)
    cells, axes = grid_axes(payload)
    depth = len(axes) if axes else 1
    for v in payload.values():
        if isinstance(v, list) and v and all(isinstance(x, list) for x in v):
            depth = max(depth, 2)
    factor = max((items / most) ** (1 / depth) if most else 1, 1)
    out = enlarged(payload, factor, text, distinct, spread=spread)
    if axes:
        out[cells] = repeated(out[cells], math.prod(len(out[k]) for k in axes), distinct)
    return out
