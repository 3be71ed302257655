"""LiveStream: buffer, trimming, chart payload and the in-place notebook display."""
import json
import re
import subprocess
import sys

import pytest

import korvanth

ipd = pytest.importorskip("IPython.display")


@pytest.fixture
def shown(monkeypatch):
    """A notebook shell seen through IPython, recording the display calls."""
    import IPython
    calls = []
    monkeypatch.setattr(IPython, "get_ipython", lambda: object())
    monkeypatch.setattr(ipd, "HTML", lambda text: ("HTML", text))
    monkeypatch.setattr(ipd, "display", lambda obj, **kw: calls.append(("display", obj, kw)))
    monkeypatch.setattr(ipd, "update_display", lambda obj, **kw: calls.append(("update_display", obj, kw)))
    return calls


def norm(page):
    """Pages differ only in their process-wide chart numbers, and in the x
    ticks: the stream's x is a number on a linear axis, the payload's labels
    are category texts (on evenly spaced x the points stand alike)."""
    page = re.sub(r'<text [^>]*class="zk-xt">[^<]*</text>', "", page)
    return re.sub(r"(zk[A-Za-z_-]*?)\d+", r"\1N", page)


def line_page(payload):
    return norm(korvanth._korv_call("build_line_chart", json.dumps(payload, separators=(",", ":"))))


def scatter_page(payload):
    return norm(korvanth._korv_call("build_scatter_chart", json.dumps(payload, separators=(",", ":"))))


def test_display_then_update_under_one_id(shown):
    s = korvanth.LiveStream(title="T")
    s.push(1, 10.5)
    s.push(2.5, -3)
    assert [c[0] for c in shown] == ["display", "update_display"]
    ids = {c[2]["display_id"] for c in shown}
    assert len(ids) == 1 and ids.pop().startswith("zk-live-")
    page = line_page({"color_hex": 6516474, "height": 420, "labels": ["1", "2.5"], "show_points": True,
                      "title": "T", "values": [10.5, -3], "width": 900})
    assert norm(s.html) == page
    esc = s.html.replace("&", "&amp;").replace('"', "&quot;")
    frame = (f'<iframe id="{shown[-1][2]["display_id"]}" srcdoc="{esc}" style="width:100%;'
             'max-width:900px;aspect-ratio:900/420;border:none;display:block;border-radius:8px;overflow:hidden" '
             'frameborder="0"></iframe>')
    assert norm(shown[-1][1][1]) == norm(frame)


def test_display_ids_count_up(shown):
    a, b = korvanth.LiveStream(), korvanth.LiveStream()
    a.push(0, 0)
    b.push(0, 0)
    ia, ib = (c[2]["display_id"] for c in shown)
    assert int(ib.removeprefix("zk-live-")) == int(ia.removeprefix("zk-live-")) + 1
    assert shown[0][1][1].startswith(f'<iframe id="{ia}" srcdoc="')


@pytest.mark.parametrize("max_points,pushes,xs", [
    (0, [1, 2, 3], [2, 3]), (1, [1, 2, 3], [2, 3]), (2, [1, 2, 3], [2, 3]), (3, [1, 2, 3, 4], [2, 3, 4]),
])
def test_trimming_keeps_newest(shown, max_points, pushes, xs):
    s = korvanth.LiveStream(max_points=max_points)
    for x in pushes:
        s.push(x, x * 10)
    assert s.n == len(xs)
    assert norm(s.html) == line_page({"color_hex": 6516474, "height": 420, "labels": [str(x) for x in xs],
                                "show_points": True, "title": "", "values": [x * 10.0 for x in xs], "width": 900})


def test_extend_trims_combined_buffer_and_aliases(shown):
    s = korvanth.LiveStream(max_points=4)
    s.add_points([0, 1, 2], [0, 1, 2])
    s.append_many(list(range(10)), list(range(10)))
    assert s.n == 4
    assert norm(s.render().html) == line_page({"color_hex": 6516474, "height": 420, "labels": ["6", "7", "8", "9"],
                                         "show_points": True, "title": "", "values": [6, 7, 8, 9], "width": 900})
    s.reset()
    assert s.n == 0 and shown[-1][0] == "update_display"


