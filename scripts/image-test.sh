#!/usr/bin/env bash
# The player's whole path on the synthetic image that satisfies every product manifest: the
# generator writes it (native build, optimised), the native product is built from it with the
# sanitize build's flags in build/image (so the compiler cache serves every object that the image
# does not change) and runs every test that changes with an image, and the Windows product is
# built from it in build/image-windows and played under Wine. Any stop of the tools that work
# from the image fails the run and is printed plainly. Extra arguments go to every configure step.
# Assumes scripts/setup.sh has run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${VANTORIX_JOBS:-$(nproc)}
log=$(mktemp)
cleanup() { rm -f "$log"; }
trap 'cleanup' EXIT

# Runs a build, its output kept in the log; on failure the stops of the tools that work from the
# image are printed again on their own, as the build's last lines.
build() {
  if ! cmake --build "$@" -j "$jobs" >"$log" 2>&1; then
    cat "$log"
    local stop
    stop=$(awk '/^(game_image: |recomp: |this image is not the one|driver_a_extract: |smp_proof_table: |problem: )/ { keep = 1; print; next }
                keep && /^  / { print; next } { keep = 0 }' "$log")
    echo "image: the build stopped${stop:+:}" >&2
    [ -z "$stop" ] || echo "$stop" >&2
    return 1
  fi
  grep -E '^(recomp: |trace_counts: )' "$log" || true
}

echo "== image: the synthetic image"
cmake --preset native "$@" >/dev/null
build build/native --target game_image
image="$root/build/native/testing/game_image/game.sfc"
echo "image: $image"

echo "== image: native product"
cmake --preset sanitize -B build/image -DVANTORIX_ROM="$image" "$@" >/dev/null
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
cmake --preset windows -B build/image-windows -DVANTORIX_ROM="$image" "$@" >/dev/null
build build/image-windows --target Launcher launcher_image_play_tests
. scripts/wine-env.sh
wine_env_start "$root/build/image-windows"
cleanup() { wine_env_stop; rm -f "$log"; }
ctest --test-dir build/image-windows -R '^launcher_image_play_tests$' --output-on-failure
echo "image: the playing window: $root/build/image-windows/game-image-play.png"
