"""The environment of an interpreter that loads the sanitizer build's module
(-DKORVANTH_SANITIZE="address;undefined"): the interpreter itself is not
instrumented, so gcc's ASan runtime is preloaded before anything else.

KORV_SANITIZE=1 says a run is on that build (scripts/sanitize.sh sets it):
the alloc_faults_kit sweeps then start their children with child_env(), and
what cannot run under it is skipped, with the reason. KORV_SANITIZE_LOG=<dir>
writes each ASan report to <dir>/report.<pid> instead of the child's stderr,
so that a sweep's reports can be read whole after it. gcc's UBSan runtime
keeps its reports on stderr whatever log_path says: a child it stops is a
death the sweep names ("exit 1").

Run as a script, it prints the environment as shell exports; with
--reports <dir>, what each report of a sweep's folder says, the same report
once with how many processes gave it."""
import collections
import functools
import glob
import os
import re
import shlex
import subprocess
import sys

SANITIZED = os.environ.get("KORV_SANITIZE", "") not in ("", "0")

# CPython never frees what it holds at exit, so leaks are not looked for in
# an interpreter. The sweeps fail allocations through the module's own
# switch; a request the runtime cannot serve answers null, as libc's does,
# rather than ending the process with a report. UBSan stops at its first.
ASAN = "detect_leaks=0:allocator_may_return_null=1"
UBSAN = "halt_on_error=1:print_stacktrace=1"


@functools.lru_cache(None)
def preload():
    """The path of gcc's libasan.so, or None where there is none."""
    try:
        lib = subprocess.run(["gcc", "-print-file-name=libasan.so"], capture_output=True, text=True).stdout.strip()
    except OSError:
        return None
    return lib if os.path.isabs(lib) and os.path.exists(lib) else None


def options(log=None):
    """{name: value} of the runtime's settings, reports into `log` (a folder)
    where it is given."""
    lib = preload()
    if lib is None:
        raise RuntimeError("gcc's libasan.so is not installed: the sanitizer build's module cannot load")
    tail = f":log_path={os.path.join(log, 'report')}" if log else ""
    return {"LD_PRELOAD": lib, "ASAN_OPTIONS": ASAN + tail, "UBSAN_OPTIONS": UBSAN + tail}


def child_env(env):
    """env with the runtime's settings where this run is on the sanitizer
    build; env itself otherwise."""
    if not SANITIZED:
        return env
    return dict(env, **options(os.environ.get("KORV_SANITIZE_LOG") or None))


# What a report found: UBSan's line names its place first; ASan's and
# LSan's place is the first frame of ours below it.
UB = re.compile(r"^(\S+:\d+:\d+): (runtime error: .*)$", re.M)
ASAN_FOUND = re.compile(r"ERROR: (?:Address|Leak)Sanitizer: [\w-]+")
FRAME = re.compile(r"#\d+ 0x[0-9a-f]+ in (.+ \S*/(?:src|include|tests)/\S+)")


def reports(folder):
    """[(what, where, how many processes said it)] of the reports in folder."""
    seen = collections.Counter()
    for path in sorted(glob.glob(os.path.join(folder, "report.*"))):
        with open(path, errors="replace") as f:
            text = f.read()
        ub, found = UB.search(text), ASAN_FOUND.search(text)
        if ub and (not found or ub.start() < found.start()):
            what, where = ub.group(2), ub.group(1)
        elif found:
            frames = [f for f in FRAME.findall(text, found.end()) if "/libsanitizer/" not in f]
            what, where = found.group(0), frames[0] if frames else ""
        else:
            continue
        seen[(re.sub(r"0x[0-9a-f]+", "0x#", what), where)] += 1
    return [(what, where, n) for (what, where), n in seen.most_common()]


if __name__ == "__main__":
    if sys.argv[1:2] == ["--reports"]:
        found = reports(sys.argv[2])
        for what, where, n in found:
            print(f"{n:6d}  {what}\n        at {where or '(no frame of ours)'}")
        print(f"{sum(n for *_, n in found)} sanitizer reports in {sys.argv[2]}")
        sys.exit(1 if found else 0)
    for name, value in options(os.environ.get("KORV_SANITIZE_LOG") or None).items():
        print(f"export {name}={shlex.quote(value)}")
