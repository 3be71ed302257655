"""Model registry: the cost of one save as the registry grows, against SQLite
(one INSERT committed per save, synchronous=FULL) and against rewriting every
model into one JSON file per save, flushed and renamed (what a registry that
keeps its models inside its index pays).

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_registry.py [folder]
With "move [records] [folder]" first, it times instead the first load of an
index of the older layout (records inside it, 100,000 by default, about 240
bytes each), which moves every record to a file of its own.
The folder (default: a fresh one under the system's temporary folder) should
sit on the disk whose flushes you want to count. Each model carries a 26 KB
payload, so 1,000 stored models are 26 MB.
"""
import json
import os
import sqlite3
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from _timing import timed  # noqa: E402

PAYLOAD = "w" * 26_000
LEVELS = [0, 100, 300, 1000]
REPS = 15


def move_older_index(records, folder):
    base = tempfile.mkdtemp(prefix="korv-bench-move-", dir=folder)
    reg = os.path.join(base, "reg")
    os.makedirs(reg)
    os.environ["KORVANTH_REGISTRY_DIR"] = reg
    import korvanth

    per_name = 10
    entries = {}
    for i in range(records):
        name = f"model-{i // per_name:06d}"
        entries.setdefault(name, []).append({
            "name": name, "version": i % per_name + 1, "kind": "ridge", "created_ms": 1700000000000 + i,
            "metrics": {"r2": 0.5 + (i % 100) / 1000}, "params": {"alpha": "0.1", "fit_intercept": "true"},
            "payload": json.dumps({"coef": [0.125 * (i % 7), -0.5, 2.25], "intercept": i % 13}) + " " * 60,
            "tags": ["bench", "older"]})
    text = json.dumps({"entries": entries}, separators=(",", ":"))
    with open(os.path.join(reg, "index.json"), "w") as f:
        f.write(text)
    last = f"model-{(records - 1) // per_name:06d}"
    t0 = time.perf_counter()
    out = korvanth._korv_call("ml_load_model", json.dumps({"name": last}))
    took = time.perf_counter() - t0
    assert '"found":true' in out, out
    files = len(os.listdir(os.path.join(reg, "models")))
    assert files == records, files
    print(f"folder {base}; load average {os.getloadavg()[0]:.1f}")
    print(f"moved {records} records ({len(text) / 1e6:.1f} MB of index) to {files} files in one load: {took:.2f} s")


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "move":
        records = int(sys.argv[2]) if len(sys.argv) > 2 else 100_000
        return move_older_index(records, sys.argv[3] if len(sys.argv) > 3 else None)
    base = tempfile.mkdtemp(prefix="korv-bench-reg-", dir=sys.argv[1] if len(sys.argv) > 1 else None)
    os.environ["KORVANTH_REGISTRY_DIR"] = os.path.join(base, "reg")
    import korvanth  # the registry folder is read from the environment at each call

    request = json.dumps({"name": "m", "kind": "ridge", "payload": PAYLOAD, "metrics": {"r2": 0.9}})

    def korv_save():
        out = korvanth._korv_call("ml_save_model", request)
        assert '"version"' in out, out

    db = sqlite3.connect(os.path.join(base, "peer.sqlite"), isolation_level=None)
    db.execute("PRAGMA synchronous=FULL")
    db.execute("CREATE TABLE models (name TEXT, version INTEGER, kind TEXT, payload TEXT)")
    count = [0]

    def sqlite_save():
        count[0] += 1
        db.execute("BEGIN")
        db.execute("INSERT INTO models VALUES (?, ?, ?, ?)", ("m", count[0], "ridge", PAYLOAD))
        db.execute("COMMIT")

    whole = []
    whole_path = os.path.join(base, "whole.json")

    def whole_file_save():
        whole.append({"name": "m", "version": len(whole) + 1, "kind": "ridge", "payload": PAYLOAD})
        tmp = whole_path + ".tmp"
        with open(tmp, "w") as f:
            f.write(json.dumps({"entries": {"m": whole}}))
            f.flush()
            os.fsync(f.fileno())
        os.rename(tmp, whole_path)
        fd = os.open(base, os.O_RDONLY)
        os.fsync(fd)
        os.close(fd)

    def load_latest():
        out = korvanth._korv_call("ml_load_model", '{"name":"m"}')
        assert '"found":true' in out

    print(f"folder {base}; load average {os.getloadavg()[0]:.1f}; one save, median of {REPS}, in ms")
    print(f"{'stored models':>14} {'korvanth':>10} {'SQLite':>10} {'whole file':>11} {'korvanth load':>14}")
    stored = 0
    for level in LEVELS:
        while stored < level:
            korv_save()
            sqlite_save()
            whole_file_save()
            stored += 1
        k = timed(korv_save, REPS) * 1e3
        s = timed(sqlite_save, REPS) * 1e3
        w = timed(whole_file_save, REPS) * 1e3
        ld = timed(load_latest, REPS) * 1e3
        print(f"{stored:>14} {k:>10.2f} {s:>10.2f} {w:>11.2f} {ld:>14.2f}")
        stored += REPS


if __name__ == "__main__":
    main()
