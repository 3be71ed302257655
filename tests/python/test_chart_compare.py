import html as htmlmod
import json
import re

import pytest

import korvanth
from korvanth import Chart


def raw(page):
    c = Chart()
    c.__setstate__(page)
    return c


def marks(*values, title=None, attr="data-v"):
    head = "<html><head></head><body>"
    ttl = '<text class="zk-ttl">%s</text>' % title if title is not None else ""
    body = "".join('<rect data-idx="%d" %s="%s"/>' % (i, attr, v) for i, v in enumerate(values))
    return head + '<svg data-zk="10,20,300,200">' + ttl + body + "</svg></body></html>"


PAGE_HEAD = ('<!DOCTYPE html><html><head><meta charset="utf-8"><style>*{box-sizing:border-box;margin:0;padding:0}'
             'body{background:transparent;font-family:system-ui,sans-serif;padding:4px 0}</style></head><body>'
             '<div style="display:grid;grid-template-columns:')

SCALE_HEAD = ("<script>(function(){var svg=document.querySelector('svg');if(!svg)return;var zk=(svg.getAttribute("
              "'data-zk')||'').split(',').map(Number);if(zk.length<4)return;var pl=zk[0],pt=zk[1],pw=zk[2],ph=zk[3];"
              "var tmax=")
SCALE_TAIL = (";svg.querySelectorAll('[data-idx][data-v]').forEach(function(e){var v=parseFloat(e.getAttribute("
              "'data-v'));if(isNaN(v))return;var nh=(v/tmax)*ph;var ny=pt+ph-nh;var tag=e.tagName.toLowerCase();"
              "if(tag==='rect'){e.setAttribute('height',Math.max(0,nh));e.setAttribute('y',ny);}else if(tag==="
              "'circle'){e.setAttribute('cy',ny);}});})();</script></body>")


def card(colour, rank, label, metric, value, gap, frame):
    return ("<div style='display:flex;flex-direction:column;gap:7px;min-width:0'><div style='display:flex;"
            "align-items:center;gap:6px;background:rgba(15,23,42,.9);padding:6px 14px;border-radius:18px;"
            "border:2px solid " + colour + ";font:600 11px/1.2 system-ui,sans-serif;max-width:100%;"
            "box-shadow:0 2px 10px rgba(0,0,0,.4);flex-wrap:wrap'><span style='color:" + colour +
            ";flex-shrink:0'>" + rank + "</span><span style='color:#f1f5f9'>" + label +
            "</span><span style='color:#94a3b8;font-weight:400;flex-shrink:0'>" + metric + " " + value + gap +
            "</span></div>" + frame + "</div>")


def arrow(text):
    return ("<div style='display:flex;justify-content:center;align-items:flex-start;padding-top:36px;"
            "color:#475569;font:700 11px/1 system-ui'>" + text + "</div>")


BADGE = re.compile(r"<span style='color:(#[0-9a-f]{6});flex-shrink:0'>([^<]*)</span>"
                   r"<span style='color:#f1f5f9'>([^<]*)</span>"
                   r"<span style='color:#94a3b8;font-weight:400;flex-shrink:0'>([^<]*)</span>")
ARROW = re.compile(r"padding-top:36px;color:#475569;font:700 11px/1 system-ui'>([^<]*)</div>")


def badges(chart):
    return BADGE.findall(chart.html)


def template(chart):
    return re.search(r'grid-template-columns:([^;]*);gap:12px;align-items:start">', chart.html).group(1)


def frames(chart):
    return [htmlmod.unescape(s) for s in re.findall(r'<iframe srcdoc="([^"]*)"', chart.html)]


def test_method_and_signature():
    assert Chart.compare.__text_signature__ == "($self, others, metric=None, arrows=None, scale=None, scale_to=None)"
    assert Chart.compare.__doc__ == Chart.subplot.__doc__


