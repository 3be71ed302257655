"""The earlier build (2.7.25): its two module files, each imported in an
interpreter of its own, against what the current module has."""
import json
import re

import pytest

import earlier_kit
import korvanth
from earlier_kit import FILES, run, run_json

EARLIER_ALL = ["Chart", "Canvas", "canvas", "Dataset", "DatasetStats", "LiveStream", "theme", "config",
               "_korv_call", "_korv_list", "_korv_aliases", "_themes", "_reset_theme", "_set_global_background",
               "_reset_global_background", "_set_auto_display", "_reset_config", "_demos", "_demo", "_params_json",
               "_required_params_json", "_chart_variants_json", "_chart_themes_json", "_scenes3d_json", "_docs_json",
               "_alias_add", "_alias_remove", "_alias_reset", "_alias_list_json", "_alias_resolve", "_alias_save",
               "_alias_load", "chart_info", "bind_colors", "clear_color_bindings", "__version__"]
ABSENT_NAMES = ["Table", "KorvDFrame", "KorvDFrameGroupBy", "DFrameBuilder", "App", "canvas_load",
                "canvas_save_named", "canvas_load_named", "canvas_default_dir", "_true_required_params_json"]
ABSENT_ROWS = ["build_cone_chart", "build_eventplot", "build_facet", "build_gantt", "build_hexbin", "build_icicle",
               "build_isosurface_chart", "build_joint", "build_mesh3d_chart", "build_parcats",
               "build_scatter_ternary", "build_splom", "build_stackplot", "build_streamtube_chart",
               "build_surface3d_chart", "build_voxels_chart", "build_wireframe3d_chart", "set_bg"]
ROWLESS_TARGETS = {"csv_chunk_read", "csv_count_rows", "scale_plan", "system_profile"}
ABSENT_KINDS = {"eventplot", "facet", "gantt", "hexbin", "icicle", "isosurface", "joint", "mesh3d", "parcats",
                "scatterternary", "splom", "stackplot", "streamtube"}
# Chart methods the earlier build lacks, by the operation they serve.
ABSENT_METHODS = {
    "sigma_bands": ["control_band", "process_band", "std_envelope"],
    "stats_badge": ["summary_badge", "kpi_stats", "stats_panel", "describe_badge"],
    "annotate_gap": ["gap_annotation", "compare_bars", "delta_bracket", "bracket_diff"],
    "change_points": ["regime_change", "spike_detector"],
    "rolling_median": ["robust_average", "median_trend"],
    "turning_points": ["peaks_troughs", "local_extrema", "peak_finder", "swing_points"],
    "hover_family": ["hover_lineage", "highlight_family", "highlight_lineage", "family_hover", "hover_group"],
    "nice_x_axis": ["round_x_ticks", "x_ticks_nice", "format_x_axis"],
    "rank_labels": ["rank_all", "full_ranks"],
    "event_markers": ["annotate_events", "milestones", "mark_events", "event_lines"],
    "threshold_crossings": ["crossing_markers", "threshold_markers", "cross_points"],
    "callout": ["annotate", "speech_bubble", "point_out", "flag_point"],
    "cadrage": ["frame_cols", "highlight_cols", "cluster_frame"],
    "gradient": ["colorize", "value_gradient", "recolor_by_value"],
    "heatify": ["heat_gauge", "value_heatmap"],
    "pattern_overlay": ["pattern_fill", "hatch", "hatching", "fill_pattern", "shape_texture"],
}
ABSENT_METHOD_NAMES = {n for head, rest in ABSENT_METHODS.items() for n in [head] + rest}
# Chart-method records the earlier build does not serve although it keeps the
# method: six named outright, twelve more to reach its count of 137.
UNDOCUMENTED_THERE = {"title", "hover", "palette", "size", "x_label", "y_label", "width_px", "height_px",
                      "color_hex", "gridlines", "downsample", "dev", "legend_offset", "title_offset",
                      "x_labels_rotation", "y_labels_rotation", "bar_scale", "frames"}
IGNORED_DATA_KEYS = ["categories2", "x_categories", "y_categories", "category_series", "volume", "mesh_i", "mesh_j",
                     "mesh_k", "u", "v", "w", "field"]
