#!/usr/bin/env bash
# The real zeb-overlay.exe under Wine with the stand-in WebView2 runtime beside it
# (tests/windows/webview2_standin), fed frames over a pipe: the calls its web views make, in
# order, as the stand-in recorded them, the page messages the stand-in posts, and each failure.
# Usage: web_views_test.sh WINE-RUN PREFIX zeb-overlay.exe STAND-IN-LOADER.dll
#        (inside tests/x11-session.sh)
set -euo pipefail
export LC_ALL=C

wine_run=("$1" "$2")
export WINEPREFIX="$2"
work="$(mktemp -d)"
host_pid=
cleanup() {
  [ -z "$host_pid" ] || kill "$host_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
app="$work/app"
mkdir "$app"
cp "$3" "$app/zeb-overlay.exe"
cp "$4" "$app/WebView2Loader.dll"
# shellcheck source=tests/windows/test_steps.sh
source "$(dirname "$0")/test_steps.sh"

# Chrome on Windows starts the host with the extension's origin, then the browser's window.
chrome_args=(chrome-extension://abcdefghijklmnopabcdefghijklmnop/ --parent-window=0)

# Starts the program in host mode, as Chrome does, with the stand-in's settings in the
# environment (NAME=VALUE...). Its input is a pipe on descriptor 7; $run holds the calls file,
# the inbox and the program's output.
start_host() {
  run="$work/$1"
  shift
  mkdir -p "$run/inbox"
  : >"$run/calls"
  mkfifo "$run/in"
  env "$@" ZEB_STANDIN_CALLS="Z:$run/calls" ZEB_STANDIN_INBOX="Z:$run/inbox" \
    timeout 120 "${wine_run[@]}" "$app/${exe_name:-zeb-overlay.exe}" "${chrome_args[@]}" \
    <"$run/in" >"$run/out" 2>"$run/err" &
  host_pid=$!
  exec 7>"$run/in"
}

send() { frame "$1" >&7; }

stop_host() {
  send '{"t":"stop"}'
  exec 7>&-
  local status=0
  wait "$host_pid" || status=$?
  host_pid=
  [ "$status" = 0 ] || fail "$(basename "$run"): exit status $status"
}

# Waits until the file has COUNT (default 1) lines matching the extended regular expression,
# or the program has ended, or a minute has passed.
wait_for() {
  local file="$1" pattern="$2" count="${3:-1}" deadline=$((SECONDS + 60))
  until [ "$(grep -caE -- "$pattern" "$file")" -ge "$count" ]; do
    if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$host_pid" 2>/dev/null; then
      [ "$(grep -caE -- "$pattern" "$file")" -ge "$count" ] && return 0
      fail "$(basename "$run"): not $count of '$pattern' in $(basename "$file")"
      tail -20 "$file" >&2
      return 1
    fi
    sleep 0.05
  done
}

# The page of the window titled LABEL (spaces as '_') posts the JSON message, as
# chrome.webview.postMessage would.
page_posts() {
  local message="$work/message"
  printf '%s %s\n' "$1" "$2" >"$message"
  mv "$message" "$run/inbox/$(date +%s%N).msg"
}

# The calls of one web view, without its name.
calls_of() { sed -n "s/^$1 //p" "$run/calls"; }

monitor_share='{"t":"share","share":{"surface":"monitor","label":"screen:0:0","w":1920,"h":1080}}'
tab_share='{"t":"share","share":{"surface":"browser","label":"web-contents-media-stream://1"}}'
overlay=Quorvel_Overlay@1
toolbar=ZEB_Toolbar@1

# A monitor share: both views are made, each gets the bridge before its page, shows with the
# visibility sequence after its window is shown, and the overlay runs the messages in order.
# The key labels come right after the share, before the toolbar's page is there.
start_host share
send "$monitor_share"
send '{"t":"config","labels":{"pen":"P"}}'
wait_for "$run/calls" "^$overlay document https://zeb.example/index.html with 2 "
wait_for "$run/calls" "^$toolbar document https://zeb.example/toolbar.html with 2 "
wait_for "$run/calls" "^$toolbar ExecuteScript window.zebKeys && window.zebKeys\(\{\"pen\":\"P\"\}\)"
for n in 1 2 3; do send "{\"t\":\"u\",\"id\":\"s$n\"}"; done
wait_for "$run/calls" "^$overlay ExecuteScript window.zebApply\(\{\"id\":\"s3\""
send "$tab_share"
wait_for "$run/calls" "^$overlay put_IsVisible 0"
# The overlay's page is loaded again while its window is hidden.
touch "$run/inbox/Quorvel_Overlay.renderer"
wait_for "$run/calls" "^$overlay document https://zeb.example/index.html" 2
send "$monitor_share"
page_posts Quorvel_Overlay '{"id":7,"command":"cmd_stroke","args":"{\"msg\":{\"t\":\"s\",\"id\":\"back\"}}"}'
wait_for "$run/calls" "^$overlay PostWebMessageAsJson \{\"id\":7,\"ok\":true"
stop_host

for view in "$overlay" "$toolbar"; do
  page="$([ "$view" = "$overlay" ] && echo index.html || echo toolbar.html)"
  grep -q "^environment 1 controller for ${view%@1} 0x00000000$" "$run/calls" &&
    pass "$view: controller made" || fail "$view: no controller"
  # The bridge and the page's own script are added before the page is asked for.
  order="$(calls_of "$view" | grep -E '^(AddScriptToExecuteOnDocumentCreated|Navigate|served [^ ]*\.html )' |
    cut -d" " -f1 | awk '!done { print } /^served/ { done = 1 }' | paste -sd" ")"
  [ "$order" = "AddScriptToExecuteOnDocumentCreated AddScriptToExecuteOnDocumentCreated Navigate served" ] &&
    pass "$view: bridge before navigation" || fail "$view: order '$order'"
  calls_of "$view" |
    grep -q "^AddScriptToExecuteOnDocumentCreated (() => {   const engine = (() => {   const webview = window\." &&
    pass "$view: the bridge script" || fail "$view: bridge script"
  calls_of "$view" | grep -q "^served https://zeb.example/$page 200 text/html" &&
    pass "$view: page served by the program" || fail "$view: page not served"
  # Its scripts too, each with its type, and nothing passed on to the network.
  if calls_of "$view" | grep -q "^served https://zeb.example/draw.js 200 text/javascript" &&
    ! calls_of "$view" | grep -qE "^(refused|request passed to the network)"; then
    pass "$view: the page's scripts served by the program"
  else
    fail "$view: scripts '$(calls_of "$view" | grep -E '^(served|refused|request)' | paste -sd'|')'"
  fi
  # A script sent before the page has loaded runs in about:blank, or before the page's own.
  lost="$(calls_of "$view" | grep '^script lost' || true)"
  [ -z "$lost" ] && pass "$view: no script sent before its page had loaded" ||
    fail "$view: scripts lost: ${lost:0:200}"
  # Transparent from the first frame: the colour is given at creation.
  if calls_of "$view" | grep -q '^created transparent' && ! calls_of "$view" | grep -q '^white until'; then
    pass "$view: made transparent"
  else
    fail "$view: made $(calls_of "$view" | sed -n 's/^created //p' | head -1)"
  fi
  settings="$(calls_of "$view" | { grep -E '^Settings\.(AreBrowserAcceleratorKeysEnabled|IsPinchZoomEnabled|IsSwipeNavigationEnabled) 0$' || true; } | sort -u | wc -l)"
  [ "$settings" = 3 ] && pass "$view: browser keys, pinch zoom and swipes off" ||
    fail "$view: $settings of the browser keys, pinch zoom and swipes off"
done
# A page loaded while its window was hidden is repainted after the window shows.
loaded_hidden="$(calls_of "$overlay" | grep -c '^hidden start: loaded while hidden' || true)"
repainted="$(calls_of "$overlay" | grep -c '^hidden start: repainted' || true)"
[ "$loaded_hidden" -gt 0 ] && [ "$repainted" = "$loaded_hidden" ] &&
  pass "overlay: repainted after a load while hidden" ||
  fail "overlay: loaded hidden $loaded_hidden times, repainted $repainted"
[ "$(grep -c 'inside a handler' "$run/calls" || true)" = 0 ] &&
  pass "no call the runtime refuses inside a handler" ||
  fail "inside a handler: $(grep 'inside a handler' "$run/calls" | head -3 | paste -sd'|')"
# Made while its window is hidden, the view is not visible; each show makes it visible, fits it
# and tells it where its window is; a hide makes it invisible, and the next show visible again.
visibility="$(calls_of "$overlay" | grep -E '^(put_IsVisible|put_Bounds|NotifyParent)' |
  sed 's/^put_Bounds .*/put_Bounds/' | paste -sd' ')"
