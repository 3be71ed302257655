"""Writes a catalog row's pages grown to many items, on its default page and
under theme words, for the browser sweeps and benches that time them.

  python3 tests/python/theme_pages_kit.py < {"family", "variant", "items", "words", "dir"}

"none" among the words is the default page. Prints one JSON list: for each
word, the page's file, its size and the seconds the call took (or the
error that left it unmade)."""
import json
import os
import sys
import time

import catalog_kit


def theme_words():
    """The theme words the catalog lists, but the default one."""
    import korvanth
    t = json.loads(korvanth._chart_themes_json())
    return [r["key"] for r in t["themes"] if r["key"] != t["default"]]


def main():
    ask = json.loads(sys.stdin.read())
    call, payload = catalog_kit.demo_call(ask["family"], ask["variant"])
    payload = catalog_kit.grown(catalog_kit.payload_with_variant(ask["family"], ask["variant"], payload),
                                int(ask["items"]), distinct=True)
    out = []
    for word in ask["words"]:
        name = os.path.join(ask["dir"], f"{ask['family']}-{ask['variant']}-{word}.html")
        try:
            t = time.perf_counter()
            page = catalog_kit.render(call, payload if word == "none" else dict(payload, theme=word))[0]
            took = time.perf_counter() - t
            with open(name, "w", encoding="utf-8") as f:
                f.write(page)
            out.append({"word": word, "file": name, "bytes": len(page.encode("utf-8")), "seconds": took})
        except Exception as e:  # the row's page is unmade: said, not raised
            out.append({"word": word, "error": f"{type(e).__name__}: {e}"[:300]})
    print(json.dumps(out))


if __name__ == "__main__":
    if sys.argv[1:] == ["words"]:
        print(json.dumps(theme_words()))
    elif sys.argv[1:] == ["rows"]:
        print(json.dumps([f"{f}/{v}" for f, v in catalog_kit.rows()]))
    else:
        main()
