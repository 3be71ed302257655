import html as htmllib
import json
import math
import re

import pytest

import korvanth
from korvanth import Chart

AXIS = ('<html><head></head><body><div id="zkp1"><svg width="900" height="480" data-zk="60,40,700,360">'
        '<rect data-idx="0" data-v="3" x="70" y="300" width="20" height="100"/>'
        '<rect data-idx="1" data-v="12" x="100" y="40" width="20" height="360"/></svg></div></body></html>')


# The same plot with a point mark too, for the overlays that draw on points.
AXIS_POINTS = AXIS.replace("</svg>", '<circle data-idx="2" data-x="1" data-y="5" cx="140" cy="220" r="4"/>'
                            '<polyline points="80,300 110,40"/></svg>')


def family(name, **kw):
    return Chart(korvanth._korv_call(name, json.dumps(kw)))


FAMILIES = {
    "bar": lambda: family("bar", labels=["a", "b", "c"], values=[3, 12, 4]),
    "box": lambda: family("boxplot", labels=["x"] * 5 + ["y"] * 5, values=[1, 2, 3, 4, 9, 2, 3, 3, 5, 6]),
    "line": lambda: family("line", labels=["a", "b", "c", "d"], values=[1, 4, 2, 5]),
    "scatter": lambda: family("scatter", x=[1, 2, 3, 4], y=[2, 4, 5, 8]),
    "treemap": lambda: family("treemap", labels=["A", "B", "C"], values=[5, 3, 2]),
}


def config(page, name):
    """The configuration value the last script with this global assigned."""
    m = list(re.finditer(r"window\.__zk_%s__=(.*?);\(function\(\)" % name, page))
    assert m, name
    return json.loads(m[-1].group(1))


# (call, global, expected configuration): defaults, clamps and caps.
CONFIGS = [
    (lambda c: c.hline(20), "hline", {"v": 20, "c": "#ef4444", "lbl": None}),
    (lambda c: c.target_line(2.5, "red", "Goal"), "hline", {"v": 2.5, "c": "red", "lbl": "Goal"}),
    (lambda c: c.iqr_band(), "iqr_band", {"c": "#6366f1", "op": 0.1}),
    (lambda c: c.iqr(opacity=2), "iqr_band", {"c": "#6366f1", "op": 1}),
    (lambda c: c.fill_between(opacity=-1), "fill_between", {"c": "#6366f1", "op": 0}),
    (lambda c: c.percentile_band(150, -5), "percentile_band", {"lo": 100, "hi": 0, "c": "#6366f1", "op": 0.1}),
    (lambda c: c.pct_band(10, 90, "#000", 0.3), "percentile_band", {"lo": 10, "hi": 90, "c": "#000", "op": 0.3}),
    (lambda c: c.rolling_std_band(0), "rolling_std_band", {"w": 1, "c": "#6366f1", "op": 0.15}),
    (lambda c: c.bollinger_band(), "rolling_std_band", {"w": 5, "c": "#6366f1", "op": 0.15}),
    (lambda c: c.highlight_range(5, 2), "highlight_range", {"lo": 5, "hi": 2, "c": "#6366f1", "op": 0.12}),
    (lambda c: c.value_labels(decimals=-2), "value_labels", {"d": 0, "c": "#475569"}),
    (lambda c: c.vlabels(500), "value_labels", {"d": 100, "c": "#475569"}),
    (lambda c: c.pct_of_total(), "pct_of_total", {"d": 1, "c": "#475569"}),
    (lambda c: c.delta_labels(), "delta_labels", {"pc": "#22c55e", "nc": "#ef4444"}),
    (lambda c: c.mean_diff("a", "b"), "diff_from_mean", {"pc": "a", "nc": "b"}),
    (lambda c: c.rank_badges(top_n=0), "rank_badges", {"n": 1, "c": "#6366f1"}),
    (lambda c: c.growth(), "growth_badge", {"c": "#22c55e"}),
    (lambda c: c.corr(), "correlation_badge", {"c": "#6366f1"}),
    (lambda c: c.moving_average(window=0), "moving_avg", {"w": 1, "c": "#f59e0b"}),
    (lambda c: c.cumline(), "cumulative_line", {"c": "#6366f1"}),
    (lambda c: c.forecast_line(periods=0), "forecast_line", {"n": 1, "c": "#8b5cf6"}),
    (lambda c: c.forecast(10 ** 12), "forecast_line", {"n": 1000, "c": "#8b5cf6"}),
    (lambda c: c.scatter_regression(width=0.1), "scatter_regression", {"c": "#ef4444", "w": 0.5}),
    (lambda c: c.lmplot(width=float("inf")), "scatter_regression", {"c": "#ef4444", "w": 0.5}),
    (lambda c: c.lmplot(width=float("nan")), "scatter_regression", {"c": "#ef4444", "w": 0.5}),
    (lambda c: c.annotate_max(), "annotate_extreme", {"mode": "max", "c": "#22c55e", "lbl": None}),
    (lambda c: c.ann_min("Low"), "annotate_extreme", {"mode": "min", "c": "#ef4444", "lbl": "Low"}),
    (lambda c: c.pareto_marker(150), "pareto_marker", {"t": 99, "c": "#ef4444"}),
    (lambda c: c.pareto(0), "pareto_marker", {"t": 1, "c": "#ef4444"}),
    (lambda c: c.eighty_twenty(float("inf")), "pareto_marker", {"t": 99, "c": "#ef4444"}),
    (lambda c: c.outliers(), "outliers", {"t": 2, "c": "#ef4444"}),
    (lambda c: c.anomalies(0), "outliers", {"t": 0.1, "c": "#ef4444"}),
    (lambda c: c.outliers(float("nan")), "outliers", {"t": 0.1, "c": "#ef4444"}),
    (lambda c: c.error_bars(-5), "error_bars", {"m": 5, "c": "#475569"}),
    (lambda c: c.errorbar(float("inf")), "error_bars", {"m": 0, "c": "#475569"}),
    (lambda c: c.box_annotate(), "box_annotate", {"c": "#6366f1"}),
    (lambda c: c.cluster(0, 0), "cluster", {"eps": 0.001, "m": 1}),
    (lambda c: c.dbscan(2.5), "cluster", {"eps": 2.5, "m": 3}),
]