IGNORED_OPTION_KEYS = ["min_count", "max_points", "voxel_size", "cone_size", "tube_radius", "n_steps", "iso_level",
                       "labeled", "history", "base_style", "panel_variant", "marginal", "cell_shape", "cell_shape2",
                       "layout", "no_value", "priority", "text_info"]

SURFACE = r"""
import json, korvanth
def sig(f):
    return getattr(f, "__text_signature__", None)
print(json.dumps({
    "file": korvanth.__file__, "version": korvanth.__version__, "all": korvanth.__all__,
    "list": korvanth._korv_list(), "aliases": korvanth._korv_aliases(),
    "docs": json.loads(korvanth._docs_json()),
    "chart": [m for m in vars(korvanth.Chart) if not m.startswith("__")],
    "canvas": [[m, sig(f)] for m, f in vars(korvanth.Canvas).items() if not m.startswith("__")],
    "variants": json.loads(korvanth._chart_variants_json()), "demos": korvanth._demos(),
    "params": json.loads(korvanth._params_json()), "required": json.loads(korvanth._required_params_json()),
}))
"""


@pytest.fixture(scope="module", params=FILES)
def surface(request):
    return run_json(SURFACE, request.param)


@pytest.fixture(scope="module")
def earlier():
    return run_json(SURFACE, "earlier")


def current_docs():
    return {r["name"]: r for r in json.loads(korvanth._docs_json())}


# ---------------------------------------------------------------- module

def test_version_all_and_own_file(surface):
    assert surface["version"] == "2.7.25"
    assert surface["all"] == EARLIER_ALL
    assert surface["file"] != korvanth.__file__
    for name in ABSENT_NAMES:
        assert name not in surface["all"]


@pytest.mark.parametrize("which", FILES)
def test_absent_names_are_not_attributes(which):
    out = run_json("import json, korvanth\nprint(json.dumps([n for n in %r if hasattr(korvanth, n)]))"
                   % ABSENT_NAMES, which)
    assert out == []


def test_both_builds_in_one_process_keep_their_own_state():
    # Loaded side by side from their files, nothing passes between them.
    code = r"""
import importlib.machinery, importlib.util, json, sys
def load(path):
    loader = importlib.machinery.ExtensionFileLoader("korvanth", path)
    m = importlib.util.module_from_spec(importlib.util.spec_from_file_location("korvanth", path, loader=loader))
    return m
import re
cur, old = load(sys.argv[1]), load(sys.argv[2])
def page():
    return re.sub(r"zkp\d+", "zkp#", old._korv_call("bar", json.dumps({"labels": ["a"], "values": [1]})))
before = page()
cur._alias_add("build_bar", "mine")
cur.theme("dark")
cur.config(font_size=30)
try:
    old.chart_info(cur.Chart("<svg></svg>"))
    crossed = "accepted"
except TypeError as e:
    crossed = str(e)
print(json.dumps([cur.__version__, old.__version__, cur._alias_resolve("mine"), old._alias_resolve("mine"),
                  page() == before, crossed, len(cur._korv_list()), len(old._korv_list())]))
"""
    import subprocess
    import sys
    p = subprocess.run([sys.executable, "-c", code, korvanth.__file__, earlier_kit.module_file("earlier")],
                       capture_output=True, text=True, timeout=120)
    assert p.returncode == 0, p.stderr
    cur_v, old_v, cur_alias, old_alias, unchanged, crossed, n_cur, n_old = json.loads(p.stdout)
    assert (cur_v, old_v) == ("2.8.1", "2.7.25")
    assert (cur_alias, old_alias) == ("build_bar", None)
    assert unchanged
    assert crossed.endswith("object cannot be converted to 'Chart'")
    assert (n_cur, n_old) == (128, 69)


# ---------------------------------------------------------------- calls and aliases

def test_registry_is_the_current_one_less_the_absent_rows(surface):
    current = korvanth._korv_list()
    gone = {c for c in current if c.startswith("ml_")} | set(ABSENT_ROWS)
    assert len(gone) == 59
    assert surface["list"] == [c for c in current if c not in gone]
    assert len(surface["list"]) == 69


