"""How every catalog row's call grows: each row's example grown to 10^3, 10^4
and 3 * 10^4 distinct, spread items (and again with one number in three made
+-1e308, in pairs), timed in a child interpreter of its own, the sizes taking
turns (the least processor time of three rounds); a row that answers 3 * 10^4
items within a second is timed at 10^5 too. A row whose time
grows faster than about n log n over its largest span (10^4 to 10^5 where
timed, else 10^4 to 3 * 10^4; an exponent past 1.5, times under 5 ms read as
5 ms) is flagged, and the run exits 1 when any is. (Between 10^4 and 3 * 10^4
pages pass the sizes the allocator keeps at hand and the caches hold, which
alone may look like n^1.6 over that short span.)

Run by hand after a build:
    PYTHONPATH=build/python /usr/bin/python3 bench/bench_catalog_growth.py [--earlier] [--only FAMILY ...] [--jobs 4]
--earlier times the earlier build's rows (build/earlier/python) instead;
--module DIR another build (one from before a change, say) beside nothing.

--pages grows every row of both builds (or of --module's) to 10^5 and 10^6
items instead and measures each page against its budget (the whole sweep
that tests/python/test_far_growth.py takes a share of); it exits 1 when a
page passes it.
"""
import argparse
import os
import sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "python"))
import far_growth_kit  # noqa: E402
import growth_kit  # noqa: E402

SIZES = [1_000, 10_000, 30_000]
LARGER = 100_000
QUICK = 1.0
MOST = 1.5


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--earlier", action="store_true")
    ap.add_argument("--module", help="folder of the module to time")
    ap.add_argument("--only", nargs="*")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--pages", action="store_true")
    a = ap.parse_args()
    if a.pages:
        sys.exit(pages(a))
    where = a.module or (os.path.join(os.path.dirname(growth_kit.MODULE_DIR), "earlier", "python") if a.earlier
                         else growth_kit.MODULE_DIR)
    rows = [r for r in growth_kit.rows(where) if not a.only or r[0] in a.only]
    cases = [(f, v, e) for f, v in rows for e in (False, True)]

    def one(c):
        got = growth_kit.time_row(*c[:2], SIZES, edges=c[2], reps=3, budget=20.0, timeout=1200, module_dir=where)
        if isinstance(got, list) and got[-1][1] < QUICK:
            more = growth_kit.time_row(*c[:2], [SIZES[1], LARGER], edges=c[2], reps=3, budget=20.0, timeout=1200,
                                       module_dir=where)
            got = got + [more[1]] if isinstance(more, list) else more
        return c, got

    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores; {len(cases)} rows of {where}")
    print(f"{'row':44} " + " ".join(f"{n:>9}" for n in SIZES + [LARGER]) + f" {'e top':>7} {'MB':>7}")
    flagged = []
    with ThreadPoolExecutor(max_workers=a.jobs) as pool:
        for (f, v, e), got in pool.map(one, cases):
            name = f"{f}/{v}" + (" +-1e308" if e else "")
            if isinstance(got, dict):
                print(f"{name:44} {got['error'][-60:]!r}", flush=True)
                flagged.append(name)
                continue
            cpu = [g[1] for g in got]
            last = growth_kit.exponent(cpu[1], cpu[-1], SIZES[1], (SIZES + [LARGER])[len(cpu) - 1])
            past = last > MOST
            if past:
                flagged.append(name)
            print(f"{name:44} " + " ".join(f"{c:9.4f}" for c in cpu) + " " * (10 * (4 - len(cpu))) +
                  f" {last:7.2f} {got[-1][2] / 1e6:7.1f}" + ("  PAST n log n" if past else ""), flush=True)
    print(f"{len(flagged)} of {len(cases)} rows grow past n log n" + (": " + ", ".join(flagged) if flagged else ""))
    sys.exit(1 if flagged else 0)


def pages(a):
    builds = [a.module] if a.module else [growth_kit.MODULE_DIR,
                                          os.path.join(os.path.dirname(growth_kit.MODULE_DIR), "earlier", "python")]
    cases = [(f, v, n, where) for where in builds for f, v in far_growth_kit.rows(where)
             if not a.only or f in a.only for n in far_growth_kit.SIZES]
    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores; {len(cases)} pages")
    past = []
    for (f, v, n, where), out in zip(cases, far_growth_kit.measure_many(cases, workers=a.jobs)):
        why = far_growth_kit.verdict(out)
        name = f"{f}/{v} {n} {where}"
        if why:
            past.append(name)
        mb = out.get("page", 0) / 1e6
        print(f"{name:70} {mb:8.1f} MB{'  canvas' if out.get('canvas') else ''}" + (f"  PAST: {why[:120]}" if why else ""),
              flush=True)
    print(f"{len(past)} of {len(cases)} pages past their budget" + (": " + ", ".join(past) if past else ""))
    return 1 if past else 0


if __name__ == "__main__":
    main()
