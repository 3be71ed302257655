"""concat, to_records, to_json and to_csv."""
import json
import math
import os
import random

import pytest

import korvanth as k

NAN = float("nan")


def test_concat_kinds():
    num = k.KorvDFrame({"x": [1, 2]})
    txt = k.KorvDFrame({"x": ["3", "q"]})
    a = num.concat(txt)
    assert a.column_str("x") == ["1", "2", "3", ""] and a.select_dtypes("float64").columns() == ["x"]
    b = txt.concat(num)
    assert b.column("x") == ["3", "q", "1", "2"]
    c = k.KorvDFrame({"x": [1]}).concat(k.KorvDFrame({"y": ["u"]}))
    assert c.columns() == ["x", "y"] and c.values() == [["1", ""], ["", "u"]]
    bb = k.KorvDFrame({"f": [True]}).concat(k.KorvDFrame({"f": [False]}))
    assert bb.column("f") == [True, False]
    bn = k.KorvDFrame({"f": [True]}).concat(k.KorvDFrame({"f": [2.5]}))
    assert bn.column("f") == ["true", "2.5"]
    assert len(num.concat(num)) == 4
    with pytest.raises(TypeError, match="other"):
        num.concat(5)


def test_records_and_json():
    df = k.KorvDFrame({"b": [1, NAN], "a": ["x", ""], "c": [True, False]})
    rec = df.to_records()
    assert [list(r) for r in rec] == [["b", "a", "c"], ["b", "a", "c"]]
    assert rec[0] == {"b": 1.0, "a": "x", "c": True} and math.isnan(rec[1]["b"]) and rec[1]["a"] == ""
    assert df.to_dicts()[0] == rec[0]
    cases = [
        ((), '[{"a":"x","b":1.0,"c":true},{"a":"","b":null,"c":false}]'),
        (("records",), '[{"a":"x","b":1.0,"c":true},{"a":"","b":null,"c":false}]'),
        (("index",), '[{"a":"x","b":1.0,"c":true},{"a":"","b":null,"c":false}]'),
        (("COLUMNS",), '[{"a":"x","b":1.0,"c":true},{"a":"","b":null,"c":false}]'),
        (("columns",), '{"a":["x",""],"b":[1.0,null],"c":[true,false]}'),
    ]
    for args, want in cases:
        assert df.to_json(*args) == want
    nums = k.KorvDFrame({"v": [1e16, 0.1, 2, math.inf, -0.0, 1e-7]})
    assert nums.to_json("columns") == '{"v":[1e16,0.1,2.0,null,-0.0,1e-7]}'
    assert k.KorvDFrame({"s": ['q"\n\x01\u00e9']}).to_json() == '[{"s":"q\\"\\n\\u0001\u00e9"}]'
    empty = k.KorvDFrame({"a": [], "b": []})
    assert empty.to_json() == "[]" and empty.to_json("columns") == '{"a":[],"b":[]}'
    with pytest.raises(TypeError, match="orient"):
        df.to_json(None)


def test_to_csv_text(tmp_path):
    p = tmp_path / "o.csv"
    k.KorvDFrame({"x": [1, 2.5, NAN], "s": ["a,b", 'say "hi"', ""]}).to_csv(str(p))
    assert p.read_bytes() == b'x,s\n1,"a,b"\n2.5,"say ""hi"""\n,\n'
    k.KorvDFrame({"m": [NAN, 1]}).to_csv(str(p))
    assert p.read_bytes() == b'm\n""\n1\n'
    k.KorvDFrame({"b": [True, False]}).to_csv(str(p))
    assert p.read_text() == "b\ntrue\nfalse\n"


def test_to_csv_writes_numbers_exactly(tmp_path):
    # Values the cell text rounds (1e-9 of a whole number) or saturates are
    # written so that they read back unchanged.
    vals = [3.0000000001, 2.9999999999, 1e20, -1e20, 1e-10, 0.1 + 0.2, 123456789.125, 5e-324, 1.7976931348623157e308,
            -7.0, math.inf, -math.inf]
    p = tmp_path / "exact.csv"
    k.KorvDFrame({"v": vals}).to_csv(str(p))
    back = k.KorvDFrame.from_csv(str(p)).column("v")
    assert back == vals
    pd = pytest.importorskip("pandas")
    ref = pd.read_csv(p, float_precision="round_trip").v.tolist()
    assert ref[:10] == vals[:10]


def test_to_csv_round_trip_agrees_with_pandas(tmp_path):
    pd = pytest.importorskip("pandas")
    rng = random.Random(2)
    n = 5000
    data = {"f": [rng.uniform(-1e9, 1e9) for _ in range(n)], "t": [rng.choice(["a", "b,c", 'q"q', "x y"]) for _ in range(n)],
            "b": [rng.random() < 0.5 for _ in range(n)]}
    p = tmp_path / "rt.csv"
    k.KorvDFrame(data).to_csv(str(p))
    back = k.KorvDFrame.from_csv(str(p))
    assert back.column("f") == data["f"] and back.column("t") == data["t"] and back.column("b") == data["b"]
    ref = pd.read_csv(p, float_precision="round_trip")
    assert ref.f.tolist() == data["f"] and ref.t.tolist() == data["t"] and ref.b.tolist() == data["b"]


def test_to_csv_failures_leave_no_file(tmp_path):
    with pytest.raises(OSError, match=r"No such file or directory \(os error 2\)"):
        k.KorvDFrame({"a": [1]}).to_csv(str(tmp_path / "nope" / "o.csv"))
    assert not (tmp_path / "nope").exists()
    assert os.listdir(tmp_path) == []
    with pytest.raises(TypeError, match="path"):
        k.KorvDFrame({}).to_csv(1)


def test_to_csv_refused_write_keeps_old_file(tmp_path):
    target = tmp_path / "keep.csv"
    target.write_text("old\n")
    os.chmod(tmp_path, 0o500)
    try:
        if os.access(tmp_path, os.W_OK):
            pytest.skip("running as a user that writes anywhere")
        with pytest.raises(OSError):
            k.KorvDFrame({"a": [1]}).to_csv(str(target))
        assert target.read_text() == "old\n"
    finally:
        os.chmod(tmp_path, 0o700)
    assert sorted(os.listdir(tmp_path)) == ["keep.csv"]
