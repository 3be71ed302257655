"""A catalog row grown far (catalog_kit.grown, as far_growth_kit grows it)
drawn once in a child interpreter of its own, with what the call cost: the
rise of the process's peak resident memory over what it held just before
the call (the peak is set back first, through /proc/self/clear_refs), and
its wall time. A page past its budget is its leading items drawn, or, for a
family that thins its marks, its whole request drawn in the family's form;
the lines that say how many it kept are read back, so the kept request can
be drawn directly beside it."""
import json
import os
import re


# "korvanth: <chart> draws its first K of N items (N - K left out: the page
# would pass its size budget)": the page door's own line
KEPT = re.compile(r"korvanth: .+? draws its (?:first|last) (\d+) of (\d+) items \((\d+)(?: older)? left out: "
                  r"the page would pass its size budget\)")
# "korvanth: <chart> draws K of N <items> (N - K <what became of them>: the
# page would pass its size budget)": a list of a page drawn whole in its form
THINNED = re.compile(r"korvanth: (.+?) draws (\d+) of (\d+) (\w+) \((\d+) (folded into 'Other'|left out between each "
                     r"pixel column's first, last, least and greatest|left out of a sample, every statistic of all of "
                     r"them|drawn in blocks|merged into steps that keep the running total|left out): the page would pass its "
                     r"size budget\)")

CHILD = r"""
import json, re, sys, time
import budget_cut_kit, catalog_kit, far_growth_kit, growth_kit
ask = json.loads(sys.stdin.read())
if ask.get("rows"):
    print(json.dumps(catalog_kit.rows()))
    sys.exit(0)
call, texts = growth_kit.row_texts(ask["family"], ask["variant"], [ask["items"]])
text = texts[0]
out = budget_cut_kit.drawn(call, text)
if ask.get("again") and out["kept"]:
    # the kept request drawn directly, after it in the same process
    payload = json.loads(text)
    again = budget_cut_kit.drawn(call, json.dumps(far_growth_kit.leading(payload, out["kept"][0])))
    out["again"] = {k: again[k] for k in ("page", "peak", "wall", "kept")}
    out["same"] = far_growth_kit.same_page(out.pop("text"), again.pop("text"))
out.pop("text", None)
print(json.dumps(out))
"""


def status(key):
    with open("/proc/self/status") as f:
        return int(re.search(key + r":\s+(\d+) kB", f.read()).group(1)) << 10


def drawn(call, text):
    """What one call on the text answered and cost, in this process."""
    import time

    import catalog_kit
    import far_growth_kit
    with open("/proc/self/clear_refs", "w") as f:
        f.write("5")
    before = status("VmRSS")
    t0 = time.perf_counter()
    page, err = catalog_kit.render_text(call, text)
    wall = time.perf_counter() - t0
    peak = status("VmHWM") - before
    page = page or ""
    m = KEPT.search(err)
    out = far_growth_kit.facts(text, page, err)
    out.update(peak=peak, wall=wall, kept=[int(m.group(1)), int(m.group(2))] if m else None, text=page,
               thinned=[[int(t[1]), int(t[2]), t[3]] for t in THINNED.findall(err)])
    return out


def _run(ask, module_dir, timeout):
    import far_growth_kit
    return far_growth_kit.run_child(CHILD, ask, module_dir, timeout)


def measure(family, variant, items, module_dir, again=False, timeout=900):
    return _run({"family": family, "variant": variant, "items": items, "again": again}, module_dir, timeout)


def measure_many(cases, workers=None, again=False, timeout=900):
    """measure() of each (family, variant, items, module_dir), several at a
    time (each child's memory is its own row's)."""
    from concurrent.futures import ThreadPoolExecutor
    with ThreadPoolExecutor(max_workers=workers or min(5, os.cpu_count() or 1)) as pool:
        return list(pool.map(lambda c: measure(*c, again=again, timeout=timeout), cases))
