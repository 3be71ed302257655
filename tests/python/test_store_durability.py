"""Saves that survive a crash: the order of flushes and renames seen with
strace, child processes killed at random points and at each flush and rename
of a save, and the temporary files a killed save leaves behind."""
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time

import pytest

import korvanth


def child_env(home):
    env = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.abspath(korvanth.__file__)), HOME=str(home),
               KORVANTH_REGISTRY_DIR=str(home / "reg"))
    env.pop("USERPROFILE", None)
    return env


def strace_works():
    if shutil.which("strace") is None:
        return False
    return subprocess.run(["strace", "-qq", "-o", os.devnull, "true"], capture_output=True).returncode == 0


needs_strace = pytest.mark.skipif(not strace_works(), reason="strace is missing or may not trace here")

CANVAS_SAVE = "korvanth.canvas_save_named(korvanth.Canvas(4, 4), 'a')"
REGISTRY_SAVE = "korvanth._korv_call('ml_save_model', '{\"name\":\"m\",\"payload\":\"p\"}')"


# ---------------------------------------------------------------- order of flushes

def traced_calls(home, code):
    """(call, paths) of every fsync and rename the child made, in order."""
    log = home / "strace.log"
    r = subprocess.run(["strace", "-f", "-qq", "-y", "-e", "trace=fsync,fdatasync,rename,renameat,renameat2",
                        "-o", str(log), sys.executable, "-c", "import korvanth\n" + code],
                       env=child_env(home), cwd=home, capture_output=True, text=True, timeout=120)
    assert r.returncode == 0, r.stderr
    calls = []
    for line in log.read_text().splitlines():
        if m := re.search(r"\b(f(?:data)?sync)\(\d+<(.*)>\)\s+= 0", line):
            calls.append(("fsync", m.group(2)))
        elif m := re.search(r'\b(rename(?:at2?)?)\((?:AT_FDCWD, |\d+<(.*?)>, )?"(.*?)", '
                            r'(?:AT_FDCWD, |\d+<(.*?)>, )?"(.*?)"', line):
            # A name is taken in the folder its descriptor holds, else in the current one.
            assert line.rstrip().endswith("= 0"), line
            calls.append(("rename", os.path.join(m.group(2) or home, m.group(3)),
                          os.path.join(m.group(4) or home, m.group(5))))
    return calls


def check_flush_order(calls):
    """Each rename: its temporary file was flushed before it, and its folder
    after it, before the next rename."""
    for i, c in enumerate(calls):
        if c[0] != "rename":
            continue
        tmp, target = c[1], c[2]
        assert re.fullmatch(re.escape(target) + r"\.tmp\d+\.\d+", tmp), c
        assert ("fsync", tmp) in calls[:i], f"{tmp} renamed before it was flushed"
        later = calls[i + 1:]
        nxt = next((k for k, d in enumerate(later) if d[0] == "rename"), len(later))
        assert ("fsync", os.path.dirname(target)) in later[:nxt], f"folder of {target} not flushed after the rename"


@needs_strace
@pytest.mark.parametrize("code,targets", [
    (CANVAS_SAVE + "\n" + CANVAS_SAVE.replace("'a'", "'b'"),
     # The document before the index, so the index never names a missing document.
     [".korvanth/canvas/a.json", ".korvanth/canvas/index.json", ".korvanth/canvas/b.json",
      ".korvanth/canvas/index.json"]),
    (REGISTRY_SAVE + "\n" + REGISTRY_SAVE,
     ["reg/models/1.json", "reg/index.json", "reg/models/2.json", "reg/index.json"]),
    ("korvanth.Canvas(2, 2).save('sub/c.json')", ["sub/c.json"]),
    ("korvanth.Chart(html='<html></html>').save('page.html')", ["page.html"]),
    ("korvanth._alias_add('bar', 'zz_bar')\nkorvanth._alias_save('aliases.json')", ["aliases.json"]),
], ids=["canvas store", "model registry", "canvas file", "chart page", "alias file"])
def test_every_save_flushes_the_file_renames_it_and_flushes_the_folder(tmp_path, code, targets):
    calls = traced_calls(tmp_path, code)
    assert [os.path.relpath(c[2], tmp_path) for c in calls if c[0] == "rename"] == targets
    check_flush_order(calls)


# ---------------------------------------------------------------- kills

CANVAS_LOOP = """
import korvanth, sys
start, who = int(sys.argv[1]), sys.argv[2]
for i in range(start, start + 100000):
    korvanth.canvas_save_named(korvanth.Canvas(i + 1, 3), who + str(i % 7))
    print(i, flush=True)
"""

