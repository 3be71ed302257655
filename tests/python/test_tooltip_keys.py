"""Every capitalised data-kv-<Key> a page writes is listed in its kvKeys, so
that the page script can show the key as written after the HTML parser has
lower-cased the attribute name."""
import json
import re

import pytest

import korvanth

TREE = {"labels": ["Fruit", "apple", "pear", "R&D", "kale"], "values": [0, 30, 20, 0, 25],
        "parents": ["", "Fruit", "Fruit", "", "R&D"], "comparisons": [1, 25, 25, 20, 12]}
BOXES = {"labels": ["A", "B"], "series_names": ["s1", "s2"],
         "series": [[1, 2, 3, 4, 5, 6, 7, 8, 30], [2, 3, 4, 5, 6, 7, 8, 9, 10]]}
BARS = {"labels": ["a", "b"], "series": [[1, 2, 3], [4, 5, 6]], "values": [1, 2]}

PAGES = (
    [("boxplot", v, BOXES) for v in ["basic", "horizontal", "notched", "grouped", "points", "outliers", "strip",
                                      "swarm", "violin", "letter_value"]]
    + [("bar", "distribution", BARS)]
    + [("treemap", v, TREE) for v in ["basic", "flat", "outlined", "gapped", "nested", "heat", "mono", "trend"]]
    + [("icicle", v, TREE) for v in ["basic", "gapped", "horizontal", "radial", "rank"]]
)


def kv_keys(page):
    m = re.search(r"var data=.*?;\n\nvar kvKeys=(\[.*?\]);\n\n", page, re.S)
    return json.loads(m.group(1)) if m else []


@pytest.mark.parametrize("name,variant,payload", PAGES, ids=lambda p: p if isinstance(p, str) else "")
def test_capitalised_keys_are_listed(name, variant, payload):
    page = korvanth._korv_call(name, json.dumps({**payload, "variant": variant}))
    written = set(re.findall(r" data-kv-([A-Za-z0-9_]+)=", page))
    listed = kv_keys(page)
    assert {k for k in written if k != k.lower()} <= set(listed)
    assert len(listed) == len(set(listed))


def test_keys_on_a_page_that_has_them():
    page = korvanth._korv_call("boxplot", json.dumps({**BOXES, "variant": "letter_value"}))
    assert " data-kv-LowerVal=" in page
    assert kv_keys(page) == ["Quantile", "LowerVal", "UpperVal"]
    plain = korvanth._korv_call("bar", json.dumps(BARS))
    assert "var kvKeys=" not in plain
