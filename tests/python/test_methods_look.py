"""Series recolouring, layout nudges, interactive add-ons and the developer
panel, on hand-made pages and on real pages of several families."""
import json
import re

import pytest

import korvanth
from korvanth import Chart

AXIS = ('<html><head></head><body><div id="zkp1"><svg width="900" height="480" data-zk="60,40,700,360">'
        '<text x="450" y="22" class="zk-ttl">T</text><rect data-idx="0" data-v="3"/><rect data-idx="1" data-v="12"/>'
        '</svg></div></body></html>')


def family(name, payload):
    return Chart(korvanth._korv_call(name, json.dumps(payload)))


@pytest.fixture(scope="module")
def pages():
    return {
        "bar": family("bar", {"labels": ["a", "b", "c"], "values": [3, 1, 4], "title": "Bars"}),
        "line": family("line", {"labels": ["a", "b", "c"], "values": [3, 1, 4], "title": "Line"}),
        "scatter": family("scatter", {"x": [1, 2, 3], "y": [3, 1, 4], "title": "Points"}),
        "grouped": family("grouped_bar", {"labels": ["a", "b"], "values": [1, 2, 3, 4], "series_names": ["s1", "s2"]}),
    }


def config(page, name):
    """The text of `window.<name>=` up to the ';' that ends it."""
    i = page.index("window." + name + "=") + len("window." + name + "=")
    return page[i:page.index(";", i)]


# ---- recolouring

SERIES = ('<html><head><style>.a{fill:#aaaaaa}</style></head><body><svg>'
          '<rect data-series="0" fill="#aaaaaa" data-idx="0"/><rect data-series="1" fill="#bbbbbb" stroke="#cccccc"/>'
          '<rect data-series="+3" fill="#dddddd"/><rect data-series="-1" fill="#eeeeee"/>'
          '<rect data-series="x" fill="#eeeeee"/><rect data-series="" fill="#eeeeee"/>'
          '<g data-legend="1"><rect fill="#bbbbbb"/></g></svg></body></html>')


@pytest.mark.parametrize("colors, expect", [
    ([0xff0000, 0x00ff00], {"#aaaaaa": "#ff0000", "#bbbbbb": "#00ff00", "#cccccc": "#00ff00", "#dddddd": "#00ff00"}),
    ([0x1ff0000], {"#aaaaaa": "#ff0000", "#bbbbbb": "#ff0000", "#dddddd": "#ff0000"}),
    ([0x0000ff, 1, 2], {"#aaaaaa": "#0000ff", "#bbbbbb": "#000001", "#dddddd": "#0000ff"}),
])
def test_palette_recolours_every_occurrence_of_a_series_colour(colors, expect):
    h = Chart(SERIES).palette(colors).html
    for old, new in expect.items():
        assert old not in h
        assert h.count(new) >= SERIES.count(old)
    assert "#eeeeee" in h and "@@ZKPAL" not in h


def test_palette_and_color_hex_leave_what_they_cannot_use():
    assert Chart(SERIES).palette([]).html == Chart(SERIES).html
    plain = Chart('<html><body><svg><rect fill="#123456"/></svg></body></html>')
    assert plain.palette([1]).html == plain.html
    assert plain.color_hex("red").html == plain.html


def test_color_hex_replaces_collected_colours_only():
    h = Chart(SERIES).color_hex("red").html
    assert not re.search("#aaaaaa|#bbbbbb|#cccccc|#dddddd", h)
    assert h.count("#eeeeee") == 3


@pytest.mark.parametrize("colour", ['red" onload="alert(1)', "</script><b>", "url(x)", ""])
def test_color_hex_takes_css_colours_only(colour):
    assert Chart(SERIES).color_hex(colour).html == Chart(SERIES).html
    for ok in ("rgba(1,2,3,.5)", "RebeccaPurple", "#abcd"):
        assert ok in Chart(SERIES).color_hex(ok).html


def test_recolouring_never_rewrites_a_colour_inside_another():
    # A short white used by a series must not eat the start of a long one.
    page = ('<html><body><svg><rect data-series="0" fill="#fff"/><rect data-series="1" fill="#ffffff"/>'
            '<line stroke="#fff8"/></svg></body></html>')
    h = Chart(page).palette([0x112233, 0x445566]).html
    assert 'data-series="0" fill="#112233"' in h and 'data-series="1" fill="#445566"' in h
    assert 'stroke="#fff8"' in h
    assert 'fill="#112233"' in Chart(page).color_hex("#112233").html
    assert 'data-series="1" fill="#ffffff"' not in Chart(page).color_hex("blue").html
    assert 'stroke="#fff8"' in Chart(page).color_hex("blue").html


