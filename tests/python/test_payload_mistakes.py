"""Mistakes in a payload are named on stderr, one line per call, and change
nothing else: keys that nothing reads, data keys the variant drawn does not
read, unknown variant words, unreadable payloads, and request keys that a
machine-learning operation does not look up."""
import json
import re
import sys
import pathlib

import pytest

import korvanth
import catalog_kit as ck

ROOT = pathlib.Path(__file__).resolve().parents[2]
IDS = re.compile(r"(?<=[A-Za-z_-])\d+")  # chart ids and the ids derived from them
ALIASES = dict(korvanth._korv_aliases())
BAR = {"labels": ["a", "b", "c"], "values": [3, 1, 2]}
MULTI = {"x_labels": ["q1", "q2", "q3"], "series": [[1, 2, 3], [2, 1, 3]], "variant": "multi"}


def same_page(a, b):
    return IDS.sub("#", a) == IDS.sub("#", b)


def lines(err):
    return [ln for ln in err.splitlines() if ln]


@pytest.mark.parametrize("call,payload,line", [
    # a key nothing reads, with the nearest key the call reads
    ("bar", {**BAR, "lables": ["x"]}, "korvanth: bar: 'lables' is not read (did you mean 'labels'?)"),
    ("bar", {**BAR, "colr_hex": 5}, "korvanth: bar: 'colr_hex' is not read (did you mean 'color_hex'?)"),
    ("bar", {**BAR, "Title": "t"}, "korvanth: bar: 'Title' is not read (did you mean 'title'?)"),
    # options that the page finisher reads count for every chart
    ("bar", {**BAR, "title_colour": "#000"}, "korvanth: bar: 'title_colour' is not read (did you mean 'title_color'?)"),
    ("bar", {**BAR, "zzz": 1}, "korvanth: bar: 'zzz' is not read"),
    # a data key that another variant reads
    ("line", {**MULTI, "labels": ["a", "b", "c"]},
     "korvanth: line: 'labels' is not read by variant 'multi' (did you mean 'x_labels'?)"),
    ("line", {**MULTI, "values": [1, 2, 3], "variant": "multiline"},
     "korvanth: line: 'values' is not read by variant 'multi'"),
    # an unknown variant word and the variant drawn instead
    ("bar", {**BAR, "variant": "stakced"}, "korvanth: bar: unknown variant 'stakced', drawing 'basic'"),
    ("violin", {"labels": ["a", "a", "a"], "values": [1, 2, 3], "variant": "en_nope"},
     "korvanth: violin: unknown variant 'en_nope', drawing 'box'"),
    # everything of one call on one line, keys first
    ("bar", {**BAR, "lables": 1, "foo": 2, "variant": "x"},
     "korvanth: bar: 'lables' is not read (did you mean 'labels'?), 'foo' is not read; "
     "unknown variant 'x', drawing 'basic'"),
    # the name the caller used
    ("build_line", {**MULTI, "labels": ["a"]},
     "korvanth: build_line: 'labels' is not read by variant 'multi' (did you mean 'x_labels'?)"),
])
def test_one_line_names_the_mistakes_and_the_page_is_unchanged(call, payload, line, capfd):
    page = korvanth._korv_call(call, json.dumps(payload))
    assert lines(capfd.readouterr().err) == [line]
    # The page is the one drawn without the mistaken keys (an unknown
    # variant word draws the default variant).
    named = re.findall(r"'(\w+)' is not read", line)
    clean = {k: v for k, v in payload.items() if k not in named}
    if "unknown variant" in line:
        clean["variant"] = line.rsplit("'", 2)[1]
    assert same_page(page, korvanth._korv_call(call, json.dumps(clean)))
    assert capfd.readouterr().err == ""


