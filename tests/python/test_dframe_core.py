"""KorvDFrame construction, accessors, DFrameBuilder and CSV input."""
import math
import pathlib

import pytest

import korvanth as k


def same(a, b):
    """Cell lists equal, NaN equal to NaN."""
    assert len(a) == len(b), (a, b)
    for x, y in zip(a, b):
        if isinstance(x, float) and math.isnan(x):
            assert isinstance(y, float) and math.isnan(y), (a, b)
        else:
            assert x == y and type(x) is type(y), (a, b)


def test_shape_and_repr():
    cases = [
        ({}, 0, (0, 0), 0, True, "KorvDFrame(0 rows x 0 cols)", []),
        ({"a": [1, 2, 3], "b": ["x", "y", "z"]}, 3, (3, 2), 6, False, "KorvDFrame(3 rows x 2 cols)", None),
        ({"a": []}, 0, (0, 1), 0, True, "KorvDFrame(0 rows x 1 cols)", []),
    ]
    for cols, n, shape, size, empty, rep, values in cases:
        df = k.KorvDFrame(cols)
        assert (len(df), df.shape, df.size, df.empty, df.ndim, repr(df)) == (n, shape, size, empty, 2, rep)
        if values is not None:
            assert df.values() == values


def test_list_conversion_rules():
    nan = float("nan")
    cases = [
        ([], []),
        ([True, False], [True, False]),
        ([True, 2], [1.0, 2.0]),
        ([1, "2"], [1.0, 2.0]),
        # None is a missing cell: NaN among numbers, the missing text among texts
        ([1, None], [1.0, nan]),
        ([None, None], [nan, nan]),
        ([True, None], [1.0, nan]),
        (["x", None, 2], ["x", "", "2"]),
        ([1.5, "x"], ["1.5", "x"]),
        (["TRUE", "", "false"], [True, False, False]),
        (["tRuE", "FaLsE"], [True, False]),
        # One byte off a flag word is a text: the case bit of a non-letter
        # must not pass for a letter's.
        (["true", "tru"], ["true", "tru"]),
        (["true", "truee"], ["true", "truee"]),
        (["true", "\x14rue"], ["true", "\x14rue"]),
        (["false", "fals\x05"], ["false", "fals\x05"]),
        (["true", "true "], ["true", "true "]),
        (["", ""], [nan, nan]),
        ([" 1"], [" 1"]),
        (["1e3", "-inf", "NaN"], [1000.0, -math.inf, nan]),
    ]
    for items, want in cases:
        same(k.KorvDFrame({"c": items}).column("c"), want)


def test_str_that_raises_becomes_empty_text():
    class Bad:
        def __str__(self):
            raise RuntimeError("no")

    assert k.KorvDFrame({"c": [Bad(), "x"]}).column("c") == ["", "x"]


@pytest.mark.parametrize("make,error", [
    (lambda: k.KorvDFrame({"a": [1, 2, 3], "b": ["x"]}), "column 'b' has 1 value, the frame has 3 rows"),
    (lambda: k.KorvDFrame({"a": [1], "b": [1, 2]}), "column 'b' has 2 values, the frame has 1 row"),
    (lambda: k.KorvDFrame({"a": [], "b": [True]}), "column 'b' has 1 value, the frame has 0 rows"),
    (lambda: k.DFrameBuilder().column("a", [1, 2]).column("b", ["x"]).build(),
     "column 'b' has 1 value, the frame has 2 rows"),
])
def test_columns_of_another_length_are_refused(make, error):
    # A frame holds one value per row in every column, as pandas does.
    with pytest.raises(ValueError) as e:
        make()
    assert str(e.value) == error


def test_item_access_and_errors():
    df = k.KorvDFrame({"a": [1, 2], "b": ["x", "y"]})
    assert df["a"] == [1.0, 2.0]
    sub = df[["b", "a"]]
    assert sub.columns() == ["b", "a"] and sub.values() == [["x", 1.0], ["y", 2.0]]
    assert df[("a",)].columns() == ["a"]
    with pytest.raises(KeyError, match="no column 'missing'"):
        df["missing"]
    with pytest.raises(KeyError, match="no column 'zz'"):
        df[["a", "zz"]]
    for bad in (3, None, [1, "a"]):
        with pytest.raises(TypeError, match=r"expected str or list\[str\]"):
            df[bad]
    with pytest.raises(TypeError, match="columns"):
        k.KorvDFrame([1, 2])
    with pytest.raises(TypeError):
        k.KorvDFrame({"a": "abc"})
    with pytest.raises(TypeError):
        k.KorvDFrame({1: [1]})
    for meth in ("column", "column_f64", "column_str"):
        with pytest.raises(KeyError, match="no column 'q'"):
            getattr(df, meth)("q")
        with pytest.raises(TypeError, match="name"):
            getattr(df, meth)(5)


