import html as htmllib
import json
import re

import pytest

import korvanth
from korvanth import Chart

# A small axis page: plot rectangle 60,40,700,360, a title, two bars, ticks
# and grid lines.
AXIS = ('<html><head><style>.zk-bg{fill:#ffffff}</style></head><body>'
        '<div id="zkp1" style="border-radius:12px;overflow:hidden;box-shadow:0 2px 8px rgba(0,0,0,.07),0 0 0 1px rgba(0,0,0,.04)">'
        '<svg width="900" height="480" viewBox="0 0 900 480" data-zk="60,40,700,360">'
        '<text x="450" y="22" font-size="15" class="zk-ttl">Old</text>'
        '<rect data-idx="0" data-v="3" x="70" y="100" width="50" height="300"/>'
        '<rect data-idx="1" data-v="1" x="170" y="300" width="50" height="100"/>'
        '<line class="zk-gl" x1="60" x2="760" y1="100" y2="100"/></svg></div>'
        '<div class="zk-sel-ov"></div></body></html>')
BARE = '<html><head></head><body><svg width="900" height="480"><rect/></svg></body></html>'


def family_page(name, payload):
    return Chart(korvanth._korv_call(name, json.dumps(payload)))


@pytest.fixture(scope="module")
def pages():
    return {
        "bar": family_page("bar", {"labels": ["a", "b", "c", "d", "e"], "values": [3, 1, 4, 1, 5], "title": "Bars"}),
        "box": family_page("boxplot", {"labels": ["x"] * 5 + ["y"] * 5, "values": [1, 2, 3, 4, 9, 2, 3, 3, 5, 6],
                                       "title": "Boxes"}),
        "treemap": family_page("treemap", {"labels": ["A", "B", "C"], "values": [5, 3, 2], "title": "Tiles"}),
    }


def head_part(page):
    return page[:page.index("</head>")]


def srcdoc_page(inner):
    esc = inner.replace("&", "&amp;").replace('"', "&quot;").replace("'", "&#39;").replace("<", "&lt;").replace(">", "&gt;")
    return f'<html><head></head><body><iframe srcdoc="{esc}"></iframe></body></html>'


def srcdocs(page):
    return [htmllib.unescape(m) for m in re.findall(r'srcdoc="([^"]*)"', page)]


# --- the method road -----------------------------------------------------------------------------

ARG_ERRORS = [
    (lambda c: c.title(), TypeError, "Chart.title() missing 1 required positional argument: 'text'"),
    (lambda c: c.title("a", "b"), TypeError, "Chart.title() takes 1 positional arguments but 2 were given"),
    (lambda c: c.size(1, 2, 3), TypeError, "Chart.size() takes from 0 to 2 positional arguments but 3 were given"),
    (lambda c: c.a11y("a", "b", "c"), TypeError, "Chart.a11y() takes from 0 to 2 positional arguments but 3 were given"),
    (lambda c: c.rotate(1, 2), TypeError, "Chart.rotate() takes from 0 to 1 positional arguments but 2 were given"),
    (lambda c: c.title(txt="x"), TypeError, "Chart.title() got an unexpected keyword argument 'txt'"),
    (lambda c: c.title("x", text="y"), TypeError, "Chart.title() got multiple values for argument 'text'"),
    (lambda c: c.bg(1), TypeError, "argument 'color': 'int' object cannot be converted to 'PyString'"),
    (lambda c: c.set_bg(1), TypeError, "argument 'color': 'int' object cannot be converted to 'PyString'"),
    (lambda c: c.width(3.5), TypeError, "argument 'px': "),
    (lambda c: c.width(2 ** 40), OverflowError, "out of range integral type conversion attempted"),
    (lambda c: c.set_font_size(-1), OverflowError, ""),
    (lambda c: c.set_font_size(4294967296), OverflowError, "out of range integral type conversion attempted"),
    (lambda c: c.set_font_size(12.0), TypeError, "argument 'px': "),
    (lambda c: c.hover(0), TypeError, "argument 'on': "),
    (lambda c: c.hover(None), TypeError, "argument 'on': "),
    (lambda c: c.rotate(None), TypeError, "argument 'deg': "),
    (lambda c: c.title_color(None), TypeError, "argument 'color': "),
    (lambda c: c.set_opacity("0.5"), TypeError, "argument 'value': "),
    (lambda c: c.border_radius(2147483648), OverflowError, "out of range integral type conversion attempted"),
    (lambda c: c.no_grid(1), TypeError, "Chart.no_grid() takes no arguments (1 given)"),
]


