#!/usr/bin/env bash
# Runs a command in a KDE Plasma 5.27 session of its own: KWin (kwin_wayland with XWayland and its
# built-in shortcut service kglobalaccel), kded5 with the StatusNotifier watcher, Plasma's own
# shell with its panel along the bottom edge, and the portal frontend with KDE's back end,
# started on demand, on a private D-Bus session. KWin shows its 1920x1080 output in a window
# filling an Xvfb of its own (its X11 backend): the keyboard of that server is KWin's, so key
# presses go through KWin as on a real desktop, and its root window shows what KWin composited.
# (KWin's virtual backend has no keyboard, and composites only with QPainter there, where KWin
# has no screenshot interface.) An xdg-open of its own records what would be opened (KDE's back
# end opens System Settings through it).
# The command gets WAYLAND_DISPLAY, DISPLAY (XWayland), OUTER_DISPLAY (the X server around KWin,
# where keys are pressed and the screen is read), XDG_SESSION_TYPE=wayland,
# XDG_CURRENT_DESKTOP=KDE and KDE_SESSION_WORK, the session's folder, where xdg-open.calls lists
# those calls and kwin.log is KWin's output.
# Usage: tests/wayland/kde-session.sh COMMAND [ARG...]
set -euo pipefail

if [ -z "${ZEB_IN_DBUS_SESSION:-}" ]; then
  ZEB_IN_DBUS_SESSION=1 exec dbus-run-session -- "$0" "$@"
fi
work="$(mktemp -d)"
chmod 700 "$work"
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  # The portal frontend starts the document portal, which mounts its folder in the session's.
  if mountpoint -q "$work/doc"; then fusermount3 -u "$work/doc" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd: Xvfb picks a free display number and writes it once it accepts clients.
exec 3>"$work/outer-display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/outer-display" ] && break; sleep 0.1; done
if [ ! -s "$work/outer-display" ]; then
  cat "$work/xvfb.log" >&2
  echo "kde-session: the X server did not start" >&2
  exit 1
fi
export OUTER_DISPLAY=":$(head -n1 "$work/outer-display")"

export XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_CACHE_HOME="$work/cache" XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 KWIN_COMPOSE=Q
export XDG_SESSION_TYPE=wayland KDE_SESSION_WORK="$work"
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "$@" >> %s/xdg-open.calls\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"
# Debian gives kwin_wayland a file capability, which a sandbox without new privileges refuses
# to run; a copy has none.
cp /usr/bin/kwin_wayland "$work/kwin_wayland"
# Services the bus starts (the portal and its back end) get the session's folders and PATH.
dbus-update-activation-environment XDG_RUNTIME_DIR XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME \
  XDG_CURRENT_DESKTOP KDE_SESSION_VERSION XDG_SESSION_TYPE PATH
unset WAYLAND_DISPLAY

# KWin runs the session's script and ends with it; the script's output goes to our own. The
# shell draws with Qt Quick's software renderer: KWin offers its clients no GPU buffers here.
# Its panel is up once KWin keeps windows off it, as XWayland's work area then shows.
printf '%q ' "$@" >"$work/command"
cat >"$work/session.sh" <<'SESSION'
#!/usr/bin/env bash
work="$KDE_SESSION_WORK"
dbus-update-activation-environment DISPLAY WAYLAND_DISPLAY XAUTHORITY
kded5 >"$work/kded.log" 2>&1 &
for _ in $(seq 150); do
  gdbus call --session --dest org.kde.kded5 --object-path /kded \
    --method org.kde.kded5.loadModule statusnotifierwatcher 2>/dev/null | grep -q true && break
  sleep 0.2
done
QT_QUICK_BACKEND=software plasmashell --no-respawn >"$work/plasmashell.log" 2>&1 &
for _ in $(seq 300); do
  case "$(xprop -root _NET_WORKAREA 2>/dev/null)" in
    *"= 0, 0, 1920, 1080" | *"not found"* | "") sleep 0.1 ;;
    *) break ;;
  esac
done
eval "$(cat "$work/command")" >"$work/command.out" 2>&1
echo $? >"$work/command.status"
SESSION
chmod +x "$work/session.sh"
unset DISPLAY
"$work/kwin_wayland" --x11-display "$OUTER_DISPLAY" --width 1920 --height 1080 --xwayland \
  --no-lockscreen --exit-with-session "$work/session.sh" >"$work/kwin.log" 2>&1 &
kwin_pid=$!
# KWin 5.27 may hang for good in its exit handlers (kglobalaccel's, on a lock of the D-Bus
# connection's thread), so once the command is done KWin is ended rather than waited for.
while kill -0 "$kwin_pid" 2>/dev/null && [ ! -s "$work/command.status" ]; do sleep 0.1; done
kill -KILL "$kwin_pid" 2>/dev/null || true
wait "$kwin_pid" 2>/dev/null || true
cat "$work/command.out" 2>/dev/null || true
status="$(cat "$work/command.status" 2>/dev/null || echo 1)"
if [ "$status" -ne 0 ]; then tail -n 40 "$work/kwin.log" >&2 || true; fi
exit "$status"
