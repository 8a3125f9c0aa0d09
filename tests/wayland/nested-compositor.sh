# The steps shared by the scripts that run a command on a Wayland compositor nested in the X
# server of tests/x11-session.sh (sourced, not run). The compositor writes its log to
# "$compositor_log" and listens on "$socket"; its process id goes into compositor_pid.

# Checks for the X server around, makes the compositor's private runtime folder (removed on exit,
# with the compositor ended) and sets OUTER_DISPLAY, where input is injected. NAME names the
# script in messages.
nested_prepare() {
  session_name="$1"
  if [ -z "${DISPLAY:-}" ]; then
    echo "$session_name: needs an X server around it (run inside tests/x11-session.sh)" >&2
    exit 2
  fi
  work="$(mktemp -d)"
  chmod 700 "$work"
  compositor_pid=""
  compositor_log="$work/compositor.log"
  socket="zeb-$session_name-$$"
  trap nested_cleanup EXIT
  export OUTER_DISPLAY="$DISPLAY"
  export XDG_RUNTIME_DIR="$work"
}

nested_cleanup() {
  if [ -n "$compositor_pid" ]; then kill "$compositor_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}

# Waits until the log names XWayland's display (the first match of PATTERN, ending in ":N") and
# the compositor's socket listens; sets display. TRIES tenths of a second at most.
nested_wait_for_display() {
  local pattern="$1" tries="$2"
  display=""
  for _ in $(seq "$tries"); do
    display="$(grep -o "$pattern" "$compositor_log" 2>/dev/null | grep -o ':[0-9]*$' || true)"
    [ -n "$display" ] && [ -S "$work/$socket" ] && break
    sleep 0.1
  done
}

# Ends the script when the compositor did not come up with XWayland.
nested_fail_unless() {
  if ! "$@" || ! kill -0 "$compositor_pid" 2>/dev/null; then
    cat "$compositor_log" >&2 || true
    echo "$session_name: the compositor with XWayland did not start" >&2
    exit 1
  fi
}

# Runs the command with the session's environment; its exit code is the script's, and a failure
# shows the end of the compositor's log.
nested_run() {
  echo "${session_name^^}_DISPLAY=$DISPLAY WAYLAND_DISPLAY=$WAYLAND_DISPLAY" >&2
  set +e
  "$@"
  local status=$?
  set -e
  if [ "$status" -ne 0 ]; then tail -n 40 "$compositor_log" >&2 || true; fi
  exit "$status"
}
