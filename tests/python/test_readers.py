"""Every reader of a path the caller names takes one rule: a regular file,
anything else refused at once with the path and why, and every failure on
the way (memory running out included) names the path and the cause.

Each build's readers run in a child of their own that must end: a device
was read until memory ran out, and a FIFO with no writer waited in the
open for ever."""
import os
import re

import pytest

import catalog_kit
import earlier_kit
import korvanth

# Each reader: how it is called on p, and the words its failures start with.
# A shortage is said by the door of the call that read, where it has one:
# "korvanth: <call> failed (<the reader's words>memory ran out)".
DOORS = {"KorvDFrame.from_csv": "KorvDFrame.from_csv()", "Table.from_csv": "Table.from_csv()"}
READERS = {
    "KorvDFrame.from_csv": ("korvanth.KorvDFrame.from_csv(p)", "cannot read '{p}': "),
    "Table.from_csv": ("korvanth.Table.from_csv(p)", "cannot read '{p}': "),
    "_alias_load": ("korvanth._alias_load(p)", "cannot read '{p}': "),
    "canvas_load": ("korvanth.canvas_load(p)", "cannot read '{p}': "),
    "Canvas.image": ("korvanth.Canvas(10, 10).image(p, 0, 0, 1, 1)", "cannot read image '{p}': "),
}
# Members named like readers that take no path of the caller's, and why.
NOT_PATH_READERS = {
    "canvas_load_named": "takes a canvas name; the file is reached inside the canvas store by its own rule "
                         "(test_canvas covers it)",
}
READER_NAME = re.compile(r"(^|_)(load|read|open|import)(_|$)|from_csv|from_json|from_file")

CHAR_DEVICE = "it is a character device, not a regular file"
FIFO = "it is a FIFO, not a regular file"
# (target, how it is made in the folder, the cause said)
TARGETS = [
    ("zero", lambda d: "/dev/zero", CHAR_DEVICE),
    ("urandom", lambda d: "/dev/urandom", CHAR_DEVICE),
    ("fifo without a writer", lambda d: _fifo(d), FIFO),
    ("folder", lambda d: str(d), "Is a directory (os error 21)"),
    ("missing", lambda d: str(d / "none.csv"), "No such file or directory (os error 2)"),
    ("through a file", lambda d: _file(d) + "/x.csv", "Not a directory (os error 20)"),
    ("link to /dev/zero", lambda d: _link(d, "/dev/zero"), CHAR_DEVICE),
    ("link to a fifo", lambda d: _link(d, _fifo(d)), FIFO),
    ("unreadable", lambda d: _unreadable(d), "Permission denied (os error 13)"),
]
# What a reader answers instead of a failure, by target.
NO_FAILURE = {("_alias_load", "missing"): "False"}  # no alias file yet is no error


def _fifo(d):
    p = d / "pipe.csv"
    if not p.exists():
        os.mkfifo(p)
    return str(p)


def _file(d):
    p = d / "plain.csv"
    p.write_text("a\n1\n")
    return str(p)


def _link(d, to):
    p = d / ("link-" + os.path.basename(to))
    os.symlink(to, p)
    return str(p)


def _unreadable(d):
    if os.geteuid() == 0:
        pytest.skip("run as root, which reads a file of mode 000 all the same")
    p = d / "locked.csv"
    p.write_text("a\n1\n")
    p.chmod(0)
    return str(p)


# In the child: each (reader, path) once, its answer one JSON line. The
# address space is bounded, so a reader that reads without end ends in
# MemoryError within seconds instead of filling the machine.
CHILD = r"""
import json, resource, sys
limit, cases = json.loads(sys.stdin.read())
resource.setrlimit(resource.RLIMIT_AS, (limit, resource.RLIM_INFINITY))
import korvanth
answers = []
for name, call, p in cases:
    try:
        got = {"value": repr(eval(call))}
    except AttributeError as e:
        got = {"absent": str(e)}
    except Exception as e:
        got = {"type": type(e).__name__, "message": str(e)}
    answers.append(got)
print(json.dumps(answers))
"""


def run_readers(module_dir, cases, limit=3 << 30):
    got = catalog_kit.in_child(CHILD, [limit, cases], module_dir, timeout=120,
                               env={"HOME": os.environ.get("HOME", "/tmp")})
    assert isinstance(got, list), got["error"]
    assert len(got) == len(cases), got
    return got


BUILDS = {
    "current": lambda: os.path.dirname(os.path.abspath(korvanth.__file__)),
    "earlier": lambda: earlier_kit.module_dir("earlier"),
    "earlier2": lambda: earlier_kit.module_dir("earlier2"),
}
# Readers each build must have: of these, the earlier build's files hold
# the alias loader alone.
MUST_HAVE = {"current": set(READERS), "earlier": {"_alias_load"}, "earlier2": {"_alias_load"}}


