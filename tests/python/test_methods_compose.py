"""Composition methods and the overlay, highlight, hover, filter, thinning and
page-tool methods, on real pages of several families."""
import html as htmllib
import json
import re

import pytest

import korvanth
from korvanth import Chart
from pagekit import hover_of


def family_page(name, payload):
    return Chart(korvanth._korv_call(name, json.dumps(payload)))


@pytest.fixture(scope="module")
def pages():
    return {
        "bar": family_page("bar", {"labels": ["a", "b", "c", "d"], "values": [3, 9, 5, 7], "title": "Bars"}),
        "line": family_page("line", {"labels": [str(i) for i in range(40)], "values": [i % 7 for i in range(40)]}),
        "scatter": family_page("scatter", {"x": list(range(30)), "y": [(i * 7) % 11 for i in range(30)]}),
        "pie": family_page("pie", {"labels": ["a", "b", "c"], "values": [1, 2, 3]}),
    }


COMPOSE_GROUPS = [
    (["compose", "overlay", "blend", "layer_on"], "compose($self, other, blend=None)"),
    (["image_bg", "bg_image", "background_image"], "image_bg($self, url, opacity=0.35)"),
    (["mask_circle", "circle_mask", "round_mask", "clip_circle"], "mask_circle($self, cx=None, cy=None, r=None)"),
    (["mask_poly", "polygon_mask", "hex_mask", "shape_mask"], "mask_poly($self, sides=6, rotation=0.0)"),
    (["flourish", "particles", "texture", "grain", "dots"], "flourish($self, density=0.4, seed=42, color=None)"),
    (["stamp", "watermark_text", "label_stamp", "big_text"],
     'stamp($self, text, x=50.0, y=50.0, size=72.0, color="#ffffff", opacity=0.08)'),
    (["morph_bg", "gradient_bg", "animated_bg", "morph_gradient"],
     'morph_bg($self, from_color="#0f172a", to_color="#1e1b4b", duration=4.0)'),
    (["hstack", "side_by_side", "columns", "two_col"], "hstack($self, other, gap=16)"),
    (["vstack", "stack", "rows", "two_row"], "vstack($self, other, gap=16)"),
]


@pytest.mark.parametrize("names,signature", COMPOSE_GROUPS)
def test_compose_aliases_share_signature_and_page(pages, names, signature):
    bar, other = pages["bar"], pages["line"]
    needs = {"compose": (other,), "image_bg": ("bg.png",), "stamp": ("W",), "hstack": (other,), "vstack": (other,)}
    args = needs.get(names[0], ())
    first = getattr(bar, names[0])(*args).html
    for n in names:
        doc = getattr(Chart, n).__doc__
        assert doc is None or doc == ""  # the doc text is the signature only
        assert getattr(Chart, n).__text_signature__ == signature.replace(names[0] + "(", "(", 1)
        assert getattr(bar, n)(*args).html == first


def test_compose_argument_errors(pages):
    bar = pages["bar"]
    cases = [
        (lambda: bar.compose(), TypeError, "Chart.compose() missing 1 required positional argument: 'other'"),
        (lambda: bar.dots(nope=1), TypeError, "Chart.dots() got an unexpected keyword argument 'nope'"),
        (lambda: bar.compose(1), TypeError, "argument 'other': 'int' object cannot be converted to 'Chart'"),
        (lambda: bar.flourish(density="x"), TypeError, "argument 'density'"),
        (lambda: bar.stamp("x", color=None), TypeError, "argument 'color'"),
        (lambda: bar.morph_bg(from_color=None), TypeError, "argument 'from_color'"),
        (lambda: bar.image_bg(None), TypeError, "argument 'url'"),
        (lambda: bar.flourish(seed=-1), OverflowError, ""),
        (lambda: bar.mask_poly(sides=2 ** 64), OverflowError, ""),
        (lambda: bar.mask_poly(sides=3.0), TypeError, "argument 'sides'"),
        (lambda: bar.hstack(bar, gap=2 ** 31), OverflowError, ""),
        (lambda: bar.vstack(bar, 1, 2), TypeError, "Chart.vstack() takes from 1 to 2 positional arguments but 3 were given"),
        (lambda: bar.stamp("a", text="b"), TypeError, "Chart.stamp() got multiple values for argument 'text'"),
    ]
    for call, exc, text in cases:
        with pytest.raises(exc) as info:
            call()
        assert text in str(info.value)