def test_palette_on_a_grouped_bar_page(pages):
    h = pages["grouped"].palette([0x010203, 0x040506]).html
    assert 'data-series="0"' in h
    fills = set(re.findall(r'data-series="(\d)"[^>]*fill="(#[0-9a-f]{6})"', h))
    assert fills == {("0", "#010203"), ("1", "#040506")}


@pytest.mark.parametrize("call, exc", [
    (lambda c: c.palette("ff0000"), TypeError),
    (lambda c: c.palette([-1]), OverflowError),
    (lambda c: c.palette([2 ** 32]), OverflowError),
    (lambda c: c.palette(), TypeError),
    (lambda c: c.color_hex(None), TypeError),
    (lambda c: c.color_hex(), TypeError),
])
def test_recolour_argument_errors(call, exc):
    with pytest.raises(exc):
        call(Chart(SERIES))


# ---- layout nudges

@pytest.mark.parametrize("call, text", [
    (lambda c: c.title_offset(), "window.__zk_ttl_off__={dx:0,dy:0};"),
    (lambda c: c.title_offset(10, -5), "window.__zk_ttl_off__={dx:10,dy:-5};"),
    (lambda c: c.move_title(dy=8), "window.__zk_ttl_off__={dx:0,dy:8};"),
    (lambda c: c.shift_legend(2 ** 40, 0), "window.__zk_leg_off__={dx:1099511627776,dy:0};"),
    (lambda c: c.move_legend(-3), "window.__zk_leg_off__={dx:-3,dy:0};"),
    (lambda c: c.x_labels_rotation(45), "window.__zk_xlrot__=45;"),
    (lambda c: c.tilt_x(-400), "window.__zk_xlrot__=-400;"),
    (lambda c: c.rotate_y_labels(90), "window.__zk_ylrot__=90;"),
    (lambda c: c.tilt_y(), "window.__zk_ylrot__=0;"),
])
def test_nudges_write_their_settings(call, text):
    h = call(Chart(AXIS)).html
    assert text in h
    assert h.index(text) < h.index("</body>")


@pytest.mark.parametrize("call, exc", [
    (lambda c: c.tilt_x(45.0), TypeError),
    (lambda c: c.tilt_x(None), TypeError),
    (lambda c: c.rotate_x_labels(2 ** 31), OverflowError),
    (lambda c: c.title_offset("1"), TypeError),
    (lambda c: c.legend_offset(2 ** 63), OverflowError),
])
def test_nudge_argument_errors(call, exc):
    with pytest.raises(exc):
        call(Chart(AXIS))


def test_nudges_repeat_and_reach_embedded_pages():
    inner = AXIS.replace('"', "&quot;")
    outer = '<html><head></head><body><iframe srcdoc="' + inner + '"></iframe></body></html>'
    h = Chart(outer).title_offset(5, 0).title_offset(5, 0).html
    assert h.count("__zk_ttl_off__={dx:5,dy:0}") == 4


# ---- add-ons

def test_frames_configuration():
    h = Chart(AXIS).frames([[1, 2], [3.5, float("nan")], [float("inf"), -1]], speed_ms=10, labels=["a", "</b>"]).html
    assert "window.__zk_frames__={f:[[1,2],[3.5,NaN],[Infinity,-1]],s:50,l:[\"a\",\"\\u003c/b\\u003e\"]};" in h
    assert "window.__zk_frames__={f:[[1]],s:51,l:[]};" in Chart(AXIS).play([[1]], 51).html
    assert "s:50," in Chart(AXIS).slider_animation([[1]], -5).html
    assert "s:600," in Chart(AXIS).animate_frames([[1]]).html


def test_secondary_axis_configuration():
    assert 'window.__zk_sec_y__={v:[5,5,5],c:"#f59e0b",l:null};' in Chart(AXIS).secondary_y([5, 5, 5]).html
    h = Chart(AXIS).y2((1, 2.5), color="red", label='Rate "%"').html
    assert 'window.__zk_sec_y__={v:[1,2.5],c:"red",l:"Rate \\"%\\""};' in h


