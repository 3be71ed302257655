import json
import os
import re

import pytest

import korvanth


@pytest.fixture(autouse=True)
def clean_aliases():
    korvanth._alias_reset()
    yield
    korvanth._alias_reset()


def test_alias_table_rows():
    rows = korvanth._korv_aliases()
    assert len(rows) == 470
    assert rows[24] == ("bar_chart", "build_bar")
    assert rows[25] == ("bar_chart", "build_bar_chart")
    assert all(isinstance(r, tuple) and len(r) == 2 for r in rows)
    aliases = [a.encode() for a, _ in rows]
    assert aliases == sorted(aliases)
    assert len({t for _, t in rows}) == 131
    assert korvanth._korv_aliases() is not rows


def test_list_is_a_fresh_list_of_registered_names():
    names = korvanth._korv_list()
    assert len(names) == len(set(names))
    names.append("x")
    assert "x" not in korvanth._korv_list()


@pytest.mark.parametrize("name", ["Bar", "", "plan", "no_such_chart", "accessible_palette"])
def test_unknown_names_keep_the_callers_spelling(name):
    with pytest.raises(ValueError) as e:
        korvanth._korv_call(name, "{}")
    assert str(e.value) == f"korvanth: unknown function '{name}'"


def test_argument_errors():
    with pytest.raises(TypeError, match="^argument 'json': "):
        korvanth._korv_call("bar", 5)
    with pytest.raises(TypeError, match="^argument 'name': "):
        korvanth._korv_call(None, "{}")
    with pytest.raises(TypeError):
        korvanth._korv_call("bar")
    with pytest.raises(TypeError):
        korvanth._korv_call("bar", "{}", "x")
    with pytest.raises(TypeError):
        korvanth._korv_call("bar", "{}", name="bar")
    with pytest.raises(UnicodeEncodeError):
        korvanth._korv_call("\udc80", "{}")


def test_user_alias_to_non_registry_method_is_unknown():
    korvanth._alias_add("bar", "mine")
    with pytest.raises(ValueError, match="'mine'"):
        korvanth._korv_call("mine", "{}")


def test_user_alias_edits():
    assert korvanth._alias_add("build_bar", "x") is True
    assert korvanth._alias_add("build_bar", "x") is False
    assert json.loads(korvanth._alias_list_json()) == {"build_bar": ["x"]}
    assert korvanth._alias_resolve("x") == "build_bar"
    assert korvanth._alias_remove("build_bar", "x") is True
    assert korvanth._alias_list_json() == '{"build_bar":[]}'
    assert korvanth._alias_remove("build_bar", "x") is False
    assert korvanth._alias_remove("nope", "x") is False
    assert korvanth._alias_resolve("x") is None
    korvanth._alias_reset()
    assert korvanth._alias_list_json() == "{}"


def test_alias_json_escaping():
    korvanth._alias_add('m"\\', "a\nb\x01é")
    assert korvanth._alias_list_json() == '{"m\\"\\\\":["a\\nb\\u0001é"]}'


def test_alias_argument_types():
    with pytest.raises(TypeError, match="^argument 'alias': "):
        korvanth._alias_add("m", 1)
    with pytest.raises(TypeError, match="^argument 'path': "):
        import pathlib
        korvanth._alias_save(pathlib.Path("/tmp/x"))


def test_save_and_load_in_a_new_process(tmp_path, run_python):
    korvanth._alias_add("build_bar", "b1")
    korvanth._alias_add("build_bar", "b0")
    korvanth._alias_add("build_line", "l1")
    target = tmp_path / "deep" / "dir" / "aliases.json"
    assert korvanth._alias_save(str(target)) == str(target)
    assert [p.name for p in target.parent.iterdir()] == ["aliases.json"]  # no temporary left
    r = run_python(
        "import korvanth, json\n"
        f"assert korvanth._alias_load({str(target)!r}) is True\n"
        "print(korvanth._alias_list_json())\n")
    assert r.returncode == 0, r.stderr
    assert json.loads(r.stdout) == {"build_bar": ["b1", "b0"], "build_line": ["l1"]}


