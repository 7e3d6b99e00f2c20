#!/usr/bin/env bash
# The player's log (scripts/lib/build-stops.sh, as run.sh uses it): a build that fails in each
# tool of the build, in driver A's CMake step, in a step that says nothing, in the compiler, in
# a compiler killed (as for memory) or crashed, in the linker, in ninja itself for a missing
# input, and a configure step that refuses an input, each ends with "run: the build stopped:" and
# then the reason, one line. Then run.sh's configure step: a relative path is taken from where the
# command was typed, and an option left out is not taken from an earlier run.
#   build_stops_test.sh WORK RECOMP DRIVER_A_EXTRACT SMP_PROOF_TABLE MUSIC_DATA_EMBED NINJA SOURCE CXX
set -uo pipefail
work=$1 recomp=$2 extract=$3 proof=$4 embed=$5 ninja=$6 source=$7 cxx=$8
. "$source/scripts/lib/build-stops.sh"

rm -rf "$work"
mkdir -p "$work/music" "$work/out"
printf 'driver' >"$work/short.bin"
head -c 65536 /dev/zero >"$work/zero.aram"
printf '#include <cstdio>\n#error the build stops here\n' >"$work/bad.cpp"
printf 'int missing();\nint main() { return missing(); }\n' >"$work/link.cpp"
printf 'int f() { return 1; }\n' >"$work/killed.cpp"
# The compiler's wrapper (g++ -wrapper): the compiler proper, cc1plus, ends by the signal given.
printf '#!/bin/sh\nsignal=$1\nshift\ncase "$1" in *cc1plus) kill -"$signal" $$ ;; esac\nexec "$@"\n' >"$work/cc1plus"
chmod +x "$work/cc1plus"
manifests=$(ls "$source"/surfaces/*/manifest | tr '\n' ' ')
driver_a_step() {
  echo "$(command -v cmake) -DPROOF=$proof -DEXTRACT=$1 -DROM=$2 -DARAM=$3 -DENTRIES= -DFIGURES= -DROWS=$work/rows.inc -DEMULATOR= -P $source/audio/driver_a_rows.cmake"
}

# One build edge per row; each fails.
{
  echo "rule run"
  echo "  command = \$cmd"
  echo "  description = \$what"
  for row in \
    "recomp_wrong_image|recomp: surfaces|$recomp --out $work/out --image $work/short.bin $manifests" \
    "recomp_folder|recomp: surfaces|$recomp --out $work/out --image $work $manifests" \
    "extract|driver_a_extract|$extract --image $work/short.bin --out $work/x.aram" \
    "proof|smp_proof_table|$proof --driver A --image $work/short.bin --find-entries FFC0 0800" \
    "music|music data|$embed --folder $work/music --out $work/music.S vx2" \
    "driver_a_extraction|Finding sound driver A|$(driver_a_step "$extract" "$work/short.bin" "$work/x.aram")" \
    "driver_a_search|Finding sound driver A|$(driver_a_step "" "" "$work/zero.aram")" \
    "silent|a step that says nothing|false" \
    "compile|Building CXX object bad.o|$cxx -c $work/bad.cpp -o $work/bad.o" \
    "killed|Building CXX object killed.o|$cxx -wrapper $work/cc1plus,KILL -c $work/killed.cpp -o $work/killed.o" \
    "crashed|Building CXX object killed.o|$cxx -wrapper $work/cc1plus,SEGV -c $work/killed.cpp -o $work/killed.o" \
    "link|Linking CXX executable link|$cxx -O0 -c $work/link.cpp -o $work/link.o && $cxx $work/link.o -o $work/link"; do
    IFS='|' read -r name what cmd <<<"$row"
    echo "build $name: run"
    echo "  cmd = $cmd"
    echo "  what = $what"
  done
  # An edge whose input is missing: ninja stops before any command runs.
  echo "build needs_input: run $work/absent.txt"
  echo "  cmd = true"
} >"$work/build.ninja"

failures=0 passed=0
ok() {
  echo "ok   $*"
  passed=$((passed + 1))
}
# check NAME EXPECTED COMMAND...: the command's whole output ends with the two lines; with
# check_like, EXPECTED is a pattern ([[ == ]]).
check() { check_as exact "$@"; }
check_like() { check_as pattern "$@"; }
check_as() {
  local how=$1 name=$2 expected=$3
  shift 3
  local log="$work/$name.log" output
  output=$(vantorix_build run "$log" "$@" 2>&1)
  local status=$?
  local tail last matched=0
  tail=$(printf '%s\n' "$output" | tail -n 2)
  last=$(printf '%s\n' "$output" | tail -n 1)
  if [ "$how" = exact ]; then
    [ "$tail" = "run: the build stopped:"$'\n'"$expected" ] && matched=1
  else
    # shellcheck disable=SC2053
    [[ $(printf '%s\n' "$tail" | head -n 1) == "run: the build stopped:" && $last == $expected ]] && matched=1
  fi
  if [ "$status" -eq 0 ] || [ "$matched" -eq 0 ]; then
    echo "FAIL $name: status $status; the log ends"
    printf '%s\n' "$output" | tail -n 6 | sed 's/^/  | /'
    echo "  expected the last line: $expected"
    failures=$((failures + 1))
  else
    ok "$name: $last"
  fi
}

image_size="the image is exactly 524,288 bytes"
check recomp_wrong_image "this image is not the one this program translates (US NTSC, revision 1.0): $work/short.bin holds 6 bytes, 524,282 fewer than the image: $image_size" \
  "$ninja" -C "$work" recomp_wrong_image
check recomp_folder "recomp: $work is a folder, not a regular file" "$ninja" -C "$work" recomp_folder
check extract "driver_a_extract: $work/short.bin holds 6 bytes, not 524288" "$ninja" -C "$work" extract
check proof "smp_proof_table: $work/short.bin holds 6 bytes, not 65536" "$ninja" -C "$work" proof
check music "music data: $work/music/vx2-aram.bin: cannot be read" "$ninja" -C "$work" music
check driver_a_extraction "Sound driver A proof table refused: driver_a_extract: $work/short.bin holds 6 bytes, not 524288" \
  "$ninja" -C "$work" driver_a_extraction
check driver_a_search "Sound driver A proof table refused: smp_proof_table: no entry points found for driver A: the entries FFC0 0800 cannot serve: opcode outside the interpreter's set at \$0800 (opcode \$00); the driver's entry points can be given by hand in place of the search, in hexadecimal: \"-DVANTORIX_DRIVER_A_ENTRIES=FFC0;0800;...\"" \
  "$ninja" -C "$work" driver_a_search
# The option that the stop prints, typed into a shell as printed, is one argument.
typed=$(vantorix_stops "$work/driver_a_search.log" | tail -n 1 | sed 's/.*in hexadecimal: //')
arguments=$(bash -c "printf '<%s>' $typed" 2>&1)
if [ "$arguments" != "<-DVANTORIX_DRIVER_A_ENTRIES=FFC0;0800;...>" ]; then
  echo "FAIL driver_a_search: $typed typed into a shell gives $arguments"
  failures=$((failures + 1))
else
  ok "driver_a_search: $typed typed into a shell is one argument"
fi
check silent "silent: the step failed and said nothing" "$ninja" -C "$work" silent
# The compiler's and the linker's first error, not their caret line or collect2's exit status.
check compile "$work/bad.cpp:2:2: error: #error the build stops here" "$ninja" -C "$work" compile
check_like link "*link.cpp:(.text*): undefined reference to \`missing()'" "$ninja" -C "$work" link
# A compiler killed or crashed: its driver's line with the file, not "compilation terminated.".
check_like killed "*: fatal error: Killed signal terminated program $work/cc1plus (compiling $work/killed.cpp)" \
  "$ninja" -C "$work" killed
check_like crashed \
  "*: internal compiler error: Segmentation fault signal terminated program $work/cc1plus (compiling $work/killed.cpp)" \
  "$ninja" -C "$work" crashed
check needs_input "ninja: error: '$work/absent.txt', needed by 'needs_input', missing and no known rule to make it" \
  "$ninja" -C "$work" needs_input
# The configure step: an input path that is a folder.
check configure "VANTORIX_TEST_INPUT: $work is a folder, not a regular file (a test file)" \
  cmake -S "$source/audio/tests/build_inputs/project" -B "$work/configure" "-DVANTORIX_TEST_INPUT=$work"

# Run from another folder, the scripts' configure step takes a relative path from there.
mkdir -p "$work/typed"
printf 'sixteen bytes!!\n' >"$work/typed/game.bin"
accepted=$(cd "$source/audio/tests/build_inputs/project" &&
           VANTORIX_CALLER_DIR="$work/typed" vantorix_configure -B "$work/relative" \
             -DVANTORIX_TEST_INPUT:STRING=game.bin 2>&1 | grep '^accepted: ')
if [ "$accepted" = "accepted: $work/typed/game.bin" ]; then
  ok "relative: $accepted"
else
  echo "FAIL relative: '$accepted', expected 'accepted: $work/typed/game.bin'"
  failures=$((failures + 1))
fi

# run.sh's configure step afresh: an option given before and left out now is not taken again.
given=$(cd "$source/audio/tests/build_inputs/project" &&
        VANTORIX_CALLER_DIR="$work/typed" vantorix_configure_afresh -B "$work/afresh" \
          -DVANTORIX_TEST_INPUT:STRING=game.bin 2>&1 | grep '^accepted: ')
left_out=$(cd "$source/audio/tests/build_inputs/project" &&
           VANTORIX_CALLER_DIR="$work/typed" vantorix_configure_afresh -B "$work/afresh" 2>&1 | grep '^accepted: ')
if [ "$given" = "accepted: $work/typed/game.bin" ] && [ "$left_out" = "accepted: " ]; then
  ok "left out: '$given', then '$left_out'"
else
  echo "FAIL left out: '$given', then '$left_out', expected 'accepted: $work/typed/game.bin', then 'accepted: '"
  failures=$((failures + 1))
fi

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