def test_compose_results_keep_receiver_and_doc(pages):
    bar, line = pages["bar"], pages["line"]
    assert bar.mask_circle(None, None, None).html == bar.mask_circle().html
    assert bar.dots(0.5, 7, "#ff0000").html == bar.flourish(density=0.5, seed=7, color="#ff0000").html
    assert 'fill="#ffffff"' in bar.flourish(color=None).html
    assert "gap:-4px" in bar.hstack(line, gap=-4).html
    for r in (bar.compose(bar), bar.hstack(bar), bar.vstack(bar)):
        assert type(r) is Chart and r.doc() == bar.doc()
    h = bar.hstack(line).html
    frames = re.findall(r'srcdoc="([^"]*)"', h)
    assert [htmllib.unescape(f) for f in frames] == [bar.html, line.html]
    assert "<svg" not in h.replace("&lt;svg", "")


def test_overlay_puts_other_drawing_in_blend_group(pages):
    bar, scatter = pages["bar"], pages["scatter"]
    out = bar.compose(scatter, "multiply").html
    assert out.count("mix-blend-mode:multiply") == 1
    start = out.index("mix-blend-mode:multiply")
    inner = out[start:out.index("</g></svg>", start)]
    assert inner.count("<circle") == scatter.html.count("<circle")
    assert out.index("</svg>") > start  # the group closes the first svg


def test_composed_pages_reach_each_embedded_chart(pages):
    st = pages["bar"].hstack(pages["line"])
    assert st.mask_circle().html == st.html and st.morph_bg().html == st.html
    for edited, marker in [(st.stamp("WM"), "WM&lt;/text&gt;"), (st.flourish(), "zk-flourish"),
                           (st.image_bg("u.png"), "u.png"), (st.compose(pages["scatter"]), "mix-blend-mode")]:
        frames = re.findall(r'srcdoc="([^"]*)"', edited.html)
        assert len(frames) == 2
        for f in frames:
            assert htmllib.unescape(f).count(htmllib.unescape(marker)) == 1


PAGE_3D = '<html><head></head><body><div id="c3d_4" class="c3w"><canvas></canvas></div></body></html>'


def scripts_added(before, after):
    """The script elements of the page that were not there before."""
    old = re.findall(r"<script>.*?</script>", before, re.S)
    new = re.findall(r"<script>.*?</script>", after, re.S)
    for s in old:
        new.remove(s)
    return new


