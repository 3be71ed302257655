"""The value texts of a page take one number form: every catalog row, at x1
and with its values scaled so that its largest is 1.5 and 9.5 times 1e3, 1e6
and 1e9, in this module and in both earlier builds. A page fails where a
compact text ("2.60k") stands beside a plain one of a thousand or more
("2300.00"); below a thousand both forms read alike ("480.00"). Ticks of an
axis are not value texts: a tick class's follow the axes' own rule (see
number_sweep_kit); a row of other numbers standing at their places along one
line (a size key) is read as one axis here, and takes one form too."""
import json
import math
import xml.etree.ElementTree as ET

import pytest

import catalog_kit
import earlier_kit
import number_sweep_kit as nk
from sign_sweep_kit import VALUE_KEYS, mapped, numbers

# The largest value of each scaled page; None: the example as it is.
TOPS = (None, 1.5e3, 9.5e3, 1.5e6, 9.5e6, 1.5e9, 9.5e9)
# Families not swept, and why; every other family of the catalog is, so one
# added later is too.
NOT_SWEPT = dict.fromkeys(catalog_kit.SCRIPT_DRAWN, "a 3D scene the page's script draws: no svg texts")
NOT_SWEPT.update({
    "gauge": "one value text, the readout (and a change in percent); its other numbers are the dial's scale, "
             "ticks of its axis, two of which (its ends) no line or circle tells from values",
})
# Cases that still fail, "family/variant top": the texts each shows. Mend
# the page, then drop its row.
KNOWN_FAULTS = {}


def rows():
    return [(f, v) for f, v in catalog_kit.rows() if f not in NOT_SWEPT]


def scaled(payload, top):
    keys = [k for k in payload if k in VALUE_KEYS and list(numbers(payload[k]))]
    largest = max((abs(x) for k in keys for x in numbers(payload[k]) if math.isfinite(x)), default=0.0) or 1.0
    out = dict(payload)
    for k in keys:
        out[k] = mapped(payload[k], lambda v: v / largest * top)
    return out


def placed(g):
    """Numbers along one line stand at their places, as ticks do (in one
    form or not: a key's ticks in two forms are still ticks)."""
    return not [f for f in nk.axis_faults(g) if "more than one form" not in f]


def value_reads(root, names, rows_of_ticks=None):
    """The numbers of the svg's texts that are not ticks of an axis: not a
    tick class's, not a row along one line standing at their places, not
    labels round a dial. The texts of each such row of ticks are added to
    `rows_of_ticks` where one is given."""
    parents = {c: p for p in root.iter() for c in p}
    items = []
    for e in root.iter(nk.NS + "text"):
        text = "".join(e.itertext())
        rs = nk.reads(text, names)
        cls = e.get("class") or ""
        if rs and cls not in nk.TICK_CLASSES and cls != "zk-ttl":
            items.append((rs, nk.position(e, parents), cls))
    lone = [(rs[0], pos) for rs, pos, cls in items if pos is not None and cls != "zk-val" and len(rs) == 1]
    lines = {}
    for r, (x, y) in lone:
        lines.setdefault(("x", round(x, 1)), []).append((y, r))
        lines.setdefault(("y", round(y, 1)), []).append((x, r))
    ticks = set()
    for key in sorted(lines, key=lambda k: -len(lines[k])):
        g = [(p, r) for p, r in lines[key] if id(r) not in ticks]
        if len(g) >= 3 and placed(g):
            ticks.update(id(r) for _, r in g)
            if rows_of_ticks is not None:
                rows_of_ticks.append(g)
    size = max(float(root.get("width") or 0), float(root.get("height") or 0))
    on_dial = nk.dial([(pos, r) for r, pos in lone if id(r) not in ticks], size) or ()
    ticks.update(id(r) for _, r in on_dial)
    return [r for rs, _, _ in items for r in rs if id(r) not in ticks]


def mixed(page, names):
    """The compact and the plain value texts of a thousand or more of the
    first svg that shows both, or None."""
    for root in nk.svgs_of(page):
        if isinstance(root, ET.ParseError):
            continue
        lines = []
        groups = [[r for r in value_reads(root, names, lines) if not r.percent]]
        groups += [[r for _, r in g] for g in lines]
        for reads in groups:
            compact = [r.text for r in reads if r.form == "compact"]
            plain = [r.text for r in reads if r.form.startswith("fixed") and abs(r.value / nk.U) >= 1000]
            if compact and plain:
                return compact[:4], plain[:4]
    return None


def faults_of(family, variant):
    """{top: "compact [...] beside plain [...]"} of one row."""
    call, payload = catalog_kit.demo_call(family, variant)
    payload = catalog_kit.payload_with_variant(family, variant, payload)
    names = nk.strings_of(payload)
    out = {}
    for top in TOPS:
        page, _ = catalog_kit.render(call, payload if top is None else scaled(payload, top))
        m = mixed(page, names)
        if m:
            out[f"{family}/{variant} x{'1' if top is None else f'{top:g}'}"] = f"compact {m[0]} beside plain {m[1]}"
    return out


def all_faults():
    found = {}
    for family, variant in rows():
        found.update(faults_of(family, variant))
    return found


def test_every_family_of_the_catalog_is_swept_or_named():
    families = {f for f, _ in catalog_kit.rows()}
    assert {f for f, _ in rows()} | set(NOT_SWEPT) == families
    assert set(NOT_SWEPT) <= families


@pytest.mark.parametrize("family,variant", rows(), ids=[f"{f}/{v}" for f, v in rows()])
def test_value_texts_take_one_form(family, variant):
    found = {k: v for k, v in faults_of(family, variant).items() if k not in KNOWN_FAULTS}
    assert found == {}


@pytest.mark.parametrize("which", earlier_kit.FILES)
def test_the_earlier_files_write_one_form_on_every_page(which):
    code = "import json, os, test_value_text_form as t; os.dup2(os.open(os.devnull, os.O_WRONLY), 2); " \
           "print(json.dumps(t.all_faults()))"
    found = earlier_kit.run_json(code, which)
    assert {k: v for k, v in found.items() if k not in KNOWN_FAULTS} == {}


@pytest.mark.parametrize("texts,want", [
    (["2300.00", "2.60k"], True),
    (["-2300.00", "2.60k"], True),
    (["480.00", "1.20k"], False),  # below a thousand both forms read alike
    (["2300.00", "2600.00"], False),
    (["2.30k", "929.54M"], False),
    (["2300.0%", "2.60k"], False),  # a share is no value text of the data
])
def test_the_check_tells_a_mixed_page(texts, want):
    # the texts side by side in one row of cells, as value texts stand
    body = "".join(f'<text class="zk-val" x="{40 * k}" y="10">{t}</text>' for k, t in enumerate(texts))
    page = f'<svg xmlns="http://www.w3.org/2000/svg" width="400" height="40">{body}</svg>'
    assert (mixed(page, set()) is not None) == want
