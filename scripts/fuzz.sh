#!/usr/bin/env bash
# Builds the libFuzzer targets with AddressSanitizer and UndefinedBehaviorSanitizer (the `fuzz`
# CMake preset, in build-fuzz) and runs each for a while from its seed corpus in tests/fuzz/corpus.
#
#   scripts/fuzz.sh [--keep] TARGET|all [SECONDS]      (SECONDS per target, default 600)
#
# New corpus entries go to build-fuzz/corpus/TARGET and stay out of the repository; with --keep,
# those that add coverage are merged into tests/fuzz/corpus/TARGET afterwards. A crash, a leak, a
# sanitizer report, a failed property, a timeout or running out of memory fails the run; the
# input that caused it is left in build-fuzz/artifacts/ (replay it: build-fuzz/tests/fuzz/TARGET
# FILE).
set -euo pipefail
cd "$(dirname "$0")/.."

keep=0
if [ "${1:-}" = "--keep" ]; then
  keep=1
  shift
fi
all=(fuzz_frames fuzz_page_commands fuzz_shortcut_parse fuzz_draw_state)
case "${1:-}" in
  all) targets=("${all[@]}") ;;
  fuzz_*) targets=("$1") ;;
  *)
    echo "usage: scripts/fuzz.sh [--keep] TARGET|all [SECONDS]; targets: ${all[*]}" >&2
    exit 2
    ;;
esac
seconds="${2:-600}"

cmake --preset fuzz >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
mkdir -p build-fuzz/artifacts
failed=()
for target in "${targets[@]}"; do
  seeds="tests/fuzz/corpus/$target"
  corpus="build-fuzz/corpus/$target"
  mkdir -p "$corpus"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="build-fuzz/artifacts/$target-")
  case "$target" in
    fuzz_frames | fuzz_page_commands | fuzz_draw_state) options+=(-dict=tests/fuzz/json.dict) ;;
  esac
  echo "== $target for ${seconds} s"
  # libFuzzer adds what it finds to the first folder only; the seeds are read, never written.
  if ! build-fuzz/tests/fuzz/"$target" "${options[@]}" "$corpus" "$seeds" </dev/null; then
    failed+=("$target")
    continue
  fi
  echo "$target: $(find "$corpus" -type f | wc -l) inputs in $corpus"
  if [ "$keep" -eq 1 ]; then
    build-fuzz/tests/fuzz/"$target" -merge=1 "$seeds" "$corpus" </dev/null
  fi
done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in build-fuzz/artifacts)" >&2
  exit 1
fi
