"""Each allocation of a call failed in turn, over every entry point of the
canvas, the frames, tables and datasets, the ML operations and the C
interface: the call lives and answers as without the failure, or raises
MemoryError("korvanth: <what> failed (...)"), and the next call answers as
the first did (alloc_faults_kit). The methods are read from the classes
themselves, each with the arguments its documented signature names; a call
that fails leaves its object, its file or its store as they were.

Each case runs cold and in a process that drew, ran its pool and saved a
canvas first. CI takes every STRIDE-th allocation from an offset (set
KORV_ALLOC_SEED to move it; the first and last allocations always); `cases()`
is the whole sweep for bench/bench_alloc_faults.py, every allocation."""
import glob
import hashlib
import inspect
import json
import os
import re
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import pytest

import alloc_faults_kit as kit
import korvanth
import test_ml_request_shapes as ml_shapes

STRIDE = 211
SEED = int(os.environ.get("KORV_ALLOC_SEED", "0"))
MODES = ("cold", "warm")
# A shortage that lasts: the allocation at each of these and every one
# after it fail.
EVERY = (1, 2, 5)
# Rows of a frame: past the length from which its kernels and conversions
# run on the pool, and a CSV text of several read blocks.
ROWS = 50000

# Shared by every case: fingerprints of answers, the folders the case writes
# into (its own process's, so that cold and warm runs of one case, side by
# side, do not meet), and
# the check that a write that fails leaves its files as they were.
HEAD = r'''
import functools, hashlib, os, pickle, re, shutil, sys
k = korvanth
nan = float("nan")
WORK = os.path.join(os.environ.get("TMPDIR", "/tmp"), "korv-alloc-faults-%s-%d" % (CASE_KEY, os.getpid()))
shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
os.environ["HOME"] = os.environ["USERPROFILE"] = WORK
os.environ["KORVANTH_REGISTRY_DIR"] = os.path.join(WORK, "reg")


def plain(v):
    """An answer as plain values, its objects read through; lists of many
    items as a digest of their pickle."""
    if isinstance(v, k.KorvDFrame):
        names = v.columns()
        return ["frame", names, v.dtypes(), [plain(v.column(c)) for c in names]]
    if isinstance(v, k.KorvDFrameGroupBy):
        return ["groupby", plain(v.size())]
    if isinstance(v, k.Table):
        names = v.columns()
        return ["table", names, [plain(v.column(c)) for c in names]]
    if isinstance(v, k.Dataset):
        return ["dataset", plain(v.values()), plain(v.labels())]
    if isinstance(v, k.DatasetStats):
        return ["stats", v.count, v.sum, v.min, v.max, v.mean, v.std_dev]
    if isinstance(v, k.Canvas):
        return ["canvas", v.to_json()]
    if isinstance(v, k.Chart):
        return ["chart", str(v)]
    if type(v).__module__.startswith("pandas"):
        return ["pandas", list(v.columns), [str(t) for t in v.dtypes], [plain(v[c].tolist()) for c in v.columns]]
    if isinstance(v, (list, tuple)):
        if len(v) > 64:
            return ["digest", hashlib.sha1(pickle.dumps([plain(x) for x in v], 4)).hexdigest().upper()]
        return [plain(x) for x in v]
    if isinstance(v, dict):
        return {str(a): plain(b) for a, b in v.items()}
    return v


def files(folder):
    out = {}
    for root, _, names in os.walk(folder):
        for n in names:
            p = os.path.join(root, n)
            with open(p, "rb") as f:
                out[os.path.relpath(p, folder)] = f.read()
    return out


def kept(folder, write):
    """write(): a write into folder; one that fails leaves the folder's files
    as they were (no half-written document or index, no temporary file)."""
    before = files(folder)
    try:
        return write()
    except MemoryError:
        after = files(folder)
        if after != before:
            changed = sorted(n for n in set(before) | set(after) if before.get(n) != after.get(n))
            raise AssertionError(f"a write that failed changed {changed}")
        raise


STAMP = re.compile(rb'"(?:updated_at|created_ms|saved_at)": ?[0-9]+')
ASIDE = re.compile(r"\.corrupt-[0-9]+-[0-9]+$")


def stamped(folder):
    """The folder's files, times aside (in their texts, and in the names of
    files moved aside)."""
    return sorted([ASIDE.sub(".corrupt-#", n), STAMP.sub(b"#", b).decode("utf-8", "replace")]
                  for n, b in files(folder).items())


def broken_index(folder):
    """The store's index made unreadable, and what an earlier call moved
    aside gone: the next save rebuilds the index from the documents."""
    for n in os.listdir(folder):
        if ASIDE.search(n):
            os.unlink(os.path.join(folder, n))
    with open(os.path.join(folder, "index.json"), "w") as f:
        f.write("{broken")
'''

# Work a process did before the call, for the warm runs: it drew a chart,
# ran frame kernels on the pool, and saved a canvas by path and by name.
WARM = r'''
def warm():
    import json as _json
    k._korv_call("bar", _json.dumps({"title": "warm", "labels": ["a", "b", "c"], "values": [1, 2, 3]}))
    # past the lengths from which the kernels and conversions run on the pool
    big = k.KorvDFrame({"a": [float(i % 97) for i in range(60000)], "g": ["abc"[i % 3] for i in range(60000)]})
    big.describe(), big.groupby("g").sum(), big.sort_values("a"), big.query("a > 3")
    c = k.Canvas(60, 40)
    c.text("warm", 1, 2)
    c.save(os.path.join(WORK, "warm-canvas.json"))
    k.canvas_save_named(c, "warm")
'''