@pytest.mark.parametrize("call", [korvanth._alias_save, korvanth._alias_load])
def test_nul_in_the_alias_path_is_refused(tmp_path, call):
    # Cut at the NUL, the name would reach the file "a.json" beside it.
    korvanth._alias_add("build_bar", "kept")
    (tmp_path / "a.json").write_text('{"build_line":["from_file"]}')
    with pytest.raises(ValueError, match="^embedded null byte$"):
        call(str(tmp_path / "a.json\0.bak"))
    assert (tmp_path / "a.json").read_text() == '{"build_line":["from_file"]}'
    assert sorted(os.listdir(tmp_path)) == ["a.json"]
    assert json.loads(korvanth._alias_list_json()) == {"build_bar": ["kept"]}


def test_load_merges_keeps_order_and_last_duplicate_key(tmp_path):
    f = tmp_path / "a.json"
    korvanth._alias_add("build_bar", "y")
    f.write_text('{"build_bar":["x","y","x"],"build_pie":[]}')
    assert korvanth._alias_load(str(f)) is True
    assert json.loads(korvanth._alias_list_json()) == {"build_bar": ["y", "x"], "build_pie": []}
    f.write_text(' {"m":["a"],"m":["b"]} \n')
    korvanth._alias_reset()
    assert korvanth._alias_load(str(f)) is True
    assert json.loads(korvanth._alias_list_json()) == {"m": ["b"]}


@pytest.mark.parametrize("text", ['[]', '{"build_bar":"x"}', '{"build_bar":[1]}', '{"build_bar":["x"]} x',
                                  '\ufeff{"build_bar":["x"]}', 'null', '{"a":[null]}'])
def test_malformed_file_answers_false_and_changes_nothing(tmp_path, text, capfd):
    korvanth._alias_add("keep", "k")
    f = tmp_path / "bad.json"
    f.write_text(text, encoding="utf-8")
    before = korvanth._alias_list_json()
    assert korvanth._alias_load(str(f)) is False
    assert korvanth._alias_list_json() == before
    assert f.read_text(encoding="utf-8") == text
    err = capfd.readouterr().err
    assert err.startswith("korvanth: alias file ") and err.count("\n") == 1


def test_missing_file_and_read_errors(tmp_path):
    assert korvanth._alias_load(str(tmp_path / "none.json")) is False
    bad = tmp_path / "bad.json"
    bad.write_bytes(b'{"a":["\xff"]}')
    with pytest.raises(OSError, match="stream did not contain valid UTF-8"):
        korvanth._alias_load(str(bad))
    with pytest.raises(OSError):
        korvanth._alias_load(str(tmp_path))


def test_save_errors(tmp_path):
    blocker = tmp_path / "file"
    blocker.write_text("x")
    with pytest.raises(OSError):
        korvanth._alias_save(str(blocker / "sub" / "config.json"))


@pytest.mark.parametrize("env,expected", [
    ({"USERPROFILE": "{d}/up", "HOME": "{d}/home"}, "{d}/up/.korvanth/config.json"),
    ({"USERPROFILE": None, "HOME": "{d}/home"}, "{d}/home/.korvanth/config.json"),
    ({"USERPROFILE": None, "HOME": None}, "./.korvanth/config.json"),
    ({"USERPROFILE": "", "HOME": "{d}/home"}, ".korvanth/config.json"),
])
def test_default_path(tmp_path, run_python, env, expected):
    env = {k: (v.format(d=tmp_path) if v is not None else None) for k, v in env.items()}
    r = run_python("import korvanth\nkorvanth._alias_add('build_bar','q')\nprint(korvanth._alias_save())\n"
                   "korvanth._alias_reset()\nprint(korvanth._alias_load())\nprint(korvanth._alias_resolve('q'))\n",
                   env=env)
    assert r.returncode == 0, r.stderr
    path, loaded, resolved = r.stdout.split()
    assert path == expected.format(d=tmp_path)
    assert loaded == "True" and resolved == "build_bar"


