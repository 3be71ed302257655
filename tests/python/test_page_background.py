"""A chart's background lands in its page head once, whichever way the page
was written: renderers that write the head before the SVG take it early, and
the finisher must then neither add it again nor push the responsive style
behind it. Every catalog demo, with a dark and a light background."""
import json

import pytest

import catalog_kit
import korvanth

RESPONSIVE = "<style>html,body{max-width:100%;overflow:hidden}"


@pytest.mark.parametrize("colour", ["#0f172a", "#f8fafc"])
def test_every_demo_carries_its_background_once(colour):
    checked = 0
    for family, variant in catalog_kit.rows():
        call, payload = catalog_kit.demo_call(family, variant)
        page = korvanth._korv_call(call, json.dumps(dict(payload, background=colour)))
        head = page[: page.find("</head>")]
        if "<svg" not in page or ".zk-bg{fill:" not in head:
            continue  # pages with a head of their own (3D, canvas)
        checked += 1
        where = f"{family}/{variant}"
        assert head.count(f"html,body{{background:{colour}!important}}") == 1, where
        assert f".zk-bg{{fill:{colour}}}" in head, where
        assert head.count(RESPONSIVE) <= 1, where
        assert head.find(RESPONSIVE) < head.find("html,body{background:") or RESPONSIVE not in head, where
    assert checked > 200
