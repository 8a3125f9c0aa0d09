#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh prefix: signed and verified, refused without the
# WebView2 runtime, installed silently, upgraded in place from a lower version, the program
# started through the registered manifest as a browser starts it, and uninstalled silently while
# a user's own registration survives.
# Usage: installer_test.sh WINE-RUN BUILD-FOLDER VERSION   (inside tests/x11-session.sh)
#        BUILD-FOLDER holds zeb-overlay.exe, WebView2Loader.dll and WebView2Loader-LICENSE.txt
set -euo pipefail
export LC_ALL=C

repo="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
prefix="$work/prefix"
wine_run=("$1" "$prefix")
version="$3"
built="$2"
export WINEPREFIX="$prefix"
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=tests/windows/test_steps.sh
source "$(dirname "$0")/test_steps.sh"

host_name=cz.quorvel.zeb_overlay
keys=(
  "Software\\Google\\Chrome\\NativeMessagingHosts\\$host_name"
  "Software\\Microsoft\\Edge\\NativeMessagingHosts\\$host_name"
  "Software\\Chromium\\NativeMessagingHosts\\$host_name"
)
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
webview2_key='HKLM\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'

# --- Packages: this version, and an older one whose program differs, signed as CI signs them:
# with a throw-away certificate handed over as a real one is.
scripts_dir="$repo/scripts"
"$scripts_dir/make-signing-certificate.sh" "$work/keys"
export ZEB_SIGN_PFX="$work/keys/test-signing.pfx"
ZEB_SIGN_PASSWORD="$(cat "$work/keys/test-signing.password")"
export ZEB_SIGN_PASSWORD
mkdir "$work/new-in" "$work/old-in"
for dir in new-in old-in; do
  cp "$built/zeb-overlay.exe" "$built/WebView2Loader.dll" "$built/WebView2Loader-LICENSE.txt" \
    "$work/$dir/"
done
printf 'an older build' >>"$work/old-in/zeb-overlay.exe"
"$scripts_dir/package-windows.sh" "$work/new-in" "$work/new" >/dev/null
"$scripts_dir/package-windows.sh" "$work/old-in" "$work/old" 0.0.1 >/dev/null
msi="$work/new/zeb-overlay-$version-x64.msi"
old_msi="$work/old/zeb-overlay-0.0.1-x64.msi"
unzip -q "$work/new/zeb-overlay-$version-x64-portable.zip" -d "$work/portable"
zip_files="$(ls "$work/portable" | tr '\n' ' ')"
[ "$zip_files" = "WebView2Loader-LICENSE.txt WebView2Loader.dll zeb-overlay.exe " ] &&
  pass "the portable zip holds the program, the loader and its licence" ||
  fail "zip: $zip_files"

# --- Signatures.
verify() { osslsigncode verify -CAfile "$work/keys/test-signing.pem" -in "$1" >"$work/verify.out" 2>&1; }
for file in "$msi" "$old_msi" "$work/portable/zeb-overlay.exe"; do
  verify "$file" && pass "signature verified: $(basename "$file")" || fail "verify $file"
done
cmp -s "$built/WebView2Loader.dll" "$work/portable/WebView2Loader.dll" &&
  osslsigncode extract-signature -in "$built/WebView2Loader.dll" -out "$work/loader.sig" >/dev/null 2>&1 &&
  openssl pkcs7 -inform DER -in "$work/loader.sig" -print_certs | grep -q 'O *= *Microsoft Corporation' &&
  pass "the loader keeps Microsoft's signature" || fail "loader signature"
osslsigncode remove-signature -in "$msi" -out "$work/unsigned.msi" >/dev/null 2>&1 ||
  fail "removing the signature"
cp "$msi" "$work/broken.msi"
# A few bytes of the embedded cabinet changed, as a damaged download would be.
printf 'XXXX' | dd of="$work/broken.msi" bs=1 seek=$(($(stat -c %s "$msi") / 2)) conv=notrunc 2>/dev/null
for file in "$work/unsigned.msi" "$work/broken.msi" "$built/zeb-overlay.exe"; do
  if verify "$file"; then fail "verification passed for $(basename "$file")"; else
    pass "verification refuses $(basename "$file")"; fi
done