def test_alias_table_counts_and_rows(surface):
    rows = [tuple(r) for r in surface["aliases"]]
    current = korvanth._korv_aliases()
    assert len(rows) == 317
    assert len({t for _, t in rows}) == 72
    # every row a current row, in the current order
    it = iter(current)
    assert all(any(r == c for c in it) for r in rows)
    assert [a for a, _ in rows if [x for x, _ in rows].count(a) > 1] == ["bar_chart", "bar_chart", "line_chart",
                                                                       "line_chart"]
    assert ("bar_chart", "build_bar") in rows and ("bar_chart", "build_bar_chart") in rows
    assert {t for _, t in rows} - set(surface["list"]) == ROWLESS_TARGETS
    # the targets are the earlier rows that have an alias at all
    assert {t for _, t in rows} & set(surface["list"]) == {t for _, t in current} & set(surface["list"])


@pytest.mark.parametrize("name", ["build_icicle", "icicle", "ml_ridge", "ridge", "set_bg", "facet", "joint",
                                  "gantt", "parcats", "splom", "hexbin", "ternary", "stackplot", "surface",
                                  "accessible_palette", "bars_unified", "lines_unified", "plan"])
def test_names_without_a_row_are_unknown(name):
    out = run_json("import json, korvanth\n"
                   "try:\n    korvanth._korv_call(%r, '{}')\n    print(json.dumps('drawn'))\n"
                   "except ValueError as e:\n    print(json.dumps(str(e)))\n" % name)
    assert out == f"korvanth: unknown function '{name}'"


def test_kept_aliases_and_user_aliases_reach_the_rows():
    out = run_json(r"""
import json, korvanth
korvanth._alias_add("build_bar", "mine")
p = {"title": "T", "labels": ["a", "b"], "values": [1, 2]}
print(json.dumps([len(korvanth._korv_call("mine", json.dumps(p))) > 0,
                  korvanth._korv_call("build_bar", json.dumps(p)) != "",
                  korvanth._korv_call("bar_unified", json.dumps(p)) != ""]))
""")
    assert out == [True, True, True]


# ---------------------------------------------------------------- chart input

def failed(which, payload):
    out, err, rc = run("import json, korvanth\n"
                       "page = korvanth._korv_call('bar', %r)\n"
                       "print(json.dumps('<title>T</title>' in page))" % json.dumps(payload), which)
    assert rc == 0, err
    return "failed to parse chart input JSON" in err, json.loads(out)


@pytest.mark.parametrize("key", IGNORED_DATA_KEYS + IGNORED_OPTION_KEYS)
def test_keys_the_earlier_build_lacks_are_ignored(key):
    # A value no reader takes would discard the whole payload where the key is read.
    payload = {"title": "T", "labels": ["a", "b"], "values": [1, 2], key: {"not": "readable"}}
    assert failed("earlier", payload) == (False, True)
    err = run("import korvanth, json\nkorvanth._korv_call('bar', %r)" % json.dumps(payload), "earlier")[1]
    assert err == ""
    cur = korvanth._korv_call("bar", json.dumps(payload))
    # `priority` takes any value where it is read
    assert ("<title>T</title>" in cur) == (key == "priority")


@pytest.mark.parametrize("key", ["labels", "x_values", "series", "width", "annotations", "percentile_band_opacity"])
def test_keys_both_builds_read_still_fail_on_bad_values(key):
    payload = {"title": "T", "labels": ["a", "b"], "values": [1, 2], key: {"not": "readable"}}
    if key == "labels":
        payload = {"title": "T", "values": [1, 2], key: {"not": "readable"}}
    assert failed("earlier", payload)[0]


def test_ignored_keys_repeat_without_error_and_change_nothing():
    base = {"title": "T", "labels": ["a", "b", "c"], "values": [3, 1, 2]}
    out = run_json(r"""
import json, re, korvanth
def norm(p): return re.sub(r"zkp\d+", "zkp#", p)
base = %s
text = json.dumps(base)[:-1] + ', "max_points": 1, "max_points": 2, "volume": [1], "volume": null}'
print(json.dumps(norm(korvanth._korv_call("bar", text)) == norm(korvanth._korv_call("bar", json.dumps(base)))))
""" % json.dumps(base))
    assert out is True


