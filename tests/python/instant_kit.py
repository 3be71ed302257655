"""A chart call whose address-space limit falls at a chosen instant: one
child interpreter per catalog row imports the module and holds the row's
payload, grown, without calling into the engine (so nothing has been thrown
in it yet); it forks one process that makes the call free (its time and
answer), then one process per instant, in which a thread lowers the limit
to what the process maps at that instant plus a little room while the call
runs. Each says what the call answered, or its parent sees the signal or
the exit status it ended with. The payload is read from the build's own
catalog, in an interpreter of that build that then ends."""
import ladder_kit

MB = 1 << 20

CHILD = r"""
import json, os, resource, sys, threading, time
import korvanth
from fork_kit import call_answer, in_fork

call, text, instants, wait = json.loads(sys.stdin.read())
INF = resource.RLIM_INFINITY


def mapped():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[0]) * resource.getpagesize()


def measure(at, room):
    if at is not None:
        def lower():
            time.sleep(at)
            resource.setrlimit(resource.RLIMIT_AS, (mapped() + room, INF))
        lowering = threading.Thread(target=lower)
        lowering.start()
    started = time.monotonic()
    got = call_answer(lambda: korvanth._korv_call(call, text))
    secs = time.monotonic() - started
    if at is not None:
        lowering.join()
    resource.setrlimit(resource.RLIMIT_AS, (INF, INF))
    return {"answer": got[0], "size": got[1], "text": got[2], "secs": secs,
            "threads": len(os.listdir("/proc/self/task"))}


def attempt(at, room):
    return in_fork(lambda: measure(at, room), wait)


free = attempt(None, 0)
secs = free.get("secs", 0.0)
print(json.dumps({"free": free, "tries": [[share, room, attempt(share * secs, room)] for share, room in instants]}))
"""


# The row's call and grown payload text, read from the build's own catalog
# in an interpreter of that build.
PAYLOAD = r"""
import json, sys
import ladder_kit
family, variant, items = json.loads(sys.stdin.read())
call, payload = ladder_kit.row_payload(family, variant, items)
print(json.dumps({"call": call, "text": json.dumps(payload)}))
"""


def run_row(family, variant, instants, module_dir, items=ladder_kit.ITEMS, timeout=1800):
    """{"free": answer, "tries": [[share, room, answer], ...]} of one catalog
    row of the build in module_dir: each instant is (share of the free call's
    time at which the limit falls, room in bytes it leaves past what is
    mapped then)."""
    made = ladder_kit.run_child(PAYLOAD, [], [family, variant, items], module_dir, 600)
    if "error" in made:
        return {"error": "no payload: " + made["error"]}
    call, text = made["call"], made["text"]
    # A late child waits for its call at most this long: the free call's
    # own time is unknown before it runs.
    wait = max(120, timeout // (len(instants) + 2))
    return ladder_kit.run_child(CHILD, [], [call, text, instants, wait], module_dir, timeout)


def ended(answer):
    """Whether a try ended its process (a signal, an exit with no answer, or
    no end at all) rather than answering."""
    a = answer.get("answer", "")
    return a.startswith(("signal ", "exit ", "no end", "child failed"))


def faults(result):
    """What the tries of a row answered that is neither the free call's page
    nor a MemoryError naming what failed, as (share, room MB, answer)."""
    if "error" in result:
        return [(None, None, result["error"])]
    free = result["free"]
    bad = [] if free.get("answer") in ("page", "MemoryError") else [(None, None, "free: %s" % free.get("answer"))]
    return bad + [(share, room // MB, why) for share, room, got in result["tries"]
                  if (why := ladder_kit.answer_fault(free, got))]
