"""The work cap of the iterative fits: the requests of many passes over many
rows that once ran for minutes, and typical fits beside them, timed with this
build and, given --other, an earlier one. Each case runs in a fresh
interpreter with a time limit (a case past it is shown as "> limit"); the
typical fits must give the same answer on both builds.

Then the clustering cases beside scikit-learn: DBSCAN beside one far point
(and without it), and k-means of many restarts of many clusters, past the
cap and at it. Single calls in fresh interpreters, the engines rotated round
by round, a gc.collect() before each; every answer is checked against the
peer's (DBSCAN: the same clusters and noise; k-means: the refusal past the
cap, an inertia no worse than the peer's at it).

    PYTHONPATH=build/python /usr/bin/python3 bench/bench_ml_work_cap.py --other /work/main/build/python [--clusters]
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


CLUSTER_CODE = r"""
import gc, json, random, sys, time
engine, case = json.loads(sys.argv[1])
kind, n, d, extra, settings = case
rng = random.Random(3)
data = [[rng.uniform(0, 100) for _ in range(d)] for _ in range(n)] + extra
if engine == "sklearn":
    import numpy as np
    from sklearn.cluster import DBSCAN, KMeans
    x = np.array(data)
    if kind == "dbscan":
        est = DBSCAN(eps=settings["eps"], min_samples=settings["min_samples"])
    else:
        est = KMeans(n_clusters=settings["k"], n_init=settings["n_init"], random_state=0)
    gc.collect()
    t = time.perf_counter()
    est.fit(x)
    secs = time.perf_counter() - t
    got = {"labels": est.labels_.tolist()}
    if kind == "kmeans":
        got["inertia"] = float(est.inertia_)
else:
    import korvanth
    text = json.dumps({"data": data, **settings})
    gc.collect()
    t = time.perf_counter()
    got = json.loads(korvanth._korv_call("ml_" + kind + "_fit_predict", text))
    secs = time.perf_counter() - t
print(json.dumps([secs, got]))
"""

# (name, kind, rows, columns, extra rows, settings, rounds)
CLUSTER_CASES = [
    ("dbscan 100,000 x 2 in 0..100", "dbscan", 100000, 2, [], {"eps": 0.5, "min_samples": 5}, 3),
    ("dbscan 100,000 x 2 and one at 1e9", "dbscan", 100000, 2, [[1e9, 1e9]], {"eps": 0.5, "min_samples": 5}, 3),
    ("dbscan 100,000 x 2 and one at -1e9", "dbscan", 100000, 2, [[-1e9, 50.0]], {"eps": 0.5, "min_samples": 5}, 3),
    ("dbscan 100,000 x 2, eps 1e-50", "dbscan", 100000, 2, [], {"eps": 1e-50, "min_samples": 5}, 1),
    ("kmeans 5,000 x 2, k 5,000, n_init 1,000", "kmeans", 5000, 2, [], {"k": 5000, "n_init": 1000}, 1),
    ("kmeans 5,000 x 2, k 5,000, n_init 5 (the cap)", "kmeans", 5000, 2, [], {"k": 5000, "n_init": 5}, 3),
    ("kmeans 20,000 x 10, k 8, n_init 10", "kmeans", 20000, 10, [], {"k": 8, "n_init": 10}, 3),
]


def same_clusters(a, b):
    """The same partition up to the numbering, noise (-1) as noise."""
    if len(a) != len(b):
        return False
    ab, ba = {}, {}
    for x, y in zip(a, b):
        if (x < 0) != (y < 0) or ab.setdefault(x, y) != y or ba.setdefault(y, x) != x:
            return False
    return True


def check_cluster(kind, settings, got, peer):
    """'ok', or what differs from the peer's answer."""
    if "error" in got:
        past = settings.get("n_init", 0) * settings.get("k", 0) > 10000
        return "refused (past the cap)" if past and got["error"].startswith("n_init ") else "error: " + got["error"]
    if peer is None:
        return "answered"
    if kind == "dbscan":
        # Border points may join another cluster within reach: cores and noise must agree.
        same_noise = [x < 0 for x in got["labels"]] == [y < 0 for y in peer["labels"]]
        n_got, n_peer = len(set(got["labels"]) - {-1}), len(set(peer["labels"]) - {-1})
        exact = same_clusters(got["labels"], peer["labels"])
        return (f"{n_got} clusters as the peer" + (", labels equal up to numbering" if exact else ", borders differ")
                if same_noise and n_got == n_peer else f"differs: {n_got} clusters, the peer {n_peer}")
    ok = got["inertia"] <= peer["inertia"] * 1.05 + 1e-9
    return f"inertia {got['inertia']:.6g}, the peer {peer['inertia']:.6g}" + ("" if ok else " (worse)")


def run_cluster(module_dir, engine, case, limit):
    env = dict(os.environ)
    if module_dir:
        env["PYTHONPATH"] = module_dir
    try:
        r = subprocess.run([sys.executable, "-c", CLUSTER_CODE, json.dumps([engine, case])], capture_output=True,
                           text=True, env=env, timeout=limit)
    except subprocess.TimeoutExpired:
        return None, None
    if r.returncode:
        raise SystemExit(r.stderr)
    return json.loads(r.stdout)


def cluster_section(here_dir, other_dir, limit):
    engines = [("korvanth", here_dir)] + ([("other", other_dir)] if other_dir else []) + [("sklearn", None)]
    for name, kind, n, d, extra, settings, rounds in CLUSTER_CASES:
        times = {e: [] for e, _ in engines}
        answers = {}
        for r in range(rounds):
            for e, where in engines[r % len(engines):] + engines[:r % len(engines)]:
                if None in times[e]:
                    continue  # past the limit once: not timed again
                secs, got = run_cluster(where, "sklearn" if e == "sklearn" else "korvanth",
                                        [kind, n, d, extra, settings], limit)
                times[e].append(secs)
                if got is not None:
                    answers[e] = got
        shown = lambda ts: f"> {limit:.0f}" if None in ts else f"{min(ts):.3f}"  # noqa: E731
        line = f"{name:48s}" + "".join(f" {e} {shown(times[e]):>8s} s" for e, _ in engines)
        peer = answers.get("sklearn")
        for e, _ in engines[:-1]:
            if e in answers:
                line += f"   {e}: {check_cluster(kind, settings, answers[e], peer)}"
        print(line, flush=True)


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
    ap.add_argument("--clusters", action="store_true", help="only the clustering cases")
    args = ap.parse_args()
    here_dir = os.path.dirname(os.path.abspath(korvanth.__file__))
    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    for case in [] if args.clusters else CASES:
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
    print("clustering beside scikit-learn (best of the rounds)")
    cluster_section(here_dir, os.path.abspath(args.other) if args.other else None, args.limit)


if __name__ == "__main__":
    main()
