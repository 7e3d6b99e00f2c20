# Sourced by the scripts that configure and build for the player (run.sh) or the test command
# (image-test.sh, test.sh): where they run cmake from, and the one filter that says every stop of
# a tool or a CMake step again, one line each, as the last lines of the log.
#
# Every tool of the build prints its reason as its last line ("recomp: ...", "driver_a_extract:
# ...", "smp_proof_table: ...", "music data: ...", the wrong-image line); a CMake step (the
# configure step, or a cmake -P step of the build such as driver A's proof table) stops with an
# error whose text CMake wraps over several lines, which the filter joins again.

# Goes to the repository's root, keeping the folder where the player typed the command in
# VANTORIX_CALLER_DIR (exported, so that a script that another one runs keeps it).
vantorix_enter_root() {
  export VANTORIX_CALLER_DIR="${VANTORIX_CALLER_DIR:-$PWD}"
  cd "$(dirname "${BASH_SOURCE[0]}")/../.."
}

# vantorix_configure ARG...: cmake's configure step of this repository, started in the caller's
# folder, so that a relative path given there (-DVANTORIX_ROM=game.sfc) is taken from there.
vantorix_configure() {
  local root
  root=$(pwd)
  (cd "${VANTORIX_CALLER_DIR:-$root}" && cmake -S "$root" "$@")
}

# vantorix_stops LOG: the stops in a configure or build log, one line each, in their order: the
# text of each CMake error, and for each command that ninja names as FAILED the CMake error it
# printed, else its last line, else that it said nothing.
vantorix_stops() {
  awk '
    function close_error() {
      if (in_error && text != "") {
        if (in_failed) { if (failed_error == "") failed_error = text }
        else stop(text)
      }
      in_error = 0; text = ""
    }
    function end_failed() {
      close_error()
      if (in_failed) {
        if (failed_error != "") stop(failed_error)
        else if (last != "") stop(last)
        else stop(failed_what ": the step failed and said nothing")
      }
      in_failed = 0; command_line = 0; failed_error = ""; last = ""
    }
    function stop(line) {
      if (line != previous) print line
      previous = line
    }
    /^FAILED: / { end_failed(); in_failed = 1; command_line = 1; failed_what = substr($0, 9); sub(/[ \t]+$/, "", failed_what); next }
    in_failed && command_line { command_line = 0; next }
    /^\[[0-9]+\/[0-9]+\] / || /^ninja: / { end_failed(); next }
    /^CMake Error/ {
      close_error(); in_error = 1
      if ($0 !~ /:$/) { text = $0; sub(/^CMake Error: */, "", text) }
      next
    }
    in_error && /^Call Stack/ { close_error(); next }
    in_error && /^  / { line = $0; sub(/^ +/, "", line); text = text (text == "" ? "" : " ") line; next }
    in_error && /^[ \t]*$/ { next }
    in_error { close_error() }
    in_failed && $0 !~ /^[ \t]*$/ { last = $0 }
    END { end_failed() }
  ' "$1"
}

# vantorix_say_stops PREFIX LOG: "PREFIX: the build stopped:" and the stops, on standard error.
vantorix_say_stops() {
  echo "$1: the build stopped:" >&2
  vantorix_stops "$2" >&2
}

# vantorix_build PREFIX LOG COMMAND...: runs COMMAND with its output shown and kept in LOG; when
# it fails, ends with its stops and returns 1.
vantorix_build() {
  local prefix=$1 log=$2
  shift 2
  "$@" 2>&1 | tee "$log"
  if [ "${PIPESTATUS[0]}" -ne 0 ]; then
    vantorix_say_stops "$prefix" "$log"
    return 1
  fi
}

# vantorix_build_quiet PREFIX LOG COMMAND...: the same with the output kept in LOG alone, shown
# whole only when the command fails.
vantorix_build_quiet() {
  local prefix=$1 log=$2
  shift 2
  if ! "$@" >"$log" 2>&1; then
    cat "$log"
    vantorix_say_stops "$prefix" "$log"
    return 1
  fi
}