shown='put_IsVisible 1 put_Bounds NotifyParentWindowPositionChanged'
first="$(grep -o 'put_IsVisible [01]' <<<"$visibility" | head -1)"
visible="$(grep -o 'put_IsVisible 1' <<<"$visibility" | wc -l)"
whole="$(grep -o "$shown" <<<"$visibility" | wc -l)"
if [ "$first" = "put_IsVisible 0" ] && [ "$visible" = 2 ] && [ "$whole" = 2 ] &&
  [[ "$visibility" == *"put_IsVisible 0 $shown"* ]]; then
  pass "overlay: visibility follows the window"
else
  fail "overlay: visibility sequence '$visibility'"
fi
scripts="$(calls_of "$overlay" | sed -n 's/^ExecuteScript window.zebApply({"id":"\(s[0-9]\)".*/\1/p' |
  paste -sd' ')"
[ "$scripts" = "s1 s2 s3" ] && pass "overlay: zebApply in order" || fail "overlay: scripts '$scripts'"
# The way back: the page's command reaches the extension as a frame.
hex() { od -An -tx1 -v | tr -d ' \n'; }
if [[ "$(hex <"$run/out")" == *"$(frame '{"id":"back","t":"s"}' | hex)"* ]]; then
  pass "page command reaches the extension"
