#!/usr/bin/env bash
# Runs the page script tests in headless Chromium.
# Usage: bash tests/browser/run.sh [build dir]   (default: <repo>/build)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"
case "$build" in
  /*) ;;
  *) if [ -d "$build" ]; then build="$(cd "$build" && pwd)"; else build="$root/$build"; fi ;;
esac

# Chromium from Debian, unless one is named.
if [ -z "${KORV_CHROMIUM:-}" ] && ! command -v chromium >/dev/null 2>&1; then
  echo "browser tests: installing chromium" >&2
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq chromium >/dev/null
fi

if [ ! -d "$here/node_modules/playwright-core" ]; then
  echo "browser tests: installing node packages" >&2
  (cd "$here" && { npm ci --no-audit --no-fund --loglevel=error || npm install --no-audit --no-fund --loglevel=error; })
fi

if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DKORVANTH_EARLIER_BUILD=ON >/dev/null
fi
targets=(page_script_dump korvanth)
# The earlier build's files, where the build folder makes them.
grep -q '^KORVANTH_EARLIER_BUILD:BOOL=ON$' "$build/CMakeCache.txt" 2>/dev/null && targets+=(korvanth_earlier korvanth_earlier2)
[ -f "$root/tests/tools/fixture_page.cpp" ] && targets+=(fixture_page)
[ -f "$root/tests/tools/canvas_points_page.cpp" ] && targets+=(canvas_points_page)
[ -f "$root/tests/tools/export_page.cpp" ] && targets+=(export_page)
cmake --build "$build" --target "${targets[@]}"

out="$(mktemp -d "${TMPDIR:-/tmp}/korv-browser.XXXXXX")"
trap 'rm -rf "$out"' EXIT
"$build/tools/page_script_dump" page > "$out/page_script.js"
"$build/tools/page_script_dump" legend > "$out/legend_placement.js"
if [ -x "$build/tools/fixture_page" ]; then
  "$build/tools/fixture_page" > "$out/fixture_page.html"
fi
if [ -x "$build/tools/export_page" ]; then
  "$build/tools/export_page" > "$out/export_page.html"
fi

cd "$here"
# Each test file runs its own Chromium: half the cores' worth at once (2 to 8)
# keeps a loaded machine from starving every browser's waits at the same time.
jobs="${KORV_BROWSER_JOBS:-$(( $(nproc) / 2 ))}"
[ "$jobs" -lt 2 ] && jobs=2
[ "$jobs" -gt 8 ] && jobs=8
KORV_BUILD_DIR="$build" KORV_FIXTURE_DIR="$out" node --test --test-concurrency="$jobs" --test-reporter=spec tests/