@pytest.mark.parametrize("call,exc,message", ARG_ERRORS)
def test_argument_errors(call, exc, message):
    c = Chart(AXIS)
    with pytest.raises(exc) as e:
        call(c)
    assert type(e.value) is exc
    assert str(e.value).startswith(message)
    if exc is OverflowError:
        assert not str(e.value).startswith("argument")


def test_missing_several_arguments_lists_them():
    # a11y has defaults everywhere; the message form is shared, so check it on
    # an error raised for a keyword-only call of a required pair.
    c = Chart(AXIS)
    with pytest.raises(TypeError, match=r"^Chart.x_label\(\) missing 1 required positional argument: 'text'$"):
        c.x_label()


def test_a_method_returns_a_new_chart_and_keeps_the_old():
    c = Chart(AXIS)
    before = c.html
    d = c.title("A")
    assert d is not c and isinstance(d, Chart)
    assert c.html == before
    assert d.doc() == c.doc()
    assert "A</text>" in d.html


def test_accepted_values():
    np = pytest.importorskip("numpy")
    c = Chart(AXIS)
    assert c.hover(np.bool_(False)).html == c.hover(False).html == c.no_hover().html
    assert c.bg(None).html == c.html
    assert c.size(width=None, height=None).html == c.html
    assert c.set_opacity(np.float64(0.25)).html == c.set_opacity(0.25).html
    assert c.width(np.int64(640)).html == c.width(640).html


def test_signatures_are_the_text_signature_only():
    cases = {
        "title": "($self, text)", "size": "($self, width=None, height=None)", "rotate": "($self, deg=90)",
        "set_bg": "($self, color=None)", "hover": "($self, on=True)", "title_color": '($self, color="#ffffff")',
        "a11y": '($self, title="", desc="")', "animate": "($self, duration=300)",
        "axis_label_angle": "($self, x_angle=None, y_angle=None)", "set_opacity": "($self, value)",
        "no_grid": "($self)", "csp_safe": "($self)",
    }
    for name, sig in cases.items():
        m = getattr(Chart, name)
        assert m.__text_signature__ == sig, name
        assert m.__doc__ is None, name


GROUPS = [
    ["no_x_axis", "hide_x", "no_x", "remove_x", "hide_x_axis", "drop_x"],
    ["no_y_axis", "hide_y", "no_y", "remove_y", "hide_y_axis", "drop_y"],
    ["no_axes", "hide_axes", "no_axis", "hide_axis", "remove_axes", "drop_axes"],
    ["despine", "no_spines"], ["show_grid", "grid"], ["hide_grid", "no_grid"],
    ["sparse_grid", "dashed_grid", "dotted_grid"], ["show_legend", "leg"], ["no_legend", "hide_legend"],
    ["no_title", "hide_title"], ["show_title", "title_on"],
    ["no_value", "hide_value", "no_values", "hide_values", "no_data_labels"], ["no_hover", "no_tooltip"],
    ["responsive", "fluid", "auto_size"], ["no_background", "transparent_bg", "no_bg"],
    ["no_select", "disable_select", "prevent_select", "unselectable", "no_text_select"],
    ["grid_x", "grid_horizontal", "x_grid"], ["grid_y", "grid_vertical", "y_grid"],
    ["csp_safe", "safe_csp"], ["apply_color_bindings", "apply_bindings", "color_from_bindings"],
]


@pytest.mark.parametrize("group", GROUPS, ids=lambda g: g[0])
def test_no_parameter_groups_share_one_edit(group):
    c = Chart(AXIS)
    first = getattr(c, group[0])().html
    for name in group[1:]:
        got = getattr(c, name)().html
        if group[0] == "csp_safe":  # fresh nonce per call
            got = re.sub(r'nonce="[^"]*"', "", got)
            first = re.sub(r'nonce="[^"]*"', "", first)
        assert got == first, name


