"""Table construction, reading and CSV loading; Dataset and DatasetStats."""
import math

import pytest

import korvanth as k


def test_table_cells_and_views():
    t = k.Table({"a": [1, 2.5, True, "x"]})
    assert t.column("a") == [1.0, 2.5, True, "x"]
    assert t.column_str("a") == ["1", "2.5", "true", "x"]
    assert t.column_f64("a") == [1.0, 2.5, 1.0, 0.0]
    texts = ["3.5", " 3.5", "1e3", ".5", "5.", "NaN", "-inf", "1,000", ""]
    got = k.Table({"s": texts}).column_f64("s")
    want = [3.5, 0.0, 1000.0, 0.5, 5.0, math.nan, -math.inf, 0.0, 0.0]
    assert [("nan" if math.isnan(x) else x) for x in got] == [("nan" if math.isnan(x) else x) for x in want]
    nums = [(3.0, "3"), (1e20, "100000000000000000000"), (-1e19, "-10000000000000000000"), (1e-10, "0"),
            (1.5e-9, "0.0000000015"), (0.1, "0.1"), (math.nan, "NaN"), (-2.5, "-2.5"), (-0.0, "0"),
            (2.0000000001, "2"), (2.9999999999, "2.9999999999"), (-2.0000000001, "-2")]
    assert k.Table({"n": [n for n, _ in nums]}).column_str("n") == [s for _, s in nums]


def test_table_shape_records_and_select():
    t = k.Table({"a": [1, 2, 3], "b": ["x", "y", "z"]})
    assert (t.nrows, len(t), repr(t), t.column("b")) == (3, 3, "Table(3 rows x 2 cols)", ["x", "y", "z"])
    e = k.Table({})
    assert (len(e), repr(e), e.to_records()) == (0, "Table(0 rows x 0 cols)", [])
    two = k.Table({"a": [1, 2], "b": ["x", "y"]})
    assert two.to_records() == [{"a": 1.0, "b": "x"}, {"a": 2.0, "b": "y"}]
    assert list(two.to_records()[0]) == ["a", "b"]
    assert two.select(["b", "a"]).columns() == ["b", "a"]
    aa = two.select(["a", "a"])
    assert aa.columns() == ["a", "a"] and aa.to_records() == [{"a": 1.0}, {"a": 2.0}]
    s0 = two.select([])
    assert s0.columns() == [] and s0.nrows == 2
    assert two.head(0).nrows == 0 and two.head(0).column("a") == []
    assert two.head(9).to_records() == two.to_records()


def test_table_errors():
    t = k.Table({"a": [1]})
    cases = [
        (lambda: k.Table({"a": "abc"}), TypeError, "^Can't extract `str` to `Vec`$"),
        (lambda: k.Table({"a": [None]}), TypeError, "^Table cells must be int, float, str or bool$"),
        (lambda: k.Table({"a": [10 ** 400]}), TypeError, "^Table cells must be int, float, str or bool$"),
        (lambda: k.Table([1, 2]), TypeError, "^argument 'columns': 'list' object cannot be converted to 'PyDict'$"),
        (lambda: k.Table({1: [1]}), TypeError, "^'int' object cannot be converted to 'PyString'$"),
        (lambda: k.Table({"a": 5}), TypeError, "^'int' object cannot be converted to 'Sequence'$"),
        (lambda: k.Table({"a": [1, 2, 3], "b": ["x"]}), ValueError,
         "^column 'b' has 1 value, the table has 3 rows$"),
        (lambda: k.Table({"a": [1], "b": [], "c": [2]}), ValueError, "^column 'b' has 0 values, the table has 1 row$"),
        (lambda: t.select("a"), TypeError, "^argument 'names': Can't extract `str` to `Vec`$"),
        (lambda: t.select(["a", "zz"]), KeyError, "no column 'zz'"),
        (lambda: t.column("q"), KeyError, "no column 'q'"),
        (lambda: t.head(-1), OverflowError, None),
        (lambda: k.Table.from_csv(3), TypeError, "path"),
    ]
    for call, exc, msg in cases:
        with pytest.raises(exc, match=msg):
            call()


TABLE_CSV = [
    ("kinds", b"a,b\n1,x\n2,y\n", ["a", "b"], {"a": [1.0, 2.0], "b": ["x", "y"]}),
    ("blank lines are skipped", b"a\n1\n\n3\n", ["a"], {"a": [1.0, 3.0]}),
    ("empty field kept as text", b"a,b\n1,\n2,3\n", ["a", "b"], {"a": [1.0, 2.0], "b": ["", "3"]}),
    ("special numbers", b"a\n1\nnan\ninf\n", ["a"], None),
    ("booleans stay text", b"a\ntrue\nfalse\n", ["a"], {"a": ["true", "false"]}),
    ("quoted comma is text", b"a\n\"1,000\"\n", ["a"], {"a": ["1,000"]}),
    ("leading space is text", b"a\n 1\n", ["a"], {"a": [" 1"]}),
    ("header only", b"a,b\n", ["a", "b"], {"a": [], "b": []}),
    ("empty file", b"", [], {}),
    ("repeated header kept reachable", b"a,a\n1,2\n", ["a", "a.1"], {"a": [1.0], "a.1": [2.0]}),
]