def test_typed_column_views():
    df = k.KorvDFrame({"n": [1.0, 2.5, float("nan")], "t": ["1", "", "x"], "b": [True, False, True]})
    assert df.column_str("n") == ["1", "2.5", ""]
    same(df.column_f64("t"), [1.0, float("nan"), float("nan")])
    assert df.column_f64("b") == [1.0, 0.0, 1.0]
    assert df.column_str("b") == ["true", "false", "true"]
    assert df.column(name="t") == ["1", "", "x"]


def test_number_texts():
    cases = [(3.0, "3"), (-0.0, "0"), (1e-10, "0"), (3.0000000001, "3"), (2.9999999999, "2.9999999999"),
             (0.5, "0.5"), (float("inf"), "inf"), (1e20, "100000000000000000000")]
    df = k.KorvDFrame({"x": [c[0] for c in cases]})
    assert df.column_str("x") == [c[1] for c in cases]


def test_builder():
    b = k.DFrameBuilder()
    assert b.column("a", [1]) is b
    df = b.column("b", [2, 5]).column("a", [3, 4]).build()
    assert df.columns() == ["a", "b"] and df.column("a") == [3.0, 4.0] and len(df) == 2
    assert k.DFrameBuilder().build().shape == (0, 0)
    # The builder keeps growing after a build; earlier frames keep their columns.
    first = b.build()
    b.column("c", ["z", "w"])
    assert first.columns() == ["a", "b"] and b.build().columns() == ["a", "b", "c"]
    with pytest.raises(TypeError, match="name"):
        b.column(1, [1])
    with pytest.raises(TypeError):
        b.column("d", "abc")
    assert b.build().columns() == ["a", "b", "c"]
    with pytest.raises(TypeError):
        k.DFrameBuilder(1)


def test_copy_is_equal_and_independent():
    df = k.KorvDFrame({"a": [1, 2], "b": ["x", "y"]})
    c = df.copy()
    del df
    assert c.columns() == ["a", "b"] and c.values() == [[1.0, "x"], [2.0, "y"]]


# --- CSV input -------------------------------------------------------------

CSV_CASES = [
    # name, bytes, columns, rows
    ("empty file", b"", [], []),
    ("line feeds only", b"\n\n\n", [], []),
    ("header only", b"a,b\n", ["a", "b"], []),
    ("header then blank lines", b"a,b\n\n\n", ["a", "b"], []),
    ("short lines (split road)", b"a,b\n1\n2,3\n\n", ["a", "b"], [[1.0, float("nan")], [2.0, 3.0]]),
    ("blank data line is a row of missing", b"a,b\n1,x\n\n2,y\n", ["a", "b"], [[1.0, "x"], [float("nan"), ""], [2.0, "y"]]),
    ("crlf on the split road", b"a,b\r\n1,x\r\n2,y\r\n", ["a", "b"], [[1.0, "x"], [2.0, "y"]]),
    ("crlf on the reader road", b"a,b\r\n1,\"x\"\r\n2,y\r\n", ["a", "b"], [[1.0, "x"], [2.0, "y"]]),
    ("reader road skips blank lines", b"a,b\n1,\"x,1\"\n\n2,y\n", ["a", "b"], [[1.0, "x,1"], [2.0, "y"]]),
    ("bare cr: one header line on the split road", b"a\r1\r2", ["a\r1\r2"], []),
    ("bare cr: records on the reader road", b"a\r1\r\"2\"", ["a"], [[1.0], [2.0]]),
    ("crlf crlf ends in a row of missing", b"a,b\r\n1,2\r\n\r\n", ["a", "b"], [[1.0, 2.0], [float("nan"), float("nan")]]),
    ("bom kept on the split road", b"\xef\xbb\xbfa\n1\n", ["\ufeffa"], [[1.0]]),
    ("bom dropped on the reader road", b"\xef\xbb\xbfa\n\"1\"\n", ["a"], [[1.0]]),
    ("space before a digit is text", b"a\n 1\n2\n", ["a"], [[" 1"], ["2"]]),
    ("booleans", b"a\nTrue\n\nfalse\n", ["a"], [[True], [False], [False]]),
    ("flags in any case", b"a,b\ntRuE,1\nFALSE,2\n", ["a", "b"], [[True, 1.0], [False, 2.0]]),
    ("a near-flag makes the column text", b"a\ntrue\ntrue \n", ["a"], [["true"], ["true "]]),
    ("empty header", b"\n1\n", [""], [[1.0]]),
    ("trailing comma header", b"a,\n1,2\n", ["a", ""], [[1.0, 2.0]]),
]


