"""Catalog, parameter and demo queries: their answers, edge rules and the
truth of the example table against the families."""
import json

import pytest

import korvanth
from catalog_kit import FALLBACK, demo_call, draws, marks, payload_of, payload_with_variant, render, rows

K = korvanth


def as_json(text):
    value = json.loads(text)
    # compact, sorted and unescaped non-ASCII: writing it back gives the same text
    assert json.dumps(value, ensure_ascii=False, separators=(",", ":"), sort_keys=True) == text
    return value


# --- families and 3D names ----------------------------------------------------

def test_chart_variants_keys_in_byte_order():
    text = K._chart_variants_json()
    cat = as_json(text)
    keys = list(cat)
    assert len(keys) == 62
    assert [k.encode() for k in keys] == sorted(k.encode() for k in keys)
    for a, b in [("bar", "bar_3d"), ("candlestick", "candlestick3d")]:
        assert keys.index(a) < keys.index(b)
    assert {"globe", "plot_3d_types", "facet"} & set(keys) == {"globe", "plot_3d_types"}


def test_chart_variants_entries():
    cat = as_json(K._chart_variants_json())
    assert cat["violin"]["default"] == "box" and cat["violin"]["variants"][0]["key"] == "basic"
    assert json.dumps(cat["parcats"], separators=(",", ":")) == (
        '{"default":"basic","variants":[{"aliases":["default","classic","flat"],"key":"basic"},'
        '{"aliases":["dominant","spotlight","focus_flow"],"key":"highlight"}]}')
    assert json.dumps(cat["globe"], separators=(",", ":")) == (
        '{"default":"default","variants":[{"aliases":["default","classic","categorical"],"key":"default"}]}')
    scenes = [v["key"] for v in cat["bar_3d"]["variants"]]
    assert scenes == ["default", "terrain", "tower", "radial", "podium"]
    defaults = {f: cat[f]["default"] for f in ("dendrogram", "correlogram", "pulse", "orbita", "plot_web", "bar")}
    assert defaults == {"dendrogram": "vertical", "correlogram": "circle", "pulse": "radial", "orbita": "classic",
                        "plot_web": "scatter", "bar": "basic"}


# Table rows of families whose variant table has no such word.
ROWS_OUTSIDE_CATALOG = {("orbita", "basic"), ("violin", "with_box"), ("wordcloud", "shape")}


def test_family_variants_and_table_rows_agree():
    """Every variant a family registers has a table row, and every row of a
    family names one of its variants, so a renamed variant fails here."""
    cat = as_json(K._chart_variants_json())
    rows_of = {}
    for fn in ("_params_json", "_required_params_json"):
        for fam, variants in json.loads(getattr(K, fn)()).items():
            rows_of.setdefault(fam, set()).update(variants)
    for fam, entry in cat.items():
        if len(entry["variants"]) == 1 or entry["variants"][0]["key"] == "default" and fam not in ("facet",):
            continue  # the 3D names take scene words
        keys = {v["key"] for v in entry["variants"]}
        rows = rows_of[fam] - {v for f, v in ROWS_OUTSIDE_CATALOG if f == fam}
        assert keys == rows, fam


def test_chart_themes_begin_as_written():
    text = K._chart_themes_json()
    assert text.startswith('{"default":"none","themes":[{"aliases":["default","standard","light"],"key":"none"},'
                           '{"aliases":["retro","dark","premium"],"key":"deluxe"},')
    themes = as_json(text)["themes"]
    assert [t["key"] for t in themes] == ["none", "deluxe", "prism", "aurora", "inferno", "frost", "glow", "glass",
                                          "neon", "cosmic"]
    assert themes[-1]["aliases"] == ["universe", "nebula", "galaxy", "space"]


def test_scenes_in_table_order_with_descriptions():
    text = K._scenes3d_json()
    assert text.startswith('{"default":"default","scenes":[{"aliases":["classic","categorical"],"en":"Each series '
                           'keeps its own categorical palette color, rendered as shaded 3D bars on a flat grid.","fr":')
    scenes = as_json(text)["scenes"]
    assert [s["key"] for s in scenes] == ["default", "terrain", "tower", "radial", "podium"]
    assert all(list(s) == ["aliases", "en", "fr", "key"] and len(s["aliases"]) == 2 for s in scenes)