# Every registry name, in the order `_korv_list()` gives them.
LIST_ORDER = [
    "build_violin3d_chart", "ml_dbscan_fit_predict", "build_lollipop_chart", "build_scatter3d_chart",
    "build_icicle", "build_scatter_ternary", "ml_minmax_scaler", "build_violin", "build_choropleth",
    "build_ridgeline3d_chart", "ml_linear_svr", "build_radar3d_chart", "build_sankey", "ml_knn_classifier",
    "build_stacked_bar3d_chart", "build_sunburst3d_chart", "ml_adaboost_classifier",
    "ml_decision_tree_regressor", "build_heatmap3d_chart", "build_lollipop3d_chart", "build_sunburst",
    "build_donut_chart", "ml_gradient_boosting_regressor", "build_grouped_bar", "build_globe3d_chart",
    "ml_pca", "ml_metric_curve", "ml_kfold_split", "plot_chart", "build_wordcloud", "build_bar3d_chart",
    "build_kde3d_chart", "ml_cross_val_score", "build_venn", "ml_ridge", "build_cone_chart",
    "ml_standard_scaler", "ml_logistic_regression", "build_histogram", "ml_decision_tree_classifier",
    "build_parcats", "build_dumbbell", "build_line_chart", "build_hexbin", "ml_random_forest_regressor",
    "build_bubble3d_chart", "ml_kmeans_fit_predict", "ml_adaboost_regressor", "build_joint", "build_gantt",
    "build_line", "build_arc_diagram", "build_splom", "ml_truncated_svd", "build_bubble", "build_slideshow",
    "build_heatmap", "build_orbita", "ml_permutation_importance", "build_chord",
    "ml_gradient_boosting_classifier", "ml_nearest_centroid", "build_isosurface_chart", "build_stacked_bar",
    "build_pie", "build_bullet", "build_voxels_chart", "ml_multinomial_nb", "build_surface3d_chart",
    "build_bar_chart", "build_candlestick3d_chart", "build_candlestick", "build_bar", "ml_linear_svc",
    "ml_bernoulli_nb", "ml_fit_transform", "build_streamtube_chart", "ml_metric_score", "build_boxplot",
    "build_correlogram", "build_dendrogram", "ml_elastic_net", "build_gauge", "build_facet",
    "build_line3d_chart", "build_pie_chart", "build_wireframe3d_chart", "ml_lasso", "build_kmeans_chart",
    "ml_sgd_classifier", "build_parallel", "build_slope", "build_hive", "build_grid", "ml_isolation_forest",
    "build_waterfall", "ml_random_forest_classifier", "ml_grid_search_cv", "build_scatter_chart", "set_bg",
    "build_hbar", "build_pulse", "ml_robust_scaler", "build_multiline_chart", "ml_sgd_regressor",
    "build_dbscan_chart_3d", "build_kde_chart", "ml_save_model", "build_stackplot", "ml_load_model",
    "ml_linear_regression", "build_plot_web", "build_funnel3d_chart", "build_mesh3d_chart", "build_treemap",
    "ml_gaussian_nb", "ml_ridge_classifier", "build_pie3d_chart", "build_circle_pack", "build_radar_chart",
    "build_bubble_map", "build_dbscan_chart", "build_funnel", "build_area_chart", "build_ridgeline_chart",
    "build_eventplot", "ml_knn_regressor", "build_dumbbell3d_chart",
]


def test_list_keeps_the_fixed_order_of_the_rows_that_exist():
    names = korvanth._korv_list()
    assert len(LIST_ORDER) == 128 and len(set(LIST_ORDER)) == 128
    assert set(names) <= set(LIST_ORDER)
    assert names == [n for n in LIST_ORDER if n in set(names)]
    for n in names:
        korvanth._korv_call(n, "{}")  # each listed name answers


def _page(name, payload):
    # Pages differ only in their wrapper id, which counts up per page.
    return re.sub(r"zkp[0-9]+", "zkp", korvanth._korv_call(name, payload))


BAR_PAYLOAD = json.dumps({"labels": ["a", "b"], "values": [1, 2], "series": [[1, 2], [3, 4]],
                          "variant": "stacked", "title": "T"})


