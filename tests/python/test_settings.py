import re
import sys
import threading
import types

import pytest

import korvanth
from korvanth import Chart

BASE = "<html><head></head><body><svg></svg></body></html>"
AXIS_GUARD = "(function(){if(window.__zkac__)return;"


@pytest.fixture(autouse=True)
def clean_settings():
    korvanth._reset_config()
    korvanth._reset_theme()
    korvanth._set_auto_display(False)
    yield
    korvanth._reset_config()
    korvanth._reset_theme()
    korvanth._set_auto_display(False)


def added_style(page):
    s = re.findall(r"<style>(.*?)</style>", page)
    assert len(s) <= 1
    return s[0] if s else ""


def added_script(page):
    s = re.findall(r"<script>(.*?)</script>", page, re.S)
    assert len(s) == 1
    return s[0]


def wrap(page=BASE):
    return Chart(page).html


# --- theme ------------------------------------------------------------------

def test_theme_names():
    assert korvanth._themes() == ["dark", "light", "scientific", "apple", "notion", "minimal", "neon"]
    for name in korvanth._themes():
        assert korvanth.theme(name) is None
    assert korvanth.theme(name="dark") is None


@pytest.mark.parametrize("name", ["Dark", "en_dark", " dark", "", "fr-neon"])
def test_unknown_theme(name):
    korvanth._set_global_background("#123456")
    with pytest.raises(ValueError) as e:
        korvanth.theme(name)
    assert str(e.value) == ("Unknown theme '" + name +
                            "'. Available: dark, light, scientific, apple, notion, minimal, neon")
    assert "#123456" in wrap()  # nothing changed


def test_theme_backgrounds():
    korvanth.theme("dark")
    assert "<style>html,body{background:#0f172a!important}.zk-ttl{fill:#e2e8f0}</style>" in wrap()
    korvanth._set_global_background("#1a1a2e")
    korvanth.theme("light")
    assert "background:" not in wrap()
    korvanth.theme("neon")
    korvanth._reset_theme()
    assert "background:" not in wrap()
    korvanth._set_global_background("black")  # colour words resolve
    assert "html,body{background:#1a1a2e!important}" in wrap()
    korvanth._reset_global_background()
    assert "background:" not in wrap()


def test_theme_and_background_arguments():
    with pytest.raises(TypeError, match="name"):
        korvanth.theme(1)
    with pytest.raises(TypeError):
        korvanth.theme()
    with pytest.raises(TypeError, match="color"):
        korvanth._set_global_background(None)


# --- config conversions -------------------------------------------------------

@pytest.mark.parametrize("kwargs,error,text", [
    ({"responsive": "yes"}, TypeError, "argument 'responsive': "),
    ({"responsive": 1}, TypeError, "argument 'responsive': "),
    ({"zoom": None, "crosshair": 0}, TypeError, "argument 'crosshair': "),
    ({"font_size": 1.5}, TypeError, "argument 'font_size': "),
    ({"font": 3}, TypeError, "argument 'font': "),
    ({"opacity": "half"}, TypeError, "argument 'opacity': "),
    ({"palette": "#ff0000"}, TypeError, "argument 'palette': "),
    ({"palette": [1, "2"]}, TypeError, "argument 'palette': "),
    ({"palette": 5}, TypeError, "argument 'palette': "),
])
def test_config_type_errors_name_the_keyword(kwargs, error, text):
    with pytest.raises(error) as e:
        korvanth.config(title_size=14, **kwargs)
    assert str(e.value).startswith(text)
    assert ".zk-ttl" not in wrap()  # nothing was applied


@pytest.mark.parametrize("kwargs", [{"font_size": 2 ** 31}, {"margin": -2 ** 31 - 1}, {"palette": [0xff0000, -1]},
                                    {"palette": [2 ** 32]}])
def test_config_overflow_keeps_the_conversion_message(kwargs):
    with pytest.raises(OverflowError) as e:
        korvanth.config(title_size=20, **kwargs)
    assert not str(e.value).startswith("argument")
    assert ".zk-ttl" not in wrap()


def test_config_call_shape():
    with pytest.raises(TypeError):
        korvanth.config("Arial")
    with pytest.raises(TypeError):
        korvanth.config(colour="red")
    assert korvanth.config() is None
    assert korvanth.config(font=None) is None
    assert "<style>" not in wrap()


def test_config_accepts_numpy_values():
    np = pytest.importorskip("numpy")
    korvanth.config(responsive=np.bool_(True), font_size=np.int64(13), opacity=np.float32(0.25),
                    palette=np.array([1, 2], dtype=np.uint32))
    style = added_style(wrap())
    assert "svg text{font-size:13px!important}" in style
    assert "opacity:0.25!important" in style
    assert "svg{width:100%!important;height:auto!important}" in style


