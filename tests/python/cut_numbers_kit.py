"""Whether a page the door cut writes only the whole data's numbers.

A catalog row is grown far (catalog_kit.grown, distinct and spread items, as
the growth sweeps grow it) and given a datum whose leading items differ from
the whole (growth_kit.DATA): its value lists sorted, one large item last,
missing values, one bare NaN (the text Python's json.dumps writes by
default), or the spread items as grown. A child interpreter draws the
request through the door, then again with the door's test switch
`_whole_pages(True)` on (the module imported with KORVANTH_ALLOC_FAULTS
set), which draws every page whole; each page is read for the numbers it
writes for a reader (reader_numbers: its cards as card_kit reads them, the
texts of its markup, its aria labels, the counts of its stderr lines), and
those of the cut page that the whole page does not write are its faults. Exempt are the card of an item a cut folds into
"Other (N items)", the cut's own note on the page and the door's own lines.
A page the door kept whole is the whole page: nothing to read.

The child's address space and time are bounded (BOUND_BYTES, TIMEOUT): a
whole page too large for its memory answers "whole" with why, never a
verdict."""
import html
import os
import re
import resource

import far_growth_kit

BOUND_BYTES = 4 << 30
TIMEOUT = 900

# A number as a page or a line writes it for a reader: its digits (grouped
# by commas or not), a fraction, an exponent, a percent sign or a K/M/B/T
# suffix; not the digits of a word ("Q3", "n12", "zkp4").
NUMBER = re.compile(r"(?<![\w.\u2212-])[-\u2212]?(?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d+)?(?:[eE][-+]?\d+)?"
                    r"(?:\s?%|[KMBT](?![A-Za-z]))?(?![\w])")

# The card of the item a cut folds its left-out items into, "Other (N items)"
# (a pie's sub-pixel slices: "Other (N slices)"), or its name cut to a key's
# room ("Other (17640 item\u2026", "Other (6109\u2026").
OTHER = re.compile(r"Other \([\d,]+(?: [a-z]+\)| ?[a-z]*\u2026)")
# The cut's own note on its page: "54,541 of 100,000 bars drawn; ...".
NOTE = far_growth_kit.NOTE
# The door's own lines on what it cut or thinned.
KEEPS = re.compile(r"korvanth: .+? keeps the first \d+ of the \d+ in .+? \(\d+ left out: the page would pass its "
                   r"size budget\)")


def door_line(line):
    import budget_cut_kit
    return any(r.search(line) for r in (budget_cut_kit.KEPT, budget_cut_kit.THINNED, KEEPS))

_SCRIPT = re.compile(r"<(script|style)\b[^>]*>.*?</\1>", re.S | re.I)
_TEXT = re.compile(r">([^<]+)<")
_ARIA = re.compile(r'\saria-label="([^"]*)"')
_SRCDOC = re.compile(r'srcdoc="([^"]*)"')


def normal(text):
    """A number's text as the sweep compares it: no grouping commas, one
    minus sign, no space before its percent sign."""
    return text.replace(",", "").replace("\u2212", "-").replace(" ", "").replace("\u00a0", "")


def numbers_in(text):
    return {normal(m.group(0)) for m in NUMBER.finditer(text)}


def row_text(family, variant, items, datum):
    """(call, JSON text) of the row grown to `items` with the datum (a
    growth_kit.DATA name), as json.dumps writes it by default (a NaN bare)."""
    import growth_kit
    call, texts = growth_kit.row_texts(family, variant, [items], datum=datum)
    return call, texts[0]


def _documents(page):
    """The page and the pages nested in its srcdoc attributes."""
    yield page
    for m in _SRCDOC.finditer(page):
        yield from _documents(html.unescape(m.group(1)))


class Names:
    """The texts of a request (at every depth): a page's text that is one
    of them, or one cut with an ellipsis, names an item; its digits are no
    number of the page's."""

    def __init__(self, request):
        import bisect

        import number_sweep_kit
        self._bisect = bisect.bisect_left
        self._set = number_sweep_kit.strings_of(request)
        self._sorted = sorted(self._set)

    def __contains__(self, text):
        t = text.strip()
        if t in self._set:
            return True
        for tail in ("\u2026", "..."):
            if t.endswith(tail) and len(t) > len(tail):
                head = t[:-len(tail)]
                at = self._bisect(self._sorted, head)
                return at < len(self._sorted) and self._sorted[at].startswith(head)
        return False


# Between the names a text joins ("row \u2014 column", "a \u00d7 b", "from \u2192 to").
_JOINS = re.compile(r" (?:\u2014|\u00d7|\u2192|/|\||-) ")
# A name a stderr line quotes.
_QUOTED = re.compile(r"'[^']*'")