@pytest.mark.parametrize("name,data,cols,rows", CSV_CASES, ids=[c[0] for c in CSV_CASES])
def test_from_csv_cases(tmp_path, name, data, cols, rows):
    p = tmp_path / "f.csv"
    p.write_bytes(data)
    df = k.KorvDFrame.from_csv(str(p))
    assert df.columns() == cols
    assert len(df) == len(rows)
    for got, want in zip(df.values(), rows):
        same(got, want)


def test_from_csv_errors(tmp_path):
    cases = [
        (b"a,b\n1,2\n\"3\"\n",
         "CSV error: record 2 (line: 3, byte: 8): found record with 1 fields, but the previous record has 2 fields"),
        (b"a,\"b\"\n1,\xff\n",
         "CSV parse error: record 1 (line 2, field: 1, byte: 6): invalid utf-8: invalid UTF-8 in field 1 near byte index 0"),
    ]
    # Bytes that are not UTF-8 fail both roads and both readers alike, with
    # the same words: a file with no quote in it takes the split road.
    split = [
        (b"a\nx\xffy\n", "record 1 (line 2, field: 0, byte: 2): invalid utf-8: invalid UTF-8 in field 0 near byte index 1"),
        (b"a,b\n1,2\n3,ab\xc3\n", "record 2 (line 3, field: 1, byte: 8): invalid utf-8: invalid UTF-8 in field 1 near byte index 2"),
        (b"a,b\xe9\n1,2\n", "record 0 (line 1, field: 1, byte: 0): invalid utf-8: invalid UTF-8 in field 1 near byte index 1"),
        # UTF-16 with its byte-order mark
        ("a,b\n1,2\n".encode("utf-16"), "record 0 (line 1, field: 0, byte: 0): invalid utf-8: invalid UTF-8 in field 0 near byte index 0"),
        # an overlong form and a surrogate are no UTF-8 either
        (b"a\n\xc0\xaf\n", "record 1 (line 2, field: 0, byte: 2): invalid utf-8: invalid UTF-8 in field 0 near byte index 0"),
        (b"a\nok\n\xed\xa0\x80\n", "record 2 (line 3, field: 0, byte: 5): invalid utf-8: invalid UTF-8 in field 0 near byte index 0"),
    ]
    for data, msg in split:
        p = tmp_path / "bad.csv"
        p.write_bytes(data)
        for read in (k.KorvDFrame.from_csv, k.Table.from_csv):
            with pytest.raises(OSError) as e:
                read(str(p))
            assert str(e.value) == f"cannot read '{p}': CSV parse error: " + msg, read
    for data, msg in cases:
        p = tmp_path / "bad.csv"
        p.write_bytes(data)
        with pytest.raises(OSError) as e:
            k.KorvDFrame.from_csv(str(p))
        assert str(e.value) == f"cannot read '{p}': " + msg
    with pytest.raises(OSError, match=r"No such file or directory \(os error 2\)$"):
        k.KorvDFrame.from_csv(str(tmp_path / "nope.csv"))
    with pytest.raises(OSError, match=r"\(os error 21\)$"):
        k.KorvDFrame.from_csv(str(tmp_path))
    with pytest.raises(TypeError, match="path"):
        k.KorvDFrame.from_csv(5)


ROWS = [f"{i},{i % 5}\n" for i in range(60_000)]


@pytest.mark.parametrize("data,error", [
    (b"a,b\n1\n2,3,4\n", "line 3 has 3 fields, the header has 2 fields"),
    (b"a,b\r\n1,2\r\n3,4,\r\n", "line 3 has 3 fields, the header has 2 fields"),
    (b"\n1,2\n", "line 2 has 2 fields, the header has 1 field"),
    # the first such line of the file, whichever block of rows reads it
    (("a,b\n" + "".join(ROWS[:40_000]) + "7,8,9\n" + "".join(ROWS[40_000:]) + "1,2,3,4\n").encode(),
     "line 40002 has 3 fields, the header has 2 fields"),
    # no line is a comment: a '#' header is a header of one column
    (b"# source: somewhere\nDate,IBM\n1990-01-01,10.9\n",
     "line 2 has 2 fields, the header has 1 field (the header is line 1, which starts with '#')"),
])
def test_a_line_with_more_fields_than_the_header_is_refused(tmp_path, data, error):
    # Its extra fields would belong to no column: the load fails rather than drop them.
    p = tmp_path / "long.csv"
    p.write_bytes(data)
    with pytest.raises(ValueError) as e:
        k.KorvDFrame.from_csv(str(p))
    assert str(e.value) == error


