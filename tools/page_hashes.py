"""Prints one hash line per page the module draws: every gallery page, every
catalog demo, every registered call on its demo payload (or on an empty
payload) and the module's tables. Run it on two builds and diff the output
to show that a change left every page byte-identical:

    PYTHONPATH=build/python /usr/bin/python3 tools/page_hashes.py > a.txt
"""
import hashlib
import json
import os
import re
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path[:0] = [os.path.join(ROOT, "scripts"), os.path.join(ROOT, "tests", "python")]

import korvanth  # noqa: E402


NONCE = re.compile(r"nonce-[A-Za-z0-9+/=]+|nonce=\"[^\"]*\"")


def digest(text):
    if isinstance(text, str):
        text = NONCE.sub("nonce", text)  # a fresh nonce per page
        text = text.encode("utf-8", "surrogatepass")
    return hashlib.sha256(text).hexdigest()[:20]


def quiet(fn, *args):
    """fn(*args) with the library's diagnostics kept off the terminal."""
    sys.stdout.flush()
    with tempfile.TemporaryFile() as err:
        saved = [os.dup(1), os.dup(2)]
        os.dup2(err.fileno(), 1)
        os.dup2(err.fileno(), 2)
        try:
            return fn(*args)
        except Exception as exc:  # a refused call is part of what is compared
            return f"{type(exc).__name__}: {exc}"
        finally:
            sys.stdout.flush()
            for fd, saved_fd in zip((1, 2), saved):
                os.dup2(saved_fd, fd)
                os.close(saved_fd)


def main():
    out = []
    out.append(("version", korvanth.__version__))
    out.append(("list", digest("\n".join(korvanth._korv_list()))))
    for name in ("_korv_aliases", "_params_json"):
        fn = getattr(korvanth, name, None)
        if fn is not None:
            out.append((name, digest(repr(quiet(fn)))))

    import catalog_kit
    for family, variant in catalog_kit.rows():
        page = quiet(lambda: catalog_kit.render(*catalog_kit.demo_call(family, variant))[0])
        out.append((f"demo {family}/{variant}", digest(page)))
    for call in korvanth._korv_list():
        if "model" in call:  # the model registry stamps its records with the time
            continue
        out.append((f"call {call} {{}}", digest(quiet(korvanth._korv_call, call, "{}"))))

    # every Chart method that needs no argument, on one bar chart
    base = korvanth.Chart(korvanth._korv_call("bar", json.dumps(
        {"title": "Sales", "labels": ["a", "b", "c", "d"], "values": [3, 1, 4, 1.5]})))
    for name in sorted(dir(korvanth.Chart)):
        fn = getattr(korvanth.Chart, name)
        sig = getattr(fn, "__text_signature__", None) or ""
        if name.startswith("_") or not sig or name.startswith(("save", "export", "show")):
            continue
        params = [p.strip() for p in sig.strip("()").split(",")[1:] if p.strip() and p.strip() not in ("/", "*")]
        if any("=" not in p for p in params):
            continue
        res = quiet(fn, base)
        out.append((f"method {name}", digest(res.html if isinstance(res, korvanth.Chart) else repr(res))))

    import gallery
    with tempfile.TemporaryDirectory() as d:
        quiet(gallery.main, d)
        # the earlier build's pages sit in a folder of their own
        names = sorted(os.path.relpath(os.path.join(top, f), d) for top, _, files in os.walk(d) for f in files)
        for name in names:
            with open(os.path.join(d, name), "rb") as f:
                out.append((f"gallery {name}", digest(f.read())))

    for key, value in out:
        print(key, value)


if __name__ == "__main__":
    main()