FRAME = r'''
N = %(rows)d
def frame(n):
    return k.KorvDFrame({
        "k": ["abcd"[i %% 4] for i in range(n)],
        "x": [float(i %% 97) for i in range(n)],
        "y": [nan if i %% 1000 == 7 else (i * 7 %% 13) * 0.5 for i in range(n)],
        "t": [1.7e9 + 60.0 * i for i in range(n)],
        "s": ["w%%d" %% (i %% 50) for i in range(n)],
        "d": ["2024-01-%%02d" %% (1 + i %% 28) for i in range(n)],
        "b": [i %% 3 == 0 for i in range(n)]})
df = frame(N)
small = frame(40)
SMALL_DICT = {c: small.column(c) for c in small.columns()}
o = k.KorvDFrame({"k": ["a", "b", "c", "e"], "x": [1.0, 2.0, 3.0, 4.0], "z": [5.0, 6.0, 7.0, 8.0],
                  "t": [1.7e9, 1.7e9 + 600, 1.7e9 + 6000, 1.7e9 + 60000]})
ZEROS = [0.0] * N
XS = [float(i %% 89) for i in range(N)]
SS = ["w%%d" %% (i %% 50) for i in range(N)]
# texts past the short-string room, so that each cell is an allocation
LONG = ["a cell text of its own %%05d" %% i for i in range(500)]
CSV = os.path.join(WORK, "frame.csv")
df.to_csv(CSV)
RECS = small.to_dicts()
gb = df.groupby("k")
# the other frames of the calls that take two
HEAD_X, BY_Y, TAIL, MOST = df.head(100).select(["x"]), df.sort_values("y"), df.tail(100), df.tail(30000)
SAME, HEAD = df.copy(), df.head(1000)
''' % {"rows": ROWS}

PANDAS = r'''
import pandas
PD = df.to_pandas()
'''

CANVAS = r'''
import json as _json
CH = k.Chart(k._korv_call("bar", _json.dumps({"title": "t", "labels": ["a", "b", "c"], "values": [1, 2, 3]})))
cv = k.Canvas(400, 300)
cv.text('say "hi" ' * 2000, 10, 10)     # a long text with quotes: escapes in every writer
cv.rect(0, 0, 5, 5, name="r")
REF1 = cv.place(CH, 0, 0, 200, 150, name="c1")
REF2 = cv.place(CH, 200, 0, 200, 150, name="c2")
cv.pin(REF1, "p", 10, 10)
cv.pin(REF2, "p", 20, 20)
cv.slot("s1", 0, 160, 100, 100)
cv.group("g", ["c1", "c2"])
cv.style("base", ".zk{}")
BASE = cv.to_json()
assert cv.derive().to_json() == BASE
SITES = [[(i * 37) % 101, (i * 61) % 97] for i in range(60)]
SAVED = os.path.join(WORK, "base-canvas.json")
cv.save(SAVED)
k.canvas_save_named(cv, "base")
STORE = k.canvas_default_dir()


def drawn(method, /, *args, **kw):
    """Canvas.<method> on a copy of the canvas: its answer and the canvas
    after; one that fails leaves the canvas as it was."""
    c = cv.derive()
    try:
        got = getattr(c, method)(*args, **kw)
    except MemoryError:
        if c.to_json() != BASE:
            raise AssertionError(f"a Canvas.{method}() that failed changed the canvas")
        raise
    return [plain(got), c.to_json()]
'''

TABLE = r'''
TN = 3000
tb = k.Table({"g": ["abc"[i % 3] for i in range(TN)], "h": ["xy"[i % 2] for i in range(TN)],
              "v": [float(i % 17) for i in range(TN)], "w": [float(i % 5) - 2.0 for i in range(TN)]})
to = k.Table({"g": ["a", "b", "d"], "u": [1.0, 2.0, 3.0]})
TCSV = os.path.join(WORK, "table.csv")
with open(TCSV, "w") as f:
    f.write("g,v\n" + "".join("%s,%d\n" % ("abc"[i % 3], i) for i in range(TN)))
'''

DATASET = r'''
DN = %(rows)d
DV = [float((i * 13) %% 101) for i in range(DN)]
DL = ["l%%d" %% i for i in range(DN)]
ds = k.Dataset.from_list(DV, DL)
st = ds.par_stats()
''' % {"rows": ROWS}


def case_text(key, fixtures, body, direct=None):
    """The text of one case: its fixtures, then `call()` returning body (or
    `call` itself the callable direct names: a builtin, whose interpreter
    allocations are failed too)."""
    if direct:
        call = f"call = {direct}\n"
    else:
        lines = body.splitlines()
        call = "def call():\n" + "".join(f"    {ln}\n" for ln in lines[:-1]) + f"    return {lines[-1]}\n"
    return f"CASE_KEY = {key!r}\n" + HEAD + "".join(fixtures) + WARM + call


# ---------------------------------------------------------------- arguments

