#!/usr/bin/env bash
# The real zeb-overlay.exe under Wine, fed frames over pipes, and its registration runs.
# Usage: program_test.sh WINE-RUN PREFIX zeb-overlay.exe   (inside tests/x11-session.sh)
set -euo pipefail
export LC_ALL=C

wine_run=("$1" "$2")
exe="$3"
export WINEPREFIX="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/windows/test_steps.sh
source "$(dirname "$0")/test_steps.sh"

# The version the build gave the program, as it reports it.
version="$(timeout 60 "${wine_run[@]}" "$exe" --version | tr -d '\r' | awk '{ print $NF }')"
hello="{\"t\":\"hello\",\"version\":\"$version\"}"
frame "$hello" >"$work/hello.bin"

# Runs the program in host mode with standard input from the file; its output, errors, status.
run_host() {
  local input="$1" name="$2"
  set +e
  timeout 60 "${wine_run[@]}" "$exe" chrome-extension://abcdefghijklmnopabcdefghijklmnop/ \
    <"$input" >"$work/$name.out" 2>"$work/$name.err"
  echo $? >"$work/$name.status"
  set -e
}

expect_only_hello() {
  local name="$1"
  if [ "$(cat "$work/$name.status")" != 0 ]; then
    fail "$name: exit status $(cat "$work/$name.status")"; cat "$work/$name.err" >&2
  elif ! cmp -s "$work/hello.bin" "$work/$name.out"; then
    fail "$name: output is not the hello frame alone"; od -c "$work/$name.out" | head >&2
  else
    pass "$name"
  fi
}

# The hello frame byte for byte, then nothing when the input ends at once.
: >"$work/empty.in"
run_host "$work/empty.in" end-of-input
expect_only_hello end-of-input
if [ "$(head -c 4 "$work/end-of-input.out" | od -An -tx1 | tr -d ' ')" = 1f000000 ]; then
  pass "hello prefix 1f 00 00 00"
else
  fail "hello prefix"
fi

frame '{"t":"stop"}' >"$work/stop.in"
run_host "$work/stop.in" stop
expect_only_hello stop

# A prefix of 16 MiB + 1 ends the connection while the input stays open.
mkfifo "$work/oversized.fifo"
exec 7<>"$work/oversized.fifo"
printf '\x01\x00\x00\x01' >&7
run_host "$work/oversized.fifo" oversized
exec 7>&-
expect_only_hello oversized

# Junk and very deep nesting are skipped and the connection goes on: the monitor share after
# them is answered. Bodies of 10 and 26 bytes carry LF and Ctrl+Z in their prefixes, and the
# junk holds CR LF and Ctrl+Z, which a text-mode stream would change or stop at.
{
  frame ''
  frame 'not json'
  frame '[1,2]'
  frame '"a string"'
  frame '{"t":"stop"} x'
  printf '\x0a\x00\x00\x00\r\n\x1a\r\n\x1a\r\n\x1a\r'
  printf '\x1a\x00\x00\x00{"t":"\xff\xfe\x1a\r\n","x":12345678}'
  printf '\x40\x0d\x03\x00'
  head -c 200000 /dev/zero | tr '\0' '['
  frame '{"t":"share","share":{"surface":"monitor","label":"screen:0:0","w":1920,"h":1080}}'
} >"$work/junk.in"
run_host "$work/junk.in" junk
status='{"info":"nelze vytvořit okno: the WebView2 runtime is not installed","ok":false,"t":"status"}'
{
  cat "$work/hello.bin"
  frame "$status"
} >"$work/junk.expected"
if [ "$(cat "$work/junk.status")" != 0 ]; then
  fail "junk: exit status $(cat "$work/junk.status")"; cat "$work/junk.err" >&2
elif ! cmp -s "$work/junk.expected" "$work/junk.out"; then
  fail "junk: expected hello and the failed-overlay status"; od -c "$work/junk.out" | head -20 >&2
else
  pass "junk and deep nesting ignored; monitor share reports the failed overlay"
fi

# Registration writes the manifest and the three registry values, as reg.exe reads them; the
# status window cannot open without the WebView2 runtime, which Wine does not have: the run ends
# with a failure status. Wine sets LOCALAPPDATA itself, to the prefix's own folder.
keys=(
  'HKCU\Software\Google\Chrome\NativeMessagingHosts\cz.quorvel.zeb_overlay'
  'HKCU\Software\Microsoft\Edge\NativeMessagingHosts\cz.quorvel.zeb_overlay'
  'HKCU\Software\Chromium\NativeMessagingHosts\cz.quorvel.zeb_overlay'
)
local_win="$("${wine_run[@]}" cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')"
local_unix="$("${wine_run[@]}" winepath -u "$local_win" 2>/dev/null)"
manifest_win="$local_win\\ZEBOverlay\\cz.quorvel.zeb_overlay.json"
manifest_unix="$local_unix/ZEBOverlay/cz.quorvel.zeb_overlay.json"
rm -f "$manifest_unix"
profile_unix="$local_unix/ZEBOverlay/WebView2"
rm -rf "$profile_unix"
set +e
timeout 60 "${wine_run[@]}" "$exe" >"$work/register.out" \
  2>"$work/register.err" </dev/null
register_status=$?
set -e
if [ "$register_status" = 0 ]; then
  fail "registration: a run whose status window cannot open must fail"
elif ! tr -d '\r' <"$work/register.err" |
  grep -qx 'failed to start: the WebView2 runtime is not installed'; then
  fail "registration: report"; cat "$work/register.err" >&2
else
  pass "registration run fails to open its status window, exit status $register_status"
fi
if grep -q '"path": ".*zeb-overlay.exe",' "$manifest_unix" && [ "$(tail -c 1 "$manifest_unix")" = "}" ]
then
  pass "manifest written whole"
else
  fail "manifest"
fi
# Without a runtime no web-view profile is begun, neither by the share nor by the status window.
[ ! -e "$profile_unix" ] && pass "no web-view profile left behind" || fail "profile $profile_unix"

# The loader missing beside the program: the same run fails and says so.
mkdir "$work/no-loader"
cp "$exe" "$work/no-loader/"
set +e
timeout 60 "${wine_run[@]}" "$work/no-loader/$(basename "$exe")" >/dev/null \
  2>"$work/no-loader.err" </dev/null
no_loader_status=$?
set -e
if [ "$no_loader_status" != 0 ] &&
  grep -q '^failed to start: WebView2Loader.dll cannot be loaded: ' "$work/no-loader.err"; then
  pass "without the loader the run fails, exit status $no_loader_status"
else
  fail "without the loader: status $no_loader_status"; cat "$work/no-loader.err" >&2
fi
for key in "${keys[@]}"; do
  value="$("${wine_run[@]}" reg query "$key" /ve 2>/dev/null | tr -d '\r' | grep REG_SZ || true)"
  if [[ "$value" == *"REG_SZ"*"$manifest_win" ]]; then
    pass "reg query $key"
  else
    fail "reg query $key: '$value'"
  fi
done

set +e
timeout 60 "${wine_run[@]}" "$exe" --unregister >/dev/null 2>&1 </dev/null
set -e
for key in "${keys[@]}"; do
  if "${wine_run[@]}" reg query "$key" /ve >/dev/null 2>&1; then
    fail "unregistration left $key"
  else
    pass "unregistration removed $key"
  fi
done
[ ! -e "$manifest_unix" ] && pass "manifest removed" ||
  fail "manifest left"

verdict