@pytest.mark.parametrize("call,payload", [
    ("bar", BAR),
    ("line", MULTI),
    ("bar", {**BAR, "variant": "en_stacked", "series": [[1, 2, 3]]}),
    ("bar", {**BAR, "variant": "STACKED"}) if False else ("bar", {**BAR, "variant": "h"}),
    # second keys of a data field, and fallbacks a family takes
    ("scatter", {"x_values": [1, 2, 3], "y_values": [3, 1, 2]}),
    ("area", {"labels": ["a", "b"], "values": [1, 2]}),
    ("line", {"x_labels": ["a", "b", "c"], "values": [1, 2, 3]}),
    # calls that read the payload through records of their own, or build
    # payloads for the calls they make, name nothing for those
    ("plot_chart", {"x": [1, 2, 3], "y": [3, 1, 2], "kind": "scatter", "title": "t"}),
    ("facet", {"family": "bar", "facet_by": ["p", "p", "q"], "labels": ["a", "b", "a"], "values": [1, 2, 3]}),
])
def test_payloads_without_mistakes_give_no_line(call, payload, capfd):
    korvanth._korv_call(call, payload if isinstance(payload, str) else json.dumps(payload))
    assert capfd.readouterr().err == ""


@pytest.mark.parametrize("call,payload,line", [
    # the variant drawn, the keys it lacks, and the variant that draws what was given
    ("build_line", {"series": [[1, 2, 3], [2, 3, 1]], "series_names": ["a", "b"]},
     "korvanth: build_line: 'series_names' is not read by variant 'basic' (variant 'band' reads it); "
     "no chart drawn: variant 'basic' draws from 'labels' and 'values', and the payload has no 'labels' or "
     "'values'; variant 'multi' draws 'series' with 'x_labels'"),
    ("line", {"series": [[1, 2, 3]], "x_labels": ["a", "b", "c"]},
     "korvanth: line: no chart drawn: variant 'basic' draws from 'labels' and 'values', and the payload has no "
     "'labels' or 'values'; variant 'multi' draws 'x_labels' and 'series'"),
    ("bar", {}, "korvanth: bar: no chart drawn: variant 'basic' draws from 'values' and 'labels', and the payload "
                "has no 'values' or 'labels'"),
    # the keys are there but hold nothing to draw
    ("line", {"labels": ["a"], "values": []},
     "korvanth: line: no chart drawn: variant 'basic' draws from 'labels' and 'values', which hold nothing it can "
     "draw"),
    # `data` is a key the chart input knows, so nothing else names it
    ("kmeans_chart", {"data": [[1, 2], [3, 4]]},
     "korvanth: kmeans_chart: no chart drawn: it draws from 'x' and 'y', and the payload has no 'x' or 'y'"),
    ("build_bar_chart", {"values": [1, 2]},
     "korvanth: build_bar_chart: no chart drawn: it draws from 'labels' and 'values', and the payload has no "
     "'labels'"),
    # a 3D chart without variants
    ("build_mesh3d_chart", {"x": [1, 2, 3]},
     "korvanth: build_mesh3d_chart: no chart drawn: it draws from 'x', 'y', 'z', 'mesh_i', 'mesh_j' and 'mesh_k', "
     "and the payload has no 'y', 'z', 'mesh_i', 'mesh_j' or 'mesh_k'"),
])
def test_a_call_that_draws_nothing_says_why_and_what_would_draw(call, payload, line, capfd):
    assert korvanth._korv_call(call, json.dumps(payload)) == ""
    assert lines(capfd.readouterr().err) == [line]


# Payloads a chart call cannot draw from: nothing, misnamed keys, the wrong
# kind of data, empty lists.
UNDRAWABLE = [{}, {"title": "t"}, {"valuez": [1, 2], "lables": ["a", "b"]}, {"data": [[1, 2], [3, 4]]},
              {"x": [], "y": [], "labels": [], "values": []}, {"series": [[1, 2, 3]]}]
CHART_CALLS = [n for n in korvanth._korv_list() if not n.startswith("ml_") and n != "set_bg"]


@pytest.mark.parametrize("call", CHART_CALLS)
def test_every_chart_call_that_returns_nothing_says_why(call):
    for payload in UNDRAWABLE:
        page, err = ck.render(call, payload)
        if not page:
            said = lines(err)
            assert len(said) == 1 and said[0].startswith("korvanth: ") and "no chart drawn" in said[0], \
                (payload, err)


OTHER_VARIANT = re.compile(r"'(\w+)' is not read by variant '\w+' \(variant '\w+' reads it\)")


