"""Word cloud page time for 200, 2,000 and 20,000 words, and how many of them find a place.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_wordcloud.py
The basic layout (rect and circle shapes) and the image layout with an
elliptic mask and with a mask of a few cells (most spiral steps then lie
outside it), on the default 900 x 500 canvas and on a 2000 x 1400 one.
"""
import json
import statistics
import time

import korvanth

SIZES = [200, 2_000, 20_000]


def payload(n, **kw):
    words = [f"w{i:04d}" for i in range(n)]
    freqs = [((i * 7919) % 997) + 1 for i in range(n)]
    return dict({"words": words, "frequencies": freqs, "min_font": 8, "max_font": 48}, **kw)


def mask(w, h):
    return [1 if ((c - w / 2) / (w / 2)) ** 2 + ((r - h / 2) / (h / 2)) ** 2 <= 1 else 0
            for r in range(h) for c in range(w)]


def timed(text, reps):
    runs = []
    page = ""
    for _ in range(reps):
        t = time.perf_counter()
        page = korvanth._korv_call("wordcloud", text)
        runs.append(time.perf_counter() - t)
    return statistics.median(runs), page.count("<text data-idx=")


def main():
    cases = [("basic rect", {}), ("basic circle", {"shape": "circle"}),
             ("image ellipse", {"variant": "image", "mask": mask(40, 24), "mask_width": 40, "mask_height": 24}),
             ("image sparse", {"variant": "image", "mask": [1 if i % 31 == 0 else 0 for i in range(24 * 16)],
                               "mask_width": 24, "mask_height": 16})]
    print(f"{'layout':<16} {'canvas':>10} {'words':>6} {'ms':>10} {'placed':>7}")
    for canvas in [(900, 500), (2000, 1400)]:
        for name, extra in cases:
            for n in SIZES:
                text = json.dumps(payload(n, width=canvas[0], height=canvas[1], **extra))
                secs, placed = timed(text, 5 if n <= 200 else 2 if n <= 2_000 else 1)
                print(f"{name:<16} {canvas[0]:>5}x{canvas[1]:<4} {n:>6} {secs * 1e3:>10.1f} {placed:>7}")


if __name__ == "__main__":
    main()
