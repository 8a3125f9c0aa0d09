#!/usr/bin/env bash
# Runs the page tests: the drawing module under Node, the pages in headless Chromium.
# Needs no display and reads no input.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ ! -x /usr/bin/chromium ]; then
  echo "page tests need /usr/bin/chromium (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
if [ ! -d node_modules/playwright-core ]; then
  echo "page tests need playwright-core: run npm ci (scripts/install-deps.sh does)" >&2
  exit 1
fi
exec node --test tests/pages/ </dev/null