# Arguments by parameter name, as Python text over the fixtures.
FRAME_ARGS = {
    "col": "'x'", "name": "'x'", "names": "['x', 'y']", "columns": "['y']", "cols": "['x', 'y']", "keys": "'k'",
    "n": "5", "value": "3.0", "values": "['a', 'b']", "pattern": "'w1'", "expr": "'x > 50 and y < 3'",
    "spec": "{'x': 'sum', 'y': 'mean'}", "mapping": "{'x': 'xx'}", "other": "o", "on": "'k'", "q": "0.5",
    "window": "10", "alpha": "0.5", "lo": "10.0", "hi": "50.0", "unit": "'hour'", "seconds": "60.0",
    "dtype": "'float64'", "indices": "[0, 5, 10, 49999]", "idx": "3", "loc": "1", "a": "'x'", "b": "'y'",
    "func": "len", "frac": "0.1", "size": "7000", "decimals": "1", "id_vars": "['k']", "value_vars": "['x', 'y']",
    "index": "'k'", "row_col": "'k'", "col_col": "'s'", "cond_col": "'b'", "old": "'a'", "new": "'z'",
    "sep": "'-'", "out": "'ks'", "start": "0", "width": "6", "prefix": "'w1'", "suffix": "'1'",
    "replacement": "'v'", "left_on": "'t'", "time_col": "'t'", "freq_seconds": "3600", "x": "'x'", "y": "'y'",
    "ys": "['y']", "path": "CSV", "records": "RECS", "df": "PD",
}
# Arguments of a method that differ from those by name (a text column for
# the text methods, a time column for the dates, a column of the frame's
# length), and a seed where the answer draws.
FRAME_OVERRIDES = {
    "assign": {"name": "'z'", "values": "ZEROS"},
    "insert": {"name": "'z'", "values": "ZEROS"},
    "with_columns": {"cols": "{'z': ZEROS, 'x': XS}"},
    "mask_col": {"other": "0.0"},
    "where_col": {"other": "'no'"},
    "map": {"col": "'k'", "mapping": "{'a': 'A', 'b': 'B'}"},
    "map_values": {"col": "'k'", "mapping": "{'a': 'A', 'b': 'B'}"},
    "replace": {"col": "'k'"},
    "filter_in": {"name": "'k'"},
    "is_in": {"col": "'k'"},
    "isin": {"col": "'k'"},
    "where_eq": {"name": "'k'", "value": "'a'"},
    "pivot": {"index": "'k'", "columns": "'s'", "values": "'x'"},
    "str_split_get": {"col": "'s'", "sep": "'w'", "index": "1"},
    "apply": {"name": "'x'", "func": "abs"},
    "applymap": {"func": "str"},
    "sample": {"seed": "1"},
    "sample_frac": {"seed": "1"},
    "approx_quantile": {"seed": "1"},
    "to_datetime": {"col": "'d'"},
    "get_dummies": {"col": "'k'"},  # a column a key: four of them
    "resample": {"spec": "{'x': 'sum', 'y': 'mean'}", "freq_seconds": "86400"},
    "agg": {"spec": "{'x': 'sum', 'k': 'count'}"},
    "aggregate": {"spec": "{'x': 'sum', 'k': 'count'}"},
    "update": {"other": "HEAD_X"},
    "compare": {"other": "BY_Y"},
    "combine_first": {"other": "TAIL"},
    "align": {"other": "TAIL"},
    "corrwith": {"other": "MOST"},
    "equals": {"other": "SAME"},
    "concat": {"other": "HEAD"},
}
# Text methods read the text column, date methods the time column.
TEXT_METHODS = re.compile(r"str_|substr$|pad_str$")
DATE_METHODS = re.compile(r"dt_")
# Methods that answer per cell or per row of the result: on the small frame
# (the whole frame would make 50,000 columns or Python calls per cell).
ON_SMALL = {"T", "transpose", "applymap"}
# Methods whose call is not the method on the frame.
FRAME_BODIES = {
    "to_csv": "kept(WORK, lambda: df.to_csv(os.path.join(WORK, 'out.csv')))\n"
              "open(os.path.join(WORK, 'out.csv'), 'rb').read()",
    "to_pandas": "plain(df.to_pandas())",
    "from_pandas": "plain(k.KorvDFrame.from_pandas(PD))",
    "groupby": "plain(df.groupby('k').sum())",
    "group_by": "plain(df.group_by('k').sum())",
}
NEEDS_PANDAS = {"to_pandas", "from_pandas"}

GROUPBY_ARGS = {"spec": "{'x': 'sum', 'y': 'max'}", "n": "2", "col": "'x'", "agg": "'mean'"}

CANVAS_ARGS = {
    "content": "'say \"hi\" ' * 3", "text": "'a note'", "x": "10", "y": "20", "w": "30", "h": "40",
    "cx": "50", "cy": "60", "r": "5", "x1": "0", "y1": "0", "x2": "10", "y2": "10", "start_deg": "0",
    "end_deg": "90", "r_inner": "2", "r_outer": "6", "inner_r": "2", "outer_r": "6",
    "points": "[[0, 0], [5, 5], [10, 0]]", "d": "'M0 0 L10 10'", "chart": "CH", "chart_ref": "REF1",
    "from_ref": "REF1", "to_ref": "REF2", "from_name": "'p'", "to_name": "'p'", "name": "'r'",
    "pin_name": "'p'", "ax": "1", "ay": "2", "tx": "3", "ty": "4", "rows": "2", "cols": "3", "deg": "45",
    "sites": "SITES", "src": "'data:image/png;base64,iVBORw0KGgo='", "js": "'console.log(1)'", "css": "'.a{}'",
    "json_str": "'{\"r\": [1, 2], \"c1\": {\"dx\": 3}}'", "id": "'g1'", "from_color": "'#fff'",
    "to_color": "'#000'", "path": "os.path.join(WORK, 'saved.json')", "a_start": "0", "a_end": "30",
    "b_start": "90", "b_end": "120", "group_name": "'g'", "members": "['r', 'c1']", "member_names": "['c1']",
    "dx": "1", "dy": "2", "dw": "3", "dh": "4", "group": "'g2'", "local_x": "5", "local_y": "6", "fx": "0.5",
    "fy": "0.5", "values": "[1.0, 2.0, 3.0]", "chart_w": "200", "chart_h": "150", "x_vals": "[1.0, 2.0]",
    "y_vals": "[3.0, 4.0]", "labels": "['a', 'b']", "slot_name": "'s1'",
}
CANVAS_OVERRIDES = {
    "pin": {"name": "'q'"},
    "pin_frac": {"name": "'q'"},
    "pin_xy": {"name": "'p'"},
    "slot": {"name": "'s2'"},
    "slot_rect": {"name": "'s1'"},
    "refill": {"name": "'c1'"},
    "group": {"group_name": "'g2'"},
    "style": {"name": "'more'"},
}
CANVAS_BODIES = {
    "save": "kept(WORK, lambda: cv.derive().save(os.path.join(WORK, 'saved.json')))\n"
            "open(os.path.join(WORK, 'saved.json')).read()",
}

TABLE_ARGS = {
    "name": "'v'", "col": "'v'", "names": "['g', 'v']", "value": "3.0", "values": "['a', 'b']", "n": "5",
    "other": "to", "on": "'g'", "group_col": "'g'", "value_col": "'v'", "index_col": "'g'", "columns_col": "'h'",
    "values_col": "'v'", "window": "4", "x_col": "'v'", "y_col": "'w'", "y_cols": "['w']", "func": "len",
    "op": "'add'", "left": "'v'", "right": "'w'", "path": "TCSV",
}
TABLE_OVERRIDES = {
    "filter_eq": {"name": "'g'", "value": "'a'"},
    "filter_in": {"name": "'g'"},
    "with_column": {"name": "'vw'"},
}

DATASET_ARGS = {"n": "7", "values": "DV", "labels": "DL"}

BUILDER_BODY = ("b = k.DFrameBuilder()\nb.column('x', XS)\n"
                "try:\n    b.column('s', SS)\nexcept MemoryError:\n"
                "    if plain(b.build()) != plain(k.KorvDFrame({'x': XS})):\n"
                "        raise AssertionError('a DFrameBuilder.column() that failed changed the builder')\n"
                "    raise\nplain(b.build())")


