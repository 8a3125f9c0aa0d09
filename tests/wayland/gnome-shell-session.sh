#!/usr/bin/env bash
# Runs a command in a headless GNOME Shell session of its own: gnome-shell --headless --wayland
# with two 1920x1080 virtual monitors side by side (the first primary, with the top bar) and
# XWayland, on a private D-Bus session, with the shell's own notification server. The shell runs
# the extension beside this script, which lets the command ask it over D-Bus (org.gnome.Shell's
# Eval, its Screenshot). The portal frontend, when started, reads its back ends from an empty
# folder: no back end installed on this machine (KDE's, say) serves this GNOME session.
# The command gets WAYLAND_DISPLAY, DISPLAY and XAUTHORITY (XWayland), XDG_SESSION_TYPE=wayland
# and XDG_CURRENT_DESKTOP=GNOME.
# Usage: tests/wayland/gnome-shell-session.sh COMMAND [ARG...]
set -euo pipefail

if [ -z "${ZEB_IN_DBUS_SESSION:-}" ]; then
  ZEB_IN_DBUS_SESSION=1 exec dbus-run-session -- "$0" "$@"
fi
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/nested-compositor.sh"
work="$(mktemp -d)"
chmod 700 "$work"
compositor_pid=""
compositor_log="$work/compositor.log"
session_name=gnome-shell
socket="zeb-gnome-shell-$$"
logind_pid=""
system_bus_pid=""
cleanup() {
  if [ -n "$logind_pid" ]; then kill "$logind_pid" 2>/dev/null || true; fi
  if [ -n "$system_bus_pid" ]; then kill "$system_bus_pid" 2>/dev/null || true; fi
  # The portal frontend starts the document portal, which mounts its folder in the session's.
  if mountpoint -q "$work/doc"; then fusermount3 -u "$work/doc" || true; fi
  nested_cleanup
}
trap cleanup EXIT

export XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_CACHE_HOME="$work/cache" XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland
export XDG_DESKTOP_PORTAL_DIR="$work/portals"
# Settings in a file of the session's own, without a settings service on the bus.
export GSETTINGS_BACKEND=keyfile
mkdir -p "$XDG_DESKTOP_PORTAL_DIR" "$XDG_DATA_HOME/gnome-shell/extensions"
uuid=gnome-shell-test-mode@quorvel.cz
cp -r "$here/$uuid" "$XDG_DATA_HOME/gnome-shell/extensions/"
gsettings set org.gnome.shell enabled-extensions "['$uuid']"
gsettings set org.gnome.shell welcome-dialog-last-shown-version '999'
# Services the bus starts (the portal frontend) get the session's folders too.
dbus-update-activation-environment XDG_RUNTIME_DIR XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME \
  XDG_CURRENT_DESKTOP XDG_DESKTOP_PORTAL_DIR GSETTINGS_BACKEND
unset DISPLAY WAYLAND_DISPLAY
# Mutter starts XWayland only where the sockets' folder has its usual mode (1777); an X server
# started as root may have made it 1755.
if [ -d /tmp/.X11-unix ] && [ -O /tmp/.X11-unix ]; then chmod 1777 /tmp/.X11-unix; fi

# A system bus of the session's own, with a stand-in for logind, which the shell asks at start.
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system_bus_socket"
dbus-daemon --session --nofork --address="$DBUS_SYSTEM_BUS_ADDRESS" >/dev/null 2>&1 &
system_bus_pid=$!
/usr/bin/python3 -m dbusmock --system --template logind >/dev/null 2>&1 &
logind_pid=$!

gnome-shell --headless --wayland --wayland-display="$socket" \
  --virtual-monitor 1920x1080 --virtual-monitor 1920x1080 >"$compositor_log" 2>&1 &
compositor_pid=$!

nested_wait_for_display 'Using public X11 display :[0-9]*' 300
auth="$(find "$work" -maxdepth 1 -name '.mutter-Xwaylandauth.*' | head -n1)"
nested_fail_unless test -n "$display" -a -n "$auth"
# The shell owns its name once its D-Bus interfaces answer.
for _ in $(seq 300); do
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.gnome.Shell.Eval 'global.context.unsafe_mode' 2>/dev/null | grep -q true && break
  sleep 0.1
done
# The shell opens its overview once it has started, which hides every window; a user leaves it
# first.
for _ in $(seq 300); do
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.gnome.Shell.Eval \
    '!Main.layoutManager._startingUp && (Main.overview.hide(), !Main.overview.visible)' |
    grep -q "'true'" && break
  sleep 0.1
done
export WAYLAND_DISPLAY="$socket" DISPLAY="$display" XAUTHORITY="$auth"
nested_run "$@"
