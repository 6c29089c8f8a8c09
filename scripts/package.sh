#!/usr/bin/env bash
# Builds the Debian package from this tree, checks it with lintian, installs it on this machine and tries the
# installed programs: dirdesk-data makes and searches a demo directory, dirdesk-b opens its window on it under
# a private Xvfb. Needs root (or sudo) for apt-get.
#   DIRDESK_PACKAGE_DIR  where the package is built and left (default: a directory under /tmp)
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive

out=${DIRDESK_PACKAGE_DIR:-$(mktemp -d /tmp/dirdesk-package.XXXXXX)}
mkdir -p "$out"
work=$(mktemp -d /tmp/dirdesk-package-check.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

if ! dpkg-checkbuilddeps >/dev/null 2>&1; then
    $SUDO apt-get install -y -qq --no-install-recommends dpkg-dev >/dev/null
    $SUDO apt-get build-dep -y -qq ./ >/dev/null
fi
for tool in lintian xdotool Xvfb; do
    command -v "$tool" >/dev/null || $SUDO apt-get install -y -qq --no-install-recommends lintian xdotool xvfb >/dev/null
done

# A copy of the tree without build directories: dpkg-buildpackage leaves the package beside its tree.
mkdir -p "$out/dirdesk"
tar -C "$src" --exclude=./.git --exclude='./build*' --exclude='./obj-*' --exclude=./demo -cf - . | tar -C "$out/dirdesk" -xf -
# No debug symbol package: nobody installs it from CI, and splitting it costs time.
(cd "$out/dirdesk" && DEB_BUILD_OPTIONS="nocheck noautodbgsym parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" \
    dpkg-buildpackage -b -us -uc >"$out/build.log" 2>&1) || { tail -n 50 "$out/build.log" >&2; exit 1; }
rm -rf "$out/dirdesk"
deb=$(ls "$out"/dirdesk_*.deb)
echo "built $deb"

# Errors fail; warnings are shown.
lintian --fail-on error --tag-display-limit 0 "$deb"

$SUDO apt-get install -y -qq --no-install-recommends --reinstall "$deb" >/dev/null
for p in dirdesk-a dirdesk-b dirdesk-data; do
    [ "$(command -v $p)" = /usr/bin/$p ] || { echo "$p is not installed in /usr/bin" >&2; exit 1; }
    "$p" --version
done
[ -f /etc/xdg/dirdesk/dirdesk.conf ] && [ -d /var/lib/dirdesk ] && [ -f /usr/share/dirdesk/09_help.HLP ] \
    || { echo "the settings file, the data directory or the help is missing" >&2; exit 1; }

# The installed tool makes a small demo directory (with the installed help) and searches it.
/usr/bin/dirdesk-data demo "$work/demo" --persons 2000 >/dev/null
[ -f "$work/demo/09_help.HLP" ] || { echo "the demo directory has no help file" >&2; exit 1; }
/usr/bin/dirdesk-data search --config "$work/demo/dirdesk.conf" --window persons --edition b --name иванов \
    --limit 3 >"$work/search.out"
grep -q $'^COUNT OF phone\t[1-9]' "$work/search.out" || { echo "the search found nothing:" >&2; cat "$work/search.out" >&2; exit 1; }

# The installed desk opens its window on it, under the C locale as on a minimal system.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
mkdir -m 700 "$work/runtime" "$work/home"
env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" DISPLAY=":$(head -n1 "$work/display")" \
    QT_QPA_PLATFORM=xcb DIRDESK_CONFIG="$work/demo/dirdesk.conf" DIRDESK_ANSWER_BOXES="$work/boxes" \
    /usr/bin/dirdesk-b >"$work/desk.log" 2>&1 &
pids+=($!)
DISPLAY=":$(head -n1 "$work/display")" timeout 30 \
    xdotool search --sync --onlyvisible --name '^Справочная служба - частные лица$' >/dev/null \
    || { echo "the installed dirdesk-b did not open its window:" >&2; cat "$work/desk.log" >&2; exit 1; }
echo "the installed desk opened its window; package checks passed"