@pytest.mark.parametrize("name,target", [
    ("bar", "build_bar"), ("bars", "build_bar"), ("bar_family", "build_bar"), ("bar_chart", "build_bar"),
    ("barh", "build_hbar"), ("horizontal_bar", "build_hbar"), ("grouped_bar", "build_grouped_bar"),
    ("group_bar", "build_grouped_bar"), ("stacked_bars", "build_stacked_bar"), ("stack_bar", "build_stacked_bar"),
])
def test_aliases_reach_their_targets_handler(name, target):
    if target not in korvanth._korv_list():
        pytest.skip(f"{target} is not built")
    assert _page(name, BAR_PAYLOAD) == _page(target, BAR_PAYLOAD)


def test_duplicate_alias_resolves_to_its_first_row():
    if "build_bar_chart" not in korvanth._korv_list():
        pytest.skip("build_bar_chart is not built")
    assert _page("bar_chart", BAR_PAYLOAD) == _page("build_bar", BAR_PAYLOAD)
    assert _page("bar_chart", BAR_PAYLOAD) != _page("build_bar_chart", BAR_PAYLOAD)


def test_keyword_call_is_the_positional_call():
    assert _page("build_bar", BAR_PAYLOAD) == re.sub(
        r"zkp[0-9]+", "zkp", korvanth._korv_call(name="build_bar", json=BAR_PAYLOAD))
    assert _page("build_bar", BAR_PAYLOAD) == re.sub(
        r"zkp[0-9]+", "zkp", korvanth._korv_call("build_bar", json=BAR_PAYLOAD))


NO_ROW_TARGETS = {"accessible_palette", "csv_chunk_read", "csv_count_rows", "scale_plan", "system_profile"}


def test_aliases_whose_target_has_no_row_are_unknown_by_their_own_name():
    rows = [(a, t) for a, t in korvanth._korv_aliases() if t in NO_ROW_TARGETS]
    assert len(rows) == 12
    for alias, _ in rows:
        with pytest.raises(ValueError) as e:
            korvanth._korv_call(alias, "{}")
        assert str(e.value) == f"korvanth: unknown function '{alias}'"
    assert [a for a, t in korvanth._korv_aliases() if a == t] == [
        "accessible_palette", "ml_minmax_scaler", "ml_robust_scaler", "ml_standard_scaler"]


@pytest.mark.parametrize("alias,method,call,target", [
    # A static alias wins over a user alias of the same name.
    ("bar", "build_hbar", "bar", "build_bar"),
    # A user alias wins over a registry name it bears.
    ("build_hbar", "build_bar", "build_hbar", "build_bar"),
    ("build_pie", "build_bar", "build_pie", "build_bar"),
    ("mine", "build_bar", "mine", "build_bar"),
    # The method is used as it stands, not resolved again.
    ("mine", "bar", "mine", None),
    ("mine", "barh", "mine", None),
    ("mine", "Build_bar", "mine", None),
])
def test_user_alias_resolution(alias, method, call, target):
    korvanth._alias_add(method, alias)
    if target is None:
        with pytest.raises(ValueError) as e:
            korvanth._korv_call(call, BAR_PAYLOAD)
        assert str(e.value) == f"korvanth: unknown function '{call}'"
        return
    # The expected page is built without the user alias in the way.
    korvanth._alias_reset()
    expected = _page(target, BAR_PAYLOAD)
    korvanth._alias_add(method, alias)
    assert _page(call, BAR_PAYLOAD) == expected


@pytest.mark.parametrize("payload,error", [
    ("", "EOF while parsing a value at line 1 column 0"),
    ("[1]", "invalid type: sequence, expected struct All at line 1 column 1"),
    ('{"title":5}', "'title': invalid type: integer `5`, expected a string at line 1 column 10"),
    ('{"title":"t","title":"u"}', "duplicate field `title` at line 1 column 21"),
    ('{"labels":["a"],"values":[1,"2"]}', '\'values\': invalid type: string "2", expected f64 at line 1 column 32'),
    ('{"values":[+Infinity]}', "expected value at line 1 column 12"),
    ("\ufeff{}", "expected value at line 1 column 1"),
    ('{"title":"t"} x', "trailing characters at line 1 column 15"),
])
def test_bad_payload_draws_the_empty_chart_with_one_line(payload, error, capfd):
    if "build_bar" not in korvanth._korv_list():
        pytest.skip("build_bar is not built")
    empty = _page("build_bar", "{}")
    capfd.readouterr()
    assert _page("bar", payload) == empty
    # The bar chart draws nothing from no data, and the line says so.
    assert empty == ""
    assert capfd.readouterr().err == f"korvanth: failed to parse chart input JSON ({error}), using defaults; no chart drawn\n"