REGISTRY_LOOP = """
import json, korvanth, sys
start, who = int(sys.argv[1]), sys.argv[2]
for i in range(start, start + 100000):
    r = json.loads(korvanth._korv_call("ml_save_model", json.dumps({"name": who + str(i % 5), "payload": "p%d" % i})))
    print(i, r["version"], flush=True)
"""


def run_and_kill(home, loop, starts, rng):
    """Starts one saving loop per writer, kills each at a random moment after
    its first acknowledged save, and returns each one's acknowledged lines."""
    procs = {who: subprocess.Popen([sys.executable, "-c", loop, str(start), who], env=child_env(home),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
             for who, start in starts.items()}
    lines = {}
    for who, p in procs.items():
        lines[who] = [p.stdout.readline()]
        assert lines[who][0], p.stderr.read()
    for who, p in procs.items():
        # A random number of further saves, then a kill wherever the save stands.
        for _ in range(rng.randrange(0, 6)):
            lines[who].append(p.stdout.readline())
        os.kill(p.pid, signal.SIGKILL)
    for who, p in procs.items():
        # read() and not communicate(), which would skip what readline() buffered.
        lines[who] += p.stdout.read().splitlines(keepends=True)
        err = p.stderr.read()
        p.wait(timeout=60)
        assert p.returncode == -signal.SIGKILL
        assert "korvanth:" not in err, err  # no index was ever found damaged
        lines[who] = [ln.split() for ln in lines[who] if ln.endswith("\n")]
    return lines


@pytest.mark.parametrize("writers", [1, 3])
@pytest.mark.parametrize("store", ["canvas", "registry"])
def test_random_kills_lose_no_acknowledged_save(tmp_path, monkeypatch, store, writers):
    monkeypatch.setenv("HOME", str(tmp_path))
    monkeypatch.delenv("USERPROFILE", raising=False)
    monkeypatch.setenv("KORVANTH_REGISTRY_DIR", str(tmp_path / "reg"))
    rng = random.Random(40 + writers)
    starts = {w: 0 for w in "abc"[:writers]}
    acked = {}  # canvas name: the widths it may hold (None: not saved yet); model (name, version): its payload
    for _ in range(40 if writers == 1 else 20):
        for who, lines in run_and_kill(tmp_path, CANVAS_LOOP if store == "canvas" else REGISTRY_LOOP, starts,
                                       rng).items():
            for parts in lines:
                i = int(parts[0])
                if store == "canvas":
                    acked[who + str(i % 7)] = {i + 1}
                else:
                    acked[(who + str(i % 5), int(parts[1]))] = "p%d" % i
            cut = int(lines[-1][0]) + 1
            if store == "canvas":
                # The save that was cut may have landed: until the name is saved again, either is sound.
                acked.setdefault(who + str(cut % 7), {None}).add(cut + 1)
            starts[who] = cut + 1
        if store == "canvas":
            json.loads((tmp_path / ".korvanth" / "canvas" / "index.json").read_text())  # whole, never a part
            for name, widths in acked.items():
                try:
                    width = json.loads(korvanth.canvas_load_named(name).to_json())["width"]
                except KeyError:
                    width = None
                assert width in widths, (name, width, widths)
        else:
            for (name, version), payload in acked.items():
                r = json.loads(korvanth._korv_call("ml_load_model", json.dumps({"name": name, "version": version})))
                assert r.get("payload") == payload, (name, version, r)
    # The next save clears what the killed ones left.
    if store == "canvas":
        korvanth.canvas_save_named(korvanth.Canvas(1, 1), "last")
        folder = tmp_path / ".korvanth" / "canvas"
    else:
        korvanth._korv_call("ml_save_model", '{"name":"last"}')
        folder = tmp_path / "reg"
    left = [n for _, _, files in os.walk(folder) for n in files if ".tmp" in n]
    assert left == []


INJECT_CASES = [(store, call, k) for store, counts in (("canvas", {"fsync": 8, "rename": 4}),
                                                       ("registry", {"fsync": 4, "rename": 2}))
                for call, n in counts.items() for k in range(1, n + 1)]


@needs_strace
@pytest.mark.parametrize("store,call,k", INJECT_CASES, ids=[f"{s}-{c}{k}" for s, c, k in INJECT_CASES])
def test_a_kill_at_each_flush_and_rename_leaves_the_old_save_or_the_new(tmp_path, monkeypatch, store, call, k):
    monkeypatch.setenv("HOME", str(tmp_path))
    monkeypatch.delenv("USERPROFILE", raising=False)
    monkeypatch.setenv("KORVANTH_REGISTRY_DIR", str(tmp_path / "reg"))
    if store == "canvas":
        korvanth.canvas_save_named(korvanth.Canvas(1, 1), "a")
        code = "korvanth.canvas_save_named(korvanth.Canvas(2, 2), 'a')\nkorvanth.canvas_save_named(korvanth.Canvas(2, 2), 'b')"
    else:
        korvanth._korv_call("ml_save_model", '{"name":"m","payload":"old"}')
        code = "korvanth._korv_call('ml_save_model', '{\"name\":\"m\",\"payload\":\"new\"}')"
    # The k-th flush or rename of the save is where the process dies (a
    # store renames within its folder's descriptor).
    syscall = {"fsync": "fsync", "rename": "renameat"}[call]
    r = subprocess.run(["strace", "-qq", "-o", os.devnull, "-e", f"trace={syscall}",
                        "-e", f"inject={syscall}:signal=SIGKILL:when={k}",
                        sys.executable, "-c", "import korvanth\n" + code],
                       env=child_env(tmp_path), capture_output=True, text=True, timeout=120)
    assert r.returncode != 0, "the kill point was never reached"
    assert "korvanth:" not in r.stderr
    if store == "canvas":
        widths = []
        for name in "ab":
            try:
                widths.append(json.loads(korvanth.canvas_load_named(name).to_json())["width"])
            except KeyError:
                widths.append(None)
        # Old or new, and a new name is listed only once its document is whole.
        assert widths in ([1, None], [2, None], [2, 2]), widths
        korvanth.canvas_save_named(korvanth.Canvas(3, 3), "a")
        assert json.loads(korvanth.canvas_load_named("a").to_json())["width"] == 3
        folder = tmp_path / ".korvanth" / "canvas"
    else:
        latest = json.loads(korvanth._korv_call("ml_load_model", '{"name":"m"}'))
        assert (latest["version"], latest["payload"]) in ((1, "old"), (2, "new"))
        assert json.loads(korvanth._korv_call("ml_load_model", '{"name":"m","version":1}'))["payload"] == "old"
        again = json.loads(korvanth._korv_call("ml_save_model", '{"name":"m","payload":"again"}'))
        assert again["version"] == latest["version"] + 1
        folder = tmp_path / "reg"
    left = [n for _, _, files in os.walk(folder) for n in files if ".tmp" in n]
    assert left == []


# ---------------------------------------------------------------- temporary files

def dead_pid():
    p = subprocess.Popen(["true"])
    p.wait()
    return p.pid


@pytest.mark.parametrize("store", ["canvas", "registry"])
def test_temporary_files_of_dead_saves_are_removed(tmp_path, monkeypatch, store):
    monkeypatch.setenv("HOME", str(tmp_path))
    monkeypatch.delenv("USERPROFILE", raising=False)
    monkeypatch.setenv("KORVANTH_REGISTRY_DIR", str(tmp_path / "reg"))
    if store == "canvas":
        folder = tmp_path / ".korvanth" / "canvas"
        save = lambda: korvanth.canvas_save_named(korvanth.Canvas(1, 1), "a")  # noqa: E731
        places = [folder / "a.json", folder / "index.json"]
    else:
        folder = tmp_path / "reg"
        save = lambda: korvanth._korv_call("ml_save_model", '{"name":"m"}')  # noqa: E731
        places = [folder / "index.json", folder / "models" / "7.json"]
    save()
    dead, live = dead_pid(), os.getppid()
    stale = [p.with_name(p.name + f".tmp{dead}.{n}") for n, p in enumerate(places)]
    kept = [places[0].with_name(places[0].name + f".tmp{live}.0"),  # a save still running elsewhere
            folder / "notes.tmp", folder / f"x.tmp{dead}"]  # not of the temporary form
    for p in stale + kept:
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_text("partial")
    save()
    assert [p for p in stale if p.exists()] == []
    assert [p for p in kept if p.exists()] == kept


# ---------------------------------------------------------------- a folder swapped for a link

SWAPPER = """
import os, sys
place, outside = sys.argv[1], sys.argv[2]
hidden = place + ".real"
print("ready", flush=True)
while True:
    os.rename(place, hidden)
    os.symlink(outside, place)
    os.unlink(place)
    os.rename(hidden, place)
"""


def canvas_race(home, outside):
    folder = home / ".korvanth" / "canvas"
    korvanth.canvas_save_named(korvanth.Canvas(3, 3), "a")
    (folder / "sub").mkdir()
    (folder / "sub" / "a.json").write_text(korvanth.Canvas(3, 3).to_json())
    korvanth.Canvas(9, 9).save(str(outside / "a.json"))
    index = json.loads((folder / "index.json").read_text())
    index["canvases"]["a"]["path"] = str(folder / "sub" / "a.json")
    (folder / "index.json").write_text(json.dumps(index))

    def load():
        try:
            return json.loads(korvanth.canvas_load_named("a").to_json())["width"] == 9
        except OSError as e:
            # the link met, or the folder gone for a moment
            assert "symbolic link" in str(e) or "No such file" in str(e), e
            return None
    return folder / "sub", load


def registry_race(home, outside):
    korvanth._korv_call("ml_save_model", '{"name":"m","payload":"mine"}')
    models = home / "reg" / "models"
    (outside / "1.json").write_text((models / "1.json").read_text().replace("mine", "theirs"))

    def load():
        r = json.loads(korvanth._korv_call("ml_load_model", '{"name":"m"}'))
        return None if "payload" not in r else r["payload"] == "theirs"
    return models, load


@pytest.mark.parametrize("store", [canvas_race, registry_race], ids=["canvas store", "model registry"])
def test_a_folder_swapped_for_a_link_mid_load_leads_no_load_outside(tmp_path, monkeypatch, capfd, store):
    # Another process swaps a folder of the store for a link to a folder
    # outside, and back, as fast as it can; every load reads the file inside
    # or nothing, never the one outside.
    monkeypatch.setenv("HOME", str(tmp_path))
    monkeypatch.delenv("USERPROFILE", raising=False)
    monkeypatch.setenv("KORVANTH_REGISTRY_DIR", str(tmp_path / "reg"))
    outside = tmp_path / "outside"
    outside.mkdir()
    place, load = store(tmp_path, outside)
    assert load() is False
    swapper = subprocess.Popen([sys.executable, "-c", SWAPPER, str(place), str(outside)], stdout=subprocess.PIPE,
                               text=True)
    try:
        assert swapper.stdout.readline() == "ready\n"
        seen = {True: 0, False: 0, None: 0}
        started = time.monotonic()
        # At least two seconds, and on until the swaps have met some loads.
        while time.monotonic() - started < 2 or (not seen[None] or not seen[False]):
            seen[load()] += 1
            assert time.monotonic() - started < 120, seen
    finally:
        swapper.kill()
        swapper.wait()
    capfd.readouterr()
    assert seen[True] == 0, seen


LINK_SWAPPER = """
import os, sys
place, first, second = sys.argv[1:]
print("ready", flush=True)
while True:
    for folder in (second, first):
        os.symlink(folder, place + ".next")
        os.rename(place + ".next", place)
"""


def point(place, folder):
    nxt = str(place) + ".next"
    if os.path.lexists(nxt):  # left by a swapper killed between its two steps
        os.unlink(nxt)
    os.symlink(folder, nxt)
    os.rename(nxt, place)


def canvas_saves(home):
    def save(i):
        korvanth.canvas_save_named(korvanth.Canvas(i + 1, 2), "c%d" % i)

    def load(i, strict=False):
        try:
            return json.loads(korvanth.canvas_load_named("c%d" % i).to_json())["width"] == i + 1
        except KeyError:
            return False
        except OSError:  # listed without its document
            if strict:
                raise
            return False
    return home / ".korvanth" / "canvas", save, load


def registry_saves(home):
    def save(i):
        r = json.loads(korvanth._korv_call("ml_save_model", json.dumps({"name": "m%d" % i, "payload": "p%d" % i})))
        if "error" in r:
            raise OSError(r["error"])

    def load(i, strict=False):
        # A record the index names but that cannot be read is said on stderr.
        r = json.loads(korvanth._korv_call("ml_load_model", json.dumps({"name": "m%d" % i})))
        return r.get("payload") == "p%d" % i and r.get("version") == 1
    return home / "reg", save, load


@pytest.mark.parametrize("store", [canvas_saves, registry_saves], ids=["canvas store", "model registry"])
def test_a_store_folder_swapped_mid_save_moves_the_whole_save(tmp_path, monkeypatch, capfd, store):
    # Another process points the store folder, a link, at one folder and
    # the other as fast as it can; each acknowledged save lands whole in one
    # of them: its record and the index that names it.
    monkeypatch.setenv("HOME", str(tmp_path))
    monkeypatch.delenv("USERPROFILE", raising=False)
    monkeypatch.setenv("KORVANTH_REGISTRY_DIR", str(tmp_path / "reg"))
    place, save, load = store(tmp_path)
    first, second = tmp_path / "first", tmp_path / "second"
    first.mkdir()
    second.mkdir()
    place.parent.mkdir(parents=True, exist_ok=True)
    point(place, first)
    swapper = subprocess.Popen([sys.executable, "-c", LINK_SWAPPER, str(place), str(first), str(second)],
                               stdout=subprocess.PIPE, text=True)
    acked, refused = [], []
    try:
        assert swapper.stdout.readline() == "ready\n"
        started = time.monotonic()
        for i in range(400):
            try:
                save(i)
                acked.append(i)
            except OSError as e:
                refused.append(str(e))
            if time.monotonic() - started > 60:
                break
    finally:
        swapper.kill()
        swapper.wait()
    capfd.readouterr()
    assert len(acked) >= 50, refused[:3]
    found = []
    for folder in (first, second):
        point(place, folder)
        found.append({i for i in acked if load(i)})
    assert [i for i in acked if i not in found[0] | found[1]] == []
    # Else the swaps never met a save.
    assert found[0] and found[1]


@pytest.mark.parametrize("store", [canvas_saves, registry_saves], ids=["canvas store", "model registry"])
def test_a_store_folder_swapped_mid_load_reads_one_folder(tmp_path, monkeypatch, capfd, store):
    # One folder holds the save and the other nothing: a load that read the
    # index in one and the record in the other would fail on a missing file.
    monkeypatch.setenv("HOME", str(tmp_path))
    monkeypatch.delenv("USERPROFILE", raising=False)
    monkeypatch.setenv("KORVANTH_REGISTRY_DIR", str(tmp_path / "reg"))
    place, save, load = store(tmp_path)
    first, second = tmp_path / "first", tmp_path / "second"
    first.mkdir()
    second.mkdir()
    place.parent.mkdir(parents=True, exist_ok=True)
    point(place, first)
    save(0)
    swapper = subprocess.Popen([sys.executable, "-c", LINK_SWAPPER, str(place), str(first), str(second)],
                               stdout=subprocess.PIPE, text=True)
    torn, seen = [], {True: 0, False: 0}
    try:
        assert swapper.stdout.readline() == "ready\n"
        started = time.monotonic()
        while time.monotonic() - started < 2 or not (seen[True] and seen[False]):
            try:
                seen[load(0, strict=True)] += 1
            except OSError as e:
                torn.append(str(e))
            assert time.monotonic() - started < 60, seen
    finally:
        swapper.kill()
        swapper.wait()
    torn += [ln for ln in capfd.readouterr().err.splitlines() if "cannot read" in ln]
    assert torn == [], (len(torn), torn[:2], seen)


@pytest.mark.parametrize("store", ["canvas", "registry"])
def test_a_lock_file_that_is_a_link_is_not_followed(tmp_path, monkeypatch, store):
    monkeypatch.setenv("HOME", str(tmp_path))
    monkeypatch.delenv("USERPROFILE", raising=False)
    monkeypatch.setenv("KORVANTH_REGISTRY_DIR", str(tmp_path / "reg"))
    target = tmp_path / "elsewhere" / "made"
    target.parent.mkdir()
    if store == "canvas":
        folder = tmp_path / ".korvanth" / "canvas"
        folder.mkdir(parents=True)
        os.symlink(target, folder / ".index.lock")
        with pytest.raises(OSError) as e:
            korvanth.canvas_save_named(korvanth.Canvas(1, 1), "a")
        said = str(e.value)
        assert said == f"cannot lock canvas folder '{folder}': it is a symbolic link, which a store does not follow"
    else:
        folder = tmp_path / "reg"
        folder.mkdir()
        os.symlink(target, folder / "index.json.lock")
        said = json.loads(korvanth._korv_call("ml_save_model", '{"name":"m"}'))["error"]
        assert said == "failed to write model registry index: it is a symbolic link, which a store does not follow"
    # Nothing was made where the link points, and nothing was saved.
    assert os.listdir(target.parent) == []
    assert sorted(os.listdir(folder)) == [".index.lock" if store == "canvas" else "index.json.lock"]
