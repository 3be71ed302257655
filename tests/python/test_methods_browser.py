import html as htmllib
import json
import re

import pytest

import korvanth
from korvanth import Chart

AXIS = ('<html><head></head><body><div id="zkp1"><div class="chart-container">'
        '<svg width="900" height="480" data-zk="60,40,700,360">'
        '<text x="450" y="22" class="zk-ttl">T</text>'
        '<rect data-idx="0" data-v="3" x="70" y="100" width="50" height="300"/>'
        '<rect data-idx="1" data-v="12" x="170" y="300" width="50" height="100"/>'
        '</svg></div></div></body></html>')


BASE = Chart(AXIS).html  # Chart() adds the page-wide settings script


def family(name, **kw):
    return Chart(korvanth._korv_call(name, json.dumps(kw)))


@pytest.fixture(scope="module")
def pages():
    return {
        "bar": family("bar", labels=["a", "b", "c"], values=[3, 1, 4], title="Bars"),
        "scatter": family("scatter", x=[1, 2, 3, 4], y=[4, 1, 3, 2], title="Dots"),
        "line": family("line", labels=["a", "b", "c", "d"], values=[1, 5, 2, 6]),
        "heatmap": family("heatmap", values=[1, 2, 3, 4], labels=["A", "B"], col_labels=["x", "y"], title="Heat"),
    }


def body_script(page):
    """The last script element before the first </body>."""
    head = page[:page.index("</body>")]
    return head[head.rindex("<script>"):]


def srcdoc_page(inner):
    esc = inner.replace("&", "&amp;").replace('"', "&quot;").replace("'", "&#39;").replace("<", "&lt;").replace(">", "&gt;")
    return f'<html><head></head><body><iframe srcdoc="{esc}"></iframe></body></html>'


