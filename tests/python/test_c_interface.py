"""The flat C interface, called as a C program would, through ctypes."""
import ctypes
import json
import os
import subprocess
import sys
import textwrap
import threading

import pytest

import korvanth

LIB = ctypes.CDLL(korvanth.__file__)
c_void_p, c_char_p, c_double, c_int32, c_uint32, c_uint8, c_size_t = (
    ctypes.c_void_p, ctypes.c_char_p, ctypes.c_double, ctypes.c_int32, ctypes.c_uint32, ctypes.c_uint8,
    ctypes.c_size_t)
c_bool = ctypes.c_bool

SIGS = {
    "korv_free_html": (None, [c_void_p]),
    "korv_string_free_html": (None, [c_void_p]),
    "korv_fast_chart_free": (None, [c_void_p]),
    "korv_html_export_create": (c_void_p, [c_int32, c_int32, c_char_p, c_uint8]),
    "korv_html_export_create_dark": (c_void_p, [c_int32, c_int32]),
    "korv_html_export_create_light": (c_void_p, [c_int32, c_int32]),
    "korv_html_export_free": (None, [c_void_p]),
    "korv_html_export_set_data": (None, [c_void_p, c_void_p, c_void_p, c_size_t]),
    "korv_html_export_set_state_json": (c_bool, [c_void_p, c_char_p]),
    "korv_html_export_set_svg": (None, [c_void_p, c_char_p]),
    "korv_html_export_set_title": (None, [c_void_p, c_char_p]),
    "korv_html_export_build": (c_void_p, [c_void_p]),
    "korv_html_export_build_fast": (c_void_p, [c_void_p]),
    "korv_html_export_save": (c_bool, [c_void_p, c_char_p]),
    "korv_state_storage_create": (c_void_p, []),
    "korv_state_storage_free": (None, [c_void_p]),
    "korv_state_storage_save": (c_bool, [c_void_p, c_char_p, c_char_p]),
    "korv_state_storage_load": (c_void_p, [c_void_p, c_char_p]),
    "korv_create_fast_chart": (c_void_p, [c_int32, c_char_p, c_void_p, c_void_p, c_uint32]),
    "korv_fast_export_create": (c_void_p, [c_int32, c_int32, c_char_p]),
    "korv_fast_build_html": (c_void_p, [c_void_p, c_void_p, c_void_p, c_size_t]),
    "korv_fast_export_destroy": (None, [c_void_p]),
    "korv_register_chart_type": (c_bool, [c_int32, c_char_p, c_uint32]),
    "korv_get_chart_type": (c_bool, [c_uint8]),
    "korv_list_chart_types": (c_uint32, []),
    "korv_register_chart_group": (c_bool, [c_char_p, c_void_p, c_uint32]),
    "korv_get_chart_group_types": (ctypes.POINTER(c_uint8), [c_char_p, ctypes.POINTER(c_int32)]),
    "korv_list_chart_groups": (ctypes.POINTER(c_char_p), [ctypes.POINTER(c_int32)]),
    "korv_get_current_chart_group": (c_void_p, []),
    "korv_set_current_chart_group": (c_bool, [c_char_p]),
    "korv_register_plot_3d_type": (c_uint32, []),
    "korv_get_plot_3d_type": (c_bool, [c_uint8]),
    "korv_list_plot_3d_types": (c_uint32, []),
    "korv_register_plot_3d_group": (c_bool, [c_char_p, c_void_p, c_uint32]),
    "korv_get_plot_3d_group_types": (ctypes.POINTER(c_uint8), [c_char_p, ctypes.POINTER(c_int32)]),
    "korv_list_plot_3d_groups": (ctypes.POINTER(c_char_p), [ctypes.POINTER(c_int32)]),
    "korv_get_current_plot_3d_group": (c_void_p, []),
    "korv_set_current_plot_3d_group": (c_bool, [c_char_p]),
    "korv_get_chart_orientation": (c_uint8, []),
    "korv_set_chart_orientation": (None, [c_uint8]),
    "korv_get_chart_sort": (c_uint32, []),
    "korv_set_chart_sort": (None, [c_int32]),
    "korv_set_current_chart_kind": (None, [c_int32]),
    "korv_get_current_chart_kind": (c_int32, []),
    "korv_enable_variant_selector": (None, [c_bool]),
    "korv_is_variant_selector_enabled": (c_bool, []),
    "korv_add_chart_variant": (c_bool, [c_uint8, c_char_p]),
    "korv_show_chart": (c_bool, []),
    "korv_show_chart_data": (c_bool, [c_void_p, c_void_p, c_uint32, c_char_p, c_char_p, c_void_p]),
    "korv_show_chart_data_full": (c_bool, [c_void_p, c_void_p, c_uint32, c_char_p, c_char_p, c_void_p] + [c_uint8] * 8),
    "korv_show_chart_data_json": (c_bool, [c_void_p, c_void_p, c_uint32, c_char_p, c_char_p, c_char_p]),
    "korv_show_chart_value": (c_bool, [c_char_p]),
    "korv_show_with_variants": (c_bool, [c_bool, c_int32]),
}
for _name, (_res, _args) in SIGS.items():
    _f = getattr(LIB, _name)
    _f.restype, _f.argtypes = _res, _args


