"""Renders every registered chart call into one folder with an index page."""
import html
import json
import os
import sys

import korvanth


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    names = list(korvanth._korv_list()) if hasattr(korvanth, "_korv_list") else []
    examples = {}
    if hasattr(korvanth, "_params_json"):
        try:
            examples = json.loads(korvanth._params_json()) or {}
        except ValueError:
            examples = {}
    links = []
    for name in names:
        if name.startswith("ml_"):
            continue
        payload = examples.get(name) or {}
        page = korvanth._korv_call(name, json.dumps(payload))
        fname = f"{name}.html"
        with open(os.path.join(out_dir, fname), "w", encoding="utf-8") as f:
            f.write(page)
        links.append(f'<li><a href="{html.escape(fname)}">{html.escape(name)}</a></li>')
    body = "<ul>" + "".join(links) + "</ul>" if links else "<p>No chart calls are registered yet.</p>"
    index = os.path.join(out_dir, "index.html")
    with open(index, "w", encoding="utf-8") as f:
        f.write("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>korvanth gallery</title></head>"
                f"<body><h1>korvanth gallery</h1>{body}</body></html>")
    if not links:
        print("No chart calls are registered yet; the gallery is empty.")
    print(index)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build/gallery")
