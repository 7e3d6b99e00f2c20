#!/usr/bin/env bash
# Every script that runs on its own, in a copy of the scripts folder: -h and --help print its
# usage, exit 0 and leave the folder as it was; an unknown option exits 2 with the usage on
# standard error and builds nothing.
# Usage: usage_test.sh WORK_DIR SOURCE_DIR
set -uo pipefail
work=$1
source_dir=$2
rm -rf "$work"
mkdir -p "$work"
cp -r "$source_dir/scripts" "$work/scripts"
listing() { (cd "$work" && find . | sort); }
before=$(listing)

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# script, then an argument it must refuse
cases=(
  "setup.sh --unknown"
  "run.sh --unknown"
  "test.sh -x"
  "image-test.sh --fast"
  "bench.sh --unknown"
  "fuzz.sh --unknown"
)
for case in "${cases[@]}"; do
  read -r script bad <<<"$case"
  for flag in -h --help; do
    out=$(cd / && bash "$work/scripts/$script" "$flag" 2>&1)
    status=$?
    [ $status -eq 0 ] || fail "$script $flag exited $status"
    grep -q "^Usage: scripts/$script" <<<"$out" || fail "$script $flag printed no usage: $out"
  done
  err=$(bash "$work/scripts/$script" "$bad" 2>&1 >/dev/null)
  status=$?
  [ $status -eq 2 ] || fail "$script $bad exited $status, not 2"
  grep -q "^$(basename "$script" .sh): .*$bad" <<<"$err" || fail "$script $bad: no refusal naming it: $err"
  grep -q "^Usage: scripts/$script" <<<"$err" || fail "$script $bad: no usage with the refusal"
done
[ "$(listing)" = "$before" ] || fail "a script changed its folder: $(diff <(echo "$before") <(listing))"

[ $failures -eq 0 ] && echo "every script answers --help and refuses an unknown option"
exit $((failures > 0))