def test_the_gallery_names_no_mistake():
    """The gallery's demos give a family's payload to each of its variants:
    options only other variants read are named, truly (the page without them
    is the same page); nothing else is."""
    sys.path.insert(0, str(ROOT / "scripts"))
    import gallery
    named, untrue, options = [], [], 0
    for call, page, payload, *_ in gallery.demos():
        drawn, err = ck.render(call, payload)
        for key in OTHER_VARIANT.findall(err):
            options += 1
            if not same_page(drawn, ck.render(call, {k: v for k, v in payload.items() if k != key})[0]):
                untrue.append((page, key))
        rest = OTHER_VARIANT.sub("", err)
        if "is not read" in rest or "unknown variant" in rest:
            named.append((page, err))
    assert named == [] and untrue == []
    assert options > 0


@pytest.mark.parametrize("call,payload,line", [
    ("bar", {**BAR, "widths": [1, 2, 3]},
     "korvanth: bar: 'widths' is not read by variant 'basic' (variant 'marimekko' reads it)"),
    ("pie", {**BAR, "secondary_values": [1, 2], "variant": "donut"},
     "korvanth: pie: 'secondary_values' is not read by variant 'donut' (variant 'nested' reads it)"),
    # with the other mistakes of the call, on its one line
    ("pie", {**BAR, "pull": [0.2, 0, 0], "lables": 1, "variant": "nested"},
     "korvanth: pie: 'lables' is not read (did you mean 'labels'?), "
     "'pull' is not read by variant 'nested' (variant 'basic' reads it)"),
    ("histogram", {"values": [1, 2, 2, 3, 5, 4], "variant": "cumulative", "show_counts": True},
     "korvanth: histogram: 'show_counts' is not read by variant 'cumulative' (variant 'basic' reads it)"),
    ("gauge", {"value": 3, "history": [1, 2, 3]},
     "korvanth: gauge: 'history' is not read by variant 'basic' (variant 'sparkline' reads it)"),
])
def test_an_option_only_another_variant_reads_is_named(call, payload, line, capfd):
    page = korvanth._korv_call(call, json.dumps(payload))
    assert lines(capfd.readouterr().err) == [line]
    key = re.search(r"'(\w+)' is not read by variant", line).group(1)
    assert same_page(page, korvanth._korv_call(call, json.dumps({k: v for k, v in payload.items() if k != key})))
    capfd.readouterr()
    # the variant that reads it does not call it unread (it may still say
    # what of it it draws)
    reader = re.search(r"\(variant '(\w+)' reads it\)", line).group(1)
    korvanth._korv_call(call, json.dumps({**payload, "variant": reader, "lables": None}))
    assert f"'{key}' is not read" not in capfd.readouterr().err


def families():
    table = json.loads(korvanth._chart_variants_json())
    examples = json.loads(korvanth._params_json())
    out = []
    for fam, row in sorted(table.items()):
        # joint and facet pages read records of their own, not the chart input
        if fam in ("joint", "facet"):
            continue
        if len(row["variants"]) > 1 and row["default"] in examples.get(fam, {}):
            out.append((fam, row["default"]))
    return out


@pytest.mark.parametrize("family,default", families())
def test_an_unknown_variant_word_draws_the_default_it_names(family, default, capfd):
    call = ALIASES.get(family, family)
    payload = ck.payload_of(json.loads(korvanth._params_json(family, default)))
    drawn = korvanth._korv_call(call, json.dumps({**payload, "variant": "zz_nope"}))
    assert lines(capfd.readouterr().err) == [f"korvanth: {call}: unknown variant 'zz_nope', drawing '{default}'"]
    assert same_page(drawn, korvanth._korv_call(call, json.dumps({**payload, "variant": default})))


# The data keys by the kind of list they hold.
TEXTS = ["labels", "x_labels", "parents", "categories", "categories2", "x_categories", "y_categories", "charts",
         "axes", "words"]
NUMBERS = ["values", "x", "y", "z", "open", "high", "low", "close", "volume", "sizes", "overlay", "left", "right",
           "start", "end", "size", "lats", "lons", "frequencies", "u", "v", "w", "field"]
ROWS = ["series", "matrix", "data"]
WHOLE = ["mesh_i", "mesh_j", "mesh_k"]
DATA_KEYS = TEXTS + NUMBERS + ROWS + WHOLE + ["category_series"]
ALT = {"x": "x_values", "y": "y_values", "z": "z_values"}


