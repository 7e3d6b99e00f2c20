#!/usr/bin/env bash
# Usage: scripts/image-test.sh [-DNAME=VALUE ...]
#
# The player's whole path on the synthetic image that satisfies every product manifest: the
# generator writes it (the sanitize build's, which the test command has built already, so no
# other build of its own is compiled) and the test copies it to build/image/game.sfc, the native
# product is built from that with the sanitize build's flags in build/image (so the compiler cache
# serves every object that the image does not change) and runs every test that changes with an
# image, the translation is shown to follow the image's bytes and not its time (another image at
# the same path with an older time, then the image again), and the Windows product is built from
# it in build/image-windows and played under Wine. Any stop of a tool or a CMake step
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
build build/sanitize --target game_image cartridge_fix
generated="$root/build/sanitize/testing/game_image/game.sfc"
echo "image: $generated"
# The player's image at a path of the test's own, which the rebuild row below replaces.
image="$root/build/image/game.sfc"
mkdir -p "$root/build/image"
cp "$generated" "$image"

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
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/image -R "$gated" -E '^game_host_product_tests$' -j "$jobs" --output-on-failure
# The image played for a minute from its start: how far it got, and each surface's keys that ran.
echo "== image: a minute of play"
if ! VANTORIX_SYNTHETIC_IMAGE=1 ctest --test-dir build/image -R '^game_host_product_tests$' -V >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
sed -n 's/^[0-9]*: image play: /image play: /p' "$log"
unset ASAN_OPTIONS UBSAN_OPTIONS

# Another image put at the same path with an older time (as unzip, cp -p or a restore leave it) is
# translated again: one byte that a manifest states changed and the checksum fixed, it is refused
# naming that line; the image put back, again with an older time, is translated again and the
# build names its digest. A time alone translates nothing.
echo "== image: another image at the same path with an older time, then the image again"
fail() { echo "image: $*" >&2; exit 1; }
older() { touch -d '2001-01-01 00:00:00' "$1"; }
read -r stated at < <(awk 'FNR == 1 { f = FILENAME }
  /^expect 0[0-9A-F]:[89A-F][0-9A-F][0-9A-F][0-9A-F] / { print f ":" FNR, $2; exit }' "$root"/surfaces/*/manifest)
offset=$((0x${at:0:2} * 0x8000 + 0x${at:3:4} - 0x8000))
other="$root/build/image/other.sfc"
cp "$generated" "$other.raw"
byte=$(od -An -tu1 -j "$offset" -N1 "$generated" | tr -d ' ')
printf "\\$(printf '%03o' $((byte ^ 0xFF)))" | dd of="$other.raw" bs=1 seek="$offset" conv=notrunc status=none
"$root/build/sanitize/recomp/cartridge_fix" "$other.raw" "$other"
cp "$other" "$image"
older "$image"
if cmake --build build/image --target generated_surfaces_sources >"$log" 2>&1; then
  fail "another image at the same path with an older time built without a word (the translation kept the image before)"
fi
report="$root/build/image/generated/trace-report.txt"
refused=$(vantorix_stops "$log" | tail -n 1)
echo "image: refused: $refused"
[[ $refused == "this image keeps the game's size, header, checksum and reset vector, but not a byte that a manifest states: $image: surface "*" at $at ($stated), the image holds "*" there: the image is another revision of the game, or the line $stated is wrong; please report this line and the trace report, $report" ]] ||
  fail "another image at the same path: expected the refusal naming $stated"
cp "$generated" "$image"
older "$image"
build build/image --target generated_surfaces_sources
grep -q '^recomp: ' "$log" || fail "the image put back was not translated again"
built=$(vantorix_built_from build/image)
[ "$built" = "the program plays the image with SHA-256 $(sha256sum "$image" | cut -d' ' -f1) ($image)" ] ||
  fail "the build from the image put back says: $built"
echo "image: $built"
touch "$image"
build build/image --target generated_surfaces_sources
if grep -q '^recomp: ' "$log"; then fail "a new time alone translated the image again"; fi

echo "== image: Windows product under Wine"
configure --preset windows -B "$root/build/image-windows" -DVANTORIX_ROM="$image" "$@"
build build/image-windows --target Launcher launcher_image_play_tests
. scripts/wine-env.sh
wine_env_start "$root/build/image-windows"
cleanup() { wine_env_stop; rm -f "$log"; }
# One test alone: no other process enumerates the new prefix's audio devices beside it.
ctest --test-dir build/image-windows -R '^launcher_image_play_tests$' -FA wine_audio --output-on-failure
echo "image: the playing window: $root/build/image-windows/game-image-play.png"
