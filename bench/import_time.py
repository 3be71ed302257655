"""Time of `import korvanth` in a fresh interpreter (target: under 30 ms).

Run: PYTHONPATH=build/python /usr/bin/python3 bench/import_time.py
"""
import os
import statistics
import subprocess
import sys


def once(code):
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True,
                         env=dict(os.environ))
    return float(out.stdout)


def main():
    timed = "import time; t=time.perf_counter(); import korvanth; print(time.perf_counter()-t)"
    base = "import time; t=time.perf_counter(); import json; print(time.perf_counter()-t)"
    runs = [once(timed) * 1000 for _ in range(15)]
    ref = [once(base) * 1000 for _ in range(15)]
    print(f"import korvanth: median {statistics.median(runs):.2f} ms, best {min(runs):.2f} ms (target < 30 ms)")
    print(f"import json (for scale): median {statistics.median(ref):.2f} ms")


if __name__ == "__main__":
    main()
