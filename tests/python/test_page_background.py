"""A chart's background lands in its page head once, whichever way the page
was written: renderers that write the head before the SVG take it early, and
the finisher must then neither add it again nor push the responsive style
behind it. Every catalog demo, with a dark and a light background."""
import json
import re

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


# On a background the caller chose, the page's fixed text inks that read
# below 3:1 there are handed to the page's ink script (which sets each text's
# ink on what lies under it); inks that read, and pages on their default
# background, carry no script.
@pytest.mark.parametrize("call,background,listed", [
    ("hbar", None, None),
    ("hbar", "#111827", ["#374151"]),
    ("hbar", "#0f172a", ["#374151"]),
    ("hbar", "#ffffff", None),
    ("hbar", "white", None),
    ("bar", "#111827", None),  # its grey texts read on the dark page
])
def test_page_inks_below_three_to_one_go_to_the_ink_script(call, background, listed):
    payload = {"labels": ["North", "South"], "values": [3, 5]}
    if background:
        payload["background"] = background
    page, _ = catalog_kit.render(call, payload)
    found = re.findall(r"zkPageInk\(\[([^\]]*)\]\)", page)
    if listed is None:
        assert "zkPageInk" not in page
        return
    assert found == [",".join(f"'{c}'" for c in listed)]
    for ink in listed:
        assert f'fill="{ink}"' in page
    # the script stands in the head, after the background's style
    head = page[:page.index("</head>")]
    assert head.index("zkPageInk(") > head.index("html,body{background:")
