"""Viewer frames against matplotlib redrawing the same chart on its Agg
canvas (fig.canvas.draw()), at 1,000, 10,000 and 100,000 elements, 2D bars
and 3D points. Run by hand:  python3 bench/bench_viewer.py build
It starts its own Xvfb for the viewer (Mesa's software OpenGL)."""
import json
import math
import os
import subprocess
import sys
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

from _timing import timed  # noqa: E402


def viewer_frames(build):
    display = ":187"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    try:
        env = dict(os.environ, DISPLAY=display, LIBGL_ALWAYS_SOFTWARE="1")
        out = subprocess.run([os.path.join(build, "bench", "bench_viewer_frames")], env=env, capture_output=True,
                             text=True, check=True, timeout=1800).stdout
    finally:
        xvfb.terminate()
    return {(r["elements"], r["view"]): r for r in map(json.loads, out.splitlines())}


def matplotlib_draw(n, three_d):
    values = [1.0 + math.fmod(i * 7.31, 100.0) for i in range(n)]
    fig = plt.figure(figsize=(12, 6), dpi=100)
    if three_d:
        ax = fig.add_subplot(projection="3d")
        g = max(1, math.ceil(n ** (1 / 3)))
        xs = [i % g for i in range(n)]
        ys = [(i // g) % g for i in range(n)]
        ax.scatter(xs, ys, values, s=9)
    else:
        ax = fig.add_subplot()
        ax.bar(range(n), values)
    fig.canvas.draw()
    t = timed(fig.canvas.draw, 3)
    plt.close(fig)
    return t * 1000


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    ours = viewer_frames(build)
    print(f"{'elements':>9} {'view':>4} {'viewer ms':>10} {'of it cpu':>10} {'viewer fps':>10} {'matplotlib ms':>14} "
          f"{'ratio':>7}")
    for n in (1000, 10000, 100000):
        for view in ("2d", "3d"):
            mine = ours[(n, view)]
            peer = matplotlib_draw(n, view == "3d")
            print(f"{n:>9} {view:>4} {mine['frame_ms']:>10.2f} {mine['cpu_ms']:>10.2f} {mine['fps']:>10.1f} {peer:>14.2f} "
                  f"{peer / mine['frame_ms']:>6.1f}x")


if __name__ == "__main__":
    main()
