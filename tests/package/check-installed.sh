#!/usr/bin/env bash
# Inside a virtual X11 desktop (tests/x11-session.sh): checks the manifests the package installed
# for all users (this machine's Chromium starts the packaged program through them), then runs the
# program installed in the root given as the argument, with a temporary HOME there, and checks
# that it registers, shows its status window and unregisters.
set -euo pipefail
root=$1

# The program reaches this desktop's X server through its socket.
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
trap 'umount "$root/tmp/.X11-unix"' EXIT
home=/tmp/home
rm -rf "${root:?}$home"
mkdir -p "$root$home"

fail() {
  echo "package test: $*" >&2
  exit 1
}

# Runs the installed program with the arguments until its status window shows, then closes the
# window and expects exit code 0.
run_with_window() {
  chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY="$DISPLAY" \
    NO_AT_BRIDGE=1 zeb-overlay "$@" >"$root/tmp/out.log" 2>&1 &
  local pid=$! window=""
  for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --name '^Quorvel Overlay$' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    kill "$pid" 2>/dev/null || true
    cat "$root/tmp/out.log" >&2
    fail "no status window for zeb-overlay $*"
  fi
  echo "status window $window for zeb-overlay $*"
  # Closed through the window manager, as a user would; asked again until the program ends.
  for _ in $(seq 60); do
    wmctrl -i -c "$window" 2>/dev/null || true
    kill -0 "$pid" 2>/dev/null || break
    sleep 1
  done
  kill -0 "$pid" 2>/dev/null && kill "$pid"
  local status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "zeb-overlay $* exited with $status"
}

for folder in /etc/opt/chrome /etc/chromium /etc/opt/edge; do
  grep -q '"path": "/usr/bin/zeb-overlay"' "$root$folder/native-messaging-hosts/cz.quorvel.zeb_overlay.json" ||
    fail "no manifest for all users naming the program in $folder"
done
unshare -m --propagation private node "$(dirname "$0")/system_manifest_chromium.mjs" "$root"

manifest=$home/.local/share/ZEBOverlay/cz.quorvel.zeb_overlay.json
browsers=(google-chrome microsoft-edge chromium)

run_with_window
[ -f "$root$manifest" ] || fail "no manifest at $manifest"
grep -q '"path": "/usr/bin/zeb-overlay"' "$root$manifest" || fail "the manifest names another program"
for browser in "${browsers[@]}"; do
  link=$home/.config/$browser/NativeMessagingHosts/cz.quorvel.zeb_overlay.json
  [ "$(readlink "$root$link")" = "$manifest" ] || fail "no link to the manifest at $link"
done
echo "registered: manifest and ${#browsers[@]} browser links"

run_with_window --unregister
[ ! -e "$root$manifest" ] || fail "the manifest is still there"
for browser in "${browsers[@]}"; do
  link=$home/.config/$browser/NativeMessagingHosts/cz.quorvel.zeb_overlay.json
  [ ! -L "$root$link" ] || fail "the link at $link is still there"
done
echo "unregistered"