def test_whole_page_of_two_charts():
    a, b = raw(marks(3, 4, title="Small")), raw(marks(10, title="Big"))
    page = a.compare([b], arrows=True).html
    want = (PAGE_HEAD + "1fr 36px 1fr;gap:12px;align-items:start\">" +
            card("#fbbf24", "#1", "Big", "sum", "10.00", "", b._repr_html_()) +
            arrow(">>") +  # |10 - 7| / 10 = 0.3
            card("#94a3b8", "#2", "Small", "sum", "7.00", " - 3.00", a._repr_html_()) +
            "</div></body></html>")
    assert page == want


def test_one_chart_alone():
    c = raw(marks(5))
    alone = c.compare([])
    assert badges(alone) == [("#fbbf24", "#1", "Chart", "sum 5.00")]
    assert template(alone) == "repeat(1, minmax(0, 1fr))"
    with_arrows = c.compare([], arrows=True)
    assert template(with_arrows) == "1fr"
    assert ARROW.findall(with_arrows.html) == []


def test_ranks_gaps_and_arrows():
    a, b, c = raw(marks(30, title="C")), raw(marks(60, 40, title="A")), raw(marks(80, title="B"))
    out = a.compare([b, c], arrows=True)
    assert badges(out) == [("#fbbf24", "#1", "A", "sum 100.00"),
                           ("#94a3b8", "#2", "B", "sum 80.00 - 20.00"),
                           ("#cd7c2f", "#3", "C", "sum 30.00 - 70.00")]
    # Strengths 0.2 and 0.5 are not above their thresholds.
    assert ARROW.findall(out.html) == [">", ">>"]
    assert template(out) == "1fr 36px 1fr 36px 1fr"
    assert template(a.compare([b, c])) == "repeat(3, minmax(0, 1fr))"
    assert ARROW.findall(a.compare([b, c]).html) == []


@pytest.mark.parametrize("values,arrows", [
    ([100, 40], [">>>"]),      # 0.6
    ([100, 50], [">>"]),       # 0.5
    ([100, 79], [">>"]),       # 0.21
    ([100, 80, 79], [">", ">"]),
    ([0, 0, 0], [">", ">"]),
    ([-10, -20], [">"]),       # a negative leader gives a negative strength
])
def test_arrow_strengths(values, arrows):
    charts = [raw(marks(v)) for v in values]
    assert ARROW.findall(charts[0].compare(charts[1:], arrows=True).html) == arrows


def test_all_zero_gaps():
    charts = [raw(marks(0)) for _ in range(3)]
    out = charts[0].compare(charts[1:])
    assert [b[3] for b in badges(out)] == ["sum 0.00", "sum 0.00 - 0.00", "sum 0.00 - 0.00"]


def test_ties_keep_input_order():
    a, b, c = raw(marks(5, title="me")), raw(marks(5, title="x")), raw(marks(7, title="y"))
    assert [b_[2] for b_ in badges(a.compare([b, c]))] == ["y", "me", "x"]
    assert [b_[2] for b_ in badges(b.compare([a]))] == ["x", "me"]


def test_later_ranks():
    charts = [raw(marks(v, title="t%d" % v)) for v in (1, 2, 3, 4, 5)]
    out = charts[0].compare(charts[1:])
    assert [(b[0], b[1], b[2]) for b in badges(out)] == [
        ("#fbbf24", "#1", "t5"), ("#94a3b8", "#2", "t4"), ("#cd7c2f", "#3", "t3"),
        ("#64748b", "#?", "t2"), ("#64748b", "#?", "t1")]


@pytest.mark.parametrize("metric,label,value", [
    (None, "sum", "15.00"),
    ("sum", "sum", "15.00"),
    ("avg", "avg", "3.75"),
    ("mean", "avg", "3.75"),
    ("max", "max", "10.00"),
    ("min", "min", "-1.00"),
    ("count", "n", "4.00"),
    ("median", "sum", "15.00"),
    ("MAX", "sum", "15.00"),
    ("", "sum", "15.00"),
])
def test_metrics(metric, label, value):
    # data-y values count too; an unreadable value is skipped.
    page = marks(4, "abc", -1)[:-len("</svg></body></html>")] + '<circle data-y="10"/><circle data-y="2"/></svg>'
    out = raw(page).compare([], metric=metric)
    assert badges(out)[0][3] == label + " " + value


