"""Chart calls short of memory wherever it strikes: each allocation of a call
is failed in turn (alloc_faults_kit), in a process that never drew (cold)
and in one that drew and ran its pool first (warm), from one allocation on
(a shortage that lasts), and for the interpreter's own allocations; the
call lives, answers its page or raises MemoryError naming what failed,
leaves the settings it changes as they were or as it sets them, and the
next call answers as before.

Swept here: every catalog row of both builds, rows grown past the sizes
where pages borrow their str's room and blocks are mapped on their own,
Chart(page) and its text protocol, every Chart method (its arguments read
from its signature, a page chosen where its marks are), the saves (their
pictures of the page's own SVG: a browser run for each failed allocation
is the bench's to time, not a sweep's), and the module functions. CI takes
every STRIDE-th allocation from a seed (KORV_ALLOC_FAULTS_SEED), at most
MOST of a call, one name of each group of method aliases and a few of the
grown rows (ci_cases); bench/bench_alloc_faults.py takes all of cases(),
every allocation (GROWN_BENCH_MOST of a grown row's).

The convention the bench reads: every tests/python/test_alloc_faults_*.py
defines cases() -> {key: case}, where the key is "<group> <name>" (a group
of keys is swept in processes of its own) and a case is a text of Python
defining call() (and perhaps warm(), state() and undo(): alloc_faults_kit
says what each does) or a dict of that "case" text and options
(alloc_faults_kit.CASE_DEFAULTS: "build", "modes", "interp", "most")."""
import atexit
import functools
import json
import os
import shutil
import tempfile

import pytest

import alloc_faults_kit as kit
import catalog_kit
import earlier_kit
import korvanth
from korvanth import Chart

SEED = int(os.environ.get("KORV_ALLOC_FAULTS_SEED", "7"))
# Every STRIDE-th allocation of a call and at most MOST of one (the first
# and the last always), the interpreter's first INTERP_AT as well: about two
# minutes on a loaded machine of eight cores (the grown rows take GROWN_MOST).
STRIDE = 9
MOST = 6
INTERP_AT = 16
# Lasting shortages: every allocation fails from these on (a share of the
# call's count, or the first).
EVERY = (1, 0.5)
# Items of a grown row (the first row of each family): for many families
# past the size where a page is written into the room of its str
# (page_buffer's kLentPage, 8 MiB) and its largest blocks are mapped on
# their own (past 4 MiB): those are swept (lent_rows), in CI every
# GROWN_EVERY-th of them.
GROWN_ITEMS = 60000
LENT_PAGE = 8 << 20
GROWN_EVERY = 5
# Each call of a grown row writes and reads megabytes, and a page's ids are
# read in a second: at most so many of its allocations, in CI and the bench.
GROWN_MOST = 3
GROWN_BENCH_MOST = 300

# Axes a method is not swept on, with the reason.
METHOD_OPTIONS = {
    # the notebook's display runs IPython's own Python (its locks, its
    # imports): its allocations failing raise what IPython raises
    "show": {"interp": False},
}
# Cases that are not swept, with the reason.
SKIP = {
    "method export_png": "needs cairosvg, which is not installed here, and a browser run for each failed allocation",
}
# Groups known to break the rule ("<test group>"), with the reason. Strict:
# a mend shows here.
XFAIL = {}

TMP = tempfile.mkdtemp(prefix="korv-alloc-faults-")
atexit.register(shutil.rmtree, TMP, True)


# ---- the catalog, both builds --------------------------------------------------------------------

def row_case(call, text):
    return f"import functools\ncall = functools.partial(k._korv_call, {call!r}, {text!r})\n"


def row_calls():
    """{"family/variant": (call, payload text)} of every catalog row."""
    out = {}
    for f, v in catalog_kit.rows():
        call, payload = catalog_kit.demo_call(f, v)
        out[f"{f}/{v}"] = call, json.dumps(catalog_kit.payload_with_variant(f, v, payload))
    return out