OVERLAY_CONFIGS = [
    (lambda c: c.sigma_bands(n=1), 'window.__zk_sigma_bands__={"n":1,"c":"#6366f1","op":0.15};'),
    (lambda c: c.control_band(2.5, "red", 7), 'window.__zk_sigma_bands__={"n":2.5,"c":"red","op":1};'),
    (lambda c: c.sigma_bands(n=float("nan")), 'window.__zk_sigma_bands__={"n":null,"c":"#6366f1","op":0.15};'),
    (lambda c: c.stats_badge(), 'window.__zk_stats_badge__={"c":"#6366f1"};'),
    (lambda c: c.annotate_gap(0, 2), 'window.__zk_annotate_gap__={"i1":0,"i2":2,"c":"#6366f1"};'),
    (lambda c: c.change_points(threshold_std=0.01), 'window.__zk_change_points__={"t":0.1,"c":"#f97316"};'),
    (lambda c: c.spike_detector(float("nan")), 'window.__zk_change_points__={"t":0.1,"c":"#f97316"};'),
    (lambda c: c.reference_band(2, 6, opacity=-1), 'window.__zk_ref_band__={"lo":2,"hi":6,"c":"#f59e0b","op":0};'),
    (lambda c: c.target_zone(float("inf"), 6), 'window.__zk_ref_band__={"lo":null,"hi":6,"c":"#f59e0b","op":0.12};'),
    (lambda c: c.rolling_median(window=0), 'window.__zk_rolling_median__={"w":1,"c":"#a855f7"};'),
    (lambda c: c.turning_points(), 'window.__zk_turning_points__={"pc":"#22c55e","tc":"#ef4444"};'),
    (lambda c: c.desaturate(), "window.__zk_desat__={i:null,f:0.15};"),
    (lambda c: c.desat([1, 3], 0.5), "window.__zk_desat__={i:[1,3],f:0.50};"),
    (lambda c: c.dim_others([2], 1.7), "var keep=[2];var dim=1;"),
    (lambda c: c.focus([2], None), "var keep=[2];var dim=0.2;"),
    (lambda c: c.highlight_group(["A", 'q"\\'], 0.3), 'window.__zk_hl_grp__={g:["A","q\\"\\\\"],d:0.30};'),
    (lambda c: c.text_angle(45), "window.__zk_text__=Object.assign(window.__zk_text__||{},{angle:45});"),
    (lambda c: c.text_pos("inside"), 'window.__zk_text__=Object.assign(window.__zk_text__||{},{position:"inside"});'),
    (lambda c: c.uniform_text(), 'Object.assign(window.__zk_text__||{},{uniform_min:8,uniform_mode:"hide"});'),
    (lambda c: c.rank_labels(True), 'window.__zk_rank_labels__={"asc":true};'),
    (lambda c: c.nice_x_axis(), "var step=null;"),
    (lambda c: c.round_x_ticks(5), "var step=5;"),
    (lambda c: c.nice_x_axis(float("inf")), "var step=null;"),
    (lambda c: c.event_markers([2, 7], ["launch"]), 'var idxs=[2,7];var labels=["launch"];var color="#f59e0b";'),
]


@pytest.mark.parametrize("edit,config", OVERLAY_CONFIGS)
def test_overlay_configuration_statements(pages, edit, config):
    bar = pages["bar"]
    added = scripts_added(bar.html, edit(bar).html)
    assert len(added) == 1 and config in added[0]
    assert "NaN" not in added[0].split("(function")[0] and "inf" not in added[0].split(";(function")[0]


def test_script_texts_cannot_end_the_script(pages):
    bar = pages["bar"]
    for edit in (lambda c: c.stats_badge("</script><b>"), lambda c: c.text_position("</script>"),
                 lambda c: c.show_labels(labels=["</script>x"]), lambda c: c.event_markers([1], ["</script>"]),
                 lambda c: c.highlight_group(["</script>"])):
        added = scripts_added(bar.html, edit(bar).html)
        assert len(added) == 1 and "</script>" not in added[0][:-len("</script>")]


def test_edits_reach_embedded_charts_once_each(pages):
    st = pages["bar"].vstack(pages["line"])
    out = st.sigma_bands().html
    frames = re.findall(r'srcdoc="([^"]*)"', out)
    assert all(htmllib.unescape(f).count("window.__zk_sigma_bands__=") == 1 for f in frames)
    outer = re.sub(r'srcdoc="[^"]*"', "", out)
    assert outer.count("window.__zk_sigma_bands__=") == 1


def test_three_d_pages_take_patches():
    c = Chart(PAGE_3D)
    cases = [
        (c.export_button(), '{"exportBtn":true}'),
        (c.show_labels("left"), '{"legend":true,"legendPos":"left"}'),
        (c.label_position("middle"), '{"legend":true,"legendPos":"middle"}'),
    ]
    for r, patch in cases:
        assert f"window['__zk3dCfg_c3d_4'];if(f)f({patch});" in r.html
        assert "__SL__" not in r.html and "__zke__" not in r.html


