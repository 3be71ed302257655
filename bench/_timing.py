"""The clock the Python benchmarks share."""
import statistics
import time


def timed(fn, reps):
    """Median seconds of `reps` calls of fn."""
    runs = []
    for _ in range(reps):
        t = time.perf_counter()
        fn()
        runs.append(time.perf_counter() - t)
    return statistics.median(runs)
