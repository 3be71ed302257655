"""The cards a page's marks show, read from what the page writes, the way
its script composes them: a mark's hover record where the page has one, else
a line's point names (its svg's name lists, data-card naming its series and
first point), else its own data attributes; a mark that
names nothing gets the script's fallback "Point N"."""
import html
import json
import re

_MARK = re.compile(r'<(\w+)\b([^>]*\sdata-idx="(-?\d+)"[^>]*)>')
_ATTR = re.compile(r'\s([\w-]+)="([^"]*)"')
_HOVER = re.compile(r"\bvar data=")
_SHARED = re.compile(r"\bvar tipTexts=")
FALLBACK = re.compile(r"Point \d+")


def _value_after(page, pattern):
    m = pattern.search(page)
    if not m:
        return None
    try:
        return json.JSONDecoder().raw_decode(page[m.end():])[0]
    except ValueError:
        return None


_NAMES = re.compile(r'<g class="zk-card-names" data-names="([^"]*)" data-series-names="([^"]*)"')


def _card_names(page, at):
    """The x names and series names of the svg holding the mark at `at`, as
    the page script finds them (the first name lists in that svg)."""
    start = page.rfind("<svg", 0, at)
    end = page.find("</svg>", at)
    m = _NAMES.search(page, max(start, 0), end if end >= 0 else len(page))
    if not m:
        return [], []
    try:
        return json.loads(html.unescape(m.group(1))), json.loads(html.unescape(m.group(2)))
    except ValueError:
        return [], []


def _cell_name(page, at, card):
    """A cell's "row — column" from its data-card and its svg's name lists (a
    mark of a series alone, data-card="s", names the series)."""
    cols, rows = _card_names(page, at)
    try:
        at_ = [int(x) for x in card.split(",")]
    except ValueError:
        return ""
    r, c = at_[0], at_[1] if len(at_) > 1 else -1
    rn = str(rows[r]) if 0 <= r < len(rows) and rows[r] is not None else ""
    cn = str(cols[c]) if 0 <= c < len(cols) and cols[c] is not None else ""
    return f"{rn} \u2014 {cn}" if rn and cn else rn + cn


def _attr_card(tag, a, idx, cell=""):
    kv = []
    if "data-x" in a:
        kv.append(("X", a["data-x"]))
    if "data-y" in a:
        kv.append(("Valeur", a["data-y"]))
    elif "data-v" in a:
        kv.append(("Valeur", a["data-v"]))
        if a.get("data-r"):
            kv.append(("Ligne", a["data-r"]))
        if a.get("data-c"):
            kv.append(("Colonne", a["data-c"]))
    if "data-z" in a:
        kv.append(("Z", a["data-z"]))
    kv += [(k[8:], v) for k, v in a.items() if k.startswith("data-kv-")]
    title = ""
    if a.get("data-lbl"):
        title = a["data-lbl"]
    elif "data-card" in a:
        title = cell
    elif "data-v" in a and "data-r" in a:
        title = a["data-r"] + " \u00d7 " + a.get("data-c", "")
    return title or f"Point {idx + 1}", kv


CARD_ATTRS = ("data-lbl", "data-card", "data-x", "data-y", "data-v", "data-z")


def carries_card(attrs):
    """Whether a mark's attributes make a card of their own."""
    return any(k in attrs for k in CARD_ATTRS) or any(k.startswith("data-kv-") for k in attrs)


def cards(page):
    """(title, [(key, value)], html, whether it is a point's card on a line)
    of every card the page's marks show, in the marks' order; nested pages
    count."""
    if "<svg" not in page and "srcdoc=" in page:
        return [c for m in re.findall(r'srcdoc="([^"]*)"', page) for c in cards(html.unescape(m))]
    data = _value_after(page, _HOVER)
    shared = _value_after(page, _SHARED)
    # The script shows a mark's own card where it carries one, else the card
    # of the first mark of its index (an item's icons share their group's card).
    first = {}
    for m in _MARK.finditer(page):
        first.setdefault(int(m.group(3)), m)
    out = []
    for m in _MARK.finditer(page):
        tag, attrs, idx, at = m.group(1), m.group(2), m.group(3), m.start()
        a = {k: html.unescape(v) for k, v in _ATTR.findall(attrs)}
        idx = int(idx)
        if isinstance(data, list) and 0 <= idx < len(data) and isinstance(data[idx], dict):
            s = data[idx]
            title = str(s.get("title") or "")
            if s.get("title_tail") is not None and isinstance(shared, list) and s["title_tail"] < len(shared):
                title += str(shared[s["title_tail"]])
            out.append((title, [tuple(map(str, p[:2])) for p in s.get("kv") or ()], str(s.get("html") or ""), False))
            continue
        if tag == "polyline" and "data-pts" in a:
            xs, ss = _card_names(page, at)
            try:
                s_at, x_at = (int(c) for c in a.get("data-card", "").split(","))
            except ValueError:
                s_at, x_at = -1, 0
            sn = ss[s_at] if 0 <= s_at < len(ss) else None
            for k, v in enumerate(a["data-pts"].split(",")):
                lb = xs[x_at + k] if 0 <= x_at + k < len(xs) else None
                lb = "" if lb is None else str(lb)
                if sn not in (None, ""):
                    lb = f"{sn} \u2014 {lb}"
                out.append((lb if lb != "" else f"Point {idx + k + 1}", [("Valeur", v)], "", True))
            continue
        f = first[idx]
        if f is not m and not carries_card(a) and not (f.group(1) == "polyline" and "data-pts=" in f.group(2)):
            a, at = {k: html.unescape(v) for k, v in _ATTR.findall(f.group(2))}, f.start()
        title, kv = _attr_card(tag, a, idx, _cell_name(page, at, a["data-card"]) if "data-card" in a else "")
        out.append((title, kv, "", False))
    return out


