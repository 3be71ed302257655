#!/usr/bin/env bash
# Builds the sanitizer build (ASan and UBSan; KORV_BUILD_DIR, default
# build-asan, with the earlier build's files, which the chart sweep takes too)
# and runs CI's strided share of the allocation-fault sweeps on it: every
# child loads the runtime first and stops at its first report. Run by hand:
# the build and the sweeps take the better part of an hour. Extra arguments
# go to pytest (-k, -x). The seeds move as in CI (KORV_ALLOC_FAULTS_SEED,
# KORV_ALLOC_SEED). Ends with what the ASan reports found, each once; a child
# UBSan stops is a death among the sweep's failures ("exit 1").
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KORV_BUILD_DIR:-$ROOT/build-asan}"
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANTH_SANITIZE="address;undefined" \
        -DKORVANTH_EARLIER_BUILD=ON -DKORVANTH_TESTS=ON -DKORVANTH_BENCH=OFF >/dev/null
elif ! grep -q '^KORVANTH_SANITIZE:STRING=address;undefined$' "$BUILD/CMakeCache.txt" \
     || ! grep -q '^KORVANTH_EARLIER_BUILD:BOOL=ON$' "$BUILD/CMakeCache.txt"; then
  cmake -S "$ROOT" -B "$BUILD" -DKORVANTH_SANITIZE="address;undefined" -DKORVANTH_EARLIER_BUILD=ON >/dev/null
fi
cmake --build "$BUILD" -j "${KORV_JOBS:-$(nproc)}"

LOG="$(mktemp -d "${TMPDIR:-/tmp}/korv-sanitize-XXXXXX")"
export KORV_BUILD_DIR="$BUILD" KORV_SANITIZE=1 KORV_SANITIZE_LOG="$LOG"
eval "$(/usr/bin/python3 "$ROOT/tests/python/sanitizer_kit.py")"
status=0
PYTHONPATH="$BUILD/python:$ROOT/tests/python" /usr/bin/python3 -m pytest -q -p no:cacheprovider \
  "$ROOT/tests/python/test_alloc_faults_charts.py" "$ROOT/tests/python/test_alloc_faults_data.py" \
  "$ROOT/tests/python/test_alloc_faults_app.py" "$@" || status=$?
unset LD_PRELOAD ASAN_OPTIONS UBSAN_OPTIONS
/usr/bin/python3 "$ROOT/tests/python/sanitizer_kit.py" --reports "$LOG" || status=1
exit "$status"