PARAM_ALIASES = [
    (["set_bg", "bg", "background"], ("red",)), (["inject_css", "css", "custom_css"], ("a{}",)),
    (["inject_js", "js", "custom_js"], ("1",)), (["set_font_size", "font_size"], (12,)),
    (["scale", "resize"], (1.5,)), (["set_frame", "frame"], ("#fff",)),
    (["font", "set_font", "font_family"], ("Inter",)), (["title_size", "ttl_size"], (18,)),
    (["rotate", "spin"], (90,)), (["rotate_labels", "tilt_labels"], (45,)), (["animate", "animation"], (200,)),
    (["border_radius", "radius", "corners"], (4,)), (["set_opacity", "opacity", "alpha"], (0.5,)),
    (["set_margin", "margin"], (20,)), (["set_padding", "padding"], (5,)),
    (["axis_label_angle", "tick_angle", "label_angle"], (30, -30)), (["width", "width_px"], (640,)),
    (["height", "height_px"], (300,)), (["title_color", "ttl_color", "tc"], ("red",)),
    (["a11y", "accessibility", "aria"], ("t", "d")), (["neon_bloom", "bloom", "neon_glow", "plasma"], ("#ff0",)),
]


@pytest.mark.parametrize("names,args", PARAM_ALIASES, ids=lambda v: v[0] if isinstance(v, list) else "")
def test_aliases_with_parameters_give_equal_pages_and_name_themselves(names, args):
    c = Chart(AXIS)
    first = getattr(c, names[0])(*args).html
    for n in names:
        assert getattr(c, n)(*args).html == first
        with pytest.raises(TypeError, match=rf"^Chart\.{n}\(\) got an unexpected keyword argument 'zz'$"):
            getattr(c, n)(zz=1)


# --- core page edits ---------------------------------------------------------------------------

def test_title_replaces_and_inserts():
    c = Chart(AXIS)
    t = c.title("a<b").title("New")
    assert t.html.count('class="zk-ttl"') == 1 and 'class="zk-ttl">New</text>' in t.html
    assert 'class="zk-ttl">a&lt;b</text>' in c.title("a<b").html
    # no title element, no plot rectangle: unchanged
    assert Chart(BARE).title("x").html == Chart(BARE).html


def test_labels_land_on_the_plot_rectangle():
    c = Chart(AXIS.replace('<text x="450" y="22" font-size="15" class="zk-ttl">Old</text>', ""))
    h = c.title("T").x_label("X").y_label("Y").html
    assert ('<text x="410" y="22" text-anchor="middle" font-family="-apple-system,Arial,sans-serif" font-size="15" '
            'font-weight="700" fill="#1a202c" class="zk-ttl">T</text>') in h
    assert ('<text x="410" y="442" text-anchor="middle" font-family="Arial,sans-serif" font-size="10" '
            'fill="#6b7280" class="zk-xl">X</text>') in h
    assert 'x="14" y="220"' in h and 'transform="rotate(-90,14,220)" class="zk-yl">Y</text>' in h
    again = Chart(h).x_label("X2").html
    assert again.count('class="zk-xl"') == 1 and "X2</text>" in again


SIZES = [
    (lambda c: c.width(640), 'width="640" height="480" viewBox="0 0 900 480"'),
    (lambda c: c.size(None, 300), 'width="900" height="300" viewBox="0 0 900 480"'),
    (lambda c: c.size(800, 200), 'width="800" height="200"'),
    (lambda c: c.height_px(10), 'width="900" height="10"'),
    (lambda c: c.width(-5), 'width="320" height="480"'),  # no size: the least page
]


@pytest.mark.parametrize("call,tag", SIZES)
def test_size_edits(call, tag):
    assert tag in call(Chart(AXIS)).html


