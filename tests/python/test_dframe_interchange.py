"""Interchange with records, pandas and Table; HTML, markdown, info and sizes."""
import math
import sys

import pytest

import korvanth as k

NAN = float("nan")


def test_from_records():
    df = k.KorvDFrame.from_records([{"a": 1, "b": "x"}, {"b": "y", "c": True}, {"a": 2.5}])
    assert df.columns() == ["a", "b", "c"] and len(df) == 3
    a = df.column("a")
    assert a[0] == 1.0 and math.isnan(a[1]) and a[2] == 2.5
    assert df.column("b") == ["x", "y", ""]
    # The missing rows of a boolean column go through the text inference,
    # where the empty text reads as false.
    assert df.column("c") == [False, True, False]
    assert k.KorvDFrame.from_records([]).shape == (0, 0)
    for bad in ("ab", [1], [{"a": 1}, 5], [{1: 2}]):
        with pytest.raises(TypeError, match="records"):
            k.KorvDFrame.from_records(bad)


def test_pandas_round_trip():
    pd = pytest.importorskip("pandas")
    ref = pd.DataFrame({"n": [1.5, NAN, 3.0], "t": ["x", "", "z"], "b": [True, False, True], "i": [1, 2, 3]})
    df = k.KorvDFrame.from_pandas(ref)
    assert df.columns() == ["n", "t", "b", "i"]
    assert df.dtypes() == {"n": "float64", "t": "object", "b": "bool", "i": "float64"}
    back = df.to_pandas()
    assert list(back.columns) == ["n", "t", "b", "i"]
    assert [str(t) for t in back.dtypes] == ["float64", "object", "bool", "float64"]
    # The empty text is the frame's missing text (its isna and dropna say
    # so): pandas gets it as None, which it reads as missing too.
    pd.testing.assert_frame_equal(back, ref.astype({"i": "float64"}).replace({"t": {"": None}}))
    assert back.isna().values.tolist() == [list(r) for r in df.isna().values()]

    class NotAFrame:
        def to_dict(self, orient):
            return [orient]

    with pytest.raises(TypeError):
        k.KorvDFrame.from_pandas(NotAFrame())
    with pytest.raises(AttributeError):
        k.KorvDFrame.from_pandas(5)


def test_pandas_imported_only_when_asked(run_python):
    code = ("import sys, korvanth as k\n"
            "df = k.KorvDFrame({'a': [1]})\n"
            "df.query('a > 0'); df.sort_values('a'); df.to_json()\n"
            "print('pandas' in sys.modules)\n"
            "df.to_pandas()\n"
            "print('pandas' in sys.modules)\n")
    r = run_python(code)
    assert r.returncode == 0, r.stderr
    assert r.stdout.split() == ["False", "True"]


def test_to_table():
    t = k.KorvDFrame({"n": [1, NAN], "s": ["a", ""], "b": [True, False]}).to_table()
    assert isinstance(t, k.Table) and t.columns() == ["n", "s", "b"] and t.nrows == 2
    n = t.column("n")
    assert n[0] == 1.0 and math.isnan(n[1]) and t.column("s") == ["a", ""] and t.column("b") == [True, False]


def test_html_and_markdown():
    df = k.KorvDFrame({"a<b": [1, 2.5], "s": ["x&y", "it's \"q\""]})
    assert df.to_html() == (
        '<table border="1" class="dataframe">\n<thead><tr><th>a&lt;b</th><th>s</th></tr></thead>\n<tbody>\n'
        "<tr><td>1</td><td>x&amp;y</td></tr>\n<tr><td>2.5</td><td>it&#39;s &quot;q&quot;</td></tr>\n"
        "</tbody>\n</table>")
    md = k.KorvDFrame({"n": [1, NAN], "name": ["ab", "é|"]}).to_markdown()
    assert md == "| n | name |\n| - | ---- |\n| 1 | ab   |\n|   | é\\|  |\n"
    assert k.KorvDFrame({}).to_markdown() == "|\n|\n"


def test_info_sizes_and_glimpse(capsys):
    df = k.KorvDFrame({"n": [1, 2, 3], "s": ["ab", "", "c"], "flag": [True, False, True]})
    assert df.memory_usage() == {"n": 24, "s": 75, "flag": 3}
    assert df.estimated_size() == df.memory_usage()
    assert df.info() == ("KorvDFrame: 3 rows x 3 columns\n"
                         "  n                        float64\n"
                         "  s                        object\n"
                         "  flag                     bool\n"
                         "memory usage: 0.1 KB\n")
    assert k.KorvDFrame({}).info().endswith("memory usage: 0.0 KB\n")
    assert k.KorvDFrame({"x": [0.0] * 32}).info().endswith("memory usage: 0.2 KB\n")
    big = k.KorvDFrame({"v": [1e21, -0.0, NAN, 0.1, 2, 7]})
    assert big.glimpse() is None
    out = capsys.readouterr().out
    assert out == "Rows: 6\nColumns: 1\n$ v <float64> 1000000000000000000000, -0, NaN, 0.1, 2\n\n"
