"""The earlier build's module files, each run in an interpreter of its own
(both are named korvanth), and a payload for every call that build has."""
import json
import os
import subprocess
import sys

import korvanth

HERE = os.path.dirname(os.path.abspath(__file__))
# The earlier build's two files, by their folder under the build folder.
FILES = ("earlier", "earlier2")


def build_dir():
    """The build folder: KORV_BUILD_DIR, else the one the current module sits in."""
    return os.environ.get("KORV_BUILD_DIR") or os.path.dirname(os.path.dirname(os.path.abspath(korvanth.__file__)))


def module_dir(which="earlier"):
    return os.path.join(build_dir(), which, "python")


def module_file(which="earlier"):
    return os.path.join(module_dir(which), os.path.basename(korvanth.__file__))


def run(code, which="earlier", home=None, cwd=None):
    """Runs code in a fresh interpreter that finds the earlier module first and
    this folder's kits; gives (stdout, stderr, return code)."""
    path = module_file(which)
    assert os.path.exists(path), f"{path} is missing: build with scripts/build.sh"
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join([module_dir(which), HERE])
    if home is not None:
        env["HOME"] = home
    p = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env, cwd=cwd,
                       timeout=600)
    return p.stdout, p.stderr, p.returncode


def run_json(code, which="earlier", home=None):
    """Runs code that prints one JSON value last; gives that value."""
    out, err, rc = run(code, which, home)
    assert rc == 0, err
    return json.loads(out.strip().splitlines()[-1])


# Payloads of the calls whose names no demo family resolves to.
_LABELS = ["North", "South", "East", "West"]
_XS = [1.0, 1.2, 0.8, 5.0, 5.3, 4.9, 9.0, 9.2]
_YS = [1.0, 0.9, 1.1, 5.0, 5.2, 4.8, 1.0, 1.3]
_ZS = [0.5, 0.7, 0.6, 3.0, 3.1, 2.9, 6.0, 6.1]
_SERIES = [[3.0, 5.0, 2.0, 4.0], [1.0, 2.0, 4.0, 3.0]]
SAMPLE_PAYLOADS = {
    "build_bar_chart": {"title": "Sales", "labels": _LABELS, "values": [3, 5, 2, 4]},
    "build_hbar": {"title": "Sales", "labels": _LABELS, "values": [3, 5, 2, 4]},
    "build_line_chart": {"title": "Sales", "labels": _LABELS, "values": [3, 5, 2, 4]},
    "build_pie_chart": {"title": "Share", "labels": _LABELS, "values": [3, 5, 2, 4]},
    "build_donut_chart": {"title": "Share", "labels": _LABELS, "values": [3, 5, 2, 4]},
    "build_grouped_bar": {"title": "Sales", "labels": _LABELS, "series": _SERIES, "series_names": ["2023", "2024"]},
    "build_stacked_bar": {"title": "Sales", "labels": _LABELS, "series": _SERIES, "series_names": ["2023", "2024"]},
    "build_multiline_chart": {"title": "Trend", "x_labels": _LABELS, "series": _SERIES,
                              "series_names": ["2023", "2024"]},
    "build_kmeans_chart": {"title": "Clusters", "x": _XS, "y": _YS, "k": 3},
    "build_dbscan_chart": {"title": "Clusters", "x": _XS, "y": _YS, "eps": 1.0, "min_samples": 2},
    "build_dbscan_chart_3d": {"title": "Clusters", "x": _XS, "y": _YS, "z": _ZS, "eps": 1.0, "min_samples": 2},
    "build_bubble_map": {"title": "Countries", "labels": ["FR", "BR", "JP"], "values": [3, 5, 2]},
    "build_choropleth": {"title": "Countries", "labels": ["FR", "BR", "JP"], "values": [3, 5, 2]},
    "plot_chart": {"title": "Plot", "x": [1, 2, 3, 4], "y": [2, 1, 4, 3]},
}
# Composite pages hold two charts drawn by the same module.
COMPOSITES = ("build_grid", "build_slideshow")

# Run inside the earlier module's interpreter: {call: page} for every call.
PAGES_OF_EVERY_CALL = r"""
import json
import catalog_kit
import earlier_kit
import korvanth

first = {}
for a, t in korvanth._korv_aliases():
    first.setdefault(a, t)
demo = {}
for family in korvanth._demos():
    demo.setdefault(first.get(family, family), family)
pages = {}
for call in korvanth._korv_list():
    if call in demo:
        variant = next(iter(json.loads(korvanth._params_json(demo[call]))))
        pages[call] = catalog_kit.render(*catalog_kit.demo_call(demo[call], variant))[0]
    elif call in earlier_kit.SAMPLE_PAYLOADS:
        pages[call] = korvanth._korv_call(call, json.dumps(earlier_kit.SAMPLE_PAYLOADS[call]))
charts = [korvanth._korv_call("build_bar_chart", json.dumps(earlier_kit.SAMPLE_PAYLOADS["build_bar_chart"])),
          korvanth._korv_call("build_pie_chart", json.dumps(earlier_kit.SAMPLE_PAYLOADS["build_pie_chart"]))]
for call in earlier_kit.COMPOSITES:
    pages[call] = korvanth._korv_call(call, json.dumps({"title": "Two", "charts": charts}))
print(json.dumps(pages))
"""


def pages_of_every_call(which="earlier"):
    return run_json(PAGES_OF_EVERY_CALL, which)