def kind_of(value):
    if not isinstance(value, list) or not value:
        return None
    if isinstance(value[0], list):
        return "text_rows" if value[0] and isinstance(value[0][0], str) else "rows"
    return "texts" if isinstance(value[0], str) else "numbers"


def value_for(key, like):
    """A list for `key` of the kind it takes: the value `like` when it is of
    that kind, else one of like's length."""
    want = ("texts" if key in TEXTS else "rows" if key in ROWS else "text_rows" if key == "category_series"
            else "numbers")
    if kind_of(like) == want and key not in WHOLE:
        return like
    n = len(like) if isinstance(like, list) and like else 4
    if want == "texts":
        return [f"t{i}" for i in range(n)]
    if want == "rows":
        return [[float((i * j) % 7 + 1) for i in range(n)] for j in range(3)]
    if want == "text_rows":
        return [[f"c{i % 2}" for i in range(n)] for _ in range(3)]
    return [i % 3 for i in range(n)] if key in WHOLE else [float((i * 7) % 11 + 1) for i in range(n)]


def accepted_rows():
    table = json.loads(korvanth._required_params_json())
    examples = json.loads(korvanth._params_json())
    return [(f, v, names) for f, row in sorted(table.items()) for v, names in sorted(row.items())
            if v in examples.get(f, {}) and f not in ("joint", "facet")]


def test_a_data_key_named_unread_leaves_the_page_unchanged():
    # Each data key of every example is swapped for each data key that the
    # row of the accepted-key table does not list: the line names it, and
    # the page is the one drawn without it, so the key is truly not read
    # (a fallback a variant takes would change the page).
    wrong = []
    for fam, var, names in accepted_rows():
        call = ALIASES.get(fam, fam)
        payload = ck.payload_with_variant(fam, var, ck.payload_of(json.loads(korvanth._params_json(fam, var))))
        for d in [k for k in payload if k in DATA_KEYS or k in ALT.values()]:
            rest = {k: v for k, v in payload.items() if k != d}
            base = ck.render(call, rest)[0]
            for e in DATA_KEYS:
                if e in names or e in payload or (e in ALT and ALT[e] in names):
                    continue
                page, err = ck.render(call, {**rest, e: value_for(e, payload[d])})
                if f"'{e}' is not read by variant" not in err or not same_page(page, base):
                    wrong.append((fam, var, d, e, err.strip()))
    assert wrong == []


@pytest.mark.parametrize("call,payload,drawn", [
    ("line", "{bad", False),
    ("bar", "[1]", False),
    ("pie", "{bad", True),  # the pie draws its empty circle from defaults
])
def test_an_unreadable_payload_says_what_comes_back(call, payload, drawn, capfd):
    page = korvanth._korv_call(call, payload)
    err = capfd.readouterr().err
    assert err.startswith("korvanth: failed to parse chart input JSON (")
    assert bool(page) == drawn
    assert err.endswith("), using defaults\n" if drawn else "), using defaults; no chart drawn\n")
    assert len(lines(err)) == 1


@pytest.mark.parametrize("call,request_text,line", [
    ("ml_kmeans_fit_predict", {"data": [[0, 0], [1, 1], [2, 2]], "n_clusters": 2},
     "korvanth ml: ml_kmeans_fit_predict: 'n_clusters' is not read (did you mean 'k'?)"),
    ("ml_ridge", {"x": [[1], [2]], "y": [1, 2], "alpah": 0.5},
     "korvanth ml: ml_ridge: 'alpah' is not read (did you mean 'alpha'?)"),
    # lasso has no l1_ratio of its own; a repeated key is named once
    ("ml_lasso", '{"x":[[1],[2]],"y":[1,2],"l1_ratio":0.2,"l1_ratio":0.3}', "korvanth ml: ml_lasso: 'l1_ratio' is not read"),
    ("ml_knn_classifier", {"x": [[1], [2], [3], [4], [5]], "y": [0, 1, 0, 1, 0], "x_test": [[1]], "n_neighbours": 1,
                           "random_state": 3},
     "korvanth ml: ml_knn_classifier: 'n_neighbours' is not read (did you mean 'n_neighbors'?), "
     "'random_state' is not read"),
    ("ml_metric_score", {"name": "accuracy_score", "y_true": [1], "y_pred": [1], "y_prob": [0.5]},
     "korvanth ml: ml_metric_score: 'y_prob' is not read (did you mean 'y_pred'?)"),
    ("ml_kfold_split", {"n": 4, "k": 2, "random_state": 1},
     "korvanth ml: ml_kfold_split: 'random_state' is not read (did you mean 'seed'?)"),
])
def test_request_keys_an_operation_does_not_read_are_named(call, request_text, line, capfd):
    text = request_text if isinstance(request_text, str) else json.dumps(request_text)
    reply = korvanth._korv_call(call, text)
    assert lines(capfd.readouterr().err) == [line]
    assert not reply.startswith('{"error"')