def test_series_filter_items_and_once_per_page(pages):
    bar = pages["bar"]
    one = bar.show_labels("top", ["A", "B'"], ["#f00"])
    assert "var POS='top';var FRC=[{l:'A',c:'#f00',s:0},{l:'B\\'',c:'',s:1}];" in one.html
    assert "var POS='bottom';var FRC=null;" in bar.label_position("middle").html
    assert one.show_labels("left", ["X"]).html == one.html
    assert "l:'a\\nb'" in bar.show_labels(labels=["a\nb"]).html


def test_hover_slots_images_move_to_shared_list():
    page = ("<html><head></head><body><svg></svg><script>(function(){var data=[{\"title\":\"old\"}];\n\n"
            "var x=1;})()</script></body></html>")
    c = Chart(page)
    slots = [{"title": "a", "image": "p.png"}, {"image": "p.png", "title": "b"}, {"image": "q.png"}, {"image": 3}, 7]
    out = c.hover_slots(json.dumps(slots)).html
    assert ('var data=[{"imgIdx":0,"title":"a"},{"imgIdx":0,"title":"b"},{"imgIdx":1},{},7];\n'
            'var _hsImgs=["p.png","q.png"];\n\nvar x=1;') in out
    data = hover_of(out)
    assert [d.get("imgIdx") if isinstance(d, dict) else d for d in data] == [0, 0, 1, None, 7]
    assert all("image" not in d for d in data if isinstance(d, dict))
    # without images the caller's text stays as given, and a second call leaves one image list
    plain = '[ {"title" : "A"} ]'
    assert f"var data={plain};\n\nvar x=1;" in c.set_hover(plain).html
    twice = c.hover_slots(json.dumps(slots)).hover_slots(json.dumps(slots)).html
    assert twice.count("var _hsImgs=") == 1
    assert c.hover_json('["</script>"]').html.count("</script>") == c.html.count("</script>")
    other = Chart("<html><body>x</body></html>")
    assert other.hover_slots("[]").html == other.html


def test_hover_slots_leave_embedded_documents_alone(pages):
    st = pages["bar"].hstack(pages["line"])
    assert st.hover_slots('[{"title":"x"}]').html == st.html


def test_hover_slots_on_a_real_page(pages):
    bar = pages["bar"]
    out = bar.hover_slots(json.dumps([{"title": "T0", "image": "i.png"}]))
    assert hover_of(out.html) == [{"imgIdx": 0, "title": "T0"}]
    assert 'var _hsImgs=["i.png"];' in out.html


def kept_set(page):
    m = re.search(r"var keep=new Set\(\[([-0-9,]*)\]\)", page)
    return [int(x) for x in m.group(1).split(",") if x] if m else None


def point_page(n, idx=None):
    idx = idx or list(range(n))
    marks = "".join(f'<circle data-idx="{i}" data-x="{k}" data-y="{(k * 37) % 11}" cx="{k}" cy="1"/>'
                    for k, i in enumerate(idx))
    return Chart(f"<html><head></head><body><svg>{marks}</svg></body></html>")


def test_downsample_kept_sets():
    cases = [(10, 2000, 10), (10, 2, 10), (10, 0, 10), (500, 100, 100)]
    for n, keep, want in cases:
        got = kept_set(point_page(n).downsample(keep).html)
        assert len(got) == want and got[0] == 0 and got[-1] == n - 1
    assert point_page(5, [-3, 4, 9, 9, 2]).lod(2000).html.count("new Set([-3,4,9,9,2])") == 1
    plain = Chart("<html><body><svg><circle data-idx='1' data-x='1' data-y='2'/></svg></body></html>")
    assert plain.decimate().html == plain.html
    with pytest.raises(TypeError):
        point_page(3).downsample(10, None)


def test_downsample_on_a_scatter_page(pages):
    sc = pages["scatter"]
    got = kept_set(sc.downsample(10).html)
    assert got is None or len(got) <= 30


