"""Time of `import korvanth` in a fresh interpreter (target: under 6 ms).

Each run is a new process; the figure is the median of N runs, with the
shared objects the import mapped. A second module folder (another build)
runs beside it for the ratio.

Run: PYTHONPATH=build/python /usr/bin/python3 bench/import_time.py [N] [other/python]
"""
import os
import statistics
import subprocess
import sys

TIMED = ("import time; t=time.perf_counter(); import korvanth; d=time.perf_counter()-t\n"
         "libs = {l.split()[-1] for l in open('/proc/self/maps') if '.so' in l}\n"
         "print(d, len(libs))")
BASE = "import time; t=time.perf_counter(); import json; print(time.perf_counter()-t, 0)"


def once(code, path=None):
    env = dict(os.environ)
    if path:
        env["PYTHONPATH"] = path
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True, env=env)
    t, libs = out.stdout.split()
    return float(t) * 1000, int(libs)


def series(code, n, path=None):
    runs = [once(code, path) for _ in range(n)]
    return statistics.median(r[0] for r in runs), min(r[0] for r in runs), runs[0][1]


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 31
    other = sys.argv[2] if len(sys.argv) > 2 else None
    print(f"load average {os.getloadavg()[0]:.1f}, {n} fresh processes each")
    med, best, libs = series(TIMED, n)
    print(f"import korvanth: median {med:.2f} ms, best {best:.2f} ms, {libs} shared objects mapped (target < 6 ms)")
    if other:
        omed, obest, olibs = series(TIMED, n, other)
        print(f"import korvanth from {other}: median {omed:.2f} ms, best {obest:.2f} ms, {olibs} shared objects; "
              f"ratio {omed / med:.2f}x")
    ref, _, _ = series(BASE, n)
    print(f"import json (for scale): median {ref:.2f} ms")


if __name__ == "__main__":
    main()