# --- the three parameter tables -----------------------------------------------

BAR_BASIC = ('labels=["Alpha","Beta","Gamma","Delta","Epsilon"], values=[24,38,17,42,29]')
BAR_NAMES = ["values", "labels", "title", "width", "height", "hover", "color_groups", "show_text", "x_label",
             "y_label", "palette", "color_hex", "gridlines", "sort_order", "legend_position"]

PARAM_CASES = [
    # (function, args, expected answer)
    ("_params_json", ("nope",), None),
    ("_required_params_json", ("nope",), {}),
    ("_true_required_params_json", ("nope", "basic"), []),
    ("_params_json", ("bar", "hbar"), None),
    ("_required_params_json", ("bar", "hbar"), BAR_NAMES),
    ("_true_required_params_json", ("bar", "hbar"), ["values", "labels"]),
    ("_params_json", ("bar", "basic"), BAR_BASIC),
    ("_true_required_params_json", ("gauge", "basic"), []),
    ("_true_required_params_json", ("gauge", "sparkline"), ["history"]),
    ("_true_required_params_json", ("joint",), {}),
    ("_params_json", ("wordcloud", "shape"), None),
    ("_params_json", ("Bar", "basic"), None),
    ("_params_json", ("en_bar", "basic"), None),
    ("_true_required_params_json", ("area", "basic"), ["series", "x_labels"]),
    ("_true_required_params_json", ("wordcloud", "shape"), ["words", "frequencies"]),
    ("_params_json", ("gauge", "basic"), 'value=72, min_val=0, max_val=100, label="Score"'),
    ("_params_json", ("globe", "basic"), "lats=[10,20,-10], lons=[5,15,-20], values=[100,200,150]"),
    ("_required_params_json", ("globe", "basic"), ["title", "lats", "lons", "values", "project", "bg_color",
                                                   "scene", "orientation3d", "width", "height"]),
]


@pytest.mark.parametrize("fn,args,expected", PARAM_CASES)
def test_parameter_answers(fn, args, expected):
    assert as_json(getattr(K, fn)(*args)) == expected


def test_bar_basic_example_is_one_escaped_string():
    assert K._params_json("bar", "basic").startswith('"labels=[\\"')


def test_row_counts_and_whole_tables():
    examples = as_json(K._params_json())
    required = as_json(K._required_params_json())
    needed = as_json(K._true_required_params_json())
    count = lambda t: sum(len(v) for v in t.values())  # noqa: E731
    assert (count(examples), count(required), count(needed)) == (349, 339, 304)
    assert as_json(K._params_json(None, "x")) == examples
    assert list(as_json(K._required_params_json("joint"))) == ["basic"]
    assert as_json(K._required_params_json("wordcloud", "shape"))[:2] == ["words", "frequencies"]
    assert as_json(K._params_json("bar")) == examples["bar"]


@pytest.mark.parametrize("fn", ["_params_json", "_required_params_json", "_true_required_params_json"])
@pytest.mark.parametrize("args,kwargs,arg", [((5,), {}, "chart"), ((None, 5), {}, "variant"),
                                             ((), {"variant": b"x"}, "variant"), (("bar", 1.5), {}, "variant")])
def test_wrong_argument_types_raise(fn, args, kwargs, arg):
    with pytest.raises(TypeError, match=arg):
        getattr(K, fn)(*args, **kwargs)


# --- examples true to the families --------------------------------------------

# Variants that draw placeholder marks (zero rings, the plain dial) when
# their needed data is missing: dropping it must still change the page.
PLACEHOLDER_ROWS = {("gauge", "sparkline"), ("pie", "nested"), ("pulse", "filled"), ("pulse", "outlined"),
                    ("pulse", "radial"), ("pulse", "wave")}


# The fixed area row lists no series names, which its fixed example passes.
UNLISTED = {("area", "basic"): {"series_names"}}


def example_rows():
    examples = json.loads(K._params_json())
    required = json.loads(K._required_params_json())
    needed = json.loads(K._true_required_params_json())
    for fam, variants in examples.items():
        for var, text in variants.items():
            yield fam, var, text, required.get(fam, {}).get(var), needed.get(fam, {}).get(var)