EARLIER_ROWS = r"""
import json, catalog_kit
out = {}
for f, v in catalog_kit.rows():
    call, payload = catalog_kit.demo_call(f, v)
    out[f"{f}/{v}"] = [call, json.dumps(catalog_kit.payload_with_variant(f, v, payload))]
print(json.dumps(out))
"""


@functools.lru_cache(None)
def earlier_row_calls():
    return {k: tuple(v) for k, v in earlier_kit.run_json(EARLIER_ROWS).items()}


@functools.lru_cache(None)
def grown_calls():
    """{"family/variant": (call, payload text)} of the first row of every
    family, its lists grown to GROWN_ITEMS items."""
    out, seen = {}, set()
    for f, v in catalog_kit.rows():
        if f in seen:
            continue
        seen.add(f)
        call, payload = catalog_kit.demo_call(f, v)
        grown = catalog_kit.grown(catalog_kit.payload_with_variant(f, v, payload), GROWN_ITEMS)
        out[f"{f}/{v}"] = call, json.dumps(grown)
    return out


@functools.lru_cache(None)
def lent_rows():
    """The grown rows whose page is written in the room of its str (past
    page_buffer's kLentPage), its largest blocks mapped on their own; below
    four times that size (the larger take seconds a call, and reach no road
    these do not)."""
    return [k for k, (call, text) in grown_calls().items()
            if LENT_PAGE < len(catalog_kit.render_text(call, text)[0]) < 4 * LENT_PAGE]


# ---- Chart and its methods -------------------------------------------------------------------------

def page_files():
    """{name: path} of the pages the Chart cases read: catalog pages drawn
    here, so that a cold case draws nothing before its call."""
    paths = {}
    for name in ("bar", "line", "scatter"):
        call, payload = catalog_kit.demo_call(name, "basic")
        path = os.path.join(TMP, f"{name}.html")
        if not os.path.exists(path):
            with open(path, "w") as f:
                f.write(korvanth._korv_call(call, json.dumps(payload)))
        paths[name] = path
    return paths


# A second chart, for the methods that take one: the line page.
OTHER = type("Other", (), {"__repr__": lambda self: "OTHER"})()

# Values of required parameters, by name, in the order they are tried (a
# name means a list of texts to one method and of colour numbers to another).
ARGS = {
    "angle": [30], "color": ["#ff0000"], "colors": [["#ff0000", "#00aa00"], [0xff0000, 0x00aa00]],
    "cols": [["a", "b"]], "css": ["svg{opacity:.9}"], "degrees": [45], "dim": [0.3], "eps": [0.5],
    "factor": [1.5], "factors": [[1.0, 2.0]], "frames": [[[1.0, 2.0], [2.0, 1.0]]], "high": [4.0, 4],
    "high_pct": [90.0], "idx1": [0], "idx2": [1], "index": [0], "indices": [[0, 1]], "js": ["console.log(1)"],
    "keep": [[0, 1]], "labels": [["Q1", "Q2"]], "low": [1.0, 1], "low_pct": [10.0], "margin": [5.0],
    "name": ["n"], "other": [OTHER], "others": [[OTHER]], "position": ["top"], "px": [12],
    "radius": ["8px"], "slots_json": ['[{"label": "Value", "key": "v"}]'], "text": ["Note"], "threshold": [2.0],
    "url": ["https://example.com/a.png"], "value": [0.5], "values": [[1.0, 2.0]],
}
# Methods that write a file take one in a folder of their own.
PATH_ARG = "path"
# A picture is the page's own SVG: a browser run for each failed allocation
# would take the sweep hours (the browser's road is tabled in SKIP's reason).
NO_BROWSER = {"PATH": os.path.join(TMP, "no-browser"), "KORV_CHROMIUM": None}


def required(sig):
    """The names of the parameters a text signature has no default for."""
    params = sig[1:-1].split(", ")[1:] if sig and sig != "($self)" else []
    return [p for p in params if "=" not in p and not p.startswith("*")]


