import html as htmllib
import os
import pathlib
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

import korvanth

ROOT = pathlib.Path(__file__).resolve().parents[2]


def test_gallery_renders_a_well_formed_page_per_entry(tmp_path):
    env = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.abspath(korvanth.__file__)))
    r = subprocess.run([sys.executable, str(ROOT / "scripts" / "gallery.py"), str(tmp_path)],
                       capture_output=True, text=True, env=env, timeout=300)
    assert r.returncode == 0, r.stderr
    # Each variant is drawn with the keys it reads, so the library names no
    # mistake of the gallery's own.
    assert [ln for ln in r.stderr.splitlines() if ln.startswith("korvanth")] == []
    index = tmp_path / "index.html"
    assert r.stdout.strip().splitlines()[-1] == str(index)
    links = re.findall(r'href="([^"]+)"', index.read_text(encoding="utf-8"))
    assert len(links) >= len(korvanth._korv_list()) - 1  # set_bg edits pages, it draws none
    for link in links:
        page = (tmp_path / link).read_text(encoding="utf-8")
        if "srcdoc=\"" in page:
            # Composite pages hold whole chart pages in their frames.
            import html as htmllib
            inner = [htmllib.unescape(d) for d in re.findall(r'srcdoc="([^"]*)"', page)]
            assert inner and all("<svg" in d or "srcdoc=" in d or "<canvas" in d for d in inner if d), link
            continue
        if "<svg" not in page and 'class="c3w"' in page:
            # 3D pages draw on their own canvas from script data.
            assert "],Z=[" in page and page.rstrip().endswith("</html>"), link
            continue
        if "<svg" not in page and "<iframe srcdoc=" in page:
            # Stacked pages hold whole chart pages in their frames.
            frames = [htmllib.unescape(f) for f in re.findall(r'srcdoc="([^"]*)"', page)]
            assert len(frames) >= 2, link
            for f in frames:
                inner = re.search(r"<svg.*</svg>", f, re.S) or re.search(r"<iframe srcdoc=", f)
                assert inner, link
            continue
        if "<svg" not in page:
            # Canvas pages draw by script: one canvas, one tooltip, the script.
            assert re.search(r'<canvas id="zkcv\d+"', page) and "<script>(function(){" in page, link
            continue
        m = re.search(r"<svg.*</svg>", page, re.S)
        assert m, link
        ET.fromstring(m.group(0))


def _gallery_module():
    sys.path.insert(0, str(ROOT / "scripts"))
    try:
        import gallery
    finally:
        sys.path.pop(0)
    return gallery


def test_every_page_the_gallery_lists_names_a_registered_call():
    # A page named after a call that is not registered was left out
    # without a word (eleven overlay pages were never written).
    registered = set(korvanth._korv_list())
    unknown = [(d[0], d[1]) for d in _gallery_module().demos() if d[0] not in registered]
    assert unknown == []


def test_the_gallery_fails_loudly_on_a_call_that_is_not_registered(tmp_path):
    code = ("import sys; sys.path.insert(0, sys.argv[1]); import gallery\n"
            "gallery.demos = lambda: [('build_bar', 'fine', {'labels': ['a'], 'values': [1]}),"
            " ('bar_typo', 'lost_page', {})]\n"
            "gallery.main(sys.argv[2])")
    env = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.abspath(korvanth.__file__)))
    r = subprocess.run([sys.executable, "-c", code, str(ROOT / "scripts"), str(tmp_path)],
                       capture_output=True, text=True, env=env, timeout=300)
    assert r.returncode != 0
    assert "lost_page ('bar_typo')" in r.stderr and "not registered" in r.stderr
    assert not (tmp_path / "index.html").exists()