# --- the style block -----------------------------------------------------------

STYLE_CASES = [
    ({"font": "Inter"}, "svg text,body{font-family:'Inter',system-ui,sans-serif!important}"),
    ({"font": ""}, "svg text,body{font-family:'',system-ui,sans-serif!important}"),
    ({"font_size": 14}, "svg text{font-size:14px!important}"),
    ({"title_size": 20}, ".zk-ttl{font-size:20px!important}"),
    ({"border_radius": 9}, ".chart-container,.c3w{border-radius:9px!important;overflow:hidden}"),
    ({"opacity": 0.5}, "svg rect[data-idx],svg circle[data-idx],svg path.zk-area{opacity:0.5!important}"),
    ({"opacity": -1}, "svg rect[data-idx],svg circle[data-idx],svg path.zk-area{opacity:-1!important}"),
    ({"responsive": True}, "svg{width:100%!important;height:auto!important}"),
    ({"margin": 16}, ".chart-container,.c3w{padding:16px}"),
    ({"animation": True}, "@keyframes zk-in{from{opacity:0;transform:translateY(8px)}to{opacity:1;transform:none}}"
                          "svg rect[data-idx],svg circle[data-idx],svg path.zk-area{animation:zk-in 300ms ease-out both}"),
    ({"animation": True, "animation_duration": 0}, "animation:zk-in 0ms ease-out both}"),
    ({"font_size": 0, "title_size": -3, "margin": 0}, ""),
    ({"opacity": 1.0}, ""),
    ({"opacity": float("nan")}, ""),
    ({"animation_duration": 500}, ""),
]


@pytest.mark.parametrize("kwargs,want", STYLE_CASES)
def test_style_rules(kwargs, want):
    korvanth.config(**kwargs)
    page = wrap()
    if want:
        assert want in added_style(page)
        assert page.index("<style>") < page.index("</head>")
    else:
        assert "<style>" not in page


def test_style_rule_order_and_one_block():
    korvanth.config(margin=2, animation=True, responsive=True, opacity=0.25, border_radius=3, title_size=4,
                    font_size=5, font="F")
    style = added_style(wrap())
    marks = ["font-family", "svg text{font-size", ".zk-ttl", "border-radius", "opacity:0.25", "svg{width",
             "padding:2px", "@keyframes"]
    assert [style.index(m) for m in marks] == sorted(style.index(m) for m in marks)


def test_opacity_unset_by_one_or_more():
    korvanth.config(opacity=0.5)
    korvanth.config(opacity=1.0)
    assert "<style>" not in wrap()


def test_font_cannot_close_the_style_element():
    korvanth.config(font="</style><script>alert(1)</script>")
    page = wrap()
    assert "<script>alert(1)" not in page
    assert "\\3c /style>" in added_style(page)


# --- the script --------------------------------------------------------------------

def test_load_values_give_only_the_axis_script():
    page = wrap()
    script = added_script(page)
    assert script.startswith(AXIS_GUARD) and script.endswith("})();")
    assert script.count("(function(){") == 1
    assert "<style>" not in page
    assert page.endswith("<script>" + script + "</script></body></html>")


def test_page_without_head_or_body_is_untouched():
    korvanth.config(font="X", crosshair=True)
    for page in ("", "<svg></svg>", "<p>x</p>"):
        assert wrap(page) == page


def guards(script):
    return re.findall(r"window\.(__zk[a-z0-9_]*__)\)return", script)


@pytest.mark.parametrize("kwargs,order", [
    ({"animation": True}, ["__zka__", "__zkac__"]),
    ({"crosshair": True}, ["__zkc__", "__zkac__"]),
    ({"zoom": True}, ["__zkz__", "__zkac__"]),
    ({"export_button": True}, ["__zke__", "__zkac__"]),
    ({"text_font_size": 12}, ["__zkt__", "__zkac__"]),
    ({"export_button": True, "zoom": True, "crosshair": True, "animation": True, "text_auto": True,
      "bar_corner_radius": 4}, ["__zka__", "__zkc__", "__zkz__", "__zke__", "__zkt__", "__zkac__"]),
])
def test_scripts_in_order(kwargs, order):
    korvanth.config(**kwargs)
    script = added_script(wrap())
    assert [g for g in guards(script) if g != "__zkbr__"] == order
    if "bar_corner_radius" in kwargs:
        assert "window.__zk_bar_r__=4;(function(){var r=window.__zk_bar_r__;" in script
    if kwargs.get("animation"):
        assert script.startswith("(function(){if(window.__zka__)return;window.__zka__=1;")


