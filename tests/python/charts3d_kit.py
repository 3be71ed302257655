"""Reading the script variables of a 3D chart page."""
import json
import re

import korvanth


def call(name, payload):
    return korvanth._korv_call(name, payload if isinstance(payload, str) else json.dumps(payload))


def _js_string(s, i):
    """The script string literal starting at s[i]; returns (text, end)."""
    q = s[i]
    out = []
    i += 1
    while s[i] != q:
        c = s[i]
        if c == "\\":
            n = s[i + 1]
            if n == "u":
                out.append(chr(int(s[i + 2:i + 6], 16)))
                i += 6
                continue
            if n == "x":
                out.append(chr(int(s[i + 2:i + 4], 16)))
                i += 4
                continue
            out.append({"n": "\n", "r": "\r", "t": "\t", "/": "/"}.get(n, n))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out), i + 1


def _js_value(s, i):
    if s[i] in "'\"":
        return _js_string(s, i)
    if s[i] == "[":
        items = []
        i += 1
        while s[i] != "]":
            if s[i] == ",":
                i += 1
                continue
            v, i = _js_value(s, i)
            items.append(v)
        return items, i + 1
    m = re.compile(r"-?[0-9.eE+-]+|true|false|NaN|-?Infinity").match(s, i)
    t = m.group(0)
    if t in ("true", "false"):
        return t == "true", m.end()
    return float(t), m.end()


def data_line(page):
    """The page script's data and extra script: its first line, before the engine."""
    i = page.index("<script>")
    return page[i:page.index("\n", i)]


def page_var(page, name):
    """Value of a data variable of the page script (lists, texts, numbers, booleans)."""
    line = data_line(page)
    m = re.search(r"(?:var |,)%s=" % re.escape(name), line)
    if m is None:
        return None
    return _js_value(line, m.end())[0]


def page_vars(page, *names):
    return {n: page_var(page, n) for n in names}