def test_no_decimation_and_no_canvas_point_layer():
    n = 3500
    ys = [float((i * 37) % 101) for i in range(n)]
    out = run_json(r"""
import json, korvanth
ys = %s
line = korvanth._korv_call("line", json.dumps({"labels": [str(i) for i in range(len(ys))], "values": ys}))
bub = korvanth._korv_call("bubble", json.dumps({"x": list(range(len(ys))), "y": ys, "sizes": [1] * len(ys)}))
sc = korvanth._korv_call("scatter", json.dumps({"x": list(range(200)), "y": ys[:200], "max_points": 10,
                                                "variant": "basic"}))
print(json.dumps(["<canvas" in line, "<canvas" in bub, bub.count("<circle"), sc.count("data-idx=")]))
""" % json.dumps(ys))
    canvas_line, canvas_bubble, circles, scatter_marks = out
    assert not canvas_line and not canvas_bubble
    assert circles >= n
    assert scatter_marks >= 200
    # the current build draws the same long sets on its canvas layer and thins on request
    assert "<canvas" in korvanth._korv_call("line", json.dumps({"labels": [str(i) for i in range(n)],
                                                                 "values": ys}))
    thin = korvanth._korv_call("scatter", json.dumps({"x": list(range(200)), "y": ys[:200], "max_points": 10,
                                                       "variant": "basic"}))
    assert thin.count("data-idx=") < scatter_marks


# ---------------------------------------------------------------- catalogs

# Families whose earlier variant table differs (tested where the family's
# earlier pages are).
OWN_TABLES = {"bar", "pie"}  # both cut short, tested with the page forms
OWN_TABLES |= {"dendrogram", "circle_pack", "arc_diagram", "hive", "venn", "chord", "sankey", "parallel", "gauge"}
OWN_TABLES |= {"bubble", "candlestick", "kde", "lollipop", "scatter"}  # tested in test_earlier_marks.py


def test_catalogs_lack_the_absent_kinds(surface):
    current = json.loads(korvanth._chart_variants_json())
    assert list(surface["variants"]) == [k for k in current if k not in ABSENT_KINDS]
    assert surface["demos"] == [k for k in korvanth._demos() if k not in ABSENT_KINDS]
    assert list(surface["params"]) == [k for k in json.loads(korvanth._params_json()) if k not in ABSENT_KINDS]
    assert list(surface["required"]) == list(surface["params"])
    for k in surface["variants"]:
        if k not in OWN_TABLES:
            assert surface["variants"][k] == current[k], k


def test_bar_family_ends_with_multicategory(surface):
    bar = surface["variants"]["bar"]
    assert [v["key"] for v in bar["variants"]] == ["basic", "horizontal", "grouped", "stacked", "relative",
                                                   "grouped_stacked", "marimekko", "pictogram", "multicategory"]
    assert bar["variants"] == json.loads(korvanth._chart_variants_json())["bar"]["variants"][:9]
    assert bar["default"] == "basic"


@pytest.mark.parametrize("word", ["distribution", "bar_box", "circular", "population_pyramid", "diverging",
                                  "radial_grouped"])
def test_current_only_bar_words_draw_the_basic_bar(word):
    out = run_json(r"""
import json, re, korvanth
def norm(p): return re.sub(r"zkp\d+", "zkp#", p)
p = {"title": "T", "labels": ["a", "b", "c"], "values": [3, 1, 2], "series": [[1, 2, 3], [2, 2, 2]]}
basic = norm(korvanth._korv_call("bar", json.dumps(p)))
print(json.dumps(norm(korvanth._korv_call("bar", json.dumps(dict(p, variant=%r)))) == basic))
""" % word)
    assert out is True


@pytest.mark.parametrize("fn,kind", [("_demo", "icicle"), ("_demo", "facet"), ("_params_json", "splom"),
                                     ("_required_params_json", "gantt")])
