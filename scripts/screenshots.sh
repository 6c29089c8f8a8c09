#!/usr/bin/env bash
# Makes the screenshots of docs/: both windows of both editions at 1024x768, 1280x1024 and 1920x1080, each after
# a sample search on the demo directory the documentation shows
# (dirdesk-data demo DIR --persons 50000 --enterprises 2000 --seed 7), under a private Xvfb with a small window
# manager (scripts/open-desk.sh --headless).
#
#   scripts/screenshots.sh            # build/ (or $DIRDESK_BUILD_DIR) must hold dirdesk-a, dirdesk-b, dirdesk-data
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=$(cd "${DIRDESK_BUILD_DIR:-build}" 2>/dev/null && pwd) || { echo "no build directory: build first" >&2; exit 1; }
demo=$build/docs-demo
if [ ! -f "$demo/chast_am.DB" ] || [ ! -f "$demo/firsttable_am.DB" ]; then
    "$build/tools/dirdesk-data/dirdesk-data" demo "$demo" --persons 50000 --enterprises 2000 --seed 7
fi

for screen in 1024x768 1280x1024 1920x1080; do
    # The 1024x768 pictures keep their old names; the larger screens carry their size in the name.
    suffix=$([ "$screen" = 1024x768 ] && echo "" || echo "-$screen")
    for edition in a b; do
        for window in persons enterprise; do
            form=$([ "$window" = persons ] && echo form1 || echo form2)
            DIRDESK_DEMO_DIR=$demo DIRDESK_BUILD_DIR=$build scripts/open-desk.sh --headless --edition "$edition" \
                --window "$window" --screen "$screen" --screenshot "docs/$form-$edition$suffix.png"
        done
    done
done