def required(fn):
    """The names of a method's parameters that have no default."""
    return [p.name for p in inspect.signature(fn).parameters.values()
            if p.default is p.empty and p.name != "self" and p.kind in (p.POSITIONAL_ONLY, p.POSITIONAL_OR_KEYWORD)]


def arg_text(fn, by_name, overrides):
    """Arguments of a call of fn: each required one from overrides, else by
    name; an optional one where overrides name it."""
    params = inspect.signature(fn).parameters
    need = required(fn)
    missing = [p for p in need if p not in overrides and p not in by_name]
    if missing:
        raise KeyError(f"no argument for {missing}")
    out = [overrides.get(p, by_name.get(p)) for p in need]
    out += [f"{p}={v}" for p, v in overrides.items() if p not in need and p in params]
    return ", ".join(out)


def public(cls):
    """(name, member) of a class's methods, static methods and properties
    that are not the object's own."""
    out = []
    for name in sorted(dir(cls)):
        if name.startswith("_"):
            continue
        out.append((name, inspect.getattr_static(cls, name)))
    return out


def properties(cls):
    return [n for n, m in public(cls) if type(m).__name__ == "getset_descriptor"]


def methods(cls):
    return [n for n, m in public(cls) if type(m).__name__ != "getset_descriptor"]


# ---------------------------------------------------------------- the cases

class Case:
    """One call of the sweep. `named` is (the name its MemoryError gives,
    the bare call as Python text over its fixtures) where the call is one
    method or function, for the test that reads the names."""

    def __init__(self, key, fixtures, body=None, interp=0, direct=None, named=None):
        self.key, self.text, self.interp = key, case_text(key, fixtures, body, direct), interp
        self.fixtures, self.named = fixtures, named


def frame_cases():
    out = []
    cls = korvanth.KorvDFrame
    for name in methods(cls):
        fixtures = [FRAME] + ([PANDAS] if name in NEEDS_PANDAS else [])
        if name in FRAME_BODIES:
            out.append(Case(f"KorvDFrame.{name}", fixtures, FRAME_BODIES[name]))
            continue
        over = dict(FRAME_OVERRIDES.get(name, {}))
        if TEXT_METHODS.match(name):
            over.setdefault("col", "'s'")
        if DATE_METHODS.match(name):
            over.setdefault("col", "'t'")
        fn = getattr(cls, name)
        args = arg_text(fn, FRAME_ARGS, over)
        static = isinstance(inspect.getattr_static(cls, name), staticmethod)
        target = "k.KorvDFrame" if static else ("small" if name in ON_SMALL else "df")
        out.append(Case(f"KorvDFrame.{name}", fixtures, f"plain({target}.{name}({args}))",
                        named=(f"KorvDFrame.{name}()", f"{target}.{name}({args})")))
    out.append(Case("KorvDFrame properties", [FRAME], "[" + ", ".join(f"df.{p}" for p in properties(cls)) + "]"))
    out += [
        Case("KorvDFrame()", [FRAME], "plain(k.KorvDFrame({'x': XS, 's': SS, 'b': [True] * N}))",
             named=("KorvDFrame()", "k.KorvDFrame({'x': XS, 's': SS, 'b': [True] * N})")),
        Case("KorvDFrame() of long texts", [FRAME], "plain(k.KorvDFrame({'t': LONG}))"),
        Case("KorvDFrame[]", [FRAME], "[plain(df['x']), plain(df[['k', 's']])]",
             named=("KorvDFrame.__getitem__()", "df[['k', 's']]")),
        Case("len(KorvDFrame)", [FRAME], "len(df)"),
        Case("repr(KorvDFrame)", [FRAME], "repr(df)", named=("KorvDFrame.__repr__()", "repr(df)")),
        Case("DFrameBuilder", [FRAME], BUILDER_BODY),
        Case("DFrameBuilder of long texts", [FRAME], "plain(k.DFrameBuilder().column('t', LONG).build())",
             named=("DFrameBuilder.column()", "b.column('t', LONG)", "b = k.DFrameBuilder()")),
    ]
    # The conversions to and from Python objects, with the interpreter's own
    # allocations failed too, on the small frame (their answers are read whole).
    for key, call in [("KorvDFrame()", "k.KorvDFrame, SMALL_DICT"), ("KorvDFrame.values", "small.values"),
                      ("KorvDFrame.to_dicts", "small.to_dicts"), ("KorvDFrame.column", "small.column, 's'"),
                      ("KorvDFrame.from_records", "k.KorvDFrame.from_records, RECS"),
                      ("KorvDFrame.to_json", "small.to_json"), ("KorvDFrame.describe", "small.describe")]:
        out.append(Case(f"{key} (interpreter)", [FRAME], direct=f"functools.partial({call})", interp=kit.INTERP_AT))
    gcls = korvanth.KorvDFrameGroupBy
    for name in methods(gcls):
        args = arg_text(getattr(gcls, name), GROUPBY_ARGS, {})
        out.append(Case(f"KorvDFrameGroupBy.{name}", [FRAME], f"plain(gb.{name}({args}))",
                        named=(f"KorvDFrameGroupBy.{name}()", f"gb.{name}({args})")))
    return out


def canvas_cases():
    out = []
    cls = korvanth.Canvas
    for name in methods(cls):
        if name in CANVAS_BODIES:
            out.append(Case(f"Canvas.{name}", [CANVAS], CANVAS_BODIES[name]))
            continue
        fn = getattr(cls, name)
        over = dict(CANVAS_OVERRIDES.get(name, {}))
        if "name" in inspect.signature(fn).parameters and "name" not in required(fn):
            over.setdefault("name", "'drawn'")  # a named element: its name is registered too
        args = arg_text(fn, CANVAS_ARGS, over)
        out.append(Case(f"Canvas.{name}", [CANVAS], f"drawn({name!r}{', ' if args else ''}{args})",
                        named=(f"Canvas.{name}()", f"c.{name}({args})", "c = cv.derive()")))
    out += [
        Case("Canvas.place over a placed chart", [CANVAS], "drawn('place', CH, 5, 6, 70, 80, name='c1')"),
        Case("Canvas.text over a named element", [CANVAS], "drawn('text', 'again', 5, 6, name='r')"),
        Case("Canvas()", [CANVAS], "k.Canvas(640, 480, bg='#123456').to_json()",
             named=("Canvas()", "k.Canvas(640, 480, bg='#123456')")),
        Case("canvas", [CANVAS], "k.canvas(640, 480).to_json()", named=("canvas()", "k.canvas(640, 480)")),
        Case("canvas_load", [CANVAS], "k.canvas_load(SAVED).to_json()", named=("canvas_load()", "k.canvas_load(SAVED)")),
        Case("canvas_load_named", [CANVAS], "k.canvas_load_named('base').to_json()",
             named=("canvas_load_named()", "k.canvas_load_named('base')")),
        Case("canvas_default_dir", [CANVAS], "k.canvas_default_dir()"),
        Case("canvas_save_named", [CANVAS],
             "answer = kept(STORE, lambda: k.canvas_save_named(cv, 'base'))\n[answer, stamped(STORE)]",
             named=("canvas_save_named()", "k.canvas_save_named(cv, 'base')")),
        Case("canvas_save_named over a broken index", [CANVAS],
             "broken_index(STORE)\nanswer = kept(STORE, lambda: k.canvas_save_named(cv, 'base'))\n"
             "[answer, stamped(STORE)]"),
        Case("canvas_save_named of a new name", [CANVAS],
             "answer = kept(STORE, lambda: k.canvas_save_named(cv, 'other'))\n"
             "os.unlink(answer)\n[answer, stamped(STORE)]"),
    ]
    return out


