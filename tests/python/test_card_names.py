"""Every catalog row, in each build: the cards its marks show name the items
its payload names. A card is read from what the page writes, the way the
page script composes it (card_kit.cards); where the payload gives names
(those of the lists the page reads), no card falls back to "Point N", every
card names one of them and shows a value, every name of those lists is on
some card, and a count (a card's N) reads as a whole number. A row that
reads a list naming its items which its example does not give is also
drawn with names for them (card_kit.item_names_given): a page that takes
them and shows them on no card fails (ternary and scatter points once read
"Point N" with their labels given). One child interpreter a build reads
every row."""
import json

import pytest

import catalog_kit
from earlier_kit import FILES, run_json

# Each build runs in an interpreter of its own ("" is the current one's folder).
BUILDS = ("",) + FILES

# Families or rows whose cards cannot be read from the page, and why.
SKIP = {
    **{f: "drawn on a WebGL canvas from its data arrays: its cards are the page script's own"
       for f in catalog_kit.SCRIPT_DRAWN},
    "sunburst/zoomable": "drawn by its page script from its data arrays: its cards are the script's own",
}

# Families whose marks stand for a whole distribution, with no one value
# for a card to show: their cards name them.
NO_VALUE = {"kde": "a curve stands for a whole distribution"}

NO_CARD = "its marks carry no name: every card reads \"Point N\""
# Rows ("family/variant", or "family/variant build" for one build) whose
# cards still do not name their items, each with why. Strict, so a mend
# shows here.
KNOWN = {
}


def check_tables():
    rows = {f"{f}/{v}" for f, v in catalog_kit.rows()}
    families = {f for f, _ in catalog_kit.rows()}
    assert {k for k in SKIP if "/" in k} <= rows and {k for k in SKIP if "/" not in k} <= families
    assert {k.split(" ")[0] for k in KNOWN} <= rows
    assert {w for k in KNOWN for w in k.split(" ")[1:]} <= set(FILES) | {"named"}
    assert not {k.split(" ")[0] for k in KNOWN} & set(SKIP) and set(NO_VALUE) <= families


REPORTS = """
import json, catalog_kit, card_kit
skip = json.loads(%r)
out = {}
for f, v in catalog_kit.rows():
    row = f"{f}/{v}"
    if f in skip or row in skip:
        continue
    for key, named in ((row, False), (row + " named", True)):
        if named and card_kit.item_names_given(f, v, catalog_kit.demo_call(f, v)[1])[1] is None:
            continue
        try:
            out[key] = card_kit.card_report(row, named)
        except Exception as e:
            out[key] = {"error": repr(e)[:400]}
print(json.dumps(out))
"""

_REPORTS = {}


def reports(which):
    if which not in _REPORTS:
        _REPORTS[which] = run_json(REPORTS % json.dumps(sorted(SKIP)), which)
    return _REPORTS[which]


def params():
    import card_kit
    out = []
    for which in BUILDS:
        for f, v in catalog_kit.rows():
            row = f"{f}/{v}"
            if f in SKIP or row in SKIP:
                continue
            named = card_kit.item_names_given(f, v, catalog_kit.demo_call(f, v)[1])[1] is not None
            for key in [row] + ([row + " named"] if named else []):
                why = KNOWN.get(f"{key} {which}") or KNOWN.get(key)
                marks = [pytest.mark.xfail(reason=why, strict=True)] if why else []
                out.append(pytest.param(which, key, marks=marks, id=f"{which or 'current'}-{key}"))
    return out


def test_tabled_rows_are_catalog_rows():
    check_tables()


@pytest.mark.parametrize("which,row", params())
def test_every_card_names_the_item_its_payload_names(which, row):
    got = reports(which)
    if row not in got:
        pytest.skip(f"{row} is not in the catalog of the {which} build, or reads no list naming its items there")
    out = got[row]
    assert "error" not in out, out["error"]
    assert out["fallback"] == [], f"cards say {out['fallback']} where the payload names {out['names']} items"
    assert out["unnamed"] == [], f"cards name none of the payload's names: {out['unnamed']}"
    if row.split("/")[0] not in NO_VALUE:
        assert out["valueless"] == [], f"cards show no value: {out['valueless']}"
    assert out["off_cards"] == {}, f"names on no card: {out['off_cards']}"
    assert out["counts"] == [], f"counts written as other numbers: {out['counts']}"