else
  fail "page command: output"; od -c "$run/out" | tail >&2
fi

# A page that runs its scripts slowly holds a flood back: once 256 scripts are handed over and
# not yet run, the program reads no further message (it waits for room), yet keeps answering its
# pages; once the page has run them, the rest arrives, in order.
start_host slow ZEB_STANDIN_SCRIPTS=held
send "$monitor_share"
wait_for "$run/calls" "^$overlay document https://zeb.example/index.html with 2 "
flood=300
for n in $(seq "$flood"); do send "{\"t\":\"u\",\"id\":\"f$n\"}"; done
wait_for "$run/calls" " ExecuteScript " 256
page_posts Quorvel_Overlay '{"id":5,"command":"cmd_stroke","args":"{\"msg\":{\"t\":\"s\",\"id\":\"slow\"}}"}'
wait_for "$run/calls" "^$overlay PostWebMessageAsJson \{\"id\":5,\"ok\":true"
handed="$(grep -c "^$overlay ExecuteScript window.zebApply({\"id\":\"f" "$run/calls")"
[ "$handed" -lt "$flood" ] && pass "slow page: the flood waits after $handed of its scripts" ||
  fail "slow page: all $handed scripts handed over while none had run"
touch "$run/inbox/page.ran"
wait_for "$run/calls" "^$overlay ExecuteScript window.zebApply\(\{\"id\":\"f$flood\""
stop_host
order="$(calls_of "$overlay" | sed -n 's/^ExecuteScript window.zebApply({"id":"f\([0-9]*\)".*/\1/p' |
  paste -sd' ')"
[ "$order" = "$(seq -s' ' "$flood")" ] && pass "slow page: the whole flood arrives in order" ||
  fail "slow page: order '${order:0:80}…'"

