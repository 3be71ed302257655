"""Saves to a path that is already something: a device node (one that
takes the write, one that refuses it), a FIFO, a symbolic link (to a file,
or dangling) or a socket. The save writes through the device or FIFO, writes
the link's target and leaves the link a link, and refuses the socket; it
never puts a regular file in the special file's place."""
import ctypes
import os
import shutil
import signal
import socket
import stat
import subprocess
import sys
import time

import pytest

import earlier_kit
import korvanth
from korvanth import Canvas, Chart, KorvDFrame
from save_targets_kit import TARGETS, expected

LIB = ctypes.CDLL(korvanth.__file__)
LIB.korv_html_export_create.restype = ctypes.c_void_p
LIB.korv_html_export_create.argtypes = [ctypes.c_int32, ctypes.c_int32, ctypes.c_char_p, ctypes.c_uint8]
LIB.korv_html_export_save.restype = ctypes.c_bool
LIB.korv_html_export_save.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
LIB.korv_html_export_free.argtypes = [ctypes.c_void_p]

# More than a pipe holds, so a FIFO's reader must drain it while the save writes.
BIG = 300_000


def big_chart():
    c = Chart()
    c.__setstate__("<p>" + "x" * BIG + "</p><svg><g>" + "y" * BIG + "</g></svg>")
    return c


def big_canvas():
    c = Canvas(40, 30)
    c.text("z" * BIG, 1, 1, name="t")
    return c


CHART = big_chart()
CANVAS = big_canvas()
FRAME = KorvDFrame({"n": [float(i) for i in range(40_000)], "s": ["row %d" % i for i in range(40_000)]})


def c_export(path):
    h = LIB.korv_html_export_create(800, 600, b"t", 0)
    try:
        if not LIB.korv_html_export_save(h, path.encode()):
            raise OSError("korv_html_export_save refused " + path)
    finally:
        LIB.korv_html_export_free(h)


WRITERS = {
    **{name: getattr(CHART, name)
       for name in ("save", "save_html", "write", "export_html", "save_svg", "write_svg", "export_svg", "svg_export")},
    "Canvas.save": CANVAS.save,
    "KorvDFrame.to_csv": FRAME.to_csv,
    "_alias_save": korvanth._alias_save,
    "korv_html_export_save": c_export,
}


@pytest.fixture(autouse=True)
def no_browser(monkeypatch):
    # The SVG writers keep the page's own SVG: no browser draws it.
    monkeypatch.setenv("KORV_CHROMIUM", "/nonexistent/chromium")


@pytest.mark.parametrize("target", TARGETS)
@pytest.mark.parametrize("writer", WRITERS)
def test_a_save_never_replaces_what_the_path_is(tmp_path, writer, target):
    if "device" in target and os.geteuid() != 0:
        pytest.skip("making a device node needs root")
    write = WRITERS[writer]
    want = expected(tmp_path, write)
    TARGETS[target](tmp_path, write, want)


def test_a_loop_of_links_is_refused(tmp_path):
    os.symlink("b", tmp_path / "a")
    os.symlink("a", tmp_path / "b")
    with pytest.raises(OSError, match="symbolic links"):
        CHART.save(str(tmp_path / "a"))
    assert os.readlink(tmp_path / "a") == "b" and os.readlink(tmp_path / "b") == "a"


EARLIER = """
import os, pathlib, tempfile
import pytest
import korvanth
from save_targets_kit import TARGETS, expected
c = korvanth.Chart()
c.__setstate__("<p>" + "x" * 300000 + "</p><svg><g>" + "y" * 300000 + "</g></svg>")
writers = [getattr(c, n) for n in ("save", "save_html", "write", "export_html",
                                   "save_svg", "write_svg", "export_svg", "svg_export")]
writers.append(korvanth._alias_save)
for write in writers:
    for name, check in TARGETS.items():
        if "device" in name and os.geteuid() != 0:
            continue
        with tempfile.TemporaryDirectory() as d:
            try:
                check(pathlib.Path(d), write, expected(pathlib.Path(d), write))
            except pytest.skip.Exception:
                pass
print("checked", len(writers))
"""


@pytest.mark.parametrize("which", earlier_kit.FILES)
def test_the_earlier_build_saves_the_same_way(which):
    out, err, code = earlier_kit.run(EARLIER, which)
    assert code == 0, err
    assert out == "checked 9\n"


WAITING_SAVES = {
    "save": "c = korvanth.Chart()\nc.__setstate__('<p>page</p>')\nc.save(sys.argv[1])",
    "Canvas.save": "korvanth.Canvas(2, 2).save(sys.argv[1])",
    "KorvDFrame.to_csv": "korvanth.KorvDFrame({'x': [1.0]}).to_csv(sys.argv[1])",
    "_alias_save": "korvanth._alias_save(sys.argv[1])",
}

WAITER = """
import signal, sys
import korvanth
# Started with Ctrl+C ignored (a background job), Python installs no handler of its own.
signal.signal(signal.SIGINT, signal.default_int_handler)
signal.signal(signal.SIGUSR1, lambda *a: print("handled", flush=True))
print("saving", flush=True)
{save}
print("saved", flush=True)
"""