def test_absent_kinds_answer_as_unknown_names(fn, kind):
    out = run_json("import json, korvanth\nprint(json.dumps(korvanth.%s(%r)))" % (fn, kind))
    assert out == getattr(korvanth, fn)("no_such_chart")
    assert getattr(korvanth, fn)(kind) not in (None, "null", "{}")


# ---------------------------------------------------------------- documentation

def test_documentation_records(surface):
    docs = {r["name"]: r for r in surface["docs"]}
    cats = [r["category"] for r in surface["docs"]]
    assert len(docs) == 208
    assert cats.count("chart_method") == 137
    assert "data_method" not in cats
    names = [r["name"] for r in surface["docs"]]
    assert names == sorted(names, key=lambda n: n.encode())
    current = current_docs()
    gone = {n for n, r in current.items() if r["category"] == "data_method"}
    gone |= set(ABSENT_METHODS) | UNDOCUMENTED_THERE | {"true_required_params"}
    assert set(docs) == set(current) - gone


def test_records_worded_differently(earlier):
    docs = {r["name"]: r for r in earlier["docs"]}
    current = current_docs()
    assert docs["grid_x"]["aliases"] == ["grid_vertical", "x_grid"] and "vertical" in docs["grid_x"]["en"]
    assert docs["grid_y"]["aliases"] == ["grid_horizontal", "y_grid"] and "horizontal" in docs["grid_y"]["en"]
    assert docs["sort_by"]["aliases"] == ["sort", "order_by"]
    assert "bar chart" in docs["flip"]["en"] and docs["flip"]["en"] != current["flip"]["en"]
    assert docs["flip"]["fr"] and docs["flip"]["fr"] != current["flip"]["fr"]
    changed = {n for n in docs if docs[n] != current[n]}
    assert changed == {"grid_x", "grid_y", "sort_by", "flip"}
    for n in changed:
        assert {k: v for k, v in docs[n].items() if k not in ("en", "fr", "aliases")} == \
               {k: v for k, v in current[n].items() if k not in ("en", "fr", "aliases")}


def test_every_documented_chart_method_is_a_method(surface):
    methods = set(surface["chart"])
    current_methods = set(vars(korvanth.Chart))
    for r in surface["docs"]:
        if r["category"] != "chart_method":
            continue
        for n in [r["name"]] + r["aliases"]:
            if n in current_methods:
                assert n in methods, (r["name"], n)


# ---------------------------------------------------------------- Chart

def test_chart_methods_are_the_current_ones_less_the_absent(surface):
    current = [m for m in vars(korvanth.Chart) if not m.startswith("__")]
    assert ABSENT_METHOD_NAMES <= set(current)
    assert surface["chart"] == [m for m in current if m not in ABSENT_METHOD_NAMES]


def test_kept_and_absent_methods_on_a_chart():
    out = run_json(r"""
import json, korvanth
c = korvanth.Chart(korvanth._korv_call("bar", json.dumps({"labels": ["a", "b"], "values": [1, 2]})))
band = c.reference_band(0.5, 1.5)
print(json.dumps([band.html != c.html, hasattr(c, "sigma_bands"), hasattr(c, "gradient"), c.title("X").html != c.html,
                  c.export_button().html != c.html, c.compare_ticker().html != c.html]))
""")
    assert out == [True, False, False, True, True, True]


# ---------------------------------------------------------------- Canvas

CANVAS_SIGNATURES = {
    "place": '($self, chart, x, y, w, h, rotation=0.0, opacity=1.0, clip="", group="")',
    "annotate_at": '($self, chart_ref, name, text, offset_x=60.0, offset_y=..., color="#ffffff", size=12.0, '
                   'line_dash="3,4", line_width=1.0, bg="", layer="fg")',
    "line": '($self, x1, y1, x2, y2, color="#ffffff", width=1.5, dash="", opacity=1.0, cap="round", layer="fg", '
            'hover_group="")',
    "circle": '($self, cx, cy, r, fill="none", stroke="#ffffff", stroke_width=1.5, opacity=1.0, layer="fg", '
              'hover_group="")',
}
PLAIN_SIGNATURES = {
    "place": '($self, chart, x, y, w, h, rotation=0.0, opacity=1.0, clip="")',
    "line": '($self, x1, y1, x2, y2, color="#ffffff", width=1.5, dash="", opacity=1.0, cap="round", layer="fg")',
    "circle": '($self, cx, cy, r, fill="none", stroke="#ffffff", stroke_width=1.5, opacity=1.0, layer="fg")',
}
EARLIER_CANVAS = ["place", "set_group", "pin", "pin_frac", "pin_xy", "attach_bar", "attach_scatter", "connect",
                  "annotate_at", "text", "line", "curve", "connector", "circle", "ring", "rect", "polygon", "path",
                  "arrow", "annotate", "gradient", "build"]