def test_size_touches_only_existing_attributes():
    c = Chart('<html><head></head><body><svg stroke-width="1" width="900" height="4"></svg></body></html>')
    assert 'stroke-width="640" width="900"' in c.width(640).html
    c = Chart('<html><head></head><body><svg height="4"></svg></body></html>')
    assert c.width(640).html == c.html


@pytest.mark.parametrize("deg,turn", [(44, 0), (316, 0), (45, 90), (-90, 270), (315, 270), (135, 180), (225, 270),
                                      (None, 90), (720, 0)])
def test_rotate_snaps_to_quarter_turns(deg, turn):
    c = Chart(AXIS)
    h = (c.spin() if deg is None else c.rotate(deg)).html
    if turn == 0:
        assert h == c.html
    else:
        assert f"rotate({turn}deg)" in h and f"rotate({-turn}deg)" in h
        assert '<div class="zk-rot-wrap"><div class="zk-rot-inner">' in h


@pytest.mark.parametrize("colour,expect", [("red", "#e63946"), ("Red", "Red"), ("none", "transparent"),
                                           ("#123456", "#123456")])
def test_background(colour, expect):
    h = Chart(AXIS).bg(colour).html
    assert f".zk-bg{{fill:{expect}}}" in h and f"html,body{{background:{expect}!important}}" in h


@pytest.mark.parametrize("colour", [None, "", "</style><script>alert(1)</script>", "red;}body{x:y"])
def test_background_unchanged(colour):
    c = Chart(AXIS)
    assert c.bg(colour).html == c.html


@pytest.mark.parametrize("px,gap", [(20, "0.2500"), (100, "0.7000"), (-3, "0.0000"), (0, "0.0000"), (4, "0.0500")])
def test_margin_writes_padding_and_gap(px, gap):
    h = Chart(AXIS).margin(px).html
    assert (f"<style>body{{padding:{px}px!important;box-sizing:border-box}}[id^='zkp'],.c3w{{margin:{px}px!important}}"
            "</style></head>") in h
    assert f"<script>window.__zk_margin_px__={px};window.__zk_bar_gap__={gap};(function(){{if(window.__zkmg__)" in h
    assert h.count("window.__zkbg__=1") == 1 and h.endswith(";</script></body></html>")


STYLE_FRAGMENTS = {
    "no_x": ".zk-ax-x,.zk-xt,.zk-xl{display:none}",
    "no_y": ".zk-ax-y,.zk-yt,.zk-yl{display:none}",
    "no_axes": ".zk-ax-x,.zk-ax-y,.zk-xt,.zk-yt,.zk-xl,.zk-yl{display:none}",
    "despine": ".zk-ax-x,.zk-ax-y{display:none!important}",
    "show_grid": ".zk-gl{display:block!important;opacity:1!important}",
    "hide_grid": ".zk-gl{display:none!important}",
    "dashed_grid": "line.zk-gl{stroke-dasharray:4 4!important;stroke-opacity:.4!important}",
    "show_legend": "g[data-legend]{display:block!important;visibility:visible!important}",
    "hide_legend": "g[data-legend]{display:none!important}",
    "hide_title": ".zk-ttl{display:none!important}",
    "show_title": ".zk-ttl{display:block!important;visibility:visible!important;opacity:1!important}",
    "hide_values": "svg .zk-val{display:none!important}",
    "no_hover": "#zk-tip{display:none!important}[data-idx]{pointer-events:none!important}[data-idx]:hover{filter:none!important}",
    "responsive": "svg{width:100%!important;height:auto!important}",
}


@pytest.mark.parametrize("family", ["bar", "box", "treemap"])
@pytest.mark.parametrize("method", sorted(STYLE_FRAGMENTS))
def test_style_fragments_on_family_pages(pages, family, method):
    c = pages[family]
    h = getattr(c, method)().html
    frag = f"<style>{STYLE_FRAGMENTS[method]}</style></head>"
    assert frag in h
    assert h.replace(f"<style>{STYLE_FRAGMENTS[method]}</style>", "", 1) == c.html


def test_styles_reach_embedded_pages_and_skip_pages_without_head():
    outer = Chart(srcdoc_page(AXIS))
    h = outer.hide_grid().html
    assert srcdocs(h)[0].count("<style>.zk-gl{display:none!important}</style></head>") == 1
    assert Chart("<svg></svg>").hide_grid().html == "<svg></svg>"


