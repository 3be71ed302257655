import json
import re
import threading

import pytest

import korvanth

BAR = json.dumps({"labels": ["A", "B", "C"], "values": [1, 2, 3]})


@pytest.fixture(autouse=True)
def clean():
    korvanth.clear_color_bindings()
    korvanth._reset_theme()
    yield
    korvanth.clear_color_bindings()
    korvanth._reset_theme()


def bindings_in(page):
    m = re.findall(r"<script>\(function\(\)\{var m=\{(.*?)\};var svg=document\.querySelector\('svg'\)", page)
    return [json.loads("{" + x + "}") for x in m]


def test_finished_pages_carry_the_bindings():
    assert bindings_in(korvanth._korv_call("bar", BAR)) == []
    korvanth.bind_colors({"A": "#ff0000", "B": 0x00FF00})
    korvanth.bind_colors({"C": "##0000ff", "A": 0x1FF0000})  # A keeps its place
    [m] = bindings_in(korvanth._korv_call("bar", BAR))
    assert list(m.items()) == [("A", "#FF0000"), ("B", "#00FF00"), ("C", "#0000FF")]
    korvanth.clear_color_bindings()
    assert bindings_in(korvanth._korv_call("bar", BAR)) == []


@pytest.mark.parametrize("value,want", [
    ("red", "#000000"), ("#f00", "#000F00"), ("#ff000080", "#FF000080"), ("", "#000000"), (True, "#000001"),
    (2 ** 64 - 1, "#FFFFFF"),
])
def test_colour_values(value, want):
    korvanth.bind_colors({"A": value})
    [m] = bindings_in(korvanth._korv_call("bar", BAR))
    assert m == {"A": want}


def test_unusable_values_are_skipped_and_bad_keys_refused():
    korvanth.bind_colors({"F": 1.5, "N": None, "G": -1, "H": 2 ** 64, "ok": 1})
    [m] = bindings_in(korvanth._korv_call("bar", BAR))
    assert m == {"ok": "#000001"}
    with pytest.raises(TypeError, match="bindings"):
        korvanth.bind_colors({"x": 1, 2: 3})
    with pytest.raises(TypeError, match="bindings"):
        korvanth.bind_colors([("x", 1)])
    [m] = bindings_in(korvanth._korv_call("bar", BAR))
    assert m == {"ok": "#000001"}


def test_dict_changed_while_read_stores_nothing():
    d = {}

    class Sneaky:
        def __index__(self):
            d["late"] = 1
            return 5

    d.update({"a": 1, "b": Sneaky()})
    with pytest.raises(RuntimeError):
        korvanth.bind_colors(d)
    assert bindings_in(korvanth._korv_call("bar", BAR)) == []


def test_labels_cannot_end_the_script():
    korvanth.bind_colors({'</script><img src=x>"\\': 1})
    page = korvanth._korv_call("bar", BAR)
    assert "</script><img" not in page
    [m] = bindings_in(page)
    assert m == {'</script><img src=x>"\\': "#000001"}


def test_bindings_are_process_wide_theme_is_per_thread():
    korvanth.bind_colors({"A": 0xABCDEF})
    korvanth.theme("dark")
    here = korvanth._korv_call("bar", BAR)
    out = []
    t = threading.Thread(target=lambda: out.append(korvanth._korv_call("bar", BAR)))
    t.start()
    t.join()
    assert bindings_in(out[0]) == [{"A": "#ABCDEF"}]
    assert "#818cf8" in here and "#818cf8" not in out[0]  # the dark palette stays on this thread
    assert "#0f172a" in here and "#0f172a" not in out[0]
