#!/usr/bin/env bash
# Usage: scripts/test.sh [-DNAME=VALUE ...]
#
# Sets up, builds and runs every test: the native test build under AddressSanitizer and
# UndefinedBehaviorSanitizer, the player's path on the synthetic image of every product manifest
# (scripts/image-test.sh), a bounded run of every fuzz target, and the Windows build's tests
# under Wine (what the Windows build changes: the launcher, the platform layer and a set that
# shows the rest behaves the same there). Ends with the time of each phase.
#
#   -DNAME=VALUE  passed to cmake's configure step of the native and Windows builds
#   -h, --help    this text
set -euo pipefail
. "$(dirname "$0")/lib/usage.sh"
vantorix_help "$0" "$@"
vantorix_cmake_args "$0" "$@"
. "$(dirname "$0")/lib/build-stops.sh"
vantorix_enter_root
root=$(pwd)

# Each phase's time, printed at the end whatever the outcome.
phases=()
phase_name=""
phase_start=$(date +%s)
phase() {
  local now
  now=$(date +%s)
  [ -n "$phase_name" ] && phases+=("$(printf '%-26s %5d s' "$phase_name" $((now - phase_start)))")
  phase_name=$1
  phase_start=$now
  [ -z "$phase_name" ] || echo "== $phase_name"
}
run_start=$(date +%s)
cleanup=:
on_exit() {
  local status=$? failed=$phase_name
  $cleanup
  phase ""
  echo "== phases"
  printf '  %s\n' "${phases[@]}"
  printf '  %-26s %5d s\n' "total" $(($(date +%s) - run_start))
  if [ $status -eq 0 ]; then echo "== all tests passed"; else echo "== failed in: $failed"; fi
  exit $status
}
trap on_exit EXIT

phase "setup"
./scripts/setup.sh

jobs=$(nproc)
# build PRESET [--target T...] [-DNAME=VALUE ...]
build() {
  local preset=$1 targets=()
  shift
  while [ "${1:-}" = --target ]; do targets+=(--target "$2"); shift 2; done
  vantorix_configure --preset "$preset" "$@" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" "${targets[@]}"
}

phase "sanitize: build"
# With the synthetic image that the image phase takes (its generator runs on one core, beside the
# build's other steps).
build sanitize --target all --target game_image --target cartridge_fix "$@"
phase "sanitize: test"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --preset sanitize -j "$jobs" | tee build/sanitize/ctest.log
# The vector levels that the level tests (Level/...) ran, and those this processor lacks.
levels() { sed -n "s|.*Test *#[0-9]*: Level/[^ ]*/\([a-z0-9_]*\) .*$1.*|\1|p" build/sanitize/ctest.log | sort -u | xargs; }
echo "vector levels run: $(levels Passed)"
echo "vector levels skipped, not on this processor: $(levels Skipped)"

# The player's whole path on the synthetic image of every product manifest, with the sanitize
# build's objects.
phase "image: the player's path"
VANTORIX_JOBS=$jobs ./scripts/image-test.sh "$@"

phase "windows: build"
build windows "$@"

# The Wine tests run mostly one at a time and leave cores idle: beside them, at a lower priority,
# the libFuzzer targets are built and run for a few seconds each (the corpus replays ran with the
# tests above), so that an input that breaks a reader fails the run. Their output follows the
# Wine tests'.
phase "wine tests, fuzz beside"
fuzz_seconds=5
[ -n "${CI:-}" ] && fuzz_seconds=3
fuzz_log=build/fuzz-run.log
# A loaded machine can stall one input for seconds: only a real hang fails the run.
# Its own process group, so that a stop of this script stops all of it.
FUZZ_TIMEOUT=60 FUZZ_JOBS=$jobs setsid nice -n 10 bash -c '
  start=$(date +%s)
  status=0
  ./scripts/fuzz.sh all "$1" || status=$?
  echo "fuzz: built and ran in $(($(date +%s) - start)) s"
  exit $status' fuzz "$fuzz_seconds" >"$fuzz_log" 2>&1 </dev/null &
fuzz_pid=$!
stop_beside() { kill -- "-$fuzz_pid" 2>/dev/null || true; wine_env_stop; }
. scripts/wine-env.sh
cleanup=stop_beside
wine_env_start "$root/build/windows"
wine_status=0
ctest --preset windows -j "$jobs" || wine_status=$?
fuzz_status=0
wait "$fuzz_pid" || fuzz_status=$?
cleanup=wine_env_stop
echo "== fuzz: build and run, beside the Wine tests"
cat "$fuzz_log"
[ "$wine_status" -eq 0 ] || phase_name="windows: test under Wine"
[ "$fuzz_status" -eq 0 ] || phase_name="fuzz: build and run"
[ "$wine_status" -eq 0 ] && [ "$fuzz_status" -eq 0 ] || exit 1
phase ""