def table_cases():
    out = []
    cls = korvanth.Table
    for name in methods(cls):
        args = arg_text(getattr(cls, name), TABLE_ARGS, TABLE_OVERRIDES.get(name, {}))
        static = isinstance(inspect.getattr_static(cls, name), staticmethod)
        target = "k.Table" if static else "tb"
        out.append(Case(f"Table.{name}", [TABLE], f"plain({target}.{name}({args}))",
                        named=(f"Table.{name}()", f"{target}.{name}({args})")))
    out += [
        Case("Table properties", [TABLE], "[" + ", ".join(f"tb.{p}" for p in properties(cls)) + "]"),
        Case("Table()", [TABLE], "plain(k.Table({'g': ['a', 'b'] * 500, 'v': [1.5] * 1000}))",
             named=("Table()", "k.Table({'g': ['a', 'b'] * 500, 'v': [1.5] * 1000})")),
        Case("len(Table)", [TABLE], "len(tb)"),
        Case("Table.to_records (interpreter)", [TABLE], direct="functools.partial(to.to_records)", interp=kit.INTERP_AT),
        Case("Table() (interpreter)", [TABLE], direct="functools.partial(k.Table, {'g': ['a', 'b'], 'v': [1.0, 2.0]})",
             interp=kit.INTERP_AT),
        Case("repr(Table)", [TABLE], "repr(tb)", named=("Table.__repr__()", "repr(tb)")),
    ]
    dcls = korvanth.Dataset
    for name in methods(dcls):
        args = arg_text(getattr(dcls, name), DATASET_ARGS, {})
        static = isinstance(inspect.getattr_static(dcls, name), staticmethod)
        target = "k.Dataset" if static else "ds"
        out.append(Case(f"Dataset.{name}", [DATASET], f"plain({target}.{name}({args}))",
                        named=(f"Dataset.{name}()", f"{target}.{name}({args})")))
    out += [
        Case("len(Dataset)", [DATASET], "len(ds)"),
        Case("Dataset.from_list (interpreter)", [DATASET],
             direct="functools.partial(k.Dataset.from_list, DV[:50], DL[:50])", interp=kit.INTERP_AT),
        Case("repr(Dataset)", [DATASET], "repr(ds)", named=("Dataset.__repr__()", "repr(ds)")),
        Case("DatasetStats properties", [DATASET],
             "[" + ", ".join(f"st.{p}" for p in properties(korvanth.DatasetStats)) + "]"),
        Case("repr(DatasetStats)", [DATASET], "repr(st)", named=("DatasetStats.__repr__()", "repr(st)")),
    ]
    return out


# ML requests: the operations the request-shape tests answer, each on rows
# of the test's table and on rows past the length from which rows are worked
# on the pool; the others by their own request.
ML_ROWS = 4500


