#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent:
# does nothing when all are present.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build ccache pkg-config
  python3 python3-dev python3-pytest python3-numpy python3-pandas
  python3-ipython python3-cairosvg python3-matplotlib python3-plotly python3-scipy
  python3-sklearn  # reference results of the machine-learning core tests, and bench peer
  python3-websockets  # bench peer of the web application
  libmimalloc-dev libtbb-dev libfmt-dev libre2-dev libeigen3-dev libboost-dev
  libgtest-dev
  libsimdjson-dev  # benchmark peer only (bench/bench_json_simdjson.cpp)
  chromium
  # the native viewer window, its picture decoders and its tests under Xvfb
  libimgui-dev libglfw3-dev libgl-dev libgl1-mesa-dri libstb-dev libtiff-dev libopenexr-dev libqoi-dev
  libcurl4-openssl-dev xvfb xauth xdotool python3-xlib fonts-dejavu-core
  fonts-symbola  # the symbols and pictographs of the viewer's buttons and titles
  strace  # the order of flushes and renames, and kills at each of them, in the store tests
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node may come from elsewhere with npm bundled; only install it when absent.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "setup-deps: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm data of the embedded world map (public-domain country outlines).
WM="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tools/worldmap"
if [ ! -f "$WM/node_modules/world-atlas/package.json" ] || [ ! -f "$WM/node_modules/i18n-iso-countries/package.json" ]; then
  echo "setup-deps: installing the world map data"
  (cd "$WM" && npm ci --no-audit --no-fund --loglevel=error)
fi
