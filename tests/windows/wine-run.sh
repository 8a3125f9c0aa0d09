#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix, quietly (unless WINEDEBUG is set) and
# without install prompts.
# The prefix is made on first use. Usage: wine-run.sh PREFIX PROGRAM.exe [ARG...]
set -euo pipefail

export WINEPREFIX="$1"
shift
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: nothing here needs them, and their installers would wait for a click.
export WINEDLLOVERRIDES="mscoree,mshtml="

wine=wine
command -v wine >/dev/null 2>&1 || wine=wine-stable
wineboot=wineboot
command -v wineboot >/dev/null 2>&1 || wineboot=wineboot-stable

mkdir -p "$WINEPREFIX"
# A mark of our own says the prefix is made: its registry files are no sign of that, because a
# server kept running (wineserver -p) writes them only when it next saves, and until then every
# run would boot the prefix again beside the programs running in it.
booted="$WINEPREFIX/.booted"
(
  flock 9
  if [ ! -f "$booted" ] && [ ! -f "$WINEPREFIX/system.reg" ]; then
    # Closed for wineboot: the prefix's service processes it leaves behind must not hold the lock.
    "$wineboot" --init >/dev/null 2>&1 9>&-
  fi
  : >"$booted"
) 9>"$WINEPREFIX.lock"

exec "$wine" "$@"
