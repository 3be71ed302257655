"""Colours and fonts from outside enter a page's <style> only in a safe form."""
import json
import re

import pytest

import korvanth
from korvanth import Chart

BAR = {"labels": ["a", "b"], "values": [1, 2]}
PAGE = "<html><head></head><body><svg></svg></body></html>"

# (text, what the page background becomes; None: the page keeps its own)
COLOURS = [
    ("#1a2b3c", "#1a2b3c"),
    ("#abcd", "#abcd"),
    ("rgb(1, 2, 3)", "rgb(1, 2, 3)"),
    ("rgba(0 0 0 / 50%)", "rgba(0 0 0 / 50%)"),
    ("hsl(210, 40%, 20%)", "hsl(210, 40%, 20%)"),
    ("Crimson", "Crimson"),
    ("transparent", "transparent"),
    ("black", "#1a1a2e"),  # a colour word of the page background
    ("none", "transparent"),
    ("red}body{display:none}", None),
    ("#fff}body{visibility:hidden", None),
    ("red;background-image:url(http://127.0.0.1:9/x)", None),
    ("url(http://127.0.0.1:9/x)", None),
    ("red</style><script>alert(1)</script>", None),
    ("expression(alert(1))", None),
    ("rgb(1,2,3)}", None),
    ("notacolour", None),
]


def page_background(page):
    m = re.findall(r"html,body\{background:(.*?)!important\}", page)
    return m[-1] if m else None


def through_background_option(text):
    return korvanth._korv_call("bar", json.dumps({**BAR, "background": text}))


def through_bg_color_option(text):
    return korvanth._korv_call("bar", json.dumps({**BAR, "bg_color": text}))


def through_set_bg(text):
    return korvanth._korv_call("set_bg", json.dumps({"html": PAGE, "color": text}))


def through_global_background(text):
    korvanth._set_global_background(text)
    try:
        return Chart(PAGE).html
    finally:
        korvanth._reset_global_background()


def through_config_for_rendering(text):
    korvanth.config(background=text)
    try:
        return korvanth._korv_call("bar", json.dumps(BAR))
    finally:
        korvanth._reset_config()
        korvanth._reset_theme()


def through_config_for_wrapping(text):
    korvanth.config(background=text)
    try:
        return Chart(PAGE).html
    finally:
        korvanth._reset_config()
        korvanth._reset_theme()


ENTRIES = [through_background_option, through_bg_color_option, through_set_bg, through_global_background,
           through_config_for_rendering, through_config_for_wrapping]


@pytest.mark.parametrize("entry", ENTRIES, ids=lambda f: f.__name__)
@pytest.mark.parametrize("text,written", COLOURS)
def test_background_is_a_colour_or_nothing(entry, text, written):
    page = entry(text)
    assert page_background(page) == written
    if written is None:
        assert text not in page and text.replace("<", "\\3c ") not in page


def test_a_refused_option_falls_back_to_the_thread_background():
    korvanth.config(background="#123456")
    try:
        page = through_background_option("red}body{display:none}")
    finally:
        korvanth._reset_config()
        korvanth._reset_theme()
    assert page_background(page) == "#123456"


@pytest.mark.parametrize("font,rule", [
    ("Inter", "font-family:'Inter',system-ui"),
    ("Open Sans", "font-family:'Open Sans',system-ui"),
    ("x',serif}body{display:none}", "font-family:'x\\',serif}body{display:none}',system-ui"),
    ("a\\'b", "font-family:'a\\\\\\'b',system-ui"),
    ("line\nbreak", "font-family:'line\\a break',system-ui"),
    ("</style><script>alert(1)</script>", "font-family:'\\3c /style>\\3c script>alert(1)\\3c /script>',system-ui"),
])
def test_font_is_one_css_string(font, rule):
    korvanth.config(font=font)
    try:
        page = Chart(PAGE).html
    finally:
        korvanth._reset_config()
    assert rule + ",sans-serif!important}" in page
    assert "<script>alert" not in page
