#!/usr/bin/env bash
# Sets up, builds both builds and runs every test: native, native under the sanitizers, a
# bounded run of every fuzz target, and Windows under Wine. Extra arguments go to cmake's
# configure step of every build but the fuzz one.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

./scripts/setup.sh

jobs=$(nproc)
run_build() {
  local preset=$1
  shift
  echo "== $preset: configure and build"
  cmake --preset "$preset" "$@" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
}

run_build native "$@"
echo "== native: test"
ctest --preset native -j "$jobs"

run_build sanitize "$@"
echo "== sanitize: test"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --preset sanitize -j "$jobs"

# The libFuzzer targets for a few seconds each (the corpus replays ran with the tests above), so
# that an input that breaks a reader fails the run.
echo "== fuzz: bounded runs"
fuzz_seconds=5
[ -n "${CI:-}" ] && fuzz_seconds=3
# A loaded machine can stall one input for seconds: only a real hang fails the run.
FUZZ_TIMEOUT=60 FUZZ_JOBS=4 ./scripts/fuzz.sh all "$fuzz_seconds"

run_build windows "$@"
echo "== windows: test under Wine"
. scripts/wine-env.sh
wine_env_start "$root/build/windows"
trap wine_env_stop EXIT
# A Wine process that dies while starting (seen rarely under heavy load, with no output) is
# retried once; a test that fails on its own fails both times.
ctest --preset windows -j "$jobs" --repeat until-pass:2
echo "== all tests passed"
