"""Hostile calls: each of these once aborted the interpreter, ran a caller's
script in a page, blew a page or a request up out of all proportion, or
answered a wrong thing. Calls that can take the process down run in a child
interpreter, under an address-space limit where memory has to run out."""
import json
import os
import pathlib
import re
import subprocess

import pytest

import korvanth
import sanitizer_kit
from korvanth import Chart

ROOT = pathlib.Path(__file__).resolve().parents[2]
MODULE_DIR = os.path.dirname(os.path.abspath(korvanth.__file__))
GIB = 1 << 30


def child(code, limit=None, module_dir=MODULE_DIR, env=None):
    """Runs code in a fresh interpreter; limit caps its address space in bytes."""
    head = "import resource\nresource.setrlimit(resource.RLIMIT_AS, (%d, %d))\n" % (limit, limit) if limit else ""
    full = dict(os.environ, PYTHONPATH=module_dir, **(env or {}))
    return subprocess.run(["/usr/bin/python3", "-c", head + code], capture_output=True, text=True, env=full,
                          timeout=600)


# --- failures inside parallel bodies ---------------------------------------------------------------------------

FRAME_ROWS = "import korvanth as zk\nf = zk.KorvDFrame({'b': ['x', 'y', 'z', 'w']})\n"


@pytest.mark.parametrize("code,limit,answer", [
    # the count reaches the pool as the length of a per-feature list
    ("import korvanth\nprint(korvanth._korv_call('ml_permutation_importance', '{\"x\":[[0,1],[1,0],[1,1],[0,0]],"
     "\"y\":[0,1,1,0],\"n_repeats\":9223372036854775807}'))",
     None, '{"error":"n_repeats 9223372036854775807 is above the cap of 10000"}'),
    ("import korvanth as zk\nf = zk.KorvDFrame({'c': ['a' * 1000] * 100000})\n"
     "try:\n    f.str_replace('c', 'a', 'b' * 100000)\nexcept MemoryError:\n    print('MemoryError')",
     3 * GIB, "MemoryError"),
    # one class tree per pool task: past the 320 MB of the fit's scores, the
    # limit leaves less than its thousand trees need
    ("import json, random, resource, korvanth\nrandom.seed(1)\n"
     "x = [[random.random() for _ in range(20)] for _ in range(20000)]\n"
     "y = [random.randrange(1000) for _ in range(20000)]\n"
     "text = json.dumps({'x': x, 'y': y, 'x_test': x[:5], 'n_estimators': 1, 'max_depth': 30})\n"
     "vm = int(open('/proc/self/statm').read().split()[0]) * resource.getpagesize()\n"
     "resource.setrlimit(resource.RLIMIT_AS, (vm + (400 << 20), resource.RLIM_INFINITY))\n"
     "try:\n    print(korvanth._korv_call('ml_gradient_boosting_classifier', text))\n"
     "except MemoryError as e:\n    print(e)",
     None, "korvanth: ml_gradient_boosting_classifier failed (memory ran out)"),
], ids=["permutation_repeats", "str_replace", "gradient_boosting"])
def test_failures_in_parallel_bodies_reach_the_caller(code, limit, answer):
    r = child(code, limit)
    assert r.returncode == 0, r.stderr[-2000:]
    assert r.stdout.strip() == answer


POOL_CALLS = {
    "line": ("import json, korvanth\n"
             "page = korvanth._korv_call('line', json.dumps({'labels': list(map(str, range(10 ** 6))), "
             "'values': list(range(10 ** 6))}))\n"
             "print(page.rstrip().endswith('</html>') and '<canvas' in page)\n"),
    "group_by": ("import korvanth as zk\n"
                 "f = zk.KorvDFrame({'k': [i % 100 for i in range(200000)], 'v': [float(i) for i in range(200000)]})\n"
                 "g = f.groupby('k').mean()\n"
                 "print(g.shape == (100, 2) and g['v'][3] == 99953.0)\n"),
}


