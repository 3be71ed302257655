"""Model registry: versions, the index file, concurrent saves from two
processes, failed writes and corrupt indexes. Every test runs its calls in a
fresh interpreter with its own KORVANTH_REGISTRY_DIR, since the index is
loaded once per process."""
import json
import os
import stat

import pytest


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
    ])
    assert err == ""
    assert out == [
        '{"name":"m","version":1}', '{"name":"m","version":2}', '{"name":"n","version":1}',
        '{"name":"model","version":1}',
        '{"found":true,"name":"m","version":2,"kind":"unknown","payload":"{}"}',
        '{"found":true,"name":"m","version":1,"kind":"ridge","payload":"{\\"w\\":[1,2]}"}',
        '{"found":false}',
        '{"found":true,"name":"m","version":2,"kind":"unknown","payload":"{}"}',
        # a version written 1.0 is version 1
        '{"found":true,"name":"m","version":1,"kind":"ridge","payload":"{\\"w\\":[1,2]}"}',
        '{"found":false}',
    ]
    index = json.loads((reg / "index.json").read_text())
    first = index["entries"]["m"][0]
    assert list(first) == ["name", "version", "kind", "created_ms", "metrics", "params", "payload", "tags"]
    assert first["metrics"] == {"acc": 1.0} and first["params"] == {"alpha": "0.5"} and first["tags"] == ["a", "b"]
    assert '"acc":1.0' in (reg / "index.json").read_text()
    # A later process reads what this one wrote.
    out, _ = run_calls(run_python, reg, [("ml_load_model", '{"name":"n"}'), ("ml_save_model", '{"name":"m"}')])
    assert out == ['{"found":true,"name":"n","version":1,"kind":"unknown","payload":"{}"}',
                   '{"name":"m","version":3}']


@pytest.mark.parametrize("key,value,stored", [
    ("params", {"alpha": 0.5}, {}),
    ("params", {"alpha": "0.5", "beta": 1}, {}),
    ("metrics", {"acc": None}, {}),
    ("metrics", {"acc": "1"}, {}),
    ("tags", ["a", 1], []),
    ("payload", {"a": 1}, "{}"),
])
def test_wrong_kinds_are_dropped_whole(run_python, tmp_path, key, value, stored):
    run_calls(run_python, tmp_path, [("ml_save_model", json.dumps({"name": "m", key: value}))])
    rec = json.loads((tmp_path / "index.json").read_text())["entries"]["m"][0]
    assert rec[key] == stored


def test_names_never_become_file_names(run_python, tmp_path):
    reg = tmp_path / "a" / "reg"
    names = ["../../x", "/tmp/abs_model_name", "a\u0000b", "q\"\\", "e\u001b"]
    out, _ = run_calls(run_python, reg, [("ml_save_model", json.dumps({"name": n})) for n in names] +
                       [("ml_load_model", json.dumps({"name": n})) for n in names])
    assert sorted(os.listdir(reg)) == ["index.json", "index.json.lock"]
    assert not (tmp_path / "x").exists() and not os.path.exists("/tmp/abs_model_name")
    assert [json.loads(o)["name"] for o in out] == names * 2
    assert '"name":"e\\u001b"' in out[4] and '"a\\u0000b"' in (reg / "index.json").read_text()
    assert set(json.loads((reg / "index.json").read_text())["entries"]) == set(names)


def test_two_processes_keep_every_record(run_python, tmp_path):
    code = ("import korvanth, sys\n"
            "for i in range(200):\n"
            "    korvanth._korv_call('ml_save_model', '{\"name\":\"m\"}')\n")
    import subprocess, sys
    import korvanth
    env = dict(os.environ, KORVANTH_REGISTRY_DIR=str(tmp_path),
               PYTHONPATH=os.path.dirname(os.path.abspath(korvanth.__file__)))
    procs = [subprocess.Popen([sys.executable, "-c", code], env=env) for _ in range(2)]
    assert all(p.wait(timeout=120) == 0 for p in procs)
    records = json.loads((tmp_path / "index.json").read_text())["entries"]["m"]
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
                                  '{"entries":{"m":[{"name":"m","version":4294967296,"kind":"k","created_ms":0,'
                                  '"metrics":{},"params":{},"payload":"","tags":[]}]}}',
                                  '{"entries":{"m":[["m",1,"k",-1,{},{},"",[]]]}}',
                                  '{"entries":{"m":[["m",1,"k",0,{"a":null},{},"",[]]]}}',
                                  '{"entries":{"m":[["m",1,"k",0,{},{"a":1},"",[]]]}}'])
def test_corrupt_index_is_reported_and_kept_aside(run_python, tmp_path, text):
    (tmp_path / "index.json").write_text(text, encoding="utf-8")
    out, err = run_calls(run_python, tmp_path, [("ml_load_model", '{"name":"m"}'), ("ml_save_model", '{"name":"m"}')])
    assert out == ['{"found":false}', '{"name":"m","version":1}']
    line = err.splitlines()[0]
    assert line.startswith(f"korvanth: model registry index at '{tmp_path / 'index.json'}' is corrupted (")
    assert "-- starting from an empty registry; the file was moved to '" in line
    aside = line.rsplit("'", 2)[1]
    assert open(aside, encoding="utf-8").read() == text
    assert len(json.loads((tmp_path / "index.json").read_text())["entries"]["m"]) == 1


@pytest.mark.parametrize("text,names", [
    ('[{}]', None),
    ('{"entries":{},"other":[1,2]}', None),
    ('{"entries":{"m":[["m",3,"k",5,{"a":1},{"p":"q"},"x",["t"]]]}}', {"m": 3}),
    ('{"entries":{"m":[["m",3,"k",-0,{"a":1},{"p":"q"},"x",["t"]]]}}', {"m": 3}),
    ('{"entries":{"m":[["m",1,"k",5,{},{},"x",[]]],"m":[["m",9,"k",5,{},{},"y",[]]]}}', {"m": 9}),
    ('{"entries":{"m":[["m",2,"a",0,{},{},"first",[]],["m",2,"b",0,{},{},"last",[]]]}}', {"m": 2}),
])
def test_valid_index_forms(run_python, tmp_path, text, names):
    (tmp_path / "index.json").write_text(text)
    out, err = run_calls(run_python, tmp_path, [("ml_load_model", '{"name":"m"}')])
    assert err == ""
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