# Each call with the configuration statement it must write, exactly.
STATEMENTS = [
    (lambda c: c.text_auto(".1f", "inside"), '<script>window.__zk_text__={format:".1f",position:"inside",};(function(){'),
    (lambda c: c.data_labels(), "<script>window.__zk_text__={};(function(){"),
    (lambda c: c.text_auto(angle=-30, font_size=9, color="red"), 'window.__zk_text__={angle:-30,font_size:9,color:"red",};'),
    (lambda c: c.auto_text(format='a"b'), 'window.__zk_text__={format:"a\\"b",};'),
    (lambda c: c.text_font(color="#111"), 'window.__zk_text__=Object.assign(window.__zk_text__||{},{color:"#111",});'),
    (lambda c: c.font_text(size=14), "Object.assign(window.__zk_text__||{},{font_size:14,});"),
    (lambda c: c.text_font("Inter", 12), '{font_family:"Inter",font_size:12,});'),
    (lambda c: c.mean(), 'window.__zk_mean__={c:"#ef4444"};(function(){'),
    (lambda c: c.avg_line("teal"), 'window.__zk_mean__={c:"teal"};'),
    (lambda c: c.median(), 'window.__zk_median__={c:"#6366f1"};'),
    (lambda c: c.trendline(), 'window.__zk_trendline__={"c":"#10b981","w":2};'),
    (lambda c: c.regline("red", 0.5), 'window.__zk_trendline__={"c":"red","w":0.5};'),
    (lambda c: c.grid_at(5), 'window.__zk_grid_at__={vs:[5],c:"#64748b",ls:[null]};'),
    (lambda c: c.baseline(2.5, "red", "Goal"), 'window.__zk_grid_at__={vs:[2.5],c:"red",ls:["Goal"]};'),
    (lambda c: c.threshold_crossings(3), 'window.__zk_threshold_crossings__={"t":3,"up":"#22c55e","dn":"#ef4444"};'),
    (lambda c: c.trace(0.25), "var c=\"#ef4444\";var lw=2;var da=null;var x1=0.2500,y1=0.0000,x2=1.0000,y2=1.0000;"),
    (lambda c: c.rule(0.5, 0.1, 0.9, 0.9, vertical=True), "var x1=0.5000,y1=0.1000,x2=0.5000,y2=0.9000;"),
    (lambda c: c.line(dash="dashed", width=None, vertical=None), 'var lw=2;var da="6,4";'),
    (lambda c: c.draw(dash="dotted", color="navy", width=3), 'var c="navy";var lw=3;var da="2,4";'),
    (lambda c: c.marker_line(dash="Dashed"), "var da=null;"),
    (lambda c: c.trace(values=[1, 2.5, 4]), "var vals=[1,2.5,4];"),
    (lambda c: c.callout(3, "Peak"), 'window.__zk_callout__={"i":3,"t":"Peak","c":"#1e293b"};'),
    (lambda c: c.cadrage(["A", "C"]), 'window.__zk_cadrage__={c:["A","C"],r:null,f:"#6366f1"};'),
    (lambda c: c.frame_cols(["A"], ["r1", "r2"], "red"), 'window.__zk_cadrage__={c:["A"],r:["r1","r2"],f:"red"};'),
    (lambda c: c.gradient("viridis"), 'window.__zk_gradient__={scale:"viridis"};(function(){var g=window.__zk_gradient__||{};'),
    (lambda c: c.colorize(), "<script>(function(){var g=window.__zk_gradient__||{};"),
    (lambda c: c.pattern_overlay(opacity=1.5), 'window.__zk_texture__={"op":1};', False),
    (lambda c: c.hatch("dots", -1), 'window.__zk_texture__={"op":0};', False),
    (lambda c: c.dim_above(10), "(function(){var svg=document.querySelector('svg');if(!svg)return;var thr=10;var dim=0.2;"),
    (lambda c: c.dim_above(10, None), "var thr=10;var dim=0.2;"),
    (lambda c: c.fade_below(-2.5, 3), "var thr=-2.5;var dim=1;"),
    (lambda c: c.group_hover_opacity(0.4), "window.__zk_group_dim__=0.4;"),
    (lambda c: c.hover_dim(-1), "window.__zk_group_dim__=0;"),
    (lambda c: c.sort_by(), 'window.__zk_sort__="desc";'),
    (lambda c: c.sort("ascending"), 'window.__zk_sort__="desc";'),
    (lambda c: c.order_by("alpha_desc"), 'window.__zk_sort__="alpha_desc";'),
    (lambda c: c.sort_order("none"), 'window.__zk_sort__="none";'),
    (lambda c: c.legend(), 'window.__zk_legend_pos__="right";'),
    (lambda c: c.leg_pos("middle"), 'window.__zk_legend_pos__="right";'),
    (lambda c: c.show_leg("top"), 'window.__zk_legend_pos__="top";'),
    (lambda c: c.group("sales"), 'window.__zk_group_name__="sales";window.__zk_group_pos__="top";'),
    (lambda c: c.tab_group("s", "centre"), 'window.__zk_group_pos__="top";'),
    (lambda c: c.group("s", "bottom"), 'window.__zk_group_pos__="bottom";'),
    (lambda c: c.draw_tool(), 'window.__zk_draw_cfg__={color:"#ff0000"};'),
    (lambda c: c.pen(""), 'window.__zk_draw_cfg__={color:""};'),
    (lambda c: c.bar_gap(1.2), "window.__zk_bar_gap__=0.95;"),
    (lambda c: c.gap(-0.1), "window.__zk_bar_gap__=0;"),
    (lambda c: c.bar_gap(), "window.__zk_bar_gap__=0.3;"),
    (lambda c: c.corner_radius_bars("4.0"), "window.__zk_bar_r__=4;"),
    (lambda c: c.bar_radius("8px"), 'window.__zk_bar_r__="8px";'),
    (lambda c: c.bar_radius("25%"), 'window.__zk_bar_r__="25%";'),
    (lambda c: c.cut_bars(), 'window.__zk_cut_bars__={sp:0,gp:2,c:"#ffffff"};'),
    (lambda c: c.tufte_bars(20, 0, "black"), 'window.__zk_cut_bars__={sp:20,gp:1,c:"black"};'),
    (lambda c: c.bars_cut(-3, 5), 'window.__zk_cut_bars__={sp:0,gp:5,c:"#ffffff"};'),
    (lambda c: c.void_bg(), '<script>(function(){var C="#07090f";', False),
]


@pytest.mark.parametrize("i", range(len(STATEMENTS)))
def test_statements(i):
    call, text, *direct = STATEMENTS[i]
    page = call(Chart(AXIS)).html
    assert text in body_script(page)
    # one snippet, before the only </body>, and the rest of the page kept
    assert page.count("</body>") == 1
    if not direct:
        assert page.replace(body_script(page), "", 1) == BASE