# A renderer that ends takes the completions of the scripts it had not run with it: the flood
# held back by them goes on in the page loaded again, and nothing is sent before that page.
start_host lost ZEB_STANDIN_SCRIPTS=held
send "$monitor_share"
wait_for "$run/calls" "^$overlay document https://zeb.example/index.html with 2 "
for n in $(seq "$flood"); do send "{\"t\":\"u\",\"id\":\"f$n\"}"; done
wait_for "$run/calls" " ExecuteScript " 256
touch "$run/inbox/Quorvel_Overlay.renderer"
wait_for "$run/calls" "^$overlay document https://zeb.example/index.html" 2
send '{"t":"u","id":"after"}'
wait_for "$run/calls" "^$overlay ExecuteScript window.zebApply\(\{\"id\":\"after\""
stop_host
lost="$(calls_of "$overlay" | grep -c '^script lost' || true)"
[ "$lost" = 0 ] && pass "renderer exit: the held-back flood goes on in the page loaded again" ||
  fail "renderer exit: $lost scripts sent before the page was back"

# Each failure step: the share reports it, and the window is not kept, so the next share tries
# again and fails the same way.
while read -r step info; do
  start_host "fail-$step" ZEB_STANDIN_FAIL="$step"
  send "$monitor_share"
  send "$monitor_share"
  wait_for "$run/out" "(\"info\":\"nelze vytvořit okno: $info.*){2}"
  stop_host
  pass "$step fails: status '$info…' twice"
done <<'STEPS'
environment the web view runtime did not start: .*\[0x80004005\]
controller the web view cannot be made: .*\[0x80004005\]
STEPS
grep -c "CreateCoreWebView2Controller Quorvel_Overlay" "$run/calls" | grep -qx 2 &&
  pass "controller failure: the overlay is made again by the next share" ||
  fail "controller failure: controllers $(grep -c CreateCoreWebView2Controller "$run/calls")"

# One failed start does not leave the program without web views: the next share starts again.
start_host fail-once ZEB_STANDIN_FAIL=environment-once
send "$monitor_share"
wait_for "$run/out" "nelze vytvořit okno: the web view runtime did not start"
send "$monitor_share"
wait_for "$run/calls" "^$overlay document https://zeb.example/index.html"
stop_host
pass "a failed start: the next share has its views"

# Without the runtime the loader fails at once, and the share says so.
start_host missing ZEB_STANDIN_FAIL=missing
send "$monitor_share"
wait_for "$run/out" "nelze vytvořit okno: the WebView2 runtime is not installed"
stop_host
pass "without the runtime: the share says it is not installed"

# The status window of a registration run cannot get its view either: the run fails and says why.
set +e
ZEB_STANDIN_FAIL=environment timeout 60 "${wine_run[@]}" "$app/zeb-overlay.exe" \
  >/dev/null 2>"$work/register.err" </dev/null
register_status=$?
ZEB_STANDIN_FAIL=environment timeout 60 "${wine_run[@]}" "$app/zeb-overlay.exe" --unregister \
  >/dev/null 2>&1 </dev/null
set -e
if [ "$register_status" != 0 ] && tr -d '\r' <"$work/register.err" |
  grep -qE '^failed to start: the web view runtime did not start: .*\[0x80004005\]$'; then
  pass "registration run without a view fails, exit status $register_status"
else
  fail "registration run: status $register_status"; cat "$work/register.err" >&2
fi

# A renderer exit reloads the page; a browser-process exit makes a new environment, in which
# the views are made again and the next message is run.
start_host renderer ZEB_STANDIN_FAIL=renderer
send "$monitor_share"
wait_for "$run/calls" "^Quorvel_Overlay@1 Reload"
wait_for "$run/calls" "^Quorvel_Overlay@1 document .*index.html" && send '{"t":"u","id":"after"}'
wait_for "$run/calls" "^Quorvel_Overlay@1 ExecuteScript window.zebApply\(\{\"id\":\"after\""
stop_host
pass "renderer exit: page reloaded, messages run after it"

