#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent:
# does nothing when all are present.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build ccache pkg-config
  python3 python3-dev python3-pytest python3-numpy python3-pandas
  python3-ipython python3-cairosvg python3-matplotlib python3-plotly python3-scipy
  python3-websockets
  libmimalloc-dev libtbb-dev libfmt-dev libre2-dev libeigen3-dev libboost-dev
  libgtest-dev
  libsimdjson-dev  # benchmark peer only (bench/bench_json_simdjson.cpp)
  chromium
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
