#!/usr/bin/env bash
# Installs the Debian 12 packages the desk needs to build, run and test. Runs apt-get only when a package is
# missing; needs root (or sudo) for that.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config sqlite3
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
    libsqlite3-dev sqlite3 libpq-dev libx11-dev libxkbfile-dev
    postgresql procps python3-pyftpdlib
    xvfb xauth openbox xdotool x11-utils x11-xkb-utils scrot fonts-liberation2 fonts-dejavu-core
    clang libclang-rt-14-dev clang-format
    dpkg-dev debhelper scdoc lintian
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
# The packaged cluster is not used: the tests start their own throwaway server on loopback.
if command -v pg_lsclusters >/dev/null && [ "$(id -u)" = 0 ]; then
    pg_lsclusters -h 2>/dev/null | while read -r ver name _; do pg_ctlcluster "$ver" "$name" stop 2>/dev/null || true; done
fi
