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
build() {
  local preset=$1
  shift
  vantorix_configure --preset "$preset" "$@" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
}

phase "sanitize: build"
build sanitize "$@"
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

# The libFuzzer targets for a few seconds each (the corpus replays ran with the tests above), so
# that an input that breaks a reader fails the run.
phase "fuzz: build and run"
fuzz_seconds=5
[ -n "${CI:-}" ] && fuzz_seconds=3
# A loaded machine can stall one input for seconds: only a real hang fails the run.
FUZZ_TIMEOUT=60 FUZZ_JOBS=$jobs ./scripts/fuzz.sh all "$fuzz_seconds"

phase "windows: build"
build windows "$@"
phase "windows: test under Wine"
. scripts/wine-env.sh
wine_env_start "$root/build/windows"
cleanup=wine_env_stop
ctest --preset windows -j "$jobs"
phase ""