TEXT_CASES = [
    ({"text_position": "top"}, 'window.__zk_text__={position:"top",};'),
    ({"text_angle": 0}, "window.__zk_text__={angle:0,};"),
    ({"text_auto": True}, 'window.__zk_text__={format:"",};'),
    ({"text_auto": ".2f", "text_font_color": "#111"}, 'window.__zk_text__={format:".2f",color:"#111",};'),
    ({"text_font_size": 12, "uniform_text_min_size": 8, "uniform_text_mode": "hide"},
     'window.__zk_text__={font_size:12,uniform_min:8,uniform_mode:"hide",};'),
    ({"text_position": "a\"</script>"}, 'window.__zk_text__={position:"a\\"\\u003c/script\\u003e",};'),
    ({"uniform_text_mode": "hide"}, None),
    ({"uniform_text_min_size": 9}, None),
    ({"text_auto": False}, None),
    ({"text_auto": 3}, None),
    ({"text_angle": -2 ** 31}, None),  # the unset mark itself
]


@pytest.mark.parametrize("kwargs,want", TEXT_CASES)
def test_value_label_block(kwargs, want):
    korvanth.config(**kwargs)
    script = added_script(wrap())
    if want is None:
        assert "__zk_text__" not in script
    else:
        assert script.startswith(want + "(function(){if(window.__zkt__)return;")


def test_text_auto_switches():
    korvanth.config(text_auto=".1%")
    korvanth.config(text_auto=3)  # not a bool or a text: left as it was
    assert 'format:".1%"' in added_script(wrap())
    korvanth.config(text_auto=False)
    assert "__zk_text__" not in added_script(wrap())


@pytest.mark.parametrize("value,want", [
    (4, "4"), (6.0, "6"), (2.50, "2.5"), (0.1, "0.1"), (-3, "-3"), (True, "1"), (2 ** 40, "1099511627776"),
    ("6", "6"), ("6.0", "6"), ("25%", '"25%"'), ("6px", '"6px"'), ("</script>", '"\\u003c/script\\u003e"'),
])
def test_bar_corner_radius(value, want):
    korvanth.config(bar_corner_radius=value)
    assert "window.__zk_bar_r__=" + want + ";" in added_script(wrap())


def test_bar_corner_radius_ignores_other_types():
    korvanth.config(bar_corner_radius=5)
    korvanth.config(bar_corner_radius=[1])
    assert "window.__zk_bar_r__=5;" in added_script(wrap())


def test_flags_turn_off_and_resets():
    korvanth.config(crosshair=True, zoom=True, font="X", background="#1a1a2e", bar_corner_radius=3,
                    text_angle=10, tooltip="t", locale="fr", thousands_sep=" ")
    korvanth.config(crosshair=False)
    assert "__zkc__" not in added_script(wrap())
    korvanth._reset_config()
    page = wrap()
    assert "<style>" not in page
    assert guards(added_script(page)) == ["__zkac__"]


# --- nesting, re-wrapping and auto-display ---------------------------------------------

def test_grid_pages_get_settings_inside_every_nested_page():
    a, b = Chart(), Chart()
    a.__setstate__(BASE)
    b.__setstate__(BASE)
    grid = a.subplot([b])  # subplot pages do not pass through the settings
    assert "<script>" not in grid.html
    korvanth.config(font_size=11)
    page = Chart(grid.html).html
    assert page.count("svg text{font-size:11px!important}") == 3
    assert page.count("window.__zkac__)return;") == 3


def test_wrapping_twice_adds_a_second_block():
    korvanth.config(zoom=True)
    page = Chart(wrap()).html
    assert page.count("<script>") == 2


def test_auto_display(monkeypatch):
    shown = []
    ipy = types.ModuleType("IPython")
    disp = types.ModuleType("IPython.display")
    disp.HTML = lambda text: ("html", text)
    disp.display = shown.append
    ipy.get_ipython = lambda: None
    monkeypatch.setitem(sys.modules, "IPython", ipy)
    monkeypatch.setitem(sys.modules, "IPython.display", disp)

    korvanth._set_auto_display(True)
    Chart(BASE)
    assert shown == []  # no shell running
    ipy.get_ipython = lambda: object()
    c = Chart(BASE)
    assert shown == [("html", c._repr_html_())]

    disp.display = lambda obj: 1 / 0
    assert Chart(BASE).html == c.html  # failures are swallowed
    ipy.get_ipython = lambda: [][1]
    Chart(BASE)
    monkeypatch.setitem(sys.modules, "IPython", None)
    Chart(BASE)
    korvanth._set_auto_display(False)
    ipy.get_ipython = lambda: object()
    disp.display = shown.append
    monkeypatch.setitem(sys.modules, "IPython", ipy)
    Chart(BASE)
    assert len(shown) == 1


