"""Documentation records of the data-frame and dataset methods."""
import json
from collections import Counter

import korvanth

# Public KorvDFrame methods documented on purpose by no record of their own:
# the plain column getters, the two inclusive filters and the distinct count.
UNDOCUMENTED = {"column", "column_f64", "column_str", "filter_ge", "filter_le", "nunique"}


def _records():
    return json.loads(korvanth._docs_json())


def _frame_records():
    return {r["name"][len("KorvDFrame."):]: r for r in _records() if r["name"].startswith("KorvDFrame.")}


def test_every_public_frame_method_has_a_record_or_is_an_alias_of_one():
    recs = _frame_records()
    aliases = {a for r in recs.values() for a in r["aliases"]}
    public = {n for n in dir(korvanth.KorvDFrame) if not n.startswith("_")}
    missing = sorted(public - set(recs) - aliases - UNDOCUMENTED)
    assert missing == []
    # and no record documents a method the class does not have
    assert sorted(set(recs) - public) == []


def test_frame_aliases_reach_the_same_methods():
    recs = _frame_records()
    df = korvanth.KorvDFrame({"a": [3.0, 1.0, 1.0], "b": ["x", "y", "y"]})
    for name, r in recs.items():
        assert r["category"] == "data_method" and r["file"] == "canvas/dframe.md", name
        assert r["en"] and r["fr"] and r["params"] == [], name
        for a in r["aliases"]:
            assert hasattr(korvanth.KorvDFrame, a), (name, a)
    # a few aliases, called: each gives what its method gives
    cases = [
        ("iloc", "row_at", (-1,)),
        ("drop_duplicates", "dedupe", ()),
        ("to_records", "to_dicts", ()),
        ("isin", "is_in", ("b", ["y"])),
        ("filter_columns", "columns_like", ("^a$",)),
    ]
    for name, alias, args in cases:
        assert alias in recs[name]["aliases"]
        got, want = getattr(df, alias)(*args), getattr(df, name)(*args)
        if isinstance(want, korvanth.KorvDFrame):
            got, want = got.to_records(), want.to_records()
        assert got == want, (name, alias)


def test_category_and_page_counts():
    recs = _records()
    cats = Counter(r["category"] for r in recs)
    pages = Counter(r["file"] for r in recs)
    assert cats["data_method"] == 195 and cats["data"] == 3
    assert pages["canvas/dframe.md"] == 172 and pages["api/dataset.md"] == 3
    assert len(recs) == 438


def test_quoted_frame_and_dataset_records():
    recs = {r["name"]: r for r in _records()}
    assert recs["KorvDFrame.join_asof"]["aliases"] == ["merge_asof", "asof_join"]
    assert recs["KorvDFrame.isna"]["aliases"] == ["is_null", "isnull"]
    assert recs["KorvDFrame.memory_usage"]["aliases"] == ["estimated_size"]
    assert recs["KorvDFrame.query"]["aliases"] == ["filter"]
    assert recs["KorvDFrame.sort_values"]["en"] == "Sorts rows by one or more columns, lexicographic tie-break."
    assert recs["DFrameBuilder"]["fr"] == "Constructeur de dataframe chainable colonne par colonne."
    ds = {n: recs[n] for n in ("from_list", "par_stats", "into_chunks")}
    for n, r in ds.items():
        assert r["category"] == "data" and r["file"] == "api/dataset.md" and r["aliases"] == [], n
        assert hasattr(korvanth.Dataset, n), n
    assert ds["from_list"]["params"] == [{"name": "values", "ty": "list[float]", "en": "List of numeric values.",
                                          "fr": "Liste de valeurs numériques."}]
    assert ds["into_chunks"]["params"] == [{"name": "n", "ty": "int", "en": "Number of chunks to split into.",
                                            "fr": "Nombre de morceaux en lesquels diviser."}]
    assert ds["par_stats"]["params"] == []