@pytest.mark.parametrize("values,total", [
    (["1e3"], "1000.00"),
    ([" 3", "3 ", "x", ""], "0.00"),
    (["2.5", "+0.25"], "2.75"),
    (["inf"], "inf"),
    (["-inf"], "-inf"),
    (["nan", "1"], "NaN"),
])
def test_value_texts(values, total):
    assert badges(raw(marks(*values)).compare([]))[0][3] == "sum " + total


def test_no_values_is_zero_under_every_metric():
    for metric in ("sum", "avg", "max", "min", "count"):
        assert badges(raw("<svg></svg>").compare([], metric=metric))[0][3].endswith(" 0.00")


def test_nan_ranks_last():
    a, b, c = raw(marks("nan", title="nan")), raw(marks(1, title="one")), raw(marks(2, title="two"))
    out = a.compare([b, c])
    assert [(x[2], x[3]) for x in badges(out)] == [("two", "sum 2.00"), ("one", "sum 1.00 - 1.00"),
                                                     ("nan", "sum NaN - NaN")]


@pytest.mark.parametrize("page,label", [
    ('<text class="zk-ttl">  Revenue  </text>', "Revenue"),
    ('<text class="zk-ttl">A &amp; B &lt;c&gt;</text>', "A &amp; B &lt;c&gt;"),
    ('<text class="zk-ttl">   </text>', "Chart"),
    ("<svg></svg>", "Chart"),
    ('<style>.zk-ttl{font-size:20px}</style></head><body><text class="zk-ttl">Revenue</text>', "Chart"),
])
def test_labels(page, label):
    assert badges(raw(page).compare([]))[0][2] == label


def test_label_of_a_real_chart_stays_escaped():
    c = Chart(korvanth._korv_call("bar", json.dumps({"title": "R&D <2024>", "labels": ["a"], "values": [2]})))
    assert badges(c.compare([]))[0][2] == "R&amp;D &lt;2024&gt;"


def scripts_of(chart):
    return [f.count(SCALE_HEAD) for f in frames(chart)]


def test_common_scale_script():
    a, b = raw(marks(120, 3)), raw(marks(40))
    out = a.compare([b], scale=True)
    for f, src in zip(frames(out), (a, b)):
        assert f.startswith("<html><head><style>html,body{margin:0!important")
        assert SCALE_HEAD + "120" + SCALE_TAIL in f
        assert f.endswith(SCALE_TAIL + "</html>")
    # Label and value come from the page without the script.
    assert [x[3] for x in badges(out)] == ["sum 123.00", "sum 40.00 - 83.00"]
    assert a.html == marks(120, 3)  # inputs unchanged


def test_common_scale_shortest_reference():
    out = raw(marks(0.25, 0.1)).compare([], scale=True)
    assert SCALE_HEAD + "0.25" + SCALE_TAIL in frames(out)[0]
    big = raw(marks("1e21")).compare([], scale=True)
    assert SCALE_HEAD + "1000000000000000000000" + SCALE_TAIL in frames(big)[0]


@pytest.mark.parametrize("kw,counts", [
    ({}, [0, 0, 0]),
    ({"scale": False}, [0, 0, 0]),
    ({"scale": True}, [1, 1, 1]),
    ({"scale_to": 5}, [0, 0, 0]),
    ({"scale_to": 3}, [0, 0, 0]),
    ({"scale_to": 0, "scale": False}, [1, 1, 1]),
    ({"scale_to": 2}, [1, 1, 1]),
])
def test_scale_choice(kw, counts):
    a, b, c = raw(marks(10)), raw(marks(50)), raw(marks(20))
    assert scripts_of(a.compare([b, c], **kw)) == counts


