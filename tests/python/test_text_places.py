"""Where a page puts its titles, axis names and value texts: inside the svg
that holds them and off each other, measured from the page against the svg
box with the width bound the pages fit names by."""
import html
import re
import xml.etree.ElementTree as ET

import pytest

import catalog_kit
from pagekit import NS, svg_of
from test_name_fits import ELLIPSIS, NUM_EM, name_width, shown_name, title_of

LONG = "Quarterly revenue and operating margin of every regional office, 2019 to 2025"
# wide enough for the title only once it leaves the plot's centre
FITS_MOVED = "Revenue by region and quarter"


def demo(family, variant, **change):
    call, payload = catalog_kit.demo_call(family, variant)
    return call, {**payload, **change}


def page_of(family, variant, **change):
    return catalog_kit.render(*demo(family, variant, **change))[0]


def inner_pages(page):
    """The pages of a composite's frames, in page order."""
    return [html.unescape(m) for m in re.findall(r'srcdoc="([^"]*)"', page)]


def extent(t, width):
    x, anchor = float(t.get("x")), t.get("text-anchor") or "start"
    return {"start": (x, x + width), "end": (x - width, x), "middle": (x - width / 2, x + width / 2)}[anchor]


def title_text(root):
    (t,) = [t for t in root.iter(NS + "text") if t.get("class") == "zk-ttl"]
    return t


# (family, variant, width): one of each title writer the families share
TITLED = [
    ("histogram", "basic", 360), ("kde", "basic", 360), ("bar", "basic", 360), ("line", "spline", 360),
    ("funnel", "basic", 360), ("treemap", "basic", 360), ("scatterternary", "basic", 360),
    ("funnel", "compare", 360), ("pie", "basic", 360), ("bullet", "basic", 360), ("splom", "basic", 360),
    ("icicle", "basic", 360), ("line", "sparkline", 360),
]


@pytest.mark.parametrize("family,variant,width", TITLED)
@pytest.mark.parametrize("title", [LONG, FITS_MOVED])
def test_titles_stay_inside_the_svg_whole_or_cut_with_an_ellipsis(family, variant, width, title):
    root = svg_of(page_of(family, variant, title=title, width=width))
    t = title_text(root)
    shown, px, svg_width = shown_name(t), float(t.get("font-size")), float(root.get("width"))
    lo, hi = extent(t, name_width(shown, px))
    assert 0 <= lo and hi <= svg_width, (shown, lo, hi)
    if name_width(title, px) <= svg_width - 8:
        assert shown == title and title_of(t) is None
    else:
        assert shown.endswith(ELLIPSIS) and title.startswith(shown[:-1]) and title_of(t) == title, shown


@pytest.mark.parametrize("family,variant", [("histogram", "basic"), ("line", "spline"), ("scatterternary", "basic"),
                                            ("funnel", "basic")])
def test_a_title_that_fits_where_it_stands_is_not_moved(family, variant):
    placed = []
    for title in ("Sales", "Sales by region"):
        t = title_text(svg_of(page_of(family, variant, title=title)))
        assert shown_name(t) == title and title_of(t) is None
        placed.append(t.get("x"))
    assert placed[0] == placed[1]


@pytest.mark.parametrize("family,variant,cell_width,repeats", [
    ("facet", "faceted_histogram", 320, False), ("facet", "multiple_conditional_kde", 320, False),
    ("facet", "three_variable_histogram", 320, False), ("facet", "faceted_lineplot", 320, False),
    ("facet", "basic", 320, True), ("facet", "many_facets", 320, True), ("facet", "faceted_histogram", 560, True),
])
def test_facet_cells_repeat_the_chart_title_only_where_it_fits_beside_the_value(family, variant, cell_width,
                                                                               repeats):
    call, payload = demo(family, variant, cell_width=cell_width)
    page = catalog_kit.render(call, payload)[0]
    values = list(dict.fromkeys(payload["facet_by"]))
    for value, inner in zip(values, inner_pages(page)):
        root = svg_of(inner)
        t = title_text(root)
        shown = shown_name(t)
        assert shown == (f"{payload['title']} \u2014 {value}" if repeats else value)
        lo, hi = extent(t, name_width(shown, 15))
        assert 0 <= lo and hi <= float(root.get("width")), (shown, lo, hi)
    # the grid's own title names the chart above the cells
    assert f'<p class="zk-facet-title">{html.escape(payload["title"], quote=False)}</p>' in page


MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
          "November", "December"]