def test_scripts_without_configuration_are_added_alone():
    for call, guard in [(lambda c: c.zoom(), "__zkz__"), (lambda c: c.magnify(), "__zkz__"),
                        (lambda c: c.crosshair(), "__zkc__"), (lambda c: c.xhair(), "__zkc__"),
                        (lambda c: c.flip(), "__zkfl__"), (lambda c: c.hbar(), "__zkfl__"),
                        (lambda c: c.pick(), "__zk_pick__"), (lambda c: c.element_compare(), "__zk_pick__")]:
        s = body_script(call(Chart(AXIS)).html)
        assert s.startswith(f"<script>(function(){{if(window.{guard})return;window.{guard}=1;"), guard


def test_the_heat_bar_shows_the_value_range_once():
    h = Chart(AXIS).heatify().html
    assert '<span style="position:absolute;left:18px;font-size:10px;color:#94a3b8;font-family:-apple-system,Arial,sans-serif;bottom:0">3.00</span>' in h
    assert ";top:0\">12.00</span></div></div><script>" in h  # inside the outer wrapper
    assert "width:14px;height:150px;" in h
    twice = Chart(AXIS).heatify().heatify("top").html
    assert twice.count("rgba(255,255,255,.15);z-index:50") == 1
    assert twice.count("var g=window.__zk_gradient__||{};") == 2


@pytest.mark.parametrize("page,pos,expect", [
    (AXIS.replace('data-v="3"', 'data-y="3"').replace('data-v="12"', 'data-y="7.5"'), "middle", ["3.00", "7.50", "width:14px;height:150px"]),
    (AXIS.replace('data-v="3"', "").replace('data-v="12"', ""), "top", ["0.00", "1.00", "width:150px;height:14px",
                                                                          "top:10px;left:50%;transform:translateX(-50%)"]),
    (AXIS, "bottom", ["bottom:10px;left:50%", "linear-gradient(to right,"]),
    (AXIS, "left", ["top:50%;left:10px;transform:translateY(-50%)", "linear-gradient(to top,"]),
])
def test_heat_bar_sources_and_sides(page, pos, expect):
    h = Chart(page).heatify(pos).html
    for t in expect:
        assert t in h


def test_heat_bar_on_a_3d_page_reads_z():
    page = ('<html><head></head><body><div class="c3w" id="c9"><button>x</button></div>'
            '<script>var X=[1],Y=[2],Z=[-2,5,0.5];</script></body></html>')
    h = Chart(page).heatify().html
    assert "<button>x</button><div style=\"position:absolute;" in h
    assert ">-2.00</span>" in h and ">5.00</span></div></div>" in h


@pytest.mark.parametrize("name,tile", [
    ("diagonal", '<pattern id="zk-texture-pat" width="12" height="12" patternUnits="userSpaceOnUse" patternTransform="rotate(45)"><rect width="12" height="1.4" fill="#000"/></pattern>'),
    ("Dots", '<pattern id="zk-texture-pat" width="12" height="12" patternUnits="userSpaceOnUse"><rect width="12" height="1.4" fill="#000"/></pattern>'),
    ("dotted", 'width="10" height="10" patternUnits="userSpaceOnUse"><circle cx="5" cy="5" r="1.1" fill="#000"/>'),
    ("waffle", '<path d="M12,0L0,0L0,12" stroke="#000" stroke-width="0.6" fill="none"/>'),
    ("cross", '<path d="M0,0L12,12M12,0L0,12"'),
    ("grain", '<circle cx="4" cy="8" r="0.4" fill="#000"/></pattern></defs><text'),
])
def test_pattern_tiles_are_the_first_child_of_the_svg(name, tile):
    h = Chart(AXIS).pattern_overlay(name).html
    assert 'data-zk="60,40,700,360"><defs>' + tile.split("<pattern", 1)[-1][:0] in h
    assert tile in h


def test_second_pattern_goes_in_front_of_the_first():
    h = Chart(AXIS).hatch("dots").hatch("grid").html
    assert h.index('width="12" height="12" patternUnits') < h.index('width="10" height="10" patternUnits')


def test_legend_none_only_hides_the_page_legend():
    h = Chart(AXIS).legend("none").html
    assert h == BASE.replace("</head>", "<style>g[data-legend]{display:none!important}</style></head>")