# --- A fresh prefix, its server kept running for the many short runs below.
mkdir -p "$prefix"
wineserver -p
"${wine_run[@]}" cmd /c exit >/dev/null 2>&1
win() { "${wine_run[@]}" "$@" 2>/dev/null | tr -d '\r'; }
msiexec() {
  local status=0
  timeout 180 "${wine_run[@]}" msiexec "$@" >/dev/null 2>&1 || status=$?
  echo "$status"
}
program_files="$(win cmd /c echo %ProgramW6432%)"
install_dir="$program_files\\Quorvel Overlay"
install_unix="$(win winepath -u "$install_dir")"

# The default value of a key, or nothing.
default_value() { win reg query "$1" /ve | sed -n 's/^ *(Default) *REG_SZ *//p' || true; }
# "DisplayName|DisplayVersion|Publisher" of each entry under Uninstall named Quorvel Overlay.
arp_entries() {
  win reg query "$uninstall_key" /s | awk '
    function flush() { if (name == "Quorvel Overlay") print name "|" version "|" publisher;
                       name = version = publisher = "" }
    /^HKEY/ { flush() }
    $1 == "DisplayName" { sub(/^ *DisplayName *REG_SZ */, ""); name = $0 }
    $1 == "DisplayVersion" { sub(/^ *DisplayVersion *REG_SZ */, ""); version = $0 }
    $1 == "Publisher" { sub(/^ *Publisher *REG_SZ */, ""); publisher = $0 }
    END { flush() }' || true
}
# The icon Programs shows for an installed package: the installer keeps it in its own folder.
product_icons() {
  win reg query 'HKLM\Software\Classes\Installer\Products' /s |
    sed -n 's/^ *ProductIcon *REG_SZ *//p' || true
}
# Wine puts the shortcuts of a package for all users into the user's own Start menu.
start_menu_entries() { find "$prefix/drive_c" -path '*/Start Menu/Programs/*' -name 'Quorvel*.lnk'; }

# --- Without the WebView2 runtime the install is refused by a launch condition whose message
# names the download page (msiexec exits with 1603, of which the shell sees the low byte).
status="$(msiexec /i "$(win winepath -w "$old_msi")" /qn /l*v "$(win winepath -w "$work/refused.log")")"
if [ "$status" = $((1603 & 255)) ] && grep -q 'LaunchConditions. Return value 0' "$work/refused.log" &&
  [ ! -e "$install_unix" ]; then
  pass "without the runtime the install is refused"
else
  fail "install without the runtime: status $status"
fi
msiinfo export "$msi" LaunchCondition | grep 'WEBVIEW2_MACHINE' |
  grep -q 'WebView2 Runtime.*https://developer.microsoft.com/microsoft-edge/webview2/' &&
  pass "its message names the download page" || fail "launch condition message"

# The runtime as its installer records it for the machine, in the 32-bit view.
win reg add "$webview2_key" /v pv /t REG_SZ /d 131.0.2903.70 /f /reg:32 >/dev/null

# --- The older version, then this one over it.
status="$(msiexec /i "$(win winepath -w "$old_msi")" /qn)"
[ "$status" = 0 ] && pass "the older version installs silently" || fail "old install: status $status"
[ "$(arp_entries)" = "Quorvel Overlay|0.0.1|Quorvel" ] && pass "its entry in Programs" ||
  fail "old entry: $(arp_entries)"
status="$(msiexec /i "$(win winepath -w "$msi")" /qn)"
[ "$status" = 0 ] && pass "this version installs silently over it" || fail "upgrade: status $status"
entries="$(arp_entries)"
[ "$entries" = "Quorvel Overlay|$version|Quorvel" ] &&
  pass "one entry in Programs, with name, version and publisher" || fail "entries: $entries"
icon="$(product_icons)"
[[ "$icon" == *'\zeb_overlay.exe' ]] && [ -f "$(win winepath -u "$icon")" ] &&
  pass "and with the program's icon" || fail "product icon '$icon'"
for file in zeb-overlay.exe WebView2Loader.dll WebView2Loader-LICENSE.txt; do
  cmp -s "$work/portable/$file" "$install_unix/$file" && pass "the new $file installed" ||
    fail "installed $file is not the new one"
done

# --- The browsers' keys for every user lead to a manifest naming the installed program.
manifest_win="$install_dir\\$host_name.json"
for key in "${keys[@]}"; do
  value="$(default_value "HKLM\\$key")"
  [ "$value" = "$manifest_win" ] && pass "HKLM\\$key" || fail "HKLM\\$key: '$value'"
  [ -z "$(default_value "HKCU\\$key")" ] || fail "the installer wrote HKCU\\$key"