def test_bare_non_finite_words_are_missing_numbers_in_data_lists_and_zero_elsewhere(capfd):
    if "build_bar" not in korvanth._korv_list():
        pytest.skip("build_bar is not built")
    words = _page("bar", '{"labels":["NaN","b","c","d"],"values":[NaN,Infinity,-Infinity,1],"title":"NaN",'
                         '"color_hex":NaN}')
    nulls = _page("bar", '{"labels":["NaN","b","c","d"],"values":[null,null,null,1],"title":"NaN","color_hex":0}')
    assert capfd.readouterr().err == ""
    assert words == nulls
    assert ">NaN<" in words  # words inside strings stay


@pytest.mark.parametrize("name", ["ba\x00r", "\x00", "bar\x00", "x\x00\x00y"])
def test_unknown_name_with_nul_is_quoted_whole(name):
    with pytest.raises(ValueError) as e:
        korvanth._korv_call(name, "{}")
    assert str(e.value) == f"korvanth: unknown function '{name}'"
    assert e.value.args == (f"korvanth: unknown function '{name}'",)


MB = 1 << 20


# set_bg hands back a text that is not a JSON object unchanged, so the text
# that comes back is the one the call's result was built from. The cases put
# a letter past ASCII where the copy into the Python string decides: in the
# first and a later block of a copy done on one thread and of one split
# over threads, across a block edge, and as the very last character.
@pytest.mark.parametrize("text", [
    "x" * 1500,
    "é" + "x" * 1500,
    "x" * (3 * MB) + "é" + "x" * 100,
    "x" * (64 * 1024 - 1) + "é" + "x" * (2 * MB),
    "x" * (20 * MB),
    "x" * (20 * MB) + "\U0001f600",
    "x" * (13 * MB + 7) + "ß€" + "x" * (4 * MB),
    "ä" * (9 * MB),
], ids=["small-ascii", "small-first", "one-thread-later", "block-edge", "split-ascii", "split-last",
        "split-middle", "split-all-wide"])
def test_long_results_reach_python_whole(text):
    got = korvanth._korv_call("set_bg", text)
    assert len(got) == len(text)
    assert got == text


BIG_BARS = 25_000  # a page of about 10 MB, written straight into the returned str
BIG_SIDE = 200     # a heatmap page of about 6 MB, the largest grid drawn cell by cell within its budget


def big_bar(labels):
    values = [float(i % 97) for i in range(len(labels))]
    return "bar", json.dumps({"labels": labels, "values": values})


def big_heatmap(row_labels):
    cols = [f"k{i}" for i in range(BIG_SIDE)]
    # Tall enough that each of the 200 rows keeps a cell of its own, where the
    # default height would draw them in blocks.
    return "heatmap", json.dumps({"labels": row_labels, "col_labels": cols, "height": 1000,
                                  "values": [float(i % 13) for i in range(BIG_SIDE * BIG_SIDE)]})