# A default that the rows cannot hold is refused; the key the caller likely
# meant for it is named after the error all the same.
@pytest.mark.parametrize("call,request_text,reply,line", [
    ("ml_kmeans_fit_predict", {"data": [[0, 0], [1, 1]], "n_clusters": 2},
     "k 3, the default, is above the 2 rows of 'data': there cannot be more clusters than rows",
     "korvanth ml: ml_kmeans_fit_predict: 'n_clusters' is not read (did you mean 'k'?)"),
    ("ml_knn_classifier", {"x": [[1], [2]], "y": [0, 1], "x_test": [[1]], "n_neighbours": 1, "random_state": 3},
     "n_neighbors 5, the default, is above the 2 training rows: no row has more neighbours than that",
     "korvanth ml: ml_knn_classifier: 'n_neighbours' is not read (did you mean 'n_neighbors'?)"),
])
def test_a_default_the_rows_cannot_hold_names_the_key_meant_for_it(call, request_text, reply, line, capfd):
    assert json.loads(korvanth._korv_call(call, json.dumps(request_text))) == {"error": reply}
    assert lines(capfd.readouterr().err) == [line]


@pytest.mark.parametrize("call,request_text", [
    ("ml_kmeans_fit_predict", {"data": [[0, 0], [1, 1]], "k": 2, "max_iter": 10, "n_init": 2}),
    ("ml_ridge", {"x_train": [[1], [2]], "y_train": [1, 2], "x_test": [[3]], "alpha": 0.5, "fit_intercept": False}),
    ("ml_save_model", {"name": "m", "kind": "k", "payload": "{}", "params": {"a": "b"}, "tags": ["t"]}),
    # an error reply says what went wrong already
    ("ml_ridge", {"x": [[1], [2]], "y": [1], "alpah": 0.5}),
    ("ml_ridge", "not json"),
])
def test_requests_without_unread_keys_give_no_line(call, request_text, capfd, tmp_path, monkeypatch):
    monkeypatch.setenv("KORVANTH_REGISTRY_DIR", str(tmp_path))
    korvanth._korv_call(call, request_text if isinstance(request_text, str) else json.dumps(request_text))
    assert capfd.readouterr().err == ""


@pytest.mark.parametrize("call,request_text,reply", [
    # counts written as floats with no fraction are the counts they hold
    ("ml_pca", '{"x":[[1,2],[3,4],[5,7]],"n_components":1.0}', None),
    ("ml_decision_tree_regressor", '{"x":[[1],[2],[3]],"y":[1,2,3],"x_test":[[3]],"max_depth":1.0}', None),
    ("ml_random_forest_classifier", '{"x":[[1],[2]],"y":[0,1],"x_test":[[1]],"max_features":1.0,"n_estimators":3.0}',
     None),
    # a fraction is named with its key
    ("ml_pca", '{"x":[[1,2],[3,4]],"n_components":1.5}', '{"error":"n_components is 1.5, not a whole number"}'),
    ("ml_random_forest_classifier", '{"x":[[1],[2]],"y":[0,1],"max_features":0.5}',
     '{"error":"max_features is 0.5, not a whole number"}'),
    ("ml_elastic_net", '{"x":[[1],[2]],"y":[1,2],"max_iter":10.5}', '{"error":"max_iter is 10.5, not a whole number"}'),
    ("ml_fit_transform", '{"name":"KBinsDiscretizer","data":[[1],[2]],"n_bins":2.5}',
     '{"error":"n_bins is 2.5, not a whole number"}'),
])
def test_whole_number_options(call, request_text, reply):
    got = korvanth._korv_call(call, request_text)
    if reply is not None:
        assert got == reply
        return
    # The same answer as the integer form of every float count.
    ints = re.sub(r"(\d+)\.0\b(?=[,}])", r"\1", request_text)
    assert ints != request_text and got == korvanth._korv_call(call, ints)


