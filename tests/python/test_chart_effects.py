import html as htmllib
import json
import re

import pytest

import korvanth
from korvanth import Chart

AXIS = ('<html><head></head><body><div id="zkp1"><svg width="900" height="480" data-zk="60,40,700,360">'
        '<text x="450" y="22" class="zk-ttl">T</text><rect data-idx="0" data-v="3"/><rect data-idx="1" data-v="12"/>'
        '</svg></div></body></html>')


def page(c):
    return c.html


def bar(**kw):
    return korvanth._korv_call("bar", json.dumps({"labels": ["a", "b", "c"], "values": [3, 12, 4], **kw}))


EFFECTS = [
    (lambda c: c.glow(), ['<svg width="900" height="480" data-zk="60,40,700,360"><defs><filter id="zk-glow-f" x="-60%" '
                          'y="-60%" width="220%" height="160%"><feDropShadow dx="0" dy="0" stdDeviation="4" '
                          'flood-color="#6366f1" flood-opacity="0.85"/></filter></defs>',
                          "<style>svg [data-idx]{filter:url(#zk-glow-f)}</style></head>"]),
    (lambda c: c.neon('a"<'), ['flood-color="a&quot;&lt;"']),
    (lambda c: c.shadow(), ["<style>body>:first-child{box-shadow:0 12px 24px -8px rgba(0,0,0,.35) !important}</style>"]),
    (lambda c: c.drop_shadow(25), ["box-shadow:0 12px 25px -8px"]),
    (lambda c: c.shadow(-5, "red"), ["box-shadow:0 -2px -5px -8px red !important"]),
    (lambda c: c.outline(), ["<style>svg [data-idx]{stroke:#6366f1 !important;stroke-width:2px !important}</style>"]),
    (lambda c: c.border("red", 1.5), ["stroke:red !important;stroke-width:1.5px !important"]),
    (lambda c: c.highlight(3), ['<style>svg [data-idx="3"]{fill:#f59e0b!important;stroke:#f59e0b!important;'
                                'filter:drop-shadow(0 0 6px #f59e0b)}</style>']),
    (lambda c: c.watermark("a<b>&c", 1.7), ["color:rgba(148,163,184,1);", '<div class="zk-watermark">a&lt;b>&amp;c</div></body>']),
    (lambda c: c.wm("x", -0.2), ["color:rgba(148,163,184,0);"]),
    (lambda c: c.watermark("x"), ["color:rgba(148,163,184,0.08);"]),
    (lambda c: c.caption('say "</script>"'), [".zk-caption{text-align:center;font-size:11px;",
                                              '<script>window.__zk_caption__="say \\"\\u003c/script\\u003e\\"";']),
    (lambda c: c.subtitle("S<"), ['s.textContent="S\\u003c";']),
    (lambda c: c.pulse(), ["<style>@keyframes zk-pulse{0%,100%{opacity:1}50%{opacity:.55}}svg [data-idx]"
                           "{animation:zk-pulse 2s ease-in-out infinite !important}</style>"]),
    (lambda c: c.blink(0.05, []), ["{animation:zk-pulse 0.1s ease-in-out"]),
    (lambda c: c.beacon(1.5, [4, 2]), ['svg [data-idx="4"],svg [data-idx="2"]{animation:zk-pulse 1.5s']),
    (lambda c: c.pulse(2, [4, 2], 10), ["<script>(function(){var thr=10,d=2;document.querySelectorAll('svg [data-v]')"]),
    (lambda c: c.pulse(2, [4, 2], 10, "red"), ['var sel="svg [data-idx=\\"4\\"],svg [data-idx=\\"2\\"]",c="red",d=2,thr=10;',
                                               "@keyframes zk-pulse-c{"]),
    (lambda c: c.pulse(color="red"), ['var sel="svg [data-idx]",c="red",d=2,thr=null;']),
    (lambda c: c.pulse(above=float("inf"), color="red"), ['var sel="svg [data-v]",c="red",d=2,thr=Infinity;']),
    (lambda c: c.pulse(float("inf"), above=1), ["var thr=1,d=Infinity;"]),
]


@pytest.mark.parametrize("i", range(len(EFFECTS)))
def test_effects(i):
    call, texts = EFFECTS[i]
    h = call(Chart(AXIS)).html
    for t in texts:
        assert t in h


@pytest.mark.parametrize("call", [lambda c: c.shadow(color="red;}x{"), lambda c: c.outline("x</style>"),
                                  lambda c: c.highlight(1, "url(http://a/)")])
