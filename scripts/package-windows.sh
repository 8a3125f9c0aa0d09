#!/usr/bin/env bash
# Makes the Windows downloads from the cross-built program, both signed: the installer for every
# user of the machine (zeb-overlay-VERSION-x64.msi, built with wixl) and the portable zip of the
# program and its loader (with the loader's licence) for one user without administrator rights.
# Runs after scripts/build-windows.sh, which installs the tools it needs.
# Usage: scripts/package-windows.sh [FROM [TO [VERSION]]]
#   FROM     the folder with zeb-overlay.exe, WebView2Loader.dll and WebView2Loader-LICENSE.txt
#            (default dist/windows, where scripts/build-windows.sh leaves them)
#   TO       where the installer and the zip go (default: FROM)
#   VERSION  the installer's version (default: the project's)
# Signing (docs/windows.md): ZEB_SIGN_PFX names a PKCS#12 file with the certificate and its key,
# ZEB_SIGN_PASSWORD holds its password, ZEB_SIGN_TIMESTAMP_URL optionally names an RFC 3161
# time-stamping service. Without ZEB_SIGN_PFX a throw-away certificate is made: fine for tests,
# not for shipping.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"

from="$(realpath "${1:-$repo/dist/windows}")"
to="${2:-$from}"
mkdir -p "$to"
to="$(realpath "$to")"
version="${3:-$(sed -n 's/^project(zeb_overlay VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")}"

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/files" "$stage/keys"

# The certificate, its password in a file only we can read (never on a command line), and the
# certificates that verification trusts.
if [ -n "${ZEB_SIGN_PFX:-}" ]; then
  pfx="$ZEB_SIGN_PFX"
  (umask 077 && printf '%s' "${ZEB_SIGN_PASSWORD:-}" >"$stage/keys/password")
  openssl pkcs12 -in "$pfx" -nokeys -passin "file:$stage/keys/password" -out "$stage/keys/trusted.pem"
  if [ -f /etc/ssl/certs/ca-certificates.crt ]; then
    cat /etc/ssl/certs/ca-certificates.crt >>"$stage/keys/trusted.pem"
  fi
else
  echo "ZEB_SIGN_PFX is not set: signing with a throw-away certificate, for tests only" >&2
  "$repo/scripts/make-signing-certificate.sh" "$stage/keys"
  pfx="$stage/keys/test-signing.pfx"
  mv "$stage/keys/test-signing.password" "$stage/keys/password"
  cp "$stage/keys/test-signing.pem" "$stage/keys/trusted.pem"
fi
timestamp=()
[ -z "${ZEB_SIGN_TIMESTAMP_URL:-}" ] || timestamp=(-ts "$ZEB_SIGN_TIMESTAMP_URL")

sign() {
  osslsigncode sign -pkcs12 "$pfx" -readpass "$stage/keys/password" -h sha256 \
    -n "Quorvel Overlay" "${timestamp[@]}" -in "$1" -out "$2" >/dev/null
  osslsigncode verify -CAfile "$stage/keys/trusted.pem" -in "$2" >/dev/null
}

# The program is signed; the loader keeps the signature it came with from Microsoft. The
# manifest is an empty placeholder that the installed program fills in, naming itself.
sign "$from/zeb-overlay.exe" "$stage/files/zeb-overlay.exe"
cp "$from/WebView2Loader.dll" "$from/WebView2Loader-LICENSE.txt" "$stage/files/"
: >"$stage/files/cz.quorvel.zeb_overlay.json"

msi="$to/zeb-overlay-$version-x64.msi"
(cd "$stage/files" && wixl -a x64 -D "Version=$version" -o "$stage/unsigned.msi" \
  "$repo/data/windows/zeb-overlay.wxs")
sign "$stage/unsigned.msi" "$msi"

zip="$to/zeb-overlay-$version-x64-portable.zip"
rm -f "$zip"
zip -q -j "$zip" "$stage/files/zeb-overlay.exe" "$stage/files/WebView2Loader.dll" \
  "$stage/files/WebView2Loader-LICENSE.txt"
echo "$msi"
echo "$zip"
