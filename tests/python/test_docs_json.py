"""The documentation records as `_docs_json` serves them."""
import json

import korvanth


def test_records_sorted_unique_and_shaped():
    text = korvanth._docs_json()
    recs = json.loads(text)
    assert recs, "records are registered at load"
    names = [r["name"].encode() for r in recs]
    assert names == sorted(names) and len(set(names)) == len(names)
    for r in recs:
        assert list(r) == ["name", "category", "file", "en", "fr", "params", "aliases"]
        for p in r["params"]:
            assert list(p) == ["name", "ty", "en", "fr"]
    # compact: re-encoding without spaces gives the same text
    assert json.dumps(recs, ensure_ascii=False, separators=(",", ":")) == text


def test_texts_are_written_raw_except_json_escapes():
    text = korvanth._docs_json()
    # accented letters and "/" stay as they are; apostrophes are not escaped
    assert "\\/" not in text and "\\u00e9" not in text and "\\'" not in text
    recs = {r["name"]: r for r in json.loads(text)}
    fr = "".join(r["fr"] for r in recs.values())
    assert any(ch in fr for ch in "éèà")


def test_signature():
    assert korvanth._docs_json.__text_signature__ == "()"