# (family, variant, change): charts whose first and last names stand at the plot's ends
AT_THE_ENDS = [
    ("line", "spline", {}), ("line", "stepped", {}), ("line", "dashed", {}), ("line", "filled", {}),
    ("line", "gapped", {}), ("line", "connected_scatter", {}),
    ("line", "spline", {"labels": MONTHS, "values": list(range(12))}),
    ("line", None, {"labels": MONTHS, "values": list(range(12))}),
    ("build_multiline_chart", None, {"labels": MONTHS, "series": [list(range(12)), list(range(12, 0, -1))],
                                     "series_names": ["Up", "Down"]}),
    ("area", "basic", {}), ("area", "step", {}), ("stackplot", "basic", {}), ("stackplot", "streamgraph", {}),
    ("line", "band", {}),
]


@pytest.mark.parametrize("family,variant,change", AT_THE_ENDS)
def test_names_under_the_plot_ends_lean_inward_to_stay_inside_the_svg(family, variant, change):
    # a registered call of its own where no catalog row draws it
    call, payload = (family, dict(change, title="Sample")) if variant is None else demo(family, variant, **change)
    root = svg_of(catalog_kit.render(call, payload)[0])
    width = float(root.get("width"))
    labels = set(payload.get("labels") or payload.get("x_labels") or [])
    names = [t for t in root.iter(NS + "text") if t.get("class") == "zk-xt" or (t.text in labels and t.get("y") and
                                                                               t.get("transform") is None)]
    assert names
    for t in names:
        px = float(t.get("font-size"))
        lo, hi = extent(t, name_width(shown_name(t), px))
        assert 0 <= lo and hi <= width, (shown_name(t), t.get("x"), lo, hi)
    # a name leans only where it stands at an end
    leaning = [t for t in names if t.get("text-anchor") != "middle"]
    assert all(t in (names[0], names[-1]) for t in leaning)


def test_progress_percentages_stay_inside_the_svg_and_read_on_the_track():
    call, payload = demo("gantt", "progress")
    for change in ({}, {"background": "#111827"}, {"width": 640}):
        root = svg_of(catalog_kit.render(call, {**payload, **change})[0])
        width = float(root.get("width"))
        shown = [t for t in root.iter(NS + "text") if (t.text or "").endswith("%")]
        assert len(shown) == len(payload["labels"])
        for t in shown:
            w = sum(NUM_EM.get(c, 0.65) for c in t.text) * 9
            lo, hi = extent(t, w)
            assert 0 <= lo and hi <= width - 1, (t.text, lo, hi, change)
        # the review row ends at the axis's end: its percentage stands inside
        (review,) = [t for t in shown if t.text == "40%"]
        assert review.get("text-anchor") == "end"
        ink = review.get("fill")
        if change.get("background"):
            assert ink != "#64748b"


@pytest.mark.parametrize("title", ["Soil", ""])
@pytest.mark.parametrize("variant", ["basic", "bubble", "labeled"])
def test_the_top_corner_name_of_a_ternary_stands_between_the_title_and_the_apex(variant, title):
    root = svg_of(page_of("scatterternary", variant, title=title))
    apex_y = float(root.find(NS + "polygon").get("points").split()[0].split(",")[1])
    top = [t for t in root.iter(NS + "text") if t.get("font-size") == "12"][0]
    # a 12 px name rises 11 px over its baseline and a 15 px title falls 5 below its own
    name_top = float(top.get("y")) - 11
    ceiling = float(title_text(root).get("y")) + 5 if title else 0
    assert ceiling <= name_top and float(top.get("y")) < apex_y


def turned_classes(page):
    """The text classes a marginal page's style turns back, and those it
    leaves out of the turn."""
    m = re.search(r"svg text(:not\(([^)]*)\))?\{[^}]*rotate\(90deg\)", page)
    assert m, "the right marginal turns its texts"
    return set(re.findall(r"\.([\w-]+)", m.group(2) or ""))


@pytest.mark.parametrize("variant", ["basic", "hexbin_kde", "hexbin_outlined_kde", "kde_histogram",
                                     "layered_bivariate", "scatter_bar"])
def test_turned_texts_of_the_right_marginal_stand_a_text_width_apart(variant):
    page = page_of("joint", variant)
    inner = inner_pages(page)
    right = inner[-1]
    kept = turned_classes(right)
    root = ET.fromstring(right[right.index("<svg"):right.rindex("</svg>") + 6])
    columns = {}
    for t in root.iter(NS + "text"):
        if t.get("class") in ("zk-xt", "zk-yt") and t.get("transform") is None and t.text:
            columns.setdefault((t.get("class"), t.get("x") if t.get("class") == "zk-yt" else None), []).append(t)
    for (cls, _), ts in columns.items():
        if cls != "zk-yt" or len(ts) < 2:
            continue
        ys = sorted(float(t.get("y")) for t in ts)
        pitch = min(b - a for a, b in zip(ys, ys[1:]))
        widest = max(sum(NUM_EM.get(c, 0.65) for c in t.text) * 9 for t in ts)
        # a column of ticks turned back stands as wide as its texts: it
        # must be left unturned where its pitch is smaller
        if pitch < widest:
            assert cls in kept, (variant, pitch, widest)