def test_scale_reference_per_choice():
    a, b, c = raw(marks(10)), raw(marks(50, "nan")), raw(marks(20))
    assert "var tmax=50;" in frames(a.compare([b, c], scale=True))[0]
    assert "var tmax=10;" in frames(a.compare([b, c], scale_to=0, scale=True))[0]
    assert "var tmax=20;" in frames(a.compare([b, c], scale_to=2))[1]


def test_no_scale_without_a_positive_reference():
    zero, neg = raw(marks(0)), raw(marks(-5))
    assert scripts_of(zero.compare([neg], scale=True)) == [0, 0]
    assert scripts_of(zero.compare([raw(marks(9))], scale_to=0)) == [0, 0]
    assert scripts_of(raw("<svg></svg>").compare([], scale=True)) == [0]


def test_infinite_reference_does_not_scale():
    # "tmax=inf" would be a script error in the page; there is no finite scale.
    out = raw(marks("inf")).compare([raw(marks(3))], scale=True)
    assert scripts_of(out) == [0, 0]
    assert "tmax=inf" not in out.html


def test_scale_reaches_nested_pages():
    # A grid's own page shows no values (its charts sit escaped in srcdoc).
    grid = raw(marks(3)).subplot([raw(marks(2))])
    out = grid.compare([raw(marks(8))], scale=True)
    assert [b[3] for b in badges(out)] == ["sum 8.00", "sum 0.00 - 8.00"]
    outer = frames(out)[1]
    nested = [htmlmod.unescape(s) for s in re.findall(r'<iframe srcdoc="([^"]*)"', outer)]
    assert len(nested) == 2
    assert all(SCALE_HEAD + "8" + SCALE_TAIL in n for n in nested)


def test_page_has_no_size_meta():
    out = raw(marks(1)).compare([raw(marks(2))])
    assert "zk-size" not in out.html.split("<iframe", 1)[0]
    w, h = re.findall(r'aspect-ratio:(\d+)/(\d+);', out._repr_html_())[-1]
    assert (int(w), int(h)) == (900, 640)


def test_skips_the_settings_and_keeps_doc():
    c = raw(marks(1))
    korvanth.config(font_size=30, zoom=True)
    try:
        out = c.compare([raw(marks(2))])
    finally:
        korvanth._reset_config()
    assert "font-size:30px" not in out.html and "__zkz__" not in out.html
    assert out.doc() == c.doc() == ""
    assert out.html.startswith("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>")


def test_self_in_others():
    c = raw(marks(3, title="same"))
    assert [b[2] for b in badges(c.compare([c, c]))] == ["same"] * 3


@pytest.mark.parametrize("others", ["ab", 5, None, [Chart(), 3], {"a": 1}])
def test_others_must_be_charts(others):
    with pytest.raises(TypeError, match="argument 'others'"):
        Chart().compare(others)


@pytest.mark.parametrize("kw,exc,name", [
    ({"metric": 3}, TypeError, "metric"),
    ({"metric": b"sum"}, TypeError, "metric"),
    ({"arrows": 1}, TypeError, "arrows"),
    ({"arrows": "yes"}, TypeError, "arrows"),
    ({"scale": 0}, TypeError, "scale"),
    ({"scale_to": 1.0}, TypeError, "scale_to"),
    ({"scale_to": "0"}, TypeError, "scale_to"),
    ({"scale_to": -1}, OverflowError, "scale_to"),
])
def test_argument_errors(kw, exc, name):
    with pytest.raises(exc, match="argument '%s'" % name):
        Chart().compare([], **kw)


def test_none_means_the_default_and_positions_work():
    a, b = raw(marks(1)), raw(marks(2))
    base = a.compare([b]).html
    assert a.compare([b], None, None, None, None).html == base
    assert a.compare((b,), "sum", False, False).html == base
    assert a.compare([b], scale_to=True).html == a.compare([b], scale_to=1).html  # bool is an int
    with pytest.raises(TypeError):
        a.compare([b], "sum", False, False, None, 1)
    with pytest.raises(TypeError):
        a.compare()
