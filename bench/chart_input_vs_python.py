"""Chart input reading against json.loads on the same 1,000,000-value payload.

Run with /usr/bin/python3 after building bench_chart_input:
    /usr/bin/python3 bench/chart_input_vs_python.py [build folder]
The payload (values, labels and 20 options) is written to a temporary file,
read by json.loads here and by the C++ bench, and both are printed side by
side: best time of several runs and the memory the reading needs above the
loaded payload (peak RSS, reset before reading, and tracemalloc's peak).
"""
import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time
import tracemalloc

N = 1_000_000
RUNS = 9
MASK = (1 << 64) - 1

OPTIONS = (
    '"width":900,"height":480,"x_label":"Item","y_label":"Value","gridlines":true,'
    '"sort_order":"desc","legend_position":"top","palette":[6516474,15684923,52374],'
    '"background":"white","orientation":"v","show_values":false,"stroke_width":1.5,'
    '"variant":"basic","bins":20,"fill_opacity":0.35,"priority":"1 2 3",'
    '"annotations":[{"kind":"hline","y":0.5,"text":"mid"}],"value_labels":true,'
    '"title_color":"#333","max_points":5000}'
)


def make_payload():
    """Byte for byte the payload that bench_chart_input.cpp generates."""
    labels = ",".join('"item_%d"' % i for i in range(N))
    vals = []
    x = 12345
    for _ in range(N):
        x = (x * 6364136223846793005 + 1442695040888963407) & MASK
        r = x >> 33
        vals.append(("-" if r % 10 == 0 else "") + "%d.%d" % (r % 100000, 10 + r % 90))
    return '{"title":"Benchmark","labels":[' + labels + '],"values":[' + ",".join(vals) + "]," + OPTIONS


def current_rss_kb():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * 4


def peak_rss_kb():
    """VmHWM: peak RSS of this address space. ru_maxrss would also keep the
    parent's peak from before exec."""
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss


def reset_peak():
    try:
        with open("/proc/self/clear_refs", "w") as f:
            f.write("5")
        return True
    except OSError:
        return False


def python_child(path):
    """Runs in a fresh interpreter: peak RSS of one json.loads above the payload."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    reset = reset_peak()
    base = current_rss_kb()
    doc = json.loads(text)
    peak = peak_rss_kb()
    assert len(doc["values"]) == N
    print(peak - base, int(reset))


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--child":
        python_child(sys.argv[2])
        return
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "build")
    exe = os.path.join(build, "bench", "bench_chart_input")
    if not os.path.exists(exe):
        sys.exit("bench_chart_input not found in %s/bench; build it first" % build)

    text = make_payload()
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False, encoding="utf-8") as f:
        f.write(text)
        path = f.name
    try:
        # Interleaved rounds: one json.loads, then one run of the reader (the
        # best of its 3 parses, in its own process); medians of the rounds.
        py_times, cpp_times = [], []
        for _ in range(RUNS):
            t0 = time.perf_counter()
            json.loads(text)
            py_times.append((time.perf_counter() - t0) * 1000.0)
            out = subprocess.run([exe, path, "3"], capture_output=True, text=True, check=True).stdout
            cpp = dict(line.split(" ", 1) for line in out.strip().splitlines())
            cpp_times.append(float(cpp["parse_ms_min"]))
        py_ms = statistics.median(py_times)
        cpp_ms = statistics.median(cpp_times)

        tracemalloc.start()
        json.loads(text)
        _, py_traced = tracemalloc.get_traced_memory()
        tracemalloc.stop()

        child = subprocess.run([sys.executable, __file__, "--child", path], capture_output=True, text=True, check=True)
        py_peak_kb, py_reset = (int(v) for v in child.stdout.split())

        cpp_peak_kb = int(cpp["peak_above_payload_kb"].split()[0])
    finally:
        os.unlink(path)

    print("payload: %.1f MB, %d values, %d labels, 20 options" % (len(text) / 1e6, N, N))
    print("%-34s %12s %12s" % ("", "json.loads", "korvanth"))
    print("%-34s %12.1f %12.1f" % ("median of %d interleaved rounds (ms)" % RUNS, py_ms, cpp_ms))
    print("%-34s %12.1f %12.1f" % ("peak RSS above payload (MB)", py_peak_kb / 1024, cpp_peak_kb / 1024))
    print("%-34s %12.1f %12s" % ("tracemalloc peak (MB)", py_traced / 2**20, "-"))
    print("speed-up: %.1fx; memory: %.2f of json.loads%s" % (
        py_ms / cpp_ms, cpp_peak_kb / max(py_peak_kb, 1), "" if py_reset else " (peak RSS could not be reset)"))


if __name__ == "__main__":
    main()