def wait_until(cond, what):
    deadline = time.monotonic() + 60
    while not cond():
        assert time.monotonic() < deadline, what
        time.sleep(0.02)


def start_save(code, fifo, *args, env=None):
    """A child interpreter running code, a save to fifo, once it says it saves."""
    p = subprocess.Popen([sys.executable, "-c", code, str(fifo), *args], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True, env=env)
    assert p.stdout.readline() == "saving\n"
    return p


def ended_by_ctrl_c(p, fifo):
    """Ctrl+C to the save in p: it ends with KeyboardInterrupt, having
    written nothing, and the FIFO is left a FIFO."""
    p.send_signal(signal.SIGINT)
    out, err = p.communicate(timeout=60)
    assert out == "" and p.returncode == -signal.SIGINT and "KeyboardInterrupt" in err, (p.returncode, err)
    assert stat.S_ISFIFO(os.lstat(fifo).st_mode)


@pytest.mark.parametrize("writer", WAITING_SAVES)
def test_a_save_waiting_for_a_fifo_reader_answers_signals(tmp_path, writer):
    # With no reader yet the save waits, as any writer of a FIFO does; a
    # signal whose handler returns leaves it waiting, Ctrl+C ends it.
    fifo = tmp_path / "pipe"
    os.mkfifo(fifo)
    p = start_save(WAITER.format(save=WAITING_SAVES[writer]), fifo)
    try:
        def waiting():
            assert p.poll() is None, p.communicate()  # the save returned without a reader
            return open(f"/proc/{p.pid}/wchan").read() == "wait_for_partner"
        wait_until(waiting, "the save never waited for a reader")
        p.send_signal(signal.SIGUSR1)
        assert p.stdout.readline() == "handled\n"
        wait_until(waiting, "the save stopped waiting after a handled signal")
        ended_by_ctrl_c(p, fifo)
    finally:
        p.kill()
        p.wait()


# The writers of a picture the browser draws first: Ctrl+C during the draw
# ends the save there. It was taken by the draw's wait and never said: the
# save then waited for a FIFO's reader that no second Ctrl+C had come to cut.
DRAWN_SAVES = ("save_svg", "write_svg", "export_svg", "svg_export", "export_png")

DRAWING = """
import signal, sys
import korvanth
signal.signal(signal.SIGINT, signal.default_int_handler)
c = korvanth.Chart(korvanth._korv_call("bar", '{"labels": ["a", "b"], "values": [1, 2]}'))
print("saving", flush=True)
getattr(c, sys.argv[2])(sys.argv[1])
print("saved", flush=True)
"""


def browsers_of(pid):
    """The processes pid started that run a headless browser."""
    with open(f"/proc/{pid}/task/{pid}/children") as f:
        kids = [int(c) for c in f.read().split()]
    out = []
    for kid in kids:
        try:
            with open(f"/proc/{kid}/cmdline", "rb") as f:
                if b"--headless" in f.read():
                    out.append(kid)
        except OSError:
            pass
    return out


@pytest.mark.parametrize("writer", DRAWN_SAVES)
def test_ctrl_c_while_the_browser_draws_ends_the_save(tmp_path, writer):
    if writer == "export_png":
        pytest.importorskip("cairosvg")
    if not shutil.which("chromium"):
        pytest.skip("no browser draws the picture")
    fifo = tmp_path / "pipe"
    os.mkfifo(fifo)
    p = start_save(DRAWING, fifo, writer, env={k: v for k, v in os.environ.items() if k != "KORV_CHROMIUM"})
    try:
        def drawing():
            assert p.poll() is None, p.communicate()
            return browsers_of(p.pid) != []
        wait_until(drawing, "no browser was started")
        browsers = browsers_of(p.pid)
        ended_by_ctrl_c(p, fifo)
    finally:
        p.kill()
        p.wait()
    # the browser's whole group went with the save
    assert not any(os.path.exists(f"/proc/{b}") and open(f"/proc/{b}/stat").read().split()[2] != "Z"
                   for b in browsers)


def failed_saves():
    """Paths a save cannot write, each with the cause its error must give."""
    return {
        "missing folder": (lambda d: str(d / "gone" / "c.out"), "No such file or directory"),
        "folder": (lambda d: str(d), "Is a directory"),
        "full device": (lambda d: "/dev/full", "No space left on device"),
        "socket": (socket_at, "socket"),
        "loop of links": (link_loop, "Too many levels of symbolic links"),
        "file as parent": (file_as_parent, "Not a directory"),
    }


def file_as_parent(d):
    (d / "plain").write_text("x")
    return str(d / "plain" / "c.out")


def socket_at(d):
    s = socket.socket(socket.AF_UNIX)
    s.bind(str(d / "sock"))
    s.close()
    return str(d / "sock")


def link_loop(d):
    os.symlink("b", d / "a")
    os.symlink("a", d / "b")
    return str(d / "a")


CHART_SAVES = ("save", "save_html", "write", "export_html", "save_svg", "write_svg", "export_svg", "svg_export",
               "export_png")


