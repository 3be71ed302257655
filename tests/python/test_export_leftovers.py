"""An export leaves nothing behind: the browser it starts ends with its
caller, even when the page's script never stops; the private folder of an
export killed on the way is removed by the next export; the browser writes
its home, caches and temporary files inside that folder, never into the
user's home or temporary folder."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import pytest

import earlier_kit
import korvanth

needs_browser = pytest.mark.skipif(not (shutil.which("chromium") or shutil.which("chromium-browser")),
                                   reason="no chromium to draw pages")

BAR = "korvanth.Chart(korvanth._korv_call('bar', json.dumps({'labels': ['a', 'b'], 'values': [3, 1]})))"
LOOPING = BAR + ".inject_js('for(;;){}')"


def start(chart, out, temp, home, build=None):
    """A caller exporting chart (an expression) to out in a fresh interpreter,
    with this module or the earlier build's file named by build."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_") and k not in ("TEMP", "KORV_CHROMIUM")}
    module = earlier_kit.module_dir(build) if build else os.path.dirname(os.path.abspath(korvanth.__file__))
    env.update(TMPDIR=str(temp), HOME=str(home), PYTHONPATH=module)
    code = f"import json, korvanth\n{chart}.export_svg({str(out)!r})\n"
    return subprocess.Popen([sys.executable, "-c", code], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True)


def processes_of(temp, besides=()):
    """The processes that run with temp in their environment (the browser and
    its helpers), other than the callers named."""
    found = []
    needle = str(temp).encode()
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) in besides:
            continue
        try:
            with open(f"/proc/{name}/environ", "rb") as f:
                if needle in f.read():
                    found.append(int(name))
        except OSError:
            pass
    return found


def wait_for(condition, limit=120.0):
    end = time.monotonic() + limit
    while not condition():
        if time.monotonic() > end:
            return False
        time.sleep(0.1)
    return True


def make_places(long_temp=False):
    """A temporary folder and a home for the callers. The browser's socket
    has to fit in 107 bytes: a short temporary folder holds all the browser
    writes in the export's folder; a long one (a test's own tmp_path) leaves
    its socket folder beside it."""
    base = tempfile.mkdtemp(prefix="kx", dir="/tmp")
    temp, home = os.path.join(base, "t" + "-longer-name" * 3 * long_temp), os.path.join(base, "h")
    os.mkdir(temp)
    os.mkdir(home)
    return base, temp, home


@pytest.fixture(params=[False, True], ids=["short temp", "long temp"])
def places(request):
    base, temp, home = make_places(request.param)
    yield temp, home
    for pid in processes_of(temp):  # whatever a failed test left running
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    shutil.rmtree(base, ignore_errors=True)


@needs_browser
@pytest.mark.parametrize("chart", [BAR, LOOPING], ids=["plain page", "looping page"])
def test_a_killed_callers_browser_and_folder_go(chart, places, tmp_path):
    temp, home = places
    caller = start(chart, tmp_path / "a.svg", temp, home)
    try:
        # killed once its browser runs
        assert wait_for(lambda: processes_of(temp, {caller.pid}) or caller.poll() is not None)
        if caller.poll() is not None:
            pytest.skip("the export ended before it could be killed")
        caller.kill()
    finally:
        caller.communicate()
    assert wait_for(lambda: not processes_of(temp)), "the browser outlived its caller"
    folders = [n for n in os.listdir(temp) if n.startswith("korvanth-export-")]
    assert folders and all(n.startswith(f"korvanth-export-{caller.pid}-") for n in folders)
    # the next export clears what the dead one left
    later = start(BAR, tmp_path / "b.svg", temp, home)
    _, err = later.communicate(timeout=300)
    assert later.returncode == 0, err
    assert os.listdir(temp) == []
    assert os.listdir(home) == []


