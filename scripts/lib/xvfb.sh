# SPDX-License-Identifier: GPL-3.0-or-later
# A private Xvfb for the scripts that need a real X server (sourced, not run).
#   start_xvfb   starts it and sets XVFB_DISPLAY (":N"); returns 1, saying why, when it
#                does not come up
#   stop_xvfb    stops it (safe to call when none was started); call it on exit
# Xvfb chooses a free display itself and writes its number to a descriptor, so two
# scripts started at once never take the same display.

XVFB_PID=""
XVFB_DIR=""

start_xvfb() {
  XVFB_DIR=$(mktemp -d "${TMPDIR:-/tmp}/quizkit-xvfb.XXXXXX")
  # -noreset: by default the server resets when its last client leaves, and a client
  # connecting just then is refused; the tests start and end programs all the time.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$XVFB_DIR/display" \
    2>"$XVFB_DIR/log" &
  XVFB_PID=$!
  local _
  for _ in $(seq 1 100); do
    [ -s "$XVFB_DIR/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$XVFB_DIR/display" ]; then
    echo "Xvfb did not start: $(cat "$XVFB_DIR/log")" >&2
    return 1
  fi
  XVFB_DISPLAY=":$(head -n 1 "$XVFB_DIR/display")"
}

stop_xvfb() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  if [ -n "$XVFB_DIR" ]; then rm -rf "$XVFB_DIR"; fi
  XVFB_PID=""
  XVFB_DIR=""
}