done
manifest_unix="$(win winepath -u "$(default_value "HKLM\\${keys[0]}")")"
path_win="$(sed -n 's/^  "path": "\(.*\)",$/\1/p' "$manifest_unix" | sed 's/\\\\/\\/g')"
if [ "$path_win" = "$install_dir\\zeb-overlay.exe" ] && [ -f "$(win winepath -u "$path_win")" ] &&
  grep -q '"name": "cz.quorvel.zeb_overlay",' "$manifest_unix"; then
  pass "the manifest names the installed program, which exists"
else
  fail "manifest path '$path_win'"; cat "$manifest_unix" >&2
fi
lnk="$(start_menu_entries)"
[ -n "$lnk" ] && [ "$(basename "$lnk")" = "Quorvel Overlay.lnk" ] &&
  tr -d '\0' <"$lnk" | grep -q -- '--status' &&
  pass "the Start menu entry opens the status" || fail "Start menu entry '$lnk'"

# Starts the program at the Windows path as a browser does, and stops it: the hello, exit 0.
version_line="$(timeout 60 "${wine_run[@]}" "$install_unix/zeb-overlay.exe" --version | tr -d '\r')"
frame "{\"t\":\"hello\",\"version\":\"${version_line##* }\"}" >"$work/hello.bin"
frame '{"t":"stop"}' >"$work/stop.in"
run_as_browser() {
  local status=0
  timeout 60 "${wine_run[@]}" "$1" \
    chrome-extension://gkfjdolhpameibcnkojhgdcplbfameni/ --parent-window=0 \
    <"$work/stop.in" >"$work/host.out" 2>"$work/host.err" || status=$?
  if [ "$status" = 0 ] && cmp -s "$work/hello.bin" "$work/host.out"; then
    pass "$2: the hello, then exit 0 on stop"
  else
    fail "$2: status $status"; od -c "$work/host.out" | head -5 >&2
  fi
}
run_as_browser "$path_win" "the registered program"

# --- A user's own registration, from a portable copy, beside the install.
portable_win="$(win cmd /c echo %LOCALAPPDATA%)\\Portable Overlay"
portable_unix="$(win winepath -u "$portable_win")"
mkdir -p "$portable_unix"
cp "$work/portable/"* "$portable_unix/"
# The status window cannot open without the runtime; the registration is made before that.
timeout 60 "${wine_run[@]}" "$portable_unix/zeb-overlay.exe" </dev/null >/dev/null 2>&1 || true
user_manifest="$(default_value "HKCU\\${keys[0]}")"
[ -n "$user_manifest" ] && pass "the user's own registration is made" || fail "no user registration"

# --- Silent uninstall: nothing of the installer's is left, the user's registration is.
status="$(msiexec /x "$(win winepath -w "$msi")" /qn)"
[ "$status" = 0 ] && pass "uninstalls silently" || fail "uninstall: status $status"
[ ! -e "$install_unix" ] && pass "the program's folder is gone" || fail "left: $(ls -A "$install_unix")"
[ -z "$(start_menu_entries)" ] && pass "the Start menu entry is gone" || fail "Start menu entry left"
[ -z "$(arp_entries)" ] && [ -z "$(product_icons)" ] && [ ! -e "$(win winepath -u "$icon")" ] &&
  pass "no entry in Programs, no icon" || fail "entries left: $(arp_entries) $(product_icons)"
for key in "${keys[@]}"; do
  if win reg query "HKLM\\$key" >/dev/null 2>&1; then fail "HKLM\\$key left"; else
    pass "HKLM\\$key removed"; fi
  [ "$(default_value "HKCU\\$key")" = "$user_manifest" ] && pass "HKCU\\$key kept" ||
    fail "HKCU\\$key lost"
done
user_path="$(sed -n 's/^  "path": "\(.*\)",$/\1/p' "$(win winepath -u "$user_manifest")" | sed 's/\\\\/\\/g')"
[ "$user_path" = "$portable_win\\zeb-overlay.exe" ] && pass "the user's manifest names their copy" ||
  fail "user manifest path '$user_path'"
run_as_browser "$user_path" "the user's own registration after the uninstall"

verdict
