"""Model registry: versions, the index and the record files, concurrent saves
from two processes, failed writes, corrupt indexes and the older layout with
the records inside the index. Every test runs its calls in a fresh
interpreter with its own KORVANTH_REGISTRY_DIR."""
import json
import os
import stat
import subprocess
import sys

import pytest


def stored(folder):
    """{name: [record, ...]} as the index and the record files hold them."""
    index = json.loads((folder / "index.json").read_text(encoding="utf-8"))
    return {name: [json.loads((folder / "models" / f"{e['file']}.json").read_text(encoding="utf-8")) for e in lst]
            for name, lst in index["models"].items()}


def run_calls(run_python, folder, calls, extra_env=None):
    code = ("import json, korvanth\n"
            f"for name, req in {calls!r}:\n"
            "    print(korvanth._korv_call(name, req))\n")
    env = {"KORVANTH_REGISTRY_DIR": str(folder)}
    env.update(extra_env or {})
    r = run_python(code, env=env)
    assert r.returncode == 0, r.stderr
    return r.stdout.splitlines(), r.stderr


def test_versions_and_loads(run_python, tmp_path):
    reg = tmp_path / "reg"
    out, err = run_calls(run_python, reg, [
        ("save_model", '{"name":"m","payload":"{\\"w\\":[1,2]}","kind":"ridge","metrics":{"acc":1},'
                       '"params":{"alpha":"0.5"},"tags":["a","b"]}'),
        ("ml_save_model", '{"name":"m"}'),
        ("ml_save_model", '{"name":"n"}'),
        ("ml_save_model", ""),
        ("load_model", '{"name":"m"}'),
        ("ml_load_model", '{"name":"m","version":1}'),
        ("ml_load_model", '{"name":"m","version":7}'),
        ("ml_load_model", '{"name":"m","version":"1"}'),
        ("ml_load_model", '{"name":"m","version":1.0}'),
        ("ml_load_model", "{}"),
        # past 32 bits a version names none (not the one it wraps to)
        ("ml_load_model", '{"name":"m","version":4294967297}'),
    ])
    assert err == ""
    assert out == [
        '{"name":"m","version":1}', '{"name":"m","version":2}', '{"name":"n","version":1}',
        '{"name":"model","version":1}',
        '{"found":true,"name":"m","version":2,"kind":"unknown","payload":"{}"}',
        '{"found":true,"name":"m","version":1,"kind":"ridge","payload":"{\\"w\\":[1,2]}"}',
        '{"found":false}',
        '{"error":"version is string \\"1\\", expected a whole number of 0 or more"}',
        # a version written 1.0 is version 1
        '{"found":true,"name":"m","version":1,"kind":"ridge","payload":"{\\"w\\":[1,2]}"}',
        '{"found":false}',
        '{"found":false}',
    ]
    records = stored(reg)
    first = records["m"][0]
    assert list(first) == ["name", "version", "kind", "created_ms", "metrics", "params", "payload", "tags"]
    assert first["metrics"] == {"acc": 1.0} and first["params"] == {"alpha": "0.5"} and first["tags"] == ["a", "b"]
    assert [r["version"] for r in records["m"]] == [1, 2]
    assert '"acc":1.0' in (reg / "models" / "1.json").read_text()
    # A later process reads what this one wrote.
    out, _ = run_calls(run_python, reg, [("ml_load_model", '{"name":"n"}'), ("ml_save_model", '{"name":"m"}')])
    assert out == ['{"found":true,"name":"n","version":1,"kind":"unknown","payload":"{}"}',
                   '{"name":"m","version":3}']


@pytest.mark.parametrize("key,value,want", [
    ("params", {"alpha": 0.5}, {}),
    ("params", {"alpha": "0.5", "beta": 1}, {}),
    ("metrics", {"acc": None}, {}),
    ("metrics", {"acc": "1"}, {}),
    ("tags", ["a", 1], []),
    ("payload", {"a": 1}, "{}"),
])
def test_wrong_kinds_are_dropped_whole(run_python, tmp_path, key, value, want):
    run_calls(run_python, tmp_path, [("ml_save_model", json.dumps({"name": "m", key: value}))])
    rec = stored(tmp_path)["m"][0]
    assert rec[key] == want


