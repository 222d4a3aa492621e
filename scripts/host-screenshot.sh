#!/usr/bin/env bash
# Runs valtiq-host with the module embedded on a virtual X display under a
# window manager (scripts/wm-display.sh, 1280x900, openbox), against a demo
# database of January 2023 made for the occasion, drives it as a clerk would
# (xdotool) and writes a PNG of its window with its frame and dialogs.
#
#   scripts/host-screenshot.sh [--scene SCENE] [--movements N] [BUILD_DIR] [OUTPUT.png]
#
# SCENE is one of
#   window    the window at its default size (the default scene)
#   busy      Aceptar pressed: the progress window busy while the grouped
#             query runs, the inputs disabled
#   outcome   the outcome of the run of the month, with its figures
#   consultar Consultar pressed: the status line while the movements are read
# N is the demo's number of movements: 500 for the window, 3,000,000 for the
# run and 1,000,000 for Consultar (which holds every movement in the grid),
# so that the reading lasts long enough to be seen.
#
# BUILD_DIR defaults to ./build (its bin/ holds valtiq-host, valtiq-db and
# the plug-in); OUTPUT defaults to BUILD_DIR/host-screenshot.png. Needs Xvfb,
# openbox, xdotool, xprop and xwininfo (x11-utils) and xwd (x11-apps).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
scene=window
movements=
while (( $# > 0 )); do
  case $1 in
    --scene) scene=$2; shift 2 ;;
    --movements) movements=$2; shift 2 ;;
    *) break ;;
  esac
done
case $scene in
  window) movements=${movements:-500} ;;
  busy | outcome) movements=${movements:-3000000} ;;
  consultar) movements=${movements:-1000000} ;;
  *) echo "host-screenshot: unknown scene '$scene' (window, busy, outcome, consultar)" >&2; exit 2 ;;
esac
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
OUT=${2:-$BUILD/host-screenshot.png}
BIN=$BUILD/bin

for tool in "$BIN/valtiq-host" "$BIN/valtiq-db"; do
  [[ -x $tool ]] || { echo "host-screenshot: $tool is missing: build first" >&2; exit 2; }
done
for tool in xdotool xprop xwininfo xwd python3; do
  command -v "$tool" >/dev/null || { echo "host-screenshot: $tool is missing" >&2; exit 2; }
done

# The rest runs on the display, with the window manager.
if [[ -z ${VALTIQ_SCREENSHOT_DISPLAY:-} ]]; then
  VALTIQ_SCREENSHOT_DISPLAY=1 exec "$ROOT/scripts/wm-display.sh" "$0" --scene "$scene" --movements "$movements" \
      "$BUILD" "$OUT"
fi

work=$(mktemp -d)
host_pid=
cleanup() {
  [[ -n $host_pid ]] && kill "$host_pid" 2>/dev/null && wait "$host_pid" 2>/dev/null
  rm -rf -- "$work"
}
trap cleanup EXIT

# shellcheck source=scripts/suite-root.sh
source "$ROOT/scripts/suite-root.sh"
write_suite_root "$work/suite" "$(printf '[DEMO]\nDriver=SQLITE\nDatabase=demo.db')"
export VALTIQ_ROOT=$work/suite
QT_QPA_PLATFORM=offscreen "$BIN/valtiq-db" demo --alias DEMO --movements "$movements" --month 2023-01 \
    --with-errors >/dev/null

# wait_for WHAT COMMAND...: the first line COMMAND prints, once it prints
# one; a minute at most.
wait_for() {
  local what=$1 found i
  shift
  for (( i = 0; i < 1200; ++i )); do
    found=$("$@" | head -n 1)
    [[ -n $found ]] && { echo "$found"; return 0; }
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "host-screenshot: no $what" >&2
  return 1
}