# 512 and 768 MiB leave the work no room to share: it runs on the calling
# thread; 1536 MiB starts some of the pool's threads.
@pytest.mark.parametrize("limit_mib", [512, 768, 1536])
@pytest.mark.parametrize("call", sorted(POOL_CALLS))
def test_the_pool_starts_only_the_threads_that_fit(call, limit_mib):
    # Each pool thread maps about 100 MB as it starts; under a tight limit a
    # thread the system could not start used to end the process from inside
    # the pool, one run in two. Five runs side by side catch that.
    runs = [subprocess.Popen(["/usr/bin/python3", "-c", "import resource\nresource.setrlimit(resource.RLIMIT_AS, "
                              f"({limit_mib << 20}, {limit_mib << 20}))\n" + POOL_CALLS[call]],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                             env=dict(os.environ, PYTHONPATH=MODULE_DIR)) for _ in range(5)]
    for r in runs:
        out, err = r.communicate(timeout=600)
        assert r.returncode == 0 and "terminate" not in err, err[-2000:]
        # the work itself fits: it is done, not refused
        assert out == "True\n", (out, err[-2000:])


@pytest.mark.parametrize("code", [
    # far past the column's own size
    FRAME_ROWS + "f.str_pad('b', 1000000000)",
    # within 64 times the column, but past the memory the process may have
    "import korvanth as zk\nf = zk.KorvDFrame({'b': ['a' * 1000] * 20000})\nf.str_pad('b', 60000)",
], ids=["past the column", "past the memory"])
def test_padding_that_cannot_fit_is_refused_before_it_is_built(code):
    r = child("try:\n" + "".join("    " + line + "\n" for line in code.splitlines()) +
              "except ValueError as e:\n    print(e)", GIB)
    assert r.returncode == 0, r.stderr[-2000:]
    assert re.fullmatch(r"str_pad: width \d+ would make column 'b' \d+ bytes, more than the \d+ bytes a column "
                        r"of \d+ bytes may grow to on this machine\n", r.stdout), r.stdout
    bound = int(r.stdout.split(" bytes a column")[0].rsplit(" ", 1)[1])
    assert bound <= GIB


PARALLEL_CALL = re.compile(r"\btbb::(parallel_\w+|task_group)\b|(arena\w*|\))\.execute\(")


def test_every_parallel_body_runs_under_the_guard():
    # A body that throws into the pool's own frames aborts the process; the
    # guard in platform/sync/parallel.hpp is the one place that may call the
    # pool's loops.
    raw = []
    for path in (ROOT / "src").rglob("*.[ch]pp"):
        if path.name == "parallel.hpp" and path.parent.name == "sync":
            continue
        for n, line in enumerate(path.read_text().splitlines(), 1):
            if PARALLEL_CALL.search(line) and not line.lstrip().startswith("//"):
                raw.append(f"{path.relative_to(ROOT)}:{n}: {line.strip()}")
    assert raw == []


# --- caller texts that would run as script ----------------------------------------------------------------------

HOVER_ALIASES = ["hover_slots", "set_hover", "hover_data", "tooltip_slots", "with_hover", "hover_json"]


@pytest.fixture(scope="module")
def bar():
    return Chart(korvanth._korv_call("bar", json.dumps({"labels": ["a", "b"], "values": [1, 2]})))


@pytest.mark.parametrize("name", HOVER_ALIASES)
@pytest.mark.parametrize("text", ["1;window.__pwned=1;//", "[]];alert(1);//", "", "[{\"title\":\"a\"}", "NaN",
                                  "{\"a\":1} {\"b\":2}"])
def test_hover_slots_refuse_what_is_no_json(bar, name, text):
    with pytest.raises(ValueError, match="slots_json is not JSON"):
        getattr(bar, name)(text)


