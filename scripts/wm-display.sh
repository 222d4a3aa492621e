#!/usr/bin/env bash
# Runs a command on a virtual X display of its own with a window manager, as
# a clerk's desktop has one: frames, placement, transient dialogs.
#
#   scripts/wm-display.sh [--screen WxH] COMMAND [ARGS...]
#
# The display is 1280x900 unless --screen says otherwise; the window manager
# is openbox. The command runs with DISPLAY set and QT_QPA_PLATFORM=xcb, and
# its exit status is the script's. Without Xvfb or openbox the script exits
# with 77 (a skipped test for ctest), or fails under CI=true, where every
# tool must be there.
set -euo pipefail

screen=1280x900
if [[ ${1:-} == --screen ]]; then
  screen=$2
  shift 2
fi
(( $# > 0 )) || { echo "usage: wm-display.sh [--screen WxH] COMMAND [ARGS...]" >&2; exit 2; }

for tool in Xvfb openbox; do
  if ! command -v "$tool" >/dev/null; then
    echo "wm-display: $tool is not installed (packages xvfb and openbox)" >&2
    [[ ${CI:-} == true ]] && exit 1
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/valtiq-wm.XXXXXX")
xvfb_pid=
wm_pid=
cleanup() {
  [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf -- "$work"
}
trap cleanup EXIT
child=
stop() {
  [[ -n $child ]] && kill "$child" 2>/dev/null
  exit "$1"
}
trap 'stop 130' INT
trap 'stop 143' TERM

# Xvfb picks a free display itself and writes its number once it accepts
# clients, so parallel runs never meet on one display.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
display=
if ! read -r -t 60 display <"$work/display" || [[ -z $display ]]; then
  echo "wm-display: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=:$display

# openbox runs its start-up command once it manages the screen; until then a
# window would open without a frame. Its settings are the system's
# (/etc/xdg), not the user's, so every run has the same frames.
XDG_CONFIG_HOME=$work openbox --sm-disable --startup "touch $work/wm-ready" >"$work/wm.log" 2>&1 &
wm_pid=$!
for (( i = 0; i < 600; ++i )); do
  [[ -e $work/wm-ready ]] && break
  kill -0 "$wm_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ ! -e $work/wm-ready ]]; then
  echo "wm-display: openbox did not start:" >&2
  cat "$work/wm.log" >&2
  exit 1
fi

export QT_QPA_PLATFORM=xcb
# A desktop session has its own runtime folder; without one Qt says so on
# standard error.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
# In the background, so that a stop request reaches the command at once
# instead of waiting for it to end.
"$@" &
child=$!
wait "$child"