def test_bar_scale_configuration():
    h = Chart(AXIS).bar_scale([1.0, 2, 0.5, 1 / 3]).html
    assert "window.__zk_bar_scale__=[1.0000,2.0000,0.5000,0.3333];" in h
    assert "window.__zk_bar_scale__=[];" in Chart(AXIS).scale_bars([]).html
    assert "window.__zk_bar_scale__=[NaN,Infinity];" in Chart(AXIS).bar_heights([float("nan"), float("inf")]).html


@pytest.mark.parametrize("names, guard", [
    (["png_button", "export_png_button", "download_png", "png_download"], "__zkpng__"),
    (["lasso", "box_select", "rect_select", "rubber_band"], "__zklasso__"),
    (["range_slider", "time_slider", "slider", "filter_range", "date_range"], "__zkrs__"),
    (["range_buttons", "time_range_buttons", "date_buttons", "range_selector", "quick_range"], "__zkrb__"),
])
def test_tool_groups_share_one_page_edit(names, guard):
    first = getattr(Chart(AXIS), names[0])().html
    assert guard in first
    for n in names[1:]:
        assert getattr(Chart(AXIS), n)().html == first
        assert getattr(Chart, n).__doc__ is None or getattr(Chart, n).__text_signature__ == "($self)"


@pytest.mark.parametrize("call, exc, word", [
    (lambda c: c.frames("12"), TypeError, "frames"),
    (lambda c: c.frames([[1, "a"]]), TypeError, "frames"),
    (lambda c: c.frames([[1]], None), TypeError, "speed_ms"),
    (lambda c: c.frames([[1]], 1.5), TypeError, "speed_ms"),
    (lambda c: c.frames([[1]], 600, "ab"), TypeError, "labels"),
    (lambda c: c.secondary_y("123"), TypeError, "values"),
    (lambda c: c.secondary_y([1], 5), TypeError, "color"),
    (lambda c: c.bar_scale(None), TypeError, "factors"),
    (lambda c: c.bar_scale(), TypeError, "factors"),
])
def test_add_on_argument_errors(call, exc, word):
    with pytest.raises(exc, match=word):
        call(Chart(AXIS))


def test_signatures_of_the_new_blocks():
    sig = {
        "frames": "($self, frames, speed_ms=600, labels=None)",
        "slider_animation": "($self, frames, speed_ms=600, labels=None)",
        "secondary_y": "($self, values, color=None, label=None)",
        "bar_scale": "($self, factors)",
        "title_offset": "($self, dx=0, dy=0)",
        "move_legend": "($self, dx=0, dy=0)",
        "tilt_x": "($self, degrees=0)",
        "y_label_angle": "($self, degrees=0)",
        "dev": "($self)",
        "layout_inspector": "($self)",
        "png_button": "($self)",
        "palette": "($self, colors)",
        "color_hex": "($self, color)",
    }
    for name, s in sig.items():
        assert getattr(Chart, name).__text_signature__ == s, name


def test_add_ons_on_family_pages(pages):
    for name, c in pages.items():
        for call in (lambda c: c.png_button(), lambda c: c.range_slider(), lambda c: c.frames([[1, 2, 3], [3, 2, 1]]),
                     lambda c: c.secondary_y([1, 2, 3]), lambda c: c.dev(), lambda c: c.legend_offset(1, 2)):
            h = call(c).html
            assert h.count("<script>") == c.html.count("<script>") + 1, name
            assert h.index("</script></body>") < len(h)


# ---- developer panel

def test_dev_panel_once_per_page_and_aliases():
    h = Chart(AXIS).dev().html
    assert "window.__zkdev__" in h and "DEV MODE" in h
    for n in ("devmode", "inspector", "layout_inspector"):
        assert getattr(Chart(AXIS), n)().html == h
    assert Chart(AXIS).dev().dev().html.count("DEV MODE") == 2  # the second script does nothing in the page
    bare = Chart("<html><body>no end")
    assert bare.dev().html == bare.html


def test_documentation_records_follow_the_methods():
    docs = {d["name"]: d for d in json.loads(korvanth._docs_json()) if d["category"] == "chart_method"}
    for name in ("title_offset", "legend_offset", "x_labels_rotation", "y_labels_rotation", "png_button", "lasso",
                 "range_slider", "range_buttons", "frames", "secondary_y", "bar_scale", "dev"):
        d = docs[name]
        sig = getattr(Chart, name).__text_signature__
        params = [p.split("=")[0] for p in sig[1:-1].split(", ")[1:]]
        assert [p["name"] for p in d["params"]] == params, name
        for a in d["aliases"]:
            assert getattr(Chart, a).__text_signature__ == sig, a