# Large pages go to Python without a copy when they are ASCII and through the
# decoder when they are not. Either way the str must hold the whole page,
# no more and no less: every mark in order, the page's end, the letters past
# ASCII as letters; and a second call gives the same page.
@pytest.mark.parametrize("name, payload, marks, wide", [
    (*big_bar([f"c{i}" for i in range(BIG_BARS)]), BIG_BARS, None),
    (*big_bar([f"é{i}ß" for i in range(BIG_BARS)]), BIG_BARS, "é0ß"),
    (*big_bar([f"c{i}" for i in range(BIG_BARS - 1)] + ["\U0001f600"]), BIG_BARS, "\U0001f600"),
    (*big_heatmap([f"r{i}" for i in range(BIG_SIDE)]), BIG_SIDE * BIG_SIDE, None),
    (*big_heatmap([f"r{i}" for i in range(BIG_SIDE - 1)] + ["Ω"]), BIG_SIDE * BIG_SIDE, "Ω"),
], ids=["bar-ascii", "bar-wide", "bar-last-wide", "heatmap-ascii", "heatmap-wide"])
def test_large_pages_reach_python_whole(name, payload, marks, wide):
    page = korvanth._korv_call(name, payload)
    assert page.startswith("<!DOCTYPE html>")
    assert page.endswith("</html>")
    assert page.isascii() == (wide is None)
    if wide is not None:
        assert wide in page
    idx = re.findall(r'<rect data-idx="(\d+)"', page)
    assert idx == [str(i) for i in range(marks)]
    again = korvanth._korv_call(name, payload)
    ids = re.compile(r"zkp\d+")
    assert ids.sub("zkp", again) == ids.sub("zkp", page)


def _pairing_calls():
    accepted = json.loads(korvanth._required_params_json())
    rows = [(fam, v) for fam, vs in sorted(accepted.items()) for v, keys in vs.items()
            if "labels" in keys and "values" in keys]
    return rows + [(call, None) for call in ("build_bar_chart", "build_hbar", "build_line_chart", "build_pie_chart")]


def _example_pairs(fam, variant):
    # Whether the family's own example gives one value per label.
    import catalog_kit
    try:
        p = catalog_kit.payload_of(json.loads(korvanth._params_json(fam, variant)))
    except Exception:
        return True
    return not isinstance(p.get("values"), list) or len(p.get("labels") or []) in (0, len(p["values"]))


def test_labels_and_values_of_different_lengths_name_both_where_the_smaller_is_drawn(capfd):
    # Said exactly where the extra label or value is left out of the page,
    # and never where values are no list of one per label.
    def page(fam, variant, labels, values):
        payload = {"labels": labels, "values": values}
        if variant:
            payload["variant"] = variant
        p = re.sub(r"(zkp|zk|chart)[-_]?[0-9]+", "#", korvanth._korv_call(fam, json.dumps(payload)))
        return p, capfd.readouterr().err
    l3, v3 = ["a", "b", "c"], [3.0, 5.0, 2.0]
    said_somewhere = 0
    for fam, variant in _pairing_calls():
        same, _ = page(fam, variant, l3, v3)
        for labels, values in [(l3, v3 + [4.0]), (l3 + ["d"], v3)]:
            p, err = page(fam, variant, labels, values)
            line = f"'labels' holds {len(labels)} items and 'values' {len(values)}: the first 3 of each are drawn"
            pairs = variant is None or _example_pairs(fam, variant)
            assert (line in err) == (p == same and pairs), (fam, variant, labels, values, err)
            if line in err:
                said_somewhere += 1
                [said] = [ln for ln in err.splitlines() if line in ln]
                assert said.startswith(f"korvanth: {fam}: ")
    assert said_somewhere > 200


@pytest.mark.parametrize("payload,key,error", [
    # as the frame's multi-series export hands it to the Python layer
    ({"x_labels": ["a", "b"], "series": {"A": [1, 2]}, "variant": "multi"}, "series",
     "invalid type: map, expected a sequence"),
    ({"labels": ["a"], "values": [1], "width": "wide"}, "width", 'invalid type: string "wide", expected i32'),
    ({"labels": {"a": 1}, "values": [1]}, "labels", "invalid type: map, expected a sequence"),
])
def test_a_value_of_the_wrong_kind_names_its_key(payload, key, error, capfd):
    capfd.readouterr()
    text = json.dumps(payload)
    assert korvanth._korv_call("line", text) == ""
    err = capfd.readouterr().err
    # kind failures are told at the closing brace, as before
    assert err == (f"korvanth: failed to parse chart input JSON ('{key}': {error} at line 1 column {len(text) - 1}), "
                   "using defaults; no chart drawn\n")