def chart_methods():
    return sorted(n for n in dir(Chart) if not n.startswith("_") and callable(getattr(Chart, n)))


def quiet_call(fn):
    """(answer or exception, stderr text) of fn(), what it prints and warns
    (a notebook display) kept out of the test's output."""
    import contextlib
    import io
    import warnings
    with tempfile.TemporaryFile(mode="w+b") as err:
        saved = os.dup(2)
        os.dup2(err.fileno(), 2)
        try:
            with warnings.catch_warnings(), contextlib.redirect_stdout(io.StringIO()):
                warnings.simplefilter("ignore")
                try:
                    got = fn()
                except Exception as e:
                    got = e
        finally:
            os.dup2(saved, 2)
            os.close(saved)
        err.seek(0)
        return got, err.read().decode("utf-8", "replace")


def method_setup(name):
    """(page name, argument texts) a method is swept with: the first page
    (bar, line, scatter) holding the marks it draws on, the first values of
    ARGS it takes."""
    pages = page_files()
    charts = {p: Chart(open(path).read()) for p, path in pages.items()}
    names = required(getattr(Chart, name).__text_signature__)
    if PATH_ARG in names:
        folder = tempfile.mkdtemp(dir=TMP)
        choices = [[repr(os.path.join(folder, "chart.html"))] if n == PATH_ARG else [repr(v) for v in ARGS[n]]
                   for n in names]
    else:
        choices = [[repr(v) for v in ARGS[n]] for n in names]
    fallback = None
    saved = {k: os.environ.get(k) for k in NO_BROWSER}
    os.environ.update({k: v for k, v in NO_BROWSER.items() if v is not None})
    for k, v in NO_BROWSER.items():
        if v is None:
            os.environ.pop(k, None)
    try:
        for page in pages:
            for combo in _combos(choices):
                args = [eval(a, {"OTHER": charts["line"]}) for a in combo]
                got, err = quiet_call(lambda: getattr(charts[page], name)(*args))
                if isinstance(got, Exception):
                    continue
                fallback = fallback or (page, combo)
                if "this page has none" not in err:
                    return page, combo
    finally:
        for k, v in saved.items():
            if v is None:
                os.environ.pop(k, None)
            else:
                os.environ[k] = v
    return fallback or ("bar", [c[0] for c in choices])


def _combos(choices):
    if not choices:
        yield []
        return
    for head in choices[0]:
        for rest in _combos(choices[1:]):
            yield [head] + rest


def method_case(name):
    page, args = method_setup(name)
    paths = page_files()
    return (f"import functools, os\n"
            f"os.environ['PATH'] = {NO_BROWSER['PATH']!r}\n"
            f"os.environ.pop('KORV_CHROMIUM', None)\n"
            f"chart = k.Chart(open({paths[page]!r}).read())\n"
            f"OTHER = k.Chart(open({paths['line']!r}).read())\n"
            f"call = functools.partial(chart.{name}, {', '.join(a for a in args)})\n"
            + (f"def state():\n    p = {args[0]}\n    return open(p).read() if os.path.exists(p) else None\n"
               if PATH_ARG in required(getattr(Chart, name).__text_signature__) else ""))


def protocol_cases():
    """Chart(page) and the text protocol of a Chart."""
    bar = page_files()["bar"]
    head = f"import functools, operator, pickle\nPAGE = open({bar!r}).read()\nchart = k.Chart(PAGE)\n"
    calls = {
        "Chart()": "functools.partial(k.Chart, PAGE)",
        "str": "functools.partial(str, chart)",
        "repr": "functools.partial(repr, chart)",
        "len": "functools.partial(len, chart)",
        "bool": "functools.partial(bool, chart)",
        "html": "functools.partial(operator.attrgetter('html'), chart)",
        "_repr_html_": "chart._repr_html_",
        "__getstate__": "chart.__getstate__",
        "__setstate__": "functools.partial(chart.__setstate__, PAGE)",
        "pickle": "functools.partial(pickle.loads, pickle.dumps(chart))",
        "doc": "chart.doc",
    }
    out = {f"chart {n}": head + f"call = {c}\n" for n, c in calls.items()}
    # Unpickling runs the interpreter's own work between the module's
    # entries (each swept above on its own): its allocations are not failed.
    out["chart pickle"] = {"case": out["chart pickle"], "interp": False}
    return out