@pytest.mark.parametrize("i", range(len(CONFIGS)))
def test_configuration_globals(i):
    call, name, want = CONFIGS[i]
    assert config(call(Chart(AXIS_POINTS)).html, name) == want


def test_configuration_keys_keep_their_order():
    h = Chart(AXIS).hline(1).percentile_band(1, 2).annotate_max().html
    assert 'window.__zk_hline__={"v":1,"c":"#ef4444","lbl":null};' in h
    assert 'window.__zk_percentile_band__={"lo":1,"hi":2,"c":"#6366f1","op":0.1};' in h
    assert 'window.__zk_annotate_extreme__={"mode":"max","c":"#22c55e","lbl":null};' in h


@pytest.mark.parametrize("call", [lambda c, t: c.hline(1, t, t), lambda c, t: c.value_labels(0, t),
                                  lambda c, t: c.annotate_max(t, t), lambda c, t: c.delta_labels(t, t),
                                  lambda c, t: c.moving_average(3, t), lambda c, t: c.error_bars(1, t)])
def test_caller_texts_cannot_end_the_script(call):
    hostile = 'x"</script><script>alert(1)</script>\n'
    c = Chart(AXIS)
    h = call(c, hostile).html
    assert h.count("</script>") == c.html.count("</script>") + 1 and "<script>alert" not in h
    assert '"x\\"\\u003c/script\\u003e\\u003cscript\\u003ealert(1)\\u003c/script\\u003e\\n"' in h


@pytest.mark.parametrize("call,text", [(lambda c: c.hline(float("nan")), '{"v":NaN,'),
                                       (lambda c: c.hline(float("inf")), '{"v":Infinity,'),
                                       (lambda c: c.hline(-float("inf")), '{"v":-Infinity,'),
                                       (lambda c: c.pareto(float("nan")), '{"t":NaN,')])
def test_non_finite_numbers_are_script_literals(call, text):
    h = call(Chart(AXIS)).html
    assert text in h
    assert not re.search(r"[:,\[]-?inf\b|[:,\[]nan\b", h)


# The extreme's label and the outlier sign take slots in the pile over
# their bar too, so that they never lie on a value label or a badge.
STACKED = ["value_labels", "pct_of_total", "delta_labels", "diff_from_mean", "rank_badges", "error_bars",
           "annotate_max", "outliers"]