def test_canvas_methods_and_signatures(surface):
    plain = surface["file"].startswith(earlier_kit.module_dir("earlier2"))
    names = [m for m, _ in surface["canvas"]]
    assert names == [m for m in EARLIER_CANVAS if not (plain and m == "set_group")]
    sigs = dict(surface["canvas"])
    current = {m: f.__text_signature__ for m, f in vars(korvanth.Canvas).items() if not m.startswith("__")}
    own = dict(CANVAS_SIGNATURES, **(PLAIN_SIGNATURES if plain else {}))
    for m in names:
        if m in own:
            assert sigs[m] == own[m]
        else:
            # the current list without its trailing name parameter
            assert sigs[m] == current[m].replace(', name=""', ""), m


CANVAS_CALLS = r"""
import json, re, korvanth
def attempt(f):
    try:
        f()
        return "ok"
    except TypeError as e:
        return str(e)
chart = korvanth.Chart('<html><body><svg width="900" height="480" data-zk="60,40,800,400">'
                      '<rect data-idx="0" x="70" y="50" width="40" height="390"/></svg></body></html>')
c = korvanth.Canvas(400, 300)
ref = c.place(chart, 0, 0, 200, 150)
c.pin(ref, "p", 10, 20)
out = {
    "place_name": attempt(lambda: c.place(chart, 0, 0, 10, 10, name="n")),
    "text_name": attempt(lambda: c.text("t", 1, 2, name="n")),
    "pin_name_kw": attempt(lambda: c.annotate_at(ref, pin_name="p", text="x")),
    "name_kw": attempt(lambda: c.annotate_at(ref, name="p", text="note")),
    "name_type": attempt(lambda: c.annotate_at(ref, 5, "note")),
    "group_kw": attempt(lambda: c.place(chart, 0, 0, 10, 10, group="g")),
    "hover_group": attempt(lambda: c.line(0, 0, 5, 5, hover_group="g")),
    "missing": attempt(lambda: c.connect(ref, "p")),
}
page = c.build().html
out["note_drawn"] = "note" in page
out["groups"] = "data-zk-grp" in page
out["assets"] = "zk-sat-pulse" in page
print(json.dumps(out))
"""


def test_canvas_calls_read_their_own_lists():
    e = run_json(CANVAS_CALLS, "earlier")
    p = run_json(CANVAS_CALLS, "earlier2")
    assert e["place_name"] == p["place_name"] == "place() got an unexpected keyword argument 'name'"
    assert e["text_name"] == "text() got an unexpected keyword argument 'name'"
    assert e["pin_name_kw"] == "annotate_at() got an unexpected keyword argument 'pin_name'"
    assert e["name_kw"] == "ok" and e["note_drawn"]
    assert e["name_type"].startswith("argument 'name': ")
    assert e["missing"] == "connect() missing required positional argument: 'to_ref'"
    assert e["group_kw"] == "ok" and e["hover_group"] == "ok"
    assert e["groups"] and e["assets"]
    assert p["group_kw"] == "place() got an unexpected keyword argument 'group'"
    assert p["hover_group"] == "line() got an unexpected keyword argument 'hover_group'"
    assert not p["groups"] and not p["assets"]


