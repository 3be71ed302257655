"""The SGD regressor from 100,000 rows (its full-batch road) beside
scikit-learn's SGDRegressor, in one run: held-out R^2 of both and the time of
each. The squared error goes through _korv_call on a request text made
beforehand (the call alone is timed, its JSON reading included); the Huber
and epsilon-insensitive losses, which no operation reaches, go through
build/bench/bench_sgd_fit on the same rows (the fit alone is timed). Each
answer is checked against the peer's before anything is timed: an R^2 more
than --r2-tol away stops the run.

Run by hand after a build (needs python3-sklearn):
    PYTHONPATH=build/python /usr/bin/python3 bench/bench_sgd_batch.py [--rows 100000,1000000] [--reps 3]
Data: y = X.beta + 0.1 noise, beta = (1, -2, 0.5, 3, 0), normal columns.
(Off-centre or ill-scaled columns send the peer's steps off; the tests hold
our fit to the closed form there.)
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

import numpy as np

import korvanth

from bench_ml_ops import best_in_turn  # noqa: E402  (the same turns as the operations bench)

LOSSES = {0: "squared_error", 1: "huber", 2: "epsilon_insensitive"}
FIT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "bench", "bench_sgd_fit")


def rows(n, g):
    x = g.normal(size=(n, 5))
    return x, x @ np.array([1.0, -2.0, 0.5, 3.0, 0.0]) + 0.1 * g.normal(size=n)


def r2(truth, pred):
    return 1 - np.sum((truth - pred) ** 2) / np.sum((truth - truth.mean()) ** 2)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rows", default="100000,1000000")
    ap.add_argument("--reps", type=int, default=3)
    ap.add_argument("--r2-tol", type=float, default=1e-3)
    a = ap.parse_args()
    from sklearn.linear_model import SGDRegressor
    print(f"load average {' '.join(f'{v:.1f}' for v in os.getloadavg())}, 5 columns")
    print(f"{'loss':<20} {'rows':>8} {'ours R2':>10} {'peer R2':>10} {'ours s':>8} {'peer s':>8} {'ratio':>7}  timed")
    for n in (int(r) for r in a.rows.split(",")):
        g = np.random.default_rng(0)
        x, y = rows(n, g)
        xt, yt = rows(20000, g)
        text = json.dumps(dict(x_train=x.tolist(), y_train=y.tolist(), x_test=xt.tolist()))
        with tempfile.NamedTemporaryFile(suffix=".bin", delete=False) as f:
            np.array(x.shape, dtype="<u8").tofile(f)
            x.astype("<f8").tofile(f)
            y.astype("<f8").tofile(f)
            path = f.name
        try:
            for code, loss in LOSSES.items():
                # Our epoch loss for the squared error is r^2, theirs r^2 / 2: their tol is halved for the same stop.
                def peer():
                    return SGDRegressor(loss=loss, alpha=1e-4, tol=5e-4 if code == 0 else 1e-3, eta0=0.01,
                                        power_t=0.25, epsilon=0.1, shuffle=False).fit(x, y)
                theirs = r2(yt, peer().predict(xt))
                if code == 0:
                    reply = json.loads(korvanth._korv_call("ml_sgd_regressor", text))
                    ours = r2(yt, np.array(reply["predictions"]))
                    t_ours, t_peer = best_in_turn([lambda: korvanth._korv_call("ml_sgd_regressor", text), peer],
                                                  a.reps)
                    what = "call"
                else:
                    out = subprocess.run([FIT, path, str(code), str(a.reps)], capture_output=True, text=True,
                                         check=True).stdout.split()
                    coef = np.array([float(v) for v in out[3:]])
                    ours = r2(yt, xt @ coef + float(out[2]))
                    t_ours = float(out[0])
                    t_peer = best_in_turn([peer], a.reps)[0]
                    what = "fit"
                if not abs(ours - theirs) <= a.r2_tol:
                    raise SystemExit(f"{loss} at {n} rows: R^2 {ours:.6f} against the peer's {theirs:.6f}")
                print(f"{loss:<20} {n:>8} {ours:>10.6f} {theirs:>10.6f} {t_ours:>8.3f} {t_peer:>8.3f} "
                      f"{t_peer / t_ours:>6.2f}x  {what}", flush=True)
        finally:
            os.unlink(path)
    print(f"load average {' '.join(f'{v:.1f}' for v in os.getloadavg())}")


if __name__ == "__main__":
    sys.exit(main())