@pytest.mark.parametrize("fam,var,text,names,needed", list(example_rows()), ids=lambda x: x if isinstance(x, str) and len(x) < 30 else "")
def test_example_is_true_to_its_family(fam, var, text, names, needed):
    payload = payload_with_variant(fam, var, payload_of(text))
    assert draws(fam, payload)
    if names is not None:
        assert set(payload_of(text)) - {"variant"} - UNLISTED.get((fam, var), set()) <= set(names)
    if needed is None:
        return  # rows without needed keys (3D charts, composites, dials) are only drawn
    for key in payload_of(text):
        if key == "variant":
            continue
        dropped = {k: v for k, v in payload.items() if k != key}
        if needed and key in needed:
            if (fam, var) in PLACEHOLDER_ROWS:
                assert render(fam, dropped)[0] != render(fam, payload)[0], key
            else:
                assert not draws(fam, dropped), f"drawn without {key}"
        else:
            assert draws(fam, dropped), f"nothing drawn without {key}"


def test_needed_rows_are_proper_ordered_subsets():
    required = json.loads(K._required_params_json())
    needed = json.loads(K._true_required_params_json())
    for fam, variants in needed.items():
        for var, keys in variants.items():
            names = required[fam][var]
            assert keys and len(keys) < len(names), (fam, var)
            assert [n for n in names if n in keys] == keys, (fam, var)


# --- demos ----------------------------------------------------------------------

def test_demo_names():
    names = K._demos()
    assert len(names) == 66 and names == sorted(set(names), key=str.encode)
    assert names[0] == "arc_diagram" and names[-1] == "wordcloud"
    assert {"facet", "bar_3d", "globe", "streamtube"} <= set(names)


BAR_DEMO = ('import korvanth as zk\n\nc = zk.bar(\n    "Basic demo",\n    ' + BAR_BASIC + '\n)\n')

DEMO_CASES = [
    (("bar",), BAR_DEMO),
    (("bar", "basic"), BAR_DEMO),
    (("bar", "hbar"), None),
    (("nope",), None),
    (("bar", "Basic"), None),
]


@pytest.mark.parametrize("args,expected", DEMO_CASES)
def test_demo_pinned(args, expected):
    assert K._demo(*args) == expected


def example_of(fam, var):
    return json.loads(K._params_json(fam, var))


def test_demo_extra_argument_rules():
    faceted = K._demo("facet", "faceted_histogram")
    assert faceted == ('import korvanth as zk\n\nc = zk.facet(\n    "Faceted_histogram demo",\n    '
                       + example_of("facet", "faceted_histogram") + ',\n    variant="faceted_histogram"\n)\n')
    grouped = K._demo("bar", "grouped")
    assert example_of("bar", "grouped").endswith('variant="grouped"') and grouped.count("variant=") == 1
    stacked = K._demo("bar", "stacked")
    assert example_of("bar", "stacked").endswith('variant="stacked"')
    assert stacked.endswith('    ' + example_of("bar", "stacked") + "\n)\n") and stacked.count("variant=") == 1
    terrain = K._demo("bar_3d", "terrain")
    assert terrain == ('import korvanth as zk\n\nc = zk.bar_3d(\n    "Terrain demo",\n    '
                       + example_of("bar_3d", "basic") + ',\n    scene="terrain"\n)\n')
    assert K._demo("violin", "default") == ('import korvanth as zk\n\nc = zk.violin(\n    "Default demo",\n    '
                                            + example_of("violin", "basic") + "\n)\n")
    spark = K._demo("gauge", "sparkline")
    assert '"Sparkline demo"' in spark and spark.count("variant=") == 1
    assert K._demo("area") == K._demo("area", "basic")


def test_demo_argument_types():
    with pytest.raises(TypeError, match="chart"):
        K._demo()
    with pytest.raises(TypeError, match="chart"):
        K._demo(None)
    with pytest.raises(TypeError, match="variant"):
        K._demo("bar", 3)


def test_every_demo_compiles():
    for fam, var in rows():
        compile(K._demo(fam, var), f"{fam}/{var}", "exec")


@pytest.mark.parametrize("fam,var", rows())
def test_every_demo_page_renders(fam, var):
    page, err = render(*demo_call(fam, var))
    assert FALLBACK not in err
    assert marks(page) > 0