# ---- module functions ------------------------------------------------------------------------------

# Arguments of the module functions (a function of the module's table that
# takes none needs no row).
MODULE_ARGS = {
    "theme": "'dark'",
    "config": "font_size=13, palette=[0xff0000, 0x00aa00], watermark_text='draft', bar_corner_radius=4",
    "_set_global_background": "'#101820'",
    "_set_auto_display": "False",
    "_demo": "'bar', 'grouped'",
    "_params_json": "'bar'",
    "_required_params_json": "'scatter'",
    "_true_required_params_json": "'scatter'",
    "_alias_add": "'bar', 'my_bars'",
    "_alias_remove": "'bar', 'my_bars'",
    "_alias_resolve": "'my_bars'",
    "_alias_save": "ALIASES",
    "_alias_load": "ALIASES",
    "_korv_call": None,  # every catalog row above
    "chart_info": "chart",
    "bind_colors": "{'North': '#ff0000', 'South': '#00aa00'}",
}
# Module functions of other surfaces, swept there.
OTHER_SURFACES = {"canvas", "canvas_load", "canvas_save_named", "canvas_load_named", "canvas_default_dir"}
# A setting is read back by a chart drawn after the call: a failed call
# leaves the settings as they were or as the call makes them.
SETTINGS_STATE = ("def state():\n"
                  "    return (k._korv_call('bar', '{\"labels\": [\"North\", \"South\"], \"values\": [3, 5]}'),\n"
                  "            k._alias_list_json())\n")
# Every call starts from the settings' defaults, and from what it needs
# done before it.
RESET = ("k._reset_theme(); k._reset_config(); k._reset_global_background(); k.clear_color_bindings()\n"
         "k._alias_reset(); k._set_auto_display(False)\n")
BEFORE = {
    "_alias_remove": "k._alias_add('bar', 'my_bars')\n",
    "_alias_resolve": "k._alias_add('bar', 'my_bars')\n",
    "_alias_save": "k._alias_add('bar', 'my_bars')\n",
}


def module_functions():
    return [n for n in korvanth.__all__ if callable(getattr(korvanth, n)) and not isinstance(getattr(korvanth, n), type)]


def module_case(name):
    args = MODULE_ARGS.get(name) or ""
    bar = page_files()["bar"]
    before = RESET + BEFORE.get(name, "")
    text = (f"import functools, os\n"
            f"chart = k.Chart(open({bar!r}).read())\n"
            f"ALIASES = os.path.join({TMP!r}, 'aliases-{name}.json')\n")
    if name == "_alias_load":
        text += "k._alias_add('bar', 'my_bars'); k._alias_save(ALIASES)\n"
    return (text + before + "def undo():\n" + "".join("    " + l + "\n" for l in before.splitlines())
            + f"call = functools.partial(k.{name}{', ' + args if args else ''})\n" + SETTINGS_STATE)


# ---- the cases -------------------------------------------------------------------------------------