def test_void_bg_styles_the_page_and_refuses_what_is_no_colour():
    h = Chart(AXIS).space_bg("#101010").html
    assert "<style>body,html{background:#101010!important}[id^='zkp'],.c3w{background:#101010!important;border-radius:8px}" in h
    assert 'var C="#101010";' in h
    for bad in ["red;}body{display:none", "x</style><script>alert(1)</script>", "url(http://a/b)"]:
        assert Chart(AXIS).void_bg(bad).html == BASE


# Texts that would end the script element come out escaped; numbers that a
# script cannot read leave the page as it is.
def test_texts_cannot_end_the_script():
    c = Chart(AXIS)
    for page in [c.mean("</script><b>").html, c.callout(0, "</script><b>", "c").html,
                 c.grid_at(1, label="</script><b>").html, c.group("</script><b>").html,
                 c.cadrage(["</script><b>"]).html, c.text_auto(format="</script><b>").html,
                 c.draw_tool("</script><b>").html, c.gradient("</script><b>").html]:
        assert page.count("</script>") == BASE.count("</script>") + 1 and "<b>" not in page
        assert "\\u003c/script\\u003e\\u003cb\\u003e" in page


@pytest.mark.parametrize("call", [
    lambda c: c.grid_at(float("inf")), lambda c: c.grid_at(float("nan")), lambda c: c.trendline(width=float("nan")),
    lambda c: c.threshold_crossings(float("-inf")), lambda c: c.dim_above(float("nan")), lambda c: c.dim_below(1, float("nan")),
    lambda c: c.trace(x1=float("inf")), lambda c: c.trace(values=[1, float("nan")]), lambda c: c.trace(width=float("inf")),
    lambda c: c.bar_gap(float("nan")), lambda c: c.cut_bars(float("inf")), lambda c: c.pattern_overlay(opacity=float("nan")),
    lambda c: c.group_hover_opacity(float("nan")),
    lambda c: c.trace(values=[]), lambda c: c.trace(values=[4]),
    lambda c: c.cadrage(["A"], color="red;background:url(http://x/)"),
])
def test_unusable_numbers_leave_the_page(call):
    c = Chart(AXIS)
    assert call(c).html == BASE


def test_infinite_values_that_clamp_are_written_clamped():
    assert "window.__zk_bar_gap__=0.95;" in Chart(AXIS).bar_gap(float("inf")).html
    assert "var dim=1;" in Chart(AXIS).dim_above(1, float("inf")).html
    assert "sp:0," in Chart(AXIS).cut_bars(float("-inf")).html


def test_tab_groups_build_no_handler_text_from_ids():
    s = body_script(Chart(AXIS).group("sales").html)
    assert "onclick" not in s
    assert "addEventListener('click'" in s


def test_edits_reach_embedded_pages_and_skip_pages_without_body():
    outer = srcdoc_page(AXIS)
    h = Chart(outer).mean().zoom().html
    inner = htmllib.unescape(re.search(r'srcdoc="([^"]*)"', h).group(1))
    assert h.count("window.__zk_mean__={") == 2 and inner.count("window.__zk_mean__={") == 1  # outer page and the one inside
    assert inner.count("window.__zkz__=1") == 1
    bare = "<html><head></head><svg></svg></html>"
    for call in [lambda c: c.mean(), lambda c: c.legend(), lambda c: c.heatify(), lambda c: c.flip()]:
        assert call(Chart(bare)).html == bare


@pytest.mark.parametrize("family_name", ["bar", "scatter", "line", "heatmap"])
def test_chained_edits_on_family_pages(pages, family_name):
    c = pages[family_name]
    out = (c.text_auto(".1f").mean().median().trendline().grid_at(2).threshold_crossings(2).callout(1, "x")
           .gradient("turbo").dim_above(3).sort_by().legend().zoom().crosshair().flip().draw_tool().bar_gap(0.2)
           .cut_bars().void_bg().pick().group_hover(0.3).trace(values=[1, 2]))
    # the mean is drawn from value marks, or from a line's points
    assert out.html.count("<script>window.__zk_mean__") >= 1
    assert out.html.startswith(c.html[:c.html.index("</head>")])
    assert c.html != out.html  # the source is left alone
    assert out.doc() == c.doc()


