# Sourced by the scripts that configure and build for the player (run.sh) or the test command
# (image-test.sh, test.sh): where they run cmake from, and the one filter that says every stop of
# a tool or a CMake step again, one line each, as the last lines of the log.
#
# Every tool of the build prints its reason as its last line ("recomp: ...", "driver_a_extract:
# ...", "smp_proof_table: ...", "music data: ...", the wrong-image line); a CMake step (the
# configure step, or a cmake -P step of the build such as driver A's proof table) stops with an
# error whose text CMake wraps over several lines, which the filter joins again; a compiler or
# linker says its reason first ("file:line:col: error: ...", "...: undefined reference to ...")
# and ends with a caret line or collect2's exit status; a compiler killed (for memory) or
# crashed is said by its driver ("g++: fatal error: Killed signal terminated program cc1plus",
# "g++: internal compiler error: ...") before "compilation terminated."; ninja itself says
# "ninja: error: ...".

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

# vantorix_configure_afresh ARG...: the same from an empty cache (cmake --fresh), so that the
# build holds the options given and no others: an option left out is not taken from an earlier
# configure step of the folder.
vantorix_configure_afresh() {
  vantorix_configure --fresh "$@"
}

# vantorix_built_from BUILD: what the program built in BUILD plays, as the translation says: "the
# program plays the image with SHA-256 DIGEST (PATH)", or that it holds no game.
vantorix_built_from() {
  local digest image
  digest=$(sed -n 's/.*rom_accepted_digest(void) { return "\([0-9a-f]*\)"; }.*/\1/p' "$1/generated/accepted_digest.cpp")
  image=$(sed -n 's/^VANTORIX_ROM:[A-Z]*=//p' "$1/CMakeCache.txt")
  if [ -n "$digest" ]; then
    echo "the program plays the image with SHA-256 $digest ($image)"
  else
    echo "the program holds no translated game and refuses every image (built without -DVANTORIX_ROM)"
  fi
}

# vantorix_stops LOG: the stops in a configure or build log, one line each, in their order: the
# text of each CMake error, each "ninja: error:" line, and for each command that ninja names as
# FAILED the CMake error it printed, else its first compiler or linker error (a compiler
# driver's own with the file it was compiling or linking), else its last line, else that it said
# nothing.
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
        else if (tool_error != "") stop(with_file(tool_error))
        else if (last != "") stop(last)
        else stop(failed_what ": the step failed and said nothing")
      }
      in_failed = 0; command_line = 0; command = ""; failed_error = ""; tool_error = ""; last = ""
    }
    # A compiler or linker error line: file:line[:column]: [fatal ]error: ..., or what ld says.
    function tool_error_line(line) {
      return line ~ /^[^ :][^:]*:[0-9]+(:[0-9]+)?: (fatal )?error: / ||
             line ~ /: undefined reference to / || line ~ /: multiple definition of / ||
             line ~ /(^|\/|-)ld(\.[a-z]+)?: cannot find / || driver_error_line(line)
    }
    # What a compiler driver says itself (g++, x86_64-w64-mingw32-g++-posix, collect2, ...):
    # a killed or crashed compiler or linker among others.
    function driver_error_line(line) {
      return line ~ /^[^ :]*(gcc|g\+\+|cc|c\+\+|clang|clang\+\+|collect2|lto-wrapper)(-[^ :]*)?: / &&
             line ~ /^[^ :]*: (fatal error|internal compiler error|error): /
    }
    # A driver line with the file that the failed command compiled (its -c operand) or linked.
    function with_file(line,    file) {
      if (!driver_error_line(line)) return line
      if (match(command, / -c ("[^"]*"|[^ ]+)/)) {
        file = substr(command, RSTART + 4, RLENGTH - 4); gsub(/"/, "", file)
        return line " (compiling " file ")"
      }
      return line " (linking " failed_what ")"
    }
    function stop(line) {
      if (line != previous) print line
      previous = line
    }
    /^FAILED: / { end_failed(); in_failed = 1; command_line = 1; failed_what = substr($0, 9); sub(/[ \t]+$/, "", failed_what); next }
    in_failed && command_line { command_line = 0; command = $0; next }
    /^ninja: error: / { end_failed(); stop($0); next }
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
    in_failed && tool_error == "" && tool_error_line($0) { tool_error = $0 }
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