UNSTACKED = ["hline", "iqr_band", "growth_badge", "correlation_badge", "moving_average", "cluster"]


def test_only_the_labelling_scripts_carry_the_stack_helper():
    helper = ("window.__zkStackTop=window.__zkStackTop||{};window.__zkStackClaim=window.__zkStackClaim||"
              "function(i,h){var t=window.__zkStackTop,c=t[i]||0;t[i]=c+h;return c;};")
    args = {"error_bars": (1,), "hline": (1,), "cluster": (1,)}
    for name in STACKED + UNSTACKED:
        h = getattr(Chart(AXIS), name)(*args.get(name, ())).html
        script = h[h.index("</svg>"):]
        assert (("<script>" + helper + "window.__zkStackIn=") in script) == (name in STACKED), name
        assert script.count("window.__zkStackTop=") == (name in STACKED), name


def test_guarded_and_global_free_scripts():
    h = Chart(AXIS).log_scale().logy().html
    assert h.count("if(window.__zklg__)return;window.__zklg__=1;") == 2
    z = Chart(AXIS).zscore_heat().html
    assert "<script>window.__zk_zscore_heat__=true;(function(){if(window.__zk_zscore_heat__!==true)return;" in z


LOG_RULE = "(not drawn as given): a logarithmic axis holds values above 0, so their bars stand at its foot"
LOG_UNCHANGED = ("korvanth: log_scale: a logarithmic axis needs bars of two different values above 0, and this "
                 "page has none; the chart is unchanged")


# (bar labels, values, what log_scale says, whether the axis script is added)
LOG_CASES = [
    (["a", "b", "c"], [3, -2, 20], f"korvanth: log_scale: negative value 'b' (-2.00) {LOG_RULE}", True),
    (["x&y", "q", "r", "s"], [-1.5, 4, -0.25, 40], f"korvanth: log_scale: negative values 'x&y' (-1.50), 'r' (-0.25) {LOG_RULE}",
     True),
    (["a", "b"], [3, 20], None, True),
    (["a", "b", "c"], [0, 2, 20], None, True),   # a bar of 0 stands at the foot, as the smallest does
    (["a", "b", "c"], [-1, 0, 20], LOG_UNCHANGED, False),
    (["a", "b"], [-3, -2], LOG_UNCHANGED, False),
    (["a", "b"], [5, 5], LOG_UNCHANGED, False),
]


@pytest.mark.parametrize("labels,values,said,drawn", LOG_CASES)
def test_log_scale_names_the_bars_its_axis_cannot_hold(labels, values, said, drawn, capfd):
    c = family("bar", labels=labels, values=values)
    capfd.readouterr()
    d = c.log_scale()
    err = capfd.readouterr().err
    assert err == ("" if said is None else said + "\n")
    assert ("window.__zklg__=1" in d.html) == drawn and (d.html == c.html) == (not drawn)
    # A second axis script does nothing, and says nothing.
    d.log_scale()
    assert capfd.readouterr().err == ("" if drawn or said is None else said + "\n")
    # The option reaches the same axis.
    capfd.readouterr()
    family("bar", labels=labels, values=values, log_scale=True)
    assert capfd.readouterr().err == ("" if said is None else said + "\n")


@pytest.mark.parametrize("periods,said", [
    (1000, ""), (1001, "korvanth: forecast_line: 1001 periods asked, 1000 drawn: a forecast draws at most 1000 periods\n"),
    (10 ** 12, "korvanth: forecast_line: 1000000000000 periods asked, 1000 drawn: a forecast draws at most 1000 periods\n"),
])
def test_forecast_says_when_it_cuts_the_periods(periods, said, capfd):
    c = family("bar", labels=["a", "b", "c"], values=[3, 12, 4])
    capfd.readouterr()
    assert config(c.forecast_line(periods).html, "forecast_line")["n"] == min(periods, 1000)
    assert capfd.readouterr().err == said
    family("bar", labels=["a", "b", "c"], values=[3, 12, 4], forecast_line_periods=periods)
    assert capfd.readouterr().err == said