def test_title_does_not_enter_embedded_pages():
    h = Chart(srcdoc_page(AXIS)).title("Outer").html
    assert "Outer" not in srcdocs(h)[0]


def test_flags_pick_their_fragment():
    c = Chart(AXIS)
    assert c.hover(True).html == c.html and c.hover().html == c.html
    assert c.gridlines(False).html == c.hide_grid().html and c.gridlines().html == c.show_grid().html
    h = c.hide_grid().show_grid().html
    assert h.index(".zk-gl{display:none") < h.index(".zk-gl{display:block")


def test_segment_bars_needs_a_body(pages):
    h = pages["bar"].segment_bars().html
    assert h.count("r.setAttribute('fill','#ffffff')") == 1
    c = Chart("<html><head></head><svg></svg></html>")
    assert c.segment_bars().html == c.html


# --- style rules, style edits and raw scripts ------------------------------------------------------

RULES = [
    (lambda c: c.title_size(18), "<style>.zk-ttl{font-size:18px!important}</style>"),
    (lambda c: c.set_font_size(12), "<style>svg text{font-size:12px!important}</style>"),
    (lambda c: c.set_opacity(-0.5), "{opacity:0!important}"),
    (lambda c: c.set_opacity(2), "{opacity:1!important}"),
    (lambda c: c.set_opacity(0.25), "<style>svg rect[data-idx],svg circle[data-idx],svg path.zk-area{opacity:0.25!important}</style>"),
    (lambda c: c.set_opacity(float("nan")), "{opacity:NaN!important}"),
    (lambda c: c.set_padding(-5), "<style>[id^='zkp'],.c3w{padding:-5px!important;box-sizing:border-box}</style>"),
    (lambda c: c.border_radius(-4), "<style>[id^='zkp'],.c3w{border-radius:-4px!important;overflow:hidden}</style>"),
    (lambda c: c.rotate_labels(400), "<style>.zk-xt{transform-box:fill-box;transform-origin:center;transform:rotate(400deg)}</style>"),
    (lambda c: c.title_color(), "<style>.zk-ttl{fill:#ffffff!important}</style>"),
    (lambda c: c.title_color("rgb(1,2,3)"), "<style>.zk-ttl{fill:rgb(1,2,3)!important}</style>"),
    (lambda c: c.inject_css(""), "<style></style></head>"),
    (lambda c: c.inject_css("a{b:c}</style>"), "<style>a{b:c}<\\/style></style></head>"),
    (lambda c: c.inject_css("a{b:c}</STYLE ></Style/>"), "<style>a{b:c}<\\/STYLE ><\\/Style/></style></head>"),
    # a range query keeps its "<"
    (lambda c: c.inject_css("@media (width < 600px){a{b:c}}"), "<style>@media (width < 600px){a{b:c}}</style>"),
    (lambda c: c.font("Inter"), "<style>svg text,body{font-family:'Inter',system-ui,sans-serif!important}</style>"),
    (lambda c: c.font("O'Neil</style>"), "font-family:'O\\'Neil\\3c /style>',system-ui"),
    (lambda c: c.scale(2.0), "<style>svg{transform:scale(2);transform-origin:top left}</style>"),
    (lambda c: c.scale(1.5), "scale(1.5)"),
    (lambda c: c.scale(0), "scale(0)"),
    (lambda c: c.set_frame("#fff"), "<style>svg{background:#fff!important}.c3w canvas{background:#fff!important}.c3w{background:#fff!important}</style>"),
    (lambda c: c.set_frame(), "svg{background:transparent!important}.c3w canvas{background:transparent!important}.c3w{background:transparent!important}"),
    (lambda c: c.set_frame(""), "svg{background:transparent!important}"),
    (lambda c: c.set_frame("none"), "svg{background:transparent!important}"),
    (lambda c: c.axis_label_angle(), "<style></style></head>"),
    (lambda c: c.axis_label_angle(y_angle=-45), "<style>.zk-yt{transform-box:fill-box;transform-origin:center;transform:rotate(-45deg)}</style>"),
    (lambda c: c.axis_label_angle(30, 60), "rotate(30deg)}.zk-yt{transform-box:fill-box;transform-origin:center;transform:rotate(60deg)}</style>"),
    (lambda c: c.animate(0), "svg path.zk-area{animation:zk-in 0ms ease-out both}</style>"),
    (lambda c: c.animate(-7), "zk-in -7ms ease-out"),
    (lambda c: c.animate(), "zk-in 300ms ease-out"),
    (lambda c: c.inject_js("var a='</script>';"), "<script>var a='</script>';</script></body>"),
    (lambda c: c.no_select(), "<style>body,body *{user-select:none!important;-webkit-user-select:none!important}</style></head>"),
    (lambda c: c.grid_x(), "l.getAttribute('x1')===l.getAttribute('x2')?'none':'block'"),
    (lambda c: c.grid_y(), "l.getAttribute('y1')===l.getAttribute('y2')?'none':'block'"),
    (lambda c: c.no_background(), ("<style>html,body,.chart-container,.c3w,.zk-wrap,svg,canvas{background:transparent!important}"
                                   ".zk-bg{fill:transparent!important}body>:first-child{box-shadow:none!important}</style></head>")),
]