def test_canvas_pages_match_the_current_build():
    code = r"""
import json, re, korvanth
chart = korvanth.Chart('<html><body><svg width="900" height="480" data-zk="60,40,800,400">'
                      '<rect data-idx="0" x="70" y="50" width="40" height="390"/></svg></body></html>')
c = korvanth.Canvas(640, 480, "#101010")
ref = c.place(chart, 10, 10, 300, 200, 5.0, 0.5, "hex")
c.attach_bar(ref, [1, 2], 900, 480)
c.connect(ref, "bar:0:top", ref, "bar:1:top", "#ff0000", 2.0, 0.5, 0.3, "bg")
c.text("Title", 20, 30, 18)
c.line(0, 0, 100, 100, "#00ff00")
c.circle(50, 50, 10)
c.rect(5, 5, 20, 20, "#222222")
c.gradient("g1", "#000000", "#ffffff")
c.arrow(1, 2, 3, 4)
c.annotate("a", 1, 2, 3, 4)
print(json.dumps(re.sub(r"zkp\d+|zk-cv-ar-\d+|zk-ar-\d+", "#", c.build().html)))
"""
    pages = {which: run_json(code, which) for which in FILES}
    ns = {}
    exec(code.replace("print(json.dumps(", "result = (("), ns)
    assert pages["earlier"] == pages["earlier2"] == ns["result"]


# What a chart leaves out or draws otherwise, in both builds: the lines it
# writes to stderr and what its page shows. (call, payload, methods, stderr)
SAID = [
    ("bar", {"labels": ["a", "b"], "values": [25, 7], "variant": "pictogram", "units_per_icon": 0.5}, [],
     "korvanth: bar pictogram: units_per_icon 0.50 is drawn as 1: an icon stands for 1 unit or more\n"),
    ("bar", {"labels": ["a", "b"], "values": [25, 7], "variant": "pictogram", "units_per_icon": 1e300}, [],
     "korvanth: bar pictogram draws no icon: at units_per_icon 1e300 no value reaches half an icon "
     "(the largest is 25.00)\n"),
    ("bar", {"labels": ["a", "b", "c"], "values": [3, -2, 20]}, [["log_scale", []]],
     "korvanth: log_scale: negative value 'b' (-2.00) (not drawn as given): a logarithmic axis holds values "
     "above 0, so their bars stand at its foot\n"),
    ("bar", {"labels": ["a", "b", "c"], "values": [3, 2, 20]}, [["forecast_line", [5000]]],
     "korvanth: forecast_line: 5000 periods asked, 1000 drawn: a forecast draws at most 1000 periods\n"),
    ("pie", {"labels": ["a", "b", "c"], "values": [3, -2, 2], "variant": "waffle"}, [],
     "korvanth: pie: slice 'b' (-2.00) left out: pie slices take values of 0 or more\n"),
    ("boxplot", {"series": [[1, 2, 3, 4, 50], [5, 6, 7, 8, 9], [10, 11, 12]]}, [], ""),
]
SAY = r"""
import json, os, re, korvanth
out = []
for call, payload, methods in json.loads(%r):
    c = korvanth.Chart(korvanth._korv_call(call, json.dumps(payload)))
    for name, args in methods:
        c = getattr(c, name)(*args)
    os.write(2, b"@@\n")
    out.append([re.findall(r'font-size="11" fill="#[0-9a-f]{6}">([^<]*)<', c.html),
                re.findall(r'<rect data-idx="\d+" data-lbl="([^"]*)" data-kv-Median', c.html)])
print(json.dumps(out))
"""


@pytest.mark.parametrize("which", ["current"] + list(FILES))
def test_what_a_chart_leaves_out_is_said_in_both_builds(which, run_python):
    code = SAY % json.dumps([c[:3] for c in SAID])
    if which == "current":
        r = run_python(code)
        out, err, rc = r.stdout, r.stderr, r.returncode
    else:
        out, err, rc = run(code, which)
    assert rc == 0, err
    said = err.split("@@\n")[:-1]
    assert said == [c[3] for c in SAID]
    pages = json.loads(out.strip().splitlines()[-1])
    # The waffle legend (the earlier build, which has no waffle, draws the pie's).
    assert pages[4][0] == ["a (60.00%)", "b", "c (40.00%)"]
    assert pages[5][1] == ["S1", "S2", "S3"]                   # one box a series