def take(ptr):
    """The text of a returned string, released."""
    assert ptr, "NULL result"
    text = ctypes.string_at(ptr)
    LIB.korv_free_html(ptr)
    return text


def texts(*items):
    return (c_char_p * len(items))(*items)


def doubles(*items):
    return (c_double * len(items))(*items)


STATE = {
    "labels": ["a", "b"], "values": [1, 2.5], "title": "t", "hover_data": [{"k": "x"}],
    "tooltip_bg_color": [0, 0, 0, 255], "tooltip_text_color": [255, 255, 255, 255], "orientation": True,
    "sort_mode": 1, "current_chart_kind": 2, "is_3d_mode": False, "zoom": 2, "filter_threshold": 0.5,
    "visible_elements": [True, False], "limit_value": 10, "images_base64": [],
}


def with_(**changes):
    s = dict(STATE)
    s.update(changes)
    return json.dumps(s)


def test_fifty_three_names_and_the_module_entry_are_all_that_is_exported():
    out = subprocess.run(["nm", "-D", "--defined-only", korvanth.__file__], capture_output=True, text=True,
                         check=True).stdout
    names = sorted(line.split()[-1] for line in out.splitlines() if line.strip())
    assert names == sorted(list(SIGS) + ["PyInit_korvanth"])


def test_texts_are_read_as_lossy_utf8():
    cases = [
        (b"A\xffB", "A\ufffdB"),
        (b"\xe0\x80A", "\ufffd\ufffdA"),        # overlong lead: two subparts
        (b"\xe2\x82A", "\ufffdA"),              # truncated sequence: one subpart
        (b"\xed\xa0\x80", "\ufffd" * 3),        # surrogate
        (b"\xf4\x90\x80\x80", "\ufffd" * 4),    # past U+10FFFF
        (b"\xf0\x9f\x98\x80!", "\U0001F600!"),
        (b"caf\xc3\xa9", "caf\u00e9"),
    ]
    for raw, expected in cases:
        h = LIB.korv_html_export_create(1, 1, raw, 0)
        page = take(LIB.korv_html_export_build(h)).decode("utf-8")
        LIB.korv_html_export_free(h)
        assert f"<title>{expected}</title>" in page, raw


def test_free_accepts_null_and_the_empty_string():
    LIB.korv_free_html(None)
    LIB.korv_string_free_html(None)
    LIB.korv_fast_chart_free(None)
    h = LIB.korv_fast_export_create(1, 1, b"t")
    p = LIB.korv_fast_build_html(h, texts(), doubles(), 0)
    assert ctypes.string_at(p) == b""
    LIB.korv_fast_chart_free(p)
    LIB.korv_fast_export_destroy(h)
    LIB.korv_fast_export_destroy(None)


def test_null_arguments_give_the_failure_value():
    count = c_int32(7)
    assert LIB.korv_html_export_create(1, 1, None, 0) is None
    assert LIB.korv_html_export_build(None) is None
    assert not LIB.korv_html_export_save(None, b"x.html")
    assert not LIB.korv_html_export_set_state_json(None, b"{}")
    assert LIB.korv_state_storage_load(None, b"k") is None
    assert LIB.korv_create_fast_chart(1, None, texts(), doubles(), 0) is None
    assert LIB.korv_create_fast_chart(1, b"t", None, doubles(), 0) is None
    assert LIB.korv_fast_export_create(1, 1, None) is None
    assert LIB.korv_fast_build_html(None, texts(), doubles(), 0) is None
    assert not LIB.korv_register_chart_type(5, None, 1)
    assert not LIB.korv_get_chart_group_types(None, ctypes.byref(count))
    assert count.value == 7  # untouched on a NULL argument
    assert not LIB.korv_list_chart_groups(None)
    assert not LIB.korv_add_chart_variant(3, None)
    assert not LIB.korv_show_chart_data(None, doubles(), 0, b"t", None, None)
    assert not LIB.korv_show_chart_value(None)
    LIB.korv_html_export_set_data(None, texts(b"a"), doubles(1), 1)
    LIB.korv_html_export_set_svg(None, b"<svg/>")
    LIB.korv_html_export_set_title(None, b"t")
    # On a live handle a NULL text changes nothing.
    h = LIB.korv_html_export_create(1, 1, b"kept", 0)
    page = take(LIB.korv_html_export_build(h))
    LIB.korv_html_export_set_svg(h, None)
    LIB.korv_html_export_set_title(h, None)
    LIB.korv_html_export_set_data(h, None, doubles(1), 1)
    assert take(LIB.korv_html_export_build(h)) == page
    assert not LIB.korv_html_export_save(h, None)
    assert not LIB.korv_html_export_set_state_json(h, None)
    LIB.korv_html_export_free(h)
    LIB.korv_html_export_free(None)
    LIB.korv_state_storage_free(None)


