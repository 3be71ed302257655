"""Python threads that draw, fit and reduce at once: the engine works without
the interpreter lock, so what each thread gets must be what one thread alone
gets, and the chart defaults a thread sets stay its own."""
import json
import math
import re
import threading

import pytest

import korvanth

THREADS = 4
ROUNDS = 3


def payload(**kw):
    return json.dumps(kw)


N = 30_000  # the bar page passes the size from which pages are written into their str
CALLS = [
    ("bar", payload(labels=[f"c{i}" for i in range(N)], values=[(i * 7919 % 1000) / 10 for i in range(N)])),
    # Drawn on a canvas, whose number is counted across the process too.
    ("line", payload(labels=[f"x{i}" for i in range(N)], values=[math.sin(i / 50) for i in range(N)], title="wave")),
    ("pie", payload(labels=["a", "b", "c", "d"], values=[4, 3, 2, 1])),
    ("heatmap", payload(matrix=[[(r * 31 + c * 17) % 11 for c in range(40)] for r in range(40)])),
    ("histogram", payload(values=[(i * 37 % 1001) / 7 for i in range(N)], bins=30)),
    ("treemap", payload(labels=[f"t{i}" for i in range(300)], values=[1 + i % 17 for i in range(300)])),
    # Pages whose head is written before their id is taken: a thread that
    # takes the id meanwhile must not leave the head and tail apart.
    ("bullet", payload(labels=[f"b{i}" for i in range(N)], values=[i % 90 for i in range(N)],
                       targets=[50] * N, variant="progress")),
    ("slope", payload(labels=[f"s{i}" for i in range(300)], left=[i % 13 for i in range(300)],
                      right=[i % 7 for i in range(300)], sort_order="desc",
                      hover_json=json.dumps([{"title": f"h{i}"} for i in range(300)]))),
    ("heatmap", payload(labels=[f"r{i}" for i in range(30)], values=[(i * 7) % 23 for i in range(30 * 24)],
                        variant="polar")),
    ("lollipop", payload(labels=[f"l{i}" for i in range(N)], values=[i % 90 for i in range(N)], variant="cleveland")),
    # A background taken into the head before the page is written.
    ("pie", payload(labels=[f"p{i}" for i in range(N)], values=[1 + i % 9 for i in range(N)], background="#0f172a")),
    ("ml_kmeans_fit_predict", payload(data=[[(i * 13 % 97) / 9, (i * 29 % 89) / 7] for i in range(3000)], k=4)),
    ("ml_fit_transform", payload(name="StandardScaler", x=[[i % 7, i * 0.5, (i * 11) % 5] for i in range(5000)])),
]


def same_page(page):
    """The page with its process-wide page and canvas numbers written as N:
    ids are counted across the process, so threads take theirs in any order."""
    for prefix in ("zkp", "zkcv"):
        m = re.search(r'id="' + prefix + r'(\d+)"', page)
        if m:
            page = re.sub(r"(zk[a-z]+)" + m.group(1) + r"(?!\d)", r"\1N", page)
    return page