def test_a_commented_sample_file_is_refused_with_its_line(tmp_path):
    stocks = pathlib.Path("/usr/share/matplotlib/mpl-data/sample_data/Stocks.csv")
    if not stocks.exists():
        pytest.skip("matplotlib's sample data is not installed")
    with pytest.raises(ValueError, match=r"^line 2 has 11 fields, the header has 1 field \(the header is line 1"):
        k.KorvDFrame.from_csv(str(stocks))
    # Without its comment line every column loads.
    body = tmp_path / "stocks.csv"
    body.write_bytes(b"".join(stocks.read_bytes().splitlines(keepends=True)[1:]))
    df = k.KorvDFrame.from_csv(str(body))
    assert df.shape == (524, 11) and df.columns()[:3] == ["Date", "IBM", "AAPL"]
    assert df.dtypes()["IBM"] == "float64"


def test_from_csv_rows_across_read_pieces_and_blocks(tmp_path):
    # Large enough to be read in pieces and cut into blocks of bytes: lines
    # straddle every cut, one line is longer than a block, and each number is
    # read exactly as Python reads it.
    import random
    rng = random.Random(11)
    forms = [lambda: repr(rng.gauss(0, 1)), lambda: repr(rng.random() * 10.0 ** rng.randint(-40, 40)),
             lambda: str(rng.randint(-10**20, 10**20)), lambda: f"{rng.random():.25f}", lambda: f"{rng.random():.4E}",
             lambda: "-0", lambda: "1.", lambda: ".5e-3", lambda: "+7", lambda: "inf", lambda: "-NaN", lambda: ""]
    xs, names, lines = [], [], ["x,name,flag"]
    for i in range(260_000):
        x = rng.choice(forms)()
        name = "z" * 9_000_000 if i == 130_000 else rng.choice(["", "ab", "c" * rng.randint(0, 90)])
        xs.append(x)
        names.append(name)
        lines.append(f"{x},{name},{rng.choice(['true', 'FALSE', ''])}")
    p = tmp_path / "big.csv"
    p.write_text("\r\n".join(lines) + "\r\n")
    assert p.stat().st_size > 16 << 20
    df = k.KorvDFrame.from_csv(str(p))
    assert df.shape == (len(xs), 3)
    assert df.dtypes() == {"x": "float64", "name": "object", "flag": "bool"}
    same(df.column("x"), [float(x) if x else float("nan") for x in xs])
    assert df.column("name") == names
    # A late line with a field no number reads makes the column text again.
    p.write_text("\n".join(lines) + "\n1e5x,,\n")
    df = k.KorvDFrame.from_csv(str(p))
    assert df.dtypes()["x"] == "object"
    assert df.column("x") == xs + ["1e5x"]


def test_from_csv_names_the_first_bytes_that_are_not_utf8_whichever_block_holds_them(tmp_path):
    import random
    rng = random.Random(5)
    rows = [f"{i},{'é' * rng.randint(0, 40)}\n".encode() for i in range(60_000)]
    rows[41_000] = b"41000,ok\xff\n"
    rows[55_000] = b"\xfe,x\n"
    data = b"n,s\n" + b"".join(rows)
    p = tmp_path / "late.csv"
    p.write_bytes(data)
    at = len(b"n,s\n" + b"".join(rows[:41_000]))
    want = (f"cannot read '{p}': CSV parse error: record 41001 (line 41002, field: 1, byte: {at}): invalid utf-8: "
            "invalid UTF-8 in field 1 near byte index 2")
    for read in (k.KorvDFrame.from_csv, k.Table.from_csv):
        with pytest.raises(OSError) as e:
            read(str(p))
        assert str(e.value) == want
    # Random bytes are refused, not loaded.
    noise = random.Random(3)
    p.write_bytes(bytes(noise.randrange(256) for _ in range(5000)))
    for read in (k.KorvDFrame.from_csv, k.Table.from_csv):
        with pytest.raises(OSError, match="^cannot read '.*': CSV (parse )?error: "):
            read(str(p))


def test_from_csv_repeated_header_keeps_both(tmp_path):
    # Both roads keep every column reachable; the later one gets a suffix.
    for data in (b"a,b,a\n1,2,3\n", b"a,b,\"a\"\n1,2,3\n"):
        p = tmp_path / "dup.csv"
        p.write_bytes(data)
        df = k.KorvDFrame.from_csv(str(p))
        assert df.columns() == ["a", "b", "a.1"]
        assert df.values() == [[1.0, 2.0, 3.0]]


