import pickle

import pytest

import korvanth

CLASSES = ["Chart", "Canvas", "Dataset", "Table", "KorvDFrame", "KorvDFrameGroupBy",
           "DFrameBuilder", "DatasetStats", "LiveStream", "App"]
# Module functions in their table order; only those built are present.
FUNCTIONS = ["canvas", "canvas_load", "canvas_save_named", "canvas_load_named", "canvas_default_dir",
             "theme", "config", "_korv_call", "_korv_list", "_korv_aliases", "_themes", "_reset_theme",
             "_set_global_background", "_reset_global_background", "_set_auto_display", "_reset_config",
             "_demos", "_demo", "_params_json", "_required_params_json", "_true_required_params_json",
             "_chart_variants_json", "_chart_themes_json", "_scenes3d_json", "_docs_json", "_alias_add",
             "_alias_remove", "_alias_reset", "_alias_list_json", "_alias_resolve", "_alias_save",
             "_alias_load", "chart_info", "bind_colors", "clear_color_bindings"]


def expected_all():
    order = ["Chart", "Canvas"] + FUNCTIONS[:5] + CLASSES[2:] + FUNCTIONS[5:] + ["__version__"]
    return [n for n in order if hasattr(korvanth, n)]


def test_version_and_all_order():
    assert korvanth.__version__ == "2.8.1"
    assert korvanth.__all__ == expected_all()
    assert korvanth.__all__[:2] == ["Chart", "Canvas"]
    assert korvanth.__all__[-1] == "__version__"
    for name in CLASSES:
        assert name in korvanth.__all__


def test_star_import_brings_every_listed_name():
    ns = {}
    exec("from korvanth import *", ns)
    for name in korvanth.__all__:
        assert name in ns


@pytest.mark.parametrize("cls,module", [
    ("Chart", "korvanth"), ("Dataset", "korvanth"), ("DatasetStats", "korvanth"),
    ("LiveStream", "korvanth"), ("App", "korvanth"),
    ("Canvas", "builtins"), ("Table", "builtins"), ("KorvDFrame", "builtins"),
    ("KorvDFrameGroupBy", "builtins"), ("DFrameBuilder", "builtins"),
])
def test_class_modules_and_no_subclassing(cls, module):
    t = getattr(korvanth, cls)
    assert t.__module__ == module
    assert t.__name__ == cls
    with pytest.raises(TypeError):
        type("Sub", (t,), {})
    assert not hasattr(t, "__dict__") or "__dict__" not in t.__dict__


@pytest.mark.parametrize("cls,sig", [
    ("Chart", "(html=...)"),
    ("Canvas", '(width, height, bg="#0a0a0f")'),
    ("Table", "(columns)"),
    ("KorvDFrame", "(columns)"),
    ("DFrameBuilder", "()"),
    ("LiveStream", '(kind="line", title="", max_points=500, color_hex=6516474, width=900, height=420)'),
    ("App", '(title="Korvanth App")'),
    ("Dataset", None), ("DatasetStats", None), ("KorvDFrameGroupBy", None),
])
def test_text_signatures(cls, sig):
    t = getattr(korvanth, cls)
    assert t.__text_signature__ == sig
    if sig is None:
        assert not t.__doc__


@pytest.mark.parametrize("cls", ["Dataset", "DatasetStats", "KorvDFrameGroupBy"])
def test_no_constructor(cls):
    with pytest.raises(TypeError, match="^No constructor defined$"):
        getattr(korvanth, cls)()


def test_function_signatures_and_module():
    for name in FUNCTIONS:
        fn = getattr(korvanth, name, None)
        if fn is None:
            continue
        assert fn.__module__ == "korvanth"
        assert fn.__text_signature__ is not None, name


def test_second_init_returns_same_module():
    import ctypes
    lib = ctypes.PyDLL(korvanth.__file__)
    lib.PyInit_korvanth.restype = ctypes.py_object
    assert lib.PyInit_korvanth() is korvanth
    assert korvanth.__all__ == expected_all()


def test_pandas_first_then_korvanth_strings_round_trip(run_python):
    r = run_python(
        "import pandas as pd\n"
        "df = pd.DataFrame({'a': list(range(1000)), 'b': ['x' * (i % 50) for i in range(1000)]})\n"
        "import korvanth\n"
        "for i in range(2000):\n"
        "    korvanth._alias_add('build_bar', 'alias_%d_' % i + 'é' * (i % 7))\n"
        "    assert korvanth._alias_resolve('alias_%d_' % i + 'é' * (i % 7)) == 'build_bar'\n"
        "s = korvanth._alias_list_json()\n"
        "assert len(s) > 20000\n"
        "del df\n"
        "import gc; gc.collect()\n"
        "print('ok')\n")
    assert r.returncode == 0, r.stderr
    assert r.stdout.strip() == "ok"


def test_other_cpp_extensions_keep_their_allocator(run_python):
    # korvanth first, then an extension built against the shared libstdc++.
    r = run_python(
        "import json, io, korvanth\n"
        "page = korvanth._korv_call('bar', json.dumps({'labels': ['a', 'b'], 'values': [1, 2]}))\n"
        "import matplotlib\n"
        "matplotlib.use('Agg')\n"
        "import matplotlib.pyplot as plt\n"
        "fig, ax = plt.subplots(); ax.bar(range(200), range(200))\n"
        "buf = io.BytesIO(); fig.savefig(buf, format='svg')\n"
        "maps = open('/proc/self/maps').read()\n"
        "print('mimalloc' in maps, len(buf.getvalue()) > 1000, len(page) > 1000)\n")
    assert r.returncode == 0, r.stderr
    assert r.stdout.split() == ["True", "True", "True"]


def test_import_and_charts_load_none_of_the_viewer_libraries(run_python):
    # The window toolkit, OpenGL, the HTTP client and the picture decoders are
    # opened by the first window or picture, not by the import or a chart.
    r = run_python(
        "import json, korvanth\n"
        "page = korvanth._korv_call('bar', json.dumps({'labels': ['a', 'b'], 'values': [1, 2]}))\n"
        "maps = open('/proc/self/maps').read()\n"
        "names = ['libglfw', 'libGL', 'libOpenGL', 'libcurl', 'libtiff', 'libOpenEXR', 'libImath', 'libX11']\n"
        "print(len(page) > 1000, [n for n in names if n in maps])\n")
    assert r.returncode == 0, r.stderr
    assert r.stdout.strip() == "True []"


# Texts handed back to Python: long ones take the word-at-a-time decoder, so
# each letter is set at every offset of a word, in a short text and a long one.
LETTER_CASES = [
    ("latin-1", "caf\u00e9 \u00ff"),
    ("two-byte", "\u0100\u03b1\u0416"),
    ("three-byte", "\u20ac \u4e2d\u6587 \uffff"),
    ("four-byte", "\U0001f600 \U00010348 \U0010ffff"),
    ("every width", "a\u00e9\u20ac\U0001f600b\u0416"),
]


@pytest.mark.parametrize("name,letters", LETTER_CASES, ids=[c[0] for c in LETTER_CASES])
def test_long_texts_come_back_as_decoded(name, letters):
    for copies in (1, 120):
        for before in range(17):
            raw = (b"a" * before + letters.encode() + b"z" * 3) * copies
            want = raw.decode("utf-8")
            got = korvanth.KorvDFrame({"c": [want]}).column("c")[0]
            assert got == want, (name, copies, before)