def _shown_numbers(text, names):
    """The numbers of a text, but those of the names it shows."""
    return set().union(*(numbers_in(part) for part in _JOINS.split(text) if part not in names))


def reader_numbers(page, err, names):
    """{where: numbers} a page and its stderr lines write for a reader (but
    the digits of the request's names, `names`, a Names): "card" ({title:
    the numbers of every card so titled}, but an "Other" item's card),
    "title" (the numbers of the cards' titles), "text" (the texts of its
    markup outside scripts and styles, but the cut's note, and its aria
    labels), "line" (stderr lines, but the door's own and their quoted
    names)."""
    import card_kit
    cards, titles = {}, set()
    for title, kv, markup, _ in card_kit.cards(page):
        title = title.strip()
        # (a folded series' card in a column: "Other (18 items) \u2014 North")
        if any(OTHER.fullmatch(part.strip()) for part in _JOINS.split(title)):
            continue
        shown = cards.setdefault(title, set())
        for pair in kv:
            for x in pair[1:]:
                shown |= _shown_numbers(x, names)
        shown |= _shown_numbers(html.unescape(re.sub(r"<[^>]*>", " ", markup)), names)
        titles |= _shown_numbers(title, names)
    texts = set()
    for doc in _documents(page):
        plain = NOTE.sub("", _SCRIPT.sub("", doc))
        for m in _TEXT.finditer(plain):
            t = html.unescape(m.group(1))
            if t.strip() and not OTHER.search(t):
                texts |= _shown_numbers(t, names)
        for m in _ARIA.finditer(plain):
            t = html.unescape(m.group(1))
            if not OTHER.search(t):
                texts |= _shown_numbers(t, names)
    lines = set()
    for line in err.splitlines():
        if line.startswith("korvanth") and not door_line(line):
            lines |= numbers_in(_QUOTED.sub("", line))
    return {"card": cards, "title": titles, "text": texts, "line": lines}


def faults(cut, whole):
    """{where: sorted numbers} the cut page writes that its whole page does
    not: a card's, those the whole page's cards of its title do not show (a
    card whose title the whole page shows on none, those it writes nowhere);
    a title's, a text's or a line's, those it writes nowhere."""
    every = set().union(whole["title"], whole["text"], whole["line"], *whole["card"].values())
    out = {k: cut[k] - every for k in ("title", "text", "line")}
    out["card"] = set()
    for title, shown in cut["card"].items():
        out["card"] |= shown - whole["card"].get(title, every)
    return {k: sorted(v) for k, v in out.items() if v}


CHILD = r"""
import json, sys
import catalog_kit, cut_numbers_kit as kit, far_growth_kit, korvanth
ask = json.loads(sys.stdin.read())
call, text = kit.row_text(ask["family"], ask["variant"], ask["items"], ask["datum"])
korvanth._whole_pages(False)
page, err = catalog_kit.render_text(call, text)
page = page or ""
facts = far_growth_kit.facts(text, page, err)
out = {"request": len(text), "page": len(page), "err": facts["err"], "verdict": far_growth_kit.verdict(facts)}
try:
    names = kit.Names(json.loads(text))
    cut = kit.reader_numbers(page, err, names)
    korvanth._whole_pages(True)
    whole, whole_err = catalog_kit.render_text(call, text)
    whole = whole or ""
    out["whole_page"] = len(whole)
    out["cut"] = not far_growth_kit.same_page(page, whole)
    del page
    if out["cut"]:
        out["faults"] = {k: v[:12] for k, v in kit.faults(cut, kit.reader_numbers(whole, whole_err, names)).items()}
except MemoryError as e:
    out["whole"] = f"no whole page within the child's {kit.BOUND_BYTES >> 30} GiB: {e}"[:300]
print(json.dumps(out))
"""


def _bounded():
    resource.setrlimit(resource.RLIMIT_AS, (BOUND_BYTES, BOUND_BYTES))


def run(ask, module_dir, timeout=TIMEOUT):
    """The child's answer to `ask` on the build in module_dir, or {"error": ...}."""
    import far_growth_kit
    return far_growth_kit.run_child(CHILD, ask, module_dir, timeout, env={"KORVANTH_ALLOC_FAULTS": "1"},
                                    preexec=_bounded)


def measure(family, variant, items, datum, module_dir, timeout=TIMEOUT):
    return run({"family": family, "variant": variant, "items": items, "datum": datum}, module_dir, timeout)


def measure_many(cases, workers=None, timeout=TIMEOUT):
    """measure() of each (family, variant, items, datum, module_dir), a few at a time."""
    from concurrent.futures import ThreadPoolExecutor
    with ThreadPoolExecutor(max_workers=workers or min(4, os.cpu_count() or 1)) as pool:
        return list(pool.map(lambda c: measure(*c, timeout=timeout), cases))