def cases():
    """{key: case} of every chart surface (the bench's convention)."""
    out = {}
    for key, (call, text) in row_calls().items():
        out[f"row {key}"] = row_case(call, text)
    for key, (call, text) in earlier_row_calls().items():
        out[f"earlier {key}"] = {"case": row_case(call, text), "build": "earlier"}
    grown = grown_calls()
    for key in lent_rows():
        out[f"grown {key}"] = {"case": row_case(*grown[key]), "most": GROWN_BENCH_MOST}
    out.update(protocol_cases())
    for name in chart_methods():
        if f"method {name}" not in SKIP:
            text = method_case(name)
            out[f"method {name}"] = {"case": text, **METHOD_OPTIONS[name]} if name in METHOD_OPTIONS else text
    for name in module_functions():
        if name not in OTHER_SURFACES and MODULE_ARGS.get(name, "") is not None:
            out[f"module {name}"] = module_case(name)
    return out


def ci_cases():
    """The cases CI sweeps, of cases(): every one but the aliases of a Chart
    method (the first name of each documented group stands for the group:
    its aliases run the same edit) and the grown rows, of which it takes
    every GROWN_EVERY-th from the seed's offset, GROWN_MOST allocations of
    each."""
    out = cases()
    lent = lent_rows()
    kept = {f"grown {k}" for k in lent[SEED % GROWN_EVERY::GROWN_EVERY]}
    firsts = {}
    for name in chart_methods():
        firsts.setdefault(METHOD_GROUP.get(name, name), name)
    kept |= {f"method {n}" for n in firsts.values()}
    out = {k: v for k, v in out.items() if k.split(" ")[0] not in ("grown", "method") or k in kept}
    return {k: dict(v, most=GROWN_MOST) if k.startswith("grown ") else v for k, v in out.items()}


def group_of(key):
    """The test a case's faults are said in: a family of rows of one build,
    the grown rows, a Chart method with its aliases, a module function."""
    kind, name = key.split(" ", 1)
    if kind == "grown":
        return kind
    if kind in ("row", "earlier"):
        return f"{kind} {name.split('/')[0]}"
    if kind == "method":
        return f"method {METHOD_GROUP.get(name, name)}"
    return key if kind == "module" else f"{kind}"


def method_groups():
    """{method: the name of its documentation record} for the aliases."""
    out = {}
    for r in json.loads(korvanth._docs_json()):
        if r["category"] == "chart_method":
            for n in [r["name"]] + r["aliases"]:
                out.setdefault(n, r["name"])
    return out


METHOD_GROUP = method_groups()


def groups():
    keys = [f"row {f}/{v}" for f, v in catalog_kit.rows()]
    keys += [f"earlier {k}" for k in earlier_row_calls()]
    keys += ["grown x"]
    keys += list(protocol_cases())
    keys += [f"method {n}" for n in chart_methods() if f"method {n}" not in SKIP]
    keys += [f"module {n}" for n in module_functions()
             if n not in OTHER_SURFACES and MODULE_ARGS.get(n, "") is not None]
    return sorted({group_of(k) for k in keys})


@pytest.fixture(scope="module")
def swept():
    return kit.sweep_cases(ci_cases(), stride=STRIDE, seed=SEED, most=MOST, every=EVERY, interp=INTERP_AT)


def test_tables_name_what_exists():
    assert set(SKIP) <= {f"method {n}" for n in chart_methods()}
    assert set(XFAIL) <= set(groups())
    assert set(MODULE_ARGS) <= set(module_functions())
    assert OTHER_SURFACES <= set(module_functions())
    assert set(METHOD_OPTIONS) <= set(chart_methods())


def test_every_required_parameter_has_a_value():
    needed = {p for n in chart_methods() for p in required(getattr(Chart, n).__text_signature__)}
    assert needed - {PATH_ARG} <= set(ARGS)


@pytest.mark.parametrize("group", [pytest.param(g, marks=pytest.mark.xfail(reason=XFAIL[g], strict=True))
                                   if g in XFAIL else g for g in groups()])
def test_a_call_short_of_memory_answers_or_names_what_failed(swept, group):
    bad = []
    for key, outs in swept.items():
        if group_of(key) != group:
            continue
        for mode, out in outs.items():
            bad += [f"{key} ({mode}): {line}" for line in kit.faults(out)]
    assert bad == [], "\n".join(bad[:40])