def test_scatter_payload(shown):
    s = korvanth.LiveStream("scatter", "S", color_hex=0xFF0000, width=300, height=200)
    s.extend([1, 2], [3, 4])
    assert norm(s.html) == scatter_page({"color_hex": 0xFF0000, "height": 200, "show_points": True, "title": "S",
                                   "width": 300, "x": [1, 2], "y": [3, 4]})
    assert norm(korvanth.LiveStream("Scatter").html) == line_page({"color_hex": 6516474, "height": 420, "labels": [],
                                                             "show_points": True, "title": "", "values": [],
                                                             "width": 900})


def test_non_finite_sample_is_left_out_of_the_chart(shown):
    s = korvanth.LiveStream(title="Kept")
    s.extend([1, 2, 3], [5, float("nan"), 7])
    assert s.n == 3
    assert norm(s.html) == line_page({"color_hex": 6516474, "height": 420, "labels": ["1", "3"], "show_points": True,
                                "title": "Kept", "values": [5, 7], "width": 900})
    assert "Kept" in s.html


def test_unequal_extend_raises_and_keeps_buffer(shown):
    s = korvanth.LiveStream()
    s.push(1, 1)
    with pytest.raises(ValueError):
        s.extend([1, 2], [1])
    assert s.n == 1


@pytest.mark.parametrize("call,exc", [
    (lambda s: s.push("a", 1), TypeError),
    (lambda s: s.extend("ab", [1, 2]), TypeError),
    (lambda s: s.extend([1], 5), TypeError),
])
def test_argument_errors_leave_buffer(shown, call, exc):
    s = korvanth.LiveStream()
    with pytest.raises(exc):
        call(s)
    assert s.n == 0 and shown == []


@pytest.mark.parametrize("kwargs,exc", [
    ({"kind": None}, TypeError), ({"max_points": -1}, OverflowError), ({"color_hex": 1 << 32}, OverflowError),
    ({"width": 1.5}, TypeError),
])
def test_constructor_errors(kwargs, exc):
    with pytest.raises((exc, TypeError)):
        korvanth.LiveStream(**kwargs)


def test_render_and_html_never_display(shown):
    s = korvanth.LiveStream()
    assert isinstance(s.render(), korvanth.Chart) and isinstance(s.snapshot(), korvanth.Chart)
    assert s.to_chart().html == s.html
    assert shown == []


@pytest.mark.parametrize("prelude", [
    "",                                                   # IPython installed, no shell
    "import IPython\n",                                   # imported, get_ipython() is None
    "import sys; sys.modules['IPython'] = None; sys.modules['IPython.display'] = None\n",  # none at all
], ids=["installed", "imported", "absent"])
def test_a_plain_script_pushes_without_output(prelude):
    code = (prelude + "import korvanth\ns = korvanth.LiveStream()\n"
            "for i in range(300):\n    s.push(i, i % 7)\ns.extend([1, 2], [3, 4])\ns.clear()\n"
            "import sys; sys.stderr.write(str(s.n))\n")
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120,
                         env={"PYTHONPATH": ":".join(sys.path)})
    assert out.returncode == 0, out.stderr
    assert out.stdout == ""
    assert out.stderr == "0"


def test_numeric_x_stands_by_value(shown):
    xs = [0, 1, 2, 100, 1000]
    s = korvanth.LiveStream()
    s.extend(xs, [5, 4, 3, 2, 1])
    cx = [int(c) for c in re.findall(r'<circle data-idx="\d+"[^>]*? cx="(-?\d+)"', s.html)]
    assert len(cx) == len(xs)
    for x, c in zip(xs, cx):
        assert abs((c - cx[0]) - x / 1000 * (cx[-1] - cx[0])) <= 1, (x, cx)
    ticks = re.findall(r'class="zk-xt">([^<]*)</text>', s.html)
    assert [float(t) for t in ticks] == [0, 200, 400, 600, 800, 1000]
    # A non-finite x cannot be placed: its sample is left out of the chart.
    s.clear()
    s.extend([1, float("inf"), 3], [1, 2, 3])
    assert s.n == 3 and len(re.findall(r"<circle data-idx=", s.html)) == 2