def ml_request(op, needs, extra, rows):
    if rows is None:
        x, t = ml_shapes.X, ml_shapes.X[:2]
        y = ml_shapes.TARGETS if needs == "targets" else ml_shapes.LABELS
    else:
        x = [[float(i % 7), float((i * 3) % 11), float(i % 5)] for i in range(rows)]
        t = x[: rows // 2]
        y = [float(i % 9) for i in range(rows)] if needs == "targets" else [i % 2 for i in range(rows)]
    req = dict(extra, x=x, x_test=t)
    if needs:
        req["y"] = y
    return req


ML_OWN = {
    "ml_kfold_split": {"n": 400, "k": 4, "seed": 3},
    "ml_metric_score": {"name": "r2_score", "y_true": [float(i % 7) for i in range(5000)],
                        "y_pred": [float(i % 5) for i in range(5000)]},
    "ml_metric_curve": {"name": "roc_curve", "y_true": [i % 2 for i in range(5000)],
                        "y_score": [((i * 7919) % 1000) / 1000 for i in range(5000)]},
    "ml_load_model": {"name": "base"},
}
# Fixture of the registry cases: a model saved before the call.
REGISTRY = r'''
import json as _json
k._korv_call("ml_save_model", _json.dumps({"name": "base", "kind": "x", "payload": "p" * 5000, "metrics": {"a": 1.5}}))
REG = os.path.join(WORK, "reg")
REG0 = files(REG)


def restored():
    """The registry as the fixture left it, so that every call meets the
    same files (and makes the same allocations)."""
    for n in set(files(REG)) - set(REG0):
        os.unlink(os.path.join(REG, n))
    for n, data in REG0.items():
        with open(os.path.join(REG, n), "wb") as f:
            f.write(data)


def saved_model():
    """A save of a new version: the reply (its version against the highest
    before it) and the record it loads back; one that fails leaves the
    registry as it was."""
    restored()
    before = _json.loads(k._korv_call("ml_load_model", '{"name": "base"}'))["version"]
    reply = _json.loads(kept(REG, lambda: k._korv_call("ml_save_model", SAVE)))
    reply["version"] -= before
    back = _json.loads(k._korv_call("ml_load_model", _json.dumps({"name": "base", "version": before + reply["version"]})))
    back["version"] -= before
    return [reply, back]
SAVE = _json.dumps({"name": "base", "kind": "x", "payload": "q" * 5000, "metrics": {"a": 2.5}, "tags": ["t"]})


def saved_over_broken_index():
    """A save that finds the index unreadable rebuilds it from the record
    files; one that fails leaves the registry as it was."""
    restored()
    before = _json.loads(k._korv_call("ml_load_model", '{"name": "base"}'))["version"]
    broken_index(REG)
    reply = _json.loads(kept(REG, lambda: k._korv_call("ml_save_model", SAVE)))
    reply["version"] -= before
    return reply
'''


def ml_cases():
    out = []
    shaped = {op: (needs, extra) for op, needs, extra in ml_shapes.TABLE_OPS}
    shaped.update({op: ("data", extra) for op, extra in ml_shapes.DATA_OPS})
    for op in sorted(n for n in korvanth._korv_list() if n.startswith("ml_")):
        if op in shaped:
            needs, extra = shaped[op]
            for rows in (None, ML_ROWS):
                if needs == "data":
                    x = ml_shapes.X if rows is None else ml_request(op, None, {}, rows)["x"]
                    req = dict(extra, data=x)
                else:
                    req = ml_request(op, needs, extra, rows)
                text = json.dumps(req)
                out.append(Case(f"{op} of {len(req.get('x', req.get('data')))} rows", [REGISTRY],
                                direct=f"functools.partial(k._korv_call, {op!r}, {text!r})", interp=kit.INTERP_AT,
                                named=(op, f"k._korv_call({op!r}, {text!r})")))
        elif op == "ml_save_model":
            out.append(Case(op, [REGISTRY], "saved_model()"))
            out.append(Case(f"{op} over a broken index", [REGISTRY], "saved_over_broken_index()"))
        else:
            text = json.dumps(ML_OWN[op])
            out.append(Case(op, [REGISTRY], direct=f"functools.partial(k._korv_call, {op!r}, {text!r})",
                            interp=kit.INTERP_AT, named=(op, f"k._korv_call({op!r}, {text!r})")))
    return out


# ---------------------------------------------------------------- the C interface

HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "include", "korvanth", "korvanth.h")
PROTOTYPE = re.compile(r"([A-Za-z_][\w ]*?\**)\s*\b(korv_\w+)\(([^)]*)\)")


def c_functions():
    """{name: (result type, [(parameter type, name)])} of the header."""
    text = re.sub(r"/\*.*?\*/", "", open(HEADER).read(), flags=re.S)
    text = "\n".join(ln for ln in text.splitlines() if not ln.startswith(("#", "extern", "}")))
    out = {}
    for statement in " ".join(text.split()).split(";"):
        m = PROTOTYPE.fullmatch(statement.strip())
        if not m:
            continue
        res, name, params = m.groups()
        ps = []
        for p in [p.strip() for p in params.split(",") if p.strip() and p.strip() != "void"]:
            pm = re.fullmatch(r"(.*?[\s*])(\w+)", p)
            ps.append((pm.group(1).strip(), pm.group(2)))
        out[name] = (res.strip(), ps)
    return out


# ctypes of the header's types.
C_TYPES = {
    "void": "None", "bool": "C.c_bool", "int32_t": "C.c_int32", "uint32_t": "C.c_uint32", "uint8_t": "C.c_uint8",
    "size_t": "C.c_size_t", "const char*": "C.c_char_p",
}


def c_type(t):
    return C_TYPES.get(t, "C.c_void_p")  # every other pointer goes as an address


# What the C cases share: the library, each call with its standard error
# read, and the rule for a failure value.
C_HEAD = r'''
import ctypes as C, json as _json, tempfile
LIB = C.CDLL(k.__file__)
SIGS = %(sigs)s
for _n, (_res, _args) in SIGS.items():
    _f = getattr(LIB, _n)
    _f.restype, _f.argtypes = eval(_res), [eval(a) for a in _args]
ERR = tempfile.TemporaryFile()
SAID = re.compile(r"korvanth: (korv_\w+) failed \(memory ran out[^)]*\).*")


def c(name, *args):
    """The answer of one C call and the lines it wrote to stderr."""
    ERR.seek(0)
    ERR.truncate()
    saved = os.dup(2)
    os.dup2(ERR.fileno(), 2)
    try:
        got = getattr(LIB, name)(*args)
    finally:
        os.dup2(saved, 2)
        os.close(saved)
    ERR.seek(0)
    return got, ERR.read().decode("utf-8", "replace").splitlines()


def address(name):
    """Where a name's function lies: an export that is another's alias is
    that function, and names it."""
    return C.cast(getattr(LIB, name), C.c_void_p).value


def ok(name, *args, fail=None):
    """A C call's answer; its failure value (fail, or any falsy answer) with
    its line naming the call and the shortage raises that line as a
    MemoryError, the failure value without its line is a fault."""
    got, lines = c(name, *args)
    failed = (not got) if fail is None else got == fail
    said = SAID.fullmatch(lines[-1]) if lines else None
    if said and address(said.group(1)) == address(name):
        if not failed and SIGS[name][0] != "None":
            raise AssertionError(f"{name} wrote its failure line and answered {got!r}")
        raise MemoryError(lines[-1])
    if lines:
        raise AssertionError(f"{name} wrote {lines!r}")
    return got


def text_of(name, *args):
    p = ok(name, *args)
    if not p:
        return p
    s = C.string_at(p)
    LIB.korv_free_html(p)
    return s.decode("utf-8", "replace")


N = 3000
LABELS = (C.c_char_p * N)(*[b"label %%d" %% i for i in range(N)])
VALUES = (C.c_double * N)(*[float((i * 7) %% 101) - 50.0 for i in range(N)])
STATE = _json.dumps({"labels": ["a", "b"], "values": [1, 2.5], "title": "t", "hover_data": [{"k": "x"}],
                     "tooltip_bg_color": [0, 0, 0, 255], "tooltip_text_color": [255, 255, 255, 255],
                     "orientation": True, "sort_mode": 1, "current_chart_kind": 2, "is_3d_mode": False,
                     "zoom": 2, "filter_threshold": 0.5, "visible_elements": [True, False], "limit_value": 10,
                     "images_base64": []}).encode()
TYPES = (C.c_uint8 * 3)(0, 1, 2)
HX = LIB.korv_html_export_create(800, 600, b'say "hi"', 0)
LIB.korv_html_export_set_data(HX, LABELS, VALUES, N)
FX = LIB.korv_fast_export_create(800, 600, b"fast")
ST = LIB.korv_state_storage_create()
LIB.korv_state_storage_save(ST, b"base", STATE)
PAGE = C.string_at(LIB.korv_html_export_build(HX))


def export(setter, *args):
    """A setter on a new export handle, and the page the handle builds
    after; a set that fails leaves the handle as it was."""
    h = ok("korv_html_export_create", 800, 600, b'say "hi"', 0)
    try:
        ok("korv_html_export_set_data", h, LABELS, VALUES, N)
        try:
            ok(setter, h, *args)
        except MemoryError:
            if text_of("korv_html_export_build", h).encode() != PAGE:
                raise AssertionError(f"a {setter} that failed changed the handle")
            raise
        return text_of("korv_html_export_build", h)
    finally:
        LIB.korv_html_export_free(h)


def stored(key):
    got = ok("korv_state_storage_save", ST, key, STATE)
    return [got, text_of("korv_state_storage_load", ST, key)]


def counted(name, *args):
    n = C.c_int32(-1)
    p = ok(name, *args, C.byref(n))
    return [p is not None, n.value]
'''

