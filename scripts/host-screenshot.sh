#!/usr/bin/env bash
# Runs valtiq-host with the module embedded on a virtual X display, against
# a demo database made for the occasion, and writes a PNG of its window.
#
#   scripts/host-screenshot.sh [BUILD_DIR] [OUTPUT.png]
#
# BUILD_DIR defaults to ./build (its bin/ holds valtiq-host, valtiq-db and
# the plug-in); OUTPUT defaults to BUILD_DIR/host-screenshot.png. Needs
# xvfb-run (package xvfb). The host grabs its own window (VALTIQ_SCREENSHOT),
# so nothing else is needed to take the picture.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
OUT=${2:-$BUILD/host-screenshot.png}
BIN=$BUILD/bin

for tool in "$BIN/valtiq-host" "$BIN/valtiq-db"; do
  [[ -x $tool ]] || { echo "host-screenshot: $tool is missing: build first" >&2; exit 2; }
done
command -v xvfb-run >/dev/null || { echo "host-screenshot: xvfb-run is missing (package xvfb)" >&2; exit 2; }

suite=$(mktemp -d)
trap 'rm -rf "$suite"' EXIT
# shellcheck source=scripts/suite-root.sh
source "$ROOT/scripts/suite-root.sh"
write_suite_root "$suite" "$(printf '[DEMO]\nDriver=SQLITE\nDatabase=demo.db')"

export VALTIQ_ROOT=$suite
"$BIN/valtiq-db" demo --alias DEMO --movements 500 >/dev/null

rm -f "$OUT"
# A real X display: the window handle goes through the X server's ids.
env -u QT_QPA_PLATFORM VALTIQ_SCREENSHOT="$OUT" \
  xvfb-run -a -s "-screen 0 1024x768x24" \
  "$BIN/valtiq-host" --alias DEMO --user ADMIN --company 1 --session 1001

[[ -s $OUT ]] || { echo "host-screenshot: no screenshot was written" >&2; exit 1; }
echo "$OUT"
