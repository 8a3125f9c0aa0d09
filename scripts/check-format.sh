#!/usr/bin/env bash
# Fails when a C++ file differs from what clang-format makes of it (.clang-format), or a
# JavaScript file from what the pinned prettier makes of it (.prettierrc.json).
# With --fix, formats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t cpp < <(find src tests bench tools -name '*.cpp' -o -name '*.h' | sort)
# The fixtures are byte-exact stand-ins for the pages (line endings included): never formatted.
mapfile -t js < <(find ui tests bench -path tests/fixtures -prune -o \( -name '*.js' -o -name '*.mjs' \) -print |
  sort)

if [[ "${1:-}" == "--fix" ]]; then
    clang-format -i "${cpp[@]}"
    npx --no-install prettier --log-level warn --write "${js[@]}"
    exit 0
fi

status=0
clang-format --dry-run --Werror "${cpp[@]}" || status=1
npx --no-install prettier --log-level warn --check "${js[@]}" || status=1
if [[ $status -ne 0 ]]; then
    echo "check-format: run scripts/check-format.sh --fix" >&2
fi
exit $status