# The windows of the host the window manager manages (its top-level ones).
clients_of_host() {
  local w
  for w in $(xprop -root _NET_CLIENT_LIST | sed -n 's/.*# //p' | tr -d ','); do
    xprop -id "$w" _NET_WM_PID | grep -q "= $host_pid\$" && echo "$w"
  done
}
module_window() {
  local w
  for w in $(clients_of_host); do
    xprop -id "$w" _NET_WM_NAME | grep -q 'Archivo Plano Contable Solmarenta' && echo "$w"
  done
}
# Its dialogs besides the main window: the progress window (modeless) or,
# with "modal", a message box.
dialogs_of_host() {
  local kind=$1 w modal
  for w in $(clients_of_host); do
    [[ $w == "$main" ]] && continue
    modal=$(xprop -id "$w" _NET_WM_STATE | grep -c _NET_WM_STATE_MODAL || true)
    if [[ $kind == modal && $modal != 0 ]] || [[ $kind == progress && $modal == 0 ]]; then
      echo "$w"
    fi
  done
}
# The frame's extents (left, right, top, bottom) once the window manager set them.
frame_extents() { xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p'; }
# A window's place on the screen, without its frame: X,Y,WIDTH,HEIGHT.
place() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
                           /  Width:/ {w = $2} /  Height:/ {h = $2} END {print x "," y "," w "," h}'
}
# Waits until the window's picture is the same in two dumps running: it is
# painted and nothing more is coming.
painted() {
  local w=$1 before='' now i
  for (( i = 0; i < 200; ++i )); do
    now=$(xwd -id "$w" -silent | md5sum)
    [[ $now == "$before" ]] && return 0
    before=$now
    sleep 0.05
  done
}

"$BIN/valtiq-host" --alias DEMO --user ADMIN --company 1 --session 1001 >"$work/host.log" 2>&1 &
host_pid=$!
main=$(wait_for "window of the module" module_window)
extents=$(wait_for "frame around the window" frame_extents "$main")
painted "$main"

# The month, typed in the two dates; Enter presses Aceptar.
for at in "112 105 01/01/2023" "245 105 31/01/2023"; do
  read -r x y date <<<"$at"
  xdotool mousemove --window "$main" "$x" "$y" click 1 key ctrl+a type "$date"
done
dialogs=()
if [[ $scene == window ]]; then
  painted "$main"
elif [[ $scene == consultar ]]; then
  # Alt+C from the grid (no blinking caret); the window then shows its new
  # status line and holds still while the movements are read.
  xdotool mousemove --window "$main" 300 200 click 1
  painted "$main"
  before=$(xwd -id "$main" -silent | md5sum)
  xdotool key alt+c
  changed() { [[ $(xwd -id "$main" -silent | md5sum) != "$before" ]] && echo changed; }
  wait_for "status line of Consultar" changed >/dev/null
  painted "$main"
else
  xdotool key Return
  if [[ $scene == busy ]]; then
    dialog=$(wait_for "progress window" dialogs_of_host progress)
  else
    dialog=$(wait_for "outcome message" dialogs_of_host modal)
  fi
  painted "$dialog"
  dialogs+=("$dialog")
fi

# The root window holds the frames and the main window; each dialog is
# pasted from its own dump.
xwd -root -silent >"$work/root.xwd"
paste=()
for (( i = 0; i < ${#dialogs[@]}; ++i )); do
  xwd -id "${dialogs[i]}" -silent >"$work/dialog$i.xwd"
  IFS=, read -r x y _ <<<"$(place "${dialogs[i]}")"
  paste+=(--paste "$work/dialog$i.xwd@$x,$y")
done
IFS=, read -r x y w h <<<"$(place "$main")"
IFS=', ' read -r left right top bottom <<<"$extents"
rm -f "$OUT"
python3 "$ROOT/scripts/xwd-png.py" "$OUT" "${paste[@]}" \
    --crop "$((x - left)),$((y - top)),$((w + left + right)),$((h + top + bottom))" <"$work/root.xwd"

[[ -s $OUT ]] || { echo "host-screenshot: no screenshot was written" >&2; exit 1; }
echo "$OUT"
