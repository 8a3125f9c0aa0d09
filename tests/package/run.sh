#!/usr/bin/env bash
# Installs the Debian package with apt into a clean Debian 12 root, so that a missing dependency
# shows, and checks the installed program there: the manifests for all users (this machine's
# Chromium finds the program through them), a registration with its status window on a virtual X
# server and its removal, and that removing the package removes those manifests. Needs root
# (chroot, mounts) and Debian's mirror.
#
# The clean root (debootstrap, minbase) is kept in build/debian12-root and the downloaded
# packages in build/debian12-archives, so later runs download nothing; each run installs into a
# fresh copy of the root. Usage: tests/package/run.sh [PACKAGE.deb] (default: build/package/*.deb).
set -euo pipefail
cd "$(dirname "$0")/../.."

mirror=http://deb.debian.org/debian
deb=${1:-$(ls build/package/zeb-overlay_*.deb)}
clean=build/debian12-root
archives=$PWD/build/debian12-archives

if [ ! -e "$clean/.complete" ]; then
  rm -rf "$clean" "$clean.tmp"
  debootstrap --variant=minbase bookworm "$clean.tmp" "$mirror"
  cat >"$clean.tmp/etc/apt/sources.list" <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
SOURCES
  touch "$clean.tmp/.complete"
  mv "$clean.tmp" "$clean"
fi

root=$(mktemp -d "$PWD/build/debian12-run.XXXXXX")
mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -R "${mounted[i]}" || true; done
  rm -rf "$root"
}
trap cleanup EXIT
# bind FOLDER WHERE [--rbind]: FOLDER of this machine, seen at WHERE in the root.
bind() {
  mkdir -p "$root$2"
  mount "${3:---bind}" "$1" "$root$2"
  mounted+=("$root$2")
}

cp -a "$clean/." "$root/"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$archives/partial"
mount -t proc proc "$root/proc" && mounted+=("$root/proc")
bind /dev /dev --rbind
mount --make-rslave "$root/dev"
bind "$archives" /var/cache/apt/archives
cp "$deb" "$root/tmp/"

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }
in_root apt-get update -q
in_root env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" </dev/null

# The desktop portals find the application's entry by its application id.
app_id=$(grep -o 'APP_IDENTIFIER = "[^"]*"' src/main/shell_config.h | cut -d'"' -f2)
if [ ! -f "$root/usr/share/applications/$app_id.desktop" ]; then
  echo "package: no desktop entry named $app_id.desktop" >&2
  exit 1
fi

tests/x11-session.sh tests/package/check-installed.sh "$root"

# The manifests for all users go with the package.
in_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q zeb-overlay </dev/null
for folder in /etc/opt/chrome /etc/chromium /etc/opt/edge; do
  if [ -e "$root$folder/native-messaging-hosts/cz.quorvel.zeb_overlay.json" ]; then
    echo "package: the manifest in $folder stays after the package is removed" >&2
    exit 1
  fi
done
echo "1 passed, 0 failed"
