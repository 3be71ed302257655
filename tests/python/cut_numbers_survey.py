"""The cut-numbers sweep's whole population, drawn by hand, and its KNOWN
table written again from what it found.

test_cut_numbers.py draws a strided share of the population in CI; its
KNOWN table names every row (family/variant, datum, build) whose cut page
writes numbers its whole page does not, and it is strict: a row a port
mends fails until it is struck out. This script draws every row of both
builds at 10^5 items with every datum of growth_kit.DATA (each in a child of
its own, cut_numbers_kit.measure), and writes the table again.

After a port of some families' thinning, draw those families only; the
table keeps every other family's rows as they are:

    PYTHONPATH=build/python python3 tests/python/cut_numbers_survey.py \\
        --families chord,sankey --workers 4

With no --families it draws the whole population (some 3,000 children, half
an hour at 6 workers) and writes the whole table. --results keeps what
each child answered (JSON, written as it goes; a run given the file again
draws only what it lacks). --from-results writes the table from such a
file and draws nothing. --seeds 0,11 draws only the rows CI's strided share
takes with those seeds. A child waits to start while the machine's
MemAvailable is under --min-free-gb.
"""
import argparse
import ast
import json
import os
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import budget_cut_kit  # noqa: E402
import cut_numbers_kit  # noqa: E402
import earlier_kit  # noqa: E402
import far_growth_kit  # noqa: E402
import growth_kit  # noqa: E402

TEST = os.path.join(HERE, "test_cut_numbers.py")
ITEMS = 100_000
BUILDS = {"current": growth_kit.MODULE_DIR, "earlier": earlier_kit.module_dir()}
WHERE = {"card": "cards", "title": "card titles", "text": "texts", "line": "stderr counts"}
FORM = {"folded into 'Other'": "folded", "drawn in blocks": "in blocks",
        "merged into steps that keep the running total": "in steps"}


def known_name(family, variant, datum, build):
    return f"{family}/{variant} {datum} {build}"


def population(families=None, seeds=None):
    """(family, variant, datum, build) of every row to draw: every catalog
    row of both builds with every datum, or those of `families`, or those
    CI's strided share takes with any of `seeds`."""
    if seeds is not None:
        import test_cut_numbers as t
        shares = set()
        for seed in seeds:
            for d, datum in enumerate(growth_kit.DATA):
                shift = d * t.STRIDE // len(growth_kit.DATA)
                shares |= {(f, v, datum, b) for f, v, b in
                           far_growth_kit.strided_rows(BUILDS, t.STRIDE, seed, t.SKIP, shift=shift)}
    out = []
    for build, where in BUILDS.items():
        for f, v in far_growth_kit.rows(where):
            if families and f not in families:
                continue
            for datum in growth_kit.DATA:
                if seeds is None or (f, v, datum, build) in shares:
                    out.append((f, v, datum, build))
    return out


def mem_available():
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemAvailable:"):
                return int(line.split()[1]) << 10
    return 1 << 62


def draw(cases, results, path, workers, min_free):
    """Each case's answer into results (its known name), the file at path
    written again every few answers."""
    from concurrent.futures import ThreadPoolExecutor
    lock = threading.Lock()
    start = time.time()
    todo = [c for c in cases if known_name(*c) not in results]
    print(f"{len(todo)} to draw ({len(cases) - len(todo)} already drawn)", flush=True)

    def save():
        if path:
            with open(path + ".tmp", "w") as f:
                json.dump(results, f)
            os.replace(path + ".tmp", path)

    def one(case):
        f, v, datum, build = case
        while mem_available() < min_free:
            time.sleep(2)
        answer = cut_numbers_kit.measure(f, v, ITEMS, datum, BUILDS[build])
        with lock:
            results[known_name(*case)] = answer
            n = len(results)
            if n % 50 == 0:
                save()
                print(f"{n} drawn, {time.time() - start:.0f} s", flush=True)

    with ThreadPoolExecutor(max_workers=workers) as pool:
        list(pool.map(one, todo))
    save()
    print(f"{len(todo)} drawn in {time.time() - start:.0f} s", flush=True)


