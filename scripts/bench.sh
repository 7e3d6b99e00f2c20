#!/usr/bin/env bash
# Usage: scripts/bench.sh [-DNAME=VALUE ...]
#
# Builds the Release configuration (the bench preset, in build/bench), runs every benchmark
# that the build makes with three repetitions on one core and prints one table: benchmark,
# median, goal and the ratio of the median to the goal (1.00 or more meets it); a benchmark
# without a goal is listed with its median. Also times recomp and the compile of the
# 28,000-case filler surface, and before it that of the batch of generated files holding its
# 2,703-case work-RAM step function. Not part of the test command.
#
#   -DNAME=VALUE  passed to cmake's configure step
#   -h, --help    this text
#
# Environment: BENCH_CPU, the core to pin the benchmarks to (default: the last one);
# BENCH_JOBS, compile jobs (default 4).
set -euo pipefail
. "$(dirname "$0")/lib/usage.sh"
vantorix_help "$0" "$@"
vantorix_cmake_args "$0" "$@"
cd "$(dirname "$0")/.."

./scripts/setup.sh
jobs=${BENCH_JOBS:-4}
build=build/bench
cmake --preset bench "$@" >/dev/null
cmake --build --preset bench -j "$jobs" >/dev/null

results=$build/results
mkdir -p "$results"
pin=()
if command -v taskset >/dev/null 2>&1; then pin=(taskset -c "${BENCH_CPU:-$(($(nproc) - 1))}"); fi

run() {
  local exe=$1
  echo "bench: $(basename "$exe")" >&2
  "${pin[@]}" "$exe" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_out="$results/$(basename "$exe").json" --benchmark_out_format=json >/dev/null
}
# Every benchmark program the build makes (cmake/Testing.cmake lists them).
rm -f "$results"/*.json
while read -r exe; do run "$exe"; done <"$build/benchmarks.txt"

# median FILE BENCHMARK KEY: the median row's value of KEY.
median() {
  awk -v want="\"$2_median\"," -v key="\"$3\":" \
    '$1 == "\"name\":" { inside = ($2 == want) } inside && $1 == key { v = $2; sub(",", "", v); print v; exit }' \
    "$results/$1.json"
}

seconds() { date +%s.%N; }
echo "bench: recomp and the filler surface" >&2
rm -rf "$build/filler" "$build/recomp/CMakeFiles/filler_surfaces.dir"
cmake --preset bench "$@" >/dev/null  # the filler's batch files again
cmake --build --preset bench --target recomp recomp_filler >/dev/null
# The timed steps compile for real: the compiler cache would serve them from earlier runs.
export CCACHE_DISABLE=1
t0=$(seconds)
cmake --build --preset bench --target filler_surfaces_sources >/dev/null
t1=$(seconds)
# The batch of generated files that includes the work-RAM step function.
step_batch=$(grep -l 'steps/wram_code_step\.cpp' "$build"/filler/generated/batch_*.cpp | head -n 1)
step_object=$(ninja -C "$build" -t targets all |
  sed -n "s|^\([^:]*filler_surfaces[^:]*/$(basename "$step_batch")\.o\):.*|\1|p" | head -n 1)
ninja -C "$build" "$step_object" >/dev/null
t1s=$(seconds)
cmake --build --preset bench -j "$jobs" --target filler_surfaces >/dev/null
t2=$(seconds)

# row LABEL VALUE UNIT SCALE GOAL: value / scale in the unit, and the ratio when there is a goal.
row() {
  awk -v label="$1" -v value="$2" -v unit="$3" -v scale="$4" -v goal="$5" 'BEGIN {
    if (value == "") { printf "| %-46s | %18s | %18s | %5s |\n", label, "missing", "", ""; exit }
    v = value / scale
    median = sprintf(v >= 100 ? "%.0f %s" : "%.2f %s", v, unit)
    if (goal == "") printf "| %-46s | %18s | %18s | %5s |\n", label, median, "-", "-"
    else printf "| %-46s | %18s | %18s | %5.2f |\n", label, median, sprintf("%g %s", goal, unit), v / goal
  }'
}

