"""Catalog queries: the native answer against the same answer built in Python
from plain dicts and written with json.dumps(sort_keys=True). One run.

    PYTHONPATH=build/python python3 bench/bench_catalog.py
"""
import json
import timeit

import korvanth as K


def dumps(v):
    return json.dumps(v, sort_keys=True, separators=(",", ":"), ensure_ascii=False)


# The rows as a Python program would hold them: flat lists of tuples.
EXAMPLES = [(f, v, t) for f, vs in json.loads(K._params_json()).items() for v, t in vs.items()]
REQUIRED = [(f, v, n) for f, vs in json.loads(K._required_params_json()).items() for v, n in vs.items()]
NEEDED = [(f, v, n) for f, vs in json.loads(K._true_required_params_json()).items() for v, n in vs.items()]
FAMILIES = [(k, e["default"], [(r["key"], r["aliases"]) for r in e["variants"]])
            for k, e in json.loads(K._chart_variants_json()).items()]
THEMES = [(t["key"], t["aliases"]) for t in json.loads(K._chart_themes_json())["themes"]]
SCENES = [(s["key"], s["aliases"], s["en"], s["fr"]) for s in json.loads(K._scenes3d_json())["scenes"]]
DOCS = json.loads(K._docs_json())


def py_variants():
    return dumps({k: {"default": d, "variants": [{"aliases": list(a), "key": n} for n, a in rows]}
                  for k, d, rows in FAMILIES})


def py_themes():
    return dumps({"default": "none", "themes": [{"aliases": list(a), "key": k} for k, a in THEMES]})


def py_scenes():
    return dumps({"default": "default",
                  "scenes": [{"aliases": list(a), "en": en, "fr": fr, "key": k} for k, a, en, fr in SCENES]})


def table(rows, wrap):
    out = {}
    for f, v, x in rows:
        out.setdefault(f, {})[v] = wrap(x)
    return dumps(out)


def py_docs():
    recs = sorted(DOCS, key=lambda r: r["name"].encode())
    return json.dumps([{"name": r["name"], "category": r["category"], "file": r["file"], "en": r["en"], "fr": r["fr"],
                        "params": [{"name": p["name"], "ty": p["ty"], "en": p["en"], "fr": p["fr"]}
                                   for p in r["params"]], "aliases": list(r["aliases"])} for r in recs],
                      separators=(",", ":"), ensure_ascii=False)


CASES = [
    ("_chart_variants_json", K._chart_variants_json, py_variants),
    ("_chart_themes_json", K._chart_themes_json, py_themes),
    ("_scenes3d_json", K._scenes3d_json, py_scenes),
    ("_params_json()", K._params_json, lambda: table(EXAMPLES, str)),
    ("_required_params_json()", K._required_params_json, lambda: table(REQUIRED, list)),
    ("_true_required_params_json()", K._true_required_params_json, lambda: table(NEEDED, list)),
    ("_docs_json", K._docs_json, py_docs),
]


def best(fn, number):
    return min(timeit.repeat(fn, number=number, repeat=5)) / number


def main():
    print(f"{'answer':32} {'native us':>10} {'python us':>10} {'ratio':>7}")
    for name, native, python in CASES:
        assert native() == python(), name
        n = best(native, 200)
        p = best(python, 200)
        print(f"{name:32} {n * 1e6:10.1f} {p * 1e6:10.1f} {p / n:7.1f}x")


if __name__ == "__main__":
    main()