@pytest.mark.parametrize("target", failed_saves())
@pytest.mark.parametrize("name", CHART_SAVES)
def test_a_failed_save_names_its_path_and_the_cause(tmp_path, name, target):
    if name == "export_png":
        pytest.importorskip("cairosvg")
    make, cause = failed_saves()[target]
    path = make(tmp_path)
    chart = Chart()
    chart.__setstate__('<p>c</p><svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="5" '
                       'height="5"/></svg>')
    with pytest.raises(OSError) as e:
        getattr(chart, name)(path)
    assert f"cannot write '{path}': " in str(e.value) and cause in str(e.value), str(e.value)


# ---- what killed saves leave behind -------------------------------------------

KILLED = """
import sys
import korvanth
c = korvanth.Chart()
c.__setstate__("<p>" + "k" * (64 << 20) + "</p>")
print("saving", flush=True)
c.save(sys.argv[1])
"""


def temps_of(folder, name):
    return sorted(n for n in os.listdir(folder) if n.startswith(name + ".tmp"))


def killed_save(target):
    """Kills a large save to target once its temporary file is there; the
    name of what it left behind."""
    for _ in range(5):  # a kill that lands after the rename leaves nothing
        p = subprocess.Popen([sys.executable, "-c", KILLED, str(target)], stdout=subprocess.PIPE, text=True)
        try:
            assert p.stdout.readline() == "saving\n"
            wait_until(lambda: temps_of(target.parent, target.name) or p.poll() is not None, "no save began")
            p.kill()
        finally:
            p.kill()
            p.wait()
        left = temps_of(target.parent, target.name)
        if left:
            assert left == [f"{target.name}.tmp{p.pid}.0"], left
            return left[0]
        target.unlink()
    pytest.fail("every kill landed after its save had ended")


def dead_pid():
    p = subprocess.run([sys.executable, "-c", "import os; print(os.getpid())"], capture_output=True, text=True)
    return int(p.stdout)


NEXT_SAVES = {
    "save": CHART.save,
    "export_svg": CHART.export_svg,
    "Canvas.save": CANVAS.save,
    "KorvDFrame.to_csv": FRAME.to_csv,
    "_alias_save": korvanth._alias_save,
}


@pytest.mark.parametrize("writer", NEXT_SAVES)
def test_the_next_save_removes_what_a_killed_save_left_and_only_that(tmp_path, writer):
    target = tmp_path / "out"
    dead = killed_save(target)
    live = subprocess.Popen([sys.executable, "-c", "import time; time.sleep(600)"])
    try:
        kept = [f"out.tmp{live.pid}.3",  # a save still under way
                f"other.tmp{dead_pid()}.0",  # another file's
                f"out.tmp{os.getpid()}.7"]  # this process's own
        for name in kept:
            (tmp_path / name).write_bytes(b"partial")
        (tmp_path / f"out.tmp{dead_pid()}.12").write_bytes(b"partial")
        NEXT_SAVES[writer](str(target))
        assert sorted(n for n in os.listdir(tmp_path) if ".tmp" in n) == sorted(kept)
        assert dead not in os.listdir(tmp_path)
        assert target.read_bytes() == expected(tmp_path, NEXT_SAVES[writer])
    finally:
        live.kill()
        live.wait()


EARLIER_LEFT = """
import os, sys
import korvanth
folder, dead = sys.argv[1], sys.argv[2]
open(os.path.join(folder, "out.tmp%s.0" % dead), "w").write("partial")
open(os.path.join(folder, "out.tmp%d.0" % os.getppid()), "w").write("partial")
c = korvanth.Chart()
c.__setstate__("<p>page</p>")
c.save(os.path.join(folder, "out"))
print(sorted(os.listdir(folder)))
"""


@pytest.mark.parametrize("which", earlier_kit.FILES)
def test_the_earlier_build_removes_what_dead_saves_left(tmp_path, which):
    dead = dead_pid()
    args = f"import sys\nsys.argv[1:] = [{str(tmp_path)!r}, '{dead}']\n"
    out, err, code = earlier_kit.run(args + EARLIER_LEFT, which)
    assert code == 0, err
    assert out == repr(sorted(["out", "out.tmp%d.0" % os.getpid()])) + "\n"


STORE_SAVES = {
    "Canvas.save": lambda p: Canvas(2, 2).save(p),
    "KorvDFrame.to_csv": lambda p: KorvDFrame({"x": [1.0]}).to_csv(p),
    "_alias_save": korvanth._alias_save,
}


@pytest.mark.parametrize("target", ["full device", "folder", "socket", "file as parent"])
@pytest.mark.parametrize("writer", STORE_SAVES)
def test_every_failed_save_names_its_path_and_the_cause(tmp_path, writer, target):
    make, cause = failed_saves()[target]
    path = make(tmp_path)
    with pytest.raises(OSError) as e:
        STORE_SAVES[writer](path)
    # A canvas makes its folder first, and says so when it cannot.
    lead = "cannot create directory for" if writer == "Canvas.save" and target == "file as parent" else "cannot write"
    assert f"{lead} '{path}': " in str(e.value) and cause in str(e.value), str(e.value)