def test_names_never_become_file_names(run_python, tmp_path):
    reg = tmp_path / "a" / "reg"
    names = ["../../x", "/tmp/abs_model_name", "a\u0000b", "q\"\\", "e\u001b"]
    out, _ = run_calls(run_python, reg, [("ml_save_model", json.dumps({"name": n})) for n in names] +
                       [("ml_load_model", json.dumps({"name": n})) for n in names])
    assert sorted(os.listdir(reg)) == ["index.json", "index.json.lock", "models"]
    assert sorted(os.listdir(reg / "models")) == [f"{k}.json" for k in range(1, 6)]
    assert not (tmp_path / "x").exists() and not os.path.exists("/tmp/abs_model_name")
    assert [json.loads(o)["name"] for o in out] == names * 2
    assert '"name":"e\\u001b"' in out[4] and '"a\\u0000b"' in (reg / "index.json").read_text()
    assert set(stored(reg)) == set(names)


def test_two_processes_keep_every_record(run_python, tmp_path):
    code = ("import korvanth, sys\n"
            "for i in range(200):\n"
            "    korvanth._korv_call('ml_save_model', '{\"name\":\"m\"}')\n")
    import korvanth
    env = dict(os.environ, KORVANTH_REGISTRY_DIR=str(tmp_path),
               PYTHONPATH=os.path.dirname(os.path.abspath(korvanth.__file__)))
    procs = [subprocess.Popen([sys.executable, "-c", code], env=env) for _ in range(2)]
    assert all(p.wait(timeout=120) == 0 for p in procs)
    records = stored(tmp_path)["m"]
    assert len(records) == 400
    assert sorted(r["version"] for r in records) == list(range(1, 401))


@pytest.mark.skipif(os.geteuid() == 0, reason="root writes into read-only folders")
def test_read_only_folder_fails_and_keeps_the_old_index(run_python, tmp_path):
    run_calls(run_python, tmp_path, [("ml_save_model", '{"name":"old"}')])
    before = (tmp_path / "index.json").read_bytes()
    os.chmod(tmp_path, stat.S_IRUSR | stat.S_IXUSR)
    try:
        out, err = run_calls(run_python, tmp_path, [("ml_save_model", '{"name":"new"}'),
                                                    ("ml_load_model", '{"name":"new"}')])
    finally:
        os.chmod(tmp_path, stat.S_IRWXU)
    assert out[0].startswith('{"error":"failed to write model registry index: ')
    assert out[1] == '{"found":false}'
    assert "korvanth: failed to write model registry index: " in err
    assert (tmp_path / "index.json").read_bytes() == before


def test_unwritable_index_place_fails_and_keeps_nothing(run_python, tmp_path):
    # A folder where the index should be: the rename cannot replace it, even as root.
    (tmp_path / "index.json").mkdir()
    out, err = run_calls(run_python, tmp_path, [("ml_save_model", '{"name":"new"}'),
                                                ("ml_load_model", '{"name":"new"}')])
    assert out[0].startswith('{"error":"failed to write model registry index: ')
    assert out[1] == '{"found":false}'
    assert (tmp_path / "index.json").is_dir()


@pytest.mark.parametrize("text", ["", "   ", "{}", "[]", "\ufeff{\"entries\":{}}", "{\"entries\":{}} x",
                                  '{"entries":[]}', '[{"entries":{}},{"entries":{}}]'])
def test_corrupt_index_is_reported_and_kept_aside(run_python, tmp_path, text):
    (tmp_path / "index.json").write_text(text, encoding="utf-8")
    out, err = run_calls(run_python, tmp_path, [("ml_load_model", '{"name":"m"}'), ("ml_save_model", '{"name":"m"}')])
    assert out == ['{"found":false}', '{"name":"m","version":1}']
    line = err.splitlines()[0]
    assert line.startswith(f"korvanth: model registry index at '{tmp_path / 'index.json'}' is corrupted (")
    assert "-- rebuilt from the 0 model files that could be read; the file was moved to '" in line
    assert len(err.splitlines()) == 1
    aside = line.rsplit("'", 2)[1]
    assert open(aside, encoding="utf-8").read() == text
    assert len(stored(tmp_path)["m"]) == 1


