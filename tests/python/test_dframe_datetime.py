"""KorvDFrame to_datetime and the dt_ methods, beside Python's datetime and
pandas where both read the same texts."""
import calendar
import datetime as dt
import math
import random

import pytest

import korvanth as zk

nan = float("nan")


def parse(texts):
    return zk.KorvDFrame({"t": texts}).to_datetime("t").column("t")


@pytest.mark.parametrize("text,want", [
    ("1970-01-01", 0.0),
    ("2024-02-29", calendar.timegm((2024, 2, 29, 0, 0, 0))),
    ("2024-03-10T12:30:15.5", calendar.timegm((2024, 3, 10, 12, 30, 15)) + 0.5),
    ("  2001-9-9 1:46:40 ", 1000000000.0),
    ("1969-12-31 23:59:59", -1.0),
    ("+2020-01-02 7", calendar.timegm((2020, 1, 2, 7, 0, 0))),
    ("2020-01-02 7:05", calendar.timegm((2020, 1, 2, 7, 5, 0))),
    ("0024-01-01", calendar.timegm((24, 1, 1, 0, 0, 0))),
    ("2020-01-01 25:00", calendar.timegm((2020, 1, 2, 1, 0, 0))),   # times are not limited
])
def test_reads(text, want):
    assert parse([text]) == [want]


@pytest.mark.parametrize("text", [
    "", "   ", "2020-01", "2020/01/02", "-2020-01-01", "2020-01-02T", "2020-01-02 10:00Z", "2020-01-02 10:00:00 +01",
    "2020-13-01", "2021-02-29", "2020-04-31", "2020-00-10", "2020-01-00", "2020-01-02-03", "x-1-1",
    "99999999999999999999-01-01", "292277026597-01-01", "9223372036854775807-01-01", "2020-01-02 1:-5",
])
def test_missing(text):
    assert math.isnan(parse([text])[0])


DATES_NOT_READ = [
    # texts, line on stderr (None: no line)
    (["2024-03-10", "", "  ", "2024-03-10 10:00:nan"], None),  # missing values and a NaN second are read
    (["2024-03-10", "19-Sep-03", "", "20-Sep-03"], '2 of 4 texts in column \'t\' did not read as a date and are NaN; '
     'the first is "19-Sep-03" in row 1'),
    (["x\ny"] + ["2024-02-30"] * 3, '4 of 4 texts in column \'t\' did not read as a date and are NaN; '
     'the first is "x\\ny" in row 0'),
    (["é" * 300], '1 of 1 texts in column \'t\' did not read as a date and are NaN; the first is "' + "é" * 200 +
     '\u2026" (cut to its first 200 characters of 600 bytes) in row 0'),
    ([2024.0, nan], '1 of 2 texts in column \'t\' did not read as a date and are NaN; the first is "2024" in row 0'),
]


@pytest.mark.parametrize("texts,line", DATES_NOT_READ)
def test_texts_that_do_not_read_are_told_once(capfd, texts, line):
    parse(texts)
    err = capfd.readouterr().err
    if line is None:
        assert err == ""
    else:
        assert err == ("korvanth: to_datetime: " + line +
                       " (dates are read as year-month-day, such as 2024-03-10 or 2024-03-10 12:30:15)\n")


def test_matplotlib_sample_dates_are_told(capfd):
    import pathlib
    msft = pathlib.Path("/usr/share/matplotlib/mpl-data/sample_data/msft.csv")
    if not msft.exists():
        pytest.skip("matplotlib's sample data is not installed")
    df = zk.KorvDFrame.from_csv(str(msft)).to_datetime("Date")
    assert all(math.isnan(x) for x in df.column("Date"))
    err = capfd.readouterr().err
    assert err.startswith(f"korvanth: to_datetime: {len(df)} of {len(df)} texts in column 'Date' did not read as a "
                          "date and are NaN; the first is \"19-Sep-03\" in row 0 ")
    assert err.count("\n") == 1


def test_kinds_and_errors():
    assert all(math.isnan(x) for x in zk.KorvDFrame({"t": [1.0, nan]}).to_datetime("t").column("t"))
    with pytest.raises(KeyError, match="no column 'x'"):
        zk.KorvDFrame({"t": ["a"]}).to_datetime("x")


def test_fields_against_python_datetime():
    rnd = random.Random(3)
    xs = [rnd.uniform(-4e9, 8e9) for _ in range(2000)] + [0.0, -0.5, 951782400.0, 68256000.0]
    f = zk.KorvDFrame({"x": xs})
    fields = {m: f.__getattribute__("dt_" + m)("x").column("x_" + m)
              for m in ("year", "month", "day", "hour", "minute", "second", "weekday", "dayofyear", "quarter")}
    epoch = dt.datetime(1970, 1, 1)
    for i, x in enumerate(xs):
        d = epoch + dt.timedelta(seconds=math.floor(x))
        want = {"year": d.year, "month": d.month, "day": d.day, "hour": d.hour, "minute": d.minute,
                "second": d.second, "weekday": d.weekday(), "dayofyear": d.timetuple().tm_yday,
                "quarter": (d.month - 1) // 3 + 1}
        assert {k: v[i] for k, v in fields.items()} == want, x


def test_roundings_units_and_offsets():
    f = zk.KorvDFrame({"x": [-30.0, 90.0, 5400.0, nan, math.inf]})
    assert f.dt_floor("x", "m").column("x_floor_m")[:3] == [-60.0, 60.0, 5400.0]
    assert f.dt_ceil("x", "minute").column("x_ceil_minute")[:3] == [0.0, 120.0, 5400.0]
    assert f.dt_round("x", "h").column("x_round_h")[:3] == [-0.0, 0.0, 7200.0]
    assert math.isnan(f.dt_round("x", "d").column("x_round_d")[3])
    assert f.dt_floor("x", "s").column("x_floor_s")[4] == math.inf
    assert f.dt_add_seconds("x", 10).column("x_shifted")[:3] == [-20.0, 100.0, 5410.0]
    for bad in ("sec", "hours", "M", ""):
        with pytest.raises(ValueError, match=f"unsupported unit '{bad}', expected second/minute/hour/day"):
            f.dt_floor("missing", bad)
    with pytest.raises(TypeError, match="seconds"):
        f.dt_add_seconds("x", "ten")


def test_agrees_with_pandas():
    pd = pytest.importorskip("pandas")
    rnd = random.Random(8)
    texts = [f"{rnd.randint(1900, 2100):04d}-{rnd.randint(1, 12):02d}-{rnd.randint(1, 28):02d} "
             f"{rnd.randint(0, 23):02d}:{rnd.randint(0, 59):02d}:{rnd.randint(0, 59):02d}" for _ in range(500)]
    got = parse(texts)
    want = list((pd.to_datetime(pd.Series(texts)) - pd.Timestamp("1970-01-01")).dt.total_seconds())
    assert got == want