@pytest.mark.parametrize("family", ["bar", "box", "treemap"])
@pytest.mark.parametrize("i", range(len(RULES)))
def test_rules_on_family_pages(pages, family, i):
    call, text = RULES[i]
    assert text in call(pages[family]).html


@pytest.mark.parametrize("call", [lambda c: c.title_color("red;}svg{display:none"),
                                  lambda c: c.title_color("</style><script>x()</script>"),
                                  lambda c: c.set_frame("url(http://x/)"),
                                  lambda c: c.set_frame("None")])
def test_colour_rules_refuse_what_is_no_colour(call):
    c = Chart(AXIS)
    assert call(c).html == c.html


def test_style_rule_order_and_repeat():
    h = Chart(AXIS).title_size(10).title_size(20).html
    assert h.index("font-size:10px") < h.index("font-size:20px") < h.index("</head>")


def test_title_colour_on_a_3d_page_goes_to_its_hook():
    page = '<html><head></head><body><div id="c3d_1" class="c3w"></div></body></html>'
    h = Chart(page).title_color("red").html
    assert ".zk-ttl" not in h
    assert "window['__zk3dCfg_c3d_1'];if(f)f({\"titleColor\":\"red\"});" in h
    h = Chart(page).title_color("</script>").html
    assert "</script>\"" not in h and "\\u003c/script\\u003e" in h


def test_bloom_filter_goes_after_the_svg_open_tag_of_the_outer_page():
    h = Chart(AXIS).neon_bloom("#ff0").html
    assert 'data-zk="60,40,700,360"><defs><filter id="zk-bloom" x="-180%"' in h
    assert '<feFlood flood-color="#ff0" flood-opacity="1" result="fc"/>' in h
    assert "{filter:url(#zk-bloom)}</style></head>" in h
    assert 'flood-color="#6366f1"' in Chart(AXIS).bloom().html
    assert 'flood-color="a&quot;b&lt;c"' in Chart(AXIS).bloom('a"b<c').html
    framed = Chart(srcdoc_page(AXIS)).neon_bloom().html
    outer_without = re.sub(r'srcdoc="[^"]*"', "", framed)
    assert "<defs>" not in outer_without and "{filter:url(#zk-bloom)}" in outer_without
    assert "{filter:url(#zk-bloom)}" in srcdocs(framed)[0] and "<defs>" not in srcdocs(framed)[0]


def test_animate_and_two_part_edits_without_anchors():
    head_only = Chart("<html><head></head><svg></svg></html>")
    assert "<script>" not in head_only.animate().html and "zk-in 300ms" in head_only.animate().html
    body_only = Chart("<html><body><svg></svg></body></html>")
    h = body_only.grid_x().html
    assert "<style>" not in h and "line.zk-gl" in h