# ---------------------------------------------------------------- chart states

@pytest.mark.parametrize("doc, ok", [
    (json.dumps(dict(reversed(list(STATE.items())), extra=[[1, {"a": [2]}]])), True),
    (json.dumps(list(STATE.values())), True),
    (json.dumps(list(STATE.values())[:14]), False),
    (json.dumps(list(STATE.values()) + [1]), False),
    (json.dumps(STATE)[:-1] + ',"title":"again"}', False),
    (json.dumps({k: v for k, v in STATE.items() if k != "zoom"}), False),
    (with_(tooltip_bg_color=[0, 0, 0]), False),
    (with_(tooltip_bg_color=[0, 0, 0, 0, 0]), False),
    (with_(tooltip_bg_color=[1.0, 0, 0, 0]), False),
    (with_(tooltip_bg_color=[256, 0, 0, 0]), False),
    (with_(sort_mode=2147483648), False),
    (with_(sort_mode=-2147483648), True),
    (with_(current_chart_kind=256), False),
    (with_(limit_value=-1), False),
    (with_(limit_value=18446744073709551615), True),
    (with_(orientation=1), False),
    (with_(hover_data=[{"k": 1}]), False),
    (with_(hover_data={"0": {}}), False),
    (with_(visible_elements=[1]), False),
    (json.dumps(STATE) + " \n\t", True),
    (json.dumps(STATE) + " x", False),
    ("  " + json.dumps(STATE), True),
    ("null", False),
    ("", False),
    ("{", False),
])
def test_chart_state_reading(doc, ok):
    store = LIB.korv_state_storage_create()
    assert LIB.korv_state_storage_save(store, b"k", doc.encode()) is ok
    LIB.korv_state_storage_free(store)


@pytest.mark.parametrize("state, summary", [
    (STATE, '{"labels":["a","b"],"values":[1,2.5],"hover_data":{"0":{"k":"x"}}}'),
    (dict(STATE, hover_data=[]), '{"labels":["a","b"],"values":[1,2.5]}'),
    (dict(STATE, hover_data=[{}]), '{"labels":["a","b"],"values":[1,2.5],"hover_data":{"0":{}}}'),
    (dict(STATE, labels=["l\n\\\u0085\t\"\u0001\u007f<"], values=[1e21, 0.1, -0.0, 2.0], hover_data=[]),
     '{"labels":["l\\n\\\\\\u0085\\t\\"\\u0001\\u007f<"],"values":[1000000000000000000000,0.1,-0,2]}'),
])
def test_state_store_summaries(state, summary):
    store = LIB.korv_state_storage_create()
    assert LIB.korv_state_storage_save(store, b"", json.dumps(state).encode())
    assert take(LIB.korv_state_storage_load(store, b"")).decode() == summary
    LIB.korv_state_storage_free(store)


def test_state_store_keys_and_replacement():
    store = LIB.korv_state_storage_create()
    assert LIB.korv_state_storage_load(store, b"Chart") is None
    assert LIB.korv_state_storage_save(store, b"Chart", with_(labels=["one"], values=[1]).encode())
    assert LIB.korv_state_storage_save(store, b"chart", with_(labels=["two"], values=[2]).encode())
    assert b'"one"' in take(LIB.korv_state_storage_load(store, b"Chart"))
    assert b'"two"' in take(LIB.korv_state_storage_load(store, b"chart"))
    # A second save replaces; a failed one keeps the earlier state.
    assert LIB.korv_state_storage_save(store, b"Chart", with_(labels=["three"], values=[3]).encode())
    assert not LIB.korv_state_storage_save(store, b"Chart", b"{}")
    first = take(LIB.korv_state_storage_load(store, b"Chart"))
    assert first == take(LIB.korv_state_storage_load(store, b"Chart"))
    assert b'"three"' in first
    # 0xFF and 0xFE both read as U+FFFD: one key.
    assert LIB.korv_state_storage_save(store, b"\xff", with_(labels=["ff"]).encode())
    assert b'"ff"' in take(LIB.korv_state_storage_load(store, b"\xfe"))
    # A summary is no chart state.
    assert not LIB.korv_state_storage_save(store, b"x", first)
    LIB.korv_state_storage_free(store)


