"""What a page past its budget costs against its cut page alone: every
catalog row grown to 10^6 distinct, spread items (catalog_kit.grown), in a
child interpreter of its own; where the page door cut the page ("draws its
first K of N items"), the call is timed against a call of its kept request
(every list cut to its leading K, as the door cuts it) drawn directly, both
single calls taking turns, the least of a few rounds, with the peak memory
the first call rose by. Each answer is checked: within its budget, its K
said, and the page its kept request draws (where a round kept the first
round's K: a page's element ids count the pages drawn before it, and a few
bytes more may keep an item less). A family that thins its marks ("draws
K of N bars (...)") draws its whole request in its form: it is timed
against the leading K of its request drawn directly (what its page holds,
drawn alone), and checked within its budget and its lines said. The run
exits 1 when an answer fails its check.

Run by hand after a build:
    PYTHONPATH=build/python /usr/bin/python3 bench/bench_budget_cut.py [--earlier] [--module DIR]
        [--only FAMILY ...] [--items N] [--reps 3] [--jobs 4]
--module DIR times another build (one from before a change, say).
"""
import argparse
import json
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
KITS = os.path.join(HERE, "..", "tests", "python")
sys.path.insert(0, KITS)
import far_growth_kit  # noqa: E402
import growth_kit  # noqa: E402

CHILD = r"""
import gc, json, sys
import budget_cut_kit, far_growth_kit, growth_kit
ask = json.loads(sys.stdin.read())
call, texts = growth_kit.row_texts(ask["family"], ask["variant"], [ask["items"]])
text = texts[0]
first = budget_cut_kit.drawn(call, text)
thinned = not first["kept"] and bool(first["thinned"])
if not first["kept"] and not thinned:
    print(json.dumps({"kept": None, "err": first["err"]}))
    sys.exit(0)
said = first["kept"] or [max(k for k, _, _ in first["thinned"]), max(n for _, n, _ in first["thinned"])]
kept_text = json.dumps(far_growth_kit.leading(json.loads(text), said[0]))
texts = [text, kept_text]
best = [None, None]
wrong = []
for r in range(ask["reps"]):
    for i in range(2):
        j = (i + r) % 2
        gc.collect()
        got = budget_cut_kit.drawn(call, texts[j])
        if j == 0:
            if far_growth_kit.verdict(got) is not None:
                wrong.append(far_growth_kit.verdict(got))
            if not got["kept"] and not (thinned and got["thinned"]):
                wrong.append(f"round {r}: no line says what was kept")
            page, kept = got["text"], got["kept"]
        else:
            kept_page = got["text"]
        if best[j] is None or got["wall"] < best[j]["wall"]:
            best[j] = {"wall": got["wall"], "page": got["page"]}
    # a page's element ids count the pages drawn before it in the process:
    # a page a few bytes longer may keep an item less
    if not thinned and kept == first["kept"] and not far_growth_kit.same_page(page, kept_page):
        wrong.append(f"round {r}: the page is not its kept request's ({len(page)} and {len(kept_page)} bytes)")
# peak memory is read of the first call only, in a process that drew nothing before it
best[0]["peak"] = first["peak"]
print(json.dumps({"kept": said, "thinned": thinned, "request": first["request"], "call": best[0],
                  "direct": best[1], "wrong": wrong}))
"""


def one(family, variant, items, reps, where):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([where, KITS]))
    ask = {"family": family, "variant": variant, "items": items, "reps": reps}
    try:
        p = subprocess.run([sys.executable, "-c", CHILD], input=json.dumps(ask), capture_output=True, text=True,
                           env=env, timeout=1800)
    except subprocess.TimeoutExpired:
        return {"error": "no answer in 1800 s"}
    if p.returncode:
        return {"error": p.stderr[-400:] or f"exit {p.returncode}"}
    return json.loads(p.stdout.strip().splitlines()[-1])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--earlier", action="store_true")
    ap.add_argument("--module", help="folder of the module to time")
    ap.add_argument("--only", nargs="*")
    ap.add_argument("--items", type=int, default=1_000_000)
    ap.add_argument("--reps", type=int, default=3)
    # each child holds a row of 10^6 items and its pages: a few at a time
    ap.add_argument("--jobs", type=int, default=4)
    a = ap.parse_args()
    where = a.module or (os.path.join(os.path.dirname(growth_kit.MODULE_DIR), "earlier", "python") if a.earlier
                         else growth_kit.MODULE_DIR)
    rows = [r for r in far_growth_kit.rows(where) if not a.only or r[0] in a.only]
    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores; {len(rows)} rows at {a.items} items")
    with ThreadPoolExecutor(max_workers=a.jobs) as pool:
        answers = list(pool.map(lambda r: one(*r, a.items, a.reps, where), rows))
    failed = 0
    total_call = total_direct = 0.0
    # (a row kept "~K/N" thinned its marks: K of the list it thinned most)
    print(f"{'row':36} {'kept':>16} {'call s':>8} {'kept s':>8} {'ratio':>6} {'peak MB':>8} {'page/budget':>11}")
    for (f, v), out in zip(rows, answers):
        name = f"{f}/{v}"
        if "error" in out:
            failed += 1
            print(f"{name:36} error: {out['error']}")
            continue
        if not out["kept"]:
            continue
        c, d = out["call"], out["direct"]
        total_call += c["wall"]
        total_direct += d["wall"]
        share = c["page"] / far_growth_kit.budget(out["request"])
        kept = ("~" if out.get("thinned") else "") + "%d/%d" % tuple(out["kept"])
        print(f"{name:36} {kept:>16} {c['wall']:8.3f} {d['wall']:8.3f} "
              f"{c['wall'] / max(d['wall'], 1e-6):6.1f} {c['peak'] >> 20:8d} {share:11.2f}")
        for w in out["wrong"]:
            failed += 1
            print(f"    wrong: {w}")
    print(f"in all: the calls {total_call:.1f} s, their kept requests drawn directly {total_direct:.1f} s; "
          f"{failed} answers wrong")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
