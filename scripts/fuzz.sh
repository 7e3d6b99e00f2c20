#!/usr/bin/env bash
# Usage: scripts/fuzz.sh [TARGET[,TARGET...]|all] [SECONDS]
#
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz
# preset in build/fuzz) and runs one target, a comma-separated list of them, or every target in
# turn, for SECONDS each (default 20; 5 when CI is set). -h or --help prints this text.
#
# Each run starts from the target's committed seed corpus and keeps what it finds in
# build/fuzz/corpus/TARGET (the seeds are never changed). An input that crashes, hangs (over
# FUZZ_TIMEOUT seconds, default 10), leaks or trips a sanitizer stops the run, is saved in
# build/fuzz/findings/TARGET and fails the script; copy it into the seed corpus once the reader
# is fixed. The last line of each run (executions per second, coverage) is printed.
# FUZZ_JOBS=N runs that many targets at once.
set -euo pipefail
. "$(dirname "$0")/lib/usage.sh"
vantorix_help "$0" "$@"
[ $# -le 2 ] || vantorix_refuse "$0" "too many arguments"
case ${1:-all} in -*) vantorix_refuse "$0" "unknown option: $1" ;; esac
case ${2:-1} in *[!0-9]* | 0) vantorix_refuse "$0" "SECONDS must be a whole number above 0, not $2" ;; esac
cd "$(dirname "$0")/.."

target=${1:-all}
if [ -n "${CI:-}" ]; then default_seconds=5; else default_seconds=20; fi
seconds=${2:-$default_seconds}
jobs=${FUZZ_JOBS:-1}

./scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

build=build/fuzz
list=$build/fuzz-targets.txt
names=()
while read -r name corpus; do
  if [ "$target" = all ] || [[ ",$target," == *",$name,"* ]]; then names+=("$name"); fi
done <"$list"
if [ ${#names[@]} -eq 0 ]; then
  echo "fuzz: no target $target (targets: $(cut -d' ' -f1 "$list" | tr '\n' ' '))" >&2
  exit 2
fi

run_one() {
  local name=$1 corpus
  corpus=$(awk -v n="$name" '$1 == n { print $2 }' "$list")
  local work=$build/corpus/$name findings=$build/findings/$name log=$build/logs/$name.log
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  local status=0
  # Input sizes up to the largest seed (at least 4 KiB), so a short run keeps to the readers'
  # own shapes.
  local largest
  largest=$(find "$corpus" -type f -printf '%s\n' | sort -n | tail -1)
  [ "${largest:-0}" -lt 4096 ] && largest=4096
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz_$name" -max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-10}" -rss_limit_mb=4096 -max_len="$largest" \
    -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$corpus" >"$log" 2>&1 || status=$?
  local summary
  summary=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -1 || true)
  local execs
  execs=$(grep -E '^stat::average_exec_per_sec' "$log" | awk '{print $2}' || true)
  if [ $status -ne 0 ]; then
    echo "fuzz: $name FAILED (log $log, input in $findings)"
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$log" | head -5
    return 1
  fi
  echo "fuzz: $name ${seconds}s, ${execs:-?} exec/s: $summary"
}

failed=0
if [ "$jobs" -le 1 ]; then
  for name in "${names[@]}"; do run_one "$name" || failed=1; done
else
  pids=()
  for name in "${names[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
    run_one "$name" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
fi
exit $failed