ALIASES = [
    (["hline", "hrule", "target_line"], (3,)), (["iqr_band", "iqr"], ()),
    (["percentile_band", "pct_band"], (5, 95)), (["rolling_std_band", "bollinger_band", "volatility_band"], ()),
    (["highlight_range", "hl_range", "idx_band"], (0, 1)), (["fill_between", "fill_area", "area_fill"], ()),
    (["value_labels", "vlabels", "bar_labels"], ()), (["pct_of_total", "pct"], ()),
    (["delta_labels", "deltas", "pct_change"], ()), (["diff_from_mean", "mean_diff"], ()),
    (["rank_badges", "ranks"], ()), (["growth_badge", "growth"], ()), (["correlation_badge", "corr"], ()),
    (["moving_average", "rolling_mean"], ()), (["cumulative_line", "cumline"], ()),
    (["forecast_line", "forecast", "extrapolate"], ()), (["scatter_regression", "regression_line", "lmplot"], ()),
    (["log_scale", "logy"], ()), (["annotate_max", "mark_max", "ann_max"], ()),
    (["annotate_min", "mark_min", "ann_min"], ()), (["pareto_marker", "pareto", "eighty_twenty"], ()),
    (["outliers", "flag_outliers", "anomalies", "scatter_outliers"], ()), (["error_bars", "errorbar"], (2,)),
    (["box_annotate", "boxplot"], ()), (["zscore_heat", "zheat", "heatbars"], ()), (["cluster", "dbscan"], (1,)),
]


@pytest.mark.parametrize("names,args", ALIASES)
def test_alias_groups_give_equal_pages(names, args):
    c = Chart(AXIS_POINTS)
    pages = {getattr(c, n)(*args).html for n in names}
    assert len(pages) == 1 and c.html not in pages


SIGNATURES = {
    "hline": '($self, value, color="#ef4444", label=None)',
    "iqr_band": '($self, color="#6366f1", opacity=0.10)',
    "percentile_band": '($self, low_pct, high_pct, color="#6366f1", opacity=0.10)',
    "rolling_std_band": '($self, window=5, color="#6366f1", opacity=0.15)',
    "idx_band": '($self, low, high, color="#6366f1", opacity=0.12)',
    "fill_between": '($self, color="#6366f1", opacity=0.15)',
    "value_labels": '($self, decimals=0, color="#475569")',
    "pct": '($self, decimals=1, color="#475569")',
    "deltas": '($self, pos_color="#22c55e", neg_color="#ef4444")',
    "ranks": '($self, top_n=3, color="#6366f1")',
    "growth_badge": '($self, color="#22c55e")',
    "moving_average": '($self, window=3, color="#f59e0b")',
    "extrapolate": '($self, periods=3, color="#8b5cf6")',
    "scatter_regression": '($self, color="#ef4444", width=2.0)',
    "logy": "($self)",
    "annotate_max": '($self, label=None, color="#22c55e")',
    "pareto_marker": '($self, threshold_pct=80.0, color="#ef4444")',
    "outliers": '($self, threshold_std=2.0, color="#ef4444")',
    "error_bars": '($self, margin, color="#475569")',
    "boxplot": '($self, color="#6366f1")',
    "zscore_heat": "($self)",
    "cluster": "($self, eps, min_samples=3)",
}


def test_signatures():
    for name, sig in SIGNATURES.items():
        m = getattr(Chart, name)
        assert m.__text_signature__ == sig, name
        assert m.__doc__ is None, name


ERRORS = [
    (lambda c: c.hline(), TypeError, "Chart.hline() missing 1 required positional argument: 'value'"),
    (lambda c: c.pct_band(), TypeError, "Chart.pct_band() missing 2 required positional arguments: 'low_pct' and 'high_pct'"),
    (lambda c: c.hrule(1, color=None), TypeError, "argument 'color': "),
    (lambda c: c.hline("x"), TypeError, "argument 'value': "),
    (lambda c: c.highlight_range(-1, 2), OverflowError, ""),
    (lambda c: c.highlight_range(1.0, 2), TypeError, "argument 'low': "),
    (lambda c: c.rolling_std_band(None), TypeError, "argument 'window': "),
    (lambda c: c.value_labels(1.5), TypeError, "argument 'decimals': "),
    (lambda c: c.value_labels(2 ** 31), OverflowError, ""),
    (lambda c: c.rank_badges(top_n=-1), OverflowError, ""),
    (lambda c: c.growth(color=None), TypeError, "argument 'color': "),
    (lambda c: c.moving_average(3, "red", 1), TypeError, "Chart.moving_average() takes from 0 to 2 positional arguments but 3 were given"),
    (lambda c: c.forecast(periods=-3), OverflowError, ""),
    (lambda c: c.log_scale(1), TypeError, ""),
    (lambda c: c.annotate_max(lbl="x"), TypeError, "Chart.annotate_max() got an unexpected keyword argument 'lbl'"),
    (lambda c: c.error_bars(), TypeError, "Chart.error_bars() missing 1 required positional argument: 'margin'"),
    (lambda c: c.cluster(1, min_samples=-1), OverflowError, ""),
    (lambda c: c.dbscan(1, 2, eps=1), TypeError, "Chart.dbscan() got multiple values for argument 'eps'"),
]