@pytest.mark.parametrize("name,data,cols,want", TABLE_CSV, ids=[c[0] for c in TABLE_CSV])
def test_table_from_csv(tmp_path, name, data, cols, want):
    p = tmp_path / "t.csv"
    p.write_bytes(data)
    t = k.Table.from_csv(str(p))
    assert t.columns() == cols
    if want is None:
        v = t.column("a")
        assert v[0] == 1.0 and math.isnan(v[1]) and v[2] == math.inf
        return
    for c, vals in want.items():
        assert t.column(c) == vals
    if cols and not any(want.values()):
        assert repr(t) == f"Table(0 rows x {len(cols)} cols)"


def test_table_from_csv_errors(tmp_path):
    p = tmp_path / "bad.csv"
    p.write_bytes(b"a,b\n1,2,3\n")
    with pytest.raises(OSError, match=r"^cannot read '.*bad.csv': CSV error: record 1 \(line: 2, byte: 4\): "
                                      r"found record with 3 fields, but the previous record has 2 fields$"):
        k.Table.from_csv(str(p))
    with pytest.raises(OSError, match="No such file or directory"):
        k.Table.from_csv(str(tmp_path / "none.csv"))


def test_dataset():
    d = k.Dataset.from_list([1, 2, 3])
    assert (d.labels(), d.values(), len(d), repr(d)) == (["", "", ""], [1.0, 2.0, 3.0], 3, "Dataset(name=dataset, len=3)")
    assert k.Dataset.from_list([1, 2, 3], ["a"]).labels() == ["a", "", ""]
    assert k.Dataset.from_list([1], ["a", "b"]).labels() == ["a"]
    assert k.Dataset.from_list([True, 2]).values() == [1.0, 2.0]
    with pytest.raises(TypeError, match="^argument 'values': Can't extract `str` to `Vec`$"):
        k.Dataset.from_list("123")
    five = k.Dataset.from_list([1, 2, 3, 4, 5], list("abcde"))
    cases = [(2, [3, 2]), (4, [2, 2, 1]), (10, [1, 1, 1, 1, 1]), (0, []), (2 ** 64 - 1, [1, 1, 1, 1, 1])]
    for n, sizes in cases:
        chunks = five.into_chunks(n)
        assert [len(c) for c in chunks] == sizes
        assert [repr(c).split(",")[0] for c in chunks] == [f"Dataset(name=chunk_{i}" for i in range(len(sizes))]
    assert five.into_chunks(2)[1].labels() == ["d", "e"]
    assert k.Dataset.from_list([]).into_chunks(3) == []
    with pytest.raises(OverflowError):
        five.into_chunks(-1)
    with pytest.raises(TypeError, match="^No constructor defined$"):
        k.Dataset()


def test_dataset_stats():
    s = k.Dataset.from_list([1, 2, 3]).par_stats()
    assert (s.min, s.max, s.mean, s.std_dev, s.sum, s.count) == (1.0, 3.0, 2.0, 1.0, 6.0, 3)
    assert repr(s) == "DatasetStats(min=1.0000, max=3.0000, mean=2.0000, std_dev=1.0000, count=3)"
    e = k.Dataset.from_list([]).par_stats()
    assert (e.sum, e.count) == (0.0, 0) and all(math.isnan(x) for x in (e.min, e.max, e.mean, e.std_dev))
    one = k.Dataset.from_list([5]).par_stats()
    assert (one.min, one.max, one.mean, one.count) == (5.0, 5.0, 5.0, 1) and math.isnan(one.std_dev)
    n = k.Dataset.from_list([1, float("nan"), 3]).par_stats()
    assert (n.min, n.max, n.count) == (1.0, 3.0, 3) and all(math.isnan(x) for x in (n.sum, n.mean, n.std_dev))
    assert "NaN" in repr(n)
    with pytest.raises(TypeError, match="^No constructor defined$"):
        k.DatasetStats()


def test_dataset_stats_large_agrees_with_numpy():
    np = pytest.importorskip("numpy")
    rng = np.random.default_rng(1)
    v = rng.normal(10, 3, 300_000)
    s = k.Dataset.from_list(v.tolist()).par_stats()
    assert s.count == v.size and s.min == v.min() and s.max == v.max()
    assert math.isclose(s.sum, v.sum(), rel_tol=1e-12)
    assert math.isclose(s.std_dev, v.std(ddof=1), rel_tol=1e-10)