def reason(answer):
    """Why a row's cut page is known to write numbers its whole page does
    not, or None where it passes (or is skipped: no whole page)."""
    if "error" in answer:
        return "the child fails: " + answer["error"].strip().splitlines()[-1][:90]
    if "whole" in answer:
        return None
    if answer.get("verdict") is not None:
        return "past its budget: " + str(answer["verdict"])[:90]
    found = answer.get("faults")
    if not found:
        return None
    parts = "; ".join(f"{WHERE[w]} {', '.join(found[w][:2])}" for w in WHERE if w in found)
    err = answer.get("err", [])
    thinned = [m for m in map(budget_cut_kit.THINNED.search, err) if m]
    if not thinned or any(budget_cut_kit.KEPT.search(line) or cut_numbers_kit.KEEPS.search(line) for line in err):
        return f"kept part's numbers: leading cut ({parts})"

    def form(what):
        if what in FORM:
            return FORM[what]
        if what.startswith("left"):
            return "decimated" if "pixel" in what else "sampled"
        return what
    forms = ", ".join(f"{m.group(4)} {form(m.group(6))}" for m in thinned)
    return f"thinned ({forms}), numbers not its whole page's: {parts}"


def read_known():
    text = open(TEST).read()
    at = text.index("KNOWN = {\n")
    end = text.index("\n}\n", at) + 3
    return text, at, end, ast.literal_eval(text[at + len("KNOWN = "):end])


def write_known(known):
    text, at, end, _ = read_known()

    def order(key):
        row, rest = key.split(" ", 1)
        datum, build = rest.rsplit(" ", 1)
        return row, growth_kit.DATA.index(datum), build
    out = ["KNOWN = {"]
    for key in sorted(known, key=order):
        why = known[key].replace('"', "'")
        line = f'    "{key}": "{why}",'
        out.append(line if len(line) <= 120 else f'    "{key}":\n        "{why}",')
    out.append("}\n")
    with open(TEST, "w") as f:
        f.write(text[:at] + "\n".join(out) + text[end:])


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--families", help="comma-separated families to draw; the table keeps the others' rows")
    ap.add_argument("--seeds", help="comma-separated KORV_SWEEP_SEED values: draw only CI's strided share of them")
    ap.add_argument("--workers", type=int, default=min(4, os.cpu_count() or 1))
    ap.add_argument("--min-free-gb", type=float, default=4)
    ap.add_argument("--results", help="JSON file of the children's answers, read first and written as it goes")
    ap.add_argument("--from-results", action="store_true", help="draw nothing: write the table from --results")
    args = ap.parse_args()
    families = set(args.families.split(",")) if args.families else None
    seeds = [int(s) for s in args.seeds.split(",")] if args.seeds else None
    results = {}
    if args.results and os.path.exists(args.results):
        with open(args.results) as f:
            results = json.load(f)
    cases = population(families, seeds)
    if not args.from_results:
        draw(cases, results, args.results, args.workers, int(args.min_free_gb * (1 << 30)))
    drawn = {known_name(*c) for c in cases if known_name(*c) in results}
    # the rows drawn now are written again; every other row stays as it was,
    # but a row the catalog no longer has
    catalog = {known_name(*c) for c in population()}
    known = {k: v for k, v in read_known()[3].items() if k not in drawn and k in catalog}
    tally = {}
    for name in drawn:
        why = reason(results[name])
        if why:
            known[name] = why
            tally[why.split(":")[0]] = tally.get(why.split(":")[0], 0) + 1
    write_known(known)
    print(f"{len(drawn)} of {len(cases)} rows drawn; known now {len(known)}; of the drawn: {tally}", flush=True)


if __name__ == "__main__":
    main()