ARG_ERRORS = [
    (lambda c: c.threshold_crossings(), TypeError, "Chart.threshold_crossings() missing 1 required positional argument: 'threshold'"),
    (lambda c: c.callout(1), TypeError, "Chart.callout() missing 1 required positional argument: 'text'"),
    (lambda c: c.point_out(-1, "x"), OverflowError, None),
    (lambda c: c.corner_radius_bars(8), TypeError, "argument 'radius': 'int' object cannot be converted to 'PyString'"),
    (lambda c: c.cadrage("AB"), TypeError, "argument 'cols': Can't extract `str` to a list"),
    (lambda c: c.trace(x1=None), TypeError, None),
    (lambda c: c.trace(vertical=1), TypeError, "argument 'vertical': 'int' object cannot be converted to 'PyBool'"),
    (lambda c: c.legend(None), TypeError, None),
    (lambda c: c.group_hover_opacity(), TypeError, "Chart.group_hover_opacity() missing 1 required positional argument: 'dim'"),
    (lambda c: c.text_auto(angle=2 ** 31), OverflowError, None),
    (lambda c: c.sort_by("a", "b"), TypeError, "Chart.sort_by() takes from 0 to 1 positional arguments but 2 were given"),
    (lambda c: c.zoom(1), TypeError, None),
]


@pytest.mark.parametrize("i", range(len(ARG_ERRORS)))
def test_argument_errors(i):
    call, exc, message = ARG_ERRORS[i]
    with pytest.raises(exc) as e:
        call(Chart(AXIS))
    if message:
        assert str(e.value) == message


def test_signatures():
    cases = {
        "text_auto": "($self, format=None, position=None, angle=None, font_size=None, color=None)",
        "text_font": "($self, family=None, size=None, color=None)",
        "mean": "($self, color=None)", "trendline": '($self, color="#10b981", width=2.0)',
        "grid_at": '($self, value, color="#64748b", label=None)',
        "guideline": "($self, x1=0.0, y1=0.0, x2=1.0, y2=1.0, color=None, dash=None, width=2.0, vertical=False, values=None)",
        "threshold_crossings": '($self, threshold, up_color="#22c55e", down_color="#ef4444")',
        "callout": '($self, index, text, color="#1e293b")', "cadrage": "($self, cols, rows=None, color=None)",
        "pattern_overlay": '($self, pattern="diagonal", opacity=0.2)', "gradient": "($self, colorscale=None)",
        "heatify": '($self, position="right")', "dim_above": "($self, threshold, opacity=0.2)",
        "group_hover_opacity": "($self, dim)", "pick": "($self)", "sort_by": '($self, order="desc")',
        "legend": '($self, position="right")', "group": '($self, name, position="top")', "zoom": "($self)",
        "flip_h": "($self)", "draw_tool": '($self, color="#ff0000")', "bar_gap": "($self, ratio=0.3)",
        "corner_radius_bars": "($self, radius)", "cut_bars": "($self, step=None, gap=2, color=None)",
        "void_bg": "($self, color=None)",
    }
    for name, sig in cases.items():
        assert getattr(Chart, name).__text_signature__ == sig, name



def test_documentation_records_name_methods_that_exist():
    docs = {d["name"]: d for d in json.loads(korvanth._docs_json())}
    for name, alias in [("trace", "marker_line"), ("dim_above", "highlight_below"), ("draw_tool", "pen"),
                        ("heatify", "value_heatmap"), ("void_bg", "night_bg"), ("legend", "show_leg"),
                        ("text_auto", "data_labels"), ("cadrage", "cluster_frame")]:
        d = docs[name]
        assert alias in d["aliases"], name
        for a in [name] + d["aliases"]:
            assert hasattr(Chart, a), a


@pytest.mark.parametrize("family_name,lo,hi", [("bar", "1.00", "4.00"), ("scatter", "1.00", "4.00"),
                                               ("heatmap", "1.00", "4.00"), ("line", "0.00", "1.00")])
def test_heat_bar_on_family_pages(pages, family_name, lo, hi):
    h = pages[family_name].heatify().html
    assert f'bottom:0">{lo}</span>' in h and f'top:0">{hi}</span>' in h
    # the bar sits in the page's own markup, before the scripts that end it
    assert h.index("rgba(255,255,255,.15);z-index:50") < h.rindex("</div>") < h.index("</body>")


@pytest.mark.parametrize("family_name", ["bar", "scatter", "heatmap"])
def test_texture_definition_opens_the_first_svg(pages, family_name):
    h = pages[family_name].pattern_overlay("noise").html
    svg = h.index("<svg")
    assert h.index('<defs><pattern id="zk-texture-pat" width="10"') == h.index(">", svg) + 1
