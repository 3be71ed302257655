"""A page past its budget thins its marks, never its numbers: the families
that declare a form draw the whole request under the page door's
allowance, and every number a thinned page writes (shares, totals, ticks,
spans, quartiles, N) is the whole data's, computed here with numpy and
pandas from the payload. The page says what it drew in a note inside its
svg, and stderr says it once a thinned list.

Each case is drawn in a child interpreter of its own, in both builds, its
data chosen so that the leading items differ from the whole (one large item
first or last, values sorted)."""
import json
import math
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import earlier_kit
import far_growth_kit
import growth_kit

BUILDS = {"current": growth_kit.MODULE_DIR, "earlier": earlier_kit.module_dir()}
HERE = os.path.dirname(os.path.abspath(__file__))

CHILD = r"""
import json, sys
import catalog_kit
call, path = sys.argv[1], sys.argv[2]
text = open(path).read()
page, err = catalog_kit.render_text(call, text)
open(path + ".html", "w").write(page or "")
print(json.dumps({"err": err, "request": len(text)}))
"""

# "korvanth: <chart> draws K of N <items> (N - K <what became of them>: the
# page would pass its size budget)"
THINNED = re.compile(r"korvanth: (\S+(?: \S+)?) draws (\d+) of (\d+) (\w+) \((\d+) ([^:]+): the page would pass its "
                     r"size budget\)")
NOTE = re.compile(r'<text class="zk-note"[^>]*>([^<]*)</text>')
N = 100_000


def draw(call, payload, build, path):
    path.write_text(json.dumps(payload))
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([BUILDS[build], HERE]))
    p = subprocess.run([sys.executable, "-c", CHILD, call, str(path)], capture_output=True, text=True, env=env,
                       timeout=600)
    assert p.returncode == 0, p.stderr[-2000:]
    out = json.loads(p.stdout.strip().splitlines()[-1])
    out["page"] = open(str(path) + ".html").read()
    return out


def attrs(tag):
    return dict(re.findall(r'([\w:-]+)="([^"]*)"', tag))


def elements(page, name, needs):
    """The attributes of every <name ...> of the page's svg holding `needs`."""
    svg = page[page.index("<svg"):page.rindex("</svg>")]
    return [attrs(t) for t in re.findall(rf"<{name}\b[^>]*>", svg) if needs in t]


def unescape(s):
    import html
    return html.unescape(s)


def thinned_lines(err):
    return [m.groups() for m in THINNED.finditer(err)]


def pct(x):
    return f"{x:.2f}%"


# --- treemap: tiles fold into "Other (N items)", each share the whole's ---

def big_first(variant, **extra):
    return {"labels": ["Big"] + [f"n{i}" for i in range(N - 1)], "values": [N] + [1] * (N - 1), "variant": variant,
            **extra}


def big_last_grouped(variant):
    # sorted small to large, the large one last, in 300 groups
    values = [1 + i // 1000 for i in range(N - 1)] + [10 * N]
    return {"labels": [f"t{i}" for i in range(N)], "values": values, "variant": variant,
            "parents": [f"g{i % 300}" for i in range(N - 1)] + ["top"]}


def check_tiles(payload, page):
    import pandas as pd
    values = np.array(payload["values"], dtype=float)
    total = values.sum()
    tiles = elements(page, "rect", "data-kv-Pct")
    # every share is of the whole
    for t in tiles:
        assert t["data-kv-Pct"] == pct(float(t["data-v"]) / total * 100), t
    names = {unescape(t["data-lbl"]): t for t in tiles}
    big = int(values.argmax())
    assert names[payload["labels"][big]]["data-kv-Pct"] == pct(values[big] / total * 100)
    # a fold carries the sum of the smallest of its own, as many as it says
    groups = pd.DataFrame({"group": payload.get("parents", [""] * len(values)), "value": values})
    by_group = groups.groupby("group")["value"]
    folds = [t for t in tiles if unescape(t["data-lbl"]).startswith("Other (")]
    assert folds
    held = 0
    for t in folds:
        n = unescape(t["data-lbl"])
        k = int(re.fullmatch(r"Other \((\d+) items\)", n).group(1))
        held += k
        group = unescape(t.get("data-kv-Group", ""))
        if group.startswith("Other ("):
            # the smallest groups, folded whole
            g = int(re.fullmatch(r"Other \((\d+) items\)", group).group(1))
            want = by_group.sum().sort_values(kind="stable").iloc[:g].sum()
        else:
            want = np.sort(by_group.get_group(group).to_numpy())[:k].sum()
        assert math.isclose(float(t["data-v"]), want, rel_tol=1e-12), (n, group, t["data-v"], want)
    own = len(tiles) - len(folds)
    return own, len(values), held


TREEMAP_VARIANTS = ("basic", "flat", "outlined", "gapped", "nested", "heat", "mono", "trend")
CASES = [(f"treemap/{v} big first", "treemap", big_first(v, **({"comparisons": [N // 2] + [2] * (N - 1)}
                                                               if v == "trend" else {})), check_tiles, "tiles")
         for v in TREEMAP_VARIANTS] + [
    (f"treemap/{v} grouped, big last", "treemap", big_last_grouped(v), check_tiles, "tiles")
    for v in ("basic", "nested")]

KEYS = [(name, build) for name, *_ in CASES for build in BUILDS]


@pytest.fixture(scope="module")
def drawn(tmp_path_factory):
    where = tmp_path_factory.mktemp("thinned")
    cases = {name: (call, payload) for name, call, payload, *_ in CASES}

    def one(key):
        name, build = key
        call, payload = cases[name]
        return draw(call, payload, build, where / f"{len(cases)}-{abs(hash(key))}.json")

    with ThreadPoolExecutor(max_workers=4) as pool:
        return dict(zip(KEYS, pool.map(one, KEYS)))


@pytest.mark.parametrize("name,build", KEYS, ids=[f"{n} {b}" for n, b in KEYS])
def test_a_thinned_page_keeps_the_whole_datas_numbers_and_says_what_it_drew(drawn, name, build):
    _, call, payload, check, items = next(c for c in CASES if c[0] == name)
    out = drawn[(name, build)]
    page, err = out["page"], out["err"]
    assert far_growth_kit.verdict(far_growth_kit.facts(json.dumps(payload), page, err)) is None
    own, total, held = check(payload, page)
    assert "draws its first" not in err, err[-600:]
    # one line a thinned list, the tiles' among them: those it drew as
    # themselves (some too small to see, said so) and those its folds hold
    lines = thinned_lines(err)
    said = [(int(k), int(n)) for _, k, n, what, _, _ in lines if what == items]
    assert len(said) == 1 and said[0][1] == total, err[-600:]
    kept = said[0][0]
    small = re.search(rf": (\d+) of \d+ {items} are less than", err)
    assert own <= kept <= own + (int(small.group(1)) if small else 0), (own, kept, err[-600:])
    if held is not None:
        assert kept + held == total
    # the note inside the svg says the same
    note = " ".join(unescape(t) for t in NOTE.findall(page))
    assert f"{kept:,} of {total:,} {items} drawn" in note, note
