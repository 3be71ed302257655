"""Long native texts reach Python unchanged, whatever the width of their letters."""
import pytest

import korvanth

TEXTS = [
    ("ascii", "<p>" + "a" * 3000 + "</p>"),
    ("latin-1", "<p>" + "é" * 1500 + "x</p>"),
    ("two-byte units", "<p>" + "→é" * 800 + "</p>"),
    ("astral", "<p>" + "a𝄞é→" * 400 + "</p>"),
    ("short non-ascii", "<p>é→</p>"),
    ("non-ascii at the end", "<p>" + "a" * 2000 + "€"),
    ("non-ascii first", "€" + "b" * 2000),
]


@pytest.mark.parametrize("name,text", TEXTS, ids=[t[0] for t in TEXTS])
def test_page_text_round_trips(name, text):
    out = korvanth.Chart(text).html
    assert out == text and len(out) == len(text)