# The body of each C function's case (Python over C_HEAD).
C_BODIES = {
    "korv_free_html": "LIB.korv_free_html(ok('korv_create_fast_chart', 2, b't', LABELS, VALUES, 40))",
    "korv_string_free_html": "LIB.korv_string_free_html(ok('korv_create_fast_chart', 1, b't', LABELS, VALUES, 40))",
    "korv_fast_chart_free": "LIB.korv_fast_chart_free(ok('korv_create_fast_chart', 0, b't', LABELS, VALUES, 40))",
    "korv_html_export_create": "LIB.korv_html_export_free(ok('korv_html_export_create', 800, 600, b't', 1))",
    "korv_html_export_create_dark": "LIB.korv_html_export_free(ok('korv_html_export_create_dark', 800, 600))",
    "korv_html_export_create_light": "LIB.korv_html_export_free(ok('korv_html_export_create_light', 800, 600))",
    "korv_html_export_free": "LIB.korv_html_export_free(ok('korv_html_export_create', 80, 60, b't', 0))",
    "korv_html_export_set_data": "export('korv_html_export_set_data', LABELS, VALUES, 1500)",
    "korv_html_export_set_state_json": "export('korv_html_export_set_state_json', STATE)",
    "korv_html_export_set_svg": "export('korv_html_export_set_svg', b'<svg><rect width=\"3\"/></svg>' * 200)",
    "korv_html_export_set_title": "export('korv_html_export_set_title', b'a \"quoted\" title' * 100)",
    "korv_html_export_build": "text_of('korv_html_export_build', HX)",
    "korv_html_export_build_fast": "text_of('korv_html_export_build_fast', HX)",
    "korv_html_export_save": "path = os.path.join(WORK, 'page.html').encode()\n"
                             "kept(WORK, lambda: ok('korv_html_export_save', HX, path))\n"
                             "stamped(WORK)",
    "korv_state_storage_create": "LIB.korv_state_storage_free(ok('korv_state_storage_create'))",
    "korv_state_storage_free": "LIB.korv_state_storage_free(ok('korv_state_storage_create'))",
    "korv_state_storage_save": "stored(b'base')",
    "korv_state_storage_load": "text_of('korv_state_storage_load', ST, b'base')",
    "korv_create_fast_chart": "[text_of('korv_create_fast_chart', kind, b't', LABELS, VALUES, N) for kind in (0, 1, 2)]",
    "korv_fast_export_create": "LIB.korv_fast_export_destroy(ok('korv_fast_export_create', 800, 600, b't'))",
    "korv_fast_build_html": "text_of('korv_fast_build_html', FX, LABELS, VALUES, N)",
    "korv_fast_export_destroy": "LIB.korv_fast_export_destroy(ok('korv_fast_export_create', 8, 6, b't'))",
    "korv_register_chart_type": "ok('korv_register_chart_type', 77, b'sweep', 1)",
    "korv_get_chart_type": "ok('korv_get_chart_type', 2)",
    "korv_list_chart_types": "ok('korv_list_chart_types')",
    "korv_register_chart_group": "ok('korv_register_chart_group', b'sweep', TYPES, 3)",
    "korv_get_chart_group_types": "counted('korv_get_chart_group_types', b'all')",
    "korv_list_chart_groups": "counted('korv_list_chart_groups')",
    "korv_get_current_chart_group": "text_of('korv_get_current_chart_group')",
    "korv_set_current_chart_group": "ok('korv_set_current_chart_group', b'all')",
    "korv_register_plot_3d_type": "c('korv_register_plot_3d_type')",
    "korv_get_plot_3d_type": "ok('korv_get_plot_3d_type', 1)",
    "korv_list_plot_3d_types": "ok('korv_list_plot_3d_types')",
    "korv_register_plot_3d_group": "ok('korv_register_plot_3d_group', b'sweep3d', TYPES, 3)",
    "korv_get_plot_3d_group_types": "counted('korv_get_plot_3d_group_types', b'all')",
    "korv_list_plot_3d_groups": "counted('korv_list_plot_3d_groups')",
    "korv_get_current_plot_3d_group": "text_of('korv_get_current_plot_3d_group')",
    "korv_set_current_plot_3d_group": "ok('korv_set_current_plot_3d_group', b'all')",
    "korv_get_chart_orientation": "ok('korv_get_chart_orientation')",
    "korv_set_chart_orientation": "[ok('korv_set_chart_orientation', 1), ok('korv_get_chart_orientation')]",
    "korv_get_chart_sort": "ok('korv_get_chart_sort')",
    "korv_set_chart_sort": "[ok('korv_set_chart_sort', 2), ok('korv_get_chart_sort')]",
    "korv_set_current_chart_kind": "[ok('korv_set_current_chart_kind', 2), ok('korv_get_current_chart_kind')]",
    "korv_get_current_chart_kind": "ok('korv_get_current_chart_kind')",
    "korv_enable_variant_selector": "[ok('korv_enable_variant_selector', True), ok('korv_is_variant_selector_enabled')]",
    "korv_is_variant_selector_enabled": "ok('korv_is_variant_selector_enabled')",
    "korv_add_chart_variant": "ok('korv_add_chart_variant', 2, b'sweep variant')",
    "korv_show_with_variants": "ok('korv_show_with_variants', True, 2)",
    "korv_show_chart": "ok('korv_show_chart')",
}
# C functions left out, with why.
C_SKIP = {
    "korv_show_chart_data": "opens the native window in a process of its own, where a failure ends only that process",
    "korv_show_chart_data_full": "opens the native window in a process of its own, where a failure ends only that "
                                 "process",
    "korv_show_chart_data_json": "opens the native window in a process of its own, where a failure ends only that "
                                 "process",
    "korv_show_chart_value": "opens the native window in a process of its own, where a failure ends only that process",
}