def test_export_handle_state_is_kept_on_refusal():
    h = LIB.korv_html_export_create(800, 600, b"t", 7)
    assert LIB.korv_html_export_set_state_json(h, json.dumps(STATE).encode())
    assert not LIB.korv_html_export_set_state_json(h, b"{not json")
    assert not LIB.korv_html_export_set_state_json(h, b"[]")
    LIB.korv_html_export_free(h)


# ---------------------------------------------------------------- export page

def build(h):
    return take(LIB.korv_html_export_build(h)).decode()


def test_export_page_of_a_fresh_handle():
    h = LIB.korv_html_export_create_light(800, 600)
    page = build(h)
    assert page.startswith("<!DOCTYPE html><html><head><meta charset=UTF-8><title>Korvanth</title><style>")
    assert "<script>window.__KORVANTH_STATE__={}</script>" in page
    assert page.endswith("</script></body></html>")
    # Theme and size do not change the page.
    others = [LIB.korv_html_export_create_dark(1, 2), LIB.korv_html_export_create(5, 5, b"Korvanth", 2)]
    for o in others:
        assert build(o) == page
        LIB.korv_html_export_free(o)
    assert take(LIB.korv_html_export_build_fast(h)).decode() == page
    LIB.korv_html_export_set_title(h, b"a<b & c")
    LIB.korv_html_export_set_svg(h, b'<svg><rect data-index="0"/></svg>')
    page = build(h)
    assert "<title>a&lt;b &amp; c</title>" in page
    assert '</div><svg><rect data-index="0"/></svg></div>' in page
    LIB.korv_html_export_free(h)


def test_export_save_writes_side_files_equal_to_the_inline_copies(tmp_path):
    h = LIB.korv_html_export_create(800, 600, b"t", 0)
    target = tmp_path / "page.html"
    (tmp_path / "s.css").write_text("old")  # side files beside the page are replaced
    assert LIB.korv_html_export_save(h, str(target).encode())
    page = target.read_text()
    css = (tmp_path / "s.css").read_text()
    js = (tmp_path / "s.js").read_text()
    assert f"<style>{css}</style>" in page and f"<script>{js}</script>" in page
    assert page == build(h)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["page.html", "s.css", "s.js"]
    LIB.korv_html_export_free(h)


