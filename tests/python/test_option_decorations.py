import json
import re

import pytest

import korvanth

DESPINE = "<style>.zk-ax-x,.zk-ax-y{display:none!important}</style>"
NO_VALUE = "<style>svg .zk-val{display:none!important}</style>"


def bar(**kw):
    return korvanth._korv_call("bar", json.dumps({"labels": ["a", "b", "c"], "values": [-3, 12, 4], **kw}))


def head(page):
    return page[:page.index("</head>")]


@pytest.mark.parametrize("given,word", [("top", "top"), ("left", "left"), ("bottom", "bottom"), ("right", "right"),
                                        ("Top", "right"), ("none", "right"), ("x</script>", "right")])
def test_legend_position_adds_the_placement_script(given, word):
    page = bar(legend_position=given)
    assert f'<script>window.__zk_legend_pos__="{word}";' in page
    assert "window.__zk_legend_pos__" not in bar()


@pytest.mark.parametrize("colour,rule", [("red", "<style>.zk-ttl{fill:red!important}</style>"),
                                         ("#123", "<style>.zk-ttl{fill:#123!important}</style>"),
                                         ("red}</style><script>x()</script>", None)])
def test_title_colour_rule(colour, rule):
    page = bar(title="T", title_color=colour)
    if rule:
        assert rule in head(page)
    else:
        assert ".zk-ttl{fill:" not in page and "<script>x()" not in page


def test_flags_and_table_order():
    plain = bar()
    assert DESPINE not in plain and NO_VALUE not in plain
    page = bar(despine=True, no_value=True)
    assert head(page).index(DESPINE) < head(page).index(NO_VALUE)
    assert DESPINE not in bar(despine=False) and NO_VALUE not in bar(no_value=False)


def test_despine_falls_back_to_the_thread_flag():
    try:
        korvanth.config(despine=True)
        assert DESPINE in bar()
        assert DESPINE not in bar(despine=False)
    finally:
        korvanth._reset_config()
    assert DESPINE not in bar()


def test_colorbar_position_and_unread_options():
    page = bar(colorbar_position="bottom")
    assert page.count("z-index:50") == 1 and ">-3.00</span>" in page and ">12.00</span>" in page
    assert "bottom:10px;left:50%" in page
    # options that only tune a decorator change nothing on their own
    same = lambda p: re.sub(r"zkp\d+", "zkp", p)
    assert same(bar(export_button=True, watermark_opacity=0.5, hline_label="x")) == same(bar())


def test_decorations_on_other_families():
    box = korvanth._korv_call("boxplot", json.dumps({"labels": ["x"] * 5, "values": [1, 2, 3, 4, 9], "despine": True}))
    tree = korvanth._korv_call("treemap", json.dumps({"labels": ["A", "B"], "values": [2, 1], "no_value": True}))
    assert DESPINE in head(box) and NO_VALUE in head(tree)
