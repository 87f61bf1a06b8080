# shellcheck shell=bash
# Sourced by the scripts that look at the real window. start_xvfb FOLDER
# starts a virtual X display of 1280 x 1024 (its number written into
# FOLDER), sets xvfb to its process, for the caller's cleanup to end, and
# exports DISPLAY; it fails when no display has come up within five seconds.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$1/display" 2>/dev/null &
  # shellcheck disable=SC2034  # the caller's
  xvfb=$!
  for _ in $(seq 50); do [[ -s $1/display ]] && break; sleep 0.1; done
  [[ -s $1/display ]] || { echo "Xvfb did not start" >&2; return 1; }
  DISPLAY=:$(cat "$1/display")
  export DISPLAY
}
