"""The work cap of the iterative fits: the requests of many passes over many
rows that once ran for minutes, and typical fits beside them, timed with this
build and, given --other, an earlier one. Each case runs in a fresh
interpreter with a time limit (a case past it is shown as "> limit"); the
typical fits must give the same answer on both builds.

    PYTHONPATH=build/python /usr/bin/python3 bench/bench_ml_work_cap.py --other /work/main/build/python
"""
import argparse
import hashlib
import json
import os
import subprocess
import sys

CODE = r"""
import gc, json, random, statistics, sys, time
import korvanth

def rows(n, d, classes=0, noise=5.0):
    rng = random.Random(1)
    x = [[round(rng.uniform(-10, 10), 3) for _ in range(d)] for _ in range(n)]
    y = [round(sum(r) + rng.gauss(0, noise), 3) for r in x]
    if classes:
        y = [int(v > 0) + (int(r[0] > 3) if classes > 2 else 0) for v, r in zip(y, x)]
    return {"x_train": x, "y_train": y, "x_test": x[:3]}

op, n, d, k, noise, settings, reps = json.loads(sys.argv[1])
text = json.dumps({**rows(n, d, k, noise), **settings})
times, reply = [], None
for _ in range(reps):
    gc.collect()
    t = time.perf_counter()
    got = korvanth._korv_call(op, text)
    times.append(time.perf_counter() - t)
    assert reply is None or got == reply
    reply = got
assert json.loads(reply)
print(json.dumps([statistics.median(times), reply]))
"""

CASES = [
    # (name, op, rows, columns, classes, label noise, settings, repetitions)
    ("svr 500 x 2, max_iter 1e6", "ml_linear_svr", 500, 2, 0, 5.0, {"max_iter": 1000000, "tol": 1e-300}, 1),
    ("svr 2000 x 2, max_iter 1e6", "ml_linear_svr", 2000, 2, 0, 5.0, {"max_iter": 1000000, "tol": 1e-300}, 1),
    ("sgd regressor 2000 x 2, max_iter 1e6, tol 0", "ml_sgd_regressor", 2000, 2, 0, 5.0,
     {"max_iter": 1000000, "tol": 0}, 1),
    ("lasso 20000 x 2, max_iter 1e6, tol 0", "ml_lasso", 20000, 2, 0, 5.0, {"max_iter": 1000000, "tol": 0}, 1),
    ("logistic 20000 x 2 separable, max_iter 1e6, tol 0", "ml_logistic_regression", 20000, 2, 2, 0.0,
     {"max_iter": 1000000, "tol": 0}, 1),
    ("typical svr 2000 x 5", "ml_linear_svr", 2000, 5, 0, 5.0, {}, 5),
    ("typical sgd regressor 2000 x 5", "ml_sgd_regressor", 2000, 5, 0, 5.0, {}, 5),
    ("typical lasso 20000 x 5", "ml_lasso", 20000, 5, 0, 5.0, {"alpha": 0.1}, 5),
    ("typical elastic net 20000 x 5, max_iter 5000", "ml_elastic_net", 20000, 5, 0, 5.0, {"max_iter": 5000}, 5),
    ("typical logistic 20000 x 5", "ml_logistic_regression", 20000, 5, 2, 5.0, {}, 5),
    ("typical logistic 20000 x 5, 3 classes, max_iter 1000", "ml_logistic_regression", 20000, 5, 3, 5.0,
     {"max_iter": 1000}, 5),
]


def run(module_dir, case, limit):
    env = dict(os.environ, PYTHONPATH=module_dir)
    try:
        r = subprocess.run([sys.executable, "-c", CODE, json.dumps(case[1:])], capture_output=True, text=True,
                           env=env, timeout=limit)
    except subprocess.TimeoutExpired:
        return None, None
    if r.returncode:
        raise SystemExit(r.stderr)
    return json.loads(r.stdout)


def main():
    import korvanth
    ap = argparse.ArgumentParser()
    ap.add_argument("--other", default=None, help="module folder of the build to compare with")
    ap.add_argument("--limit", type=float, default=300.0, help="seconds a case may take")
    args = ap.parse_args()
    here_dir = os.path.dirname(os.path.abspath(korvanth.__file__))
    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    for case in CASES:
        secs, reply = run(here_dir, case, args.limit)
        shown = lambda s: f"> {args.limit:.0f}" if s is None else f"{s:.3f}"  # noqa: E731
        line = f"{case[0]:56s} {shown(secs):>8s} s"
        if args.other:
            o_secs, o_reply = run(os.path.abspath(args.other), case, args.limit)
            same = "" if o_reply is None else "same answer" if o_reply == reply else "answers differ"
            line += f"   other {shown(o_secs):>8s} s   {same}"
        if reply is not None:
            line += "   " + ("error" if reply.startswith('{"error"') else hashlib.sha1(reply.encode()).hexdigest()[:10])
        print(line, flush=True)


if __name__ == "__main__":
    main()