# --- colour bindings, CSP-safe pages, accessibility labels ---------------------------------------------

def test_colour_bindings_on_a_page(pages):
    korvanth.clear_color_bindings()
    c = pages["bar"]
    assert c.apply_color_bindings().html == c.html
    try:
        korvanth.bind_colors({"a": 0x0000FF, 'q"\\\n</script>': 0x10})
        h = c.apply_color_bindings().html
        assert '"a":"#0000FF"' in h
        assert '"q\\"\\\\\\n\\u003c/script\\u003e":"#000010"' in h
        assert "el.style.setProperty('fill',m[lbl],'important')" in h
    finally:
        korvanth.clear_color_bindings()


def scripts(page):
    return re.findall(r"<script([^>]*)>(.*?)</script>", page, flags=re.S)


def plain_bodies(page):
    return re.findall(r"<script>(.*?)</script>", page, flags=re.S)


def test_csp_safe_gathers_plain_blocks():
    # Chart() adds the page's own axis script, a plain block as well.
    page = ('<html><head><script src="x.js"></script></head><body><script>a</script><p>t</p><script>b</script>'
            '<script type="module">m</script></body></html>')
    c = Chart(page)
    joined = "".join(b + ";\n" for b in plain_bodies(c.html))
    assert joined.startswith("a;\nb;\n")
    h = c.csp_safe().html
    assert f'<script type="application/json" id="zk-csp-{len(joined.encode())}">{joined}</script>' in h
    assert '<script src="x.js"></script>' in h and '<script type="module">m</script>' in h
    assert plain_bodies(h) == []
    nonce = re.search(r'<script nonce="([A-Za-z0-9+/]{22}==)">', h).group(1)
    assert "eval(" not in h
    done = c.csp_safe()
    assert done.csp_safe().html == done.html
    again = c.csp_safe().html
    assert re.search(r'nonce="([^"]*)"', again).group(1) != nonce
    assert re.sub(r'nonce="[^"]*"', "", again) == re.sub(r'nonce="[^"]*"', "", h)


def test_csp_safe_without_body_end_keeps_its_scripts():
    page = "<html><head></head><svg></svg><script>a</script></html>"
    assert Chart(page).csp_safe().html == Chart(page).html


@pytest.mark.parametrize("family", ["bar", "box", "treemap"])
def test_csp_safe_family_pages_keep_two_scripts(pages, family):
    c = pages[family]
    plain = len([s for s in scripts(c.html) if s[0] == ""])
    h = c.csp_safe().html
    found = scripts(h)
    assert plain > 0
    assert [s[0].split("=")[0].strip() for s in found][-2:] == ["type", "nonce"]
    assert all(s[0] for s in found)


A11Y = [
    (("Sales & costs", "d"), ' aria-label="Sales &amp; costs"><title>Sales &amp; costs</title><desc>d</desc>'),
    (('say "hi"', ""), ' aria-label="say &quot;hi&quot;"><title>say "hi"</title><desc></desc>'),
    (("a<b>c", "x<y"), ' aria-label="a&lt;b>c"><title>a&lt;b>c</title><desc>x&lt;y</desc>'),
    ((), ' aria-label=""><title></title><desc></desc>'),
]


@pytest.mark.parametrize("args,expect", A11Y)
def test_a11y(args, expect):
    h = Chart(AXIS).a11y(*args).html
    assert f'<svg width="900" height="480" viewBox="0 0 900 480" data-zk="60,40,700,360"{expect}' in h


def test_a11y_on_family_pages_keeps_the_svg_well_formed(pages):
    import xml.etree.ElementTree as ET
    for c in pages.values():
        svg = c.a11y("T<1 & \"q\"", "D").to_svg()
        svg = svg[:svg.rindex("</svg>") + 6]
        root = ET.fromstring(svg)
        assert root.get("aria-label") == 'T<1 & "q"'
        assert root[0].tag.endswith("title") and root[0].text == 'T<1 & "q"'
    for page in ["<html><body></body></html>"]:
        assert Chart(page).a11y("t").html == Chart(page).html


# --- 3D camera and colour bar ----------------------------------------------------------------------------