HEADER_NAMES = [
    # header, names both readers give
    ("a,a,a", ["a", "a.1", "a.2"]),
    # a name the header holds already is skipped by the repeat, and keeps its place
    ("a,a.1,a", ["a", "a.1", "a.2"]),
    ("a,a,a.1", ["a", "a.2", "a.1"]),
    ("a,a.2,a,a,a.1", ["a", "a.2", "a.3", "a.4", "a.1"]),
    ("a.1,a.1,a,a", ["a.1", "a.1.1", "a", "a.2"]),
    (",,,.1", ["", ".2", ".3", ".1"]),
    ("b,a,b,a,b", ["b", "a", "b.1", "a.1", "b.2"]),
    (",".join(["x"] * 5000 + [f"x.{i}" for i in range(1, 5000, 2)] + ["x"] * 3),
     ["x"] + [f"x.{i}" for i in range(2, 5000, 2)] + [f"x.{i}" for i in range(5000, 7500)]
     + [f"x.{i}" for i in range(1, 5000, 2)] + ["x.7500", "x.7501", "x.7502"]),
    # 20,000 empty names: one pass over the names, not one per repeat
    ("," * 19999, [""] + [f".{i}" for i in range(1, 20000)]),
]


@pytest.mark.parametrize("header,names", HEADER_NAMES, ids=[h[:20] for h, _ in HEADER_NAMES])
def test_repeated_header_names_are_the_same_in_both_readers(tmp_path, header, names):
    width = header.count(",") + 1
    row = ",".join(str(i) for i in range(width))
    p = tmp_path / "h.csv"
    for road in (row, '"0"' + row[1:]):  # split road, reader road
        p.write_text(header + "\n" + road + "\n")
        df = k.KorvDFrame.from_csv(str(p))
        assert df.columns() == names
        assert df.values() == [[float(i) for i in range(width)]]
        assert k.Table.from_csv(str(p)).columns() == names


def test_from_csv_agrees_with_pandas(tmp_path):
    pd = pytest.importorskip("pandas")
    import random
    rng = random.Random(7)
    lines = ["id,x,name,flag,dup,dup"]
    for i in range(3000):
        x = "" if i % 17 == 0 else repr(rng.uniform(-1e6, 1e6))
        name = "" if i % 23 == 0 else rng.choice(["alpha", "beta", "gamma,delta", 'q"uote'])
        if "," in name or '"' in name:
            name = '"' + name.replace('"', '""') + '"'
        lines.append(f"{i},{x},{name},{rng.choice(['true', 'false'])},{i % 5},{i % 7}")
    p = tmp_path / "mix.csv"
    p.write_text("\n".join(lines) + "\n")
    df = k.KorvDFrame.from_csv(str(p))
    ref = pd.read_csv(p, keep_default_na=False, na_values=[""], float_precision="round_trip")
    assert df.columns() == list(ref.columns)
    for c in ["id", "x", "dup", "dup.1"]:
        same(df.column(c), [float(v) for v in ref[c]])
    assert df.column("flag") == [bool(v) for v in ref["flag"]]
    assert df.column("name") == ["" if isinstance(v, float) else v for v in ref["name"]]


def test_from_csv_large_split_road(tmp_path):
    n = 120_000
    p = tmp_path / "big.csv"
    p.write_text("a,b\n" + "".join(f"{i},{i * 0.5}\n" for i in range(n)))
    df = k.KorvDFrame.from_csv(str(p))
    assert len(df) == n
    a = df.column("a")
    b = df.column("b")
    assert a[::9973] == [float(i) for i in range(0, n, 9973)]
    assert b[-1] == (n - 1) * 0.5


@pytest.mark.parametrize("where", ["first", "middle", "last"])
def test_from_csv_one_quoted_field_anywhere_is_unquoted(tmp_path, where):
    # The quote check runs with the line count, block by block: a single
    # quoted field in any block still takes the reader that knows quotes.
    n = 200_000
    rows = [[str(i), f"t{i % 7}"] for i in range(n)]
    at = {"first": 0, "middle": n // 2, "last": n - 1}[where]
    rows[at][1] = '"x,""y"""'
    p = tmp_path / "q.csv"
    p.write_text("a,b\n" + "".join(",".join(r) + "\n" for r in rows))
    assert p.stat().st_size > 1 << 20  # several blocks
    df = k.KorvDFrame.from_csv(str(p))
    assert df.shape == (n, 2)
    b = df.column("b")
    assert b[at] == 'x,"y"'
    assert b[at - 1 if at else 1] != 'x,"y"'
    assert df.column("a")[-1] == float(n - 1)