@pytest.mark.parametrize("text,names", [
    ('[{}]', None),
    ('{"entries":{},"other":[1,2]}', None),
    ('{"entries":{"m":[["m",3,"k",5,{"a":1},{"p":"q"},"x",["t"]]]}}', {"m": 3}),
    ('{"entries":{"m":[["m",3,"k",-0,{"a":1},{"p":"q"},"x",["t"]]]}}', {"m": 3}),
    ('{"entries":{"m":[["m",1,"k",5,{},{},"x",[]]],"m":[["m",9,"k",5,{},{},"y",[]]]}}', {"m": 9}),
    # a version given twice: the later record takes the next one, still the one a load without a version finds
    ('{"entries":{"m":[["m",2,"a",0,{},{},"first",[]],["m",2,"b",0,{},{},"last",[]]]}}', {"m": 3}),
])
def test_valid_index_forms(run_python, tmp_path, text, names):
    (tmp_path / "index.json").write_text(text)
    out, err = run_calls(run_python, tmp_path, [("ml_load_model", '{"name":"m"}')])
    assert err == "" or "holds a version twice" in err
    if names is None:
        assert out == ['{"found":false}']
    else:
        assert json.loads(out[0])["version"] == names["m"]
    if "first" in text:
        assert json.loads(out[0])["payload"] == "last"


def test_registry_folder_rules(run_python, tmp_path):
    home = tmp_path / "home"
    home.mkdir()
    run_calls(run_python, "", [("ml_load_model", "{}")], {"HOME": str(home), "USERPROFILE": None})
    assert (home / ".korvanth" / "registry").is_dir()  # an empty variable counts as unset
    reg = tmp_path / "deep" / "er"
    run_calls(run_python, reg, [("ml_load_model", "{}")])
    assert reg.is_dir() and not (reg / ".korvanth").exists()


SAVES = [("ml_save_model", '{"name":"m","payload":"first"}'), ("ml_save_model", '{"name":"m","payload":"second"}'),
         ("ml_save_model", '{"name":"n","payload":"\\"q\\""}')]
LOADS = [("ml_load_model", '{"name":"m","version":1}'), ("ml_load_model", '{"name":"m"}'),
         ("ml_load_model", '{"name":"n"}')]
FOUND = ['{"found":true,"name":"m","version":1,"kind":"unknown","payload":"first"}',
         '{"found":true,"name":"m","version":2,"kind":"unknown","payload":"second"}',
         '{"found":true,"name":"n","version":1,"kind":"unknown","payload":"\\"q\\""}']