echo
printf '| %-46s | %18s | %18s | %5s |\n' benchmark median goal ratio
printf '|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..48})" "$(printf -- '-%.0s' {1..20})" "$(printf -- '-%.0s' {1..20})" "-------"
# The rows with a goal: label, program, benchmark, key, unit, scale, goal (empty: none).
goals='whole frame, eight voices with echo|frame_benchmark|BM_WholeFrame|frames/s|frames/s|1|3000
whole frame, audio idle|frame_benchmark|BM_WholeFrameAudioIdle|frames/s|frames/s|1|1200
race frame, 60 FPS off|race_benchmark|BM_RaceFrame|frames/s|frames/s|1|2000
race frame, 60 FPS on|race_benchmark|BM_RaceFrame60Fps|frames/s|frames/s|1|1200
cpu_step, race code|race_benchmark|BM_CpuStepRace|instructions|M instr/s|1e6|150
cpu_step, test-cartridge loop|cartridge_step_benchmark|BM_CpuStepLoop|instructions|M instr/s|1e6|150
renderer, busy mode 1|core_render_bench|BM_FrameMode1Busy|frames_per_second|frames/s|1|6000
renderer, mode 7|core_render_bench|BM_FrameMode7|frames_per_second|frames/s|1|6000
renderer, offset-per-tile, mode 2|core_render_bench|BM_FrameOffsetPerTileMode2|frames_per_second|frames/s|1|6000
renderer, offset-per-tile, mode 4|core_render_bench|BM_FrameOffsetPerTileMode4|frames_per_second|frames/s|1|6000
renderer, mosaic on every layer|core_render_bench|BM_FrameMosaic|frames_per_second|frames/s|1|6000
renderer, 128 objects|core_render_bench|BM_FrameObjects128|frames_per_second|frames/s|1|6000
S-DSP, eight voices with echo|sdsp_benchmark|BM_SdspEightVoicesWithEcho|samples_per_second|M samples/s|1e6|8
S-DSP, no voice sounding|sdsp_benchmark|BM_SdspNoVoiceSounding|samples_per_second|M samples/s|1e6|30
entry search, 40 handlers sharing a tail|entry_search_benchmark|BM_EntrySearchSharedTail40|items_per_second|searches/s|1|1
entry search, 40 handlers, nested subroutines|entry_search_benchmark|BM_EntrySearchNestedSubroutines40|items_per_second|searches/s|1|1
entry search, 64 candidates|entry_search_benchmark|BM_EntrySearch64Candidates|items_per_second|searches/s|1|1
entry search, 40 handlers, 4 unproved routines|entry_search_benchmark|BM_EntrySearchSharedTail40Unproved/4|items_per_second|searches/s|1|1
entry search, 40 handlers, 6 unproved routines|entry_search_benchmark|BM_EntrySearchSharedTail40Unproved/6|items_per_second|searches/s|1|1
entry search, 40 handlers, 8 unproved routines|entry_search_benchmark|BM_EntrySearchSharedTail40Unproved/8|items_per_second|searches/s|1|1
entry search, nested subroutines, 8 unproved|entry_search_benchmark|BM_EntrySearchNestedSubroutines40Unproved8|items_per_second|searches/s|1|1
entry search, a table through a command base|entry_search_benchmark|BM_EntrySearchThroughCommandBase|items_per_second|searches/s|1|1'
while IFS='|' read -r label exe name key unit scale goal; do
  row "$label" "$(median "$exe" "$name" "$key")" "$unit" "$scale" "$goal"
done <<<"$goals"
# Every other benchmark, by its time per iteration.
for json in "$results"/*.json; do
  exe=$(basename "$json" .json)
  awk '$1 == "\"name\":" { n = $2; gsub(/[",]/, "", n) } $1 == "\"real_time\":" { t = $2; sub(",", "", t) }
       $1 == "\"time_unit\":" { u = $2; gsub(/[",]/, "", u); if (n ~ /_median$/) { sub(/_median$/, "", n); print n, t, u } }' "$json" |
    while read -r name time unit; do
      grep -q "|$exe|$name|" <<<"$goals" && continue
      row "$exe: $name" "$time" "$unit" 1 ""
    done
done
row "recomp, filler surface" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" s 1 ""
row "compile, filler batch with its work-RAM step" "$(awk -v a="$t1" -v b="$t1s" 'BEGIN { print b - a }')" s 1 ""
row "compile, filler surface (-j $jobs)" "$(awk -v a="$t1" -v b="$t2" 'BEGIN { print b - a }')" s 1 ""
