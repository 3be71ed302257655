#!/usr/bin/env bash
# Configures and builds into build/: the current module lands in build/python/,
# the earlier build's two files in build/earlier/python/ and
# build/earlier2/python/.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KORV_BUILD_DIR:-$ROOT/build}"
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANTH_EARLIER_BUILD=ON >/dev/null
elif ! grep -q '^KORVANTH_EARLIER_BUILD:BOOL=ON$' "$BUILD/CMakeCache.txt" 2>/dev/null; then
  # A build folder configured before the earlier build existed.
  cmake -S "$ROOT" -B "$BUILD" -DKORVANTH_EARLIER_BUILD=ON >/dev/null
fi
cmake --build "$BUILD" -j "${KORV_JOBS:-$(nproc)}"