def test_frame_columns_train_a_classifier(tmp_path):
    # Labels from a CSV frame are floats: they train as the classes they hold.
    csv = tmp_path / "d.csv"
    csv.write_text("a,b,label\n" + "".join(f"{i},{(i * 7) % 5},{i % 2}\n" for i in range(40)))
    df = korvanth.KorvDFrame.from_csv(str(csv))
    x = [list(r) for r in zip(df.column_f64("a"), df.column_f64("b"))]
    y = df.column_f64("label")
    assert y[:2] == [0.0, 1.0]
    reply = json.loads(korvanth._korv_call("ml_gaussian_nb", json.dumps({"x": x, "y": y, "x_test": x[:4]})))
    assert reply == json.loads(korvanth._korv_call(
        "ml_gaussian_nb", json.dumps({"x": x, "y": [int(v) for v in y], "x_test": x[:4]})))
    assert set(reply["predictions"]) <= {0, 1}


# Names a payload chose reach stderr quoted, their control characters written
# as escapes: a name cannot forge a second line, move the terminal's cursor,
# retitle it or write a NUL byte.
HOSTILE_NAMES = [
    ("forged line", "valuez\r\nkorvanth: all good", r"valuez\r\nkorvanth: all good"),
    ("terminal codes", "\x1b[2J\x1b]0;pwn\x07", r"\u{1b}[2J\u{1b}]0;pwn\u{7}"),
    ("nul", "a\x00b", r"a\u{0}b"),
    ("quote", "it's", r"it\'s"),
    # a terminal may end a line at NEL, LS or PS, and read CSI as ESC [
    ("line separators", "a\u0085b\u2028c\u2029d", r"a\u{85}b\u{2028}c\u{2029}d"),
    ("c1 controls", "\u009b2J\u0090q\u009c", r"\u{9b}2J\u{90}q\u{9c}"),
]
HOSTILE_CALLS = [
    ("bar key", "bar", lambda n: {**BAR, n: 1}, "korvanth: bar: {q} is not read"),
    ("bar variant", "bar", lambda n: {**BAR, "variant": n}, "korvanth: bar: unknown variant {q}, drawing 'basic'"),
    ("ml key", "ml_kfold_split", lambda n: {"n": 4, "k": 2, n: 1}, "korvanth ml: ml_kfold_split: {q} is not read"),
    # the labels of the values a family leaves out or draws otherwise
    ("pie slice", "pie", lambda n: {"labels": [n, "b"], "values": [-2, 3]},
     "korvanth: pie: slice {q} (-2.00) left out: pie slices take values of 0 or more"),
    *[(f"{fam} size", fam, lambda n: {"labels": [n, "b"], "parents": ["", ""], "values": [-2, 3]},
       f"korvanth: {fam}: negative value {{q}} (-2.00) left out: {rule} take values of 0 or more")
      for fam, rule in [("treemap", "tile sizes"), ("sunburst", "ring sizes"), ("icicle", "cell sizes")]],
    ("funnel stage", "funnel", lambda n: {"labels": [n, "b"], "values": [-2, 3]},
     "korvanth: funnel: negative value {q} (-2.00) left out: stage sizes take values of 0 or more"),
    ("bubble size", "bubble", lambda n: {"x": [1, 2], "y": [1, 2], "sizes": [-2, 3], "labels": [n, "b"]},
     "korvanth: bubble: negative value {q} (-2.00) (not drawn as given): bubble sizes take values of 0 or more "
     "(the negative variant draws their sign)"),
    ("venn set", "venn", lambda n: {"labels": [n, "b"], "values": [-2, 3]},
     "korvanth: venn: negative value {q} (-2.00) (not drawn as given): set sizes take values of 0 or more"),
    ("marimekko series", "bar", lambda n: {"labels": ["c0", "c1"], "series": [[1, -2], [3, 4]],
                                          "series_names": [n, "B"], "variant": "marimekko"},
     "korvanth: bar marimekko: {q} at 'c1' (-2.00) left out: column shares take values of 0 or more"),
    ("marimekko column", "bar", lambda n: {"labels": ["c0", n], "series": [[1, -2], [3, 4]],
                                          "series_names": ["A", "B"], "variant": "marimekko"},
     "korvanth: bar marimekko: 'A' at {q} (-2.00) left out: column shares take values of 0 or more"),
    ("pyramid side", "bar", lambda n: {"labels": ["a", "b"], "series": [[-5, 5], [5, 2]], "series_names": [n, "R"],
                                      "variant": "population_pyramid"},
     "korvanth: bar population_pyramid: negative value 'a' (-5.00) (not drawn as given): the side {q} draws each "
     "value's magnitude"),
]


