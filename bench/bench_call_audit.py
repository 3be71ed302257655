"""What naming a payload's mistakes costs a call through `_korv_call`: a small
bar chart whose keys are all read, the same with three keys nothing reads,
and a small machine-learning request, timed on this build and, with
--against, on another build's module folder in the same run.

Run by hand:
    PYTHONPATH=build/python /usr/bin/python3 bench/bench_call_audit.py --against /path/to/other/python
"""
import argparse
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

CASES = {
    "bar, every key read": ("bar", {"labels": ["a", "b", "c", "d"], "values": [3, 1, 4, 1.5], "title": "t"}),
    "bar, three unread keys": ("bar", {"labels": ["a", "b", "c", "d"], "values": [3, 1, 4, 1.5], "title": "t",
                                       "lables": 1, "colr": 2, "zzz": 3}),
    "line multi, a key the variant does not read": (
        "line", {"x_labels": ["a", "b", "c"], "series": [[1, 2, 3]], "labels": ["a"], "variant": "multi"}),
    "ridge, 20 rows": ("ml_ridge", {"x": [[i, i % 3] for i in range(20)], "y": [i * 0.5 for i in range(20)]}),
}


def measure(reps):
    import korvanth
    from _timing import timed
    # The named lines go to a sink: the terminal's speed is not the question.
    sink = os.open(os.devnull, os.O_WRONLY)
    os.dup2(sink, 2)
    out = {}
    for name, (call, payload) in CASES.items():
        text = json.dumps(payload)
        korvanth._korv_call(call, text)
        out[name] = timed(lambda: korvanth._korv_call(call, text), reps)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--against", help="module folder of another build")
    ap.add_argument("--reps", type=int, default=2000)
    ap.add_argument("--json", action="store_true", help=argparse.SUPPRESS)
    a = ap.parse_args()
    if a.json:
        print(json.dumps(measure(a.reps)))
        return
    runs = {"this build": os.environ.get("PYTHONPATH", "")}
    if a.against:
        runs["other build"] = a.against
    results = {}
    for label, path in runs.items():
        env = dict(os.environ, PYTHONPATH=path)
        r = subprocess.run([sys.executable, __file__, "--json", "--reps", str(a.reps)], env=env,
                           capture_output=True, text=True, check=True)
        results[label] = json.loads(r.stdout)
    print(f"{'case':48}" + "".join(f"{k:>14}" for k in results))
    for name in CASES:
        print(f"{name:48}" + "".join(f"{results[k][name] * 1e6:12.1f}us" for k in results))


if __name__ == "__main__":
    main()
