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
(
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    # Closed for wineboot: the prefix's service processes it leaves behind must not hold the lock.
    "$wineboot" --init >/dev/null 2>&1 9>&-
  fi
) 9>"$WINEPREFIX.lock"

exec "$wine" "$@"
