# The steps the Wine test scripts share (sourced, not run): counting failures and passes, writing
# native-messaging frames, and the verdict at the end.

failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# One frame: the body's length as 4 bytes, little-endian, then the body (LC_ALL=C: bytes).
frame() {
  local n=${#1}
  printf "\\x$(printf %02x $((n & 255)))\\x$(printf %02x $((n >> 8 & 255)))"
  printf "\\x$(printf %02x $((n >> 16 & 255)))\\x$(printf %02x $((n >> 24 & 255)))"
  printf '%s' "$1"
}

# Exits 1 when anything failed, else says all passed.
verdict() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
  fi
  echo "all passed"
}
