# Sourced by every script that runs on its own: its usage, printed from its own header comment
# (the comment lines after the first line, up to the first line that is not a comment), for
# -h and --help, and the refusal of an argument it does not take.

# vantorix_usage SCRIPT: the script's header comment, without the comment marks.
vantorix_usage() {
  awk 'NR == 1 { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "$1"
}

# vantorix_help SCRIPT ARG...: prints the usage and exits 0 when an argument is -h or --help.
vantorix_help() {
  local script=$1 arg
  shift
  for arg in "$@"; do
    case $arg in
      -h | --help)
        vantorix_usage "$script"
        exit 0
        ;;
    esac
  done
}

# vantorix_refuse SCRIPT MESSAGE: the message and the usage on standard error; exits 2.
vantorix_refuse() {
  echo "$(basename "$1" .sh): $2" >&2
  vantorix_usage "$1" >&2
  exit 2
}

# vantorix_cmake_args SCRIPT ARG...: refuses every argument that is not a cache entry for
# cmake's configure step (-DNAME=VALUE).
vantorix_cmake_args() {
  local script=$1 arg
  shift
  for arg in "$@"; do
    case $arg in
      -D?*=*) ;;
      *) vantorix_refuse "$script" "unknown option: $arg (the options are -DNAME=VALUE and --help)" ;;
    esac
  done
}
