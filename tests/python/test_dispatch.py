import json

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