CARD_BYTES = 256  # a card text's room


def joined_ends_named(card, first, last, join):
    """Whether a card named by two ends (a span's, a link's) names both:
    whole where they fit the card's room together, else each whole or cut
    with the ellipsis, the card using its room (up to a character's bytes
    short at each cut)."""
    if len(f"{first}{join}{last}".encode()) <= CARD_BYTES:
        return card == f"{first}{join}{last}"
    parts = card.split(join)
    return len(parts) == 2 and all(
        shown == name or (shown.endswith("\u2026") and name.startswith(shown[:-1]))
        for shown, name in zip(parts, (first, last))) and CARD_BYTES - 4 <= len(card.encode()) <= CARD_BYTES


def card_words(card):
    """The texts a reader sees on a card: its title, its rows, its markup's text."""
    title, kv, markup = card[:3]
    return "\n".join([title] + [x for p in kv for x in p] + [html.unescape(re.sub(r"<[^>]*>", " ", markup))])


_DIGIT = re.compile(r"\d")
_COUNT = re.compile(r"\d+")

# Lists of names that name a panel of the page (its title, written whole),
# not a mark: a mark's card in that panel need not repeat it.
PANEL_LISTS = {"facet_by", "subplot_titles"}


# The lists that name a row's items one by one: where a row reads one and
# its example gives no names, the card sweeps give it.
ITEM_NAMES = ("labels",)


def _reads():
    if not _READS:
        import korvanth
        _READS.update(json.loads(korvanth._required_params_json()))
    return _READS


_READS = {}


def item_names_given(family, variant, payload):
    """(payload, key) with a name for each item of its longest list of
    numbers under the first list of ITEM_NAMES the row reads, where its
    example gives no names; (payload, None) where it gives some or reads
    none of those lists."""
    import crowd_kit
    reads = set(_reads().get(family, {}).get(variant, ()))
    key = next((k for k in ITEM_NAMES if k in reads and k not in payload), None)
    lists = [v for v in payload.values() if isinstance(v, list) and v
             and all(isinstance(x, (int, float)) and not isinstance(x, bool) for x in v)]
    if key is None or crowd_kit.given_names(payload) or not lists:
        return payload, None
    n = max(len(v) for v in lists)
    return dict(payload, **{key: [f"{family} item {i + 1}" for i in range(n)]}), key


def card_report(row, named=False):
    """What the cards of a catalog row's example say of the names its payload
    gives (those of the lists its page reads): the cards titled with the
    script's fallback "Point N", the cards that name none of the names, the
    cards that show no value (where no line's points carry cards of their
    own: there a mark of a whole series names it, its points give the
    values), and per list of names those on no card. With `named`, the
    example takes names for its items where the row reads a list of them it
    does not give (item_names_given), and that list counts as read: a page
    that takes them and shows them nowhere fails."""
    import catalog_kit
    import crowd_kit
    family, variant = row.split("/")
    call, payload = catalog_kit.demo_call(family, variant)
    payload = catalog_kit.payload_with_variant(family, variant, payload)
    given = None
    if named:
        payload, given = item_names_given(family, variant, payload)
    page, _ = catalog_kit.render(call, payload)
    paths = (crowd_kit.read_paths(page, payload) | ({given} if given else set())) - PANEL_LISTS
    names = crowd_kit.given_names(payload, paths)
    shown = cards(page)
    report = {"names": len(names), "cards": len(shown), "fallback": [], "unnamed": [], "valueless": [],
              "off_cards": {}, "counts": []}
    # a count reads as one on every card ("2", never "2.00")
    report["counts"] = sorted({v for c in shown for k, v in c[1] if k == "N" and not _COUNT.fullmatch(v)})[:3]
    if not names or not shown:
        return report
    words = [card_words(c) for c in shown]
    every = "\n".join(words)
    points = any(c[3] for c in shown)
    for c, w in zip(shown, words):
        if FALLBACK.fullmatch(c[0]):
            report["fallback"].append(c[0])
        if not any(re.search(crowd_kit.word(n), w) for n in names):
            report["unnamed"].append(w)
        if not points and not _DIGIT.search(w):
            report["valueless"].append(w)
    for p in sorted(paths):
        off = sorted(n for n in crowd_kit.given_names(payload, {p}) if not re.search(crowd_kit.word(n), every))
        if off:
            report["off_cards"][p] = off
    for k in ("fallback", "unnamed", "valueless"):
        report[k] = report[k][:3] + ([f"... {len(report[k])} in all"] if len(report[k]) > 3 else [])
    return report