OVERLAY_SIGNATURES = [
    ("sigma_bands", '(n=2.0, color="#6366f1", opacity=0.15)'),
    ("target_zone", '(low, high, color="#f59e0b", opacity=0.12)'),
    ("full_ranks", "(ascending=False)"),
    ("legend_labels", '(position="bottom", labels=None, colors=None)'),
    ("labels_at", '(position="bottom")'),
    ("median_trend", '(window=3, color="#a855f7")'),
    ("event_lines", '(indices, labels, color="#f59e0b")'),
    ("bracket_diff", '(idx1, idx2, color="#6366f1")'),
    ("grayscale_elements", "(indices=None, factor=0.15)"),
    ("rotate_text", "(degrees)"),
    ("uniform", '(min_size=8, mode="hide")'),
    ("show_only", "(keep, opacity=0.2)"),
    ("focus_group", "(labels, dim=0.15)"),
    ("hover_json", "(slots_json)"),
    ("lod", '(n=2000, method="lttb")'),
    ("format_x_axis", "(step=None)"),
]


@pytest.mark.parametrize("name,params", OVERLAY_SIGNATURES)
def test_overlay_method_signatures(name, params):
    assert getattr(Chart, name).__text_signature__ == "($self" + (", " + params[1:] if params != "()" else ")")


def test_overlay_argument_errors(pages):
    bar = pages["bar"]
    cases = [
        (lambda: bar.focus(), TypeError, "Chart.focus() missing 1 required positional argument: 'keep'"),
        (lambda: bar.focus([-1]), OverflowError, ""),
        (lambda: bar.highlight_group(["a"], None), TypeError, "argument 'dim'"),
        (lambda: bar.downsample(10, None), TypeError, "argument 'method'"),
        (lambda: bar.ref_band(1), TypeError, "Chart.ref_band() missing 1 required positional argument: 'high'"),
        (lambda: bar.labels(labels="ab"), TypeError, "argument 'labels'"),
        (lambda: bar.export_button(1), TypeError, ""),
    ]
    for call, exc, text in cases:
        with pytest.raises(exc) as info:
            call()
        assert text in str(info.value)
    # every alias of a group gives the same page
    assert bar.dim_rest([1]).html == bar.dim_others([1]).html == bar.isolate([1], None).html
    assert bar.swing_points().html == bar.turning_points().html


def test_hover_slots_skip_data_inside_frames_before_the_page_statement():
    inner = 'var data=[{&quot;title&quot;:&quot;in&quot;}];\n\n'
    page = (f'<html><head></head><body><iframe srcdoc="&lt;script&gt;{inner}&lt;/script&gt;"></iframe>'
            '<script>var data=[];\n\nvar y=2;</script></body></html>')
    c = Chart(page)
    out = c.hover_slots('[{"title":"A"}]').html
    assert re.findall(r'srcdoc="[^"]*"', out) == re.findall(r'srcdoc="[^"]*"', c.html)
    assert 'var data=[{"title":"A"}];\n\nvar y=2;' in out


@pytest.mark.parametrize("how", ["hstack", "vstack"])
def test_stacked_pages_fit_their_frames_by_one_script_outside_them(pages, how):
    bar, line = pages["bar"], pages["line"]
    h = getattr(bar, how)(line).html
    tail = h[h.rindex("</iframe></div>") + len("</iframe></div>"):]
    # one script, after both frames, sizing each to its document on load
    assert tail.startswith("<script>(function(){") and tail.endswith("</script></body></html>")
    assert tail.count("<script>") == 1 and 'querySelectorAll(".zk-hstack>iframe,.zk-vstack>iframe").forEach(frame)' in tail
    assert "f.style.height = Math.ceil(d.documentElement.getBoundingClientRect().height)" in tail
    frames = re.findall(r'srcdoc="([^"]*)"', h)
    assert [htmllib.unescape(f) for f in frames] == [bar.html, line.html]
    # stacked again: the inner stack's frames sit in place, all sized by the one script
    twice = getattr(getattr(bar, how)(line), how)(bar).html
    sizing = 'querySelectorAll(".zk-hstack>iframe,.zk-vstack>iframe")'
    assert twice.count(sizing) == 1 and htmllib.unescape(twice).count(sizing) == 1
    assert [htmllib.unescape(f) for f in re.findall(r'srcdoc="([^"]*)"', twice)] == [bar.html, line.html, bar.html]