@needs_browser
@pytest.mark.parametrize("places", [False], indirect=True, ids=["short temp"])
def test_a_looping_page_times_out_and_leaves_nothing(places, tmp_path):
    temp, home = places
    caller = start(LOOPING, tmp_path / "a.svg", temp, home)
    _, err = caller.communicate(timeout=600)
    assert caller.returncode == 0, err
    assert "timed out after 60 s" in err
    # the page's own SVG is written, and nothing of the browser is left
    assert (tmp_path / "a.svg").read_text().startswith("<svg")
    assert processes_of(temp) == []
    assert os.listdir(temp) == []
    assert os.listdir(home) == []


@needs_browser
@pytest.mark.parametrize("build", [None, *earlier_kit.FILES], ids=["this build", *earlier_kit.FILES])
def test_the_browser_writes_nothing_into_the_users_home(build, places, tmp_path):
    temp, home = places
    caller = start(BAR, tmp_path / "a.svg", temp, home, build)
    _, err = caller.communicate(timeout=300)
    assert caller.returncode == 0, err
    assert (tmp_path / "a.svg").read_text().startswith("<svg")
    assert os.listdir(home) == []
    assert os.listdir(temp) == []


def test_only_folders_of_dead_exports_are_cleared(tmp_path, monkeypatch):
    # stand-in browser: the export runs without one
    browser = tmp_path / "browser"
    browser.write_text("#!/bin/sh\nexit 1\n")
    browser.chmod(0o755)
    temp = tmp_path / "temp"
    temp.mkdir()
    monkeypatch.setenv("KORV_CHROMIUM", str(browser))
    monkeypatch.setenv("TMPDIR", str(temp))
    monkeypatch.delenv("TEMP", raising=False)
    dead = _dead_pid()
    kept = [
        f"korvanth-export-{os.getpid()}-aaaaaa",   # this process's own
        f"korvanth-export-{os.getppid()}-bbbbbb",  # a live process's
        "korvanth-export-cccccc",                  # no owner named
        f"korvanth-export-{dead}-dddddd-x",        # not a name the exports make
        f"other-{dead}-eeeeee",
    ]
    for name in kept:
        (temp / name).mkdir()
    (temp / f"korvanth-export-{dead}-ffffff" / "profile").mkdir(parents=True)
    (temp / f"korvanth-export-{dead}-ffffff" / "page.html").write_text("x")
    # a link by that name is not followed
    target = tmp_path / "target"
    target.mkdir()
    (target / "keep").write_text("x")
    (temp / f"korvanth-export-{dead}-gggggg").symlink_to(target)
    kept.append(f"korvanth-export-{dead}-gggggg")
    korvanth.Chart(korvanth._korv_call("bar", '{"labels": ["a"], "values": [1]}')).export_svg(str(tmp_path / "c.svg"))
    assert sorted(os.listdir(temp)) == sorted(kept)
    assert (target / "keep").exists()


def _dead_pid():
    p = subprocess.Popen(["/bin/true"])
    p.wait()
    return p.pid


@needs_browser
def test_a_temporary_folder_too_long_for_the_browsers_socket_is_left_as_it_was(tmp_path):
    # The browser's socket path must fit in 107 bytes: in a folder too long
    # for it, the browser gets a short one of its own, removed with the rest.
    base = tempfile.mkdtemp(prefix="kx", dir="/tmp")
    try:
        temp, home = os.path.join(base, "t" + "-much-longer-name" * 7), os.path.join(base, "h")
        os.mkdir(temp)
        os.mkdir(home)
        assert len(temp) + len("/org.chromium.Chromium.XXXXXX/SingletonSocket") > 107
        before = set(os.listdir("/tmp"))
        caller = start(BAR, tmp_path / "a.svg", temp, home)
        _, err = caller.communicate(timeout=300)
        assert caller.returncode == 0, err
        assert "the picture is the chart as the page text holds it" not in err, err  # the browser drew it
        assert (tmp_path / "a.svg").read_text().startswith("<svg")
        assert os.listdir(temp) == []
        assert os.listdir(home) == []
        # nor its own short folder (other processes' come and go meanwhile)
        assert [n for n in set(os.listdir("/tmp")) - before if n.startswith(f"korvanth-export-{caller.pid}-")] == []
    finally:
        shutil.rmtree(base, ignore_errors=True)
