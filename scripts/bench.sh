#!/usr/bin/env bash
# Builds the Release configuration (the bench preset), runs every benchmark with three
# repetitions on one core and prints one table: benchmark, median, goal and the ratio of the
# median to the goal (1.00 or more meets it). Also times recomp and the compile of the
# 28,000-case filler surface, and before it that of the batch of generated files holding its
# 2,703-case work-RAM step function.
# Not part of the test command.
#
# BENCH_CPU: the core to pin the benchmarks to (default: the last one); BENCH_JOBS: compile
# jobs (default 4). Extra arguments go to cmake's configure step.
set -euo pipefail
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
  "${pin[@]}" "$build/$exe" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_out="$results/$(basename "$exe").json" --benchmark_out_format=json >/dev/null
}
run testing/frame_cartridge/frame_benchmark
run testing/race_cartridge/race_benchmark
run testing/cartridge/cartridge_step_benchmark
run core/core_render_bench
run audio/sdsp_benchmark
run audio/entry_search_benchmark
run recomp/recomp_emit_benchmark
run edition/rival_runner/rival_runner_benchmark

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
row "whole frame, eight voices with echo" "$(median frame_benchmark BM_WholeFrame frames/s)" frames/s 1 3000
row "whole frame, audio idle" "$(median frame_benchmark BM_WholeFrameAudioIdle frames/s)" frames/s 1 1200
row "race frame, 60 FPS off" "$(median race_benchmark BM_RaceFrame frames/s)" frames/s 1 2000
row "race frame, 60 FPS on" "$(median race_benchmark BM_RaceFrame60Fps frames/s)" frames/s 1 1200
row "cpu_step, race code" "$(median race_benchmark BM_CpuStepRace instructions)" "M instr/s" 1e6 150
row "cpu_step, test-cartridge loop" "$(median cartridge_step_benchmark BM_CpuStepLoop instructions)" "M instr/s" 1e6 150
row "renderer, busy mode 1" "$(median core_render_bench BM_FrameMode1Busy frames_per_second)" frames/s 1 6000
row "renderer, mode 7" "$(median core_render_bench BM_FrameMode7 frames_per_second)" frames/s 1 6000
row "renderer, offset-per-tile, mode 2" "$(median core_render_bench BM_FrameOffsetPerTileMode2 frames_per_second)" frames/s 1 6000
row "renderer, offset-per-tile, mode 4" "$(median core_render_bench BM_FrameOffsetPerTileMode4 frames_per_second)" frames/s 1 6000
row "renderer, mosaic on every layer" "$(median core_render_bench BM_FrameMosaic frames_per_second)" frames/s 1 6000
row "renderer, 128 objects" "$(median core_render_bench BM_FrameObjects128 frames_per_second)" frames/s 1 6000
row "S-DSP, eight voices with echo" "$(median sdsp_benchmark BM_SdspEightVoicesWithEcho samples_per_second)" "M samples/s" 1e6 8
row "S-DSP, no voice sounding" "$(median sdsp_benchmark BM_SdspNoVoiceSounding samples_per_second)" "M samples/s" 1e6 30
row "entry search, 40 handlers sharing a tail" "$(median entry_search_benchmark BM_EntrySearchSharedTail40 items_per_second)" searches/s 1 1
row "entry search, 40 handlers, nested subroutines" "$(median entry_search_benchmark BM_EntrySearchNestedSubroutines40 items_per_second)" searches/s 1 1
row "entry search, 64 candidates" "$(median entry_search_benchmark BM_EntrySearch64Candidates items_per_second)" searches/s 1 1
row "rival runs of one game loop (two clones)" "$(median rival_runner_benchmark BM_RivalRunsOfOneLoop real_time)" us 1 ""
row "recomp walk and emit, filler (in process)" "$(median recomp_emit_benchmark BM_WalkAndEmitFiller real_time)" ms 1 ""
row "recomp, filler surface" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" s 1 ""
row "compile, filler batch with its work-RAM step" "$(awk -v a="$t1" -v b="$t1s" 'BEGIN { print b - a }')" s 1 ""
row "compile, filler surface (-j $jobs)" "$(awk -v a="$t1" -v b="$t2" 'BEGIN { print b - a }')" s 1 ""