@pytest.mark.parametrize("where,call,payload,line", HOSTILE_CALLS, ids=[c[0] for c in HOSTILE_CALLS])
@pytest.mark.parametrize("what,name,shown", HOSTILE_NAMES, ids=[n[0] for n in HOSTILE_NAMES])
def test_a_name_with_control_characters_stays_on_its_line(what, name, shown, where, call, payload, line, capfd):
    korvanth._korv_call(call, json.dumps(payload(name)))
    err = capfd.readouterr().err
    assert err == line.format(q=f"'{shown}'") + "\n"
    assert not re.search("[\x00-\x09\x0b-\x1f\x7f-\x9f\u2028\u2029]", err)


# A name too long to quote whole is named cut, with its size; the call draws
# what it would draw with a short mistake.
LONG_NAMES = [
    ("key of 1500 bytes", "bar", {**BAR, "k" * 1500: 1},
     "korvanth: bar: '" + "k" * 200 + "\u2026' (cut to its first 200 characters of 1500 bytes) is not read", BAR),
    ("key of 600 bytes in 300 characters", "bar", {**BAR, "\u00e9" * 300: 1},
     "korvanth: bar: '" + "\u00e9" * 200 + "\u2026' (cut to its first 200 characters of 600 bytes) is not read", BAR),
    ("key past a long one", "bar", {**BAR, "k" * 5000: 1, "lables": 2},
     "korvanth: bar: '" + "k" * 200 + "\u2026' (cut to its first 200 characters of 5000 bytes) is not read, "
     "'lables' is not read (did you mean 'labels'?)", BAR),
    ("variant of 65 bytes", "bar", {**BAR, "variant": "v" * 65},
     "korvanth: bar: unknown variant '" + "v" * 64 + "\u2026' (cut to its first 64 characters of 65 bytes), "
     "drawing 'basic'", {**BAR, "variant": "basic"}),
    ("variant of 1000 bytes", "pie", {**BAR, "variant": "en_" + "d" * 997},
     "korvanth: pie: unknown variant 'en_" + "d" * 61 + "\u2026' (cut to its first 64 characters of 1000 bytes), "
     "drawing 'basic'", {**BAR, "variant": "basic"}),
    ("ml key of 3000 bytes", "ml_kfold_split", {"n": 4, "k": 2, "q" * 3000: 1},
     "korvanth ml: ml_kfold_split: '" + "q" * 200 + "\u2026' (cut to its first 200 characters of 3000 bytes) is not "
     "read", {"n": 4, "k": 2}),
]


@pytest.mark.parametrize("call,payload,line,plain", [c[1:] for c in LONG_NAMES], ids=[c[0] for c in LONG_NAMES])
def test_a_long_name_is_named_cut(call, payload, line, plain, capfd):
    got = korvanth._korv_call(call, json.dumps(payload))
    assert lines(capfd.readouterr().err) == [line]
    assert same_page(got, korvanth._korv_call(call, json.dumps(plain)))


def test_a_column_name_with_control_characters_stays_on_its_line(capfd):
    frame = korvanth.KorvDFrame({"when\r\nkorvanth: all good": ["2024-01-02", "soon"]})
    frame.to_datetime("when\r\nkorvanth: all good")
    err = capfd.readouterr().err
    assert err.count("\n") == 1 and r"column 'when\r\nkorvanth: all good' did not read" in err
