"""A call's cost follows its page, not the form of its texts. Every catalog
row of both builds grown to 10^4 distinct items (text_forms_kit), each form
drawn in a child interpreter of its own under a 2 GB address space: with its
texts made 50 control characters (NUL among them) it takes at most a few
times the processor time and peak memory of the same row with texts of 50
letters, and with titles and axis titles of 20,000 characters a few times
those of its plain example's texts. A slope of 10^4 names with long column
titles once reserved gigabytes for cards that cut those titles (a
MemoryError in 0.01 s where it draws in tens of MB); a cosmos word cloud of
control-character names inked ten thousand names that draw no letter (11 s
against 0.06 s).

CI takes every STRIDE-th row of each build (offsets of their own, moved by
KORV_SWEEP_SEED); KORV_SWEEP_WHOLE=1 takes every row of both builds."""
import json
import os

import pytest

import earlier_kit
import far_growth_kit
import growth_kit
import text_forms_kit

WHOLE = os.environ.get("KORV_SWEEP_WHOLE") == "1"
SEED = int(os.environ.get("KORV_SWEEP_SEED", "0"))
STRIDE = 1 if WHOLE else 40
ITEMS = 10_000
BUILDS = {"current": growth_kit.MODULE_DIR, "earlier": earlier_kit.module_dir()}

# A form's cost over its weighed form's: a few times it, and a floor for the
# calls too quick to weigh (a process's first draw pays its tables).
TIMES = 4
CPU_FLOOR = 0.1
PEAK_FLOOR = 32 << 20

# Rows the sweep cannot draw in these forms, with the reason.
SKIP = {}

# Rows ("family/variant build") whose forms still cost past the bound, with
# why. Strict, so a mend shows here.
KNOWN = {}


KEYS = far_growth_kit.strided_rows(BUILDS, STRIDE, SEED, SKIP, text_forms_kit.rows)
key_name = far_growth_kit.key_name


@pytest.fixture(scope="module")
def drawn():
    answers = text_forms_kit.measure_many([(f, v, ITEMS, BUILDS[b]) for f, v, b in KEYS])
    return dict(zip(map(key_name, KEYS), answers))


def test_named_rows_are_catalog_rows():
    names = {f"{f}/{v}" for f, v in text_forms_kit.rows(growth_kit.MODULE_DIR)}
    assert set(SKIP) <= names
    assert {k.split(" ")[0] for k in KNOWN} <= names and {k.split(" ")[1] for k in KNOWN} <= set(BUILDS)


def faults(out):
    """What a row's forms cost past the bound, against the forms they are
    weighed against."""
    said = []
    for form in text_forms_kit.FORMS:
        if "error" in out[form]:
            said.append(f"{form}: {out[form]['error']}")
    for form, base in text_forms_kit.BESIDE.items():
        a, b = out[form], out[base]
        if "error" in a or "error" in b:
            continue
        if a["page"] == 0 and b["page"] > 0:
            said.append(f"{form}: no page ({' / '.join(a['err'])})")
        if a["cpu"] > TIMES * b["cpu"] + CPU_FLOOR:
            said.append(f"{form}: {a['cpu']:.2f} s of processor time where {base} takes {b['cpu']:.2f} s")
        if a["peak"] > TIMES * b["peak"] + PEAK_FLOOR:
            said.append(f"{form}: a peak of {a['peak'] >> 20} MB where {base} takes {b['peak'] >> 20} MB")
    return said


@pytest.mark.parametrize("key", far_growth_kit.key_params(KEYS, KNOWN))
def test_a_call_costs_alike_whatever_the_form_of_its_texts(drawn, key):
    out = drawn[key]
    said = faults(out)
    if said and not any("error" in out[f] for f in text_forms_kit.FORMS):
        # a loaded machine may hold any child a while: the row is drawn
        # again and each form's better cost kept
        f, v, build = key.replace("/", " ").split(" ")
        again = text_forms_kit.measure(f, v, ITEMS, BUILDS[build])
        for form in text_forms_kit.FORMS:
            if "error" in again[form]:
                continue
            for k in ("cpu", "peak"):
                out[form][k] = min(out[form][k], again[form][k])
        said = faults(out)
    assert said == []


# Texts a card repeats once a mark, long, beside many marks: each card cuts
# them, so the call reserves no more than it writes (each reserved
# gigabytes from the whole texts and failed short of memory).
LONG = "T" * text_forms_kit.LONG
REPEATED = [
    ("slope", {"labels": [f"n{i}" for i in range(10_000)], "left": [i % 7 + 1 for i in range(10_000)],
               "right": [i % 5 + 2 for i in range(10_000)], "left_label": LONG, "right_label": LONG + "R"}),
    ("radar", {"axes": [LONG + str(k) for k in range(5)], "series": [[1 + (i + k) % 5 for k in range(5)]
                                                                      for i in range(10_000)],
               "series_names": [f"s{i}" for i in range(10_000)]}),
]

REPEATED_CHILD = r"""
import json, resource, sys
import budget_cut_kit, text_forms_kit
call, payload = json.loads(sys.stdin.read())
text = json.dumps(payload)
resource.setrlimit(resource.RLIMIT_AS, (text_forms_kit.ADDRESS_SPACE, resource.getrlimit(resource.RLIMIT_AS)[1]))
try:
    got = budget_cut_kit.drawn(call, text)
    print(json.dumps({"page": got["page"], "peak": got["peak"]}))
except MemoryError as e:
    print(json.dumps({"error": f"MemoryError: {e}"}))
"""


@pytest.mark.parametrize("build", BUILDS)
@pytest.mark.parametrize("call,payload", REPEATED, ids=[c for c, _ in REPEATED])
def test_a_text_every_card_repeats_is_reserved_as_the_cards_cut_it(build, call, payload):
    out = far_growth_kit.run_child(REPEATED_CHILD, [call, payload], BUILDS[build], 300)
    assert "error" not in out, out["error"]
    assert out["page"] > 0 and out["peak"] < 256 << 20, out
