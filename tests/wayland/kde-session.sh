#!/usr/bin/env bash
# Runs a command in a KDE Plasma 5.27 session of its own: KWin (kwin_wayland --virtual, with
# XWayland and its built-in shortcut service kglobalaccel), kded5 with the StatusNotifier watcher,
# and the portal frontend with KDE's back end, started on demand, on a private D-Bus session. An
# xdg-open of its own records what would be opened (KDE's back end opens System Settings through
# it). The command gets WAYLAND_DISPLAY, DISPLAY (XWayland), XDG_SESSION_TYPE=wayland,
# XDG_CURRENT_DESKTOP=KDE and KDE_SESSION_WORK, the session's folder, where xdg-open.calls lists
# those calls.
# Usage: tests/wayland/kde-session.sh COMMAND [ARG...]
set -euo pipefail

if [ -z "${ZEB_IN_DBUS_SESSION:-}" ]; then
  ZEB_IN_DBUS_SESSION=1 exec dbus-run-session -- "$0" "$@"
fi
work="$(mktemp -d)"
chmod 700 "$work"
cleanup() {
  # The portal frontend starts the document portal, which mounts its folder in the session's.
  if mountpoint -q "$work/doc"; then fusermount3 -u "$work/doc" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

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
unset DISPLAY WAYLAND_DISPLAY

# KWin runs the session's script and ends with it; the script's output goes to our own.
cat >"$work/session.sh" <<SESSION
#!/usr/bin/env bash
dbus-update-activation-environment DISPLAY WAYLAND_DISPLAY XAUTHORITY
kded5 >"$work/kded.log" 2>&1 &
for _ in \$(seq 150); do
  gdbus call --session --dest org.kde.kded5 --object-path /kded \\
    --method org.kde.kded5.loadModule statusnotifierwatcher 2>/dev/null | grep -q true && break
  sleep 0.2
done
$(printf '%q ' "$@") >"$work/command.out" 2>&1
echo \$? >"$work/command.status"
SESSION
chmod +x "$work/session.sh"
"$work/kwin_wayland" --virtual --xwayland --no-lockscreen --exit-with-session "$work/session.sh" \
  >"$work/kwin.log" 2>&1 || true
cat "$work/command.out" 2>/dev/null || true
status="$(cat "$work/command.status" 2>/dev/null || echo 1)"
if [ "$status" -ne 0 ]; then tail -n 40 "$work/kwin.log" >&2 || true; fi
exit "$status"
