"""Reading a CSV file whose header repeats one name many times, against
pandas, in one run. Each repeat is renamed "a.1", "a.2", ... by both readers
of this module and by pandas; the names are checked to agree before timing.

Run by hand with a built tree:
    PYTHONPATH=build/python /usr/bin/python3 bench/bench_csv_header_names.py [--sizes 20000,100000]
"""
import argparse
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _timing import timed  # noqa: E402

import korvanth as k  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sizes", default="20000,100000")
    ap.add_argument("--reps", type=int, default=3)
    args = ap.parse_args()
    import pandas as pd
    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    with tempfile.TemporaryDirectory() as tmp:
        for n in (int(s) for s in args.sizes.split(",")):
            path = os.path.join(tmp, f"h{n}.csv")
            with open(path, "w") as f:
                f.write(",".join(["a"] * n) + "\n" + ",".join(["1"] * n) + "\n")
            want = ["a"] + [f"a.{i}" for i in range(1, n)]
            readers = {"KorvDFrame.from_csv": lambda: k.KorvDFrame.from_csv(path).columns(),
                       "Table.from_csv": lambda: k.Table.from_csv(path).columns(),
                       "pandas.read_csv": lambda: list(pd.read_csv(path).columns)}
            for name, read in readers.items():
                assert read() == want, name
            for name, read in readers.items():
                print(f"{n:>7} names  {name:<20} {timed(read, args.reps) * 1e3:9.1f} ms")


if __name__ == "__main__":
    main()