def test_effect_colours_that_are_no_colours_leave_the_page(call):
    c = Chart(AXIS)
    assert call(c).html == c.html


@pytest.mark.parametrize("call,exc", [(lambda c: c.highlight(-1), OverflowError), (lambda c: c.highlight(), TypeError),
                                      (lambda c: c.pulse(index="12"), TypeError), (lambda c: c.pulse(index=[-1]), OverflowError),
                                      (lambda c: c.watermark("x", None), TypeError), (lambda c: c.shadow(2 ** 31), OverflowError),
                                      (lambda c: c.pulse(None), TypeError)])
def test_effect_argument_errors(call, exc):
    with pytest.raises(exc):
        call(Chart(AXIS))


def test_glow_twice_puts_the_later_filter_first_and_only_in_the_outer_page():
    h = Chart(AXIS).glow("red").glow("blue").html
    assert h.index('flood-color="blue"') < h.index('flood-color="red"')
    esc = htmllib.escape(AXIS, quote=True)
    framed = Chart(f'<html><head></head><body><iframe srcdoc="{esc}"></iframe></body></html>').glow().html
    inner = htmllib.unescape(re.search(r'srcdoc="([^"]*)"', framed).group(1))
    assert "zk-glow-f)}" in inner and "<defs>" not in inner


DECORATIONS = [
    ({"glow_color": "#0f0"}, ['flood-color="#0f0"']),
    ({"shadow_blur": 10}, ["box-shadow:0 5px 10px -8px rgba(0,0,0,.35) !important"]),
    ({"shadow_blur": 10, "shadow_color": "red"}, ["box-shadow:0 5px 10px -8px red !important"]),
    ({"outline_color": "red"}, ["stroke:red !important;stroke-width:2px"]),
    ({"highlight_at": 1}, ['svg [data-idx="1"]{fill:#f59e0b!important']),
    ({"watermark_text": "DRAFT"}, ['<div class="zk-watermark">DRAFT</div>', "rgba(148,163,184,0.08)"]),
    ({"caption": "Source: x"}, ['window.__zk_caption__="Source: x";']),
    ({"subtitle": "Sub"}, ['s.textContent="Sub";']),
    ({"pulse_duration": 1, "pulse_index": [0]}, ['svg [data-idx="0"]{animation:zk-pulse 1s']),
]


@pytest.mark.parametrize("options,texts", DECORATIONS)
def test_effect_options_decorate_finished_pages(options, texts):
    h = bar(**options)
    for t in texts:
        assert t in h
    for t in texts:
        assert t not in bar()


def test_unread_effect_options_change_nothing():
    same = lambda p: re.sub(r"zkp\d+", "zkp", p)
    assert same(bar(shadow_color="red", outline_width=3, highlight_color="red", watermark_opacity=0.5)) == same(bar())


def test_effect_decorators_in_table_order():
    h = bar(despine=True, glow_color="red", shadow_blur=4, outline_color="red")
    head = h[:h.index("</head>")]
    order = [head.index(".zk-ax-x,.zk-ax-y{display:none"), head.index("zk-glow-f)}"), head.index("box-shadow:0 2px"),
             head.index("stroke:red !important")]
    assert order == sorted(order)
    body = bar(watermark_text="W", caption="C", subtitle="S")
    assert body.index('class="zk-watermark"') < body.index("__zk_caption__") < body.index("zk-subtitle")


def test_thread_defaults_for_shadow_and_watermark():
    try:
        korvanth.config(shadow_blur=6, watermark_text="TD", watermark_opacity=0.3)
        h = bar()
        assert "box-shadow:0 3px 6px -8px rgba(0,0,0,.35)" in h and '<div class="zk-watermark">TD</div>' in h
        assert "rgba(148,163,184,0.3)" in h
        h = bar(shadow_blur=2, watermark_text="own", watermark_opacity=0.9)
        assert "box-shadow:0 1px 2px" in h and "box-shadow:0 3px" not in h and ">own</div>" in h
    finally:
        korvanth._reset_config()


def test_effect_signatures():
    sigs = {"shadow": "($self, blur=24, color=None)", "pulse": "($self, duration=2.0, index=None, above=None, color=None)",
            "outline": "($self, color=None, width=2.0)", "highlight": "($self, index, color=None)",
            "watermark": "($self, text, opacity=0.08)", "caption": "($self, text)", "glow": "($self, color=None)"}
    for name, sig in sigs.items():
        assert getattr(Chart, name).__text_signature__ == sig
