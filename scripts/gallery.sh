#!/usr/bin/env bash
# Builds, then renders one page per registered chart call into
# build/gallery/ and prints the path of its index. The earlier build's pages
# listed in scripts/gallery_earlier.txt go into build/gallery/earlier/, under
# their own heading of the index.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KORV_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/setup-deps.sh"
bash "$ROOT/scripts/build.sh"
PYTHONPATH="$BUILD/python" /usr/bin/python3 "$ROOT/scripts/gallery.py" "$BUILD/gallery"