@pytest.mark.parametrize("name", HOVER_ALIASES)
@pytest.mark.parametrize("slots,absent", [
    ('[{"title":"</script><script>window.__pwned=1</script>"}]', "</script><script>window.__pwned"),
    ('[{"title":"<!--","html":"<img src=x onerror=alert(1)>"}]', "<!--"),
    ('[{"title":"x","image":"a.png\\"></script>"},{"image":"a.png\\"></script>"}]', '"></script>'),
    ('"&lt;&amp;"', "&lt;"),
])
def test_hover_slots_reach_the_script_escaped(bar, name, slots, absent):
    page = getattr(bar, name)(slots).html
    statement = page[page.index("var data="):]
    statement = statement[:statement.index(";\n\n")]
    assert absent not in statement and "<" not in statement and ">" not in statement
    # the escaped text reads back as the same JSON value
    data = statement[len("var data="):].split(";\n", 1)[0]
    assert json.loads(data) == json.loads(slots) or '"imgIdx"' in data


def test_app_page_title_is_text():
    from webapp_client import request, serve
    app = korvanth.App("Main")
    app.page("/", "</title><script>window.__pwned=1</script>&")
    raw = request(serve(app), b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").decode()
    assert "<title>&lt;/title&gt;&lt;script&gt;window.__pwned=1&lt;/script&gt;&amp;</title>" in raw
    assert raw.count("<script>") == 1


# --- sizes that grew out of all proportion --------------------------------------------------------------------------

def page_len(call, payload):
    return len(korvanth._korv_call(call, json.dumps(payload)))


def test_venn_exclusive_page_grows_with_its_labels_not_their_square():
    sizes = [page_len("venn", {"variant": "exclusive", "labels": [f"L{i}" for i in range(n)]}) for n in (200, 800)]
    # n log n masks: a little over four times the size for four times the sets
    assert sizes[1] < 5 * sizes[0]


def test_grouped_boxes_of_many_short_series_grow_with_their_values():
    # Without labels each series is a category of its own; a slot for every
    # category and series made 20,000 series of nine values an 11 GB page.
    def size(n):
        return page_len("boxplot", {"variant": "grouped", "series": [[12, 15, 14, 18, 21, 17, 16, 19, 13]] * n})
    small, large = size(200), size(2000)
    assert large < 11 * small
    page = korvanth._korv_call("boxplot", json.dumps({"variant": "grouped", "series": [[1, 2, 3]] * 4}))
    assert "<g data-series=\"0\"></g>" not in page and page.count("<rect data-idx=") == 12


def test_pictogram_writes_each_label_once_per_item():
    def size(label):
        return page_len("bar", {"variant": "pictogram", "labels": [label, label + "2"], "values": [5000, 5000]})
    # 10,000 icons; a label 1,000 bytes longer adds 1,000 bytes twice per item
    # (its group and the title of its name), its name's text as far as its
    # column holds it, and its card's name up to the card texts' cut (256
    # bytes): per item, not per icon
    cut = 256
    grown = size("x" * 1001) - size("x")
    assert 2 * 2 * 1000 + (cut - len("x")) + (cut - len("x2")) <= grown <= 2 * (3 * 1000 + cut + 20)


@pytest.mark.parametrize("payload", [
    {"labels": ["a"], "values": ["x" * (10 << 20)]},
    {"labels": "\u00e9" * (5 << 20), "values": [1]},
], ids=["value", "label"])
def test_a_parse_failure_quotes_a_bounded_piece_of_the_value(capfd, payload):
    # A 10 MB label once wrote 10 MB of stderr per call.
    korvanth._korv_call("bar", json.dumps(payload))
    err = capfd.readouterr().err
    assert len(err) < 2000, err[:300]
    assert err.endswith("\n") and err.count("\n") == 1
    if "cut to its first 200 characters" in err:
        assert "\u2026" in err


def test_flourish_writes_its_colour_once():
    base = Chart(korvanth._korv_call("scatter", json.dumps({"x": [1, 2], "y": [3, 4]})))
    colour = "rgb(10,20,30)"
    for name in ("flourish", "particles", "texture", "grain", "dots"):
        page = getattr(base, name)(1.0, 3, colour).html
        assert page.count(colour) == 1 and page.count("<circle") >= 300


@pytest.mark.parametrize("call,key,cap", [
    ("ml_kmeans_fit_predict", "n_init", 1000),
    ("ml_random_forest_regressor", "n_estimators", 10000),
    ("ml_random_forest_classifier", "n_estimators", 10000),
    ("ml_gradient_boosting_regressor", "n_estimators", 10000),
    ("ml_gradient_boosting_classifier", "n_estimators", 10000),
    ("ml_adaboost_regressor", "n_estimators", 10000),
    ("ml_adaboost_classifier", "n_estimators", 10000),
    ("ml_isolation_forest", "n_estimators", 10000),
    ("ml_permutation_importance", "n_repeats", 10000),
    ("ml_cross_val_score", "k", 100),
    ("ml_grid_search_cv", "k", 100),
    ("ml_kfold_split", "k", 100),
    # with "tol" 0 nothing stops a fit before its last iteration
    ("ml_lasso", "max_iter", 1000000),
    ("ml_elastic_net", "max_iter", 1000000),
    ("ml_linear_svr", "max_iter", 1000000),
    ("ml_linear_svc", "max_iter", 1000000),
    ("ml_sgd_regressor", "max_iter", 1000000),
    ("ml_sgd_classifier", "max_iter", 1000000),
    ("ml_logistic_regression", "max_iter", 1000000),
])
@pytest.mark.parametrize("value", ["cap + 1", 2 ** 31, 2 ** 64 - 1])
def test_count_keys_past_their_cap_are_refused(call, key, cap, value):
    value = cap + 1 if value == "cap + 1" else value
    req = {"x": [[0, 1], [1, 0], [1, 1], [0, 0]], "data": [[0, 1], [1, 0], [1, 1], [0, 0]], "y": [0, 1, 1, 0],
           "x_test": [[0, 0]], "n": 4, "tol": 0, key: value}
    assert json.loads(korvanth._korv_call(call, json.dumps(req))) == {"error": f"{key} {value} is above the cap of {cap}"}


@pytest.mark.parametrize("call,req", [
    # at the cap the request is still answered
    ("ml_kfold_split", {"n": 3, "k": 100}),
    ("ml_kmeans_fit_predict", {"data": [[0, 1], [1, 0]], "k": 1, "n_init": 1000}),
    ("ml_lasso", {"x": [[0, 1], [1, 0], [2, 2], [3, 1]], "y": [1, 2, 5, 6], "max_iter": 1000000, "tol": 0}),
    ("ml_sgd_regressor", {"x": [[0, 1], [1, 0], [2, 2], [3, 1]], "y": [1, 2, 5, 6], "max_iter": 1000000, "tol": 0}),
    # folds up to the sample count when there are more samples than the floor
    ("ml_kfold_split", {"n": 150, "k": 150}),
])
def test_counts_at_their_cap_are_answered(call, req):
    assert "error" not in json.loads(korvanth._korv_call(call, json.dumps(req)))


def test_kfold_split_reply_size_is_bounded():
    r = json.loads(korvanth._korv_call("ml_kfold_split", json.dumps({"n": 2 ** 40, "k": 2})))
    assert r == {"error": f"n {2 ** 40} is above the cap of {(1 << 27) // 2}"}


@pytest.mark.parametrize("call", ["ml_knn_regressor", "ml_knn_classifier"])
def test_neighbours_past_the_training_rows_are_refused(call):
    # as the peer refuses them; every row as a neighbour is asked with 3
    req = {"x": [[0.0], [1.0], [5.0]], "y": [1, 2, 9], "x_test": [[0.2], [4.0]]}
    assert "predictions" in json.loads(korvanth._korv_call(call, json.dumps(dict(req, n_neighbors=3))))
    for k in (4, 2 ** 31, 2 ** 64 - 1):
        assert json.loads(korvanth._korv_call(call, json.dumps(dict(req, n_neighbors=k)))) == {
            "error": f"n_neighbors {k} is above the 3 training rows: no row has more neighbours than that"}


@pytest.mark.parametrize("variant", ["wave", "stacked", "percent"])
def test_short_series_over_many_labels_stack_only_their_own_values(variant):
    # 100,000 labels and 20,000 series of 8 values: every series once read 0
    # out to the last label, 2e9 stacked sums, and the call ran out of memory.
    r = child("import json, korvanth\n"
              "page = korvanth._korv_call('area', json.dumps({'x_labels': [str(i) for i in range(100000)],"
              f" 'series': [[1, 2, 3, 4, 5, 6, 7, 8]] * 20000, 'variant': {variant!r}}}))\n"
              "hwm = next(int(l.split()[1]) for l in open('/proc/self/status') if l.startswith('VmHWM:'))\n"
              "print(page.count('<path data-series='), hwm // 1024)", 4 * GIB)
    assert r.returncode == 0, r.stderr[-2000:]
    areas, peak_mb = map(int, r.stdout.split())
    # past its budget the page draws the series it holds, each its own area,
    # the rest folded into one 'Other' area, and says so
    m = re.search(r"area draws (\d+) of 20000 series \((\d+) folded into 'Other'", r.stderr)
    assert m and int(m.group(1)) + int(m.group(2)) == 20000, r.stderr
    assert areas == int(m.group(1)) + 1 and peak_mb < 1024


@pytest.mark.parametrize("variant", ["grouped", "stacked"])
def test_short_series_over_many_labels_draw_only_their_own_bars(variant):
    # 100,000 labels and 100,000 series of 3 values: 300,000 bars, read where
    # the series hold them, not a grid of 1e10 slots.
    r = child("import json, korvanth\n"
              "page = korvanth._korv_call('bar', json.dumps({'labels': [str(i) for i in range(100000)],"
              f" 'series': [[1, 2, 3]] * 100000, 'variant': {variant!r}}}))\n"
              "hwm = next(int(l.split()[1]) for l in open('/proc/self/status') if l.startswith('VmHWM:'))\n"
              "print(page.count('<rect data-idx='), hwm // 1024)", 4 * GIB)
    assert r.returncode == 0, r.stderr[-2000:]
    bars, peak_mb = map(int, r.stdout.split())
    # the 300,000 bars' page passes its budget: the series past its allowance
    # fold into one 'Other' series and the labels keep each pixel column's
    # first, last, least and greatest; a series draws at most its three bars,
    # and the first label's one
    m = re.search(r"bar draws (\d+) of 100000 series \(\d+ folded into 'Other'", r.stderr)
    assert m and re.search(r"bar draws \d+ of 100000 categories", r.stderr), r.stderr[-2000:]
    series = int(m.group(1)) + 1
    assert series <= bars <= 3 * series and peak_mb < 1024


# --- smaller faults ---------------------------------------------------------------------------------------------

@pytest.mark.parametrize("req,error", [
    ({"name": "MinMaxScaler", "data": [[1, 2], [3, None]]},
     "data row 1 column 1 is missing; only SimpleImputer fills missing values"),
    ('{"name":"MinMaxScaler","name":"StandardScaler","data":[[1]]}', "duplicate field `name`"),
    ('{"name":"MinMaxScaler","data":[[1]],"data":[[2]]}', "duplicate field `data`"),
])
def test_fit_transform_names_the_real_problem(req, error):
    text = req if isinstance(req, str) else json.dumps(req)
    assert json.loads(korvanth._korv_call("ml_fit_transform", text)) == {"error": error}


def test_export_png_refuses_an_empty_path(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    chart = Chart(korvanth._korv_call("bar", json.dumps({"labels": ["a"], "values": [1]})))
    with pytest.raises(ValueError, match="export_png: the path is empty"):
        chart.export_png("")
    assert list(tmp_path.iterdir()) == []


# --- undefined behaviour, seen by the sanitizer build ------------------------------------------------------------

ASAN_DIR = ROOT / "build-asan" / "python"


@pytest.mark.skipif(not (ASAN_DIR / "korvanth.cpython-311-x86_64-linux-gnu.so").exists()
                    or not sanitizer_kit.preload(),
                    reason="needs the sanitizer build in build-asan")
@pytest.mark.parametrize("call,payload", [
    ("build_line_chart", {"labels": ["a", "b", "c"], "values": [3, -1e300, 2]}),
    ("build_line_chart", {"labels": ["a", "b", "c"], "values": [3, 1e300, 2]}),
    ("histogram", {"values": [1, 2, 3], "height": -2147483647}),
    ("boxplot", {"variant": "swarm", "labels": ["a", "a", "a"], "values": [1e300, -1e300, 0], "width": 2 ** 31 - 1}),
    ("violin", {"labels": ["a", "a"], "values": [1, 1e300], "height": 2 ** 31 - 1}),
])
def test_no_undefined_behaviour_on_extreme_coordinates(call, payload):
    code = f"import json, korvanth\nkorvanth._korv_call({call!r}, {json.dumps(payload)!r})\nprint('done')"
    r = child(code, module_dir=str(ASAN_DIR), env=sanitizer_kit.options())
    assert r.returncode == 0 and "runtime error" not in r.stderr, r.stderr[-3000:]
    assert r.stdout.strip() == "done"


# Memory that runs out while a payload is read is said once, as memory, not
# as a payload that failed to parse or holds nothing to draw, and not as a
# chart drawn from defaults in its place.
OUT_OF_MEMORY_READ = (
    "import json, resource, korvanth\n"
    "text = json.dumps({'labels': [str(i) for i in range(1000000)], 'values': list(range(1000000))})\n"
    # the pool's threads start before the limit, and no freed block is kept
    # to give way under it: only the reading meets it
    "korvanth.KorvDFrame({'x': [0.5] * 1000}).filter_gt('x', 0.0)\n"
    "vm = int(open('/proc/self/statm').read().split()[0]) * resource.getpagesize()\n"
    # room for less than the 40 MB its labels and values take once read
    "resource.setrlimit(resource.RLIMIT_AS, (vm + (24 << 20), resource.RLIM_INFINITY))\n"
    "try:\n"
    "    print(len(korvanth._korv_call(%r, text)))\n"
    "except MemoryError as e:\n"
    "    print(e)\n")


# 400 series of 10,000 values, 20 MB: each series once reserved room for the
# whole rest of the payload, gigabytes in all.
MANY_SERIES = (
    "import json, re, resource, korvanth\n"
    "row = ','.join(str(j %% 997 / 10) for j in range(10000))\n"
    "text = ('{\"labels\": ' + json.dumps(['s%%d' %% i for i in range(400)]) + ', \"series\": ['"
    " + ','.join('[' + row + ']' for _ in range(400)) + ']%s}')\n"
    "korvanth.KorvDFrame({'x': [0.5] * 1000}).filter_gt('x', 0.0)\n"
    "vm = int(open('/proc/self/statm').read().split()[0]) * resource.getpagesize()\n"
    "resource.setrlimit(resource.RLIMIT_AS, (vm + (%d << 20), resource.RLIM_INFINITY))\n"
    "try:\n"
    "    page = korvanth._korv_call('boxplot', text)\n"
    "    print(len(set(re.findall('data-series=\"([0-9]+)\"', page))))\n"
    "except MemoryError as e:\n"
    "    print(e)\n")


@pytest.mark.parametrize("room_mib,variant,answer", [
    # a gigabyte is room enough: the series are read into what they hold
    (1024, "", "400"),
    # too little to draw: MemoryError says so, and no line or variant note
    # follows it
    (100, ', "variant": "box"', "korvanth: box plot failed (memory ran out)"),
])
def test_many_series_are_read_into_their_own_room(room_mib, variant, answer):
    r = child(MANY_SERIES % (variant, room_mib))
    assert r.returncode == 0, r.stderr[-2000:]
    assert r.stdout.strip() == answer
    assert r.stderr.splitlines() == []


# Each call reads its payload whole where the memory runs out: the bar's
# page, past its budget, is weighed on shares of its items and then drawn
# from its whole request in its thinned form.
@pytest.mark.parametrize("call", ["bar", "line", "pie"])
def test_memory_that_runs_out_while_a_payload_is_read_is_said_once(call):
    r = child(OUT_OF_MEMORY_READ % call)
    assert r.returncode == 0, r.stderr[-2000:]
    assert r.stdout.strip() == f"korvanth: {call} failed (memory ran out while the chart input (17777804 bytes) was read)"
    assert r.stderr.splitlines() == []
