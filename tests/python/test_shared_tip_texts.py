"""A series name or axis title every mark's card shows is written once in the
page, however many marks there are: a 20,000-character one costs its length
once, in bytes and in working memory, in every build. Peaks are read from a
child interpreter of each build."""
import json
import os
import subprocess
import sys

import pytest

import earlier_kit
import korvanth

HERE = os.path.dirname(os.path.abspath(__file__))
BUILDS = ["current"] + list(earlier_kit.FILES)
NAME = 20000
ROWS = 10000

# Run in the child: it forks once the module is in, and the fork, whose peak
# starts at what it holds then (not at what its parent once held, as a
# process started by exec does), draws the page and reads its peak.
CHILD = """
import json, os, resource, sys
import korvanth
call, payload = json.loads(sys.stdin.read())
body = json.dumps(payload)
r, w = os.pipe()
pid = os.fork()
if pid == 0:
    os.close(r)
    base = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    page = korvanth._korv_call(call, body)
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - base
    with os.fdopen(w, "w") as f:
        json.dump({"peak_mb": peak / 1024, "page": page}, f)
    os._exit(0)
os.close(w)
with os.fdopen(r) as f:
    out = f.read()
_, status = os.waitpid(pid, 0)
assert status == 0, status
print(out)
"""


def module_dir(build):
    if build == "current":
        return os.path.dirname(os.path.abspath(korvanth.__file__))
    return earlier_kit.module_dir(build)


def dumbbell_payload(variant):
    labels = [f"R{i}" for i in range(ROWS)]
    return {"title": "Change", "labels": labels, "start": [float(i % 97) for i in range(ROWS)],
            "end": [float((i * 7) % 89) for i in range(ROWS)], "series_name_start": "Before",
            "series_name_end": "After", "variant": variant}


def web_payload(variant, rows=ROWS * 4 // 5):
    # (10,000 points of the radial web come to the page's size budget: a long
    # name would cut the page, not cost its length)
    return {"title": "Services", "labels": [f"s{i}" for i in range(rows)],
            "categories": [("core", "data", "edge")[i % 3] for i in range(rows)],
            "x": [float(1 + i % 500) for i in range(rows)], "y": [float(i % 37) / 4 for i in range(rows)],
            "sizes": [float(i % 60) for i in range(rows)], "x_label": "Latency", "y_label": "Load",
            "z_label": "Calls", "variant": variant}


def cases():
    table = json.loads(korvanth._params_json())
    for v in table["dumbbell"]:
        yield pytest.param("dumbbell", dumbbell_payload(v), ("series_name_start",), id=f"dumbbell/{v}/start")
        yield pytest.param("dumbbell", dumbbell_payload(v), ("series_name_start", "series_name_end"),
                           id=f"dumbbell/{v}/both")
    for v in table["plot_web"]:
        yield pytest.param("plot_web", web_payload(v), ("y_label",), id=f"plot_web/{v}/y")
        yield pytest.param("plot_web", web_payload(v), ("x_label", "y_label", "z_label"), id=f"plot_web/{v}/all")


def pages_and_peaks(build, call, payloads):
    """{"peak_mb", "page"} of each payload, each call in a child of its own."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([module_dir(build), HERE]))
    out = []
    for payload in payloads:
        p = subprocess.run([sys.executable, "-c", CHILD], input=json.dumps([call, payload]), capture_output=True,
                           text=True, env=env, timeout=600)
        assert p.returncode == 0, p.stderr[-400:]
        out.append(json.loads(p.stdout.strip().splitlines()[-1]))
    return out


@pytest.mark.parametrize("build", BUILDS)
@pytest.mark.parametrize("call,short,keys", cases())
def test_a_long_name_costs_its_length_once(build, call, short, keys):
    def named(n):
        # Unescaped letters, so that the page holds a name at its own length.
        return dict(short, **{k: (short[k] * n)[:n] for k in keys})
    half, grown = named(NAME // 2), named(NAME)
    small, middle, large = pages_and_peaks(build, call, [short, half, grown])
    # Once for the cards (none where no card names it), and an axis title
    # once more on its axis.
    for k in keys:
        assert large["page"].count(grown[k]) <= 2, (k, build)
    # Each name in its card text and its few fixed places, never once a mark:
    # doubling the names adds a few times their length.
    extra = len(large["page"]) - len(middle["page"])
    assert extra < 3 * (NAME - NAME // 2) * len(keys), (build, extra)
    payload_mb = len(json.dumps(grown)) / 2**20
    assert large["peak_mb"] < small["peak_mb"] + 10 * payload_mb + 16, (build, small["peak_mb"], large["peak_mb"])
