"""Writes src/bindings/catalog/param_tables.inc, the example, accepted-key and
needed-key tables of every family variant.

Run from the repository root with a built module on the path:
    PYTHONPATH=build/python python3 tools/param_tables/generate.py

- Example texts start from the gallery payloads (small data, rounded), or the
  rows of `examples.py` where the gallery has none or a fixed text is wanted.
- Accepted keys are the payload keys the family's own sources read (option
  and data fields, the hover, palette and gridline readers), in the order
  the reader meets them, plus any key of the example.
- Needed keys are the data keys of the example without which the variant
  draws nothing: each is dropped in turn and the page checked for marks.
"""
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "scripts"))
sys.path.insert(0, os.path.join(ROOT, "tests/python"))

import korvanth  # noqa: E402

import examples  # noqa: E402
import catalog_kit as pagecheck  # noqa: E402
from rows import ROWS, FIXED_NAMES, FIXED_TRUE, HELPER_READS  # noqa: E402

PARSE = os.path.join(ROOT, "src/services/plot/chart_input/parse")
OUT = os.path.join(ROOT, "src/bindings/catalog/param_tables.inc")


def field_keys(name, macro):
    text = open(os.path.join(PARSE, name), encoding="utf-8").read()
    return [m.group(1) for m in re.finditer(r"^%s\((\w+)," % macro, text, re.M)]


DATA_KEYS = field_keys("chart_data_fields.inc", "KORV_DATA")
OPTION_KEYS = field_keys("chart_options_fields.inc", "KORV_OPTION")
KNOWN = set(DATA_KEYS) | set(OPTION_KEYS)
READERS = {"parse_hover_slots": "hover", "resolve_palette": "palette", "resolve_gridlines": "gridlines"}
ACCESS = re.compile(r"\b(?:o|opt|opts|options|all\.options|d|data|all\.data)\.(\w+)\b|\b(%s)\(|member\(obj, \"(\w+)\"\)"
                    % "|".join(READERS))


def sources_of(call):
    """The files of the family whose sources register `call`."""
    src = os.path.join(ROOT, "src")
    pat = "KORV_REGISTER_CALL(%s," % call
    for dirpath, _, files in os.walk(src):
        for f in files:
            p = os.path.join(dirpath, f)
            if f.endswith(".cpp") and pat in open(p, encoding="utf-8").read():
                d = os.path.dirname(p)
                # a family folder holds only its own files; a shared folder gives the file itself
                if os.path.basename(os.path.dirname(d)) == "statistical" and os.path.basename(d) != "_3d":
                    return sorted(os.path.join(d, g) for g in os.listdir(d) if g.endswith((".cpp", ".hpp")))
                stem = os.path.splitext(p)[0]
                return [q for q in (stem + ".hpp", p) if os.path.exists(q)]
    raise SystemExit("no source registers " + call)


def keys_read(call):
    seen = []
    for path in sources_of(call):
        for m in ACCESS.finditer(open(path, encoding="utf-8").read()):
            k = m.group(1) or m.group(3) or READERS[m.group(2)]
            # u, v and w are also common member names of unrelated records
            if k in ("u", "v", "w") and not path.endswith("streamtube.cpp"):
                continue
            if (k in KNOWN or m.group(3)) and k not in seen and k not in ("variant", "title"):
                seen.append(k)
    data = [k for k in seen if k in DATA_KEYS]
    return data + ["title"] + [k for k in seen if k not in DATA_KEYS]


def py_literal(v):
    if isinstance(v, bool):
        return "True" if v else "False"
    if v is None:
        return "None"
    if isinstance(v, str):
        return json.dumps(v, ensure_ascii=False)
    if isinstance(v, (int, float)):
        return json.dumps(v)
    if isinstance(v, list):
        return "[" + ",".join(py_literal(x) for x in v) + "]"
    if isinstance(v, dict):
        return "{" + ",".join(json.dumps(k, ensure_ascii=False) + ":" + py_literal(x) for k, x in v.items()) + "}"
    raise TypeError(type(v))


def example_text(payload):
    keys = [k for k in payload if k != "variant"] + (["variant"] if "variant" in payload else [])
    return ", ".join(f"{k}={py_literal(payload[k])}" for k in keys)


def rounded(v):
    if isinstance(v, float):
        r = round(v, 2)
        return int(r) if r == int(r) and abs(r) < 1e15 else r
    if isinstance(v, list):
        return [rounded(x) for x in v]
    if isinstance(v, dict):
        return {k: rounded(x) for k, x in v.items()}
    return v


def cut(v, n):
    if isinstance(v, list):
        return [cut(x, n) for x in v[:n]]
    return v


def gallery_payloads(call_of):
    import gallery
    fam_of = {}
    for f, c in call_of.items():
        fam_of.setdefault(c, f)
    out = {}
    for call, _page, payload, *finish in gallery.demos():
        f = fam_of.get(call)
        if f is None or finish:
            continue
        out.setdefault((f, payload.get("variant", "basic")), dict(payload))
    return out