def c_cases():
    funcs = c_functions()
    sigs = {n: (c_type(res), [c_type(t) for t, _ in ps]) for n, (res, ps) in funcs.items()}
    head = C_HEAD % {"sigs": repr(sigs)}
    return [Case(name, [head], C_BODIES[name]) for name in sorted(funcs) if name not in C_SKIP]


def all_cases():
    return frame_cases() + canvas_cases() + table_cases() + ml_cases() + c_cases()


def cases():
    """The whole sweep, for the bench ({key: case}): each case cold and
    warm, every allocation, the lasting shortages, the interpreter's
    allocations where the case fails them."""
    return {c.key: {"case": c.text, "interp": bool(c.interp)} for c in all_cases()}


# ---------------------------------------------------------------- CI

# Faults known and not mended here ("key mode": why). Strict: a mend shows.
XFAIL = {}


def _seed(key):
    return SEED + int(hashlib.sha1(key.encode()).hexdigest()[:6], 16)


def _run(case, mode):
    out = kit.sweep(case.text, mode=mode, stride=STRIDE, seed=_seed(case.key), every=EVERY[:1],
                    interp=min(case.interp, 4) if mode == "cold" else 0)
    return kit.faults(out), out["count"]


CASES = {c.key: c for c in all_cases()}
PARAMS = [pytest.param(key, mode, id=f"{key} {mode}",
                       marks=[pytest.mark.xfail(strict=True, reason=XFAIL[f"{key} {mode}"])]
                       if f"{key} {mode}" in XFAIL else [])
          for key in CASES for mode in MODES]


@pytest.fixture(scope="module")
def swept(request):
    """The faults of each case the session runs, swept side by side."""
    wanted = [(item.callspec.params["key"], item.callspec.params["mode"]) for item in request.session.items
              if item.module is request.module and hasattr(item, "callspec") and "key" in item.callspec.params]
    with ThreadPoolExecutor(max_workers=min(6, os.cpu_count() or 1)) as pool:
        got = list(pool.map(lambda km: _run(CASES[km[0]], km[1]), wanted))
    for key in CASES:  # the cases' folders, one a child interpreter
        for d in glob.glob(os.path.join(os.environ.get("TMPDIR", "/tmp"), f"korv-alloc-faults-{glob.escape(key)}-*")):
            shutil.rmtree(d, ignore_errors=True)
    return dict(zip(wanted, got))


def test_every_member_has_a_case():
    keys = set(CASES)
    for cls in (korvanth.KorvDFrame, korvanth.KorvDFrameGroupBy, korvanth.Canvas, korvanth.Table,
                korvanth.Dataset):
        for name in methods(cls):
            assert f"{cls.__name__}.{name}" in keys
    for name in korvanth.__all__:
        if name.startswith("canvas"):
            assert name in keys
    assert sorted(k for k in c_functions() if k not in C_SKIP) == sorted(k for k in keys if k.startswith("korv_"))
    assert set(C_BODIES) | set(C_SKIP) == set(c_functions())


# Each call once, its first allocation failed, in one child: the MemoryError
# names the call exactly (a reader's words may fill the parentheses).
NAMES_CHILD = r'''
out = []
for subject, setup, expr in CALLS:
    exec(setup)
    korvanth._fail_alloc(1)
    try:
        eval(expr)
        said = None
    except MemoryError as e:
        said = str(e)
    except BaseException as e:
        said = f"{type(e).__name__}: {e}"
    finally:
        made = korvanth._fail_alloc(0)
    out.append([subject, made, said])
import json as _j
print(_j.dumps(out))
'''


def named_calls():
    """(subject, setup, call) of every case that is one call, and the
    fixtures they need, in order."""
    calls, fixtures = [], []
    for c in CASES.values():
        if c.named:
            subject, expr, setup = (c.named + ("",))[:3]
            calls.append((subject, setup, expr))
            fixtures += [f for f in c.fixtures if f not in fixtures]
    return calls, fixtures


def test_a_shortage_names_the_call_it_ends():
    calls, fixtures = named_calls()
    text = (case_text("names", fixtures, "None") + f"\nCALLS = {calls!r}\n" + NAMES_CHILD)
    p = subprocess.run([sys.executable, "-"], input="import korvanth\n" + text, capture_output=True, text=True,
                       env=kit._env(None), timeout=600)
    for d in glob.glob(os.path.join(os.environ.get("TMPDIR", "/tmp"), "korv-alloc-faults-names-*")):
        shutil.rmtree(d, ignore_errors=True)
    assert p.returncode == 0, p.stderr[-3000:]
    wrong = []
    for subject, made, said in json.loads(p.stdout.strip().splitlines()[-1]):
        if made == 0:
            ok = said is None  # no allocation: nothing to fail
        else:
            ok = bool(said) and said.startswith(f"korvanth: {subject} failed (") and said.endswith("memory ran out)")
        if not ok:
            wrong.append(f"{subject}: {said!r}")
    assert wrong == []


# The _korv_call door once built its MemoryError's text from the library's
# memory, and a shortage that lasted raised one that said nothing.
def test_a_lasting_shortage_in_an_ml_call_is_named():
    out = kit.sweep(CASES["ml_pca of 6 rows"].text, stride=1 << 40, every=EVERY)
    assert kit.faults(out) == []


@pytest.mark.parametrize("key,mode", PARAMS)
def test_each_allocation_failed_in_turn(swept, key, mode):
    faults, count = swept[(key, mode)]
    assert not faults, f"{key} ({mode}, {count} allocations):\n" + "\n".join(faults[:12])