def at_once(work):
    """work(thread index) on THREADS threads started together; their results
    in thread order, re-raising the first failure."""
    gate = threading.Barrier(THREADS)
    out, errors = [None] * THREADS, []

    def run(i):
        try:
            gate.wait()
            out[i] = work(i)
        except BaseException as e:  # noqa: B902 - the fault class derives from BaseException
            errors.append(e)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(THREADS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if errors:
        raise errors[0]
    return out


@pytest.fixture(autouse=True)
def clean_defaults():
    korvanth._reset_config()
    korvanth._reset_theme()
    yield
    korvanth._reset_config()
    korvanth._reset_theme()


def test_pages_drawn_at_once_are_the_pages_of_one_thread():
    alone = [same_page(korvanth._korv_call(name, text)) for name, text in CALLS]

    def draw(i):
        # Every thread walks the calls from its own starting point, so
        # different calls overlap as well as the same one.
        order = list(range(i, len(CALLS))) + list(range(i))
        return [(k, same_page(korvanth._korv_call(*CALLS[k]))) for _ in range(ROUNDS) for k in order]

    for pages in at_once(draw):
        for k, page in pages:
            assert page == alone[k], CALLS[k][0]


# (defaults a thread sets, what its pages then carry)
DEFAULTS = [
    (lambda: korvanth.theme("dark"), "#0f172a"),
    (lambda: korvanth.config(background="#123456"), "#123456"),
    (lambda: korvanth._set_global_background("#654321"), "#654321"),
    (lambda: None, None),
]
BAR = payload(labels=["a", "b", "c"], values=[3, 1, 2], title="T")


def test_each_thread_keeps_its_own_chart_defaults():
    def page_with(i):
        DEFAULTS[i][0]()
        return same_page(korvanth._korv_call("bar", BAR))

    # What each setting gives on a thread of its own, one after another.
    alone = [at_once_one(page_with, i) for i in range(THREADS)]
    for (_, colour), page in zip(DEFAULTS, alone):
        if colour:
            assert colour in page
    assert len(set(alone)) == THREADS

    def draw(i):
        DEFAULTS[i][0]()
        return [same_page(korvanth._korv_call("bar", BAR)) for _ in range(50)]

    for i, pages in enumerate(at_once(draw)):
        assert set(pages) == {alone[i]}, DEFAULTS[i][1]
    # This thread set nothing: its pages carry no thread's background.
    here = same_page(korvanth._korv_call("bar", BAR))
    assert here == alone[DEFAULTS.index(DEFAULTS[-1])]


def at_once_one(work, i):
    out = []
    t = threading.Thread(target=lambda: out.append(work(i)))
    t.start()
    t.join()
    return out[0]


ROWS = 200_000
FRAME_OPS = [
    ("sort", lambda f: f.sort_values("a").to_json()),
    ("groupby", lambda f: f.groupby("k").sum().to_json()),
    ("filter", lambda f: f.filter_gt("a", 0.5).to_json()),
    ("sum", lambda f: f.sum("b")),
    ("join", lambda f: f.merge(f.select(["k", "b"]).head(30), "k").to_json()),
]


def test_frame_kernels_on_one_frame_from_many_threads():
    frame = korvanth.KorvDFrame({
        "k": [f"k{i % 30}" for i in range(ROWS)],
        "a": [(i * 7919 % 10007) / 10007 for i in range(ROWS)],
        "b": [float(i % 101) for i in range(ROWS)],
    })
    alone = {name: op(frame) for name, op in FRAME_OPS}

    def run(i):
        order = FRAME_OPS[i:] + FRAME_OPS[:i]
        return [(name, op(frame)) for _ in range(2) for name, op in order]

    for results in at_once(run):
        for name, got in results:
            assert got == alone[name], name


def test_chart_state_replaced_while_other_threads_edit_it():
    """__setstate__ borrows the chart alone: while another thread's method
    holds it, the replacement is refused, never made under the reader."""
    big = korvanth._korv_call("bar", CALLS[0][1])
    small = korvanth._korv_call("bar", BAR)
    chart = korvanth.Chart(big)

    def edited_after(state):
        c = korvanth.Chart(big)
        c.__setstate__(state)
        return c.title_color("#ff0000").html

    edited = {chart.title_color("#ff0000").html, edited_after(big), edited_after(small)}
    refused = []

    def work(i):
        if i == 0:
            for k in range(200):
                try:
                    chart.__setstate__(small if k % 2 else big)
                except RuntimeError as e:
                    refused.append(str(e))
            return None
        return [chart.title_color("#ff0000").html for _ in range(20)]

    for pages in at_once(work)[1:]:
        assert set(pages) <= edited
    assert set(refused) <= {"Already borrowed"}


# A child forked right after its parent's pool ran: its loops once waited for
# good on a pool thread the fork left behind (multiprocessing forks so by
# default). Each child times out on its own, so a hang fails, never stalls.
FORKED = r'''
import os, signal, threading, korvanth as k
df = k.KorvDFrame({"a": [float(i % 97) for i in range(300000)], "t": [1.6e9 + 3600.0 * i for i in range(300000)]})
stop = False


def busy():  # the pool at work while the process forks, as in a served app
    while not stop:
        df.describe()


hung = 0
for forked_while_busy in (False, True):
    t = threading.Thread(target=busy) if forked_while_busy else None
    if t:
        t.start()
    for _ in range(30):
        df.describe()
        pid = os.fork()
        if pid == 0:
            signal.alarm(30)
            df.dt_weekday("t")
            df.describe()
            os._exit(0)
        _, status = os.waitpid(pid, 0)
        hung += status != 0
    stop = True
    if t:
        t.join()
print(hung)
'''


def test_a_child_forked_after_the_pool_ran_runs_its_loops():
    import subprocess
    import sys
    p = subprocess.run([sys.executable, "-c", FORKED], capture_output=True, text=True, timeout=900)
    assert p.returncode == 0, p.stderr[-2000:]
    assert p.stdout.strip() == "0", "children that did not finish: " + p.stdout