@pytest.mark.parametrize("call,exc,msg", ERRORS)
def test_argument_errors(call, exc, msg):
    c = Chart(AXIS)
    before = c.html
    with pytest.raises(exc) as e:
        call(c)
    assert str(e.value).startswith(msg)
    assert c.html == before


EVERY = [
    lambda c: c.hline(2, label="L"), lambda c: c.iqr_band(), lambda c: c.percentile_band(10, 90),
    lambda c: c.rolling_std_band(), lambda c: c.highlight_range(0, 1), lambda c: c.fill_between(),
    lambda c: c.value_labels(), lambda c: c.pct_of_total(), lambda c: c.delta_labels(), lambda c: c.diff_from_mean(),
    lambda c: c.rank_badges(), lambda c: c.growth_badge(), lambda c: c.correlation_badge(),
    lambda c: c.moving_average(), lambda c: c.cumulative_line(), lambda c: c.forecast_line(),
    lambda c: c.scatter_regression(), lambda c: c.log_scale(), lambda c: c.annotate_max(), lambda c: c.annotate_min(),
    lambda c: c.pareto_marker(), lambda c: c.outliers(), lambda c: c.error_bars(1), lambda c: c.box_annotate(),
    lambda c: c.zscore_heat(), lambda c: c.cluster(1.5),
]


@pytest.mark.parametrize("fam", sorted(FAMILIES))
def test_each_overlay_adds_one_script_before_the_body_end_of_real_pages(fam, capfd):
    # An overlay the page has no marks for leaves it as it was and says so
    # (which families each overlay draws on is pinned down elsewhere).
    c = FAMILIES[fam]()
    before, tail = c.html.rsplit("</body>", 1)
    for call in EVERY:
        capfd.readouterr()
        d = call(c)
        assert d is not c and d.doc() == c.doc()
        h = d.html
        if h == c.html:
            said = capfd.readouterr().err.splitlines()
            assert len(said) == 1 and "and this page has none; the chart is unchanged" in said[0]
            continue
        assert h.startswith(before) and h.endswith("</body>" + tail)
        added = h[len(before):-len("</body>" + tail)]
        assert added.startswith("<script>") and added.endswith("</script>") and added.count("<script>") == 1


def test_pages_without_a_body_end_and_embedded_pages():
    bare = AXIS.replace("</body>", "")
    for call in EVERY:
        c = Chart(bare)
        assert call(c).html == c.html
    outer = '<html><head></head><body><iframe srcdoc="%s"></iframe></body></html>' % htmllib.escape(AXIS, quote=True)
    h = Chart(outer).hline(5).html
    inner = htmllib.unescape(re.search(r'srcdoc="([^"]*)"', h).group(1))
    outer_only = re.sub(r'srcdoc="[^"]*"', "", h)
    assert outer_only.count("window.__zk_hline__=") == 1 and inner.count("window.__zk_hline__=") == 1


def test_repeated_calls_stack_their_scripts():
    h = Chart(AXIS).iqr_band().iqr_band().value_labels().value_labels(2).html
    assert h.count("window.__zk_iqr_band__=") == 2
    assert h.count('window.__zk_value_labels__={"d":0,') == 1 and h.count('window.__zk_value_labels__={"d":2,') == 1


