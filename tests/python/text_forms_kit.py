"""A catalog row grown to many distinct items (catalog_kit.grown) drawn with
its texts in four forms, each in the same child interpreter, with what each
call cost (budget_cut_kit.drawn: wall time and the rise of the peak resident
memory): the texts as the example gives them ("plain"); every text made 50
letters and digits ("named") or 50 control characters, NUL among them
("control"), each text still a name of its own and the same text wherever
it stood (a parent name still names its parent); and the texts outside
lists (titles, axis and column titles) made LONG characters ("long"). A
control text is weighed against its named form, a long one against the
plain one.
The child runs under an address-space limit, so that a call that reserves
far past what it writes fails as a user's would."""
import json

import budget_cut_kit
import catalog_kit
import far_growth_kit

LONG = 20_000
CONTROL = 50
# the child's address space: a call that draws its page in tens of MB has
# room, one that reserves gigabytes for it has not
ADDRESS_SPACE = 2 << 30
FORMS = ("plain", "named", "control", "long")
# what each form is weighed against
BESIDE = {"control": "named", "long": "plain"}

# The characters of a control text: NUL, the other C0 controls and DEL.
_CONTROLS = [chr(c) for c in range(32)] + ["\x7f"]


def control_text(k):
    """The k-th text of CONTROL control characters: NULs, then k written in
    the other controls (so that texts stay distinct)."""
    digits = []
    base = len(_CONTROLS) - 1
    while True:
        k, d = divmod(k, base)
        digits.append(_CONTROLS[1 + d])
        if not k:
            break
    return "\x00" * (CONTROL - len(digits)) + "".join(digits)


def named_text(k):
    """The k-th text of CONTROL letters and digits."""
    return "Name " + str(k).rjust(CONTROL - 5, "0")


def with_texts(payload, text):
    """The payload with every text made text(k), one k a distinct text;
    texts outside lists that the chart matches against its own words (a
    variant, an orientation) stay."""
    names = {}

    def mapped(v, in_list):
        if isinstance(v, str):
            if not in_list and (catalog_kit.CHOICE.fullmatch(v) or not v):
                return v
            if v not in names:
                names[v] = text(len(names))
            return names[v]
        if isinstance(v, list):
            return [mapped(x, True) for x in v]
        if isinstance(v, dict):
            return {k: mapped(x, in_list) for k, x in v.items()}
        return v

    return {k: mapped(v, False) for k, v in payload.items()}


def form_texts(family, variant, items):
    """(call, {form: JSON text}) of the row grown to `items` distinct items."""
    call, payload = catalog_kit.demo_call(family, variant)
    payload = catalog_kit.payload_with_variant(family, variant, payload)
    plain = catalog_kit.grown(payload, items, distinct=True)
    return call, {"plain": json.dumps(plain), "named": json.dumps(with_texts(plain, named_text)),
                  "control": json.dumps(with_texts(plain, control_text)),
                  "long": json.dumps(catalog_kit.grown(payload, items, text=LONG, distinct=True))}


CHILD = r"""
import json, resource, sys, time
import budget_cut_kit, catalog_kit, text_forms_kit
ask = json.loads(sys.stdin.read())
if ask.get("rows"):
    print(json.dumps(catalog_kit.rows()))
    sys.exit(0)
call, texts = text_forms_kit.form_texts(ask["family"], ask["variant"], ask["items"])
text = texts[ask["form"]]
del texts
resource.setrlimit(resource.RLIMIT_AS, (text_forms_kit.ADDRESS_SPACE, resource.getrlimit(resource.RLIMIT_AS)[1]))
try:
    c0 = time.process_time()
    got = budget_cut_kit.drawn(call, text)
    out = {"cpu": time.process_time() - c0, "wall": got["wall"], "peak": got["peak"], "page": got["page"],
           "err": got["err"]}
except MemoryError as e:
    out = {"error": f"MemoryError: {e}"[:300]}
print(json.dumps(out))
"""


def measure(family, variant, items, module_dir, timeout=900):
    """{form: what its call cost, or its error}, each form drawn in a child
    interpreter of its own (a draw's memory, kept for the next, would
    hide what the next one takes)."""
    return {form: far_growth_kit.run_child(CHILD, {"family": family, "variant": variant, "items": items, "form": form},
                                           module_dir, timeout) for form in FORMS}


def rows(module_dir):
    out = far_growth_kit.run_child(CHILD, {"rows": True}, module_dir, 300)
    assert isinstance(out, list), out
    return [tuple(r) for r in out]


def measure_many(cases, workers=4, timeout=900):
    """measure() of each (family, variant, items, module_dir), a few at a time."""
    from concurrent.futures import ThreadPoolExecutor
    with ThreadPoolExecutor(max_workers=workers) as pool:
        return list(pool.map(lambda c: measure(*c, timeout=timeout), cases))