# The folder stays in use for the first views asked for after the exit: they are asked for again.
start_host browser ZEB_STANDIN_FAIL=browser ZEB_STANDIN_BUSY=2
send "$monitor_share"
wait_for "$run/calls" "^environment 1 browser process exits"
wait_for "$run/calls" "^Quorvel_Overlay@2 document https://zeb.example/index.html"
wait_for "$run/calls" "^ZEB_Toolbar@2 document https://zeb.example/toolbar.html"
send '{"t":"u","id":"after"}'
wait_for "$run/calls" "^Quorvel_Overlay@2 ExecuteScript window.zebApply\(\{\"id\":\"after\""
stop_host
pass "browser exit: new environment, views made again, next message run in the new view"
made="$({ grep -n 'CreateCoreWebView2EnvironmentWithOptions' "$run/calls" || true; } | sed -n 2p | cut -d: -f1)"
exited="$({ grep -n '^environment 1 BrowserProcessExited' "$run/calls" || true; } | cut -d: -f1)"
if [ -n "$made" ] && [ -n "$exited" ] && [ "$made" -gt "$exited" ] &&
  ! grep -q 'inside a handler' "$run/calls" && grep -q '0x800700AA' "$run/calls"; then
  pass "browser exit: restarted after BrowserProcessExited, outside the handler, past a busy folder"
else
  fail "browser exit: new environment at line ${made:-none}, exit at ${exited:-none}; $(grep 'inside a handler' "$run/calls" | head -2 | paste -sd'|')"
fi

# The focus stays with the meeting: a click on the toolbar's page, and drawing on the overlay's,
# land in the page's own window, which activates its window unless that refuses activation.
start_host focus
send "$monitor_share"
wait_for "$run/calls" "^$toolbar document https://zeb.example/toolbar.html"
page_posts ZEB_Toolbar '{"id":3,"command":"cmd_set_draw","args":"{\"state\":{\"on\":true,\"tool\":\"pen\",\"color\":\"#ff3b30\",\"headAtStart\":true,\"hlSize\":0.05}}"}'
wait_for "$run/calls" "^$toolbar PostWebMessageAsJson \{\"id\":3,\"ok\":true"
# The centre of a view's page window, as the stand-in last placed it.
centre() {
  calls_of "$1" | sed -n 's/^page window at \(-*[0-9]*\),\(-*[0-9]*\) \([0-9]*\)x\([0-9]*\)$/\1 \2 \3 \4/p' |
    tail -1 | awk '{ print int($1 + $3 / 2), int($2 + $4 / 2) }'
}
read -r x y <<<"$(centre "$toolbar")"
xdotool mousemove "$x" "$y" click 1
wait_for "$run/calls" "^ZEB_Toolbar page pressed"
xdotool mousemove 300 300 mousedown 1 mousemove 360 340 mouseup 1
wait_for "$run/calls" "^Quorvel_Overlay page pressed"
stop_host
for name in ZEB_Toolbar Quorvel_Overlay; do
  pressed="$(sed -n "s/^$name page pressed; //p" "$run/calls" | sed -n 1p)"
  [ "$pressed" = "active no, focus in page no" ] && pass "$name: a click leaves the focus where it was" ||
    fail "$name: a click left it '$pressed'"
done

# Capture exclusion and the layered attributes, through Wine's relay trace of the program's
# calls: Wine reads a display affinity back as 0, so the calls themselves are what is checked.
# Each window is shown twice (two monitor shares with a tab share between them). The program
# runs as Windows 10 22H2 (build 19045: the prefix's own version, set for this run and put back
# after it, as Wine's named versions stop before 2004) and as Windows 8.1 (a copy of the exe
# with Wine's version setting for its name), which must not ask.
"${wine_run[@]}" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ /f /d \
  'user32.ShowWindow;user32.SetWindowDisplayAffinity;user32.SetLayeredWindowAttributes;user32.SetWindowPos' \
  >/dev/null 2>&1