def test_export_save_bare_name_and_refused_paths(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    h = LIB.korv_html_export_create(800, 600, b"t", 0)
    assert LIB.korv_html_export_save(h, b"page.html")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["page.html", "s.css", "s.js"]
    empty = tmp_path / "empty"
    empty.mkdir()
    monkeypatch.chdir(empty)
    # Refused before anything is written: no side files appear.
    for path in (b"", str(empty / "missing" / "page.html").encode(), str(empty).encode() + b"/"):
        assert not LIB.korv_html_export_save(h, path)
        assert list(empty.iterdir()) == []
    LIB.korv_html_export_free(h)


# ---------------------------------------------------------------- fast outputs

def fast_chart(kind, title, values):
    labels = texts(*([b"x"] * len(values)))
    return take(LIB.korv_create_fast_chart(kind, title, labels, doubles(*values), len(values))).decode()


def grid_of(svg):
    import re
    ys = [int(y) for y in re.findall(r'<line x1="\d+" y1="(\d+)" x2="\d+" y2="\d+" class="grid"/>', svg)]
    labels = re.findall(r'class="label" text-anchor="end">([^<]*)</text>', svg)
    return ys, labels


@pytest.mark.parametrize("kind, values, ys, labels", [
    (1, [], [820, 672, 524, 376, 227, 80], ["0.0", "0.2", "0.4", "0.6", "0.8", "1.0"]),
    (0, [], [500, 460, 420, 380, 339, 300], ["0.0", "0.2", "0.4", "0.6", "0.8", "1.0"]),
    # Values below 1 fill the grid as larger ones do, their ticks apart.
    (41, [float("nan"), 0.5], [820, 672, 524, 376, 227, 80], ["0.00", "0.10", "0.20", "0.30", "0.40", "0.50"]),
    (2, [10, 2.5], [820, 672, 524, 376, 227, 80], ["0.0", "2.0", "4.0", "6.0", "8.0", "10.0"]),
    # The grid is written from the finite values only.
    (2, [float("inf")], [820, 672, 524, 376, 227, 80], ["0.0", "0.2", "0.4", "0.6", "0.8", "1.0"]),
    # A value below 0 puts 0 on a tick inside the grid.
    (1, [float("nan"), float("inf"), -1e308, 5], [820, 672, 524, 376, 227, 80],
     ["-1e308", "-7.5e307", "-5e307", "-2.5e307", "0.00", "2.5e307"]),
    (2, [-5, 2, 3], [820, 672, 524, 376, 227, 80], ["-5.00", "-3.33", "-1.67", "0.00", "1.67", "3.33"]),
])
def test_fast_chart_frame(kind, values, ys, labels):
    svg = fast_chart(kind, b"A & B", values)
    w, h = (1000, 800) if kind == 0 else (1600, 900)
    assert svg.startswith(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}"')
    assert f'<text x="{w // 2}" y="30" class="title" text-anchor="middle">A &amp; B</text>' in svg
    assert grid_of(svg) == (ys, labels)
    assert svg.endswith("</svg>")


FRESH_FAST_CHART = textwrap.dedent("""
    import ctypes, json, re, sys
    L = ctypes.CDLL(sys.argv[1])
    L.korv_create_fast_chart.restype = ctypes.c_void_p
    L.korv_html_export_create.restype = ctypes.c_void_p
    L.korv_html_export_build.restype = ctypes.c_void_p
    vals = (ctypes.c_double * 3)(1, 3, 2)
    labels = (ctypes.c_char_p * 3)(b"a&b", b"beta", b"c")
    out = {}
    for kind in (0, 1, 2, 20, 21, 40, 41, 42, 60, 61, 62, 63, 7, 255):
        p = L.korv_create_fast_chart(kind, b"t", labels, vals, 3)
        if not p:
            out[kind] = None
            continue
        svg = ctypes.string_at(p).decode()
        L.korv_free_html(ctypes.c_void_p(p))
        out[kind] = [len(re.findall(r'class="interactive-(?:point|bar)"', svg)),
                     re.findall(r'class="label cat"[^>]*>([^<]*)</text>', svg)]
    h = ctypes.c_void_p(L.korv_html_export_create(800, 600, b"t", 0))
    L.korv_html_export_set_data(h, (ctypes.c_char_p * 3)(b"x", None, b"</script>"),
                                (ctypes.c_double * 3)(1.5, float("nan"), -2), ctypes.c_size_t(3))
    p = L.korv_html_export_build(h)
    page = ctypes.string_at(p).decode()
    L.korv_free_html(ctypes.c_void_p(p))
    L.korv_html_export_free(h)
    state = page.split("window.__KORVANTH_STATE__=", 1)[1].split("</script>", 1)[0]
    out["state"] = json.loads(state)
    print(json.dumps(out))
""")


@pytest.mark.parametrize("which", ["current", "earlier", "earlier2"])
def test_fast_chart_has_marks_and_labels_in_a_process_that_never_showed(which):
    from earlier_kit import module_file
    path = korvanth.__file__ if which == "current" else module_file(which)
    out = subprocess.run([sys.executable, "-c", FRESH_FAST_CHART, path], capture_output=True, text=True,
                         check=True, timeout=60)
    got = json.loads(out.stdout)
    labels = ["a&amp;b", "beta", "c"]
    # A mark per value for each kind with a mark writer; kinds without one
    # give no chart at all rather than an empty frame.
    for kind in ("0", "1", "2", "40", "41", "42"):
        assert got[kind] == [3, labels], kind
    for kind in ("20", "21", "60", "61", "62", "63", "7", "255"):
        assert got[kind] is None, kind
    assert got["state"] == {"labels": ["x", "", "</script>"], "values": [1.5, None, -2]}
    assert "</script>" not in out.stdout.split('"state"')[0]


SHOW_WITHOUT_DISPLAY = textwrap.dedent("""
    import ctypes, korvanth, re
    L = ctypes.CDLL(korvanth.__file__)
    L.korv_create_fast_chart.restype = ctypes.c_void_p
    L.korv_get_chart_group_types.restype = ctypes.POINTER(ctypes.c_uint8)
    L.korv_show_chart_data.restype = ctypes.c_bool
    L.korv_get_chart_type.restype = ctypes.c_bool
    vals = (ctypes.c_double * 3)(1, 2, 3)
    labels = (ctypes.c_char_p * 3)(b"a", b"b", b"c")
    def marks(kind):
        p = L.korv_create_fast_chart(kind, b"t", labels, vals, 3)
        svg = ctypes.string_at(p).decode()
        L.korv_free_html(ctypes.c_void_p(p))
        return len(re.findall(r'class="interactive-', svg))
    def drawn(kind):
        p = L.korv_create_fast_chart(kind, b"t", labels, vals, 3)
        L.korv_free_html(ctypes.c_void_p(p))
        return bool(p)
    out = [marks(0), marks(1), marks(2)]
    L.korv_set_current_chart_kind(9)
    out.append(L.korv_show_chart_data(labels, vals, 3, b"t", b"default", None))
    n = ctypes.c_int32()
    p = L.korv_get_chart_group_types(b"default", ctypes.byref(n))
    out += [[p[i] for i in range(n.value)], L.korv_get_chart_type(2), L.korv_get_current_chart_kind()]
    out += [marks(0), marks(1), marks(2), drawn(2 + 256), drawn(99)]
    print(out)
""")


def test_show_without_a_display_loads_the_group_and_gives_the_fast_chart_its_marks():
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["PYTHONPATH"] = os.path.dirname(korvanth.__file__)
    out = subprocess.run([sys.executable, "-c", SHOW_WITHOUT_DISPLAY], capture_output=True, text=True, env=env,
                         check=True, timeout=60)
    # Marks before and after the group is loaded; the show call returns
    # false with no window, after loading "default" and making its first
    # type current. Line: 3 points and 2 segments; scatter: 3 points; bar: 3
    # bars. A key without a mark writer, or a kind past the one-byte keys,
    # gives no chart.
    assert out.stdout.strip() == "[5, 3, 3, False, [0, 1, 2], True, 0, 5, 3, 3, False, False]"


FAST_CASES = [
    ([b"a", b"b"], [1, 3], [(0, 384, 600, 166, "#6464c8"), (600, 50, 600, 500, "#be91d7")],
     '{"l":["a","b"],"v":[1.00,3.00]}'),
    ([b"a"] * 3, [1, 1, 1], [(0, 50, 400, 500, "#6464c8"), (400, 50, 400, 500, "#a082d2"),
                             (800, 50, 400, 500, "#dca0dc")], '{"l":["a","a","a"],"v":[1.00,1.00,1.00]}'),
    # Data below 0 put 0 at the band's top and hang from it.
    ([b"q\"\t\x01<", None], [-0.5, 0], [(0, 50, 600, 500, "#6464c8"), (600, 50, 600, 0, "#be91d7")],
     '{"l":["q\\"\\t\\u0001\\u003c",""],"v":[-0.50,0.00]}'),
    ([b"n", b"i"], [float("nan"), float("inf")], [(0, 550, 600, 0, "#6464c8"), (600, 550, 600, 0, "#be91d7")],
     '{"l":["n","i"],"v":[null,null]}'),
    # An infinite value neither flattens the finite ones nor stands past the page.
    ([b"a", b"i", b"b"], [2, float("inf"), 4], [(0, 300, 400, 250, "#6464c8"), (400, 550, 400, 0, "#a082d2"),
                                               (800, 50, 400, 500, "#dca0dc")],
     '{"l":["a","i","b"],"v":[2.00,null,4.00]}'),
    ([b"r"], [0.125], [(0, 488, 1200, 62, "#6464c8")], '{"l":["r"],"v":[0.12]}'),  # below 1: scale 500
]


@pytest.mark.parametrize("labels, values, bars, state", FAST_CASES)
def test_fast_export_page(labels, values, bars, state):
    import re
    h = LIB.korv_fast_export_create(10, 10, b"A & \"B\"")
    page = take(LIB.korv_fast_build_html(h, texts(*labels), doubles(*values), len(values))).decode()
    other = LIB.korv_fast_export_create(2000, 1000, b"A & \"B\"")
    assert take(LIB.korv_fast_build_html(other, texts(*labels), doubles(*values), len(values))).decode() == page
    LIB.korv_fast_export_destroy(other)
    LIB.korv_fast_export_destroy(h)
    assert page.startswith("<!DOCTYPE html><html><head><meta charset=UTF-8><title>A &amp; &quot;B&quot;</title>")
    assert page.endswith(f"<script>window.__KORVANTH_STATE__={state}</script></body></html>")
    found = [(int(x), int(y), int(w), int(hh), c) for x, y, w, hh, c in
             re.findall(r'<rect x="(-?\d+)" y="(-?\d+)" width="(\d+)" height="(-?\d+)" fill="(#[0-9a-f]{6})"/>', page)]
    if bars is not None:
        assert found == bars
    assert len(found) == len(values)


def test_seven_bars_positions():
    import re
    h = LIB.korv_fast_export_create(1, 1, b"t")
    page = take(LIB.korv_fast_build_html(h, texts(*[b"x"] * 7), doubles(*range(1, 8)), 7)).decode()
    LIB.korv_fast_export_destroy(h)
    assert [int(x) for x in re.findall(r'<rect x="(\d+)"', page)] == [0, 171, 342, 514, 685, 857, 1028]
    assert set(re.findall(r'<rect x="\d+" y="\d+" width="(\d+)"', page)) == {"171"}


# ---------------------------------------------------------------- registry and viewer state

FRESH = textwrap.dedent("""
    import ctypes, korvanth
    L = ctypes.CDLL(korvanth.__file__)
    n = ctypes.c_int32(9)
    L.korv_get_current_chart_group.restype = ctypes.c_void_p
    L.korv_get_current_plot_3d_group.restype = ctypes.c_void_p
    L.korv_get_chart_group_types.restype = ctypes.c_void_p
    L.korv_get_chart_orientation.restype = ctypes.c_uint8
    L.korv_is_variant_selector_enabled.restype = ctypes.c_bool
    L.korv_set_current_chart_group.restype = ctypes.c_bool
    out = [ctypes.string_at(L.korv_get_current_chart_group()).decode(),
           ctypes.string_at(L.korv_get_current_plot_3d_group()).decode()]
    L.korv_list_chart_groups(ctypes.byref(n)); out.append(n.value)
    n.value = 9
    out.append(L.korv_get_chart_group_types(b"default", ctypes.byref(n)))
    out += [n.value, L.korv_set_current_chart_group(b"default"), L.korv_list_chart_types(),
            L.korv_get_chart_orientation(), L.korv_get_chart_sort(), L.korv_get_current_chart_kind(),
            L.korv_is_variant_selector_enabled()]
    print(out)
""")


def test_registry_and_viewer_state_of_a_fresh_process():
    env = dict(os.environ, PYTHONPATH=os.path.dirname(korvanth.__file__))
    out = subprocess.run([sys.executable, "-c", FRESH], capture_output=True, text=True, env=env, check=True)
    assert out.stdout.strip() == "['default', 'default', 0, None, 0, False, 0, 1, 0, 1, False]"


def group_types(name, three_d=False):
    n = c_int32(-1)
    f = LIB.korv_get_plot_3d_group_types if three_d else LIB.korv_get_chart_group_types
    p = f(name, ctypes.byref(n))
    return None if not p else [p[i] for i in range(n.value)]


def group_names(three_d=False):
    n = c_int32(-1)
    p = (LIB.korv_list_plot_3d_groups if three_d else LIB.korv_list_chart_groups)(ctypes.byref(n))
    return sorted(p[i].decode() for i in range(n.value))


def test_types_and_groups():
    before = LIB.korv_list_chart_types()
    assert LIB.korv_register_chart_type(5, b"mine", 1)
    assert LIB.korv_get_chart_type(5)
    assert LIB.korv_list_chart_types() == before + 1
    assert LIB.korv_register_chart_type(5 + 256, b"other", 0)  # the low byte is the key
    assert LIB.korv_list_chart_types() == before + 1
    assert not LIB.korv_register_chart_type(6, b"", 1)
    assert not LIB.korv_register_chart_type(6, b"x", 3)
    assert not LIB.korv_get_chart_type(6)
    assert LIB.korv_register_chart_group(b"g", (c_uint8 * 3)(5, 5, 9), 3)
    assert not LIB.korv_register_chart_group(b"h", (c_uint8 * 1)(1), 0)
    assert group_types(b"g") == [5, 5, 9]
    assert group_types(b"nope") is None
    assert "g" in group_names() and "h" not in group_names()
    assert LIB.korv_set_current_chart_group(b"g")
    assert take(LIB.korv_get_current_chart_group()) == b"g"
    assert not LIB.korv_set_current_chart_group(b"G")
    assert take(LIB.korv_get_current_chart_group()) == b"g"
    # 3D: nothing registers a type; groups work the same way.
    n3 = LIB.korv_list_plot_3d_types()
    assert LIB.korv_register_plot_3d_type() == 0
    assert LIB.korv_list_plot_3d_types() == n3
    assert LIB.korv_register_plot_3d_group(b"g3", (c_uint8 * 2)(7, 1), 2)
    assert group_types(b"g3", True) == [7, 1]
    assert "g3" in group_names(True)
    assert LIB.korv_set_current_plot_3d_group(b"g3")
    assert take(LIB.korv_get_current_plot_3d_group()) == b"g3"
    assert not LIB.korv_get_plot_3d_type(200)


def test_viewer_state_values():
    for given, stored in ((-3, 0), (1, 1), (7, 2)):
        LIB.korv_set_chart_sort(given)
        assert LIB.korv_get_chart_sort() == stored
    LIB.korv_set_chart_orientation(200)
    assert LIB.korv_get_chart_orientation() == 200
    LIB.korv_set_current_chart_kind(258)
    assert LIB.korv_get_current_chart_kind() == 2
    assert LIB.korv_show_with_variants(True, 41)
    assert LIB.korv_is_variant_selector_enabled() and LIB.korv_get_current_chart_kind() == 41
    LIB.korv_enable_variant_selector(False)
    assert not LIB.korv_is_variant_selector_enabled()
    assert LIB.korv_add_chart_variant(3, b"a") and LIB.korv_add_chart_variant(3, b"b")
    assert LIB.korv_show_chart()
    LIB.korv_set_current_chart_kind(1)


@pytest.mark.parametrize("document,error", [
    (rb'{"title":"t","labels":["\ud800","c"],"values":[1,2]}', "unexpected end of hex escape at line 1 column 31"),
    (rb'{"labels":["\udc00"]}', "invalid unicode code point at line 1 column 18"),
    (b"{broken", "key must be a string at line 1 column 2"),
    (b"[1]", "not a JSON object"),
    (b"3", "not a JSON object"),
])
def test_show_value_names_the_document_it_refuses(capfd, document, error):
    assert not LIB.korv_show_chart_value(document)
    assert capfd.readouterr().err == f"korvanth: korv_show_chart_value refused its document ({error}), no window shown\n"


def test_a_show_refused_on_another_thread_says_so_once_per_thread(capfd):
    # A thread that asks in a loop gets its refusal every time, and its line once.
    doc = b'{"title":"t","labels":["a"],"values":[1]}'
    answers = []

    def ask():
        answers.append([LIB.korv_show_chart_value(doc) for _ in range(2000)])

    threads = [threading.Thread(target=ask) for _ in range(3)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert len(answers) == 3 and not any(any(a) for a in answers)
    line = ("korvanth: the viewer window opens only on the thread that imported korvanth, not on another thread; "
            "show the chart from that thread\n")
    assert capfd.readouterr().err == line * 3


# An export short of memory answers its failure value with its line: the
# save once answered false and said nothing.
C_SHORT = r"""
import ctypes, resource, sys, korvanth
LIB = ctypes.CDLL(korvanth.__file__)
LIB.korv_html_export_create.restype = ctypes.c_void_p
LIB.korv_html_export_create.argtypes = [ctypes.c_int32, ctypes.c_int32, ctypes.c_char_p, ctypes.c_uint8]
LIB.korv_html_export_set_data.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t]
LIB.korv_html_export_build.restype = ctypes.c_void_p
LIB.korv_html_export_build.argtypes = [ctypes.c_void_p]
LIB.korv_html_export_save.restype = ctypes.c_bool
LIB.korv_html_export_save.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
n = 2_000_000
h = LIB.korv_html_export_create(800, 600, b"t", 0)
labels = (ctypes.c_char_p * n)(*([b"label number"] * n))
values = (ctypes.c_double * n)(*range(n))
LIB.korv_html_export_set_data(h, labels, values, n)
del labels, values
vm = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, (vm + (8 << 20), resource.RLIM_INFINITY))
if sys.argv[1] == "build":
    print(LIB.korv_html_export_build(h))
else:
    print(LIB.korv_html_export_save(h, (sys.argv[2] + "/page.html").encode()))
"""


@pytest.mark.parametrize("export, answer", [("build", "None"), ("save", "False")])
def test_an_export_short_of_memory_answers_its_failure_value_with_its_line(tmp_path, export, answer):
    # the line names the export that failed
    r = subprocess.run([sys.executable, "-c", C_SHORT, export, str(tmp_path)], capture_output=True, text=True,
                       env=dict(os.environ, PYTHONPATH=os.path.dirname(os.path.abspath(korvanth.__file__))),
                       timeout=300)
    assert r.returncode == 0, r.stderr[-2000:]
    assert r.stdout.strip() == answer
    assert r.stderr.splitlines() == [
        f"korvanth: korv_html_export_{export} failed (memory ran out; it returned its failure value and left its "
        "handle as it was)"]
    assert not (tmp_path / "page.html").exists()