def cut_in_half(folder):
    text = (folder / "index.json").read_bytes()
    (folder / "index.json").write_bytes(text[:len(text) // 2])


@pytest.mark.parametrize("damage,message,loads,version", [
    (cut_in_half, "is corrupted (", FOUND, 3),
    (lambda f: (f / "index.json").write_bytes(b"\xff\xfe garbage"), "is corrupted (stream did not contain valid UTF-8)",
     FOUND, 3),
    (lambda f: (f / "index.json").write_text("{}"), "is corrupted (missing field `entries`", FOUND, 3),
    (lambda f: (f / "index.json").unlink(), "is missing -- rebuilt from the 3 model files", FOUND, 3),
    # A damaged record file is left out; the others are kept.
    (lambda f: ((f / "models" / "2.json").write_text('{"name":"m","vers'), cut_in_half(f)),
     "is corrupted (", [FOUND[0], FOUND[0], FOUND[2]], 2),
], ids=["truncated", "not utf-8", "empty object", "missing", "damaged record file"])
def test_models_outlive_a_damaged_index(run_python, tmp_path, damage, message, loads, version):
    run_calls(run_python, tmp_path, SAVES)
    damage(tmp_path)
    out, err = run_calls(run_python, tmp_path, LOADS + [("ml_save_model", '{"name":"m","payload":"new"}')])
    assert out == loads + [f'{{"name":"m","version":{version}}}']
    lines = err.splitlines()
    assert len(lines) == 1 and message in lines[0], err
    assert lines[0].startswith(f"korvanth: model registry index at '{tmp_path / 'index.json'}' ")
    # Mended on disk: the next process reads the index without a word.
    out, err = run_calls(run_python, tmp_path, LOADS)
    assert err == "" and out[0] == FOUND[0] and out[2] == FOUND[2]
    assert [r["payload"] for r in stored(tmp_path)["m"]][-1] == "new"


@pytest.mark.parametrize("damage,why", [
    (lambda p: p.unlink(), "No such file or directory"),
    (lambda p: p.write_text('{"name":"m","version":'), "EOF while parsing"),
    (lambda p: p.write_text(p.read_text().replace('"version":2', '"version":7')), "it holds another record"),
])
def test_a_lost_record_file_is_reported_and_not_found(run_python, tmp_path, damage, why):
    run_calls(run_python, tmp_path, SAVES)
    damage(tmp_path / "models" / "2.json")
    out, err = run_calls(run_python, tmp_path, LOADS)
    assert out == [FOUND[0], '{"found":false}', FOUND[2]]
    assert err.startswith(f"korvanth: cannot read model 'm' version 2 at '{tmp_path / 'models' / '2.json'}': ")
    assert why in err and len(err.splitlines()) == 1


def test_older_layout_is_read_and_moved_to_record_files(run_python, tmp_path):
    def rec(name, version, payload):
        return {"name": name, "version": version, "kind": "k", "created_ms": 5, "metrics": {"acc": 0.5},
                "params": {}, "payload": payload, "tags": ["t"]}
    old = {"entries": {"m": [rec("m", 1, "first"), rec("m", 2, "second")], "n": [["n", 1, "k", 5, {}, {}, '"q"', []]]}}
    (tmp_path / "index.json").write_text(json.dumps(old))
    found = [f.replace('"unknown"', '"k"') for f in FOUND]
    out, err = run_calls(run_python, tmp_path, LOADS + [("ml_save_model", '{"name":"m","payload":"third"}')] + LOADS)
    assert err == ""
    assert out == found + ['{"name":"m","version":3}'] + [found[0], out[-2], found[2]]
    assert json.loads(out[-2])["payload"] == "third"
    assert sorted(os.listdir(tmp_path / "models")) == ["1.json", "2.json", "3.json", "4.json"]
    records = stored(tmp_path)
    assert [r["payload"] for r in records["m"]] == ["first", "second", "third"]
    assert records["m"][0] == rec("m", 1, "first") and records["n"][0]["payload"] == '"q"'
    out, err = run_calls(run_python, tmp_path, LOADS)
    assert err == "" and out[0] == found[0] and out[2] == found[2]


def test_a_running_process_sees_the_saves_of_another(tmp_path):
    import korvanth
    env = dict(os.environ, KORVANTH_REGISTRY_DIR=str(tmp_path),
               PYTHONPATH=os.path.dirname(os.path.abspath(korvanth.__file__)))
    code = ("import sys, korvanth\n"
            "for line in sys.stdin:\n"
            "    name, req = line.split(' ', 1)\n"
            "    print(korvanth._korv_call(name, req.strip()), flush=True)\n")
    reader = subprocess.Popen([sys.executable, "-c", code], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              text=True)

    def ask(name, req):
        reader.stdin.write(f"{name} {req}\n")
        reader.stdin.flush()
        return reader.stdout.readline().strip()

    def save_elsewhere(payload):
        r = subprocess.run([sys.executable, "-c", "import korvanth, sys\n"
                            "print(korvanth._korv_call('ml_save_model', sys.argv[1]))", payload],
                           env=env, capture_output=True, text=True, timeout=120)
        assert r.returncode == 0, r.stderr
        return r.stdout.strip()

    try:
        assert ask("ml_load_model", '{"name":"m"}') == '{"found":false}'
        assert save_elsewhere('{"name":"m","payload":"a"}') == '{"name":"m","version":1}'
        assert json.loads(ask("ml_load_model", '{"name":"m"}'))["payload"] == "a"
        assert save_elsewhere('{"name":"m","payload":"b"}') == '{"name":"m","version":2}'
        assert json.loads(ask("ml_load_model", '{"name":"m"}'))["payload"] == "b"
        assert ask("ml_save_model", '{"name":"m"}') == '{"name":"m","version":3}'
        assert json.loads(ask("ml_load_model", '{"name":"m","version":1}'))["payload"] == "a"
    finally:
        reader.stdin.close()
        reader.wait(timeout=60)


# --- the older layout, records inside the index ------------------------------------------------------------------

def fitted_ridge(run_python, tmp_path):
    """A real model's reply, stored as its payload: its coefficients predict."""
    req = {"x": [[0, 1], [1, 0], [2, 1], [3, 3], [1, 4]], "y": [1, 2, 4, 7, 3], "x_test": [[1, 1], [5, -2]]}
    out, _ = run_calls(run_python, tmp_path / "fit", [("ml_ridge", json.dumps(req))])
    return req["x_test"], out[0]


def predict(payload, rows):
    m = json.loads(payload)
    return [sum(c * v for c, v in zip(m["coef"], row)) + m["intercept"] for row in rows]


def older_registry(folder, ridge_payload, bad=None):
    """index.json in the older layout: three models, four readable records;
    `bad`, when given, is a fifth record, the second of "reg"."""
    def rec(name, version, kind, payload, metrics=None, tags=()):
        return {"name": name, "version": version, "kind": kind, "created_ms": 1700000000000 + version,
                "metrics": metrics or {}, "params": {"alpha": "1.0"}, "payload": payload, "tags": list(tags)}
    reg = [rec("reg", 1, "ridge", ridge_payload, {"r2": 0.5}, ["prod"])]
    if bad is not None:
        reg.append(bad)
    reg.append(rec("reg", 3, "ridge", '{"coef":[0,0],"intercept":7}'))
    entries = {"reg": reg, "nb": [["nb", 1, "gaussian_nb", 5, {}, {}, '{"classes":["a","b"]}', []]],
               "unicode \u00e9\u4e2d": [rec("unicode \u00e9\u4e2d", 2, "k", "\u00e9\n\"q\"")]}
    text = json.dumps({"entries": entries}, ensure_ascii=False)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "index.json").write_text(text, encoding="utf-8")
    return text


OLDER_LOADS = [("ml_load_model", json.dumps({"name": n, "version": v}))
               for n, v in [("reg", 1), ("reg", 2), ("reg", 3), ("nb", 1), ("unicode \u00e9\u4e2d", 2)]]


def payloads(out):
    return [json.loads(o).get("payload") for o in out]


def test_older_layout_moves_to_record_files_at_its_first_read(run_python, tmp_path):
    x_test, reply = fitted_ridge(run_python, tmp_path)
    reg = tmp_path / "reg"
    older_registry(reg, reply)
    out, err = run_calls(run_python, reg, OLDER_LOADS)
    assert err == ""
    want = [reply, None, '{"coef":[0,0],"intercept":7}', '{"classes":["a","b"]}', "\u00e9\n\"q\""]
    assert payloads(out) == want
    # Moved by that read alone: the index names a file per record, each as written.
    records = stored(reg)
    assert sorted(os.listdir(reg / "models")) == ["1.json", "2.json", "3.json", "4.json"]
    assert [r["version"] for r in records["reg"]] == [1, 3]
    assert records["reg"][0]["metrics"] == {"r2": 0.5} and records["reg"][0]["tags"] == ["prod"]
    assert records["nb"][0]["created_ms"] == 5
    # The stored model still predicts what it predicted when it was fitted.
    assert predict(payloads(out)[0], x_test) == pytest.approx(json.loads(reply)["predictions"], rel=1e-12)
    out, err = run_calls(run_python, reg, OLDER_LOADS + [("ml_save_model", '{"name":"reg"}')])
    assert err == "" and payloads(out[:5]) == want and out[5] == '{"name":"reg","version":4}'


BAD_RECORDS = [
    {"name": "reg", "version": 4294967296, "kind": "k", "created_ms": 0, "metrics": {}, "params": {},
     "payload": "", "tags": []},
    ["reg", 2, "k", -1, {}, {}, "", []],
    ["reg", 2, "k", 0, {"a": None}, {}, "", []],
    ["reg", 2, "k", 0, {}, {"a": 1}, "", []],
    {"name": "reg", "version": 2},
]


@pytest.mark.parametrize("bad", BAD_RECORDS, ids=["version too large", "negative time", "null metric",
                                                  "number param", "missing fields"])
def test_a_bad_record_in_the_older_layout_costs_only_itself(run_python, tmp_path, bad):
    x_test, reply = fitted_ridge(run_python, tmp_path)
    reg = tmp_path / "reg"
    text = older_registry(reg, reply, bad)
    out, err = run_calls(run_python, reg, OLDER_LOADS)
    assert payloads(out) == [reply, None, '{"coef":[0,0],"intercept":7}', '{"classes":["a","b"]}', "\u00e9\n\"q\""]
    lines = err.splitlines()
    assert len(lines) == 1, err
    assert lines[0].startswith(f"korvanth: model registry index at '{reg / 'index.json'}' is corrupted "
                               "(1 record could not be read: model \"reg\" record 2: ")
    assert "-- its other 4 records were moved to model files; the file was moved to '" in lines[0]
    aside = lines[0].rsplit("'", 2)[1]
    assert open(aside, encoding="utf-8").read() == text
    assert predict(payloads(out)[0], x_test) == pytest.approx(json.loads(reply)["predictions"], rel=1e-12)
    # Mended on disk: the next process reads the new index without a word.
    out, err = run_calls(run_python, reg, OLDER_LOADS)
    assert err == "" and payloads(out)[0] == reply and len(os.listdir(reg / "models")) == 4


@pytest.mark.parametrize("text,lost", [
    ('{"entries":{"m":[["m",1,"k",-1,{},{},"",[]]]}}', 1),
    ('{"entries":{"m":7,"n":[["n",1,"k",0,{},{},"",[]],"x"]}}', 2),
    # the array form; a repeated name keeps its last list
    ('[{"m":[["m",1,"k",0,{},{},"",[]]],"m":[{}]}]', 1),
])
def test_older_layout_with_nothing_readable_in_a_name(run_python, tmp_path, text, lost):
    (tmp_path / "index.json").write_text(text, encoding="utf-8")
    out, err = run_calls(run_python, tmp_path, [("ml_load_model", '{"name":"m"}'), ("ml_save_model", '{"name":"m"}')])
    assert out == ['{"found":false}', '{"name":"m","version":1}']
    line, = err.splitlines()
    assert f"is corrupted ({lost} record{'s' if lost > 1 else ''} could not be read: model \"m\"" in line
    assert open(line.rsplit("'", 2)[1], encoding="utf-8").read() == text


CRASH_SHIM = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>
static int calls;
static void die_when_asked(void) {
  const char* at = getenv("KORV_TEST_DIE_AT_RENAME");
  if (at && ++calls == atoi(at)) _exit(86);
}
int rename(const char* from, const char* to) {
  static int (*real)(const char*, const char*);
  if (!real) real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  die_when_asked();
  return real(from, to);
}
int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  static int (*real)(int, const char*, int, const char*);
  if (!real) real = (int (*)(int, const char*, int, const char*))dlsym(RTLD_NEXT, "renameat");
  die_when_asked();
  return real(from_dir, from, to_dir, to);
}
"""


@pytest.fixture
def die_at_rename(tmp_path):
    """A preload library that ends the process, as a power cut would, at the
    n-th rename it is asked for (KORV_TEST_DIE_AT_RENAME=n)."""
    import shutil
    cc = shutil.which("cc") or shutil.which("gcc")
    if not cc:
        pytest.skip("no C compiler")
    src, lib = tmp_path / "die.c", tmp_path / "die.so"
    src.write_text(CRASH_SHIM)
    subprocess.run([cc, "-shared", "-fPIC", "-o", str(lib), str(src), "-ldl"], check=True, timeout=120)
    return str(lib)


@pytest.mark.parametrize("bad", [None, BAD_RECORDS[1]], ids=["clean", "with a bad record"])
def test_older_layout_survives_a_crash_at_every_step_of_its_move(run_python, tmp_path, die_at_rename, bad):
    # Four record files, then the index: a crash before the last rename leaves
    # the older index as it was, and whatever the crash left, the next
    # process finds every readable record once.
    x_test, reply = fitted_ridge(run_python, tmp_path)
    want = [reply, None, '{"coef":[0,0],"intercept":7}', '{"classes":["a","b"]}', "\u00e9\n\"q\""]
    for step in range(1, 6):
        reg = tmp_path / f"reg{step}"
        text = older_registry(reg, reply, bad)
        r = run_python("import korvanth\nkorvanth._korv_call('ml_load_model', '{\"name\":\"reg\"}')\n",
                       env={"KORVANTH_REGISTRY_DIR": str(reg), "LD_PRELOAD": die_at_rename,
                            "KORV_TEST_DIE_AT_RENAME": str(step)})
        assert r.returncode == 86, (step, r.stderr)
        if bad is None:
            assert (reg / "index.json").read_text(encoding="utf-8") == text
        else:
            # Moved aside only once every record file is on disk.
            asides = [f for f in os.listdir(reg) if ".corrupt-" in f]
            assert (reg / "index.json").exists() == (step < 5) and len(asides) == (step == 5)
            if step < 5:
                assert (reg / "index.json").read_text(encoding="utf-8") == text
        out, _ = run_calls(run_python, reg, OLDER_LOADS)
        assert payloads(out) == want, step
        versions = {name: [r["version"] for r in lst] for name, lst in stored(reg).items()}
        assert versions == {"reg": [1, 3], "nb": [1], "unicode \u00e9\u4e2d": [2]}, step
        assert predict(payloads(out)[0], x_test) == pytest.approx(json.loads(reply)["predictions"], rel=1e-12)


def rec_row(name, version, payload):
    return [name, version, "k", 0, {}, {}, payload, []]


# index.json in the older layout, the calls, their replies and what the one
# line on stderr holds ("" for none).
HIGH = 4294967295
VERSION_CASES = [
    # at the highest version a save would wrap to 0, twice, out of reach behind the highest
    ({"d": [rec_row("d", HIGH, "top")]},
     [("ml_save_model", '{"name":"d"}'), ("ml_save_model", '{"name":"d"}'), ("ml_load_model", '{"name":"d"}'),
      ("ml_save_model", '{"name":"e"}')],
     [f'{{"error":"model \\"d\\" is at version {HIGH}, the highest a version can be: save it under another name"}}'] * 2
     + [f'{{"found":true,"name":"d","version":{HIGH},"kind":"k","payload":"top"}}', '{"name":"e","version":1}'], ""),
    # one version twice: the later record takes the next version, and both stay in reach
    ({"m": [rec_row("m", 1, "first"), rec_row("m", 1, "second")]},
     [("ml_load_model", '{"name":"m","version":1}'), ("ml_load_model", '{"name":"m"}'),
      ("ml_save_model", '{"name":"m"}')],
     ['{"found":true,"name":"m","version":1,"kind":"k","payload":"first"}',
      '{"found":true,"name":"m","version":2,"kind":"k","payload":"second"}', '{"name":"m","version":3}'],
     'holds a version twice: model "m" version 1 again, kept as version 2'),
    # ... at the highest version, the lowest one free
    ({"m": [rec_row("m", HIGH, "a"), rec_row("m", 1, "b"), rec_row("m", HIGH, "c")]},
     [("ml_load_model", '{"name":"m","version":2}'), ("ml_load_model", '{"name":"m"}')],
     ['{"found":true,"name":"m","version":2,"kind":"k","payload":"c"}',
      f'{{"found":true,"name":"m","version":{HIGH},"kind":"k","payload":"a"}}'],
     f'model "m" version {HIGH} again, kept as version 2'),
]


@pytest.mark.parametrize("entries,calls,replies,line", VERSION_CASES, ids=["highest", "twice", "twice at the highest"])
def test_versions_stay_distinct_and_in_reach(run_python, tmp_path, entries, calls, replies, line):
    (tmp_path / "index.json").write_text(json.dumps({"entries": entries}))
    out, err = run_calls(run_python, tmp_path, calls)
    assert out == replies
    assert (line in err and len(err.splitlines()) == 1) if line else err == ""
    # what the index names, the next process finds again
    records = stored(tmp_path)
    versions = [r["version"] for r in records[next(iter(entries))]]
    assert len(versions) == len(set(versions))
    again = [(c, o) for c, o in zip(calls, replies) if '"version"' in c[1]]
    out2, _ = run_calls(run_python, tmp_path, [c for c, _ in again])
    assert out2 == [o for _, o in again]


def test_a_killed_move_leaves_nothing_behind(run_python, tmp_path, die_at_rename):
    # Killed after two of the record files reached their names: the next
    # move takes those two as they are, and the temporary files of the
    # others are gone.
    entries = {"m": [rec_row("m", v, f"p{v}") for v in range(1, 7)]}
    (tmp_path / "index.json").write_text(json.dumps({"entries": entries}))
    r = run_python("import korvanth\nkorvanth._korv_call('ml_load_model', '{\"name\":\"m\"}')\n",
                   env={"KORVANTH_REGISTRY_DIR": str(tmp_path), "LD_PRELOAD": die_at_rename,
                        "KORV_TEST_DIE_AT_RENAME": "3"})
    assert r.returncode == 86, r.stderr
    assert len(os.listdir(tmp_path / "models")) == 6  # two in place, four temporary
    out, err = run_calls(run_python, tmp_path, [("ml_load_model", json.dumps({"name": "m", "version": v}))
                                                for v in range(1, 7)])
    assert err == "" and payloads(out) == [f"p{v}" for v in range(1, 7)]
    assert sorted(os.listdir(tmp_path / "models")) == [f"{n}.json" for n in range(1, 7)]


def make_fifo(path):
    if path.exists():
        path.unlink()
    os.mkfifo(path)


# What may stand where the registry reads or writes, and the words of its
# refusal. Each runs in a child that must end: a FIFO once blocked it for ever.
HOSTILE_PLACES = [
    ("index is a FIFO", lambda reg, out: make_fifo(reg / "index.json"), "load", "FIFO"),
    ("record is a FIFO", lambda reg, out: make_fifo(reg / "models" / "1.json"), "load", "FIFO"),
    ("record links outside", lambda reg, out: (os.unlink(reg / "models" / "1.json"),
                                               os.symlink(out / "1.json", reg / "models" / "1.json")),
     "load", "it is a symbolic link, which a store does not follow"),
    ("models folder links outside", lambda reg, out: (os.rename(reg / "models", out / "models"),
                                                      os.symlink(out / "models", reg / "models")),
     "save", "its folder 'models' is a symbolic link, which a store does not follow"),
    ("models folder links outside, on a load", lambda reg, out: (os.rename(reg / "models", out / "models"),
                                                                 os.symlink(out / "models", reg / "models")),
     "load", "its folder 'models' is a symbolic link, which a store does not follow"),
    ("index links outside", lambda reg, out: (os.rename(reg / "index.json", out / "index.json"),
                                              os.symlink(out / "index.json", reg / "index.json")),
     "load", "it is a symbolic link, which a store does not follow"),
]


@pytest.mark.parametrize("damage,call,words", [c[1:] for c in HOSTILE_PLACES], ids=[c[0] for c in HOSTILE_PLACES])
def test_the_registry_reads_and_writes_only_regular_files_inside_its_folder(run_python, tmp_path, damage, call, words):
    reg, out = tmp_path / "reg", tmp_path / "elsewhere"
    out.mkdir()
    run_calls(run_python, reg, [("ml_save_model", '{"name":"m","payload":"mine"}')])
    (out / "1.json").write_text((reg / "models" / "1.json").read_text().replace("mine", "theirs"))
    damage(reg, out)
    before = sorted(os.listdir(out)) + sorted(os.listdir(out / "models") if (out / "models").is_dir() else [])
    req = ("ml_load_model", '{"name":"m"}') if call == "load" else ("ml_save_model", '{"name":"m","payload":"x"}')
    replies, err = run_calls(run_python, reg, [req])
    assert "theirs" not in replies[0] and words in err + replies[0], (replies, err)
    if call == "save":
        assert json.loads(replies[0])["error"].startswith("failed to write model registry index: the models folder ")
    assert sorted(os.listdir(out)) + sorted(os.listdir(out / "models") if (out / "models").is_dir() else []) == before


def test_a_version_twice_in_the_file_index_is_mended(run_python, tmp_path):
    # What a save that wrapped past the highest version left: version 0 twice.
    (tmp_path / "index.json").write_text(json.dumps({"entries": {"d": [rec_row("d", HIGH, "top")]}}))
    run_calls(run_python, tmp_path, [("ml_load_model", '{"name":"d"}')])
    for file, payload in [(2, "first"), (3, "second")]:
        (tmp_path / "models" / f"{file}.json").write_text(json.dumps(
            {"name": "d", "version": 0, "kind": "k", "created_ms": 0, "metrics": {}, "params": {},
             "payload": payload, "tags": []}))
    index = json.loads((tmp_path / "index.json").read_text())
    index["models"]["d"] += [{"version": 0, "file": 2}, {"version": 0, "file": 3}]
    (tmp_path / "index.json").write_text(json.dumps(index))
    loads = [("ml_load_model", json.dumps({"name": "d", "version": v})) for v in (0, 1)]
    out, err = run_calls(run_python, tmp_path, loads)
    assert payloads(out) == ["first", "second"]
    assert 'holds a version twice: model "d" version 0 again, kept as version 1' in err
    versions = [r["version"] for r in stored(tmp_path)["d"]]
    assert sorted(versions) == [0, 1, HIGH]
    out, err = run_calls(run_python, tmp_path, loads)
    assert err == "" and payloads(out) == ["first", "second"]
