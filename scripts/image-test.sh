#!/usr/bin/env bash
# Usage: scripts/image-test.sh [-DNAME=VALUE ...]
#
# The player's whole path on the synthetic image that satisfies every product manifest: the
# generator writes it (the sanitize build's, which the test command has built already, so no
# other build of its own is compiled), the native product is built from it with the sanitize
# build's flags in build/image (so the compiler cache serves every object that the image does not
# change) and runs every test that changes with an image, and the Windows product is built from it
# in build/image-windows and played under Wine. Any stop of a tool or a CMake step
# fails the run and is said again, one line each, as its last lines (scripts/lib/build-stops.sh).
# Assumes scripts/setup.sh has run (the test command runs it).
#
#   -DNAME=VALUE  passed to every configure step
#   -h, --help    this text
#
# Environment: VANTORIX_JOBS, compile and test jobs (default: the number of cores).
set -euo pipefail
. "$(dirname "$0")/lib/usage.sh"
vantorix_help "$0" "$@"
vantorix_cmake_args "$0" "$@"
. "$(dirname "$0")/lib/build-stops.sh"
vantorix_enter_root
root=$(pwd)
jobs=${VANTORIX_JOBS:-$(nproc)}
log=$(mktemp)
cleanup() { rm -f "$log"; }
trap 'cleanup' EXIT

# A configure step and a build, their output kept in the log and shown on failure, with the stops.
configure() { vantorix_build_quiet image "$log" vantorix_configure "$@"; }
build() {
  vantorix_build_quiet image "$log" cmake --build "$@" -j "$jobs" || return 1
  grep -E '^(game_image: |recomp: |trace_counts: )' "$log" || true
}

echo "== image: the synthetic image"
configure --preset sanitize "$@"
build build/sanitize --target game_image
image="$root/build/sanitize/testing/game_image/game.sfc"
echo "image: $image"

echo "== image: native product"
configure --preset sanitize -B "$root/build/image" -DVANTORIX_ROM="$image" "$@"
# The tests that change with an image: each surface's product test, the shared sites and the
# host as the product links them, sound driver A's proof table from the image, the trace report's
# counts and the manifest slips.
gated='_product_tests$|^shared_site_tests$|^smp_interp_tests$|^trace_report_counts$|^image_slip_tests$'
targets=$(ctest --test-dir build/image -N -R "$gated" | sed -n 's/^ *Test *#[0-9]*: //p' |
          sed 's/^trace_report_counts$/trace_counts/')
# shellcheck disable=SC2086
build build/image --target $targets
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/image -R "$gated" -j "$jobs" --output-on-failure

echo "== image: Windows product under Wine"
configure --preset windows -B "$root/build/image-windows" -DVANTORIX_ROM="$image" "$@"
build build/image-windows --target Launcher launcher_image_play_tests
. scripts/wine-env.sh
wine_env_start "$root/build/image-windows"
cleanup() { wine_env_stop; rm -f "$log"; }
# One test alone: no other process enumerates the new prefix's audio devices beside it.
ctest --test-dir build/image-windows -R '^launcher_image_play_tests$' -FA wine_audio --output-on-failure
echo "image: the playing window: $root/build/image-windows/game-image-play.png"