PAGE_3D = ('<html><head></head><body><div id="c3d_7" class="c3w"><canvas></canvas><button>Export</button></div>'
           '<script>var X=[1],Y=[2],Z=[4,-2,x,7];var yaw=0.785,pitch=0.6,zoom=1.0;</script></body></html>')


@pytest.mark.parametrize("call,camera", [
    (lambda c: c.orient3d(), "var yaw=0.7850,pitch=0.6000,zoom=1.0;"),
    (lambda c: c.orient3d("side"), "var yaw=0.7850,pitch=0.0800,zoom=1.0;"),
    (lambda c: c.tilt3d("v"), "var yaw=0.7850,pitch=1.4800,zoom=1.0;"),
    (lambda c: c.rotate3d("en_top"), "pitch=1.4800,"),
    (lambda c: c.orientation3d("fr-top"), "pitch=1.4800,"),
    (lambda c: c.orient3d("TOP"), "pitch=0.6000,"),
    (lambda c: c.orient3d("fr_"), "pitch=0.6000,"),
    (lambda c: c.orient3d(mode="front"), "var yaw=0.0500,pitch=0.1800,zoom=1.0;"),
])
def test_orient3d(call, camera):
    assert camera in call(Chart(PAGE_3D)).html


def test_orient3d_leaves_2d_pages_and_refuses_none(pages):
    assert pages["bar"].orient3d("top").html == pages["bar"].html
    with pytest.raises(TypeError, match=r"^argument 'mode': "):
        pages["bar"].orient3d(None)


def bar_labels(page):
    return re.findall(r'<span style="position:absolute;[^"]*">([^<]*)</span>', page)


def test_colorbar_ranges_and_placement(pages):
    c = family_page("bar", {"labels": ["a", "b", "c"], "values": [-3, 12, 4]})
    h = c.colorbar().html
    assert bar_labels(h) == ["-3.00", "12.00"]
    assert ('<div style="position:absolute;top:50%;right:10px;transform:translateY(-50%);width:14px;height:150px;'
            'background:linear-gradient(to top,#00008f,#00ffff,#00ff00,#ffff00,#ff0000);border-radius:4px;'
            'box-shadow:0 2px 8px rgba(0,0,0,.25),0 0 0 1px rgba(255,255,255,.15);z-index:50">') in h
    body = h.index("</body>")
    assert h.rindex("</div>", 0, body) > h.index("z-index:50")
    once = c.colorbar("bottom").colorbar("left").html
    assert once.count("z-index:50") == 1 and "bottom:10px;left:50%" in once
    assert "top:50%;right:10px" in c.colorbar("Left").html
    y_only = Chart('<html><body><div><svg><circle data-y="2"/><circle data-y="-1.255"/></svg></div></body></html>')
    assert bar_labels(y_only.color_scale("top").html) == ["-1.25", "2.00"]
    neither = Chart('<html><body><div><svg></svg></div></body></html>')
    assert bar_labels(neither.heat_legend().html) == ["0.00", "1.00"]
    no_div = Chart('<html><body><svg></svg></body></html>')
    assert no_div.color_legend().html == no_div.html


def test_colorbar_on_3d_pages_uses_the_z_values():
    h = Chart(PAGE_3D.replace("<button>", '<b data-v="99"></b><button>')).colorbar().html
    assert bar_labels(h) == ["-2.00", "7.00"]
    assert "</button><div style=\"position:absolute;" in h and h.index("z-index:50") < h.index("</div><script>")


def test_deep_edits_reach_the_charts_of_a_grid_page(pages):
    grid = pages["bar"].subplot([pages["box"], pages["treemap"]])
    inner = srcdocs(grid.html)
    assert len(inner) == 3
    h = grid.hide_grid().animate(10).html
    for doc in srcdocs(h):
        assert doc.count("<style>.zk-gl{display:none!important}</style>") == 1
        assert doc.count("window.__zka__=1") == 1
    # a direct edit is made once, on the page text as it stands
    assert grid.a11y("t").html.count("aria-label=") == grid.html.count("aria-label=") + 1
