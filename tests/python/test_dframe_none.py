"""None in the Python lists and records a frame is made from is a missing
cell: NaN in a number column, which stays numeric, and the missing text in a
text column; checked against pandas built from the same data."""
import math

import pandas as pd
import pytest

import korvanth as k

DATA = {"v": [1.0, 2.0, None, 5.0], "s": ["a", None, "c", "d"], "n": [None, 3, None, 4],
        "all": [None, None, None, None]}


def records(data):
    n = len(next(iter(data.values())))
    return [{c: vals[i] for c, vals in data.items()} for i in range(n)]


def built(data):
    b = k.DFrameBuilder()
    for c, vals in data.items():
        b.column(c, vals)
    return b.build()


CONSTRUCTORS = [
    ("dict", lambda d: k.KorvDFrame(d)),
    ("records", lambda d: k.KorvDFrame.from_records(records(d))),
    ("pandas", lambda d: k.KorvDFrame.from_pandas(pd.DataFrame(d))),
    ("builder", built),
]


def same_cells(a, b):
    return all((isinstance(x, float) and math.isnan(x) and (y is None or (isinstance(y, float) and math.isnan(y))))
               or x == y for x, y in zip(a, b))


@pytest.mark.parametrize("name,make", CONSTRUCTORS)
def test_none_is_missing_as_pandas_reads_it(name, make):
    df = make(DATA)
    ref = pd.DataFrame(DATA)
    out = df.to_pandas()
    # numbers stay numbers; None is no text "None"
    assert out["v"].dtype.kind == "f" and out["n"].dtype.kind == "f"
    assert "None" not in df.column("s")
    assert out.isna().values.tolist() == ref.isna().values.tolist()
    assert [list(r) for r in df.isna().values()] == ref.isna().values.tolist()
    assert len(df.dropna()) == len(ref.dropna()) == 0
    assert len(df.dropna(subset=["v", "s"])) == len(ref.dropna(subset=["v", "s"])) == 2
    for c in ("v", "n"):
        assert same_cells(out[c].tolist(), ref[c].tolist()), (name, c)
    assert out["s"].tolist()[0] == "a" and out["s"].isna().tolist() == [False, True, False, False]


def test_a_frame_round_trips_through_pandas_with_its_missing_cells():
    df = k.KorvDFrame(DATA)
    back = k.KorvDFrame.from_pandas(df.to_pandas())
    assert back.to_pandas().isna().values.tolist() == pd.DataFrame(DATA).isna().values.tolist()
    assert back.column("s") == df.column("s")
    assert same_cells(back.column("v"), df.column("v"))