def test_set_auto_display_takes_only_bools():
    for bad in (1, "yes", None):
        with pytest.raises(TypeError, match="enabled"):
            korvanth._set_auto_display(bad)


def test_global_settings_reach_every_thread():
    korvanth.config(font_size=17)
    out = []
    t = threading.Thread(target=lambda: out.append(wrap()))
    t.start()
    t.join()
    assert "svg text{font-size:17px!important}" in out[0]


# --- the scripts whose text is fixed ----------------------------------------------------

STAGGER = ("(function(){if(window.__zka__)return;window.__zka__=1;var els=document.querySelectorAll("
           "'svg [data-idx]'),d=Math.min(30,600/Math.max(els.length-1,1)),still=window.matchMedia&&"
           "window.matchMedia('(prefers-reduced-motion: reduce)').matches;for(var i=0;i<els.length;i++)"
           "if(still)els[i].style.animation='none';else els[i].style.animationDelay=i*d+'ms';})();")
BAR_RADIUS = ("(function(){var r=window.__zk_bar_r__;if(r==null||window.__zkbr__)return;window.__zkbr__=1;"
              "document.querySelectorAll('svg rect[data-idx]').forEach(function(el){var v=r;"
              "if(typeof r==='string'&&r.charAt(r.length-1)==='%'){var bb;try{bb=el.getBBox();}"
              "catch(e){return;}var p=parseFloat(r)/100;v=Math.min(bb.width,bb.height)*p;}"
              "el.setAttribute('rx',v);el.setAttribute('ry',v);});})()")


def axis_script():
    script = added_script(wrap())
    assert script.startswith(AXIS_GUARD) and script.endswith(";")
    return script


@pytest.mark.parametrize("kwargs,head", [
    ({"animation": True}, STAGGER),
    ({"animation": True, "animation_duration": 50}, STAGGER),
    ({"bar_corner_radius": "25%"}, 'window.__zk_bar_r__="25%";' + BAR_RADIUS + ";"),
    ({"bar_corner_radius": 6.0}, "window.__zk_bar_r__=6;" + BAR_RADIUS + ";"),
    ({"animation": True, "bar_corner_radius": "6px"}, STAGGER + 'window.__zk_bar_r__="6px";' + BAR_RADIUS + ";"),
])
def test_fixed_scripts_are_written_exactly(kwargs, head):
    tail = axis_script()
    korvanth.config(**kwargs)
    assert added_script(wrap()) == head + tail


# --- thread defaults reach only charts rendered on their thread --------------------------

BAR_JSON = '{"labels":["a","b"],"values":[1,2]}'
BLACK_RULE = ".zk-bg{fill:#1a1a2e}"
# The page background, and the light title colour that reads on it.
BLACK_PAGE = "<style>html,body{background:#1a1a2e!important}.zk-ttl{fill:#e2e8f0}</style>"


def render_here_and_elsewhere():
    here = korvanth._korv_call("bar", BAR_JSON)
    out = []
    t = threading.Thread(target=lambda: out.append((korvanth._korv_call("bar", BAR_JSON), wrap())))
    t.start()
    t.join()
    return here, out[0][0], out[0][1]


@pytest.mark.parametrize("setter", [
    lambda: korvanth._set_global_background("black"),
    lambda: korvanth.config(background="black"),
    lambda: korvanth.config(background="#1a1a2e"),
])
def test_background_renders_on_the_setting_thread_and_wraps_everywhere(setter):
    setter()
    here, there, wrapped_there = render_here_and_elsewhere()
    assert BLACK_RULE in here and BLACK_PAGE in here
    assert BLACK_RULE not in there and "html,body{background:" not in there
    # The process-wide copy is read by Chart(html) on any thread.
    assert BLACK_PAGE in wrapped_there


@pytest.mark.parametrize("reset,rendered,wrapped", [
    (korvanth._reset_config, True, False),
    (korvanth._reset_global_background, False, False),
    (korvanth._reset_theme, False, False),
])
def test_resets_and_the_background(reset, rendered, wrapped):
    korvanth.config(background="#1a1a2e")
    reset()
    assert (BLACK_RULE in korvanth._korv_call("bar", BAR_JSON)) is rendered
    assert (BLACK_PAGE in wrap()) is wrapped