def test_documentation_records_follow_the_methods():
    recs = {r["name"]: r for r in json.loads(korvanth._docs_json())}
    for names, _ in ALIASES:
        head, aliases = names[0], names[1:]
        r = recs[head]
        assert (r["category"], r["file"]) == ("chart_method", "charts/chart.md")
        assert r["aliases"] == aliases
        sig = getattr(Chart, head).__text_signature__
        params = [p.split("=")[0] for p in sig[1:-1].split(", ")[1:]]
        assert [p["name"] for p in r["params"]] == params, head
        assert r["en"] and r["fr"] and all(p["ty"] and p["en"] and p["fr"] for p in r["params"])


# Every page-script method that draws on the chart's data marks, and the
# pages it finds them on: bars and tiles (rects with values), value marks
# (any element with a value: slices, points), point marks (x and y), a
# line's points, a polyline. On every other page the call says so on one
# line and the page stays as it was.
MARK_PAGES = {
    "bar": lambda: family("bar", labels=["a", "b", "c"], values=[3, 12, 4]),
    "line": lambda: family("line", labels=["a", "b", "c", "d"], values=[1, 4, 2, 5]),
    "multiline": lambda: family("line", x_labels=["a", "b", "c"], series=[[1, 2, 3], [3, 1, 2]], variant="multi"),
    "scatter": lambda: family("scatter", x=[1, 2, 3, 4], y=[2, 4, 5, 8]),
    "pie": lambda: family("pie", labels=["a", "b"], values=[3, 1]),
    "treemap": lambda: family("treemap", labels=["A", "B", "C"], values=[5, 3, 2]),
    "empty": lambda: Chart(""),
}
BARS = {"bar", "treemap"}
VALUES = {"bar", "treemap", "scatter", "pie"}
# a multi-series line carries its points as the single line does
LINES = {"line", "multiline"}
ON_MARKS = [
    # (method, arguments, pages it draws on)
    ("hline", (2,), BARS | LINES), ("moving_average", (), BARS | LINES),
    ("annotate_max", (), BARS | LINES), ("annotate_min", (), BARS | LINES),
    ("bollinger_band", (), VALUES | LINES),
    ("iqr_band", (), BARS), ("highlight_range", (0, 1), BARS), ("value_labels", (), BARS), ("pct_of_total", (), BARS),
    ("delta_labels", (), BARS), ("diff_from_mean", (), BARS), ("rank_badges", (), BARS), ("growth_badge", (), BARS),
    ("cumulative_line", (), BARS), ("log_scale", (), BARS), ("pareto_marker", (), BARS), ("error_bars", (1,), BARS),
    ("box_annotate", (), BARS), ("zscore_heat", (), BARS), ("trendline", (), BARS), ("grid_at", (2,), BARS),
    ("cut_bars", (1, 2), BARS),
    ("percentile_band", (10, 90), VALUES | LINES), ("forecast_line", (), BARS | LINES), ("outliers", (), VALUES),
    ("mean", (), VALUES | LINES), ("median", (), VALUES | LINES), ("dim_above", (2,), VALUES),
    ("dim_below", (2,), VALUES),
    ("cluster", (1.5,), VALUES),
    ("correlation_badge", (), {"scatter"}), ("scatter_regression", (), {"scatter"}),
    ("threshold_crossings", (2,), BARS | {"scatter"}),
    ("fill_between", (), {"line", "multiline"}),
    ("sigma_bands", (), VALUES | LINES), ("stats_badge", (), VALUES | LINES),
    ("change_points", (), BARS | LINES), ("rolling_median", (), BARS | LINES),
    ("peaks_troughs", (), BARS | LINES | {"scatter"}), ("reference_band", (1, 2), BARS),
    ("annotate_gap", (0, 1), BARS | {"scatter"}),
    # an alias says its own name
    ("rolling_mean", (), BARS | LINES),
]


@pytest.mark.parametrize("method,args,draws_on", ON_MARKS, ids=[r[0] for r in ON_MARKS])
def test_a_method_draws_where_its_marks_are_and_says_so_elsewhere(method, args, draws_on, capfd):
    for name, make in MARK_PAGES.items():
        c = make()
        capfd.readouterr()
        d = getattr(c, method)(*args)
        said = [ln for ln in capfd.readouterr().err.splitlines() if ln]
        if name in draws_on:
            assert said == [] and d.html != c.html, name
        else:
            assert d.html == c.html, name
            assert len(said) == 1 and said[0].startswith(f"korvanth: {method}: draws on ") and \
                said[0].endswith(", and this page has none; the chart is unchanged"), (name, said)