def small_example(call, payload):
    """The payload rounded, its lists cut short while the page still draws."""
    # long hover texts are optional extras, not example material
    p = {k: v for k, v in rounded(payload).items()
         if k != "title" and not (isinstance(v, str) and len(v) > 300)}
    if len(json.dumps(p)) <= 500:
        return p
    for n in (12, 24, 40, 80):
        q = {k: cut(v, n) for k, v in p.items()}
        if pagecheck.draws(call, q):
            return q
    return p


def without_chart_id(page):
    """The page with its chart id (zkp1, and the element ids it numbers:
    csbg-1, cs-stars-1) written as "#": two pages of one payload differ only
    there."""
    m = re.search(r"zkp(\d+)", page)
    return re.sub(r"(zkp|(?:id=\"|#)[A-Za-z-]+-)%s\b" % m.group(1), r"\1#", page) if m else page


def same_page(a, b):
    return without_chart_id(a) == without_chart_id(b)


def used_keys_only(call, payload):
    """The payload without the keys whose absence leaves the page unchanged."""
    p = dict(payload)
    for k in list(p):
        if k == "variant":
            continue
        page = pagecheck.render(call, p)[0]
        q = {x: y for x, y in p.items() if x != k}
        if same_page(page, pagecheck.render(call, q)[0]):
            p = q
    return p


def main():
    alias = dict(korvanth._korv_aliases())
    families = sorted({f for f, _v, _m in ROWS})
    call_of = {f: alias.get(f, f) for f in families}  # every family word is a call name or alias
    gallery = gallery_payloads(call_of)
    reads = {f: keys_read(call_of[f]) for f in families}

    ex_rows, req_rows, true_rows, problems = [], [], [], []
    for fam, var, mark in sorted(ROWS):
        call = call_of[fam]
        if (fam, var) in examples.TEXTS:
            text = examples.TEXTS[(fam, var)]
            payload = pagecheck.payload_of(text)
        else:
            base = gallery.get((fam, var))
            if base is None:  # a variant the gallery skips draws from the family's basic payload
                base = dict(gallery.get((fam, "basic")) or next(p for (f, _), p in gallery.items() if f == fam))
                base["variant"] = var
            payload = used_keys_only(call, small_example(call, base))
            if var == "basic":
                payload.pop("variant", None)
            text = example_text(payload)
        if mark != "AB":
            ex_rows.append((fam, var, text))
        if mark == "E":
            continue
        names = FIXED_NAMES.get((fam, var))
        if names is None:
            names = list(reads[fam])
            names += [k for k in payload if k not in names and k != "variant"]
            names += [k for k in HELPER_READS.get(fam, []) if k not in names]
        if mark == "EA":
            req_rows.append((fam, var, names))
            continue
        needed = FIXED_TRUE.get((fam, var)) or examples.NEEDED.get((fam, var))
        if needed is None:
            shown = pagecheck.payload_with_variant(fam, var, payload)
            needed = [k for k in names if k in payload and (k in DATA_KEYS or k in examples.DATA_LIKE or isinstance(payload[k], list))
                      and not pagecheck.draws(call, {x: y for x, y in shown.items() if x != k})]
        if not needed or len(needed) >= len(names):
            problems.append(f"{fam} {var}: no proper set of needed keys ({needed}; example keys {list(payload)})")
        req_rows.append((fam, var, names))
        true_rows.append((fam, var, needed))
    if problems:
        raise SystemExit("\n".join(problems))
    write(ex_rows, req_rows, true_rows)
    print(f"{len(ex_rows)} examples, {len(req_rows)} accepted-key rows, {len(true_rows)} needed-key rows")


def cxx_string(s):
    return json.dumps(s, ensure_ascii=False)


def write(ex_rows, req_rows, true_rows):
    lines = ["// Generated by tools/param_tables/generate.py; edit the generator's inputs, then rerun it.", ""]
    pools = {}

    def pool(names):
        key = tuple(names)
        if key not in pools:
            pools[key] = f"kN{len(pools)}"
            lines.append(f"constexpr std::string_view {pools[key]}[] = {{{', '.join(cxx_string(n) for n in names)}}};")
        return pools[key]

    req = [(f, v, pool(n)) for f, v, n in req_rows]
    tru = [(f, v, pool(n)) for f, v, n in true_rows]
    lines.append("")
    lines.append("constexpr ParamExample kExamples[] = {")
    lines += [f"    {{{cxx_string(f)}, {cxx_string(v)}, {cxx_string(t)}}}," for f, v, t in ex_rows]
    lines.append("};")
    for name, rows in (("kRequired", req), ("kTrueRequired", tru)):
        lines.append(f"constexpr ParamNames {name}[] = {{")
        lines += [f"    {{{cxx_string(f)}, {cxx_string(v)}, {p}}}," for f, v, p in rows]
        lines.append("};")
    with open(OUT, "w", encoding="utf-8") as fh:
        fh.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