cp "$app/zeb-overlay.exe" "$app/zeb-overlay-win81.exe"
"${wine_run[@]}" reg add 'HKCU\Software\Wine\AppDefaults\zeb-overlay-win81.exe' /v Version \
  /t REG_SZ /f /d win81 >/dev/null 2>&1
nt='HKLM\Software\Microsoft\Windows NT\CurrentVersion'
nt_value() {
  "${wine_run[@]}" reg query "$nt" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_SZ *//p"
}
set_nt_version() {
  "${wine_run[@]}" reg add "$nt" /v CurrentVersion /t REG_SZ /f /d "$1" >/dev/null 2>&1
  for name in CurrentBuild CurrentBuildNumber; do
    "${wine_run[@]}" reg add "$nt" /v "$name" /t REG_SZ /f /d "$2" >/dev/null 2>&1
  done
}
prefix_version=("$(nt_value CurrentVersion)" "$(nt_value CurrentBuildNumber)")
trap 'set_nt_version "${prefix_version[@]}"; cleanup' EXIT

# The calls traced during two shows of each window, as "Function arguments".
traced_shares() {
  start_host "$1" WINEDEBUG=+relay
  send "$monitor_share"
  wait_for "$run/calls" "^$toolbar document "
  send "$tab_share"
  wait_for "$run/calls" "^$toolbar put_IsVisible 0"
  send "$monitor_share"
  wait_for "$run/calls" "^$toolbar put_IsVisible 1" 2
  stop_host
  tr -d '\r' <"$run/err" |
    sed -n 's/^[0-9a-f]*:Call user32\.\([A-Za-z]*\)(\([^)]*\)).*/\1 \2/p' >"$run/trace"
}

# Per window shown with SW_SHOWNOACTIVATE: its shows, and the shows not followed by a request
# for exclusion before the window's next show or hide.
shows_excluded() {
  awk '$1 == "ShowWindow" { split($2, a, ","); h = a[1]; if (pending[h]) missed[h]++
         pending[h] = (a[2] == "00000004"); if (pending[h]) shows[h]++ }
       $1 == "SetWindowDisplayAffinity" { split($2, a, ","); if (a[2] == "00000011") pending[a[1]] = 0 }
       END { for (h in shows) print shows[h] "/" missed[h] + pending[h] }' "$1" | sort | paste -sd' '
}

set_nt_version 10.0 19045
traced_shares win10
set_nt_version "${prefix_version[@]}"
excluded="$(shows_excluded "$run/trace")"
[ "$excluded" = "2/0 2/0" ] && pass "capture exclusion asked for after each show of both windows" ||
  fail "capture exclusion: shows/misses per window '$excluded'"
# A SetWindowPos without SWP_NOSIZE (an even flags value) resizes the overlay from its first
# size to the monitor's; a layered window gets its attributes again after that.
stale="$(awk '$1 == "SetWindowPos" { split($2, a, ","); if (a[7] ~ /[02468ace]$/ && !(a[1] in since)) since[a[1]] = 0 }
  $1 == "SetLayeredWindowAttributes" { split($2, a, ","); layered[a[1]] = 1; if (a[1] in since) since[a[1]]++ }
  END { for (h in since) if (h in layered && since[h] == 0) print h }' "$run/trace")"
layered="$(awk '$1 == "SetLayeredWindowAttributes" { split($2, a, ","); print a[1] }' "$run/trace" |
  sort -u | wc -l)"
[ -z "$stale" ] && [ "$layered" = 2 ] && pass "both windows layered, attributes again after a resize" ||
  fail "layered windows: $layered, resized without attributes after: '$stale'"

exe_name=zeb-overlay-win81.exe traced_shares win81
asked="$(grep -c '^SetWindowDisplayAffinity' "$run/trace" || true)"
[ "$asked" = 0 ] && pass "Windows 8.1: no capture exclusion asked for" ||
  fail "Windows 8.1: $asked requests for capture exclusion"

verdict
