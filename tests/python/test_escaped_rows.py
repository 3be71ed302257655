"""Many marks whose labels escape to six bytes a byte, or hold characters of
two bytes where texts are cut: every mark keeps its whole label, every cut
ends on a character and the SVG stays well-formed."""
import pytest

from pagekit import call_chart, marks, svg_of

QUOTES = '"' * 3000
WIDE = "\u00e9" * 40
MIXED = "<&'>\"" * 60
N = 150  # past a block of pie legend rows


def labels(n):
    return [(QUOTES, WIDE, MIXED)[i % 3] + str(i) for i in range(n)]


# A funnel's plot holds 104 stages of a pixel each: it draws 100.
CASES = [
    ("pie", None), ("pie", "donut"), ("pie", "pattern"), ("pie", "exploded"),
    ("funnel", None, 100), ("funnel", "stepped", 100), ("funnel", "chevron", 100), ("funnel", "pyramid", 100),
    ("funnel", "inverted", 100), ("funnel", "conversion", 100), ("funnel", "rounded", 100),
    ("waterfall", None), ("waterfall", "stepped"), ("waterfall", "delta"), ("waterfall", "arrowed"),
    ("treemap", None), ("treemap", "flat"), ("treemap", "mono"),
    ("sunburst", None), ("sunburst", "donut"),
]


# The gapped sunburst leaves out segments narrower than its gaps: fewer, wider ones.
CASES += [("sunburst", "gapped", 60)]


@pytest.mark.parametrize("case", CASES, ids=lambda c: "-".join(str(x) for x in c if x))
def test_long_escaped_labels_stay_whole(case):
    call, variant, n = (case + (N,))[:3]
    names = labels(n)
    values = [1.0] * n
    payload = {"title": "t", "labels": names, "values": values}
    if variant:
        payload["variant"] = variant
    if call == "sunburst":
        payload["parents"] = [""] * n
    page = call_chart(call, payload)
    assert "\ufffd" not in page
    drawn = [m.get("data-lbl") for m in marks(svg_of(page)) if m.get("data-lbl") is not None]
    assert set(names) <= set(drawn)
