"""A chart given no palette draws its data marks in the series colours.
Every catalog row whose example names a palette is drawn again without it,
on a dark page: no data mark is filled or stroked black (no series colour
is black, and a black mark does not show on a dark page)."""
import pytest

from catalog_kit import demo_call, payload_with_variant, render, rows
from pagekit import NS, svg_of

DARK = "#111827"
BLACK = {"#000", "#000000", "black", "rgb(0,0,0)"}


def palette_rows():
    out = []
    for family, variant in rows():
        call, payload = demo_call(family, variant)
        if "palette" in payload:
            out.append(f"{family}/{variant}")
    return out


@pytest.mark.parametrize("row", palette_rows())
def test_marks_of_a_chart_without_a_palette_take_the_series_colours(row):
    family, variant = row.split("/")
    call, payload = demo_call(family, variant)
    payload = payload_with_variant(family, variant, payload)
    del payload["palette"]
    page, _ = render(call, dict(payload, background=DARK))
    root = svg_of(page)
    black = [(e.tag[len(NS):], e.get("data-idx"), e.get("fill"), e.get("stroke"))
             for e in root.iter() if e.get("data-idx") is not None and e.tag != NS + "text"
             and {(e.get("fill") or "").lower(), (e.get("stroke") or "").lower()} & BLACK]
    assert black == []
