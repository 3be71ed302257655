"""Exported pictures carry the page's look: the SVG files and PNG pictures
hold the background and title rules that live in the page's style, and a
title takes the one of its two colours that reads on the page's background.
A browser draws the page for the export; without one the page's own SVG is
written with the page's chart rules carried into it."""
import json
import re
import shutil
import xml.etree.ElementTree as ET

import pytest

import korvanth

BAR = {"labels": ["a", "b", "c"], "values": [3, 1, 2], "title": "Sales"}
PIE = {"labels": ["a", "b", "c"], "values": [3, 1, 2], "title": "Shares"}
DARK_TITLE, LIGHT_TITLE = "#1a202c", "#e2e8f0"


SVG_NS = "{http://www.w3.org/2000/svg}"
needs_browser = pytest.mark.skipif(not (shutil.which("chromium") or shutil.which("chromium-browser")),
                                   reason="no chromium to draw pages")


@pytest.fixture
def no_browser(monkeypatch):
    monkeypatch.setenv("KORV_CHROMIUM", "/nonexistent/chromium")


@pytest.fixture(autouse=True)
def plain_settings():
    korvanth._reset_theme()
    yield
    korvanth._reset_theme()


def chart(call, **payload):
    return korvanth.Chart(korvanth._korv_call(call, json.dumps(payload)))


def rgb(hex_colour):
    h = hex_colour.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def luminance(c):
    def lin(v):
        v /= 255
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (lin(v) for v in c)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)))
    return (lb + 0.05) / (la + 0.05)


def title_rules(page):
    head = page[:page.find("<svg")]
    return re.findall(r"\.zk-ttl\{fill:(#[0-9a-f]{6})\}", head)


# (what to draw, the page background, the title colour that reads on it)
CASES = [
    ("bar", lambda: chart("bar", **BAR), "#ffffff", DARK_TITLE),
    ("pie", lambda: chart("pie", **PIE), "#ffffff", DARK_TITLE),
    ("bar, dark option", lambda: chart("bar", **BAR, background="#111827"), "#111827", LIGHT_TITLE),
    ("pie, dark option", lambda: chart("pie", **PIE, bg_color="#000"), "#000", LIGHT_TITLE),
    ("bar, light option", lambda: chart("bar", **BAR, background="#fafafa"), "#fafafa", DARK_TITLE),
    ("bar, colour word", lambda: chart("bar", **BAR, background="black"), "#1a1a2e", LIGHT_TITLE),
]


def themed(name, call, payload):
    korvanth.theme(name)
    try:
        return chart(call, **payload)
    finally:
        korvanth._reset_theme()


CASES += [
    ("bar, dark theme", lambda: themed("dark", "bar", BAR), "#0f172a", LIGHT_TITLE),
    ("pie, dark theme", lambda: themed("dark", "pie", PIE), "#0f172a", LIGHT_TITLE),
    ("line, notion theme", lambda: themed("notion", "line", {"labels": ["a", "b"], "values": [1, 2], "title": "L"}),
     "#191919", LIGHT_TITLE),
    ("bar, scientific theme", lambda: themed("scientific", "bar", BAR), "#fafafa", DARK_TITLE),
]