@pytest.mark.parametrize("target, make, cause", TARGETS, ids=[t[0] for t in TARGETS])
@pytest.mark.parametrize("build", BUILDS)
def test_reader_refuses_what_is_no_regular_file(tmp_path, build, target, make, cause):
    module_dir = BUILDS[build]()
    if build != "current" and not os.path.isdir(module_dir):
        pytest.skip("the earlier build's files are not built")
    p = make(tmp_path)
    cases = [(name, call, p) for name, (call, _) in READERS.items()]
    for (name, _, _), got in zip(cases, run_readers(module_dir, cases)):
        if "absent" in got:
            assert name not in MUST_HAVE[build], got
            continue
        if (name, target) in NO_FAILURE:
            assert got == {"value": NO_FAILURE[name, target]}, name
            continue
        said = READERS[name][1].format(p=p)
        assert got == {"type": "OSError", "message": said + cause}, name


@pytest.mark.parametrize("build", BUILDS)
def test_reader_short_of_memory_names_the_file(tmp_path, build):
    # A file larger than the address space: the shortage names what was read.
    module_dir = BUILDS[build]()
    if build != "current" and not os.path.isdir(module_dir):
        pytest.skip("the earlier build's files are not built")
    p = tmp_path / "huge.csv"
    with open(p, "wb") as f:
        f.truncate(3 << 30)
    cases = [(name, call, str(p)) for name, (call, _) in READERS.items()]
    answers = run_readers(module_dir, cases, limit=2 << 30)
    for (name, _, _), got in zip(cases, answers):
        if "absent" in got:
            assert name not in MUST_HAVE[build], got
            continue
        said = READERS[name][1].format(p=p)
        if name in ("canvas_load", "Canvas.image"):
            # The canvas reads at most 256 MiB of a file.
            assert got["type"] == "OSError" and got["message"].startswith(said + "it holds "), got
        elif name in DOORS:
            assert got == {"type": "MemoryError",
                           "message": f"korvanth: {DOORS[name]} failed ({said}memory ran out)"}, name
        else:
            # named as every shortage is, the reader's words its reason
            assert got == {"type": "MemoryError", "message": f"korvanth: {name}() failed ({said}memory ran out)"}, name


def test_the_reader_table_names_every_reader():
    # A new member named like a reader fails here until it is in a table.
    named = set()
    for attr in dir(korvanth):
        obj = getattr(korvanth, attr)
        if isinstance(obj, type):
            named |= {f"{attr}.{m}" for m in vars(obj) if READER_NAME.search(m)}
        elif callable(obj) and READER_NAME.search(attr):
            named.add(attr)
    assert named - set(READERS) - set(NOT_PATH_READERS) == set()
    assert set(NOT_PATH_READERS) <= named


# (reader, bytes, the cause said): a file whose bytes the reader cannot take.
BAD_BYTES = [
    ("KorvDFrame.from_csv", b"a,\"b\"\n1,\xff\n", "CSV parse error: record 1 (line 2, field: 1, byte: 6): "
     "invalid utf-8: invalid UTF-8 in field 1 near byte index 0"),
    ("Table.from_csv", b"a,b\n1,2,3\n", "CSV error: record 1 (line: 2, byte: 4): found record with 3 fields, "
     "but the previous record has 2 fields"),
    ("_alias_load", b'{"a":["\xff"]}', "stream did not contain valid UTF-8"),
]


@pytest.mark.parametrize("name, data, cause", BAD_BYTES, ids=[b[0] for b in BAD_BYTES])
def test_reader_names_the_file_whose_bytes_it_cannot_take(tmp_path, name, data, cause):
    p = tmp_path / "bad.txt"
    p.write_bytes(data)
    got = run_readers(BUILDS["current"](), [(name, READERS[name][0], str(p))])[0]
    assert got == {"type": "OSError", "message": READERS[name][1].format(p=p) + cause}


def test_reader_reads_a_regular_file_and_a_link_to_one(tmp_path):
    # The rule keeps the ordinary road: a file, and a link to one, are read.
    csv = tmp_path / "t.csv"
    csv.write_text("a,b\n1,x\n2,y\n")
    link = tmp_path / "link.csv"
    os.symlink(csv, link)
    for p in (csv, link):
        assert korvanth.KorvDFrame.from_csv(str(p)).shape == (2, 2)
        assert korvanth.Table.from_csv(str(p)).nrows == 2
    aliases = tmp_path / "aliases.json"
    aliases.write_text('{"build_bar": ["reader_rule_bar"]}')
    try:
        assert korvanth._alias_load(str(aliases)) is True
        assert korvanth._alias_resolve("reader_rule_bar") is not None
    finally:
        korvanth._alias_reset()
