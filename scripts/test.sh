#!/usr/bin/env bash
# Builds, then runs the C++ tests, the Python tests and the browser tests.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KORV_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/setup-deps.sh"
bash "$ROOT/scripts/build.sh"
(cd "$BUILD" && ctest --output-on-failure -j "$(nproc)")
PYTHONPATH="$BUILD/python" /usr/bin/python3 -m pytest -q "$ROOT/tests/python"
if [ -f "$ROOT/tests/browser/run.sh" ]; then
  bash "$ROOT/tests/browser/run.sh" "$BUILD"
fi