@pytest.mark.parametrize("make,background,title", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_the_title_reads_on_the_page_background(make, background, title):
    page = make().html
    drawn = re.search(r'<text[^>]*class="zk-ttl"[^>]*>', page).group(0)
    # The title as drawn, or as the last title rule of the page makes it.
    fill = (title_rules(page) or [re.search(r'fill="(#[0-9a-f]{6})"', drawn).group(1)])[-1]
    assert fill == title
    full = background if len(background) == 7 else "#" + "".join(ch * 2 for ch in background[1:])
    assert contrast(rgb(fill), rgb(full)) >= 4.5


@pytest.mark.parametrize("make,background,title", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_the_exported_svg_carries_background_and_title(make, background, title, tmp_path, no_browser):
    c = make()
    p = tmp_path / "c.svg"
    c.export_svg(str(p))
    text = p.read_text(encoding="utf-8")
    root = ET.fromstring(text)  # a picture of its own: well-formed
    style = root.find("{http://www.w3.org/2000/svg}style").text
    assert f".zk-bg{{fill:{background}}}" in style
    assert (f".zk-ttl{{fill:{title}}}" in style) == (title_rules(c.html) != [])
    # Only the picture's head changes: the rest is the chart's SVG as it is.
    assert text.replace(f"<style>{style}</style>", "", 1) == c.to_svg()


@pytest.mark.parametrize("make,background,title", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_the_exported_png_shows_background_and_title(make, background, title, tmp_path):
    pytest.importorskip("cairosvg")
    image = pytest.importorskip("PIL.Image")
    c = make()
    p = tmp_path / "c.png"
    c.export_png(str(p), scale=1.0)
    im = image.open(p).convert("RGB")
    full = background if len(background) == 7 else "#" + "".join(ch * 2 for ch in background[1:])
    corner = im.getpixel((2, im.height - 3))
    assert max(abs(a - b) for a, b in zip(corner, rgb(full))) <= 2
    # Somewhere in the title's line a pixel in the readable colour's direction.
    top = [im.getpixel((x, y)) for y in range(8, 30) for x in range(im.width // 2 - 60, im.width // 2 + 60)]
    assert max(contrast(px, rgb(full)) for px in top) >= 3.0


def full_rgb(colour):
    full = colour if len(colour) == 7 else "#" + "".join(ch * 2 for ch in colour[1:])
    return "rgb(%d,%d,%d)" % rgb(full)


def drawn_fill(el):
    """An element's own fill; black, SVG's initial fill, when it sets none."""
    style = dict(kv.split(":", 1) for kv in (el.get("style") or "").replace(" ", "").split(";") if ":" in kv)
    return style.get("fill", el.get("fill") or "rgb(0,0,0)").replace(" ", "")


@needs_browser
@pytest.mark.parametrize("make,background,title", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_the_drawn_svg_has_the_background_and_title_the_page_shows(make, background, title, tmp_path):
    p = tmp_path / "c.svg"
    make().export_svg(str(p))
    root = ET.fromstring(p.read_text(encoding="utf-8"))
    bg = next(r for r in root.iter(SVG_NS + "rect") if r.get("class") == "zk-bg")
    ttl = next(t for t in root.iter(SVG_NS + "text") if t.get("class") == "zk-ttl")
    assert drawn_fill(bg) == full_rgb(background)
    assert drawn_fill(ttl) in (full_rgb(title), title)


def test_an_own_title_colour_outranks_the_background_rule(tmp_path, no_browser):
    c = chart("bar", **BAR, background="#111111", title_color="#ff4444")
    p = tmp_path / "c.svg"
    c.export_svg(str(p))
    style = ET.fromstring(p.read_text()).find("{http://www.w3.org/2000/svg}style").text
    assert style.index(".zk-ttl{fill:#e2e8f0}") < style.index(".zk-ttl{fill:#ff4444!important}")


def test_a_light_background_after_a_dark_one_turns_the_title_dark_again():
    dark = chart("bar", **BAR, background="#111111").html
    light = korvanth._korv_call("set_bg", json.dumps({"html": dark, "color": "#ffffff"}))
    assert title_rules(light)[-2:] == [LIGHT_TITLE, DARK_TITLE]
    # A background of unknown lightness leaves the title as it is.
    assert title_rules(korvanth._korv_call("set_bg", json.dumps({"html": dark, "color": "navy"}))) == [LIGHT_TITLE]
    assert title_rules(chart("bar", **BAR, background="#00000020").html) == []


@needs_browser
def test_an_own_title_colour_outranks_the_background_rule_when_drawn(tmp_path):
    p = tmp_path / "c.svg"
    chart("bar", **BAR, background="#111111", title_color="#ff4444").export_svg(str(p))
    ttl = next(t for t in ET.fromstring(p.read_text()).iter(SVG_NS + "text") if t.get("class") == "zk-ttl")
    assert drawn_fill(ttl) == "rgb(255,68,68)"


def test_only_the_pages_own_chart_rules_enter_the_picture(tmp_path, no_browser):
    page = ('<html><head><style>.zk-bg{fill:#123456}@media (prefers-contrast: more){.zk-ttl{fill:#000!important}}'
            '.zk-gone{fill:red}.zk-ttl:hover{fill:red}body{background:red}</style>'
            '<style>.zk-ttl{font-size:20px!important}.zk-a,.zk-b{opacity:.5}.zk-x{fill:url(&quot;)}</style></head><body>'
            '<svg xmlns="http://www.w3.org/2000/svg"><style>.own{fill:blue}</style><rect class="zk-bg"/>'
            '<text class="zk-ttl big">t</text><g class="zk-b"/><g class="zk-x"/></svg></body></html>')
    p = tmp_path / "c.svg"
    korvanth.Chart(page).save_svg(str(p))
    assert p.read_text() == ('<svg xmlns="http://www.w3.org/2000/svg"><style>.zk-bg{fill:#123456}'
                             '.zk-ttl{font-size:20px!important}.zk-a,.zk-b{opacity:.5}</style>'
                             '<style>.own{fill:blue}</style><rect class="zk-bg"/>'
                             '<text class="zk-ttl big">t</text><g class="zk-b"/><g class="zk-x"/></svg>')
