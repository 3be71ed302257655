"""Time of Chart(html) and of one chained edit on pages of 0.25 to 2 MB.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_chart_wrap.py
Chart(html) is measured at the load settings (only the axis-label script is
added) and with a typical config(); the chained edit is Chart.subplot([]),
which frames the page in a grid page. The floor is one str.replace of the
page in Python: a single copy of the text.
"""
import json
import statistics
import time

import korvanth

SIZES_MB = [0.25, 0.5, 1, 2]


def page_of(mb):
    n = 200
    while True:
        labels = [f"category {i}" for i in range(n)]
        page = korvanth._korv_call("bar", json.dumps({"labels": labels, "values": list(range(n))}))
        if len(page) >= mb * 1_000_000:
            return page
        n = int(n * mb * 1_000_000 / len(page) * 1.05) + 1


def timed(fn, reps=40):
    runs = []
    for _ in range(reps):
        t = time.perf_counter()
        fn()
        runs.append(time.perf_counter() - t)
    return statistics.median(runs) * 1e3


def main():
    print(f"{'size':>9} {'floor':>9} {'Chart()':>9} {'+config':>9} {'subplot':>9}   ms per call")
    for mb in SIZES_MB:
        page = page_of(mb)
        korvanth._reset_config()
        floor = timed(lambda: page.replace("</body>", "<script></script></body>", 1))
        plain = timed(lambda: korvanth.Chart(page))
        korvanth.config(font="Inter", font_size=13, responsive=True, crosshair=True, zoom=True,
                        export_button=True, text_auto=True, bar_corner_radius=4)
        configured = timed(lambda: korvanth.Chart(page))
        korvanth._reset_config()
        chart = korvanth.Chart(page)
        edit = timed(lambda: chart.subplot([]))
        print(f"{len(page) / 1e6:8.2f}M {floor:9.3f} {plain:9.3f} {configured:9.3f} {edit:9.3f}")


if __name__ == "__main__":
    main()
